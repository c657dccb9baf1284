// statusbar.cpp - the screen side's status line: the copy of the settings
// record, the slots as the frames show them, and the status bars.
#include "gui/windows/statusbar.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <wx/stattext.h>

#include "core/basic.h"
#include "core/utils.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/toolkit/screensettings.h"
#include "gui/toolkit/wxtext.h"
#include "screen/help.h"
#include "screen/palette.h"

StatusLineSettings Clientstatusline;

namespace {

int framesMode = 1;
// " " and the text last drawn per slot, and its attribute.
wxString* statusTexts[STATUS_FIELD_COUNT];
Attribute statusAttributes[STATUS_FIELD_COUNT];
std::vector<StatusLine*> statusLineList;

// Field widths of the eight-field bar in pixels: minimum and maximum.
const int fieldMinimum[8] = {70, 10, 50, 80, 80, 20, 90, 50};
const int fieldMaximum[8] = {75, 9999, 60, 90, 100, 30, 100, 60};
// The characters field 1 shows whole: a MSG$ text's 30.
constexpr int STATUS_TEXT_CHARACTERS = 30;
// What the error the error field shows means (empty without one), drawn
// beside its number.
std::string shownErrorMeaning;

// The error number an error field's text shows; 0 for an empty field or a
// text.
int shownErrorNumber(const char* text)
{
    while (*text == ' ')
        text++;
    if (!isdigit(static_cast<unsigned char>(*text)))
        return 0;
    char* end = nullptr;
    const long number = strtol(text, &end, 10);
    while (*end == ' ')
        end++;
    return *end == 0 && number > 0 && number <= 9999 ? static_cast<int>(number) : 0;
}

void storeField(int slot, const Attribute* attribute, const char* text)
{
    if (!attribute)
        zvassert("attr", "statusbar", __LINE__);
    int32_t width = Clientstatusline.widths[slot];
    if (width > 0)
        copyTextBounded(Clientstatusline.texts[slot], text ? text : "", static_cast<size_t>(width));
    else
        Clientstatusline.texts[slot][0] = 0;
    Clientstatusline.attributes[slot].copyFrom(*attribute);
}

}  // namespace

// ---- the record and the slots --------------------------------------------------

void applyStatusConfig(const StatusLineSettings* record)
{
    bool modeChanged = (record->mode != 0) != (Clientstatusline.mode != 0);
    Clientstatusline = *record;
    constructStatusLineSettings(&Clientstatusline);
    if (modeChanged || record->mode == 0) {
        if (record->mode)
            setStatusLineMode(1);
        else
            showStatusMessage(Clientstatusline.texts[STATUS_FIELD_COUNT - 1]);
    }
    for (int slot = 0; slot < 8; slot++)
        redrawStatusField(slot);
}

void showStatusField(int slot, const Attribute* attribute, const char* text)
{
    if (slot < 0 || slot >= STATUS_FIELD_COUNT)
        return;
    storeField(slot, attribute, text);
    redrawStatusField(slot);
}

void showStatusMode(const Attribute* attribute, const char* text)
{
    showStatusField(0, attribute, text);
}

void showStatusField7(const Attribute* attribute, const char* text)
{
    showStatusField(7, attribute, text);
}

void redrawStatusField(int slot)
{
    const char* text = Clientstatusline.texts[slot];
    if (slot != STATUS_SLOT_ERROR) {
        setStatusBarText(slot, Clientstatusline.attributes[slot], text);
        return;
    }
    // An error number shows with its meaning; it goes with the number.
    shownErrorMeaning = errorMeaning(shownErrorNumber(text));
    const std::string shown = shownErrorMeaning.empty() ? std::string(text) : std::string(text) + "  " + shownErrorMeaning;
    setStatusBarText(slot, Clientstatusline.attributes[slot], shown.c_str());
}

void setStatusBarText(int slot, const Attribute& attribute, const char* text)
{
    if (!statusTexts[slot])
        statusTexts[slot] = new wxString;
    *statusTexts[slot] = " " + bytesToWx(text);
    statusAttributes[slot].copyFrom(attribute);
    for (StatusLine* line : statusLineList)
        line->refreshField(slot);
}

wxString statusBarText(int slot)
{
    return statusTexts[slot] ? *statusTexts[slot] : wxString();
}

void setStatusLineMode(int mode)
{
    if (mode == framesMode)
        return;
    framesMode = mode;
    for (StatusLine* line : statusLineList)
        line->applyMode();
}

int statusLineMode()
{
    return framesMode;
}

void showStatusMessage(const char* text)
{
    setStatusBarText(STATUS_FIELD_COUNT - 1, screenSettings().screenS, text ? text : "");
    setStatusLineMode(text && *text ? 2 : 0);
}

void formatStatusLine(char* buffer)
{
    static const struct { int slot, column, bound; } places[] = {
        {0, 0, 8}, {1, 9, 29}, {2, 39, 5}, {3, 44, 8}, {4, 53, 8}, {5, 62, 4}, {6, 65, 10}, {7, 75, 5},
    };
    memset(buffer, ' ', 80);
    for (const auto& p : places) {
        const char* text = Clientstatusline.texts[p.slot];
        size_t n = strnlen(text, static_cast<size_t>(p.bound - 1));
        // An empty field 1 lends its place to the meaning of the error
        // beside it.
        if (p.slot == 1 && n == 0 && !shownErrorMeaning.empty()) {
            text = shownErrorMeaning.c_str();
            n = strnlen(text, static_cast<size_t>(p.bound - 1));
        }
        memcpy(buffer + p.column, text, n);
        buffer[p.column + n] = 0;
    }
    std::replace(buffer, buffer + 80, '\0', ' ');
}

void freeStatusTexts()
{
    for (wxString*& text : statusTexts) {
        delete text;
        text = nullptr;
    }
}

// ---- the status line of a frame ---------------------------------------------------

StatusLine::StatusLine(BaseFrame* owner, bool eightFields) : frame(owner), alwaysEightFields(eightFields)
{
    statusLineList.push_back(this);
    applyMode();
}

StatusLine::~StatusLine()
{
    auto at = std::find(statusLineList.begin(), statusLineList.end(), this);
    if (at == statusLineList.end())
        zvassert("statusLineList.DeleteObject(this)", "statusbar", __LINE__);
    statusLineList.erase(at);
}

void StatusLine::applyMode()
{
    if (alwaysEightFields || framesMode == 1)
        ensureStatusBar(true);
    else if (framesMode == 2)
        ensureStatusBar(false);
    else
        removeStatusBar();
    for (int slot = 0; slot < STATUS_FIELD_COUNT; slot++)
        refreshField(slot);
}

void StatusLine::ensureStatusBar(bool multi)
{
    if (statusBar) {
        statusBar->setMultiField(multi);
        return;
    }
    statusBar = new StatusBarControl(frame, multi);
    frame->attachStatusBar(statusBar);
}

void StatusLine::removeStatusBar()
{
    if (!statusBar)
        return;
    StatusBarControl* bar = statusBar;
    statusBar = nullptr;
    frame->removeStatusBar(bar);
}

void StatusLine::refreshField(int slot)
{
    if (!statusBar)
        return;
    bool eight = alwaysEightFields || framesMode == 1;
    if (eight ? slot > 7 : framesMode != 2 || slot != STATUS_FIELD_COUNT - 1)
        return;
    statusBar->setFieldText(slot, statusAttributes[slot], statusBarText(slot));
}

// ---- the status bar ------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(StatusBarControl, wxStatusBar)
    EVT_SIZE(StatusBarControl::onSize)
wxEND_EVENT_TABLE()

StatusBarControl::StatusBarControl(wxWindow* parent, bool multi)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE), multiField(multi)
{
    own.clear();
    createPanes();
}

void StatusBarControl::createPanes()
{
    computeFieldWidths();
    int count = multiField ? 8 : 1;
    for (int i = 0; i < count; i++) {
        const wxRect field = fieldBounds(i);
        // A text wider than its pane ends in an ellipsis; wrapped, its
        // second line would lie out of sight below the bar.
        auto* pane = new wxStaticText(this, wxID_ANY, wxString(), field.GetPosition(), field.GetSize(),
                                      wxSUNKEN_BORDER | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "staticText");
        pane->SetFont(GetFont());
        (multiField ? panes[i] : singlePane) = pane;
    }
}

void StatusBarControl::destroyPanes()
{
    for (wxString& text : paneTexts)
        text.clear();
    singleText.clear();
    for (wxStaticText*& pane : panes)
        if (pane) {
            pane->Destroy();
            pane = nullptr;
        }
    if (singlePane) {
        singlePane->Destroy();
        singlePane = nullptr;
    }
}

void StatusBarControl::setMultiField(bool multi)
{
    if (multi == multiField)
        return;
    destroyPanes();
    multiField = multi;
    createPanes();
}

void StatusBarControl::computeFieldWidths()
{
    if (!multiField) {
        setFieldCount(1);
        int widths[1] = {-1};
        SetStatusWidths(1, widths);
        return;
    }
    int available = GetClientSize().x - 14;
    int widths[8];
    for (int i = 0; i < 8; i++) {
        widths[i] = std::min(fieldMinimum[i], std::max(available, 0));
        available -= widths[i];
    }
    if (available < 0)
        available = 0;
    // Each other field first takes the room for the characters it keeps,
    // behind the pane's blank, within its bounds.
    for (int i = 0; i < 8; i++) {
        if (i == 1)
            continue;
        int need = std::clamp(Clientstatusline.widths[i] * GetCharWidth() + 8, fieldMinimum[i], fieldMaximum[i]);
        int extra = std::clamp(need - widths[i], 0, available);
        widths[i] += extra;
        available -= extra;
    }
    // Field 1 shows a program name or a MSG$ text of up to 30 characters: it
    // takes the room for them before the other fields grow further, so that
    // at the default window size it shows them whole.
    int textRoom = STATUS_TEXT_CHARACTERS * GetCharWidth() + 8 - fieldMinimum[1];
    available -= std::clamp(textRoom, 0, available);
    for (int i = 0; i < 8; i++) {
        if (i == 1)
            continue;
        int extra = std::min(fieldMaximum[i] - widths[i], available);
        widths[i] += extra;
        available -= extra;
    }
    if (available < 0)
        zvassert("totalWidth >= 0", "statusbar", __LINE__);
    widths[1] = -1;
    if (errorStretched) {
        // The error field shows a meaning beside its number: it takes the
        // room that field 1's own text leaves.
        int rest = GetClientSize().x - 14;
        for (int i = 0; i < 8; i++)
            if (i != 1)
                rest -= widths[i];
        const int ownText = panes[1] ? panes[1]->GetTextExtent(paneTexts[1]).x + 8 : 0;
        widths[1] = std::max(0, std::min(std::max(ownText, fieldMinimum[1]), rest));
        widths[STATUS_SLOT_ERROR] = -1;
    }
    setFieldCount(8);
    SetStatusWidths(8, widths);
}

void StatusBarControl::setFieldCount(int n)
{
    if (n == fieldCount)
        return;
    fieldCount = n;
    SetFieldsCount(n);
}

// A field's rectangle; while the bar is narrower than its fixed fields (as
// it is for a moment while a window manager maps the frame) a field has no
// room, never a negative size, which the toolkit refuses.
wxRect StatusBarControl::fieldBounds(int i) const
{
    wxRect field;
    if (!GetFieldRect(i, field))
        return wxRect();
    field.width = std::max(field.width, 0);
    field.height = std::max(field.height, 0);
    return field;
}

// A field narrower than the least the toolkit draws its pane's text in (the
// pane's frame and an ellipsis) shows no text: drawn at that least size
// the text would lie over the next fields' texts.
void StatusBarControl::showPaneText(wxStaticText* pane, const wxString& text, const wxRect& field)
{
    if (pane->GetLabel() != text)
        pane->SetLabel(text);
    if (!text.empty() && field.width < toolkitLeastRequest(pane).x)
        pane->SetLabel(wxString());
}

void StatusBarControl::placePanes()
{
    computeFieldWidths();
    for (int i = 0; i < 8; i++)
        if (panes[i]) {
            panes[i]->SetSize(fieldBounds(i));
            showPaneText(panes[i], paneTexts[i], fieldBounds(i));
        }
    if (singlePane) {
        singlePane->SetSize(fieldBounds(0));
        showPaneText(singlePane, singleText, fieldBounds(0));
    }
}

void StatusBarControl::onSize(wxSizeEvent& event)
{
    placePanes();
    event.Skip();
}

wxStaticText* StatusBarControl::pane(int slot) const
{
    if (!multiField)
        return singlePane;
    return slot >= 0 && slot < 8 ? panes[slot] : nullptr;
}

void StatusBarControl::setFieldText(int slot, const Attribute& attribute, const wxString& text)
{
    wxStaticText* target = pane(slot);
    if (!target)
        return;
    (multiField ? paneTexts[slot] : singleText) = text;
    showPaneText(target, text, fieldBounds(multiField ? slot : 0));
    target->SetBackgroundColour(backgroundColour(attribute));
    target->SetForegroundColour(foregroundColour(attribute));
    if ((slot == 1 || slot == STATUS_FIELD_COUNT - 1) && !sameAttribute(attribute, own)) {
        own.copyFrom(attribute);
        SetBackgroundColour(backgroundColour(attribute));
        SetForegroundColour(foregroundColour(attribute));
    }
    // A text longer than the error field's characters (its number and the
    // number's meaning) stretches the field; field 1 then keeps the room of
    // its own text.
    if (multiField && (slot == 1 || slot == STATUS_SLOT_ERROR)) {
        const bool stretched =
            panes[STATUS_SLOT_ERROR] &&
            static_cast<int>(paneTexts[STATUS_SLOT_ERROR].length()) > Clientstatusline.widths[STATUS_SLOT_ERROR];
        if (stretched != errorStretched || stretched) {
            errorStretched = stretched;
            placePanes();
        }
    }
}
