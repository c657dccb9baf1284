// messagewindow.cpp - the message window: its settings, the contents made
// from them at every registration, and the layout that sizes the window
// from its message and buttons and centres it.
#include "regclean/framework/messagewindow.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "regclean/framework/button.h"
#include "regclean/framework/decoration.h"
#include "regclean/framework/display.h"
#include "regclean/framework/format.h"
#include "regclean/framework/icon.h"
#include "regclean/framework/language.h"
#include "regclean/framework/stringdata.h"
#include "regclean/framework/text.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

// Turns stored choices (buttons, default button, icon, message, title) into a finished dialog in
// two steps. Registration first makes the child objects from the settings and only then lets the
// dialog class register them; the parent-sized event measures those children, breaks an overlong
// message and places everything in pixels. The settings change only off screen, so a new value
// shows at the next registration. Rebuilding, Escape and layout walk the siblings from firstButton
// to the end, which requires that the buttons are added last.
ZAF_CLASS(ZafMessageWindow, 21, ZafDialogWindow)

namespace {

// The width of a text in the display's current font, 0 for none.
int textWidth(const char* text, int length = -1)
{
    // The caller must have chosen the font with BeginDraw and SetFont; a length of -1 measures the
    // whole text.
    ZafRegion size = ZafWindowObject::display->TextSize(text, length);
    return std::max(size.Width(), 0);
}

// The message with each line longer than limit pixels (in the display's
// current font) broken at its last blank that lets it fit, else (a word
// longer than the limit) at the last character that fits; the line ends
// it had stay.
std::string wrapToWidth(const char* message, int limit)
{
    std::string out;
    for (const char* line = message;;) {
        size_t length = strcspn(line, "\r\n");
        const char* end = line + length;
        const char* rest = line;
        // Each pass takes at least one character off rest, so the loop ends even when a single
        // character is wider than the limit.
        while (textWidth(rest, static_cast<int>(end - rest)) > limit) {
            // The longest start of rest that fits, and the blank before it.
            const char* fits = rest + 1;
            while (fits < end && textWidth(rest, static_cast<int>(fits + 1 - rest)) <= limit)
                fits++;
            // fits stands on the first character left out, so a blank exactly there keeps the
            // whole piece. With room for five characters, "aaa bbb" gives fits 5 and blank 3:
            // "aaa" is written and the next piece starts at index 4.
            const char* blank = fits;
            while (blank > rest && *blank != ' ')
                blank--;
            const char* cut = blank > rest ? blank : fits;
            out.append(rest, cut);
            out += '\n';
            rest = cut;
            // The blanks at a break are dropped, or the next line would start indented.
            while (rest < end && *rest == ' ')
                rest++;
        }
        out.append(rest, end);
        if (!*end)
            break;
        // A CR LF pair is one line end; counted as two it would add an empty line.
        size_t ending = end[0] == '\r' && end[1] == '\n' ? 2 : 1;
        out.append(end, ending);
        line = end + ending;
    }
    return out;
}

}   // namespace

// Maps a flag to its event by the position of its lowest set bit: ZAF_MSG_NO is 4, bit 2, so the
// value is ZAF_DIALOG_OK + 2. Help is taken out first because its event lies outside that series.
// The flag should be a single nonzero bit; 0 runs on to bit 15.
int32_t ZafMessageWindow::buttonValue(uint16_t flag)
{
    if (flag == ZAF_MSG_HELP)
        return ZAF_EVENT_HELP;
    int bit = 0;
    while (bit < 15 && !(flag & (1u << bit)))
        bit++;
    return ZAF_DIALOG_OK + bit;
}

ZafMessageWindow::ZafMessageWindow(const char* titleText, int kind, uint16_t buttonFlags, uint16_t defaultFlag,
                                   const char* format, ...)
    : ZafDialogWindow(0, 0, 0, 0)
{
    destroyOnClose = false;
    sizeable = false;
    messageTable = GetLanguage(className, zafMessageWindowMessages);
    va_list args;
    va_start(args, format);
    setMessage(format, args);
    va_end(args);
    SetButtons(buttonFlags);
    SetDefaultButtonFlag(defaultFlag);
    // The title is not a child yet; until buildMessageWindow adds it, the destructor has to delete
    // it.
    title = new ZafTitle(new ZafStringData(titleText));
    SetIconKind(kind);
}

// Copies the settings but not the children: whatever the base copy put in the list is destroyed,
// and icon, text and firstButton start as null from their initializers.
ZafMessageWindow::ZafMessageWindow(const ZafMessageWindow& source)
    : ZafDialogWindow(source), buttons(source.buttons), defaultButtonFlag(source.defaultButtonFlag),
      iconKind(source.iconKind)
{
    // The contents are made again when the copy registers.
    children.Destroy();
    // The default pointers may refer to children just destroyed, so they are cleared with them.
    designatedDefault = currentDefault = nullptr;
    if (source.title && !source.title->Parent())
        title = static_cast<ZafTitle*>(source.title->Duplicate());
    // The message goes through "%s" so that a percent sign in it stays text and is not read as a
    // conversion.
    if (source.text)
        if (const char* message = source.text->Text())
            SetFormattedMessage("%s", message);
    messageTable = GetLanguage(className, zafMessageWindowMessages);
}

// A title or text with a parent is deleted along with the window's children; deleting it here too
// would free it twice.
ZafMessageWindow::~ZafMessageWindow()
{
    ReleaseLanguage(messageTable);
    if (title && !title->Parent())
        delete title;
    if (text && !text->Parent())
        delete text;
}

// Flags accumulate and cannot be taken away: 1 followed by 64 gives 65. On screen the call changes
// nothing and still answers the current set.
uint16_t ZafMessageWindow::SetButtons(uint16_t flags)
{
    if (!screenID)
        buttons |= flags;
    return buttons;
}

// buildMessageWindow compares this with one bit at a time, so a combination of flags, or a flag
// missing from the button set, selects no default.
uint16_t ZafMessageWindow::SetDefaultButtonFlag(uint16_t flag)
{
    return StoreOffScreen(defaultButtonFlag, flag);
}

int ZafMessageWindow::SetIconKind(int numberID)
{
    return StoreOffScreen(iconKind, static_cast<int16_t>(numberID));
}

void ZafMessageWindow::SetFormattedMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    setMessage(format, args);
    va_end(args);
}

// Formats into a temporary buffer and hands the result to the text field, made on first use and
// reused later. When the buffer can't be allocated, the old message stays. On screen the formatted
// text is dropped.
void ZafMessageWindow::setMessage(const char* format, va_list args)
{
    char* buffer = static_cast<char*>(malloc(MESSAGE_SIZE));
    if (!buffer)
        return;
    zafVsprintf(buffer, MESSAGE_SIZE, format, args);
    if (!screenID) {
        if (text) {
            text->SetText(buffer);
        } else {
            text = new ZafText(0, 0, 0, 0, new ZafStringData(buffer));
            text->SetBordered(false);
            text->SetFocusBlocked(true);
            text->SetViewOnly(true);
            text->SetUseParentPalette(true);
            // layoutMessageWindow puts its own line breaks into the text and sizes the field by
            // them; wrapping in the field would add lines it did not count.
            text->SetWordWrap(false);
            text->SetNativeDraw(false);
        }
    }
    free(buffer);
}

// The flag of the button that Escape presses: Cancel, else No, else OK in
// a box that has no other button; 0 for none.
static uint16_t escapeFlag(uint16_t buttons)
{
    if (buttons & ZAF_MSG_CANCEL)
        return ZAF_MSG_CANCEL;
    if (buttons & ZAF_MSG_NO)
        return ZAF_MSG_NO;
    // Help doesn't count as another button: OK with Help (129) answers OK, while Abort, Retry and
    // Ignore (56) answer 0.
    return (buttons & ~ZAF_MSG_HELP) == ZAF_MSG_OK ? ZAF_MSG_OK : 0;
}

// Finds the button by the value it sends and selects it as a press would. A flag of 0 skips the
// loop, and a disabled button leaves the key unanswered.
int ZafMessageWindow::escape()
{
    uint16_t flag = escapeFlag(buttons);
    for (ZafWindowObject* o = firstButton; o && flag; o = static_cast<ZafWindowObject*>(o->Next()))
        if (o->IsA(ZafButton::classID) && static_cast<ZafButton*>(o)->Value() == buttonValue(flag))
            return o->IsDisabled(true) ? ZAF_EVENT_UNKNOWN : o->HandleEvent(ZafEvent(L_SELECT));
    return ZAF_EVENT_UNKNOWN;
}

int ZafMessageWindow::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_OS: {
        // The dialog and its children see the key first; Escape presses a button only when they
        // answer unknown or 0.
        int result = ZafDialogWindow::HandleEvent(event);
        const OSMessage& m = event.osEvent;
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE && (result == ZAF_EVENT_UNKNOWN || result == 0))
            if (int answer = escape(); answer != ZAF_EVENT_UNKNOWN)
                return answer;
        return result;
    }
    case ZAF_EVENT_REGISTER:
        // The children must exist before the base class registers the window, or they would miss
        // that registration.
        buildMessageWindow();
        ZafDialogWindow::HandleEvent(event);
        return event.type;
    case ZAF_EVENT_PARENT_SIZED:
        layoutMessageWindow();
        return event.type;
    }
    return ZafDialogWindow::HandleEvent(event);
}

void ZafMessageWindow::buildMessageWindow()
{
    // On a second registration the old buttons go first. The default is cleared before they are
    // deleted so that it doesn't point at a deleted button, and next is read before Subtract
    // unlinks the current one.
    if (firstButton) {
        SetDefaultButton(nullptr, true);
        for (ZafWindowObject* o = firstButton; o;) {
            auto* next = static_cast<ZafWindowObject*>(o->Next());
            Subtract(o);
            delete o;
            o = next;
        }
        firstButton = nullptr;
    }
    if (!FindDecoration(ZafBorder::numberID))
        Add(new ZafBorder);
    if (title && !FindDecoration(ZafTitle::numberID)) {
        Add(new ZafSystemButton(0));
        Add(title);
    }
    if (iconKind) {
        if (icon) {
            Subtract(icon);
            delete icon;
        }
        icon = new ZafIcon(2, 1, nullptr, nullptr, 0);
        icon->SetSystemImage(iconKind);
        icon->SetBordered(false);
        icon->SetFocusBlocked(true);
        Add(icon);
    }
    if (text)
        Add(text);
    // The counter is 32 bits wide: in 16 bits the shift after 0x8000 would give 0 and the loop
    // would never end. Buttons appear in bit order, so a set of 65 gives OK, then Cancel.
    for (uint32_t flag = 1; flag <= 0x8000; flag <<= 1) {
        if (!(buttons & flag))
            continue;
        char hotKey = 0;
        int hotKeyIndex = -1;
        const char* label = messageTable ? messageTable->GetMessage(static_cast<ZafNumberID>(flag), false, &hotKey,
                                                                    &hotKeyIndex)
                                         : nullptr;
        auto* button = new ZafButton(0, 0, 0, 0, label);
        button->SetCoordinateKind(ZAF_PIXEL);
        if (label)
            button->SetHotKey(hotKey, hotKeyIndex);
        button->SetMayBeDefault(true);
        button->SetAutoSize(true);
        button->SetSendValueOnSelect(true);
        // escape() compares this same value, so both must come from buttonValue.
        button->SetValue(buttonValue(static_cast<uint16_t>(flag)));
        Add(button);
        if (flag == defaultButtonFlag) {
            SetDefaultButton(button, true);
            children.SetCurrent(button);
        }
        if (!firstButton)
            firstButton = button;
    }
}

// Works in pixels in a fixed order: the icon's size limits the message width, the wrapped message
// gives the text size, the widest label sets one width for all buttons, and only then are regions
// assigned.
void ZafMessageWindow::layoutMessageWindow()
{
    if (!display)
        return;
    const int W = display->CellWidth(), H = display->CellHeight(), S = display->PostSpace();
    int messageWidth = 0, messageHeight = 0;
    int iconPart = 0, iconHeight = 0;
    if (icon) {
        icon->HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
        // A button's Region is the requested one; the sized one is its draw region here.
        ZafRegion r = DrawRegion(icon, nullptr);
        r.ConvertKind(ZAF_PIXEL, display);
        iconPart = r.Width() + 2 * W;
        iconHeight = r.Height();
    }
    if (text) {
        display->BeginDraw(nullptr, nullptr, 0, 0);
        display->SetFont(text->MapPalette(ZAF_PM_TEXT, text->PaletteState()).font);
        // A message wider than the screen leaves, beside the icon, the
        // margins and the frame, is wrapped to that width, so that none of
        // it stands beyond the screen's edge.
        int room = systemMetric(SM_CXSCREEN) - iconPart - 8 * W - 10;
        // Wrapping is tried only when more than ten cells remain. The wrapped text replaces the
        // field's text, so a later layout or a copy of the window starts from the broken lines.
        if (room > 10 * W && text->Text()) {
            std::string wrapped = wrapToWidth(text->Text(), room);
            if (wrapped != text->Text())
                text->SetText(wrapped.c_str());
        }
        const char* message = text->Text();
        int lineHeight = display->TextSize("Mg").Height() + 1;
        // Even an empty message counts as one line, so the text height is never 0.
        for (const char* line = message ? message : "";;) {
            size_t length = strcspn(line, "\r\n");
            messageWidth = std::max(messageWidth, textWidth(line, static_cast<int>(length)));
            messageHeight += lineHeight;
            const char* end = line + length;
            if (!*end)
                break;
            line = end + (end[0] == '\r' && end[1] == '\n' ? 2 : 1);
        }
        display->EndDraw();
        messageWidth += 10;
        messageHeight += 10;
    }

    int buttonWidth = 10 * W, count = 0;
    if (firstButton) {
        display->BeginDraw(nullptr, nullptr, 0, 0);
        display->SetFont(firstButton->MapPalette(ZAF_PM_TEXT, firstButton->PaletteState()).font);
        for (ZafWindowObject* b = firstButton; b; b = static_cast<ZafWindowObject*>(b->Next())) {
            buttonWidth = std::max(buttonWidth, textWidth(b->Text()) + 2 * W);
            count++;
        }
        display->EndDraw();
    }

    // The wider of the message part and the button row decides. With W 8, two buttons of 80 need
    // 88 * 2 + 24 = 200; an icon part of 48 and a message of 300 need 380, so width is 380.
    int width = std::max(iconPart + 4 * W + messageWidth, (buttonWidth + W) * count + 3 * W);
    int height = messageHeight + 4 * H;
    if (text) {
        int left = iconPart + 2 * W;
        text->SetRegion(ZafRegion{left, H, left + messageWidth - 1, H + messageHeight - 1, ZAF_PIXEL});
    }
    int row = std::max(iconHeight, messageHeight) + 2 * H;
    // Centres the row, its last gap included, in the final width + W pixels: for 380 and two
    // buttons of 80, x is (388 - 176) / 2 = 106.
    int x = (W + width - (buttonWidth + W) * count) / 2;
    for (ZafWindowObject* b = firstButton; b; b = static_cast<ZafWindowObject*>(b->Next())) {
        b->HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
        // Buttons share a bottom edge and keep their own heights; regions include their last
        // pixel, hence the -1 and +1.
        int bottom = H - S + row - 1;
        int buttonHeight = DrawRegion(b, nullptr).Height();
        b->SetRegion(ZafRegion{x, bottom - buttonHeight + 1, x + buttonWidth - 1, bottom, ZAF_PIXEL});
        x += buttonWidth + W;
    }
    SetRegion(ZafRegion{0, 0, width - 1 + W, height - 1 + H, ZAF_PIXEL});
    if (windowManager)
        windowManager->centerWindow(this);
}
