// The help-file viewer on the console of an in-process session, reading
// help files made by the help-file writer: pages, the related-topics menu,
// Back, typed topics, the stack of six, key-wait topics, failures of the
// first lookup, damaged files (a bounded fuzz run), and the command help
// file that the build makes.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command/cmdmode.h"
#include "command/session.h"
#include "compiler/builtins.h"
#include "compiler/configstatements.h"
#include "compiler/keywords.h"
#include "core/errors.h"
#include "core/process.h"
#include "files/fileos.h"
#include "files/qkshare.h"
#include "screen/help.h"
#include "screen/helpfile.h"

namespace {

enum : int32_t {
    K_DOWN = 10, K_UP = 11, K_PGDN = 6, K_PGUP = 2, K_ENTER = 13, K_ESC = 0x6300,
};
constexpr int32_t F(int n) { return n * 256; }

std::string numberedLines(const char* stem, int count)
{
    std::string text;
    for (int i = 1; i <= count; i++)
        text += std::string(stem) + " " + std::to_string(i) + "\n";
    return text;
}

HelpTopicSource topic(const std::string& name, const std::string& text,
                      std::vector<std::pair<std::string, std::string>> related = {}, const std::string& title = "",
                      uint16_t flags = 0)
{
    HelpTopicSource t;
    t.name = name;
    t.text = text;
    t.related = std::move(related);
    t.title = title;
    t.flags = flags;
    return t;
}

std::vector<HelpTopicSource> mainTopics()
{
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 1; i <= 25; i++)
        many.emplace_back("NEXT", "Item " + std::to_string(i));
    return {
        topic("INTRO", numberedLines("Intro line", 30),
              {{"NEXT", "The next topic"}, {"*PICK", "Pick me"}, {"OTHER,second", "In the other file"}},
              "Related to the intro"),
        topic("NEXT", "This is next\n"),
        topic("HELP", "Help on help\n"),
        topic("LONELY", "No related topics here\n"),
        topic("MENUONLY", "", many),
        topic("WAIT", "Press any key\n", {}, "", 0x0002),
        topic("SECTIONS", "First part\n\xFFSecond part\n\xFFThird part\n"),
    };
}

// The command help file the build makes, beside zvcombined, one folder
// above the test binaries.
std::string builtHelpFile()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    return exe.substr(0, exe.rfind('/') + 1) + "../qkcmd.qkh";
}

class HelpViewer : public CommandSession {
protected:
    void SetUp() override
    {
        CommandSession::SetUp();
        savedExhausted = keysExhaustedKey;
        keysExhaustedKey = scriptedKey;
        script.clear();
        shots.clear();
        at = 0;
        write("test.qkh", writeHelpFile(mainTopics(), 2));
        write("second.qkh", writeHelpFile({topic("OTHER", "Other file text\n")}));
    }
    void TearDown() override
    {
        keysExhaustedKey = savedExhausted;
        terminalKeys.clear();
        CommandSession::TearDown();
    }

    // Each time the viewer waits for a key the screen is kept, then the
    // script's next step is typed (its first key answered, the others
    // queued). After the script: Escape.
    static int32_t scriptedKey()
    {
        HelpViewer* self = current;
        self->shots.push_back(self->screen());
        if (self->onKey)
            self->onKey();
        if (self->at >= self->script.size())
            return K_ESC;
        const std::vector<int32_t>& step = self->script[self->at++];
        for (size_t i = 1; i < step.size(); i++)
            appendKeyToQueue(step[i]);
        return step.empty() ? K_ESC : step[0];
    }

    // Runs the viewer on a request with the steps; the answer in *answer.
    int show(const std::string& request, std::vector<std::vector<int32_t>> steps, std::string* answer = nullptr,
             int32_t section = 0)
    {
        current = this;
        script = std::move(steps);
        at = 0;
        shots.clear();
        terminalKeys.clear();
        std::vector<uint8_t> counted(request.size() + 2);
        setCountedLength(counted.data(), static_cast<int16_t>(request.size()));
        memcpy(counted.data() + 2, request.data(), request.size());
        uint8_t reply[2 + 80] = {};
        int result = showHelp(&consoleUfcb, counted.data(), section, reply);
        if (answer)
            *answer = std::string(reinterpret_cast<const char*>(reply + 2), countedLength(reply));
        return result;
    }

    // A typed line and Enter, as one step.
    static std::vector<int32_t> typed(const std::string& s)
    {
        std::vector<int32_t> codes(s.begin(), s.end());
        codes.push_back(K_ENTER);
        return codes;
    }

    std::string row(size_t shot, int r) const { return shot < shots.size() ? shots[shot][static_cast<size_t>(r)] : ""; }
    bool shotHas(size_t shot, const std::string& text) const
    {
        if (shot >= shots.size())
            return false;
        for (const std::string& r : shots[shot])
            if (r.find(text) != std::string::npos)
                return true;
        return false;
    }

    static inline HelpViewer* current = nullptr;
    int32_t (*savedExhausted)() = nullptr;
    std::vector<std::vector<int32_t>> script;
    size_t at = 0;
    std::vector<std::vector<std::string>> shots;
    std::function<void()> onKey;
};

int openDescriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            n++;
        closedir(d);
    }
    return n;
}

TEST_F(HelpViewer, ATopicShowsItsPagesAndThePrompt)
{
    std::string answer;
    ASSERT_EQ(show("*INTRO,test.qkh", {{K_PGDN}, {K_PGUP}, {K_DOWN}}, &answer), 0);
    ASSERT_EQ(shots.size(), 4u);
    // From the header's column 2; 23 rows of text, the prompt at row 23, column 40.
    EXPECT_EQ(row(0, 0), "  Intro line 1");
    EXPECT_EQ(row(0, 22), "  Intro line 23");
    EXPECT_EQ(row(0, 23).substr(40), " Press F1 for related topics");
    // Page Down shows the rest; Page Up the first page again; Down one line on.
    EXPECT_EQ(row(1, 0), "  Intro line 24");
    EXPECT_EQ(row(1, 6), "  Intro line 30");
    EXPECT_EQ(row(2, 0), "  Intro line 1");
    EXPECT_EQ(row(3, 0), "  Intro line 2");
    EXPECT_EQ(answer, "");
    // A request without "*" gives the window back as it was.
    consolePrintLast("BEFORE");
    const std::vector<std::string> before = screen();
    ASSERT_EQ(show("INTRO,test", {{K_PGDN}}), 0);
    EXPECT_TRUE(shotHas(1, "Intro line 30"));
    EXPECT_EQ(screen(), before);
}

TEST_F(HelpViewer, RelatedTopicsAndBack)
{
    std::string answer;
    ASSERT_EQ(show("*INTRO,test.qkh", {{F(1)}, {K_ENTER}, {F(2)}, {F(2)}, {F(2)}}, &answer), 0);
    ASSERT_EQ(shots.size(), 5u);
    // F1: the related list with its title and numbered items.
    EXPECT_EQ(row(1, 0), "          Related to the intro");
    EXPECT_EQ(row(1, 2), "            1. The next topic");
    EXPECT_EQ(row(1, 4), "            3. In the other file");
    // Enter takes the highlighted item; F2 goes back to the menu, F2 again to
    // the text, and F2 on the first topic ends the viewer.
    EXPECT_EQ(row(2, 0), "  This is next");
    EXPECT_EQ(row(2, 23).substr(40), " Press F2 for previous screen");
    EXPECT_TRUE(shotHas(3, "1. The next topic"));
    EXPECT_EQ(row(4, 0), "  Intro line 1");
    // A "*" target ends the viewer with its name as the answer; a target in
    // another file opens that file.
    ASSERT_EQ(show("*INTRO,test.qkh", {{F(1)}, {K_DOWN}, {K_ENTER}}, &answer), 0);
    EXPECT_EQ(answer, "PICK");
    ASSERT_EQ(show("*INTRO,test.qkh", {{F(1)}, typed("3")}, &answer), 0);
    EXPECT_EQ(row(2, 0), "Other file text");
}

TEST_F(HelpViewer, TypedTopicsAndTheHelpTopic)
{
    std::string answer;
    ASSERT_EQ(show("*INTRO,test.qkh", {typed("next")}, &answer), 0);
    EXPECT_EQ(row(1, 0), "  This is next");
    EXPECT_EQ(answer, "");   // Escape leaves the last typed text: none
    ASSERT_EQ(show("*INTRO,test.qkh", {typed("nope")}), 0);
    EXPECT_EQ(row(1, 23).substr(40), " Topic not found");
    EXPECT_EQ(row(1, 0), "  Intro line 1");
    // F1 without related topics shows the topic HELP with a message.
    ASSERT_EQ(show("*LONELY,test.qkh", {{F(1)}}), 0);
    EXPECT_EQ(row(1, 0), "  Help on help");
    EXPECT_EQ(row(1, 23).substr(40), " Additional topics not available");
    // A topic with only related topics opens as its menu: two pages of 21.
    ASSERT_EQ(show("*MENUONLY,test.qkh", {{K_PGDN}}), 0);
    EXPECT_TRUE(shotHas(0, "21. Item 21"));
    EXPECT_FALSE(shotHas(0, "22. Item 22"));
    EXPECT_TRUE(shotHas(1, "25. Item 25"));
    // A section number starts the text after that many section marks.
    ASSERT_EQ(show("*SECTIONS,test.qkh", {}, nullptr, 2), 0);
    EXPECT_EQ(row(0, 0), "  Third part");
}

TEST_F(HelpViewer, AKeyWaitTopicAnswersTheKey)
{
    std::string answer;
    ASSERT_EQ(show("*WAIT,test.qkh", {{F(5)}}, &answer), 0);
    EXPECT_EQ(answer, std::string("\x05\x00", 2));
    ASSERT_EQ(show("*WAIT,test.qkh", {{'q'}}, &answer), 0);
    EXPECT_EQ(answer, "q");
}

TEST_F(HelpViewer, TheFirstLookupsFailureIsReturned)
{
    write("notahelp.qkh", std::string(400, 'x'));
    write("short.qkh", "abc");
    struct Case {
        std::string request;
        int error;
    } cases[] = {
        {"INTRO,notahelp", 4122},
        {"INTRO,short.qkh", 4122},
        {"MISSING,test", 4273},
        {"intro,nosuchfile", 4152},
        {std::string(552, 'A'), 4129},
        {"\x01" "BAD,test", 4273},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(c.request, {}), c.error) << c.request.substr(0, 30);
    // A name with a trailing point has no extension.
    // (names are folded to lower case: FILENAMES)
    write("plain", writeHelpFile({topic("X", "plain file\n")}));
    EXPECT_EQ(show("*X,PLAIN.", {}), 0);
    EXPECT_EQ(row(0, 0), "plain file");
}

// A help file found nowhere else is looked for beside the executable, and it
// is only read: while another server's run has it open, this session reads it
// too (sessions of several server files share one installation's help).
TEST_F(HelpViewer, TheFileBesideTheExecutableIsReadWhileAnotherServersRunHasItOpen)
{
    TempDir install;
    writeFile(install.file("beside.qkh"), writeHelpFile({topic("X", "beside text\n")}));
    std::string folder = install.path() + "/";
    char* savedExeDir = exeDir;
    exeDir = folder.data();
    EXPECT_EQ(show("*X,beside.qkh", {}), 0);
    EXPECT_EQ(row(0, 0), "beside text");
    g_lockOffset = 3;
    int other = qkshareOpen((":" + install.file("beside.qkh")).c_str(), nullptr, 0, QKS_SHR_INPUT, OFW_EXISTING);
    ASSERT_GE(other, 0);
    g_lockOffset = 4;
    EXPECT_EQ(show("*X,beside.qkh", {}), 0);
    EXPECT_EQ(row(0, 0), "beside text");
    EXPECT_EQ(show("*X,nowhere.qkh", {}), ERR_FILE_NOT_FOUND);
    qkshareClose(other);
    g_lockOffset = -1;
    exeDir = savedExeDir;
}

// Seven topics opened one from another: the first is dropped (its file
// closed when nothing else uses it), F2 goes back to the second, then ends.
TEST_F(HelpViewer, TheStackHoldsSixTopics)
{
    write("first.qkh", writeHelpFile({topic("T1", "Topic 1\n")}));
    std::vector<HelpTopicSource> chain;
    for (int i = 2; i <= 7; i++)
        chain.push_back(topic("T" + std::to_string(i), "Topic " + std::to_string(i) + "\n"));
    write("chain.qkh", writeHelpFile(chain));
    std::vector<std::vector<int32_t>> steps = {typed("T2,chain")};
    for (int i = 3; i <= 7; i++)
        steps.push_back(typed("T" + std::to_string(i)));
    for (int i = 0; i < 6; i++)
        steps.push_back({F(2)});
    std::vector<int> descriptors;
    onKey = [&descriptors] { descriptors.push_back(openDescriptors()); };
    const int before = openDescriptors();
    ASSERT_EQ(show("*T1,first", steps), 0);
    onKey = nullptr;
    std::vector<std::string> shown;
    for (size_t s = 0; s < shots.size(); s++)
        shown.push_back(row(s, 0));
    EXPECT_EQ(shown, (std::vector<std::string>{"Topic 1", "Topic 2", "Topic 3", "Topic 4", "Topic 5", "Topic 6",
                                               "Topic 7", "Topic 6", "Topic 5", "Topic 4", "Topic 3", "Topic 2"}));
    // Both files are open from Topic 2 on; when Topic 7 dropped Topic 1,
    // first.qkh was closed; the end closes the other.
    ASSERT_EQ(descriptors.size(), 12u);
    EXPECT_EQ(descriptors[0], before + 1);
    EXPECT_EQ(descriptors[1], before + 2);
    EXPECT_EQ(descriptors[5], before + 2);
    EXPECT_EQ(descriptors[6], before + 1);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(HelpViewer, ALineLongerThanTheBufferIsADamagedFile)
{
    write("long.qkh", writeHelpFile({topic("LONG", "short line\n" + std::string(200, 'x') + "\nafter\n"),
                                     topic("NEXT", "next\n")}));
    ASSERT_EQ(show("*LONG,long", {typed("next")}), 0);
    EXPECT_EQ(row(0, 0), "short line");
    EXPECT_EQ(row(0, 23).substr(40), " Error processing help file");
    EXPECT_EQ(row(1, 0), "next");
}

// Help files with bytes changed, cut short or lengthened: every run ends in
// an error number or a shown topic, with no fault the sanitizers see.
TEST_F(HelpViewer, DamagedFilesEndInErrorsNotCrashes)
{
    const std::string good = writeHelpFile(mainTopics(), 2);
    std::mt19937 random(1);
    const int runs = 1000;
    const std::vector<std::vector<int32_t>> keys = {{F(1)}, {K_DOWN}, {K_ENTER}, {K_PGDN}, {F(2)}, {F(1)}, {K_PGDN},
                                                    {K_ENTER}, {F(9)}, {K_UP}, {F(2)}, {F(2)}};
    for (int run = 0; run < runs; run++) {
        std::string bytes = good;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int c = 0; c < changes; c++) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes[at] = static_cast<char>(0xFF); break;
            case 2: bytes.resize(at); break;
            default: bytes.insert(at, std::string(random() % 200, static_cast<char>(random()))); break;
            }
            if (bytes.empty())
                bytes = "x";
        }
        write("fuzz.qkh", bytes);
        const char* requests[] = {"*INTRO,fuzz", "*MENUONLY,fuzz", "*SECTIONS,fuzz"};
        int result = show(requests[run % 3], keys, nullptr, run % 3);
        EXPECT_TRUE(result == 0 || result == 4122 || result == 4273) << run << " " << result;
    }
}

// The command help file the build makes: an unknown word shows the
// commands of command mode, each with its line.
TEST_F(HelpViewer, TheCommandHelpFileListsTheCommands)
{
    const std::string built = builtHelpFile();
    ASSERT_TRUE(fileExists(built)) << built;
    write("qkcmd.qkh", readFile(built));
    ASSERT_EQ(show("*UNRECOGNIZED,qkcmd.qkh", {}), 0);
    EXPECT_TRUE(shotHas(0, "The line is no command")) << screenText();
    EXPECT_TRUE(shotHas(0, "DIR       Lists the files of a folder."));
    EXPECT_EQ(row(0, 23).substr(40), " Press F1 for related topics");
    ASSERT_EQ(show("*CMDMENU,qkcmd.qkh", {typed("renum")}), 0);
    EXPECT_TRUE(shotHas(1, "Renumbers program lines"));
}

// Every command and every statement has its topic in the command help
// file, and the statements' menu lists them all.
TEST_F(HelpViewer, TheCommandHelpFileCoversEveryCommandAndStatement)
{
    write("qkcmd.qkh", readFile(builtHelpFile()));
    for (int k = CMDI_ALERT; k <= CMDI_VERIFY; k++)
        EXPECT_EQ(show(std::string("*") + commandTable[k] + ",qkcmd.qkh", {}), 0) << commandTable[k];
    int statements = 0;
    for (int k = 1; statementTable[k][0] != 0x7F; k++, statements++)
        EXPECT_EQ(show(std::string("*") + statementTable[k] + ",qkcmd.qkh", {}), 0) << statementTable[k];
    EXPECT_EQ(statements, 53);
    ASSERT_EQ(show("*STATEMENTS,qkcmd.qkh", {}), 0);
    EXPECT_TRUE(shotHas(0, "BREAK     Sets a stop of the run")) << screenText();
}

// The tool that makes a help file refuses a topic named twice, of which
// the viewer could show only the first, and a related topic the file lacks.
TEST(MakeHelp, RefusesATopicNamedTwiceAndARelatedTopicTheFileLacks)
{
    const std::string tool = builtHelpFile().substr(0, builtHelpFile().rfind('/') + 1) + "zvmakehelp";
    const struct {
        const char* source;
        int code;
    } cases[] = {
        {".TOPIC ONE\nOne\n.TOPIC TWO\nTwo\n", 0},
        {".TOPIC ONE\nOne\n.TOPIC ONE\nOne again\n", 1},
        {".TOPIC ONE\nOne\n.RELATED TWO Two\n", 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("h.txt"), c.source);
        ProcessResult r = runProcess({tool, dir.file("h.txt"), dir.file("h.qkh")}, dir.path());
        EXPECT_EQ(r.exitCode, c.code) << c.source << r.standardError;
    }
}

// ---- the command help file's topics kept in step with the runtime ----------------------------

// The topics of the command help file's text source: name, then the text
// lines and the targets of the related-topics list.
struct SourceTopic {
    std::string text;
    std::vector<std::string> related;
};

std::map<std::string, SourceTopic> commandHelpSource()
{
    std::map<std::string, SourceTopic> topics;
    SourceTopic* topic = nullptr;
    for (const std::string& line : splitLines(readFile(std::string(ZV_SOURCE_DIR) + "/screen/qkcmd.txt"))) {
        if (line.rfind(".TOPIC ", 0) == 0)
            topic = &topics[line.substr(7)];
        else if (topic && line.rfind(".RELATED ", 0) == 0)
            topic->related.push_back(line.substr(9, line.find(' ', 9) - 9));
        else if (topic && line.rfind(".", 0) != 0 && line.rfind("!", 0) != 0)
            topic->text += line + "\n";
    }
    return topics;
}

// Every number of the runtime's error table (core/errors.h, read as the
// build reads it): each name's value.
std::set<int> runtimeErrorNumbers()
{
    std::set<int> numbers;
    const std::regex named(R"(^\s*ERR_\w+\s*=\s*(\d+)\s*,)");
    for (const std::string& line : splitLines(readFile(std::string(ZV_SOURCE_DIR) + "/core/errors.h"))) {
        std::smatch match;
        if (std::regex_search(line, match, named) && std::stoi(match[1]) != 0)
            numbers.insert(std::stoi(match[1]));
    }
    return numbers;
}

std::string errorTopicName(int number)
{
    char name[16];
    snprintf(name, sizeof name, "ERR%04d", number);
    return name;
}

// Every error number the runtime can raise has its topic "ERRnnnn" in the
// command help file the build makes (the one the help key after an error
// and HELP ERRnnnn open), saying which error it explains, and the index of
// errors leads to it; no topic explains a number the runtime no longer has.
TEST_F(HelpViewer, EveryErrorNumberOfTheRuntimeHasItsTopic)
{
    const std::set<int> numbers = runtimeErrorNumbers();
    ASSERT_GT(numbers.size(), 300u);
    const std::map<std::string, SourceTopic> source = commandHelpSource();
    ASSERT_TRUE(source.count("ERRORS"));
    const std::vector<std::string>& index = source.at("ERRORS").related;
    write("qkcmd.qkh", readFile(builtHelpFile()));
    for (int number : numbers) {
        const std::string name = errorTopicName(number);
        ASSERT_EQ(show("*" + name + ",qkcmd.qkh", {}), 0) << name;
        EXPECT_EQ(row(0, 0), " Error " + std::to_string(number)) << name;
        EXPECT_NE(row(0, 2), "") << name << ": no meaning given";
        EXPECT_NE(std::find(index.begin(), index.end(), name), index.end()) << name << " is not in the index";
    }
    for (const auto& [name, topic] : source) {
        if (name.size() >= 7 && name.rfind("ERR", 0) == 0 && isdigit(static_cast<unsigned char>(name[3]))) {
            EXPECT_TRUE(numbers.count(std::stoi(name.substr(3)))) << name << " explains no error of the runtime";
        }
    }
}

// What the status line says an error number means: the index of errors'
// item for the number's topic, without the number, as the source of the
// command help file writes it; nothing for a number without a topic, or
// without the file. Looking it up leaves the last error (what ERR, SYSERR
// and SYSERR$ report) as it was.
TEST_F(HelpViewer, AnErrorsMeaningIsItsItemInTheIndexOfErrors)
{
    std::string item;
    for (const std::string& line : splitLines(readFile(std::string(ZV_SOURCE_DIR) + "/screen/qkcmd.txt")))
        if (line.rfind(".RELATED ERR2101 2101 ", 0) == 0)
            item = line.substr(strlen(".RELATED ERR2101 2101 "));
    ASSERT_NE(item, "");
    EXPECT_EQ(errorMeaning(4273), "") << "no help file here";
    write("qkcmd.qkh", readFile(builtHelpFile()));
    osSetLastError(2);
    osSetSystemErrorCode(31);
    EXPECT_EQ(errorMeaning(2101), item);
    EXPECT_EQ(errorMeaning(9876), "");
    EXPECT_EQ(errorMeaning(0), "");
    EXPECT_EQ(osGetLastError(), 2);
    EXPECT_EQ(osGetSystemErrorCode(), 31);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
}

// Every command and statement topic gives the form of the line and an
// example; the two reserved words say that they are no statement.
TEST(CommandHelpText, EveryCommandAndStatementGivesItsFormAndAnExample)
{
    const std::map<std::string, SourceTopic> source = commandHelpSource();
    std::vector<std::string> words;
    for (int k = CMDI_ALERT; k <= CMDI_VERIFY; k++)
        words.push_back(commandTable[k]);
    for (int k = 1; statementTable[k][0] != 0x7F; k++)
        words.push_back(statementTable[k]);
    for (const std::string& word : words) {
        ASSERT_TRUE(source.count(word)) << word;
        const std::string& text = source.at(word).text;
        if (word == "SELECT" || word == "CASE") {
            EXPECT_NE(text.find("reserved words"), std::string::npos) << word;
            continue;
        }
        EXPECT_NE(text.find("\nForm:  "), std::string::npos) << word << ":\n" << text;
        EXPECT_NE(text.find("\nExample:  "), std::string::npos) << word << ":\n" << text;
    }
}

// The file is drawn from column 1 (its .COLUMN 1): every line of every
// topic fits the 80 columns of the console whole.
TEST(CommandHelpText, EveryLineFitsTheConsolesWidth)
{
    for (const auto& [name, topic] : commandHelpSource())
        for (const std::string& line : splitLines(topic.text))
            EXPECT_LE(line.size(), 79u) << name << ": " << line;
}

// The index of built-in functions names every function the compiler knows
// (so that a user sees which names a variable cannot take), and the help
// file shows it.
TEST_F(HelpViewer, TheFunctionIndexNamesEveryBuiltInFunction)
{
    const std::string text = commandHelpSource()["FUNCTIONS"].text;
    auto named = [&text](const std::string& name) {
        auto nameCharacter = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
            if ((at == 0 || !nameCharacter(text[at - 1])) &&
                (at + name.size() == text.size() || !nameCharacter(text[at + name.size()])))
                return true;
        return false;
    };
    int functions = 0;
    std::set<std::string> names;
    for (const BuiltinFunction& row : BUILTIN_FUNCTIONS) {
        if (row.form == FORM_INTERNAL)
            continue;
        functions++;
        names.insert(row.name);
        EXPECT_TRUE(named(row.name)) << row.name << " is not in the index of functions";
    }
    EXPECT_GT(functions, 100);
    // And the other way round: every name the index writes as a call, NAME(
    // or NAME[( (outside quotes, where a FORM item may stand), is a function's.
    bool quoted = false;
    for (size_t at = 0; at < text.size(); at++) {
        if (text[at] == '"')
            quoted = !quoted;
        if (quoted || !isupper(static_cast<unsigned char>(text[at])) || (at > 0 && isalnum(static_cast<unsigned char>(text[at - 1]))))
            continue;
        size_t end = at;
        while (end < text.size() && (isupper(static_cast<unsigned char>(text[end])) || isdigit(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            end++;
        if (end < text.size() && text[end] == '$')
            end++;
        if (text.compare(end, 1, "(") == 0 || text.compare(end, 2, "[(") == 0) {
            EXPECT_TRUE(names.count(text.substr(at, end - at))) << text.substr(at, end - at)
                                                                << " in the index of functions is no built-in function";
        }
        at = end > at ? end - 1 : at;
    }
    write("qkcmd.qkh", readFile(builtHelpFile()));
    ASSERT_EQ(show("*FUNCTIONS,qkcmd.qkh", {}), 0);
    EXPECT_TRUE(shotHas(0, "Built-in functions.")) << screenText();
}

// The CONFIG topic lists every configuration statement where it is taken:
// those the command gives, then those of the configuration file only; the
// statements taken nowhere are in neither list.
TEST_F(HelpViewer, TheConfigTopicListsEveryStatementWhereItIsTaken)
{
    const std::string text = commandHelpSource()["CONFIG"].text;
    std::map<std::string, std::set<std::string>> lists;
    std::set<std::string>* list = nullptr;
    for (const std::string& line : splitLines(text)) {
        if (line == "Statements the command gives:" || line == "Statements of the configuration file only:") {
            list = &lists[line];
            continue;
        }
        if (!list || line.rfind("  ", 0) != 0) {
            list = nullptr;
            continue;
        }
        std::istringstream words(line);
        for (std::string word; words >> word;)
            EXPECT_TRUE(list->insert(word).second) << word << " is listed twice";
    }
    const std::set<std::string>& byCommand = lists["Statements the command gives:"];
    const std::set<std::string>& fileOnly = lists["Statements of the configuration file only:"];
    size_t taken = 0;
    for (const ConfigStatementRow& row : CONFIG_STATEMENTS) {
        EXPECT_EQ(byCommand.count(row.name), (row.takenIn & CONFIG_BY_COMMAND) ? 1u : 0u) << row.name;
        EXPECT_EQ(fileOnly.count(row.name), row.takenIn == CONFIG_IN_FILE ? 1u : 0u) << row.name;
        taken += row.takenIn ? 1 : 0;
    }
    EXPECT_EQ(byCommand.size() + fileOnly.size(), taken) << "a word of the lists is no configuration statement";
    write("qkcmd.qkh", readFile(builtHelpFile()));
    ASSERT_EQ(show("*CONFIG,qkcmd.qkh", {}), 0);
    EXPECT_TRUE(shotHas(0, "Statements the command gives:")) << screenText();
}

// The functions that take an array take it as MAT name: the index of
// functions, each one's own topic (form and example) and the topics of the
// errors a plain name gives (121, 304, 105) all say so, and the help file
// shows each topic.
TEST_F(HelpViewer, FunctionsThatTakeArraysShowTheMatForm)
{
    const std::map<std::string, SourceTopic> source = commandHelpSource();
    const std::string index = source.at("FUNCTIONS").text;
    for (const char* form : {"UDIM(MAT ", "SRCH(MAT ", "SUM(MAT ", "PRINTER_LIST(MAT "}) {
        EXPECT_NE(index.find(form), std::string::npos) << form << " is not in the index of functions";
        const std::string name(form, strchr(form, '(') - form);
        ASSERT_TRUE(source.count(name)) << name;
        const std::string& text = source.at(name).text;
        EXPECT_NE(text.find("\nForm:     " + std::string(form)), std::string::npos) << name << ":\n" << text;
        const size_t example = text.find("\nExample:  ");
        ASSERT_NE(example, std::string::npos) << name;
        EXPECT_NE(text.find(form, example), std::string::npos) << name << ": the example has no MAT form";
    }
    EXPECT_NE(index.find("\nExample:  "), std::string::npos);
    for (const char* topic : {"ERR0121", "ERR0304", "ERR0105"})
        EXPECT_NE(source.at(topic).text.find("MAT name"), std::string::npos) << topic;
    write("qkcmd.qkh", readFile(builtHelpFile()));
    for (const char* topic : {"UDIM", "SRCH", "SUM", "PRINTER_LIST"}) {
        ASSERT_EQ(show(std::string("*") + topic + ",qkcmd.qkh", {}), 0) << topic;
        EXPECT_TRUE(shotHas(0, topic)) << screenText();
    }
}

}  // namespace
