// qkos.cpp - the file-system commands: COPY of one file to another.
#include "files/qkos.h"

#include <cctype>
#include <cstring>

#include "core/errors.h"
#include "files/fileos.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

namespace {

constexpr int NAME_LIMIT = 511;

// The next blank-separated word; false at the end of the text.
bool nextWord(const char*& p, char* out, int size)
{
    while (*p == ' ' || *p == '\t')
        p++;
    if (!*p)
        return false;
    int n = 0;
    while (*p && *p != ' ' && *p != '\t') {
        if (n < size - 1)
            out[n++] = *p;
        p++;
    }
    out[n] = 0;
    return true;
}

int copyCommand(const char* text, char* first)
{
    char source[NAME_LIMIT + 1] = {}, target[NAME_LIMIT + 1] = {}, word[NAME_LIMIT + 1];
    const char* p = text;
    while (nextWord(p, word, sizeof word)) {
        if (word[0] == '-') {
            for (const char* c = word + 1; *c; c++)
                if (!isalpha(static_cast<unsigned char>(*c)) && !isdigit(static_cast<unsigned char>(*c)))
                    return ERR_BAD_STATEMENT_FORM;
            continue;
        }
        if (!source[0])
            strcpy(source, word);
        else if (!target[0])
            strcpy(target, word);
        else
            return ERR_BAD_STATEMENT_FORM;
    }
    strcpy(first, source);
    if (!source[0] || !target[0])
        return ERR_BAD_STATEMENT_FORM;
    char from[FILEOS_MAX_PATH], to[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    if (expandFileName(source, from, work, sizeof from) != 0 || expandFileName(target, to, work, sizeof to) != 0) {
        int error = fileOsGetError();
        return error ? error : ERR_FILE_NOT_FOUND;
    }
    if (qkshareCopyFile(from, to, 1, 0, 0) != 0) {
        int error = fileOsGetError();
        return error ? error : ERR_FILE_NOT_FOUND;
    }
    return 0;
}

} // namespace

int fileSystemCommand(int code, const char* text)
{
    char first[NAME_LIMIT + 1] = {};
    int error = code == FSCMD_COPY ? copyCommand(text ? text : "", first) : ERR_UNKNOWN_FILE_COMMAND;
    if (error) {
        setLastErrorFileName(first);
        if (error == ERR_RECORD_LOCKED || error == ERR_FILE_IN_USE)
            setLastLockedFileName(first);
    }
    return error;
}
