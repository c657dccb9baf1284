// text.cpp - the text field: its properties, the link to its string data
// and the edit control that shows it.
#include "regclean/framework/text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/application.h"
#include "regclean/framework/codeset.h"
#include "regclean/framework/display.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/draw.h"

// Ties a window to one string data and, with native draw, to a system edit control that shows it.
// A change of the string data reaches stringNotify and RefreshListEntry, which fill the control or
// redraw; fetchNativeText copies typed text the other way. Fetching happens on demand, in Text, on
// leaving the field and before the control is rebuilt, so in between the string data may lag
// behind the control. HandleEvent passes system messages on to HandleOSMessage, and Draw paints
// the text through drawWrapped when the framework draws.
ZAF_CLASS(ZafText, 15, ZafWindow)

const ZafPaletteStruct ZafText::paletteMap[] = {
    {ZAF_PM_BACKGROUND, 0, zafPaletteEntry(0, 0, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM, 0, 2, 1)},
    {0, 0, ZafPaletteEntry{}},
};

// Scroll-bar support objects a window may carry as decorations.
static const ZafNumberID HORIZONTAL_SCROLL_BAR = -6;
static const ZafNumberID VERTICAL_SCROLL_BAR = -7;

ZafText::ZafText(int left, int top, int width, int height, ZafStringData* data)
    : ZafWindow(left, top, width, height)
{
    bordered = true;
    SetDestroyOnClose(false);
    SetMovable(false);
    SetSizeable(false);
    SetCloseLocked(false);
    SetTemporary(false);
    SetAttachedData(data);
}

ZafText::ZafText(const ZafText& source)
    : ZafWindow(source), autoSelect(source.autoSelect), invalid(source.invalid), shownEmpty(source.shownEmpty),
      viewOnly(source.viewOnly), wordWrap(source.wordWrap), justification(source.justification)
{
    ZafStringData* data = source.stringData;
    // Destroyable data is duplicated so that each field has its own; other data is shared, and
    // both fields then follow it.
    if (data && data->Destroyable())
        data = static_cast<ZafStringData*>(data->Duplicate());
    SetAttachedData(data);
}

ZafText::~ZafText()
{
    ReleaseStringData(nullptr);
}

void ZafText::stringNotify(ZafElement* observer, uint32_t)
{
    static_cast<ZafText*>(observer)->RefreshListEntry();
}

void ZafText::ReleaseStringData(ZafStringData* keep)
{
    if (!stringData || stringData == keep)
        return;
    // The field leaves the observer table before Unused is asked, so that its own entry does not
    // keep the data in use. Data that others still use survives, as fields may share it.
    stringData->SubtractNotification(this, stringNotify);
    if (stringData->Unused())
        delete stringData;
    stringData = nullptr;
}

int ZafText::SetAttachedData(ZafData* data)
{
    // Null or data of another class is replaced with a fresh, empty string data. Attaching the
    // same object again adds no second notification entry.
    ZafStringData* next = data && data->IsA(ZafStringData::classID) ? static_cast<ZafStringData*>(data) : nullptr;
    if (!next)
        next = new ZafStringData;
    if (next != stringData) {
        ReleaseStringData(next);
        stringData = next;
        stringData->AddNotification(this, stringNotify, 3);
    }
    return RefreshListEntry();
}

const char* ZafText::Text()
{
    // Typed text is brought in first. The pointer returned belongs to the string data and may be
    // stale after its next change.
    fetchNativeText();
    return stringData ? stringData->Text() : nullptr;
}

int ZafText::SetText(const char* text)
{
    return stringData ? stringData->SetText(text) : 1;
}

void ZafText::fetchNativeText()
{
    if (!NativeControl() || !stringData)
        return;
    // With its notification on, the field would answer the copy by writing the text back into the
    // control, which resets the caret. The flags must be put back to 3 even when malloc fails, or
    // later changes would no longer reach the control.
    stringData->SetNotificationFlags(this, 0);
    int length = windowTextLength(screenID);
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (buffer) {
        windowText(screenID, buffer, length + 1);
        if (zafPlatform.codeSetConversion)
            stringData->SetOSText(buffer);
        else
            stringData->SetText(buffer);
        free(buffer);
    }
    stringData->SetNotificationFlags(this, 3);
}

int ZafText::RefreshListEntry()
{
    if (!stringData)
        return 0;
    // SetText notifies this field, so this method runs again inside the call; the test for a
    // non-empty text is what ends the recursion.
    if (shownEmpty && stringData->Text() && *stringData->Text())
        stringData->SetText("");
    if (!NativeControl()) {
        HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY_DATA));
        return 0;
    }
    char* converted = zafPlatform.codeSetConversion ? IsoToLocal(stringData->Text(), nullptr, 0, true) : nullptr;
    setWindowText(screenID, converted ? converted : stringData->Text());
    free(converted);
    return 0;
}

bool ZafText::SetShownEmpty(bool flag)
{
    if (flag == shownEmpty)
        return shownEmpty;
    // The text is emptied now, and while the flag is on RefreshListEntry empties whatever is set
    // later.
    if (flag && stringData)
        stringData->SetText("");
    return shownEmpty = flag;
}

int ZafText::SetCursorOffset(int offset)
{
    if (!screenID)
        return 8;
    sendMessage(screenID, EM_SETSEL, static_cast<WParam>(offset), offset);
    sendMessage(screenID, EM_SCROLLCARET, 0, 0);
    return 0;
}

int ZafText::SetCursorPosition(int column, int line)
{
    if (!screenID)
        return 8;
    int last = static_cast<int>(sendMessage(screenID, EM_GETLINECOUNT, 0, 0)) - 1;
    if (line > last)
        line = last;
    if (line < 0)
        line = 0;
    int first = static_cast<int>(sendMessage(screenID, EM_LINEINDEX, static_cast<WParam>(line), 0));
    int length = static_cast<int>(sendMessage(screenID, EM_LINELENGTH, static_cast<WParam>(first), 0));
    if (column > length)
        column = length;
    if (column < 0)
        column = 0;
    return SetCursorOffset(first + column);
}

bool ZafText::SetWordWrap(bool flag)
{
    if (!StoreFlag(wordWrap, flag) || !screenID)
        return wordWrap;
    // Wrapping is fixed when the edit control is created, so the control is destroyed and built
    // anew. Its text is fetched first, as the new one is filled from the string data.
    fetchNativeText();
    ZafWindowObject* holder = parent;
    WindowHandle parentHandle = holder ? holder->OSHandle() : nullptr;
    if (parentHandle) {
        updateWindow(parentHandle);
        sendMessage(parentHandle, WM_SETREDRAW, 0, 0);
    }
    HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROY));
    HandleEvent(ZafEvent(ZAF_EVENT_CREATE));
    bool enabled = true;
    // Redrawing comes back on only if no window up the chain has its updates disabled.
    for (ZafWindowObject* o = holder; o; o = o->Parent())
        enabled = enabled && o->UpdatesEnabled();
    if (parentHandle && enabled)
        sendMessage(parentHandle, WM_SETREDRAW, 1, 0);
    HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    return wordWrap;
}

const ZafPaletteEntry* ZafText::DefaultPalette(int type, int state)
{
    if (const ZafPaletteEntry* own = LookupPalette(paletteMap, type, state))
        return own;
    return ZafWindow::DefaultPalette(type, state);
}

void ZafText::MapSystemColors(ZafPaletteEntry& entry, int type, int state)
{
    if (type != ZAF_PM_BACKGROUND) {
        ZafWindowObject::MapSystemColors(entry, type, state);
        return;
    }
    zafSetSystemColor(entry.colorForeground, entry.rgbForeground, sysColor(COLOR_WINDOW));
    zafSetSystemColor(entry.colorBackground, entry.rgbBackground, sysColor(COLOR_WINDOW));
}

// ---- events ----

int ZafText::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_OS:
        return HandleOSMessage(event);
    case ZAF_EVENT_NON_CURRENT: {
        // The text needs a copy, as fetching may overwrite or free the buffer it lies in. The
        // field counts as changed when the two texts differ or just one of them is null.
        const char* before = stringData ? stringData->Text() : nullptr;
        char* copy = before ? strdup(before) : nullptr;
        fetchNativeText();
        const char* after = stringData ? stringData->Text() : nullptr;
        if ((copy && after && strcmp(copy, after) != 0) || (!copy) != (!after))
            SetChanged(true);
        free(copy);
        int answer = ZafWindowObject::HandleEvent(event);
        // Answers 0 and 12 both end the shown-empty state, so later texts are no longer wiped; 12
        // also marks the field invalid. Other answers leave both flags alone.
        if (answer == 0) {
            shownEmpty = false;
        } else if (answer == 12) {
            invalid = true;
            shownEmpty = false;
        }
        return answer;
    }
    case ZAF_EVENT_ADD_OBJECT:
    case ZAF_EVENT_SUBTRACT_OBJECT:
        return ZafWindow::HandleEvent(event);
    case ZAF_EVENT_GAIN_FOCUS:
        if (autoSelect && NativeControl()) {
            sendMessage(screenID, EM_SETSEL, 0, -1);
            sendMessage(screenID, EM_SCROLLCARET, 0, 0);
        }
        return ZafWindowObject::HandleEvent(event);
    case ZAF_EVENT_COPY:
        if (screenID)
            sendMessage(screenID, WM_COPY, 0, 0);
        return event.type;
    case ZAF_EVENT_PASTE:
        if (screenID)
            sendMessage(screenID, WM_PASTE, 0, 0);
        return event.type;
    case ZAF_EVENT_CUT:
        if (screenID)
            sendMessage(screenID, WM_CUT, 0, 0);
        return event.type;
    case ZAF_EVENT_LOSE_FOCUS:
        // Fetched before the base class runs, so that its handling finds the typed text.
        fetchNativeText();
        return ZafWindowObject::HandleEvent(event);
    }
    return ZafWindowObject::HandleEvent(event);
}

bool ZafText::EditingKey(unsigned vk)
{
    // Virtual key codes of digits and letters equal their ASCII digits and capitals. VK_SPACE to
    // VK_DOWN takes in the paging keys, end, home and the arrows.
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)
        || (vk >= VK_SPACE && vk <= VK_DOWN) || vk == VK_BACK;
}

int ZafText::HandleOSMessage(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    if (editMode && event.ClassifyEvent() == ZAF_EVENT_MOUSE)
        return ZafWindowObject::HandleEvent(event);
    switch (m.message) {
    case WM_PAINT:
    case WM_ERASEBKGND:
        if (nativeDraw)
            return static_cast<int>(callClassProc(event));
        return ZafWindowObject::HandleOSMessage(event);
    case WM_WINDOWPOSCHANGED:
        return ZafWindow::HandleOSMessage(event);
    case WM_KEYDOWN:
    case WM_KEYUP: {
        if (m.wParam == VK_TAB)
            return ZAF_EVENT_UNKNOWN;
        int answer = ZafWindowObject::HandleOSMessage(event);
        if (answer != ZAF_EVENT_UNKNOWN)
            return answer;
        SetChanged(true);
        unsigned vk = static_cast<unsigned>(m.wParam);
        unsigned character = mapVirtualKey(vk, 2);
        if ((character && std::isalnum(static_cast<int>(character))) || EditingKey(vk))
            return 0;
        return ZAF_EVENT_UNKNOWN;
    }
    case WM_CHAR:
        // Enter goes straight to the control's class procedure, where a multi-line edit breaks the
        // line; other characters go through the base class.
        if (m.wParam == '\r')
            return static_cast<int>(callClassProc(event));
        return ZafWindowObject::HandleOSMessage(event);
    case WM_PASTE:
        return ZafWindowObject::HandleOSMessage(event);
    }
    return ZafWindowObject::HandleOSMessage(event);
}

// ---- the control ----

void ZafText::CreateOSWindow()
{
    uint32_t style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;
    uint32_t exStyle = 0;
    if (IsDisabled(true) && !editMode)
        style |= WS_DISABLED;
    if (visible)
        style |= WS_VISIBLE;
    if (FindDecoration(HORIZONTAL_SCROLL_BAR))
        style |= WS_HSCROLL;
    if (FindDecoration(VERTICAL_SCROLL_BAR))
        style |= WS_VSCROLL;
    // Without native draw a framework window is made, and the edit styles, font and text limit
    // below do not apply.
    if (!nativeDraw) {
        screenID = createOSWindow(this, "ZafWindow", style, nullptr);
        return;
    }
    if (bordered) {
        if (zafPlatform.native3D)
            exStyle |= WS_EX_CLIENTEDGE;
        else
            style |= WS_BORDER;
    }
    // A multi-line edit control wraps its lines when ES_AUTOHSCROLL is absent.
    if (!wordWrap)
        style |= ES_AUTOHSCROLL;
    if (justification == 1)
        style |= ES_RIGHT;
    else if (justification == 2)
        style |= ES_CENTER;
    if (viewOnly)
        style |= ES_READONLY;
    screenID = createOSWindow(this, "EDIT", style, stringData ? stringData->Text() : "", nullptr, exStyle);
    if (!screenID)
        return;
    if (auto* gdi = dynamic_cast<ZafGdiDisplay*>(display)) {
        ZafPaletteEntry text = MapPalette(ZAF_PM_TEXT, PaletteState());
        sendMessage(screenID, WM_SETFONT, reinterpret_cast<WParam>(gdi->FontHandle(text.font)), 0);
    }
    int maxLength = stringData ? stringData->MaxLength() : -1;
    sendMessage(screenID, EM_LIMITTEXT, maxLength < 0 ? 0 : static_cast<WParam>(maxLength), 0);
    // Filling the control is not an edit by the user, so the changed flag is put back afterwards.
    // The refresh also replaces the text given at creation, which was not converted to the local
    // code set.
    bool wasChanged = changed;
    RefreshListEntry();
    changed = wasChanged;
}

// Draws text from the region's top left, a line at a time: a line ends at
// a line feed or after the last blank that fits the region's width (inside
// a word when none does); lines below the region are not drawn.
static void drawWrapped(ZafDisplay* display, const ZafRegion& region, const char* text)
{
    int width = region.right - region.left + 1;
    int y = region.top;
    const char* p = text ? text : "";
    while (*p && y <= region.bottom) {
        size_t paragraph = strcspn(p, "\n");
        size_t n = 0, cut = 0;
        // With room for 8 characters, "hello world" stops n at 8 with cut at 6, just after the
        // blank, so "hello " is drawn and "world" starts the next line.
        while (n < paragraph && display->TextSize(p, static_cast<int>(n + 1)).Width() <= width)
            if (p[n++] == ' ')
                cut = n;
        // The last case takes one character even when none fits, so that the loop moves on in a
        // very narrow region.
        size_t length = n == paragraph ? n : cut ? cut : n ? n : 1;
        // An empty line is measured as a blank, so that it still takes up height.
        int height = display->TextSize(length ? p : " ", length ? static_cast<int>(length) : 1).Height();
        if (length)
            display->DrawText(region.left, y, p, static_cast<int>(length), -1, false);
        y += height;
        p += length;
        // The line feed is passed only when the line reached it. Blanks are skipped only after a
        // wrap, so the indentation of a new paragraph stays.
        if (*p == '\n' && length == paragraph)
            p++;
        while (*p == ' ' && length != paragraph)
            p++;
    }
}

int ZafText::Draw(const ZafEvent& event, int code)
{
    ZafRegion region = BeginDraw();
    if (bordered)
        DrawBorder(region, code);
    // For new data the background is painted as for a full redisplay, so that the old text does
    // not remain under the new.
    DrawBackground(region, code == ZAF_EVENT_REDISPLAY_DATA ? ZAF_EVENT_REDISPLAY : code);
    if (display && stringData
        && (code == ZAF_EVENT_REDISPLAY_REGION || code == ZAF_EVENT_REDISPLAY || code == ZAF_EVENT_REDISPLAY_DATA)) {
        display->SetPalette(MapPalette(ZAF_PM_TEXT, PaletteState()));
        char* converted = zafPlatform.codeSetConversion ? IsoToLocal(stringData->Text(), nullptr, 0, true) : nullptr;
        drawWrapped(display, ZafRegion{region.left + 1, region.top + 1, region.right, region.bottom, region.coordinateKind},
                    converted ? converted : stringData->Text());
        free(converted);
    }
    EndDraw();
    return code;
}
