// profiler.cpp - the profiler: TIMED statement times and SAMPLED call
// stacks written as typed big-endian records into a profile file.
//
// While the sampling thread runs, the record buffer, the program-id list,
// the current position and the flow stack are touched only under
// interpreterMutex.
#include "interp/profiler.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "compiler/pcb.h"
#include "compiler/work.h"
#include "core/byteorder.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/threads.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "interp/run.h"

int profilerMode = PROFILE_OFF;
int profileWriteError = 0;

namespace {

struct ProfileProgram {
    char* name;
    int16_t id;
    ProfileProgram* next;
};

int profileHandle = -1;
uint8_t* profileBuffer = nullptr;
int profileFill = 0;
int16_t nextProgramId = 1;
ProfileProgram* profilePrograms = nullptr;
int64_t statementStart = 0;
double nanosecondsPerTick = 0;

std::atomic<bool> samplerStop{false};
std::atomic<bool> samplerRunning{false};
// The running or last sampler's thread, whose slot goes back to the table
// once the thread has ended (0: none held).
uint32_t samplerThreadId = 0;

int64_t performanceCounter()
{
    return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

double tickNanoseconds()
{
    if (nanosecondsPerTick == 0) {
        using Period = std::chrono::steady_clock::period;
        double frequency = static_cast<double>(Period::den) / static_cast<double>(Period::num);
        nanosecondsPerTick = 1e9 / frequency;
    }
    return nanosecondsPerTick;
}

// Ends the profile after a failed write: the error is kept and logged, the
// file is closed and later records go nowhere; the sampling thread is told
// to end and ends on its own, so no thread ever waits for itself (nor the
// main thread for the sampler while it may hold the mutex). The buffer
// goes with the next stop.
void failProfileWrite()
{
    profileWriteError = fileOsGetError();
    if (!profileWriteError)
        profileWriteError = ERR_DISK_FULL;
    logMessage(1, "profile write failed with error %d; profiling ended", profileWriteError);
    profileFill = 0;
    if (profileHandle >= 0) {
        qkClose(profileHandle);
        profileHandle = -1;
    }
    profilerMode = PROFILE_OFF;
    statementStart = 0;
    if (samplerRunning)
        samplerStop = true;
}

void writeProfileBytes(const uint8_t* bytes, int length)
{
    if (profileHandle < 0 || length <= 0)
        return;
    if (qkWrite(profileHandle, bytes, length) != length)
        failProfileWrite();
}

// A position (type 3) or stack-frame (type 5) record: program id, line, clause.
void writeLineRecord(uint8_t type, int16_t program, int32_t line, int32_t clause)
{
    uint8_t record[8];
    uint8_t* p = putByte(record, type);
    p = putShortBE(p, static_cast<uint16_t>(program));
    p = putLongBE(p, static_cast<uint32_t>(line));
    putByte(p, static_cast<uint32_t>(clause));
    appendProfileRecord(record, sizeof(record));
}

void writeTypeRecord(uint8_t type)
{
    appendProfileRecord(&type, 1);
}

void writeElapsedRecord(int64_t nanoseconds)
{
    uint8_t record[9];
    putInt64BE(putByte(record, PROFILE_RECORD_ELAPSED), nanoseconds);
    appendProfileRecord(record, sizeof(record));
}

void writeProgramRecord(int16_t id, const char* name)
{
    size_t n = strlen(name);
    if (n > PROGNAME_SIZE)
        n = PROGNAME_SIZE;
    uint8_t record[5 + PROGNAME_SIZE];
    uint8_t* p = putByte(record, PROFILE_RECORD_PROGRAM);
    p = putShortBE(p, static_cast<uint16_t>(id));
    p = putShortBE(p, static_cast<uint32_t>(n));
    memcpy(p, name, n);
    appendProfileRecord(record, static_cast<int>(5 + n));
}

void writeFrameRecord(const FlowFrame* frame)
{
    pcb* program = frame->program;
    if (frame->functionIndex) {
        char name[100] = "";
        if (program && frame->functionIndex >= DICT_BASE && frame->functionIndex < DICT_BASE + program->dictEntryCount) {
            const uint8_t* counted = program->dictName(frame->functionIndex);
            int n = counted ? counted[0] : 0;
            if (n > 99)
                n = 99;
            if (n)
                memcpy(name, counted + 1, static_cast<size_t>(n));
            name[n] = 0;
        }
        uint8_t record[2 + 99];
        size_t n = strlen(name);
        uint8_t* p = putByte(putByte(record, PROFILE_RECORD_FUNCTION), static_cast<uint32_t>(n));
        memcpy(p, name, n);
        appendProfileRecord(record, static_cast<int>(2 + n));
    } else {
        writeTypeRecord(PROFILE_RECORD_SUBROUTINE);
    }
    int16_t id = program ? getProfileProgramId(program) : 0;
    int32_t line = 0, clause = 0;
    if (program && frame->line >= 0 && frame->line < program->lineCount) {
        const linetbl* entry = &program->lineptr[frame->line];
        line = entry->lineNumber();
        clause = lineClauseNumber(entry, frame->statementOffset);
    }
    writeLineRecord(PROFILE_RECORD_FRAME, id, line, clause);
}

void freeProfilePrograms()
{
    while (ProfileProgram* entry = profilePrograms) {
        profilePrograms = entry->next;
        ZV_FREE(entry->name);
        ZV_DELETE(entry);
    }
}

void profilerSamplingThread(void*)
{
    while (!samplerStop) {
        {
            std::lock_guard<zvMutex> guard(interpreterMutex);
            if (profileHandle >= 0)
                sampleCallStack();
        }
        osSleepMilliseconds(1);
    }
    samplerStop = false;
    samplerRunning = false;
}

// Opens the profile file from the text (a name, quotes allowed). 0 or the error.
int openProfileFile(const char* text)
{
    char name[513], expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    int used = 0;
    while (*text == ' ' || *text == '\t')
        text++;
    if (splitQuoted(text, &used, name, sizeof(name)) != 0)
        return fileOsGetError();
    if (!name[0])
        return ERR_BAD_STATEMENT_FORM;
    if (expandFileName(name, expanded, work, sizeof(expanded)) < 0)
        return fileOsGetError();
    int handle = qkOpen(expanded, nullptr, 2, OFW_REPLACE);
    if (handle < 0)
        return fileOsGetError();
    profileHandle = handle;
    return 0;
}

// True when text begins with an abbreviation of word (at least one character).
size_t optionWord(const char* text, const char* word)
{
    size_t n = 0;
    while (text[n] && text[n] != ' ' && text[n] != '\t')
        n++;
    if (n == 0 || n > strlen(word) || strncasecmp(text, word, n) != 0)
        return 0;
    return n;
}

} // namespace

int16_t getProfileProgramId(pcb* program)
{
    if (program->profileId)
        return program->profileId;
    for (ProfileProgram* entry = profilePrograms; entry; entry = entry->next) {
        if (strcasecmp(entry->name, program->progname) == 0) {
            program->profileId = entry->id;
            return entry->id;
        }
    }
    char* name = ZV_STRDUP(program->progname);
    if (!name)
        return 0;
    auto* entry = ZV_NEW ProfileProgram{name, nextProgramId, profilePrograms};
    profilePrograms = entry;
    nextProgramId++;
    writeProgramRecord(entry->id, program->progname);
    program->profileId = entry->id;
    return entry->id;
}

void appendProfileRecord(const uint8_t* bytes, int length)
{
    if (!profileBuffer || profileHandle < 0)
        return;
    if (profileFill + length > PROFILE_BUFFER_SIZE) {
        int fill = profileFill;
        profileFill = 0;
        writeProfileBytes(profileBuffer, fill);
        writeProfileBytes(bytes, length);
        return;
    }
    memcpy(profileBuffer + profileFill, bytes, static_cast<size_t>(length));
    profileFill += length;
}

void profileTimedStatement()
{
    if (statementStart) {
        int64_t ticks = performanceCounter() - statementStart;
        auto nanoseconds = static_cast<int64_t>(static_cast<double>(ticks) * tickNanoseconds());
        writeLineRecord(PROFILE_RECORD_POSITION, profileSampleProgram, profileSampleLine, profileSampleClause);
        writeElapsedRecord(nanoseconds);
        writeTypeRecord(PROFILE_RECORD_END_ENTRY);
    }
    statementStart = performanceCounter();
}

void profileRunEnded()
{
    if (!(profilerMode & PROFILE_TIMED))
        return;
    if (statementStart)
        profileTimedStatement();
    statementStart = 0;
}

void sampleCallStack()
{
    writeLineRecord(PROFILE_RECORD_POSITION, profileSampleProgram, profileSampleLine, profileSampleClause);
    for (uint8_t* at = flowStack.next; at >= flowStack.start + sizeof(FlowFrame); at -= sizeof(FlowFrame))
        writeFrameRecord(reinterpret_cast<const FlowFrame*>(at - sizeof(FlowFrame)));
    writeTypeRecord(PROFILE_RECORD_END_STACK);
    writeTypeRecord(PROFILE_RECORD_END_ENTRY);
}

// The slot of a sampler that has ended goes back to the table, from the
// main thread, which alone writes it: a sampler that ended on a failed
// write gives its slot back at the next start or stop.
static void reclaimSamplerSlot()
{
    if (samplerThreadId && !samplerRunning) {
        releaseThreadSlot(samplerThreadId);
        samplerThreadId = 0;
    }
}

int stopProfiler()
{
    if (samplerRunning) {
        samplerStop = true;
        while (samplerRunning)
            waitTenMilliseconds();
    }
    samplerStop = false;
    reclaimSamplerSlot();
    // The clause under way when TIMED stops is timed up to the stop.
    if ((profilerMode & PROFILE_TIMED) && statementStart)
        profileTimedStatement();
    if (profileHandle >= 0) {
        int fill = profileFill;
        profileFill = 0;
        writeProfileBytes(profileBuffer, fill);
        if (profileHandle >= 0)
            qkClose(profileHandle);
        profileHandle = -1;
    }
    ZV_FREE(profileBuffer);
    profileBuffer = nullptr;
    profileFill = 0;
    freeProfilePrograms();
    profilerMode = PROFILE_OFF;
    statementStart = 0;
    for (pcb* program = programList; program; program = program->next)
        program->profileId = 0;
    return 0;
}

int profileCommand(const char* text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    size_t n;
    int mode;
    if ((n = optionWord(text, "SAMPLED")) != 0)
        mode = PROFILE_SAMPLED;
    else if ((n = optionWord(text, "TIMED")) != 0)
        mode = PROFILE_TIMED;
    else if ((n = optionWord(text, "STOP")) != 0)
        return stopProfiler();
    else
        return ERR_BAD_STATEMENT_FORM;
    stopProfiler();
    nextProgramId = 1;
    profileWriteError = 0;
    int error = openProfileFile(text + n);
    if (error)
        return error;
    profileBuffer = static_cast<uint8_t*>(ZV_MALLOC(PROFILE_BUFFER_SIZE));
    if (!profileBuffer) {
        stopProfiler();
        return ERR_OUT_OF_MEMORY;
    }
    profileFill = 0;
    if (mode == PROFILE_SAMPLED) {
        samplerStop = false;
        reclaimSamplerSlot();
        samplerRunning = true;
        int64_t thread = startThread(profilerSamplingThread, nullptr);
        if (thread > 0)
            samplerThreadId = static_cast<uint32_t>(thread);
        if (thread < 0) {
            samplerRunning = false;
            // A profile that cannot sample leaves no file open.
            stopProfiler();
            return ERR_OUT_OF_MEMORY;
        }
    }
    profilerMode = mode;
    return 0;
}
