// windowshot.h - the pixels of a real top-level window, grabbed from the X
// server, and their comparison with what the character window's own
// painter draws for the cells the console should show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct WindowShot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;   // three bytes a pixel, row after row

    uint32_t pixel(int x, int y) const
    {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
};

// The colour most pixels of the rows fromY to toY (not included) have,
// looking at every step-th pixel of every step-th row: a window's or a
// part's background.
uint32_t mostCommonColour(const WindowShot& shot, int fromY, int toY, int step = 1);

// Whether these pixels are the same as the grab before them, which
// previous holds and which they then replace: a look counts once two grabs
// in a row agree, as one taken while the window is laid out again can show
// it half drawn.
bool sameAsLastGrab(std::vector<uint8_t>& previous, const std::vector<uint8_t>& pixels);

// The window's pixels as the X server of the display (an empty name: the
// one DISPLAY names) holds them; false when it cannot be read.
bool grabWindow(const std::string& display, unsigned long window, WindowShot& shot);
bool writePpm(const WindowShot& shot, const std::string& path);
bool readPpm(const std::string& path, WindowShot& shot);
// zvwindowshot, the tool that grabs a window into a picture file:
// "zvwindowshot WINDOW FILE.ppm", beside the running test binary.
std::string windowShotToolPath();

// What the console should show: its rows of text from the top (rows not
// given are blank), in the terminal's start attribute (light grey on
// black), and the cell of the caret, which the comparison leaves out.
struct ConsoleCells {
    int rows = 24;
    int columns = 80;
    std::vector<std::string> text;
    int caretRow = -1;
    int caretColumn = -1;
};

// Compares the cell area at the window's top left corner, below its menu
// bar when it has one (the cells fill the area above the status bar, as many whole pixels a cell as fit) with
// the painter's drawing of the expected cells: empty when every pixel
// matches, else what differs. A shot that does not match is kept as
// "screenshots/<test>.ppm" in the working folder, one for each test.
std::string compareConsoleCells(const WindowShot& shot, const ConsoleCells& expected);

// Compares the status bar along the window's bottom with the runtime's own
// status bar of eight fields, made here at the window's width, whose slots
// show the texts given by slot (each drawn, as the runtime draws a slot, as
// a blank and the text; the other slots empty) in the status line's start
// attribute: empty when the panes of the slots given show the same pixels
// in both, else what differs. A shot that does not match is kept as for
// cells.
std::string compareStatusFields(const WindowShot& shot, const std::map<int, std::string>& texts);

// The rows a console shows after lines were written at its bottom, each
// scrolling the ones before it up: every line takes as many rows as it
// needs at the width.
std::vector<std::string> bottomRows(const std::vector<std::string>& lines, int rows = 24, int columns = 80);
