// element.h - elements, the intrusive double-linked lists that hold them, the
// fixed pool over a preallocated array, and the class test.
#pragma once

#include <cstdint>
#include <cstring>

using ZafClassID = int16_t;
using ZafNumberID = int16_t;

// An element is in at most one list at a time: its links live in the element.
// Both links are null while it is in no list.
class ZafElement {
public:
    static const ZafClassID classID;       // 0
    static const char* const className;    // "ZafElement"

    ZafElement();
    ZafElement(const ZafElement& source);  // links null, a fresh copy of the string ID
    ZafElement& operator=(const ZafElement&) = delete;
    virtual ~ZafElement();

    virtual ZafElement* GetObject(const char* stringID);
    virtual ZafElement* GetObject(ZafNumberID numberID);
    virtual ZafClassID ClassID() const { return classID; }
    virtual const char* ClassName() const { return className; }
    virtual bool IsA(const char* name) const;
    virtual bool IsA(ZafClassID id) const { return id == classID; }

    ZafElement* Next() const { return next; }
    ZafElement* Previous() const { return previous; }
    ZafNumberID NumericID() const { return numberID; }
    ZafNumberID SetNumericID(ZafNumberID id) { return numberID = id; }
    const char* StringID() const { return stringID; }
    // Frees the old copy and keeps a heap copy of id (null for null).
    const char* SetStringID(const char* id);
    // The number of elements before this one in its list.
    int ListIndex() const;

private:
    friend class ZafElementList;
    ZafElement* previous = nullptr;
    ZafElement* next = nullptr;
    ZafNumberID numberID = 0;
    char* stringID = nullptr;
};

// The class identity every framework class declares: its classID and
// className, the two answers from them and the two class tests, which
// ZAF_CLASS defines.
#define ZAF_CLASS_IDENTITY \
    static const ZafClassID classID; \
    static const char* const className; \
    ZafClassID ClassID() const override { return classID; } \
    const char* ClassName() const override { return className; } \
    bool IsA(const char* name) const override; \
    bool IsA(ZafClassID id) const override

// A class's ID and its name, the class's own name as written.
#define ZAF_CLASS_ID(Class, id) \
    const ZafClassID Class::classID = id; \
    const char* const Class::className = #Class;

// The class tests every framework class repeats: its own name or ID, else its base's.
#define ZAF_CLASS_TESTS(Class, Base) \
    bool Class::IsA(const char* name) const { return (name && strcmp(name, className) == 0) || Base::IsA(name); } \
    bool Class::IsA(ZafClassID id) const { return id == classID || Base::IsA(id); }

// What a framework class defines of its identity: its ID, its name and the class tests.
#define ZAF_CLASS(Class, id, Base) \
    ZAF_CLASS_ID(Class, id) \
    ZAF_CLASS_TESTS(Class, Base)

// The object when it is of the class (or derives from it), else null.
ZafElement* ClassCast(ZafElement* object, ZafClassID classID);

using ZafCompareFunction = int (*)(ZafElement* a, ZafElement* b);

// A list owns its elements. Invariants: first..last is one chain through the
// next links and back through the previous links; count is its length;
// current is null or one of its elements.
class ZafElementList {
public:
    explicit ZafElementList(ZafCompareFunction compare = nullptr) : compareFunction(compare) {}
    ZafElementList(const ZafElementList&) = delete;
    ZafElementList& operator=(const ZafElementList&) = delete;
    virtual ~ZafElementList() { Destroy(); }
    virtual void Destroy();
    virtual void Sort();
    virtual ZafCompareFunction CompareFunction() const { return compareFunction; }
    virtual ZafCompareFunction SetCompareFunction(ZafCompareFunction f) { return compareFunction = f; }

    ZafElement* First() const { return first; }
    ZafElement* Last() const { return last; }
    ZafElement* Current() const { return current; }
    ZafElement* SetCurrent(ZafElement* element) { return current = element; }
    int Count() const { return count; }

    // Ordered insertion with a compare function into a non-empty list, else appends.
    ZafElement* Add(ZafElement* element);
    // Before position (appended for null); the compare function is not asked.
    ZafElement* Add(ZafElement* element, ZafElement* position);
    // Unlinks the element and answers the one that followed it; an element of
    // another list is left alone and answered itself.
    ZafElement* Subtract(ZafElement* element);
    int Index(const ZafElement* element) const;

protected:
    friend class ZafElementPool;
    ZafCompareFunction compareFunction;
    ZafElement* first = nullptr;
    ZafElement* last = nullptr;
    ZafElement* current = nullptr;
    int count = 0;

    // Forgets the chain without deleting it (the pool's array owns its elements).
    void Detach() { first = last = current = nullptr; count = 0; }
    bool Holds(const ZafElement* element) const;
};

// A used list and a free list over one array of capacity elements, which the
// derived class allocates, adds in array order to the free list and frees.
// Every element of the array is in exactly one of the two lists.
class ZafElementPool : public ZafElementList {
public:
    ZafElementPool(int capacity, ZafCompareFunction compare = nullptr)
        : ZafElementList(compare), capacity(capacity) {}
    ~ZafElementPool() override;

    // The head of the free list, moved before position in the used list; null when full.
    ZafElement* Add(ZafElement* position);
    // Back to the end of the free list; answers the element that followed it.
    ZafElement* Subtract(ZafElement* element);
    int Capacity() const { return capacity; }
    int FreeCount() const { return freeList.Count(); }

protected:
    int capacity;
    ZafElementList freeList;
    void AddFree(ZafElement* element) { freeList.Add(element, nullptr); }
};
