// Every example of the help and of the README's first steps, typed as a
// user types it into the focused window of the real zvcombined, each in a
// fresh session with a folder and a HOME of its own: the Example: lines of
// each command and statement topic of the command help file's source (a
// statement's example as program lines, then RUN unless it types RUN or is
// HELP's), the window form of OPEN's topic with numbers in its places, and
// each code block of the README's "First steps". Each line is typed as it
// stands, but a line that is only a key in parentheses, "(Enter)", "(Escape)"
// or "(F1)", which is pressed, and a line ending in " (F1)", whose text is
// typed and ended with the help key instead of Enter. A session fails on an error that its text
// does not name: "LINE answers N" in the topic's (or the README's) prose
// says that the typed line LINE gives error N.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

// A line of an example: a text typed and ended with Enter, a text typed and
// ended with the help key, or a key alone.
struct Step {
    std::string text;
    std::string key;     // "Escape", "Return" or "F1" for a line that is only a key
    int expected = 0;    // the error the prose says the line gives
    bool helpKey = false;   // the text is ended with F1, not Enter
};

struct Example {
    std::string name;    // the topic, or "README n" for a code block
    std::vector<Step> steps;
    std::multiset<int> expected;
};

void addLine(Example& e, const std::string& line)
{
    Step step;
    static const std::string helpKey = " (F1)";
    if (line == "(Enter)")
        step.key = "Return";
    else if (line == "(Escape)")
        step.key = "Escape";
    else if (line == "(F1)")
        step.key = "F1";
    else if (line.size() > helpKey.size() && line.compare(line.size() - helpKey.size(), helpKey.size(), helpKey) == 0)
        step = {line.substr(0, line.size() - helpKey.size()), "", 0, true};
    else
        step.text = line;
    e.steps.push_back(step);
}

// The text around the examples, its lines joined by single blanks.
void addProse(std::string& prose, const std::string& line)
{
    for (char c : line)
        if (c != ' ' || (!prose.empty() && prose.back() != ' '))
            prose += c;
    if (!prose.empty() && prose.back() != ' ')
        prose += ' ';
}

// The errors the prose names for the typed lines of e.
void findExpected(Example& e, const std::string& prose)
{
    for (Step& s : e.steps) {
        if (s.text.empty() || s.helpKey)
            continue;
        for (size_t at = prose.find(s.text + " answers "); at != std::string::npos;
             at = prose.find(s.text + " answers ", at + 1)) {
            if (at > 0 && prose[at - 1] != ' ')
                continue;
            s.expected = std::atoi(prose.c_str() + at + s.text.size() + 9);
            e.expected.insert(s.expected);
            break;
        }
    }
}

bool typesRun(const Example& e)
{
    for (const Step& s : e.steps)
        if (s.text == "RUN")
            return true;
    return false;
}

std::vector<Example> helpExamples()
{
    std::ifstream in(std::string(ZV_SOURCE_DIR) + "/screen/qkcmd.txt");
    std::vector<Example> examples;
    std::string topic;
    bool statements = false, inExample = false;
    Example current;
    std::string prose;
    auto finish = [&]() {
        findExpected(current, prose);
        prose.clear();
        if (!current.steps.empty()) {
            if (statements && current.name != "HELP" && !typesRun(current))
                current.steps.push_back({"RUN", "", 0});
            examples.push_back(current);
        }
        current = Example();
        inExample = false;
    };
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".TOPIC ", 0) == 0) {
            finish();
            topic = line.substr(7);
            if (topic == "STATEMENTS")
                statements = true;
            if (topic == "FUNCTIONS")
                break;
            current.name = topic;
            continue;
        }
        if (line.rfind("Example:", 0) == 0) {
            inExample = true;
            addLine(current, line.substr(10));
        } else if (inExample && line.rfind("          ", 0) == 0) {
            addLine(current, line.substr(10));
        } else {
            inExample = false;
            if (line.rfind(".RELATED ", 0) != 0)
                addProse(prose, line);
        }
    }
    finish();
    return examples;
}

// The indented code blocks of the README's first steps.
std::vector<Example> readmeExamples()
{
    std::ifstream in(std::string(ZV_SOURCE_DIR) + "/README.md");
    std::vector<Example> examples;
    bool inSteps = false;
    Example current;
    std::string before, prose;
    for (std::string line; std::getline(in, line); before = line) {
        if (line.rfind("## ", 0) == 0)
            inSteps = line == "## First steps";
        bool code = inSteps && line.rfind("       ", 0) == 0 && (before.empty() || !current.steps.empty());
        if (code) {
            addLine(current, line.substr(line.find_first_not_of(' ')));
        } else {
            if (inSteps)
                addProse(prose, line);
            if (!current.steps.empty()) {
                current.name = "README " + std::to_string(examples.size() + 1);
                examples.push_back(current);
                current = Example();
            }
        }
    }
    for (Example& e : examples)
        findExpected(e, prose);
    return examples;
}

// The window form of OPEN's topic, as written with numbers in its places,
// run as a program that prints into the window and closes it.
Example openWindowForm()
{
    std::ifstream in(std::string(ZV_SOURCE_DIR) + "/screen/qkcmd.txt");
    Example e;
    e.name = "OPEN window form";
    bool inOpen = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".TOPIC ", 0) == 0)
            inOpen = line == ".TOPIC OPEN";
        size_t at = line.find("OPEN #n: \"SROW=");
        if (!inOpen || at == std::string::npos)
            continue;
        std::string form = line.substr(at);
        for (const auto& [place, value] : std::vector<std::pair<std::string, std::string>>{
                 {"#n", "#1"}, {"SROW=r,SCOL=c,EROW=r,ECOL=c", "SROW=2,SCOL=2,EROW=10,ECOL=40"},
                 {"[,BORDER=S]", ",BORDER=S"}})
            if (size_t p = form.find(place); p != std::string::npos)
                form.replace(p, place.size(), value);
        for (const std::string& typed : {"10 " + form, std::string("20 PRINT #1: \"IN THE WINDOW\""),
                                         std::string("30 CLOSE #1:"), std::string("RUN")})
            e.steps.push_back({typed, "", 0});
    }
    return e;
}

std::vector<Example> allExamples()
{
    std::vector<Example> all = helpExamples();
    all.push_back(openWindowForm());
    for (const Example& e : readmeExamples())
        all.push_back(e);
    return all;
}

// A failing case names its example rather than its bytes.
void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.name;
}

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The keys of an example, as a user types them: each line ended with Enter
// at once after the one before (the keys wait in the window's queue while a
// command or a run goes on). A line that fails drops the keys typed after
// it, so after a line that names its error the user waits for the error to
// be shown (the session's log names it) and clears the line with Escape,
// as the README says. The session ends with SYSTEM 7 unless the example
// ends it; one that does not end within a minute of its last key is ended.
std::string exampleKeys(const Example& e)
{
    std::string keys;
    int errorsShown = 0;
    for (const Step& s : e.steps) {
        if (!s.key.empty()) {
            keys += "k " + s.key + "\n";
            continue;
        }
        if (s.helpKey) {
            keys += "xdotool type --delay 20 " + shellQuoted(s.text) + "\nk F1\n";
            continue;
        }
        keys += "t " + shellQuoted(s.text) + "\n";
        if (s.expected) {
            errorsShown++;
            keys += "for i in $(seq 1 600); do [ \"$(grep -c 'Command error' typed.log)\" -ge " +
                    std::to_string(errorsShown) + " ] && break; sleep 0.1; done\nk Escape\n";
        }
    }
    if (e.steps.back().text != "SYSTEM")
        keys += "t 'SYSTEM 7'\n";
    keys += "for i in $(seq 1 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
            "kill $pid 2>/dev/null\n";
    return keys;
}

class TypedExample : public ::testing::TestWithParam<Example> {};

TEST_P(TypedExample, RunsWithTheErrorsItNames)
{
    const Example& e = GetParam();
    ASSERT_FALSE(e.steps.empty()) << e.name;
    TempDir dir;
    const std::string keys = exampleKeys(e);
    SCOPED_TRACE(keys);
    const int code = runTyped(dir, std::string(TYPED_SCRIPT_HEAD) + keys + TYPED_SCRIPT_TAIL);
    // An example that ends the runtime itself ends it with 0.
    EXPECT_EQ(code, e.steps.back().text == "SYSTEM" ? 0 : 7) << readFile(dir.file("out.txt"));
    const std::string log = readFile(dir.file("typed.log"));
    std::multiset<int> errors;
    static const std::regex failed(R"(Command error (\d+))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), failed); it != std::sregex_iterator(); ++it)
        errors.insert(std::stoi((*it)[1]));
    EXPECT_EQ(errors, e.expected) << log;
}

// Every command and statement topic with an example is typed, those whose
// keys are the window's (HELP's Escape, RINPUT's Enter) among them; the
// README has its blocks.
TEST(TypedExamples, EveryTopicAndBlockIsThere)
{
    std::vector<Example> help = helpExamples();
    std::set<std::string> names;
    for (const Example& e : help)
        names.insert(e.name);
    for (const char* topic :
         {"LIST", "DEL", "READ", "WRITE", "OPEN", "MAT", "DEF", "CHAIN", "RESTORE", "HELP", "RINPUT", "RUN"})
        EXPECT_TRUE(names.count(topic)) << topic;
    EXPECT_GT(help.size(), 80u);
    // The errors named in prose reach the lines that give them.
    std::map<std::string, std::multiset<int>> named;
    for (const Example& e : help)
        if (!e.expected.empty())
            named[e.name] = e.expected;
    EXPECT_EQ(named, (std::map<std::string, std::multiset<int>>{
                         {"CALL", {331, 1001}}, {"CLEAR", {2005}}, {"HELP", {1000}}}));
    // The help key's examples are there, HELP's among them.
    int helpKeyLines = 0;
    for (const Example& e : help)
        for (const Step& s : e.steps)
            helpKeyLines += s.helpKey;
    EXPECT_GE(helpKeyLines, 2);
    EXPECT_GE(readmeExamples().size(), 1u);
    EXPECT_EQ(openWindowForm().steps.size(), 4u);
}

std::string exampleName(const ::testing::TestParamInfo<Example>& info)
{
    std::string name;
    for (char c : info.param.name)
        name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(HelpAndReadme, TypedExample, ::testing::ValuesIn(allExamples()), exampleName);

}  // namespace
