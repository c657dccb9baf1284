// stringdata.cpp - string data and the text conversions "c", "s" and "[" of
// the format engine.
#include "regclean/framework/stringdata.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/codeset.h"
#include "regclean/framework/locale.h"
#include "regclean/framework/zafstring.h"

// Keeps one text either in a heap buffer of its own or in a caller's buffer, and teaches the
// format engine to print and scan such texts. Whole new texts go through SetText, which sets the
// limit with SetMaxLength and then stores with PutText; SetChar, Delete and insertions that fit
// edit in place. Edits are bracketed by BeginUpdate and EndUpdate, except a quiet SetChar, and
// nested pairs let a compound edit count as one change. The constructors register the conversions,
// so that FormattedText and SetFormattedText can reach stringOutput and stringInput, which stores
// back through SetText.
ZAF_CLASS(ZafStringData, 3105, ZafFormatData)

static char* allocate(int size)
{
    // calloc zeroes the buffer, so it starts as an empty string; a size of 0 or less still gives
    // one byte. Running out of memory ends the program, so callers use the result without a null
    // test.
    char* buffer = static_cast<char*>(calloc(size > 0 ? size : 1, 1));
    if (!buffer)
        abort();
    return buffer;
}

ZafStringData::ZafStringData(bool staticFlag) : staticData(staticFlag)
{
    RegisterStringConversions();
    if (!staticData) {
        bufferSize = 255;
        text = allocate(bufferSize);
    }
}

ZafStringData::ZafStringData(const char* value, int maxLen, bool staticFlag)
    : staticData(staticFlag), maxLength(maxLen < -1 ? -1 : maxLen)
{
    RegisterStringConversions();
    // The size is recorded for static data too, where SetStaticData uses it later. A limit of 20
    // gives 21 bytes, an unlimited "abc" gives 3 + 11 = 14, and a null value without a limit gives
    // 255.
    bufferSize = maxLength != -1 ? maxLength + 1 : value ? static_cast<int>(strlen(value)) + 11 : 255;
    if (staticData) {
        text = const_cast<char*>(value);
    } else {
        text = allocate(bufferSize);
        zafStrCopy(text, value ? value : "", bufferSize);
    }
}

// A copy of static data refers to the same caller's buffer, as the source does.
ZafStringData::ZafStringData(const ZafStringData& source) : ZafFormatData(source), staticData(source.staticData)
{
    RegisterStringConversions();
    SetText(source.text, source.maxLength);
}

ZafStringData::~ZafStringData()
{
    if (!staticData)
        free(text);
}

int ZafStringData::Length() const
{
    return text ? static_cast<int>(strlen(text)) : 0;
}

// What the caller's buffer is known to hold: the maximum length and its
// terminator, else the text it holds now.
int ZafStringData::StaticCapacity() const
{
    // Without a limit the room follows the current text: once "hello" is overwritten by "hi", the
    // capacity falls from 6 bytes to 3.
    return maxLength >= 0 ? maxLength + 1 : Length() + 1;
}

// An owned buffer of size bytes holding the text so far.
void ZafStringData::Grow(int size)
{
    char* grown = allocate(size);
    zafStrCopy(grown, text, size);
    free(text);
    text = grown;
    bufferSize = size;
}

// The value into the buffer, cut to what the buffer may hold.
void ZafStringData::PutText(const char* value)
{
    const char* v = value ? value : "";
    if (staticData) {
        if (text && v != text)
            zafStrCopy(text, v, StaticCapacity());
        else if (!text)
            text = const_cast<char*>(value);
        return;
    }
    int length = static_cast<int>(strlen(v));
    // Only unlimited text grows here, with ten characters to spare: 300 characters put into 255
    // bytes move to a buffer of 311.
    if (maxLength < 0 && length + 1 > bufferSize) {
        char* copy = zafStrDup(v);   // the value may lie in the old buffer
        free(text);
        bufferSize = length + 11;
        text = allocate(bufferSize);
        zafStrCopy(text, copy, bufferSize);
        free(copy);
        return;
    }
    // With a maximum of 5, "abcdefgh" gives limit 6: six bytes are moved and the last is
    // overwritten by the terminator, leaving "abcde". It is memmove because the value may overlap
    // the buffer.
    int limit = maxLength >= 0 ? std::min(maxLength + 1, bufferSize) : bufferSize;
    if (v != text)
        memmove(text, v, std::min(length + 1, limit));
    text[std::min(length, limit - 1)] = '\0';
}

int ZafStringData::SetText(const char* value, int maxLen)
{
    BeginUpdate();
    // The limit goes first: it grows an owned buffer where needed and is what PutText cuts the
    // value to.
    SetMaxLength(maxLen);
    PutText(value);
    EndUpdate(true);
    return 0;
}

int ZafStringData::SetText(const char* value)
{
    return SetText(value, maxLength);
}

int ZafStringData::SetText(const ZafStringData& other)
{
    if (&other == this)
        return 0;
    return SetText(other.text, other.maxLength);
}

int ZafStringData::SetMaxLength(int length)
{
    BeginUpdate();
    // Anything below -1 becomes -1, which means no limit. For static data the limit also tells the
    // size of the caller's buffer, which must really hold length + 1 bytes. Lowering the limit
    // cuts the text but does not shrink the buffer.
    maxLength = length < -1 ? -1 : length;
    if (!staticData && maxLength >= 0 && bufferSize < maxLength + 1)
        Grow(maxLength + 1);
    if (maxLength >= 0 && text && Length() > maxLength)
        text[maxLength] = '\0';
    EndUpdate(true);
    return maxLength;
}

bool ZafStringData::SetStaticData(bool flag)
{
    if (staticData && !flag) {
        // Off the caller's buffer: a copy of its own, of the recorded size
        // but always with room for the text and its terminator.
        int size = std::max(bufferSize, Length() + 1);
        char* owned = allocate(size);
        zafStrCopy(owned, text ? text : "", size);
        text = owned;
        bufferSize = size;
    }
    return staticData = flag;
}

int ZafStringData::SetChar(int position, char c, bool quiet)
{
    // Nothing before the text, and nothing past a maximum length.
    if (position < 0 || (maxLength >= 0 && position >= maxLength))
        return 5;
    int length = Length();
    // One byte beyond the position is needed for the terminator. Unlimited static text can thus
    // only have its existing characters replaced, while owned text grows: position 300 in 255
    // bytes leads to a buffer of 555.
    int size = staticData ? StaticCapacity() : bufferSize;
    if (position + 1 >= size || !text) {
        if (staticData)
            return 5;
        Grow(position < 254 ? 255 : position + 255);
    }
    if (position >= length) {
        // The bytes between the old end and the position become spaces.
        memset(text + length, ' ', position - length);
        text[position + 1] = '\0';
    }
    if (!quiet)
        BeginUpdate();
    text[position] = c;
    if (!quiet)
        EndUpdate(true);
    return 0;
}

ZafStringData* ZafStringData::Append(const char* value)
{
    if (!value || !*value)
        return this;
    int length = Length();
    int extra = static_cast<int>(strlen(value));
    char* joined = allocate(length + extra + 1);
    // The joined text is built apart, so value may point into this object's own text. SetText then
    // applies the limit; unlimited static text has no spare room and stays as it was.
    memcpy(joined, text ? text : "", length);
    memcpy(joined + length, value, extra + 1);
    SetText(joined);
    free(joined);
    return this;
}

ZafStringData* ZafStringData::Insert(int position, const char* value, int length)
{
    if (!value)
        return this;
    int valueLength = static_cast<int>(strlen(value));
    length = length < 0 || length > valueLength ? valueLength : length;
    int current = Length();
    position = position < 0 ? 0 : std::min(position, current);
    int size = staticData ? StaticCapacity() : bufferSize;
    BeginUpdate();
    // In place when the result fits: putting "cd" at 2 into "abef" first moves "ef" and its
    // terminator up by two. Otherwise owned text is rebuilt and SetText grows or cuts it, while
    // static text stays unchanged.
    if (text && current + length + 1 <= size && (maxLength < 0 || current + length <= maxLength)) {
        memmove(text + position + length, text + position, current - position + 1);
        memcpy(text + position, value, length);
    } else if (!staticData) {
        char* joined = allocate(current + length + 1);
        memcpy(joined, text ? text : "", position);
        memcpy(joined + position, value, length);
        memcpy(joined + position + length, text ? text + position : "", current - position + 1);
        SetText(joined);
        free(joined);
    }
    EndUpdate(true);
    return this;
}

ZafStringData* ZafStringData::Delete(int position, int count)
{
    int current = Length();
    if (position < 0 || position >= current || count <= 0)
        return this;
    // Cutting the count to the rest of the text keeps the move from passing the end. Deleting 2 at
    // position 1 of "abcdef" moves "def" and its terminator down, giving "adef".
    count = std::min(count, current - position);
    BeginUpdate();
    memmove(text + position, text + position + count, current - position - count + 1);
    EndUpdate(true);
    return this;
}

ZafStringData* ZafStringData::Remove(const char* value)
{
    const char* found = text && value && *value ? strstr(text, value) : nullptr;
    if (found)
        Delete(static_cast<int>(found - text), static_cast<int>(strlen(value)));
    return this;
}

ZafStringData* ZafStringData::Replace(int position, int count, const char* value, int length)
{
    BeginUpdate();
    // A position outside the text deletes nothing, yet Insert clamps it, so the value then lands
    // at the start or the end.
    Delete(position, count);
    Insert(position, value, length);
    EndUpdate(true);
    return this;
}

void ZafStringData::Clear()
{
    BeginUpdate();
    if (text)
        text[0] = '\0';
    SetError(0);
    EndUpdate(true);
}

int ZafStringData::Compare(const char* other, bool ignoreCase) const
{
    if (ignoreCase)
        return zafStrICmp(text, other);
    int r = strcmp(text ? text : "", other ? other : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int ZafStringData::SetOSText(const char* value)
{
    char* iso = LocalToIso(value, nullptr, 0, true);
    SetText(iso);
    free(iso);
    return 0;
}

char* ZafStringData::OSText() const
{
    // Room for two bytes a character, as a UTF-8 code set needs.
    int size = 2 * (maxLength > 0 ? maxLength : std::max(bufferSize, Length())) + 1;
    char* local = allocate(size);
    IsoToLocal(text ? text : "", local, size);
    return local;
}

int ZafStringData::FormattedText(char* buffer, int bufferLength, const char* format)
{
    return FormatSelf(buffer, bufferLength, format);
}

int ZafStringData::SetFormattedText(const char* value, const char* format)
{
    BeginUpdate();
    ScanSelf(value, format);
    EndUpdate(true);
    return 0;
}

// ---- the text conversions ----

static void stringOutput(va_list* args, ZafFormatOutput& out, char letter, uint32_t flags, int width, int precision)
{
    const char* source;
    char single[2] = {0, 0};
    int length;
    if (flags & ZAF_FORMAT_OBJECT) {
        // An object argument that fails the cast, or has no text, prints nothing, not even
        // padding.
        auto* string = static_cast<ZafStringData*>(ClassCast(va_arg(*args, ZafFormatData*), ZafStringData::classID));
        source = string ? string->Text() : nullptr;
        if (!source)
            return;
    } else if (letter == 's') {
        source = va_arg(*args, const char*);
        if (!source)
            source = "(null)";
    } else {
        single[0] = static_cast<char>(va_arg(*args, int));
        source = single;
    }
    if (letter == 'c') {
        length = 1;
        if (source != single)
            single[0] = source[0], source = single;
    } else {
        // strnlen stops at the precision, so a source printed with one need not be terminated.
        length = static_cast<int>(precision >= 0 ? strnlen(source, precision) : strlen(source));
    }
    int pad = width > length ? width - length : 0;
    if (flags & ZAF_FORMAT_LEFT) {
        out.Put(source, length);
        out.Fill(' ', pad);
    } else {
        out.Fill(flags & ZAF_FORMAT_ZERO ? '0' : ' ', pad);
        out.Put(source, length);
    }
}

namespace {
// The characters a conversion accepts.
struct ScanSet {
    bool member[256] = {};
};
}

// The scan set of "[" from the format; false when the format ends inside it.
static bool readScanSet(const char** format, ScanSet& set)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*format);
    bool invert = false;
    if (*p == '^')
        invert = true, p++;
    bool firstChar = true;
    // A ] directly after the opening [ or ^ is a member, not the end: "^]x]" accepts all but ] and
    // x. A - makes a range only between two characters in rising order, so in "a-]" it stands for
    // itself.
    while (*p && (*p != ']' || firstChar)) {
        unsigned char c = *p++;
        if (*p == '-' && p[1] && p[1] != ']' && p[1] >= c) {
            // The int counter matters: an unsigned char would wrap at 255 and never end a range
            // that reaches it.
            for (int i = c; i <= p[1]; i++)
                set.member[i] = true;
            p += 2;
        } else {
            set.member[c] = true;
        }
        firstChar = false;
    }
    if (!*p)
        return false;
    *format = reinterpret_cast<const char*>(p + 1);
    if (invert)
        for (bool& m : set.member)
            m = !m;
    set.member[0] = false;
    return true;
}

static int stringInput(va_list* args, const char** input, char letter, uint32_t flags, int width, const char** format)
{
    ScanSet set;
    if (letter == '[') {
        if (!readScanSet(format, set))
            return -1;
    } else {
        for (int c = 1; c < 256; c++)
            set.member[c] = letter == 'c' || !zafIsSpace(c);
    }
    if (letter == 's' && !(flags & ZAF_SCAN_NO_SKIP))
        while (zafIsSpace(static_cast<unsigned char>(**input)))
            ++*input;
    // -1 stands for no limit; it is not counted down, so it cannot reach 0 and stop the loop.
    long limit = width > 0 ? width : letter == 'c' ? 1 : -1;
    const char* start = *input;
    while (**input && set.member[static_cast<unsigned char>(**input)] && limit != 0) {
        ++*input;
        if (limit > 0)
            limit--;
    }
    long length = *input - start;
    if (letter == '[' && length == 0)
        return -1;
    if (flags & ZAF_SCAN_SUPPRESS)
        return 1;
    if (flags & ZAF_SCAN_OBJECT) {
        // Into the object through SetText, which sizes its own buffer.
        auto* string = static_cast<ZafStringData*>(ClassCast(va_arg(*args, ZafFormatData*), ZafStringData::classID));
        if (string) {
            char* value = static_cast<char*>(malloc(length + 1));
            if (!value)
                abort();
            memcpy(value, start, length);
            value[length] = '\0';
            string->SetText(value);
            free(value);
        }
        return 1;
    }
    // The target needs length + 1 bytes, also for c, which gets a terminator here. For s and [
    // without a width only the input bounds the length.
    char* target = va_arg(*args, char*);
    memcpy(target, start, length);
    target[length] = '\0';
    return 1;
}

void RegisterStringConversions()
{
    static bool registered = false;
    // Constructors call this each time; the static flag keeps the registration to one run.
    if (!FirstRegistration(registered))
        return;
    RegisterOutputConversion('c', stringOutput);
    RegisterOutputConversion('s', stringOutput);
    RegisterInputConversion('s', stringInput);
    RegisterInputConversion('c', stringInput);
    RegisterInputConversion('[', stringInput);
}
