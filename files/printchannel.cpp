// printchannel.cpp - the printer channel: print modes, spool files, the
// spool command and the print job's output at CLOSE.
#include "files/printchannel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "core/zvshell.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/printjob.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

PrinterChannelHooks printerChannelHooks;
int32_t lastTraySelected = 0;
int32_t lastMediaSelected = 0;

// The longest spool command that runs.
#define SPOOL_COMMAND_LIMIT 200
// FILE status of a unit whose printer selection was cancelled.
#define PRINT_STATUS_CANCELED 30

namespace {

int lastError(int fallback)
{
    int error = fileOsGetError();
    return error ? error : fallback;
}

// The print mode a device name asks for: 0, or 6270 for PREVIEW: while
// OPTION 31 sends WIN: units to pass-through printing.
int printModeOf(const char* device, int* mode)
{
    bool spooling = spoolCommand && *spoolCommand;
    bool winDirect = printerChannelHooks.winDirectPrinting && printerChannelHooks.winDirectPrinting();
    if (comparePrefix(device, "PRN:") && spooling)
        *mode = PRINT_MODE_SPOOL;
    else if (comparePrefix(device, "PREVIEW:")) {
        if (winDirect)
            return ERR_PRINTER_SETTINGS;
        *mode = PRINT_MODE_PREVIEW;
    } else if (comparePrefix(device, "WIN:") && !winDirect)
        *mode = PRINT_MODE_NATIVE;
    else
        *mode = PRINT_MODE_PASSTHROUGH;
    return 0;
}

// The spool file: "qkspl<wsid>" under [SPOOLPATH], with the first free
// suffix ".0" to ".99"; created new. Its name goes into name.
int createSpoolFile(char* name, int* handle)
{
    const char* folder = printerChannelHooks.spoolPath ? printerChannelHooks.spoolPath() : nullptr;
    // The folder as every configured folder is read: one of the system takes
    // "/" before the file, one of the language "\", whether or not it ends
    // with its separator.
    std::string file = "qkspl" + std::to_string(currentWsid());
    char base[FCB_NAME_SIZE], work[FCB_NAME_SIZE];
    if (configuredFolderFile(folder && *folder ? folder : ".", file.c_str(), base, sizeof base) != 0 ||
        expandFileName(base, name, work, FCB_NAME_SIZE - 4) != 0)
        return lastError(ERR_NAME_TOO_LONG);
    if (int error = uniqueNumberedName(name))
        return error;
    char path[FCB_NAME_SIZE];
    if (qkNameToOsName(name, path, sizeof path) != 0)
        return lastError(ERR_FILE_NOT_FOUND);
    int opened = fileOsOpen(path, OS_ACCESS_WRITE, OFW_NEW);
    if (opened < 0)
        return lastError(ERR_FILE_NOT_FOUND);
    *handle = opened;
    return 0;
}

// Replaces each placeholder of the list found in text, in one pass: a
// value is never searched again. Quoted for the command interpreter when
// quote is set.
std::string substituteOnce(const std::string& text, const SpoolSubstitution* list, int count, bool quote)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (int i = 0; i < count && !replaced; i++) {
            size_t length = strlen(list[i].placeholder);
            if (text.compare(at, length, list[i].placeholder) == 0) {
                out += quote ? shellQuoted(list[i].value) : std::string(list[i].value);
                at += length;
                replaced = true;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

}  // namespace

int comparePrefix(const char* text, const char* prefix)
{
    size_t length = strlen(prefix);
    return strncasecmp(text, prefix, length) == 0 ? static_cast<int>(length) : 0;
}

bool spoolFileName(const ufcb* unit, char* buffer, int size)
{
    if (!unit || !unit->uffcb || !unit->uffcb->printerName || unit->ufprintMode == 0)
        return false;
    return qkNameToOsName(unit->uffcb->fileName, buffer, size) == 0;
}

int applySpoolSubstitutions(const char* command, const SpoolSubstitution* list, int count, int limit,
                            SpoolCommand* result)
{
    logMessage(9, "Initial spoolcmd string %s", command);
    *result = SpoolCommand();
    bool substitute = command[0] != '~';
    const char* rest = substitute ? command : command + 1;
    // The switches at the front belong to the configured command: no
    // substituted value can turn them on.
    if (*rest == '@') {
        rest++;
        while (*rest == ' ')
            rest++;
    }
    if ((rest[0] == '-') && (rest[1] == 'W' || rest[1] == 'w') && rest[2] == ' ') {
        result->direct = true;
        rest += 3;
    }
    if ((rest[0] == '-') && (rest[1] == 'C' || rest[1] == 'c') && rest[2] == ' ') {
        result->noWait = true;
        rest += 3;
    }
    std::string line;
    if (result->direct) {
        std::vector<char> buffer(strlen(rest) + 2);
        std::vector<char*> words(strlen(rest) / 2 + 2);
        int found = splitCommandWords(rest, words.data(), static_cast<int>(words.size()), buffer.data(),
                                      static_cast<int>(buffer.size()));
        char* out = result->words;
        for (int i = 0; i < found; i++) {
            std::string word = substitute ? substituteOnce(words[i], list, count, false) : std::string(words[i]);
            if (out + word.size() + 1 > result->words + sizeof result->words)
                return ERR_SPOOL_COMMAND;
            memcpy(out, word.c_str(), word.size() + 1);
            out += word.size() + 1;
            line += (i ? " " : "") + word;
        }
        result->wordCount = found > 0 ? found : 0;
    } else {
        line = substitute ? substituteOnce(rest, list, count, true) : std::string(rest);
    }
    if (line.size() > static_cast<size_t>(limit) || line.size() >= sizeof result->line)
        return ERR_SPOOL_COMMAND;
    copyTextBounded(result->line, line.c_str(), sizeof result->line);
    if (substitute)
        logMessage(9, "Final spoolcmd string %s", result->line);
    return 0;
}

// Runs the configured spool command on the spool file (its system name).
static int runSpoolCommand(ufcb* unit, const char* spoolFile)
{
    fcb* file = unit->uffcb;
    const char* display = file->printerName ? file->printerName : "";
    const char* afterDevice = strlen(display) >= 4 ? display + 4 : "";
    const char* slash = strchr(afterDevice, '/');
    std::string queue = slash ? std::string(afterDevice, static_cast<size_t>(slash - afterDevice)) : afterDevice;
    if (queue.empty())
        queue.push_back(' ');
    std::string printer = slash ? slash + 1 : "";
    std::string copies = std::to_string(unit->ufcopies);
    std::string spool;
    if (optionSet[49]) {
        const char* base = spoolFile;
        for (const char* c = spoolFile; *c; c++)
            if (*c == '\\' || *c == '/')
                base = c + 1;
        spool = base;
    } else {
        char full[FCB_NAME_SIZE];
        if (fileOsFullPath(spoolFile, full, sizeof full) != 0)
            return lastError(ERR_NAME_TOO_LONG);
        spool = full;
    }
    const char* programName = qkNameHooks.currentProgramName ? qkNameHooks.currentProgramName() : nullptr;
    std::string program = " ";
    if (programName) {
        const char* separator = nullptr;
        for (const char* c = programName; *c; c++)
            if (*c == '\\' || *c == '/')
                separator = c;
        if (separator)
            program = separator + 1;
    }
    std::string wsid = std::to_string(currentWsid());
    const SpoolSubstitution list[] = {
        {"[NAME=]", display},         {"[QUEUE]", queue.c_str()},   {"[PRINTER]", printer.c_str()},
        {"[COPIES]", copies.c_str()}, {"[SPOOLFILE]", spool.c_str()}, {"[PROGRAM]", program.c_str()},
        {"[WSID]", wsid.c_str()},
    };
    SpoolCommand command;
    if (int error = applySpoolSubstitutions(spoolCommand, list, 7, SPOOL_COMMAND_LIMIT, &command))
        return error;
    int flags = SYSCMD_MINIMIZED | (command.noWait ? SYSCMD_NO_WAIT : 0);
    if (!command.direct)
        return runSystemCommand(command.line, flags);
    std::vector<std::string> words;
    for (const char* word = command.words; static_cast<int>(words.size()) < command.wordCount;
         word += strlen(word) + 1)
        words.emplace_back(word);
    return runSystemCommandWords(words, flags | SYSCMD_NO_SHELL);
}

// Hands the closed spool file to the spool command, which takes it over.
static int spoolPrinterFile(ufcb* unit)
{
    fcb* file = unit->uffcb;
    char path[FCB_NAME_SIZE];
    if (qkNameToOsName(file->fileName, path, sizeof path) != 0)
        return lastError(ERR_FILE_NOT_FOUND);
    if (!spoolCommand || !*spoolCommand) {
        logMessage(0, "The spool command was removed after the printer was opened: the spool file %s is kept.",
                   file->fileName);
        return ERR_SPOOL_COMMAND;
    }
    return runSpoolCommand(unit, path);
}

int openPrinterChannel(ufcb* unit, int* handle)
{
    ZV_ASSERT(unit && unit->uffcb);
    fcb* file = unit->uffcb;
    char device[FCB_NAME_SIZE];
    copyTextBounded(device, file->fileName, sizeof device);
    const char* colon = strchr(device, ':');
    if (colon && !colon[1]) {
        if (strlen(device) + 3 >= sizeof device)
            return ERR_NAME_TOO_LONG;
        strcat(device, "/10");
    }
    if (strlen(device) >= PRINTER_NAME_LIMIT)
        return ERR_NAME_TOO_LONG;

    char documentName[PRINTER_NAME_LIMIT + 1] = {};
    if (printerChannelHooks.documentName) {
        int32_t length = printerChannelHooks.documentName(documentName, sizeof documentName);
        if (length == -1)
            return ERR_NAME_TOO_LONG;
        if (length < 0)
            documentName[0] = 0;
    }
    int mode = 0;
    if (int error = printModeOf(device, &mode))
        return error;
    if (unit->ufcopies < 1)
        unit->ufcopies = 1;

    std::string display = device;
    // Choosing the printer may end the process (its dialog refused in
    // unattended mode): the job is held until the unit takes it.
    Held<PrintJob> job;
    if (mode != PRINT_MODE_SPOOL) {
        job.reset(createPrintJob(mode, unit->ufcopies, documentName));
        if (!job.get())
            return mode == PRINT_MODE_PASSTHROUGH ? ERR_OUT_OF_MEMORY : ERR_PRINTER_SETTINGS;
        if (int error = job->selectPrinter(device))
            return error;
        lastTraySelected = job->getTray();
        lastMediaSelected = job->getMedia();
        const char* slash = strchr(device, '/');
        display = slash ? std::string(device, static_cast<size_t>(slash - device) + 1) : std::string(device) + "/";
        display += job->displayName;
        if (job->cancelled) {
            display = "CANCELED";
            unit->ufstatus = PRINT_STATUS_CANCELED;
        }
    }
    char* displayCopy = ZV_STRDUP(display.c_str());
    if (!displayCopy)
        return ERR_OUT_OF_MEMORY;
    ZV_FREE(file->printerName);
    file->printerName = displayCopy;

    if (printerChannelHooks.attachPrinterType) {
        if (int error = printerChannelHooks.attachPrinterType(unit, device, job.get() ? job->displayName : ""))
            return error;
    }
    char spool[FCB_NAME_SIZE];
    if (int error = createSpoolFile(spool, handle))
        return error;
    copyTextBounded(file->fileName, spool, sizeof file->fileName);
    unit->ufprintMode = mode;
    unit->ufprintJob = job.release();
    return 0;
}

int closePrinterChannel(ufcb* unit, int discard)
{
    ZV_ASSERT(unit && unit->uffcb);
    fcb* file = unit->uffcb;
    int handle = file->handle;
    PrintJob* job = unit->ufprintJob;
    unit->ufprintJob = nullptr;
    file->handle = 0;
    int64_t length = fileOsLength(handle);
    if (length < 0 || fileOsRewind(handle) < 0) {
        int error = lastError(ERR_BAD_HANDLE);
        fileOsClose(handle);
        ZV_DELETE(job);
        return error;
    }
    if (unit->ufprintMode == PRINT_MODE_SPOOL || !job) {
        if (fileOsClose(handle) != 0)
            return lastError(ERR_BAD_HANDLE);
        if (discard || length == 0)
            return qkDelete(file->fileName) == 0 ? 0 : lastError(ERR_FILE_NOT_FOUND);
        return spoolPrinterFile(unit);
    }
    int error = job->printFile(handle, discard || length == 0);
    ZV_DELETE(job);
    if (error) {
        fileOsClose(handle);
        logMessage(0, "Printing on %s failed with error %d: the spool file %s is kept.",
                   file->printerName ? file->printerName : "", error, file->fileName);
        return error;
    }
    if (fileOsClose(handle) != 0)
        return lastError(ERR_BAD_HANDLE);
    return qkDelete(file->fileName) == 0 ? 0 : lastError(ERR_FILE_NOT_FOUND);
}
