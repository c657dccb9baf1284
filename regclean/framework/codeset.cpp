// codeset.cpp - character maps and code sets: conversion of texts between
// ISO 8859-1 and the local code set.
#include "regclean/framework/codeset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "regclean/framework/zafstring.h"
#include "regclean/platform/platform.h"

// The object owns heap copies of both names and releases them in its destructor.
ZafCharLookup::ZafCharLookup(const char* name, const char* direction, const uint8_t* table)
    : names{zafStrDup(name), zafStrDup(direction)}
{
    // A given table must hold 256 bytes, as the whole map is copied. Without one the zeros make
    // Convert hand each character back unchanged.
    if (table)
        memcpy(map, table, sizeof map);
    else
        memset(map, 0, sizeof map);
}

// The names are duplicated, not shared, because each object frees its own.
ZafCharLookup::ZafCharLookup(const ZafCharLookup& source)
    : names{zafStrDup(source.names[0]), zafStrDup(source.names[1])},
      firstCode(source.firstCode), lastCode(source.lastCode)
{
    memcpy(map, source.map, sizeof map);
}

ZafCharLookup::~ZafCharLookup()
{
    free(names[0]);
    free(names[1]);
}

int ZafCharLookup::Convert(char c, char* out) const
{
    // The cast keeps characters above 0x7F from becoming a negative index where char is signed:
    // 0xE9 reads entry 233.
    uint8_t u = static_cast<uint8_t>(c);
    *out = u >= firstCode && u <= lastCode && map[u] ? static_cast<char>(map[u]) : c;
    return 1;
}

ZAF_CLASS(ZafI18nData, 3120, ZafData)

ZAF_CLASS(ZafCodeSetData, 3121, ZafI18nData)

ZafCodeSetData::ZafCodeSetData(const uint8_t* isoToLocalTable, const uint8_t* localToIsoTable)
    : separator{},
      isoToLocal(new ZafCharLookup(nullptr, "isoToLocal", isoToLocalTable)),
      localToIso(new ZafCharLookup(nullptr, "localToIso", localToIsoTable))
{
    // A virtual call made in a constructor runs this class's version, so an override in a derived
    // class is not used here.
    ResetSeparator();
}

// Each copy gets its own maps, since both destructors delete theirs.
ZafCodeSetData::ZafCodeSetData(const ZafCodeSetData& source)
    : ZafI18nData(source), setting(source.setting),
      isoToLocal(source.isoToLocal ? new ZafCharLookup(*source.isoToLocal) : nullptr),
      localToIso(source.localToIso ? new ZafCharLookup(*source.localToIso) : nullptr)
{
    memcpy(separator, source.separator, sizeof separator);
}

ZafCodeSetData::~ZafCodeSetData()
{
    delete isoToLocal;
    delete localToIso;
}

int ZafCodeSetData::IsoToLocalChar(char c, char* out) const
{
    int n = isoToLocal ? isoToLocal->Convert(c, out) : (*out = c, 1);
    // The terminator means out needs room for two bytes; LocalToIsoChar writes a single byte and
    // no terminator.
    out[n] = '\0';
    return n;
}

int ZafCodeSetData::LocalToIsoChar(const char* in, char* out) const
{
    return localToIso ? localToIso->Convert(in, out) : (*out = *in, 1);
}

// The target: a new buffer, the caller's (cut to its size) or the static one.
char* ZafCodeSetData::Convert(const ZafCharLookup* map, const char* text, char* buffer, int bufferSize,
                              bool allocate, char* staticBuffer) const
{
    if (!text)
        return nullptr;
    int length = static_cast<int>(strlen(text));
    char* target;
    if (allocate) {
        // The caller owns this buffer and releases it with free.
        target = static_cast<char*>(malloc(length + 1));
        if (!target)
            abort();
        bufferSize = length + 1;
    } else if (buffer) {
        target = buffer;
    } else {
        target = staticBuffer;
        bufferSize = 256;
    }
    // With no room even for a terminator, nothing is written and the buffer comes back as it was.
    if (bufferSize <= 0)
        return target;
    int n = 0;
    // One place is kept for the terminator, so a text of 300 characters gives 255 in the static
    // buffer. Each step writes one byte, which lets n index both texts.
    for (; n < length && n < bufferSize - 1; n++)
        if (map)
            map->Convert(text + n, target + n);
        else
            target[n] = text[n];
    target[n] = '\0';
    return target;
}

char* ZafCodeSetData::IsoToLocal(const char* text, char* buffer, int bufferSize, bool allocate) const
{
    // The next call that falls back on this buffer overwrites the earlier result, so a caller must
    // copy what it wants to keep.
    static char converted[256];
    return Convert(isoToLocal, text, buffer, bufferSize, allocate, converted);
}

char* ZafCodeSetData::LocalToIso(const char* text, char* buffer, int bufferSize, bool allocate) const
{
    static char converted[256];
    return Convert(localToIso, text, buffer, bufferSize, allocate, converted);
}

void ZafCodeSetData::ResetSeparator()
{
    zafStrCopy(separator, ZAF_DIRECTORY_SEPARATOR, sizeof separator);
}

// ---- UTF-8 ----

namespace {

// The length of the UTF-8 sequence at text and its character, 0 when no
// whole sequence starts there.
int utf8Sequence(const unsigned char* text, unsigned long* code)
{
    unsigned char c = text[0];
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // 0xC0 and 0xC1 could only start a two-byte form of a character below 0x80, which UTF-8 does
    // not allow.
    if (more < 0 || (more == 1 && c < 0xC2))
        return 0;
    // The shifted mask strips the length bits of the first byte. For C3 A9 it leaves 3, and the
    // loop adds 0x29 to give 0xE9.
    unsigned long value = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; k++) {
        // The terminating zero fails this test too, so a sequence cut off by the end of the text
        // is never read past.
        if ((text[k] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (text[k] & 0x3F);
    }
    *code = value;
    return more + 1;
}

// The converted text in the target the caller asked for: a new buffer, the
// caller's (cut to its size at a whole character) or the static one.
char* deliver(const std::string& converted, char* buffer, int bufferSize, bool allocate, char* staticBuffer,
              bool utf8Target)
{
    if (allocate) {
        char* copy = static_cast<char*>(malloc(converted.size() + 1));
        if (!copy)
            abort();
        memcpy(copy, converted.c_str(), converted.size() + 1);
        return copy;
    }
    char* target = buffer ? buffer : staticBuffer;
    // A negative size counts as none, and the buffer is then returned untouched.
    size_t size = buffer ? static_cast<size_t>(std::max(bufferSize, 0)) : 256;
    if (size == 0)
        return target;
    // When the cut falls inside a sequence, n steps back to its start: C3 A9 into 2 bytes first
    // gives n = 1, then 0, so the result is an empty text and not a lone C3.
    size_t n = std::min(converted.size(), size - 1);
    // A cut never leaves half a sequence.
    while (utf8Target && n > 0 && n < converted.size() && (static_cast<unsigned char>(converted[n]) & 0xC0) == 0x80)
        n--;
    memcpy(target, converted.data(), n);
    target[n] = '\0';
    return target;
}

}   // namespace

int ZafUtf8CodeSetData::IsoToLocalChar(char c, char* out) const
{
    unsigned char u = static_cast<unsigned char>(c);
    int n = 1;
    if (u < 0x80) {
        out[0] = c;
    } else {
        // The top two bits go into the first byte and the low six into the second: 0xE9 becomes C3
        // A9. With the terminator, out needs three bytes.
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        n = 2;
    }
    out[n] = '\0';
    return n;
}

char* ZafUtf8CodeSetData::IsoToLocal(const char* text, char* buffer, int bufferSize, bool allocate) const
{
    static char converted[256];
    if (!text)
        return nullptr;
    std::string out;
    for (const char* p = text; *p; p++) {
        char bytes[3];
        // The answered count leaves the terminator out of the collected text.
        out.append(bytes, static_cast<size_t>(IsoToLocalChar(*p, bytes)));
    }
    return deliver(out, buffer, bufferSize, allocate, converted, true);
}

// The answer counts the character written, not the bytes read, so a caller stepping through a text
// cannot advance by it.
int ZafUtf8CodeSetData::LocalToIsoChar(const char* in, char* out) const
{
    unsigned long code = 0;
    int n = utf8Sequence(reinterpret_cast<const unsigned char*>(in), &code);
    *out = n == 0 ? *in : code <= 0xFF ? static_cast<char>(code) : '?';
    return 1;
}

char* ZafUtf8CodeSetData::LocalToIso(const char* text, char* buffer, int bufferSize, bool allocate) const
{
    static char converted[256];
    if (!text)
        return nullptr;
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        unsigned long code = 0;
        int n = utf8Sequence(p, &code);
        out += n == 0 ? static_cast<char>(*p) : code <= 0xFF ? static_cast<char>(code) : '?';
        // At least one byte is passed each time, so the loop ends on malformed text too. E2 82 AC
        // is one character beyond 0xFF: it gives a single '?' and p moves on by 3.
        p += n == 0 ? 1 : n;
    }
    return deliver(out, buffer, bufferSize, allocate, converted, false);
}

// Without a current code set the text is copied by the same target rules.
static char* plainCopy(const char* text, char* buffer, int bufferSize, bool allocate, char* staticBuffer)
{
    if (!text)
        return nullptr;
    if (allocate)
        return zafStrDup(text);
    // Each caller brings its own static buffer of 256 bytes, so the two directions do not
    // overwrite each other's result.
    if (!buffer)
        return zafStrCopy(staticBuffer, text, 256);
    return zafStrCopy(buffer, text, bufferSize);
}

char* IsoToLocal(const char* text, char* buffer, int bufferSize, bool allocate)
{
    static char copied[256];
    if (zafCodeSet)
        return zafCodeSet->IsoToLocal(text, buffer, bufferSize, allocate);
    return plainCopy(text, buffer, bufferSize, allocate, copied);
}

char* LocalToIso(const char* text, char* buffer, int bufferSize, bool allocate)
{
    static char copied[256];
    if (zafCodeSet)
        return zafCodeSet->LocalToIso(text, buffer, bufferSize, allocate);
    return plainCopy(text, buffer, bufferSize, allocate, copied);
}

// With a current code set the pointer leads into that object, so it is good only as long as the
// code set exists.
const char* DirectorySeparator()
{
    return zafCodeSet ? zafCodeSet->DirectorySeparator() : ZAF_DIRECTORY_SEPARATOR;
}
