// Every example of the help and of the README's first steps, typed into a
// fresh session of the real zvcombined as it is written: the Example: lines
// of each command and statement topic of the command help file's source
// (a statement's example as program lines, then RUN unless it types RUN
// itself), and each code block of the README's "First steps". A session
// fails on an error its example does not say it gives: a remark in
// parentheses after two blanks is not typed, and "answers N" in it names
// an error the example expects; a line that is only a remark is a key
// (Escape when the remark starts with it, else Enter on an empty line).
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

struct Example {
    std::string name;            // the topic, or "README n" for a code block
    std::vector<std::string> typed;
    std::set<int> expected;      // the errors the example says it gives
};

// A line of an example: the text to type and its remark.
void addLine(Example& e, const std::string& line)
{
    static const std::regex remarked(R"(^(.*?)(?:\s{2,}|^)\((.*)\)\s*$)");
    static const std::regex answers(R"(answers (\d+))");
    std::smatch m;
    std::string text = line, remark;
    if (std::regex_match(line, m, remarked)) {
        text = m[1];
        remark = m[2];
    }
    for (auto it = std::sregex_iterator(remark.begin(), remark.end(), answers); it != std::sregex_iterator(); ++it)
        e.expected.insert(std::stoi((*it)[1]));
    text.erase(text.find_last_not_of(' ') + 1);
    // Standard input is the keyboard of the session: Escape has no line.
    if (text.empty() && remark.rfind("Escape", 0) == 0)
        return;
    e.typed.push_back(text);
}

bool typesRun(const Example& e)
{
    for (const std::string& line : e.typed)
        if (line == "RUN")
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
    auto finish = [&]() {
        if (!current.typed.empty()) {
            if (statements && current.name != "HELP" && !typesRun(current))
                current.typed.push_back("RUN");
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
    std::string before;
    for (std::string line; std::getline(in, line); before = line) {
        if (line.rfind("## ", 0) == 0)
            inSteps = line == "## First steps";
        bool code = inSteps && line.rfind("       ", 0) == 0 && (before.empty() || !current.typed.empty());
        if (code) {
            addLine(current, line.substr(line.find_first_not_of(' ')));
        } else if (!current.typed.empty()) {
            current.name = "README " + std::to_string(examples.size() + 1);
            examples.push_back(current);
            current = Example();
        }
    }
    return examples;
}

// RINPUT's example answers the field on the window and HELP's leaves the
// viewer with Escape: keys that the lines of standard input do not give.
std::vector<Example> allExamples()
{
    std::vector<Example> all;
    for (const Example& e : helpExamples())
        if (e.name != "RINPUT" && e.name != "HELP")
            all.push_back(e);
    for (const Example& e : readmeExamples())
        all.push_back(e);
    return all;
}

// A failing case names its example rather than its bytes.
void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.name;
}

class TypedExample : public ::testing::TestWithParam<Example> {};

TEST_P(TypedExample, RunsWithTheErrorsItNames)
{
    const Example& e = GetParam();
    TempDir dir;
    std::string typed;
    for (const std::string& line : e.typed)
        typed += line + "\n";
    // An example that ends the runtime itself ends it with 0.
    const bool endsItself = e.typed.back() == "SYSTEM";
    typed += "SYSTEM 7\n";
    ProcessResult r = runZvcombined({}, dir.path(), typed, 240);
    SCOPED_TRACE(typed);
    ASSERT_FALSE(r.timedOut) << r.standardError;
    EXPECT_EQ(r.exitCode, endsItself ? 0 : 7) << r.standardError;
    std::set<int> errors;
    static const std::regex failed(R"(Command error (\d+))");
    for (auto it = std::sregex_iterator(r.standardError.begin(), r.standardError.end(), failed);
         it != std::sregex_iterator(); ++it)
        errors.insert(std::stoi((*it)[1]));
    EXPECT_EQ(errors, e.expected) << r.standardError;
}

// Every command and statement topic with an example is typed; the README
// has its blocks.
TEST(TypedExamples, EveryTopicAndBlockIsThere)
{
    std::vector<Example> help = helpExamples();
    std::set<std::string> names;
    for (const Example& e : help)
        names.insert(e.name);
    for (const char* topic : {"LIST", "DEL", "READ", "WRITE", "OPEN", "MAT", "DEF", "CHAIN", "RESTORE", "HELP", "RUN"})
        EXPECT_TRUE(names.count(topic)) << topic;
    EXPECT_GT(help.size(), 80u);
    EXPECT_GE(readmeExamples().size(), 1u);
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
