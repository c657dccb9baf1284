// memory.h - the process's heap as the tool uses it: a window of many rows
// is built of many small blocks, and the first touch of each fresh page
// costs more processor time than the work done in it.
#pragma once

// Makes the heap keep and reuse what is freed (large blocks and its top
// are not handed back to the system, so the memory of one reading of a
// file serves the next) and asks the system for the heap's pages in large
// pages where it grants them, so that a fresh heap costs one fault per
// large page rather than one per page. Once per process; does nothing
// under an allocator that does not take its memory from the heap's break.
void prepareHeap();
