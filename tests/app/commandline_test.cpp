// The command line: workstation id and increment, login name, configuration
// file and the initial command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "support/testsupport.h"

// Runs processCommandLine over lists of arguments and compares what it leaves in the globals and
// the config pointer. parse resets the globals, makes the call and copies the results into a
// Parsed, so no case sees the values of the one before.
extern int32_t commandLineWsid;
extern int32_t wsidIncrement;
extern const char* commandLineLoginName;

namespace {

struct Parsed {
    int32_t wsid, increment;
    std::string login, config, command;
};

Parsed parse(std::vector<std::string> args)
{
    commandLineWsid = -1;
    wsidIncrement = 0;
    commandLineLoginName = nullptr;
    args.insert(args.begin(), "zvcombined");
    // argv points into the strings of args, so args must not change from here on; the results are
    // copied out before it goes.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    char* config = nullptr;
    processCommandLine(static_cast<int>(argv.size()), argv.data(), &config);
    Parsed p{commandLineWsid, wsidIncrement, commandLineLoginName ? commandLineLoginName : "",
             config ? config : "", commandText ? commandText : ""};
    ZV_FREE(commandText);
    commandText = nullptr;
    return p;
}

}  // namespace

TEST(CommandLine, Grammar)
{
    // An increment that is missing, no number or 2000 becomes 1, while 0 is kept. After +3, -5+2
    // is read as a configuration name; of two such names the last holds. Each command word gets a
    // space behind it.
    struct {
        std::vector<std::string> args;
        int32_t wsid, increment;
        const char *login, *config, *command;
    } cases[] = {
        {{"-5+2", "@clerk1", "run", "menu"}, 5, 2, "clerk1", "", "run menu "},
        {{"-5+"}, 5, 1, "", "", ""},
        {{"-5+abc"}, 5, 1, "", "", ""},
        {{"-5+2000"}, 5, 1, "", "", ""},
        {{"-5+0"}, 5, 0, "", "", ""},
        {{"+3", "-5+2"}, -1, 3, "", "5+2", ""},
        {{"-mycfg.sys"}, -1, 0, "", "mycfg.sys", ""},
        {{"-M12", "-sh"}, -1, 0, "", "", ""},
        {{"-Mine.sys"}, -1, 0, "", "Mine.sys", ""},
        {{"-7CLEAR"}, 7, 0, "", "", ""},
        {{"-@boss", "SYSTEM", "3"}, -1, 0, "boss", "", "SYSTEM 3 "},
        {{"+x", "-a.sys", "-b.sys"}, -1, 0, "", "b.sys", ""},
        {{}, -1, 0, "", "", ""},
    };
    for (auto& c : cases) {
        Parsed p = parse(c.args);
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(p.wsid, c.wsid) << label;
        EXPECT_EQ(p.increment, c.increment) << label;
        EXPECT_EQ(p.login, c.login) << label;
        EXPECT_EQ(p.config, c.config) << label;
        EXPECT_EQ(p.command, c.command) << label;
    }
}

TEST(CommandLine, InitialCommandLongerThanItsBufferIsRefusedWhole)
{
    CaptureStderr log;
    std::string word(300, 'a');
    // With a space behind each word this is 300 + 1 + 209 + 1 = 511 characters, exactly the limit.
    Parsed fits = parse({word, word.substr(0, 209)});
    EXPECT_EQ(fits.command.size(), 300u + 1 + 209 + 1);
    // The second word already passes the limit (602 with spaces); the short tail is not kept
    // alone, yet the id still counts.
    Parsed refused = parse({"-4", word, word, "tail"});
    EXPECT_EQ(refused.command, "");
    EXPECT_EQ(refused.wsid, 4);
    EXPECT_NE(log.text().find("Initial command longer than 511 characters refused."), std::string::npos);
}
