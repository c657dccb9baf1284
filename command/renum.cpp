// renum.cpp - RENUM: new numbers for the program's lines, or for a range of
// them moved to another place, with every line-number reference in the
// stored source rewritten; with LABELS_ONLY the numbers stay and every
// line-number reference becomes a label reference. The object code refers to
// lines by their table index, which RENUM never changes: the next program
// pass redoes it from the new source.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "command/cmdmode.h"
#include "command/command.h"
#include "command/watchcmd.h"
#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "compiler/statement.h"
#include "compiler/watches.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/statusline.h"

namespace {

// Exclusive bound: the highest line number RENUM accepts or produces is 99999, which also fits the
// five digits that buildRecord writes.
constexpr int32_t LINE_NUMBER_LIMIT = 100000;

// The parsed argument. The defaults stand for whatever is not given, so an empty argument
// renumbers the whole program as 10, 20, 30 and so on. The two counters tell a given value from a
// default.
struct RenumRequest {
    bool labelsOnly = false;
    int32_t start = 10;
    int32_t step = 10;
    int numbers = 0;          // start and step given
    int32_t range[2] = {0, 0};
    int rangeNumbers = 0;
};

// The terminating zero counts as a separator, so a word may also end at the end of the argument.
bool isSeparator(char c)
{
    return c == 0 || c == ' ' || c == ',';
}

// The words of the argument: numbers, "-" and a number, LABELS_ONLY.
int parseRequest(const char* s, RenumRequest& r)
{
    // Each turn takes one word and returns 0 at the end of the string. For example "100,5 -20-30"
    // gives start 100, step 5 and the range 20 to 30. A second range number may follow the first
    // directly, but a plain number needs a separator after it.
    for (;;) {
        while (*s == ' ' || *s == ',')
            s++;
        if (!*s)
            return 0;
        if (*s == '-') {
            s++;
            if (!isdigit(static_cast<unsigned char>(*s)))
                return ERR_BAD_STATEMENT_FORM;
            long number = 0;
            while (isdigit(static_cast<unsigned char>(*s))) {
                // The cap of 1000000 keeps a long run of digits from overflowing while leaving the
                // value above every valid line number.
                number = minOf(number * 10 + (*s - '0'), 1000000L);
                s++;
            }
            if (!isSeparator(*s) && *s != '-')
                return ERR_BAD_STATEMENT_FORM;
            if (r.labelsOnly)
                return ERR_BAD_STATEMENT_FORM;
            if (r.rangeNumbers == 2)
                return ERR_RANGE_END_BEFORE_START;
            // A range end equal to its start is accepted and selects at most that one line.
            if (r.rangeNumbers == 1 && number < r.range[0])
                return ERR_RANGE_END_BEFORE_START;
            r.range[r.rangeNumbers++] = static_cast<int32_t>(number);
            continue;
        }
        if (isdigit(static_cast<unsigned char>(*s))) {
            long number = 0;
            while (isdigit(static_cast<unsigned char>(*s))) {
                number = minOf(number * 10 + (*s - '0'), 1000000L);
                s++;
            }
            if (!isSeparator(*s) || r.numbers == 2 || r.labelsOnly)
                return ERR_BAD_STATEMENT_FORM;
            if (number < 1 || number >= LINE_NUMBER_LIMIT)
                return ERR_LINE_NUMBER_RANGE;
            // The first plain number is the start and the second is the step. Both must lie
            // between 1 and 99999, so a step of 0 is refused and the new numbers always rise.
            if (r.numbers == 0)
                r.start = static_cast<int32_t>(number);
            else
                r.step = static_cast<int32_t>(number);
            r.numbers++;
            continue;
        }
        static const char word[] = "LABELS_ONLY";
        const size_t length = sizeof(word) - 1;
        if (strncasecmp(s, word, length) == 0 && isSeparator(s[length])) {
            // LABELS_ONLY excludes numbers on either side of it: those before it are refused here,
            // those after it by the labelsOnly tests above. Its range is therefore always the
            // whole program.
            if (r.rangeNumbers || r.numbers)
                return ERR_BAD_STATEMENT_FORM;
            r.labelsOnly = true;
            s += length;
            continue;
        }
        return ERR_BAD_STATEMENT_FORM;
    }
}

// Everything RENUM changes in the program control block, as it was before.
struct SavedProgram {
    // A full copy of the line table, with each line's chain link, number and source pointer.
    // Putting it back undoes both a move and a renumbering.
    std::vector<linetbl> lines;
    int16_t firstLine = 0;
    int32_t codeBytes = 0;
    int32_t sourceBytes = 0;
    uint8_t editFlags = 0;
    std::unordered_map<int32_t, int16_t> byNumber;   // the chained lines' indexes by number

    // Must run before rewrite changes anything, because oldIndex answers by the numbers found
    // here. Only chained lines enter byNumber, so a reference to a line outside the chain counts
    // as missing.
    void take(const pcb* program)
    {
        lines.assign(program->lineptr, program->lineptr + program->lineCount);
        firstLine = program->firstLine;
        codeBytes = program->codeBytes;
        sourceBytes = program->sourceBytes;
        editFlags = program->editFlags;
        byNumber.clear();
        for (int16_t i = firstLine; i >= 0 && i < static_cast<int>(lines.size()); i = lines[i].next)
            byNumber.emplace(lines[i].lineNumber(), i);
    }
    // Writes the table back in place and does not touch the source block. That works because
    // rewrite frees the old block only after its last step that can fail, so the restored source
    // pointers still point into it.
    void restore(pcb* program) const
    {
        std::copy(lines.begin(), lines.end(), program->lineptr);
        program->firstLine = firstLine;
        program->codeBytes = codeBytes;
        program->sourceBytes = sourceBytes;
        program->editFlags = editFlags;
    }
    // The index of the line that had this number before RENUM, or -1.
    int oldIndex(int32_t number) const
    {
        auto found = byNumber.find(number);
        return found == byNumber.end() ? -1 : found->second;
    }
};

// Expects nothing but digits and makes no check of its own.
int32_t sourceNumber(const uint8_t* digits, int count)
{
    int32_t number = 0;
    for (int i = 0; i < count; i++)
        number = number * 10 + (digits[i] - '0');
    return number;
}

// Holds the state of one RENUM. An object serves a single run, since plan appends to chain_
// without clearing it first.
class Renumbering {
public:
    explicit Renumbering(pcb* program) : program_(program) {}

    int run(const RenumRequest& request);

private:
    int plan(const RenumRequest& request);
    int chooseLabels();
    int rewrite(const RenumRequest& request);
    int buildRecord(int lineIndex, std::vector<uint8_t>& out);
    int missingReference(int32_t number);
    void moveBreaks();

    pcb* program_;
    SavedProgram saved_;
    std::vector<int16_t> chain_;        // the line indexes in chain order, before any move
    size_t rangeFirst_ = 0, rangeEnd_ = 0;   // chain_[rangeFirst_, rangeEnd_) is the range
    bool move_ = false;
    int16_t insertAfter_ = -1;          // the line the moved range follows; -1 at the front
    std::vector<int32_t> newNumber_;    // by line index
    std::vector<std::string> labels_;   // by line index: the label a referenced line receives
};

// Checks the request against the chain and works out the range, the place it goes to and the new
// numbers. It changes only this object, so an error here leaves the program as it was and needs no
// restore.
int Renumbering::plan(const RenumRequest& r)
{
    for (int16_t i = program_->firstLine; i >= 0 && i < program_->lineCount; i = program_->lineptr[i].next)
        chain_.push_back(i);
    if (chain_.empty())
        return ERR_PROGRAM_HAS_NO_LINES;
    auto numberAt = [&](size_t position) { return program_->lineptr[chain_[position]].lineNumber(); };
    rangeFirst_ = 0;
    rangeEnd_ = chain_.size();
    if (r.rangeNumbers >= 1) {
        // The first line at or after the number given.
        size_t at = 0;
        // A single range number selects from there to the end of the program, as rangeEnd_ keeps
        // its first value.
        while (at < chain_.size() && numberAt(at) < r.range[0])
            at++;
        if (at == chain_.size())
            return ERR_LINE_NUMBER_RANGE;
        rangeFirst_ = at;
    }
    if (r.rangeNumbers == 2) {
        // The last line at or before the number given.
        size_t end = 0;
        while (end < chain_.size() && numberAt(end) <= r.range[1])
            end++;
        if (end == 0)
            return ERR_LINE_NUMBER_RANGE;
        if (end <= rangeFirst_)
            return ERR_RANGE_END_BEFORE_START;   // no line lies between the two numbers
        rangeEnd_ = end;
    }
    if (r.labelsOnly)
        return 0;
    const int64_t count = static_cast<int64_t>(rangeEnd_ - rangeFirst_);
    // Computed in 64 bits: with thousands of lines and a step near 99999 the product would not fit
    // in 32.
    const int64_t last = r.start + (count - 1) * static_cast<int64_t>(r.step);
    if (last >= LINE_NUMBER_LIMIT)
        return ERR_LINE_NUMBER_RANGE;
    // The neighbours' numbers bound the gap the range sits in. With no line before or after it, 0
    // and 100000 take their place, so a whole-program renumbering always stays in place.
    const int32_t before = rangeFirst_ > 0 ? numberAt(rangeFirst_ - 1) : 0;
    const int32_t after = rangeEnd_ < chain_.size() ? numberAt(rangeEnd_) : LINE_NUMBER_LIMIT;
    if (r.start > before && r.start < after) {
        // The range stays where it is; its new numbers must not reach the line after it.
        if (last >= after)
            return ERR_LINE_NUMBER_RANGE;
    } else {
        move_ = true;
        insertAfter_ = -1;
        for (size_t i = 0; i < chain_.size(); i++) {
            if (i >= rangeFirst_ && i < rangeEnd_)
                continue;
            int32_t n = numberAt(i);
            // A start equal to the number of a line outside the range is refused, as two lines
            // would share it.
            if (n == r.start)
                return ERR_LINE_NUMBER_RANGE;
            if (n < r.start) {
                insertAfter_ = chain_[i];
            } else {
                // The whole range must fit before the next remaining line. Moving 10 and 20 to
                // start 35 among 30 and 40 works with step 4 (35, 39) but fails with step 10 (35,
                // 45).
                if (last >= n)
                    return ERR_LINE_NUMBER_RANGE;
                break;
            }
        }
    }
    newNumber_.resize(program_->lineCount);
    // Lines outside the range keep their numbers, so the table can be asked for any line index, in
    // the range or not.
    for (int i = 0; i < program_->lineCount; i++)
        newNumber_[i] = program_->lineptr[i].lineNumber();
    for (size_t i = rangeFirst_; i < rangeEnd_; i++)
        newNumber_[chain_[i]] = static_cast<int32_t>(r.start + static_cast<int64_t>(i - rangeFirst_) * r.step);
    return 0;
}

// Returns the error code so that callers can report and leave in one statement.
int Renumbering::missingReference(int32_t number)
{
    // The status line's line field names the line that is missing.
    setStatusLine(nullptr, number, 0);
    return ERR_LINE_NOT_FOUND;
}

// LABELS_ONLY: every referenced line gets a label, its own when it has one.
int Renumbering::chooseLabels()
{
    labels_.assign(program_->lineCount, std::string());
    // Labels are kept here in upper case, so a generated name, which is upper case too, is
    // compared without regard to case. All existing labels are gathered before any new one is
    // chosen.
    std::set<std::string> taken;
    for (int16_t i : chain_) {
        const uint8_t* text;
        int length;
        if (getLineLabel(program_, i, &text, &length)) {
            std::string label(reinterpret_cast<const char*>(text), length);
            for (char& c : label)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            taken.insert(label);
        }
    }
    for (int16_t i : chain_) {
        const uint8_t* source = program_->lineptr[i].source;
        if (!source || !program_->lineptr[i].code)
            continue;
        // The items start 6 bytes after the source pointer, past the rows byte and the five
        // digits. Each item gives its own length, and a zero byte ends the line.
        for (const uint8_t* p = source + 6; *p; p += sourceItemLength(p)) {
            if (*p != SRC_LINE_NUMBER)
                continue;
            int32_t number = sourceNumber(p + 2, sourceTextLength(p));
            int target = saved_.oldIndex(number);
            if (target < 0)
                return missingReference(number);
            // A line referenced several times gets its label at the first reference and keeps it
            // for the others.
            if (!labels_[target].empty())
                continue;
            const uint8_t* text;
            int length;
            if (getLineLabel(program_, target, &text, &length)) {
                labels_[target].assign(reinterpret_cast<const char*>(text), length);
                continue;
            }
            char label[40];
            snprintf(label, sizeof(label), "L%i", static_cast<int>(number));
            std::string chosen = label;
            for (unsigned counter = 0; taken.count(chosen); counter++) {
                snprintf(label, sizeof(label), "L%iX%X", static_cast<int>(number), counter);
                chosen = label;
            }
            taken.insert(chosen);
            labels_[target] = chosen;
        }
    }
    return 0;
}

// An item is a kind byte, a length byte and the text without a terminator, so the text must be at
// most 255 bytes long.
void appendItem(std::vector<uint8_t>& out, int kind, const char* text, size_t length)
{
    out.push_back(static_cast<uint8_t>(kind));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), text, text + length);
}

// The line's new source record: length word, rows byte, number, items.
int Renumbering::buildRecord(int lineIndex, std::vector<uint8_t>& out)
{
    const uint8_t* source = program_->lineptr[lineIndex].source;
    // chooseLabels sizes labels_ to the line table and nothing else fills it, so a non-empty
    // vector marks the LABELS_ONLY mode.
    const bool labelsOnly = !labels_.empty();
    // Room for the length word and the rows byte, both filled in at the end when the record's size
    // and listing are known.
    out.assign(3, 0);
    char digits[16];
    snprintf(digits, sizeof(digits), "%05ld", static_cast<long>(newNumber_[lineIndex]));
    out.insert(out.end(), digits, digits + 5);
    const uint8_t* p = source + 6;
    // A label goes in front only when the line is referenced and does not already begin with one,
    // so its own label is not doubled.
    if (labelsOnly && !labels_[lineIndex].empty() && *p != SRC_LABEL) {
        const std::string& label = labels_[lineIndex];
        appendItem(out, SRC_LABEL, label.data(), label.size());
        out.push_back(':');
    }
    for (; *p; p += sourceItemLength(p)) {
        if (*p != SRC_LINE_NUMBER) {
            out.insert(out.end(), p, p + sourceItemLength(p));
            continue;
        }
        int32_t number = sourceNumber(p + 2, sourceTextLength(p));
        // The number in the source is an old one, so it is looked up in the saved numbers and not
        // in the line table, which rewrite has already renumbered.
        int target = saved_.oldIndex(number);
        if (target < 0)
            return missingReference(number);
        if (labelsOnly) {
            const std::string& label = labels_[target];
            appendItem(out, SRC_LABEL, label.data(), label.size());
        } else {
            char text[16];
            // A reference is written without leading zeros, unlike the line's own number. Its
            // length can change, as from 90 to 100, which is why whole records are rebuilt.
            int length = snprintf(text, sizeof(text), "%ld", static_cast<long>(newNumber_[target]));
            appendItem(out, SRC_LINE_NUMBER, text, static_cast<size_t>(length));
        }
    }
    out.push_back(SRC_END);
    // Padding to an even size makes every record start at an even offset in the block.
    if (out.size() & 1)
        out.push_back(SRC_END);
    // The size must fit the signed 16-bit length word.
    if (out.size() > 0x7FFF)
        return ERR_LISTING_OVERFLOW;
    storeShort(out.data(), static_cast<int16_t>(out.size()));
    // The rows the line's listing takes on the console.
    char listing[LISTING_SIZE];
    int listed = listLine(out.data() + 3, listing, sizeof(listing), 0, false, 0, 0, true, false);
    if (listed < 0) {
        setStatusLine(nullptr, newNumber_[lineIndex], 0);
        return -listed;
    }
    // With a console 80 wide, a listing of 200 characters gives 200 / 80 + 1 = 3 rows. The width
    // is taken as at least 1 to avoid dividing by zero, and the result is capped to fit its byte.
    out[2] = static_cast<uint8_t>(minOf(listed / maxOf(consoleWidth, 1) + 1, 255));
    return 0;
}

// Relinks, renumbers, builds all records in a separate buffer and only then swaps the source
// block. On any failure it returns with the table partly changed and relies on run to restore it.
int Renumbering::rewrite(const RenumRequest& r)
{
    // The move: the range leaves the chain and goes in after insertAfter_.
    if (move_) {
        const int16_t first = chain_[rangeFirst_], last = chain_[rangeEnd_ - 1];
        // Read before any relinking, because the last line's link is overwritten below. Moving
        // indexes 1 and 2 of the chain 0, 1, 2, 3 behind 3 gives 0, 3, 1, 2.
        const int16_t following = program_->lineptr[last].next;
        if (rangeFirst_ == 0)
            program_->firstLine = following;
        else
            program_->lineptr[chain_[rangeFirst_ - 1]].next = following;
        if (insertAfter_ < 0) {
            program_->lineptr[last].next = program_->firstLine;
            program_->firstLine = first;
        } else {
            program_->lineptr[last].next = program_->lineptr[insertAfter_].next;
            program_->lineptr[insertAfter_].next = first;
        }
    }
    if (!r.labelsOnly) {
        for (size_t i = rangeFirst_; i < rangeEnd_; i++) {
            linetbl& line = program_->lineptr[chain_[i]];
            // The number takes the low 24 bits; the mask keeps the flags above them.
            line.numberAndFlags = (line.numberAndFlags & ~0xFFFFFF) | newNumber_[chain_[i]];
        }
    }
    std::vector<uint8_t> block;
    std::vector<std::pair<int16_t, size_t>> placed;   // line index, record offset in block
    std::vector<uint8_t> record;
    // Counted afresh from the new records, while codeBytes is only adjusted by each inline line's
    // change in length.
    program_->sourceBytes = 0;
    // Follows the chain as it is after the move, so the records lie in the new program order.
    for (int16_t i = program_->firstLine; i >= 0 && i < program_->lineCount; i = program_->lineptr[i].next) {
        linetbl& line = program_->lineptr[i];
        if (!line.code || !line.source)
            continue;
        // The poll is made before each line; a result of 1 ends the work with -1, and run then
        // puts the program back.
        if (remoteKeyboard(KEYBOARD_POLL, 0) == 1)
            return -1;
        int error = buildRecord(i, record);
        if (error)
            return error;
        placed.emplace_back(i, block.size());
        block.insert(block.end(), record.begin(), record.end());
        // The length word of the old record lies just before the rows byte the source pointer
        // names.
        const int oldLength = fetchShort(line.source - 2);
        if (line.lineFlags() & LF_INLINE_SOURCE)
            program_->codeBytes += static_cast<int32_t>(record.size()) - oldLength;
        else
            program_->sourceBytes += static_cast<int32_t>(record.size());
    }
    // At least 2 bytes are requested, so a program without any record still gets a block and a
    // null result can only mean failure.
    uint8_t* newSource = static_cast<uint8_t*>(ZV_MALLOC(block.empty() ? 2 : block.size()));
    if (!newSource)
        return ERR_OUT_OF_MEMORY;
    memcpy(newSource, block.data(), block.size());
    // From here on nothing can fail. The offsets become pointers only now, since block could move
    // in memory as it grew; the added 2 skips the length word.
    for (const auto& [index, offset] : placed)
        program_->lineptr[index].source = newSource + offset + 2;
    // A deleted line keeps no source: its record may lie in the block freed here.
    for (int i = 0; i < program_->lineCount; i++)
        if (!program_->lineptr[i].code)
            program_->lineptr[i].source = nullptr;
    ZV_FREE(program_->sourceBlock);
    program_->sourceBlock = newSource;
    return 0;
}

// A break set on a line is a reference to it: it moves with its line, in the
// program's list and in the recorded requests replayed on this program.
void Renumbering::moveBreaks()
{
    std::unordered_map<int32_t, int32_t> moved;
    for (size_t i = rangeFirst_; i < rangeEnd_; i++) {
        // The old number comes from the saved table, as the live one already holds the new number.
        int32_t from = saved_.lines[chain_[i]].lineNumber(), to = newNumber_[chain_[i]];
        if (from != to)
            moved.emplace(from, to);
    }
    if (moved.empty())
        return;
    for (BreakLine* stop = program_->lineStops; stop; stop = stop->next) {
        // Each stop is looked up once by its old number, so with 10 becoming 20 and 20 becoming
        // 30, a stop on 10 ends at 20 and is not carried on to 30.
        auto found = moved.find(stop->line);
        if (found != moved.end())
            stop->line = found->second;
    }
    renumberRecordedBreaks(program_, moved);
}

// Plans, makes sure of a valid program pass, saves the program, then rewrites it. The saved copy
// is taken after the pass, so a restore returns to the state the pass left. Returns 0, an error
// code, or -1 when the pass or the rewrite was interrupted.
int Renumbering::run(const RenumRequest& r)
{
    int error = plan(r);
    if (error)
        return error;
    if (!(program_->editFlags & EDIT_PASS_VALID)) {
        int pass = programPass(true, false);
        // A pass result of 1 means go on. -1 is handed on unchanged, and other negative codes are
        // returned as positive ones.
        if (pass == -1)
            return -1;
        if (pass != 1)
            return pass < 0 ? -pass : pass;
    }
    try {
        saved_.take(program_);
        if (r.labelsOnly) {
            // plan returns before filling these for LABELS_ONLY, yet buildRecord writes every
            // line's number from them.
            newNumber_.resize(program_->lineCount);
            for (int i = 0; i < program_->lineCount; i++)
                newNumber_[i] = program_->lineptr[i].lineNumber();
            error = chooseLabels();
        }
        if (!error)
            error = rewrite(r);
    } catch (const std::bad_alloc&) {
        error = ERR_OUT_OF_MEMORY;
    }
    if (error) {
        // An empty copy means that saving itself ran out of memory before anything was changed, so
        // there is nothing to put back.
        if (!saved_.lines.empty())
            saved_.restore(program_);
        return error;
    }
    // The source no longer matches the object code, so the valid mark goes and the next use has to
    // make a new pass.
    program_->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    program_->editFlags |= EDIT_LINES_CHANGED | EDIT_NUMBERS_CHANGED;
    program_->nameAttribute = fieldsconfig.screenR;
    if (r.labelsOnly)
        program_->editFlags |= EDIT_CHECK_LABELS | EDIT_LABELS_CHANGED;
    else
        moveBreaks();
    return 0;
}

}  // namespace

// Checks the program's state before the argument, so a missing program is reported even when the
// argument is malformed too.
int renumCommand(const char* argument)
{
    pcb* program = t.curpcb;
    if (program && (program->stateFlags & STATE_BAD_FORMAT))
        return ERR_PROGRAM_FORMAT;
    // Past this test the line table is not empty and has a first line, which the chain walks build
    // on.
    if (!program || program->lineCount == 0 || program->firstLine < 0)
        return ERR_PROGRAM_HAS_NO_LINES;
    if (getCommandState() == COMMAND_INTERRUPTED)
        return ERR_SAVE_WHILE_INTERRUPTED;
    RenumRequest request;
    int error = parseRequest(argument, request);
    if (error)
        return error;
    Renumbering work(program);
    return work.run(request);
}
