// odbcini.h - unixODBC's ini files (odbcinst.ini, odbc.ini) as the registry
// reads and edits them: the file's text read once into memory and split
// into lines by the rules unixODBC's reader follows, and a deletion of whole
// lines written into the file itself under its write lease, or as a new
// file renamed over it where no write lease can be had, under the folder's
// advisory lock; a file that neither way can take is left as it was.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of the file: its bytes in the text (the newline included), and
// where in them its name and value lie (IniFile::nameOf and valueOf), so
// that a file of many lines takes little more memory than its text. Places
// are 32-bit: a file is read only up to INI_MAX_BYTES.
struct IniLine {
    enum Kind : unsigned char { BLANK, COMMENT, SECTION, ENTRY };
    uint32_t begin = 0, end = 0;
    // From begin: SECTION: the section's name; ENTRY: the entry's name, and
    // its value (empty for a line without "=").
    uint32_t nameAt = 0, nameLength = 0, valueAt = 0, valueLength = 0;
    Kind kind = BLANK;
    // Its first byte is white space: the reading of odbc.ini that passes
    // over such lines (odbcini.cpp) gives it to no section.
    bool indented = false;
};

// A section: its header line and the lines up to the next header.
struct IniSection {
    std::string name;
    size_t header = 0, end = 0;   // line numbers: the header, one past the last line
};

// Which of unixODBC's two files a text is. Both are read into sections by
// the same rules (every line trimmed); odbc.ini has a second reading,
// which passes over indented lines (odbcini.cpp), kept in the lines'
// indented flags.
enum class IniRules { DATA_SOURCES, DRIVERS };   // odbc.ini, odbcinst.ini

// State: lines cover text exactly, in order; sections lists every SECTION
// line in file order, each reaching to the next one or to the end;
// unreadFrom is lines.size() unless unixODBC reads nothing of the file.
struct IniFile {
    std::string text;
    std::vector<IniLine> lines;
    std::vector<IniSection> sections;
    // The line that has unixODBC read nothing of the file (an entry or an
    // indented header before the first header at the left edge), or
    // lines.size() when it reads the file.
    size_t unreadFrom = 0;

    static IniFile parse(std::string text, IniRules rules);
    std::string_view nameOf(const IniLine& line) const
    {
        return std::string_view(text).substr(line.begin + line.nameAt, line.nameLength);
    }
    std::string_view valueOf(const IniLine& line) const
    {
        return std::string_view(text).substr(line.begin + line.valueAt, line.valueLength);
    }
    bool readsNothing() const { return unreadFrom < lines.size(); }
    // The value of the first entry called name (no regard to case) in the
    // section, if there is one.
    std::optional<std::string_view> value(const IniSection& section, const char* name) const;
    // The text without the lines marked in removed (one flag per line).
    std::string without(const std::vector<bool>& removed) const;
    // The line that would have unixODBC read nothing of the text without
    // the lines marked in removed, or lines.size() when it reads that text.
    size_t unreadFromWithout(const std::vector<bool>& removed) const;
};

// Failures of the files that have no errno: something that is no regular
// file (a FIFO, a device) where the file should be; a file that moved
// between its reading and its writing, or that another program asked to
// write meanwhile; one that never stayed still long enough to be read; one
// whose lock another program kept; one that a new file cannot replace;
// one that another program kept open for writing, still, as long as a
// change waits; one that another kept open for reading only; one that only
// its owner or the super-user may change, since only they are granted its
// write lease; one that neither a new file can replace nor a write lease
// keeps while it is written (a file system without leases); for the
// super-user, a symbolic link on the way to the file, and a file of
// several links, that is not root's alone (another user could point it at
// a file of root's); a file of which unixODBC reads nothing (a line before
// its first header at the left edge), or lists nothing from a section
// without a name on.
// Each has its one text (iniFailureText); an errno is told as the system
// tells it.
enum IniFailure : int {
    INI_NOT_A_FILE = -1, INI_MOVED = -2, INI_KEPT_CHANGING = -3, INI_LOCKED = -4, INI_IN_PLACE = -5,
    INI_KEPT_OPEN = -6, INI_KEPT_READING = -7, INI_NOT_OWNER = -8, INI_NO_LEASE = -9, INI_UNTRUSTED_LINK = -10,
    INI_UNTRUSTED_HARD_LINK = -11, INI_READS_NOTHING = -12, INI_NAMELESS_SECTION = -13,
};
// The largest file read: a longer one fails with EFBIG.
constexpr size_t INI_MAX_BYTES = UINT32_MAX;
// How long a change waits for another program's lock or writing: another
// holder keeps the lock only for one change, so longer means it is stuck.
constexpr std::chrono::seconds INI_PATIENCE{20};
// What an answer of these functions says: an errno as strerror says it,
// one of the IniFailure codes by its own text, with what the failure names
// (LockedIniFile::failureDetail) where it names something: the programs
// that kept the file open, the file's owner.
std::string iniFailureText(int error, const std::string& detail = "");

// Called now and then while a change waits for another program (its lock,
// its writing) longer than a moment, with the path of the file; the
// caller keeps its windows painted and shows the wait.
void setIniWaitingHook(std::function<void(const std::string& path)> hook);

// Reads the whole file at path for showing it, once it has stayed still
// for a while (as a change reads it) and no other program is midway through
// writing it, so that a file another program truncated and has yet to
// write again never reads as empty; never waiting to open it but for the
// moment another process's change holds it. A missing file reads as empty.
// Answers 0, the errno of the failure, INI_NOT_A_FILE, INI_LOCKED when
// another process's lease was awaited in vain, INI_KEPT_CHANGING when a
// still file was waited for in vain, or INI_UNTRUSTED_LINK for the
// super-user when a link on the way is not root's alone (detail, where
// given, then names it; text is empty on any failure).
int readIniFile(const std::string& path, std::string& text, std::string* detail = nullptr);

// A file held from its reading to the writing of a new text under its
// folder's advisory lock (an exclusive flock on the open folder), so that
// two processes that change it this way lose nothing of each other's, and,
// where the user may write it and the system grants it, under its write
// lease, so that other programs lose nothing either. unixODBC's own tools
// take no lock and rewrite the file in place in pieces: the file is read
// only once it has stayed still for a while with no other program holding
// it open, and it is written only if it is still exactly as read. The
// lease makes every other open of the file wait from the reading to the
// writing; the file is written in place then, so that a program that found
// the file, however long before its open, writes to the file that holds
// the change. An open for writing that waits before the writing has the
// writing give up (INI_MOVED): the file is let go of, the other program
// writes, and the file is read again. Where programs only read the file
// (and so keep it from the write lease), its read lease is held instead,
// and the change takes the path as a new file; the readers keep the file
// as it was. Without the write lease the file is never written in place:
// a program that takes no lock could be writing it at the same moment, and
// the two writings would mix. It is replaced by a new file, or left as it
// was where a new file cannot take its place.
// State: fd >= 0 exactly while the file is held (folder then names the
// folder whose lock is held); info, target and before then describe the
// file held as read; writable while fd is open for writing too; leased
// while a lease is held; shared while it is the read lease, fd then open
// for reading only. detail names what the last failure of open or replace
// names (the programs that kept the file open, the file's owner), and is
// empty otherwise.
class LockedIniFile {
public:
    LockedIniFile() = default;
    LockedIniFile(const LockedIniFile&) = delete;
    LockedIniFile& operator=(const LockedIniFile&) = delete;
    ~LockedIniFile() { release(); }

    // Locks the folder of the file that path names, opens the file (one
    // renamed over it meanwhile is opened again) and reads it once it is
    // still. A missing file reads as empty and is not held. Answers 0, the
    // errno, INI_NOT_A_FILE, INI_LOCKED when the lock or another process's
    // lease was awaited in vain, INI_KEPT_OPEN when another program held the
    // still file open for writing all the while, INI_KEPT_READING when open
    // for reading only (failureDetail then names them where the system
    // tells it), or INI_KEPT_CHANGING when a still file was waited for in
    // vain, or INI_UNTRUSTED_LINK for the super-user when a symbolic link
    // on the way to the file is not root's alone (failureDetail names it).
    int open(const std::string& path, std::string& text);
    // Writes text as the file's new contents: under the write lease, over
    // the file's own bytes, synced; without it, a new file beside it with
    // the old one's owner, attributes (the access ACL among them) and mode,
    // synced and renamed over it. A file without any write permission is
    // refused (EACCES) as read-only. A file that a new file cannot replace
    // (it has other links, its folder takes no new file, or the new file
    // would not take its owner or attributes) is refused too: INI_NOT_OWNER
    // when the user is neither its owner nor the super-user (failureDetail
    // then names the owner), INI_KEPT_READING when other programs reading
    // it keep the write lease away (failureDetail names them), INI_NO_LEASE
    // when the system grants no lease on it. For the super-user a file of
    // several links that is not root's alone in a folder of root's alone
    // is refused as INI_UNTRUSTED_HARD_LINK (failureDetail names it).
    // Answers 0, the errno, one of
    // those, or INI_MOVED when the file changed since it was read or
    // another program waits to open it for writing (nothing written), or
    // came to while it was written (written): let go of it, read it again
    // and make the change again where it is still to be made. The file
    // stays as it was on any failure before the writing in place.
    int replace(const std::string& text);
    void release();
    bool held() const { return fd >= 0; }
    const std::string& failureDetail() const { return detail; }

private:
    int readStill(std::string& text);
    int refuse();

    int fd = -1;
    bool writable = false, leased = false, shared = false;
    int readOnly = 0;   // why the file did not open for writing (its errno), while held
    struct stat info = {};
    std::string target, folder, before, detail;
    std::chrono::steady_clock::time_point giveUp;
};
