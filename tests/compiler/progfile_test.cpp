// The program file: what the writer puts in it, what the reader gives back,
// and the damaged files the reader refuses.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "compiler/objcode.h"
#include "compiler/progfile.h"
#include "compiler/stmtcodes.h"
#include "compiler/work.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkuser.h"
#include "link/fieldsconfig.h"
#include "link/statusline.h"
#include "linefixture.h"
#include "support/testsupport.h"

namespace {

int32_t get32(const std::string& b, size_t at)
{
    // The bytes are widened as unsigned, since a plain char may be signed and a byte such as 0xFF
    // would fill the higher bits with ones. The top byte is shifted as uint32_t to keep the shift
    // out of the sign bit of an int.
    return static_cast<int32_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8)
                                | (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24));
}
int16_t get16(const std::string& b, size_t at)
{
    // The result is signed, so the bytes FE FF read as -2, as the end of a line chain is stored.
    // Callers that want a length above 32767 cast it back to unsigned.
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
void put32(std::string& b, size_t at, int32_t v)
{
    // The lowest byte goes first, whatever the byte order of the machine running the test.
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<char>(v >> (8 * i));
}
void put16(std::string& b, size_t at, int32_t v)
{
    // Only the low 16 bits are kept, so a negative value is stored in two's complement and a
    // larger one is cut.
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}

// Where the sections of a program file start.
struct Layout {
    int32_t codeBytes, sourceBytes, dictBytes, dictCount, lineCount, firstLine;
    size_t code, table, dict, offsets, source;
    explicit Layout(const std::string& b)
        : codeBytes(get32(b, 0)), sourceBytes(get32(b, 4)), dictBytes(get32(b, 16)), dictCount(get16(b, 24)),
          lineCount(get16(b, 26)), firstLine(get16(b, 28))
    {
        // The sections follow the 32-byte header without gaps: code, line table, dictionary data,
        // dictionary offsets, source. With 2 lines and 3 dictionary entries the dictionary starts
        // 28 bytes after the table and the source 12 bytes after the offsets. This holds for files
        // with 14-byte line entries.
        code = 32;
        table = code + codeBytes;
        dict = table + 14 * static_cast<size_t>(lineCount);
        offsets = dict + dictBytes;
        source = offsets + 4 * static_cast<size_t>(dictCount);
    }
    // The argument is the line's index in the table, not its line number. Chained lines may stand
    // there in another order than they run.
    size_t entry(int i) const { return table + 14 * static_cast<size_t>(i); }
};

// Between them the lines bring a string with a length, arrays of one and two dimensions, a string
// array, an array without DIM (D), an unassigned string, numeric and string functions, a label
// with a reference to it, and comments. Tests look some of these up by name, so a change here
// reaches StoredRecordsByKind too.
const char* const PROGRAM[] = {
    "10 DIM A$*20, B(3), C(2,3), N$(4)*7",
    "20 LET A$=\"HELLO\" ! greet",
    "30 FOR I=1 TO 3 : B(I)=I*2.5 : NEXT I",
    "40 DEF FNX(Y)=Y*3",
    "50 LOOP1: PRINT A$; B(1)+B(2)+B(3); FNX(2); D(4); E$",
    "60 IF B(1) > 1 THEN GOTO LOOP1 ELSE PRINT \"NO\"",
    "70 DEF FNS$(X$)=X$&\"!\"",
    "80 REM the end",
};

// The program typed in stays t.curpcb throughout, while loaded copies are separate programs behind
// it in the list. That lets expectSameProgram compare the two after a save and a load. Files are
// written to a temporary folder of the test's own.
class ProgramFile : public LineFixture {
protected:
    TempDir dir;
    // The current folder belongs to the whole process, so it is remembered here and restored for
    // the tests that follow.
    std::string savedFolder;

    // The temporary folder is the default drive C:, as at start-up.
    void SetUp() override
    {
        LineFixture::SetUp();
        char folder[4096];
        ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
        savedFolder = folder;
        // The folder has to be changed before applyDefaultDrive, which is given no path and takes
        // the drive's folder from the process.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(applyDefaultDrive(), 0);
    }
    void TearDown() override
    {
        freeDriveTable();
        freeDriveCurrentDirs();
        // The process leaves the temporary folder here, before the dir member is destroyed after
        // TearDown.
        EXPECT_EQ(chdir(savedFolder.c_str()), 0);
        LineFixture::TearDown();
    }

    // The program's name as LOAD would have given it.
    static void nameProgram(pcb* program, const char* file)
    {
        char work[FILEOS_MAX_PATH];
        // loadProgramSource is passed a program and no file, so the file has to be found through
        // progname. A test that reads the source must call this first.
        ASSERT_EQ(expandFileName(file, program->progname, work, PROGNAME_SIZE), 0);
    }

    void enterProgram()
    {
        for (const char* line : PROGRAM)
            ASSERT_EQ(enter(line), 0) << line;
        // The pass comes after the last line is typed. Its result is saved in the file's flags,
        // and a library load refuses a file whose pass is not current.
        ASSERT_EQ(programPass(true, false), 1);
    }

    int save(const std::string& path, bool objectOnly = false)
    {
        int handle = fileOsOpen(path.c_str(), 2, OFW_REPLACE);
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns one.
        EXPECT_GE(handle, 0);
        int error = saveProgramFile(handle, objectOnly);
        fileOsClose(handle);
        return error;
    }

    // A new empty program behind the main one.
    pcb* emptyProgram()
    {
        // The current program is put back whatever allocatePCB does with it, because enter and the
        // lookups work on t.curpcb. The new program is then the one right behind the head.
        pcb* current = t.curpcb;
        EXPECT_EQ(allocatePCB(1, 1, "LOADED"), 0);
        t.curpcb = current;
        return programList->next;
    }

    int load(const std::string& path, pcb* into, int kind = 0, bool withoutSource = false)
    {
        int handle = fileOsOpen(path.c_str(), 0, OFW_EXISTING);
        EXPECT_GE(handle, 0);
        // Errors come back from loadProgramFile as positive numbers, while loadProgramSource
        // returns them negated; the expectations in the tests differ accordingly. Kind 2 loads the
        // file as a library.
        int error = loadProgramFile(handle, into, kind, withoutSource, false, "P");
        fileOsClose(handle);
        return error;
    }

    // The lines entered and passed, saved to p.zv as SAVE writes them: the
    // file's bytes.
    std::string savedProgram(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines)
            EXPECT_EQ(enter(line), 0) << line;
        // Line and dictionary indexes of t.curpcb still match the returned bytes after this, so
        // tests look up a line or name in the program and use its index to find the place in the
        // file.
        EXPECT_EQ(programPass(true, false), 1);
        EXPECT_EQ(save(dir.file("p.zv")), 0);
        return readFile(dir.file("p.zv"));
    }

    struct Damage {
        const char* what;
        // std::function lets a damage capture offsets that the test has worked out from the saved
        // bytes.
        std::function<void(std::string&)> damage;
    };
    // The file as saved (bytes b at path) loads; each damaged copy of it is
    // refused and leaves the program empty.
    void expectEachRefused(const std::string& path, const std::string& b, const std::vector<Damage>& cases)
    {
        // The undamaged file has to load first; otherwise a refusal below could have a cause other
        // than the damage.
        EXPECT_EQ(load(path, emptyProgram()), 0);
        for (const Damage& c : cases) {
            // Each case starts from a fresh copy, so damages do not add up.
            std::string d = b;
            c.damage(d);
            writeFile(dir.file("d.zv"), d);
            pcb* target = emptyProgram();
            EXPECT_EQ(load(dir.file("d.zv"), target), ERR_PROGRAM_FILE_DAMAGED) << c.what;
            EXPECT_EQ(target->lineCount, 0) << c.what;
        }
    }

    static std::string sourceRecord(const linetbl& line)
    {
        if (!line.source)
            return "(none)";
        // The pointer goes past the record's length word, and the length counts that word too. A
        // record of 10 bytes of content has the length 12 and starts at source - 2.
        int length = fetchShort(line.source - 2);
        return std::string(reinterpret_cast<const char*>(line.source - 2), length);
    }

    // The two programs hold the same lines, code, source and dictionary.
    static void expectSameProgram(pcb* a, pcb* b, bool withSource = true)
    {
        ASSERT_EQ(a->firstLine, b->firstLine);
        int16_t i = a->firstLine, j = b->firstLine;
        // Both chains are walked in step. The table indexes must agree as well as the contents,
        // because object code refers to lines by index.
        for (; i >= 0 && j >= 0; i = a->lineptr[i].next, j = b->lineptr[j].next) {
            ASSERT_EQ(i, j);
            const linetbl& x = a->lineptr[i];
            const linetbl& y = b->lineptr[j];
            EXPECT_EQ(x.numberAndFlags, y.numberAndFlags);
            // The lengths must be equal before the code is compared, or memcmp could read past the
            // shorter one.
            ASSERT_EQ(x.code[-1], y.code[-1]);
            EXPECT_EQ(0, memcmp(x.code, y.code, x.code[-1])) << x.lineNumber();
            // Without the source section, what remains is the source kept beside the code, marked
            // by LF_INLINE_SOURCE.
            if (withSource || (x.lineFlags() & LF_INLINE_SOURCE)) {
                EXPECT_EQ(sourceRecord(x), sourceRecord(y)) << x.lineNumber();
            }
        }
        // The loop stops at the end of the shorter chain; both indexes must be negative here, or
        // one program has more lines.
        EXPECT_LT(i, 0);
        EXPECT_LT(j, 0);
        ASSERT_EQ(a->dictEntryCount, b->dictEntryCount);
        for (int k = DICT_BASE; k < DICT_BASE + a->dictEntryCount; k++) {
            const dictEntry* x = a->dictEntryAt(k);
            const dictEntry* y = b->dictEntryAt(k);
            // An unused index has to be unused in both programs, since code refers to entries by
            // index and closing a gap would shift the rest.
            ASSERT_EQ(x == nullptr, y == nullptr) << k;
            if (!x)
                continue;
            const uint8_t* xn = a->dictName(k);
            const uint8_t* yn = b->dictName(k);
            ASSERT_EQ(xn == nullptr, yn == nullptr) << k;
            if (xn) {
                // A name starts with its length byte, which is compared along with the letters.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(xn), xn[0] + 1),
                          std::string(reinterpret_cast<const char*>(yn), yn[0] + 1));
            }
            EXPECT_EQ(x->flag & (DE_STRING | DE_FUNCTION | DE_LITERAL), y->flag & (DE_STRING | DE_FUNCTION | DE_LITERAL)) << k;
            EXPECT_EQ(x->isDeclaredArray(), y->isDeclaredArray()) << k;
            EXPECT_EQ(x->declaredDimCount(), y->declaredDimCount()) << k;
            EXPECT_EQ(x->declaredLength, y->declaredLength) << k;
            EXPECT_EQ(0, memcmp(x->declaredDims, y->declaredDims, sizeof x->declaredDims)) << k;
            if (x->isFunction()) {
                EXPECT_EQ(x->functionIndex, y->functionIndex) << k;
            }
            if (x->isDeclaredArray() && x->declaredDimCount() == 1) {
                // In a stored record the implicit kind takes the place of the second dimension, so
                // it has a meaning for arrays of one dimension.
                EXPECT_EQ(x->implicitDim(), y->implicitDim()) << k;
            }
            if (x->isLiteral() && !x->isString()) {
                EXPECT_EQ(x->value, y->value);
            }
            if (x->isLiteral() && x->isString()) {
                // The value in place takes two bytes more than its declared length, and these are
                // compared too.
                EXPECT_EQ(0, memcmp(x->inPlaceValue(), y->inPlaceValue(), x->declaredLength + 2));
            }
        }
        // PROGRAM_OBJECT_ONLY is left out because a program loaded from an object-only file
        // carries it and the one typed in does not.
        EXPECT_EQ(a->editFlags & ~PROGRAM_OBJECT_ONLY, b->editFlags & ~PROGRAM_OBJECT_ONLY);
        EXPECT_EQ(0, memcmp(a->optionBytes, b->optionBytes, sizeof a->optionBytes));
    }
};

TEST_F(ProgramFile, SavedAndLoadedBackTheSame)
{
    enterProgram();
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    pcb* loaded = emptyProgram();
    ASSERT_EQ(load(path, loaded), 0);
    // LOAD leaves the source section in the file. loadProgramSource fetches it later and clears
    // the flag, so a second call is an error.
    EXPECT_TRUE(loaded->stateFlags & STATE_SOURCE_IN_FILE);
    EXPECT_EQ(loaded->stateFlags & STATE_ARRAYS_RELEASED, STATE_ARRAYS_RELEASED);
    EXPECT_EQ(loaded->ltblsize, 14);
    // Loading leaves room for at least 210 more lines, so that the program can be edited.
    EXPECT_GE(loaded->line_lim, loaded->lineCount + 210);
    nameProgram(loaded, "p.zv");
    ASSERT_EQ(loadProgramSource(loaded), 0);
    EXPECT_FALSE(loaded->stateFlags & STATE_SOURCE_IN_FILE);
    EXPECT_EQ(loadProgramSource(loaded), -ERR_SOURCE_ALREADY_READ);
    expectSameProgram(t.curpcb, loaded);
}

TEST_F(ProgramFile, BytesFollowTheLayout)
{
    enterProgram();
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    std::string b = readFile(path);
    Layout l(b);
    pcb* p = t.curpcb;
    // The reader checks bytes 8 and 9 before it takes anything from the file;
    // RefusedBeforeAnythingChanges puts other values there.
    EXPECT_EQ(b[8], 10);
    EXPECT_EQ(b[9], 37);
    EXPECT_EQ(b[10], 3);
    EXPECT_EQ(static_cast<uint8_t>(b[11]), p->editFlags);
    EXPECT_TRUE(p->editFlags & EDIT_PASS_VALID);
    EXPECT_EQ(get16(b, 20), 32);
    EXPECT_EQ(l.lineCount, p->lineCount);
    EXPECT_EQ(l.dictCount, p->dictEntryCount);
    EXPECT_EQ(l.firstLine, p->firstLine);
    // The source is the last section, so the sizes in the header must account for the file to its
    // last byte.
    EXPECT_EQ(l.source + l.sourceBytes, b.size());
    EXPECT_EQ(l.codeBytes, p->codeBytes);
    EXPECT_EQ(l.sourceBytes, p->sourceBytes);
    // Every chained line: its length byte and code at the code word, its
    // source record where the source word says.
    int inlineLines = 0;
    for (int16_t i = p->firstLine; i >= 0; i = p->lineptr[i].next) {
        const linetbl& line = p->lineptr[i];
        size_t e = l.entry(i);
        EXPECT_EQ(get32(b, e), line.numberAndFlags);
        // An entry holds the number and flags at 0, the source word at 4, the code word at 8 and
        // the next index at 12. The code word counts from the start of the code section and points
        // past the length byte, so it is at least 1: with a code word of 5 the length byte is at
        // 4.
        int32_t codeWord = get32(b, e + 4 + 4);
        ASSERT_GT(codeWord, 0);
        EXPECT_EQ(static_cast<uint8_t>(b[l.code + codeWord - 1]), line.code[-1]);
        EXPECT_EQ(b.substr(l.code + codeWord, line.code[-1]), std::string(reinterpret_cast<const char*>(line.code), line.code[-1]));
        int32_t sourceWord = get32(b, e + 4);
        bool inlineSource = line.lineFlags() & LF_INLINE_SOURCE;
        inlineLines += inlineSource;
        // The source word points past the record's length word, hence the - 2. It counts from the
        // code section for inline source and from the source section otherwise.
        size_t record = (inlineSource ? l.code : l.source) + sourceWord - 2;
        if (inlineSource) {
            // Inline records start at an even offset in the code section, even after code of odd
            // length.
            EXPECT_EQ((sourceWord - 2) % 2, 0);
        }
        EXPECT_EQ(b.substr(record, fetchShort(line.source - 2)), sourceRecord(line));
        EXPECT_EQ(get16(b, e + 12), line.next < 0 ? line.next : line.next);
    }
    EXPECT_GT(inlineLines, 0);   // DIM lines keep their source with the code
    // Dictionary: each offset points past the name at a record that names it.
    int32_t total = 0;
    for (int k = 0; k < l.dictCount; k++) {
        int32_t offset = get32(b, l.offsets + 4 * k);
        const dictEntry* entry = p->dictEntryAt(DICT_BASE + k);
        ASSERT_EQ(offset == -1, entry == nullptr);
        if (!entry)
            continue;
        const uint8_t* name = p->dictName(DICT_BASE + k);
        int nameLength = entry->isLiteral() ? 0 : name[0];
        // Byte 1 of a record is the length of the name, which stands right in front of it: FNX
        // takes the 3 bytes before its record. A literal has the length 0 and no name.
        EXPECT_EQ(static_cast<uint8_t>(b[l.dict + offset + 1]), nameLength);
        if (nameLength) {
            EXPECT_EQ(b.substr(l.dict + offset - nameLength, nameLength), std::string(reinterpret_cast<const char*>(name + 1), nameLength));
        }
        // The length word of a number is 0x0808; a string has its declared length there.
        EXPECT_EQ(get16(b, l.dict + offset + 2), entry->isString() ? entry->declaredLength : 0x0808);
        total += nameLength + storedRecordSize(entry);
    }
    // The header names the real size of the dictionary data, whatever the
    // program's own counts say.
    EXPECT_EQ(total, l.dictBytes);
    // The program's counts are sizes in memory, where a 5-letter name takes 8 bytes and an entry
    // 56. The file stores names unpadded and records in a shorter form.
    EXPECT_NE(l.dictBytes, p->nameBytes + p->entryBytes);
}

TEST_F(ProgramFile, StoredRecordsByKind)
{
    enterProgram();
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    std::string b = readFile(path);
    Layout l(b);
    // An array is filed under its name with MAT in front, so B and MAT B would be two entries. A
    // missing name is noted as a failure and gives offset 0, which keeps the reads that follow
    // inside the file.
    auto recordOf = [&](const char* name) {
        int k = findDictName(t.curpcb, reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)));
        if (k <= 0)
            ADD_FAILURE() << name;
        return k <= 0 ? size_t{0} : l.dict + get32(b, l.offsets + 4 * (k - DICT_BASE));
    };
    size_t c = recordOf("MAT C");   // C(2,3)
    // In the first byte 0x10 marks an array, with the number of dimensions in the low bits; 0x40
    // marks a string and 0x80 a function. The dimensions follow from byte 8, so C(2,3) has 2, 3
    // and then 0.
    EXPECT_EQ(static_cast<uint8_t>(b[c]), 0x10 | 2);
    EXPECT_EQ(get32(b, c + 4), 0);
    EXPECT_EQ(get16(b, c + 8), 2);
    EXPECT_EQ(get16(b, c + 10), 3);
    EXPECT_EQ(get16(b, c + 12), 0);
    size_t d = recordOf("MAT D");   // D(4) without DIM: ten elements, implicit kind 1
    EXPECT_EQ(static_cast<uint8_t>(b[d]), 0x10 | 1);
    EXPECT_EQ(get16(b, d + 8), 10);
    EXPECT_EQ(get16(b, d + 10), 1);
    size_t a = recordOf("A$");
    EXPECT_EQ(static_cast<uint8_t>(b[a]), 0x40);
    EXPECT_EQ(get16(b, a + 2), 20);
    // The value's place is 20 + 2 bytes, all zero, as the program has not run.
    EXPECT_EQ(b.substr(a + 4, 22), std::string(22, '\0'));
    size_t f = recordOf("FNX");
    // A function is written in the array form as well, 0x80 and 0x10 together, without dimensions.
    EXPECT_EQ(static_cast<uint8_t>(b[f]), 0x90);
    EXPECT_EQ(get32(b, f + 4), 0);
    size_t n = recordOf("MAT N$");
    // 0x40 and 0x10 together make a string array, and the length word holds the 7 of one element,
    // not the 4 elements.
    EXPECT_EQ(static_cast<uint8_t>(b[n]), 0x50 | 1);
    EXPECT_EQ(get16(b, n + 2), 7);
}

TEST_F(ProgramFile, ObjectOnlyKeepsOnlyTheSourceKeptWithTheCode)
{
    enterProgram();
    std::string path = dir.file("p.zvo");
    ASSERT_EQ(save(path, true), 0);
    std::string b = readFile(path);
    Layout l(b);
    EXPECT_EQ(l.sourceBytes, 0);
    EXPECT_EQ(static_cast<uint8_t>(b[11]) & 0x20, 0x20);
    // With no source section the file ends where the dictionary offsets end.
    EXPECT_EQ(l.source, b.size());
    pcb* loaded = emptyProgram();
    ASSERT_EQ(load(path, loaded), 0);
    EXPECT_TRUE(loaded->editFlags & EDIT_NO_SOURCE);
    // Until the source is looked for, it counts as in the file; there is none.
    EXPECT_TRUE(loaded->stateFlags & STATE_SOURCE_IN_FILE);
    nameProgram(loaded, "p.zvo");
    ASSERT_EQ(loadProgramSource(loaded), 0);
    EXPECT_FALSE(loaded->stateFlags & STATE_SOURCE_IN_FILE);
    // Source is compared for the lines that kept it with their code, as the others have none in
    // this file.
    expectSameProgram(t.curpcb, loaded, false);
    for (int16_t i = loaded->firstLine; i >= 0; i = loaded->lineptr[i].next)
        EXPECT_EQ(loaded->lineptr[i].source != nullptr, (loaded->lineptr[i].lineFlags() & LF_INLINE_SOURCE) != 0);
}

TEST_F(ProgramFile, SixteenByteLineEntriesLoadTheSame)
{
    enterProgram();
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    std::string b = readFile(path);
    Layout l(b);
    std::string wide = b.substr(0, l.table);
    // Two bytes are added to each line entry and the header stays as it was. The reader has to
    // work out the entry size from the space left between the other sections, here 2 bytes more
    // for each line in the table.
    for (int i = 0; i < l.lineCount; i++)
        wide += b.substr(l.entry(i), 14) + std::string(2, '\0');
    wide += b.substr(l.dict);
    std::string widePath = dir.file("w.zv");
    writeFile(widePath, wide);
    pcb* loaded = emptyProgram();
    ASSERT_EQ(load(widePath, loaded), 0);
    EXPECT_EQ(loaded->ltblsize, 16);
    nameProgram(loaded, "w.zv");
    ASSERT_EQ(loadProgramSource(loaded), 0);
    expectSameProgram(t.curpcb, loaded);
}

// The places of the 16-bit values of a compiled FORM's items (from the
// item after the FORM token's filler), by the item table of the FORM
// compiler.
void formItemWords(const std::string& b, size_t p, size_t end, std::vector<size_t>& words)
{
    while (p < end && b[p] != 0) {
        uint8_t item = static_cast<uint8_t>(b[p++]);
        int code = item & 0x3F;
        // The low six bits are the item's code and the top two say how its count is given: 10
        // means one byte follows, 11 a 16-bit word. So 0x88 is item 8 with a count byte, and 0xC8
        // is item 8 with a count word that has to be turned round.
        if ((item & 0xC0) == 0x80)
            p += 1;
        else if ((item & 0xC0) == 0xC0)
            words.push_back(p), p += 2;
        if (code == 6) {   // PIC: width (with 0x80 for an exponent), decimals, the picture
            size_t width = static_cast<uint8_t>(b[p]);
            // A width byte of 0x80 or more is either a width above 127 or a smaller one with the
            // exponent mark. A caret within the picture decides: 0x85 means 5 if one of the next 5
            // picture characters is a caret, and 133 if not.
            if ((width & 0x80) && b.substr(p + 2, width & 0x7F).find('^') != std::string::npos)
                width &= 0x7F;
            // The width byte, the decimals byte and the picture itself are passed over.
            p += 2 + width;
        } else if (code == 7) {
            p += 1 + static_cast<uint8_t>(b[p]);
        } else if (code >= 8 && code <= 11) {
            words.push_back(p), p += 2;
        } else if (code >= 28 && code <= 30) {
            p += 1;
        } else if (code >= 14 && code <= 23) {
            p += 2;
        }
    }
}

// The file as a machine of the other byte order writes it: every integer of
// the header, line table, dictionary, source records and object code turned
// round, found through the layout of the file as written here.
std::string inOtherByteOrder(const std::string& original)
{
    std::string b = original;
    Layout l(original);
    // Places are collected first and turned round at the end. The walk reads its offsets and
    // lengths from the original, so nothing it depends on has been swapped yet.
    std::vector<size_t> words, longs, doubles;
    for (size_t at : {0, 4, 16})
        longs.push_back(at);
    // Bytes 8 to 11 of the header are single bytes and stay as they are.
    for (size_t at = 20; at <= 28; at += 2)
        words.push_back(at);
    for (int i = 0; i < l.lineCount; i++) {
        for (size_t at = 0; at < 12; at += 4)
            longs.push_back(l.entry(i) + at);
        words.push_back(l.entry(i) + 12);
    }
    for (int k = 0; k < l.dictCount; k++) {
        longs.push_back(l.offsets + 4 * k);
        int32_t offset = get32(original, l.offsets + 4 * k);
        // A negative offset is a free index with no record behind it.
        if (offset < 0)
            continue;
        size_t record = l.dict + offset;
        uint8_t flags = static_cast<uint8_t>(original[record]);
        words.push_back(record + 2);
        if (flags & 0x10) {
            longs.push_back(record + 4);
            // A function's record has two words from byte 8, an array's has eight. A string has no
            // numbers beyond its length word, and a plain number has an 8-byte value from byte 4.
            for (size_t at = 8; at < ((flags & 0x80) ? 12u : 24u); at += 2)
                words.push_back(record + at);
        } else if (!(flags & 0x40)) {
            doubles.push_back(record + 4);
        }
    }
    // The records lie one behind the other, and the length of each leads to the next. The cast
    // keeps a length above 32767 from turning negative and sending the walk backwards.
    for (size_t at = l.source; at < original.size(); at += static_cast<uint16_t>(get16(original, at)))
        words.push_back(at);
    for (int16_t i = l.firstLine; i >= 0; i = get16(original, l.entry(i) + 12)) {
        int32_t flags = static_cast<uint32_t>(get32(original, l.entry(i))) >> 24;
        int32_t code = get32(original, l.entry(i) + 8), source = get32(original, l.entry(i) + 4);
        // Source kept with the code has its length word in the code section, which the walk over
        // the source section does not reach.
        if ((flags & 0x02) && source)
            words.push_back(l.code + source - 2);
        const uint8_t* start = reinterpret_cast<const uint8_t*>(original.data()) + l.code + code;
        const uint8_t* end = start + start[-1];
        // A clause starts with a count below 64, so the 0x40 bytes that fill the end of a line
        // stop the loop.
        for (const uint8_t* p = start; p < end && *p < 64;) {
            const uint8_t* q = p;
            bool expression;
            int n = readClauseCount(&q, &expression);
            // Notes the places of the words and moves q past them. A negative count, as
            // nextPointerCount gives for an end token, does nothing.
            auto take = [&](int count) {
                for (int w = 0; w < count; w++, q += 2)
                    words.push_back(static_cast<size_t>(q - reinterpret_cast<const uint8_t*>(original.data())));
            };
            if (expression) {
                // The words that belong to the count come first, then the expression's tokens with
                // their own words, up to a 0 byte that q must step over to reach the statement
                // token.
                take(n);
                while (*q != 0)
                    take(nextPointerCount(&q));
                q++;
            }
            if (codeByteValue(*q) == ST_FORM) {
                // The items begin after the token and one filler byte. A FORM runs to the end of
                // its line, so no clause follows.
                formItemWords(original, static_cast<size_t>(q + 2 - reinterpret_cast<const uint8_t*>(original.data())),
                              static_cast<size_t>(end - reinterpret_cast<const uint8_t*>(original.data())), words);
                break;
            }
            // A statement can have several tokens; the one with the end bits has no words and
            // closes it.
            while (codeBytePointerBits(*q) != PTR_END)
                take(nextPointerCount(&q));
            // The next clause is found from this one's start, not from q, so the walk agrees with
            // skipClause.
            p = skipClause(p, end);
            if (!p)
                break;
        }
    }
    for (size_t at : words)
        std::swap(b[at], b[at + 1]);
    for (size_t at : longs)
        std::reverse(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
    for (size_t at : doubles)
        std::reverse(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 8);
    return b;
}

// A program file written in the other byte order reads back as the same
// program, source section, FORM items and numeric literals included; a
// damaged one is refused as one of this order is.
TEST_F(ProgramFile, AFileOfTheOtherByteOrderIsRead)
{
    enterProgram();
    for (const char* line : {"90 DATA 1, 2.5, \"X\"", "100 FORM POS 300, C 10, N 5.2, X 2, 3*C 4, V 300, 300*N 2, PIC(ZZ.##)",
                             "110 DIM M(300)", "120 READ Q, R, S$ : X = 12345.678 : Y = -1E-300"})
        ASSERT_EQ(enter(line), 0) << line;
    // Lines were added after the pass in enterProgram, so it is run again before the save.
    ASSERT_EQ(programPass(true, false), 1);
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    std::string swapped = inOtherByteOrder(readFile(path));
    ASSERT_NE(swapped, readFile(path));
    std::string otherPath = dir.file("o.zv");
    writeFile(otherPath, swapped);
    pcb* loaded = emptyProgram();
    ASSERT_EQ(load(otherPath, loaded), 0);
    nameProgram(loaded, "o.zv");
    ASSERT_EQ(loadProgramSource(loaded), 0);
    expectSameProgram(t.curpcb, loaded);

    // A line's code word that points outside the code section.
    Layout l(readFile(path));
    std::string damaged = swapped;
    // In the swapped file the first byte of a code word is its highest, so 0x7F here gives an
    // offset of at least 0x7F000000.
    damaged[l.entry(l.firstLine) + 8] = 0x7F;
    writeFile(otherPath, damaged);
    EXPECT_EQ(load(otherPath, emptyProgram()), ERR_PROGRAM_FILE_DAMAGED);
}

TEST_F(ProgramFile, FreeDictionaryIndexesAreWrittenAsMinusOne)
{
    enterProgram();
    pcb* p = t.curpcb;
    // The last line's literal is no longer used once the line is taken off
    // the chain: its index is free.
    ASSERT_EQ(enter("99000 Q = 76543"), 0);
    int freed = DICT_BASE + p->dictEntryCount - 1;
    // The typed line brings both the name Q and the number, so the search goes back from the last
    // entry until it meets a literal.
    while (!p->dictEntryAt(freed)->isLiteral())
        freed--;
    // The line before 99000 becomes the end of the chain. The entry stays in the table, but
    // nothing that follows the chain reaches it.
    for (int16_t i = p->firstLine; i >= 0; i = p->lineptr[i].next)
        if (p->lineptr[i].next >= 0 && p->lineptr[p->lineptr[i].next].lineNumber() == 99000)
            p->lineptr[i].next = -2;
    p->dictEntryPointer[freed - DICT_BASE] = nullptr;
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    std::string b = readFile(path);
    Layout l(b);
    EXPECT_EQ(get32(b, l.offsets + 4 * (freed - DICT_BASE)), -1);
    pcb* loaded = emptyProgram();
    ASSERT_EQ(load(path, loaded), 0);
    // The gap survives the load, so entries after it keep the indexes that the code uses.
    EXPECT_EQ(loaded->dictEntryAt(freed), nullptr);
    EXPECT_EQ(loaded->dictName(freed), nullptr);
    EXPECT_GE(loaded->dict_lim, loaded->dictEntryCount + 20);
}

TEST_F(ProgramFile, RefusedBeforeAnythingChanges)
{
    enterProgram();
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    std::string b = readFile(path);
    // Into a program that holds lines: 9999, and the program is untouched.
    int32_t lines = t.curpcb->lineCount;
    EXPECT_EQ(load(path, t.curpcb), ERR_PROGRAM_NOT_EMPTY);
    EXPECT_EQ(t.curpcb->lineCount, lines);
    // One byte of a good file is changed for each case: at is its offset, value the new content
    // and kind the way of loading. Byte 11 holds the flags; with the pass flag gone the file is
    // refused as a library.
    const struct { size_t at; int value; int kind; int error; } cases[] = {
        {8, 11, 0, ERR_NOT_DATA_FILE},
        {9, 29, 0, ERR_PROGRAM_FORMAT},
        {9, 38, 0, ERR_PROGRAM_FORMAT},
        {11, 0x00, 2, ERR_LIBRARY_PASS_NOT_CURRENT},
    };
    for (const auto& c : cases) {
        std::string damaged = b;
        damaged[c.at] = static_cast<char>(c.value);
        writeFile(dir.file("d.zv"), damaged);
        pcb* target = emptyProgram();
        EXPECT_EQ(load(dir.file("d.zv"), target, c.kind), c.error) << c.at;
        EXPECT_EQ(target->lineCount, 0);
    }
    // A library of a file saved with a current pass loads.
    EXPECT_EQ(load(path, emptyProgram(), 2), 0);
}

// Each damage makes a file that does not add up; the reader refuses it with
// 9309 and reads nothing outside the file (the sanitizer sees every read).
TEST_F(ProgramFile, DamagedFilesAreRefused)
{
    enterProgram();
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    const std::string b = readFile(path);
    const Layout l(b);
    pcb* p = t.curpcb;
    // The last line on the chain is found through the next indexes, because the last entry in the
    // table need not be the last to run.
    int16_t last = p->firstLine;
    while (p->lineptr[last].next >= 0)
        last = p->lineptr[last].next;
    int literal = -1, named = -1;
    for (int k = 0; k < l.dictCount; k++) {
        const dictEntry* e = p->dictEntryAt(DICT_BASE + k);
        if (e && e->isLiteral() && literal < 0)
            literal = k;
        // An array of one dimension is wanted, as its record has the implicit kind that one of the
        // cases spoils.
        if (e && !e->isLiteral() && e->isDeclaredArray() && !e->isFunction() && named < 0 && e->declaredDimCount() == 1)
            named = k;
    }
    ASSERT_GE(literal, 0);
    ASSERT_GE(named, 0);
    size_t namedRecord = l.dict + get32(b, l.offsets + 4 * named);
    int16_t inlineLine = -1;
    for (int16_t i = p->firstLine; i >= 0; i = p->lineptr[i].next)
        if (p->lineptr[i].lineFlags() & LF_INLINE_SOURCE)
            inlineLine = i;
    ASSERT_GE(inlineLine, 0);

    // These are plain function pointers and cannot capture, so the offsets and indexes found above
    // come in as arguments. The bytes are passed by value and every damage works on its own copy.
    // The entry size 15 case adds one byte per line, which leaves the header unchanged but makes
    // the table's size fit neither 14 nor 16.
    const struct { const char* what; std::string (*damage)(std::string, const Layout&, int16_t, size_t, int16_t, int); } cases[] = {
        {"line count 0", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { put16(d, 26, 0); return d; }},
        {"line count over 32000", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { put16(d, 26, 32001); return d; }},
        {"negative line count", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { put16(d, 26, -3); return d; }},
        {"entry size 15", [](std::string d, const Layout& l, int16_t, size_t, int16_t, int) { return d + std::string(l.lineCount, '\0'); }},
        {"file cut short", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { d.resize(d.size() - 3); return d; }},
        {"file cut in the header", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { d.resize(20); return d; }},
        {"header size 0", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { put16(d, 20, 0); return d; }},
        {"negative code bytes", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { put32(d, 0, -100); return d; }},
        {"code bytes past the file", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { put32(d, 0, 0x7FFFFFF0); return d; }},
        {"dictionary size past the file", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { put32(d, 16, 0x40000000); return d; }},
        {"negative dictionary count", [](std::string d, const Layout&, int16_t, size_t, int16_t, int) { put16(d, 24, -1); return d; }},
        {"first line outside the table", [](std::string d, const Layout& l, int16_t, size_t, int16_t, int) { put16(d, 28, l.lineCount); return d; }},
        {"next line outside the table", [](std::string d, const Layout& l, int16_t last, size_t, int16_t, int) { put16(d, l.entry(last) + 12, l.lineCount + 5); return d; }},
        {"a line chain that cycles", [](std::string d, const Layout& l, int16_t last, size_t, int16_t, int) { put16(d, l.entry(last) + 12, l.firstLine); return d; }},
        {"code word past the code section", [](std::string d, const Layout& l, int16_t last, size_t, int16_t, int) { put32(d, l.entry(last) + 8, l.codeBytes + 1); return d; }},
        {"code word 0 on the chain", [](std::string d, const Layout& l, int16_t last, size_t, int16_t, int) { put32(d, l.entry(last) + 8, 0); return d; }},
        {"length byte past the code section", [](std::string d, const Layout& l, int16_t last, size_t, int16_t, int) {
             // The length byte stands right before the place the code word names.
             d[l.code + get32(d, l.entry(last) + 8) - 1] = static_cast<char>(255); return d; }},
        {"inline source past the code section", [](std::string d, const Layout& l, int16_t, size_t, int16_t line, int) {
             put32(d, l.entry(line) + 4, l.codeBytes - 4); return d; }},
        {"inline source record too long", [](std::string d, const Layout& l, int16_t, size_t, int16_t line, int) {
             // The record now claims 0x7000 = 28672 bytes, from a place inside the code section.
             put16(d, l.code + get32(d, l.entry(line) + 4) - 2, 0x7000); return d; }},
        {"source word past the source section", [](std::string d, const Layout& l, int16_t last, size_t, int16_t, int) {
             put32(d, l.entry(last) + 4, l.sourceBytes + 2); return d; }},
        {"dictionary offset past the data", [](std::string d, const Layout& l, int16_t, size_t, int16_t, int lit) {
             put32(d, l.offsets + 4 * lit, l.dictBytes + 100); return d; }},
        {"negative dictionary offset", [](std::string d, const Layout& l, int16_t, size_t, int16_t, int lit) {
             // -1 is the one negative offset with a meaning, a free index; -8 has none.
             put32(d, l.offsets + 4 * lit, -8); return d; }},
        {"record cut by the data's end", [](std::string d, const Layout& l, int16_t, size_t, int16_t, int lit) {
             // The record would start two bytes before the end of the data, too late for even its
             // first four bytes.
             put32(d, l.offsets + 4 * lit, l.dictBytes - 2); return d; }},
        {"name longer than the data before it", [](std::string d, const Layout&, int16_t, size_t rec, int16_t, int) {
             d[rec + 1] = static_cast<char>(250); return d; }},
        {"implicit kind that does not fit", [](std::string d, const Layout&, int16_t, size_t rec, int16_t, int) {
             // An array without DIM is stored with 10 elements and kind 1, so a kind of 2 with 5
             // elements contradicts itself.
             put16(d, rec + 10, 2); put16(d, rec + 8, 5); return d; }},
        {"negative string length", [](std::string d, const Layout&, int16_t, size_t rec, int16_t, int) {
             d[rec] = static_cast<char>(0x40); put16(d, rec + 2, -4); return d; }},
        {"function without array form", [](std::string d, const Layout&, int16_t, size_t rec, int16_t, int) {
             // A function is written with 0x90; 0x80 alone lacks the array bit.
             d[rec] = static_cast<char>(0x80); return d; }},
    };
    for (const auto& c : cases) {
        writeFile(dir.file("d.zv"), c.damage(b, l, last, namedRecord, inlineLine, literal));
        pcb* target = emptyProgram();
        int error = load(dir.file("d.zv"), target);
        // With 20 of the 32 header bytes the read itself comes up short, before there are sizes to
        // compare, and so the error differs.
        if (std::string(c.what) == "file cut in the header")
            EXPECT_EQ(error, ERR_END_OF_FILE) << c.what;
        else
            EXPECT_EQ(error, ERR_PROGRAM_FILE_DAMAGED) << c.what;
        EXPECT_EQ(target->lineCount, 0) << c.what;
        EXPECT_EQ(target->dictEntryCount, 0) << c.what;
        // A refused program is empty but still has its line table.
        EXPECT_NE(target->lineptr, nullptr) << c.what;
    }
}

// Object code that would not hold together when run is refused by LOAD:
// a clause running past its line, a word naming no dictionary entry, an end
// mark inside an expression, a FOR whose NEXT position lies inside a clause,
// a function whose definition line holds no parameter clause the run reaches
// or whose definition names no entry for the result.
TEST_F(ProgramFile, DamagedObjectCodeIsRefused)
{
    const std::string b = savedProgram({"5 DEF FNQ(X) = X * 2", "10 DIM A(3)", "20 FOR I = 1 TO 3", "30 A(I) = FNQ(I)",
                                        "40 NEXT I", "50 PRINT A(2)"});
    std::string path = dir.file("p.zv");
    const Layout l(b);
    // Gives the place in the file of a line's first code byte, the count byte of its first clause.
    // The index comes from the program in memory, which has the same table as the file.
    auto codeOf = [&](int32_t number) {
        linetbl* entry;
        int16_t index = findLine(t.curpcb, number, &entry);
        return l.code + static_cast<size_t>(get32(b, l.entry(index) + 8));
    };
    size_t assign = codeOf(30);
    size_t forToken = b.find(std::string("\xE2\x02", 2), codeOf(20));
    ASSERT_NE(forToken, std::string::npos);
    ASSERT_GE(static_cast<uint8_t>(b[assign]), 1);
    expectEachRefused(path, b, {
        {"a clause count running past the line", [&](std::string& d) { d[assign] = 63; }},
        {"an operand word past the dictionary", [&](std::string& d) { put16(d, assign + 1, DICT_BASE + l.dictCount + 3); }},
        {"an end mark inside an expression", [&](std::string& d) {
             // The first token comes after the count byte and two bytes for each word. Its high
             // bits are replaced by 01, the end mark.
             size_t token = assign + 1 + 2 * static_cast<uint8_t>(b[assign]);
             d[token] = static_cast<char>((d[token] & 0x3F) | 0x40); }},
        {"a NEXT position inside a clause", [&](std::string& d) { put16(d, forToken + 4, get16(d, forToken + 4) - 1); }},
        {"a parameter count that ends the definition line's run", [&](std::string& d) {
             d[codeOf(5) + DEF_PREFIX_BYTES] = static_cast<char>(255); }},
        {"a definition's result word that names no entry", [&](std::string& d) {
             // The index 3 lies below the first dictionary index.
             put16(d, codeOf(5) + DEF_PREFIX_BYTES + 1, 3); }},
    });
}

// Source records and dictionary records whose parts do not fit together, and
// an ON GOTO that jumps out of its line, are refused by LOAD: a text running
// past its record, a control byte in a text (readers step over a text a byte
// at a time up to the next item), a scalar's record flagged as an array (its
// name says scalar; the code writes it as one) and an array's flagged as a
// number, and an ON GOTO word that jumps to an offset past the line.
TEST_F(ProgramFile, DamagedSourceAndRecordsAreRefused)
{
    // X$*18 has a record of 4 + 18 + 2 = 24 bytes, as long as an array's. When its flag is changed
    // below, the size therefore still fits and the name has to give the mismatch away.
    const std::string b = savedProgram({"10 DIM X$*18, B(3) ! a note", "20 ON X GOTO 30 NONE 30", "30 PRINT X$"});
    std::string path = dir.file("p.zv");
    const Layout l(b);
    auto lineIndex = [&](int32_t number) {
        linetbl* entry;
        return findLine(t.curpcb, number, &entry);
    };
    ASSERT_TRUE(t.curpcb->lineptr[lineIndex(10)].lineFlags() & LF_INLINE_SOURCE);
    // The note is stored as the item byte 6, the length 7 and the text, so note + 1 is the length
    // and note + 3 the letter a.
    size_t note = b.find(std::string("\x06\x07 a note", 9));
    ASSERT_NE(note, std::string::npos);
    size_t onGoto = b.find(std::string("\x2C\x84", 2), l.code + get32(b, l.entry(lineIndex(20)) + 8));
    ASSERT_NE(onGoto, std::string::npos);
    auto recordOf = [&](const char* name) {
        int index = findDictName(t.curpcb, reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)));
        EXPECT_GE(index, DICT_BASE) << name;
        return l.dict + get32(b, l.offsets + 4 * (index - DICT_BASE));
    };
    size_t scalar = recordOf("X$"), array = recordOf("MAT B");
    // The flag byte has to be that of a plain string before a case turns it into 0x51, a string
    // array of one dimension.
    ASSERT_EQ(b[scalar], 0x40);
    expectEachRefused(path, b, {
        {"a text running past its record", [&](std::string& d) { d[note + 1] = static_cast<char>(200); }},
        {"a control byte in a text", [&](std::string& d) { d[note + 3] = 1; }},
        {"a scalar's record flagged as an array", [&](std::string& d) { d[scalar] = 0x51; }},
        {"an array's record flagged as a number", [&](std::string& d) { d[array] = 0x00; }},
        {"an ON GOTO word past its line", [&](std::string& d) { put16(d, onGoto + 2, -120); }},
        {"an ON GOTO NONE word into the expression", [&](std::string& d) {
             // The search starts at the ON GOTO so that it finds the NONE token of this line. Its
             // word begins in the next byte.
             size_t none = b.find(std::string("\xAE", 1), onGoto);
             ASSERT_NE(none, std::string::npos);
             put16(d, none + 1, -3); }},
    });
}

// A line reference in the source section that is no line number is found
// when the section is read, like any other record that does not hold.
TEST_F(ProgramFile, ASourceLineReferenceThatIsNoNumberIsRefused)
{
    std::string b = savedProgram({"10 GOTO 20", "20 END"});
    std::string path = dir.file("p.zv");
    const Layout l(b);
    // A reference is the item byte 3, a length and the digits. The literal is written in two parts
    // because a hex escape would otherwise take in the digits 2 and 0.
    size_t reference = b.find(std::string("\x03\x02" "20", 4), l.source);
    ASSERT_NE(reference, std::string::npos);
    b[reference + 3] = 'X';
    writeFile(path, b);
    pcb* loaded = emptyProgram();
    // LOAD accepts the file since it leaves the source section unread; the bad reference "2X"
    // shows up in loadProgramSource.
    ASSERT_EQ(load(path, loaded), 0);
    nameProgram(loaded, "p.zv");
    EXPECT_EQ(loadProgramSource(loaded), -ERR_PROGRAM_FILE_CHANGED);
}

TEST_F(ProgramFile, SourceIsTakenOnlyFromTheFileTheCodeCameFrom)
{
    enterProgram();
    std::string path = dir.file("p.zv");
    ASSERT_EQ(save(path), 0);
    std::string original = readFile(path);
    const struct { const char* what; void (*change)(const std::string& path, const std::string& b); } cases[] = {
        {"another program of the same name", [](const std::string& path, const std::string& b) {
             std::string other = b;
             // The sizes and the file's length still match, so the header itself has to be
             // compared.
             put16(other, 22, 7);   // same sizes, another header
             writeFile(path, other); }},
        {"written again later", [](const std::string& path, const std::string& b) {
             writeFile(path, b);
             fileOsSetFileTime(path.c_str(), 1); }},
        {"a source section that runs short", [](const std::string& path, const std::string& b) {
             writeFile(path, b.substr(0, b.size() - 4)); }},
    };
    for (const auto& c : cases) {
        // Restores the good file, with a new file time, after the change made by the case before.
        writeFile(path, original);
        pcb* loaded = emptyProgram();
        ASSERT_EQ(load(path, loaded), 0);
        nameProgram(loaded, "p.zv");
        // The change falls between the load of the code and the read of the source, the moment at
        // which the file can have become a different one.
        c.change(path, original);
        EXPECT_EQ(loadProgramSource(loaded), -ERR_PROGRAM_FILE_CHANGED) << c.what;
        // After a refusal the source still counts as unread, not as missing.
        EXPECT_TRUE(loaded->stateFlags & STATE_SOURCE_IN_FILE) << c.what;
    }
}

// Without memory for the whole write buffer the save goes on through the
// small one and writes the same file.
TEST_F(ProgramFile, ASaveWithoutMemoryForItsBufferWritesTheSameFile)
{
    enterProgram();
    ASSERT_EQ(save(dir.file("whole.zv")), 0);
    zvFailAllocationsFrom("compiler/progfile.cpp");
    int error = save(dir.file("small.zv"));
    // Allocation is switched back on before anything is asserted, since a failed ASSERT leaves the
    // test at once and later tests would run without memory.
    zvFailAllocationsFrom(nullptr);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(readFile(dir.file("small.zv")), readFile(dir.file("whole.zv")));
    pcb* loaded = emptyProgram();
    ASSERT_EQ(load(dir.file("small.zv"), loaded), 0);
}

// A file refused for what it is names itself in the status line.
TEST_F(ProgramFile, ARefusedFileIsNamedInTheStatusLine)
{
    enterProgram();
    ASSERT_EQ(save(dir.file("good.zv")), 0);
    std::string good = readFile(dir.file("good.zv"));
    std::string notProgram = good, oldFormat = good, noPass = good;
    notProgram[8] = 9;
    oldFormat[9] = 29;
    // Clears the pass flag, the top bit, and keeps the other flags.
    noPass[11] = static_cast<char>(static_cast<uint8_t>(noPass[11]) & ~0x80);
    struct {
        std::string file, bytes;
        int kind, error;
    } cases[] = {
        {"notprog.zv", notProgram, 0, ERR_NOT_DATA_FILE},
        {"oldformat.zv", oldFormat, 0, ERR_PROGRAM_FORMAT},
        {"a-library-named-at-length.zv", noPass, 2, ERR_LIBRARY_PASS_NOT_CURRENT},
    };
    for (auto& c : cases) {
        writeFile(dir.file(c.file), c.bytes);
        // The text is emptied first, so a name left by the case before cannot pass for this one's.
        setStatusText(&fieldsconfig.screenS, "");
        pcb* loaded = emptyProgram();
        int handle = fileOsOpen(dir.file(c.file).c_str(), 0, OFW_EXISTING);
        ASSERT_GE(handle, 0);
        std::string name = "C:\\" + c.file;
        // Called directly because load() passes the fixed name "P", and the name is what this test
        // looks at.
        EXPECT_EQ(loadProgramFile(handle, loaded, c.kind, false, false, name.c_str()), c.error) << c.file;
        fileOsClose(handle);
        std::string shown = statusLineSettings().texts[1];
        // Up to 28 characters are shown, taken from the end: the library's name has 31 with its
        // drive, so "C:\" is cut off and the 28 of the file name remain.
        EXPECT_EQ(shown, name.size() > 28 ? name.substr(name.size() - 28) : name) << c.file;
    }
}

TEST_F(ProgramFile, AFailedWriteIsReported)
{
    enterProgram();
    std::string path = dir.file("p.zv");
    writeFile(path, "");
    // OFW_EXISTING needs a file that is there, hence the empty one written first. The handle
    // cannot be written through, which makes the save fail.
    int handle = fileOsOpen(path.c_str(), 0, OFW_EXISTING);   // for reading only
    ASSERT_GE(handle, 0);
    EXPECT_NE(saveProgramFile(handle, false), 0);
    fileOsClose(handle);
}

}  // namespace
