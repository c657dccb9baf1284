// substitution.cpp - the substitution list and StringMap.
#include "interp/substitution.h"

#include <cctype>
#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/utils.h"
#include "core/zvalloc.h"

SubstitutionList* substitutionList = nullptr;

enum { SUBSTITUTION_GROWTH = 200, SUBSTITUTION_TEXT_LIMIT = 512 };

SubstitutionList* createSubstitutionList(int32_t size)
{
    SubstitutionList* list = static_cast<SubstitutionList*>(ZV_MALLOC(sizeof(SubstitutionList)));
    if (!list)
        return nullptr;
    list->buffer = static_cast<char*>(ZV_MALLOC(maxOf(size, 1)));
    if (!list->buffer) {
        ZV_FREE(list);
        return nullptr;
    }
    list->capacity = maxOf(size, 1);
    list->buffer[0] = 0;
    list->usedLen = 1;
    return list;
}

void freeSubstitutionList(SubstitutionList* list)
{
    if (!list)
        return;
    ZV_FREE(list->buffer);
    ZV_FREE(list);
}

void freeSubstitutionList()
{
    freeSubstitutionList(substitutionList);
    substitutionList = nullptr;
}

int clearSubstitutionList(SubstitutionList* list)
{
    list->buffer[0] = 0;
    list->usedLen = 1;
    return 0;
}

// The pair whose name equals name, or none.
static char* findPair(const SubstitutionList* list, const char* name)
{
    for (char* p = list->buffer; *p; ) {
        char* value = p + strlen(p) + 1;
        if (strcmp(p, name) == 0)
            return p;
        p = value + strlen(value) + 1;
    }
    return nullptr;
}

// Grows the block in steps until needed bytes fit; false when it cannot.
static bool ensureCapacity(SubstitutionList* list, int32_t needed)
{
    if (list->capacity >= needed)
        return true;
    int32_t capacity = list->capacity;
    while (capacity < needed)
        capacity += SUBSTITUTION_GROWTH;
    char* grown = static_cast<char*>(ZV_REALLOC(list->buffer, capacity));
    if (!grown)
        return false;
    list->buffer = grown;
    list->capacity = capacity;
    return true;
}

int setSubstitution(SubstitutionList* list, const char* name, const char* value)
{
    int32_t nameLength = (int32_t)strlen(name), valueLength = (int32_t)strlen(value);
    if (char* pair = findPair(list, name)) {
        int32_t pairOffset = (int32_t)(pair - list->buffer);
        int32_t oldLength = (int32_t)strlen(pair + nameLength + 1);
        if (!ensureCapacity(list, list->usedLen + valueLength - oldLength))
            return -1;
        char* old = list->buffer + pairOffset + nameLength + 1;
        char* after = old + oldLength + 1;
        memmove(old + valueLength + 1, after, list->usedLen - (after - list->buffer));
        memcpy(old, value, valueLength + 1);
        list->usedLen += valueLength - oldLength;
        return 0;
    }
    if (!ensureCapacity(list, list->usedLen + nameLength + valueLength + 2))
        return -1;
    char* end = list->buffer + list->usedLen - 1;
    memcpy(end, name, nameLength + 1);
    memcpy(end + nameLength + 1, value, valueLength + 1);
    end[nameLength + valueLength + 2] = 0;
    list->usedLen += nameLength + valueLength + 2;
    return 0;
}

int removeSubstitution(SubstitutionList* list, const char* name)
{
    char* pair = findPair(list, name);
    if (!pair)
        return -1;
    char* value = pair + strlen(pair) + 1;
    int32_t length = (int32_t)(value + strlen(value) + 1 - pair);
    int32_t start = (int32_t)(pair - list->buffer);
    ZV_ASSERT(list->usedLen > start + length);
    memmove(pair, pair + length, list->usedLen - start - length);
    list->usedLen -= length;
    return 0;
}

const char* lookupSubstitution(const SubstitutionList* list, const char* name)
{
    const char* pair = findPair(list, name);
    return pair ? pair + strlen(pair) + 1 : "";
}

int applySubstitutions(const SubstitutionList* list, char* text, int maxLength)
{
    if (text[0] == '~') {
        memmove(text, text + 1, strlen(text));
        return 0;
    }
    int limit = minOf(maxLength, SUBSTITUTION_TEXT_LIMIT);
    ZV_ASSERT((int)strlen(text) < limit);
    char upper[SUBSTITUTION_TEXT_LIMIT];
    for (const char* name = list->buffer; *name; ) {
        const char* value = name + strlen(name) + 1;
        int nameLength = (int)strlen(name), valueLength = (int)strlen(value);
        int scan = 0;
        for (;;) {
            int length = (int)strlen(text);
            for (int k = scan; k <= length; k++)
                upper[k] = (char)toupper((unsigned char)text[k]);
            const char* hit = nameLength ? strstr(upper + scan, name) : nullptr;
            if (!hit)
                break;
            int at = (int)(hit - upper);
            if (length + valueLength - nameLength + 1 > limit)
                return -1;
            memmove(text + at + valueLength, text + at + nameLength, length - at - nameLength + 1);
            memcpy(text + at, value, valueLength);
            scan = at + valueLength;
        }
        name = value + valueLength + 1;
    }
    return 0;
}

// ---- StringMap ------------------------------------------------------------------

StringMap::~StringMap()
{
    for (int k = 0; k < entryCount; k++)
        freeEntry(k);
    ZV_FREE(fromArray);
    ZV_FREE(toArray);
}

bool StringMap::matchesAt(const void* text, int length, int index, bool exact) const
{
    const void* from = fromArray[index];
    if (countedLength(from) != length)
        return false;
    return exact ? memcmp(countedBytes(from), text, length) == 0
                 : compareBytesNoCase(countedBytes(from), text, length) == 0;
}

int StringMap::find(const void* from, bool exact) const
{
    for (int k = 0; k < entryCount; k++)
        if (matchesAt(countedBytes(from), countedLength(from), k, exact))
            return k;
    return -1;
}

void StringMap::set(const void* from, const void* to, bool exact)
{
    int index = find(from, exact);
    if (index < 0) {
        index = entryCount++;
        fromArray = static_cast<void**>(ZV_REALLOC(fromArray, entryCount * sizeof(void*)));
        toArray = static_cast<void**>(ZV_REALLOC(toArray, entryCount * sizeof(void*)));
        ZV_ASSERT(fromArray && toArray);
        fromArray[index] = duplicateCounted(from);
    } else {
        ZV_FREE(toArray[index]);
    }
    toArray[index] = duplicateCounted(to);
}

const void* StringMap::get(const void* from, bool exact) const
{
    int index = find(from, exact);
    return index < 0 ? nullptr : toArray[index];
}

bool StringMap::matchPrefix(const void* text, int length, const void** from, const void** to, bool exact) const
{
    for (int k = 0; k < entryCount; k++) {
        int n = countedLength(fromArray[k]);
        if (n <= length && matchesAt(text, n, k, exact)) {
            entryAt(k, from, to);
            return true;
        }
    }
    return false;
}

int StringMap::entryAt(int index, const void** from, const void** to) const
{
    *from = fromArray[index];
    *to = toArray[index];
    return index;
}

void StringMap::freeEntry(int index)
{
    ZV_FREE(fromArray[index]);
    ZV_FREE(toArray[index]);
    fromArray[index] = toArray[index] = nullptr;
}
