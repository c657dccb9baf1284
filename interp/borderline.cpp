// borderline.cpp - PRINT #n, BORDER: the frame and caption of a window, or
// the main window's title for the console.
//
// The border text is a frame specification (B, S, D, H, two style letters or
// eight frame characters) whose rest is the frame's attribute; the caption is
// the statement's first I/O list operand, when it has one.
#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "files/ufcb.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "link/remote.h"
#include "link/screenactions.h"

enum { BORDER_TEXT_LIMIT = 500, UNIT_HAS_BORDER = 0x01, UNIT_WANTS_SHADOW = 0x02 };

// At most BORDER_TEXT_LIMIT characters of a counted string, NUL-terminated.
static void takeText(const void* counted, char* text)
{
    int n = counted ? clampBetween(0, BORDER_TEXT_LIMIT, countedLength(counted)) : 0;
    if (n)
        memcpy(text, countedBytes(counted), n);
    text[n] = 0;
}

// The first operand of the I/O list when it is one string (a scalar or an
// array's element), or none.
static const void* captionOperand()
{
    if (rpnDepth() <= 0)
        return nullptr;
    RpnWord word = *reinterpret_cast<RpnWord*>(rpnStack.base);
    if (isSmallOperand(word))
        return nullptr;
    dictEntry* entry = reinterpret_cast<dictEntry*>(word);
    return entry->isString() && entry->dimCount() == 0 ? entry->dataPointer() : nullptr;
}

int printFieldsLine(ufcb* unit, const void* borderText)
{
    const void* caption = captionOperand();
    rpnStack.next = rpnStack.base;
    char text[BORDER_TEXT_LIMIT + 1];
    if (unit->ufnbr == 0 || unit->ufnbr == CONSOLE_GUI_FILE_NUMBER) {
        takeText(caption ? caption : borderText, text);
        remoteScreenTitle(text);
        return 0;
    }
    if (unit->uftype != UFTYPE_WINDOW || !(unit->ufborder & UNIT_HAS_BORDER))
        return ERR_WRONG_FILE_KIND;
    takeText(borderText, text);
    for (char* p = text; *p; p++)
        *p = static_cast<char>(asciiUpper(static_cast<unsigned char>(*p)));
    // Frame characters, then the caption, as SCREEN_WINDOW_CAPTION takes them.
    char frame[8 + BORDER_TEXT_LIMIT + 1];
    int used = parseBorderSpec(text, reinterpret_cast<uint8_t*>(frame));
    if (used == 0)
        return ERR_BORDER_SPEC;
    // The attribute text after the frame letters is not read: the frame
    // keeps the window's own attribute.
    Attribute attribute(unit->ufattr);
    takeText(caption, frame + 8);
    const int32_t shadow = (unit->ufborder & UNIT_WANTS_SHADOW) ? 1 : 0;
    return remoteScreenWindowFrame(unit, SCREEN_WINDOW_CAPTION,
                                   {.border = frame, .attribute = &attribute, .shadow = shadow});
}
