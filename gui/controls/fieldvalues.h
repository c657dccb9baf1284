// fieldvalues.h - the values of FIELDS statements on the screen side: a
// program value made into the text its field shows, and the text a user
// left in a field made into the program's variable.
#pragma once

#include <cstdint>

class cfld;
struct ufcb;

// The statement kinds of a FIELDS request.
enum : int { FIELDS_PRINT = 1, FIELDS_INPUT = 2, FIELDS_RINPUT = 3 };

// The bound value (cfld::value) as the text of the field's control, for the
// statement kind; nothing for a field that is neither shown nor edited.
// 0, or 58, 725 or 726 when the value does not fit the field.
int formatFieldData(cfld* block, int flags);
// The error formatFieldData would give for the value of a text field (cells,
// label or text box), before its control exists: 0 when the value fits.
int checkFieldData(const cfld* block, int flags);
// The field's text into its variable; the field is marked stored, and a
// number whose text changed in the conversion is shown again. 0, or 2 for
// text that is no number, 58 for text longer than the variable.
int storeFieldValue(ufcb* window, cfld* block);
// An FMT field's data (its characters at the mask's data positions, blanks
// where the text stops) shown through the mask into out (the field's
// datalen bytes). 0, or 58 when data characters are left over.
int fillFmtMask(const cfld* block, uint8_t* out, const uint8_t* data, int32_t dataLength);
// The text of a number in form 6 (PIC), 16 (zero as blanks), 17 or 32 of
// length characters, its leading blanks removed unless PIC or keepLeading;
// *outLength receives its length. 0, or 1 when it does not fit.
int numberToTrimmedText(int form, uint8_t* out, int32_t* outLength, double value, int decimals, int length,
                        const char* mask, bool keepLeading);
