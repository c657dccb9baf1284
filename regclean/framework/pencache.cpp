// pencache.cpp - the pen and brush cache and the region list.
#include "regclean/framework/pencache.h"

#include "regclean/platform/draw.h"

namespace {

// Shares native pens and brushes by description and colour, and cuts rectangles out of a list of
// rectangles. Acquire() looks for a matching entry and otherwise calls the create callback;
// Release() drops a reference but leaves the object in the list for reuse, until a later Acquire()
// evicts it. Both keep referenced entries ahead of unreferenced ones, so the last entry alone
// tells whether anything can be evicted. Split() edits its own list in place and does not touch
// the cache.
void* createPenOrBrush(uint32_t description, ZafCacheColor color)
{
    if ((description & 0xFF) == ZAF_CACHE_PEN) {
        int style = static_cast<int>((description >> 8) & 0xFF);
        // The cast restores the sign: a width of -1 is packed as 0xFFFF and would otherwise read
        // back as 65535.
        int width = static_cast<int16_t>(description >> 16);
        // -1: one pixel whatever the scale; 0 and other negative widths draw nothing.
        if (width == -1)
            return createPen(style, 1, static_cast<ColorRef>(color));
        if (width >= 1)
            return createPen(style, width, static_cast<ColorRef>(color));
        return createPen(PS_NULL, 1, 0);
    }
    if ((description & 0xFF) == ZAF_CACHE_BRUSH) {
        // A nonzero pattern index makes the colour word a bitmap handle; the index value itself
        // matters only as part of the cache key.
        if ((description >> 16) & 0xFF)
            return createPatternBrush(reinterpret_cast<GdiHandle>(color));
        return createSolidBrush(static_cast<ColorRef>(color));
    }
    return nullptr;
}

void destroyPenOrBrush(uint32_t, ZafCacheColor, void* object)
{
    deleteObject(static_cast<GdiHandle>(object));
}

}   // namespace

ZafPenBrushCache zafPenBrushCache(32, createPenOrBrush, destroyPenOrBrush);

ZafPenBrushCache::~ZafPenBrushCache()
{
    // Entries that are still referenced are destroyed too. The native objects go first, while the
    // entries holding their handles are still in the list.
    for (auto* e = static_cast<ZafPenBrushEntry*>(First()); e; e = static_cast<ZafPenBrushEntry*>(e->Next()))
        destroy(e->description, e->color, e->object);
    Destroy();
}

ZafPenBrushEntry* ZafPenBrushCache::Entry(const void* object) const
{
    for (auto* e = static_cast<ZafPenBrushEntry*>(First()); e; e = static_cast<ZafPenBrushEntry*>(e->Next()))
        if (e->object == object)
            return e;
    return nullptr;
}

void* ZafPenBrushCache::Acquire(uint32_t description, ZafCacheColor color)
{
    for (auto* e = static_cast<ZafPenBrushEntry*>(First()); e; e = static_cast<ZafPenBrushEntry*>(e->Next()))
        if (e->description == description && e->color == color) {
            // A hit moves to the front, which also lifts an unreferenced entry back among the
            // referenced ones.
            if (e != First()) {
                Subtract(e);
                Add(e, First());
            }
            e->references++;
            return e->object;
        }
    auto* entry = new ZafPenBrushEntry;
    entry->object = create(description, color);
    entry->description = description;
    entry->color = color;
    entry->references = 1;
    Add(entry, First());
    elementCount++;
    void* object = entry->object;
    // With a capacity of 32 the 32nd entry already triggers an eviction, which leaves 31. If the
    // last entry is referenced then all are, and the list grows past the capacity instead.
    if (elementCount < capacity)
        return object;
    auto* last = static_cast<ZafPenBrushEntry*>(Last());
    if (last->references >= 1)
        return object;
    Subtract(last);
    destroy(last->description, last->color, last->object);
    delete last;
    elementCount--;
    return object;
}

int ZafPenBrushCache::Release(void* object)
{
    ZafPenBrushEntry* e = Entry(object);
    if (!e)
        return -1;
    if (--e->references == 0) {
        // Behind the referenced entries, at the head of the unreferenced ones.
        auto* after = static_cast<ZafPenBrushEntry*>(e->Next());
        // Skips the entries still in use. With counts 2, 0, 1, 0 and the second just released, it
        // stops at the fourth, and the released entry goes in front of that one.
        while (after && after->references > 0)
            after = static_cast<ZafPenBrushEntry*>(after->Next());
        if (after && after != e->Next()) {
            Subtract(e);
            Add(e, after);
        } else if (!after && e->Next()) {
            Subtract(e);
            Add(e, nullptr);
        }
    }
    return e->references;
}

ZafRegionElement* ZafRegionList::Split(void* object, const ZafRegion& cut, bool flag)
{
    void* remembered = object;
    auto* b = First();
    while (b) {
        auto* next = static_cast<ZafRegionElement*>(b->Next());
        ZafRegion r = cut.ConvertedCopy(b->region.coordinateKind);
        ZafRegion& a = b->region;
        ZafRegion overlap;
        if (a.left >= r.left && a.top >= r.top && a.right <= r.right && a.bottom <= r.bottom) {
            Subtract(b);
            delete b;
        } else if (a.Overlap(cut, overlap)) {
            int kind = cut.coordinateKind;
            int top = a.top, bottom = a.bottom;
            // The strips above and below take the full width, those at the sides only the rows
            // between. Cutting (3,3)-(5,5) out of (0,0)-(9,9) leaves (0,0)-(9,2), (0,6)-(9,9),
            // (0,3)-(2,5) and (6,3)-(9,5). Edges are inclusive, hence the steps of 1.
            if (a.top < r.top) {
                Add(new ZafRegionElement(b->object, a.left, a.top, a.right, r.top - 1, kind), nullptr);
                top = r.top;
            }
            if (r.bottom < a.bottom) {
                Add(new ZafRegionElement(b->object, a.left, r.bottom + 1, a.right, a.bottom, kind), nullptr);
                bottom = r.bottom;
            }
            if (a.left < r.left)
                Add(new ZafRegionElement(b->object, a.left, top, r.left - 1, bottom, kind), nullptr);
            if (r.right < a.right)
                Add(new ZafRegionElement(b->object, r.right + 1, top, a.right, bottom, kind), nullptr);
            remembered = b->object;
            // Read again after the appends: if b was the last element, the earlier value is null
            // and the walk would end before the new pieces.
            next = static_cast<ZafRegionElement*>(b->Next());
            Subtract(b);
            delete b;
        }
        b = next;
    }
    if (First() || !flag)
        return First();
    auto* below = new ZafRegionElement(remembered, cut.left, cut.bottom + 100, cut.right, cut.bottom + 120, cut.coordinateKind);
    Add(below, nullptr);
    return below;
}
