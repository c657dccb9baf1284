// sessions.h - the session text: workstation id and session number.
#pragma once

// Writes "%0*d%d": the workstation id of fieldsconfig with 2 digits (3 above
// 99) and the session number; returns the text's length, 3 or 4.
int formatSessionId(char* text);
