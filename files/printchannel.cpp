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
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "core/zvshell.h"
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
    // Printed text is for the user and the spool command, which runs as the
    // user: nobody else may read it while it waits in the spool folder.
    int opened = fileOsOpen(path, OS_ACCESS_WRITE, OFW_WORK);
    if (opened < 0)
        return lastError(ERR_FILE_NOT_FOUND);
    *handle = opened;
    return 0;
}

// Replaces each placeholder of the list found in text, in one pass: a
// value is never searched again. For a command started directly, each
// word of which is one argument.
std::string substituteOnce(const std::string& text, const SpoolSubstitution* list, int count)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (int i = 0; i < count && !replaced; i++) {
            size_t length = strlen(list[i].placeholder);
            if (text.compare(at, length, list[i].placeholder) == 0) {
                out += list[i].value;
                at += length;
                replaced = true;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

// Where a text stands in a line of the command interpreter, by the quoting
// around it.
enum ShellPlace {
    PLACE_BARE,     // outside quotes
    PLACE_DOUBLE,   // inside "..."
    PLACE_SINGLE,   // inside '...'
    PLACE_NONE,     // escaped, or inside `...`, $(...), ${...}: no reference holds there
};

// Follows the quoting of a command line character by character, far enough
// to tell where a placeholder stands. It knows quotes, the backslash, notes
// and the nested forms `...`, $(...) and ${...}; a placeholder inside a
// nested form or behind a backslash has no place.
class ShellScan {
public:
    ShellPlace place() const
    {
        if (note)
            return PLACE_BARE;
        if (escaped || frames.size() > 1)
            return PLACE_NONE;
        return frames[0].quote == '\'' ? PLACE_SINGLE : frames[0].quote == '"' ? PLACE_DOUBLE : PLACE_BARE;
    }
    // True when the line ended outside every quote and nested form.
    bool balanced() const { return note || (frames.size() == 1 && !frames[0].quote && !escaped); }
    // Steps over the characters that begin at s (two for "$(" and "${"):
    // answers how many.
    size_t step(const char* s, bool wordStart)
    {
        Frame& frame = frames.back();
        if (note)
            return 1;
        if (escaped) {
            escaped = false;
            return 1;
        }
        if (frame.quote == '\'') {
            if (*s == '\'')
                frame.quote = 0;
            return 1;
        }
        if (*s == '\\') {
            escaped = true;
            return 1;
        }
        if (frame.quote == '"') {
            if (*s == '"') {
                frame.quote = 0;
                return 1;
            }
        } else if (*s == '\'' || *s == '"') {
            frame.quote = *s;
            return 1;
        } else if (*s == '#' && wordStart && frames.size() == 1) {
            note = true;
            return 1;
        } else if (frame.close == ')' && (*s == '(' || *s == ')')) {
            if (*s == '(')
                frames.push_back({')', 0});
            else
                frames.pop_back();
            return 1;
        } else if (frame.close == '}' && *s == '}') {
            frames.pop_back();
            return 1;
        }
        if (*s == '`') {
            if (frame.close == '`')
                frames.pop_back();
            else
                frames.push_back({'`', 0});
            return 1;
        }
        if (*s == '$' && (s[1] == '(' || s[1] == '{')) {
            frames.push_back({s[1] == '(' ? ')' : '}', 0});
            return 2;
        }
        return 1;
    }

private:
    struct Frame {
        char close;   // what ends the nested form: 0 for the line itself
        char quote;   // the quote open in it, or 0
    };
    std::vector<Frame> frames{{0, 0}};
    bool escaped = false;
    bool note = false;   // after a "#" that begins a word: the rest is a note
};

// The reference to positional parameter n that yields its value as it is
// where the scan stands.
std::string parameterReference(ShellPlace place, int n)
{
    std::string reference = "${" + std::to_string(n) + "}";
    switch (place) {
    case PLACE_DOUBLE:
        return reference;
    case PLACE_SINGLE:
        return "'\"" + reference + "\"'";
    default:
        return "\"" + reference + "\"";
    }
}

// The line for the command interpreter: each placeholder whose value is no
// number of the runtime's own becomes a reference to a positional
// parameter, which parameters receives; numbers stand in the text. shown
// receives the line as it reads with the values quoted in place, which the
// limits measure. ERR_SPOOL_COMMAND when a placeholder stands where no
// reference holds.
int placeSpoolValues(const char* text, const SpoolSubstitution* list, int count, std::string* line,
                     std::vector<std::string>* parameters, std::string* shown)
{
    ShellScan scan;
    std::vector<int> numberOf(static_cast<size_t>(count), 0);
    bool anyValue = false;
    for (const char* s = text; *s;) {
        int found = -1;
        for (int i = 0; i < count && found < 0; i++)
            if (strncmp(s, list[i].placeholder, strlen(list[i].placeholder)) == 0)
                found = i;
        if (found < 0) {
            bool wordStart = s == text || s[-1] == ' ' || s[-1] == '\t' || s[-1] == ';' || s[-1] == '&' ||
                             s[-1] == '|';
            size_t length = scan.step(s, wordStart);
            line->append(s, length);
            shown->append(s, length);
            s += length;
            continue;
        }
        const SpoolSubstitution& pair = list[found];
        s += strlen(pair.placeholder);
        if (pair.number) {
            *line += pair.value;
            *shown += pair.value;
            continue;
        }
        ShellPlace place = scan.place();
        if (place == PLACE_NONE)
            return ERR_SPOOL_COMMAND;
        anyValue = true;
        int& number = numberOf[static_cast<size_t>(found)];
        if (!number) {
            parameters->push_back(pair.value);
            number = static_cast<int>(parameters->size());
        }
        *line += parameterReference(place, number);
        *shown += shellQuoted(pair.value);
    }
    // A line whose quoting the scan lost track of places no value.
    return anyValue && !scan.balanced() ? ERR_SPOOL_COMMAND : 0;
}

// Takes the switches at the front of a spool command ("@", "-W ", "-C "):
// answers the rest. They belong to the configured command: no
// substituted value can turn them on.
const char* takeSpoolSwitches(const char* command, SpoolCommand* result)
{
    const char* rest = command;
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
    return rest;
}

// The placeholders with the values of a program or its user, and the
// runtime's numbers.
const SpoolSubstitution SPOOL_PLACEHOLDERS[] = {
    {"[NAME=]", ""},      {"[QUEUE]", ""},   {"[PRINTER]", ""}, {"[COPIES]", "1", true},
    {"[SPOOLFILE]", ""}, {"[PROGRAM]", ""}, {"[WSID]", "1", true},
};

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

bool spoolPlaceholdersHold(const char* command)
{
    if (command[0] == '~')
        return true;
    SpoolCommand switches;
    const char* rest = takeSpoolSwitches(command, &switches);
    if (switches.direct)
        return true;
    std::string line, shown;
    std::vector<std::string> parameters;
    int count = static_cast<int>(sizeof SPOOL_PLACEHOLDERS / sizeof SPOOL_PLACEHOLDERS[0]);
    return placeSpoolValues(rest, SPOOL_PLACEHOLDERS, count, &line, &parameters, &shown) == 0;
}

int applySpoolSubstitutions(const char* command, const SpoolSubstitution* list, int count, int limit,
                            SpoolCommand* result)
{
    logMessage(9, "Initial spoolcmd string %s", command);
    *result = SpoolCommand();
    bool substitute = command[0] != '~';
    const char* rest = takeSpoolSwitches(substitute ? command : command + 1, result);
    std::string line, shown;
    if (result->direct) {
        std::vector<char> buffer(strlen(rest) + 2);
        std::vector<char*> words(strlen(rest) / 2 + 2);
        int found = splitCommandWords(rest, words.data(), static_cast<int>(words.size()), buffer.data(),
                                      static_cast<int>(buffer.size()));
        char* out = result->words;
        for (int i = 0; i < found; i++) {
            std::string word = substitute ? substituteOnce(words[i], list, count) : std::string(words[i]);
            if (out + word.size() + 1 > result->words + sizeof result->words)
                return ERR_SPOOL_COMMAND;
            memcpy(out, word.c_str(), word.size() + 1);
            out += word.size() + 1;
            line += (i ? " " : "") + word;
        }
        result->wordCount = found > 0 ? found : 0;
        shown = line;
    } else if (substitute) {
        if (int error = placeSpoolValues(rest, list, count, &line, &result->parameters, &shown)) {
            logMessage(0, "The spool command %s places a value where the command interpreter could read it as "
                          "code: nothing is run.", command);
            return error;
        }
    } else {
        line = shown = rest;
    }
    if (shown.size() > static_cast<size_t>(limit) || line.size() >= sizeof result->line)
        return ERR_SPOOL_COMMAND;
    copyTextBounded(result->line, line.c_str(), sizeof result->line);
    if (substitute) {
        logMessage(9, "Final spoolcmd string %s", result->line);
        for (size_t i = 0; i < result->parameters.size(); i++)
            logMessage(9, "Spool command parameter $%d: %s", static_cast<int>(i + 1), result->parameters[i].c_str());
    }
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
        {"[COPIES]", copies.c_str(), true}, {"[SPOOLFILE]", spool.c_str()}, {"[PROGRAM]", program.c_str()},
        {"[WSID]", wsid.c_str(), true},
    };
    SpoolCommand command;
    if (int error = applySpoolSubstitutions(spoolCommand, list, 7, SPOOL_COMMAND_LIMIT, &command))
        return error;
    // The exit code is asked for only to be logged: the close answers the
    // command's result as the command routine gives it without the flag.
    int flags = SYSCMD_MINIMIZED | SYSCMD_EXIT_CODE_ERROR | (command.noWait ? SYSCMD_NO_WAIT : 0);
    int result;
    if (!command.direct) {
        result = runSystemCommandWithParameters(command.line, command.parameters, flags);
    } else {
        std::vector<std::string> words;
        for (const char* word = command.words; static_cast<int>(words.size()) < command.wordCount;
             word += strlen(word) + 1)
            words.emplace_back(word);
        result = runSystemCommandWords(words, flags | SYSCMD_NO_SHELL);
    }
    if (result != ERR_COMMAND_EXIT_CODE)
        return result;
    int status = osGetSystemErrorCode();
    logMessage(0, "The spool command for %s ended with exit status %d%s: the spool file %s was not printed.",
               display, status,
               status == 127 ? " (the command was not found)" : status == 126 ? " (the command could not run)" : "",
               file->fileName);
    return 0;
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
    int error = runSpoolCommand(unit, path);
    if (error)
        logMessage(0, "Printing on %s failed with error %d: the spool file %s is kept.",
                   file->printerName ? file->printerName : "", error, file->fileName);
    return error;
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
