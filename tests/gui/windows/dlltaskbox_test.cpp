// The wait of the DLL screen manager: the "Processing" box shows three
// seconds after the timer starts and not before, once; Cancel closes it and
// sends the attention key; stopping the timer closes a box that shows.
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <chrono>
#include <thread>

#include "gui/windows/dlltaskbox.h"
#include "gui/toolkit/eventloop.h"
#include "gui/models/keyqueue.h"
#include "link/keycodes.h"

namespace {

// Pumps events for about the given milliseconds.
void pumpFor(int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        processEventsUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(WxDllTaskBox, ShowsAfterThreeSecondsAndCancelSendsAttention)
{
    terminalKeys.clear();
    startDllTimer();
    pumpFor(2500);
    EXPECT_EQ(dllTaskBox(), nullptr);
    pumpFor(1500);
    wxDialog* box = dllTaskBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(box->GetTitle(), "Processing");
    wxCommandEvent click(wxEVT_BUTTON, 5101);
    box->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(dllTaskBox(), nullptr);
    ASSERT_EQ(terminalKeys.waiting(), 1);
    EXPECT_EQ(popKey(), KEY_ATTENTION);
    // The timer fired once: the box does not come back until it is started anew.
    pumpFor(3500);
    EXPECT_EQ(dllTaskBox(), nullptr);
    stopDllTimer();

    startDllTimer();
    pumpFor(3500);
    ASSERT_NE(dllTaskBox(), nullptr);
    stopDllTimer();
    EXPECT_EQ(dllTaskBox(), nullptr);
    processEventsUntilIdle();
    EXPECT_EQ(terminalKeys.waiting(), 0);
}

}  // namespace
