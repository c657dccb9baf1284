// codeset.cpp - character maps and code sets: conversion of texts between
// ISO 8859-1 and the local code set.
#include "regclean/framework/codeset.h"

#include <cstdlib>
#include <cstring>

#include "regclean/framework/zafstring.h"
#include "regclean/platform/platform.h"

ZafCharLookup::ZafCharLookup(const char* name, const char* direction, const uint8_t* table)
    : names{zafStrDup(name), zafStrDup(direction)}
{
    if (table)
        memcpy(map, table, sizeof map);
    else
        memset(map, 0, sizeof map);
}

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
    uint8_t u = static_cast<uint8_t>(c);
    *out = u >= firstCode && u <= lastCode && map[u] ? static_cast<char>(map[u]) : c;
    return 1;
}

const ZafClassID ZafI18nData::classID = 3120;
const char* const ZafI18nData::className = "ZafI18nData";
ZAF_CLASS_TESTS(ZafI18nData, ZafData)

const ZafClassID ZafCodeSetData::classID = 3121;
const char* const ZafCodeSetData::className = "ZafCodeSetData";
ZAF_CLASS_TESTS(ZafCodeSetData, ZafI18nData)

ZafCodeSetData::ZafCodeSetData(const uint8_t* isoToLocalTable, const uint8_t* localToIsoTable)
    : separator{},
      isoToLocal(new ZafCharLookup(nullptr, "isoToLocal", isoToLocalTable)),
      localToIso(new ZafCharLookup(nullptr, "localToIso", localToIsoTable))
{
    ResetSeparator();
}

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
    if (bufferSize <= 0)
        return target;
    int n = 0;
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

// Without a current code set the text is copied by the same target rules.
static char* plainCopy(const char* text, char* buffer, int bufferSize, bool allocate, char* staticBuffer)
{
    if (!text)
        return nullptr;
    if (allocate)
        return zafStrDup(text);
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

const char* DirectorySeparator()
{
    return zafCodeSet ? zafCodeSet->DirectorySeparator() : ZAF_DIRECTORY_SEPARATOR;
}
