// The crash path end to end: a zvcombined that crashes starts its uploader,
// which asks the user, writes the dump, ends the crashed process with 99,
// packs the dump and sends it to a loopback FTP server. Each test has a
// display of its own, so that the boxes it answers have the keyboard focus.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/uploader.h"
#include "core/platform/platform.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"

namespace {

int freePort()
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(s);
        return -1;
    }
    close(s);
    return ntohs(address.sin_port);
}

// Debian's pyftpdlib on the loopback interface, anonymous and writable.
class FtpServer {
public:
    explicit FtpServer(const std::string& folder) : port(freePort())
    {
        pid = fork();
        if (pid == 0) {
            silenceStandardStreams();
            std::string portText = std::to_string(port);
            execl("/usr/bin/python3", "python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", portText.c_str(), "-d",
                  folder.c_str(), "-w", static_cast<char*>(nullptr));
            _exit(127);
        }
        waitUntil([this] { return ready(); }, std::chrono::seconds(60), std::chrono::milliseconds(50));
    }
    ~FtpServer()
    {
        endChild(pid, SIGTERM);
    }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool ready() const
    {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(s);
        return connected;
    }

    int port;

private:
    pid_t pid = -1;
};

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Waits until the folder holds a file, or five minutes are up.
std::vector<std::string> awaitFiles(const std::string& folder)
{
    std::vector<std::string> names;
    waitUntil([&] { return !(names = filesIn(folder)).empty(); }, std::chrono::minutes(5),
              std::chrono::milliseconds(50));
    return names;
}

// Waits for a child of the test to end, at most the seconds given: its wait
// status, or nothing when it was still there and has been killed. The pid
// becomes -1.
std::optional<int> awaitEnd(pid_t& pid, int seconds)
{
    int status = 0;
    bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(seconds),
                           std::chrono::milliseconds(50));
    if (!ended)
        endChild(pid, SIGKILL);
    pid = -1;
    return ended ? std::optional<int>(status) : std::nullopt;
}

std::string describeEnd(int status)
{
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    return "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Answers the uploader's boxes as a user does: the crash message ("Error")
// with Return, then the report question with the answer given. The failure
// names the box that did not come, or did not take the key.
testing::AssertionResult answerCrashBoxes(const PrivateDisplay& display, const std::string& home,
                                          const std::string& reportAnswer)
{
    testing::AssertionResult answered = display.press("Error", "Return", home);
    if (answered)
        answered = display.press("Report Error to Morrane", reportAnswer, home);
    return answered;
}

// A run of zvcombined in uploader mode while a thread answers its boxes with
// No. When the answers give up, the run is ended at once rather than left to
// its time limit, so that both end inside the test's.
struct AnsweredUploader {
    ProcessResult run;
    testing::AssertionResult answered = testing::AssertionSuccess();

    AnsweredUploader(const PrivateDisplay& display, const TempDir& dir, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + display.name, "TMPDIR=" + dir.file("tmp"),
                                         "ZV_CRASH_REPORT_SERVER=127.0.0.1:1", zvcombinedPath()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::atomic<bool> givenUp{false};
        std::thread answer([&] {
            answered = answerCrashBoxes(display, dir.path(), "Escape");
            givenUp = !answered;
        });
        run = runProcess(argv, dir.path(), "", 400, {}, &givenUp);
        answer.join();
    }
    // How the run ended, with its standard error.
    std::string outcome() const
    {
        std::string how = run.stopped    ? "ended by the test"
                          : run.timedOut ? "timed out"
                                         : "exit code " + std::to_string(run.exitCode);
        return "the run: " + how + "\n" + run.standardError;
    }
};

// A running zvcombined on a display, with a crash-report server and a
// temporary folder of its own; its standard error and its log go to a file.
struct CrashingZv {
    CrashingZv(const std::string& home, const std::string& display, int port) : logPath(home + "/stderr.txt")
    {
        markUsedToday(home);
        markAnotherSessionLive(home);
        mkdir((home + "/tmp").c_str(), 0700);
        // The log goes to the file standard error goes to.
        const std::string configPath = home + "/logging.sys";
        writeFile(configPath, "LOGGING 10, " + logPath + "\n");
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            int err = open(logPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
            int null = open("/dev/null", O_WRONLY);
            dup2(in[0], 0);
            dup2(null, 1);
            dup2(err, 2);
            if (chdir(home.c_str()) != 0)
                _exit(127);
            setenv("HOME", home.c_str(), 1);
            setenv("TMPDIR", (home + "/tmp").c_str(), 1);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("ZV_CRASH_REPORT_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
            quietLeakSuppressions();
            std::string exe = zvcombinedPath();
            const std::string configArgument = "-" + configPath;
            execl(exe.c_str(), exe.c_str(), configArgument.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        input = in[1];
    }
    ~CrashingZv()
    {
        if (input >= 0)
            close(input);
        endChild(pid, SIGKILL);
    }
    CrashingZv(const CrashingZv&) = delete;
    CrashingZv& operator=(const CrashingZv&) = delete;

    bool started() const
    {
        return waitUntil(
            [this] { return readFile(logPath).find("Startup processing has finished.") != std::string::npos; },
            std::chrono::seconds(120), std::chrono::milliseconds(10));
    }
    std::string log() const { return readFile(logPath); }

    pid_t pid = -1;
    std::string logPath;
    int input = -1;
};

// The one entry of a zip archive: its name, a line feed, its contents.
std::string zipEntry(const std::string& archive, const std::string& home)
{
    ProcessResult r = runProcess({"/usr/bin/python3", "-c",
                                  "import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                  "names = z.namelist()\n"
                                  "assert len(names) == 1, names\n"
                                  "sys.stdout.write(names[0] + '\\n' + z.read(names[0]).decode('latin-1'))\n",
                                  archive},
                                 home);
    return r.exitCode == 0 ? r.standardOutput : "error: " + r.standardError;
}

// One crash scene: a home folder, a private display, an FTP server serving
// a folder (with or without its "deposits" folder) and a zvcombined about to
// crash.
struct CrashScene {
    TempDir dir;
    std::string home, served;
    PrivateDisplay display;
    FtpServer server;
    CrashingZv zv;

    explicit CrashScene(bool depositsFolder)
        : home(madeFolder(dir.file("home"))), served(madeFolder(dir.file("ftp"))),
          server(withDeposits(served, depositsFolder)),
          zv(home, display.name, server.port)
    {
    }
    static std::string madeFolder(const std::string& path)
    {
        mkdir(path.c_str(), 0700);
        return path;
    }
    static std::string withDeposits(const std::string& served, bool depositsFolder)
    {
        if (depositsFolder)
            madeFolder(served + "/deposits");
        return served;
    }
    testing::AssertionResult started()
    {
        if (display.name.empty())
            return testing::AssertionFailure() << "no X server";
        if (!server.ready())
            return testing::AssertionFailure() << "the FTP server does not answer";
        if (!zv.started())
            return testing::AssertionFailure() << "zvcombined did not finish its start-up\n" << zv.log();
        return testing::AssertionSuccess();
    }
    // Crashes the process, answers the crash message and the report question,
    // and waits for the process to end with 99. The failure says which box
    // did not come, or how the process ended; a process whose boxes went
    // unanswered is ended at once rather than left waiting for its uploader.
    testing::AssertionResult crashEndsWith99(const char* reportAnswer)
    {
        kill(zv.pid, SIGSEGV);
        testing::AssertionResult answered = answerCrashBoxes(display, home, reportAnswer);
        if (!answered) {
            endChild(zv.pid, SIGKILL);
            return answered << "\n" << zv.log();
        }
        std::optional<int> status = awaitEnd(zv.pid, 120);
        if (!status)
            return testing::AssertionFailure() << "the crashed process did not end within 120 s of the answers\n"
                                               << zv.log();
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 99)
            return testing::AssertionFailure() << "the crashed process ended with " << describeEnd(*status) << "\n"
                                               << zv.log();
        return testing::AssertionSuccess();
    }
    // Whether the uploader has removed its files, which it does once the
    // upload is complete.
    bool uploadFinished()
    {
        return waitUntil([this] { return filesIn(home + "/tmp").empty(); }, std::chrono::seconds(60),
                         std::chrono::milliseconds(50));
    }
};

const std::regex dumpName("ZV_CRASH_DUMP000000-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9a-f]{16}\\.DMP");

}  // namespace

TEST(CrashUpload, CrashedProcessEndsWith99AndItsDumpReachesTheServer)
{
    CrashScene s(true);
    ASSERT_TRUE(s.started());
    pid_t crashed = s.zv.pid;
    ASSERT_TRUE(s.crashEndsWith99("Return"));

    std::vector<std::string> sent = awaitFiles(s.served + "/deposits");
    ASSERT_EQ(sent.size(), 1u) << s.zv.log();
    std::string archiveName = sent[0];
    ASSERT_GT(archiveName.size(), 4u);
    std::string entryName = archiveName.substr(0, archiveName.size() - 4);
    EXPECT_TRUE(std::regex_match(entryName, dumpName)) << archiveName;
    EXPECT_EQ(archiveName.substr(entryName.size()), ".ZIP");
    EXPECT_TRUE(s.uploadFinished()) << s.zv.log();

    std::string entry = zipEntry(s.served + "/deposits/" + archiveName, s.home);
    EXPECT_EQ(entry.substr(0, entry.find('\n')), entryName);
    size_t at = 0;
    for (const std::string& part : {std::string("[backtrace]\n"), std::string("zvcombined("), std::string("[status]\n"),
                                    "Pid:\t" + std::to_string(crashed) + "\n", std::string("[maps]\n"),
                                    std::string("[release]\nRelease "), std::string("[build date]\n2008-03-14\n")}) {
        size_t found = entry.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n" << entry.substr(0, 4000);
        at = found;
    }
    std::string log = s.zv.log();
    EXPECT_NE(log.find("Creating dump and FTP upload process."), std::string::npos) << log;
    EXPECT_NE(log.find("An unhandled exception was encountered."), std::string::npos) << log;
    std::smatch progress;
    ASSERT_TRUE(std::regex_search(log, progress, std::regex("Crash dump sent: ([0-9]+) / ([0-9]+) - 100 %"))) << log;
    EXPECT_EQ(progress[1], progress[2]);
    struct stat st {};
    ASSERT_EQ(stat((s.served + "/deposits/" + archiveName).c_str(), &st), 0);
    EXPECT_EQ(std::to_string(st.st_size), progress[2].str());
}

TEST(CrashUpload, ARefusedFolderAsksForARetryWhichSendsTheWholeArchiveAgain)
{
    CrashScene s(false);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.crashEndsWith99("Return"));
    // The server has no folder "deposits": the upload fails and is not put
    // anywhere else; with the folder made, the retry sends it.
    ASSERT_TRUE(s.display.awaitShown("Auto Dump Uploader")) << s.zv.log();
    EXPECT_TRUE(filesIn(s.served).empty());
    mkdir((s.served + "/deposits").c_str(), 0700);
    ASSERT_TRUE(s.display.press("Auto Dump Uploader", "Return", s.home)) << s.zv.log();
    std::vector<std::string> sent = awaitFiles(s.served + "/deposits");
    ASSERT_EQ(sent.size(), 1u) << s.zv.log();
    EXPECT_TRUE(s.uploadFinished()) << s.zv.log();
    std::string entry = zipEntry(s.served + "/deposits/" + sent[0], s.home);
    EXPECT_NE(entry.find("[build date]\n2008-03-14\n"), std::string::npos) << entry.substr(0, 2000);
}

TEST(CrashUpload, AnswerNoStillEndsTheProcessWith99AndLeavesAnEmptyArchive)
{
    CrashScene s(true);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.crashEndsWith99("Escape"));
    // The archive stays behind with one empty entry; nothing is sent.
    std::vector<std::string> left;
    waitUntil(
        [&] {
            left = filesIn(s.home + "/tmp");
            return left.size() == 1 && left[0].size() > 4 && left[0].substr(left[0].size() - 4) == ".ZIP" &&
                   zipEntry(s.home + "/tmp/" + left[0], s.home).rfind("error", 0) != 0;
        },
        std::chrono::minutes(2), std::chrono::milliseconds(50));
    ASSERT_EQ(left.size(), 1u);
    std::string entry = zipEntry(s.home + "/tmp/" + left[0], s.home);
    EXPECT_EQ(entry, left[0].substr(0, left[0].size() - 4) + "\n");
    EXPECT_TRUE(filesIn(s.served + "/deposits").empty());
}

TEST(CrashUpload, UploaderWithWrongArgumentCountIsAnAssertion)
{
    TempDir dir;
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    mkdir(dir.file("tmp").c_str(), 0700);
    // The assertion starts a second uploader, which ends this one with 99.
    AnsweredUploader a(display, dir, {"CRASH_DUMP_UPLOADER", "message", "1"});
    ASSERT_TRUE(a.answered) << a.outcome();
    EXPECT_EQ(a.run.exitCode, 99) << a.outcome();
    EXPECT_NE(a.run.standardError.find("zvassertion (argc == 7) failed in entry line"), std::string::npos);
}

TEST(CrashUpload, UploaderModeTerminatesTheCrashedProcess)
{
    TempDir dir;
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    mkdir(dir.file("tmp").c_str(), 0700);
    pid_t crashed = fork();
    if (crashed == 0) {
        osInstallTerminateHandler();
        for (;;)
            pause();
    }
    char pidText[16];
    snprintf(pidText, sizeof(pidText), "%x", static_cast<unsigned>(crashed));
    // Lower case selects uploader mode too; blanks in the message keep it one argument.
    AnsweredUploader a(display, dir, {"crash_dump_uploader", "a \"quoted\" message", pidText, "0", "0", "2a"});
    if (!a.answered)
        endChild(crashed, SIGKILL);
    ASSERT_TRUE(a.answered) << a.outcome();
    // The uploader has ended the crashed process by now.
    std::optional<int> status = awaitEnd(crashed, 60);
    EXPECT_EQ(a.run.exitCode, 0) << a.outcome();
    ASSERT_TRUE(status) << "the crashed process was not ended";
    ASSERT_TRUE(WIFEXITED(*status)) << describeEnd(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 99);
    EXPECT_NE(a.run.standardError.find("a \"quoted\" message"), std::string::npos) << a.run.standardError;
    // The report number 0x2a leads the dump's name.
    std::vector<std::string> left = filesIn(dir.file("tmp"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("ZV_CRASH_DUMP000042-", 0), 0u) << left[0];
}

TEST(CrashUpload, DumpNameHasTheReportNumberDateAndARandomNumber)
{
    char name[80];
    int length = makeCrashDumpName(name, sizeof name);
    EXPECT_EQ(length, static_cast<int>(strlen(name)));
    EXPECT_TRUE(std::regex_match(std::string(name), dumpName)) << name;
}

TEST(CrashUpload, ProgressKeepsSizesBeyondTwoGigabytesWhole)
{
    struct Case {
        int64_t sent, total;
        const char* text;
    } cases[] = {
        {0, 0, "0 / 0 - 100 %"},
        {0, 8192, "0 / 8192 - 0 %"},
        {4096, 8192, "4096 / 8192 - 50 %"},
        // sent * 100 passes 2^31 from 21.5 MB on; the sizes themselves pass it at 2 GB.
        {30000000, 60000000, "30000000 / 60000000 - 50 %"},
        {3000000000LL, 6000000000LL, "3000000000 / 6000000000 - 50 %"},
        {6000000000LL, 6000000000LL, "6000000000 / 6000000000 - 100 %"},
    };
    for (const Case& c : cases) {
        char text[80];
        formatUploadProgress(text, sizeof text, c.sent, c.total);
        EXPECT_STREQ(text, c.text) << c.sent << " " << c.total;
    }
}
