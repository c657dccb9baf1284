// terminalfixture.h - a terminal grid and a console unit without a window.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "files/ufcb.h"
#include "gui/toolkit/bell.h"
#include "gui/windows/fieldedit.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/controls/screencontrol.h"
#include "gui/models/textgrid.h"
#include "link/fieldsconfig.h"
#include "link/screenactions.h"

// Gives tests a character screen that lives in memory: a global grid, a console unit that prints
// to it, and readers for the resulting text and attributes. The derived fixture adds a known input
// state for field entry. Both work on global state, so setup and teardown must run in pairs and
// derived fixtures must call the base versions. The counter is inline, so all sources including
// this header share one.
inline int bellsHeard = 0;
inline void countBell() { bellsHeard++; }

class TerminalTest : public ::testing::Test {
protected:
    // Replaces the grid and may be called again within a test for another size. The unit's
    // geometry is reset last, when the new size and grid are in place.
    void makeScreen(int rows, int columns)
    {
        delete terminalGrid;
        screenRows = rows;
        screenColumns = columns;
        terminalGrid = new TextGrid(rows, columns, screenSettings().screenN);
        resetConsoleGeometry(&unit);
    }
    void SetUp() override
    {
        screenSettings() = ScreenSettings();
        screenSettings().screenN.flags = 0x07;
        screenSettings().screenR.flags = 0x70;
        screenSettings().screenH.flags = 0x08;
        screenSettings().screenU.flags = 0x01;
        screenSettings().screenB.flags = 0x80;
        unit.ufattr.flags = 0x1F;
        // Must follow the attribute settings, because the new grid is created with screenN.
        makeScreen(24, 80);
        bellsHeard = 0;
        bellSound = countBell;
    }
    void TearDown() override
    {
        resetConsoleGeometry(&unit);
        delete terminalGrid;
        terminalGrid = nullptr;
        screenRows = 24;
        screenColumns = 80;
    }
    // A window unit at an origin and size.
    void window(int row, int column, int rows, int columns)
    {
        // Changes only the unit's area; the grid keeps its size and contents.
        unit.ufwinorg.set(row, column);
        unit.ufwinsize.set(rows, columns);
    }
    std::string text(int row, int column, int count)
    {
        // The string is sized beforehand because readChars writes straight into its buffer.
        std::string s(count, ' ');
        terminalGrid->readChars(row, column, count, reinterpret_cast<uint8_t*>(s.data()));
        return s;
    }
    int flagsAt(int row, int column) { return terminalGrid->attributeAt(row, column).flags; }
    // SCREEN_PRINT (NUL-terminated text, start cell's attribute).
    void print(RowCol at, int count, const std::string& s, int hotSpot = 0)
    {
        screenPrint(&unit, SCREEN_PRINT, at, {.text = s.c_str(), .count = count, .hotSpot = hotSpot});
    }
    // For the actions that take an explicit attribute; print() passes none.
    void printWith(int action, RowCol at, int count, const std::string& s, int flags)
    {
        Attribute a;
        a.flags = flags;
        screenPrint(&unit, action, at, {.text = s.c_str(), .count = count, .attribute = &a});
    }
    static RowCol continueCode() { RowCol p; p.setSpecial(-2); return p; }
    static RowCol cursorCode() { RowCol p; p.setSpecial(-1); return p; }

    ufcb unit;
};

// The terminal with the screen side's settings and input state kept aside
// for a field input in cells: INSERT ON, no DATAHILITE, GUI off, no keys
// waiting; the controls the test made go at its end.
class FieldInputTest : public TerminalTest {
protected:
    void SetUp() override
    {
        // The base comes first: its makeScreen resets the unit's geometry, which window() then
        // sets to the full screen.
        TerminalTest::SetUp();
        window(0, 0, 24, 80);
        // Both globals are saved before the first change, so TearDown can restore them whole.
        savedConfig = Clientfieldsconfig;
        savedState = Clientinputstate;
        Clientinputstate = inputstate();
        Clientfieldsconfig.insertMode = 2;
        Clientfieldsconfig.dataHilite = 0;
        Clientfieldsconfig.rightArrowDown = 0;
        Clientfieldsconfig.controlCharacterKeys = 0;
        Clientfieldsconfig.numpadPlusMinus = 0;
        Clientfieldsconfig.guiFlags = 0;
        terminalKeys.clear();
        keysExhaustedKey = nullptr;
        resetInsertStates();
    }
    void TearDown() override
    {
        // Controls go first, while the grid and the test's settings still exist; the base teardown
        // deletes the grid last.
        destroyAllLinkedControls();
        terminalKeys.clear();
        resetInsertStates();
        Clientfieldsconfig = savedConfig;
        Clientinputstate = savedState;
        TerminalTest::TearDown();
    }

    FieldsConfig savedConfig;
    inputstate savedState;
};
