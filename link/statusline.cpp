// statusline.cpp - the status line's settings: mode, and per field an
// attribute and a text. Nothing draws them; the settings record travels to
// the screen side and back.
#include "link/statusline.h"

#include <cstdio>

static StatusLineSettings current;

const StatusLineSettings& statusLineSettings()
{
    return current;
}

void setStatusLineMode(int mode)
{
    current.mode = mode;
}

int statusLineMode()
{
    return current.mode;
}

void setStatusSlotText(int slot, const char* text, const Attribute& attribute)
{
    setStatusLineField(slot, &attribute, text);
}

void applyStatusLineSettings(const StatusLineSettings* settings)
{
    current = *settings;
    constructStatusLineSettings(&current);
}

void setStatusLineField(int field, const Attribute* attribute, const char* text)
{
    if (field < 0 || field >= STATUS_FIELD_COUNT)
        return;
    if (attribute)
        current.attributes[field].copyFrom(*attribute);
    snprintf(current.texts[field], STATUS_TEXT_SIZE, "%s", text ? text : "");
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
        current.attributes[i].copyFrom(attribute);
}

void setStatusField7(const char* text, const Attribute& attribute)
{
    setStatusLineField(7, &attribute, text);
}

void setStatusMessage(const char* text)
{
    setStatusLineField(STATUS_FIELD_COUNT - 1, nullptr, text);
    current.mode = 2;
}

void enableStatusLine()
{
    current.mode = 1;
}
