// zvalloc.h - the runtime's allocator: every allocation and release carries
// the caller's source file and line, so errors and blocks never freed can be
// traced back to where they came from.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

void* zvAllocate(size_t size, const char* file, int line);
void* zvAllocateZero(size_t count, size_t size, const char* file, int line);
void* zvReallocate(void* block, size_t size, const char* file, int line);
char* zvDuplicateString(const char* text, const char* file, int line);
void zvFree(void* block, const char* file, int line);
// Records where the next object deletion comes from (shown if it goes wrong).
void zvRecordLocation(const char* file, int line);

// Makes every allocation made from source files whose name ends with the
// text fail as if memory had run out (for tests of the out-of-memory paths);
// none ends it.
void zvFailAllocationsFrom(const char* sourceFileSuffix);

// Blocks currently allocated (for tests and the leak report).
size_t zvAllocatedBlockCount();
// Writes the blocks never freed to "zv-electric-fence-leaks.txt" in the
// current directory; zvcombined turns this on for its process exit.
void writeLeakReport();
void enableLeakReportAtExit();
// Called when the allocator finds a fault; ends the process through the crash path.
using ZvAllocatorErrorCallback = void (*)();
void setAllocatorErrorCallback(ZvAllocatorErrorCallback callback);

#define ZV_MALLOC(n) zvAllocate((n), __FILE__, __LINE__)
#define ZV_CALLOC(n, size) zvAllocateZero((n), (size), __FILE__, __LINE__)
#define ZV_REALLOC(p, n) zvReallocate((p), (n), __FILE__, __LINE__)
#define ZV_STRDUP(s) zvDuplicateString((s), __FILE__, __LINE__)
#define ZV_FREE(p) zvFree((p), __FILE__, __LINE__)
// Frees the block a pointer holds and leaves the pointer empty.
#define ZV_FREE_CLEAR(p) zvFreeAndClear((p), __FILE__, __LINE__)
template <typename T> void zvFreeAndClear(T*& pointer, const char* file, int line)
{
    zvFree(pointer, file, line);
    pointer = nullptr;
}

struct ZvSourcePosition {
    const char* file;
    int line;
};

void* operator new(size_t size, ZvSourcePosition where);
void* operator new[](size_t size, ZvSourcePosition where);
void operator delete(void* block, ZvSourcePosition where);
void operator delete[](void* block, ZvSourcePosition where);

template <class T>
void zvDeleteObject(T* object, const char* file, int line)
{
    if (!object)
        return;
    zvRecordLocation(file, line);
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(object);
    else
        block = object;
    object->~T();
    zvFree(block, file, line);
}

// Arrays keep their element count in front of the elements.
template <class T>
T* zvNewArray(size_t count, const char* file, int line)
{
    constexpr size_t head = alignof(std::max_align_t);
    char* block = static_cast<char*>(zvAllocate(head + count * sizeof(T), file, line));
    if (!block)
        return nullptr;
    *reinterpret_cast<size_t*>(block) = count;
    T* items = reinterpret_cast<T*>(block + head);
    for (size_t i = 0; i < count; i++)
        new (items + i) T();
    return items;
}

template <class T>
void zvDeleteArray(T* items, const char* file, int line)
{
    if (!items)
        return;
    constexpr size_t head = alignof(std::max_align_t);
    zvRecordLocation(file, line);
    char* block = reinterpret_cast<char*>(items) - head;
    size_t count = *reinterpret_cast<size_t*>(block);
    for (size_t i = count; i > 0; i--)
        items[i - 1].~T();
    zvFree(block, file, line);
}

#define ZV_NEW new (ZvSourcePosition{__FILE__, __LINE__})
#define ZV_DELETE(p) zvDeleteObject((p), __FILE__, __LINE__)
#define ZV_NEW_ARRAY(T, n) zvNewArray<T>((n), __FILE__, __LINE__)
#define ZV_DELETE_ARRAY(p) zvDeleteArray((p), __FILE__, __LINE__)
