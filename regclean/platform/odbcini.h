// odbcini.h - unixODBC's ini files (odbcinst.ini, odbc.ini) as the registry
// reads and edits them: the file's text read once into memory and split
// into lines by the rules unixODBC's reader follows, and a deletion of whole
// lines written as a new file beside the old one and renamed over it under
// the file's advisory lock.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

// One line of the file: its bytes in the text (the newline included).
struct IniLine {
    enum Kind { BLANK, COMMENT, SECTION, ENTRY };
    size_t begin = 0, end = 0;
    Kind kind = BLANK;
    std::string name;    // SECTION: the section's name; ENTRY: the entry's name
    std::string value;   // ENTRY: its value ("" for a line without "=")
};

// A section: its header line and the lines up to the next header.
struct IniSection {
    std::string name;
    size_t header = 0, end = 0;   // line numbers: the header, one past the last line
};

// State: lines cover text exactly, in order; sections lists every SECTION
// line in file order, each reaching to the next one or to the end.
struct IniFile {
    std::string text;
    std::vector<IniLine> lines;
    std::vector<IniSection> sections;

    static IniFile parse(std::string text);
    // The value of the first entry called name (no regard to case) in the
    // section, or null.
    const std::string* value(const IniSection& section, const char* name) const;
    // The text without the lines marked in removed (one flag per line).
    std::string without(const std::vector<bool>& removed) const;
};

// Reads the whole file at path; a missing file reads as empty. Answers 0
// or the errno of the failure.
int readIniFile(const std::string& path, std::string& text);

// A file held under its advisory lock (a write lock on the whole file, on
// an open file description) from its reading to the renaming of a new text
// over it, so that two processes that change it this way lose nothing of
// each other's. unixODBC's own tools take no lock.
// State: fd >= 0 exactly while the lock is held; info and target then
// describe the file held.
class LockedIniFile {
public:
    LockedIniFile() = default;
    LockedIniFile(const LockedIniFile&) = delete;
    LockedIniFile& operator=(const LockedIniFile&) = delete;
    ~LockedIniFile() { release(); }

    // Opens and locks the file that path names (a file renamed over it
    // while the lock was awaited is opened again) and reads it. A missing
    // file reads as empty and is not held. Answers 0 or the errno.
    int open(const std::string& path, std::string& text);
    // Writes text as the file's new contents: a new file beside it with the
    // old one's owner and mode, synced and renamed over it. A file without
    // any write permission is refused (EACCES) as read-only. Answers 0 or
    // the errno; the old file stays as it was on any failure.
    int replace(const std::string& text);
    void release();
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
    struct stat info = {};
    std::string target;
};
