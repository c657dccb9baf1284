// decoration.cpp - the frame-drawn decorations: their construction and
// images, the values they accept, the border width, the caption the title
// gives the frame window and the system button's message table.
#include "regclean/framework/decoration.h"

#include <cstdlib>
#include <cstring>

#include "regclean/framework/application.h"
#include "regclean/framework/codeset.h"
#include "regclean/framework/language.h"
#include "regclean/framework/window.h"

// Builds the frame decorations and holds the state they lend to the frame window. The buttons'
// constructors draw the shared images on first use into static pixel arrays, and one callback
// deletes them all so that a later construction builds them anew. The objects have no window of
// their own: on the create event the system button takes the frame's handle and may fill its
// system menu, and the title writes the caption. Constructors set fields directly, because many
// setters ignore their argument and store a fixed value. The window's finders look decorations up
// by their fixed numbers.
ZAF_CLASS(ZafBorder, 1, ZafWindowObject)
ZAF_CLASS(ZafMaximizeButton, 7, ZafButton)
ZAF_CLASS(ZafMinimizeButton, 8, ZafButton)
ZAF_CLASS(ZafSystemButton, 1006, ZafButton)
ZAF_CLASS(ZafTitle, 17, ZafButton)
int ZafBorder::borderWidth = 1;
ZafBitmapData* ZafMaximizeButton::maxMinImages[4] = {};
ZafBitmapData* ZafMinimizeButton::maxMinImages[4] = {};
ZafBitmapData* ZafSystemButton::systemImage = nullptr;

// The border, maximize, minimize and system buttons have empty tables: they
// take their parent's colours. The title leaves every field to the system.
const ZafPaletteStruct ZafBorder::paletteMap[] = {{0, 0, ZafPaletteEntry{}}};
const ZafPaletteStruct ZafTitle::paletteMap[] = {
    {ZAF_PM_ANY_TYPE, 0,
     zafPaletteEntry(ZAF_SYSTEM, ZAF_SYSTEM, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM,
                     ZAF_SYSTEM)},
    {0, 0, ZafPaletteEntry{}},
};

namespace {

const ZafPaletteStruct emptyPalette[] = {{0, 0, ZafPaletteEntry{}}};

// The values a frame button accepts: -504, its own restore-side request, the
// restore event and its own event; others leave the value as it was.
int32_t filteredValue(int32_t current, int32_t wanted, int32_t request, int32_t own)
{
    // For the maximize button (request -502) a wanted -503 is refused and current comes back, so a
    // caller sees the refusal in the answer.
    return wanted == -504 || wanted == request || wanted == ZAF_EVENT_RESTORE || wanted == own ? wanted : current;
}

// ---- images ----

// Colour indexes: black, blue-green, light grey, dark grey, white.
enum : uint8_t { K = 0, B = 3, L = 7, D = 8, W = 15 };
constexpr int FACE_WIDTH = 16, FACE_HEIGHT = 14;

// One array for each face, rows one after another. The bitmaps point into these arrays instead of
// owning pixels, so the arrays must outlive them.
uint8_t maximizePixels[4][FACE_WIDTH * FACE_HEIGHT];
uint8_t minimizePixels[4][FACE_WIDTH * FACE_HEIGHT];
uint8_t systemPixels[7 * 3];

// A button face: light grey with a raised edge (white and light grey above
// and left, black and dark grey below and right), or the same pressed in.
void drawFace(uint8_t* p, bool pressed)
{
    for (int y = 0; y < FACE_HEIGHT; y++)
        for (int x = 0; x < FACE_WIDTH; x++) {
            // The lower and right edges win where edges meet. In the top row of a raised face x =
            // 0 to 13 is white, 14 dark grey and 15 black.
            bool outerLow = x == FACE_WIDTH - 1 || y == FACE_HEIGHT - 1;
            bool innerLow = !outerLow && (x == FACE_WIDTH - 2 || y == FACE_HEIGHT - 2);
            bool outerHigh = !outerLow && (x == 0 || y == 0);
            uint8_t c = L;
            if (outerLow)
                c = pressed ? W : K;
            else if (innerLow)
                c = pressed ? L : D;
            else if (outerHigh)
                c = pressed ? K : W;
            p[y * FACE_WIDTH + x] = c;
        }
}

void put(uint8_t* p, int x, int y, uint8_t c, bool pressed)
{
    // A pressed picture sits one pixel lower and further right: (13, 1) lands on (14, 2), index 2
    // * 16 + 14 = 46. Nothing is clipped, so callers must keep x to 14 and y to 12 at most.
    if (pressed)
        x++, y++;
    p[y * FACE_WIDTH + x] = c;
}

// A small window: black frame, blue-green title row, white inside.
void drawWindow(uint8_t* p, int left, int top, int right, int bottom, bool pressed)
{
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) {
            // The bounds are inclusive, and the frame wins over the title row: for 2, 5, 8, 11 the
            // picture is 7 x 7 and the title fills x = 3 to 7 of row 6.
            bool frame = x == left || x == right || y == top || y == bottom;
            put(p, x, y, frame ? K : y == top + 1 ? B : W, pressed);
        }
}

// A diagonal arrow from (x1, y1) to its head at (x2, y2), one step a pixel.
void drawArrow(uint8_t* p, int x1, int y1, int x2, int y2, bool pressed)
{
    int dx = x2 > x1 ? 1 : -1, dy = y2 > y1 ? 1 : -1;
    // Only x ends the loop, so both distances must be equal. From (9, 5) to (13, 1) it sets five
    // pixels, the head included.
    for (int x = x1, y = y1;; x += dx, y += dy) {
        put(p, x, y, K, pressed);
        if (x == x2)
            break;
    }
    // The head's two strokes run back from the tip along the row and the column: for a tip at (13,
    // 1) they are (12, 1), (11, 1) and (13, 2), (13, 3).
    for (int i = 1; i <= 2; i++) {
        put(p, x2 - dx * i, y2, K, pressed);
        put(p, x2, y2 - dy * i, K, pressed);
    }
}

ZafBitmapData* staticImage(uint8_t* pixels, int width, int height)
{
    ZafBitmapStruct record;
    record.width = width;
    record.height = height;
    record.array = pixels;
    record.staticArray = true;
    auto* image = new ZafBitmapData(record);
    // Keeps Unused() false even without observers, so a button that drops the shared image does
    // not delete it.
    image->SetDestroyable(false);
    return image;
}

void releaseFrameImages(bool)
{
    for (ZafBitmapData** images : {ZafMaximizeButton::maxMinImages, ZafMinimizeButton::maxMinImages})
        for (int i = 0; i < 4; i++) {
            delete images[i];
            // The null pointers matter as much as the deletion: buildFrameImages takes a null
            // first maximize image as the sign to build again.
            images[i] = nullptr;
        }
    delete ZafSystemButton::systemImage;
    ZafSystemButton::systemImage = nullptr;
}

// Each class's images, built by its first construction.
void buildFrameImages()
{
    // This one entry stands for the images of all three classes, which are set together below and
    // cleared together in releaseFrameImages.
    if (ZafMaximizeButton::maxMinImages[0])
        return;
    for (int i = 0; i < 4; i++) {
        // Index 0 is raised, 1 pressed, 2 raised restore and 3 pressed restore; so i = 3 gives
        // both flags.
        bool pressed = i % 2 == 1, restore = i >= 2;
        uint8_t* max = maximizePixels[i];
        // The face comes first because it fills every pixel and would wipe out the picture.
        drawFace(max, pressed);
        drawWindow(max, 2, 5, 8, 11, pressed);
        if (restore)
            drawArrow(max, 13, 1, 10, 4, pressed);      // down and left, into the window
        else
            drawArrow(max, 9, 5, 13, 1, pressed);       // up and right
        uint8_t* min = minimizePixels[i];
        drawFace(min, pressed);
        drawWindow(min, 2, 7, 7, 11, pressed);
        if (restore)
            drawArrow(min, 8, 6, 12, 2, pressed);       // up and right
        else
            drawArrow(min, 12, 2, 8, 6, pressed);       // down and left
        ZafMaximizeButton::maxMinImages[i] = staticImage(max, FACE_WIDTH, FACE_HEIGHT);
        ZafMinimizeButton::maxMinImages[i] = staticImage(min, FACE_WIDTH, FACE_HEIGHT);
    }
    memset(systemPixels, K, sizeof systemPixels);
    ZafSystemButton::systemImage = staticImage(systemPixels, 7, 3);
    // A single registration covers the minimize and system images as well.
    AddI18nCallback(releaseFrameImages, nullptr, ZafMaximizeButton::classID);
}

}   // namespace

// ---- the border ----

ZafBorder::ZafBorder() : ZafDecorationAnswers(0, 0, 0, 0)
{
    decoration = true;
    ownWindow = false;
    placement = 1;
    focusBlocked = true;
    SetNumericID(numberID);
    SetStringID("ZAF_NUMID_BORDER");
}

int ZafBorder::SetWidth(int width)
{
    int old = borderWidth;
    // Stored before the call so that an ApplyWidth override can read the new width, and put back
    // on any answer but 0. The border's own ApplyWidth answers 1, so SetWidth(5) leaves the old
    // width standing.
    borderWidth = width < 1 ? 1 : width;
    int answer = ApplyWidth();
    if (answer != 0)
        borderWidth = old;
    return answer;
}

int ZafBorder::UpdateWidth()
{
    if (!parent || !parent->IsA(ZafWindow::classID))
        return 1;
    // The dialog window's frame is the dialog frame even when it may be sized.
    if (parent->IsA("ZafDialogWindow"))
        borderWidth = systemMetric(SM_CXDLGFRAME);
    else if (static_cast<ZafWindow*>(parent)->Sizeable())
        borderWidth = systemMetric(SM_CXFRAME);
    else
        borderWidth = systemMetric(SM_CXBORDER);
    return 0;
}

// ---- frame buttons ----

ZafFrameButton::ZafFrameButton(ZafStringData* text, int type, ZafNumberID id, const char* stringID)
    : ZafDecorationAnswers(0, 0, 0, 0, text, nullptr, type)
{
    // Only what all frame buttons share is set here; alignment, depth and dispatch follow in the
    // derived constructors.
    bordered = false;
    allowToggling = false;
    decoration = true;
    ownWindow = false;
    placement = 2;
    SetNumericID(id);
    SetStringID(stringID);
}

char ZafFrameButton::SetHotKey(char, int)
{
    hotKeyChar = 0;
    hotKeyIndex = -1;
    return 0;
}

const char* ZafFrameButton::SetMessageText(const char*)
{
    // Whatever text is passed, the button ends with none, and a text held so far is freed.
    free(messageText);
    return messageText = nullptr;
}

ZafMaxMinButton::ZafMaxMinButton(ZafNumberID id, const char* stringID, int32_t ownEvent, int32_t ownRequest)
    : ZafFrameButton(nullptr, ZAF_PUSH_BUTTON, id, stringID), ownEvent(ownEvent), ownRequest(ownRequest)
{
    buildFrameImages();
    focusBlocked = true;
    // The starting value is the button's own event, one of the values SetValue accepts.
    value = ownEvent;
    buttonType = ZAF_FLAT_BUTTON;
    horizontalAlign = 2;
    depth = 1;
    userDispatch = static_cast<ZafUserDispatch>(&ZafMaxMinButton::sendValue);
}

bool ZafMaxMinButton::SetSendValueOnSelect(bool)
{
    // The argument is ignored: these buttons send their value in every case, and the answer true
    // says so.
    userDispatch = static_cast<ZafUserDispatch>(&ZafMaxMinButton::sendValue);
    return true;
}

const ZafPaletteEntry* ZafMaxMinButton::DefaultPalette(int type, int state)
{
    return LookupPalette(emptyPalette, type, state);
}

ZafMaxMinButton::ZafMaxMinButton(const ZafMaxMinButton& source)
    : ZafFrameButton(source), ownEvent(source.ownEvent), ownRequest(source.ownRequest)
{
    // The images may have been released since the source was constructed, so a copy checks for
    // them too.
    buildFrameImages();
}

int32_t ZafMaxMinButton::SetValue(int32_t newValue)
{
    return value = filteredValue(value, newValue, ownRequest, ownEvent);
}

ZafMaximizeButton::ZafMaximizeButton() : ZafMaxMinButton(numberID, "ZAF_NUMID_MAXIMIZE", ZAF_EVENT_MAXIMIZE, -502) {}

ZafMinimizeButton::ZafMinimizeButton() : ZafMaxMinButton(numberID, "ZAF_NUMID_MINIMIZE", ZAF_EVENT_MINIMIZE, -503) {}

// ---- the system button ----

ZafSystemButton::ZafSystemButton(int menuKind)
    : ZafFrameButton(nullptr, ZAF_PUSH_BUTTON, numberID, "ZAF_NUMID_SYSTEM"), menu(0, 0)
{
    buildFrameImages();
    // Each button, copies included, gets its own messages here, matching the one release in its
    // destructor.
    messages = GetLanguage(className, systemButtonTexts);
    kind = menuKind;
    focusBlocked = false;
    horizontalAlign = 2;
    depth = 1;
    buttonType = ZAF_FLAT_BUTTON;
    AdoptMenu();
}

ZafSystemButton::ZafSystemButton(const ZafSystemButton& source)
    : ZafFrameButton(source), menu(source.menu), kind(source.kind)
{
    buildFrameImages();
    messages = GetLanguage(className, systemButtonTexts);
    // The copied menu must name this button as its parent, not the source.
    AdoptMenu();
}

ZafSystemButton::~ZafSystemButton()
{
    if (messages)
        ReleaseLanguage(messages);
    // The system menu belongs to the frame window: the menu and its items
    // only let go of it.
    if (menu.screenID)
        menu.HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROYED));
}

void ZafSystemButton::AdoptMenu()
{
    menu.parent = this;
    menu.SetTemporary(true);
    // The menu lives inside the button and is no heap object of its own, so closing it must not
    // delete it.
    menu.SetDestroyOnClose(false);
    menu.SetNumericID(menuNumberID);
    menu.SetStringID("ZAF_NUMID_SYSTEM_BUTTON_MENU");
}

bool ZafSystemButton::SetSendValueOnSelect(bool)
{
    userDispatch = &ZafWindowObject::callUserFunction;
    return false;
}

const ZafPaletteEntry* ZafSystemButton::DefaultPalette(int type, int state)
{
    return LookupPalette(emptyPalette, type, state);
}

int ZafSystemButton::SetSystemMenuKind(int menuKind)
{
    // Creation and destruction both test kind, so it must not change between them. Going from 1 to
    // 0 on screen would skip the reset of the emptied system menu.
    if (!screenID)
        kind = menuKind;
    return kind;
}

ZafWindowObject* ZafSystemButton::FindObject(const char* path)
{
    ZafWindowObject* found = ZafFrameButton::FindObject(path);
    // A path from the window manager ("~...") was searched whole already.
    if (found || !path || path[0] == '~')
        return found;
    return menu.FindObject(path);
}

ZafWindowObject* ZafSystemButton::FindObject(ZafNumberID id)
{
    // The button's own number wins; the menu is searched only when that fails.
    ZafWindowObject* found = ZafFrameButton::FindObject(id);
    return found ? found : menu.FindObject(id);
}

ZafWindowObject* ZafSystemButton::Add(ZafWindowObject* object, ZafWindowObject* position)
{
    return menu.Add(object, position);
}

ZafWindowObject* ZafSystemButton::Subtract(ZafWindowObject* object)
{
    return menu.Subtract(object);
}

void ZafSystemButton::Destroy()
{
    // Each item leaves the list before it is deleted, and the loop asks for the first one afresh,
    // so no link to a deleted item is followed.
    while (ZafWindowObject* item = menu.First())
        delete menu.Subtract(item);
}

void ZafSystemButton::SubtractAll()
{
    // The items are not handed back, so the caller must already hold pointers to those it wants to
    // keep or delete.
    while (ZafWindowObject* item = menu.First())
        menu.Subtract(item);
}

int ZafSystemButton::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_OS_CREATE:
        // The handle is borrowed from the parent's frame; without a parent, or while it is null,
        // the system menu is left alone.
        if (parent)
            screenID = parent->OSHandle(ZAF_OS_FRAME);
        if (kind != 0 && screenID) {
            MenuHandle system = systemMenu(screenID, false);
            // Position 0 is deleted each time because the remaining items move up; a menu of 7
            // items takes 7 passes.
            while (menuItemCount(system) > 0)
                deleteMenu(system, 0, MF_BYPOSITION);
            // The handle must be in place before the event is passed on, since the menu's items
            // are to fill this system menu.
            menu.screenID = reinterpret_cast<WindowHandle>(system);
            menu.HandleEvent(event);
        }
        return event.type;
    case ZAF_EVENT_OS_DESTROYED:
        if (kind != 0 && screenID) {
            // Passing true has the system put its own menu back. This needs the frame's handle, so
            // screenID is cleared only afterwards.
            systemMenu(screenID, true);
            // The menu and its items let go of the handle that is gone.
            if (menu.screenID)
                menu.HandleEvent(event);
        }
        screenID = nullptr;
        return event.type;
    case ZAF_EVENT_REGISTER:
        return menu.HandleEvent(event);
    }
    return ZAF_EVENT_UNKNOWN;
}

// ---- the title ----

ZafTitle::ZafTitle(ZafStringData* text) : ZafFrameButton(text, ZAF_PLAIN_BUTTON, numberID, "ZAF_NUMID_TITLE")
{
    // Unlike the other frame buttons the title acts on press and on double click and has depth 0;
    // its setters hold the same values.
    focusBlocked = true;
    depth = 0;
    selectOnDoubleClick = true;
    selectOnDownClick = true;
    userDispatch = static_cast<ZafUserDispatch>(&ZafTitle::sendValue);
}

int ZafTitle::SetBitmapData(ZafBitmapData*)
{
    // The null drops any bitmap from the title whatever was passed, and the answer 1 reports the
    // refusal.
    ZafButton::SetBitmapData(nullptr);
    return 1;
}

bool ZafTitle::SetSendValueOnSelect(bool)
{
    userDispatch = static_cast<ZafUserDispatch>(&ZafTitle::sendValue);
    return true;
}

int32_t ZafTitle::SetValue(int32_t newValue)
{
    // The title takes the same request and event as the maximize button, so -503 leaves its value
    // unchanged.
    return value = filteredValue(value, newValue, -502, ZAF_EVENT_MAXIMIZE);
}

int ZafTitle::HandleEvent(const ZafEvent& event)
{
    // Runs first because RefreshListEntry does nothing without a screenID. Its answer is returned
    // whether or not the caption was set.
    int answer = zafDecorationEvent(this, event);
    if (event.type == ZAF_EVENT_OS_CREATE)
        RefreshListEntry();
    return answer;
}

int ZafTitle::RefreshListEntry()
{
    // A text changed before creation is not lost: the create event calls this method again.
    if (!screenID || !stringData)
        return 0;
    const char* text = stringData->Text();
    if (!zafPlatform.codeSetConversion) {
        setWindowText(screenID, text ? text : "");
        return 0;
    }
    // The converted text belongs to this method and is freed once the caption is set. A null text
    // or a null conversion gives an empty caption.
    char* local = IsoToLocal(text ? text : "", nullptr, 0, true);
    setWindowText(screenID, local ? local : "");
    free(local);
    return 0;
}

// ---- finders ----

ZafBorder* ZafWindow::findBorder() const
{
    // The number alone does not prove the class, so IsA guards the cast; a decoration of another
    // class with this number counts as not found.
    ZafWindowObject* o = FindDecoration(ZafBorder::numberID);
    return o && o->IsA(ZafBorder::classID) ? static_cast<ZafBorder*>(o) : nullptr;
}

ZafTitle* ZafWindow::findTitle() const
{
    ZafWindowObject* o = FindDecoration(ZafTitle::numberID);
    return o && o->IsA(ZafTitle::classID) ? static_cast<ZafTitle*>(o) : nullptr;
}

ZafSystemButton* ZafWindow::findSystemButton() const
{
    ZafWindowObject* o = FindDecoration(ZafSystemButton::numberID);
    return o && o->IsA(ZafSystemButton::classID) ? static_cast<ZafSystemButton*>(o) : nullptr;
}
