// pencache.h - the pen and brush cache, which shares one operating-system
// pen or brush between all users of a description and keeps a few unused
// ones for reuse, and the region list, which cuts rectangles out of a set of
// rectangles.
#pragma once

#include <cstdint>

#include "regclean/framework/element.h"
#include "regclean/framework/position.h"

// The description word: bits 0-7 the type (1 pen, 2 brush); for a pen bits
// 8-15 the pen style and 16-31 the width as a signed 16-bit value; for a
// brush bits 16-23 the pattern index (0: solid).
constexpr uint32_t ZAF_CACHE_PEN = 1;
constexpr uint32_t ZAF_CACHE_BRUSH = 2;
constexpr uint32_t ZafPenDescription(int style, int width)
{
    return ZAF_CACHE_PEN | (static_cast<uint32_t>(style & 0xFF) << 8) | (static_cast<uint32_t>(width & 0xFFFF) << 16);
}
constexpr uint32_t ZafBrushDescription(int pattern)
{
    return ZAF_CACHE_BRUSH | (static_cast<uint32_t>(pattern & 0xFF) << 16);
}

// The colour word: an RGB value for pens and solid brushes, the 8 x 8
// pattern bitmap for pattern brushes.
using ZafCacheColor = uintptr_t;
using ZafCacheCreate = void* (*)(uint32_t description, ZafCacheColor color);
using ZafCacheDestroy = void (*)(uint32_t description, ZafCacheColor color, void* object);

class ZafPenBrushEntry : public ZafElement {
public:
    void* object = nullptr;
    uint32_t description = 0;
    ZafCacheColor color = 0;
    int32_t references = 0;
};

// Referenced entries first (most recently acquired first), then the
// unreferenced ones (most recently released first); the last is evicted.
class ZafPenBrushCache : public ZafElementList {
public:
    ZafPenBrushCache(int capacity, ZafCacheCreate create, ZafCacheDestroy destroy)
        : capacity(capacity), create(create), destroy(destroy) {}
    // Destroys every cached object.
    ~ZafPenBrushCache() override;

    void* Acquire(uint32_t description, ZafCacheColor color);
    // The new reference count; -1 for an object the cache does not hold.
    int Release(void* object);
    int ElementCount() const { return elementCount; }
    int Capacity() const { return capacity; }
    ZafPenBrushEntry* Entry(const void* object) const;

private:
    int32_t elementCount = 0;
    int32_t capacity;
    ZafCacheCreate create;
    ZafCacheDestroy destroy;
};

// The program's cache of 32, over the platform's pens and brushes.
extern ZafPenBrushCache zafPenBrushCache;

class ZafRegionElement : public ZafElement {
public:
    ZafRegionElement(void* object, const ZafRegion& region) : object(object), region(region) {}
    ZafRegionElement(void* object, int left, int top, int right, int bottom, int kind)
        : object(object), region{left, top, right, bottom, kind} {}
    void* object;
    ZafRegion region;
};

class ZafRegionList : public ZafElementList {
public:
    // Cuts the region out of every rectangle; answers the first one left.
    // With the flag and nothing left, a piece 100 to 120 units below the cut.
    ZafRegionElement* Split(void* object, const ZafRegion& region, bool flag);
    ZafRegionElement* First() const { return static_cast<ZafRegionElement*>(ZafElementList::First()); }
};
