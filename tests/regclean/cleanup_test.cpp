// The cleanup tool, its tree list and items and the geometry manager on the
// null back-end: attachments after a resize, the rows' layout, selection,
// navigation and expansion by the input a user gives, and the tool's tree
// read back through the framework from a temporary ODBCSYSINI folder seeded
// by odbcinst, with the files compared after "Remove".
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "odbcfolder.h"
#include "applicationtest.h"
#include "regclean/cleanup/cleanup.h"
#include "regclean/framework/application.h"
#include "regclean/framework/dialog.h"
#include "regclean/framework/display.h"
#include "regclean/framework/errorsystem.h"
#include "regclean/framework/geometry.h"
#include "regclean/framework/treelist.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/odbcini.h"
#include "regclean/platform/window.h"

namespace fs = std::filesystem;

namespace {

using OnScreen = ApplicationTest;

// ---- geometry ----

using Geometry = OnScreen;

TEST_F(Geometry, AttachmentsMoveOrStretchOneSide)
{
    ZafDisplay* display = ZafWindowObject::display;
    ASSERT_NE(display, nullptr);
    int cell = display->CellWidth();
    int fraction = -3 * display->MiniNumeratorX() * cell / display->MiniDenominatorX();
    struct Case {
        const char* what;
        int kind, side, offset;
        bool stretch, opposite;
        ZafRegion expected;
    } cases[] = {
        // The interior is 400 x 300; the object 100 x 20 at 50, 60.
        {"left in cells", ZAF_CELL, ZAF_ATTACH_LEFT, 2, false, false, {2 * cell, 60, 2 * cell + 99, 79}},
        {"right keeps the width", ZAF_PIXEL, ZAF_ATTACH_RIGHT, 10, false, false, {290, 60, 389, 79}},
        {"bottom stretched keeps the top", ZAF_PIXEL, ZAF_ATTACH_BOTTOM, 50, true, false, {50, 60, 149, 249}},
        {"top to the far side", ZAF_PIXEL, ZAF_ATTACH_TOP, 5, false, true, {50, 304, 149, 323}},
        {"a negative cell fraction keeps its sign", ZAF_MINICELL, ZAF_ATTACH_LEFT, -3, false, false,
         {fraction, 60, fraction + 99, 79}},
    };
    ASSERT_LT(fraction, 0);
    for (const Case& c : cases) {
        ZafWindow window(0, 0, 400, 300);
        window.SetCoordinateKind(ZAF_PIXEL);
        ZafWindowObject* object = new ZafWindowObject(0, 0, 1, 1);
        object->SetCoordinateKind(c.kind);
        object->SetRegion(ZafRegion{50, 60, 149, 79, ZAF_PIXEL});
        window.Add(object);
        ZafAttachment attachment(object, c.side);
        attachment.SetOffset(c.offset);
        attachment.SetStretch(c.stretch);
        attachment.SetOpposite(c.opposite);
        EXPECT_EQ(attachment.HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED)), ZAF_EVENT_PARENT_SIZED) << c.what;
        ZafRegion r = object->Region();
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.what;
    }
    // Two attachments of one object combine; one without an object does nothing.
    ZafWindow window(0, 0, 400, 300);
    window.SetCoordinateKind(ZAF_PIXEL);
    ZafWindowObject* object = new ZafWindowObject(50, 60, 100, 20);
    object->SetCoordinateKind(ZAF_PIXEL);
    window.Add(object);
    ZafGeometryManager* geometry = new ZafGeometryManager;
    for (int side : {ZAF_ATTACH_LEFT, ZAF_ATTACH_RIGHT}) {
        ZafAttachment* a = new ZafAttachment(object, side);
        a->SetOffset(20);
        a->SetStretch(true);
        geometry->Add(a);
    }
    window.Add(geometry);
    EXPECT_EQ(GeometryManager(&window), geometry);
    window.HandleEvent(ZafEvent(ZAF_EVENT_SIZED));
    EXPECT_EQ(object->Region().left, 20);
    EXPECT_EQ(object->Region().right, 379);
    ZafRegion gone = geometry->Region();
    EXPECT_EQ((std::vector<int>{gone.left, gone.top, gone.right, gone.bottom}), (std::vector<int>{-1, -1, -1, -1}));
    ZafAttachment lonely(nullptr, ZAF_ATTACH_LEFT);
    EXPECT_EQ(lonely.HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED)), ZAF_EVENT_ERROR);
}

TEST_F(Geometry, TheManagerOwnsItsConstraintsAndStaysInert)
{
    ZafGeometryManager first, second;
    ZafAttachment* attachment = new ZafAttachment(nullptr, ZAF_ATTACH_TOP);
    EXPECT_EQ(first.Add(attachment), attachment);
    EXPECT_EQ(second.Add(attachment), attachment);
    EXPECT_EQ(attachment->Manager(), &first);
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(second.Count(), 0);
    EXPECT_EQ(first.Subtract(attachment), attachment);
    EXPECT_EQ(attachment->Manager(), nullptr);
    EXPECT_EQ(second.Add(attachment)->Manager(), &second);
    for (const char* name : {"ZafAttachment", "ZafConstraint", "ZafElement"})
        EXPECT_TRUE(attachment->IsA(name)) << name;
    EXPECT_FALSE(attachment->IsA("ZafWindow"));
    EXPECT_TRUE(first.IsA("ZafWindowObject"));
    EXPECT_EQ(first.NumericID(), -9);
    EXPECT_STREQ(first.StringID(), "ZAF_NUMID_GEOMETRY");
    EXPECT_TRUE(first.IsDecoration());
    EXPECT_FALSE(first.SetVisible(true));
    EXPECT_FALSE(first.SetFocus(true));
    EXPECT_TRUE(first.SetDisabled(false));
    EXPECT_EQ(first.SetCoordinateKind(ZAF_CELL), ZAF_PIXEL);
    EXPECT_EQ(first.SetStatusTip("tip"), nullptr);

    // A copy finds its objects again by number when it registers.
    ZafWindow window(0, 0, 200, 100);
    ZafWindowObject* object = new ZafWindowObject(0, 0, 10, 10);
    object->SetNumericID(4);
    window.Add(object);
    ZafGeometryManager* source = new ZafGeometryManager;
    ZafAttachment* original = new ZafAttachment(object, ZAF_ATTACH_RIGHT);
    original->SetOffset(7);
    original->SetStretch(true);
    source->Add(original);
    ZafGeometryManager* copy = static_cast<ZafGeometryManager*>(source->Duplicate());
    delete source;
    ASSERT_EQ(copy->Count(), 1);
    ZafAttachment* duplicate = static_cast<ZafAttachment*>(copy->First());
    EXPECT_EQ(duplicate->Object(), nullptr);
    EXPECT_EQ(duplicate->ObjectNumber(), 4);
    EXPECT_EQ(duplicate->Offset(), 7);
    EXPECT_TRUE(duplicate->Stretch());
    window.Add(copy);
    copy->HandleEvent(ZafEvent(ZAF_EVENT_REGISTER));
    EXPECT_EQ(duplicate->Object(), object);
    EXPECT_NE(duplicate->StringID(), nullptr);
}

// ---- tree list and items ----

class Trees : public OnScreen {
protected:
    // A list of 200 x 100 pixels (4 whole rows and a part) in a window on screen.
    ZafTreeList* shownList(int selectionType, const std::vector<ZafTreeItem*>& items)
    {
        window = new ZafWindow(20, 20, 300, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations("Trees");
        list = new ZafTreeList(10, 10, 200, 100);
        list->SetCoordinateKind(ZAF_PIXEL);
        list->SetSelectionType(selectionType);
        for (ZafTreeItem* item : items)
            list->Add(item);
        window->Add(list);
        manager->Add(window);
        pump();
        return list;
    }
    static ZafTreeItem* item(const char* text, std::vector<ZafTreeItem*> children = {}, bool expanded = true)
    {
        ZafTreeItem* i = new ZafTreeItem(nullptr, nullptr, text);
        if (!children.empty()) {
            i->SetExpandable(true);
            i->SetExpanded(expanded);
        }
        for (ZafTreeItem* c : children)
            i->Add(c);
        return i;
    }
    // A press and release on a row of the list, near the left of its text;
    // not a double click.
    void click(ZafTreeItem* target)
    {
        advanceClock(1000);
        OSPoint origin = clientToScreen(list->ScreenID(), OSPoint{0, 0});
        ZafRegion text = target->TextRegion();
        int x = origin.x + text.left + 2, y = origin.y + (text.top + text.bottom) / 2;
        injectMouseMove(x, y);
        injectMouseButton(VK_LBUTTON, true, x, y);
        injectMouseButton(VK_LBUTTON, false, x, y);
        pump();
    }
    static std::string texts(ZafTreeItem* from)
    {
        std::string out;
        for (ZafTreeItem* i = from; i; i = NextItem(i))
            out += std::string(out.empty() ? "" : " ") + i->Text();
        return out;
    }
    ZafWindow* window = nullptr;
    ZafTreeList* list = nullptr;
};

TEST_F(Trees, RowsAreLaidOutByDepthWithBoxImageAndText)
{
    static uint8_t pixels[16 * 16] = {};
    ZafBitmapStruct record;
    record.width = record.height = 16;
    record.array = pixels;
    record.staticArray = true;
    ZafTreeItem* deep = new ZafTreeItem(new ZafBitmapData(record), nullptr, "deep");
    deep->SetExpandable(true);
    ZafTreeItem* top = item("top", {item("middle", {deep})});
    shownList(0, {top, item("next")});
    ZafRegion box = deep->BoxRegion(), image = deep->ImageRegion(), text = deep->TextRegion();
    EXPECT_EQ(Depth(deep), 2);
    EXPECT_EQ(box.left, 41);
    EXPECT_EQ(box.right, 53);
    EXPECT_EQ(image.left, 58);
    EXPECT_EQ(image.right, 73);
    EXPECT_EQ(text.left, 78);
    EXPECT_GT(text.right, text.left);
    // One row of 20 pixels each, in display order.
    EXPECT_EQ(texts(FirstItem(list)), "top middle deep next");
    EXPECT_EQ(deep->Region().top, 40);
    EXPECT_EQ(deep->Region().bottom, 59);
    EXPECT_EQ(LastItem(list)->Text(), std::string("next"));
    EXPECT_EQ(PreviousItem(LastItem(list)), deep);
    // The first item is current and, with single selection, selected.
    EXPECT_EQ(list->CurrentItem(), top);
    EXPECT_TRUE(top->Selected());
}

TEST_F(Trees, AutoSortOrdersTheItemsOrTheChildrenByText)
{
    ZafTreeItem* parent = item("p", {item("y"), item("x")});
    shownList(0, {item("m"), parent, item("b")});
    EXPECT_EQ(texts(FirstItem(list)), "m p y x b");
    // An item orders its own children; the list orders every level.
    EXPECT_TRUE(parent->SetAutoSort(true));
    EXPECT_EQ(texts(FirstItem(list)), "m p x y b");
    EXPECT_TRUE(list->SetAutoSort(true));
    EXPECT_EQ(texts(FirstItem(list)), "b m p x y");
    EXPECT_FALSE(list->SetAutoSort(false));
    EXPECT_FALSE(list->AutoSort());
}

TEST_F(Trees, ClicksSelectByTheSelectionType)
{
    ZafTreeItem *a = item("alpha"), *b = item("beta");
    shownList(1, {a, b});
    click(b);
    EXPECT_TRUE(b->Selected());
    EXPECT_EQ(list->CurrentItem(), b);
    EXPECT_TRUE(list->Focus());
    click(b);
    EXPECT_FALSE(b->Selected());
    click(a);
    click(b);
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(b->Selected());
}

TEST_F(Trees, SingleSelectionFollowsTheClickAndKeys)
{
    ZafTreeItem *a = item("alpha"), *b = item("beta"), *c = item("gamma");
    shownList(0, {a, b, c});
    click(b);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    key(VK_DOWN);
    EXPECT_EQ(list->CurrentItem(), c);
    EXPECT_TRUE(c->Selected());
    EXPECT_FALSE(b->Selected());
    key(VK_HOME);
    EXPECT_EQ(list->CurrentItem(), a);
    key(VK_END);
    EXPECT_EQ(list->CurrentItem(), c);
    // Deselecting the only selected item keeps it selected.
    c->SetSelected(false);
    EXPECT_TRUE(c->Selected());
}

TEST_F(Trees, SpaceAndTheBoxToggleExpansion)
{
    ZafTreeItem* child = item("child");
    ZafTreeItem* group = item("group", {child});
    ZafTreeItem* last = item("last", {item("hidden")}, false);
    shownList(1, {group, last});
    click(group);
    EXPECT_EQ(texts(FirstItem(list)), "group child last");
    key(VK_SPACE);
    EXPECT_FALSE(group->Expanded());
    EXPECT_EQ(texts(FirstItem(list)), "group last");
    key(VK_SPACE);
    EXPECT_TRUE(group->Expanded());
    // End goes to the last item's last visible descendant.
    key(VK_END);
    EXPECT_EQ(list->CurrentItem(), last);
    OSPoint origin = clientToScreen(list->ScreenID(), OSPoint{0, 0});
    ZafRegion box = last->BoxRegion();
    int x = origin.x + (box.left + box.right) / 2, y = origin.y + (box.top + box.bottom) / 2;
    injectMouseButton(VK_LBUTTON, true, x, y);
    injectMouseButton(VK_LBUTTON, false, x, y);
    pump();
    EXPECT_TRUE(last->Expanded());
    EXPECT_EQ(texts(FirstItem(list)), "group child last hidden");
    // A click in the box changes no selection.
    EXPECT_FALSE(last->Selected());
}

TEST_F(Trees, TheBoxShowsPlusWhenCollapsedAndMinusWhenExpanded)
{
    ZafTreeItem* group = item("group", {item("child")}, false);
    shownList(0, {group});
    // The 9 x 9 image stands at 7, 5 inside the 13-pixel box of the first row.
    auto pixel = [this](int x, int y) {
        DCHandle dc = windowDC(list->ScreenID());
        ColorRef c = getPixel(dc, x, y);
        releaseDC(list->ScreenID(), dc);
        return c;
    };
    const ColorRef black = makeRGB(0, 0, 0);
    int red = 0, green = 0, blue = 0;
    ZafWindowObject::display->ColorValue(8, red, green, blue);
    EXPECT_EQ(pixel(7, 5), makeRGB(red, green, blue));      // the outline
    EXPECT_EQ(pixel(11, 9), black);                          // the cross bar
    EXPECT_EQ(pixel(11, 7), black);                          // the upright bar of the plus
    group->SetExpanded(true);
    pump();
    EXPECT_EQ(pixel(11, 9), black);
    EXPECT_NE(pixel(11, 7), black);                          // a minus
    EXPECT_EQ(texts(FirstItem(list)), "group child");
}

TEST_F(Trees, ANewTextRedrawsOnlyTheTextPart)
{
    static std::vector<int> codes;
    struct Logged : ZafTreeItem {
        Logged() : ZafTreeItem(nullptr, nullptr, "old") {}
        int Draw(const ZafEvent& event, int code) override
        {
            codes.push_back(code);
            return ZafTreeItem::Draw(event, code);
        }
    };
    Logged* logged = new Logged;
    shownList(0, {logged});
    codes.clear();
    int before = logged->TextRegion().right;
    logged->SetText("a longer text");
    EXPECT_EQ(codes, std::vector<int>{ZAF_EVENT_REDISPLAY_DATA});
    EXPECT_GT(logged->TextRegion().right, before);
}

TEST_F(Trees, NavigationScrollsByTheRowsNeeded)
{
    std::vector<ZafTreeItem*> many;
    for (const char* t : {"c1", "c2", "c3", "c4", "c5", "c6"})
        many.push_back(item(t));
    ZafTreeItem* group = item("group", many, false);
    shownList(0, {item("first"), group});
    // Expanding moves nothing while the current item stays above the last
    // whole row: rows 0 to 3 are whole in the 98 pixels inside the border,
    // row 4 is cut off.
    group->SetExpanded(true);
    EXPECT_EQ(list->FirstVisible()->Text(), std::string("first"));
    EXPECT_EQ(list->LastVisible()->Text(), std::string("c3"));
    click(FirstItem(list));
    for (int i = 0; i < 3; i++)
        key(VK_DOWN);
    EXPECT_EQ(list->CurrentItem()->Text(), std::string("c2"));
    EXPECT_EQ(list->FirstVisible()->Text(), std::string("first"));
    key(VK_DOWN);
    EXPECT_EQ(list->CurrentItem()->Text(), std::string("c3"));
    EXPECT_EQ(list->FirstVisible()->Text(), std::string("group"));
    key(VK_DOWN);
    EXPECT_EQ(list->FirstVisible()->Text(), std::string("c1"));
    // Collapsing the parent of the first visible item makes it the first visible one.
    group->SetExpanded(false);
    EXPECT_EQ(list->FirstVisible(), group);
    EXPECT_EQ(texts(list->FirstVisible()), "group");
}

TEST_F(Trees, RemovingTheCurrentItemsParentMakesItsNextSiblingCurrent)
{
    ZafTreeItem* inner = item("inner");
    ZafTreeItem* parent = item("parent", {inner});
    ZafTreeItem* after = item("after");
    shownList(0, {parent, after});
    click(inner);
    EXPECT_EQ(list->CurrentItem(), inner);
    delete list->Subtract(parent);
    EXPECT_EQ(list->CurrentItem(), after);
    EXPECT_EQ(list->FirstVisible(), after);
    EXPECT_TRUE(after->Selected());
    // Items take only items.
    ZafWindowObject plain(0, 0, 1, 1);
    EXPECT_EQ(after->Add(&plain), &plain);
    EXPECT_EQ(plain.Parent(), nullptr);
}

// ---- the cleanup tool ----

const char* const DRIVERS = "[Zolvane! ODBC Driver]\nDescription=Zolvane driver\nDriver=/usr/lib/libzvodbc.so\n\n"
                            "[Other Driver]\nDriver=/usr/lib/libother.so\n";
const char* const SOURCES = "[ZvData]\nDriver=Zolvane! ODBC Driver\nDatabase=/data/zv\n\n"
                            "[Plain]\nDriver=Other Driver\n\n"
                            "[ZvSales]\nDriver=Zolvane! ODBC Driver\n\n"
                            "[ZvLower]\nDriver=zolvane! odbc driver\n";

class Cleanup : public OnScreen {
protected:
    fs::path drivers = OdbcFolder::folder / "odbcinst.ini";
    fs::path sources = OdbcFolder::folder / "odbc.ini";

    CleanupWindow* shownTool()
    {
        tool = new CleanupWindow;
        manager->Add(tool);
        pump();
        return tool;
    }
    // The tree as text: each item, its children in brackets.
    static std::string tree(ZafTreeItem* item)
    {
        std::string out;
        for (; item; item = static_cast<ZafTreeItem*>(item->Next())) {
            out += std::string(out.empty() ? "" : ", ") + item->Text();
            if (item->FirstChild())
                out += " [" + tree(item->FirstChild()) + "]";
        }
        return out;
    }
    std::string shown() const { return tree(FirstItem(tool->EntryTree())); }
    ZafTreeItem* find(const char* text) const
    {
        for (ZafTreeItem* i = FirstItem(tool->EntryTree()); i; i = NextItem(i))
            if (std::string(i->Text()) == text)
                return i;
        return nullptr;
    }
    void remove()
    {
        tool->HandleEvent(ZafEvent(REMOVE_EVENT));
        pump();
    }
    // Takes each report in place of a message window.
    struct Reports : ZafErrorBase {
        std::vector<std::string>* told;
        explicit Reports(std::vector<std::string>* list) : told(list) {}
        int ReportError(ZafWindowObject*, const char* title, uint16_t, const char* message) override
        {
            EXPECT_STREQ(title, "Zolvane! Registry Cleanup");
            told->push_back(message);
            return ZAF_DIALOG_OK;
        }
    };
    void SetUp() override
    {
        OnScreen::SetUp();
        own = zafErrorSystem;
        zafErrorSystem = &reports;
    }
    void TearDown() override
    {
        zafErrorSystem = own;
        chmod(sources.c_str(), 0644);
        OnScreen::TearDown();
    }
    CleanupWindow* tool = nullptr;
    std::vector<std::string> told;
    Reports reports{&told};
    ZafErrorBase* own = nullptr;
};

TEST_F(Cleanup, TheTreeListsTheDriverAndTheDataSourcesThatUseIt)
{
    OdbcFolder::seed(DRIVERS, SOURCES);
    shownTool();
    EXPECT_STREQ(tool->Text(), "Zolvane! Registry Cleanup");
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvData, ZvSales]");
    ZafTreeItem* group = FirstItem(tool->EntryTree());
    EXPECT_TRUE(group->Expandable());
    EXPECT_TRUE(group->Expanded());
    // The items answer the tree item's class.
    EXPECT_EQ(group->ClassID(), 27);
    EXPECT_STREQ(group->ClassName(), "ZafTreeItem");
    EXPECT_EQ(tool->ClassID(), 1007);
    RegistryValueItem* source = static_cast<RegistryValueItem*>(find("ZvSales"));
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->KeyPath(), "Software\\ODBC\\ODBC.INI\\");
    EXPECT_STREQ(source->KeyName(), "ZvSales");
    EXPECT_STREQ(source->ValuePath(), "Software\\ODBC\\ODBC.INI\\ODBC Data Sources");
    EXPECT_EQ(tool->EntryTree()->SelectionType(), 1);
}

TEST_F(Cleanup, RemoveDeletesTheSelectedDataSourceAndNothingElse)
{
    OdbcFolder::seed(DRIVERS, SOURCES);
    std::string driversBefore = OdbcFolder::read(drivers), sourcesBefore = OdbcFolder::read(sources);
    shownTool();
    // Nothing selected: the tree is only read again.
    remove();
    EXPECT_EQ(OdbcFolder::read(sources), sourcesBefore);
    find("ZvSales")->SetSelected(true);
    remove();
    std::string sourcesNow = OdbcFolder::minusLines(sourcesBefore, {"[ZvSales]", "Driver=Zolvane! ODBC Driver"});
    EXPECT_EQ(OdbcFolder::read(sources), sourcesNow);
    EXPECT_EQ(OdbcFolder::read(drivers), driversBefore);
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvData]");
    // The "Drivers" group takes its driver with it.
    find("Drivers")->SetSelected(true);
    remove();
    EXPECT_EQ(OdbcFolder::read(drivers), OdbcFolder::minusLines(driversBefore, {"[Zolvane! ODBC Driver]",
        "Description=Zolvane driver", "Driver=/usr/lib/libzvodbc.so", "UsageCount=1"}));
    EXPECT_EQ(shown(), "System Data Sources [ZvData]");
    find("System Data Sources")->SetSelected(true);
    remove();
    EXPECT_EQ(OdbcFolder::read(sources), OdbcFolder::minusLines(sourcesNow, {"[ZvData]", "Driver=Zolvane! ODBC Driver",
                                                                             "Database=/data/zv"}));
    EXPECT_EQ(shown(), "No entries for Zolvane! ODBC");
    EXPECT_TRUE(told.empty());
}

// odbc.ini as people keep it: comments and odd spacing, a listing section
// with a line of a data source that has no section, a connection string of
// 3,000 bytes in another driver's data source, an indented second
// definition of a data source (the driver manager reads it, unixODBC's
// installer passes over it), another data source defined twice, first for
// another driver, and one whose section names the driver while the
// listing names another.
const std::string LONG_VALUE(3000, 'x');
const std::string KEPT_BY_HAND =
    "; data sources of this machine\n"
    "[ODBC Data Sources]\n"
    "ZvData   =  Zolvane! ODBC Driver\n"
    "Lonely=Zolvane! ODBC Driver\n"
    "Plain=Other Driver\n"
    "Relisted=Other Driver\n"
    "\n"
    "[ZvData]\n"
    "# sales\n"
    "Driver = Zolvane! ODBC Driver\n"
    "\n"
    "[Plain]\n"
    "Driver=Other Driver\n"
    "Connection=" + LONG_VALUE + "\n"
    "\n"
    "  [ZvData]\n"
    "  Driver=Zolvane! ODBC Driver\n"
    "[Mixed]\n"
    "Driver=Other Driver\n"
    "[Mixed]\n"
    "Driver=Zolvane! ODBC Driver\n"
    "[Relisted]\n"
    "Driver=Zolvane! ODBC Driver\n";

TEST_F(Cleanup, EveryEntryOfTheDriverIsShownAndRemovable)
{
    OdbcFolder::write(drivers, "[ODBC Drivers]\nZolvane! ODBC Driver=Installed\nOther Driver=Installed\n\n"
                               "[Other Driver]\nDriver=/usr/lib/libother.so\n");
    OdbcFolder::write(sources, KEPT_BY_HAND);
    shownTool();
    // The driver's lone listing line; ZvData twice (the indented one too),
    // the lone line and Relisted; not Mixed, whose first definition is
    // another driver's.
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvData (defined 2 times), Lonely, "
                       "Relisted]");
    find("Lonely")->SetSelected(true);
    remove();
    std::string expected = OdbcFolder::minusLines(KEPT_BY_HAND, {"Lonely=Zolvane! ODBC Driver"});
    EXPECT_EQ(OdbcFolder::read(sources), expected);
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvData (defined 2 times), Relisted]");
    // Everything else at once: the other driver's lines stay.
    find("Drivers")->SetSelected(true);
    find("System Data Sources")->SetSelected(true);
    remove();
    EXPECT_EQ(OdbcFolder::read(drivers), "[ODBC Drivers]\nOther Driver=Installed\n\n[Other Driver]\nDriver=/usr/lib/libother.so\n");
    // Mixed stays whole: the driver manager connects through its first
    // definition.
    EXPECT_EQ(OdbcFolder::read(sources), "; data sources of this machine\n[ODBC Data Sources]\nPlain=Other Driver\n"
                                         "Relisted=Other Driver\n\n# sales\n\n[Plain]\nDriver=Other Driver\nConnection="
                                         + LONG_VALUE + "\n\n[Mixed]\nDriver=Other Driver\n[Mixed]\n"
                                         "Driver=Zolvane! ODBC Driver\n");
    EXPECT_EQ(shown(), "No entries for Zolvane! ODBC");
    EXPECT_TRUE(told.empty());
}

TEST_F(Cleanup, AStaleListingLineAndASourceDefinedTwiceShowOnceAndGoCleanly)
{
    // A listing line for the driver whose section another driver has; a
    // data source the driver has twice, and one listed once but defined
    // twice; a Driver value with a NUL byte in it, where unixODBC's reading
    // ends.
    OdbcFolder::seed(DRIVERS, "");
    const std::string nul = "Driver=Zolvane! ODBC Driver" + std::string(1, '\0') + "junk";
    const std::string text = "[ODBC Data Sources]\nStale=Zolvane! ODBC Driver\nNul=Zolvane! ODBC Driver\n"
                             "Once=Zolvane! ODBC Driver\n\n"
                             "[Stale]\nDriver=Other Driver\nDatabase=/data/other\n\n"
                             "[Twice]\nDriver=Zolvane! ODBC Driver\nDatabase=/data/1\n\n"
                             "[Twice]\nDriver=Zolvane! ODBC Driver\nDatabase=/data/2\n\n"
                             "[Once]\nDriver=Zolvane! ODBC Driver\nDatabase=/data/3\n\n"
                             "[once]\nDriver=Zolvane! ODBC Driver\nDatabase=/data/4\n\n"
                             "[Nul]\n" + nul + "\n";
    OdbcFolder::write(sources, text);
    shownTool();
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [Stale, Nul, Once (defined 2 times), "
                       "Twice (defined 2 times)]");
    // The stale line goes alone; the other driver's section stays.
    find("Stale")->SetSelected(true);
    remove();
    std::string expected = OdbcFolder::minusLines(text, {"Stale=Zolvane! ODBC Driver"});
    EXPECT_EQ(OdbcFolder::read(sources), expected);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [Nul, Once (defined 2 times), "
                       "Twice (defined 2 times)]");
    // The one row of Twice, or of Once, takes both definitions.
    find("Twice (defined 2 times)")->SetSelected(true);
    find("Once (defined 2 times)")->SetSelected(true);
    find("Nul")->SetSelected(true);
    remove();
    expected = OdbcFolder::minusLines(expected, {"Nul=Zolvane! ODBC Driver", "Once=Zolvane! ODBC Driver", "[Twice]",
        "Driver=Zolvane! ODBC Driver", "Database=/data/1", "[Twice]", "Driver=Zolvane! ODBC Driver", "Database=/data/2",
        "[Once]", "Driver=Zolvane! ODBC Driver", "Database=/data/3", "[once]", "Driver=Zolvane! ODBC Driver",
        "Database=/data/4", "[Nul]", nul});
    EXPECT_EQ(OdbcFolder::read(sources), expected);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver]");
}

TEST_F(Cleanup, AfterARemoveALongListKeepsItsPlace)
{
    // Scrolled down a long list, the user removes a data source in view:
    // the tree, read again, shows the same rows from the same place.
    OdbcFolder::seed(DRIVERS, "");
    std::string text;
    for (int i = 0; i < 80; i++)
        text += "[Zv" + std::to_string(100 + i) + "]\nDriver=Zolvane! ODBC Driver\n\n";
    OdbcFolder::write(sources, text);
    shownTool();
    ZafTreeList* list = tool->EntryTree();
    list->HandleEvent(ZafEvent(ZAF_EVENT_SCROLL, 0, 0, 0, 0, 0, 40));
    pump();
    ASSERT_NE(list->FirstVisible(), nullptr);
    std::string first = list->FirstVisible()->Text();
    ASSERT_EQ(first, "Zv137");
    find("Zv140")->SetSelected(true);
    remove();
    EXPECT_EQ(find("Zv140"), nullptr);
    ASSERT_NE(list->FirstVisible(), nullptr);
    EXPECT_EQ(std::string(list->FirstVisible()->Text()), first);
}

TEST_F(Cleanup, ALongListScrolledToItsEndAndMadeTallerShowsRowsToItsBottom)
{
    // 2,000 data sources scrolled to the end; the window made taller (as a
    // maximize makes it): the tree shows rows down to its bottom, the last
    // row last, and its picture holds them.
    OdbcFolder::seed(DRIVERS, "");
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += "[Zv" + std::to_string(10000 + i) + "]\nDriver=Zolvane! ODBC Driver\n";
    OdbcFolder::write(sources, text);
    shownTool();
    ZafTreeList* list = tool->EntryTree();
    list->ScrollToRow(5000);
    pump();
    // The driver's group and row, the sources' group and a row for each.
    const int total = 2003;
    auto pageRows = [list] { return list->ClientRegion().Height() / ZafTreeItem::ROW_HEIGHT; };
    EXPECT_EQ(list->TopRow(), total - pageRows());
    WindowHandle frame = tool->OSHandle(ZAF_OS_FRAME);
    OSRect outer = windowRect(frame);
    moveWindow(frame, 0, 0, outer.Width() + 200, 760, true);
    pump();
    int rows = pageRows();
    EXPECT_GT(rows, 25);
    EXPECT_EQ(list->TopRow(), total - rows);
    ASSERT_NE(list->LastVisible(), nullptr);
    EXPECT_EQ(std::string(list->LastVisible()->Text()), "Zv11999");
    EXPECT_GE(list->LastVisible()->Region().bottom, list->ClientRegion().Height() - ZafTreeItem::ROW_HEIGHT);
}

TEST_F(Cleanup, AnEntryChangedMeanwhileStaysAndTheUserIsTold)
{
    OdbcFolder::seed(DRIVERS, SOURCES);
    shownTool();
    // Another program gives ZvSales to another driver after the tree showed it.
    std::string changed = OdbcFolder::read(sources);
    size_t at = changed.find("[ZvSales]\nDriver=Zolvane! ODBC Driver");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 36, "[ZvSales]\nDriver=Other Driver");
    OdbcFolder::write(sources, changed);
    find("ZvSales")->SetSelected(true);
    find("ZvData")->SetSelected(true);
    remove();
    EXPECT_EQ(OdbcFolder::read(sources), OdbcFolder::minusLines(changed, {"[ZvData]", "Driver=Zolvane! ODBC Driver",
                                                                          "Database=/data/zv"}));
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver]");
    EXPECT_EQ(told, (std::vector<std::string>{"\"ZvSales\" was changed by another program and no longer uses "
                                              "Zolvane! ODBC Driver; it was not removed."}));
}

TEST_F(Cleanup, AFileThatCannotBeWrittenIsToldAndKept)
{
    OdbcFolder::seed(DRIVERS, SOURCES);
    std::string driversBefore = OdbcFolder::read(drivers), sourcesBefore = OdbcFolder::read(sources);
    shownTool();
    ASSERT_EQ(chmod(sources.c_str(), 0444), 0);
    find("Drivers")->SetSelected(true);
    find("ZvData")->SetSelected(true);
    remove();
    chmod(sources.c_str(), 0644);
    EXPECT_EQ(OdbcFolder::read(sources), sourcesBefore);
    // The driver's file was writable.
    EXPECT_NE(OdbcFolder::read(drivers), driversBefore);
    EXPECT_EQ(shown(), "System Data Sources [ZvData, ZvSales]");
    EXPECT_EQ(told, (std::vector<std::string>{sources.string() + ": Permission denied\nNothing was removed from this file."}));
    // One that cannot be read at the Remove is told once.
    told.clear();
    fs::remove(sources);
    fs::create_directory(sources);
    find("ZvData")->SetSelected(true);
    find("ZvSales")->SetSelected(true);
    remove();
    EXPECT_EQ(told, (std::vector<std::string>{sources.string() + ": Is a directory\nNothing was removed from this file."}));
    EXPECT_EQ(shown(), "No entries for Zolvane! ODBC");
    // And once the window is up, when it cannot be read at the start.
    told.clear();
    delete manager->Subtract(tool);
    shownTool();
    fs::remove(sources);
    EXPECT_EQ(told, (std::vector<std::string>{sources.string() + ": Is a directory"}));
}

TEST_F(Cleanup, AFileKeptOpenForWritingIsToldWithTheProgramAndAReaderKeepsItsCopy)
{
    // Another program holds odbc.ini open and changes nothing. One that has
    // it open for writing is waited for as long as any writer (a change is
    // written only while no program may write the file), then told with
    // the program, and nothing is removed. One that only reads it (tail -f,
    // less) keeps no Remove waiting: the change takes the path at once as a
    // new file, and the reader goes on reading the file as it was.
    struct Row {
        int flags;
        const char* told;   // nullptr: the Remove is made
    };
    for (const Row& row : {Row{O_WRONLY, "Another program kept the file open for writing"}, Row{O_RDONLY, nullptr}}) {
        SCOPED_TRACE(row.flags);
        OdbcFolder::seed(DRIVERS, SOURCES);
        std::string sourcesBefore = OdbcFolder::read(sources);
        struct stat before;
        ASSERT_EQ(stat(sources.c_str(), &before), 0);
        told.clear();
        if (tool)
            delete manager->Subtract(tool);
        shownTool();
        int opened[2];
        ASSERT_EQ(pipe(opened), 0);
        pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            prctl(PR_SET_NAME, "zvholder");
            int fd = open(sources.c_str(), row.flags);
            if (fd < 0 || ::write(opened[1], &fd, sizeof fd) != sizeof fd)
                _exit(1);
            pause();
            _exit(0);
        }
        close(opened[1]);
        int held;
        ASSERT_EQ(::read(opened[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));
        close(opened[0]);
        find("ZvData")->SetSelected(true);
        auto start = std::chrono::steady_clock::now();
        remove();
        auto took = std::chrono::steady_clock::now() - start;
        // The holder's file as it has it open.
        std::string kept = "/proc/" + std::to_string(holder) + "/fd/" + std::to_string(held);
        struct stat keptInfo;
        ASSERT_EQ(stat(kept.c_str(), &keptInfo), 0);
        EXPECT_EQ(keptInfo.st_ino, before.st_ino);
        EXPECT_EQ(OdbcFolder::read(kept), sourcesBefore);
        kill(holder, SIGTERM);
        waitpid(holder, nullptr, 0);
        if (row.told) {
            EXPECT_EQ(OdbcFolder::read(sources), sourcesBefore);
            EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvData, ZvSales]");
            EXPECT_EQ(told, (std::vector<std::string>{sources.string() + ": " + row.told + " (zvholder, process "
                                                      + std::to_string(holder) + ")\nNothing was removed from this file."}));
        } else {
            // Well within the wait for a writer.
            EXPECT_LT(took, INI_PATIENCE / 4);
            EXPECT_EQ(told, std::vector<std::string>{});
            EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvSales]");
            std::string now = OdbcFolder::read(sources);
            EXPECT_EQ(now.find("[ZvData]"), std::string::npos);
            EXPECT_NE(now.find("[ZvSales]"), std::string::npos);
        }
    }
}

TEST_F(Cleanup, AFileAnotherProgramIsRewritingShowsEveryDataSource)
{
    // Another program rewrites odbc.ini as unixODBC's odbcinst does: it
    // opens it with O_TRUNC, and the file stays empty until it writes it
    // again, at once or in pieces with pauses. The tree filled at the start
    // and after a Remove in that moment shows every data source.
    struct Row {
        const char* what;
        int empty, pause;   // milliseconds: held empty, between 4 KB pieces
    } rows[] = {
        {"written at once", 40, 0},
        {"held empty and written in pieces", 300, 150},
    };
    std::string text = SOURCES;
    for (int i = 0; i < 300; i++)
        text += "\n[Other" + std::to_string(i) + "]\nDriver=Other Driver\nDatabase=/data/" + std::to_string(i) + "\n";
    // The writer starts; the tree is filled once the file is empty.
    auto rewrite = [&](const Row& row, const std::function<void()>& fill) {
        int truncated[2];
        ASSERT_EQ(pipe(truncated), 0);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            int fd = open(sources.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(truncated[1], "x", 1) != 1)
                _exit(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(row.empty));
            size_t piece = row.pause ? 4096 : text.size();
            for (size_t at = 0; at < text.size(); at += piece) {
                if (at > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(row.pause));
                size_t length = std::min(piece, text.size() - at);
                if (::write(fd, text.data() + at, length) != static_cast<ssize_t>(length))
                    _exit(1);
            }
            _exit(close(fd) == 0 ? 0 : 1);
        }
        close(truncated[1]);
        char byte;
        ASSERT_EQ(::read(truncated[0], &byte, 1), 1);
        close(truncated[0]);
        fill();
        int status = -1;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OdbcFolder::seed(DRIVERS, "");
        OdbcFolder::write(sources, text);
        if (tool)
            delete manager->Subtract(tool);
        tool = nullptr;
        rewrite(row, [&] { shownTool(); });
        EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvData, ZvSales]");
        // Nothing selected: Remove only fills the tree again.
        rewrite(row, [&] { remove(); });
        EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvData, ZvSales]");
        EXPECT_EQ(OdbcFolder::read(sources), text);
        EXPECT_EQ(told, std::vector<std::string>{});
    }
}

TEST_F(Cleanup, LongNamesAreNeverCut)
{
    // A data source whose 511-byte name begins with the name of another: a
    // name cut to a buffer would remove the shorter one.
    std::string longName = "ZvData" + std::string(505, 'L');
    std::string text = "[" + longName + "]\nDriver=Zolvane! ODBC Driver\n\n" + SOURCES;
    OdbcFolder::write(sources, text);
    OdbcFolder::write(drivers, DRIVERS);
    RegistryKey key;
    ASSERT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key), ERROR_SUCCESS);
    std::string name;
    unsigned index = 0;
    ASSERT_TRUE(NextDriverDataSource(key, index, ZV_DRIVER_NAME, name));
    EXPECT_EQ(name, longName);
    EXPECT_EQ(index, 0u);
    regCloseKey(key);
    shownTool();
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [" + longName + ", ZvData, ZvSales]");
    RegistryValueItem* item = static_cast<RegistryValueItem*>(find(longName.c_str()));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->KeyName(), longName);
    item->SetSelected(true);
    remove();
    EXPECT_EQ(OdbcFolder::read(sources), "\n" + std::string(SOURCES));
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver], System Data Sources [ZvData, ZvSales]");
}

TEST_F(Cleanup, ResizingKeepsTheButtonsAndTheTreeAttachedToTheBottom)
{
    OdbcFolder::seed(DRIVERS, "");
    shownTool();
    EXPECT_EQ(shown(), "Drivers [Zolvane! ODBC Driver]");
    WindowHandle frame = tool->OSHandle(ZAF_OS_FRAME);
    OSRect outer = windowRect(frame);
    for (int grow : {120, -60}) {
        moveWindow(frame, outer.left, outer.top, outer.Width() + 40, outer.Height() + grow, true);
        pump();
        int height = tool->ClientRegion().Height();
        EXPECT_EQ(height, 350 + grow);
        for (ZafButton* button : {tool->RemoveButton(), tool->CloseButton()}) {
            ZafRegion r = button->Region();
            EXPECT_EQ(r.bottom, height - 1 - 15) << button->Text();
            EXPECT_EQ(r.Height(), 19) << button->Text();
            // The button's own window went with it.
            OSRect shown = windowRect(button->OSHandle());
            OSPoint corner = screenToClient(tool->ScreenID(), OSPoint{shown.left, shown.top});
            EXPECT_EQ(corner.y, r.top) << button->Text();
        }
        ZafRegion t = tool->EntryTree()->Region();
        EXPECT_EQ(t.top, 10);
        EXPECT_EQ(t.bottom, height - 1 - 50);
        EXPECT_EQ(windowRect(tool->EntryTree()->OSHandle()).Height(), t.Height());
    }
}

TEST_F(Cleanup, CloseQueuesTheCloseAndTheLoopEnds)
{
    OdbcFolder::seed("", "");
    shownTool();
    EXPECT_EQ(shown(), "No entries for Zolvane! ODBC");
    EXPECT_EQ(tool->HandleEvent(ZafEvent(CLOSE_EVENT)), CLOSE_EVENT);
    pump();
    EXPECT_EQ(manager->First(), nullptr);
}

}   // namespace
