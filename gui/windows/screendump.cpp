// screendump.cpp - the screen text dump of the print-screen key.
#include "gui/windows/screendump.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/valuetypes.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "gui/windows/statusbar.h"
#include "gui/windows/textwin.h"
#include "gui/toolkit/wxtext.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "screen/controltypes.h"

namespace {

// Turns the screen into text rows of equal width and passes them to remotePrintScreenText in one
// block. For a key from a field's control in GUI mode, dumpScreenText hands over to
// screenTextDump; otherwise it copies the character grid, blanks what cannot be printed and adds a
// status row. screenTextDump places the fields' text window by window in a scratch buffer by
// linear cell index, which relies on the fields being sorted first. Both paths need textWin, whose
// grid sets the line width.
bool isBoxDrawing(uint8_t c)
{
    static const uint8_t box[] = {179, 192, 193, 217, 195, 197, 180, 218, 194, 191};
    return memchr(box, c, sizeof box) != nullptr;
}

bool isInvisible(const Attribute& attribute)
{
    // Equal values match only within the same kind of colour: 7 as RGB and 7 as a non-RGB value
    // count as different.
    AttributeColor fore = attribute.foregroundColor(), back = attribute.backgroundColor();
    return fore.isRgb == back.isRgb && fore.value == back.value;
}

}  // namespace

void printableScreenText(uint8_t* chars, const Attribute* attributes, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (isInvisible(attributes[i]) || ((chars[i] < 32 || chars[i] > 126) && !isBoxDrawing(chars[i])))
            chars[i] = ' ';
}

void screenTextDump()
{
    if (!textWin)
        return;
    const int32_t columns = textWin->grid().columnCount(), rows = textWin->grid().rowCount();
    if (columns < 1 || rows < 1)
        return;
    struct Entry {
        int64_t key;
        ScreenControl* control;
    };
    std::vector<Entry> entries;
    std::vector<bool> hasFields(1000, false);
    for (LinkedScreenControl* control = linkedControls; control; control = control->nextLinkedControl()) {
        // The range check also keeps screenNum a valid index into the 1000 elements of hasFields.
        if (control->commandMode || control->screenNum < 0 || control->screenNum > 999)
            continue;
        // The key is the linear cell index: with 80 columns, row 2, column 5 gives 165.
        entries.push_back({static_cast<int64_t>(control->row) * columns + control->column, control});
        hasFields[static_cast<size_t>(control->screenNum)] = true;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.control->screenNum < b.control->screenNum;
    });
    const size_t bufferSize = static_cast<size_t>(rows + 1) * static_cast<size_t>(columns) * 10;
    std::vector<uint8_t> buffer(bufferSize);
    std::string output;
    int32_t lines = 0;
    // Cuts or pads to exactly one row, so output holds lines × columns bytes, the size announced
    // to remotePrintScreenText.
    auto addLine = [&](const uint8_t* text, size_t length) {
        std::string line(reinterpret_cast<const char*>(text), minOf(length, static_cast<size_t>(columns)));
        line.resize(static_cast<size_t>(columns), ' ');
        output += line;
        lines++;
    };
    for (int32_t number = 0; number <= 999; number++) {
        const wxString* caption = nullptr;
        // The caption pointer refers to the window's own captionText and stays null without a
        // border box or with an empty caption.
        for (ScreenWindow* window : liveScreenWindows())
            if (window->windowNumber() == number && window->screenWindow() == window)
                caption = window->windowCaptionText();
        if (!hasFields[static_cast<size_t>(number)] && !caption)
            continue;
        // The buffer is shared by the windows, so the previous one's text must be blanked first.
        std::fill(buffer.begin(), buffer.end(), ' ');
        int64_t firstStart = -1, end = 0;
        for (const Entry& entry : entries) {
            ScreenControl* control = entry.control;
            if (control->screenNum != number || control->controlType == CONTROL_LINE_DRAW)
                continue;
            // A field never overwrites an earlier one but is pushed behind it: after text in cells
            // 10 to 29, a field with key 15 starts at 30. A negative key is raised to 0.
            const int64_t start = maxOf(entry.key, end);
            if (start >= static_cast<int64_t>(bufferSize))
                continue;
            const int64_t length = minOf(static_cast<int64_t>(control->dataLength()),
                                         static_cast<int64_t>(bufferSize) - start);
            memcpy(buffer.data() + start, control->dataBytes(), static_cast<size_t>(length));
            if (firstStart < 0)
                firstStart = start;
            end = start + length;
        }
        std::string header = "WINDOW #" + std::to_string(number) + ":";
        if (caption)
            header += " CAPTION = " + wxToBytes(*caption);
        addLine(reinterpret_cast<const uint8_t*>(header.data()), header.size());
        // With no field placed, for example only line drawings, the window gives just its header.
        if (firstStart < 0)
            continue;
        const int64_t lastLine = end > firstStart ? (end - 1) / columns : firstStart / columns;
        for (int64_t line = firstStart / columns; line <= lastLine; line++)
            addLine(buffer.data() + line * columns, static_cast<size_t>(columns));
    }
    if (lines > 0)
        remotePrintScreenText(lines, columns, reinterpret_cast<const uint8_t*>(output.data()));
}

void dumpScreenText(bool fromControl)
{
    // A key from a field's native control dumps the fields' text instead.
    if (fromControl && (Clientfieldsconfig.guiFlags & GUI_ON)) {
        screenTextDump();
        return;
    }
    if (!textWin)
        return;
    TextGrid& grid = textWin->grid();
    int32_t rows = grid.rowCount(), columns = grid.columnCount();
    if (rows < 1 || columns < 1)
        return;
    // The extra row is for the status line; the attributes need none.
    std::vector<uint8_t> text(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns), ' ');
    std::vector<Attribute> attributes(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int32_t row = 0; row < rows; row++) {
        grid.readChars(row, 0, columns, text.data() + static_cast<size_t>(row) * columns);
        for (int32_t column = 0; column < columns; column++)
            attributes[static_cast<size_t>(row) * columns + column] = grid.attributeAt(row, column);
    }
    // Runs before the status row is added, so that row is not filtered.
    printableScreenText(text.data(), attributes.data(), rows * columns);
    // The status row: the character screen's 80-column status line.
    char status[81] = {};
    formatStatusLine(status);
    memcpy(text.data() + static_cast<size_t>(rows) * columns, status,
           static_cast<size_t>(columns < 80 ? columns : 80));
    remotePrintScreenText(rows + 1, columns, text.data());
}
