// console.h - the console of a run without a window, for the test tools and
// the command-mode tests.
#pragma once

#include <cstdint>
#include <vector>

// Makes the console a window unit over the whole rows × columns grid
// (terminalGrid, cleared, cursor home) with its line buffer in line, and the
// interpreter's current unit. The caller owns terminalGrid afterwards.
void setUpTestConsole(int rows, int columns, std::vector<uint8_t>& line);
// Forgets the console's file block and frees every file block still in the
// block list (the console's among them), at the end of a run.
void releaseFileBlocks();
