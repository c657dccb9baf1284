// helptips.cpp - the help-tips device: its tip cycle (mouse enter, the
// timer, the tip window, a press, a key or leaving), the status tips in
// the tip object's text and the tip window's procedure.
#include "regclean/framework/helptips.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "regclean/framework/application.h"
#include "regclean/framework/display.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/draw.h"

// Shows hints for the object under the mouse: a small popup once the mouse has rested, and a text
// in the window manager's tip object. HandleEvent reacts to the mouse entering and leaving, while
// Poll looks at queued messages to act on the timer and to end a tip on a press or key. Between
// them, tipMode says that a tip is awaited or open, shown that it is open, and armed that one was
// opened recently, so that the next object gets its tip without the wait. The type selects quick
// tips (0), status tips (1) or both (2).
ZAF_CLASS(ZafHelpTips, 3005, ZafDevice)
bool ZafHelpTips::tipMode = false;

namespace {

const char* const TIP_CLASS = "ZafHelpTips";

// The text of a tip split at its line feeds.
std::vector<std::string> tipLines(const char* text)
{
    std::vector<std::string> lines;
    std::string all = text ? text : "";
    size_t p = 0;
    for (size_t q; (q = all.find('\n', p)) != std::string::npos; p = q + 1)
        lines.push_back(all.substr(p, q - p));
    // The rest is added even when empty, so there is at least one line, also for null; a text
    // ending in a line feed yields an empty last line.
    lines.push_back(all.substr(p));
    return lines;
}

bool isMousePress(unsigned message)
{
    switch (message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
        return true;
    }
    return false;
}

bool isKey(unsigned message)
{
    // The range takes in key releases and character messages as well as key presses.
    return message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

}   // namespace

ZafHelpTips::ZafHelpTips(int32_t state, int32_t type) : ZafDevice(ZAF_DEVICE_HELP_TIPS, state), type(type)
{
    NameAfterClass(className, classID);
}

ZafHelpTips::~ZafHelpTips()
{
    // The tip is a popup owned by another window and is destroyed along with it, so the handle may
    // be stale by now.
    if (tipWindow && isWindow(tipWindow))
        destroyWindow(tipWindow);
    free(savedText);
}

void ZafHelpTips::stopTimer()
{
    if (timer)
        killTimer(nullptr, timer);
    // With the identifier at 0, Poll no longer takes a timer message still in the queue for its
    // own.
    timer = 0;
}

void ZafHelpTips::restartTipTimer(bool start, unsigned delay, const ZafEvent& event)
{
    stopTimer();
    if (!start)
        return;
    const OSMessage& m = event.osEvent;
    if (m.message != WM_MOUSEMOVE)
        return;
    // The halves of lParam are signed: 0xFFF0 means -16, left of or above the client area, and
    // would become 65520 without the 16-bit casts.
    OSPoint at{static_cast<int16_t>(m.lParam & 0xFFFF), static_cast<int16_t>((m.lParam >> 16) & 0xFFFF)};
    at = clientToScreen(m.window, at);
    mouseX = at.x;
    mouseY = at.y;
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    if (manager && manager->MouseOver())
        timer = setTimer(nullptr, 0, delay, nullptr);
}

void ZafHelpTips::choosePalette()
{
    int kind = zafPlatform.platformKind, version = zafPlatform.version;
    if (kind == 2 || (kind == 3 && version >= 400))
        tipPalette = zafPaletteEntry(0, 0, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM, 0, 2, 0);
    else
        tipPalette = zafPaletteEntry(0, 0, 0, 14, 0, 2, 0);
}

int ZafHelpTips::HandleEvent(const ZafEvent& event)
{
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    switch (event.type) {
    case ZAF_EVENT_MOUSE_LEAVE:
        // Only tipMode is cleared; armed survives. The timer started here measures the time in
        // which entering another object opens its tip at once, until Poll sees it run out and
        // clears armed.
        HideTips();
        tipMode = false;
        restartTipTimer(true, TIP_DELAY, event);
        return event.type;
    case ZAF_EVENT_MOUSE_ENTER:
        if (state != ZAF_DEVICE_ON)
            return event.type;
        ShowStatusTip();
        if (armed && manager && manager->MouseOver() && manager->MouseOver()->QuickTip()) {
            // Called for the mouse position it records, which ShowQuickTip needs for placing the
            // window; opening the tip stops the timer again.
            restartTipTimer(true, TIP_DELAY, event);
            ShowQuickTip();
        } else {
            tipMode = true;
            shown = armed = false;
            restartTipTimer(true, TIP_DELAY, event);
        }
        return event.type;
    case ZAF_EVENT_SHOW_STATUS:
        if (state == ZAF_DEVICE_ON && manager && manager->TipObject() && (type == 1 || type == 2)) {
            ZafWindowObject* tipObject = manager->TipObject();
            // Only the first status tip saves the text. Saving again while one is displayed would
            // keep that tip as the object's own text.
            if (!savedText && tipObject->Text())
                savedText = strdup(tipObject->Text());
            if (event.object) {
                tipObject->SetText(event.object->StatusTip() ? event.object->StatusTip() : "");
                statusShown = true;
            } else {
                restoreTipText();
            }
        }
        return event.type;
    case ZAF_EVENT_TIP_HIDE:
        SetTipObject(event.object);
        return event.type;
    case ZAF_DEVICE_REMOVED:
        stopTimer();
        unregisterClass(TIP_CLASS);
        return event.type;
    case ZAF_DEVICE_INSTALLED:
        choosePalette();
        // A second registration finds the class taken and leaves it.
        registerClass(TIP_CLASS, 0, tipWindowProc, loadCursor(IDC_ARROW));
        return event.type;
    case ZAF_DEVICE_QUERY:
        return state;
    case ZAF_DEVICE_ON:
    case ZAF_DEVICE_OFF:
        SetState(event.type);
        return event.type;
    }
    return ZAF_EVENT_UNKNOWN;
}

void ZafHelpTips::Poll()
{
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    ZafEventQueue* queue = eventManager;
    if (state != ZAF_DEVICE_ON || (!tipMode && !armed) || !manager || !queue)
        return;
    ZafWindowObject* first = manager->First();
    if (!first || !first->Focus())
        return;
    ZafEvent event;
    // KEEP leaves the message in the queue for its normal handling. The later calls without KEEP
    // take out the device's own timer message.
    if (queue->GetEvent(event, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_KEEP | ZAF_QUEUE_NO_POLL) != 0
        || event.type != ZAF_EVENT_OS)
        return;
    const OSMessage& m = event.osEvent;
    // A timer set without a window posts its messages with a null window, so the identifier has to
    // tell it from other timers.
    bool ownTimer = m.message == WM_TIMER && !m.window && timer && m.wParam == timer;
    if (isMousePress(m.message) || isKey(m.message)) {
        if (shown)
            HideTips();
        else
            stopTimer();
        // With both flags clear Poll returns early, so no tip opens until the mouse enters an
        // object again.
        tipMode = armed = false;
    } else if (!shown && tipMode) {
        if (m.message == WM_MOUSEMOVE) {
            // Each move starts the delay anew, so the tip waits for 500 ms of rest, not 500 ms
            // since entering.
            restartTipTimer(true, TIP_DELAY, event);
        } else if (ownTimer) {
            ShowQuickTip();
            queue->GetEvent(event, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_NO_POLL);
        }
    } else if (armed && !shown && ownTimer) {
        armed = false;
        stopTimer();
        queue->GetEvent(event, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_NO_POLL);
    }
}

void ZafHelpTips::ShowStatusTip()
{
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    ZafWindowObject* over = manager ? manager->MouseOver() : nullptr;
    ZafWindowObject* tipObject = manager ? manager->TipObject() : nullptr;
    if (!over || !over->StatusTip() || !tipObject || (type != 1 && type != 2))
        return;
    if (!savedText && tipObject->Text())
        savedText = strdup(tipObject->Text());
    tipObject->SetText(over->StatusTip());
    statusShown = true;
}

void ZafHelpTips::restoreTipText()
{
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    // The text is written back only if a status tip replaced it. The saved copy is dropped either
    // way, so the next status tip saves whatever text the object has by then.
    if (statusShown && manager && manager->TipObject())
        manager->TipObject()->SetText(savedText ? savedText : "");
    statusShown = false;
    free(savedText);
    savedText = nullptr;
}

void ZafHelpTips::ShowQuickTip()
{
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    ZafWindowObject* over = manager ? manager->MouseOver() : nullptr;
    if (!over || !over->QuickTip() || (type != 0 && type != 2) || !display)
        return;
    std::string text = over->QuickTip();
    if (zafPlatform.platformKind == 2 || (zafPlatform.platformKind == 3 && zafPlatform.version >= 400)) {
        // The colours are read for each tip, so a change of the system colours shows in the next
        // one.
        tipPalette.rgbForeground = static_cast<int32_t>(sysColor(COLOR_INFOTEXT));
        tipPalette.rgbBackground = static_cast<int32_t>(sysColor(COLOR_INFOBK));
    }
    display->BeginDraw(nullptr, ZAF_SCREEN_WINDOW, 0, 0);
    int oldKind = display->CoordinateKind();
    ZafPaletteEntry oldPalette = display->Palette();
    display->SetCoordinateKind(ZAF_PIXEL);
    display->SetPalette(tipPalette);
    int width = 0, height = 0;
    for (const std::string& line : tipLines(text.c_str())) {
        // An empty line is measured as a space to get its height: three lines of height 16 make 48
        // even if the middle one is empty.
        ZafRegion size = display->TextSize(line.empty() ? " " : line.c_str());
        width = std::max(width, size.Width());
        height += size.Height();
    }
    // The display is shared, so palette and coordinate kind go back to what they were before
    // drawing ends.
    display->SetPalette(oldPalette);
    display->SetCoordinateKind(oldKind);
    display->EndDraw();

    int cell = display->CellWidth(), above = display->PreSpace();
    int lastColumn = systemMetric(SM_CXSCREEN) - 1, lastRow = systemMetric(SM_CYSCREEN) - 1;
    bool field = over->ClassID() == 13 || over->ClassID() == 15;
    ZafRegion r;
    r.coordinateKind = ZAF_PIXEL;
    r.left = mouseX;
    r.top = mouseY + (field ? 8 : 16);
    r.right = r.left + width + 2 * cell;
    r.bottom = r.top + height + 2 * above;
    // At the screen's edge the tip is moved, not narrowed: with a last column of 1023, a text
    // width of 60 and a cell of 8, left becomes 1023 - 60 - 16 = 947.
    if (r.right > lastColumn) {
        r.right = lastColumn;
        r.left = r.right - width - 2 * cell;
    }
    if (r.bottom > lastRow) {
        r.bottom = lastRow;
        r.top = r.bottom - height - 2 * above;
    }
    tipRegion = r;

    ZafWindowObject* root = over->RootWindow();
    WindowHandle owner = root ? root->OSHandle(ZAF_OS_FRAME) : nullptr;
    if (tipWindow && isWindow(tipWindow))
        destroyWindow(tipWindow);
    tipWindow = createWindow(WS_EX_TOPMOST, TIP_CLASS, text.c_str(), WS_POPUP, r.left, r.top, r.Width(), r.Height(),
                             owner, 0);
    if (tipWindow) {
        // Messages sent during creation find no device pointer and get the default handling. The
        // pointer must be stored before the window is displayed, or the first paint would draw
        // nothing.
        setWindowLong(tipWindow, GWL_USERDATA, reinterpret_cast<intptr_t>(this));
        showWindow(tipWindow, SW_SHOWNOACTIVATE);
        updateWindow(tipWindow);
    }
    tipMode = shown = armed = true;
    stopTimer();
}

void ZafHelpTips::HideTips()
{
    if (type == 1 || type == 2)
        restoreTipText();
    if ((type == 0 || type == 2) && shown && tipWindow) {
        if (isWindow(tipWindow))
            destroyWindow(tipWindow);
        tipWindow = nullptr;
    }
    // armed and tipMode are left to the caller: leaving an object keeps armed for a quick
    // follow-up tip, while a press or key clears both.
    shown = false;
    stopTimer();
}

void ZafHelpTips::SetTipObject(ZafWindowObject* object)
{
    ZafWindowManager* manager = ZafWindowObject::windowManager;
    if (!manager || manager->TipObject() == object)
        return;
    if (!object) {
        manager->SetTipObject(nullptr);
        return;
    }
    // The former tip object must get its text back before the manager's pointer changes, because
    // restoreTipText reaches it through the manager.
    if (manager->TipObject())
        restoreTipText();
    free(savedText);
    savedText = object->Text() ? strdup(object->Text()) : nullptr;
    statusShown = false;
    manager->SetTipObject(object);
}

LResult ZafHelpTips::tipWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    auto* tips = reinterpret_cast<ZafHelpTips*>(windowLong(window, GWL_USERDATA));
    // A tip never takes the activation from the window it explains.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    if (message != WM_PAINT || !tips || !display)
        return defWindowProc(window, message, wParam, lParam);
    PaintInfo info;
    // Every beginPaint needs its endPaint; without the pair the area stays invalid and paint
    // messages keep coming.
    DCHandle dc = beginPaint(window, &info);
    int length = windowTextLength(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    windowText(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    OSRect client = clientRect(window);
    display->BeginDraw(dc, window, 0, 0);
    int oldKind = display->CoordinateKind();
    ZafPaletteEntry oldPalette = display->Palette();
    display->SetCoordinateKind(ZAF_PIXEL);
    display->SetPalette(tips->tipPalette);
    display->DrawRectangle(0, 0, client.right - 1, client.bottom - 1, 1, true);
    std::vector<std::string> lines = tipLines(text.c_str());
    if (lines.size() > 1) {
        int y = display->PreSpace();
        for (const std::string& line : lines) {
            display->DrawText(display->CellWidth(), y, line.c_str(), -1, -1, false);
            y += display->TextSize(line.empty() ? " " : line.c_str()).Height();
        }
    } else {
        display->DrawTextInRegion(0, 0, client.right - 1, client.bottom - 1, text.c_str(), -1, 2, 2, -1, false);
    }
    display->SetPalette(oldPalette);
    display->SetCoordinateKind(oldKind);
    display->EndDraw();
    endPaint(window, &info);
    return 0;
}
