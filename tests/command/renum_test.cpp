// RENUM through the command loop: new numbers, ranges and moves with every
// line reference of the stored source following, LABELS_ONLY, and the
// refusals and the attention key leaving the program exactly as it was.
#include "session.h"

#include <algorithm>
#include <utility>

#include "compiler/objcode.h"
#include "compiler/statement.h"
#include "core/errors.h"
#include "interp/conditions.h"

namespace {

// A fixture that types commands into a session and then looks at the stored program itself, not at
// the screen. The helpers give three views of it: listed text, raw source records in chain order,
// and a snapshot of the whole line table. The texts show whether references were changed rightly,
// and the bytes show that nothing else moved.
class Renum : public CommandSession {
protected:
    // Line 100 to 190, every kind of line reference.
    static constexpr const char* PROGRAM =
        "100 ON ERROR GOTO 190\n"
        "110 OPEN #1: \"NAME=data.txt\", DISPLAY, INPUT IOERR 170\n"
        "120 LINPUT #1: L$ EOF 170\n"
        "130 ON VAL(L$) GOTO 140, 160\n"
        "140 GOSUB 180 : GOTO 120\n"
        "150 RESTORE 180\n"
        "160 PRINT \"SIXTEEN\" : GOTO 120\n"
        "170 PRINT \"DONE\";N : STOP\n"
        "180 N = N + 1 : RETURN\n"
        "190 PRINT \"ERROR\" : STOP\n";

    // The stored source of every line in chain order, as listed and as bytes.
    std::vector<std::string> listing()
    {
        std::vector<std::string> lines;
        pcb* program = t.curpcb;
        for (int16_t i = program->firstLine; i >= 0; i = program->lineptr[i].next) {
            char text[LISTING_SIZE];
            int length = listLine(program->lineptr[i].source + 1, text, sizeof text, 0, false, 0, 0, false, false);
            EXPECT_GT(length, 0);
            std::string line = text;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // Two snapshots are equal only if every member is, so a changed flag, link, byte count or
    // source byte is enough to tell them apart.
    struct Snapshot {
        std::vector<std::pair<int32_t, std::string>> lines;   // number and flags, source record
        int16_t firstLine;
        int32_t sourceBytes, codeBytes;
        bool operator==(const Snapshot&) const = default;
    };

    // Walks the table by position and not along the chain, so a line moved to another slot counts
    // as a change even when the listing would look the same.
    Snapshot snapshot()
    {
        pcb* program = t.curpcb;
        Snapshot s{{}, program->firstLine, program->sourceBytes, program->codeBytes};
        for (int i = 0; i < program->lineCount; i++) {
            const linetbl& line = program->lineptr[i];
            std::string record;
            if (line.source)
                record.assign(reinterpret_cast<const char*>(line.source - 2), fetchShort(line.source - 2));
            s.lines.emplace_back(line.numberAndFlags, record);
            // The link goes in as a second entry with an empty text. A program of ten lines thus
            // gives twenty entries.
            s.lines.emplace_back(line.next, "");
        }
        return s;
    }

    // Clears lastErrorShown first, so a later check cannot see the error of an earlier command. A
    // newline is added when the text lacks one, which lets a whole program be passed as well. The
    // text must not be empty, since back() needs a character.
    void command(const std::string& line)
    {
        lastErrorShown = 0;
        mainActionCode = MAIN_COMMAND;
        type(line.back() == '\n' ? line : line + "\n");
    }

    // The source records in chain order, length word first.
    std::vector<std::string> records()
    {
        std::vector<std::string> all;
        for (int16_t i = t.curpcb->firstLine; i >= 0; i = t.curpcb->lineptr[i].next) {
            // source points just behind a two-byte length. The copy starts at that length word and
            // takes as many bytes as it says, so a wrong length shows up too.
            const uint8_t* source = t.curpcb->lineptr[i].source;
            all.emplace_back(reinterpret_cast<const char*>(source - 2), fetchShort(source - 2));
        }
        return all;
    }

    std::vector<int32_t> numbers()
    {
        std::vector<int32_t> n;
        for (int16_t i = t.curpcb->firstLine; i >= 0; i = t.curpcb->lineptr[i].next)
            n.push_back(t.curpcb->lineptr[i].lineNumber());
        return n;
    }
};

TEST_F(Renum, EveryReferenceFollowsAndTheProgramRunsAndRoundTrips)
{
    write("data.txt", "1\n2\n1\n");
    type(PROGRAM);
    const std::vector<std::string> original = records();
    const int32_t sourceBytes = t.curpcb->sourceBytes;
    command("RENUM");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "00010 ON ERROR GOTO 100",
                             "00020 OPEN #1: \"NAME=data.txt\", DISPLAY, INPUT IOERR 80",
                             "00030 LINPUT #1: L$ EOF 80",
                             "00040 ON VAL(L$) GOTO 50, 70",
                             "00050 GOSUB 90: GOTO 30",
                             "00060 RESTORE 90",
                             "00070 PRINT \"SIXTEEN\": GOTO 30",
                             "00080 PRINT \"DONE\";N: STOP",
                             "00090 N = N + 1: RETURN",
                             "00100 PRINT \"ERROR\": STOP",
                         }));
    // The renumbered program runs as the old one did.
    command("RUN");
    EXPECT_TRUE(screenHas("SIXTEEN")) << screenText();
    EXPECT_TRUE(screenHas("DONE 2")) << screenText();
    // Looks for a row that is exactly ERROR. A search within the rows could also hit a typed PRINT
    // statement that contains the word.
    const std::vector<std::string> rows = screen();
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "ERROR"), rows.end()) << screenText();
    // Back to the old numbers: the stored source is byte for byte the same.
    command("RENUM 100,10");
    EXPECT_EQ(lastErrorShown, 0);
    EXPECT_EQ(records(), original);
    EXPECT_EQ(t.curpcb->sourceBytes, sourceBytes);
}

TEST_F(Renum, RangesAndMoves)
{
    struct Case {
        const char* command;
        std::vector<int32_t> numbers;
        const char* line;   // one line of the listing afterwards
    } cases[] = {
        {"RENUM 1000 5 -120 -130", {100, 110, 140, 150, 160, 170, 180, 190, 1000, 1005},
         "00140 GOSUB 180: GOTO 1000"},
        {"RENUM 1,1,-180-190", {1, 2, 100, 110, 120, 130, 140, 150, 160, 170}, "00100 ON ERROR GOTO 2"},
        // Numbers that are no lines: the range is the lines between them.
        {"RENUM 500 10 -105 -135", {100, 140, 150, 160, 170, 180, 190, 500, 510, 520},
         "00500 OPEN #1: \"NAME=data.txt\", DISPLAY, INPUT IOERR 170"},
        {"RENUM 141 1 -150", {100, 110, 120, 130, 140, 141, 142, 143, 144, 145}, "00141 RESTORE 144"},
        {"RENUM 10 10 -1 -130", {10, 20, 30, 40, 140, 150, 160, 170, 180, 190}, "00040 ON VAL(L$) GOTO 140, 160"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The cases do not build on one another. Without CLEAR, lines moved by the previous case
        // would remain beside the freshly typed ones.
        command("CLEAR");
        command(PROGRAM);
        command(c.command);
        EXPECT_EQ(lastErrorShown, 0) << screenText();
        EXPECT_EQ(numbers(), c.numbers);
        std::vector<std::string> lines = listing();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << ::testing::PrintToString(lines);
    }
}

TEST_F(Renum, RefusalsLeaveTheProgramAsItWas)
{
    const std::pair<const char*, int> cases[] = {
        {"RENUM 0", ERR_LINE_NUMBER_RANGE},
        {"RENUM 100000", ERR_LINE_NUMBER_RANGE},
        {"RENUM 10 0", ERR_LINE_NUMBER_RANGE},
        {"RENUM 10 10 10", ERR_BAD_STATEMENT_FORM},
        {"RENUM 10X", ERR_BAD_STATEMENT_FORM},
        {"RENUM 10-", ERR_BAD_STATEMENT_FORM},
        {"RENUM -", ERR_BAD_STATEMENT_FORM},
        {"RENUM LABELS_ONLY 10", ERR_BAD_STATEMENT_FORM},
        {"RENUM 10 LABELS_ONLY", ERR_BAD_STATEMENT_FORM},
        {"RENUM -120 LABELS_ONLY", ERR_BAD_STATEMENT_FORM},
        {"RENUM LABELS_ONLY -120", ERR_BAD_STATEMENT_FORM},
        {"RENUM -150 -120", ERR_RANGE_END_BEFORE_START},
        {"RENUM -100 -120 -150", ERR_RANGE_END_BEFORE_START},
        {"RENUM -131 -139", ERR_RANGE_END_BEFORE_START},   // no line between them
        {"RENUM 10 10 -191", ERR_LINE_NUMBER_RANGE},      // no line from 191 on
        {"RENUM 10 10 -1 -99", ERR_LINE_NUMBER_RANGE},    // before every line
        {"RENUM 99950 10", ERR_LINE_NUMBER_RANGE},        // the tenth line would be 100040
        {"RENUM 130 5 -160 -170", ERR_LINE_NUMBER_RANGE}, // line 130 exists
        {"RENUM 125 10 -160 -170", ERR_LINE_NUMBER_RANGE},// 135 would pass line 130
        {"RENUM 105 100 -110 -120", ERR_LINE_NUMBER_RANGE},// in place, 205 would pass line 130
    };
    // The program is typed once for all cases. No refusal may change it, so damage done by one
    // case would also fail the ones after it.
    type(PROGRAM);
    const Snapshot before = snapshot();
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        command(text);
        EXPECT_EQ(lastErrorShown, error);
        EXPECT_TRUE(snapshot() == before);
    }
}

TEST_F(Renum, NeedsLinesAndNoInterruptedRun)
{
    command("RENUM");
    EXPECT_EQ(lastErrorShown, ERR_PROGRAM_HAS_NO_LINES);
    command("10 PAUSE\n20 PRINT \"AFTER\"\nRUN\n");
    ASSERT_EQ(getCommandState(), 2);
    command("RENUM");
    EXPECT_EQ(lastErrorShown, ERR_SAVE_WHILE_INTERRUPTED);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{10, 20}));
}

TEST_F(Renum, LabelsOnlyTurnsLineReferencesIntoLabels)
{
    type("10 L40: X = 1\n"
         "20 GOTO 40\n"
         "30 GOSUB 50 : GOTO 60\n"
         "40 PRINT \"FORTY\" : IF X = 1 THEN GOTO 30\n"
         "50 HERE: RETURN\n"
         "60 PRINT \"END\"\n");
    command("RENUM LABELS_ONLY");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "00010 L40: X = 1",
                             "00020 GOTO L40X0",
                             "00030 L30: GOSUB HERE: GOTO L60",
                             "00040 L40X0: PRINT \"FORTY\": IF X = 1 THEN GOTO L30",
                             "00050 HERE: RETURN",
                             "00060 L60: PRINT \"END\"",
                         }));
    // The run passes through every new label: 20 goes to 40, which prints FORTY and goes to 30,
    // the GOSUB to HERE returns, and L60 prints END.
    command("RUN");
    EXPECT_TRUE(screenHas("FORTY")) << screenText();
    EXPECT_TRUE(screenHas("END")) << screenText();
}

TEST_F(Renum, AttentionLeavesTheProgramByteForByte)
{
    type(PROGRAM);
    command("SAVE first");   // the pass runs and is valid
    ASSERT_TRUE(t.curpcb->editFlags & EDIT_PASS_VALID);
    const Snapshot before = snapshot();
    const std::vector<std::string> listed = listing();
    // The key is queued before the command is typed, so it is there when RENUM looks for it. Being
    // stopped is not an error, hence the expected 0 below.
    appendKeyToQueue(1);
    command("RENUM 1000 1");
    EXPECT_EQ(lastErrorShown, 0);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(listing(), listed);
    EXPECT_TRUE(t.curpcb->editFlags & EDIT_PASS_VALID);
}

TEST_F(Renum, AReferenceToNoLineIsAnErrorNotAnEnd)
{
    type(PROGRAM);
    command("SAVE first");
    ASSERT_TRUE(t.curpcb->editFlags & EDIT_PASS_VALID);
    // A source record that names line 195 (no such line) while the pass stays valid.
    linetbl* line;
    ASSERT_GE(findLine(t.curpcb, 100, &line), 0);
    std::string record(reinterpret_cast<const char*>(line->source - 2), fetchShort(line->source - 2));
    // The number stands in the record as digits. The third one is overwritten in the program's own
    // memory, not in the copy, which turns GOTO 190 into GOTO 195. Both start at the length word,
    // so the position found in the copy fits the original.
    size_t at = record.find("190");
    ASSERT_NE(at, std::string::npos);
    (line->source - 2)[at + 2] = '5';
    // Taken after the byte was changed, so the altered reference belongs to the state that the
    // refused RENUM must leave.
    const Snapshot before = snapshot();
    command("RENUM");
    EXPECT_EQ(lastErrorShown, ERR_LINE_NOT_FOUND);
    EXPECT_EQ(status(3), "00195:00");
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(Renum, LargeProgramsHaveNoFixedLimits)
{
    // 9000 lines, each going to the next: their labels alone outgrow any fixed margin.
    std::string text;
    for (int n = 1; n <= 9000; n++)
        text += std::to_string(n) + " GOTO " + std::to_string(n == 9000 ? 1 : n + 1) + "\n";
    type(text);
    ASSERT_EQ(numbers().size(), 9000u);
    const Snapshot before = snapshot();
    command("RENUM 20 20");   // the last would be 180000
    EXPECT_EQ(lastErrorShown, ERR_LINE_NUMBER_RANGE);
    EXPECT_TRUE(snapshot() == before);
    // The last line becomes 10000 + 8999 * 10 = 99990, which still has five digits.
    command("RENUM 10000 10");
    EXPECT_EQ(lastErrorShown, 0);
    command("RENUM LABELS_ONLY");
    EXPECT_EQ(lastErrorShown, 0);
    std::vector<std::string> lines = listing();
    ASSERT_EQ(lines.size(), 9000u);
    EXPECT_EQ(lines[0], "10000 L10000: GOTO L10010");
    EXPECT_EQ(lines[8999], "99990 L99990: GOTO L10000");
    // Every line is the target of another and gets a label, so the source grows by more than 32000
    // bytes over its state before either RENUM.
    EXPECT_GT(t.curpcb->sourceBytes, before.sourceBytes + 32000);
}

}  // namespace

namespace {

TEST_F(Renum, ALoadedProgramWithDeletedLinesRenumbersAndSavesAgain)
{
    // Loaded from its file, the source lives in one block that RENUM replaces.
    command(std::string(PROGRAM) + "SAVE first\nCLEAR\nLOAD first\nDEL 150\nRENUM\nSAVE second\nCLEAR\nLOAD second\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_EQ(numbers(), (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    std::vector<std::string> lines = listing();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "00010 ON ERROR GOTO 90");
    EXPECT_EQ(lines[4], "00050 GOSUB 80: GOTO 30");
}

}  // namespace
