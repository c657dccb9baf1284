// zvworkstation - plays one workstation against a server file: takes a
// workstation id as start-up does, then obeys commands from standard input.
//
//   zvworkstation FOLDER ID INCREMENT SESSION [LOGIN [OPTION33 [SECONDS [MAXUSERS]]]]
//
// FOLDER holds qkserver.dat (it is drive S: of the runtime); ID < 0 asks for
// id 1; OPTION33 is the locking position 1 to 4 (default 2); SECONDS is the
// wait for the in-process byte (default 3, as at start-up); MAXUSERS the
// users the server file admits (default 1000, as OPTION 9). After the
// assignment it writes
//   ASSIGN <result> <id> <users> <region>
// followed by the message, if any, on one line with "\n" written as "|",
// and on success writes LOGIN as the id's user record. Then each line of
// standard input is a command, answered by one line:
//   release   releaseWSID, answers "RELEASED <result>"
//   assign    assignWSID again, answers as above
//   exit      ends the process without releasing (answers nothing)
// At the end of standard input the process ends without releasing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/entry.h"
#include "core/config.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/server.h"

namespace {

int id, increment, session, lockSeconds = 3, maxUsers = 1000;

void report(int result, int assigned, int users, const char* message)
{
    std::string text = message;
    for (char& c : text)
        if (c == '\n')
            c = '|';
    printf("ASSIGN %d %d %d %d\n%s\n", result, assigned, users, g_lockOffset, text.c_str());
    fflush(stdout);
}

void assign(const char* login)
{
    char message[WSID_MESSAGE_SIZE];
    int assigned = -1, users = 0;
    int result = assignWSID(message, id, session, maxUsers, lockSeconds, &assigned, &users, increment);
    if (result == 0) {
        char record[USER_RECORD_SIZE] = {};
        snprintf(record, sizeof record, "%s", login);
        qkWriteUserRecord(assigned, record);
    }
    report(result, assigned, users, message);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: zvworkstation FOLDER ID INCREMENT SESSION [LOGIN [OPTION33 [SECONDS [MAXUSERS]]]]\n");
        return 2;
    }
    installRuntimeHooks();
    char folder[512];
    snprintf(folder, sizeof folder, "%s", argv[1]);
    // As start-up leaves the drive table without a DRIVE statement, plus S:.
    if (chdir(folder) != 0 || applyDefaultDrive() != 0 || defineDrive('S' - 'A', folder) != 0)
        return 2;
    qkServerPath = ZV_STRDUP("S:\\");
    id = atoi(argv[2]);
    increment = atoi(argv[3]);
    session = atoi(argv[4]);
    const char* login = argc > 5 ? argv[5] : "tester";
    if (argc > 6 && setLockSpaceOption(atoi(argv[6])) != 0)
        return 2;
    if (argc > 7)
        lockSeconds = atoi(argv[7]);
    if (argc > 8)
        maxUsers = atoi(argv[8]);
    assign(login);
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        if (strncmp(line, "release", 7) == 0) {
            printf("RELEASED %d\n", releaseWSID());
            fflush(stdout);
        } else if (strncmp(line, "assign", 6) == 0) {
            assign(login);
        } else if (strncmp(line, "exit", 4) == 0) {
            break;
        }
    }
    _exit(0);
}
