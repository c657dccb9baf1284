// odbcini.cpp - reading unixODBC's ini files into lines and deleting lines
// from them in place of unixODBC's own writer, which rewrites the whole file
// (comments dropped, spacing changed, values cut near 1,000 bytes).
//
// A line is what lies between newlines; the last line may lack one, and
// "\r\n" ends a line like "\n" (the "\r" is white space). unixODBC's reader
// trims each line of white space at both ends and then looks at its first byte:
//
// | first byte    | kind    | what it holds                                              |
// |---------------|---------|------------------------------------------------------------|
// | none          | BLANK   | nothing                                                    |
// | '#' or ';'    | COMMENT | nothing (a ';' or '#' later in a line is part of a value)  |
// | '['           | SECTION | the name: up to the first ']' or the end, trimmed          |
// | anything else | ENTRY   | name up to the first '=', trimmed; the value after, trimmed |
//
// Lines before the first section belong to none. Names compare without
// regard to case; where a name repeats, unixODBC answers the first.
#include "regclean/platform/odbcini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <strings.h>

namespace {

bool space(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

std::string trimmed(const char* begin, const char* end)
{
    while (begin < end && space(*begin))
        begin++;
    while (end > begin && space(end[-1]))
        end--;
    return std::string(begin, end);
}

IniLine readLine(const std::string& text, size_t begin, size_t end)
{
    IniLine line;
    line.begin = begin;
    line.end = end;
    std::string body = trimmed(text.data() + begin, text.data() + end);
    if (body.empty())
        return line;
    if (body[0] == '#' || body[0] == ';') {
        line.kind = IniLine::COMMENT;
    } else if (body[0] == '[') {
        line.kind = IniLine::SECTION;
        size_t close = body.find(']', 1);
        line.name = trimmed(body.data() + 1, body.data() + (close == std::string::npos ? body.size() : close));
    } else {
        line.kind = IniLine::ENTRY;
        size_t equal = body.find('=');
        line.name = trimmed(body.data(), body.data() + (equal == std::string::npos ? body.size() : equal));
        if (equal != std::string::npos)
            line.value = trimmed(body.data() + equal + 1, body.data() + body.size());
    }
    return line;
}

// The whole of a descriptor's file from its start.
int readAll(int fd, std::string& text)
{
    text.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

int writeAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The path of the file itself where path is a symbolic link, so that the
// rename replaces the file and keeps the link.
std::string resolved(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out = real;
    free(real);
    return out;
}

// The whole file's write lock on an open file description, waited for while
// another process holds it; another holder keeps it only for one change, so
// 20 seconds without it means that holder is stuck.
int lockWhole(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return errno;
        if (std::chrono::steady_clock::now() > give_up)
            return EAGAIN;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// Opens and locks the file that path names now: a file renamed over it
// while the lock was awaited is opened again. fd is -1 when the file does
// not exist.
int openLocked(const std::string& path, int& fd, struct stat& info)
{
    for (;;) {
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? 0 : errno;
        if (int error = lockWhole(fd)) {
            close(fd);
            return error;
        }
        struct stat now;
        if (fstat(fd, &info) != 0 || stat(path.c_str(), &now) != 0) {
            int error = errno;
            close(fd);
            if (error == ENOENT)
                continue;
            return error;
        }
        if (info.st_dev == now.st_dev && info.st_ino == now.st_ino)
            return 0;
        close(fd);
    }
}

// Writes text to a new file beside path with info's owner and mode, syncs
// it and renames it over path; the new file goes again on any failure.
int replaceFile(const std::string& path, const std::string& text, const struct stat& info)
{
    std::string name = path + ".zvregclean-XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    if ((info.st_uid != geteuid() || info.st_gid != getegid()) && fchown(fd, info.st_uid, info.st_gid) != 0)
        error = errno;
    if (!error && fchmod(fd, info.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = writeAll(fd, text);
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(pattern.data(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(pattern.data());
        return error;
    }
    // The rename itself lasts once the folder is synced.
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

}   // namespace

IniFile IniFile::parse(std::string text)
{
    IniFile file;
    file.text = std::move(text);
    for (size_t begin = 0; begin < file.text.size();) {
        size_t newline = file.text.find('\n', begin);
        size_t end = newline == std::string::npos ? file.text.size() : newline + 1;
        file.lines.push_back(readLine(file.text, begin, end));
        if (file.lines.back().kind == IniLine::SECTION) {
            if (!file.sections.empty())
                file.sections.back().end = file.lines.size() - 1;
            file.sections.push_back({file.lines.back().name, file.lines.size() - 1, 0});
        }
        begin = end;
    }
    if (!file.sections.empty())
        file.sections.back().end = file.lines.size();
    return file;
}

const std::string* IniFile::value(const IniSection& section, const char* name) const
{
    for (size_t i = section.header + 1; i < section.end; i++)
        if (lines[i].kind == IniLine::ENTRY && strcasecmp(lines[i].name.c_str(), name) == 0)
            return &lines[i].value;
    return nullptr;
}

std::string IniFile::without(const std::vector<bool>& removed) const
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < lines.size(); i++)
        if (i >= removed.size() || !removed[i])
            out.append(text, lines[i].begin, lines[i].end - lines[i].begin);
    return out;
}

int readIniFile(const std::string& path, std::string& text)
{
    text.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    int error = readAll(fd, text);
    close(fd);
    return error;
}

int LockedIniFile::open(const std::string& path, std::string& text)
{
    release();
    text.clear();
    target = resolved(path);
    if (int error = openLocked(target, fd, info))
        return error;
    if (fd < 0)
        return 0;
    int error = readAll(fd, text);
    if (error)
        release();
    return error;
}

int LockedIniFile::replace(const std::string& text)
{
    if (fd < 0)
        return ENOENT;
    // A file without any write permission is read-only to every user, the
    // super-user too, though its folder would let a new file be renamed over it.
    if ((info.st_mode & 0222) == 0)
        return EACCES;
    return replaceFile(target, text, info);
}

void LockedIniFile::release()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}
