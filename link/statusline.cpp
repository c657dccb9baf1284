// statusline.cpp - the status line's settings: mode, and per field an
// attribute and a text. Each side keeps its own record; the program side's
// changes travel to the screen side's: a changed field alone as
// STATUSLINEFIELD, a change of mode or of every attribute as the whole
// record (STATUSLINESETTINGS).
#include "link/statusline.h"

#include <cstdio>
#include <cstring>

#include "link/actionnumbers.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/serialrecords.h"

static StatusLineSettings programStatus;
static StatusLineSettings clientStatus;

// The record of the side that runs.
static StatusLineSettings& current()
{
    return programSide ? programStatus : clientStatus;
}

// Changes are sent from the program side to a screen side that takes them.
static bool sendsToScreen(int action)
{
    const RemoteActionInfo* info = remoteActionInfo(action);
    return programSide && info && info->handler;
}

static void sendStatusLineSettings()
{
    if (!sendsToScreen(STATUSLINESETTINGS))
        return;
    uint8_t record[STATUSLINE_RECORD_SIZE];
    writeStatusLineRecord(&programStatus, record);
    CallFunctionRemote(STATUSLINESETTINGS, ORIGIN, {blobParam(sizeof record, record)});
}

const StatusLineSettings& statusLineSettings()
{
    return current();
}

void setStatusLineMode(int mode)
{
    current().mode = mode;
}

int statusLineMode()
{
    return current().mode;
}

void setStatusSlotText(int slot, const char* text, const Attribute& attribute)
{
    setStatusLineField(slot, &attribute, text);
}

void applyStatusLineSettings(const StatusLineSettings* settings)
{
    StatusLineSettings& record = current();
    record = *settings;
    constructStatusLineSettings(&record);
}

static bool sameAttribute(const Attribute& a, const Attribute& b)
{
    return a.flags == b.flags && a.foreground == b.foreground && a.background == b.background && a.font.equals(b.font);
}

void setStatusLineField(int field, const Attribute* attribute, const char* text)
{
    if (field < 0 || field >= STATUS_FIELD_COUNT)
        return;
    StatusLineSettings& record = current();
    char cut[STATUS_TEXT_SIZE];
    snprintf(cut, sizeof cut, "%s", text ? text : "");
    bool changed = strcmp(cut, record.texts[field]) != 0 || (attribute && !sameAttribute(*attribute, record.attributes[field]));
    if (!changed)
        return;
    if (attribute)
        record.attributes[field].copyFrom(*attribute);
    memcpy(record.texts[field], cut, sizeof cut);
    if (sendsToScreen(STATUSLINEFIELD)) {
        uint8_t attributeRecord[ATTRIBUTE_RECORD_SIZE];
        int32_t length = writeAttributeRecord(&record.attributes[field], attributeRecord);
        CallFunctionRemote(STATUSLINEFIELD, ORIGIN, {inlineParam(field), blobParam(length, attributeRecord),
                                                     blobParam(static_cast<int32_t>(strlen(cut)) + 1, cut)});
    }
}

void setRunStatusField(const char* text)
{
    setStatusLineField(0, nullptr, text);
}

void setStatusLine(const Attribute* attribute, int32_t lineNumber, int clause)
{
    char text[16];
    snprintf(text, sizeof(text), "%05ld:%02d", static_cast<long>(lineNumber & 0xFFFFFF), clause);
    setStatusLineField(3, attribute, text);
}

void setStatusText(const Attribute* attribute, const char* text)
{
    setStatusLineField(1, attribute, text);
}

void setStatusError(const Attribute* attribute, int32_t number)
{
    char text[16] = "";
    if (number != 0)
        snprintf(text, sizeof(text), "%4d", static_cast<int>(number));
    setStatusLineField(2, attribute, text);
}

void setStatusAttributes(const Attribute& attribute)
{
    for (int i = 0; i < STATUS_FIELD_COUNT; i++)
        current().attributes[i].copyFrom(attribute);
    sendStatusLineSettings();
}

void setStatusField7(const char* text, const Attribute& attribute)
{
    setStatusLineField(7, &attribute, text);
}

void setStatusMessage(const char* text)
{
    StatusLineSettings& record = current();
    snprintf(record.texts[STATUS_FIELD_COUNT - 1], STATUS_TEXT_SIZE, "%s", text ? text : "");
    record.mode = 2;
    sendStatusLineSettings();
}

void enableStatusLine()
{
    current().mode = 1;
    sendStatusLineSettings();
}
