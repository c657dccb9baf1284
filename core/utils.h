// utils.h - clock, work-file names, key mapping and small text services.
#pragma once

#include <cstddef>

// The name of work file n of this workstation and session; -1 when no name
// can be made (no work folder known yet).
int workFileName(char* buffer, size_t size, int n);
void clearKeyboardMapping();
