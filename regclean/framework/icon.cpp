// icon.cpp - the icon: its image and caption, their size and drawing, the
// events and messages it answers, the minimized icon that gives the frame
// window its icon, and the table of standard system icons.
#include "regclean/framework/icon.h"

#include <cstdlib>
#include <cstring>

#include "regclean/framework/application.h"
#include "regclean/framework/codeset.h"
#include "regclean/framework/display.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"

// Shows an image with an optional caption in a child window, or lends the image to the frame
// window when the icon is of the minimized type. Pixels and native handle live in a ZafIconData
// object that the icon observes: SetIconData and iconNotify both end in BitmapChanged, which asks
// for a redraw or hands the frame the current handle. The size follows from the content, so
// ZAF_EVENT_PARENT_SIZED, which runs LayOut, has to come before UpdatePosition and the redisplay.
// Redisplay requests go through the parent because the icon's own window is transparent. The
// standard images are drawn by code into static arrays when the first icon is constructed.
ZAF_CLASS(ZafIcon, 5, ZafButton)
ZafIconData* ZafIcon::systemIcons[6] = {};

// Every type: colours from the parent.
const ZafPaletteStruct ZafIcon::paletteMap[] = {
    {ZAF_PM_ANY_TYPE, 0, zafPaletteEntry(0, 0, ZAF_COLOR_FROM_PARENT, ZAF_COLOR_FROM_PARENT, 0, 2, 0)},
    {0, 0, ZafPaletteEntry{}},
};

// ---- the system icons ----

namespace {

// The drawing code below uses literal coordinates for a 32 x 32 image, so another value here would
// clip or misplace the pictures, not scale them.
constexpr int SIZE = 32;
// Colour indexes of the images.
enum : uint8_t { BLACK = 0, DARK_GREY = 8, BLUE = 9, RED = 12, YELLOW = 14, WHITE = 15, NONE = ZAF_TRANSPARENT_PIXEL };

// One byte per pixel, row after row. The system icons' records point straight into these arrays,
// so they have static storage and are marked staticArray, which keeps delete[] away from them.
uint8_t iconPixels[5][SIZE * SIZE];

void set(uint8_t* p, int x, int y, uint8_t c)
{
    // Pixels outside the image are dropped, and shapes may rely on it: the warning shadow reaches
    // x = 32 in its lowest row, which without this test would land in the next row or past the
    // array.
    if (x >= 0 && x < SIZE && y >= 0 && y < SIZE)
        p[y * SIZE + x] = c;
}

void box(uint8_t* p, int left, int top, int right, int bottom, uint8_t c)
{
    // Both corners are included, so box(p, 14, 5, 16, 7, c) fills 3 x 3 pixels.
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            set(p, x, y, c);
}

bool inEllipse(int x, int y, int cx, int cy, int rx, int ry)
{
    long dx = x - cx, dy = y - cy;
    // The ellipse equation multiplied by rx² · ry², which avoids division. With radii 13 and 11
    // the limit is 20449: the offset (13, 0) gives exactly 20449 and is inside, (13, 1) gives
    // 20618 and is outside.
    return dx * dx * ry * ry + dy * dy * rx * rx <= static_cast<long>(rx) * rx * ry * ry;
}

// A filled ellipse with a one-pixel outline (the outline colour NONE: none).
void ellipse(uint8_t* p, int cx, int cy, int rx, int ry, uint8_t fill, uint8_t outline)
{
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
            if (inEllipse(x, y, cx, cy, rx, ry)) {
                // A pixel belongs to the outline when it is inside the ellipse but outside the one
                // whose radii are smaller by one.
                bool edge = outline != NONE && !inEllipse(x, y, cx, cy, rx - 1, ry - 1);
                set(p, x, y, edge ? outline : fill);
            }
}

// A speech balloon with its tail at the lower left and a dark-grey shadow.
void balloon(uint8_t* p)
{
    // The shadow has to be painted first: the balloon, shifted two pixels left and up, then covers
    // all but its lower right rim.
    ellipse(p, 17, 14, 13, 11, DARK_GREY, NONE);
    for (int i = 0; i < 6; i++)
        box(p, 8 - i, 24 + i, 11 - i, 24 + i, DARK_GREY);
    ellipse(p, 15, 12, 13, 11, WHITE, BLACK);
    // The tail is painted after the balloon so that its white replaces the black outline where the
    // two meet. Each row moves one pixel left: it starts at x = 6 to 9 in row 21 and ends at x = 1
    // to 4 in row 26, with a black pixel on either side.
    for (int i = 0; i < 6; i++) {
        box(p, 6 - i, 21 + i, 9 - i, 21 + i, WHITE);
        set(p, 6 - i - 1, 21 + i, BLACK);
        set(p, 9 - i + 1, 21 + i, BLACK);
    }
}

void glyph(uint8_t* p, int left, int top, const char* const rows[], int count, uint8_t c)
{
    // Characters other than 'X' leave the pixel as it was, so the balloon shows through. Each row
    // ends at its null character, and count must not exceed the number of rows.
    for (int y = 0; y < count; y++)
        for (int x = 0; rows[y][x]; x++)
            if (rows[y][x] == 'X')
                set(p, left + x, top + y, c);
}

// Inside the triangle of the exclamation icon, apex (16, top).
bool inTriangle(int x, int y, int top, int bottom, int halfBase)
{
    if (y < top || y > bottom)
        return false;
    // The half width grows linearly and is rounded down; bottom must differ from top. For top 1,
    // bottom 29 and half base 14, row 15 gives 14 * 14 / 28 = 7, so x runs from 9 to 23.
    int half = (y - top) * halfBase / (bottom - top);
    return x >= 16 - half && x <= 15 + half + 1;
}

void buildIconImages()
{
    for (auto& image : iconPixels)
        memset(image, NONE, sizeof image);
    // Application: a white window with a black frame and a black title band.
    uint8_t* app = iconPixels[0];
    // The white box leaves one black pixel at the left, right and bottom, and rows 3 to 7 at the
    // top as the title band.
    box(app, 2, 3, 29, 28, BLACK);
    box(app, 3, 8, 28, 27, WHITE);
    // Asterisk: a balloon with a blue "i".
    uint8_t* info = iconPixels[1];
    balloon(info);
    box(info, 14, 5, 16, 7, BLUE);
    box(info, 14, 10, 16, 18, BLUE);
    box(info, 13, 18, 17, 18, BLUE);
    // Exclamation: a yellow triangle with a black "!" and a shadow.
    uint8_t* warn = iconPixels[2];
    // The shadow is the same triangle tested two pixels further right and down. It is painted in a
    // pass of its own, since the triangle must lie over it.
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            if (inTriangle(x - 2, y - 2, 1, 29, 14))
                set(warn, x, y, DARK_GREY);
        }
    // The smaller inner triangle decides between fill and border. In row 15 the outer one covers x
    // = 9 to 23 and the inner one 11 to 21, which leaves two black pixels on each side.
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
            if (inTriangle(x, y, 1, 29, 14))
                set(warn, x, y, inTriangle(x, y, 3, 28, 12) ? YELLOW : BLACK);
    box(warn, 15, 10, 16, 21, BLACK);
    box(warn, 15, 24, 16, 25, BLACK);
    // Hand: a red disc with a white diagonal cross and a shadow.
    uint8_t* stop = iconPixels[3];
    ellipse(stop, 17, 17, 13, 13, DARK_GREY, NONE);
    ellipse(stop, 15, 15, 13, 13, RED, NONE);
    // Each step paints three adjacent pixels on both diagonals, so the cross has strokes three
    // pixels wide in rows 9 to 21.
    for (int i = -6; i <= 6; i++)
        for (int t = -1; t <= 1; t++) {
            set(stop, 15 + i + t, 15 + i, WHITE);
            set(stop, 15 + i + t, 15 - i, WHITE);
        }
    // Question: a balloon with a blue "?".
    uint8_t* ask = iconPixels[4];
    balloon(ask);
    static const char* const question[] = {
        ".XXXXX.", "XXX.XXX", "XX...XX", ".....XX", "....XXX", "...XXX.", "...XX..", "...XX..", ".......",
        "...XX..", "...XX..",
    };
    glyph(ask, 12, 6, question, 11, BLUE);
}

}   // namespace

void ZafIcon::buildSystemIcons()
{
    // Runs for each icon constructed, but the first entry tells whether the table stands. After
    // releaseSystemIcons it is null again, and the next icon constructed builds the table anew.
    if (systemIcons[0])
        return;
    buildIconImages();
    static const char* const names[5] = {"APPLICATION", "ASTERISK", "EXCLAMATION", "HAND", "QUESTION"};
    for (int i = 0; i < 5; i++) {
        ZafIconStruct record;
        record.width = record.height = SIZE;
        record.array = iconPixels[i];
        // The record only refers to iconPixels; without this flag, freeing the image would call
        // delete[] on a static array.
        record.staticArray = true;
        systemIcons[i] = new ZafIconData(record);
        systemIcons[i]->SetStringID(names[i]);
        systemIcons[i]->SetNumericID(static_cast<ZafNumberID>(i));
        // The table owns these objects. An icon that lets go of one must not delete it, and the
        // copy constructor shares it for the same reason.
        systemIcons[i]->SetDestroyable(false);
    }
    // SetSystemImage walks the table up to this null.
    systemIcons[5] = nullptr;
    // There is no reload callback: the table is filled on demand. Registering again after a
    // rebuild is harmless, because AddI18nCallback keeps one entry for the same pair of callbacks.
    AddI18nCallback(releaseSystemIcons, nullptr, classID);
}

void ZafIcon::releaseSystemIcons(bool)
{
    // Nulling each entry is what lets buildSystemIcons run again; the closing null entry passes
    // through delete without effect.
    for (ZafIconData*& icon : systemIcons) {
        delete icon;
        icon = nullptr;
    }
}

// ---- construction ----

ZafIcon::ZafIcon(int left, int top, ZafStringData* text, ZafIconData* icon, int type)
    : ZafButton(left, top, 0, 0, text, nullptr, ZAF_PLAIN_BUTTON)
{
    // The button starts with size 0 x 0 and no bitmap; the real size is worked out from image and
    // caption at ZAF_EVENT_PARENT_SIZED.
    depth = 0;
    selectOnDoubleClick = true;
    SetIconType(type);
    buildSystemIcons();
    if (icon)
        SetIconData(icon);
}

// iconData is deliberately not in the initialiser list: it starts null, so SetIconData registers
// this copy as an observer and releases nothing of the source's. Destroyable data is duplicated
// for the copy, other data such as the system icons is shared.
ZafIcon::ZafIcon(const ZafIcon& source) : ZafButton(source), iconType(source.iconType)
{
    buildSystemIcons();
    if (iconType == ZAF_ICON_MINIMIZED)
        MakeMinimized();
    if (source.iconData)
        SetIconData(source.iconData->Destroyable() ? static_cast<ZafIconData*>(source.iconData->Duplicate())
                                                   : source.iconData);
}

ZafIcon::~ZafIcon()
{
    // The data must stop notifying this icon before the icon is gone.
    LetGo(iconData, iconNotify);
}

void ZafIcon::MakeMinimized()
{
    // findMinimizedIcon looks the icon up by this number ID. With ownWindow false, the focus and
    // redisplay handling leave out the steps meant for a window of the icon's own, as screenID
    // will be the frame's handle.
    SetNumericID(minimizedID);
    SetStringID("ZAF_NUMID_MIN_ICON");
    decoration = true;
    ownWindow = false;
}

// ---- properties ----

void ZafIcon::iconNotify(ZafElement* observer, uint32_t)
{
    // Registered with this icon as the observer, which makes the cast valid.
    static_cast<ZafIcon*>(observer)->BitmapChanged();
}

ZafIconData* ZafIcon::SetIconData(ZafIconData* icon)
{
    // Setting the same object again must not let go of it, as that could delete it, nor register a
    // second time. The redraw below happens in either case. Null is allowed and leaves the icon
    // without an image.
    if (icon != iconData) {
        LetGo(iconData, iconNotify);
        iconData = icon;
        if (iconData)
            iconData->AddNotification(this, iconNotify, 3);
    }
    BitmapChanged();
    return iconData;
}

void ZafIcon::GiveFrameIcon()
{
    LParam native = 0;
    if (iconData) {
        ZafIconStruct& icon = iconData->Icon();
        // The native icon is made from the pixels on first need and kept in the data's record, so
        // later calls reuse it. Without icon data the handle sent is 0, which takes the icon away
        // from the frame.
        if (icon.array && !icon.icon && display)
            display->CreateIconHandle(icon);
        native = reinterpret_cast<LParam>(icon.icon);
    }
    sendMessage(screenID, WM_SETICON, ICON_BIG, native);
    sendMessage(screenID, WM_SETICON, ICON_SMALL, native);
}

ZafIconData* ZafIcon::SetSystemImage(ZafNumberID numberID)
{
    for (int i = 0; systemIcons[i]; i++)
        if (static_cast<int16_t>(systemIcons[i]->NumericID()) == static_cast<int16_t>(numberID))
            return SetIconData(systemIcons[i]);
    return iconData;
}

int ZafIcon::SetIconType(int type)
{
    // The type decides whether screenID is a window of the icon's own or the parent's frame, so it
    // is fixed as soon as there is a handle.
    if (screenID)
        return iconType;
    iconType = type;
    if (type == ZAF_ICON_MINIMIZED)
        MakeMinimized();
    return iconType;
}

bool ZafIcon::SetDecoration(bool flag)
{
    if (!parent)
        decoration = flag;
    return decoration;
}

bool ZafIcon::SetDisabled(bool flag)
{
    ZafWindowObject::SetDisabled(flag);
    // HandleEvent has no case for this event, so it goes to ZafWindowObject and not through the
    // parent as ZAF_EVENT_REDISPLAY does.
    HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY_DATA));
    return disabled;
}

int ZafIcon::SetBitmapData(ZafBitmapData*)
{
    // The button's bitmap stays null whatever is passed; the image of an icon comes from iconData
    // alone.
    ZafButton::SetBitmapData(nullptr);
    return 1;
}

char ZafIcon::SetHotKey(char, int)
{
    hotKeyChar = 0;
    hotKeyIndex = -1;
    return 0;
}

const ZafPaletteEntry* ZafIcon::DefaultPalette(int type, int state)
{
    if (const ZafPaletteEntry* own = LookupPalette(paletteMap, type, state))
        return own;
    return ZafButton::DefaultPalette(type, state);
}

void ZafIcon::BitmapChanged()
{
    // A minimized icon's frame must not keep the native icon of the data as
    // it was: that icon is destroyed with the data or its change.
    if (screenID && iconType == ZAF_ICON_MINIMIZED)
        GiveFrameIcon();
    else if (screenID && !decoration)
        HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
}

int ZafIcon::ApplyPalette(int, int)
{
    if (screenID) {
        // A palette can bring another font and so another caption size: measure first, then move
        // the window to the new region, then redraw.
        HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
        UpdatePosition();
        HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    }
    return 0;
}

int ZafIcon::RefreshListEntry()
{
    if (parent && parent->IsA(static_cast<ZafClassID>(1001)) && parent->NativeDraw())
        return ZafButton::RefreshListEntry();
    if (screenID && !decoration) {
        HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
        UpdatePosition();
        HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    }
    return 0;
}

// ---- size and drawing ----

void ZafIcon::LayOut(ZafRegion& region, ZafRegion& image, ZafRegion& text)
{
    text = TextExtent(Text());
    // Regions include their right and bottom edge, so -1 means an empty image, while an image 32
    // pixels wide runs from 0 to 31.
    image = ZafRegion{0, 0, -1, -1, ZAF_PIXEL};
    if (iconData)
        image = ZafRegion{0, 0, iconData->Icon().width - 1, iconData->Icon().height - 1, ZAF_PIXEL};
    layoutImageAndText(region, image, text, 4);
}

int ZafIcon::Draw(const ZafEvent&, int code)
{
    // The frame window shows this image; there is nothing to paint here, and BeginDraw must not
    // run on the frame's handle.
    if (iconType == ZAF_ICON_MINIMIZED)
        return code;
    ZafRegion region = BeginDraw();
    if (!display) {
        // Once BeginDraw has run, each way out has to pass through EndDraw.
        EndDraw();
        return code;
    }
    ZafRegion image, text;
    LayOut(region, image, text);
    display->SetPalette(MapPalette(ZAF_PM_TEXT, PaletteState()));
    bool full = code == ZAF_EVENT_REDISPLAY_REGION || code == ZAF_EVENT_REDISPLAY || code == ZAF_EVENT_REDISPLAY_DATA;
    // L_SELECT redraws only the caption, since the image looks the same selected or not. Focus
    // events skip this block and reach only the focus frame below.
    if (full || code == L_SELECT) {
        if (code != L_SELECT && iconData)
            display->DrawIcon(image.left, image.top, iconData->Icon());
        if (text.Width() > 0) {
            // DrawBackground gets a copy, and the palette is set again after it, so that the
            // caption does not depend on what that call changes.
            ZafRegion background = text;
            DrawBackground(background, code == L_SELECT ? ZAF_EVENT_REDISPLAY : code);
            display->SetPalette(MapPalette(ZAF_PM_TEXT, PaletteState()));
            DrawLabel(text, 2);
        }
    }
    if (text.Width() > 0) {
        // The focus frame lies one pixel outside the caption; an icon without a caption shows
        // none.
        ZafRegion around{text.left - 1, text.top - 1, text.right + 1, text.bottom + 1, text.coordinateKind};
        DrawFocus(around, code);
    }
    EndDraw();
    return code;
}

// ---- events ----

int ZafIcon::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_OS:
        return HandleOSMessage(event);
    case ZAF_EVENT_GAIN_FOCUS:
    case ZAF_EVENT_LOSE_FOCUS: {
        int answer = ZafWindowObject::HandleEvent(event);
        if (screenID && ownWindow)
            Draw(event, event.type);
        return answer;
    }
    case ZAF_EVENT_PARENT_SIZED: {
        ZafRegion image, text;
        // Only left and top are kept. The region is shrunk to width and height zero so that LayOut
        // derives the size from the content and not from the previous size.
        zafRegion.right = zafRegion.left - 1;
        zafRegion.bottom = zafRegion.top - 1;
        LayOut(zafRegion, image, text);
        return event.type;
    }
    case ZAF_EVENT_REDISPLAY_REGION:
    case ZAF_EVENT_REDISPLAY: {
        if (!screenID)
            return event.type;
        // If updates are off for the icon or for an ancestor, the request is dropped, not
        // postponed.
        for (ZafWindowObject* o = this; o; o = o->Parent())
            if (!o->UpdatesEnabled())
                return event.type;
        if (!parent)
            return ZafWindowObject::HandleEvent(event);
        // The icon's window is transparent: the parent draws the area again below it.
        ZafRegion area = zafRegion;
        // The event's region is relative to the icon, the parent needs its own coordinates: for an
        // icon at left 100, a region from 5 to 10 becomes 105 to 110.
        if (event.type == ZAF_EVENT_REDISPLAY_REGION)
            area = ZafRegion{zafRegion.left + event.region.left, zafRegion.top + event.region.top,
                             zafRegion.left + event.region.right, zafRegion.top + event.region.bottom, ZAF_PIXEL};
        ZafEvent redisplay(ZAF_EVENT_REDISPLAY_REGION);
        redisplay.region = {area.left, area.top, area.right, area.bottom, area.coordinateKind};
        int answer = parent->HandleEvent(redisplay);
        if (ownWindow)
            invalidateRect(screenID, nullptr, true);
        return answer;
    }
    case ZAF_EVENT_OS_CREATE: {
        // The record may hold only one of the two forms. Pixels are read from a given native icon,
        // or a native icon is made from given pixels, so that size and drawing have what they
        // need.
        if (iconData && display) {
            ZafIconStruct& icon = iconData->Icon();
            if (icon.icon && !icon.array)
                display->ReadIconHandle(icon);
            else if (icon.array && !icon.icon)
                display->CreateIconHandle(icon);
        }
        if (iconType != ZAF_ICON_MINIMIZED)
            return ZafWindowObject::HandleEvent(event);
        // A minimized icon creates no window but adopts the parent's frame handle; screenID must
        // be set before GiveFrameIcon sends its messages to it.
        if (parent) {
            screenID = parent->OSHandle(ZAF_OS_FRAME);
            GiveFrameIcon();
        }
        return event.type;
    }
    }
    return ZafWindowObject::HandleEvent(event);
}

int ZafIcon::HandleOSMessage(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    if (editMode && event.ClassifyEvent() == ZAF_EVENT_MOUSE)
        return ZafWindowObject::HandleOSMessage(event);
    switch (m.message) {
    case WM_LBUTTONDOWN: {
        int answer = ZafWindowObject::HandleOSMessage(event);
        // Focus is taken before the selection is dispatched, and not at all when the icon or
        // something above it is disabled or blocks focus.
        if (!IsDisabled(true) && !FocusBlockedInherited())
            SetFocus(true);
        if (selectOnDownClick)
            Dispatch(event, L_SELECT);
        return answer;
    }
    case WM_LBUTTONUP:
        // A release while something is being dragged ends the drag and must not count as a click.
        if (!selectOnDownClick && !(windowManager && windowManager->DragObject()))
            Dispatch(event, L_SELECT);
        return ZafWindowObject::HandleOSMessage(event);
    case WM_LBUTTONDBLCLK:
        // The window object's handling would dispatch the double click too: once is enough.
        if (!FocusBlockedInherited())
            callClassProc(event);
        // Windows reports the second press of a quick pair as a double click instead of a
        // button-down, so an icon that selects on the press has to dispatch that selection here.
        if (selectOnDoubleClick)
            Dispatch(event, L_DOUBLE_CLICK);
        else if (selectOnDownClick)
            Dispatch(event, L_SELECT);
        return 0;
    }
    return ZafWindowObject::HandleOSMessage(event);
}

void ZafIcon::CreateOSWindow()
{
    uint32_t style = WS_CHILD | WS_CLIPSIBLINGS;
    if (visible)
        style |= WS_VISIBLE;
    // WS_EX_TRANSPARENT lets what lies beneath show around image and caption; this is why a
    // redisplay has the parent paint the area first.
    screenID = createOSWindow(this, "ZafWindow", style, nullptr, nullptr, WS_EX_TRANSPARENT);
}

int ZafIcon::DragDropEvent(const ZafEvent& event)
{
    int code = event.type;
    if (code != ZAF_EVENT_DROP_DEFAULT && code != ZAF_EVENT_DROP_COPY && code != ZAF_EVENT_DROP_MOVE)
        return ZafWindowObject::DragDropEvent(event);
    ZafWindowObject* dragged = windowManager ? windowManager->DragObject() : nullptr;
    // Dropping an icon on itself is refused like a drop on a disabled icon or on one that accepts
    // none.
    if (IsDisabled(true) || !acceptDrop || dragged == this)
        return ZAF_EVENT_ERROR;
    if (!dragged || !dragged->IsA(classID))
        return ZafWindowObject::DragDropEvent(event);
    ZafIcon* source = static_cast<ZafIcon*>(dragged);
    // Both icons then follow the same data object; nothing is duplicated, and the source keeps its
    // image even for a move. A source without an image clears this one.
    if (source->iconData != iconData)
        SetIconData(source->iconData);
    TakeText(source);
    return code;
}

// ---- the finder ----

ZafIcon* ZafWindow::findMinimizedIcon() const
{
    ZafWindowObject* o = FindDecoration(ZafIcon::minimizedID);
    // The number ID alone does not prove the type, so the class is checked before the cast; the
    // answer is null when there is no such icon.
    return o && o->IsA(ZafIcon::classID) ? static_cast<ZafIcon*>(o) : nullptr;
}
