// fieldvalues.cpp - program values into field texts and back.
//
// A field's bound value (cfld::value) points into the argument the program
// side sent: an 8-byte double for a number, or a counted string whose room
// is cfld::stringCapacity. The control (cfld::fieldData) owns the text the
// field shows and the editor changes. Numbers pass through the FORM
// conversions both sides share (link/fieldformat.h).
#include "gui/controls/fieldvalues.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/daynumber.h"
#include "core/errors.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/screencontrol.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "screen/controltypes.h"

namespace {

// Limits and codes used below: storeNumber refuses fields longer than 1020 characters,
// formatString refuses centred or right-justified text longer than 1000, and formatFreeNumber
// works in a 40-character scratch text. The two JUSTIFY values are the kinds handed to
// justifyIntoField.
enum : int32_t {
    SOFLOW_IGNORED = -3,          // the program's SOFLOW exit is IGNORE: overlong text is cut
    LONGEST_NUMERIC_FIELD = 1020,
    LONGEST_ALIGNED_TEXT = 1000,
    FREE_NUMBER_WIDTH = 40,
    JUSTIFY_CENTRE = 10,
    JUSTIFY_RIGHT = 11,
};

// Mask characters of an FMT field that take data.
bool isFmtDataPosition(char c)
{
    // strchr also matches the terminating zero of its list, so without the test for 0 the end of a
    // mask would count as a data position.
    return c != 0 && strchr("PpXxAaGg9R#Yy", c) != nullptr;
}

// Decides what happens to a string too long for its target: true lets storeString and formatString
// cut it, false makes them fail with 58.
bool soflowIgnored()
{
    return Clientinputstate.soflowTarget == SOFLOW_IGNORED;
}

// The number the field is bound to. The value points into a received argument, so it is copied out
// bytewise, which needs no alignment for a double.
double boundNumber(const cfld* block)
{
    double value = 0;
    memcpy(&value, block->value, sizeof value);
    return value;
}

// The text of the bound string, as many bytes as its room holds.
std::string boundText(const cfld* block)
{
    const auto* counted = static_cast<const uint8_t*>(block->value);
    // The count in front of the string is not relied on beyond the room: a count of 50 in a room
    // of 18 gives 18 bytes, and a negative room gives an empty text.
    const int32_t length = clampBetween(0, maxOf(block->stringCapacity, 0), static_cast<int32_t>(countedLength(counted)));
    return std::string(reinterpret_cast<const char*>(counted + 2), static_cast<size_t>(length));
}

// The control's data becomes the text, blank-filled to the field's length;
// its length is the whole field for a mask-shaped field, else the text
// without its trailing blanks and control bytes.
void setControlText(cfld* block, const std::string& text, bool maskShaped)
{
    ScreenControl* control = block->fieldData;
    if (!control || !control->data)
        return;
    // Neither the field's length nor the control's capacity may be exceeded. The text starts after
    // the two bytes of the count, hence the + 2 below.
    const int32_t room = minOf(maxOf(block->datalen, 0), control->dataCapacity);
    uint8_t* bytes = control->data + 2;
    memset(bytes, ' ', static_cast<size_t>(room));
    const int32_t count = minOf(room, static_cast<int32_t>(text.size()));
    memcpy(bytes, text.data(), static_cast<size_t>(maxOf(count, 0)));
    // With the text "AB" in a field of 10, a mask-shaped field gets the length 10 and any other
    // the length 2. The bytes behind the count are blanks either way.
    setCountedLength(control->data, maskShaped ? room : trimmedLength(bytes, count));
}

// All significant digits of a number left-justified in the field, trailing
// zeros of a fraction dropped. 0, or 726 when a digit would be cut off.
int formatFreeNumber(std::string* out, const cfld* block, double value)
{
    uint8_t text[FREE_NUMBER_WIDTH + 1];
    if (!numberToFieldText(FMT_N, text, &value, -1, FREE_NUMBER_WIDTH, nullptr, getFieldsConfig(), getInputState(), 0))
        return ERR_FIELD_CONVERSION;
    int32_t end = FREE_NUMBER_WIDTH;
    const char point = getFieldsConfig()->decimalPoint ? getFieldsConfig()->decimalPoint : '.';
    // Zeros are dropped only behind a decimal point, so 100 keeps its zeros while 12.500 becomes
    // 12.5. For 12.000 the zeros go first and then the bare point, which leaves 12.
    if (memchr(text, point, FREE_NUMBER_WIDTH)) {
        while (end > 0 && text[end - 1] == '0')
            end--;
        if (end > 0 && text[end - 1] == static_cast<uint8_t>(point))
            end--;
    }
    int32_t start = 0;
    while (start < end && text[start] == ' ')
        start++;
    // Measured after the blanks and zeros are gone, so that only characters that matter can make
    // the number too long. Digits are not cut to make it fit.
    if (end - start > block->datalen)
        return ERR_FIELD_CONVERSION;
    out->assign(reinterpret_cast<const char*>(text + start), static_cast<size_t>(end - start));
    return 0;
}

// The characters of the text at the mask's data positions, a blank where
// the text stops.
std::string fmtDataOf(const cfld* block, const uint8_t* text, int32_t length)
{
    std::string data;
    // Mask and text are walked with the same index, since the control's text holds the literals
    // too: the mask "99/99" over "12/31" gives "1231". Padding with blanks keeps one character for
    // each data position, which alignFmtGroups counts on.
    for (int32_t i = 0; block->mask && block->mask[i]; i++)
        if (isFmtDataPosition(block->mask[i]))
            data += i < length ? static_cast<char>(text[i]) : ' ';
    return data;
}

// Groups of an FMT mask: a "#" or "R" position starts one that runs to the
// next "#", "R", "P" or "p" position or literal. A group whose last
// character is blank is right-justified, "#" groups with leading zeros.
void alignFmtGroups(const cfld* block, std::string* data)
{
    const char* mask = block->mask;
    // A field without data outside its "P" and "p" positions is left as it is. Otherwise a field
    // the user left empty would come back with zeros in its "#" groups.
    bool anyData = false;
    int32_t k = 0;
    for (int32_t i = 0; mask[i]; i++) {
        if (!isFmtDataPosition(mask[i]))
            continue;
        if (mask[i] != 'P' && mask[i] != 'p' && k < static_cast<int32_t>(data->size()) && (*data)[k] != ' ')
            anyData = true;
        k++;
    }
    if (!anyData)
        return;
    // The second pass keeps two indexes: i walks the mask, literals included, and k the data,
    // which has no literals. k must advance at each data position, or the groups would be cut out
    // at the wrong place.
    k = 0;
    for (int32_t i = 0; mask[i];) {
        if (!isFmtDataPosition(mask[i])) {
            i++;
            continue;
        }
        if (mask[i] != '#' && mask[i] != 'R') {
            i++;
            k++;
            continue;
        }
        const char kind = mask[i];
        const int32_t first = k;
        i++;
        k++;
        // The next "#" ends the group too, so "###" is three groups of one character, while "#99"
        // is one group of three.
        while (mask[i] && isFmtDataPosition(mask[i]) && !strchr("#RPp", mask[i])) {
            i++;
            k++;
        }
        std::string group = data->substr(static_cast<size_t>(first), static_cast<size_t>(k - first));
        // A group filled up to its last position is already in place, even when it has blanks in
        // front; those are not turned into zeros.
        if (group.empty() || group.back() != ' ')
            continue;
        const size_t last = group.find_last_not_of(' ');
        std::string text = last == std::string::npos ? "" : group.substr(0, last + 1);
        // For the mask "#99-R99" and the data "5  7  ", the first group becomes "005" and the
        // second "  7". An entirely blank "#" group becomes all zeros once there is data
        // elsewhere. The group keeps its size, so k stays valid for the next one.
        group = std::string(group.size() - text.size(), kind == '#' ? '0' : ' ') + text;
        data->replace(static_cast<size_t>(first), group.size(), group);
    }
}

// The FMT input rules: the field's data, aligned in its groups; the field
// shows the result again when it changed. 0 or 58.
int fmtInputData(ufcb* window, cfld* block, int32_t room, std::string* data)
{
    ScreenControl* control = block->fieldData;
    *data = fmtDataOf(block, control->dataBytes(), control->dataLength());
    // Kept to tell whether the alignment moved anything; the control is rewritten and redrawn only
    // then.
    const std::string before = *data;
    alignFmtGroups(block, data);
    // The index of the last character that is not blank must lie below room. With a room of 5,
    // data whose last such character has the index 5 is six long and fails, while trailing blanks
    // beyond the room do no harm.
    const size_t used = data->find_last_not_of(' ');
    if (used != std::string::npos && static_cast<int32_t>(used) >= room)
        return ERR_STRING_OVERFLOW;
    if (*data != before) {
        // The mask is filled again from the aligned data, because the data has lost its literals.
        // Blanks stand wherever the mask is shorter than the field.
        std::string shown(static_cast<size_t>(maxOf(block->datalen, 0)), ' ');
        if (int error = fillFmtMask(block, reinterpret_cast<uint8_t*>(shown.data()),
                                    reinterpret_cast<const uint8_t*>(data->data()), static_cast<int32_t>(data->size())))
            return error;
        setControlText(block, shown, true);
        ScreenControl::redisplayField(window, block);
    }
    return 0;
}

// Turns the control's text into a number by the format letter, rounds it, shows it again in its
// normal form when needed and stores it. Each error return comes before the value is written, so a
// failed conversion leaves the bound number as it was.
int storeNumber(ufcb* window, cfld* block)
{
    ScreenControl* control = block->fieldData;
    if (block->datalen > LONGEST_NUMERIC_FIELD)
        return ERR_STRING_OVERFLOW;
    const uint8_t* text = control->dataBytes();
    const int32_t length = control->dataLength();
    const FieldsConfig* settings = getFieldsConfig();
    const inputstate* state = getInputState();
    // A blank field counts as the number 0, not as a conversion error, for dates and for the other
    // numeric formats alike.
    const bool blank = trimmedLength(text, length) == 0;
    double value = 0;
    switch (block->formatLetter) {
    case 'D':
        value = blank ? 0 : dayNumberFromText(reinterpret_cast<const char*>(text), length, block->mask);
        break;
    // An FMT field's number is the digits at its data positions, read without decimals;
    // block->decimals is here the most digits it may have. This case returns on its own, past the
    // rounding and the redisplay below, as fmtInputData has already shown the aligned text.
    case 'F': {
        std::string digits;
        if (int error = fmtInputData(window, block, block->decimals, &digits))
            return error;
        if (digits.find_first_not_of(' ') != std::string::npos &&
            fieldTextToNumber(FMT_N, reinterpret_cast<const uint8_t*>(digits.data()), &value, 0,
                              static_cast<int>(digits.size()), nullptr, settings, state, 0) < 1)
            return ERR_NOT_A_NUMBER;
        memcpy(block->value, &value, sizeof value);
        block->fieldFlags |= FIELD_STORED;
        return 0;
    }
    default: {
        const int form = block->formatLetter == 'P' ? FMT_PIC : FMT_N;
        if (!blank && fieldTextToNumber(form, text, &value, block->decimals, length, block->mask, settings, state, 0) < 1)
            return ERR_NOT_A_NUMBER;
        break;
    }
    }
    const bool negated = block->negateNumber;
    if (negated)
        value = -value;
    if (!(block->formatFlags & FORMAT_FREE)) {
        // Rounds to the field's decimals, halves upwards. With two decimals, 1.005 times 100 comes
        // out just under 100.5 in binary; the small excess over 0.5 lifts it to 101, so the result
        // is 1.01. A negative half also goes up: -2.5 without decimals becomes -2. Free-form
        // numbers skip this and keep their digits.
        const double scale = std::pow(10.0, block->decimals);
        value = std::floor(value * scale + 0.50000001) / scale;
    }
    // An edited field is rewritten even when its number is the same, so that what was typed gives
    // way to the formatted text. This compares with the old bound number, so the new one must be
    // stored after it.
    if (value != boundNumber(block) || negated || (block->fieldFlags & FIELD_CHANGED)) {
        std::string shown;
        if (block->formatLetter == 'D') {
            char out[DATE_TEXT_BUFFER];
            formatDayNumber(static_cast<int32_t>(value), block->mask, out, sizeof out);
            shown = out;
        } else {
            std::string digits(static_cast<size_t>(maxOf(block->datalen, 1)) + 1, ' ');
            int32_t used = 0;
            const bool free = block->formatFlags & FORMAT_FREE;
            const int form = free ? FMT_GF_FIXED
                             : block->formatLetter == 'P'                 ? FMT_PIC
                             : (block->formatFlags & FORMAT_ZERO_BLANK) ? FMT_NZ
                                                                          : FMT_N;
            if (numberToTrimmedText(form, reinterpret_cast<uint8_t*>(digits.data()), &used, value,
                                    free ? 0 : block->decimals, block->datalen, block->mask, false) == 0)
                shown = digits.substr(0, static_cast<size_t>(used));
        }
        const bool maskShaped = block->controlType == CONTROL_LABEL || block->mask;
        // An empty result for a number other than 0 means that formatting failed, and the typed
        // text then stays. For 0 an empty text is accepted, as a format that blanks zeros may give
        // it.
        if (!shown.empty() || value == 0) {
            setControlText(block, shown, maskShaped);
            ScreenControl::redisplayField(window, block);
        }
    }
    memcpy(block->value, &value, sizeof value);
    return 0;
}

// Copies the control's text into the bound string and sets its count. FMT fields store the data
// positions alone, blank-filled to the full room; V and G drop trailing blanks; other formats keep
// the field's whole length.
int storeString(ufcb* window, cfld* block)
{
    auto* element = static_cast<uint8_t*>(block->value);
    const int32_t capacity = maxOf(block->stringCapacity, 0);
    setCountedLength(element, capacity);
    uint8_t* bytes = element + 2;
    if (block->formatLetter == 'F') {
        std::string data;
        if (int error = fmtInputData(window, block, capacity, &data))
            return error;
        memset(bytes, ' ', static_cast<size_t>(capacity));
        memcpy(bytes, data.data(), minOf(data.size(), static_cast<size_t>(capacity)));
        return 0;
    }
    int32_t length = block->datalen;
    // The room is compared with the field's length, not with what was typed: a 10-character field
    // bound to a room of 5 fails with 58 even for a short entry, unless overlong text is to be
    // cut.
    if (capacity < length) {
        if (!soflowIgnored())
            return ERR_STRING_OVERFLOW;
        length = capacity;
    }
    ScreenControl* control = block->fieldData;
    const int32_t count = minOf(length, control->dataLength());
    memset(bytes, ' ', static_cast<size_t>(length));
    memcpy(bytes, control->dataBytes(), static_cast<size_t>(maxOf(count, 0)));
    // "AB" typed in a field of 5 is stored as two characters with V or G, and as "AB" and three
    // blanks with the other letters.
    if (block->formatLetter == 'V' || block->formatLetter == 'G')
        while (length > 0 && bytes[length - 1] == ' ')
            length--;
    setCountedLength(element, length);
    return 0;
}

// Builds the text a bound number shows, without touching the control, so that formatFieldData and
// checkFieldData can share it. The flags matter only for the error code of a number that does not
// fit.
int formatNumber(const cfld* block, int flags, std::string* shown)
{
    const double value = boundNumber(block);
    const int overflow = flags == FIELDS_RINPUT ? ERR_FIELD_VALUE_OVERFLOW : ERR_FIELD_CONVERSION;
    const bool free = block->formatFlags & FORMAT_FREE;
    // An FMT field writes block->decimals characters here and the other formats block->datalen, so
    // the buffer takes the larger of the two and one byte more.
    std::string digits(static_cast<size_t>(maxOf(block->datalen, block->decimals) + 1), ' ');
    int32_t used = 0;
    switch (block->formatLetter) {
    case 'D': {
        char out[DATE_TEXT_BUFFER];
        formatDayNumber(static_cast<int32_t>(value), block->mask, out, sizeof out);
        *shown = out;
        return 0;
    }
    case 'F': {
        // Leading blanks are kept here: the digits are dealt out to the mask's data positions from
        // the left, and without the blanks a short number would land in the first positions
        // instead of the last.
        if (numberToTrimmedText(FMT_NZ, reinterpret_cast<uint8_t*>(digits.data()), &used, value, 0, block->decimals,
                                nullptr, true))
            return ERR_FIELD_CONVERSION;
        shown->assign(static_cast<size_t>(maxOf(block->datalen, 0)), ' ');
        return fillFmtMask(block, reinterpret_cast<uint8_t*>(shown->data()),
                           reinterpret_cast<const uint8_t*>(digits.data()), used);
    }
    case 'N':
    case 'G':
    case 'P':
        if (!(block->formatLetter == 'G' && free)) {
            const int form = block->formatLetter == 'P'                 ? FMT_PIC
                             : (block->formatFlags & FORMAT_ZERO_BLANK) ? FMT_NZ
                                                                          : FMT_N;
            if (numberToTrimmedText(form, reinterpret_cast<uint8_t*>(digits.data()), &used, value, block->decimals,
                                    block->datalen, block->mask, false))
                return overflow;
            *shown = digits.substr(0, static_cast<size_t>(used));
            return 0;
        }
        // A free-form G is formatted like L: as many digits as the number has, from the left.
        [[fallthrough]];
    case 'L':
        return formatFreeNumber(shown, block, value) ? overflow : 0;
    default:
        return ERR_FIELD_CONVERSION;
    }
}

// Builds the text a bound string shows. FMT fields go through their mask, labels and other masked
// fields are justified to the whole field length, and the rest lose their leading blanks.
int formatString(const cfld* block, int flags, bool maskShaped, std::string* shown)
{
    std::string text = boundText(block);
    const bool aligned = block->formatFlags & (FORMAT_CENTRED | FORMAT_RIGHT);
    if (aligned && text.size() > LONGEST_ALIGNED_TEXT)
        return ERR_STRING_OVERFLOW;
    if (block->formatLetter == 'F') {
        shown->assign(static_cast<size_t>(maxOf(block->datalen, 0)), ' ');
        return fillFmtMask(block, reinterpret_cast<uint8_t*>(shown->data()),
                           reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    }
    if (maskShaped) {
        // justifyIntoField is given a counted string, so two bytes for the count go in front of
        // the text before the count is set.
        std::string counted(2, '\0');
        counted += text;
        setCountedLength(counted.data(), static_cast<int>(text.size()));
        std::string out(static_cast<size_t>(maxOf(block->datalen, 0)) + 1, ' ');
        const int kind = (block->formatFlags & FORMAT_RIGHT) ? JUSTIFY_RIGHT
                         : (block->formatFlags & FORMAT_CENTRED) ? JUSTIFY_CENTRE
                                                                 : 0;
        if (justifyIntoField(kind, block->datalen, out.data(), counted.data(), soflowIgnored()))
            return ERR_STRING_OVERFLOW;
        *shown = out.substr(0, static_cast<size_t>(maxOf(block->datalen, 0)));
        return 0;
    }
    const size_t first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    // Leading blanks are already gone and do not count, but trailing ones still do: "  ABC" fits a
    // field of 3, while "ABC  " fails with 58 unless overlong text is to be cut.
    if (static_cast<int32_t>(text.size()) > block->datalen) {
        if (!soflowIgnored())
            return ERR_STRING_OVERFLOW;
        text.resize(static_cast<size_t>(maxOf(block->datalen, 0)));
    }
    if (flags == FIELDS_RINPUT && (block->formatLetter == 'V' || block->formatLetter == 'G')) {
        const size_t last = text.find_last_not_of(' ');
        text.erase(last == std::string::npos ? 0 : last + 1);
    }
    *shown = text;
    return 0;
}

}  // namespace

// Returns 0 with the text at the start of out and its length in outLength, or 1 with the length 0
// when the number cannot be written in length characters.
int numberToTrimmedText(int form, uint8_t* out, int32_t* outLength, double value, int decimals, int length,
                        const char* mask, bool keepLeading)
{
    *outLength = 0;
    if (length <= 0)
        return 1;
    const int written =
        numberToFieldText(form, out, &value, decimals, length, mask, getFieldsConfig(), getInputState(), 0);
    if (written <= 0)
        return 1;
    int32_t start = 0;
    // A picture's leading blanks belong to its positions and stay, as they do when the caller asks
    // for them.
    if (form != FMT_PIC && !keepLeading)
        while (start < written && out[start] == ' ')
            start++;
    // Source and target overlap when blanks were skipped, which memmove allows and memcpy does
    // not.
    memmove(out, out + start, static_cast<size_t>(written - start));
    *outLength = written - start;
    return 0;
}

// Merges data into a mask: "1231" with "99/99" gives "12/31". It writes no further than the end of
// the mask or the field's length, so callers hand in a buffer already filled with blanks.
int fillFmtMask(const cfld* block, uint8_t* out, const uint8_t* data, int32_t dataLength)
{
    int32_t k = 0;
    for (int32_t i = 0; block->mask && block->mask[i] && i < block->datalen; i++) {
        if (isFmtDataPosition(block->mask[i]))
            out[i] = k < dataLength ? data[k++] : ' ';
        else
            out[i] = static_cast<uint8_t>(block->mask[i]);
    }
    // Data left over after the last position is an overflow only if something other than a blank
    // is in it.
    for (; k < dataLength; k++)
        if (data[k] != ' ')
            return ERR_STRING_OVERFLOW;
    return 0;
}

// Puts the bound value into the control's text for output, or prepares the present text for input.
// A field without a control type, value or control is left alone and counts as success, and a
// formatting error leaves the control's text as it was.
int formatFieldData(cfld* block, int flags)
{
    if (block->controlType == CONTROL_NONE || !block->value || !block->fieldData)
        return 0;
    const bool maskShaped = block->controlType == CONTROL_LABEL || block->mask;
    // Plain input starts from what the control already shows, so the value is not formatted. For
    // an FMT field only the literals are written again over the text, and its length is raised to
    // cover the whole field, so the editor finds each mask position present.
    if (flags == FIELDS_INPUT) {
        if (block->formatLetter == 'F' && block->fieldData->data) {
            uint8_t* bytes = block->fieldData->data + 2;
            const int32_t room = minOf(block->datalen, block->fieldData->dataCapacity);
            for (int32_t i = 0; i < room && block->mask[i]; i++)
                if (!isFmtDataPosition(block->mask[i]))
                    bytes[i] = static_cast<uint8_t>(block->mask[i]);
            setCountedLength(block->fieldData->data, maxOf(room, block->fieldData->dataLength()));
        }
        return 0;
    }
    std::string shown;
    const int error =
        block->isNumeric ? formatNumber(block, flags, &shown) : formatString(block, flags, maskShaped, &shown);
    if (error)
        return error;
    // A number stands at the right of its cells: a label keeps all its
    // cells as its text, so the digits go to their end there, as in
    // character cells and in a text box. A free-form number (L, G with F)
    // is taken from the left.
    const bool freeForm = block->formatLetter == 'L' || (block->formatLetter == 'G' && (block->formatFlags & FORMAT_FREE));
    // In a label 6 wide, "42" becomes four blanks and "42".
    if (block->isNumeric && maskShaped && !block->mask && !freeForm && (block->formatFlags & FORMAT_RIGHT) &&
        static_cast<int32_t>(shown.size()) < block->datalen)
        shown.insert(0, static_cast<size_t>(block->datalen) - shown.size(), ' ');
    setControlText(block, shown, maskShaped);
    return 0;
}

// A trial run of formatFieldData: the text is built in a local string and dropped, and only the
// error is returned. Both must decide maskShaped alike, or a value could pass here and fail when
// it is shown.
int checkFieldData(const cfld* block, int flags)
{
    if (!controlKindHas(block->controlType, KIND_CHECKS_TEXT) || !block->value || flags == FIELDS_INPUT)
        return 0;
    const bool maskShaped = block->controlType == CONTROL_LABEL || block->mask;
    std::string shown;
    return block->isNumeric ? formatNumber(block, flags, &shown) : formatString(block, flags, maskShaped, &shown);
}

// The way back from formatFieldData: the control's text goes into the bound value. FIELD_STORED is
// set after a successful store, while a field without a value or control returns 0 and does not
// get the flag.
int storeFieldValue(ufcb* window, cfld* block)
{
    if (!block->value || !block->fieldData)
        return 0;
    const int error = block->isNumeric ? storeNumber(window, block) : storeString(window, block);
    if (!error)
        block->fieldFlags |= FIELD_STORED;
    return error;
}
