// configscreen.cpp - the screen, field and window configuration statements.
//
// Most of these settings are fields of fieldsconfig; a handler that changes
// it sends the whole record to the screen side before it returns, and some
// then ask the screen side to apply the change with a screen action.
#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/scanning.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "interp/config.h"
#include "interp/run.h"
#include "link/attributes.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

// The eight SCREEN attributes by index: H, B, U, I, S, R, N, C.
static Attribute* screenAttribute(FieldsConfig& config, int index)
{
    // The order must match the letters "HBUISRNC" in configScreen, which also uses the positions 4
    // for S and 6 for N as plain numbers.
    Attribute* attributes[8] = {&config.screenH, &config.screenB, &config.screenU, &config.screenI,
                                &config.screenS, &config.screenR, &config.screenN, &config.screenC};
    return attributes[index];
}

static int sendSettings()
{
    remoteSetFieldsConfig();
    return CONFIG_ACCEPTED;
}

int config3dFields(ConfigStatement& s)
{
    // OFF leaves the underline setting alone, so a later ON brings it back as it was. Both UNDR_
    // words switch the 3D fields on as well.
    const char* p = s.cursor;
    if (configWord(p, "OFF"))
        fieldsconfig.fields3d = 0;
    else if (configWord(p, "ON"))
        fieldsconfig.fields3d = 1;
    else if (configWord(p, "UNDR_OFF"))
        fieldsconfig.fields3d = 1, fieldsconfig.fields3dUnderline = 0;
    else if (configWord(p, "UNDR_ON"))
        fieldsconfig.fields3d = 1, fieldsconfig.fields3dUnderline = 1;
    else
        return CONFIG_FAILED;
    return sendSettings();
}

int configApplicationName(ConfigStatement& s)
{
    const char* text = s.written(s.cursor);
    // No name keeps the one there is ("Zolvane!" unless one was set).
    if (!*text)
        return CONFIG_ACCEPTED;
    if (setApplicationName(text) != 0)
        return CONFIG_FAILED;
    remoteScreenSetting(&consoleUfcb, SCREEN_APPLICATION_NAME, text);
    return CONFIG_ACCEPTED;
}

// "[name]" at *p: the name into out (a copy cut at the "]"), *p moved past
// the "]" and its blanks. False when there is no such name or it is no list name.
static bool readItemName(char** p, char* out, int size)
{
    if (**p != '[')
        return false;
    char* close = strchr(*p, ']');
    // size counts the terminating zero, so the 16-byte buffers of the callers take names of up to
    // 15 characters; a longer one is refused rather than cut.
    if (!close || close - *p - 1 >= size)
        return false;
    int length = static_cast<int>(close - *p - 1);
    memcpy(out, *p + 1, length);
    out[length] = 0;
    *p = skipBlanks(close + 1);
    return checkListName(out) == 0;
}

// Parses an attribute value for a colour display and for a monochrome one.
static bool parseBothAttributes(const char* value, Attribute* color, Attribute* mono)
{
    // The same text is read twice, once as for a colour display and once as for a monochrome one,
    // and must be valid for both. The cursor position and flags it yields are dropped.
    int32_t cursorPos, flags;
    return parseAttributeSpecAs('Y', &cursorPos, color, &flags, value) == 0 &&
           parseAttributeSpecAs('N', &cursorPos, mono, &flags, value) == 0;
}

// Each item is sent off as soon as it has been read, so CLEAR affects what was defined before it
// and the definitions after it in the same line stand.
int configAttribute(ConfigStatement& s)
{
    char* p = s.cursor;
    while (*p) {
        if (configWord(p, "CLEAR")) {
            remoteClearAttributes();
            p += 5;
        } else if (configWord(p, "ESC ")) {
            p = skipBlanks(p + 4);
            if (configWord(p, "SPACE"))
                attributeEscSpace = 1, p += 5;
            else if (configWord(p, "NOSPACE"))
                attributeEscSpace = 0, p += 7;
            else
                return CONFIG_FAILED;
        } else {
            char name[16];
            if (!readItemName(&p, name, sizeof name))
                return CONFIG_FAILED;
            char* value = p;
            char* end = value;
            // The value ends at a blank or comma, or another character up to the comma in code
            // order. "#" has a lower code than the comma and is let through by name, or a colour
            // written with it would be cut off.
            while (*end && (static_cast<unsigned char>(*end) > ',' || *end == '#'))
                end++;
            // Has to be noted before the zero overwrites the separator; otherwise the step past
            // end would leave the text when the value was the last thing in the line.
            bool atEnd = *end == 0;
            *end = 0;
            Attribute color, mono;
            if (!parseBothAttributes(value, &color, &mono))
                return CONFIG_FAILED;
            p = atEnd ? end : skipBlanks(end + 1);
            char fontText[CONFIG_LINE_LIMIT + 1];
            const char* font = nullptr;
            if (configWordNoCase(p, "FONT=")) {
                const char* fontStart = p + 5;
                // A font name may contain blanks and commas, so it runs up to the "[" of the next
                // item or to the end of the line, and only its trailing blanks are dropped.
                const char* fontEnd = strchr(fontStart, '[');
                if (!fontEnd)
                    fontEnd = fontStart + strlen(fontStart);
                int length = static_cast<int>(fontEnd - fontStart);
                while (length > 0 && fontStart[length - 1] == ' ')
                    length--;
                memcpy(fontText, fontStart, length);
                fontText[length] = 0;
                font = fontText;
                // Both versions get the same bit when a font comes with the item, so the two stay
                // alike whichever display is in use.
                color.flags |= 0x80000;
                mono.flags |= 0x80000;
                p = const_cast<char*>(fontEnd);
            }
            // The monochrome attribute goes first here, the reverse of parseBothAttributes; both
            // have the same type, so a swap would compile unnoticed. font stays null when no FONT=
            // was given.
            if (remoteConfigAttribute(name, mono, color, font) != 0)
                return CONFIG_FAILED;
        }
        p = skipBlanks(p);
    }
    return CONFIG_ACCEPTED;
}

int configColor(ConfigStatement& s)
{
    char* p = s.cursor;
    while (*p) {
        char name[16];
        if (!readItemName(&p, name, sizeof name) || *p != '#')
            return CONFIG_FAILED;
        int32_t rgb;
        // Exactly six digits are wanted: "[RED]#FF0000" moves p on by 7, over the "#" and the
        // digits. The test that follows refuses a seventh digit or other text stuck to the number.
        if (parseHex(p + 1, &rgb, 6) != 6)
            return CONFIG_FAILED;
        p += 7;
        if (static_cast<unsigned char>(*p) > ' ' && *p != ',' && *p != '[')
            return CONFIG_FAILED;
        if (remoteConfigColor(name, rgb) != 0)
            return CONFIG_FAILED;
        p = skipBlanksAndComma(p);
    }
    return CONFIG_ACCEPTED;
}

int configConsole(ConfigStatement& s)
{
    const char* p = s.cursor;
    // The modes are 1 for ON, 2 for OFF and 3 for OFF ALWAYS.
    fieldsconfig.consoleMode = 1;
    if (configWord(p, "OFF")) {
        fieldsconfig.consoleMode = 2;
        if (configWord(nextConfigToken(p), "ALWAYS"))
            fieldsconfig.consoleMode = 3;
    } else if (!configWord(p, "ON")) {
        return CONFIG_FAILED;
    }
    // The record goes first, since the command that follows carries no value of its own and has
    // the screen side apply what it was sent.
    remoteSetFieldsConfig();
    remoteScreenCommand(&consoleUfcb, SCREEN_CONSOLE_MODE);
    return CONFIG_ACCEPTED;
}

int configCursor(ConfigStatement& s)
{
    int32_t value;
    if (configTokenEnd(s.cursor) - s.cursor != 4 || parseHex(s.cursor, &value, 4) != 4)
        return CONFIG_FAILED;
    // The low byte is brought into 1 to 13 and the high byte is kept below it. 0607 stays 6 and 7
    // and is stored as 6 * 256 + 7 = 1543; 0D0D becomes 12 and 13, stored as 3085.
    int low = clampBetween(1, 13, value & 0xFF);
    int high = value >> 8;
    if (high > low - 1)
        high = low - 1;
    fieldsconfig.cursorShape = high * 256 + low;
    remoteSetFieldsConfig();
    remoteScreenCommand(&consoleUfcb, SCREEN_CARET_SHAPE);
    return CONFIG_ACCEPTED;
}

int configDataHilite(ConfigStatement& s)
{
    const char* p = s.cursor;
    if (configWord(p, "OFF")) {
        fieldsconfig.dataHilite = 0;
        return sendSettings();
    }
    // ON keeps this 3, which is why its branch below is empty. WIN_ON stores 2 and WIN_OFF 1;
    // anything else is read as an attribute and also stores 1.
    fieldsconfig.dataHilite = 3;
    if (configWord(p, "ON")) {
    } else if (configWord(p, "WIN_ON")) {
        fieldsconfig.dataHilite = 2;
    } else if (configWord(p, "WIN_OFF")) {
        fieldsconfig.dataHilite = 1;
    } else {
        int32_t cursorPos, flags;
        if (parseAttributeSpec(&cursorPos, &fieldsconfig.dataHiliteAttribute, &flags, p) != 0)
            return CONFIG_FAILED;
        fieldsconfig.dataHilite = 1;
    }
    return sendSettings();
}

int configFieldBreak(ConfigStatement& s)
{
    char* p = s.cursor;
    while (*p) {
        if (configWordNoCase(p, "MIN_SPACES")) {
            int32_t n;
            int used = parseNumberToken(p + 10, &n);
            if (!used)
                return CONFIG_FAILED;
            // Clamped before the cast, so that 300 is stored as 255 instead of wrapping to 44.
            fieldsconfig.fieldBreakMinSpaces = static_cast<uint8_t>(clampBetween(0, 255, n));
            p = skipBlanksAndComma(p + 10 + used);
        } else if (configWordNoCase(p, "UNDERSCORE")) {
            char* word = skipBlanks(p + 10);
            int32_t on;
            if (!parseOnOff(word, &on))
                return CONFIG_FAILED;
            fieldsconfig.fieldBreakUnderscore = static_cast<uint8_t>(on);
            p = nextConfigToken(word);
        } else {
            return CONFIG_FAILED;
        }
    }
    return sendSettings();
}

int configFieldHelp(ConfigStatement& s)
{
    // The line is parsed into copies, and the record is written only after the last item has been
    // accepted, so a refused line changes nothing.
    Attribute normal(fieldsconfig.fieldHelpAttribute), border(fieldsconfig.fieldHelpBorderAttribute);
    char frame[10];
    memcpy(frame, fieldsconfig.fieldHelpBorder, sizeof frame);
    char* p = s.cursor;
    while (*p) {
        int32_t cursorPos, flags;
        if (configWord(p, "BORDER=")) {
            char* spec = p + 7;
            // The result is the number of characters the frame took, and the border attribute is
            // read from directly behind them.
            int used = parseBorderSpec(spec, reinterpret_cast<uint8_t*>(frame));
            if (used <= 0)
                return CONFIG_FAILED;
            if (parseBorderAttribute(&cursorPos, &border, &flags, spec + used) != 0)
                return CONFIG_FAILED;
            // The last two bytes of the frame are set here: byte 8 is cleared and byte 9 keeps
            // just the 0x80 bit of the flags read with the attribute.
            frame[8] = 0;
            frame[9] = static_cast<char>(flags & 0x80);
        } else if (configWord(p, "N=")) {
            if (parseAttributeSpec(&cursorPos, &normal, &flags, p + 2) != 0)
                return CONFIG_FAILED;
        } else {
            return CONFIG_FAILED;
        }
        p = nextConfigToken(p);
    }
    fieldsconfig.fieldHelpAttribute = normal;
    fieldsconfig.fieldHelpBorderAttribute = border;
    memcpy(fieldsconfig.fieldHelpBorder, frame, sizeof frame);
    return sendSettings();
}

int configFont(ConfigStatement& s)
{
    return remoteScreenSetting(&consoleUfcb, SCREEN_FONT, s.cursor) == 0 ? CONFIG_ACCEPTED : CONFIG_FAILED;
}

int configForce(ConfigStatement& s)
{
    const char* p = s.cursor;
    if (!configWordNoCase(p, "VISIBILITY"))
        return CONFIG_FAILED;
    p = nextConfigToken(p);
    // VISIBILITY with nothing after it means ON.
    if (!*p || configWord(p, "ON"))
        fieldsconfig.forceVisibility = 1;
    else if (configWord(p, "OFF"))
        fieldsconfig.forceVisibility = 0;
    else
        return CONFIG_FAILED;
    return sendSettings();
}

int configGraphicLinedraw(ConfigStatement& s)
{
    // THINRAISED stands before THIN, its own beginning, so that the shorter word is not found
    // first. ON and THIN name the same style, 3.
    static const struct { const char* word; int style; } styles[] = {
        {"OFF", 0}, {"ON", 3}, {"RAISED", 1}, {"SUNKEN", 2}, {"THINRAISED", 4}, {"THIN", 3},
    };
    for (const auto& style : styles)
        if (configWord(s.cursor, style.word)) {
            fieldsconfig.graphicLinedraw = style.style;
            remoteSetFieldsConfig();
            remoteScreenCommand(&consoleUfcb, SCREEN_LINE_DRAW_STYLE);
            return CONFIG_ACCEPTED;
        }
    return CONFIG_FAILED;
}

// ON or nothing gives 1, OFF 0, anything else -1.
static int onOrNothing(const char* p)
{
    if (!*p || configWord(p, "ON"))
        return 1;
    return configWord(p, "OFF") ? 0 : -1;
}

int configGui(ConfigStatement& s)
{
    // Works on a copy, so a refused word leaves the flags in force and nothing is sent.
    uint8_t flags = fieldsconfig.guiFlags;
    const char* p = s.cursor;
    if (configWord(p, "VAVA")) {
        // The bit can be switched on only where the allowing bit is set; asking for it when it is
        // already on is accepted.
        if (!(flags & GUI_DLL_CONSOLE) && !(flags & GUI_DLL_CONSOLE_ALLOWED))
            return CONFIG_FAILED;
        flags |= GUI_DLL_CONSOLE;
    } else if (configWord(p, "SUPPRESS")) {
        int on = onOrNothing(nextConfigToken(p));
        // Only a real change from on to off needs GUI_SUPPRESS_OFF_ALLOWED; OFF passes when
        // suppression is already off.
        if (on < 0 || (on == 0 && !(flags & GUI_SUPPRESS_OFF_ALLOWED) && (flags & GUI_SUPPRESS)))
            return CONFIG_FAILED;
        flags = on ? flags | GUI_SUPPRESS : flags & ~GUI_SUPPRESS;
    } else {
        int on = onOrNothing(p);
        // Likewise ON needs GUI_ON_ALLOWED unless the mode is on already, while OFF is free.
        if (on < 0 || (on == 1 && !(flags & GUI_ON_ALLOWED) && !(flags & GUI_ON)))
            return CONFIG_FAILED;
        flags = on ? flags | GUI_ON : flags & ~GUI_ON;
    }
    // Must be worked out before the new flags are stored, as it compares the two. The exclusive or
    // leaves GUI_ON standing only if that bit differs, so repeating the current mode does not
    // reopen the window.
    bool modeChanged = (flags ^ fieldsconfig.guiFlags) & GUI_ON;
    fieldsconfig.guiFlags = flags;
    remoteSetFieldsConfig();
    if (s.fromCommand && modeChanged && interpHooks.reopenConsoleWindow)
        interpHooks.reopenConsoleWindow();
    return CONFIG_ACCEPTED;
}

int configInsert(ConfigStatement& s)
{
    const char* p = s.cursor;
    if (configWordNoCase(p, "ON")) {
        // The modes are 2 for ON, 1 for OFF and 3 for MIN_LENGTH, which also stores its number.
        fieldsconfig.insertMode = 2;
    } else if (configWordNoCase(p, "OFF")) {
        fieldsconfig.insertMode = 1;
    } else if (configWordNoCase(p, "MIN_LENGTH")) {
        int32_t n;
        if (!parseNumberToken(p + 10, &n))
            return CONFIG_FAILED;
        fieldsconfig.insertMode = 3;
        fieldsconfig.insertMinLength = n;
    } else {
        return CONFIG_FAILED;
    }
    return sendSettings();
}

int configKeyboard(ConfigStatement& s)
{
    return remoteConfigKeyboard(s.cursor) == 0 ? CONFIG_ACCEPTED : CONFIG_FAILED;
}

int configMinFontSize(ConfigStatement& s)
{
    const char* p = skipBlanks(s.cursor);
    int32_t width, height;
    int used = parseDigits(p, &width);
    // The X must follow the width directly: "8X16" is width 8 and height 16. The call below takes
    // the height first.
    if (!used || p[used] != 'X')
        return CONFIG_FAILED;
    p += used + 1;
    if (!parseDigits(p, &height))
        return CONFIG_FAILED;
    remoteScreenMinimumCellSize(&consoleUfcb, height, width);
    return CONFIG_ACCEPTED;
}

int configPicture(ConfigStatement& s)
{
    if (configWord(s.cursor, "CACHE_ON"))
        setPictureCache(1);
    else if (configWord(s.cursor, "CACHE_OFF"))
        setPictureCache(0);
    else
        return CONFIG_FAILED;
    return CONFIG_ACCEPTED;
}

int configScreen(ConfigStatement& s)
{
    // The attributes are changed in this copy and given remembers which letters occurred, so a
    // line refused halfway leaves the record alone. openText belongs to this function until the
    // end and is freed on the error paths.
    Attribute attributes[8];
    for (int i = 0; i < 8; i++)
        attributes[i] = *screenAttribute(fieldsconfig, i);
    bool given[8] = {};
    char* openText = nullptr;
    bool openGiven = false;
    char* p = skipBlanksAndComma(s.cursor);
    while (*p && *p != '!') {
        if (configWord(p, "OPENDFLT")) {
            p = skipBlanksAndComma(p + 8);
            const char* written = s.written(p);
            const char* start = written;
            size_t length;
            // A quoted text ends at the next quote and further items may follow it. Without quotes
            // the rest of the line is taken, a "!" included. p moves by lengths measured in the
            // written text, so both texts must match position for position.
            if (*written == '"') {
                const char* close = strchr(written + 1, '"');
                if (!close) {
                    ZV_FREE(openText);
                    return CONFIG_FAILED;
                }
                start = written + 1;
                length = close - start;
                p += close - written + 1;
            } else {
                length = strlen(written);
                p += length;
            }
            // A repeated OPENDFLT replaces the earlier text, which is freed here; on the first one
            // the pointer is null.
            ZV_FREE(openText);
            openText = static_cast<char*>(ZV_MALLOC(length + 1));
            if (!openText)
                return CONFIG_FAILED;
            memcpy(openText, start, length);
            openText[length] = 0;
            openGiven = true;
        } else {
            const char* letter = strchr("HBUISRNC", *p);
            if (!*p || !letter) {
                ZV_FREE(openText);
                return CONFIG_FAILED;
            }
            int index = static_cast<int>(letter - "HBUISRNC");
            char* value = p + 2;
            Attribute& attribute = attributes[index];
            if (*value == '[') {
                char* end = value + 1;
                while (*end && static_cast<unsigned char>(*end) > ',')
                    end++;
                // The text is cut at the end of the value for the parser and mended straight
                // after, before the error test, so that scanning can go on from the same
                // separator.
                char saved = *end;
                *end = 0;
                int32_t cursorPos, flags;
                int error = parseAttributeSpec(&cursorPos, &attribute, &flags, value);
                *end = saved;
                if (error) {
                    ZV_FREE(openText);
                    return CONFIG_FAILED;
                }
                p = end;
            } else {
                int32_t code;
                if (parseHex(value, &code, 2) != 2) {
                    ZV_FREE(openText);
                    return CONFIG_FAILED;
                }
                int32_t low;
                int used = 2;
                // Two digits give a one-byte code and four a two-byte one: 0F is 15, and 0F70 is
                // 15 * 256 + 112 = 3952.
                if (parseHex(value + 2, &low, 2) == 2)
                    code = code * 256 + low, used = 4;
                attribute.reset(code);
                p = value + used;
            }
            given[index] = true;
        }
        p = skipBlanksAndComma(p);
    }
    // The whole line has been accepted at this point, and the attributes and the open text take
    // effect together.
    for (int i = 0; i < 8; i++)
        *screenAttribute(fieldsconfig, i) = attributes[i];
    if (given[6])
        consoleUfcb.ufattr = fieldsconfig.screenN;
    if (openGiven) {
        // The global takes over openText, so the old text is freed and the new one must not be
        // freed here any more.
        ZV_FREE(openDefaultText);
        openDefaultText = openText;
    }
    if (s.fromCommand) {
        // A statement given as a command finds file 0 open already, so its attribute has to be
        // changed as well; the assertion holds that file 0 exists.
        if (given[6]) {
            ufcb* main = findUfcb(0);
            ZV_ASSERT(main);
            main->ufattr = fieldsconfig.screenN;
        }
        // Comes after the assignments of screenN because in GUI mode the C attribute has to win
        // for the console, whether or not the line mentioned N.
        if (fieldsconfig.guiFlags & GUI_ON)
            consoleUfcb.ufattr = fieldsconfig.screenC;
        if (given[4])
            setStatusAttributes(fieldsconfig.screenS);
        if (openGiven && interpHooks.reopenConsoleWindow)
            interpHooks.reopenConsoleWindow();
    }
    return sendSettings();
}

int configStatusLine(ConfigStatement& s)
{
    const char* p = s.cursor;
    if (configWord(p, "ROWCOL")) {
        p = skipBlanks(p + 6);
        if (configWord(p, "OFF")) {
            fieldsconfig.statusLineRowCol = 0;
            setStatusField7(getReleaseText() + 8, fieldsconfig.screenS);
        } else if (configWord(p, "ON")) {
            fieldsconfig.statusLineRowCol = 1;
        }
    } else if (configWord(p, "OFF")) {
        // What follows OFF is shown as the status message. One separating blank is dropped,
        // further ones are kept, and the text is cut at a "!".
        const char* text = s.written(configTokenEnd(p));
        if (*text == ' ')
            text++;
        char message[CONFIG_LINE_LIMIT + 1];
        snprintf(message, sizeof message, "%s", text);
        if (char* bang = strchr(message, '!'))
            *bang = 0;
        setStatusMessage(message);
    } else if (configWord(p, "ON")) {
        enableStatusLine();
    }
    return CONFIG_ACCEPTED;
}

int configTypeahead(ConfigStatement& s)
{
    // The field has the opposite sense of the statement: OFF stores 1, and everything else,
    // nothing at all included, stores 0.
    fieldsconfig.typeaheadOff = configWord(s.cursor, "OFF") ? 1 : 0;
    return sendSettings();
}
