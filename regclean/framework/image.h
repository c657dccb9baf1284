// image.h - image and palette data: the image records the display draws,
// the data objects that share them with their users, the palette entry and
// the palette tables of window objects.
#pragma once

#include <cstdint>

#include "regclean/framework/data.h"
#include "regclean/platform/draw.h"

class ZafDisplay;

// A pixel of an image: a colour-map index of the display, or transparent.
constexpr uint8_t ZAF_TRANSPARENT_PIXEL = 255;

// What every image record begins with: one byte per pixel, rows from the
// top. A static array belongs to someone else: shared, never copied, never freed.
struct ZafImageStruct {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* array = nullptr;
    bool staticArray = false;
};
// Frees an array the record owns (never a static one); the record keeps none.
void zafFreeImageArray(ZafImageStruct& record);
// The record takes an array of its own in place of the one it had.
void zafTakeImageArray(ZafImageStruct& record, uint8_t* array, int width, int height);

// Borrowed: the operating-system objects belong to someone else and are
// never destroyed.
struct ZafBitmapStruct : ZafImageStruct {
    GdiHandle bitmap = nullptr;
    GdiHandle mask = nullptr;
    bool borrowed = false;
};
struct ZafIconStruct : ZafImageStruct {
    IconHandle icon = nullptr;
    bool borrowed = false;
};
struct ZafMouseStruct : ZafImageStruct {
    int32_t hotSpotX = 0;
    int32_t hotSpotY = 0;
    CursorHandle pointer = nullptr;
    bool borrowed = false;
};

// Markers of a palette entry: for line style, fill pattern and font -1
// inherit, -2 system, -3 from the parent; for the four colours -2 inherit,
// -3 system (the RGB value is used), -4 from the parent.
struct ZafPaletteEntry {
    int8_t lineStyle = 0;
    int8_t fillPattern = 0;
    int8_t colorForeground = 0;
    int8_t colorBackground = 15;
    int8_t monoForeground = 0;
    int8_t monoBackground = 2;
    int8_t font = 1;
    uint8_t spare = 0;
    int32_t rgbForeground = 0;
    int32_t rgbBackground = 0;
};
// Every field inherited.
ZafPaletteEntry InheritPaletteEntry();

// A row of a palette table; a table ends with a row of type 0, and a row of
// type 0xFFFF applies to every type.
struct ZafPaletteStruct {
    uint16_t type = 0;
    uint16_t state = 0;
    ZafPaletteEntry palette;
};

class ZafImageData : public ZafData {
public:
    ZAF_CLASS_IDENTITY;

protected:
    // The target never frees an array it does not own.
    static void CopyImageRecord(ZafImageStruct& target, const ZafImageStruct& source);
    static void SetImageRecord(ZafImageStruct& target, int width, int height, const uint8_t* array);
};

// The data object of one kind of image: its record, whose system objects
// and array go through the display's destroyers of that kind. A copy takes
// the source's record as a new record (a static array stays shared).
template <typename Record>
class ZafImageRecordData : public ZafImageData {
public:
    explicit ZafImageRecordData(const Record& source) { CopyImageRecord(record, source); }
    ZafImageRecordData(const ZafImageRecordData& source);
    ~ZafImageRecordData() override;
    // Cleared: the display's objects and array go, the error is reset.
    void Clear() override;

protected:
    // A new record: the objects made from the old one go first; a borrowed
    // record's own system objects come with it.
    void ReplaceRecord(const Record& source);
    // New pixels: the objects made from the old ones go first.
    void ReplacePixels(int width, int height, const uint8_t* array);

    Record record;
};

extern template class ZafImageRecordData<ZafBitmapStruct>;
extern template class ZafImageRecordData<ZafIconStruct>;
extern template class ZafImageRecordData<ZafMouseStruct>;

class ZafBitmapData : public ZafImageRecordData<ZafBitmapStruct> {
public:
    explicit ZafBitmapData(const ZafBitmapStruct& given);
    ZAF_CLASS_IDENTITY;
    ZafData* Duplicate() override { return new ZafBitmapData(*this); }

    virtual void SetBitmapRecord(const ZafBitmapStruct& given) { ReplaceRecord(given); }
    virtual void SetBitmap(int width, int height, const uint8_t* array) { ReplacePixels(width, height, array); }
    ZafBitmapStruct& Bitmap() { return record; }
};

class ZafIconData : public ZafImageRecordData<ZafIconStruct> {
public:
    // The record's borrowed flag stays behind: the icon's objects are the display's.
    using ZafImageRecordData::ZafImageRecordData;
    ZAF_CLASS_IDENTITY;
    ZafData* Duplicate() override { return new ZafIconData(*this); }

    virtual void SetIconRecord(const ZafIconStruct& given) { ReplaceRecord(given); }
    virtual void SetIcon(int width, int height, const uint8_t* array) { ReplacePixels(width, height, array); }
    ZafIconStruct& Icon() { return record; }
};

class ZafMouseData : public ZafImageRecordData<ZafMouseStruct> {
public:
    explicit ZafMouseData(const ZafMouseStruct& given);
    ZafMouseData(const ZafMouseData& source);
    ZAF_CLASS_IDENTITY;
    ZafData* Duplicate() override { return new ZafMouseData(*this); }

    virtual void SetHotSpot(int x, int y);
    virtual void SetMouseRecord(const ZafMouseStruct& given) { ReplaceRecord(given); }
    virtual void SetMouse(int width, int height, const uint8_t* array) { ReplacePixels(width, height, array); }
    ZafMouseStruct& Mouse() { return record; }
};

class ZafPaletteData : public ZafData {
public:
    explicit ZafPaletteData(bool staticTable = false);
    ZafPaletteData(const ZafPaletteData& source);
    ~ZafPaletteData() override;
    ZAF_CLASS_IDENTITY;
    ZafData* Duplicate() override { return new ZafPaletteData(*this); }
    void Clear() override { SetPaletteTable(nullptr); }

    virtual void SetPaletteTable(const ZafPaletteStruct* rows);
    virtual bool SetStaticTable(bool flag);
    ZafPaletteEntry GetPaletteEntry(int type, int state) const;
    void SetPaletteEntry(int type, int state, const ZafPaletteEntry& entry);

    bool StaticTable() const { return staticTable; }
    int RowCount() const { return rowCount; }       // the terminator included
    const ZafPaletteStruct* Rows() const { return rows; }

private:
    bool staticTable;
    int32_t rowCount = 0;
    ZafPaletteStruct* rows = nullptr;
    bool ownsRows = false;    // the rows were allocated here (never true of a static table's)
    void FreeRows();
};
