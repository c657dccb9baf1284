// statusline.cpp - the program side's status-line settings: mode, and per
// field an attribute and a text. Every change goes to the screen side as a
// remote call; a field set to what it already holds sends nothing, so the
// interpreter's per-line updates cost a call only when the shown value
// changes.
#include "link/statusline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/utils.h"
#include "link/actionnumbers.h"
#include "link/remote.h"
#include "link/serialize.h"
#include "link/serialrecords.h"

// Being static, the record can be changed only by the functions below, each of which also tells
// the screen side. Its constructor sets the widths; mode starts at 0 and the texts empty.
static StatusLineSettings current;

// Gives the live record, not a copy, so a reference that is kept shows later changes.
const StatusLineSettings& statusLineSettings()
{
    return current;
}

int statusMode()
{
    return current.mode;
}

bool sameAttribute(const Attribute& a, const Attribute& b)
{
    return a.flags == b.flags && a.foreground == b.foreground && a.background == b.background &&
           a.font.equals(b.font);
}

void setStatusField(int slot, const Attribute* attribute, const char* text)
{
    // A slot outside 0 to 9 is dropped without a call or an error.
    if (slot < 0 || slot >= STATUS_FIELD_COUNT)
        return;
    char cut[STATUS_TEXT_SIZE];
    // The text is cut to 80 bytes before it is compared, so a longer text that was cut the same
    // way last time counts as unchanged. A null text is an empty one.
    snprintf(cut, sizeof(cut), "%s", text ? text : "");
    // No attribute keeps the field's own.
    const Attribute& wanted = attribute ? *attribute : current.attributes[slot];
    // Without an attribute, wanted refers to the field's own, so the text alone decides.
    if (sameAttribute(wanted, current.attributes[slot]) && strcmp(cut, current.texts[slot]) == 0)
        return;
    // The record is changed first because the call below takes its attribute and its text from
    // there.
    current.attributes[slot].copyFrom(wanted);
    memcpy(current.texts[slot], cut, sizeof(cut));
    uint8_t record[ATTRIBUTE_RECORD_SIZE];
    writeAttributeRecord(&current.attributes[slot], record);
    CallFunctionRemote(STATUSLINEFIELD, ORIGIN,
                       {inlineParam(slot), blobParam(sizeof(record), record),
                        blobParam(SERIALIZE_STRING_LEN(current.texts[slot]), current.texts[slot])});
}

void sendStatusLineSettings()
{
    uint8_t record[STATUSLINE_RECORD_SIZE];
    writeStatusLineRecord(&current, record);
    CallFunctionRemote(STATUSLINESETTINGS, ORIGIN, {blobParam(sizeof(record), record)});
}

void setRunStatusField(const char* text)
{
    setStatusField(0, nullptr, text);
}

void setStatusLine(const Attribute* attribute, int32_t lineNumber, int clause)
{
    char text[16];
    snprintf(text, sizeof(text), "%05ld:%02d", static_cast<long>(lineNumber & 0xFFFFFF), clause);
    setStatusField(3, attribute, text);
}

void setStatusText(const Attribute* attribute, const char* text)
{
    setStatusField(1, attribute, text);
}

void setStatusError(const Attribute* attribute, int32_t number)
{
    char text[16] = "";
    // Number -54 gives "  54"; 0 leaves the text empty, which clears an error shown before.
    if (number != 0)
        snprintf(text, sizeof(text), "%4ld", labs(static_cast<long>(number)));
    setStatusField(STATUS_SLOT_ERROR, attribute, text);
}

void setStatusErrorText(const Attribute* attribute, const char* text)
{
    setStatusField(STATUS_SLOT_ERROR, attribute, text);
}

void setStatusField4(const Attribute* attribute, const char* text)
{
    setStatusField(4, attribute, text);
}

void setStatusProcLevel(const Attribute* attribute, int level)
{
    // Level 2 gives "P2"; level 0 gives an empty text.
    char text[3] = "";
    if (level != 0) {
        text[0] = 'P';
        text[1] = static_cast<char>('0' + level);
    }
    setStatusField(5, attribute, text);
}

void setStatusCount(const Attribute* attribute, int32_t number)
{
    char text[24];
    snprintf(text, sizeof(text), "%9ld", static_cast<long>(number));
    setStatusField(6, attribute, text);
}

void setStatusAttributes(const Attribute& attribute)
{
    // One whole record replaces ten field calls, and it is sent even when no attribute differs.
    for (int i = 0; i < STATUS_FIELD_COUNT; i++)
        current.attributes[i].copyFrom(attribute);
    sendStatusLineSettings();
}

void setStatusField7(const char* text, const Attribute& attribute)
{
    setStatusField(7, &attribute, text);
}

void setStatusMessage(const char* text)
{
    // Mode and message travel in the same record, so the screen side gets both at once.
    current.mode = 0;
    copyTextBounded(current.texts[STATUS_FIELD_COUNT - 1], text ? text : "", STATUS_TEXT_SIZE);
    sendStatusLineSettings();
}

void enableStatusLine()
{
    current.mode = 1;
    sendStatusLineSettings();
}
