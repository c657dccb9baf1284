// screenactions.cpp - the families of screen actions and the slots their
// operands take in one action's message.
#include "link/screenactions.h"

#include <initializer_list>

static bool codeIn(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

bool isScreenTextAction(int code)
{
    return codeIn(code, {SCREEN_PRINT_COUNTED, SCREEN_PRINT, SCREEN_PRINT_COUNTED_ATTRIBUTE, SCREEN_PRINT_ATTRIBUTE,
                         SCREEN_PRINT_CLEARING});
}

bool isScreenCellsAction(int code)
{
    return codeIn(code, {SCREEN_WRITE_CHAR, SCREEN_FILL_CHARACTERS, SCREEN_FILL_ATTRIBUTES, SCREEN_DELETE_CHAR,
                         SCREEN_INSERT_BLANK, SCREEN_DROP_BUTTON});
}

bool isScreenCommandAction(int code)
{
    return codeIn(code, {SCREEN_READ_CARET, SCREEN_SCROLL_UP, SCREEN_SCROLL_DOWN, SCREEN_BELL, SCREEN_SIZE,
                         SCREEN_CARET_SHAPE, SCREEN_LINE_DRAW_STYLE, SCREEN_CLEAR_DROP_BUTTONS, SCREEN_CURSOR_ON,
                         SCREEN_CURSOR_OFF, SCREEN_STATUS_FIELDS, SCREEN_SAVE, SCREEN_RESTORE, SCREEN_RESET_CONSOLE,
                         SCREEN_CLOSE_DLL_WINDOW, SCREEN_CONSOLE_MODE, SCREEN_RELEASE_UNIT, SCREEN_SAVE_SETTINGS});
}

bool isScreenSettingAction(int code)
{
    return codeIn(code, {SCREEN_FONT, SCREEN_STATUS_MESSAGE, SCREEN_APPLICATION_NAME});
}

ScreenActionMessage::ScreenActionMessage(RowCol at, const ScreenText& t)
    : position(at), count1(t.count), attribute(t.attribute), text(t.text), hotSpot(t.hotSpot)
{
}

// SCREEN_WRITE_CHAR carries its character as the first number,
// SCREEN_FILL_CHARACTERS as the second.
ScreenActionMessage::ScreenActionMessage(int code, RowCol at, const ScreenCells& cells)
    : position(at), attribute(cells.attribute), hotSpot(cells.hotSpot)
{
    count1 = code == SCREEN_WRITE_CHAR ? cells.character : cells.count;
    count2 = code == SCREEN_FILL_CHARACTERS ? cells.character : 0;
}

// A whole window travels as a negative first number, a rectangle as its
// two packed corners.
ScreenActionMessage::ScreenActionMessage(RowCol at, const ScreenArea& area) : position(at)
{
    count1 = area.wholeWindow ? -1 : area.topLeft.packed();
    count2 = area.wholeWindow ? 0 : area.bottomRight.packed();
}

ScreenActionMessage::ScreenActionMessage(const ScreenFrame& frame)
    : count1(frame.shadow), attribute(frame.attribute), text(frame.border)
{
}
