// textcontrols_test.cpp - the factory's text box, label, button and
// drop-down button on a real window: where they sit, what they show, how
// they grow and mark a full field, and the keys their clicks and keys give;
// and the fields' text dump. One main frame serves every test of the suite.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/controls/controlhost.h"
#include "gui/windows/controlfactory.h"
#include "gui/windows/fieldedit.h"
#include "gui/windows/fieldhelp.h"
#include "gui/models/fieldspec.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/mainframe.h"
#include "gui/controls/nativecontrol.h"
#include "gui/windows/screenaction.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screendump.h"
#include "gui/windows/screenwindow.h"
#include "gui/controls/textcontrols.h"
#include "gui/windows/textwin.h"
#include "gui/windows/windowfocus.h"
#include "gui/toolkit/wxtext.h"
#include "../fieldwindow.h"
#include "../guiframe.h"
#include "link/actionnumbers.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"
#include "support/windowshot.h"

namespace {

class WxTextControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = new GuiFrameSession; }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    void SetUp() override
    {
        window = openFieldWindow(unit, 4, RowCol(1, 2), 14, 60);
        ASSERT_NE(window, nullptr);
        terminalKeys.clear();
    }
    void TearDown() override
    {
        remoteScreenWindowClose(&unit, true);
        processEventsUntilIdle();
        terminalKeys.clear();
        EXPECT_EQ(linkedControlCount, 0);
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }
    // One field of a statement put on the window with its text.
    ScreenControl* show(cfld& block, const std::string& text, int statementKind = 0)
    {
        EXPECT_EQ(createScreenControl(&unit, &block, &block, false), 0);
        ScreenControl* control = block.fieldData;
        memcpy(control->data + 2, text.data(), text.size());
        setCountedLength(control->data, static_cast<int>(text.size()));
        layoutFieldControls(&unit, &block, &block, false, statementKind);
        processEventsUntilIdle();
        return block.fieldData;
    }
    // Black on grey, the field's own attribute.
    static cfld field(int type, int row, int column, int width, uint32_t formatFlags = 0, int key = 0)
    {
        cfld block = fieldOnCells(type, row, column, width, key);
        block.formatFlags = formatFlags;
        block.attribute.flags = 0x70;
        block.fieldFlags = FIELD_OWN_ATTRIBUTE;
        return block;
    }
    static std::vector<int32_t> queuedKeys()
    {
        std::vector<int32_t> keys;
        for (int32_t key; (key = popKey()) != -1;)
            keys.push_back(key);
        return keys;
    }
    // The cells the main frame's controls lie on.
    static wxSize cell() { return controlCellSize(); }

    static GuiFrameSession* session;
    ufcb unit;
    ScreenWindow* window = nullptr;
};

GuiFrameSession* WxTextControls::session = nullptr;

TEST_F(WxTextControls, PrintTextBoxSitsOnItsCellsAndIsReusedUntilItsAlignmentChanges)
{
    cfld block = field(CONTROL_PRINT_TEXT, 2, 5, 10);
    ScreenControl* control = show(block, "value");
    auto* box = dynamic_cast<zvNativeTextControl*>(control->nativeControl);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParent(), window->controlParent());
    EXPECT_EQ(box->GetValue(), "value");
    // Text boxes are widened by three pixels each side (none left of
    // column 0).
    const wxSize c = cell();
    EXPECT_EQ(box->GetRect(), wxRect(5 * c.x - 3, 2 * c.y, 10 * c.x + 6, c.y));
    EXPECT_TRUE(box->alwaysActive());

    // The next statement's field on the same cells keeps the box.
    cfld again = field(CONTROL_PRINT_TEXT, 2, 5, 10);
    ScreenControl* reused = show(again, "other");
    EXPECT_EQ(reused, control);
    EXPECT_EQ(reused->nativeControl, box);
    EXPECT_EQ(box->GetValue(), "other");

    // Right-aligned: the box is made again with the new style.
    cfld right = field(CONTROL_PRINT_TEXT, 2, 5, 10, FORMAT_RIGHT);
    ScreenControl* realigned = show(right, "");
    EXPECT_EQ(realigned, control);
    ASSERT_NE(realigned->nativeControl, nullptr);
    auto* rightBox = dynamic_cast<zvNativeTextControl*>(realigned->nativeControl);
    ASSERT_NE(rightBox, nullptr);
    EXPECT_TRUE(rightBox->HasFlag(wxTE_RIGHT));
    EXPECT_EQ(linkedControlCount, 1);
}

TEST_F(WxTextControls, AFullTextBoxShowsOneMarkUntilTheFocusLeaves)
{
    cfld block = field(CONTROL_INPUT_TEXT, 3, 0, 6);
    ScreenControl* control = show(block, "abcdef");
    auto* box = dynamic_cast<zvNativeTextControl*>(control->nativeControl);
    ASSERT_NE(box, nullptr);
    box->SetInsertionPoint(3);
    control->notifyFieldFull();
    control->notifyFieldFull();
    EXPECT_EQ(box->GetValue(), "abcdef<");
    EXPECT_EQ(box->GetInsertionPoint(), 3);
    wxFocusEvent leave(wxEVT_KILL_FOCUS, box->GetId());
    leave.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(box->GetValue(), "abcdef");
    EXPECT_EQ(box->GetInsertionPoint(), 3);
    EXPECT_FALSE(box->isFieldFullShown());

    // A value already shown leaves the box alone.
    int changes = 0;
    box->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { changes++; });
    box->setValue("abcdef", 6);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(box->GetInsertionPoint(), 3);
}

// The editor's marked range shows in the box with the caret at the end it
// was stretched to; placing the caret there, or giving the box the focus
// (as activating its frame does), leaves it marked; an unmarked box keeps
// its caret and takes no marking from the focus. One row and two rows.
TEST_F(WxTextControls, AMarkedRangeKeepsItsCaretAndStaysMarkedWhenTheBoxTakesTheFocus)
{
    struct Case {
        int row, width;
    };
    for (const Case& each : {Case{1, 8}, Case{4, 100}}) {
        SCOPED_TRACE(each.width);
        cfld block = field(CONTROL_INPUT_TEXT, each.row, 0, each.width);
        ScreenControl* control = show(block, "abcdef");
        auto* box = dynamic_cast<zvNativeTextControl*>(control->nativeControl);
        ASSERT_NE(box, nullptr);
        control->extendMarkTo(&unit, 0, 4);
        control->placeCursorAtIndex(&unit, 4);
        long from = -1, to = -1;
        box->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 4);
        EXPECT_EQ(box->GetInsertionPoint(), 4);
        box->SetFocus();
        processEventsUntilIdle();
        box->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 4);
        EXPECT_EQ(box->GetInsertionPoint(), 4);

        control->setMarkedRange(&unit, 2, 2);
        focusMainScreen();
        processEventsUntilIdle();
        box->SetFocus();
        processEventsUntilIdle();
        EXPECT_FALSE(box->HasSelection());
        EXPECT_EQ(box->GetInsertionPoint(), 2);
        focusMainScreen();
        processEventsUntilIdle();
    }
}

TEST_F(WxTextControls, InvisibleFieldIsAPasswordBoxAndATwoRowFieldIsMultiLine)
{
    cfld hidden = field(CONTROL_INPUT_TEXT, 1, 0, 8);
    hidden.attribute.flags |= ATTR_I;
    ScreenControl* secret = show(hidden, "pw");
    ASSERT_NE(secret->nativeControl, nullptr);
    EXPECT_TRUE(secret->nativeControl->asWindow()->HasFlag(wxTE_PASSWORD));
    cfld tall = field(CONTROL_INPUT_TEXT, 4, 10, 100);
    ScreenControl* twoRows = show(tall, "x");
    EXPECT_EQ(twoRows->height, 2);
    ASSERT_NE(twoRows->nativeControl, nullptr);
    EXPECT_TRUE(twoRows->nativeControl->asWindow()->HasFlag(wxTE_MULTILINE));
}

TEST_F(WxTextControls, LabelSizedToItsTextGrowsTowardsItsAlignment)
{
    const std::string text = "A long caption text to measure";
    const struct { uint32_t flags; int shiftDivisor; } cases[] = {{FORMAT_RIGHT, 1}, {FORMAT_CENTRED, 2}, {0, 0}};
    for (const auto& c : cases) {
        cfld block = field(CONTROL_LABEL, 6, 20, 10, c.flags);
        block.datalen = static_cast<int32_t>(text.size());
        ScreenControl* control = show(block, text, 1);
        auto* label = dynamic_cast<zvNativeLabel*>(control->nativeControl);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(control->fitToText);
        const int32_t textWidth = label->measuredText().GetWidth();
        const int32_t cellsWidth = 10 * cell().x;
        ASSERT_GT(textWidth, cellsWidth);
        const int32_t growth = textWidth - cellsWidth;
        EXPECT_EQ(label->GetSize().GetWidth(), textWidth) << c.flags;
        EXPECT_EQ(label->GetPosition().x,
                  std::max(0, 20 * cell().x - (c.shiftDivisor ? growth / c.shiftDivisor : 0)))
            << c.flags;
        EXPECT_EQ(label->text(), bytesToWx(text.c_str()));
        control->destroy();
        block.fieldData = nullptr;
    }
    // Near the window's left edge the growth stops there and goes right,
    // so the text is never cut.
    cfld edge = field(CONTROL_LABEL, 7, 1, 10, FORMAT_RIGHT);
    edge.datalen = static_cast<int32_t>(text.size());
    auto* label = dynamic_cast<zvNativeLabel*>(show(edge, text, 1)->nativeControl);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetPosition().x, 0);
    EXPECT_EQ(label->GetSize().GetWidth(), label->measuredText().GetWidth());
    // It follows the window's tab-order anchor among its siblings.
    const wxWindowList& siblings = label->GetParent()->GetChildren();
    wxWindowList::compatibility_iterator anchor = siblings.Find(window->tabOrderAnchorWindow());
    ASSERT_TRUE(anchor);
    ASSERT_TRUE(anchor->GetNext());
    EXPECT_EQ(anchor->GetNext()->GetData(), label);
}

// Ten W in a label of ten cells are wider than the cells in the label's
// face: they are drawn in a narrower size of it, inside the cells, where
// ten zeros keep the face's own size.
TEST_F(WxTextControls, ALabelOfWideLettersStaysInsideItsCells)
{
    cfld wide = field(CONTROL_LABEL, 9, 2, 10);
    auto* label = dynamic_cast<zvNativeLabel*>(show(wide, "WWWWWWWWWW", 1)->nativeControl);
    ASSERT_NE(label, nullptr);
    const int32_t cells = 10 * cell().x;
    EXPECT_LE(label->measuredText().GetWidth(), cells);
    EXPECT_GT(label->measuredText().GetWidth(), cells * 2 / 3);
    EXPECT_EQ(label->GetRect(), wxRect(2 * cell().x, 9 * cell().y, cells, cell().y));
    cfld zeros = field(CONTROL_LABEL, 10, 2, 10);
    auto* plain = dynamic_cast<zvNativeLabel*>(show(zeros, "0000000000", 1)->nativeControl);
    ASSERT_NE(plain, nullptr);
    EXPECT_GE(plain->measuredText().GetHeight(), label->measuredText().GetHeight());
    EXPECT_EQ(plain->GetRect(), wxRect(2 * cell().x, 10 * cell().y, cells, cell().y));
}

// Four W printed in a field of 16 cells: the blanks after them are the
// field's room for them, so they keep the face's own size, as four zeros
// do; only the caption's text is a label of its own.
TEST_F(WxTextControls, AShortLabelOfWideLettersKeepsItsSizeWhereItsFieldHasRoom)
{
    Clientfieldsconfig.fieldBreakMinSpaces = 2;
    cfld wide = field(CONTROL_LABEL, 11, 2, 16);
    auto* label = dynamic_cast<zvNativeLabel*>(show(wide, "WWWW" + std::string(12, ' '), 1)->nativeControl);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "WWWW");
    cfld zeros = field(CONTROL_LABEL, 12, 2, 16);
    auto* plain = dynamic_cast<zvNativeLabel*>(show(zeros, "0000" + std::string(12, ' '), 1)->nativeControl);
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(label->measuredText().GetWidth(), 4 * cell().x);
    EXPECT_EQ(label->measuredText().GetHeight(), plain->measuredText().GetHeight());
}

TEST_F(WxTextControls, ButtonClickQueuesItsKeyAndShowsAmpersandsLiterally)
{
    cfld keyed = field(CONTROL_BUTTON, 8, 0, 10, 0, 0x0500);
    ScreenControl* control = show(keyed, "Save & Go");
    auto* button = dynamic_cast<zvNativeButton*>(control->nativeControl);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), "Save && Go");
    EXPECT_EQ(button->GetLabelText(), "Save & Go");
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(queuedKeys(), std::vector<int32_t>{0x0500});

    cfld plain = field(CONTROL_BUTTON, 9, 0, 10);
    ScreenControl* noKey = show(plain, "None");
    wxCommandEvent other(wxEVT_BUTTON, noKey->nativeControl->asWindow()->GetId());
    other.SetEventObject(noKey->nativeControl->asWindow());
    noKey->nativeControl->asWindow()->GetEventHandler()->ProcessEvent(other);
    EXPECT_EQ(terminalKeys.waiting(), 1);
    EXPECT_EQ(terminalKeys.peek(), 0);
    EXPECT_EQ(terminalKeys.lastKeyRecord.control, noKey->nativeControl);
}

TEST_F(WxTextControls, DropDownButtonQueuesTheDropKeyAndTheFieldsKeyWhileItTakesInput)
{
    cfld block = field(CONTROL_COMBO_BUTTON, 5, 30, 1, 0, 0x0700);
    ScreenControl* control = show(block, "");
    auto* drop = dynamic_cast<zvNativeComboCharControl*>(control->nativeControl);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->GetSize().GetWidth(), COMBO_BUTTON_PIXELS);
    auto mouse = [&](wxEventType type, bool leftHeld) {
        wxMouseEvent event(type);
        event.SetEventObject(drop);
        event.m_leftDown = leftHeld;
        drop->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, true);
    EXPECT_TRUE(drop->isPressed());
    EXPECT_EQ(queuedKeys(), (std::vector<int32_t>{0xD200, 0x0700}));
    mouse(wxEVT_LEAVE_WINDOW, true);
    EXPECT_FALSE(drop->isPressed());
    mouse(wxEVT_ENTER_WINDOW, true);
    EXPECT_TRUE(drop->isPressed());
    mouse(wxEVT_LEFT_UP, false);
    EXPECT_FALSE(drop->isPressed());

    drop->disableInput();
    mouse(wxEVT_LEFT_DOWN, true);
    EXPECT_FALSE(drop->isPressed());
    EXPECT_TRUE(queuedKeys().empty());
}

TEST_F(WxTextControls, KeysOnAControlGiveTheCharacterWindowsCodes)
{
    cfld block = field(CONTROL_INPUT_TEXT, 2, 0, 10);
    ScreenControl* control = show(block, "");
    wxWindow* box = control->nativeControl->asWindow();
    auto key = [&](wxEventType type, int code, int modifiers = 0, wxChar unicode = 0) {
        wxKeyEvent event(type);
        event.SetEventObject(box);
        event.m_keyCode = code;
        event.m_uniChar = unicode ? unicode : static_cast<wxChar>(code);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        box->GetEventHandler()->ProcessEvent(event);
    };
    key(wxEVT_KEY_DOWN, WXK_TAB);
    key(wxEVT_KEY_DOWN, WXK_TAB, wxMOD_SHIFT);
    key(wxEVT_KEY_DOWN, WXK_HOME);
    key(wxEVT_KEY_DOWN, 'A');
    key(wxEVT_CHAR, 'a');
    key(wxEVT_CHAR, 0xE9, 0, 0xE9);
    key(wxEVT_KEY_DOWN, 'C', wxMOD_CONTROL);
    EXPECT_EQ(queuedKeys(), (std::vector<int32_t>{9, 7, 23, 'a', 0xE9, 3}));
    EXPECT_EQ(static_cast<wxTextCtrl*>(dynamic_cast<zvNativeTextControl*>(control->nativeControl))->GetValue(), "");
}

TEST_F(WxTextControls, ToolTipsGoToEveryPieceAndHelpLinesBecomeLabels)
{
    cfld block = field(CONTROL_PRINT_TEXT, 1, 1, 8);
    ScreenControl* control = show(block, "x");
    setFieldToolTip(&unit, &block, "Tom & Jerry");
    ASSERT_NE(control->nativeControl->asWindow()->GetToolTip(), nullptr);
    EXPECT_EQ(control->nativeControl->asWindow()->GetToolTip()->GetTip(), "Tom &&& Jerry");

    const std::string help = "first line\n\nthird line";
    showFieldHelpText(&unit, help.data(), static_cast<int32_t>(help.size()), 20);
    std::vector<int32_t> rows;
    for (LinkedScreenControl* c = linkedControls; c; c = c->nextLinkedControl())
        if (c->controlType == CONTROL_LABEL)
            rows.push_back(c->row);
    EXPECT_EQ(rows, (std::vector<int32_t>{2, 0}));
}

TEST_F(WxTextControls, ANewFieldCutsTheLabelUnderItAndRemovesAnInputBox)
{
    cfld caption = field(CONTROL_LABEL, 10, 0, 20);
    show(caption, "0123456789ABCDEFGHIJ");
    cfld box = field(CONTROL_INPUT_TEXT, 11, 0, 20);
    show(box, "typed");
    // The new field takes the text shown under it.
    cfld over = field(CONTROL_PRINT_TEXT, 10, 5, 5);
    ASSERT_EQ(createScreenControl(&unit, &over, &over, false), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(over.fieldData->dataBytes()), over.fieldData->dataLength()),
              "56789");
    layoutFieldControls(&unit, &over, &over, false, 0);
    processEventsUntilIdle();
    cfld under = field(CONTROL_PRINT_TEXT, 11, 5, 5);
    show(under, "");
    std::vector<std::string> labels;
    int inputBoxes = 0;
    for (LinkedScreenControl* c = linkedControls; c; c = c->nextLinkedControl()) {
        if (c->controlType == CONTROL_LABEL)
            labels.push_back(std::to_string(c->column) + ":" +
                             std::string(reinterpret_cast<const char*>(c->dataBytes()), c->dataLength()));
        inputBoxes += c->controlType == CONTROL_INPUT_TEXT;
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"0:01234", "10:ABCDEFGHIJ"}));
    EXPECT_EQ(inputBoxes, 0);
}

// The print-screen text that reached the program side.
std::string dumped;
int32_t dumpedRows = 0, dumpedColumns = 0;
void catchPrintScreen(const RemoteCall& call)
{
    dumpedRows = call.word(0);
    dumpedColumns = call.word(1);
    dumped.assign(reinterpret_cast<const char*>(call.blob(2)), static_cast<size_t>(call.length(2)));
    CallFunctionRemote(PRINTSCREENRET, IN_RESP, {inlineParam(0)});
}

TEST_F(WxTextControls, TextDumpListsEachWindowsFieldsUnderItsHeader)
{
    static const RemoteHandlerEntry catching[] = {{PRINTSCREENCALL, catchPrintScreen}};
    installRemoteHandlers(catching);
    cfld name = field(CONTROL_LABEL, 2, 3, 5);
    show(name, "Name:");
    cfld value = field(CONTROL_PRINT_TEXT, 2, 10, 8);
    show(value, "Smith");
    screenTextDump();
    const int32_t columns = textWin->grid().columnCount();
    ASSERT_EQ(dumpedColumns, columns);
    ASSERT_EQ(dumpedRows, 2);
    std::string header = "WINDOW #4:";
    header.resize(static_cast<size_t>(columns), ' ');
    std::string line = "   Name:  Smith";
    line.resize(static_cast<size_t>(columns), ' ');
    EXPECT_EQ(dumped, header + line);
}

}  // namespace

namespace {

// The help window's lines: the data of its labels, top row first.
std::vector<std::string> helpWindowLines()
{
    std::vector<std::pair<int32_t, std::string>> rows;
    for (LinkedScreenControl* c = linkedControls; c; c = c->nextLinkedControl())
        if (c->screenNum == FIELD_HELP_FILE_NUMBER && c->controlType == CONTROL_LABEL)
            rows.emplace_back(c->row, std::string(reinterpret_cast<const char*>(c->dataBytes()), c->dataLength()));
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> lines;
    for (auto& row : rows)
        lines.push_back(row.second);
    return lines;
}

// The help key during input opens a help window beside the field inside
// the field's own window, its lines shown as labels; closing it takes the
// window and its labels away. A help that does not fit there ends the edit
// with its error only when it fits nowhere.
TEST_F(WxTextControls, TheHelpKeyOpensAHelpWindowBesideTheFieldInItsWindow)
{
    cfld block = field(CONTROL_INPUT_TEXT, 3, 5, 10);
    show(block, "x");
    const FieldsConfig saved = Clientfieldsconfig;
    Clientfieldsconfig.userLevel = '1';   // below the help's level: only on request
    Clientfieldsconfig.fieldHelpBorder[0] = 0;
    Clientfieldsconfig.fieldHelpAttribute.flags = 0x70;
    appendKeyToQueue(25);
    appendKeyToQueue(13);
    ufcb helpUnit;
    int exitCode = -1;
    EXPECT_EQ(prepareAndEditField(&unit, &block, 0, "2R'First line\\nSecond'", -1, &helpUnit, false, false, &exitCode),
              0);
    EXPECT_EQ(exitCode, 0);
    // The edited field's text box is where the focus goes back to.
    EXPECT_TRUE(isFocusTarget(block.fieldData->nativeControl->asWindow()));
    EXPECT_EQ(helpUnit.ufnbr, FIELD_HELP_FILE_NUMBER);
    // Right of the field (its last column 14), centred on its row: the
    // cells count from the field's window, the origin from the screen.
    EXPECT_EQ(helpUnit.ufwinpos, RowCol(2, 16));
    EXPECT_EQ(helpUnit.ufwinorg, RowCol(3, 18));
    EXPECT_EQ(helpUnit.ufwinsize, RowCol(2, 10));
    ScreenWindow* help = liveScreenWindow(helpUnit.ufscreenWindow);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->IsShown());
    // Beside the field's window in the toolkit, on the cells inside it.
    EXPECT_EQ(help->GetParent(), window->GetParent());
    const CellRectangle inside = window->cellRectangle(), at = help->cellRectangle();
    EXPECT_EQ(RowCol(at.row - inside.row, at.column - inside.column), RowCol(2, 16));
    EXPECT_EQ(helpWindowLines(), (std::vector<std::string>{"First line", "Second"}));
    screenWindowClose(&helpUnit, true);
    processEventsUntilIdle();
    EXPECT_EQ(liveScreenWindow(helpUnit.ufscreenWindow), nullptr);
    EXPECT_TRUE(helpWindowLines().empty());

    // At the user's level the help opens at once, here above the field.
    Clientfieldsconfig.userLevel = '3';
    appendKeyToQueue(13);
    ufcb above;
    EXPECT_EQ(prepareAndEditField(&unit, &block, 0, "1A<'Above'", -1, &above, false, false, &exitCode), 0);
    EXPECT_EQ(above.ufwinpos, RowCol(2, 5));
    EXPECT_EQ(helpWindowLines(), (std::vector<std::string>{"Above"}));
    screenWindowClose(&above, true);
    processEventsUntilIdle();
    Clientfieldsconfig = saved;
    EXPECT_TRUE(helpWindowLines().empty());
}

}  // namespace
