// button_os.cpp - the button on the window system: its "BUTTON" control
// (drawn by the control, or owner-drawn here), the events and messages it
// answers, the default-button look, auto-repeat, drawing of each type, and
// the loading of its image from a ".bmp" file.
#include <cstdlib>
#include <cstring>

#include "regclean/framework/application.h"
#include "regclean/framework/bmpfile.h"
#include "regclean/framework/button.h"
#include "regclean/framework/codeset.h"
#include "regclean/framework/display.h"
#include "regclean/framework/files.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"

namespace {

// The window timer of auto-repeat.
constexpr uintptr_t REPEAT_TIMER = 0x5A01;

// A negative by enlarges the region: -5 moves left and top 5 lower and right and bottom 5 higher,
// which ZAF_EVENT_PARENT_SIZED relies on in edit mode.
void shrink(ZafRegion& r, int by)
{
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

bool redisplayCode(int code)
{
    return code == ZAF_EVENT_REDISPLAY_REGION || code == ZAF_EVENT_REDISPLAY || code == ZAF_EVENT_REDISPLAY_DATA;
}

// Tells whether the pointer position packed in a mouse message lies in the client area; the right
// and bottom edges count as outside.
bool inside(WindowHandle window, LParam lParam)
{
    // The coordinates are signed 16-bit halves, because a window holding the capture also hears of
    // positions left of or above itself. With lParam 0x0005FFFF, x is -1 and y is 5; read as
    // unsigned, x would be 65535.
    int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    OSRect r = clientRect(window);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}   // namespace

// ---- the native look ----

bool ZafButton::QualifiesForNativeDraw() const
{
    // The answer depends on fields that can change after the window exists, so callers ask again
    // each time instead of keeping it.
    if (editMode || buttonType == ZAF_PLAIN_BUTTON)
        return false;
    if (Marked())
        return horizontalAlign == 0 && verticalAlign == 2;
    // The control is trusted with a push button only when it needs no picture, no palette of its
    // own and no state that stays down; otherwise DrawFace and DrawPress paint it.
    return horizontalAlign == 2 && verticalAlign == 2 && !allowToggling && !bitmapData && !paletteData;
}

// Decides the default look afresh from the focus and the root window, keeping no state. A focused
// button has it at once; any other must be the answer to both defaultButton queries.
bool ZafButton::DefaultLook()
{
    if (focus)
        return true;
    ZafWindowObject* root = RootWindow();
    if (!root || !root->IsA(ZafWindow::classID))
        return false;
    ZafWindow* window = static_cast<ZafWindow*>(root);
    return window->defaultButton(true) == this && window->defaultButton(false) == this;
}

// Builds the style from the current fields, creates the control, then sends it what a style cannot
// carry: font, text and check state. These steps need screenID, so they come after creation and
// are skipped when it fails.
void ZafButton::CreateOSWindow()
{
    uint32_t style = WS_CHILD | WS_CLIPSIBLINGS;
    if (nativeDraw && QualifiesForNativeDraw()) {
        if (buttonType == ZAF_CHECK_BOX)
            style |= BS_CHECKBOX;
        else if (buttonType == ZAF_RADIO_BUTTON)
            style |= BS_RADIOBUTTON;
        else if (allowDefault && ownWindow && DefaultLook())
            style |= BS_DEFPUSHBUTTON;
        else
            style |= BS_PUSHBUTTON;
        if (bordered)
            style |= WS_BORDER;
    } else {
        style |= BS_OWNERDRAW;
    }
    // A disabled window receives no mouse or keyboard input, so in edit mode the style is withheld
    // and the button can still be reached.
    if (IsDisabled(true) && !editMode)
        style |= WS_DISABLED;
    if (visible)
        style |= WS_VISIBLE;
    screenID = createOSWindow(this, "BUTTON", style, nullptr);
    if (!screenID)
        return;
    // A display that is not a ZafGdiDisplay has no font handle to give, so the control then keeps
    // its own font.
    if (ZafGdiDisplay* gdi = dynamic_cast<ZafGdiDisplay*>(display))
        sendMessage(screenID, WM_SETFONT, reinterpret_cast<WParam>(gdi->FontHandle(MapPalette(ZAF_PM_TEXT, PaletteState()).font)), 0);
    RefreshListEntry();
    if (Marked())
        sendMessage(screenID, BM_SETCHECK, selected ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Passes the current text to the control. Under a natively drawn parent of class 1001 the base
// class does the work instead, and a button without its own window has nothing to update.
int ZafButton::RefreshListEntry()
{
    if (parent && parent->IsA(static_cast<ZafClassID>(1001)) && parent->NativeDraw())
        return ZafWindowObject::RefreshListEntry();
    if (!screenID || !ownWindow)
        return 0;
    char* text = hotKeyText(Text() ? Text() : "", hotKeyIndex);
    // text is a heap string owned here. The conversion is asked for a new buffer, so the old
    // string can be freed before the pointer is replaced, and the one release below fits both
    // cases.
    if (text && zafPlatform.codeSetConversion) {
        char* local = IsoToLocal(text, nullptr, 0, true);
        free(text);
        text = local;
    }
    setWindowText(screenID, text ? text : "");
    free(text);
    // Setting the window text does not paint an owner-drawn face, so the button asks for its own
    // redisplay.
    if (!(nativeDraw && QualifiesForNativeDraw()))
        HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    return 0;
}

// Turns a living native push button into an owner-drawn one once its fields no longer qualify. A
// control that is already owner-drawn has 0xB in these style bits and fails the test, so repeated
// calls change nothing.
void ZafButton::LeaveNativeDraw()
{
    if (nativeDraw && screenID && ownWindow) {
        uint32_t style = static_cast<uint32_t>(windowLong(screenID, GWL_STYLE));
        if ((style & 0xB) == BS_PUSHBUTTON && !QualifiesForNativeDraw())
            sendMessage(screenID, BM_SETSTYLE, BS_OWNERDRAW, 1);
    }
}

int ZafButton::ApplyPalette(int type, int state)
{
    LeaveNativeDraw();
    return ZafWindowObject::ApplyPalette(type, state);
}

// ---- events ----

int ZafButton::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_OS:
        return HandleOSMessage(event);
    case L_SELECT:
    case L_DOUBLE_CLICK:
        // The double-click code is passed on only when selectOnDoubleClick is set; otherwise a
        // double click counts as a plain select, though the answer still names the original event.
        SelectStep(event, event.type == L_DOUBLE_CLICK && selectOnDoubleClick ? L_DOUBLE_CLICK : L_SELECT);
        return event.type;
    case ZAF_EVENT_DEFAULT_CHANGED:
        if (allowDefault && screenID && ownWindow) {
            // A native button shows the default look through its style, where the final 1 asks the
            // control to repaint. An owner-drawn one works it out again in Draw, so a redisplay is
            // enough.
            if (nativeDraw && QualifiesForNativeDraw())
                sendMessage(screenID, BM_SETSTYLE, DefaultLook() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
            else
                HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
        }
        return event.type;
    case ZAF_EVENT_GAIN_FOCUS:
    case ZAF_EVENT_LOSE_FOCUS: {
        // The base class handles the focus change first, because the refresh below leads to
        // DefaultLook, which reads focus.
        int answer = ZafWindowObject::HandleEvent(event);
        if (Marked())
            return answer;
        ZafWindowObject* root = RootWindow();
        bool designated = root && root->IsA(ZafWindow::classID) && static_cast<ZafWindow*>(root)->defaultButton(true) == this;
        // A gain always refreshes the look. A loss refreshes it only when the window does not name
        // this button in defaultButton(true).
        if (event.type == ZAF_EVENT_GAIN_FOCUS || !designated)
            HandleEvent(ZafEvent(ZAF_EVENT_DEFAULT_CHANGED));
        return answer;
    }
    case ZAF_EVENT_PARENT_SIZED:
        // Sizing starts again from the requested region, so neither the automatic size nor the
        // edit-mode margin is added on top of an earlier result.
        zafRegion = requestedRegion;
        ZafWindowObject::HandleEvent(event);
        if (autoSize)
            SizeToContents();
        // Grows the region by 5 on each side to make room for the dotted frame. Draw takes the
        // same 5 off again before painting the button, so the two numbers must stay equal.
        if (editMode && allowDefault)
            shrink(zafRegion, -5);
        return event.type;
    case ZAF_EVENT_HOT_KEY:
        // Answering ZAF_EVENT_UNKNOWN tells the caller that the key was not taken here. A button
        // without a hot key or a disabled one never takes it.
        if (!hotKeyChar || static_cast<char>(event.key.value) != hotKeyChar || IsDisabled(true))
            return ZAF_EVENT_UNKNOWN;
        return HandleEvent(ZafEvent(L_SELECT));
    }
    return ZafWindowObject::HandleEvent(event);
}

// The timer belongs to the control's window, so this has to run while screenID is still valid.
void ZafButton::DeleteAutoRepeatTimer()
{
    if (screenID && ownWindow && autoRepeat)
        killTimer(screenID, REPEAT_TIMER);
}

// Turns window messages into selections and drawing. The pressed state is kept by the control
// itself and asked for with BM_GETSTATE, so keyboard, mouse and timer paths share one answer; a
// message that is not finished here goes to the base class.
int ZafButton::HandleOSMessage(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    if (editMode && event.ClassifyEvent() == ZAF_EVENT_MOUSE)
        return ZafWindowObject::HandleOSMessage(event);
    bool blocked = FocusBlockedInherited();
    auto pushed = [&] { return (sendMessage(screenID, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
    switch (m.message) {
    case WM_ERASEBKGND:
        // A native control erases its own background through its class procedure; any other look
        // leaves that to the base class.
        if (nativeDraw && QualifiesForNativeDraw())
            return static_cast<int>(callClassProc(event));
        return ZafWindowObject::HandleOSMessage(event);
    case WM_DRAWITEM: {
        const DrawItemStruct* item = reinterpret_cast<const DrawItemStruct*>(m.lParam);
        if (!item)
            return 0;
        bool was = depressed;
        if (item->ctlType == ODT_BUTTON) {
            if (item->itemState & ODS_SELECTED)
                depressed = true;
            else
                depressed = allowToggling && !Marked() && selected;
            // A toggling button that already looks down does not change when pressed, so the draw
            // is answered as done and nothing is painted twice.
            if ((item->itemAction & ODA_SELECT) && allowToggling && depressed == was)
                return 1;
            return ZafWindowObject::HandleOSMessage(event);
        }
        if (Pushable())
            depressed = (item->itemState & ODS_SELECTED) != 0;
        // An item of another control type is drawn whole even when only its selection changed. The
        // change is made in a copy, so the sender's structure stays as it was; the copy lives only
        // until the call below returns.
        DrawItemStruct copy = *item;
        if (copy.itemAction == ODA_SELECT)
            copy.itemAction = ODA_DRAWENTIRE;
        ZafEvent redrawn = event;
        redrawn.osEvent.lParam = reinterpret_cast<LParam>(&copy);
        return ZafWindowObject::HandleOSMessage(redrawn);
    }
    case WM_KEYDOWN:
        if (m.wParam == VK_RETURN)
            return Marked() ? ZAF_EVENT_UNKNOWN : HandleEvent(ZafEvent(L_SELECT));
        if (m.wParam == VK_SPACE) {
            // Bit 30 of lParam is set when the key was already down, which tells an automatic
            // repeat of the keyboard from the first press.
            bool repeated = (m.lParam & (1 << 30)) != 0;
            callClassProc(event);
            // The first press selects only with selectOnDownClick, and the repeats only with
            // autoRepeat. With both set, a held space selects on every key-down message.
            if ((selectOnDownClick && !repeated) || (autoRepeat && repeated))
                SelectStep(event, L_SELECT);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (m.wParam == VK_RETURN)
            return 0;
        if (m.wParam == VK_SPACE) {
            // Only a space pressed on this button selects it.
            if (!selectOnDownClick && pushed())
                SelectStep(event, L_SELECT);
            // The class procedure runs after pushed() has been asked, because the control drops
            // its pressed state when it handles the release.
            callClassProc(event);
            return 0;
        }
        break;
    case WM_PAINT:
        return static_cast<int>(callClassProc(event));
    case WM_TIMER:
        if (m.wParam != REPEAT_TIMER)
            break;
        // Nothing is selected while the button is not pressed, such as when the pointer has been
        // dragged off it, but the timer keeps running and repeating resumes when the press
        // returns.
        if (autoRepeat && pushed()) {
            SelectStep(event, L_SELECT);
            // Setting the same timer again replaces its period, so the long repeatFirstDelay
            // applies once and repeatDelay from then on.
            setTimer(screenID, REPEAT_TIMER, repeatDelay, nullptr);
        }
        return 0;
    case WM_CTLCOLORBTN: {
        int answer = ZafWindowObject::HandleOSMessage(event);
        if (Marked() && parent) {
            DCHandle dc = reinterpret_cast<DCHandle>(m.wParam);
            if (ZafGdiDisplay* gdi = dynamic_cast<ZafGdiDisplay*>(display); gdi && gdi->ColorPalette())
                selectPalette(dc, gdi->ColorPalette(), false);
            // The background comes from the parent's palette, so the area around a check box or
            // radio button blends into what it lies on. The answer is the brush the control paints
            // with.
            ColorRef background = zafPaletteColor(parent->MapPalette(ZAF_PM_BACKGROUND, parent->PaletteState()), false);
            setTextColor(dc, zafPaletteColor(MapPalette(ZAF_PM_TEXT, PaletteState()), true));
            setBkColor(dc, background);
            answer = zafControlBrushToken(background);
        }
        return answer;
    }
    case WM_MOUSEMOVE:
        // When focus is blocked the press was captured here and not by the control, so the
        // highlight has to follow the pointer by hand: on inside the client area, off outside.
        if (blocked && captureWindow() == screenID && (m.wParam & MK_LBUTTON)) {
            sendMessage(screenID, BM_SETSTATE, inside(screenID, m.lParam), 0);
            return 0;
        }
        if (windowManager && windowManager->DragObject())
            return static_cast<int>(callClassProc(event));
        return ZafWindowObject::HandleOSMessage(event);
    case WM_LBUTTONDOWN: {
        int answer = 0;
        // A button that may not take the focus skips the usual handling of a press; it takes the
        // capture and sets the pressed state itself. The release below must undo both.
        if (blocked) {
            setCapture(screenID);
            sendMessage(screenID, BM_SETSTATE, 1, 0);
        } else {
            answer = ZafWindowObject::HandleOSMessage(event);
        }
        // The release tests this flag the other way round, so press and release do not both
        // select.
        if (selectOnDownClick)
            SelectStep(event, L_SELECT);
        if (autoRepeat)
            setTimer(screenID, REPEAT_TIMER, repeatFirstDelay, nullptr);
        return answer;
    }
    case WM_LBUTTONUP:
        if (autoRepeat)
            killTimer(screenID, REPEAT_TIMER);
        // The pressed state is read before it is cleared below. A pointer dragged off the button
        // has already cleared it, so letting go outside selects nothing.
        if (!selectOnDownClick && pushed())
            SelectStep(event, L_SELECT);
        if (blocked) {
            releaseCapture();
            sendMessage(screenID, BM_SETSTATE, 0, 0);
            return 0;
        }
        return ZafWindowObject::HandleOSMessage(event);
    case WM_LBUTTONDBLCLK:
        // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so
        // it is sent on as one to get the same capture, highlight and timer.
        sendMessage(screenID, WM_LBUTTONDOWN, m.wParam, m.lParam);
        if (selectOnDoubleClick)
            SelectStep(event, L_DOUBLE_CLICK);
        return 0;
    }
    return ZafWindowObject::HandleOSMessage(event);
}

// ---- drawing ----

int ZafButton::DrawBorder(ZafRegion& region, int code)
{
    if (parentDrawsBorder && parent) {
        // The parent works on a copy, so whatever it does to the region cannot add to the shrink
        // below.
        ZafRegion r = region;
        parent->DrawBorder(r, code);
    } else if ((code == ZAF_EVENT_REDISPLAY || code == ZAF_EVENT_REDISPLAY_REGION) && display) {
        display->SetPalette(MapPalette(1, PaletteState()));
        display->DrawRectangle(region.left, region.top, region.right, region.bottom, 1, false);
    }
    shrink(region, 1);
    return code;
}

void ZafButton::DrawLabel(const ZafRegion& r, int horizontal)
{
    const char* text = Text();
    if (!text || !*text)
        return;
    // Disabled text gets a second copy in the background colour, one pixel right and down. It is
    // drawn first, and the normal palette is put back so that the text proper lies over it.
    if (IsDisabled(true)) {
        ZafPaletteEntry normal = display->Palette(), raised = normal;
        raised.colorForeground = normal.colorBackground;
        raised.rgbForeground = normal.rgbBackground;
        display->SetPalette(raised);
        display->DrawTextInRegion(r.left + 1, r.top + 1, r.right + 1, r.bottom + 1, text, -1, horizontal, 2,
                                  hotKeyIndex, false);
        display->SetPalette(normal);
    }
    display->DrawTextInRegion(r.left, r.top, r.right, r.bottom, text, -1, 2, 2, hotKeyIndex, false);
}

void ZafButton::DrawMarkButton(ZafRegion region, int code)
{
    bool wasSelected = selected;
    // The background is painted as for an unselected button, since the image shows the mark; the
    // true value is restored before the image is chosen.
    selected = false;
    DrawBackground(region, code);
    selected = wasSelected;
    ZafRegion text = TextExtent(Text());
    ZafRegion image{0, 0, 12, 12, ZAF_PIXEL};
    display->SetPalette(MapPalette(ZAF_PM_TEXT, PaletteState()));
    layoutImageAndText(region, image, text, 4);
    // The sum finds the right image only while each selected image follows its empty one and the
    // pressed images lie CHECK_EMPTY_DOWN places after the others.
    int index = (buttonType == ZAF_RADIO_BUTTON ? RADIO_EMPTY : CHECK_EMPTY) + (selected ? 1 : 0)
        + (depressed ? CHECK_EMPTY_DOWN : 0);
    if (buttonImages[index])
        display->DrawBitmap(image.left, image.top, buttonImages[index]->Bitmap());
    ZafRegion around{text.left - 1, text.top - 1, text.right + 1, text.bottom + 1, text.coordinateKind};
    if (text.Width() > 0)
        DrawFocus(around, code);
    if (code == L_SELECT || redisplayCode(code)) {
        // The focus mark leaves the display in its own palette.
        display->SetPalette(MapPalette(ZAF_PM_TEXT, PaletteState()));
        DrawLabel(text, horizontalAlign);
    }
}

// Shows a press or release by moving the pixels already on the screen, so it relies on an earlier
// DrawFace having painted the face. A plain button has no pressed look and returns at once.
void ZafButton::DrawPress(ZafRegion region, bool defaultLook)
{
    if (buttonType == ZAF_PLAIN_BUTTON)
        return;
    bool borderCondition = bordered || focus || defaultLook;
    if (borderCondition)
        DrawBorder(region, ZAF_EVENT_REDISPLAY);
    DrawEdges(region, depressed ? -depth : depth, ZAF_EVENT_REDISPLAY);
    ZafRegion face = region;
    ZafRegion frame = face;
    // The border has already taken one pixel, so the frame ends up two pixels in from the edges
    // with or without it. DrawFace uses the same numbers, which puts the focus mark in the same
    // place.
    shrink(frame, borderCondition ? 1 : 2);
    bool marked = focus && !FocusBlockedInherited();
    if (marked) {
        ZafRegion f = frame;
        DrawFocus(f, ZAF_EVENT_GAIN_FOCUS);
    }
    // The face moves by a pixel instead of being painted again.
    if (depressed)
        display->CopyArea(ZafRegion{face.left, face.top, face.right - 1, face.bottom - 1, ZAF_PIXEL}, face.left + 1,
                          face.top + 1);
    else
        display->CopyArea(ZafRegion{face.left + 1, face.top + 1, face.right, face.bottom, ZAF_PIXEL}, face.left,
                          face.top);
    if (marked) {
        ZafRegion f = frame;
        DrawFocus(f, ZAF_EVENT_GAIN_FOCUS);
    }
    display->SetPalette(MapPalette(ZAF_PM_BACKGROUND, PaletteState()));
    // The move leaves one row and one column uncovered. For a face from 2 to 10, pressing copies
    // columns 2 to 9 onto 3 to 10, so column 2 is repainted; releasing leaves column 10 instead.
    if (depressed) {
        display->DrawLine(face.left, face.top, face.right, face.top, 1);
        display->DrawLine(face.left, face.top, face.left, face.bottom, 1);
    } else {
        display->DrawLine(face.left, face.bottom, face.right, face.bottom, 1);
        display->DrawLine(face.right, face.top, face.right, face.bottom, 1);
    }
}

void ZafButton::DrawFace(ZafRegion region, int code, bool defaultLook)
{
    bool borderCondition = bordered || focus || defaultLook;
    if (borderCondition)
        DrawBorder(region, code);
    if (buttonType != ZAF_PLAIN_BUTTON)
        DrawEdges(region, depressed ? -depth : depth, code);
    DrawBackground(region, code);
    ZafRegion face = region;
    if (FocusBlockedInherited()) {
        shrink(face, 1);
    } else {
        shrink(face, borderCondition ? 1 : 2);
        ZafRegion f = face;
        DrawFocus(f, code);
    }
    // From here on image and text are cut to the face, so a long label cannot run over the edges
    // or the focus mark.
    display->SetClipRegion(face);
    if (!redisplayCode(code))
        return;
    if (depressed && buttonType != ZAF_PLAIN_BUTTON) {
        // The content of a pressed button sits one pixel right and down, the same step DrawPress
        // makes by copying, so a full redraw matches a moved face.
        face.left++, face.top++, face.right++, face.bottom++;
    }
    ZafRegion text = TextExtent(Text());
    // Right and bottom are inclusive, so -1 describes an image of no size and the text is laid out
    // alone.
    ZafRegion image{0, 0, -1, -1, ZAF_PIXEL};
    if (bitmapData)
        image = ZafRegion{0, 0, bitmapData->Bitmap().width - 1, bitmapData->Bitmap().height - 1, ZAF_PIXEL};
    display->SetPalette(MapPalette(ZAF_PM_TEXT, PaletteState()));
    layoutImageAndText(face, image, text, 4);
    if (bitmapData)
        display->DrawBitmap(image.left, image.top, bitmapData->Bitmap());
    DrawLabel(text, horizontalAlign);
}

// Paints between BeginDraw and EndDraw, which must stay paired on every way out. L_SELECT alone
// takes the short path of DrawPress; other codes repaint the face, and marked buttons have one
// path for both.
int ZafButton::Draw(const ZafEvent&, int code)
{
    ZafRegion region = BeginDraw();
    if (!display) {
        EndDraw();
        return code;
    }
    bool defaultLook = DefaultLook();
    if (editMode && allowDefault) {
        // The margin around the button is filled with the parent's background, so that only the
        // dotted frame shows in it.
        ZafWindowObject* holder = parent ? parent : this;
        display->SetPalette(holder->MapPalette(ZAF_PM_BACKGROUND, holder->PaletteState()));
        display->DrawRectangle(region.left, region.top, region.right, region.bottom, 0, true);
        ZafPaletteEntry dotted = display->Palette();
        dotted.lineStyle = 1;
        dotted.colorForeground = 0;
        display->SetPalette(dotted);
        display->DrawRectangle(region.left, region.top, region.right, region.bottom, 1, false);
        shrink(region, 5);
    }
    if (Marked())
        DrawMarkButton(region, code);
    else if (code == L_SELECT)
        DrawPress(region, defaultLook);
    else
        DrawFace(region, code, defaultLook);
    EndDraw();
    return code;
}

// ---- images ----

bool ZafButton::LoadBitmapResource()
{
    // Linux programs carry no resources: every image comes from a file.
    return false;
}

// Reads the file into a temporary system bitmap and lets the display turn that into the
// framework's own form. SetBitmapData is reached only when every step succeeded, so a failure
// leaves the present image alone.
bool ZafButton::LoadBitmapFile()
{
    if (!bitmapName[0] || !display)
        return false;
    char name[ZAF_MAX_PATH];
    strncpy(name, bitmapName, sizeof name - 1);
    // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
    // hand.
    name[sizeof name - 1] = '\0';
    ChangeExtension(name, sizeof name, ".bmp");
    ZafBmpImage image;
    if (zafReadBmpFile(name, image) != ZAF_BMP_OK)
        return false;
    GdiHandle handle = createBitmap(image.width, image.height, 32, image.pixels.data());
    if (!handle)
        return false;
    ZafBitmapStruct record;
    record.bitmap = handle;
    display->ReadBitmapHandle(record);
    // The system bitmap is needed only until the display has read it. The handle is cleared as
    // well, so the data built from the record does not carry a deleted one.
    deleteObject(handle);
    record.bitmap = nullptr;
    if (!record.array)
        return false;
    auto* data = new ZafBitmapData(record);
    delete[] record.array;
    SetBitmapData(data);
    return true;
}

void ZafButton::BitmapChanged()
{
    if (!screenID)
        return;
    // The control draws no image: a push button given one is drawn here.
    LeaveNativeDraw();
    // A new image can change the automatic size, so the region is worked out first, the window is
    // moved to it next, and only then is the button repainted.
    HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
    UpdatePosition();
    HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
}
