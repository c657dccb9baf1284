// fields.h - [R]INPUT/PRINT FIELDS and LINPUT on the screen side.
#pragma once

#include <cstdint>

struct ufcb;
struct dictEntry;

// Executes a FIELDS statement on a window: specifications, attributes and
// help values, the statement's form and its argument words; an error number.
int processFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                  int form, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd);
// LINPUT from a window into a counted line buffer; an error number.
int linputWindow(ufcb* unit, int kind, int a, int b, void* line, int c);
