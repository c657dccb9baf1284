// edit.cpp - the built-in "EDIT" class: a text control with one or many
// lines, word wrap (multi-line without ES_AUTOHSCROLL) or horizontal
// scrolling, left, centred or right lines, a selection made by keys and the
// mouse, a caret kept in view, a length limit, a read-only style and cut,
// copy and paste through the clipboard. A line break is "\n" (a "\r" before
// it belongs to the break); Enter in a multi-line control inserts "\n".
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "regclean/platform/backend.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"

namespace {

// Pixels left free on both sides of the text. textWidth takes them off twice, while caretPoint,
// indexAt and paint add one to the left, so these places must agree.
const int MARGIN = 2;

// A range of bytes in Edit::text without its line break. After a break the next line starts behind
// it; after a wrap the next line starts exactly where this one ends.
struct Line {
    size_t start = 0, length = 0;
};

// State: anchor and caret lie within text (0 .. size); the selection is
// the range between them. lines covers the whole text in order and is
// rebuilt by layOut after every change of text, size, font or style.
struct Edit {
    std::string text;
    size_t anchor = 0, caret = 0;
    // The limit counts bytes, line breaks included, and is applied in replaceSelection; WM_SETTEXT
    // stores its text whole.
    size_t limit = 0x7FFFFFFE;
    // firstLine is an index into lines, xOffset a distance in pixels that the text is shifted to
    // the left.
    int firstLine = 0, xOffset = 0;
    GdiHandle font = nullptr;
    bool focused = false, selecting = false;
    int lineHeight = 16;
    // Has at least one entry after layOut, even for empty text. Callers index it with lineOf's
    // result and clamp to size() - 1 on that ground.
    std::vector<Line> lines;
};

// One entry per control, made at WM_CREATE and erased at WM_NCDESTROY. References into an
// unordered_map stay valid when other entries are added, so an Edit& survives the creation of
// another control.
std::unordered_map<WindowHandle, Edit> edits;

// Read from the window at each use, so a style change counts at once for input and painting; line
// wrapping follows at the next layOut.
uint32_t styleOf(WindowHandle w)
{
    return static_cast<uint32_t>(windowLong(w, GWL_STYLE));
}

bool multiLine(WindowHandle w)
{
    return (styleOf(w) & ES_MULTILINE) != 0;
}

bool wraps(WindowHandle w)
{
    return multiLine(w) && !(styleOf(w) & ES_AUTOHSCROLL);
}

bool readOnly(WindowHandle w)
{
    return (styleOf(w) & ES_READONLY) != 0;
}

int textWidth(WindowHandle w)
{
    return std::max(1, clientRect(w).Width() - 2 * MARGIN);
}

// A context of the control with its font selected; release with done().
DCHandle measuringDC(WindowHandle w, const Edit& e)
{
    DCHandle dc = windowDC(w);
    selectObject(dc, e.font ? e.font : stockObject(SYSTEM_FONT));
    return dc;
}

// Zero length is answered here without asking for a measurement, which covers empty lines and the
// caret at a line's start.
int extent(DCHandle dc, const std::string& text, size_t start, size_t length)
{
    return length ? textExtent(dc, text.data() + start, static_cast<int>(length)).cx : 0;
}

// The characters of a paragraph [start, end) that fit on one line of the
// width: broken after the last blank that fits, else inside the word.
size_t fitting(DCHandle dc, const std::string& text, size_t start, size_t end, int width)
{
    size_t n = 0;
    // Measures the whole prefix each time instead of adding up single characters, so the width is
    // that of the text as it is drawn.
    while (start + n < end && extent(dc, text, start, n + 1) <= width)
        n++;
    if (start + n == end)
        return n;
    // At least one character is taken even when the width is too small for it, because layOut's
    // loop advances by this result and would otherwise never end.
    if (n == 0)
        return 1;
    // With "one two three" and room for six characters, n is 6 ("one tw"). The search goes back to
    // k = 4, behind the blank, so the line is "one " and the next begins with "two".
    for (size_t k = n; k > 0; k--)
        if (text[start + k] == ' ' || text[start + k - 1] == ' ') {
            size_t cut = k;
            // Further blanks stay on this line even past the edge, so that a wrapped line does not
            // begin with the blanks of the break.
            while (start + cut < end && text[start + cut] == ' ')
                cut++;
            return cut;
        }
    return n;
}

// Needs the current text, font, style and client width. Line indices worked out earlier are void
// afterwards.
void layOut(WindowHandle w, Edit& e)
{
    DCHandle dc = measuringDC(w, e);
    TextMetrics tm;
    if (textMetrics(dc, &tm) && tm.height > 0)
        e.lineHeight = tm.height;
    e.lines.clear();
    const std::string& t = e.text;
    // A single-line control has one line over the whole text, with no search for breaks.
    if (!multiLine(w)) {
        e.lines.push_back(Line{0, t.size()});
        releaseDC(w, dc);
        return;
    }
    bool wrap = wraps(w);
    int width = textWidth(w);
    size_t p = 0;
    for (;;) {
        size_t q = t.find('\n', p);
        size_t end = q == std::string::npos ? t.size() : q;
        // For "a\r\nb" the break is found at 2 and shown is 1, giving the lines {0, 1} and {3, 1};
        // the "\r" is neither drawn nor measured.
        size_t shown = (end > p && t[end - 1] == '\r') ? end - 1 : end;
        // An empty paragraph gets a line of length 0, since the wrapping loop would add none and
        // the caret would have no line to stand on.
        if (!wrap || shown == p) {
            e.lines.push_back(Line{p, shown - p});
        } else {
            for (size_t s = p; s < shown;) {
                size_t n = fitting(dc, t, s, shown, width);
                e.lines.push_back(Line{s, n});
                s += n;
            }
        }
        // Tested after the line is added, so text that ends in "\n" gets an empty last line: "a\n"
        // gives {0, 1} and {2, 0}.
        if (q == std::string::npos)
            break;
        p = q + 1;
    }
    releaseDC(w, dc);
}

// The last line that starts at or before the index. At a wrap, where one line's end is the next
// one's start, the index therefore counts as the start of the lower line.
int lineOf(const Edit& e, size_t index)
{
    int found = 0;
    for (size_t i = 0; i < e.lines.size(); i++)
        if (e.lines[i].start <= index)
            found = static_cast<int>(i);
    return found;
}

int lineOffset(WindowHandle w, DCHandle dc, const Edit& e, const Line& line)
{
    uint32_t style = styleOf(w);
    // Negative when the line is wider than the control. The offset is then held at 0, so that the
    // line's beginning can still be reached by scrolling.
    int free = textWidth(w) - extent(dc, e.text, line.start, line.length);
    if (style & ES_RIGHT)
        return std::max(0, free);
    if (style & ES_CENTER)
        return std::max(0, free / 2);
    return 0;
}

// The caret's place in client coordinates.
OSPoint caretPoint(WindowHandle w, const Edit& e)
{
    DCHandle dc = measuringDC(w, e);
    int line = lineOf(e, e.caret);
    const Line& l = e.lines[static_cast<size_t>(line)];
    // An index inside a "\r\n" lies beyond the line's shown length; it is drawn at the line's end.
    size_t into = std::min(e.caret - l.start, l.length);
    OSPoint p;
    p.x = MARGIN + lineOffset(w, dc, e, l) + extent(dc, e.text, l.start, into) - e.xOffset;
    p.y = (line - e.firstLine) * e.lineHeight;
    releaseDC(w, dc);
    return p;
}

// The reverse of caretPoint: finds the line from y, then walks along it to the character boundary
// nearest to x. Points outside the text give the nearest line and one of its ends.
size_t indexAt(WindowHandle w, const Edit& e, int x, int y)
{
    // A negative y is treated apart because integer division would round -5 / 16 to 0. As -1 it
    // names the line above the view, so dragging over the top edge scrolls up.
    int line = e.firstLine + (y < 0 ? -1 : y / std::max(1, e.lineHeight));
    line = std::clamp(line, 0, static_cast<int>(e.lines.size()) - 1);
    const Line& l = e.lines[static_cast<size_t>(line)];
    DCHandle dc = measuringDC(w, e);
    int left = MARGIN + lineOffset(w, dc, e, l) - e.xOffset;
    size_t n = 0;
    while (n < l.length) {
        int before = extent(dc, e.text, l.start, n), after = extent(dc, e.text, l.start, n + 1);
        // The middle of a character decides. With left 2 and a character from 10 to 18 the
        // boundary is 16: x = 15 gives the index before it, x = 16 the one after.
        if (x < left + (before + after) / 2)
            break;
        n++;
    }
    releaseDC(w, dc);
    return l.start + n;
}

// Counts whole lines only, and at least one, so that paging moves and scrolling has a line to show
// even in a very low control.
int visibleLines(WindowHandle w, const Edit& e)
{
    return std::max(1, clientRect(w).Height() / std::max(1, e.lineHeight));
}

void placeCaret(WindowHandle w, const Edit& e)
{
    if (!e.focused)
        return;
    OSPoint p = caretPoint(w, e);
    setCaretPos(p.x, p.y);
}

// Scrolls so that the caret is in view; true when the view moved.
bool scrollToCaret(WindowHandle w, Edit& e)
{
    int line = lineOf(e, e.caret);
    int firstLine = e.firstLine, xOffset = e.xOffset;
    if (line < e.firstLine)
        e.firstLine = line;
    else if (line >= e.firstLine + visibleLines(w, e))
        e.firstLine = line - visibleLines(w, e) + 1;
    if (!wraps(w)) {
        int width = textWidth(w);
        OSPoint p = caretPoint(w, e);
        // Takes the scrolling back out of the client position, leaving the caret's distance from
        // the start of the text area.
        int x = p.x - MARGIN + e.xOffset;
        if (x < e.xOffset)
            e.xOffset = std::max(0, x - width / 4);
        else if (x > e.xOffset + width)
            e.xOffset = x - width * 3 / 4;
    } else {
        e.xOffset = 0;
    }
    return firstLine != e.firstLine || xOffset != e.xOffset;
}

void notifyParent(WindowHandle w, unsigned code)
{
    WindowHandle parent = parentWindow(w);
    // The notification code goes into the high 16 bits and the control's id into the low 16: code
    // 2 from id 5 arrives as 0x20005.
    if (parent)
        sendMessage(parent, WM_COMMAND, (static_cast<WParam>(code) << 16) | (static_cast<WParam>(windowLong(w, GWL_ID)) & 0xFFFF),
                    reinterpret_cast<LParam>(w));
}

// The order matters: scrolling and the caret's place are worked out from lines, which must fit the
// new text first. The parent is told last, when it can already read the new state.
void changed(WindowHandle w, Edit& e, bool notify)
{
    layOut(w, e);
    scrollToCaret(w, e);
    placeCaret(w, e);
    invalidateRect(w, nullptr, true);
    if (notify)
        notifyParent(w, EN_CHANGE);
}

size_t selStart(const Edit& e)
{
    return std::min(e.anchor, e.caret);
}

size_t selEnd(const Edit& e)
{
    return std::max(e.anchor, e.caret);
}

// Replaces the selection by text, as much of it as the limit lets in.
void replaceSelection(WindowHandle w, Edit& e, const std::string& text, bool notify)
{
    size_t start = selStart(e), end = selEnd(e);
    size_t kept = e.text.size() - (end - start);
    // The selected part counts as free room: with limit 10, 8 characters and 3 of them selected, 5
    // are kept and 5 may come in. The comparison keeps the unsigned subtraction from wrapping when
    // the text already exceeds the limit.
    size_t room = e.limit > kept ? e.limit - kept : 0;
    std::string in = text.substr(0, std::min(room, text.size()));
    if (!multiLine(w))
        in.erase(std::remove_if(in.begin(), in.end(), [](char c) { return c == '\n' || c == '\r'; }), in.end());
    if (in.size() < text.size())
        notifyParent(w, EN_MAXTEXT);
    // Nothing to insert and nothing to remove: no new layout and no EN_CHANGE.
    if (in.empty() && start == end)
        return;
    e.text.replace(start, end - start, in);
    e.anchor = e.caret = start + in.size();
    changed(w, e, notify);
}

bool copySelection(const Edit& e)
{
    size_t start = selStart(e), end = selEnd(e);
    // An empty selection leaves the clipboard as it was, and the false keeps WM_CUT from deleting
    // anything.
    if (start == end)
        return false;
    return setClipboardText(e.text.data() + start, static_cast<int>(end - start));
}

void paste(WindowHandle w, Edit& e)
{
    std::string text;
    if (readOnly(w) || !clipboardText(text))
        return;
    // Windows texts break lines with "\r\n"; the control keeps "\n".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    replaceSelection(w, e, text, true);
}

bool isWordChar(char c)
{
    return c != ' ' && c != '\n' && c != '\r' && c != '\t';
}

// Skips blanks first, then the word before them: in "one two" index 7 goes to 4, and 4 goes to 0.
size_t wordLeft(const Edit& e, size_t i)
{
    while (i > 0 && !isWordChar(e.text[i - 1]))
        i--;
    while (i > 0 && isWordChar(e.text[i - 1]))
        i--;
    return i;
}

// Skips the word first, then the blanks behind it, and so stops at the next word's start: in "one
// two" index 0 goes to 4.
size_t wordRight(const Edit& e, size_t i)
{
    while (i < e.text.size() && isWordChar(e.text[i]))
        i++;
    while (i < e.text.size() && !isWordChar(e.text[i]))
        i++;
    return i;
}

// The index on the line delta lines away from the caret's, at the caret's x.
size_t verticalMove(WindowHandle w, const Edit& e, int delta)
{
    int line = std::clamp(lineOf(e, e.caret) + delta, 0, static_cast<int>(e.lines.size()) - 1);
    OSPoint p = caretPoint(w, e);
    // Aims at the middle of the line's height, so that the division in indexAt cannot land on a
    // neighbouring line.
    return indexAt(w, e, p.x, (line - e.firstLine) * e.lineHeight + e.lineHeight / 2);
}

void moveCaret(WindowHandle w, Edit& e, size_t to, bool extend)
{
    // The target is cut to the text's end, which lets keyDown pass caret + 1 without a check of
    // its own.
    e.caret = std::min(to, e.text.size());
    if (!extend)
        e.anchor = e.caret;
    scrollToCaret(w, e);
    placeCaret(w, e);
    invalidateRect(w, nullptr, true);
}

void keyDown(WindowHandle w, Edit& e, unsigned vk)
{
    bool shift = keyState(VK_SHIFT) < 0, control = keyState(VK_CONTROL) < 0;
    const Line& line = e.lines[static_cast<size_t>(lineOf(e, e.caret))];
    bool selection = e.anchor != e.caret;
    switch (vk) {
    case VK_LEFT:
        // Without Shift an arrow key only drops the selection, leaving the caret at the end it
        // points to.
        if (selection && !shift)
            return moveCaret(w, e, selStart(e), false);
        return moveCaret(w, e, control ? wordLeft(e, e.caret) : e.caret ? e.caret - 1 : 0, shift);
    case VK_RIGHT:
        if (selection && !shift)
            return moveCaret(w, e, selEnd(e), false);
        return moveCaret(w, e, control ? wordRight(e, e.caret) : e.caret + 1, shift);
    case VK_UP:
        return moveCaret(w, e, verticalMove(w, e, -1), shift);
    case VK_DOWN:
        return moveCaret(w, e, verticalMove(w, e, 1), shift);
    case VK_PRIOR:
        return moveCaret(w, e, verticalMove(w, e, -visibleLines(w, e)), shift);
    case VK_NEXT:
        return moveCaret(w, e, verticalMove(w, e, visibleLines(w, e)), shift);
    case VK_HOME:
        return moveCaret(w, e, control ? 0 : line.start, shift);
    case VK_END:
        return moveCaret(w, e, control ? e.text.size() : line.start + line.length, shift);
    case VK_DELETE:
        if (shift) {
            sendMessage(w, WM_CUT, 0, 0);
        } else if (!readOnly(w)) {
            if (!selection && e.caret < e.text.size())
                e.caret += (e.text[e.caret] == '\r' && e.caret + 1 < e.text.size()) ? 2 : 1;
            replaceSelection(w, e, "", true);
        }
        return;
    case VK_INSERT:
        if (control)
            sendMessage(w, WM_COPY, 0, 0);
        else if (shift)
            sendMessage(w, WM_PASTE, 0, 0);
        return;
    }
}

// Takes the characters that keys produce, control codes included. The clipboard and select-all
// codes come before the read-only test because copying and selecting stay allowed; WM_CUT and
// WM_PASTE test it themselves.
void character(WindowHandle w, Edit& e, unsigned char c)
{
    switch (c) {
    case 1:     // Ctrl+A
        e.anchor = 0;
        moveCaret(w, e, e.text.size(), true);
        return;
    case 3:     // Ctrl+C
        sendMessage(w, WM_COPY, 0, 0);
        return;
    case 22:    // Ctrl+V
        sendMessage(w, WM_PASTE, 0, 0);
        return;
    case 24:    // Ctrl+X
        sendMessage(w, WM_CUT, 0, 0);
        return;
    }
    if (readOnly(w)) {
        messageBeep();
        return;
    }
    if (c == '\b') {
        if (e.anchor == e.caret && e.caret > 0) {
            // Makes a selection of the character before the caret. In "a\r\nb" with the caret at 3
            // the anchor goes to 2, then to 1, and "ab" remains.
            e.anchor = e.caret - 1;
            if (e.anchor > 0 && e.text[e.anchor] == '\n' && e.text[e.anchor - 1] == '\r')
                e.anchor--;
        }
        replaceSelection(w, e, "", true);
    } else if (c == '\r') {
        if (multiLine(w))
            replaceSelection(w, e, "\n", true);
    } else if (c >= 32 || c == '\t') {
        replaceSelection(w, e, std::string(1, static_cast<char>(c)), true);
    }
}

void paint(WindowHandle w, Edit& e)
{
    PaintInfo info;
    DCHandle dc = beginPaint(w, &info);
    if (!dc)
        return;
    bool plain = readOnly(w) || !isWindowEnabled(w);
    setTextColor(dc, sysColor(isWindowEnabled(w) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    setBkColor(dc, sysColor(plain ? COLOR_BTNFACE : COLOR_WINDOW));
    // The parent sets the context's colours; the background is filled with
    // its background colour.
    if (WindowHandle parent = parentWindow(w))
        sendMessage(parent, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, reinterpret_cast<WParam>(dc),
                    reinterpret_cast<LParam>(w));
    // Made after the parent has answered, so that a background colour it set in the context is the
    // one used.
    GdiHandle brush = createSolidBrush(bkColor(dc));
    fillRect(dc, clientRect(w), brush);
    deleteObject(brush);
    selectObject(dc, e.font ? e.font : stockObject(SYSTEM_FONT));
    setBkMode(dc, TRANSPARENT);
    ColorRef ink = textColor(dc);
    size_t s = selStart(e), t = selEnd(e);
    // One more than the whole lines, for a line cut off by the bottom edge.
    int shown = visibleLines(w, e) + 1;
    for (int i = e.firstLine; i < static_cast<int>(e.lines.size()) && i < e.firstLine + shown; i++) {
        const Line& l = e.lines[static_cast<size_t>(i)];
        int x = MARGIN + lineOffset(w, dc, e, l) - e.xOffset;
        int y = (i - e.firstLine) * e.lineHeight;
        textOut(dc, x, y, e.text.data() + l.start, static_cast<int>(l.length));
        // The part of the selection on this line: a selection from 3 to 12 and a line from 5 to 10
        // give 5 to 10. Without overlap a is not below b, and nothing is highlighted.
        size_t a = std::max(s, l.start), b = std::min(t, l.start + l.length);
        if (e.focused && a < b) {
            // The selected part again, in the highlight colours.
            setBkMode(dc, OPAQUE);
            ColorRef paper = setBkColor(dc, sysColor(COLOR_HIGHLIGHT));
            setTextColor(dc, sysColor(COLOR_HIGHLIGHTTEXT));
            textOut(dc, x + extent(dc, e.text, l.start, a - l.start), y, e.text.data() + a, static_cast<int>(b - a));
            setTextColor(dc, ink);
            setBkColor(dc, paper);
            setBkMode(dc, TRANSPARENT);
        }
    }
    endPaint(w, &info);
}

LResult editProc(WindowHandle w, unsigned message, WParam wParam, LParam lParam)
{
    if (message == WM_CREATE) {
        Edit& e = edits[w];
        // The text given at creation is held by the default processing and fetched once. From then
        // on Edit::text is the control's text, and the text messages are answered from it.
        int n = static_cast<int>(defWindowProc(w, WM_GETTEXTLENGTH, 0, 0));
        std::string initial(static_cast<size_t>(n) + 1, '\0');
        defWindowProc(w, WM_GETTEXT, initial.size(), reinterpret_cast<LParam>(initial.data()));
        initial.resize(static_cast<size_t>(n));
        e.text = initial;
        layOut(w, e);
        return 0;
    }
    // Messages before WM_CREATE and after WM_NCDESTROY find no state and get the default
    // processing.
    auto it = edits.find(w);
    if (it == edits.end())
        return defWindowProc(w, message, wParam, lParam);
    Edit& e = it->second;
    switch (message) {
    case WM_NCDESTROY:
        // Ends the life of e, which must not be used after this line.
        edits.erase(it);
        return defWindowProc(w, message, wParam, lParam);
    case WM_SETTEXT: {
        e.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // The old positions may lie beyond the new text, so they are reset before changed measures
        // anything.
        e.anchor = e.caret = 0;
        e.firstLine = e.xOffset = 0;
        changed(w, e, false);
        return 1;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        // Leaves room for the terminator: a buffer of 4 receives "hel" from "hello", and 3 is
        // returned.
        size_t n = std::min<size_t>(wParam - 1, e.text.size());
        memcpy(reinterpret_cast<char*>(lParam), e.text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LResult>(e.text.size());
    case WM_SETFONT:
        e.font = reinterpret_cast<GdiHandle>(wParam);
        layOut(w, e);
        if (lParam)
            invalidateRect(w, nullptr, true);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(e.font);
    case WM_SIZE:
        changed(w, e, false);
        return 0;
    case WM_ENABLE:
        invalidateRect(w, nullptr, true);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as done, since paint fills the whole client area itself.
        return 1;
    case WM_PAINT:
        paint(w, e);
        return 0;
    case WM_SETFOCUS:
        // Set before placeCaret, which does nothing for a control without the focus.
        e.focused = true;
        createCaret(w, 1, e.lineHeight);
        placeCaret(w, e);
        showCaret(w);
        invalidateRect(w, nullptr, true);
        notifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e.focused = false;
        // The caret may belong to another window by now, and then it is left alone.
        if (caretWindow() == w)
            destroyCaret();
        invalidateRect(w, nullptr, true);
        notifyParent(w, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        keyDown(w, e, static_cast<unsigned>(wParam));
        return 0;
    case WM_CHAR:
        character(w, e, static_cast<unsigned char>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        if (focusWindow() != w)
            setFocus(w);
        // The coordinates are signed 16-bit halves: 0xFFFB is -5, which occurs when the captured
        // mouse is left of or above the control.
        size_t at = indexAt(w, e, static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
        moveCaret(w, e, at, (wParam & MK_SHIFT) != 0);
        e.selecting = true;
        setCapture(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e.selecting)
            moveCaret(w, e, indexAt(w, e, static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)),
                      true);
        return 0;
    case WM_LBUTTONUP:
        if (e.selecting) {
            e.selecting = false;
            if (captureWindow() == w)
                releaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        // Starts one further on, so that a caret at a word's start finds that word: at 4 in "one
        // two", wordLeft(5) gives 4 where wordLeft(4) would give 0.
        e.anchor = wordLeft(e, std::min(e.caret + 1, e.text.size()));
        moveCaret(w, e, wordRight(e, e.caret), true);
        return 0;
    case WM_COPY:
        copySelection(e);
        return 0;
    case WM_CUT:
        if (!readOnly(w) && copySelection(e))
            replaceSelection(w, e, "", true);
        return 0;
    case WM_CLEAR:
        if (!readOnly(w))
            replaceSelection(w, e, "", true);
        return 0;
    case WM_PASTE:
        paste(w, e);
        return 0;
    case EM_GETSEL: {
        uint32_t s = static_cast<uint32_t>(selStart(e)), t = static_cast<uint32_t>(selEnd(e));
        if (wParam)
            *reinterpret_cast<uint32_t*>(wParam) = s;
        if (lParam)
            *reinterpret_cast<uint32_t*>(lParam) = t;
        // Each half of the result holds 16 bits, so positions above 0xFFFF are capped there; the
        // two pointers receive them in full.
        return static_cast<LResult>(std::min<uint32_t>(s, 0xFFFF) | (std::min<uint32_t>(t, 0xFFFF) << 16));
    }
    case EM_SETSEL: {
        intptr_t s = static_cast<intptr_t>(wParam), t = lParam;
        size_t size = e.text.size();
        // A negative start drops the selection at the caret; a negative end means the end of the
        // text, so 0 and -1 select everything. The view does not scroll until EM_SCROLLCARET.
        if (s < 0) {
            e.anchor = e.caret;
        } else {
            e.anchor = std::min(static_cast<size_t>(s), size);
            e.caret = t < 0 ? size : std::min(static_cast<size_t>(t), size);
        }
        placeCaret(w, e);
        invalidateRect(w, nullptr, true);
        return 1;
    }
    case EM_SCROLLCARET:
        if (scrollToCaret(w, e))
            invalidateRect(w, nullptr, true);
        placeCaret(w, e);
        return 1;
    case EM_GETLINECOUNT:
        return static_cast<LResult>(e.lines.size());
    case EM_GETFIRSTVISIBLELINE:
        // A line number for a multi-line control, but the index of the first character in view for
        // a single-line one.
        return multiLine(w) ? e.firstLine : static_cast<LResult>(indexAt(w, e, MARGIN, 0));
    case EM_LINEINDEX: {
        intptr_t line = static_cast<intptr_t>(wParam);
        if (line < 0)
            line = lineOf(e, e.caret);
        return line < static_cast<intptr_t>(e.lines.size()) ? static_cast<LResult>(e.lines[static_cast<size_t>(line)].start) : -1;
    }
    case EM_LINEFROMCHAR: {
        intptr_t index = static_cast<intptr_t>(wParam);
        return lineOf(e, index < 0 ? selStart(e) : static_cast<size_t>(index));
    }
    case EM_LINELENGTH: {
        intptr_t index = static_cast<intptr_t>(wParam);
        // The parameter is a character index, not a line number; a negative one stands for the
        // caret's line.
        return static_cast<LResult>(e.lines[static_cast<size_t>(lineOf(e, index < 0 ? e.caret : static_cast<size_t>(index)))].length);
    }
    case EM_REPLACESEL:
        replaceSelection(w, e, lParam ? reinterpret_cast<const char*>(lParam) : "", false);
        return 0;
    case EM_LIMITTEXT:
        // Zero restores the default limit. Text already longer is not cut.
        e.limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_SETREADONLY:
        setWindowLong(w, GWL_STYLE, static_cast<intptr_t>(wParam ? styleOf(w) | ES_READONLY : styleOf(w) & ~ES_READONLY));
        invalidateRect(w, nullptr, true);
        return 1;
    }
    return defWindowProc(w, message, wParam, lParam);
}

}   // namespace

void registerEditClass()
{
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive. The window system's state must exist
    // already, as registerClass refuses without it.
    registerClass("EDIT", CS_DBLCLKS, editProc, loadCursor(IDC_IBEAM));
}
