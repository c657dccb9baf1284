// testsupport.cpp - temporary folders and child processes for the tests.
#include "support/testsupport.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

// Gives tests their surroundings: scratch folders, small file helpers, guards over process-wide
// state, and a runner for child programs. The guards for the file-size limit, standard error and
// the locale save the old state when built and put it back when destroyed, so two of one kind must
// be nested, not interleaved. runZvcombined prepares two stores in the home folder and hands over
// to runProcess, which forks, feeds and drains the child through pipes, watches the deadline and
// at the end has checkLeakReport look at the folder.
FileSizeLimit::FileSizeLimit(int64_t bytes) : savedHandler(signal(SIGXFSZ, SIG_IGN))
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    savedLimit = limit.rlim_cur;
    // Only the soft limit moves; the hard limit stays, so the destructor can raise the soft one
    // again without privilege. SIGXFSZ is already ignored by now because the member initializer
    // ran first; its default action would end the process at the first write past the limit.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ADD_FAILURE() << "setrlimit(RLIMIT_FSIZE) failed";
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(savedLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
    // The handler comes back after the limit is lifted, so no write meets the lowered limit with
    // the default action in place.
    signal(SIGXFSZ, savedHandler);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable copy that ends in a null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    dir = mkdtemp(buffer.data());
}

TempDir::~TempDir()
{
    // The overload with an error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// A file that cannot be opened gives an empty string, just as an empty file does; a caller that
// must tell the two apart asks fileExists first.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is closed on return, so a child started afterwards can
// read the text.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Looks only at the folder itself, not below it, and keeps the order the directory yields, which
// is unspecified. A folder that cannot be opened throws.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    return names;
}

// A final newline adds no empty line, but an empty line in the middle stays: "a\n\nb\n" gives "a",
// "" and "b". A carriage return before the newline is kept.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A run of zvrun or zvcombined that ends by returning or exiting writes the
// allocator's list into its working folder; it must name no block. A report
// left by an earlier run in the folder is removed first, so each run's own is
// checked.
static const char LEAK_REPORT[] = "zv-electric-fence-leaks.txt";
static const char NO_LEAKS[] = "0 blocks never freed\n";

// Compares the whole report, newline included, with NO_LEAKS. A missing report is no failure,
// since a run that was killed does not get to write one.
static void checkLeakReport(const std::vector<std::string>& argv, const std::string& directory)
{
    std::string path = directory + "/" + LEAK_REPORT;
    if (!fileExists(path))
        return;
    std::string report = readFile(path);
    if (report != NO_LEAKS) {
        std::string command;
        for (const std::string& word : argv)
            command += (command.empty() ? "" : " ") + word;
        ADD_FAILURE() << "the run of " << command << " left blocks never freed:\n" << report;
    }
}

void markUsedToday(const std::string& home)
{
    // The runtime's settings store lives in HOME; a run that finds today's
    // date of last use there does not greet the user with the start-up
    // dialog, which would keep it waiting for 20 seconds.
    std::string path = home + "/.Zolvane!";
    if (fileExists(path))
        return;
    time_t now = time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 arrives as 124, 2 and 5 and is
    // written as 2024, 3 and 5.
    snprintf(text, sizeof text, "[LastUsed]\nyear=%d\nmonth=%d\nday=%d\n", today.tm_year + 1900, today.tm_mon + 1,
             today.tm_mday);
    writeFile(path, text);
}

void markAnotherSessionLive(const std::string& home)
{
    // The last of the nine slots names this test process with workstation
    // id 1: the runtime then gets session 1 and workstation id 1 as a lone
    // start would, but is not alone and so shows no start-up dialog.
    std::string path = home + "/.zvsessions";
    if (fileExists(path))
        return;
    std::string name = readFile("/proc/self/comm");
    // The kernel ends the name with a newline, which would otherwise put an empty line into the
    // store after the ID8 entry.
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    writeFile(path, "[screenKey]\nID8=" + std::to_string(getpid()) + "\n[wsidKey]\nID8=1\n[screenKeyType]\nID8=" + name +
                        "\n");
}

void quietLeakSuppressions()
{
    // The list of suppressions used would mix with the log on standard error.
    std::string options = getenv("LSAN_OPTIONS") ? getenv("LSAN_OPTIONS") : "";
    // Options already set are kept and joined with a colon: "verbosity=1" becomes
    // "verbosity=1:print_suppressions=0". A setting of print_suppressions that is already there
    // wins.
    if (options.find("print_suppressions") == std::string::npos)
        setenv("LSAN_OPTIONS", (options + (options.empty() ? "" : ":") + "print_suppressions=0").c_str(), 1);
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& directory,
                         const std::string& standardInput, int timeoutSeconds,
                         const std::vector<std::string>& environment, const std::atomic<bool>* stop)
{
    ProcessResult result;
    std::error_code ignored;
    // Removed before the fork, so that a report found at the end can only come from this run.
    std::filesystem::remove(directory + "/" + LEAK_REPORT, ignored);
    int in[2], out[2], err[2];
    // Close-on-exec drops the child's original pipe ends at execv, while the copies dup2 makes on
    // 0, 1 and 2 survive. Otherwise the program would hold the write end of its own standard input
    // and never see its end.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        setenv("HOME", directory.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        // Applied after HOME is set, so a setting may override it, and before
        // quietLeakSuppressions, which then extends an LSAN_OPTIONS given here.
        for (const std::string& setting : environment) {
            size_t equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        quietLeakSuppressions();
        // A process group of its own lets the time-out kill reach the program's children too.
        setpgid(0, 0);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, and a relative path counts from directory, since chdir came
        // first. Exit code 127 stands for a failed chdir or a failed start.
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    // While the parent held these write ends, its reads would never report the end of the output
    // and the loop below would run to the deadline.
    close(out[1]);
    close(err[1]);
    if (!standardInput.empty()) {
        ssize_t ignored = write(in[1], standardInput.data(), standardInput.size());
        (void)ignored;
    }
    close(in[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        const bool stopping = stop && stop->load();
        if (left <= 0 || stopping) {
            result.timedOut = !stopping;
            result.stopped = stopping;
            kill(-pid, SIGKILL);
            // The child makes its group itself, so a kill that comes very early may find no group
            // yet; this one reaches the child in any case.
            kill(pid, SIGKILL);
            break;
        }
        // Shortens the wait so that the stop flag is seen even while the program prints nothing.
        if (stop && left > 100)
            left = 100;
        if (poll(fds, 2, static_cast<int>(left)) <= 0)
            continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            // End of file or an error retires this pipe; poll skips a negative descriptor. The
            // loop ends when both pipes are retired.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            } else {
                (i == 0 ? result.standardOutput : result.standardError).append(buffer, static_cast<size_t>(n));
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    // Reaps the child on every path. After a kill at the time-out, signal becomes SIGKILL and
    // exitCode keeps its -1.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    checkLeakReport(argv, directory);
    return result;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds pause)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Asked before the clock is looked at, so a limit of zero still asks once and the last
        // pause is followed by one more asking.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

std::string zvcombinedPath()
{
    const char* path = getenv("ZVCOMBINED");
    return path ? path : "zvcombined";
}

std::string zvrunPath()
{
    if (const char* path = getenv("ZVRUN"))
        return path;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no null byte, so the length it returns bounds the string. "/build/tests/unit"
    // gives "/build/tests/zvrun"; if the link cannot be read, plain "zvrun" is left.
    std::string dir = n > 0 ? std::string(self, n) : std::string();
    return dir.substr(0, dir.rfind('/') + 1) + "zvrun";
}

ProcessResult runZvcombined(const std::vector<std::string>& args, const std::string& directory,
                            const std::string& standardInput, int timeoutSeconds)
{
    std::vector<std::string> argv = {zvcombinedPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    markUsedToday(directory);
    markAnotherSessionLive(directory);
    return runProcess(argv, directory, standardInput, timeoutSeconds, {"ZV_STDIN=1"});
}

CaptureStderr::CaptureStderr()
{
    fflush(stderr);
    savedFd = dup(2);
    int fd = open(dir.file("stderr").c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    // dup2 leaves descriptor 2 without close-on-exec, so child processes write into the capture as
    // well.
    dup2(fd, 2);
    close(fd);
}

CaptureStderr::~CaptureStderr()
{
    fflush(stderr);
    // Descriptor 2 points back to its old target before the dir member, destroyed after this body,
    // removes the folder with the file.
    dup2(savedFd, 2);
    close(savedFd);
}

std::string CaptureStderr::text() const
{
    return readFile(dir.file("stderr"));
}

std::string counted(const std::string& text)
{
    std::string out(2, '\0');
    // "AB" becomes the bytes 2, 0, 'A', 'B' on a little-endian machine. The text must fit an int16
    // length, 32767 bytes at most.
    int16_t n = static_cast<int16_t>(text.size());
    memcpy(out.data(), &n, 2);
    return out + text;
}

// The folder holding en_US.ISO-8859-1, made by localedef at build time.
#ifndef ZV_TEST_LOCALES
#error "the test build passes ZV_TEST_LOCALES"
#endif

Latin1Locale::Latin1Locale()
{
    // Copied into a string, because a later setlocale call may overwrite the text this pointer
    // leads to.
    savedLocale = setlocale(LC_CTYPE, nullptr);
    if (const char* old = getenv("LOCPATH")) {
        hadLocpath = true;
        savedLocpath = old;
    }
    // Must come before setlocale, which looks for the locale's files in this folder. The early
    // returns below leave it set; the destructor puts it back.
    setenv("LOCPATH", ZV_TEST_LOCALES, 1);
    if (!setlocale(LC_CTYPE, "en_US.ISO-8859-1")) {
        ADD_FAILURE() << "no Latin-1 locale en_US.ISO-8859-1 in " ZV_TEST_LOCALES
                         " (the build makes it with localedef from the package locales)";
        return;
    }
    if (toupper(0xE9) != 0xC9) {
        ADD_FAILURE() << "en_US.ISO-8859-1 in " ZV_TEST_LOCALES " does not map 0xE9 to upper case";
        setlocale(LC_CTYPE, savedLocale.c_str());
        return;
    }
    switched = true;
}

Latin1Locale::~Latin1Locale()
{
    setlocale(LC_CTYPE, savedLocale.c_str());
    if (hadLocpath)
        setenv("LOCPATH", savedLocpath.c_str(), 1);
    else
        unsetenv("LOCPATH");
}

bool lockHeldFromOutside(const std::string& path, int64_t offset, int64_t length)
{
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = {};
    // A write lock conflicts with shared and exclusive locks alike, so the probe finds either
    // kind. The call takes no lock; it sets l_type to F_UNLCK when nothing stands in the way. A
    // file that cannot be opened counts as not locked.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<off_t>(offset);
    probe.l_len = static_cast<off_t>(length);
    bool held = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    close(fd);
    return held;
}
