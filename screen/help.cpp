// help.cpp - the help-file viewer: a topic of a ".qkh" help file shown on a
// window, paged, its related topics offered as a menu, followed and taken
// back through a stack of six topics.
//
// Help file, integers little-endian, read-only:
//
//   Header, 396 bytes at offset 0
//   offset  width  field
//    0      4      end of the topic directory (entries are read while their
//                  offset is below it minus 4)
//    4      4      (not used)
//    8      1      format version, 1
//    9      1      column at which topic text is drawn
//   10      2      (not used)
//   12      384    96 int32: the directory entry where names beginning with
//                  the character 32 + i begin (0: none)
//
//   Directory entry, 16 + n + t bytes
//    0      4      offset of the topic's text
//    4      4      length of the text
//    8      4      offset of the related-topics list (0: none)
//   12      2      flags: 0x0001 related list in two columns of 21,
//                  0x0002 a key-wait screen when it is the first topic shown
//   14      1      name length n, at most 40
//   15      1      title length t, at most 59
//   16      n      topic name, upper case
//   16+n    t      title of the related-topics list
//
//   Topic text: lines ended by a line feed, each at most 83 characters; a
//   byte 255 starts a section.
//   Related-topics list: items of {int32 offset of the target's directory
//   entry (0 ends the list), uint8 length, that many bytes of text}.
//
// Every offset, length and count read from the file is checked against the
// file's own bounds before it is used: a damaged file ends in 4122 or
// " Error processing help file", never in a read outside a buffer.
#include "screen/help.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "link/attributes.h"
#include "link/fieldexits.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

namespace {

enum : int32_t {
    HELP_HEADER_SIZE = 396,
    HELP_ENTRY_FIXED = 16,
    HELP_NAME_MAX = 40,
    HELP_TITLE_MAX = 59,
    HELP_TEXT_ROWS = 23,          // rows 0 to 22 show text, row 23 the prompt
    HELP_PROMPT_ROW = 23,
    HELP_PROMPT_COLUMN = 40,
    HELP_PROMPT_WIDTH = 38,
    HELP_ANSWER_ROOM = 40,
    HELP_REQUEST_MAX = 551,
    HELP_STACK_DEPTH = 6,
    HELP_BLOCK = 512,
    MAX_LINE_DATA = 85,           // the longest line the viewer takes
    HELP_MENU_COLUMN = 21,        // items of one column
    HELP_MENU_ITEMS_MAX = 999,    // items of one list ("%3d.")
    HELP_FLAG_TWO_COLUMNS = 0x0001,
    HELP_FLAG_KEY_WAIT = 0x0002,
    HELP_SECTION_MARK = 255,
    HELP_LINPUT_PROMPT = 2,       // the line-input kind of the help prompt
};

const char* const PROMPT_RELATED = " Press F1 for related topics";
const char* const PROMPT_PREVIOUS = " Press F2 for previous screen";
const char* const PROMPT_EXIT = " Press F2 to exit";
const char* const PROMPT_NOT_FOUND = " Topic not found";
const char* const PROMPT_NO_RELATED = " Additional topics not available";
const char* const PROMPT_FILE_ERROR = " Error processing help file";
const char* const PAGE_DOWN_FOR_MORE = "Page Down for more";

int32_t int32At(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

struct HelpHeader {
    int32_t directoryEnd = 0;
    uint8_t version = 0;
    uint8_t leftColumn = 0;
    int32_t firstEntry[96] = {};
};

struct HelpEntry {
    int32_t offset = 0;           // where the entry lies in the file
    int32_t textOffset = 0, textLength = 0, relatedOffset = 0;
    uint16_t flags = 0;
    std::string name, title;
    int32_t size() const { return HELP_ENTRY_FIXED + static_cast<int32_t>(name.size() + title.size()); }
};

// One topic on the help stack. menuPage is -1 while the topic's text shows.
struct HelpFrame {
    int32_t handle = -1;
    int32_t menuPage = -1;
    int32_t menuItem = 0;
    int32_t topLine = 0;
    int32_t entryOffset = 0;
};

struct RelatedItem {
    int32_t target = 0;
    std::string text;
};

// The viewer while it runs: the current file, the shown topic, the page's
// line table and the stack. handle is -1 while no file is open; the shown
// topic's fields hold together with the stack's top frame.
struct HelpView {
    ufcb* window = nullptr;
    int32_t handle = -1;
    HelpHeader header;
    HelpEntry topic;
    int32_t textStart = 0, textEnd = 0, pageSize = HELP_MENU_COLUMN;
    int32_t lines[HELP_TEXT_ROWS + 1] = {};
    int32_t shownLines = 0;
    std::vector<HelpFrame> stack;
    Attribute textAttribute, promptAttribute, menuAttribute, lightbarAttribute;
    std::string defaultFile;
    const char* message = nullptr;    // a prompt that replaces the usual one once
    std::string typed;                // the text typed last
    bool ended = false;
    bool nameToggle = false;
    // What shows next once the running view gives the window up (switched).
    bool switched = false;
    bool nextIsMenu = false;
    int32_t nextTop = 0, nextPage = 0, nextItem = 0;
    // The block of the file read last.
    int32_t blockHandle = -1, blockStart = 0, blockLength = 0;
    uint8_t block[HELP_BLOCK] = {};
};

// ---- the file -----------------------------------------------------------------------

int readHeader(int32_t handle, HelpHeader* header)
{
    uint8_t bytes[HELP_HEADER_SIZE];
    if (qkshareReadAt(handle, bytes, HELP_HEADER_SIZE, 0) != HELP_HEADER_SIZE || bytes[8] != 1)
        return ERR_NOT_HELP_FILE;
    header->directoryEnd = int32At(bytes);
    header->version = bytes[8];
    header->leftColumn = bytes[9];
    for (int i = 0; i < 96; i++)
        header->firstEntry[i] = int32At(bytes + 12 + 4 * i);
    return 0;
}

// The byte at offset of the open file, through a block of 512 bytes; -1
// past the end of the file or on a read error.
int byteAt(HelpView& view, int32_t offset)
{
    if (offset < 0)
        return -1;
    if (view.blockHandle != view.handle || offset < view.blockStart || offset >= view.blockStart + view.blockLength) {
        view.blockHandle = view.handle;
        view.blockStart = offset - offset % HELP_BLOCK;
        int64_t n = qkshareReadAt(view.handle, view.block, HELP_BLOCK, view.blockStart);
        view.blockLength = n > 0 ? static_cast<int32_t>(n) : 0;
        if (offset >= view.blockStart + view.blockLength)
            return -1;
    }
    return view.block[offset - view.blockStart];
}

void forgetBlock(HelpView& view)
{
    view.blockHandle = -1;
    view.blockLength = 0;
}

// The entry at offset. 0, 4273 for a name over 40 or a title over 59
// characters, 4122 for an entry the file does not hold whole.
int readHelpEntry(int32_t handle, int32_t offset, HelpEntry* entry)
{
    uint8_t bytes[HELP_ENTRY_FIXED + 255 + 255];
    if (offset < HELP_HEADER_SIZE)
        return ERR_NOT_HELP_FILE;
    int64_t n = qkshareReadAt(handle, bytes, HELP_ENTRY_FIXED, offset);
    if (n != HELP_ENTRY_FIXED)
        return ERR_NOT_HELP_FILE;
    const int32_t nameLength = bytes[14], titleLength = bytes[15];
    if (nameLength > HELP_NAME_MAX || titleLength > HELP_TITLE_MAX)
        return ERR_TOPIC_NOT_FOUND;
    const int32_t rest = nameLength + titleLength;
    if (rest > 0 && qkshareReadAt(handle, bytes + HELP_ENTRY_FIXED, rest, offset + HELP_ENTRY_FIXED) != rest)
        return ERR_NOT_HELP_FILE;
    entry->offset = offset;
    entry->textOffset = int32At(bytes);
    entry->textLength = int32At(bytes + 4);
    entry->relatedOffset = int32At(bytes + 8);
    entry->flags = static_cast<uint16_t>(bytes[12] | bytes[13] << 8);
    entry->name.assign(reinterpret_cast<const char*>(bytes + HELP_ENTRY_FIXED), static_cast<size_t>(nameLength));
    entry->title.assign(reinterpret_cast<const char*>(bytes + HELP_ENTRY_FIXED + nameLength),
                        static_cast<size_t>(titleLength));
    // A text that lies before the header or runs past 2 GB is damage.
    if (entry->textLength < 0 || entry->textOffset < 0 ||
        (entry->textLength > 0 && entry->textOffset < HELP_HEADER_SIZE) ||
        static_cast<int64_t>(entry->textOffset) + entry->textLength > 0x7FFFFFFF || entry->relatedOffset < 0)
        return ERR_NOT_HELP_FILE;
    return 0;
}

// Opens a help file read-only and reads its header: the handle, or minus
// the error. A help file is only read, so it takes no share type: sessions
// of any server file read it at once.
int openHelpFile(const char* name, HelpHeader* header)
{
    int handle = qkOpen(name, nullptr, 0, OFW_EXISTING);
    if (handle < 0) {
        int error = fileOsGetError();
        return -(error > 0 ? error : ERR_FILE_NOT_FOUND);
    }
    int error = readHeader(handle, header);
    if (error) {
        qkshareClose(handle);
        return -error;
    }
    return handle;
}

bool onStack(const HelpView& view, int32_t handle)
{
    for (const HelpFrame& frame : view.stack)
        if (frame.handle == handle)
            return true;
    return false;
}

// Closes a file that neither the stack nor the viewer uses any more; the
// header of the current file is read again.
void closeHelpFile(HelpView& view, int32_t handle)
{
    if (handle < 0 || handle == view.handle || onStack(view, handle))
        return;
    qkshareClose(handle);
    if (view.handle >= 0)
        readHeader(view.handle, &view.header);
    forgetBlock(view);
}

void makeCurrent(HelpView& view, const HelpEntry& entry)
{
    view.topic = entry;
    view.textStart = entry.textOffset;
    view.textEnd = entry.textOffset + entry.textLength;
    view.pageSize = entry.flags & HELP_FLAG_TWO_COLUMNS ? 2 * HELP_MENU_COLUMN : HELP_MENU_COLUMN;
}

// A seventh frame drops the oldest, whose file is closed when nothing else
// uses it.
void pushHelpStack(HelpView& view, const HelpFrame& frame)
{
    view.stack.push_back(frame);
    if (static_cast<int32_t>(view.stack.size()) > HELP_STACK_DEPTH) {
        const int32_t dropped = view.stack.front().handle;
        view.stack.erase(view.stack.begin());
        closeHelpFile(view, dropped);
    }
}

// The entry of the topic in the open file. 0 with *entry, 4273, or 4122.
int lookupTopic(int32_t handle, const HelpHeader& header, const std::string& topic, HelpEntry* entry)
{
    if (topic.empty())
        return ERR_TOPIC_NOT_FOUND;
    const int first = static_cast<unsigned char>(topic[0]);
    if (first < 32 || first > 127)
        return ERR_TOPIC_NOT_FOUND;
    int64_t offset = header.firstEntry[first - 32];
    if (offset == 0)
        return ERR_TOPIC_NOT_FOUND;
    while (offset < static_cast<int64_t>(header.directoryEnd) - 4) {
        HelpEntry candidate;
        int error = readHelpEntry(handle, static_cast<int32_t>(offset), &candidate);
        if (error)
            return error;
        if (candidate.name == topic) {
            *entry = candidate;
            return 0;
        }
        offset += candidate.size();
    }
    return ERR_TOPIC_NOT_FOUND;
}

bool hasDrive(const std::string& name)
{
    return (name.size() > 0 && name[0] == ':') || (name.size() > 1 && name[1] == ':');
}

// Opens the file a request names: as given, then on the default drive, then
// in the help path, then beside the executable (where the runtime's own
// command help file lies).
int openRequestedFile(std::string name, HelpHeader* header)
{
    if (name.find('.') != std::string::npos) {
        if (name.back() == '.')
            name.pop_back();
    } else {
        name += ".qkh";
    }
    char expanded[ZV_MAX_PATH], work[ZV_MAX_PATH];
    int handle = -ERR_FILE_NOT_FOUND;
    if (expandFileName(name.c_str(), expanded, work, sizeof expanded) == 0) {
        handle = openHelpFile(expanded, header);
        if (handle == -ERR_NOT_HELP_FILE)
            return handle;
    }
    if (handle >= 0 || hasDrive(name))
        return handle;
    char onDrive[ZV_MAX_PATH + 4];
    snprintf(onDrive, sizeof onDrive, "%c:\\%s", 'A' + getDefaultDrive(), name.c_str());
    handle = openHelpFile(onDrive, header);
    if (handle >= 0 || handle == -ERR_NOT_HELP_FILE)
        return handle;
    if (startupPath &&
        expandSubstitutedName(name.c_str(), expanded, work, sizeof expanded, getDefaultDrive(), startupPath) == 0) {
        handle = openHelpFile(expanded, header);
        if (handle >= 0 || handle == -ERR_NOT_HELP_FILE)
            return handle;
    }
    if (exeDir && strchr(name.c_str(), '\\') == nullptr) {
        std::string beside = std::string(":") + exeDir + name;
        for (char& c : beside)
            if (c == '\\')
                c = '/';
        int local = openHelpFile(beside.c_str(), header);
        // A file that is there but cannot be opened says why, rather than
        // that the names tried before it do not exist.
        if (local != -ERR_FILE_NOT_FOUND)
            return local;
    }
    return handle;
}

// Finds the topic of a request ("*", the topic, optionally "," and a file)
// and pushes it. 0, 4129, 4122, 4273 or the error of the file's open.
int findHelpTopic(HelpView& view, const std::string& request)
{
    if (static_cast<int32_t>(request.size()) > HELP_REQUEST_MAX)
        return ERR_NAME_TOO_LONG;
    if (!view.stack.empty() && view.shownLines > 0)
        view.stack.back().topLine = view.lines[0];
    size_t start = !request.empty() && request[0] == '*' ? 1 : 0;
    size_t comma = request.find(',', start);
    std::string topic = request.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    for (char& c : topic)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string file;
    if (comma != std::string::npos) {
        file = request.substr(comma + 1);
        file.erase(0, file.find_first_not_of(' '));
        while (!file.empty() && file.back() == ' ')
            file.pop_back();
    }
    int32_t handle = view.handle;
    HelpHeader header = view.header;
    bool opened = false;
    if (!file.empty() || handle < 0) {
        handle = openRequestedFile(file.empty() ? view.defaultFile : file, &header);
        if (handle < 0)
            return -handle;
        opened = handle != view.handle;
    }
    HelpEntry entry;
    int error = lookupTopic(handle, header, topic, &entry);
    if (error) {
        if (opened)
            closeHelpFile(view, handle);
        return error;
    }
    view.handle = handle;
    view.header = header;
    forgetBlock(view);
    makeCurrent(view, entry);
    HelpFrame frame;
    frame.handle = handle;
    frame.topLine = entry.textOffset;
    frame.entryOffset = entry.offset;
    pushHelpStack(view, frame);
    return 0;
}

// ---- the window -----------------------------------------------------------------------

void printAt(HelpView& view, int32_t row, int32_t column, const std::string& text, const Attribute& attribute,
             int32_t width = -1)
{
    std::string shown = width >= 0 ? text.substr(0, static_cast<size_t>(width)) : text;
    if (width > 0)
        shown.resize(static_cast<size_t>(width), ' ');
    // A line never runs on into the next row.
    const int32_t columns = view.window->ufwinsize.column > 0 ? view.window->ufwinsize.column : 80;
    if (column >= columns)
        return;
    if (static_cast<int32_t>(shown.size()) > columns - column)
        shown.resize(static_cast<size_t>(columns - column));
    if (shown.empty())
        return;
    std::vector<char> counted(shown.size() + 2);
    setCountedLength(counted.data(), static_cast<int16_t>(shown.size()));
    memcpy(counted.data() + 2, shown.data(), shown.size());
    remoteScreenPrint(view.window, SCREEN_PRINT_COUNTED_ATTRIBUTE, RowCol(row, column),
                      {.text = counted.data(), .count = static_cast<int>(shown.size()), .attribute = &attribute});
}

// Clears the viewer's cells, rows 0 to 23 and columns 0 to 79. Only the
// cells: the viewer may run inside an input statement (the field help
// request), whose fields must outlive it.
void clearWindow(HelpView& view, const Attribute& attribute)
{
    view.window->ufattr = attribute;
    remoteScreenClearWindow(view.window, RowCol(), ScreenArea::rectangle(RowCol(0, 0), RowCol(23, 79)));
}

// The line at offset (up to its line feed or the text's end): 0 with the
// line and the next line's offset, or 4122 for a line longer than the
// viewer's buffer or text the file does not hold.
int readLine(HelpView& view, int32_t offset, std::string* line, int32_t* next)
{
    line->clear();
    int32_t at = offset;
    while (at < view.textEnd) {
        int c = byteAt(view, at);
        if (c < 0)
            return ERR_NOT_HELP_FILE;
        at++;
        if (c == '\n')
            break;
        if (static_cast<int32_t>(line->size()) >= MAX_LINE_DATA)
            return ERR_NOT_HELP_FILE;
        if (c != '\r' && c != HELP_SECTION_MARK)
            line->push_back(static_cast<char>(c));
    }
    *next = at;
    return 0;
}

// The start of the line before the one at offset; 4122 when no line feed
// lies within the longest line.
int previousLineStart(HelpView& view, int32_t offset, int32_t* start)
{
    if (offset <= view.textStart) {
        *start = view.textStart;
        return 0;
    }
    int32_t at = offset - 1;   // the line feed that ends the line before
    for (int32_t n = 0; at > view.textStart; n++) {
        if (n > MAX_LINE_DATA + 1)
            return ERR_NOT_HELP_FILE;
        int c = byteAt(view, at - 1);
        if (c < 0)
            return ERR_NOT_HELP_FILE;
        if (c == '\n')
            break;
        at--;
    }
    *start = at;
    return 0;
}

void setHelpStatus(const char* text)
{
    setStatusText(nullptr, text);
}

// Draws 23 lines from top. 0 or 4122.
int drawHelpPage(HelpView& view, int32_t top)
{
    clearWindow(view, view.textAttribute);
    view.shownLines = 0;
    int32_t offset = clampBetween(view.textStart, view.textEnd, top);
    view.lines[0] = offset;
    for (int32_t row = 0; row < HELP_TEXT_ROWS && offset < view.textEnd; row++) {
        std::string line;
        int32_t next;
        int error = readLine(view, offset, &line, &next);
        if (error)
            return error;
        printAt(view, row, view.header.leftColumn, line, view.textAttribute);
        offset = next;
        view.shownLines = row + 1;
        view.lines[row + 1] = offset;
    }
    setHelpStatus(offset < view.textEnd ? PAGE_DOWN_FOR_MORE : "");
    return 0;
}

// The top line n lines further (n > 0) or back (n < 0). 0 or 4122.
int scrollHelpLines(HelpView& view, int32_t n, int32_t* top)
{
    int32_t at = view.lines[0];
    for (; n < 0; n++) {
        int error = previousLineStart(view, at, &at);
        if (error)
            return error;
    }
    for (; n > 0; n--) {
        std::string line;
        int32_t next;
        int error = readLine(view, at, &line, &next);
        if (error)
            return error;
        if (next >= view.textEnd)
            break;
        at = next;
    }
    *top = at;
    return 0;
}

// The top line of the last page. 0 or 4122.
int lastPageTop(HelpView& view, int32_t* top)
{
    int32_t lineStart = view.textEnd;
    for (int i = 0; i < HELP_TEXT_ROWS && lineStart > view.textStart; i++) {
        int error = previousLineStart(view, lineStart, &lineStart);
        if (error)
            return error;
    }
    *top = lineStart;
    return 0;
}

// Offset just after the s-th section mark of the text, or the text's start.
int32_t sectionStart(HelpView& view, int32_t section)
{
    int32_t seen = 0;
    for (int32_t at = view.textStart; at < view.textEnd && section > 0; at++) {
        int c = byteAt(view, at);
        if (c < 0)
            break;
        if (c == HELP_SECTION_MARK && ++seen == section)
            return at + 1;
    }
    return view.textStart;
}

const char* promptText(const HelpView& view)
{
    if (view.message)
        return view.message;
    if (view.topic.relatedOffset != 0)
        return PROMPT_RELATED;
    return view.stack.size() > 1 ? PROMPT_PREVIOUS : PROMPT_EXIT;
}

// Shows the prompt and reads the answer: the key that ended it (a field
// exit code), the answer in typed.
int32_t readHelpAnswer(HelpView& view)
{
    printAt(view, HELP_PROMPT_ROW, HELP_PROMPT_COLUMN, promptText(view), view.promptAttribute, HELP_PROMPT_WIDTH);
    view.message = nullptr;
    uint8_t line[2 + HELP_ANSWER_ROOM];
    memset(line + 2, ' ', HELP_ANSWER_ROOM);
    setCountedLength(line, HELP_ANSWER_ROOM);
    inputstate* state = getInputState();
    state->fkey = -1;
    int n = remoteLinput(view.window, HELP_LINPUT_PROMPT, HELP_ANSWER_ROOM, 0, line, HELP_ANSWER_ROOM, 0);
    if (state->attention)
        view.ended = true;
    if (n < 0)
        n = 0;
    std::string answer(reinterpret_cast<const char*>(line + 2), static_cast<size_t>(minOf(n, HELP_ANSWER_ROOM)));
    while (!answer.empty() && answer.back() == ' ')
        answer.pop_back();
    view.typed = answer;
    return state->fkey;
}

// ---- the related-topics menu ------------------------------------------------------------

std::vector<RelatedItem> readRelatedItems(HelpView& view)
{
    std::vector<RelatedItem> items;
    int64_t at = view.topic.relatedOffset;
    while (at > 0 && static_cast<int32_t>(items.size()) < HELP_MENU_ITEMS_MAX && at < 0x7FFFFFFF - 5) {
        uint8_t head[5];
        const int64_t n = qkshareReadAt(view.handle, head, 5, at);
        if (n < 4)
            break;
        RelatedItem item;
        item.target = int32At(head);
        if (item.target == 0 || n < 5)
            break;
        char text[256];
        const int32_t length = head[4];
        if (qkshareReadAt(view.handle, text, length, at + 5) != length)
            break;
        item.text.assign(text, static_cast<size_t>(length));
        items.push_back(item);
        at += 5 + length;
    }
    forgetBlock(view);
    return items;
}

struct MenuState {
    std::vector<RelatedItem> items;
    int32_t page = 0;
    int32_t item = 0;      // index over all pages
};

int32_t pageCount(const HelpView& view, const MenuState& menu)
{
    return maxOf(1, (static_cast<int32_t>(menu.items.size()) + view.pageSize - 1) / view.pageSize);
}

void menuCell(const HelpView& view, int32_t slot, int32_t* row, int32_t* column)
{
    const bool twoColumns = view.pageSize > HELP_MENU_COLUMN;
    if (slot < HELP_MENU_COLUMN) {
        *row = 2 + slot;
        *column = twoColumns ? 1 : 10;
    } else {
        *row = slot - 19;
        *column = 41;
    }
}

std::string menuItemLabel(HelpView& view, const MenuState& menu, int32_t index)
{
    char number[16];
    snprintf(number, sizeof number, "%3d.", static_cast<int>(index + 1));
    std::string text = menu.items[static_cast<size_t>(index)].text;
    if (view.nameToggle) {
        HelpEntry target;
        if (readHelpEntry(view.handle, menu.items[static_cast<size_t>(index)].target, &target) == 0)
            text = target.name;
    }
    std::string label = std::string(number) + " " + text;
    // The second column starts at 41: a label never runs into it or past the row.
    return label.substr(0, 39);
}

int32_t pageWidth(HelpView& view, const MenuState& menu)
{
    int32_t width = 10;
    const int32_t first = menu.page * view.pageSize;
    const int32_t last = minOf(first + view.pageSize, static_cast<int32_t>(menu.items.size()));
    for (int32_t i = first; i < last; i++)
        width = maxOf(width, static_cast<int32_t>(menuItemLabel(view, menu, i).size()));
    return minOf(width, 39);
}

void highlightItem(HelpView& view, const MenuState& menu, bool on)
{
    if (menu.items.empty())
        return;
    int32_t row, column;
    menuCell(view, menu.item - menu.page * view.pageSize, &row, &column);
    const Attribute& attribute = on ? view.lightbarAttribute : view.menuAttribute;
    remoteScreenCells(view.window, SCREEN_FILL_ATTRIBUTES, RowCol(row, column),
                      {.count = pageWidth(view, menu), .attribute = &attribute});
}

void drawMenuPage(HelpView& view, MenuState& menu)
{
    clearWindow(view, view.menuAttribute);
    std::string title = view.topic.title.empty() ? "---------- Additional Information ----------" : view.topic.title;
    const int32_t titleColumn =
        view.pageSize > HELP_MENU_COLUMN ? maxOf(0, (80 - static_cast<int32_t>(title.size())) / 2) : 10;
    printAt(view, 0, titleColumn, title, view.menuAttribute);
    const int32_t first = menu.page * view.pageSize;
    const int32_t last = minOf(first + view.pageSize, static_cast<int32_t>(menu.items.size()));
    for (int32_t i = first; i < last; i++) {
        int32_t row, column;
        menuCell(view, i - first, &row, &column);
        printAt(view, row, column, menuItemLabel(view, menu, i), view.menuAttribute);
    }
    setHelpStatus(last < static_cast<int32_t>(menu.items.size()) ? PAGE_DOWN_FOR_MORE : "");
    highlightItem(view, menu, true);
}

// The view that shows next: the topic's menu when it has no text, else its
// text from top.
void goToText(HelpView& view, int32_t top)
{
    view.switched = true;
    view.nextIsMenu = false;
    view.nextTop = top;
}

void goToMenu(HelpView& view, int32_t page, int32_t item)
{
    view.switched = true;
    view.nextIsMenu = true;
    view.nextPage = page;
    view.nextItem = item;
}

void showCurrentTopic(HelpView& view, int32_t top)
{
    if (view.topic.textLength == 0 && view.topic.relatedOffset != 0)
        goToMenu(view, 0, 0);
    else
        goToText(view, top);
}

// Looks a typed answer or a related target up as a request: found, it shows
// next (true); else the prompt says why.
bool lookupAndShow(HelpView& view, const std::string& request)
{
    int error = findHelpTopic(view, request);
    if (error) {
        view.message = error == ERR_TOPIC_NOT_FOUND || error == ERR_NAME_TOO_LONG ? PROMPT_NOT_FOUND : PROMPT_FILE_ERROR;
        return false;
    }
    showCurrentTopic(view, view.textStart);
    return true;
}

// Back to the topic below the top of the stack; false when there is none.
bool popTopic(HelpView& view)
{
    if (view.stack.size() <= 1)
        return false;
    const int32_t dropped = view.stack.back().handle;
    view.stack.pop_back();
    const HelpFrame frame = view.stack.back();
    if (frame.handle != view.handle) {
        view.handle = frame.handle;
        readHeader(view.handle, &view.header);
        forgetBlock(view);
    }
    closeHelpFile(view, dropped);
    HelpEntry entry;
    if (readHelpEntry(view.handle, frame.entryOffset, &entry) != 0) {
        view.message = PROMPT_FILE_ERROR;
        return true;
    }
    makeCurrent(view, entry);
    if (frame.menuPage >= 0)
        goToMenu(view, frame.menuPage, frame.menuItem);
    else
        showCurrentTopic(view, frame.topLine);
    return true;
}

// Selects a related item: a "*" name ends the viewer with the name as the
// answer, a name of this file is shown, a name with a file is looked up.
void selectItem(HelpView& view, MenuState& menu)
{
    view.stack.back().menuPage = menu.page;
    view.stack.back().menuItem = menu.item;
    HelpEntry target;
    int error = readHelpEntry(view.handle, menu.items[static_cast<size_t>(menu.item)].target, &target);
    if (error) {
        view.message = PROMPT_FILE_ERROR;
        return;
    }
    if (target.name.find(',') != std::string::npos) {
        lookupAndShow(view, target.name);
        return;
    }
    if (!target.name.empty() && target.name[0] == '*') {
        view.typed = target.name.substr(1);
        view.ended = true;
        return;
    }
    makeCurrent(view, target);
    HelpFrame frame;
    frame.handle = view.handle;
    frame.topLine = target.textOffset;
    frame.entryOffset = target.offset;
    pushHelpStack(view, frame);
    showCurrentTopic(view, view.textStart);
}

bool isNumber(const std::string& text)
{
    if (text.empty() || text.size() > 4)
        return false;
    for (char c : text)
        if (!isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The menu of the current topic until the user leaves it.
void runMenu(HelpView& view, int32_t page, int32_t item)
{
    MenuState menu;
    menu.items = readRelatedItems(view);
    const int32_t count = static_cast<int32_t>(menu.items.size());
    menu.page = clampBetween(0, pageCount(view, menu) - 1, page);
    menu.item = clampBetween(0, maxOf(count - 1, 0), item);
    if (menu.item / view.pageSize != menu.page)
        menu.item = minOf(menu.page * view.pageSize, maxOf(count - 1, 0));
    drawMenuPage(view, menu);
    while (!view.ended) {
        const int32_t key = readHelpAnswer(view);
        if (view.ended)
            return;
        const int32_t pageFirst = menu.page * view.pageSize;
        const int32_t pageLast = minOf(pageFirst + view.pageSize, count) - 1;
        int32_t newItem = menu.item, newPage = menu.page;
        switch (key) {
        case 1:
        case EXIT_HELP:
            lookupAndShow(view, "HELP");
            break;
        case 2:
            if (view.topic.textLength > 0) {
                view.stack.back().menuPage = -1;
                goToText(view, view.stack.back().topLine);
            } else if (!popTopic(view)) {
                view.ended = true;
            }
            return;
        case 3:
        case EXIT_HELP_VIEWER_LEFT:
            if (menu.item - pageFirst >= HELP_MENU_COLUMN)
                newItem = menu.item - HELP_MENU_COLUMN;
            break;
        case 4:
        case EXIT_HELP_VIEWER_RIGHT:
            if (view.pageSize > HELP_MENU_COLUMN && menu.item - pageFirst < HELP_MENU_COLUMN)
                newItem = minOf(menu.item + HELP_MENU_COLUMN, count - 1);
            break;
        case 5:
        case EXIT_UP:
        case EXIT_WHEEL_UP:
            if (menu.item > 0)
                newItem = menu.item - 1;
            break;
        case 6:
        case EXIT_DOWN:
        case EXIT_WHEEL_DOWN:
            if (menu.item < count - 1)
                newItem = menu.item + 1;
            break;
        case 7:
        case EXIT_PAGE_UP:
            newItem = menu.page > 0 ? pageFirst - 1 : 0;
            break;
        case 8:
        case EXIT_PAGE_DOWN:
            newItem = pageLast + 1 < count ? pageLast + 1 : maxOf(count - 1, 0);
            break;
        case 9:
            view.nameToggle = !view.nameToggle;
            drawMenuPage(view, menu);
            break;
        case 10:
            break;
        case EXIT_HOME:
            newItem = menu.item == pageFirst ? 0 : pageFirst;
            break;
        case EXIT_END:
            newItem = menu.item == pageLast ? (pageCount(view, menu) - 1) * view.pageSize : pageLast;
            break;
        case EXIT_ESCAPE:
            view.ended = true;
            return;
        default:
            if (view.typed.empty()) {
                if (count > 0)
                    selectItem(view, menu);
            } else if (isNumber(view.typed) && std::stoi(view.typed) - 1 >= pageFirst &&
                       std::stoi(view.typed) - 1 <= pageLast) {
                menu.item = std::stoi(view.typed) - 1;
                selectItem(view, menu);
            } else {
                lookupAndShow(view, view.typed);
            }
            break;
        }
        // Another topic takes the window: this menu is done.
        if (view.ended || view.switched)
            return;
        if (count == 0 || newItem == menu.item)
            continue;
        newItem = clampBetween(0, count - 1, newItem);
        newPage = newItem / view.pageSize;
        if (newPage != menu.page) {
            menu.page = newPage;
            menu.item = newItem;
            drawMenuPage(view, menu);
        } else {
            highlightItem(view, menu, false);
            menu.item = newItem;
            highlightItem(view, menu, true);
        }
    }
}

// ---- the text view ----------------------------------------------------------------------

// The text of the current topic from top until the user leaves it.
void runText(HelpView& view, int32_t top)
{
    if (drawHelpPage(view, top))
        view.message = PROMPT_FILE_ERROR;
    while (!view.ended) {
        const int32_t key = readHelpAnswer(view);
        if (view.ended)
            return;
        int32_t newTop = view.lines[0];
        int error = 0;
        switch (key) {
        case 1:
        case EXIT_HELP:
            if (view.topic.relatedOffset != 0) {
                view.stack.back().topLine = view.lines[0];
                goToMenu(view, 0, 0);
            } else {
                view.typed = "HELP";
                if (lookupAndShow(view, "HELP"))
                    view.message = PROMPT_NO_RELATED;
            }
            break;
        case 2:
            if (!popTopic(view))
                view.ended = true;
            return;
        case 5:
        case EXIT_UP:
        case EXIT_WHEEL_UP:
            error = scrollHelpLines(view, -1, &newTop);
            break;
        case 6:
        case EXIT_DOWN:
        case EXIT_WHEEL_DOWN:
            error = scrollHelpLines(view, 1, &newTop);
            break;
        case 7:
        case EXIT_PAGE_UP:
            error = scrollHelpLines(view, -HELP_TEXT_ROWS, &newTop);
            break;
        case 8:
        case EXIT_PAGE_DOWN:
            error = scrollHelpLines(view, HELP_TEXT_ROWS, &newTop);
            break;
        case EXIT_HOME:
            newTop = view.textStart;
            break;
        case EXIT_END:
            error = lastPageTop(view, &newTop);
            break;
        case EXIT_ESCAPE:
            view.ended = true;
            return;
        default:
            if (!view.typed.empty())
                lookupAndShow(view, view.typed);
            break;
        }
        if (view.ended || view.switched)
            return;
        if (error) {
            view.message = PROMPT_FILE_ERROR;
            continue;
        }
        if (newTop != view.lines[0] && drawHelpPage(view, newTop))
            view.message = PROMPT_FILE_ERROR;
    }
}

// The part of HELPDFLT that names the file, with ".qkh" added when it has no
// ".". HELPDFLT holds the file, a comma and the topic.
std::string defaultHelpFile()
{
    if (!helpDefault)
        return std::string();
    const int32_t length = maxOf(0, countedLength(helpDefault));
    std::string setting(countedBytes(helpDefault), static_cast<size_t>(length));
    size_t comma = setting.find(',');
    if (comma == std::string::npos)
        return std::string();
    std::string file = setting.substr(0, comma);
    if (file.find('.') == std::string::npos)
        file += ".qkh";
    return file;
}

void closeAllFiles(HelpView& view)
{
    std::vector<int32_t> closed;
    auto closeOnce = [&closed](int32_t handle) {
        if (handle < 0)
            return;
        for (int32_t done : closed)
            if (done == handle)
                return;
        qkshareClose(handle);
        closed.push_back(handle);
    };
    for (const HelpFrame& frame : view.stack)
        closeOnce(frame.handle);
    closeOnce(view.handle);
    view.stack.clear();
    view.handle = -1;
}

void lookupAttributes(HelpView& view, const Attribute& windowNormal)
{
    struct Named {
        const char* name;
        Attribute* out;
        const Attribute* fallback;
    } named[] = {
        {"htext", &view.textAttribute, &windowNormal},
        {"hprompt", &view.promptAttribute, &windowNormal},
        {"hmenu", &view.menuAttribute, &windowNormal},
        {"hlightbar", &view.lightbarAttribute, &getFieldsConfig()->screenR},
    };
    for (const Named& n : named)
        if (lookupAttributeList(n.name, n.out) != 0)
            *n.out = *n.fallback;
}

void writeAnswer(uint8_t* answer, const std::string& text)
{
    const int32_t length = minOf(static_cast<int32_t>(text.size()), HELP_ANSWER_ROOM);
    memcpy(answer + 2, text.data(), static_cast<size_t>(length));
    setCountedLength(answer, static_cast<int16_t>(length));
}

}  // namespace

int showHelp(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer)
{
    HelpView view;
    view.window = window;
    const Attribute savedNormal = window->ufattr;
    lookupAttributes(view, savedNormal);
    view.defaultFile = defaultHelpFile();
    const std::string request(countedBytes(topic), static_cast<size_t>(maxOf(0, countedLength(topic))));
    int error = findHelpTopic(view, request);
    if (error) {
        closeAllFiles(view);
        setCountedLength(answer, 0);
        return error;
    }
    inputstate* state = getInputState();
    const int32_t savedAction = state->mainActionCode;
    state->mainActionCode = MAIN_HELP;
    const bool keepWindow = !request.empty() && request[0] == '*';
    if (!keepWindow)
        remoteScreenCommand(window, SCREEN_SAVE);
    const std::string savedRunStatus = statusLineSettings().texts[0];
    const std::string savedMessage = statusLineSettings().texts[1];
    setRunStatusField("HELP");
    if (view.topic.flags & HELP_FLAG_KEY_WAIT) {
        drawHelpPage(view, view.textStart);
        const int32_t key = remoteKeyboard(KEYBOARD_WAIT_KEY, 0);
        if (key > 255)
            view.typed = std::string{static_cast<char>((key >> 8) & 0xFF), static_cast<char>(key & 0xFF)};
        else if (key >= 0)
            view.typed = std::string(1, static_cast<char>(key));
    } else {
        showCurrentTopic(view, pages > 0 ? sectionStart(view, pages) : view.textStart);
        while (!view.ended) {
            view.switched = false;
            if (view.nextIsMenu)
                runMenu(view, view.nextPage, view.nextItem);
            else
                runText(view, view.nextTop);
        }
    }
    window->ufattr = savedNormal;
    if (!keepWindow)
        remoteScreenCommand(window, SCREEN_RESTORE);
    closeAllFiles(view);
    writeAnswer(answer, view.typed);
    state->mainActionCode = savedAction;
    setRunStatusField(savedRunStatus.c_str());
    setStatusText(nullptr, savedMessage.c_str());
    return 0;
}

namespace {

// The item of the index of errors that leads to the error's topic, without
// its number; empty when the file holds no such item.
std::string meaningInIndex(int32_t handle, const HelpHeader& header, int number)
{
    char name[16];
    snprintf(name, sizeof name, "ERR%04d", number);
    HelpEntry topic, index;
    if (lookupTopic(handle, header, name, &topic) != 0 || lookupTopic(handle, header, "ERRORS", &index) != 0)
        return std::string();
    int64_t at = index.relatedOffset;
    for (int32_t items = 0; at > 0 && items < HELP_MENU_ITEMS_MAX && at < 0x7FFFFFFF - 5; items++) {
        uint8_t head[5];
        if (qkshareReadAt(handle, head, 5, at) != 5 || int32At(head) == 0)
            break;
        const int32_t length = head[4];
        if (int32At(head) == topic.offset) {
            char text[256];
            if (qkshareReadAt(handle, text, length, at + 5) != length)
                break;
            std::string meaning(text, static_cast<size_t>(length));
            // The index lists the number first.
            const size_t digits = meaning.find_first_not_of("0123456789");
            if (digits > 0 && digits != std::string::npos && meaning[digits] == ' ')
                meaning.erase(0, meaning.find_first_not_of(' ', digits));
            return meaning;
        }
        at += 5 + length;
    }
    return std::string();
}

}  // namespace

std::string errorMeaning(int number)
{
    // The status line asks again for the error it shows on every redraw.
    static int lastNumber = 0;
    static std::string lastMeaning;
    // Before start-up has mapped the drives no file can be looked for.
    if (number <= 0 || number > 9999 || !defaultDriveAssigned())
        return std::string();
    if (number == lastNumber)
        return lastMeaning;
    const int lastError = osGetLastError(), systemCode = osGetSystemErrorCode(), rawCode = osGetRawErrorCode();
    std::string meaning;
    HelpHeader header;
    const int handle = openRequestedFile(COMMAND_HELP_FILE, &header);
    if (handle >= 0) {
        meaning = meaningInIndex(handle, header, number);
        qkshareClose(handle);
    }
    osSetLastError(lastError);
    osSetSystemErrorCode(systemCode);
    osSetRawErrorCode(rawCode);
    lastNumber = number;
    lastMeaning = meaning;
    return meaning;
}
