// Start-up of the real zvcombined: the log line of every step in order,
// workstation ids and session numbers of processes running at once, and a
// configuration file named on the command line that cannot be opened.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/testsupport.h"

namespace {

// A zvcombined that keeps running until it is told to end: its standard
// input stays open, and its standard error and its log (LOGGING in a
// configuration file of its own, after the configuration given) go to a file
// of its own. The file is made empty before the process starts, so that a log
// of an earlier process in the same home folder cannot pass for this one's.
// The home is marked as used today, so that no start-up dialog holds
// start-up for 20 seconds; its session store is left as the test has it.
class RunningZv {
public:
    RunningZv(const std::vector<std::string>& givenArgs, const std::string& directory, const std::string& home,
              const std::string& configuration = "")
        : logPath(home + "/stderr" + std::to_string(++runs) + ".txt")
    {
        markUsedToday(home);
        const std::string configPath = home + "/run" + std::to_string(runs) + ".sys";
        writeFile(configPath, configuration + "LOGGING 10, " + logPath + "\n");
        std::vector<std::string> args = givenArgs;
        args.insert(args.begin(), "-" + configPath);
        int in[2];
        int err = open(logPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        if (err < 0 || pipe2(in, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(in[0], 0);
            dup2(null, 1);
            dup2(err, 2);
            if (chdir(directory.c_str()) != 0)
                _exit(127);
            setenv("HOME", home.c_str(), 1);
            setenv("ZV_STDIN", "1", 1);
            unsetenv("XDG_CONFIG_HOME");
            quietLeakSuppressions();
            std::string exe = zvcombinedPath();
            std::vector<char*> argv = {exe.data()};
            std::vector<std::string> copies = args;
            for (std::string& a : copies)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(err);
        close(in[0]);
        input = in[1];
    }
    ~RunningZv() { end(); }
    RunningZv(const RunningZv&) = delete;
    RunningZv& operator=(const RunningZv&) = delete;

    // Waits until start-up has finished (or the process has ended).
    bool started()
    {
        for (int i = 0; i < 6000; i++) {
            if (log().find("Startup processing has finished.") != std::string::npos)
                return true;
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid = -1;
                return false;
            }
            usleep(10000);
        }
        return false;
    }
    std::string log() const { return readFile(logPath); }
    int end()
    {
        if (input >= 0) {
            close(input);
            input = -1;
        }
        if (pid > 0) {
            int status;
            waitpid(pid, &status, 0);
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid = -1;
        }
        return exitCode;
    }

    pid_t pid = -1;
    int exitCode = -1;

private:
    static inline int runs = 0;
    std::string logPath;
    int input = -1;
};

// A key of the session store of a home folder, empty when it is missing.
std::string storeValue(const std::string& home, const std::string& group, const std::string& key)
{
    std::vector<std::string> lines = splitLines(readFile(home + "/.zvsessions"));
    bool inGroup = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '[')
            inGroup = line == "[" + group + "]";
        else if (inGroup && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return "";
}

std::string dirOf(TempDir& dir, const std::string& name)
{
    std::string path = dir.file(name);
    mkdir(path.c_str(), 0700);
    return path;
}

}  // namespace

TEST(Startup, EveryStepLogsInOrder)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "LOGGING 10, zv.log\n");
    ProcessResult r = runZvcombined({"-zv.sys", "SYSTEM", "3"}, dir.path());
    ASSERT_EQ(r.exitCode, 3) << r.standardError;
    const std::string log = readFile(dir.file("zv.log"));
    const char* const steps[] = {"Entering startup.",
                                 "Processing command line.",
                                 "Initializing screen.",
                                 "Getting unused session identifier.",
                                 "Processing config file.",
                                 "Config file has been processed.",
                                 "Assigning WSID.",
                                 "WSID has been assigned.",
                                 "Splash info set.",
                                 "Startup processing has finished."};
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << log;
        at = found;
    }
}

TEST(Startup, ProcessesOfTwoUsersGetTwoIdsAndAThirdWithAnIncrementTheNextFree)
{
    TempDir dir;
    std::string homeA = dirOf(dir, "a"), homeB = dirOf(dir, "b"), homeC = dirOf(dir, "c");
    RunningZv a({}, dir.path(), homeA), b({}, dir.path(), homeB);
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    std::string first = storeValue(homeA, "wsidKey", "ID0"), second = storeValue(homeB, "wsidKey", "ID0");
    EXPECT_TRUE((first == "1" && second == "2") || (first == "2" && second == "1")) << first << " " << second;
    // Id 1 is taken: with the increment 2 the search steps to 3.
    RunningZv c({"-1+2"}, dir.path(), homeC);
    ASSERT_TRUE(c.started()) << c.log();
    EXPECT_EQ(storeValue(homeC, "wsidKey", "ID0"), "3");
    EXPECT_EQ(c.end(), 0);
    EXPECT_EQ(b.end(), 0);
    EXPECT_EQ(a.end(), 0);
}

TEST(Startup, SecondSessionOfAUserTakesTheNextNumberAndTheSameId)
{
    TempDir dir;
    RunningZv a({}, dir.path(), dir.path());
    ASSERT_TRUE(a.started()) << a.log();
    RunningZv b({"-40"}, dir.path(), dir.path());
    ASSERT_TRUE(b.started()) << b.log();
    EXPECT_EQ(storeValue(dir.path(), "screenKey", "ID0"), std::to_string(a.pid));
    EXPECT_EQ(storeValue(dir.path(), "screenKey", "ID1"), std::to_string(b.pid));
    // The live first session's id overrides the command line's.
    EXPECT_EQ(storeValue(dir.path(), "wsidKey", "ID1"), "1");
    EXPECT_EQ(b.end(), 0);
    EXPECT_EQ(a.end(), 0);
}

TEST(Startup, WsidUniqueGivesEveryProcessItsOwnId)
{
    TempDir dir;
    RunningZv a({}, dir.path(), dir.path(), "WSID=UNIQUE\n");
    ASSERT_TRUE(a.started()) << a.log();
    RunningZv b({}, dir.path(), dir.path(), "WSID=UNIQUE\n");
    ASSERT_TRUE(b.started()) << b.log();
    // Both are session 1 of the user, each under an id of its own.
    std::string first = storeValue(dir.path(), "wsidKey", "ID0");
    EXPECT_EQ(first, "2") << readFile(dir.path() + "/.zvsessions");
    EXPECT_EQ(b.end(), 0);
    EXPECT_EQ(a.end(), 0);
}

TEST(Startup, ConfigurationFileThatCannotBeOpenedIsReported)
{
    TempDir dir;
    ProcessResult r = runZvcombined({"-missing.sys", "SYSTEM", "5"}, dir.path());
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_NE(r.standardError.find("Configuration file missing.sys could not be opened."), std::string::npos)
        << r.standardError;
}
