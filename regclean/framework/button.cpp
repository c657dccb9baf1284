// button.cpp - the button's generic half: construction and copies, the
// followed text and image, the property setters, selection and the value
// it sends, the layout of image and text with auto sizing, drag and drop,
// palettes, and the shared images of check boxes and radio buttons.
#include "regclean/framework/button.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "regclean/framework/codeset.h"
#include "regclean/framework/display.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"

ZAF_CLASS(ZafButton, 2, ZafWindowObject)
unsigned ZafButton::repeatFirstDelay = 250;
unsigned ZafButton::repeatDelay = 50;
// The slots stay null until buildImages fills them. Slot 0 stands for the whole set: when it is
// null, the next button constructed builds all the images again.
ZafBitmapData* ZafButton::buttonImages[IMAGE_COUNT] = {};

// Colours left to the system are filled by MapSystemColors.
const ZafPaletteStruct ZafButton::paletteMap[] = {
    {ZAF_PM_TEXT, 0, zafPaletteEntry(ZAF_INHERIT, ZAF_INHERIT, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM, ZAF_COLOR_INHERIT,
                                     ZAF_COLOR_INHERIT, ZAF_INHERIT)},
    {ZAF_PM_BACKGROUND, 0, zafPaletteEntry(ZAF_INHERIT, ZAF_INHERIT, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM,
                                           ZAF_COLOR_INHERIT, ZAF_COLOR_INHERIT, ZAF_INHERIT)},
    {ZAF_PM_FOCUS, 0, zafPaletteEntry(ZAF_INHERIT, ZAF_INHERIT, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM, ZAF_COLOR_INHERIT,
                                      ZAF_COLOR_INHERIT, ZAF_INHERIT)},
    {0, 0, ZafPaletteEntry{}},
};

// ---- the shared images ----

namespace {

// Colour indexes of the images: black, light grey, dark grey, white, none.
uint8_t pixelOf(char c)
{
    // The '.' cells that radioCell answers outside the circle take the default branch, so the
    // corners of a radio button come out transparent.
    switch (c) {
    case 'K': return 0;
    case 'L': return 7;
    case 'D': return 8;
    case 'W': return 15;
    default: return ZAF_TRANSPARENT_PIXEL;
    }
}

// The check box: a sunken square; '*' is the interior, 'x' the check mark.
const char* const checkBox[13] = {
    "DDDDDDDDDDDDW",
    "DKKKKKKKKKKLW",
    "DK*********LW",
    "DK*******x*LW",
    "DK******xx*LW",
    "DK*x***xxx*LW",
    "DK*xx*xxx**LW",
    "DK*xxxxx***LW",
    "DK**xxx****LW",
    "DK***x*****LW",
    "DK*********LW",
    "DLLLLLLLLLLLW",
    "WWWWWWWWWWWWW",
};

// The radio button: a circle 13 pixels across with the same sunken edge
// (dark grey and black above and left, white and light grey below and
// right); '*' the interior, 'x' the dot, 5 pixels across.
char radioCell(int x, int y)
{
    // The squared distance from the centre cell 6,6 picks the ring. Along the middle row, x = 0
    // gives 36 (outer edge), x = 1 gives 25 (inner edge), x = 2 gives 16 (interior) and x = 4
    // gives 4 (dot); the corner 0,0 gives 72 and lies outside.
    int dx = x - 6, dy = y - 6, d2 = dx * dx + dy * dy;
    // Cells exactly on the dividing diagonal are split by height: 10,2 counts as upper left and is
    // dark, while 2,10 counts as lower right and is white.
    bool upperLeft = dx + dy < 0 || (dx + dy == 0 && dy < 0);
    if (d2 > 40)
        return '.';
    if (d2 > 26)
        return upperLeft ? 'D' : 'W';
    if (d2 > 16)
        return upperLeft ? 'K' : 'L';
    return d2 <= 5 ? 'x' : '*';
}

// The pixels have static storage, so they outlast the bitmap objects that releaseImages deletes; a
// later buildImages writes them afresh.
uint8_t imagePixels[ZafButton::IMAGE_COUNT][13 * 13];

void fillImage(uint8_t* out, bool radio, bool marked, bool down)
{
    for (int y = 0; y < 13; y++)
        for (int x = 0; x < 13; x++) {
            char c = radio ? radioCell(x, y) : checkBox[y][x];
            // The order of the two replacements matters: an unmarked 'x' first turns into '*' and
            // only then, with the rest of the interior, into white or, when down, light grey.
            if (c == 'x')
                c = marked ? 'K' : '*';
            if (c == '*')
                c = down ? 'L' : 'W';
            out[y * 13 + x] = pixelOf(c);
        }
}

}   // namespace

// Each constructor that does the work calls this, and all calls but the first return at once until
// releaseImages has emptied the slots.
void ZafButton::buildImages()
{
    if (buttonImages[0])
        return;
    for (int i = 0; i < IMAGE_COUNT; i++) {
        bool radio = i == RADIO_EMPTY || i == RADIO_MARKED || i == RADIO_EMPTY_DOWN || i == RADIO_MARKED_DOWN;
        bool marked = i == CHECK_MARKED || i == RADIO_MARKED || i == CHECK_MARKED_DOWN || i == RADIO_MARKED_DOWN;
        // The comparison relies on the order of the enum: the four "down" images must stay
        // together behind the four others.
        fillImage(imagePixels[i], radio, marked, i >= CHECK_EMPTY_DOWN);
        ZafBitmapStruct record;
        record.width = record.height = 13;
        record.array = imagePixels[i];
        record.staticArray = true;
        buttonImages[i] = new ZafBitmapData(record);
        // A button that follows a shared image must not delete it when it lets go, since the other
        // buttons use the same object.
        buttonImages[i]->SetDestroyable(false);
    }
    AddI18nCallback(releaseImages, nullptr, classID);
}

void ZafButton::releaseImages(bool)
{
    // The loop variable is a reference so that the array's own slots become null; a copy would
    // leave dangling pointers and keep buildImages from starting again.
    for (ZafBitmapData*& image : buttonImages) {
        delete image;
        image = nullptr;
    }
}

// ---- construction ----

ZafButton::ZafButton(int left, int top, int width, int height, const char* text, ZafBitmapData* image, int type)
    : ZafButton(left, top, width, height, text ? new ZafStringData(text) : nullptr, image, type)
{
}

ZafButton::ZafButton(int left, int top, int width, int height, ZafStringData* text, ZafBitmapData* image, int type)
    : ZafWindowObject(left, top, width, height), depth(type == ZAF_PLAIN_BUTTON ? 0 : 2), buttonType(type),
      requestedRegion(zafRegion)
{
    // The virtual setters called from here run in this class's version, even when a derived class
    // is being constructed. A null text needs no test, because it equals the initial stringData
    // and SetAttachedData returns at once.
    buildImages();
    SetAttachedData(text);
    if (image)
        SetBitmapData(image);
}

ZafButton::ZafButton(const ZafButton& source)
    : ZafWindowObject(source), value(source.value), messageText(source.messageText ? strdup(source.messageText) : nullptr),
      depth(source.depth), allowDefault(source.allowDefault), allowToggling(source.allowToggling),
      autoRepeat(source.autoRepeat), autoSize(source.autoSize), buttonType(source.buttonType), depressed(false),
      hotKeyChar(source.hotKeyChar), hotKeyIndex(source.hotKeyIndex), selectOnDoubleClick(source.selectOnDoubleClick),
      selectOnDownClick(source.selectOnDownClick), horizontalAlign(source.horizontalAlign),
      verticalAlign(source.verticalAlign), requestedRegion(source.requestedRegion)
{
    // Both data pointers are still null here, as the initialiser list leaves them out, so the
    // setters below have nothing to release.
    buildImages();
    memcpy(bitmapName, source.bitmapName, sizeof bitmapName);
    // Destroyable data is duplicated, so that source and copy change independently; data that is
    // not destroyable is shared and followed by both. A text without "&" leaves the copied hot key
    // in place.
    if (source.stringData)
        SetAttachedData(source.stringData->Destroyable() ? source.stringData->Duplicate() : source.stringData);
    if (source.bitmapData)
        SetBitmapData(source.bitmapData->Destroyable() ? static_cast<ZafBitmapData*>(source.bitmapData->Duplicate())
                                                       : source.bitmapData);
}

ZafButton::~ZafButton()
{
    // The timer and the followed data go first: a data object that outlives the button must no
    // longer hold it as an observer.
    DeleteAutoRepeatTimer();
    ReleaseStringData();
    ReleaseBitmapData();
    free(messageText);
}

// ---- followed data ----

// A text with a hot key marks it with "&" before its character ("&&" for an
// ampersand itself). The button keeps the text without the marks and the
// character and its index as its hot key; false when the text has no mark.
bool ZafButton::takeHotKey()
{
    const char* text = stringData ? stringData->Text() : nullptr;
    if (!text || !strchr(text, '&'))
        return false;
    // The result is built apart because text belongs to the data object that SetText changes
    // below. With "Sa&ve && e&xit" the loop yields "Save & exit", key 'v' and index 2: the first
    // mark wins, later marks are dropped, and a lone "&" at the very end is kept as a character.
    std::string plain;
    char key = 0;
    int index = -1;
    for (const char* p = text; *p; p++) {
        if (*p == '&' && p[1] != '\0') {
            p++;
            if (*p != '&' && index < 0) {
                key = *p;
                // The index counts bytes in the text without marks, which is the text that gets
                // drawn.
                index = static_cast<int>(plain.size());
            }
        }
        plain += *p;
    }
    // The text set here holds no marks, though it may hold an "&" of its own.
    strippingHotKey = true;
    stringData->SetText(plain.c_str());
    strippingHotKey = false;
    if (index >= 0)
        SetHotKey(key, index);
    return true;
}

void ZafButton::stringNotify(ZafElement* observer, uint32_t)
{
    auto* button = static_cast<ZafButton*>(observer);
    // Taking the marks out changes the text again, which notifies once more.
    if (button->strippingHotKey || !button->takeHotKey())
        button->RefreshListEntry();
}

void ZafButton::bitmapNotify(ZafElement* observer, uint32_t)
{
    static_cast<ZafButton*>(observer)->BitmapChanged();
}

void ZafButton::ReleaseStringData()
{
    LetGo(stringData, stringNotify);
}

void ZafButton::ReleaseBitmapData()
{
    LetGo(bitmapData, bitmapNotify);
}

int ZafButton::SetAttachedData(ZafData* data)
{
    // Setting the same object again must do nothing: releasing it first could delete the very
    // object about to be followed.
    if (data == stringData)
        return 0;
    ReleaseStringData();
    // Data of another class is not followed; the button then has no text.
    stringData = data && data->IsA(ZafStringData::classID) ? static_cast<ZafStringData*>(data) : nullptr;
    if (stringData) {
        // The marks are taken out before the button starts to follow the text, so this change does
        // not notify the button itself.
        takeHotKey();
        stringData->AddNotification(this, stringNotify, 3);
    }
    return 0;
}

int ZafButton::SetText(const char* text)
{
    // A text already followed is changed in place, and its notification refreshes the entry. A new
    // object is attached without one, hence the explicit refresh below.
    if (stringData)
        return stringData->SetText(text);
    SetAttachedData(new ZafStringData(text));
    RefreshListEntry();
    return 0;
}

void ZafButton::ClearText()
{
    // The data object itself is let go, so Text() answers null afterwards, not an empty string.
    ReleaseStringData();
    if (screenID)
        HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY_DATA));
}

int ZafButton::SetBitmapData(ZafBitmapData* image)
{
    if (image == bitmapData)
        return 0;
    LetGo(bitmapData, bitmapNotify);
    bitmapData = image;
    if (bitmapData)
        bitmapData->AddNotification(this, bitmapNotify, 3);
    // Attaching an image sends no notification to the button, so a button on screen is told here.
    // Null is a valid image and leaves the button without one.
    if (screenID)
        BitmapChanged();
    return 0;
}

void ZafButton::ClearBitmap()
{
    if (bitmapData)
        SetBitmapData(nullptr);
}

int ZafButton::SetBitmapName(const char* name)
{
    if (!name)
        name = "";
    if (strcmp(name, bitmapName) == 0)
        return 0;
    char previous[sizeof bitmapName];
    memcpy(previous, bitmapName, sizeof previous);
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand;
    // at most 127 characters are kept.
    strncpy(bitmapName, name, sizeof bitmapName - 1);
    bitmapName[sizeof bitmapName - 1] = '\0';
    // The loaders take no argument, so the new name must be stored before they run. The file is
    // tried only when the resource fails, and when both fail the old name is put back.
    if (LoadBitmapResource() || LoadBitmapFile())
        return 0;
    memcpy(bitmapName, previous, sizeof bitmapName);
    return -1;
}

// ---- properties ----

ZafRegion ZafButton::SetRegion(const ZafRegion& region)
{
    // Region() answers this copy, so the program reads back what it set even after SizeToContents
    // has changed zafRegion.
    requestedRegion = region;
    return ZafWindowObject::SetRegion(region);
}

void ZafButton::ConvertCoordinates(int kind)
{
    // Both regions must be converted together, or the requested one would stay in the old units.
    ConvertRegion(requestedRegion, kind);
    ZafWindowObject::ConvertCoordinates(kind);
}

int ZafButton::SetCoordinateKind(int kind)
{
    int answer = ZafWindowObject::SetCoordinateKind(kind);
    // Without a window the requested region only takes the new kind; its numbers stay as they are.
    if (!screenID)
        requestedRegion.coordinateKind = kind;
    return answer;
}

bool ZafButton::SetUseParentPalette(bool flag)
{
    // Push and flat buttons keep their own palette whatever the caller asks for.
    if (Pushable())
        return useParentPalette = false;
    return ZafWindowObject::SetUseParentPalette(flag);
}

int ZafButton::SetButtonType(int type)
{
    if (screenID)
        return buttonType;
    buttonType = type;
    // The type overwrites the depth, so a depth of the program's own has to be set after the type.
    depth = type == ZAF_PUSH_BUTTON || type == ZAF_FLAT_BUTTON ? 2 : 0;
    return buttonType;
}

char ZafButton::SetHotKey(char character, int index)
{
    if (screenID)
        return hotKeyChar;
    // The value must be unsigned for the range tests, since a plain char above 0x7F may be
    // negative. Letters are stored in upper case by Latin-1 rules: 'v' becomes 'V' and 0xE9
    // becomes 0xC9, while the division sign 0xF7 is left alone.
    unsigned char c = static_cast<unsigned char>(character);
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        c = static_cast<unsigned char>(c - 32);
    hotKeyChar = static_cast<char>(c);
    hotKeyIndex = index;
    return hotKeyChar;
}

const char* ZafButton::SetMessageText(const char* text)
{
    return messageText = zafReplaceString(messageText, text);
}

bool ZafButton::SetSendValueOnSelect(bool flag)
{
    // No separate flag exists: the dispatch pointer is the setting, and SendValueOnSelect compares
    // it. Turning the setting off puts the plain user function back.
    if (!screenID)
        userDispatch = flag ? static_cast<ZafUserDispatch>(&ZafButton::sendValue) : &ZafWindowObject::callUserFunction;
    return SendValueOnSelect();
}

// ---- selection ----

int ZafButton::SelectStep(const ZafEvent& event, int code)
{
    // In a parent window with selection type 0, a selected button is not switched off by selecting
    // it again. Toggling comes before the dispatch, so the user function sees the new state.
    bool single = parent && parent->IsA(ZafWindow::classID) && static_cast<ZafWindow*>(parent)->SelectionType() == 0;
    if (allowToggling && (!selected || !single))
        SetSelected(!selected);
    return Dispatch(event, code);
}

int ZafButton::Dispatch(const ZafEvent& event, int code)
{
    return (this->*userDispatch)(event, code);
}

int ZafButton::sendValue(const ZafEvent& event, int code)
{
    // The user function runs before the value is queued, and its answer is returned whether or not
    // an event is sent.
    int answer = callUserFunction(event, code);
    bool sends = code == L_DOUBLE_CLICK || (code == L_SELECT && !selectOnDoubleClick);
    // A value of 0 is no event: such a button sends nothing.
    if (sends && value && eventManager) {
        ZafEvent sent(value);
        // The event carries its own copy of the text, so a later SetMessageText cannot change it.
        // The copy is freed here only when the queue refuses the event.
        sent.text = messageText ? strdup(messageText) : nullptr;
        sent.windowObject = this;
        sent.object = this;
        if (!eventManager->PutEvent(sent, ZAF_QUEUE_END))
            free(sent.text);
    }
    return answer;
}

bool ZafButton::SetSelected(bool flag)
{
    ZafWindowObject::SetSelected(flag);
    if (!screenID || !ownWindow)
        return selected;
    // Check boxes and radio buttons pass the state to the control and are drawn here unless it
    // draws itself. A toggling button of another type shows selection by staying pressed, and is
    // redrawn only when that look changes.
    if (Marked()) {
        sendMessage(screenID, BM_SETCHECK, selected ? BST_CHECKED : BST_UNCHECKED, 0);
        if (!(nativeDraw && QualifiesForNativeDraw()))
            Draw(ZafEvent(L_SELECT), L_SELECT);
    } else if (allowToggling && selected != depressed) {
        depressed = selected;
        Draw(ZafEvent(L_SELECT), L_SELECT);
    }
    return selected;
}

bool ZafButton::SetDepressed(bool flag)
{
    depressed = flag;
    // A selected button keeps its look: the flag is stored but nothing is redrawn.
    if (!screenID || selected)
        return depressed;
    // The control draws itself; every other button is drawn here.
    if (nativeDraw && QualifiesForNativeDraw())
        HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    else
        Draw(ZafEvent(ZAF_EVENT_REDISPLAY), ZAF_EVENT_REDISPLAY);
    return depressed;
}

// ---- layout ----

ZafRegion ZafButton::layoutImageAndText(ZafRegion& region, ZafRegion& image, ZafRegion& text, int gap) const
{
    // Only the sizes of image and text count; their positions are ignored and overwritten at the
    // end. Negative sizes count as 0, and the gap is dropped unless both parts are there.
    int iw = std::max(0, image.Width()), ih = std::max(0, image.Height());
    int tw = std::max(0, text.Width()), th = std::max(0, text.Height());
    if (iw == 0 || tw == 0)
        gap = 0;
    bool stacked = horizontalAlign == 2;
    int bw = stacked ? std::max(iw, tw) : iw + tw + gap;
    int bh = stacked ? ih + th + gap : std::max(ih, th);
    if (region.right == region.left - 1)
        region.right = region.left + bw - 1;
    if (region.bottom == region.top - 1)
        region.bottom = region.top + bh - 1;
    // Alignment 0 is top, 1 is bottom, anything else centres; a block higher than the region then
    // sticks out on both sides. Stacked, a 16 x 16 image and a 40 x 13 text with gap 4 make a
    // block 40 x 33; in a region 100 x 50 from 0,0 the image starts at 42,8 and the text at 30,28.
    int top = region.top + (verticalAlign == 0 ? 0 : verticalAlign == 1 ? region.Height() - bh : (region.Height() - bh) / 2);
    int ix, iy, tx, ty;
    if (stacked) {
        ix = region.left + (region.Width() - iw) / 2;
        tx = region.left + (region.Width() - tw) / 2;
        ty = verticalAlign == 1 ? top : top + ih + gap;
        // Bottom alignment also swaps the order: the text stands above the image.
        iy = verticalAlign == 1 ? top + th + gap : top;
    } else {
        iy = top + (bh - ih) / 2;
        ty = top + (bh - th) / 2;
        // With 0 the image is at the left edge and the text follows; otherwise the block ends at
        // the right edge with the image last. For the sizes above, the text starts at 20 in the
        // first case; in the second it starts at 40 and the image at 84.
        if (horizontalAlign == 0) {
            ix = region.left;
            tx = ix + iw + gap;
        } else {
            tx = region.right - bw + 1;
            ix = tx + tw + gap;
        }
    }
    image = ZafRegion{ix, iy, ix + iw - 1, iy + ih - 1, region.coordinateKind};
    text = ZafRegion{tx, ty, tx + tw - 1, ty + th - 1, region.coordinateKind};
    // Starting from 1,1 makes right and bottom equal to width and height, which SizeToContents
    // uses when it reads bottom as the height.
    return ZafRegion{1, 1, bw, bh, region.coordinateKind};
}

ZafRegion ZafButton::TextExtent(const char* text)
{
    ZafRegion none{0, 0, -1, -1, ZAF_PIXEL};
    if (!text || !*text || !display)
        return none;
    display->BeginDraw(nullptr, nullptr, 0, 0);
    display->SetFont(MapPalette(ZAF_PM_TEXT, PaletteState()).font);
    ZafRegion size = display->TextSize(text);
    display->EndDraw();
    // Edges are inclusive, so a text 40 wide gets the right edge 39, and the empty answer above
    // ends at -1.
    return ZafRegion{0, 0, size.right - 1, size.bottom - 1, ZAF_PIXEL};
}

void ZafButton::SizeToContents()
{
    ZafRegion text = TextExtent(Text());
    ZafRegion image{0, 0, -1, -1, ZAF_PIXEL};
    if (Marked())
        image = ZafRegion{0, 0, 12, 12, ZAF_PIXEL};
    else if (bitmapData)
        image = ZafRegion{0, 0, bitmapData->Bitmap().width - 1, bitmapData->Bitmap().height - 1, ZAF_PIXEL};
    // An empty block takes the size of its contents in layoutImageAndText, so only the height it
    // answers matters here. The width of zafRegion is never changed.
    ZafRegion block{0, 0, -1, -1, zafRegion.coordinateKind};
    int h = layoutImageAndText(block, image, text, 4).bottom;
    if (Marked()) {
        // The block is centred on the old middle: with top 10, bottom 39 and a height of 13, the
        // region becomes 19 to 31.
        zafRegion.top += zafRegion.Height() / 2 - h / 2;
        zafRegion.bottom = zafRegion.top + h - 1;
    } else if (bitmapData) {
        // The bottom edge stays and the top moves. A 16 pixel image without text on a push button
        // of depth 2 gives 16 + 6 + 4 = 26.
        int height = h + 6 + (Pushable() ? 2 * depth : 0);
        zafRegion.top = zafRegion.bottom - height + 1;
    } else {
        // A button with text alone is 23 pixels high, whatever its font.
        zafRegion.top = zafRegion.bottom - 22;
    }
}

// ---- drag and drop ----

int ZafButton::DragDropEvent(const ZafEvent& event)
{
    ZafWindowObject* dragged = windowManager ? windowManager->DragObject() : nullptr;
    int code = event.type;
    // A default drop is first resolved to a move or a copy, and the drop is refused when that
    // fails.
    if (code == ZAF_EVENT_DROP_DEFAULT && (code = zafDefaultDrop(dragged)) == ZAF_EVENT_ERROR)
        return ZAF_EVENT_ERROR;
    if (code != ZAF_EVENT_DROP_MOVE && code != ZAF_EVENT_DROP_COPY)
        return ZafWindowObject::DragDropEvent(event);
    if (IsDisabled(true) || !acceptDrop || dragged == this)
        return ZAF_EVENT_ERROR;
    // The base class gets a copy of the event with the resolved type, since the original may still
    // say "default".
    ZafEvent mapped = event;
    mapped.type = code;
    if (!dragged || !dragged->IsA(classID))
        return ZafWindowObject::DragDropEvent(mapped);
    ZafButton* source = static_cast<ZafButton*>(dragged);
    // The image is shared, not copied: both buttons then follow one object. A source without an
    // image clears this button's, and marked buttons on either side leave images alone.
    if (source->bitmapData != bitmapData && !Marked() && !source->Marked())
        SetBitmapData(source->bitmapData);
    TakeText(source);
    return code;
}

void ZafButton::TakeText(ZafWindowObject* source)
{
    const char* theirs = source->Text();
    const char* ours = Text();
    if ((theirs || ours) && (!theirs || !ours || strcmp(theirs, ours) != 0)) {
        // The copy keeps the text valid while SetText changes data and notifies observers. A
        // source without text gives an empty string.
        char* copy = theirs ? strdup(theirs) : nullptr;
        SetText(copy ? copy : "");
        free(copy);
    }
}

// ---- palettes ----

const ZafPaletteEntry* ZafButton::DefaultPalette(int type, int state)
{
    if (const ZafPaletteEntry* own = LookupPalette(paletteMap, type, state))
        return own;
    return ZafWindowObject::DefaultPalette(type, state);
}

void ZafButton::MapSystemColors(ZafPaletteEntry& e, int type, int state)
{
    auto set = zafSetSystemColor;
    bool disabledState = (state & ZAF_PM_DISABLED) != 0;
    switch (type) {
    case ZAF_PM_TEXT:
        set(e.colorForeground, e.rgbForeground, sysColor(disabledState ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
        set(e.colorBackground, e.rgbBackground, sysColor(disabledState ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
        return;
    case ZAF_PM_BACKGROUND:
        // A check box or radio button takes over its parent's background, so that it blends into
        // the surface around it.
        if (Marked() && parent) {
            ZafPaletteEntry p = parent->MapPalette(ZAF_PM_BACKGROUND, parent->PaletteState());
            set(e.colorForeground, e.rgbForeground, zafPaletteColor(p, true));
            set(e.colorBackground, e.rgbBackground, zafPaletteColor(p, false));
        } else {
            set(e.colorForeground, e.rgbForeground, sysColor(COLOR_BTNFACE));
            set(e.colorBackground, e.rgbBackground, sysColor(COLOR_BTNFACE));
        }
        return;
    case ZAF_PM_FOCUS:
        set(e.colorForeground, e.rgbForeground, sysColor(COLOR_BTNFACE));
        // Only the foreground is chosen here; the base class handles the rest of the entry.
        break;
    case ZAF_PM_LIGHT_SHADOW:
    case ZAF_PM_DARK_SHADOW:
        // Shadows differ from the base class only while the button is both focused and pressed.
        if (focus && depressed) {
            set(e.colorForeground, e.rgbForeground, sysColor(COLOR_BTNSHADOW));
            set(e.colorBackground, e.rgbBackground, sysColor(COLOR_BTNFACE));
            return;
        }
        break;
    }
    ZafWindowObject::MapSystemColors(e, type, state);
}
