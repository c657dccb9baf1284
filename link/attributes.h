// attributes.h - attribute specifications: the texts that give a field or a
// window its colours, flags and font, read against the settings record both
// sides share.
#pragma once

#include <cstdint>

class Attribute;

// An attribute specification over the SCREEN N attribute of the program
// side's settings: the attribute, the field flags and the cursor position it
// asks for. The text is not read: every text gives SCREEN N, no flags and
// position 0, and answers 0.
int parseAttributeSpec(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text);

// A border attribute (FIELDHELP BORDER=) over the SCREEN N attribute; the
// parse flags it answers carry the shadow in bit 0x80. 0 when accepted.
int parseBorderAttribute(const char* text, Attribute* attribute, int32_t* flags);
// A name of a named attribute or colour: 1 to 12 letters, digits, "_" and "-".
bool checkListName(const char* name);
