// multidata.cpp - the multi-data base and the stacked transfer of a field's
// arrays.
#include "gui/controls/multidata.h"

#include <algorithm>
#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/screencontrol.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/operands.h"

namespace {

// A number as a field shows it: free decimal form, at most this wide.
constexpr int NUMBER_TEXT_WIDTH = 29;
// The error of a value of the wrong kind.
constexpr int WRONG_KIND = 2;

}  // namespace

// ---- the cursor over one array --------------------------------------------------------------

void StackedDataInfo::init(dictEntry* array)
{
    dictEntryData(array, &data, &elementSize, &elementCount);
    numeric = !isString(array);
    // A negative count becomes 0, so transferStackedData, which takes the smallest count of its
    // arrays, never works with a negative number of elements.
    if (elementCount < 0)
        elementCount = 0;
    current = data;
    // One buffer serves both branches of text(), so it takes the larger need plus a terminator: an
    // 8-byte number gets 30 bytes, a 42-byte string element gets 43.
    textBuffer.assign(static_cast<size_t>(maxOf(elementSize + 1, NUMBER_TEXT_WIDTH + 1)), 0);
}

// The result points into the cursor's own buffer and holds only until the next text() or init() on
// the same cursor.
const char* StackedDataInfo::text()
{
    char* out = textBuffer.data();
    if (numeric) {
        const double value = numericValue();
        const int written = numberToFieldText(FMT_N, reinterpret_cast<uint8_t*>(out), &value, -1, NUMBER_TEXT_WIDTH,
                                              nullptr, &Clientfieldsconfig, &Clientinputstate, 0);
        // The clamp keeps the terminator inside the buffer whatever the formatter returns; a
        // negative result gives an empty text.
        out[clampBetween(0, NUMBER_TEXT_WIDTH, written)] = 0;
        const size_t blanks = strspn(out, " ");
        // The ranges overlap, hence memmove, and the extra byte carries the terminator along:
        // three blanks before "12.5" move 5 bytes to the front.
        memmove(out, out + blanks, strlen(out + blanks) + 1);
        return out;
    }
    // The element's own length word is program data: never past the element.
    const int32_t length = clampBetween(0, capacity(), static_cast<int32_t>(countedLength(current)));
    memcpy(out, current + 2, static_cast<size_t>(length));
    out[length] = 0;
    return out;
}

// A text that does not read as a number leaves a numeric element untouched and returns WRONG_KIND.
int StackedDataInfo::storeText(const char* text)
{
    const auto length = static_cast<int32_t>(strlen(text));
    if (numeric) {
        double value = 0;
        if (fieldTextToNumber(FMT_N, reinterpret_cast<const uint8_t*>(text), &value, 0, length, nullptr,
                              &Clientfieldsconfig, &Clientinputstate, 0) <= 0)
            return WRONG_KIND;
        return setNumericValue(value);
    }
    // A string that is too long is cut without an error: ten characters into a capacity of 4 store
    // the first 4 and return 0.
    const int32_t kept = minOf(length, capacity());
    memcpy(current + 2, text, static_cast<size_t>(kept));
    setCountedLength(current, kept);
    return 0;
}

double StackedDataInfo::numericValue() const
{
    if (!numeric)
        zvassert("numeric", "multidata", __LINE__);
    double value;
    // Copied bytewise because the element is addressed as raw bytes, which need not be aligned for
    // a double.
    memcpy(&value, current, sizeof value);
    return value;
}

int StackedDataInfo::setNumericValue(double x)
{
    if (!numeric)
        return WRONG_KIND;
    memcpy(current, &x, sizeof x);
    return 0;
}

// ---- the base class -----------------------------------------------------------------------

int zvNativeMultiDataControl::printValues(ufcb*, cfld*, int)
{
    zvassert("This field must be treated as a MultiData field.", "multidata", __LINE__);
}

int zvNativeMultiDataControl::inputValues(ufcb*, cfld*)
{
    zvassert("This field must be treated as a MultiData field.", "multidata", __LINE__);
}

int zvNativeMultiDataControl::inputField(ufcb*, cfld* field, cfld** edited)
{
    *edited = field;
    return 0;
}

// Nothing to copy here, since the base inputField hands out the field itself as the edited block.
void zvNativeMultiDataControl::copyChangedFlag(cfld*, cfld*) {}

// Walks the arrays in parallel and passes their elements interleaved, stopping at the shortest
// array. Arrays of 5, 4 and 6 elements give 4 rounds and a total of 12; element 2 of array 1
// arrives with index 2 * 3 + 1 = 7.
int zvNativeMultiDataControl::transferStackedData(ufcb* unit, cfld* field, int32_t leading, int32_t trailing)
{
    const int32_t arrays = field->firstArgument ? maxOf(field->valueCount, 0) : 0;
    std::vector<StackedDataInfo> cursors(static_cast<size_t>(arrays));
    int32_t elements = arrays > 0 ? INT32_MAX : 0;
    for (int32_t l = 0; l < arrays; l++) {
        dictEntry* variable = field->firstArgument[l].variable();
        if (!variable) {
            // One argument without a variable empties the whole transfer; the cursors left
            // uninitialised are then never read.
            elements = 0;
            break;
        }
        cursors[l].init(variable);
        elements = minOf(elements, cursors[l].count());
    }
    // The value count stays an int32.
    if (arrays > 0)
        elements = minOf(elements, INT32_MAX / arrays);
    // Cannot overflow after the limit above: 3 arrays allow at most 715827882 elements each,
    // 2147483646 in total.
    const int32_t total = elements * arrays;
    // Called even for a total of 0, so a control sees the begin and end of an empty transfer too.
    int result = beginValues(unit, field, total, leading, trailing);
    for (int32_t k = 0; k < elements && result == 0; k++) {
        for (int32_t l = 0; l < arrays && result == 0; l++) {
            result = putValue(unit, field, k * arrays + l, &cursors[l], leading, trailing);
            cursors[l].advance();
        }
    }
    // endValues runs only when every step before it returned 0; otherwise the first error goes
    // back unchanged.
    return result ? result : endValues(unit, field, total, leading, trailing);
}

// ---- the field code's calls ----------------------------------------------------------------

namespace {

// Null for a field without a control, one not marked multi-data, or one whose native control is
// missing or of another class. The callers below take null as an ordinary field and do nothing,
// reporting success where they return a code.
zvNativeMultiDataControl* multiDataControlOf(const cfld* field)
{
    const ScreenControl* control = field->fieldData;
    if (!control || !control->isMultiData())
        return nullptr;
    return dynamic_cast<zvNativeMultiDataControl*>(control->nativeControl);
}

}  // namespace

int fieldPrintLeadingAttribute(ufcb* unit, cfld* field)
{
    zvNativeMultiDataControl* control = multiDataControlOf(field);
    return control ? control->printLeadingAttribute(unit, field) : 0;
}

int fieldPrintValues(ufcb* unit, cfld* field, int flags)
{
    zvNativeMultiDataControl* control = multiDataControlOf(field);
    return control ? control->printValues(unit, field, flags) : 0;
}

int fieldPrepareInput(ufcb* unit, cfld* field)
{
    zvNativeMultiDataControl* control = multiDataControlOf(field);
    return control ? control->prepareInput(unit, field) : 0;
}

int fieldInputLeadingAttribute(ufcb* unit, cfld* field)
{
    zvNativeMultiDataControl* control = multiDataControlOf(field);
    return control ? control->inputLeadingAttribute(unit, field) : 0;
}

int fieldInputValues(ufcb* unit, cfld* field)
{
    zvNativeMultiDataControl* control = multiDataControlOf(field);
    return control ? control->inputValues(unit, field) : 0;
}

int fieldInputBlock(ufcb* unit, cfld* field, cfld** edited)
{
    zvNativeMultiDataControl* control = multiDataControlOf(field);
    if (control)
        return control->inputField(unit, field, edited);
    *edited = field;
    return 0;
}

// Expects as edited the block that fieldInputBlock gave for the same field; for an ordinary field
// that is the field itself, so there is no flag to carry over.
void fieldCopyChangedFlag(cfld* field, cfld* edited)
{
    if (zvNativeMultiDataControl* control = multiDataControlOf(field))
        control->copyChangedFlag(field, edited);
}
