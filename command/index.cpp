// index.cpp - the INDEX facility: reads every record of a keyed internal
// data file, sorts the keys in memory runs (merged from a work file when
// they do not fit one run) and writes them in key order into a new ISAM or
// B-tree key file; checks duplicate and bad keys, reorganises and verifies.
#include "command/index.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/cmdmode.h"
#include "compiler/runstatus.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/btree2.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/isam.h"
#include "files/keyjournal.h"
#include "files/keysort.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/recordio.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"
#include "link/fieldsconfig.h"
#include "link/keycodes.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

namespace {

constexpr int FILE_NUMBER_DATA = 201;
constexpr int FILE_NUMBER_INDEX = 202;
constexpr int MAX_KEY_BYTES = 128;
constexpr int NAME_LIMIT = 511;
constexpr int KIND_ISAM = UFTYPE_INTERNAL;
constexpr int KIND_BTREE = FCB_KIND_BTREE;
constexpr int CREATE_TEMPORARY_KEY_FILE = 4;

const char* const indexOptions[] = {"REPLACE", "DUPKEYS", "LISTDUPKEYS", "BADKEYS", "LISTBADKEYS", "REORG",
                                    "VERIFY", "NATIVE", "SHR", "SHRI", "BTREE", "ISAM"};
enum { OPT_REPLACE, OPT_DUPKEYS, OPT_LISTDUP, OPT_BADKEYS, OPT_LISTBAD, OPT_REORG, OPT_VERIFY, OPT_NATIVE,
       OPT_SHR, OPT_SHRI, OPT_BTREE, OPT_ISAM, OPT_COUNT };

// A token names an option when it is at least 3 characters long and the
// option begins with it.
bool matchesOption(const std::string& token, const char* option)
{
    size_t n = token.size();
    return n >= 3 && n <= strlen(option) && strncmp(option, token.c_str(), n) == 0;
}

std::vector<std::string> splitTokens(const char* text)
{
    std::vector<std::string> tokens;
    std::string current;
    for (const char* p = text;; p++) {
        if (!*p || *p == ' ' || *p == ',' || *p == '\t') {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
            if (!*p)
                break;
        } else {
            current += static_cast<char>(toupper(static_cast<unsigned char>(*p)));
        }
    }
    return tokens;
}

// The state of one build: the units, the counters and the duplicate check.
struct IndexBuild {
    IndexSettings* settings = nullptr;
    ufcb* index = nullptr;
    int keyLength = 0;
    int recordSize = 0;
    int64_t read = 0;
    int64_t written = 0;
    int64_t badKeys = 0;
    int64_t duplicates = 0;
    bool checkDuplicates = false;
    bool previousListed = false;
    std::vector<uint8_t> previous;
};

void listIndexKey(IndexSettings& s, const uint8_t* key, int keyLength, int64_t number)
{
    std::string line(reinterpret_cast<const char*>(key), static_cast<size_t>(keyLength));
    char tail[32];
    snprintf(tail, sizeof tail, "    %ld", static_cast<long>(number));
    line += tail;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    if (s.listHandle >= 0) {
        line += "\r\n";
        fileOsWrite(s.listHandle, line.data(), static_cast<int64_t>(line.size()));
        return;
    }
    remoteScreenPrint(t.tufcb, SCREEN_PRINT, RowCol(23, 0), {.text = line.c_str(), .count = keyLength + 10});
    remoteScreenCommand(t.tufcb, SCREEN_SCROLL_UP);
}

// Writes one entry in sorted order into the new index: 0, or -1 with the
// write's error as the last error.
int writeIndexEntry(const uint8_t* record, void* state)
{
    auto& b = *static_cast<IndexBuild*>(state);
    IndexSettings& s = *b.settings;
    bool duplicate = b.written > 0 && memcmp(b.previous.data(), record, static_cast<size_t>(b.keyLength)) == 0;
    if (duplicate && b.checkDuplicates) {
        b.duplicates++;
        if (s.listDupKeys) {
            if (!b.previousListed) {
                int32_t number;
                memcpy(&number, b.previous.data() + b.keyLength, 4);
                listIndexKey(s, b.previous.data(), b.keyLength, number);
            }
            int32_t number;
            memcpy(&number, record + b.keyLength, 4);
            listIndexKey(s, record, b.keyLength, number);
        }
    }
    b.previousListed = duplicate;
    memcpy(b.previous.data(), record, static_cast<size_t>(b.recordSize));
    int error;
    if (s.kind == KIND_ISAM) {
        ufcb* u = b.index;
        memcpy(u->uflinebuf + 2, record, static_cast<size_t>(b.recordSize));
        u->uflinebuf[1] = duplicate ? ISAM_STATUS_REPEATED : ISAM_STATUS_FIRST;
        u->ufcurrent = 0;
        error = fileioRecord(u, FILEIO_WRITE_STATUS);
    } else {
        error = appendSortedKey(b.index, record);
    }
    if (error) {
        setRuntimeError(error);
        return -1;
    }
    b.written++;
    return 0;
}

// The index as a key file alone, file number 202, for writing (createMode 1
// NEW, 2 REPLACE, 4 REPLACE as a temporary key file, with the settings' key
// parts) or reading (0).
int openIndexAlone(const char* name, int kind, int createMode, const IndexSettings* s, ufcb** result)
{
    *result = nullptr;
    int32_t positions[MAX_KEY_PARTS] = {}, lengths[MAX_KEY_PARTS] = {}, flags[MAX_KEY_PARTS] = {};
    for (int i = 0; createMode && s && i < s->partCount; i++) {
        positions[i] = s->starts[i];
        lengths[i] = s->lengths[i];
        flags[i] = s->flags[i];
    }
    OpenFileRequest request = {};
    snprintf(request.keyName, sizeof request.keyName, "%s", name);
    request.keyPositions = createMode ? positions : nullptr;
    request.keyLengths = lengths;
    request.keyFlags = flags;
    request.mode = static_cast<int16_t>(createMode ? OPEN_OUTPUT : OPEN_INPUT);
    request.type = static_cast<int16_t>(kind);
    request.access = ACCESS_SEQUENTIAL;
    request.share = QKS_NOSHR;
    request.createMode = static_cast<int16_t>(createMode);
    // The new file's header records the collating its keys are built with:
    // none for NATIVE, so that keyed reads do not translate their search keys.
    uint8_t collate = collateAlternate;
    if (createMode && s && s->native)
        collateAlternate = 0;
    int error = openUserFile(&request, nullptr, FILE_NUMBER_INDEX);
    collateAlternate = collate;
    if (error)
        return error;
    *result = findUfcb(FILE_NUMBER_INDEX);
    return 0;
}

int closeIndexAlone(ufcb* unit)
{
    if (!unit)
        return 0;
    fcb* key = unit->ufkbfcb;
    if (key && key->kind == KIND_ISAM && (unit->ufmode & OPEN_OUTPUT))
        key->version = key->recordCount;   // the whole file is the sorted area
    return closeUserFile(unit, nullptr);
}

// Opens an existing index for reading in the chosen kind, else the other.
int openExistingIndex(const IndexSettings& s, ufcb** unit)
{
    int error = openIndexAlone(s.indexName, s.kind, 0, nullptr, unit);
    if (error == ERR_NOT_DATA_FILE)
        error = openIndexAlone(s.indexName, s.kind == KIND_ISAM ? KIND_BTREE : KIND_ISAM, 0, nullptr, unit);
    return error;
}

// The check of an existing version-2 index: its structure, then every
// entry against the record it names in the data file, so that an index a
// keyed READ finds damaged (4123) fails here too. 0, 4123, or the error of
// the data file's open or of a record's read.
int verifyBtree2Index(const IndexSettings& s, fcb* key)
{
    if (int check = verifyBtree2File(key))
        return check;
    OpenFileRequest request = {};
    snprintf(request.name, sizeof request.name, "%s", s.dataName);
    request.mode = OPEN_INPUT;
    request.type = UFTYPE_INTERNAL;
    request.access = ACCESS_RELATIVE;
    request.share = s.shri ? QKS_SHRI_INPUT : QKS_NOSHR;
    if (int error = openUserFile(&request, nullptr, FILE_NUMBER_DATA))
        return error == ERR_NOT_DATA_FILE ? ERR_INDEX_DATA_NOT_INTERNAL : error;
    ufcb* data = findUfcb(FILE_NUMBER_DATA);
    int error = data->uffcb->kind == FCB_KIND_BTREE ? ERR_INDEX_DATA_NOT_INTERNAL : 0;
    // Key parts beyond the data file's records name no key in them.
    for (int i = 0; !error && i < s.partCount; i++)
        if (s.starts[i] < 1 || s.starts[i] + s.lengths[i] - 1 > data->ufreclen)
            error = ERR_INDEX_KEY_POSITION;
    if (!error) {
        data->uflockclause = LOCKCLAUSE_RELEASE;
        error = verifyBtree2File(key, data, readIndexedRecord);
    }
    closeUserFile(data, nullptr);
    return error;
}

bool sameKeyParts(const IndexSettings& s, const fcb* key)
{
    if (key->keyPartCount != s.partCount || !key->keyParts)
        return false;
    for (int i = 0; i < s.partCount; i++)
        if (key->keyParts[i].position != s.starts[i] || key->keyParts[i].length != s.lengths[i] ||
            key->keyParts[i].flags != s.flags[i])
            return false;
    return true;
}

void showMessage(const IndexSettings& s, int row, int column, const char* text)
{
    if (!s.messages || !t.tufcb)
        return;
    remoteScreenClearWindow(t.tufcb, RowCol(), ScreenArea());   // the whole window
    remoteScreenPrint(t.tufcb, SCREEN_PRINT, RowCol(row, column), {.text = text, .count = 30});
}

// The work file's full name: 0 or the expansion's error.
int workFileName(const IndexSettings& s, char* name)
{
    char raw[1100];
    std::string folder = s.workFolder;
    if (!folder.empty())
        folder += "\\";
    if (s.workDrive >= '1' && s.workDrive <= '9')
        folder = std::string(1, static_cast<char>('A' + s.workDrive - '1')) + ":" + folder;
    FieldsConfig* config = getFieldsConfig();
    snprintf(raw, sizeof raw, "%sINDEX%03d%02d.WRK", folder.c_str(), config ? static_cast<int>(config->wsid) : 0,
             config ? static_cast<int>(config->sessionID) : 0);
    char work[FCB_NAME_SIZE];
    if (expandFileName(raw, name, work, FCB_NAME_SIZE) < 0) {
        int error = fileOsGetError();
        return error ? error : ERR_FILE_NOT_FOUND;
    }
    return 0;
}

// Reads the data file and writes the index into targetName: the result.
// With fromKeyFile the records read are the existing ISAM key file's own
// live key records, each already a sort record (REORG of an ISAM index with
// an overflow area).
int buildFromData(IndexSettings& s, const char* targetName, int createMode, bool fromKeyFile = false)
{
    OpenFileRequest request = {};
    snprintf(request.name, sizeof request.name, "%s", fromKeyFile ? s.indexName : s.dataName);
    request.mode = OPEN_INPUT;
    request.type = UFTYPE_INTERNAL;
    request.access = ACCESS_SEQUENTIAL;
    request.share = s.shri ? QKS_SHRI_INPUT : QKS_NOSHR;
    int error = openUserFile(&request, nullptr, FILE_NUMBER_DATA);
    if (error)
        return error == ERR_NOT_DATA_FILE ? ERR_INDEX_DATA_NOT_INTERNAL : error;
    ufcb* data = findUfcb(FILE_NUMBER_DATA);
    // A B-tree key file shares the internal files' header but holds nodes,
    // not records: no data file to build an index from.
    if (!fromKeyFile && data->uffcb->kind == FCB_KIND_BTREE) {
        closeUserFile(data, nullptr);
        return ERR_INDEX_DATA_NOT_INTERNAL;
    }
    data->uflockclause = LOCKCLAUSE_RELEASE;
    int total = 0;
    for (int i = 0; i < s.partCount; i++) {
        if (s.lengths[i] <= 0)
            error = ERR_INDEX_KEY_LENGTH;
        else if (!fromKeyFile && (s.starts[i] < 1 || s.starts[i] + s.lengths[i] - 1 > data->ufreclen))
            error = ERR_INDEX_KEY_POSITION;
        total += s.lengths[i];
    }
    if (!error && total > MAX_KEY_BYTES)
        error = ERR_INDEX_KEY_LENGTH;
    ufcb* index = nullptr;
    if (!error)
        error = openIndexAlone(targetName, s.kind, createMode, &s, &index);
    // A key record is the key and its record number; it is copied whole.
    if (!error && fromKeyFile && total + 4 != data->ufreclen) {
        closeIndexAlone(index);
        error = ERR_INDEX_REORG_LENGTH;
    }
    if (error) {
        closeUserFile(data, nullptr);
        return error;
    }
    showMessage(s, 12, 25, "Create Index File in progress");

    IndexBuild b;
    b.settings = &s;
    b.index = index;
    b.keyLength = total;
    b.recordSize = total + 4;
    b.previous.assign(static_cast<size_t>(b.recordSize), 0);
    b.checkDuplicates = s.listDupKeys || !s.dupKeys;
    sortKeyLength = total;
    const int32_t collate = s.native ? 0 : collateAlternate;

    int64_t memorySize = capToAvailableMemory(static_cast<int64_t>(maxSortMemory > 0 ? maxSortMemory : 8) << 20);
    auto* memory = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(memorySize)));
    // A run's records, the same room to sort them in, and their entries.
    int64_t runRecords =
        memory ? (memorySize - static_cast<int64_t>(alignof(SortEntry))) / (2 * b.recordSize + static_cast<int64_t>(sizeof(SortEntry)))
               : 0;
    int workHandle = -1;
    char workName[FCB_NAME_SIZE] = {};
    int64_t workOffset = 0;
    bool bulkStarted = false;
    if (!memory)
        error = ERR_OUT_OF_MEMORY;
    else if (runRecords < 10)
        error = ERR_INDEX_SORT_MEMORY;
    else
        error = workFileName(s, workName);
    uint8_t* run = memory;
    uint8_t* scratch = memory ? memory + runRecords * b.recordSize : nullptr;
    uintptr_t entriesAt = reinterpret_cast<uintptr_t>(scratch) + static_cast<uintptr_t>(runRecords * b.recordSize);
    auto* entries = reinterpret_cast<SortEntry*>((entriesAt + alignof(SortEntry) - 1) / alignof(SortEntry) * alignof(SortEntry));
    int64_t inRun = 0;
    bool anyRun = false;
    while (!error) {
        int readError = fileioRecord(data, FILEIO_READ_NEXT);
        if (readError == ERR_END_OF_FILE)
            break;
        if (readError) {
            error = readError;
            break;
        }
        b.read++;
        if (b.read % 500 == 0 && remoteKeyboard(KEYBOARD_NEXT_KEY, 0) == KEY_ATTENTION) {
            setStatusText(nullptr, " print GO to proceed");
            error = ERR_INDEX_INTERRUPTED;
            break;
        }
        if (b.read % 1000 == 0)
            setStatusText(nullptr, " indexing ..");
        else if (b.read % 1500 == 0)
            setStatusText(nullptr, " indexing ....");
        uint8_t* slot = run + inRun * b.recordSize;
        int length = 0;
        if (fromKeyFile) {
            memcpy(slot, data->uflinebuf + 2, static_cast<size_t>(b.recordSize));
        } else {
            KeyPart parts[MAX_KEY_PARTS];
            for (int i = 0; i < s.partCount; i++)
                parts[i] = KeyPart{static_cast<int16_t>(s.starts[i]), static_cast<uint8_t>(s.lengths[i]),
                                   static_cast<uint8_t>(s.flags[i])};
            length = buildRecordKey(slot, data->uflinebuf + 2, parts, s.partCount, data->ufcurrent, 0, collate);
            // A bad key is sorted as keyed reads find it again.
            if (length < 0)
                buildRecordKeyWithBadDate(slot, data->uflinebuf + 2, parts, s.partCount, data->ufcurrent, 0, collate);
        }
        if (length < 0 && (s.listBadKeys || !s.badKeys)) {
            b.badKeys++;
            if (s.listBadKeys)
                listIndexKey(s, data->uflinebuf + 2, total, b.read);
        }
        if (++inRun == runRecords) {
            sortKeyRecords(run, scratch, entries, inRun, b.keyLength);
            if (workHandle < 0) {
                workHandle = qkshareOpenWorkFile(workName);
                if (workHandle < 0) {
                    error = fileOsGetError();
                    setStatusText(nullptr, workName);
                    break;
                }
            }
            error = writeIndexRun(run, b.recordSize, static_cast<int32_t>(inRun), workHandle, &workOffset);
            inRun = 0;
            anyRun = true;
        }
    }
    if (error != ERR_INDEX_INTERRUPTED)
        setStatusText(nullptr, "              ");
    if (!error) {
        sortKeyRecords(run, scratch, entries, inRun, b.keyLength);
        bulkStarted = true;
        if (!anyRun) {
            for (int64_t i = 0; i < inRun; i++)
                writeIndexEntry(run + i * b.recordSize, &b);
        } else {
            if (inRun > 0)
                error = writeIndexRun(run, b.recordSize, static_cast<int32_t>(inRun), workHandle, &workOffset);
            int32_t endMarker = 0;
            if (!error && qkshareWriteAt(workHandle, &endMarker, 4, workOffset) != 4)
                error = ERR_DISK_FULL;
            MergeOutput output{writeIndexEntry, &b};
            if (!error && mergeRuns(workHandle, 0, workOffset + 4, memory, memorySize, b.read, b.recordSize, 0,
                                    &output) != 0) {
                error = fileOsGetError();
                if (!error)
                    error = ERR_DISK_FULL;
            }
        }
    }
    if (!error) {
        if (b.written != b.read)
            error = ERR_INDEX_ENTRIES_MISSING;
        else if (b.badKeys && !s.badKeys)
            error = ERR_INDEX_BAD_KEYS;
        else if (b.duplicates && !s.dupKeys)
            error = ERR_INDEX_DUPLICATE_KEYS;
    }
    ZV_FREE(memory);
    closeUserFile(data, nullptr);
    if (bulkStarted && s.kind == KIND_BTREE) {
        int finish = appendSortedKey(index, nullptr);
        if (finish && (error == 0 || error == ERR_INDEX_DUPLICATE_KEYS || error == ERR_INDEX_BAD_KEYS))
            error = finish;
    }
    int closed = closeIndexAlone(index);
    if (closed && !error)
        error = closed;
    if (workHandle >= 0) {
        qkshareClose(workHandle);
        qkshareDelete(workName);
    }
    return error;
}


const char* const procedureKeywords[] = {
    "CHOICE=", "MASFILE=", "MASVOLID=", "MASDRVNO=", "KEYLGTH=", "KEYSTART=", "IDXFILE=", "IDXVOLID=", "IDXDRVNO=",
    "DUPKEY=", "REPLIDXFILE=", "WRKVOLID=", "WRKDRVNO=", "MESSAGES=", "PRINTER=", "LISTDUPKEYS=", "ENDLINK", "CONT",
    "MODE=", "DISPLAY=", "!", "ISAM", "BTREE", "BADKEY", "LISTBADKEYS",
};
enum { P_CHOICE, P_MASFILE, P_MASVOLID, P_MASDRVNO, P_KEYLGTH, P_KEYSTART, P_IDXFILE, P_IDXVOLID, P_IDXDRVNO,
       P_DUPKEY, P_REPLIDXFILE, P_WRKVOLID, P_WRKDRVNO, P_MESSAGES, P_PRINTER, P_LISTDUPKEYS, P_ENDLINK, P_CONT,
       P_MODE, P_DISPLAY, P_COMMENT, P_ISAM, P_BTREE, P_BADKEY, P_LISTBADKEYS, P_COUNT };

// The names of one procedure block, joined by buildIndexFileName at its end.
struct ProcedureNames {
    std::string dataName, dataFolder, indexName, indexFolder;
    char dataDrive = 0, indexDrive = 0;
};

// A value: the rest of the line, cut at "!" together with the blanks before it.
std::string procedureValue(const char* text)
{
    std::string value = text;
    size_t bang = value.find('!');
    if (bang != std::string::npos) {
        value.erase(bang);
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
    }
    return value;
}

int32_t procedureNumber(const std::string& value)
{
    return static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
}

// Reads one block of control statements: 0 with *more set after CONT, or
// 1006 for a statement INDEX does not know (shown on the screen), or the
// read's error.
int readProcedureBlock(IndexSettings& s, bool* more)
{
    *more = false;
    ProcedureNames names;
    s.kind = optionSet[5] ? KIND_ISAM : KIND_BTREE;
    char line[COMMAND_LINE_CAPACITY + 1];
    for (;;) {
        int r = procFileHandle > 0 ? readTextLine(procFileHandle, line, sizeof line) : 1;
        if (r < 0)
            return -r;
        if (r == 1 && line[0] == 0)
            break;
        if (r == 0)
            continue;
        for (char* p = line; *p; p++)
            *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
        int keyword = 0;
        while (keyword < P_COUNT && strncmp(line, procedureKeywords[keyword], strlen(procedureKeywords[keyword])) != 0)
            keyword++;
        const char* rest = keyword < P_COUNT ? line + strlen(procedureKeywords[keyword]) : line;
        std::string value = procedureValue(rest);
        bool ends = false;
        switch (keyword) {
        case P_MASFILE: names.dataName = value; break;
        case P_MASVOLID: names.dataFolder = value; break;
        case P_MASDRVNO: names.dataDrive = value.empty() ? 0 : value[0]; break;
        case P_KEYLGTH: s.lengths[0] = procedureNumber(value); s.partCount = 1; break;
        case P_KEYSTART: s.starts[0] = procedureNumber(value); s.partCount = 1; break;
        case P_IDXFILE: names.indexName = value; break;
        case P_IDXVOLID: names.indexFolder = value; break;
        case P_IDXDRVNO: names.indexDrive = value.empty() ? 0 : value[0]; break;
        case P_DUPKEY: s.dupKeys = value.empty() || value[0] != 'N'; break;
        case P_REPLIDXFILE: s.replace = value.empty() || value[0] != 'N'; break;
        case P_WRKVOLID: snprintf(s.workFolder, sizeof s.workFolder, "%s", value.c_str()); break;
        case P_WRKDRVNO: s.workDrive = value.empty() ? 0 : value[0]; break;
        case P_LISTDUPKEYS: s.listDupKeys = !value.empty() && value[0] == 'Y'; break;
        case P_ENDLINK: ends = true; break;
        case P_CONT: ends = true; *more = true; break;
        case P_ISAM: s.kind = KIND_ISAM; break;
        case P_BTREE: s.kind = KIND_BTREE; break;
        // The value is the character right after the keyword; an "=" there is passed over.
        case P_BADKEY: s.badKeys = (*rest == '=' ? rest[1] : *rest) != 'N'; break;
        case P_LISTBADKEYS: s.listBadKeys = (*rest == '=' ? rest[1] : *rest) == 'Y'; break;
        case P_COUNT:
            if (t.tufcb)
                remoteScreenPrint(t.tufcb, SCREEN_PRINT, RowCol(23, 0), {.text = line, .count = 80});
            return ERR_BAD_STATEMENT_FORM;
        default: break;
        }
        if (ends)
            break;
    }
    buildIndexFileName(s.dataName, names.dataName.c_str(), names.dataFolder.c_str(), names.dataDrive);
    buildIndexFileName(s.indexName, names.indexName.c_str(), names.indexFolder.c_str(), names.indexDrive);
    return 0;
}
} // namespace

void buildIndexFileName(char* out, const char* name, const char* folder, char drive)
{
    std::string full;
    if (drive)
        full += std::string(1, drive >= '1' && drive <= '9' ? static_cast<char>('A' + drive - '1') : drive) + ":";
    if (folder && *folder)
        full += std::string(folder) + "\\";
    full += name ? name : "";
    snprintf(out, 512, "%s", full.c_str());
}

int parseKeyParts(const char** cursor, int32_t* values, int32_t* flags)
{
    const char* p = *cursor;
    int count = 0;
    while (count < MAX_KEY_PARTS && isdigit(static_cast<unsigned char>(*p))) {
        int32_t value = 0;
        while (isdigit(static_cast<unsigned char>(*p)) && value < 100000)
            value = value * 10 + (*p++ - '0');
        values[count] = value;
        flags[count] |= parseKeyFlags(&p);
        count++;
        if (*p != '/')
            break;
        p++;
    }
    *cursor = p;
    return count;
}

int writeIndexRun(const uint8_t* records, int recordSize, int32_t count, int handle, int64_t* offset)
{
    int64_t bytes = static_cast<int64_t>(count) * recordSize;
    if (qkshareWriteAt(handle, &count, 4, *offset) != 4 || qkshareWriteAt(handle, records, bytes, *offset + 4) != bytes)
        return ERR_DISK_FULL;
    *offset += 4 + bytes;
    return 0;
}

int parseIndexCommand(const char* text, IndexSettings& s)
{
    std::vector<std::string> tokens = splitTokens(text);
    if (tokens.empty())
        return ERR_INDEX_ARGUMENTS;
    if (tokens[0].size() > NAME_LIMIT)
        return ERR_INDEX_DATA_NAME;
    if (tokens.size() < 2 || tokens[1].size() > NAME_LIMIT)
        return ERR_INDEX_INDEX_NAME;
    snprintf(s.dataName, sizeof s.dataName, "%s", tokens[0].c_str());
    snprintf(s.indexName, sizeof s.indexName, "%s", tokens[1].c_str());
    if (tokens.size() < 4)
        return ERR_INDEX_ARGUMENTS;
    int32_t starts[MAX_KEY_PARTS] = {}, lengths[MAX_KEY_PARTS] = {}, flags[MAX_KEY_PARTS] = {};
    const char* p = tokens[2].c_str();
    int startCount = parseKeyParts(&p, starts, flags);
    bool whole = *p == 0;
    p = tokens[3].c_str();
    int lengthCount = parseKeyParts(&p, lengths, flags);
    whole = whole && *p == 0;
    if (!whole || startCount < 1 || startCount != lengthCount)
        return ERR_INDEX_ARGUMENTS;
    s.partCount = startCount;
    for (int i = 0; i < startCount; i++) {
        s.starts[i] = starts[i];
        s.lengths[i] = lengths[i];
        s.flags[i] = flags[i];
    }
    size_t next = 4;
    if (tokens.size() > 4 && tokens[4][0] == '-' && tokens[4] != "-N" && tokens[4] != "-M") {
        std::string folder = tokens[4].substr(1);
        if (!folder.empty() && folder[0] == '/')
            folder.erase(0, 1);
        size_t slash = folder.find('/');
        if (slash != std::string::npos && slash + 1 < folder.size() &&
            isdigit(static_cast<unsigned char>(folder[slash + 1]))) {
            s.workDrive = folder[slash + 1];
            folder.erase(slash);
        }
        if (folder.size() > NAME_LIMIT)
            return ERR_INDEX_WORK_FOLDER;
        snprintf(s.workFolder, sizeof s.workFolder, "%s", folder.c_str());
        next = 5;
    }
    s.kind = optionSet[5] ? KIND_ISAM : KIND_BTREE;
    for (size_t i = next; i < tokens.size(); i++) {
        const std::string& token = tokens[i];
        int option = 0;
        while (option < OPT_COUNT && !matchesOption(token, indexOptions[option]))
            option++;
        switch (option) {
        case OPT_REPLACE: s.replace = true; continue;
        case OPT_DUPKEYS: s.dupKeys = true; continue;
        case OPT_LISTDUP: s.listDupKeys = true; continue;
        case OPT_BADKEYS: s.badKeys = true; continue;
        case OPT_LISTBAD: s.listBadKeys = true; continue;
        case OPT_REORG: s.reorg = s.replace = true; continue;
        case OPT_VERIFY: s.verify = true; continue;
        case OPT_NATIVE: s.native = true; continue;
        // Others could write records that the new index would miss.
        case OPT_SHR: return ERR_INDEX_SHARED_BUILD;
        case OPT_SHRI: s.shri = true; continue;
        case OPT_BTREE: s.kind = KIND_BTREE; continue;
        case OPT_ISAM: s.kind = KIND_ISAM; continue;
        default: break;
        }
        if (token[0] == '>') {
            if (s.listHandle >= 0)
                return ERR_INDEX_OPTION;
            std::string reference = token;
            size_t at = reference.find_first_not_of('>');
            if (at != std::string::npos && reference.compare(at, 4, "PRN:") == 0)
                reference.erase(at + 3);
            int used = 0, handle = -1;
            // A listing written over the data file would lose its records.
            if (at != std::string::npos && qkSameFile(tokens[0].c_str(), reference.c_str() + at))
                return ERR_FILE_IN_USE;
            if (int error = openFileRef(reference.c_str(), &used, &handle)) {
                setStatusText(nullptr, at == std::string::npos ? reference.c_str() : reference.c_str() + at);
                return error;
            }
            s.listHandle = handle;
        } else if (token == "-N") {
            s.messages = false;
        } else if (token == "-M") {
            s.temporaryKeyFile = true;
        } else {
            return ERR_INDEX_OPTION;
        }
    }
    if (s.verify && s.replace)
        return ERR_INDEX_OPTION;
    return 0;
}

int runIndexBuild(IndexSettings& s, const char** message)
{
    *message = s.verify ? "Index File verify successful." : "Create Index File successful.";
    processPendingEvents();
    if (!s.dataName[0] || !s.indexName[0] || s.partCount < 1)
        return ERR_INDEX_ARGUMENTS;
    // An index written in the place of its own data file would lose every
    // record, however the name is spelt.
    if (qkSameFile(s.dataName, s.indexName))
        return ERR_FILE_IN_USE;
    bool askExisting = s.partCount == 1 && s.starts[0] == 0 && s.lengths[0] == 0;
    bool fromKeyFile = false;
    if (askExisting || s.verify || s.reorg) {
        ufcb* existing = nullptr;
        int error = openExistingIndex(s, &existing);
        if (error && (askExisting || (error != ERR_FILE_NOT_FOUND && error != ERR_NOT_DATA_FILE)))
            return error;
        if (!error) {
            fcb* key = existing->ufkbfcb;
            if (askExisting) {
                s.partCount = key->keyPartCount;
                for (int i = 0; i < s.partCount; i++) {
                    s.starts[i] = key->keyParts[i].position;
                    s.lengths[i] = key->keyParts[i].length;
                    s.flags[i] = key->keyParts[i].flags;
                }
                s.replace = true;
                s.kind = key->kind;
            }
            bool same = sameKeyParts(s, key);
            int check = 0;
            bool examined = true;
            if (same && (s.verify || s.reorg)) {
                if (key->kind == KIND_BTREE) {
                    if (key->btreeVersion == 2) {
                        check = verifyBtree2Index(s, key);
                    } else {
                        int64_t entries = 0;
                        int depth = 0;
                        check = btree1Check(key, &entries, &depth);
                    }
                } else {
                    examined = false;
                }
            }
            bool isamOverflow = key->kind == KIND_ISAM && key->recordCount != key->version;
            int kind = key->kind;
            closeIndexAlone(existing);
            if (same && s.verify) {
                if (check)
                    return check;
                if (!examined)
                    *message = "ISAM Index File not verified.";
                return 0;
            }
            // A sound B-tree is kept as it is; one that fails its check
            // is built anew from the data file.
            if (same && s.reorg && ((kind == KIND_ISAM && !isamOverflow) || (kind == KIND_BTREE && !check)))
                return 0;
            if (same && s.reorg)
                s.kind = kind;
            fromKeyFile = same && s.reorg && kind == KIND_ISAM;
        }
        // VERIFY of an index that is not there builds it.
        if (s.verify && error && error != ERR_FILE_NOT_FOUND)
            return error;
    }
    // The new index of a REPLACE is built beside the old one and renamed over
    // it in one step.
    if (!s.replace && !s.temporaryKeyFile)
        return buildFromData(s, s.indexName, 1);
    char temporary[REPLACEMENT_NAME_SIZE];
    if (int error = startReplacement(s.indexName, temporary))
        return error;
    int error = buildFromData(s, temporary, s.temporaryKeyFile ? CREATE_TEMPORARY_KEY_FILE : 2, fromKeyFile);
    bool kept = error == 0 || error == ERR_INDEX_DUPLICATE_KEYS || error == ERR_INDEX_BAD_KEYS;
    int renameError = endReplacement(temporary, s.indexName, kept);
    return renameError ? renameError : error;
}

int startReplacement(const char* name, char* temporary)
{
    // A name nobody can guess: no other user can plant a file or a link
    // under it beforehand.
    if (!osSiblingName(name, ".NEW", temporary, REPLACEMENT_NAME_SIZE))
        return ERR_NAME_TOO_LONG;
    // Those that runs which died left behind go now.
    char expanded[FCB_NAME_SIZE], work[FCB_NAME_SIZE], path[FCB_NAME_SIZE];
    std::string stem = std::string(name) + ".NEW";
    int saved = fileOsGetError();
    if (expandFileName(stem.c_str(), expanded, work, FCB_NAME_SIZE) >= 0 &&
        qkNameToOsName(expanded, path, sizeof path) == 0)
        osRemoveStaleSiblings(path, "");
    fileOsSetError(saved);
    return 0;
}

// Gives the new file at fromPath the mode and group (and owner where this
// process may set it) of the file at toPath, on the new file's descriptor.
// The new file must still be this user's own with one name: a file put in
// its place meanwhile is not given anything. 0, or -1.
static int keepOwnershipOfReplaced(const char* fromPath, const char* toPath)
{
    int fd = osOpenFile(fromPath, OS_ACCESS_READ_WRITE, OFW_OWN);
    if (fd < 0)
        return -1;
    int rc = osKeepOwnershipOn(fd, toPath);
    osCloseFile(fd);
    return rc;
}

int endReplacement(const char* temporary, const char* name, bool keep)
{
    char from[FCB_NAME_SIZE], to[FCB_NAME_SIZE], work[FCB_NAME_SIZE];
    if (expandFileName(temporary, from, work, FCB_NAME_SIZE) < 0)
        return keep ? fileOsGetError() : 0;
    if (!keep) {
        qkshareDelete(from);
        return 0;
    }
    // The new file takes the replaced one's mode and group (and owner where
    // this process may set it) before it takes its name.
    char fromPath[FCB_NAME_SIZE], toPath[FCB_NAME_SIZE];
    bool kept = expandFileName(name, to, work, FCB_NAME_SIZE) >= 0 &&
                (qkNameToOsName(from, fromPath, sizeof fromPath) != 0 ||
                 qkNameToOsName(to, toPath, sizeof toPath) != 0 || keepOwnershipOfReplaced(fromPath, toPath) == 0);
    if (!kept || qkshareRename(from, to, 1) < 0) {
        int renameError = fileOsGetError();
        qkshareDelete(from);
        return renameError ? renameError : ERR_FILE_IN_USE;
    }
    // A journal a dead writer left holds a change of the file replaced.
    keyJournalDiscardNamed(to);
    return 0;
}

void closeIndexListing(IndexSettings& s)
{
    if (s.listHandle < 0)
        return;
    uint8_t end = 0x1A;
    fileOsWrite(s.listHandle, &end, 1);
    qkshareClose(s.listHandle);
    s.listHandle = -1;
}

void runIndex(const char* command)
{
    mainActionCode = MAIN_UTILITY_DONE;
    commandResult = 0;
    const char* text = command ? command : "";
    while (*text == ' ')
        text++;
    while (*text && *text != ' ' && *text != ',')
        text++;
    bool procedure = !*(text + strspn(text, " ,"));
    int error = procedure && (!procStack || procFileHandle <= 0) ? ERR_INDEX_ARGUMENTS : 0;
    for (bool more = true; more && !error;) {
        more = false;
        IndexSettings settings;
        error = procedure ? readProcedureBlock(settings, &more) : parseIndexCommand(text, settings);
        const char* message = nullptr;
        if (!error)
            error = runIndexBuild(settings, &message);
        closeIndexListing(settings);
        if (error) {
            commandResult = error;
            setLastErrorFileName(settings.dataName[0] ? settings.dataName : (command ? command : ""));
            if (error == ERR_RECORD_LOCKED || error == ERR_FILE_IN_USE)
                setLastLockedFileName(settings.dataName);
            setRunStatus(RUNSTAT_ERROR);
            return;
        }
        showMessage(settings, 22, 0, message);
        bool quietEnd = !settings.messages && !settings.temporaryKeyFile &&
                        (commandMode.commandFlags == 0 || (commandMode.commandFlags & CMDF_TYPED));
        if (quietEnd && t.tufcb)
            remoteScreenCommand(t.tufcb, SCREEN_SCROLL_UP);
    }
    if (error) {
        commandResult = error;
        setRunStatus(RUNSTAT_ERROR);
    }
}
