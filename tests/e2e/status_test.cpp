// STATUS in the real zvcombined: the configuration listing of a
// configuration file written to a file, compared byte for byte, the whole
// listing's lines ending in carriage return and line feed, and the users of
// a file that a second zvcombined holds open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/testsupport.h"

namespace {

// The statements, the initial command among them (EXECUTE), so that the
// listing shows both of its lines.
const char* const configuration =
           "3D_FIELDS UNDR_ON\n"
           "APPLICATION_NAME Ledger\n"
           "BASEYEAR 1950\n"
           "BREAK 20, 3\n"
           "CHAINDFLT O\n"
           "COLLATE ALTERNATE\n"
           "CONSOLE ON\n"
           "CURSOR 0B0C\n"
           "DATAHILITE OFF\n"
           "DECIMAL REQUIRED\n"
           "DIMONLY ON\n"
           "EDITOR vi NOWAIT REMOVE\n"
           "FIELDBREAK MIN_SPACES 3, UNDERSCORE OFF\n"
           "FILENAMES UPPER_CASE\n"
           "FORCE VISIBILITY ON\n"
           "GRAPHIC_LINEDRAW SUNKEN\n"
           "HELPDFLT main.qkh,intro\n"
           "INSERT MIN_LENGTH 4\n"
           "LOGIN_NAME clerk\n"
           "MAX_SORT_MEMORY 16 MB\n"
           "MAXRECALL 100\n"
           "OPTION 5\n"
           "OPTION 13 40\n"
           "OPTION 22\n"
           "OPTION 24\n"
           "OPTION 26\n"
           "OPTION 37\n"
           "OPTION 99\n"
           "PAGEOFLOW 58\n"
           "PICTURE CACHE_ON\n"
           "PRINTSCREEN APPEND NEWPAGE\n"
           "RD 4\n"
           "S/23-DRIVES CD\n"
           "S/36-MODE ON\n"
           "SHELL LIMIT 60\n"
           "SHELL DEFAULT SERVER\n"
           "STATUSLINE ROWCOL ON\n"
           "STYLE KEYWORDS MIXED LABELS LOWER COMMENTS UPPER INDENT 3 40\n"
           "TYPEAHEAD OFF\n"
           "USERLEVEL 2\n"
           "WSID 12+2\n"
           "WSID=SESSION\n"
           "PXLPATH C:\\PIX\n"
           "SPOOLCMD lpr -P[PRINTER]\n"
           "STATUSLINE OFF Quiet please\n"
           "EXECUTE \"STATUS CONFIG >cfg.txt\"\n";

// Every line from the first statement's on.
const char* const expectedConfig =
        "3D_FIELDS YES, 3D_FIELDS UNDR_YES\n"
        "APPLICATION_NAME Ledger\n"
        "BASEYEAR 1950\n"
        "BREAK 20, 3\n"
        "CHAINDFLT O - Look for object files first.\n"
        "COLLATE ALTERNATE\n"
        "CONSOLE ON\n"
        "CURSOR 0B0C\n"
        "DATAHILITE OFF\n"
        "DECIMAL REQUIRED\n"
        "DIMONLY is ON\n"
        "EDITOR vi, NOWAIT, REMOVE\n"
        "EXECUTE status config >cfg.txt\n"
        "EXECUTE came from zvconfig.sys\n"
        "FIELDBREAK MIN_SPACES 3, UNDERSCORE OFF\n"
        "FIELDHELP N= FOREGROUND=windows-default BACKGROUND=windows-default\n"
        "FIELDHELP BORDER= FOREGROUND=windows-default BACKGROUND=windows-default\n"
        "FIELDHELP border \xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3, border shadow is OFF\n"
        "FILENAMES UPPER_CASE\n"
        "FORCE VISIBILITY ON\n"
        "GRAPHIC_LINEDRAW SUNKEN\n"
        "GUI ON\n"
        "GUI VAVA - use VAVA as console is OFF.\n"
        "GUI SUPPRESS - ignore VAVA syntax is OFF.\n"
        "HELPDFLT is MAIN.QKH,INTRO\n"
        "INSERT MIN_LENGTH 4\n"
        "LOGGING is off\n"
        "LOGIN_NAME clerk\n"
        "MAX_SORT_MEMORY 16 MB\n"
        "MAXRECALL 100\n"
        "PXLPATH c:\\pix\n"
        "The following option descriptions are for the ON state.\n"
        "OPTION 1 is OFF - FORM statement default count\n"
        "OPTION 2 is OFF - process keyboard values in control character range\n"
        "OPTION 4 is OFF - display output records to recl when EOL=NONE\n"
        "OPTION 5 is ON - default to ISAM indexes\n"
        "OPTION 7 is OFF - use old syntax checking for IF statements\n"
        "OPTION 11 is OFF - don't clear unreferenced variables\n"
        "OPTION 13 is 40 - terminal scan milliseconds\n"
        "OPTION 14 is OFF - allow duplicate locks on the same record\n"
        "OPTION 15 is OFF - suppress indentation of comment continuation\n"
        "OPTION 16 is OFF - don't display program name during load\n"
        "OPTION 17 is OFF - display 4000 error messages in status line\n"
        "OPTION 18 is OFF - don't use century unless it is specified in date format\n"
        "OPTION 19 is OFF - SCO year 2000 fix - only needed for older SCO versions\n"
        "OPTION 21 is OFF - make DATE$(0) yield 12/31/1899\n"
        "OPTION 22 is ON - use BTREE2 as the default BTREE type\n"
        "OPTION 23 is OFF - prevent data conversion errors from moving file position\n"
        "OPTION 24 is ON - disable X attribute during select\n"
        "OPTION 25 is OFF - make FILE$(0) be CON: if in windows\n"
        "OPTION 26 is ON - suppress creation of .BAK files\n"
        "OPTION 27 is OFF - ignore invalid year 2000 key data (error 4120)\n"
        "OPTION 28 is OFF - force all CONFIG PRINTER statements to specify a printer\n"
        "OPTION 29 is OFF - save programs as .QK files\n"
        "OPTION 30 is OFF - server side printing for client-server\n"
        "OPTION 31 is OFF - treat WIN:/ as direct printing\n"
        "OPTION 32 is OFF - prevent printing error 6245 unsupported escape sequence\n"
        "OPTION 33 is 31 - locking position for large file support\n"
        "OPTION 34 is OFF - Ctrl-P uses default printer not printer select\n"
        "OPTION 35 is OFF - Client-Server kill server process if keep-alive fails\n"
        "OPTION 36 is OFF - enable cursor during INPUT SELECT\n"
        "OPTION 37 is ON - right arrow generates down arrow FKEY\n"
        "OPTION 38 is OFF - reduced error checking for fields specifications\n"
        "OPTION 39 is OFF - suppress colon right alignment for labels\n"
        "OPTION 40 is OFF - change default hot field type from hot text to buttons\n"
        "OPTION 41 is OFF - ignore GUI CONTROLS when GUIMODE is off\n"
        "OPTION 42 is OFF - don't map drives when UNC paths are used for shell calls\n"
        "OPTION 43 is OFF - INPUT SELECT changes fields before returning control\n"
        "OPTION 44 is OFF - treat mouse wheel movements as up/down arrow keys\n"
        "OPTION 45 is OFF - allow old style 'window on a field' syntax.\n"
        "OPTION 46 is OFF - treat numpad +,- as +,- instead of field plus\n"
        "OPTION 47 is OFF - allow OPEN statements to use PRINTER=\n"
        "OPTION 48 is OFF - make ENTER key set FKEY to 0 even with an FKEY specification\n"
        "OPTION 49 is OFF - use relative path for spool file\n"
        "OPTION 50 is OFF - suppress theme usage for text controls\n"
        "OPTION 51 is OFF - recover deleted records for all files\n"
        "OPTION 52 is OFF - allow floating second click\n"
        "OPTION 53 is OFF - allow mouse positioning inside a field\n"
        "OPTION 54 is OFF - exit at command prompt\n"
        "OPTION 55 is OFF - make NWP align fixed width characters individually\n"
        "OPTIONS 98 and 99 check for NULL records is ON\n"
        "PAGEOFLOW 58\n"
        "PICTURE CACHE_ON\n"
        "PRINTDIR IS NOT SPECIFIED\n"
        "PRINTSCREEN NEWPAGE\n"
        "RD 4\n"
        "S23DRIVES CDCCCCCCC\n"
        "S36MODE is ON\n"
        "SCREEN OPENDFLT NOT SPECIFIED\n"
        "SCREEN N FOREGROUND=windows-default BACKGROUND=windows-default\n"
        "SCREEN U FOREGROUND=windows-default BACKGROUND=windows-default\n"
        "SCREEN H FOREGROUND=windows-default BACKGROUND=windows-default\n"
        "SCREEN R FOREGROUND=windows-hilite BACKGROUND=windows-hilite\n"
        "SCREEN B FOREGROUND=windows-default BACKGROUND=windows-default\n"
        "SCREEN I FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SCREEN C FOREGROUND=windows-default BACKGROUND=windows-default\n"
        "SCREEN S FOREGROUND=windows-default BACKGROUND=windows-default\n"
        "SHELL DEFAULT SERVER\n"
        "SHELL LIMIT 60\n"
        "SPOOLCMD lpr -P[PRINTER]\n"
        "STATUSLINE ROWCOL ON\n"
        "STATUSLINE OFF WITH MESSAGE\n"
        "STYLE INDENT 3, 40\n"
        "STYLE COMMENT UPPER, LABELS LOWER, KEYWORDS MIXED, EXPRESSIONS CLEAR\n"
        "TYPEAHEAD OFF\n"
        "USERLEVEL 2\n"
        "WSID requested 12 by zvconfig.sys with increment 2.\n"
        "WSID assigned  12\n"
        "WSID=SESSION is ON\n"
        "WSID=UNIQUE is OFF\n";

std::string withoutCarriageReturns(const std::string& bytes, bool* bareLineFeed)
{
    std::string text;
    *bareLineFeed = false;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            *bareLineFeed = true;
        text += bytes[i];
    }
    return text;
}

}  // namespace

TEST(StatusListing, ConfigOfAConfigurationFileByteForByte)
{
    TempDir dir;
    writeFile(dir.file("cfg.sys"), configuration);
    // A lone start, so that the WSID statement decides the request (another
    // live session of the user would lend its id); the start-up dialog then
    // waits its 20 seconds. The login name comes from the command line: one
    // known before the configuration is read overrides LOGIN_NAME.
    markUsedToday(dir.path());
    ProcessResult r =
        runProcess({zvcombinedPath(), "-@clerk", "-" + dir.file("cfg.sys")}, dir.path(), "SYSTEM 0\n", 120, {"ZV_STDIN=1"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    // FILENAMES UPPER_CASE names the listing file in capitals.
    std::string bytes = readFile(dir.file("CFG.TXT"));
    bool bare = true;
    std::string text = withoutCarriageReturns(bytes, &bare);
    EXPECT_FALSE(bare);
    size_t start = text.find("3D_FIELDS ");
    ASSERT_NE(start, std::string::npos) << text;
    EXPECT_EQ(text.substr(start), expectedConfig);
    // Before it only the header and the program list.
    EXPECT_EQ(text.substr(0, 7), "\n\nWSID=") << text;
    EXPECT_NE(text.find("\n\nProgram ID "), std::string::npos) << text;
    EXPECT_NE(text.find("MAIN      NOT LOADED RUN      0 LINKS\n"), std::string::npos) << text;
}

TEST(StatusListing, AllToAFileNeverPausesAndEndsEveryLineWithCrLf)
{
    TempDir dir;
    ProcessResult r = runZvcombined({}, dir.path(), "STATUS -P ALL >all.txt\nSTATUS MEMORY >>all.txt\nSYSTEM 4\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 4) << r.standardError;
    bool bare = true;
    std::string text = withoutCarriageReturns(readFile(dir.file("all.txt")), &bare);
    EXPECT_FALSE(bare);
    for (const char* part : {"\nResource ", "OPTION 55 is OFF", "ENV$(\"SERVER_PLATFORM\") is ", "No Files Are Open",
                             "Number of I/O retries: 0\n", "\nAvailable Memory ", "   Used For Code ",
                             "   Used For Data "})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(readFile(dir.file("zv-electric-fence-leaks.txt")), "0 blocks never freed\n");
}

TEST(StatusListing, LocksNameTheWorkstationLoginAndSessionOfAnotherRuntime)
{
    TempDir shared, holderHome, askerHome;
    // Both runtimes reach the data file and the server file through D:, so
    // that they register in one server file.
    std::string drives = "DRIVE D:," + shared.path() + ",x,\\\n"
                         "QKSERVER D:\\\n";
    writeFile(holderHome.file("cfg.sys"), drives);
    writeFile(askerHome.file("cfg.sys"), drives);
    // The holder's session store names this test process as a live session
    // of workstation 37 in the first slot: the holder borrows id 37 and takes
    // session 2, and shows no start-up dialog.
    writeFile(holderHome.file(".zvsessions"), "[screenKey]\nID0=" + std::to_string(getpid()) +
                                                  "\n[wsidKey]\nID0=37\n[screenKeyType]\nID0=" +
                                                  readFile("/proc/self/comm"));
    // It opens the file for shared update, reads record 3 with its lock, says
    // so, and waits for the word to end.
    const std::string holderInput = "10 DIM A$*20\n"
                                    "20 OPEN #1: \"NAME=D:\\shared.int,RECL=20,REPLACE,SHR\", INTERNAL, OUTIN, RELATIVE\n"
                                    "30 FOR I=1 TO 5: WRITE #1,USING 40: \"R\"&STR$(I): NEXT I\n"
                                    "40 FORM C 20\n"
                                    "50 READ #1,USING 40,REC=3,RESERVE: A$\n"
                                    "60 OPEN #2: \"NAME=D:\\ready.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                    "70 PRINT #2: A$\n"
                                    "80 CLOSE #2:\n"
                                    "90 IF EXISTS(\"D:\\go.txt\") THEN GOTO 110\n"
                                    "100 LET X=SLEEP(0.02): GOTO 90\n"
                                    "110 CLOSE #1:\n"
                                    "RUN\n"
                                    "SYSTEM 0\n";
    std::atomic<bool> holderDone{false};
    ProcessResult holder;
    std::thread holderThread([&] {
        holder = runZvcombined({"-@clerk", "-" + holderHome.file("cfg.sys")}, holderHome.path(), holderInput, 300);
        holderDone = true;
    });
    while (!holderDone && !fileExists(shared.file("ready.txt")))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The asker lists the file's users by name; then its own read of
    // the locked record fails with 61, and STATUS LOCKS alone, run by the
    // program while it holds the file open, lists the users of the file of
    // that 61, the asker now among them.
    ProcessResult asker;
    if (!holderDone)
        asker = runZvcombined({"-@auditor", "-" + askerHome.file("cfg.sys")}, askerHome.path(),
                              "STATUS LOCKS D:\\shared.int >locks.txt\n"
                              "10 DIM A$*20\n"
                              "20 OPEN #1: \"NAME=D:\\shared.int,SHR,WAIT=1\", INTERNAL, OUTIN, RELATIVE\n"
                              "30 ON ERROR GOTO 70\n"
                              "40 READ #1,USING 50,REC=3: A$\n"
                              "50 FORM C 20\n"
                              "60 STOP\n"
                              "70 EXECUTE \"STATUS LOCKS >locked.txt\"\n"
                              "RUN\n"
                              "SYSTEM 0\n");
    writeFile(shared.file("go.txt"), "go\n");
    holderThread.join();
    ASSERT_FALSE(holder.timedOut);
    EXPECT_EQ(holder.exitCode, 0) << holder.standardError;
    EXPECT_EQ(readFile(shared.file("ready.txt")), "R3\r\n");
    ASSERT_FALSE(asker.timedOut);
    EXPECT_EQ(asker.exitCode, 0) << asker.standardError;
    bool bare = true;
    std::string text = withoutCarriageReturns(readFile(shared.file("locks.txt")), &bare);
    EXPECT_FALSE(bare);
    // The first DRIVE statement made D: the default drive. The asker
    // (workstation 1) has the file not open yet: the holder is the one user,
    // with the share type of an update open, its id, its session and its
    // login name.
    EXPECT_EQ(text, "\n\nCurrent Users of d:\\shared.int\n\n"
                    "Share/Res WSID Open Ses. Login Name" + std::string(53 - 10, ' ') + "\n"
                    "--------- ---- --------- ----------\n"
                    "OUTSHR      37 .2....... clerk\n");
    std::string afterError = withoutCarriageReturns(readFile(shared.file("locked.txt")), &bare);
    EXPECT_EQ(afterError.substr(0, 14), "\n\nWSID=  1    ") << afterError;
    size_t users = afterError.find("\n\nCurrent Users of ");
    ASSERT_NE(users, std::string::npos) << afterError;
    EXPECT_EQ(afterError.substr(users), "\n\nCurrent Users of d:\\shared.int\n\n"
                          "Share/Res WSID Open Ses. Login Name" + std::string(53 - 10, ' ') + "\n"
                          "--------- ---- --------- ----------\n"
                          "OUTSHR       1 1........ auditor\n"
                          "OUTSHR      37 .2....... clerk\n");
}
