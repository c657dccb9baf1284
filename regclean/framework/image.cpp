// image.cpp - image data (bitmaps, icons, mouse pointers) and palette data.
// An image's operating-system objects are made by the display the first
// time it is drawn and destroyed through it on every change.
#include "regclean/framework/image.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "regclean/framework/display.h"

// Holds the pixels and native handles of bitmaps, icons and mouse pointers, and the rows of
// palette tables, and settles who frees them. Image changes destroy the old native object through
// the display before the record is altered, then alter it between BeginUpdate and EndUpdate. Pixel
// arrays and palette rows follow one scheme: static ones are shared by pointer and never freed
// here, others are private copies. A palette table shared in this way is replaced by an own copy
// as soon as a single entry is set.
ZAF_CLASS(ZafImageData, 3115, ZafData)
ZAF_CLASS(ZafBitmapData, 3112, ZafImageData)
ZAF_CLASS(ZafIconData, 3113, ZafImageData)
ZAF_CLASS(ZafMouseData, 3114, ZafImageData)
ZAF_CLASS(ZafPaletteData, 3119, ZafData)

ZafPaletteEntry InheritPaletteEntry()
{
    // These -1 and -2 values mean "take it from elsewhere"; inheritsEverything tests for the same
    // ones, so the two must change together.
    ZafPaletteEntry e;
    e.lineStyle = -1;
    e.fillPattern = -1;
    e.colorForeground = e.colorBackground = e.monoForeground = e.monoBackground = -2;
    e.font = -1;
    e.spare = 0;
    e.rgbForeground = e.rgbBackground = -1;
    return e;
}

// ---- image records ----

static uint8_t* copyOf(const uint8_t* array, int width, int height)
{
    // An image without pixels or with an empty side gives null, which callers store as "no array".
    // The factors are widened before they are multiplied, and a pixel takes one byte.
    if (!array || width <= 0 || height <= 0)
        return nullptr;
    size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* copy = new uint8_t[size];
    memcpy(copy, array, size);
    return copy;
}

void zafFreeImageArray(ZafImageStruct& record)
{
    // A static array is only forgotten. The pointer is null afterwards in both cases, so a second
    // call does no harm.
    if (!record.staticArray)
        delete[] record.array;
    record.array = nullptr;
}

void zafTakeImageArray(ZafImageStruct& record, uint8_t* array, int width, int height)
{
    // The record becomes the owner of array, which must come from new uint8_t[] because delete[]
    // will free it. It must not be the array the record already owns, since that one is freed
    // first.
    zafFreeImageArray(record);
    record.array = array;
    record.staticArray = false;
    record.width = width;
    record.height = height;
}

void ZafImageData::CopyImageRecord(ZafImageStruct& target, const ZafImageStruct& source)
{
    target.width = source.width;
    target.height = source.height;
    // Static pixels are shared by pointer, others are copied. When both records already hold the
    // same pointer nothing is freed, as that would destroy the pixels just being taken over.
    if (source.staticArray) {
        if (target.array != source.array)
            zafFreeImageArray(target);
        target.array = source.array;
        target.staticArray = true;
    } else if (target.array != source.array) {
        // Copied before the old array is freed, so the source is still intact while it is read.
        uint8_t* copy = copyOf(source.array, source.width, source.height);
        zafFreeImageArray(target);
        target.array = copy;
        target.staticArray = false;
    }
}

void ZafImageData::SetImageRecord(ZafImageStruct& target, int width, int height, const uint8_t* array)
{
    // A target whose array is someone else's gets a copy of its own: what
    // was shared is neither written nor freed.
    int oldWidth = target.width, oldHeight = target.height;
    target.width = width;
    target.height = height;
    // The caller may have edited the record's own array in place. If the new size fits the old
    // area, as 16 x 64 does in the place of 32 x 32, the array stays and only the size changes.
    if (array == target.array && !target.staticArray && width * height <= oldWidth * oldHeight)
        return;
    uint8_t* copy = copyOf(array, width, height);
    zafFreeImageArray(target);
    target.array = copy;
    target.staticArray = false;
}

// The display's destroyers of a kind's objects: its handle's, its array's.
template <typename Record>
using Destroyer = int (ZafDisplay::*)(Record&);
// The overloads let the templates below pick the display's functions by record type: first the
// handle's destroyer, then the array's.
static constexpr std::pair<Destroyer<ZafBitmapStruct>, Destroyer<ZafBitmapStruct>> destroyersOf(const ZafBitmapStruct&)
{
    return {&ZafDisplay::DestroyBitmapHandle, &ZafDisplay::DestroyBitmapArray};
}
static constexpr std::pair<Destroyer<ZafIconStruct>, Destroyer<ZafIconStruct>> destroyersOf(const ZafIconStruct&)
{
    return {&ZafDisplay::DestroyIconHandle, &ZafDisplay::DestroyIconArray};
}
static constexpr std::pair<Destroyer<ZafMouseStruct>, Destroyer<ZafMouseStruct>> destroyersOf(const ZafMouseStruct&)
{
    return {&ZafDisplay::DestroyMouseHandle, &ZafDisplay::DestroyMouseArray};
}

// The screen display leaves pointer arrays alone: a pointer's data object
// frees its own, with a display or without.
template <typename Record>
static constexpr bool freesOwnArray = std::is_same_v<Record, ZafMouseStruct>;

// The system objects a borrowed record brings with it: a bitmap's and its
// mask, an icon's; a mouse pointer's object is always the display's own.
static void takeBorrowedObjects(ZafBitmapStruct& target, const ZafBitmapStruct& source)
{
    // Only the handle values are copied, so both records then name the same system objects.
    target.bitmap = source.bitmap;
    target.mask = source.mask;
}

static void takeBorrowedObjects(ZafIconStruct& target, const ZafIconStruct& source) { target.icon = source.icon; }

static void takeBorrowedObjects(ZafMouseStruct&, const ZafMouseStruct&) {}

template <typename Record>
ZafImageRecordData<Record>::ZafImageRecordData(const ZafImageRecordData& source) : ZafImageData(source)
{
    // The copy starts with an empty record and fills it like any replacement: own pixels or shared
    // static ones, and native objects only if the source's are borrowed.
    ReplaceRecord(source.record);
}

// The display's objects and array of the record go; without a display, nothing.
template <typename Record>
static void destroyObjects(Record& record)
{
    if (!zafDisplay)
        return;
    auto [handle, array] = destroyersOf(record);
    (zafDisplay->*handle)(record);
    (zafDisplay->*array)(record);
}

template <typename Record>
ZafImageRecordData<Record>::~ZafImageRecordData()
{
    // With a display, bitmap and icon arrays have already gone through destroyObjects. Pointer
    // arrays, and all arrays when there is no display, are left to zafFreeImageArray.
    bool displayFrees = zafDisplay && !freesOwnArray<Record>;
    destroyObjects(record);
    if (!displayFrees)
        zafFreeImageArray(record);
}

template <typename Record>
void ZafImageRecordData<Record>::Clear()
{
    BeginUpdate();
    destroyObjects(record);
    // destroyObjects leaves a pointer's array in place, so it is freed separately.
    if constexpr (freesOwnArray<Record>)
        zafFreeImageArray(record);
    SetError(0);
    EndUpdate(true);
}

template <typename Record>
void ZafImageRecordData<Record>::ReplaceRecord(const Record& source)
{
    // The native object shows the old pixels and has to go first, while the record still carries
    // its old handle and borrowed flag; both may be overwritten below.
    if (zafDisplay)
        (zafDisplay->*destroyersOf(record).first)(record);
    BeginUpdate();
    CopyImageRecord(record, source);
    record.borrowed = source.borrowed;
    if (source.borrowed)
        takeBorrowedObjects(record, source);
    EndUpdate(true);
}

template <typename Record>
void ZafImageRecordData<Record>::ReplacePixels(int width, int height, const uint8_t* array)
{
    if (zafDisplay)
        (zafDisplay->*destroyersOf(record).first)(record);
    // The handle is already gone at this point, so the display makes a new one from the new pixels
    // when it next needs it.
    BeginUpdate();
    SetImageRecord(record, width, height, array);
    EndUpdate(true);
}

// The member templates are defined in this source file, so other files can link only to the kinds
// instantiated here. A new kind needs its line here and its own overloads of destroyersOf and
// takeBorrowedObjects.
template class ZafImageRecordData<ZafBitmapStruct>;
template class ZafImageRecordData<ZafIconStruct>;
template class ZafImageRecordData<ZafMouseStruct>;

ZafBitmapData::ZafBitmapData(const ZafBitmapStruct& given) : ZafImageRecordData(given)
{
    record.borrowed = given.borrowed;
}

ZafMouseData::ZafMouseData(const ZafMouseStruct& given) : ZafImageRecordData(given)
{
    SetHotSpot(given.hotSpotX, given.hotSpotY);
    record.borrowed = given.borrowed;
}

ZafMouseData::ZafMouseData(const ZafMouseData& source) : ZafImageRecordData(source)
{
    // Copying a record carries over size, pixels and the borrowed flag but not the hot spot, which
    // is why it is set separately.
    SetHotSpot(source.record.hotSpotX, source.record.hotSpotY);
}

void ZafMouseData::SetHotSpot(int x, int y)
{
    record.hotSpotX = x;
    record.hotSpotY = y;
}

// ---- palettes ----

static bool inheritsEverything(const ZafPaletteEntry& e)
{
    return e.fillPattern == -1 && e.colorForeground == -2 && e.colorBackground == -2 && e.monoForeground == -2
        && e.monoBackground == -2 && e.font == -1;
}

ZafPaletteData::ZafPaletteData(bool staticTable) : staticTable(staticTable) {}

ZafPaletteData::ZafPaletteData(const ZafPaletteData& source) : ZafData(source), staticTable(source.staticTable)
{
    // staticTable is already copied at this point and decides whether the rows are shared with the
    // source or duplicated.
    if (source.rows)
        SetPaletteTable(source.rows);
}

ZafPaletteData::~ZafPaletteData()
{
    FreeRows();
}

void ZafPaletteData::FreeRows()
{
    // Rows supplied by a caller as a static table are only forgotten, never deleted.
    if (ownsRows)
        delete[] rows;
    rows = nullptr;
    ownsRows = false;
    rowCount = 0;
}

void ZafPaletteData::SetPaletteTable(const ZafPaletteStruct* given)
{
    BeginUpdate();
    if (given) {
        // A row of type 0 ends a table. It is copied and counted too: three entries give a
        // rowCount of 4.
        int n = 0;
        while (given[n].type != 0)
            n++;
        if (staticTable) {
            if (given != rows)
                FreeRows();
            // The caller's table is used directly and must outlive this object. The const is cast
            // away only for storage; with ownsRows false the rows are not written.
            rows = const_cast<ZafPaletteStruct*>(given);
            ownsRows = false;
        } else {
            // The copy is complete before FreeRows runs, because given may be the current table,
            // as it is when SetStaticTable calls.
            auto* copy = new ZafPaletteStruct[n + 1];
            memcpy(static_cast<void*>(copy), given, static_cast<size_t>(n + 1) * sizeof(ZafPaletteStruct));
            FreeRows();
            rows = copy;
            ownsRows = true;
        }
        rowCount = n + 1;
    } else if (rows && ownsRows) {
        // Cleared in place: the allocation stays.
        rows[0].type = 0;
        rows[0].state = 0;
        rowCount = 1;
    } else {
        // Someone else's rows are never written: an own empty table replaces them.
        FreeRows();
        staticTable = false;
        rows = new ZafPaletteStruct[1];
        rows[0] = ZafPaletteStruct{0, 0, InheritPaletteEntry()};
        ownsRows = true;
        rowCount = 1;
    }
    EndUpdate(true);
}

bool ZafPaletteData::SetStaticTable(bool flag)
{
    if (flag != staticTable) {
        staticTable = flag;
        // Giving up the static mode turns shared rows into an own copy at once. Switching it on
        // changes nothing until the next table is set.
        if (!flag && rows && !ownsRows)
            SetPaletteTable(rows);
    }
    return staticTable;
}

ZafPaletteEntry ZafPaletteData::GetPaletteEntry(int type, int state) const
{
    // Type and state must both match, and the first match wins; there is no fallback to state 0
    // here.
    for (int i = 0; rows && rows[i].type != 0; i++)
        if (rows[i].type == type && rows[i].state == state)
            return rows[i].palette;
    return InheritPaletteEntry();
}

void ZafPaletteData::SetPaletteEntry(int type, int state, const ZafPaletteEntry& entry)
{
    BeginUpdate();
    // The searches below stop at a row of type 0, so a table with just that row must exist first.
    if (!rows) {
        rows = new ZafPaletteStruct[1];
        rows[0] = ZafPaletteStruct{0, 0, InheritPaletteEntry()};
        ownsRows = true;
        rowCount = 1;
        staticTable = false;
    }
    int i = 0;
    bool found = false;
    while (rows[i].type != 0 && rows[i].type != type)
        i++;
    if (rows[i].type != 0) {
        // Within the rows of one type, the row of state 0 stands last. A new state is therefore
        // inserted before it, or after the type's last row if there is none.
        for (; rows[i].type == type; i++) {
            if (rows[i].state == state) {
                // A shared table is never written: the row is made anew in an own copy.
                found = ownsRows;
                break;
            }
            if (rows[i].state == 0)
                break;
        }
    } else {
        // A type not yet in the table goes before the first row of type 0xFFFF, or before the end
        // row if there is none.
        i = 0;
        while (rows[i].type != 0 && rows[i].type != 0xFFFF)
            i++;
    }
    if (!found) {
        // One row is inserted at i. With the rows (5, 1), (5, 0) and the end, setting type 5,
        // state 2 stops at i = 1: one row is copied, the new one follows, then the remaining two,
        // which makes four.
        auto* grown = new ZafPaletteStruct[rowCount + 1];
        memcpy(static_cast<void*>(grown), rows, static_cast<size_t>(i) * sizeof(ZafPaletteStruct));
        grown[i] = ZafPaletteStruct{static_cast<uint16_t>(type), static_cast<uint16_t>(state), InheritPaletteEntry()};
        memcpy(static_cast<void*>(grown + i + 1), rows + i, static_cast<size_t>(rowCount - i) * sizeof(ZafPaletteStruct));
        // Kept aside because FreeRows sets rowCount to 0.
        int count = rowCount + 1;
        FreeRows();
        rows = grown;
        rowCount = count;
        ownsRows = true;
        staticTable = false;
    }
    // An entry that inherits everything needs no row, so row i is closed up, even if it was only
    // just inserted. The move includes the end row: with rowCount 4 and i = 1, rows 2 and 3 move
    // down.
    if (inheritsEverything(entry)) {
        memmove(static_cast<void*>(rows + i), rows + i + 1, static_cast<size_t>(rowCount - i - 1) * sizeof(ZafPaletteStruct));
        rowCount--;
    } else {
        rows[i].palette = entry;
    }
    EndUpdate(true);
}
