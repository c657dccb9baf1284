// The list-selection dialog and the clipboard, under the test display.
#include <gtest/gtest.h>

#include <cstring>
#include <wx/app.h>
#include <wx/listbox.h>

#include "core/countedtext.h"
#include "gui/toolkit/choicedialog.h"
#include "gui/toolkit/clipboard.h"

namespace {
// Drives the selection dialog through its modal loop and the clipboard through pairs of writes and
// reads. The dialog tests share these three strings, so rows 0 to 2 are the valid choices. Each
// dialog is made with new and ends with Destroy, and the clipboard reads depend on the text the
// latest write left there.
const char* const fruits[] = {"Apple", "Pear", "Plum"};
}

TEST(WxSelectChoice, FilledWithTheDefaultSelected)
{
    auto* dialog = new SelectChoice("Pick one", fruits, 3, 1);
    EXPECT_EQ(dialog->GetTitle(), "Pick one");
    ASSERT_EQ(dialog->list()->GetCount(), 3u);
    EXPECT_EQ(dialog->list()->GetString(2), "Plum");
    EXPECT_EQ(dialog->list()->GetSelection(), 1);
    dialog->Destroy();
}

TEST(WxSelectChoice, OkGivesTheSelectionClosingGivesTheDefault)
{
    auto* dialog = new SelectChoice("Pick", fruits, 3, 0);
    // Queued before choice() is called, because that call blocks until the dialog ends; the lambda
    // then runs inside its loop.
    dialog->CallAfter([dialog] {
        dialog->list()->SetSelection(2);
        dialog->EndModal(wxID_OK);
    });
    EXPECT_EQ(dialog->choice(), 2);
    dialog->CallAfter([dialog] {
        // Row 1 is selected, yet 0 is expected: cancelling gives the constructor's default.
        dialog->list()->SetSelection(1);
        dialog->EndModal(wxID_CANCEL);   // the close box or Escape
    });
    EXPECT_EQ(dialog->choice(), 0);
    dialog->Destroy();
}

TEST(WxClipboard, ReadBackCutAndRefuse)
{
    ASSERT_TRUE(writeClipboardText("0123456789", 10));
    char buffer[32];
    EXPECT_EQ(readClipboardText(buffer, sizeof(buffer), false), 10);
    EXPECT_STREQ(buffer, "0123456789");
    EXPECT_EQ(readClipboardText(buffer, 10, false), -1);   // no room for the NUL
    // Clears the earlier digits, so the "0123" found next must come from this read.
    memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(readClipboardText(buffer, 4, true), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");

    // A counted buffer of capacity 4 takes 4 characters of a 10-character text.
    uint8_t counted[2 + 4];
    setCountedLength(counted, 4);
    pasteClipboardInto(counted);
    EXPECT_EQ(countedLength(counted), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(counted) + 2, 4), "0123");

    // Bytes above 127 survive the round trip.
    const char accented[] = "caf\xe9";
    ASSERT_TRUE(writeClipboardText(accented, 4));
    EXPECT_EQ(readClipboardText(buffer, sizeof(buffer), false), 4);
    EXPECT_STREQ(buffer, accented);
}
