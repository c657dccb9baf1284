// The real zvcombined at its prompt, with keys typed into its window through
// the X server (each run on a display of its own, so that the window keeps
// the keyboard focus): AUTO numbering, a listed line brought back with the
// up key, edited and entered again, recall keys, and SYSTEM n.
#include <gtest/gtest.h>

#include <string>

#include "support/typedsession.h"

namespace {

// The head for a start as a desktop launcher makes it: standard input
// /dev/null, in a session of its own without a terminal.
std::string launcherScriptHead()
{
    std::string head = TYPED_SCRIPT_HEAD;
    const std::string start = "\"$ZV\" $ZVARGS -typed.sys 0<&3 3<&- &\n";
    size_t at = head.find(start);
    if (at == std::string::npos)
        return "exit 121\n";
    head.replace(at, start.size(), "setsid \"$ZV\" $ZVARGS -typed.sys </dev/null &\n");
    // The script's own standard input is not kept for the program either.
    const std::string keep = "exec 3<&0\n";
    if (head.compare(0, keep.size(), keep) == 0)
        head.erase(0, keep.size());
    return head;
}

// The session of AUTO, a listed line edited and the recall keys; head: the
// lines before the script's head (the configuration file named there).
int autoListAndRecall(const TempDir& dir, const std::string& head)
{
    std::string script = head + TYPED_SCRIPT_HEAD +
                         "t 'AUTO 100,10'\n"
                         "t 'PRINT 1'\n"
                         "t 'PRINT 2'\n"
                         "k Return\n"          // the offered number alone ends AUTO
                         "t 'LIST'\n"
                         "k Up\nk BackSpace\nxdotool type 9\nk Return\n"   // 00110 PRINT 2 becomes PRINT 9
                         "t 'LIST >keys.txt'\n"
                         "t '00100 PRINT 0'\n"
                         "k F3\nk F2\nk Return\n"   // the newest command, then the one before: LIST >keys.txt
                         "t 'SYSTEM 6'\n" +
                         TYPED_SCRIPT_TAIL;
    return runTyped(dir, script);
}

TEST(CommandKeysProcess, AutoListedLineEditedAndRecalledByKeys)
{
    TempDir dir;
    int code = autoListAndRecall(dir, "");
    EXPECT_EQ(code, 6) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("keys.txt")), "00100 PRINT 0\r\n00110 PRINT 9\r\n");
}

// The same with the GUI off: the keys are typed into the main window.
TEST(CommandKeysProcess, AutoListedLineEditedAndRecalledByKeysWithTheGuiOff)
{
    TempDir dir;
    writeFile(dir.file("guioff.sys"), "GUI OFF\n");
    int code = autoListAndRecall(dir, "ZVARGS=-" + dir.file("guioff.sys") + "\n");
    EXPECT_EQ(code, 6) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("keys.txt")), "00100 PRINT 0\r\n00110 PRINT 9\r\n");
}

// A listed line that wraps onto a second row, brought back with Up and
// entered as it is, is stored exactly as shown; the line before it comes
// into view above it, never over it.
TEST(CommandKeysProcess, WrappedListedLineEnteredAgainIsStoredAsShown)
{
    TempDir dir;
    const std::string wrapped = "20 LET X=1 ! " + std::string(70, 'w') + " 0 + 1000000";
    std::string script = std::string(TYPED_SCRIPT_HEAD) +
                         "t '10 PRINT \"HI\";'\n"
                         "t '" + wrapped + "'\n"
                         "t 'LIST 20'\n"
                         "k Up\nk Return\n"
                         "t 'LIST >keys.txt'\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("keys.txt")), "00010 PRINT \"HI\";\r\n000" + wrapped + "\r\n");
}

// The cursor keys move into the typed line: Backspace and Delete take out
// the character before and at the cursor, typed characters go in there
// (Insert switches between inserting and overwriting), and Enter enters the
// whole line.
TEST(CommandKeysProcess, TypedLineEditedInsideAndEntered)
{
    TempDir dir;
    std::string script = std::string(TYPED_SCRIPT_HEAD) +
                         "t 'CONFIG INSERT ON'\n"
                         "xdotool type --delay 20 '10 LET A$=\"HXLLO\"'\n"
                         "k Left\nk Left\nk Left\nk Left\nk BackSpace\nxdotool type E\n"   // HXLLO becomes HELLO
                         "k Home\nk Delete\nxdotool type 2\n"                               // line 10 becomes 20
                         "k End\nk Left\nk Left\nk Left\nk Insert\nxdotool type 'P!'\nk Insert\n"   // HELP!
                         "k Return\n"
                         "xdotool type --delay 20 'LIST >keys.txt'\nk Return\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("keys.txt")), "00020 LET A$=\"HELP!\"\r\n");
}

// With no INSERT statement characters typed inside the line go in before
// the cursor: start-up leaves the screen side editing in insert mode.
TEST(CommandKeysProcess, TypingInsideTheLineInsertsByDefault)
{
    TempDir dir;
    std::string script = std::string(TYPED_SCRIPT_HEAD) +
                         "xdotool type --delay 20 '10 PRINT \"HLLO\"'\n"
                         "k Left\nk Left\nk Left\nk Left\nxdotool type E\nk Return\n"   // HLLO becomes HELLO
                         "t 'LIST >keys.txt'\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("keys.txt")), "00010 PRINT \"HELLO\"\r\n");
}

// Started as a desktop launcher starts it, command mode reads the window's
// keys: standard input is a line source only when ZV_STDIN=1 asks for it.
TEST(CommandKeysProcess, StartedWithoutATerminalReadsTheWindowsKeys)
{
    TempDir dir;
    int code = runTyped(dir, launcherScriptHead() + "t 'SYSTEM 6'\n" + TYPED_SCRIPT_TAIL);
    EXPECT_EQ(code, 6) << readFile(dir.file("out.txt"));
}

}  // namespace
