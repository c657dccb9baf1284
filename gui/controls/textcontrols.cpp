// textcontrols.cpp - text box, label, button and drop-down button.
#include "gui/controls/textcontrols.h"

#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "core/basic.h"
#include "gui/toolkit/charpaint.h"
#include "gui/controls/controlhost.h"
#include "gui/toolkit/filedialog.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/screencontrol.h"
#include "gui/toolkit/wxtext.h"
#include "screen/controltypes.h"

namespace {

long textStyle(const ScreenControl* control)
{
    // The alignment values are the toolkit's own style bits, so they go in unchanged. The other
    // two flags make Tab and the other navigation keys arrive as key events instead of moving the
    // focus.
    long style = control->alignment | wxTE_PROCESS_TAB | wxWANTS_CHARS;
    // Only a box of more than one row is multi-line; this also decides the GTK widget behind it,
    // an entry or a text view, which keepMarkWhenFocused and setSelection test for.
    style |= control->height > 1 ? wxTE_MULTILINE : wxTE_PROCESS_ENTER;
    // GTK has no multi-line password box: such a box shows its text.
    if ((control->normalAttribute.flags & ATTR_I) && control->height <= 1)
        style |= wxTE_PASSWORD;
    return style;
}

// The event to the character window's handler, or to the toolkit without one.
template <class Event>
void forwardTo(Event& event, zvNativeControl* control, void (KeyForwarder::*handle)(Event&, zvNativeControl*))
{
    // A null control counts like one without a forwarder. Once a handler has the event it is not
    // skipped here, so the handler alone decides whether the toolkit sees it too.
    if (KeyForwarder* to = control ? control->keyForwarder() : nullptr)
        (to->*handle)(event, control);
    else
        event.Skip();
}

}  // namespace

// ---- events handed to the character window --------------------------------------------------

// Fields' controls, windows, border boxes and notebooks share these. The
// character window is there as long as any field is; without it (a window
// taken down with the screen) the toolkit has the event.
void forwardKeyDown(wxKeyEvent& event, zvNativeControl* control)
{
    // The four forwarders differ only in the handler they name; forwardTo holds the common test
    // for a missing character window.
    forwardTo(event, control, &KeyForwarder::handleKeyDown);
}

void forwardKeyUp(wxKeyEvent& event, zvNativeControl* control)
{
    forwardTo(event, control, &KeyForwarder::handleKeyUp);
}

void forwardChar(wxKeyEvent& event, zvNativeControl* control)
{
    forwardTo(event, control, &KeyForwarder::handleChar);
}

void forwardMouse(wxMouseEvent& event, zvNativeControl* control)
{
    forwardTo(event, control, &KeyForwarder::handleControlMouse);
}

wxString literalLabel(const char* text, size_t length)
{
    // The toolkit takes a single "&" as the mark of a shortcut letter and a double one as the
    // character itself. "A&B" of 3 bytes becomes "A&&B" of 4, so the new size is passed on, not
    // length.
    std::string label;
    for (size_t i = 0; i < length; i++) {
        label += text[i];
        if (text[i] == '&')
            label += '&';
    }
    return bytesToWx(label.data(), label.size());
}

// ---- text box ---------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeTextControl, wxTextCtrl)
    EVT_KEY_DOWN(zvNativeTextControl::onKeyDown)
    EVT_KEY_UP(zvNativeTextControl::onKeyUp)
    EVT_CHAR(zvNativeTextControl::onChar)
    EVT_MOUSE_EVENTS(zvNativeTextControl::onMouse)
    EVT_KILL_FOCUS(zvNativeTextControl::onKillFocus)
wxEND_EVENT_TABLE()

zvNativeTextControl::zvNativeTextControl(ControlHost* host, ScreenControl* control)
    : zvNativeControl(host, control, true)
{
    Create(host->controlParent(), wxID_ANY, wxString(), position, size, textStyle(control));
    disableVisualTheme(this);
    // The signals are connected to the GTK widget, which exists only once Create has run.
    keepMarkWhenFocused();
    layout();
}

zvNativeTextControl::zvNativeTextControl(ControlHost* host, ScreenControl* control, wxWindow* parent,
                                         wxWindowID id)
    : zvNativeControl(host, control, true)
{
    // Without the multi-line style this is a one-row box, so it gets the focus handling below. The
    // control's alignment and password styles are not applied here.
    Create(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    keepMarkWhenFocused();
}

// The toolkit marks a one-line box's whole text whenever the box is given
// the focus (and so whenever its frame is activated); the marking is the
// field editor's, so the box's marked range and caret are kept as they were
// before the focus came.
void zvNativeTextControl::keepMarkWhenFocused()
{
    // A multi-line box has no GTK entry and is left as it is.
    GtkWidget* widget = GetConnectWidget();
    if (!GTK_IS_ENTRY(widget))
        return;
    // The plus sign turns the lambda into a plain function pointer, as the signal connection
    // needs; the box itself therefore comes in as the user data.
    auto before = +[](GtkWidget* entry, gpointer box) {
        auto* self = static_cast<zvNativeTextControl*>(box);
        int start = 0, end = 0;
        const bool marked = gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end);
        self->markCaret = gtk_editable_get_position(GTK_EDITABLE(entry));
        // The bound is whichever end of the range the caret is not at. With 2 to 5 marked and the
        // caret at 2 it is 5; with the caret at 5 it is 2. With nothing marked it equals the
        // caret, so that restoring gives an empty range.
        self->markBound = !marked ? self->markCaret : start == self->markCaret ? end : start;
    };
    auto after = +[](GtkWidget* entry, gpointer box) {
        auto* self = static_cast<zvNativeTextControl*>(box);
        // The second position given is where the caret lands, so the direction of the mark
        // survives too.
        gtk_editable_select_region(GTK_EDITABLE(entry), self->markBound, self->markCaret);
    };
    // The toolkit's own handler, which marks the whole text, runs between these two: the first
    // must save the range before it and the second put it back after it.
    g_signal_connect(widget, "grab-focus", G_CALLBACK(before), this);
    g_signal_connect_after(widget, "grab-focus", G_CALLBACK(after), this);
}

void zvNativeTextControl::applyAttributes(const Attribute& attribute, const Attribute& windowAttribute)
{
    Attribute sunken(attribute);
    // The flag is set on a copy; the caller's attribute stays as it was.
    sunken.flags |= ATTR_SUNKEN;
    zvNativeControl::applyAttributes(sunken, windowAttribute);
}

void zvNativeTextControl::setFont(const wxFont& font)
{
    zvNativeControl::setFont(font);
    SetMargins(0, 0);
}

void showEntryText(wxTextEntry* entry, const char* text, int32_t length)
{
    // A negative length counts as an empty text.
    const wxString shown = bytesToWx(text, static_cast<size_t>(maxOf(length, 0)));
    if (shown != entry->GetValue())
        entry->ChangeValue(shown);
}

void moveEntryInsertion(wxTextEntry* entry, int32_t index)
{
    // Setting the insertion point drops the marked range, so a caret already in place is left
    // alone and the mark stays.
    if (entry->GetInsertionPoint() != index)
        entry->SetInsertionPoint(index);
}

void zvNativeTextControl::setValue(const char* text, int32_t length)
{
    // The new text replaces one that may end in the "<" mark. Were the flag left set, onKillFocus
    // would cut a real last character off.
    fieldFullShown = false;
    showEntryText(this, text, length);
}

void zvNativeTextControl::setInsertionPoint(int32_t index)
{
    moveEntryInsertion(this, index);
}

// The caret stands at the end the mark was stretched to, where the field
// editor's cursor is (the toolkit's own call puts it at the start).
void zvNativeTextControl::setSelection(int32_t from, int32_t to)
{
    // from is the fixed end and to the caret, and from may be the larger: 5 and 2 mark the
    // characters 2 to 4 with the caret at 2.
    GtkWidget* widget = GetConnectWidget();
    if (GTK_IS_ENTRY(widget)) {
        gtk_editable_select_region(GTK_EDITABLE(widget), from, to);
        return;
    }
    if (GTK_IS_TEXT_VIEW(widget)) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
        GtkTextIter bound, caret;
        gtk_text_buffer_get_iter_at_offset(buffer, &bound, from);
        gtk_text_buffer_get_iter_at_offset(buffer, &caret, to);
        // This call takes the caret first and the fixed end second, the reverse of the entry's
        // call above.
        gtk_text_buffer_select_range(buffer, &caret, &bound);
        return;
    }
    SetSelection(from, to);
}

bool zvNativeTextControl::alwaysActive()
{
    return control->controlType == CONTROL_PRINT_TEXT && !control->isProtected;
}

void zvNativeTextControl::markFieldFull()
{
    if (fieldFullShown)
        return;
    // The flag stops a second "<", of which onKillFocus would remove only one. The mark goes into
    // the shown text alone; the field's data is not touched.
    fieldFullShown = true;
    setValueKeepingInsertion(GetValue() + "<");
}

void zvNativeTextControl::setValueKeepingInsertion(const wxString& text)
{
    // Replacing the text does not keep the caret, so it is read before and set again after.
    const long insertion = GetInsertionPoint();
    ChangeValue(text);
    SetInsertionPoint(insertion);
}

// A press clears the anchor and the first drag event after it records the caret; later drag events
// leave it. This comes before the forwarding so that the handler can already ask for the anchor.
// Releasing the button does not clear it.
void zvNativeTextControl::onMouse(wxMouseEvent& event)
{
    if (event.LeftDown())
        dragAnchor = -1;
    else if (event.Dragging() && dragAnchor == -1)
        dragAnchor = static_cast<int32_t>(GetInsertionPoint());
    forwardMouse(event, this);
}

void zvNativeTextControl::onKillFocus(wxFocusEvent& event)
{
    if (!fieldFullShown) {
        event.Skip();
        return;
    }
    fieldFullShown = false;
    const wxString text = GetValue();
    // Takes the "<" off again: "AB<" becomes "AB". An empty text is passed as it is, because its
    // unsigned length less 1 would wrap round.
    setValueKeepingInsertion(text.empty() ? text : text.Left(text.length() - 1));
}

// ---- label ------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeLabel, BaseWindow)
    EVT_KEY_DOWN(zvNativeLabel::onKeyDown)
    EVT_KEY_UP(zvNativeLabel::onKeyUp)
    EVT_CHAR(zvNativeLabel::onChar)
    EVT_MOUSE_EVENTS(zvNativeLabel::onMouse)
    EVT_PAINT(zvNativeLabel::onPaint)
    EVT_ERASE_BACKGROUND(zvNativeLabel::onEraseBackground)
wxEND_EVENT_TABLE()

zvNativeLabel::zvNativeLabel(ControlHost* host, ScreenControl* control)
    : zvNativeControl(host, control, false),
      ForwardingWindow(host->controlParent(), wxID_ANY, position, size, wxCLIP_SIBLINGS)
{
    // A label sized to its text follows the window's tab-order anchor among
    // its siblings; any other goes to the bottom.
    if (!control->fitToText)
        Lower();
    else if (host && host->tabOrderAnchorWindow())
        MoveAfterInTabOrder(host->tabOrderAnchorWindow());
    setHandCursor(control->keyCode != 0);
    setAcceptsFocus(true);
    layout();
}

void zvNativeLabel::setFont(const wxFont& font)
{
    // The font asked for is kept apart from the one drawn with, so each refresh starts from the
    // full size and a narrowing never builds on an earlier one.
    labelFont = font;
    refreshLabel();
}

void zvNativeLabel::setBounds()
{
    if (control->fitToText && size.GetWidth() < textSize.GetWidth()) {
        // A label 40 pixels wide at x 12 with a text of 60 grows by 20. Right-aligned it can move
        // left by only 12 and then ends at 60 instead of 52; centred it moves by 10 to x 2;
        // left-aligned it stays at 12.
        const int32_t growth = textSize.GetWidth() - size.GetWidth();
        // Growing to the left stops at the window's edge, so that the text
        // is never cut there; the rest of the growth goes to the right.
        const int32_t shift = minOf(maxOf(rectangle.x, 0), control->alignment == ALIGN_RIGHT    ? growth
                                                           : control->alignment == ALIGN_CENTRE ? growth / 2
                                                                                               : 0);
        // Size, rectangle and position describe the same place and must agree before the base
        // class uses them. With the size now equal to the text's width, a repeated call does not
        // shift the label again.
        size.SetWidth(textSize.GetWidth());
        rectangle.SetWidth(textSize.GetWidth());
        rectangle.x -= shift;
        position = rectangle.GetPosition();
    }
    zvNativeControl::setBounds();
}

void zvNativeLabel::setValue(const char* text, int32_t length)
{
    const std::string shown = displayTextOf(text, static_cast<size_t>(maxOf(length, 0)));
    const wxString value = bytesToWx(shown.data(), shown.size());
    if (value == labelText)
        return;
    labelText = value;
    refreshLabel();
}

void zvNativeLabel::fkeyChanged()
{
    setHandCursor(control->keyCode != 0);
}

void zvNativeLabel::refreshLabel()
{
    // The old width is kept to tell below whether the bounds have to be worked out again.
    const int32_t width = textSize.GetWidth();
    shownFont = labelFont;
    if (labelFont.IsOk()) {
        wxClientDC dc(this);
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(labelText, &w, &h, nullptr, nullptr, &shownFont);
        // A text that has no more characters than its cells stays inside
        // them: wide letters (a row of W in a proportional face) are drawn
        // in a narrower size of the face rather than over the next field.
        const int32_t cells = maxOf(control->width, control->captionRoom) * controlCellSize().x;
        if (w > cells && cells > 0 && static_cast<int32_t>(labelText.length()) <= control->width) {
            // Ten cells of 8 pixels give 80; a text measuring 120 at 12 points is first tried at 8
            // points, then at 7.6 and so on. Widths do not follow the point size exactly, hence
            // the measuring after each step, eight times at most.
            double points = labelFont.GetFractionalPointSize() * cells / w;
            for (int tries = 0; tries < 8 && w > cells && points > 1; tries++) {
                shownFont.SetFractionalPointSize(points);
                dc.GetTextExtent(labelText, &w, &h, nullptr, nullptr, &shownFont);
                points *= 0.95;
            }
        }
        dc.SetFont(shownFont);
        // The height is the line height of the font just set, not that of the text, so onPaint
        // centres every text in this font alike.
        textSize = wxSize(w, dc.GetCharHeight());
    }
    if (textSize.GetWidth() != width)
        setBounds();
    // onEraseBackground leaves the area of a transparent label alone, so the old text disappears
    // only when the parent paints there again.
    if (transparent) {
        // The parent repaints what lies behind the label.
        Hide();
        Show();
    } else {
        Refresh(true);
    }
}

void zvNativeLabel::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (shownFont.IsOk())
        dc.SetFont(shownFont);
    dc.SetTextForeground(GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize area = GetClientSize();
    // In an area of 100 a text of 60 leaves 40 spare: it starts at 40 right-aligned, at 20
    // centred, else at 0. A text wider than the area starts at 0 and loses its right end.
    const int32_t spare = maxOf(area.GetWidth() - textSize.GetWidth(), 0);
    const int32_t x = control->alignment == ALIGN_RIGHT ? spare : control->alignment == ALIGN_CENTRE ? spare / 2 : 0;
    dc.DrawText(labelText, x, (area.GetHeight() - textSize.GetHeight()) / 2);
}

void zvNativeLabel::onEraseBackground(wxEraseEvent& event)
{
    if (!transparent)
        event.Skip();
}

// ---- button -----------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeButton, wxButton)
    EVT_KEY_DOWN(zvNativeButton::onKeyDown)
    EVT_KEY_UP(zvNativeButton::onKeyUp)
    EVT_CHAR(zvNativeButton::onChar)
    EVT_BUTTON(wxID_ANY, zvNativeButton::onClick)
wxEND_EVENT_TABLE()

zvNativeButton::zvNativeButton(ControlHost* host, ScreenControl* control) : zvNativeControl(host, control, true)
{
    Create(host->controlParent(), wxID_ANY, wxString(), position, size, control->alignment | wxWANTS_CHARS);
    // Brought above its siblings, whereas a label not sized to its text goes below them.
    Raise();
    layout();
}

void zvNativeButton::setValue(const char* text, int32_t length)
{
    const std::string shown = displayTextOf(text, static_cast<size_t>(maxOf(length, 0)));
    SetLabel(literalLabel(shown.data(), shown.size()));
}

void zvNativeButton::onClick(wxCommandEvent&)
{
    // The key is asked for at the click, so a key changed since the button was made takes effect.
    pushKey(fkeyValue(), this);
}

// ---- drop-down button -------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeComboCharControl, BaseWindow)
    EVT_KEY_DOWN(zvNativeComboCharControl::onKeyDown)
    EVT_KEY_UP(zvNativeComboCharControl::onKeyUp)
    EVT_CHAR(zvNativeComboCharControl::onChar)
    EVT_MOUSE_EVENTS(zvNativeComboCharControl::onMouse)
    EVT_PAINT(zvNativeComboCharControl::onPaint)
    EVT_ERASE_BACKGROUND(zvNativeComboCharControl::onEraseBackground)
wxEND_EVENT_TABLE()

zvNativeComboCharControl::zvNativeComboCharControl(ControlHost* host, ScreenControl* control)
    : zvNativeControl(host, control, false), ForwardingWindow(host->controlParent(), wxID_ANY, position, size, 0)
{
    // setBounds tests this flag, so it is set before the layout; it is changed in the screen
    // control itself.
    control->fitToText = true;
    layout();
}

void zvNativeComboCharControl::applyAttributes(const Attribute& attribute, const Attribute&)
{
    // The base class is not called: the attribute only waits here for onPaint.
    buttonAttribute = attribute;
}

void zvNativeComboCharControl::setBounds()
{
    if (control->fitToText) {
        size.SetWidth(COMBO_BUTTON_PIXELS);
        rectangle.SetWidth(COMBO_BUTTON_PIXELS);
    }
    zvNativeControl::setBounds();
}

void zvNativeComboCharControl::onMouse(wxMouseEvent& event)
{
    // While input is disabled the event ends here: no key is pushed and the pressed look stays as
    // it is.
    if (!isInputEnabled())
        return;
    const bool before = pressed;
    if (event.Leaving()) {
        pressed = false;
    } else if (event.Entering()) {
        // Coming back with the button still held restores the pressed look but pushes no key.
        if (event.LeftIsDown())
            pressed = true;
    } else if (event.LeftDown()) {
        // Both keys go out at the press, the fixed code before the field's own; the release
        // changes only the look.
        pushKey(0xD200, this);
        pushKey(fkeyValue(), this);
        pressed = true;
    } else if (event.LeftUp()) {
        pressed = false;
    }
    if (pressed != before)
        Refresh();
}

void zvNativeComboCharControl::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize area = GetClientSize();
    // The button is drawn over the whole client area, which is why the erase handler can be empty.
    drawDropDownButton(dc, 0, 0, area.GetWidth(), area.GetHeight(), buttonAttribute, pressed);
}
