// nativecontrol_test.cpp - native controls in GUI mode: a screen control's
// native control on its cells in its window, with the attribute's colours
// and font, its enabled look and input, pieces cut from it, and its value
// in the runtime's 8-bit code page. The controls here are small stand-ins
// for the concrete classes: a painted box and a text box.
// One main frame serves every test of the suite.
#include <string>
#include <wx/dcclient.h>
#include <wx/fileconf.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/fontcache.h"
#include "gui/windows/mainframe.h"
#include "gui/controls/nativecontrol.h"
#include "gui/windows/screenaction.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "gui/windows/textwin.h"
#include "gui/toolkit/wxtext.h"
#include "../fieldwindow.h"
#include "../guiframe.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"
#include "screen/palette.h"
#include "support/testsupport.h"
#include "support/windowshot.h"

namespace {

// A box that paints its background and its value in its colours and font.
class PaintedControl : public BaseWindow, public zvNativeControl {
public:
    PaintedControl(ControlHost* window, ScreenControl* control, bool widenArea)
        : BaseWindow(window->controlParent(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"),
          zvNativeControl(window, control, widenArea)
    {
        // With this style wxWidgets leaves the background to the paint handler, which must
        // therefore cover the whole box itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &PaintedControl::onPaint, this);
        // The layout needs the finished window as well as the link to the screen control, so it
        // waits for the constructor's body, when both bases exist.
        layout();
    }
    void setValue(const char* text, int32_t length) override
    {
        // The bytes come with a length and in the 8-bit code page, so they are converted here and
        // never treated as a terminated string. Refresh only queues the painting, so a test that
        // reads pixels has to call Update or run the event loop first.
        value = bytesToWx(text, static_cast<size_t>(length));
        Refresh();
    }
    void showEnabledLook(bool enabled) override
    {
        // Counted before the base class applies the look, so a test can tell a repeated
        // application from one that was skipped.
        looksShown++;
        zvNativeControl::showEnabledLook(enabled);
    }
    // A label keeps its input even when its field is protected, which
    // EnabledLookFollowsInputKeyProtectionAndClass relies on. The other kinds follow the
    // protection.
    bool alwaysActive() override { return controlTypeOf() == CONTROL_LABEL; }

    wxString value;
    int looksShown = 0;

private:
    void onPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        // Colours and font are read from the window at each paint, so whatever applyAttributes or
        // the enabled look has set last shows at the next Refresh.
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetForegroundColour());
        dc.DrawText(value, 0, 0);
    }
};

// A real text box, the kind that takes input and cannot be split into pieces when columns are cut
// from it. It always asks for the widened area.
class TextControl : public wxTextCtrl, public zvNativeControl {
public:
    TextControl(ControlHost* window, ScreenControl* control)
        : wxTextCtrl(window->controlParent(), wxID_ANY), zvNativeControl(window, control, true)
    {
        layout();
    }
    void setValue(const char* text, int32_t length) override
    {
        // ChangeValue sends no text event, unlike SetValue, so showing the field's data is not
        // taken for typing.
        ChangeValue(bytesToWx(text, static_cast<size_t>(length)));
    }
};

// Serves as the nativeControlFactory of the suite: showControl of a field ends up here. Of the
// painted boxes only CONTROL_PRINT_TEXT is widened, so labels and buttons fill exactly their
// cells.
zvNativeControl* makeControl(ControlHost* window, ScreenControl* control)
{
    if (control->controlType == CONTROL_INPUT_TEXT)
        return new TextControl(window, control);
    return new PaintedControl(window, control, control->controlType == CONTROL_PRINT_TEXT);
}

// The main frame and the factory last for the whole suite, while the window and its fields are
// made anew for each test. A test that changes the frame must therefore change it back.
class WxNativeControl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new GuiFrameSession;
        // The factory is a global of the process, so the earlier one is kept and put back when the
        // suite ends.
        savedFactory = nativeControlFactory;
        nativeControlFactory = makeControl;
    }
    static void TearDownTestSuite()
    {
        nativeControlFactory = savedFactory;
        delete session;
    }
    void SetUp() override
    {
        // The window starts at row 2, column 4, but the expected rectangles are relative to its
        // control parent, so this origin does not appear in them.
        window = openFieldWindow(unit, 3, RowCol(2, 4), 12, 50);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        remoteScreenWindowClose(&unit, true);
        // Destruction of windows can wait for the event loop, so the counts below are read only
        // after it has run idle.
        processEventsUntilIdle();
        EXPECT_EQ(linkedControlCount, 0);
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }
    // Makes a field in the test's window and shows it, which also creates its native control. The
    // list of linked controls keeps it, and closing the window in TearDown destroys it, so a test
    // needs no cleanup of its own.
    LinkedScreenControl* field(int kind, int row, int column, int width, const std::string& text, int key = 0,
                               bool isProtected = false)
    {
        auto* control = new LinkedScreenControl(nullptr, unit.ufnbr, row, column, width, 1, width, width, key, kind,
                                                nullptr, false, 0, -1, false);
        // The data starts with a two-byte length, the text follows at offset 2. Nothing checks the
        // size here: the text must fit in width, which is also the capacity.
        memcpy(control->data + 2, text.data(), text.size());
        setCountedLength(control->data, static_cast<int>(text.size()));
        // Set before showControl, because the native control is created there and takes its input
        // state and look from the protection at that moment.
        control->isProtected = isProtected;
        control->showControl(&unit);
        return control;
    }
    static wxSize cell()
    {
        // The cell size follows the size of the main frame, so a test that resizes the frame has
        // to ask again.
        return controlCellSize();
    }

    static GuiFrameSession* session;
    static NativeControlFactory savedFactory;
    ufcb unit;
    ScreenWindow* window = nullptr;
};

GuiFrameSession* WxNativeControl::session = nullptr;
NativeControlFactory WxNativeControl::savedFactory = nullptr;

TEST_F(WxNativeControl, ControlSitsOnItsCellsWithTheAttributesColoursAndFont)
{
    LinkedScreenControl* control = field(CONTROL_LABEL, 3, 5, 12, "Total");
    ASSERT_NE(control->nativeControl, nullptr);
    auto* native = static_cast<PaintedControl*>(control->nativeControl);
    EXPECT_EQ(native->GetParent(), window->controlParent());
    const wxSize c = cell();
    // Columns and rows become pixels by the cell size alone: column 5 starts at 5 * c.x, and 12
    // cells are 12 * c.x wide.
    EXPECT_EQ(native->GetRect(), wxRect(5 * c.x, 3 * c.y, 12 * c.x, c.y));

    Attribute attribute;
    // The low four bits are the foreground and the next four the background: 0x1E gives palette
    // colours 14 and 1.
    attribute.flags = 0x1E;   // yellow on blue
    parseFontSpec(&attribute.font, "DejaVu Serif:BOLD");
    control->paintFieldAttributes(&unit, attribute);
    control->showFieldData(&unit);
    EXPECT_EQ(native->value, "Total");
    EXPECT_EQ(native->GetForegroundColour(), paletteColour(14));
    EXPECT_EQ(native->GetBackgroundColour(), paletteColour(1));
    // Compared in upper case, so the test does not depend on how the font system spells the face.
    EXPECT_EQ(native->GetFont().GetFaceName().Upper(), "DEJAVU SERIF");
    EXPECT_EQ(native->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // Whatever face is chosen, its height must stay within one row of cells, or the text would be
    // cut off.
    EXPECT_LE(native->GetFont().GetPixelSize().y, c.y);
    native->Update();
    processEventsUntilIdle();

    // The pixels on the screen: the background fills the box, the text is
    // drawn in the foreground colour. Other tests' windows on the shared
    // display may lie over the frame for a while: the frame is raised and
    // the box read again until it shows.
    const wxColour back = paletteColour(1), fore = paletteColour(14);
    // Packed as red, green, blue from the high byte down, the form in which the grabbed pixels are
    // compared.
    const uint32_t backPixel = back.Red() << 16 | back.Green() << 8 | back.Blue();
    const uint32_t forePixel = fore.Red() << 16 | fore.Green() << 8 | fore.Blue();
    WindowShot shot;
    int foreground = 0;
    // At most 40 rounds with a pause of 50 ms, so about two seconds of waiting before the checks
    // after the loop fail.
    for (int attempt = 0; attempt < 40; attempt++) {
        ASSERT_TRUE(grabWindow("", xWindowOf(native), shot));
        ASSERT_EQ(wxSize(shot.width, shot.height), native->GetSize());
        foreground = 0;
        // The text is drawn from the left edge and has five letters in twelve cells, so the left
        // half is enough. Only exact matches count, as smoothed glyph edges have mixed colours.
        for (int y = 0; y < shot.height; y++)
            for (int x = 0; x < shot.width / 2; x++)
                foreground += shot.pixel(x, y) == forePixel;
        // The sample near the right edge lies beyond the text and must be pure background.
        if (shot.pixel(shot.width - 2, shot.height / 2) == backPixel && foreground > 5)
            break;
        wxMilliSleep(50);
        mainFrame->Raise();
        native->Refresh();
        processEventsUntilIdle();
    }
    // The same conditions that end the loop are checked again, because the loop also ends when its
    // rounds run out.
    EXPECT_EQ(shot.pixel(shot.width - 2, shot.height / 2), backPixel);
    EXPECT_GT(foreground, 5);
}

TEST_F(WxNativeControl, WideningReachesThreePixelsBesideTheCellsButNotPastColumnZero)
{
    LinkedScreenControl* atZero = field(CONTROL_PRINT_TEXT, 1, 0, 6, "abc");
    LinkedScreenControl* further = field(CONTROL_PRINT_TEXT, 2, 10, 6, "abc");
    const wxSize c = cell();
    // At column 0 only the right side grows, so the width is 6 cells plus 3. At column 10 the box
    // starts 3 pixels earlier and is 6 wider.
    EXPECT_EQ(atZero->nativeControl->asWindow()->GetRect(), wxRect(0, c.y, 6 * c.x + 3, c.y));
    EXPECT_EQ(further->nativeControl->asWindow()->GetRect(), wxRect(10 * c.x - 3, 2 * c.y, 6 * c.x + 6, c.y));
}

// A label in the cells right of a text box, or left of it, keeps its first
// (or last) letter: the box gives up its widening on that side, whichever
// of the two came first, and keeps it on the other.
TEST_F(WxNativeControl, AWidenedBoxStaysOutOfTheCellsOfTheControlBesideIt)
{
    const wxSize c = cell();
    LinkedScreenControl* box = field(CONTROL_PRINT_TEXT, 2, 8, 8, "abc");
    EXPECT_EQ(box->nativeControl->asWindow()->GetRect(), wxRect(8 * c.x - 3, 2 * c.y, 8 * c.x + 6, c.y));
    // The box covers columns 8 to 15, so a label at column 16 touches it. The left widening stays
    // and the width drops from 8 cells plus 6 to 8 cells plus 3.
    field(CONTROL_LABEL, 2, 16, 5, "Desc:");
    EXPECT_EQ(box->nativeControl->asWindow()->GetRect(), wxRect(8 * c.x - 3, 2 * c.y, 8 * c.x + 3, c.y));
    // Here the label comes first and fills columns 2 to 7, right up to the box at column 8, so the
    // box starts exactly on its cells and widens only to the right.
    field(CONTROL_LABEL, 4, 2, 6, "Name:");
    LinkedScreenControl* after = field(CONTROL_PRINT_TEXT, 4, 8, 8, "abc");
    EXPECT_EQ(after->nativeControl->asWindow()->GetRect(), wxRect(8 * c.x, 4 * c.y, 8 * c.x + 3, c.y));
    // A control in another row leaves the widening alone.
    LinkedScreenControl* apart = field(CONTROL_PRINT_TEXT, 6, 8, 8, "abc");
    field(CONTROL_LABEL, 7, 16, 5, "Desc:");
    EXPECT_EQ(apart->nativeControl->asWindow()->GetRect(), wxRect(8 * c.x - 3, 6 * c.y, 8 * c.x + 6, c.y));
}

// The main frame made larger and back: the controls' cells follow it.
TEST_F(WxNativeControl, LayoutFollowsTheMainFramesSize)
{
    LinkedScreenControl* control = field(CONTROL_LABEL, 4, 2, 8, "moves");
    wxWindow* native = control->nativeControl->asWindow();
    const wxSize before = cell(), frame = mainFrame->GetSize();
    mainFrame->SetSize(frame + wxSize(160, 96));
    // The new size reaches the cells and the controls through events, so they must be handled
    // before anything is measured.
    processEventsUntilIdle();
    const wxSize larger = cell();
    EXPECT_GT(larger.x, before.x);
    EXPECT_GT(larger.y, before.y);
    EXPECT_EQ(native->GetRect(), wxRect(2 * larger.x, 4 * larger.y, 8 * larger.x, larger.y));
    // The frame is shared by the suite. Going back to the exact size also shows that the layout is
    // worked out from the cells and does not drift.
    mainFrame->SetSize(frame);
    processEventsUntilIdle();
    EXPECT_EQ(cell(), before);
    EXPECT_EQ(native->GetRect(), wxRect(2 * before.x, 4 * before.y, 8 * before.x, before.y));
}

TEST_F(WxNativeControl, AnAccentedLetterRoundTripsThroughTheValue)
{
    LinkedScreenControl* control = field(CONTROL_INPUT_TEXT, 0, 0, 10, "caf\xE9");
    control->showFieldData(&unit);
    auto* text = dynamic_cast<TextControl*>(control->nativeControl);
    ASSERT_NE(text, nullptr);
    // The single byte E9 of the code page is the letter U+00E9, which is C3 A9 in UTF-8. Going
    // back must give one byte again, or the field's length would change.
    EXPECT_EQ(text->GetValue(), wxString::FromUTF8("caf\xC3\xA9"));
    EXPECT_EQ(wxToBytes(text->GetValue()), "caf\xE9");
}

TEST_F(WxNativeControl, EnabledLookFollowsInputKeyProtectionAndClass)
{
    LinkedScreenControl* button = field(CONTROL_BUTTON, 0, 0, 6, "OK", 0x0500);
    LinkedScreenControl* text = field(CONTROL_INPUT_TEXT, 1, 0, 6, "", 0, true);
    LinkedScreenControl* label = field(CONTROL_LABEL, 2, 0, 6, "Name", 0, true);
    // The result tells whether the input state changed: the button had input and loses it.
    EXPECT_TRUE(button->nativeControl->setInputEnabled(false));
    EXPECT_FALSE(button->nativeControl->isInputEnabled());
    // A protected field is made without input and with the disabled look.
    EXPECT_FALSE(text->nativeControl->isInputEnabled());
    EXPECT_FALSE(text->nativeControl->isLookShown());
    // The disabled look has its own palette pair, 17 for the background and 16 for the text,
    // whatever colours the attribute gives.
    EXPECT_EQ(text->nativeControl->asWindow()->GetBackgroundColour(), paletteColour(17));
    EXPECT_EQ(text->nativeControl->asWindow()->GetForegroundColour(), paletteColour(16));
    // The protected text box has no input to lose, so nothing changes and the result is false.
    EXPECT_FALSE(text->nativeControl->setInputEnabled(false));
    // The label is protected as well but always active, so it still had its input and the call
    // changes something.
    EXPECT_TRUE(label->nativeControl->setInputEnabled(false));

    // The look changes once however often it is applied.
    auto* box = static_cast<PaintedControl*>(field(CONTROL_PRINT_TEXT, 3, 0, 6, "x")->nativeControl);
    // Making the field may already have applied a look, so the test compares with the count at
    // this point and not with zero.
    const int before = box->looksShown;
    box->setInputEnabled(false);
    box->applyEnabledLook();
    box->applyEnabledLook();
    EXPECT_EQ(box->looksShown, before + 1);
    EXPECT_FALSE(box->isLookShown());
    // Colours given meanwhile wait for the enabled look.
    Attribute attribute;
    attribute.flags = 0x2E;
    // The new colours are stored while the box still shows the disabled pair: its background stays
    // 17 until input is back, then becomes 2 with text in 14, from 0x2E.
    box->applyAttributes(attribute, attribute);
    EXPECT_EQ(box->GetBackgroundColour(), paletteColour(17));
    box->setInputEnabled(true);
    box->applyEnabledLook();
    EXPECT_EQ(box->GetBackgroundColour(), paletteColour(2));
    EXPECT_EQ(box->GetForegroundColour(), paletteColour(14));
}

TEST_F(WxNativeControl, InactiveAndSystemColoursComeFromThePalette)
{
    zvNativeControl* native = field(CONTROL_LABEL, 0, 0, 6, "x")->nativeControl;
    // Protection wins over the colours in the low byte, so 0x1E gives 16 on 17. The system colours
    // have one pair with highlight and another without. A plain 0x4C is split into 12 on 4.
    const struct { int32_t flags; int foreground, background; } cases[] = {
        {0x1E | ATTR_PROTECT, 16, 17},
        {ATTR_FG_WINDOWS | ATTR_BG_WINDOWS | ATTR_HILITE, 19, 18},
        {ATTR_FG_WINDOWS | ATTR_BG_WINDOWS, 21, 20},
        {0x4C, 12, 4},
    };
    for (const auto& c : cases) {
        Attribute attribute;
        attribute.flags = c.flags;
        native->applyAttributes(attribute, attribute);
        // The stored colours are read, not those of the window, so the check does not depend on
        // which look is shown.
        EXPECT_EQ(native->storedForeground(), paletteColour(c.foreground)) << c.flags;
        EXPECT_EQ(native->storedBackground(), paletteColour(c.background)) << c.flags;
    }
    Attribute transparent;
    transparent.flags = 0x07 | ATTR_TRANSPARENT;
    native->applyAttributes(transparent, transparent);
    EXPECT_TRUE(native->isTransparent());
}

// A field without a face of its own takes the window's font for its type.
TEST_F(WxNativeControl, WindowFontGroupGivesTheFace)
{
    FontFlags serif;
    parseFontSpec(&serif, "DejaVu Serif:ITAL:SMALL");
    // Set before the attributes are painted, since the font is worked out there from the attribute
    // and the window's group.
    window->fontGroup().assign(CONTROL_LABEL, serif);
    LinkedScreenControl* control = field(CONTROL_LABEL, 5, 0, 10, "serif");
    Attribute attribute;
    attribute.flags = 0x07;
    // Font number 0 means no face, so only the bold flag comes from the field itself.
    attribute.font = FontFlags(0, FONT_BOLD);
    control->paintFieldAttributes(&unit, attribute);
    const wxFont font = control->nativeControl->asWindow()->GetFont();
    EXPECT_EQ(font.GetFaceName().Upper(), "DEJAVU SERIF");
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
    // The flags of both sources add up: small and italic from the window's group, bold from the
    // attribute, with the group's font number.
    EXPECT_TRUE(control->nativeControl->equals(FontFlags(serif.fontId(), FONT_SMALL | FONT_ITAL | FONT_BOLD)));
    window->fontGroup().assign(CONTROL_LABEL, FontFlags());
}

TEST_F(WxNativeControl, CuttingColumnsLeavesLabelPiecesAndDestroysTextBoxes)
{
    LinkedScreenControl* label = field(CONTROL_LABEL, 6, 0, 20, "abcdefghijklmnopqrst");
    // Columns 5 to 9 are cut from a label of 20. The left piece keeps columns 0 to 4, the right
    // one starts at 5 + 5 = 10 and keeps the other 10. From here on the test takes the pieces from
    // the list and does not use label again.
    label->nativeControl->cutColumns(5, 5);
    ASSERT_EQ(linkedControlCount, 2);
    // New controls go to the front of the list, so the right piece, made last, comes first.
    LinkedScreenControl* right = linkedControls;
    LinkedScreenControl* left = right->nextLinkedControl();
    EXPECT_EQ(left->column, 0);
    EXPECT_EQ(left->width, 5);
    // The data is not read as a terminated string, so the length goes along with the pointer.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(left->dataBytes()), left->dataLength()), "abcde");
    EXPECT_EQ(right->column, 10);
    EXPECT_EQ(right->width, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(right->dataBytes()), right->dataLength()), "klmnopqrst");
    for (LinkedScreenControl* piece : {left, right}) {
        ASSERT_NE(piece->nativeControl, nullptr);
        // The pieces are only a remainder on the screen: they show their part of the text but take
        // no input.
        EXPECT_FALSE(piece->nativeControl->isInputEnabled());
        EXPECT_EQ(static_cast<PaintedControl*>(piece->nativeControl)->value,
                  bytesToWx(reinterpret_cast<const char*>(piece->dataBytes()), piece->dataLength()));
    }
    const wxSize c = cell();
    EXPECT_EQ(right->nativeControl->asWindow()->GetRect(), wxRect(10 * c.x, 6 * c.y, 10 * c.x, c.y));
    // Empties the list, so that the count after the second cut speaks for the text box alone.
    destroyAllLinkedControls();

    LinkedScreenControl* text = field(CONTROL_INPUT_TEXT, 6, 0, 20, "abc");
    // A part of an editable value would make no sense as a field, so the whole control goes, with
    // its linked field and its window area.
    text->nativeControl->cutColumns(5, 5);
    EXPECT_EQ(linkedControlCount, 0);
    EXPECT_EQ(fieldControlCount(), 0);
}

TEST_F(WxNativeControl, HidingDestroysTheNativeControlAndLeavesTheField)
{
    LinkedScreenControl* control = field(CONTROL_LABEL, 7, 0, 6, "gone");
    // The weak reference becomes null when the window is destroyed, which a plain pointer could
    // not show.
    wxWeakRef<wxWindow> native = control->nativeControl->asWindow();
    EXPECT_EQ(fieldControlCount(), 1);
    control->hideFieldControl();
    processEventsUntilIdle();
    EXPECT_EQ(control->nativeControl, nullptr);
    EXPECT_FALSE(control->shown);
    EXPECT_EQ(native.get(), nullptr);
    EXPECT_EQ(fieldControlCount(), 0);
    // The linked control outlives its window: only the count of shown field controls drops to 0.
    EXPECT_EQ(linkedControlCount, 1);
}

// Closing a window takes its fields and their native controls with it.
TEST_F(WxNativeControl, ClosingTheWindowDestroysItsControls)
{
    field(CONTROL_LABEL, 0, 0, 6, "one");
    field(CONTROL_INPUT_TEXT, 1, 0, 6, "two");
    EXPECT_EQ(fieldControlCount(), 2);
    // TearDown closes the unit once more after this, so closing has to be harmless for a unit
    // already closed.
    remoteScreenWindowClose(&unit, true);
    processEventsUntilIdle();
    EXPECT_EQ(linkedControlCount, 0);
    EXPECT_EQ(fieldControlCount(), 0);
}

}  // namespace

namespace {

// Character mode in the real window: a field's cells as the terminal's
// painter draws them, grabbed from the character window.
TEST(WxCharacterControl, FieldCellsShowOnTheCharacterWindow)
{
    // Declared before the settings object that writes into it, and removed only at the end of the
    // test, after that object has been deleted.
    TempDir temp;
    // Set returns the settings object used so far, which the caller owns and deletes. The test
    // then reads and writes its own file instead of the user's settings.
    delete wxConfigBase::Set(new wxFileConfig("Zolvane!", "MRN", temp.file("settings"), wxString(),
                                              wxCONFIG_USE_LOCAL_FILE));
    const uint8_t savedFlags = Clientfieldsconfig.guiFlags;
    // Cleared before the main frame opens, so that everything from there on works in character
    // mode. The old value is put back at the end for the tests that follow.
    Clientfieldsconfig.guiFlags = static_cast<uint8_t>(savedFlags & ~GUI_ON);
    Attribute start;
    start.flags = 0x07;
    openMainFrame(start, 80, 24);
    mainFrame->Show();
    processEventsUntilIdle();
    ASSERT_NE(textWin, nullptr);
    ufcb console;
    resetConsoleGeometry(&console);

    // Eight cells from column 5 on row 2, with room for 20 bytes. The text has 17, so the field
    // must scroll to show its end.
    auto* control = new LinkedScreenControl(nullptr, 0, 2, 5, 8, 1, 8, 20, 0, CONTROL_PLAIN, nullptr, true, ALIGN_LEFT,
                                            -1, false);
    const std::string text = "Invoice number 42";
    memcpy(control->data + 2, text.data(), text.size());
    setCountedLength(control->data, static_cast<int>(text.size()));
    control->showControl(&console);
    control->showFieldData(&console);
    // The view starts at index 8, the n of number, and its eight cells show up to the 4, index 15.
    control->scrollTo(&console, 8);
    control->placeCursorAtIndex(&console, 9);
    textWin->Refresh();
    textWin->Update();
    processEventsUntilIdle();

    // Index 9 in a view that starts at 8 is the second cell, so the caret is at column 5 + 1 = 6.
    EXPECT_EQ(terminalGrid->caretPosition(), RowCol(2, 6));
    std::string cells(10, ' ');
    terminalGrid->readChars(2, 4, 10, reinterpret_cast<uint8_t*>(cells.data()));
    // Read from one column before the field to one after it: text is hidden on both sides, so both
    // marks stand around the eight visible bytes.
    EXPECT_EQ(cells, "\x11number 4\x10");

    // The window's pixels: lit where a glyph is, dark in blank cells (the
    // caret's cell left out).
    WindowShot shot;
    const int32_t w = textWin->grid().cellPixelWidth(), h = textWin->grid().cellPixelHeight();
    auto litPixels = [&](int row, int column) {
        int lit = 0;
        for (int y = row * h; y < (row + 1) * h; y++)
            for (int x = column * w; x < (column + 1) * w; x++)
                lit += shot.pixel(x, y) != 0;
        return lit;
    };
    // On a busy machine the X server can show the window before it has
    // painted: grab again until the first glyph is there.
    for (int attempt = 0; attempt < 40; attempt++) {
        ASSERT_TRUE(grabWindow("", xWindowOf(textWin), shot));
        if (litPixels(2, 4) > 0)
            break;
        textWin->Refresh();
        processEventsUntilIdle();
        wxMilliSleep(50);
    }
    for (int column = 3; column <= 14; column++) {
        if (column == 6)
            continue;
        // Columns 3 and 14 lie outside the marks, and column 11 is the blank between number and 4.
        // The others hold a mark or a letter.
        const bool blank = column == 3 || column == 11 || column == 14;
        if (blank)
            EXPECT_EQ(litPixels(2, column), 0) << column;
        else
            EXPECT_GT(litPixels(2, column), 0) << column;
    }
    // The controls go while the frame is still there, and the flags are put back only after it has
    // closed in the mode it was opened in.
    destroyAllLinkedControls();
    closeMainFrame();
    processEventsUntilIdle();
    Clientfieldsconfig.guiFlags = savedFlags;
    // Takes the test's settings object out of use and deletes it before its directory goes away.
    delete wxConfigBase::Set(nullptr);
}

}  // namespace
