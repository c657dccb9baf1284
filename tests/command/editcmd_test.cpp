// EDIT with a script standing in for the editor, and SYSTEM with an
// operating-system command, through command mode.
#include "session.h"

#include <sys/stat.h>

#include "core/errors.h"
#include "core/utils.h"
#include "core/zvshell.h"

namespace {

class EditSession : public CommandSession {
protected:
    void TearDown() override
    {
        ZV_FREE(editorCommand);
        editorCommand = nullptr;
        editorNoWait = editorRemove = 0;
        CommandSession::TearDown();
    }

    // The editor: a shell script run on the edit file.
    void useEditor(const std::string& body, bool noWait)
    {
        std::string path = file("editor.sh");
        writeFile(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
        editorCommand = ZV_STRDUP(path.c_str());
        editorNoWait = noWait ? 1 : 0;
    }

    std::string listing()
    {
        mainActionCode = MAIN_COMMAND;
        type("LIST >listing.txt\n");
        return read("listing.txt");
    }
};

// Deletes line 20, changes line 30, adds line 25.
const char* const EDITOR_SCRIPT =
    "awk '{n=$1+0} n==20{next} n==30{print \"30 PRINT \\\"CHANGED\\\"\"; next} {print} "
    "n==10{print \"25 PRINT \\\"ADDED\\\"\"}' \"$1\" > \"$1.new\" && mv \"$1.new\" \"$1\"\n"
    "cp \"$1\" edited-copy.txt\n";

TEST_F(EditSession, EditorChangesAddsAndDeletesLines)
{
    useEditor(EDITOR_SCRIPT, true);
    type("10 PRINT \"ONE\"\n20 PRINT \"TWO\"\n30 PRINT \"THREE\"\nEDIT\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    // The procedure of the reload, echoed as it runs: the deletion, the new
    // line, the changed line, in this order, and nothing for line 10.
    std::string shown = screenText();
    size_t del = shown.find("del 20\n"), added = shown.find("25 PRINT \"ADDED\"\n"),
           changed = shown.find("30 PRINT \"CHANGED\"\n");
    ASSERT_NE(del, std::string::npos) << shown;
    EXPECT_LT(del, added) << shown;
    EXPECT_LT(added, changed) << shown;
    EXPECT_EQ(shown.find("PRINT \"ONE\"", del), std::string::npos) << shown;
    std::string program = listing();
    EXPECT_NE(program.find("PRINT \"ONE\""), std::string::npos) << program;
    EXPECT_EQ(program.find("TWO"), std::string::npos) << program;
    EXPECT_NE(program.find("25 PRINT \"ADDED\""), std::string::npos) << program;
    EXPECT_NE(program.find("30 PRINT \"CHANGED\""), std::string::npos) << program;
    EXPECT_EQ(program.find("THREE"), std::string::npos) << program;
    // The edit file stays (no REMOVE) and holds what the editor left.
    EXPECT_EQ(readFile(file("myspace-" + std::to_string(currentWsid()) + ".zvs")), read("edited-copy.txt"));
}

// Every line the reload reads back stays on the console, the last one too:
// the next line typed goes below it.
TEST_F(EditSession, TheReloadEchoesEveryLineItReadsBack)
{
    useEditor(EDITOR_SCRIPT, true);
    std::vector<int32_t> typed;
    for (const char* line : {"10 PRINT \"ONE\"", "20 PRINT \"TWO\"", "30 PRINT \"THREE\"", "EDIT", "PRINT 7"})
        for (int32_t key : text(line))
            typed.push_back(key);
    EXPECT_EQ(keysThenRest(typed, {}), 99);
    std::vector<std::string> rows = restingRows;
    ASSERT_EQ(rows.size(), 24u);
    // The rows above the empty input line, from the bottom up.
    EXPECT_EQ(rows[23], "");
    EXPECT_EQ(rows[22], " 7");
    EXPECT_EQ(rows[21], "PRINT 7");
    EXPECT_EQ(rows[20], "30 PRINT \"CHANGED\"") << screenText();
    EXPECT_EQ(rows[19], "25 PRINT \"ADDED\"") << screenText();
    EXPECT_EQ(rows[18], "del 20") << screenText();
}

TEST_F(EditSession, WithoutNoWaitAnEmptyEnterReloadsAndAnyOtherLineAbandons)
{
    useEditor(EDITOR_SCRIPT, false);
    type("10 PRINT \"ONE\"\n20 PRINT \"TWO\"\n30 PRINT \"THREE\"\nEDIT\nPRINT 1\n\n");
    // The editor ran (it returns at once), but PRINT 1 abandoned the reload.
    std::string program = listing();
    EXPECT_NE(program.find("TWO"), std::string::npos) << program;
    // The editor was started without a wait: let it finish.
    for (int i = 0; i < 1000 && !fileExists(file("edited-copy.txt")); i++)
        usleep(10000);
    ASSERT_TRUE(fileExists(file("edited-copy.txt")));
    mainActionCode = MAIN_COMMAND;
    type("EDIT - ~\n");   // reloads the edit file as the editor left it, without starting it
    program = listing();
    EXPECT_EQ(program.find("TWO"), std::string::npos) << program;
    EXPECT_NE(program.find("ADDED"), std::string::npos) << program;
}

// While the editor runs, the console asks for Enter on the row above the
// empty line the next read edits.
TEST_F(EditSession, TheConsoleAsksForEnterWhileTheEditorRuns)
{
    useEditor("cp \"$1\" edited-copy.txt\n", false);
    std::vector<int32_t> typed = text("10 PRINT \"ONE\"");
    for (int32_t key : text("EDIT"))
        typed.push_back(key);
    EXPECT_EQ(keysThenRest(typed, {13}), 99);
    ASSERT_EQ(restingRows.size(), 24u);
    EXPECT_EQ(restingRows[21], "EDIT");
    EXPECT_EQ(restingRows[22], "Press Enter when editing is complete...") << screenText();
    EXPECT_EQ(restingRows[23], "");
    // The editor was started without a wait: let it finish.
    for (int i = 0; i < 1000 && !fileExists(file("edited-copy.txt")); i++)
        usleep(10000);
}

TEST_F(EditSession, EmptyProgramTakesTheWholeFile)
{
    useEditor("printf '10 PRINT \"A\"\\n\\n20 PRINT \"B\"\\n' > \"$1\"\n", true);
    type("EDIT\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    std::string program = listing();
    EXPECT_NE(program.find("PRINT \"A\""), std::string::npos) << program;
    EXPECT_NE(program.find("PRINT \"B\""), std::string::npos) << program;
}

TEST_F(EditSession, BadEditedFilesLeaveTheProgramUnchanged)
{
    struct Case {
        const char* text;
        int error;
    } cases[] = {
        {"10 PRINT \"X\"\nPRINT \"NO NUMBER\"\n", ERR_NO_LINE_NUMBER},
        {"10 PRINT \"X\"\n10 PRINT \"Y\"\n", ERR_LINE_NUMBER_TWICE},
        {"10 PRINT \"X\"\n100000 PRINT \"BIG\"\n", ERR_NO_LINE_NUMBER},
    };
    for (const Case& c : cases) {
        std::string body = "cat > \"$1\" <<'END'\n" + std::string(c.text) + "END\n";
        ZV_FREE(editorCommand);
        useEditor(body, true);
        mainActionCode = MAIN_COMMAND;
        lastErrorShown = 0;
        type("10 PRINT \"ORIGINAL\"\nEDIT\n");
        EXPECT_EQ(lastErrorShown, c.error) << c.text;
        std::string program = listing();
        EXPECT_NE(program.find("ORIGINAL"), std::string::npos) << program;
    }
}

TEST_F(EditSession, EditorErrors)
{
    type("EDIT\n");
    EXPECT_EQ(lastErrorShown, ERR_NO_EDITOR);
    // The console says what is missing, below the command.
    std::string shown = screenText();
    EXPECT_NE(shown.find("EDIT\nNo editor is configured: add an EDITOR statement"), std::string::npos) << shown;
    EXPECT_NE(shown.find("for example EDITOR /usr/bin/vi"), std::string::npos) << shown;
    // An editor command line over its buffer is refused, not asserted.
    editorCommand = ZV_STRDUP(std::string(1600, 'e').c_str());
    mainActionCode = MAIN_COMMAND;
    lastErrorShown = 0;
    type("10 PRINT 1\nEDIT\n");
    EXPECT_EQ(lastErrorShown, ERR_NAME_TOO_LONG);
}

TEST_F(EditSession, SystemCommandExitCodeAndOptions)
{
    struct Case {
        const char* line;
        int error;
    } cases[] = {
        {"SYSTEM -e exit 3\n", ERR_COMMAND_EXIT_CODE},
        {"SYSTEM exit 3\n", 0},
        {"SYSTEM -q exit 0\n", ERR_SYSTEM_OPTION},
        {"SYSTEM * -c exit 0\n", ERR_SYSTEM_FLAGS_CONFLICT},
        {"SYSTEM -t 0 sleep 300\n", ERR_COMMAND_TIME_LIMIT},
        {"SYSTEM -w -e /bin/sh -c \"exit 4\"\n", ERR_COMMAND_EXIT_CODE},
    };
    for (const Case& c : cases) {
        mainActionCode = MAIN_COMMAND;
        lastErrorShown = 0;
        EXPECT_EQ(type(c.line), c.error ? EXIT_INPUT_ENDED_ON_ERROR : 0) << c.line;
        EXPECT_EQ(lastErrorShown, c.error) << c.line;
    }
    mainActionCode = MAIN_COMMAND;
    type("SYSTEM echo done > sys.txt\n");
    EXPECT_EQ(read("sys.txt"), "done\n");
}

TEST_F(EditSession, ExitCodeReachesTheProgramThroughExecute)
{
    type("10 EXECUTE \"SYSTEM -e exit 3\" ERROR 30\n"
         "20 PRINT \"NO ERROR\" : STOP\n"
         "30 PRINT \"CAUGHT\";ERR;SYSERR\n"
         "RUN\n");
    EXPECT_TRUE(screenHas("CAUGHT 4300  3")) << screenText();
}

TEST_F(EditSession, KeysTypedDuringASystemCommandStayForTheNextRead)
{
    for (int32_t key : text("PRINT 77"))
        appendKeyToQueue(key);
    for (int32_t key : text("SYSTEM 5"))
        appendKeyToQueue(key);
    type("SYSTEM sleep 0.3\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(keys({}), 5);
    EXPECT_TRUE(screenHas(" 77")) << screenText();
}

}  // namespace

// The history keeps the EDIT line as typed and none of the commands EDIT
// runs for it (LOAD, CLEAR PROC, LIST, PROC); the reload's lines follow it.
// An EDIT that a silent EXECUTE runs leaves nothing, as a silent EXECUTE
// never does, although EDIT runs commands of its own.
TEST_F(EditSession, TheHistoryKeepsTheEditLineAloneAndASilentEditNothing)
{
    useEditor(EDITOR_SCRIPT, true);
    type("10 PRINT \"ONE\"\n20 PRINT \"TWO\"\n30 PRINT \"THREE\"\nSAVE prog\nEDIT prog\nEXECUTE \"*EDIT -\"\n"
         "PRINT 9\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    const std::vector<std::string> newest = {"PRINT 9", "30 PRINT \"CHANGED\"", "25 PRINT \"ADDED\"", "del 20",
                                             "EDIT prog", "SAVE prog", "30 PRINT \"THREE\""};
    ASSERT_GE(logCommandCount(), static_cast<int>(newest.size()));
    for (size_t i = 0; i < newest.size(); i++)
        EXPECT_EQ(nthLogCommand(static_cast<int>(i) + 1), newest[i]) << i + 1;
}
