// mainframe_test.cpp - the main frame on the test display: its accelerators,
// the close permission, the status bar's modes and the saved placement.
// One frame serves every test of the suite.
#include <cstring>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include "core/process.h"
#include "files/drives.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "gui/windows/buttonrow.h"
#include "gui/windows/controlfactory.h"
#include "gui/controls/fieldcontrols.h"
#include "gui/dispatcher/fields.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/fieldvalues.h"
#include "gui/toolkit/eventloop.h"
#include "gui/controls/screencontrol.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/mainframe.h"
#include "gui/windows/menus.h"
#include "gui/windows/screenaction.h"
#include "gui/windows/screenservices.h"
#include "gui/windows/statusbar.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/models/textgrid.h"
#include "gui/windows/textwin.h"
#include "gui/windows/windowfocus.h"
#include "gui/toolkit/windowsettings.h"
#include "interp/remotecalls.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "screen/helpfile.h"
#include "../multivalues.h"
#include "support/testsupport.h"

namespace {

// The character window of a frame just shown is drawn before startup goes
// on to the first command: awaiting its first paint serves the events
// until it has been painted.
TEST(WxFirstPaint, AwaitingItDrawsTheCharacterWindowOfAShownFrame)
{
    TempDir temp;
    delete wxConfigBase::Set(new wxFileConfig("Zolvane!", "MRN", temp.file("settings"), wxString(),
                                              wxCONFIG_USE_LOCAL_FILE));
    Clientfieldsconfig.sessionID = 1;
    Attribute start;
    start.flags = 0x07;
    openMainFrame(start, 80, 24);
    ASSERT_TRUE(textWin);
    awaitFirstPaint();   // not shown yet: nothing to wait for
    EXPECT_FALSE(textWin->paintedOnce());
    mainFrame->Show();
    EXPECT_FALSE(textWin->paintedOnce());
    awaitFirstPaint();
    EXPECT_TRUE(textWin->paintedOnce());
    closeMainFrame();
    processEventsUntilIdle();
    delete wxConfigBase::Set(nullptr);
    Clientfieldsconfig.sessionID = 0;
}

class WxMainFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        temp = new TempDir;
        delete wxConfigBase::Set(new wxFileConfig("Zolvane!", "MRN", temp->file("settings"), wxString(),
                                                  wxCONFIG_USE_LOCAL_FILE));
        Clientfieldsconfig.sessionID = 1;
        Attribute start;
        start.flags = 0x07;
        openMainFrame(start, 80, 24, 2);
        mainFrame->Show();
        processEventsUntilIdle();
    }
    static void TearDownTestSuite()
    {
        closeMainFrame();
        processEventsUntilIdle();
        delete wxConfigBase::Set(nullptr);
        delete temp;
        Clientfieldsconfig.sessionID = 0;
    }
    void SetUp() override { terminalKeys.clear(); }
    void TearDown() override
    {
        terminalKeys.clear();
        setCanCloseMainWindow(1);
    }
    static int32_t menuKey(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(mainFrame);
        mainFrame->ProcessWindowEvent(event);
        return popKey();
    }

    static TempDir* temp;
};

TempDir* WxMainFrame::temp = nullptr;

TEST_F(WxMainFrame, FrameHoldsTheCharacterWindowAndItsGrid)
{
    ASSERT_TRUE(mainFrameExists());
    ASSERT_NE(textWin, nullptr);
    EXPECT_EQ(terminalGrid, &textWin->grid());
    EXPECT_EQ(textWin->grid().columnCount(), 80);
    EXPECT_EQ(textWin->grid().rowCount(), 24);
    EXPECT_GT(textWin->grid().cellPixelWidth(), 1);
    EXPECT_EQ(commandConsole, nullptr);
}

// The cells as the window paints them, read back from a memory bitmap.
static wxImage paintedCells()
{
    wxSize size = textWin->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        textWin->paintCells(dc, wxRect(size));
    }
    return bitmap.ConvertToImage();
}

TEST_F(WxMainFrame, CellsPaintInTheirAttributeColours)
{
    TextGrid& grid = textWin->grid();
    int32_t w = grid.cellPixelWidth(), h = grid.cellPixelHeight();
    Attribute blueOnYellowText, reverse, plain;
    blueOnYellowText.flags = 0x1E;   // yellow on blue
    reverse.flags = 0x70;            // black on light grey
    grid.putText(1, 0, 3, reinterpret_cast<const uint8_t*>("\0 X"), blueOnYellowText, 0);
    grid.putText(1, 3, 1, reinterpret_cast<const uint8_t*>(" "), reverse, 0);
    grid.putText(1, 4, 1, reinterpret_cast<const uint8_t*>("W"), plain, 0);
    wxImage image = paintedCells();
    auto at = [&](int column, int x, int y) {
        return wxColour(image.GetRed(column * w + x, h + y), image.GetGreen(column * w + x, h + y),
                        image.GetBlue(column * w + x, h + y));
    };
    // A NUL and a blank show the background alone.
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++) {
            ASSERT_EQ(at(0, x, y), wxColour(0, 0, 128)) << x << "," << y;
            ASSERT_EQ(at(1, x, y), wxColour(0, 0, 128)) << x << "," << y;
            ASSERT_EQ(at(3, x, y), wxColour(192, 192, 192)) << x << "," << y;
        }
    // A glyph puts some of its foreground into the cell.
    auto countOf = [&](int column, const wxColour& colour) {
        int n = 0;
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
                n += at(column, x, y) == colour;
        return n;
    };
    EXPECT_GT(countOf(2, wxColour(255, 255, 0)), 0);
    // An attribute without colours shows light grey on black.
    EXPECT_GT(countOf(4, wxColour(0, 0, 0)), 0);
    EXPECT_GT(countOf(4, wxColour(192, 192, 192)), 0);
}

TEST_F(WxMainFrame, AcceleratorsDeliverTheirFunctionKeys)
{
    EXPECT_EQ(menuKey(ID_ACCEL_F10), 0x0A00);
    EXPECT_EQ(menuKey(ID_ACCEL_SHIFT_F10), 0x1400);
    EXPECT_EQ(menuKey(ID_ACCEL_CTRL_F10), 0x1E00);
}

TEST_F(WxMainFrame, ClosingWithoutPermissionQueuesTheCloseKey)
{
    setCanCloseMainWindow(0);
    EXPECT_EQ(menuKey(ID_ACCEL_ALT_F4), 0x5D00);
    EXPECT_FALSE(mainFrame->Close(false));
    EXPECT_EQ(popKey(), 0x5D00);
    processEventsUntilIdle();
    EXPECT_TRUE(mainFrameExists());
    EXPECT_TRUE(mainFrame->IsShown());
}

TEST_F(WxMainFrame, StatusBarFollowsTheMode)
{
    StatusLine* line = mainFrame->statusLine();
    ASSERT_NE(line->bar(), nullptr);
    EXPECT_TRUE(line->bar()->isMultiField());
    EXPECT_EQ(line->bar()->GetFieldsCount(), 8);
    Attribute a;
    a.flags = 0x1E;
    showStatusField(3, &a, "00010:01");
    EXPECT_EQ(line->bar()->pane(3)->GetLabel(), " 00010:01");

    screenSetting(nullptr, SCREEN_STATUS_MESSAGE, "Hello");
    ASSERT_NE(line->bar(), nullptr);
    EXPECT_FALSE(line->bar()->isMultiField());
    EXPECT_EQ(line->bar()->pane(9)->GetLabel(), " Hello");

    screenSetting(nullptr, SCREEN_STATUS_MESSAGE, "");
    EXPECT_EQ(line->bar(), nullptr);
    EXPECT_EQ(mainFrame->GetStatusBar(), nullptr);

    screenCommand(nullptr, SCREEN_STATUS_FIELDS);
    ASSERT_NE(line->bar(), nullptr);
    EXPECT_TRUE(line->bar()->isMultiField());
    EXPECT_EQ(line->bar()->pane(3)->GetLabel(), " 00010:01");
}

// At the default window size every field shows the longest text it keeps
// whole: field 1 a name's last 28 characters with the resident mark, or a
// MSG$ text as far as the field keeps it; the others their numbers and words.
TEST_F(WxMainFrame, StatusFieldsShowTheirTextsWholeAtTheDefaultSize)
{
    StatusLine* line = mainFrame->statusLine();
    ASSERT_NE(line->bar(), nullptr);
    ASSERT_TRUE(line->bar()->isMultiField());
    const char* const texts[8] = {"PR-EDIT", "MSG$ shows thirty characters..", "9999", "99999:99", "PAYROLLS",
                                  "P9", "999999999", "24:01"};
    Attribute a;
    a.flags = 0x07;
    for (const char* wide : {"Payroll\\Monthly\\WAGESWWW.br*", texts[1]})
        for (int slot = 0; slot < 8; slot++) {
            const char* text = slot == 1 ? wide : texts[slot];
            showStatusField(slot, &a, text);
            wxStaticText* pane = line->bar()->pane(slot);
            const wxString shown = pane->GetLabel();
            // The field keeps width - 1 characters; the pane shows them after a blank.
            EXPECT_EQ(shown, " " + wxString(text).Left(Clientstatusline.widths[slot] - 1)) << slot;
            EXPECT_LE(pane->GetTextExtent(shown).x, pane->GetClientSize().x) << slot << " " << text;
        }
}

// An error number shows with what it means beside it, as the index of
// errors of the command help file (found beside the executable) gives it:
// the error field takes the room field 1's own text leaves, and on the
// character screen's line the meaning stands in field 1's place while that
// is empty. Both go with the number.
TEST_F(WxMainFrame, AnErrorNumberShowsWithItsMeaning)
{
    TempDir dir;
    HelpTopicSource index, topic;
    index.name = "ERRORS";
    index.text = "Error numbers\n";
    index.related = {{"ERR0077", "77 Something beyond twenty-eight characters went wrong"}};
    topic.name = "ERR0077";
    topic.text = "Error 77\n";
    writeFile(dir.file("qkcmd.qkh"), writeHelpFile({index, topic}));
    std::string folder = dir.path() + "/";
    char* const savedExeDir = exeDir;
    exeDir = folder.data();
    // As start-up does: C: is the current folder and the default drive.
    ASSERT_EQ(applyDefaultDrive(), 0);
    StatusLine* line = mainFrame->statusLine();
    ASSERT_NE(line->bar(), nullptr);
    Attribute a;
    a.flags = 0x07;
    showStatusField(1, &a, "Text");
    showStatusField(2, &a, "  77");
    exeDir = savedExeDir;
    freeDriveTable();
    freeDriveCurrentDirs();
    wxStaticText* own = line->bar()->pane(1);
    wxStaticText* error = line->bar()->pane(2);
    EXPECT_EQ(error->GetLabel(), "   77  Something beyond twenty-eight characters went wrong");
    EXPECT_GT(error->GetSize().x, 60);
    EXPECT_GE(own->GetSize().x, own->GetTextExtent(" Text").x);
    EXPECT_LE(own->GetSize().x, own->GetTextExtent(" Text").x + 8);
    char shown[81] = {};
    formatStatusLine(shown);
    EXPECT_EQ(std::string(shown + 9, 30), "Text                          ");
    showStatusField(1, &a, "");
    formatStatusLine(shown);
    EXPECT_EQ(std::string(shown + 9, 34), "Something beyond twenty-eigh    77");
    showStatusField(2, &a, "");
    EXPECT_EQ(error->GetLabel(), " ");
    EXPECT_LE(error->GetSize().x, 60);
    formatStatusLine(shown);
    EXPECT_EQ(std::string(shown + 9, 34), std::string(34, ' '));
}

TEST_F(WxMainFrame, PlacementAndFontAreSavedAndComeBack)
{
    mainFrame->SetSize(150, 120, 820, 600);
    processEventsUntilIdle();
    strcpy(terminalFontName, "Terminal");
    saveWindowSettings();
    strcpy(terminalFontName, "SystemPC");
    wxPoint position;
    wxSize size;
    bool maximized = true;
    loadTerminalWindowSettings(9999, 9999, 0, &position, &size, &maximized);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(size, mainFrame->GetSize());
    EXPECT_EQ(position, mainFrame->GetPosition());
    EXPECT_STREQ(terminalFontName, "Terminal");
    strcpy(terminalFontName, "SystemPC");

    loadTerminalWindowSettings(9999, 9999, 1, &position, &size, &maximized);
    EXPECT_TRUE(maximized);
    loadTerminalWindowSettings(40, 9999, 2, &position, &size, &maximized);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(position.x, 40);
}

// The frame is made before the session has its id: the first OPEN #0 puts it
// where this session saved it, and each session of the user keeps its own.
TEST_F(WxMainFrame, EachSessionTakesThePlaceItSaved)
{
    const wxPoint oldPosition = mainFrame->GetPosition();
    const wxSize oldSize = mainFrame->GetSize();
    Clientfieldsconfig.sessionID = 2;
    mainFrame->SetSize(60, 50, 640, 420);
    processEventsUntilIdle();
    saveWindowSettings();
    const wxPoint secondPosition = mainFrame->GetPosition();
    Clientfieldsconfig.sessionID = 3;
    mainFrame->SetSize(200, 150, 900, 700);
    processEventsUntilIdle();
    saveWindowSettings();
    const wxPoint thirdPosition = mainFrame->GetPosition();

    Clientfieldsconfig.sessionID = 2;
    placeFramesAsSaved();
    processEventsUntilIdle();
    EXPECT_EQ(mainFrame->GetSize(), wxSize(640, 420));
    EXPECT_EQ(mainFrame->GetPosition(), secondPosition);
    Clientfieldsconfig.sessionID = 3;
    placeFramesAsSaved();
    processEventsUntilIdle();
    EXPECT_EQ(mainFrame->GetSize(), wxSize(900, 700));
    EXPECT_EQ(mainFrame->GetPosition(), thirdPosition);
    wxConfigBase* store = wxConfigBase::Get();
    EXPECT_EQ(store->Read("/Saved Sizes/TerminalWindow2/WindowSize", ""), "640x420");
    EXPECT_EQ(store->Read("/Saved Sizes/TerminalWindow3/WindowSize", ""), "900x700");

    Clientfieldsconfig.sessionID = 1;
    mainFrame->SetSize(oldPosition.x, oldPosition.y, oldSize.x, oldSize.y);
    processEventsUntilIdle();
}

TEST_F(WxMainFrame, OffScreenPositionComesBackOnScreen)
{
    wxPoint far(-5000, 9000);
    wxSize size(640, 480);
    bool maximized = false;
    persistWindowSettings(false, "TerminalWindow", &far, &maximized, &size, nullptr);
    wxPoint position;
    loadTerminalWindowSettings(9999, 9999, 0, &position, &size, &maximized);
    EXPECT_GE(position.x, 0);
    EXPECT_GE(position.y, 0);
    EXPECT_LT(position.x, 1280);
    EXPECT_LT(position.y, 1024);
}

TEST_F(WxMainFrame, RaisingShowsTheMainFrameWithoutAConsole)
{
    mainFrame->Hide();
    hideCommandConsole();   // no console in character mode: nothing to hide
    raiseActiveFrame();
    processEventsUntilIdle();
    EXPECT_TRUE(mainFrame->IsShown());
}

TEST_F(WxMainFrame, FrameIconComesFromAPictureAndStaysWhenItCannotBeLoaded)
{
    // The program side reads the picture's file.
    registerProgramActionHandlers();
    wxImage picture(24, 24);
    picture.SetRGB(wxRect(0, 0, 24, 24), 200, 10, 10);
    std::string file = temp->file("icon.bmp");
    ASSERT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_BMP));
    // A picture is named as the program names files: ":" and a path of the system.
    EXPECT_EQ(setFrameIcon((":" + file).c_str()), 0);
    ASSERT_EQ(mainFrame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(mainFrame->GetIcons().GetIconByIndex(0).GetWidth(), 24);
    EXPECT_EQ(setFrameIcon((":" + temp->file("missing.bmp")).c_str()), 0);
    ASSERT_EQ(mainFrame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(mainFrame->GetIcons().GetIconByIndex(0).GetWidth(), 24);
    releaseFrameIcon();
}

// A window that notes how it was given the focus.
class FocusProbe : public BaseWindow {
public:
    using BaseWindow::BaseWindow;
    void SetFocus() override
    {
        calls++;
        returning = focusReturning;
    }
    int calls = 0;
    bool returning = false;
};

TEST_F(WxMainFrame, FrameTakingTheFocusHandsItBackToTheFocusTarget)
{
    auto* probe = new FocusProbe(mainFrame->contentPanel, wxID_ANY);
    wxFocusEvent focus(wxEVT_SET_FOCUS, mainFrame->GetId());
    focus.SetEventObject(mainFrame);

    // Becoming the target gives the probe the focus, with the guard set.
    setFocusTarget(probe);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_TRUE(probe->returning);
    EXPECT_FALSE(focusReturning);
    mainFrame->ProcessWindowEvent(focus);
    EXPECT_EQ(probe->calls, 2);
    EXPECT_TRUE(probe->returning);

    // While the program moves the focus, the frame moves nothing.
    focusReturning = true;
    mainFrame->ProcessWindowEvent(focus);
    focusReturning = false;
    EXPECT_EQ(probe->calls, 2);

    // A destroyed target is forgotten.
    delete probe;
    EXPECT_EQ(focusTarget(), nullptr);
    mainFrame->ProcessWindowEvent(focus);
}

TEST_F(WxMainFrame, CharacterWindowTakesTheFocusWhereOtherBaseWindowsDoNot)
{
    EXPECT_TRUE(textWin->AcceptsFocus());
    EXPECT_FALSE(mainFrame->screenPanel()->AcceptsFocus());
}

}  // namespace

// ---- the button row -------------------------------------------------------------

TEST_F(WxMainFrame, ButtonRowLiesBelowTheScreenArea)
{
    ButtonRowWindow* row = mainFrame->buttonRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(buttonRowCount(), 2);
    EXPECT_GT(row->rowHeightPixels(), 0);
    wxSize client = mainFrame->contentPanel->GetClientSize();
    const int height = 2 * row->rowHeightPixels();
    EXPECT_EQ(row->GetRect(), wxRect(0, client.y - height, client.x, height));
    EXPECT_EQ(mainFrame->screenPanel()->GetSize(), wxSize(client.x, client.y - height));
    // A row of no buttons is hidden.
    auto* empty = new ButtonRowWindow(mainFrame->contentPanel, 0);
    EXPECT_FALSE(empty->IsShown());
    empty->Destroy();
}

TEST_F(WxMainFrame, ButtonsReplaceWhatTheyOverlapAndQueueTheirKeys)
{
    ButtonRowWindow* row = mainFrame->buttonRow();
    Attribute plain;
    plain.flags = 0x70;
    addButtonRowButton(0, 0, 10, plain, "One", 3, 0x0100, false);
    addButtonRowButton(0, 20, 10, plain, "Two", 3, 0x0200, false);
    addButtonRowButton(1, 0, 10, plain, "Below", 5, 0x0300, true);
    ASSERT_EQ(row->buttonList().size(), 3u);
    // Columns 9 and 20 are shared: both buttons of row 0 go, row 1 stays.
    addButtonRowButton(0, 9, 12, plain, "Wide", 4, 0x0400, false);
    ASSERT_EQ(row->buttonList().size(), 2u);
    EXPECT_STREQ(row->buttonList()[0]->caption, "Below");
    EXPECT_FALSE(row->buttonList()[0]->IsEnabled());
    ButtonRowButton* wide = row->buttonList()[1];
    EXPECT_STREQ(wide->caption, "Wide");
    const int width = row->GetClientSize().x;
    EXPECT_EQ(row->buttonRect(0, 9, 12, width).x, 9 * width / 80);
    EXPECT_EQ(row->buttonRect(0, 9, 12, width).width, 12 * width / 80);
    EXPECT_EQ(row->buttonRect(1, 0, 1, width).y - row->buttonRect(0, 0, 1, width).y, row->rowHeightPixels());
    // A click queues the button's key.
    wxCommandEvent click(wxEVT_BUTTON, wide->GetId());
    click.SetEventObject(wide);
    wide->ProcessWindowEvent(click);
    EXPECT_EQ(popKey(), 0x0400);
    // An empty caption only removes; a long one keeps 80 bytes.
    addButtonRowButton(0, 12, 1, plain, "", 0, 0x0500, false);
    EXPECT_EQ(row->buttonList().size(), 1u);
    std::string longCaption(120, 'x');
    addButtonRowButton(0, 40, 20, plain, longCaption.data(), 120, 0x0600, false);
    ASSERT_EQ(row->buttonList().size(), 2u);
    EXPECT_EQ(strlen(row->buttonList()[1]->caption), 80u);
    addButtonRowButton(1, 0, 80, plain, nullptr, 0, 0, false);
    addButtonRowButton(0, 0, 80, plain, nullptr, 0, 0, false);
    EXPECT_TRUE(row->buttonList().empty());
}

// OPEN #0 gives the button row the rows it asks for; the frame keeps its
// cells.
TEST_F(WxMainFrame, TheTerminalOpenSetsTheButtonRows)
{
    ufcb console;
    console.uftype = UFTYPE_WINDOW;
    int32_t values[8] = {0, 0, 24, 80, 1, 0, 0, 0};
    EXPECT_EQ(openTerminal(&console, values, ""), 0);
    processEventsUntilIdle();
    EXPECT_EQ(buttonRowCount(), 1);
    EXPECT_EQ(textWin->grid().rowCount(), 24);
    EXPECT_EQ(textWin->grid().columnCount(), 80);
    values[OPEN_TERMINAL_BUTTON_ROWS] = 2;
    EXPECT_EQ(openTerminal(&console, values, ""), 0);
    processEventsUntilIdle();
    EXPECT_EQ(buttonRowCount(), 2);
}

// DISPLAY BUTTONS makes its fields buttons of the button row with their
// keys; a click on one ends the next input with its key, which the program
// reads as FKEY.
TEST_F(WxMainFrame, TheButtonsFormFillsTheRowAndAClickEndsInputWithItsKey)
{
    DefaultFieldSettings settings;
    const bool side = programSide;
    programSide = false;
    ufcb console;
    console.uftype = UFTYPE_WINDOW;
    console.ufwinsize.set(24, 80);
    TestArray specs = TestArray::strings({"1,2,C 8,,B12;1,12,C 8,,B13;2,30,C 6,,X41"}, 60);
    TestArray captions = TestArray::strings({"Save", "Quit", "Letter"}, 8);
    Operand arguments[] = {captions.operand()};
    Clientinputstate.inputKind = INPUT_KIND_BUTTONS;
    EXPECT_EQ(processFields(&console, FIELDS_PRINT, {&specs.entry}, -1, arguments, arguments + 1), 0);
    Clientinputstate.inputKind = 0;
    processEventsUntilIdle();
    const std::vector<ButtonRowButton*>& buttons = mainFrame->buttonRow()->buttonList();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_STREQ(buttons[0]->caption, "Save");
    EXPECT_EQ(buttons[0]->key, 12 << 8);
    EXPECT_EQ(buttons[0]->row, 0);
    EXPECT_EQ(buttons[0]->column, 1);
    EXPECT_STREQ(buttons[1]->caption, "Quit");
    EXPECT_EQ(buttons[1]->key, 13 << 8);
    EXPECT_EQ(buttons[2]->row, 1);
    EXPECT_EQ(buttons[2]->key, 0x41);

    // Clicks during INPUT FIELDS: a function key's button ends the input
    // with its number; a character's button types it.
    TestArray typed = TestArray::strings({""}, 10);
    Operand field[] = {typed.operand()};
    TestArray spec = TestArray::strings({"5,10,C 10"}, 10);
    auto click = [](ButtonRowButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    };
    click(buttons[2]);
    click(buttons[1]);
    EXPECT_EQ(processFields(&console, FIELDS_INPUT, {&spec.entry}, -1, field, field + 1), 0);
    EXPECT_EQ(Clientinputstate.fkey, 13);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(typed.block.data() + 2), 10), "A         ");
    terminalKeys.clear();
    // The next statement of the form replaces the buttons it overlaps; an
    // empty caption only removes.
    TestArray none = TestArray::strings({"", "", ""}, 8);
    Operand empty[] = {none.operand()};
    Clientinputstate.inputKind = INPUT_KIND_BUTTONS;
    EXPECT_EQ(processFields(&console, FIELDS_PRINT, {&specs.entry}, -1, empty, empty + 1), 0);
    Clientinputstate.inputKind = 0;
    EXPECT_TRUE(mainFrame->buttonRow()->buttonList().empty());
    deleteAllFieldControls();
    programSide = side;
}

// The main frame's menu commands: 5999 saves the placement, 6014 to 11014
// belong to the program's menu and the ids around them to nothing.
TEST_F(WxMainFrame, MenuCommandsOfTheMainFrame)
{
    wxConfigBase::Get()->DeleteGroup("/Saved Sizes");
    wxConfigBase::Get()->Flush();
    auto handled = [](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(mainFrame);
        return mainFrame->ProcessWindowEvent(event);
    };
    EXPECT_TRUE(handled(ID_SAVE_TERMINAL_SETTINGS));
    wxPoint position;
    wxSize size;
    bool maximized;
    loadTerminalWindowSettings(9999, 9999, 2, &position, &size, &maximized);
    EXPECT_EQ(size, mainFrame->GetSize());
    for (int id : {6014, 8000, 11014})
        EXPECT_TRUE(handled(id)) << id;
    for (int id : {6013, 11015})
        EXPECT_FALSE(handled(id)) << id;
    EXPECT_EQ(popKey(), -1);
}
