// handles.h - 32-bit handles for screen-side objects named in unit records.
//
// The unit record carries the screen side's window object and saved screen
// in 4 bytes each; on this 64-bit build they travel as handles into this
// table. A handle the table does not hold answers no object, so a stale or
// invented handle can never become a pointer.
#pragma once

#include <cstdint>

// The handle of an object, registering it on first use; 0 for none.
uint32_t screenObjectHandle(void* object);
// The object of a handle; none for 0 or a handle not in the table.
void* screenObjectFromHandle(uint32_t handle);
// Forgets an object that is being destroyed.
void releaseScreenObjectHandle(void* object);
// Empties the table at screen shut-down.
void freeScreenObjectHandles();
