// screendump.cpp - the screen text dump of the print-screen key.
#include "gui/screendump.h"

#include <cstring>
#include <vector>

#include "core/valuetypes.h"
#include "gui/screencontrol.h"
#include "gui/statusbar.h"
#include "gui/textwin.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

namespace {

// Table lookup by exact byte: a byte above 126 that is not listed, such as 186, ends up blank in
// the dump.
bool isBoxDrawing(uint8_t c)
{
    static const uint8_t box[] = {179, 192, 193, 217, 195, 197, 180, 218, 194, 191};
    return memchr(box, c, sizeof box) != nullptr;
}

// The numbers are comparable only within one form, so an RGB colour and a non-RGB one with equal
// values still count as visible.
bool isInvisible(const Attribute& attribute)
{
    AttributeColor fore = attribute.foregroundColor(), back = attribute.backgroundColor();
    return fore.isRgb == back.isRgb && fore.value == back.value;
}

}  // namespace

// Works in place; attributes must hold count entries, entry i belonging to chars[i]. Text hidden
// by its colours is blanked too, so it cannot surface in the dump.
void printableScreenText(uint8_t* chars, const Attribute* attributes, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (isInvisible(attributes[i]) || ((chars[i] < 32 || chars[i] > 126) && !isBoxDrawing(chars[i])))
            chars[i] = ' ';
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
    // One row more than the grid, for the status line: 25 × 132 gives 3300 + 132 bytes. The blank
    // fill shows wherever nothing is copied.
    std::vector<uint8_t> text(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns), ' ');
    std::vector<Attribute> attributes(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int32_t row = 0; row < rows; row++) {
        grid.readChars(row, 0, columns, text.data() + static_cast<size_t>(row) * columns);
        for (int32_t column = 0; column < columns; column++)
            attributes[static_cast<size_t>(row) * columns + column] = grid.attributeAt(row, column);
    }
    // Covers the grid rows only, as the status row has no attributes.
    printableScreenText(text.data(), attributes.data(), rows * columns);
    // The status row: the character screen's 80-column status line.
    char status[81] = {};
    formatStatusLine(status);
    // At 132 columns, cells 80 to 131 stay blank; below 80 the line is cut.
    memcpy(text.data() + static_cast<size_t>(rows) * columns, status,
           static_cast<size_t>(columns < 80 ? columns : 80));
    remotePrintScreenText(rows + 1, columns, text.data());
}
