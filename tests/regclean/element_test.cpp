// Elements, lists, the pool, the class test, and positions and regions.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "regclean/framework/display.h"
#include "regclean/framework/element.h"
#include "regclean/framework/position.h"

namespace {

// The key is what byKey compares. The serial tells items with equal keys apart, so a test can
// check which of them comes first.
struct Item : ZafElement {
    int key;
    int serial;
    explicit Item(int k = 0, int s = 0) : key(k), serial(s) {}
};

int byKey(ZafElement* a, ZafElement* b)
{
    // Negative, zero or positive stands for before, equal or after. The subtraction can overflow
    // for keys of very large magnitude, so keep test keys small.
    return static_cast<Item*>(a)->key - static_cast<Item*>(b)->key;
}

// Shared by every use of countingByKey, so a test sets it to zero before it counts.
int calls = 0;
int countingByKey(ZafElement* a, ZafElement* b)
{
    calls++;
    return byKey(a, b);
}

// Keys and serials from first to last, checked against the back links too.
std::vector<std::pair<int, int>> contents(const ZafElementList& list)
{
    std::vector<std::pair<int, int>> forward;
    ZafElement* previous = nullptr;
    // The static casts in the loop are unchecked, so the list passed in may hold nothing but
    // Items.
    for (ZafElement* e = list.First(); e; previous = e, e = e->Next()) {
        EXPECT_EQ(e->Previous(), previous);
        forward.emplace_back(static_cast<Item*>(e)->key, static_cast<Item*>(e)->serial);
    }
    // Here previous is the last element visited, or null if the list was empty, so one check
    // covers both cases.
    EXPECT_EQ(list.Last(), previous);
    EXPECT_EQ(static_cast<int>(forward.size()), list.Count());
    return forward;
}

using Pairs = std::vector<std::pair<int, int>>;

TEST(ElementList, AddToEmptyListAppendsWithoutComparing)
{
    ZafElementList list(countingByKey);
    calls = 0;
    list.Add(new Item(5));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(contents(list), (Pairs{{5, 0}}));
}

TEST(ElementList, OrderedInsertionTieRules)
{
    ZafElementList list(byKey);
    list.Add(new Item(3, 1));
    list.Add(new Item(7, 1));
    list.Add(new Item(5, 1));
    list.Add(new Item(3, 2));   // equal to the first, less than the last: before the first
    list.Add(new Item(7, 2));   // equal to the last: after it
    list.Add(new Item(5, 2));   // equal in the middle: after the equal ones
    // Less than the first, so it goes to the front.
    list.Add(new Item(1, 1));
    EXPECT_EQ(contents(list), (Pairs{{1, 1}, {3, 2}, {3, 1}, {5, 1}, {5, 2}, {7, 1}, {7, 2}}));
}

TEST(ElementList, AddBeforePositionIgnoresTheCompareFunction)
{
    ZafElementList list(byKey);
    Item* a = static_cast<Item*>(list.Add(new Item(1)));
    // By key 9 belongs after 1, but the position given puts it in front.
    list.Add(new Item(9), a);
    list.Add(new Item(4), nullptr);
    EXPECT_EQ(contents(list), (Pairs{{9, 0}, {1, 0}, {4, 0}}));
}

TEST(ElementList, SubtractUnlinksAndAnswersTheFollowingElement)
{
    ZafElementList list;
    Item* a = static_cast<Item*>(list.Add(new Item(1)));
    Item* b = static_cast<Item*>(list.Add(new Item(2)));
    Item* c = static_cast<Item*>(list.Add(new Item(3)));
    // Made current so that the removal below has to clear it; otherwise the list would still point
    // at an element it no longer holds.
    list.SetCurrent(b);
    EXPECT_EQ(list.Subtract(b), c);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(b->Next(), nullptr);
    EXPECT_EQ(b->Previous(), nullptr);
    EXPECT_EQ(list.Subtract(c), nullptr);
    EXPECT_EQ(contents(list), (Pairs{{1, 0}}));
    EXPECT_EQ(list.Subtract(a), nullptr);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Subtract(nullptr), nullptr);
    // Elements taken out of the list belong to the test again, so it deletes them here.
    delete a;
    delete b;
    delete c;
}

TEST(ElementList, SubtractOfAnotherListsElementChangesNothing)
{
    ZafElementList one, two;
    one.Add(new Item(1));
    Item* x = static_cast<Item*>(two.Add(new Item(2)));
    two.Add(new Item(3));
    // The answer is x itself, not the element after it, as it would be for a real removal.
    EXPECT_EQ(one.Subtract(x), x);
    EXPECT_EQ(contents(one), (Pairs{{1, 0}}));
    EXPECT_EQ(contents(two), (Pairs{{2, 0}, {3, 0}}));
}

TEST(ElementList, IndexAndListIndex)
{
    ZafElementList list;
    Item* a = static_cast<Item*>(list.Add(new Item(1)));
    Item* b = static_cast<Item*>(list.Add(new Item(2)));
    Item loose(3);
    EXPECT_EQ(list.Index(b), 1);
    EXPECT_EQ(list.Index(&loose), -1);
    EXPECT_EQ(list.Index(nullptr), -1);
    EXPECT_EQ(a->ListIndex(), 0);
    EXPECT_EQ(b->ListIndex(), 1);
    // An element in no list answers 0, just like the first element of one, so ListIndex cannot
    // tell whether an element is in a list. Index can, with its -1.
    EXPECT_EQ(loose.ListIndex(), 0);
}

TEST(ElementList, SortIsAnInsertionSortWithTheTieRules)
{
    ZafElementList list;
    for (auto [k, s] : Pairs{{5, 1}, {2, 1}, {5, 2}, {9, 1}, {2, 2}})
        list.Add(new Item(k, s));
    list.Sort();   // no compare function: nothing changes
    EXPECT_EQ(contents(list), (Pairs{{5, 1}, {2, 1}, {5, 2}, {9, 1}, {2, 2}}));
    list.SetCompareFunction(byKey);
    list.Sort();
    // Elements go in one by one in their old order. (5, 2) equals the last and goes after it, but
    // (2, 2) equals the first and is less than the last, so it goes before (2, 1). The sort is
    // therefore not stable at the front of the list.
    EXPECT_EQ(contents(list), (Pairs{{2, 2}, {2, 1}, {5, 1}, {5, 2}, {9, 1}}));
}

TEST(ElementList, DestroyDeletesEveryElement)
{
    ZafElementList list;
    for (int i = 0; i < 5; i++)
        list.Add(new Item(i));
    list.Destroy();   // the sanitizer's leak check sees any element left
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), nullptr);
}

// A pool of items, as the event queue makes one.
struct ItemPool : ZafElementPool {
    // One array holds all the items, so none of them may be deleted on its own.
    Item* items;
    explicit ItemPool(int n) : ZafElementPool(n)
    {
        items = new Item[n];
        for (int i = 0; i < n; i++) {
            items[i].key = i;
            // Items become free in key order, so the pool hands out keys 0, 1 and 2 in turn.
            AddFree(&items[i]);
        }
    }
    ~ItemPool() override { delete[] items; }   // the lists forget them in the pool's destructor
};

TEST(ElementPool, HandsOutItsCapacityThenNullAndReusesTheOldestFreed)
{
    ItemPool pool(3);
    Item* a = static_cast<Item*>(pool.Add(nullptr));
    Item* b = static_cast<Item*>(pool.Add(nullptr));
    // Given a as the position, the third item goes in front of it, which makes the order 2, 0, 1.
    Item* c = static_cast<Item*>(pool.Add(a));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(contents(pool), (Pairs{{2, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(pool.Add(nullptr), nullptr);
    EXPECT_EQ(pool.Subtract(a), b);
    EXPECT_EQ(pool.Subtract(c), b);
    EXPECT_EQ(pool.FreeCount(), 2);
    // The element given back longest ago comes first.
    EXPECT_EQ(pool.Add(nullptr), a);
    EXPECT_EQ(pool.Add(nullptr), c);
    // Only b was still in use, so two additions exhaust the pool again.
    EXPECT_EQ(pool.Add(nullptr), nullptr);
}

TEST(ElementPool, SubtractOfAFreeElementLeavesBothListsAsTheyAre)
{
    ItemPool pool(3);
    Item* a = static_cast<Item*>(pool.Add(nullptr));
    pool.Subtract(a);
    EXPECT_EQ(pool.Subtract(a), nullptr);
    // Still 3, not 4: the second Subtract did not put the element among the free ones twice.
    EXPECT_EQ(pool.FreeCount(), 3);
    EXPECT_EQ(pool.Count(), 0);
}

TEST(Element, StringAndNumberIDs)
{
    ZafElement e;
    EXPECT_EQ(e.GetObject(""), &e);   // a null string ID matches the empty text
    e.SetStringID("name");
    EXPECT_STREQ(e.StringID(), "name");
    EXPECT_EQ(e.GetObject("name"), &e);
    EXPECT_EQ(e.GetObject("other"), nullptr);
    e.SetStringID(nullptr);
    EXPECT_EQ(e.StringID(), nullptr);
    e.SetNumericID(7);
    // The ZafNumberID type selects the lookup by number instead of the one by text.
    EXPECT_EQ(e.GetObject(ZafNumberID(7)), &e);
    EXPECT_EQ(e.GetObject(ZafNumberID(8)), nullptr);
    e.SetStringID("copy me");
    ZafElement copy(e);
    EXPECT_STREQ(copy.StringID(), "copy me");
    // Different pointers show that the copy has its own text, not a share of the original's.
    EXPECT_NE(copy.StringID(), e.StringID());
    EXPECT_EQ(copy.NumericID(), 7);
}

TEST(Element, ClassCast)
{
    ZafElement e;
    EXPECT_EQ(ClassCast(&e, 0), &e);
    EXPECT_EQ(ClassCast(&e, 3100), nullptr);
    EXPECT_EQ(ClassCast(nullptr, 0), nullptr);
    EXPECT_TRUE(e.IsA("ZafElement"));
    EXPECT_FALSE(e.IsA("ZafData"));
}

// A display of 8 x 16 pixel cells, a tenth of a cell for the fractions.
struct CellDisplay : ZafGdiDisplay {
    CellDisplay()
    {
        cellWidth = 8;
        cellHeight = 16;
    }
};

TEST(Region, OverlapAndIntersection)
{
    // Right and bottom edges belong to a region: a covers columns 0 to 9, so it shares the one
    // pixel (9, 9) with b and none with c, which starts at column 10.
    ZafRegion a{0, 0, 9, 9, ZAF_PIXEL}, b{9, 9, 20, 20, ZAF_PIXEL}, c{10, 0, 20, 9, ZAF_PIXEL};
    ZafRegion out;
    EXPECT_TRUE(a.Overlap(b));
    EXPECT_TRUE(a.Overlap(b, out));
    EXPECT_EQ((std::vector<int>{out.left, out.top, out.right, out.bottom}), (std::vector<int>{9, 9, 9, 9}));
    EXPECT_FALSE(a.Overlap(c));
    EXPECT_FALSE(a.Overlap(c, out));
    // The result is filled in even without an overlap: the larger left is 10 and the smaller right
    // 9, so the edges cross. Only the return value tells whether the region can be used.
    EXPECT_EQ((std::vector<int>{out.left, out.top, out.right, out.bottom}), (std::vector<int>{10, 0, 9, 9}));
}

TEST(Region, EncompassedContainsDiffersGrowShrink)
{
    ZafRegion inner{2, 2, 5, 5, ZAF_PIXEL}, outer{0, 0, 9, 9, ZAF_PIXEL};
    EXPECT_TRUE(inner.Encompassed(outer));
    EXPECT_TRUE(inner.Encompassed(inner));
    EXPECT_FALSE(outer.Encompassed(inner));
    EXPECT_TRUE(outer.Contains(ZafPosition{9, 0, ZAF_PIXEL}));
    EXPECT_FALSE(outer.Contains(ZafPosition{10, 0, ZAF_PIXEL}));
    EXPECT_TRUE(inner.Differs(outer));
    EXPECT_FALSE(inner.Differs(inner));
    ZafRegion r{1, 1, 3, 3, ZAF_PIXEL};
    // Grow answers the region as it was and moves each edge of r itself out by one.
    ZafRegion before = r.Grow();
    EXPECT_FALSE(before.Differs(ZafRegion{1, 1, 3, 3, ZAF_PIXEL}));
    EXPECT_FALSE(r.Differs(ZafRegion{0, 0, 4, 4, ZAF_PIXEL}));
    r.Shrink();
    EXPECT_FALSE(r.Differs(ZafRegion{1, 1, 3, 3, ZAF_PIXEL}));
}

TEST(Region, ConversionKeepsWholeCellsAndComparesAcrossKinds)
{
    CellDisplay display;
    // Conversions between cells and pixels take the cell size from this global display. It points
    // at a local, so the test resets it before returning.
    zafDisplay = &display;
    ZafRegion cells{2, 1, 4, 2, ZAF_CELL};   // 3 x 2 cells
    ZafRegion pixels = cells.ConvertedCopy(ZAF_PIXEL);
    EXPECT_EQ(pixels.left, 16);
    // The right edge is the last pixel of cell 4: 16 + 24 - 1 = 39. Multiplying the edge itself, 4
    // * 8 = 32, would lose the rest of that cell.
    EXPECT_EQ(pixels.right, 16 + 3 * 8 - 1);
    EXPECT_EQ(pixels.top, 16);
    EXPECT_EQ(pixels.bottom, 16 + 2 * 16 - 1);
    EXPECT_EQ(cells.coordinateKind, ZAF_CELL);
    EXPECT_FALSE(cells.Differs(pixels));
    EXPECT_TRUE(pixels.Contains(ZafPosition{3, 2, ZAF_CELL}));
    ZafPosition p{2, 3, ZAF_CELL};
    // Changes the position in place, where ConvertedCopy left its source in cells.
    p.ConvertKind(ZAF_PIXEL);
    EXPECT_EQ(p.column, 16);
    EXPECT_EQ(p.line, 48);
    zafDisplay = nullptr;
}

}   // namespace
