// Two clerks at two workstations on one shared data file, each a real
// zvcombined with its own home folder and workstation id: one reads the file
// in record order through file numbers opened INPUT SHR while the other
// replaces and deletes records.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "support/testsupport.h"

namespace {

// The session store of a home folder that names this test process as a live
// session of the workstation id: a runtime started there takes that id and
// shows no start-up dialog.
void borrowWorkstation(const TempDir& home, int wsid)
{
    markUsedToday(home.path());
    writeFile(home.file(".zvsessions"), "[screenKey]\nID0=" + std::to_string(getpid()) + "\n[wsidKey]\nID0=" +
                                            std::to_string(wsid) + "\n[screenKeyType]\nID0=" +
                                            readFile("/proc/self/comm"));
}

}  // namespace

// The reader's first READ on each file number fills its read-ahead block
// while the file has stood still. The writer then replaces record 2 and
// deletes record 3, and only after its CLOSE has returned does the reader go
// on: every later READ gives the records as they now stand, on the
// sequential file number and on the relative one, whose REC=2 agrees.
TEST(SharedReads, AReaderInRecordOrderNeverGetsAReplacedOrDeletedRecord)
{
    TempDir shared, readerHome, writerHome;
    std::string configuration = "DRIVE D:," + shared.path() + ",x,\\\n"
                                "QKSERVER D:\\\n";
    writeFile(readerHome.file("cfg.sys"), configuration);
    writeFile(writerHome.file("cfg.sys"), configuration);
    borrowWorkstation(readerHome, 4);
    borrowWorkstation(writerHome, 9);
    ProcessResult made = runZvcombined({"-" + writerHome.file("cfg.sys")}, writerHome.path(),
                                       "10 OPEN #1: \"NAME=D:\\shared.int,RECL=8,REPLACE\", INTERNAL, OUTPUT\n"
                                       "20 FOR I=1 TO 5: WRITE #1,USING 30: \"R\"&STR$(I): NEXT I\n"
                                       "30 FORM C 8\n"
                                       "40 CLOSE #1:\n"
                                       "RUN\n"
                                       "SYSTEM 0\n");
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    // The file stands still for longer than the coarsest time stamp of a
    // file system, so that the reader's blocks hold every record.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string readerInput = "10 DIM A$*8\n"
                                    "20 OPEN #1: \"NAME=D:\\shared.int,SHR\", INTERNAL, INPUT, SEQUENTIAL\n"
                                    "30 OPEN #2: \"NAME=D:\\shared.int,SHR\", INTERNAL, INPUT, RELATIVE\n"
                                    "40 FORM C 8\n"
                                    "50 READ #1,USING 40: A$\n"
                                    "60 READ #2,USING 40: A$\n"
                                    "70 OPEN #3: \"NAME=D:\\ready.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                    "80 CLOSE #3:\n"
                                    "90 IF EXISTS(\"D:\\go.txt\") THEN GOTO 110\n"
                                    "100 LET X=SLEEP(0.02): GOTO 90\n"
                                    "110 OPEN #4: \"NAME=D:\\seen.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                    "120 READ #1,USING 40: A$ EOF 150\n"
                                    "130 PRINT #4: \"S \"&A$\n"
                                    "140 GOTO 120\n"
                                    "150 READ #2,USING 40: A$\n"
                                    "160 PRINT #4: \"R \"&A$\n"
                                    "170 READ #2,USING 40,REC=2: A$\n"
                                    "180 PRINT #4: \"K \"&A$\n"
                                    "190 READ #2,USING 40: A$\n"
                                    "200 PRINT #4: \"R \"&A$\n"
                                    "210 CLOSE #4:\n"
                                    "RUN\n"
                                    "SYSTEM 0\n";
    std::atomic<bool> readerDone{false};
    ProcessResult reader;
    std::thread readerThread([&] {
        reader = runZvcombined({"-@reader", "-" + readerHome.file("cfg.sys")}, readerHome.path(), readerInput, 300);
        readerDone = true;
    });
    while (!readerDone && !fileExists(shared.file("ready.txt")))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ProcessResult writer;
    if (!readerDone)
        writer = runZvcombined({"-@writer", "-" + writerHome.file("cfg.sys")}, writerHome.path(),
                               "10 DIM A$*8\n"
                               "20 OPEN #1: \"NAME=D:\\shared.int,SHR\", INTERNAL, OUTIN, RELATIVE\n"
                               "30 FORM C 8\n"
                               "40 READ #1,USING 30,REC=2: A$\n"
                               "50 REWRITE #1,USING 30: \"NEW2\"\n"
                               "60 READ #1,USING 30,REC=3: A$\n"
                               "70 DELETE #1:\n"
                               "80 CLOSE #1:\n"
                               "RUN\n"
                               "SYSTEM 0\n");
    writeFile(shared.file("go.txt"), "go\n");
    readerThread.join();
    ASSERT_FALSE(writer.timedOut);
    EXPECT_EQ(writer.exitCode, 0) << writer.standardError;
    ASSERT_FALSE(reader.timedOut);
    EXPECT_EQ(reader.exitCode, 0) << reader.standardError;
    EXPECT_EQ(readFile(shared.file("seen.txt")), "S NEW2\r\nS R4\r\nS R5\r\nR NEW2\r\nK NEW2\r\nR R4\r\n");
}
