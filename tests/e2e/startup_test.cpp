// Start-up of the real zvcombined: the log line of every step in order,
// workstation ids and session numbers of processes running at once, a
// configuration file named on the command line that cannot be opened, and
// the place the start-up dialog opens at.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"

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

namespace {

// A window's place (its top left corner inside any frame) and size on the
// screen, as xwininfo gives them.
struct Placement {
    int x = -1, y = -1, width = 0, height = 0;
};

Placement readPlacement(const std::string& path)
{
    Placement p;
    if (sscanf(readFile(path).c_str(), "%d %d %d %d", &p.x, &p.y, &p.width, &p.height) != 4)
        p = Placement();
    return p;
}

std::string describe(const Placement& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
           std::to_string(p.height);
}

// One start of zvcombined in the home folder whose configuration writes a
// message to the start-up dialog, so that the dialog shows: once it has the
// keyboard focus its place goes to opened.txt; with moveTo ("X Y") it is
// then moved there as a user drags it, and its new place goes to
// moved.txt; Return presses its default button, Ok, and the command line's
// SYSTEM 3 ends the run.
int startWithTheDialog(const TempDir& home, const std::string& moveTo = "")
{
    writeFile(home.file("dialog.sys"), "NO_SUCH_STATEMENT 1\n");
    // The main window shows first, under the same title: the dialog is the
    // program's window of the dialog type. Its place counts once two looks
    // in a row agree (a window manager may still be placing it).
    std::string script = "\"$ZV\" -dialog.sys SYSTEM 3 &\n"
                         "pid=$!\n"
                         "w=\n"
                         "for i in $(seq 1 600); do\n"
                         "    f=$(xdotool getwindowfocus 2>/dev/null)\n"
                         "    if [ -n \"$f\" ] && [ \"$(xdotool getwindowpid $f 2>/dev/null)\" = \"$pid\" ] &&\n"
                         "        xprop -id $f _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then\n"
                         "        w=$f; break\n"
                         "    fi\n"
                         "    sleep 0.1\n"
                         "done\n"
                         "[ -n \"$w\" ] || { kill $pid; exit 120; }\n"
                         "geometry() {\n"
                         "    eval $(xwininfo -id $w | sed -n -e 's/^ *Absolute upper-left X: *\\(-*[0-9]*\\)$/X=\\1/p' \\\n"
                         "        -e 's/^ *Absolute upper-left Y: *\\(-*[0-9]*\\)$/Y=\\1/p' -e 's/^ *Width: *\\([0-9]*\\)$/WIDTH=\\1/p' \\\n"
                         "        -e 's/^ *Height: *\\([0-9]*\\)$/HEIGHT=\\1/p')\n"
                         "}\n"
                         "place() {\n"
                         "    last=\n"
                         "    for i in $(seq 1 100); do\n"
                         "        geometry\n"
                         "        [ \"$X $Y $WIDTH $HEIGHT\" = \"$last\" ] && break\n"
                         "        last=\"$X $Y $WIDTH $HEIGHT\"\n"
                         "        sleep 0.2\n"
                         "    done\n"
                         "    echo \"$last\" > \"$1\"\n"
                         "}\n"
                         "place opened.txt\n";
    if (!moveTo.empty())
        script += "xdotool windowmove $w " + moveTo +
                  "\n"
                  "for i in $(seq 1 100); do\n"
                  "    geometry\n"
                  "    [ \"$X $Y $WIDTH $HEIGHT\" != \"$(cat opened.txt)\" ] && break\n"
                  "    sleep 0.1\n"
                  "done\n"
                  "place moved.txt\n";
    script += "xdotool key Return\nwait $pid\n";
    return runTyped(home, script);
}

}  // namespace

// The dialog stores its place when Ok is pressed; the next start opens it
// there, with and without a window manager.
TEST(StartupDialog, OpensWhereOkStoredItsPlace)
{
    TempDir home;
    ASSERT_EQ(startWithTheDialog(home, "300 200"), 3) << readFile(home.file("out.txt"));
    const Placement moved = readPlacement(home.file("moved.txt"));
    const Placement first = readPlacement(home.file("opened.txt"));
    ASSERT_GT(moved.width, 0) << "the dialog was not moved from " << describe(first);
    EXPECT_NE(readFile(home.file(".Zolvane!")).find("[Splash\\ Screen]\nWindowPosition="), std::string::npos)
        << readFile(home.file(".Zolvane!"));
    unlink(home.file("opened.txt").c_str());
    ASSERT_EQ(startWithTheDialog(home), 3) << readFile(home.file("out.txt"));
    const Placement again = readPlacement(home.file("opened.txt"));
    EXPECT_EQ(describe(again), describe(moved)) << "opened first at " << describe(first) << "\n"
                                                << readFile(home.file(".Zolvane!"));
}

// A stored place from which the dialog would not lie on the screen whole
// (a larger or removed monitor): the dialog opens on the screen, whole.
struct StoredPlace {
    const char* name;
    const char* position;   // "X,Y" as the store holds it
};

void PrintTo(const StoredPlace& place, std::ostream* out)
{
    *out << place.name;
}

class StartupDialogStored : public ::testing::TestWithParam<StoredPlace> {};

TEST_P(StartupDialogStored, OpensWholeOnTheScreen)
{
    TempDir home;
    writeFile(home.file(".Zolvane!"), std::string("[Splash Screen]\nWindowPosition=") + GetParam().position + "\n");
    ASSERT_EQ(startWithTheDialog(home), 3) << readFile(home.file("out.txt"));
    const Placement opened = readPlacement(home.file("opened.txt"));
    ASSERT_GT(opened.width, 0);
    // The screen of the test's X server is 1280x1024.
    EXPECT_GE(opened.x, 0) << describe(opened);
    EXPECT_GE(opened.y, 0) << describe(opened);
    EXPECT_LE(opened.x + opened.width, 1280) << describe(opened);
    EXPECT_LE(opened.y + opened.height, 1024) << describe(opened);
}

INSTANTIATE_TEST_SUITE_P(Places, StartupDialogStored,
                         ::testing::Values(StoredPlace{"NearTheBottomRightCorner", "1200,1000"},
                                           StoredPlace{"BeyondTheScreen", "5000,4000"},
                                           StoredPlace{"LeftOfAndAboveTheScreen", "-3000,-2000"}),
                         [](const ::testing::TestParamInfo<StoredPlace>& info) { return info.param.name; });
