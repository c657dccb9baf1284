// session.h - command mode in process: the console on a character grid,
// the interpreter's stacks, a temporary folder as the default drive, and the
// action loop's round of command mode and runs, fed with typed lines from a
// text or with keys pushed into the key queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/entry.h"
#include "command/cmdmode.h"
#include "command/command.h"
#include "command/index.h"
#include "command/sort.h"
#include "compiler/pcb.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/models/textgrid.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "link/statusline.h"
#include "support/console.h"
#include "support/testsupport.h"

class CommandSession : public ::testing::Test {
protected:
    static constexpr int ROWS = 24, COLUMNS = 80;
    TempDir dir;
    std::string savedFolder;
    std::vector<uint8_t> consoleLine;

    static void area(StackArea& a, size_t bytes)
    {
        a.start = static_cast<uint8_t*>(ZV_MALLOC(bytes));
        a.end = a.start + bytes;
        fillStackPattern(a);
        a.base = a.next = a.start;
    }

    void SetUp() override
    {
        char folder[4096];
        ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
        savedFolder = folder;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        installRuntimeHooks();
        ASSERT_EQ(applyDefaultDrive(), 0);
        commandWork = ZV_NEW CommandWork;
        ASSERT_EQ(allocatePCB(1500, 200, getReleaseText()), 0);
        area(rpnStack, 300 * sizeof(RpnWord));
        area(workStack, 4000);
        area(flowStack, 50 * sizeof(FlowFrame));
        area(forStack, 30 * sizeof(ForFrame));
        fuzzEpsilon = 5e-7;
        breakInterval = 8;
        setProgramFieldsDefaults(&fieldsconfig);
        setUpTestConsole(ROWS, COLUMNS, consoleLine);
        mainActionCode = MAIN_COMMAND;
        exitCode = 0;
        runFlags = 0;
        setRunStatus(RUNSTAT_INVALID);
        commandMode = CommandModeState();
    }

    void TearDown() override
    {
        setCommandInputStream(nullptr);
        endAllProcedureLevels();
        freeCommandHistoryChain();
        freeCommandText();
        optionSet[54] = 0;
        maxRecall = 200;
        procFlags = 0;
        procErrorsAsRemarks = false;
        consoleUfcb.uflinebuf = nullptr;
        t.tufcb = nullptr;
        delete terminalGrid;
        terminalGrid = nullptr;
        freeChainBuffers();
        freeInterpreterStacks();
        dropPendingEntries(commandWork);
        ZV_DELETE(commandWork);
        commandWork = nullptr;
        freeProgramList();
        freeDriveTable();
        freeDriveCurrentDirs();
        setRunStatus(RUNSTAT_INVALID);
        mainActionCode = MAIN_COMMAND;
        EXPECT_EQ(chdir(savedFolder.c_str()), 0);
    }

    // The action loop's part for command mode and runs, until SYSTEM.
    int loop()
    {
        for (int rounds = 0; rounds < 1000; rounds++) {
            switch (mainActionCode) {
            case MAIN_COMMAND:
            case MAIN_UTILITY_DONE:
                runCommandMode();
                break;
            case MAIN_RUN:
            case MAIN_GO:
            case MAIN_GO_END:
                setRunStatus(RUNSTAT_ERROR);
                executeProgram();
                break;
            case MAIN_INDEX:
                runIndex(loopCommandLine().text);
                break;
            case MAIN_SORT:
                runSort(loopCommandLine().text);
                break;
            case MAIN_EXIT:
                return exitCode;
            default:
                ADD_FAILURE() << "action " << mainActionCode;
                return -1;
            }
        }
        ADD_FAILURE() << "the session did not end";
        return -1;
    }

    // Typed lines, one a line; the end of the text ends the session.
    int type(const std::string& lines)
    {
        FILE* in = fmemopen(const_cast<char*>(lines.data()), lines.size(), "r");
        setCommandInputStream(in);
        int code = loop();
        setCommandInputStream(nullptr);
        fclose(in);
        return code;
    }

    // Types the lines and answers the error shown for them (0 when none).
    int typeError(const std::string& lines)
    {
        lastErrorShown = 0;
        mainActionCode = MAIN_COMMAND;
        type(lines);
        return lastErrorShown;
    }

    // Keys into the key queue; the console's line input reads them.
    int keys(const std::vector<int32_t>& codes)
    {
        setCommandInputStream(nullptr);
        for (int32_t key : codes)
            appendKeyToQueue(key);
        return loop();
    }

    static std::vector<int32_t> text(const std::string& s, bool enter = true)
    {
        std::vector<int32_t> codes(s.begin(), s.end());
        if (enter)
            codes.push_back(13);
        return codes;
    }

    // The console's rows, trailing blanks cut.
    static std::vector<std::string> screen()
    {
        std::vector<std::string> rows;
        std::string row(COLUMNS, ' ');
        for (int r = 0; r < ROWS; r++) {
            terminalGrid->readChars(r, 0, COLUMNS, reinterpret_cast<uint8_t*>(row.data()));
            size_t end = row.find_last_not_of(' ');
            rows.push_back(end == std::string::npos ? "" : row.substr(0, end + 1));
        }
        return rows;
    }

    // Keys pushed into the queue, and when they run out the console's rows
    // as they stand at that read (restingRows), then the keys of after and
    // then "SYSTEM 99" and Enter; a read after those ends the test process.
    int keysThenRest(const std::vector<int32_t>& codes, const std::vector<int32_t>& after)
    {
        restingRows.clear();
        keysAfterRest.assign(after.begin(), after.end());
        for (char c : std::string("SYSTEM 99"))
            keysAfterRest.push_back(c);
        keysAfterRest.push_back(13);
        int32_t (*saved)() = keysExhaustedKey;
        keysExhaustedKey = [] {
            if (restingRows.empty())
                restingRows = screen();
            if (keysAfterRest.empty()) {
                // A session that did not end at SYSTEM would read keys for
                // ever: its screen tells why.
                for (const std::string& row : screen())
                    fprintf(stderr, "%s\n", row.c_str());
                std::abort();
            }
            int32_t key = keysAfterRest.front();
            keysAfterRest.erase(keysAfterRest.begin());
            return key;
        };
        int code = keys(codes);
        keysExhaustedKey = saved;
        return code;
    }
    static inline std::vector<std::string> restingRows;
    static inline std::vector<int32_t> keysAfterRest;

    bool screenHas(const std::string& text) const
    {
        for (const std::string& row : screen())
            if (row.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string screenText() const
    {
        std::string all;
        for (const std::string& row : screen())
            all += row + "\n";
        return all;
    }

    std::string file(const std::string& name) const { return dir.file(name); }
    void write(const std::string& name, const std::string& text) const { writeFile(dir.file(name), text); }
    std::string read(const std::string& name) const { return readFile(dir.file(name)); }

    static std::string status(int field) { return statusLineSettings().texts[field]; }
};
