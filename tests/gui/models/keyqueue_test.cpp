// Tests of the key queue and the keyboard routine, without a window.
#include <gtest/gtest.h>

#include <vector>

#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "../terminalfixture.h"

namespace {
// Keys go into terminalKeys through appendKeyToQueue, pushKey, pushAt or putFirst, and
// keyboardRoutine moves them on into the type-ahead ring or hands them out. A key pushed back
// waits in a third place, ahead of both. All of this is global state shared by the tests, so the
// fixture empties the three places before and after each test; a key left in one of them would be
// the first that the next test reads.
class KeyTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        terminalKeys.clear();
        clearTypeAhead();
        // Called only to remove a pending key; its result is dropped on purpose.
        takePendingKey();
        // With this mode on, typed digits come back as other codes ('1' as 192), so a mode left on
        // would change what later tests read.
        lineDrawKeypadMode = 0;
        keyAnnounced = 0;
    }
    void TearDown() override
    {
        terminalKeys.clear();
        clearTypeAhead();
        takePendingKey();
        TerminalTest::TearDown();
    }
};
}

using KeyQueueTest = KeyTest;

TEST_F(KeyQueueTest, HoldsTwoHundredKeysInOrderAndLosesTheNext)
{
    // The codes run from 0x100 to 0xC800 and have a zero low byte, so they are stored whole and
    // every position has its own value to check the order by.
    for (int k = 0; k < KEY_QUEUE_SIZE; k++)
        ASSERT_EQ(appendKeyToQueue(0x100 * (k + 1)), 0);
    // The accepted keys may have set the flag already; only after this reset does a non-zero value
    // show that the refused key was announced.
    keyAnnounced = 0;
    EXPECT_EQ(appendKeyToQueue('Z'), -1);
    EXPECT_TRUE(keyAnnounced != 0);   // announced even when the key is lost
    for (int k = 0; k < KEY_QUEUE_SIZE; k++)
        ASSERT_EQ(popKey(), 0x100 * (k + 1)) << k;
    EXPECT_EQ(popKey(), -1);
}

TEST_F(KeyQueueTest, WrapsToTheFirstSlotAfterTwoHundredKeys)
{
    // Filling and draining all slots brings the queue round to its start while it is empty, so 'b'
    // and 'c' below are stored after the wrap.
    for (int k = 0; k < KEY_QUEUE_SIZE; k++)
        appendKeyToQueue('a');
    for (int k = 0; k < KEY_QUEUE_SIZE; k++)
        popKey();
    EXPECT_EQ(terminalKeys.pushAt('b', 4, 7), 0);
    EXPECT_EQ(pushKey('c', nullptr), 0);
    // Looking at the key is enough to load its record: row 4 is there before 'b' is popped.
    EXPECT_EQ(terminalKeys.peek(), 'b');
    EXPECT_EQ(terminalKeys.lastKeyRecord.row, 4);
    EXPECT_EQ(terminalKeys.lastKeyRecord.valid, 1);
    EXPECT_EQ(popKey(), 'b');
    EXPECT_EQ(popKey(), 'c');
    EXPECT_EQ(terminalKeys.lastKeyRecord.valid, 0);
    EXPECT_EQ(popKey(), -1);
    EXPECT_EQ(terminalKeys.lastKeyRecord.valid, 0);   // an empty queue leaves it
}

TEST_F(KeyQueueTest, CharacterCodesAreStoredAsTheirLowByte)
{
    appendKeyToQueue(0x1E41);
    // The low byte decides: 0x1E41 has 0x41 there and is cut to it, while 0x1E00 has zero there
    // and keeps its full code.
    appendKeyToQueue(0x1E00);
    EXPECT_EQ(popKey(), 0x41);
    EXPECT_EQ(popKey(), 0x1E00);
}

TEST_F(KeyQueueTest, KeysPutFirstComeBeforeThoseWaitingBeyondTheTwoHundredSlots)
{
    // Pushed with a cell, so that each 'w' has a valid record and can be told from the pasted
    // keys, which have none.
    for (int k = 0; k < KEY_QUEUE_SIZE; k++)
        ASSERT_EQ(terminalKeys.pushAt('w', 2, 3), 0);
    std::vector<int32_t> pasted(KEY_QUEUE_SIZE + 50, 'p');
    pasted.back() = 13;
    keyAnnounced = 0;
    // With 200 keys already waiting, 250 more are accepted, 450 in all: the limit that makes
    // appendKeyToQueue return -1 does not hold for putFirst.
    terminalKeys.putFirst(pasted);
    EXPECT_TRUE(keyAnnounced != 0);
    EXPECT_EQ(terminalKeys.waiting(), 2 * KEY_QUEUE_SIZE + 50);
    for (size_t k = 0; k < pasted.size(); k++) {
        ASSERT_EQ(popKey(), pasted[k]) << k;
        ASSERT_EQ(terminalKeys.lastKeyRecord.valid, 0) << k;
    }
    EXPECT_EQ(popKey(), 'w');
    EXPECT_EQ(terminalKeys.lastKeyRecord.valid, 1);   // the waiting keys keep their records
    // Clearing must also drop keys put in front, not only those in the slots.
    terminalKeys.putFirst({'x', 'y'});
    terminalKeys.clear();
    EXPECT_EQ(terminalKeys.waiting(), 0);
    EXPECT_EQ(popKey(), -1);
}

TEST_F(KeyQueueTest, AStateChangeKeyCarriesItsMarkAndASlotUsedAgainDropsIt)
{
    // Both keys have the same code, so only the mark in the record tells them apart.
    EXPECT_EQ(pushStateChangeKey(0xCD00, nullptr), 0);
    EXPECT_EQ(pushKey(0xCD00, nullptr), 0);
    EXPECT_EQ(popKey(), 0xCD00);
    EXPECT_TRUE(terminalKeys.lastKeyRecord.changesState);
    EXPECT_EQ(popKey(), 0xCD00);
    EXPECT_FALSE(terminalKeys.lastKeyRecord.changesState);
    // Two slots are used by now; 198 more keys take the rest, and 'b' then lands where the marked
    // key was.
    for (int k = 0; k < KEY_QUEUE_SIZE - 2; k++)
        appendKeyToQueue('a');
    appendKeyToQueue('b');   // in the first slot again
    // These 199 pops take the 198 'a' keys and then 'b', so the record checked next is the one of
    // 'b'.
    for (int k = 0; k < KEY_QUEUE_SIZE - 1; k++)
        popKey();
    EXPECT_FALSE(terminalKeys.lastKeyRecord.changesState);
}

using KeyboardRoutineTest = KeyTest;

TEST_F(KeyboardRoutineTest, PollStoresKeysAndStopsAtAnOnConditionKey)
{
    appendKeyToQueue('A');
    appendKeyToQueue(0x0300);
    appendKeyToQueue('B');
    // 'A' goes into the ring, and 0x0300 is both stored there and returned. That is why the count
    // is 2 and why the next-key calls below read 0x0300 a second time.
    EXPECT_EQ(keyboardRoutine(KEYBOARD_POLL_CONDITIONS, 0), 0x0300);
    EXPECT_EQ(typeAheadCount(), 2);
    EXPECT_EQ(terminalKeys.waiting(), 1);   // 'B' is still queued
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 'A');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 0x0300);
    // The ring is empty here, so this key comes straight from the queue.
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 'B');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), -1);
}

// A key read and pushed back (a letter that starts a grid cell's editing)
// is read again before the keys typed after it that wait in the ring.
TEST_F(KeyboardRoutineTest, APushedBackKeyComesBeforeTheRingsKeys)
{
    appendKeyToQueue('Z');
    appendKeyToQueue('Y');
    appendKeyToQueue(13);
    // Moves all three keys into the ring; the pushed-back 'Z' must then get ahead of 'Y' and 13
    // there.
    keyboardRoutine(KEYBOARD_POLL, 0);
    const int32_t first = keyboardRoutine(KEYBOARD_NEXT_KEY, 0);
    EXPECT_EQ(first, 'Z');
    pushPendingKey(first);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 'Z');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 'Y');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 13);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), -1);
}

TEST_F(KeyboardRoutineTest, RingHoldsOneHundredTwentyEightAndRingsForTheNext)
{
    for (int k = 0; k < 129; k++)
        appendKeyToQueue('a' + k % 26);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_POLL, 0), 0);
    EXPECT_EQ(typeAheadCount(), 128);
    EXPECT_EQ(bellsHeard, 1);
    // The first 128 letters come back in order and then -1, so the key that rang the bell is the
    // one lost, not the oldest.
    for (int k = 0; k < 128; k++)
        ASSERT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 'a' + k % 26);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), -1);
}

TEST_F(KeyboardRoutineTest, AttentionEmptiesTheRingAndStopValueIsReturned)
{
    appendKeyToQueue('x');
    keyboardRoutine(KEYBOARD_POLL, 0);
    appendKeyToQueue(1);
    appendKeyToQueue('y');
    // Code 1 throws away the 'x' stored earlier and ends the poll, so 'y' stays in the queue until
    // the next one.
    EXPECT_EQ(keyboardRoutine(KEYBOARD_POLL, 0), 1);
    EXPECT_EQ(typeAheadCount(), 0);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_POLL, 0), 0);   // 'y' now
    appendKeyToQueue(25);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_POLL_CONDITIONS, 0), 25);
    appendKeyToQueue(27);   // Escape arrives as 0x6300
    EXPECT_EQ(keyboardRoutine(KEYBOARD_POLL_CONDITIONS, 0), KEY_ESCAPE);
}

TEST_F(KeyboardRoutineTest, DiscardThroughAKeyAndFlush)
{
    for (int key : {'a', 'b', 'c', 'd'})
        appendKeyToQueue(key);
    keyboardRoutine(KEYBOARD_POLL, 0);
    // The result is 11 whether or not the key is found; only the count shows that nothing was
    // dropped.
    EXPECT_EQ(keyboardRoutine(KEYBOARD_DROP_THROUGH, 'z'), 11);
    EXPECT_EQ(typeAheadCount(), 4);   // not there: unchanged
    // Drops 'a' and 'b' itself, leaving 'c' and 'd'.
    EXPECT_EQ(keyboardRoutine(KEYBOARD_DROP_THROUGH, 'b'), 11);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 'c');
    appendKeyToQueue('q');
    // At this point 'd' is in the ring and 'q' in the queue, so the flush has to empty both.
    EXPECT_EQ(keyboardRoutine(KEYBOARD_FLUSH, 0), 0);
    EXPECT_EQ(typeAheadCount(), 0);
    EXPECT_EQ(terminalKeys.waiting(), 0);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NOTHING, 0), 0);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NOTHING_ALIAS, 0), 0);
}

TEST_F(KeyboardRoutineTest, WaitingKindsAndTheirTimeOuts)
{
    appendKeyToQueue('k');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_WAIT_KEY, -1), -1);   // at once, without looking
    // A time-out of 0 still delivers the 'k' that the call with -1 left waiting.
    EXPECT_EQ(keyboardRoutine(KEYBOARD_WAIT_KEY_ALIAS, 0), 'k');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_WAIT_KEY, 1), -1);    // after the second has passed
    appendKeyToQueue('m');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_WAIT_KEY_ALIAS, 5), 'm');
}

TEST_F(KeyboardRoutineTest, InternalKeysAreHandledNotReturned)
{
    // Code 28 switches the line drawing mode, so two of them cancel out; none of the three keys is
    // returned.
    appendKeyToQueue(28);
    appendKeyToQueue(28);
    appendKeyToQueue(30);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), -1);
    EXPECT_EQ(lineDrawKeypadMode, 0);
    appendKeyToQueue(28);
    appendKeyToQueue('1');
    appendKeyToQueue('.');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 192);
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 196);
    appendKeyToQueue(16);
    appendKeyToQueue(29);
    appendKeyToQueue('z');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 'z');
    // The pending key is taken before 'q', which is still queued when the test ends.
    pushPendingKey('p');
    appendKeyToQueue('q');
    EXPECT_EQ(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), 'p');
}

using KeyboardRoutineDeathTest = KeyTest;

TEST_F(KeyboardRoutineDeathTest, UnknownKindIsAnAssertion)
{
    // The threadsafe style starts the test program anew for the death check instead of only
    // forking it, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(keyboardRoutine(5, 0), "Keyboard routine called with unknown action\\.");
}

// A key typed into a slot that held a click does not come with the click's cell.
TEST(KeyQueueRecords, ATypedKeyInAnOldSlotHasNoCell)
{
    // A queue of its own, so the test needs neither the fixture nor terminalKeys.
    KeyQueue queue;
    queue.pushAt(0xB000, 1, 2);
    queue.clear();
    queue.append('a');
    EXPECT_EQ(queue.pop(), 'a');
    EXPECT_EQ(queue.lastKeyRecord.valid, 0);
}
