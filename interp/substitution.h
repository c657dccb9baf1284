// substitution.h - the substitution list ([NAME] values) and StringMap.
//
// A substitution list keeps name/value pairs in one block of bytes:
//
//   name NUL value NUL name NUL value NUL ... NUL
//
// in the order they were added; an empty list is the single byte 0. usedLen
// counts the bytes in use including the final NUL.
#pragma once

#include <cstdint>

struct SubstitutionList {
    char* buffer;
    int32_t capacity;
    int32_t usedLen;
};

// The runtime's global list, created at start-up.
extern SubstitutionList* substitutionList;

// An empty list in a block of size bytes; none when memory runs out.
SubstitutionList* createSubstitutionList(int32_t size);
void freeSubstitutionList(SubstitutionList* list);
// Frees the global list.
void freeSubstitutionList();
int clearSubstitutionList(SubstitutionList* list);
// Replaces the value of an existing name in place, else appends the pair.
// 0, or -1 when the block cannot grow (the list is then unchanged).
int setSubstitution(SubstitutionList* list, const char* name, const char* value);
// 0, or -1 when the name is absent.
int removeSubstitution(SubstitutionList* list, const char* name);
// The value, or an empty text when the name is absent.
const char* lookupSubstitution(const SubstitutionList* list, const char* name);
// Replaces every name (matched in any case) inside text by its value; a text
// that starts with "~" loses that character and is left alone. 0, or -1 when
// a replacement would reach the limit (the smaller of maxLength and 512).
int applySubstitutions(const SubstitutionList* list, char* text, int maxLength);

// Counted strings mapped to counted strings, in insertion order; each
// printer type keeps its [KEY] substitutions in one.
class StringMap {
public:
    StringMap() = default;
    virtual ~StringMap();
    StringMap(const StringMap&) = delete;
    StringMap& operator=(const StringMap&) = delete;

    // Adds or replaces the mapping of from (counted strings; copies are kept).
    void set(const void* from, const void* to, bool exact);
    // The to-string of from, or none.
    const void* get(const void* from, bool exact) const;
    int find(const void* from, bool exact) const;
    // The entry's from-string has exactly that length and those bytes
    // (ignoring case unless exact).
    bool matchesAt(const void* text, int length, int index, bool exact) const;
    // The first entry whose from-string is not longer than the text and
    // matches its start.
    bool matchPrefix(const void* text, int length, const void** from, const void** to, bool exact) const;
    int entryAt(int index, const void** from, const void** to) const;
    void freeEntry(int index);
    int count() const { return entryCount; }

private:
    int32_t entryCount = 0;
    void** fromArray = nullptr;
    void** toArray = nullptr;
};
