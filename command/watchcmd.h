// watchcmd.h - BREAK and DISPLAY requests on a program, the recorded
// requests replayed on LOAD, and the syntax of line and variable references.
#pragma once

#include <cstdint>
#include <unordered_map>

struct pcb;
class VariableInformation;

// One request on one program; code is CMDI_BREAK or CMDI_DISPLAY. 0 or the error.
int applyWatchCommand(pcb* program, int code, bool off, bool all, bool print, bool begin, int handle,
                      bool hasTarget, const char* target);
// Keeps the recorded requests in step: matching entries go; a request
// without OFF is recorded at the front.
void recordBreakDisplayEntry(const char* pattern, int code, bool off, bool all, bool print, bool begin, int handle,
                             bool hasTarget, const char* target);
// RENUM gave the program's lines new numbers (old number to new): a recorded
// BREAK request replayed on the program that names one of those lines by
// number names its new number.
void renumberRecordedBreaks(const pcb* program, const std::unordered_map<int32_t, int32_t>& moved);
// A line number or a label, then an optional ":" and clause number. *line
// is 0 when the text is not a line reference (a label without its colon
// when labelNeedsColon). 0, 1000, or the error of loading the source.
int parseLineReference(pcb* program, const char* text, bool labelNeedsColon, int* used, int32_t* line,
                       int32_t* clause);
// The clause part: nothing (clause 1), a bare ":" where allowed (clause 1)
// or ":" and digits. 0 or 1000.
int parseClauseSuffix(const char* text, bool bareColonAllowed, int* used, int32_t* clause);
// "X", "N$", "MAT A" (whole entries) or "A(2,3)", "A(2)", "A()" (elements
// and slices, at most seven subscripts); false when malformed or unknown.
bool parseVariableReference(pcb* program, VariableInformation* description, const char* text);
