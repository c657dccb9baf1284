// A second OPEN of a file that a program already has open meets the share
// types of another workstation's opens as its first OPEN did: another
// workstation (the test tool zvshare) holds each file with one share type,
// and one program (zvrun) opens it on two file numbers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

std::string toolBesideTests(const char* name)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

// zvshare as another workstation, answering one line for each command.
class OtherWorkstation {
public:
    OtherWorkstation(const std::string& folder, int wsid)
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            quietLeakSuppressions();
            std::string tool = toolBesideTests("zvshare"), id = std::to_string(wsid);
            execl(tool.c_str(), tool.c_str(), id.c_str(), "1", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        commands = fdopen(in[1], "w");
        answers = fdopen(out[0], "r");
    }
    ~OtherWorkstation()
    {
        if (commands)
            fclose(commands);
        if (answers)
            fclose(answers);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    // The tool's answer to one command; a blocking read is bounded by the
    // test's own time-out.
    long long ask(const std::string& command)
    {
        if (!commands || !answers)
            return -999999;
        fprintf(commands, "%s\n", command.c_str());
        fflush(commands);
        char line[64];
        if (!fgets(line, sizeof line, answers))
            return -999999;
        return atoll(line);
    }

private:
    pid_t pid = -1;
    FILE* commands = nullptr;
    FILE* answers = nullptr;
};

TEST(SharedOpens, ASecondOpenMeetsTheOtherWorkstationsShares)
{
    // Share types: 0 NOSHR, 1 SHRI read, 2 SHRI write, 3 SHR read, 4 SHR write.
    const struct {
        int otherType;        // what the other workstation holds
        const char* first;    // this program's first and second OPEN
        const char* second;
        int firstError, secondError;
    } rows[] = {
        {4, "SHR\", EXTERNAL, INPUT", "SHRI\", EXTERNAL, INPUT", 0, 4148},
        {2, "SHR\", EXTERNAL, INPUT", "SHRI\", EXTERNAL, INPUT", 0, 4148},
        {3, "SHR\", EXTERNAL, OUTIN", "SHR\", EXTERNAL, INPUT", 0, 0},
        {3, "SHR\", EXTERNAL, INPUT", "NOSHR\", EXTERNAL, INPUT", 0, 4148},
        {4, "SHR\", EXTERNAL, INPUT", "SHR\", EXTERNAL, INPUT", 0, 0},
        {3, "SHR\", EXTERNAL, OUTIN", "SHRU\", EXTERNAL, OUTIN", 0, 0},
        {1, "SHRI\", EXTERNAL, INPUT", "SHRI\", EXTERNAL, INPUT", 0, 0},
        {4, "SHRI\", EXTERNAL, INPUT", "SHR\", EXTERNAL, INPUT", 4148, 0},
    };
    TempDir dir;
    OtherWorkstation other(dir.path(), 900);
    std::string program = "10 OPEN #3: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n";
    int line = 100, n = 0;
    for (const auto& row : rows) {
        std::string file = "f" + std::to_string(n) + ".dat";
        writeFile(dir.file(file), "0123456789");
        int access = row.otherType == 2 || row.otherType == 4 ? 2 : 0;
        ASSERT_GT(other.ask("open :" + dir.file(file) + " " + std::to_string(access) + " " +
                            std::to_string(row.otherType) + " 0"),
                  0);
        auto at = [&](int k) { return std::to_string(line + k); };
        program += at(0) + " E1 = 0 : E2 = 0\n" +
                   at(1) + " OPEN #1: \"NAME=" + file + ",RECL=10," + row.first + " IOERR " + at(3) + "\n" +
                   at(2) + " GOTO " + at(4) + "\n" +
                   at(3) + " E1 = ERR\n" +
                   at(4) + " OPEN #2: \"NAME=" + file + ",RECL=10," + row.second + " IOERR " + at(6) + "\n" +
                   at(5) + " GOTO " + at(7) + "\n" +
                   at(6) + " E2 = ERR\n" +
                   at(7) + " CLOSE #1: IOERR " + at(8) + "\n" +
                   at(8) + " CLOSE #2: IOERR " + at(9) + "\n" +
                   at(9) + " PRINT #3: " + std::to_string(n) + "; E1; E2\n";
        line += 10;
        n++;
    }
    program += std::to_string(line) + " CLOSE #3:\n";
    writeFile(dir.file("p.zv"), program);
    ProcessResult r = runProcess({zvrunPath(), dir.file("p.zv")}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.standardError << r.standardOutput;
    std::vector<std::string> results = splitLines(readFile(dir.file("result.txt")));
    ASSERT_EQ(results.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        char expected[64];
        snprintf(expected, sizeof expected, " %zu  %d  %d\r", i, rows[i].firstError, rows[i].secondError);
        EXPECT_EQ(results[i], expected) << "row " << i;
    }
}

}  // namespace
