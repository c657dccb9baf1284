// odbcini.cpp - reading unixODBC's ini files into lines and deleting lines
// from them in place of unixODBC's own writer, which rewrites the whole file
// (comments dropped, spacing changed, values cut near 1,000 bytes).
//
// A line is what lies between newlines; the last line may lack one, and
// "\r\n" ends a line like "\n" (the "\r" is white space). unixODBC's reader
// reads a line up to its first NUL byte, if it has one. It trims the line
// of white space (isspace: blank, tab, "\r", vertical tab, form feed) at
// both ends and then looks at its first byte:
//
// | first byte    | kind    | what it holds                                              |
// |---------------|---------|------------------------------------------------------------|
// | none          | BLANK   | nothing                                                    |
// | '#' or ';'    | COMMENT | nothing (a ';' or '#' later in a line is part of a value)  |
// | '['           | SECTION | the name: up to the first ']' or the end, trimmed          |
// | anything else | ENTRY   | name up to the first '=', trimmed; the value after, trimmed |
//
// That is how the driver manager reads odbc.ini (its ODBC_SYSTEM_DSN
// reading, which SQLDataSources lists and SQLConnect uses) and how every
// reader of odbcinst.ini reads it. unixODBC's installer library in its
// default mode (ODBC_BOTH_DSN: odbcinst -q -s, SQLGetPrivateProfileString)
// reads the system odbc.ini otherwise: it passes over a line whose first
// byte is white space, whatever follows, so that an indented header starts
// no section and the lines after it belong to the header at the left edge
// before it. Each line notes whether it is indented, so that both readings
// can be told from one parse.
//
// Both readings read nothing at all of a file in which a line that is
// neither blank nor a comment comes before the first header at the left
// edge (an entry, or an indented header). Lines before the first section
// belong to none. Names compare without regard to case; where a name
// repeats, unixODBC answers the first.
#include "regclean/platform/odbcini.h"

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <strings.h>

namespace {

bool space(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// The bytes from begin to end less the white space at both ends.
void trim(const char*& begin, const char*& end)
{
    while (begin < end && space(*begin))
        begin++;
    while (end > begin && space(end[-1]))
        end--;
}

// Notes where the bytes from first to last, less the white space at both
// ends, lie from the line's beginning.
void place(const char* line, const char* first, const char* last, uint32_t& at, uint32_t& length)
{
    trim(first, last);
    at = static_cast<uint32_t>(first - line);
    length = static_cast<uint32_t>(last - first);
}

IniLine readLine(const std::string& text, size_t begin, size_t end)
{
    IniLine line;
    line.begin = static_cast<uint32_t>(begin);
    line.end = static_cast<uint32_t>(end);
    // unixODBC reads a line as a C string: a NUL byte ends what it sees.
    const char* first = text.data() + begin;
    const char* stop = static_cast<const char*>(memchr(first, '\0', end - begin));
    const char* last = stop ? stop : text.data() + end;
    line.indented = first < last && space(*first);
    trim(first, last);
    if (first == last)
        return line;
    const char* start = text.data() + begin;
    if (*first == '#' || *first == ';') {
        line.kind = IniLine::COMMENT;
    } else if (*first == '[') {
        line.kind = IniLine::SECTION;
        const char* close = static_cast<const char*>(memchr(first + 1, ']', static_cast<size_t>(last - first - 1)));
        place(start, first + 1, close ? close : last, line.nameAt, line.nameLength);
    } else {
        line.kind = IniLine::ENTRY;
        const char* equal = static_cast<const char*>(memchr(first, '=', static_cast<size_t>(last - first)));
        place(start, first, equal ? equal : last, line.nameAt, line.nameLength);
        if (equal)
            place(start, equal + 1, last, line.valueAt, line.valueLength);
    }
    return line;
}

// Whether the line, met before any header at the left edge, has unixODBC
// read nothing of the file: anything but a blank line or a comment.
bool unreadBeforeFirstSection(const IniLine& line)
{
    return line.kind == IniLine::ENTRY || (line.kind == IniLine::SECTION && line.indented);
}

// The whole of a descriptor's file from its start; EFBIG, with nothing
// read or reserved, for a file longer than INI_MAX_BYTES.
int readAll(int fd, std::string& text)
{
    text.clear();
    struct stat info;
    if (fstat(fd, &info) != 0)
        return errno;
    if (static_cast<uintmax_t>(info.st_size) > INI_MAX_BYTES)
        return EFBIG;
    if (info.st_size > 0)
        text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (text.size() + static_cast<size_t>(n) > INI_MAX_BYTES)
            return EFBIG;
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

// Whether a link (a symbolic link, or a file of several hard links) that
// stands in a folder is root's alone: root's, in a folder of root's that
// no other user may write (or only with the sticky bit, which keeps them
// from replacing root's entries). Another user could point any other at a
// file of root's (a root-only one) and have the super-user read or rewrite
// that file in its place.
bool rootsAlone(const struct stat& link, const struct stat& folder)
{
    bool othersWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(folder.st_mode & S_ISVTX);
    return link.st_uid == 0 && folder.st_uid == 0 && !othersWrite;
}

// For the super-user: the file at path opened as an O_PATH descriptor in
// found, walking the path one name at a time from an opened folder, each
// name opened with O_NOFOLLOW, so that every decision is made on what was
// opened rather than on a name another user could change between a look
// and an open. A symbolic link opened so is followed only when it (fstat
// of its own descriptor) and the folder it stands in (fstat of the
// folder's descriptor) are root's alone. found is -1 when nothing is there
// (a missing name on the way, a link to nothing); target is the path as
// walked (the file itself, through no link). Answers 0, the errno of the
// walk, or INI_UNTRUSTED_LINK (detail then names the link).
int walkTrusted(const std::string& path, int& found, std::string& target, std::string& detail)
{
    found = -1;
    detail.clear();
    std::vector<std::string> rest;   // the names still to walk, the next last
    auto push = [&rest](const std::string& names) {
        std::vector<std::string> parts;
        for (size_t at = 0; at <= names.size();) {
            size_t slash = names.find('/', at);
            if (slash == std::string::npos)
                slash = names.size();
            if (slash > at)
                parts.push_back(names.substr(at, slash - at));
            at = slash + 1;
        }
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    std::string here;
    bool absolute = !path.empty() && path[0] == '/';
    if (!absolute) {
        char* cwd = getcwd(nullptr, 0);
        here = cwd && strcmp(cwd, "/") != 0 ? cwd : "";
        free(cwd);
    }
    int dir = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    push(path);
    for (int links = 0; !rest.empty();) {
        std::string name = rest.back();
        rest.pop_back();
        if (name == ".")
            continue;
        int fd = openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat entry, folder;
        if (fd < 0 || fstat(fd, &entry) != 0) {
            int error = errno;
            if (fd >= 0)
                close(fd);
            close(dir);
            return error == ENOENT ? 0 : error;   // nothing there: read as missing
        }
        std::string next = name == ".." ? here.substr(0, here.find_last_of('/') == std::string::npos
                                                              ? 0 : here.find_last_of('/'))
                                        : here + "/" + name;
        if (S_ISLNK(entry.st_mode)) {
            std::vector<char> to(PATH_MAX + 1);
            ssize_t n = fstat(dir, &folder) == 0 && rootsAlone(entry, folder)
                            ? readlinkat(fd, "", to.data(), PATH_MAX) : -2;
            close(fd);
            if (n == -2) {
                close(dir);
                detail = next;
                return INI_UNTRUSTED_LINK;
            }
            if (n < 0 || ++links > 40) {
                close(dir);
                return n < 0 ? errno : ELOOP;
            }
            std::string link(to.data(), static_cast<size_t>(n));
            if (!link.empty() && link[0] == '/') {
                close(dir);
                if ((dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0)
                    return errno;
                here.clear();
            }
            push(link);
            continue;
        }
        close(dir);
        if (rest.empty()) {
            found = fd;
            target = next;
            return 0;
        }
        if (!S_ISDIR(entry.st_mode)) {
            close(fd);
            return ENOTDIR;
        }
        dir = fd;
        here = next;
    }
    // The path named a folder ("/", "."): no file of settings.
    close(dir);
    return EISDIR;
}

// How long one look at a file another program holds waits before the next:
// the lock and the lease are held for one change only, a few milliseconds.
constexpr auto RETRY = std::chrono::milliseconds(1);

// Whether path is a symbolic link to nothing, which reads as a missing file.
bool danglingLink(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) != 0 && errno == ENOENT && lstat(path.c_str(), &info) == 0;
}

// Opens path for reading without waiting on anything (for the
// super-user, the file walkTrusted opened, through no link that is not
// root's alone; path then names it as walked): a FIFO or a device opens at
// once and is refused as no file of settings. fd is -1 when nothing is
// there. EWOULDBLOCK while another program's lease keeps the file (the
// open has told it that a reader waits); INI_UNTRUSTED_LINK as
// walkTrusted answers, detail naming the link.
int openFile(std::string& path, int& fd, std::string& detail)
{
    if (geteuid() == 0) {
        int found;
        if (int error = walkTrusted(path, found, path, detail))
            return error;
        fd = -1;
        if (found < 0)
            return 0;
        std::string self = "/proc/self/fd/" + std::to_string(found);
        fd = open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        int error = errno;
        close(found);
        if (fd < 0)
            return error;
    } else {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT || danglingLink(path) ? 0 : errno;
    }
    struct stat info;
    int error = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : S_ISREG(info.st_mode) ? 0 : INI_NOT_A_FILE;
    if (error) {
        close(fd);
        fd = -1;
    }
    return error;
}

// Opens the file at path for reading and, where the user may, writing,
// without waiting on anything and without disturbing another program's
// lease until it is known to be a regular file; writable tells which, and
// readOnly why the system would not open it for writing (its errno:
// EACCES, EPERM for an immutable file, EROFS on a read-only file system).
// As openFile answers.
int openForChange(const std::string& path, int& fd, bool& writable, int& readOnly)
{
    fd = -1;
    writable = false;
    readOnly = 0;
    // path is the file itself (resolved): a link put in its place since is
    // not followed; the super-user walks it again, each name opened before
    // it is judged.
    int found;
    if (geteuid() == 0) {
        std::string walked, link;
        if (int error = walkTrusted(path, found, walked, link))
            return error;
        if (found < 0)
            return 0;
        if (walked != path) {
            close(found);
            return INI_MOVED;
        }
    } else {
        found = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (found >= 0 && danglingLink(path)) {
            close(found);
            return 0;
        }
        if (found < 0)
            return errno == ENOENT ? 0 : errno;
    }
    struct stat info;
    int error = fstat(found, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : S_ISREG(info.st_mode) ? 0 : INI_NOT_A_FILE;
    if (!error) {
        // The file found, opened again by its descriptor rather than its name.
        std::string self = "/proc/self/fd/" + std::to_string(found);
        fd = open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        writable = fd >= 0;
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            readOnly = errno;
            fd = open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }
        if (fd < 0)
            error = errno;
    }
    close(found);
    return error;
}

// How long a file must stay still before it is read for a change: another
// program that rewrites it writes its pieces closer together than this.
constexpr auto QUIET = std::chrono::milliseconds(50);
// How long after a new file took the path an open for writing that had
// found the old one still meets the read lease: from its finding of the
// file to its asking for the lease it waits for nothing.
constexpr auto SETTLE = std::chrono::milliseconds(2);

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether nothing wrote to or truncated the file between the two looks.
bool stayedStill(const struct stat& a, const struct stat& b)
{
    return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec
        && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The write lease on a descriptor open for reading and writing: granted
// only while no other open file description of the file exists, and while
// held, every other open of the file, by any program and through any name
// it found the file by, waits until it is given back. Its break is told by
// a signal that is ignored unless handled (SIGURG), never by the SIGIO that
// would end the process. Answers 0 when held, EAGAIN while another program
// has the file open, otherwise why leases cannot be had here (another
// user's file, a file system without them).
int takeLease(int fd)
{
    if (fcntl(fd, F_SETSIG, SIGURG) != 0)
        return errno;
    return fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 0 : errno;
}

// The read lease, on a descriptor open for reading only: granted while no
// program has the file open for writing (programs that only read it keep
// it from the write lease), and while held, another program's open for
// writing waits until it is given back. As takeLease answers.
int shareLease(int fd)
{
    if (fcntl(fd, F_SETSIG, SIGURG) != 0)
        return errno;
    return fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0 : errno;
}

// The file open at fd opened again (for reading and writing, or for
// reading only) in its place: fd is the new descriptor, or stays as it was
// on failure.
int reopen(int& fd, int flags)
{
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    int again = open(self.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (again < 0)
        return errno;
    close(fd);
    fd = again;
    return 0;
}

void giveLease(int fd)
{
    fcntl(fd, F_SETLEASE, F_UNLCK);
}

// Whether another program's open for writing met the lease held on fd and
// waits for it (the system then answers that the lease is to go), or the
// lease is gone. An open for reading only asks for a read lease in place
// of a write lease: the reader waits and then reads the file as written.
bool writerWaits(int fd)
{
    return fcntl(fd, F_GETLEASE) == F_UNLCK;
}

// The programs that hold the file open (for writing, or at all), as "name,
// process N" each, where the system tells it (every process of this
// user's, and of every user's for the super-user); "" when it tells of
// none.
std::string openersOf(const struct stat& file, bool writing)
{
    std::string out;
    DIR* processes = opendir("/proc");
    if (!processes)
        return out;
    while (struct dirent* process = readdir(processes)) {
        char* end;
        long pid = strtol(process->d_name, &end, 10);
        if (*end || pid <= 0 || pid == getpid())
            continue;
        std::string base = std::string("/proc/") + process->d_name;
        DIR* fds = opendir((base + "/fd").c_str());
        if (!fds)
            continue;
        bool opened = false;
        while (struct dirent* entry = readdir(fds)) {
            struct stat info;
            if (entry->d_name[0] == '.' || stat((base + "/fd/" + entry->d_name).c_str(), &info) != 0
                || !sameFile(info, file))
                continue;
            std::ifstream fdinfo(base + "/fdinfo/" + entry->d_name);
            for (std::string line; std::getline(fdinfo, line);)
                if (line.compare(0, 6, "flags:") == 0)
                    opened = opened || !writing || (strtol(line.c_str() + 6, nullptr, 8) & O_ACCMODE) != O_RDONLY;
        }
        closedir(fds);
        if (!opened)
            continue;
        std::string name;
        std::getline(std::ifstream(base + "/comm"), name);
        out += (out.empty() ? "" : "; ") + (name.empty() ? std::string("a program") : name) + ", process "
            + process->d_name;
    }
    closedir(processes);
    return out;
}

// The user's login name, else "user N".
std::string userName(uid_t user)
{
    struct passwd entry, *found = nullptr;
    std::vector<char> buffer(4096);
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "user " + std::to_string(user);
}

std::function<void(const std::string&)> waitingHook;

// A wait for another program that the hook hears of, now and then, once it
// lasts longer than a change of another program's takes.
class Waiting {
public:
    explicit Waiting(const std::string& path) : path(path) {}
    void tick()
    {
        auto now = std::chrono::steady_clock::now();
        if (waitingHook && now - start >= std::chrono::milliseconds(200) && now - told >= std::chrono::milliseconds(50)) {
            told = now;
            waitingHook(path);
        }
    }

private:
    const std::string& path;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), told;
};

// The folder's exclusive advisory lock (a flock on the open folder), which
// every process changing a file in it this way holds from the file's
// reading to its writing. It is the folder's rather than the file's so
// that processes waiting for it keep no descriptor of the file open, which
// would keep the holder from its lease. One process holds each folder's
// lock once however many of its files it changes.
// State: a folder is in locks exactly while some LockedIniFile of this
// process holds it, with its descriptor and how many do.
struct FolderLock {
    int fd = -1;
    int holders = 0;
};
std::vector<std::pair<std::string, FolderLock>> locks;

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The programs that hold the flock of the folder open at fd, as "name,
// process N, user U" each, as the system's table of locks tells them; ""
// when it tells of none.
std::string lockHolders(int fd)
{
    struct stat folder;
    if (fstat(fd, &folder) != 0)
        return "";
    std::string out;
    std::ifstream table("/proc/locks");
    for (std::string line; std::getline(table, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:56789 0 EOF"
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, pid, place;
        if (!(fields >> number >> kind) || kind == "->" || kind != "FLOCK" || !(fields >> advisory >> mode >> pid >> place))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (sscanf(place.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 || inode != folder.st_ino
            || major != major(folder.st_dev) || minor != minor(folder.st_dev))
            continue;
        std::string base = "/proc/" + pid, name;
        struct stat process;
        std::getline(std::ifstream(base + "/comm"), name);
        std::string user = stat(base.c_str(), &process) == 0 ? userName(process.st_uid) : "a user unknown";
        out += (out.empty() ? "" : "; ") + (name.empty() ? std::string("a program") : name) + ", process " + pid
               + ", user " + user;
    }
    return out;
}

int lockFolder(const std::string& folder, const std::string& path, std::chrono::steady_clock::time_point giveUp,
               std::string& holders)
{
    for (auto& [name, lock] : locks)
        if (name == folder) {
            lock.holders++;
            return 0;
        }
    int fd;
    if (geteuid() == 0) {
        // The folder the walk opens, through no link another user could
        // have put on the way since.
        int found;
        std::string walked, link;
        if (int error = walkTrusted(folder, found, walked, link))
            return error;
        if (found < 0)
            return ENOENT;
        std::string self = "/proc/self/fd/" + std::to_string(found);
        fd = open(self.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int error = errno;
        close(found);
        if (fd < 0)
            return error;
    } else if ((fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        return errno;
    }
    Waiting waiting(path);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
            int error = errno == EWOULDBLOCK || errno == EINTR ? INI_LOCKED : errno;
            if (error == INI_LOCKED)
                holders = lockHolders(fd);
            close(fd);
            return error;
        }
        waiting.tick();
        std::this_thread::sleep_for(RETRY);
    }
    locks.push_back({folder, FolderLock{fd, 1}});
    return 0;
}

// The descriptor of the folder whose lock this process holds, -1 when it
// holds none.
int lockedFolder(const std::string& folder)
{
    for (auto& [name, lock] : locks)
        if (name == folder)
            return lock.fd;
    return -1;
}

void unlockFolder(const std::string& folder)
{
    for (auto lock = locks.begin(); lock != locks.end(); ++lock)
        if (lock->first == folder) {
            if (--lock->second.holders == 0) {
                close(lock->second.fd);
                locks.erase(lock);
            }
            return;
        }
}

// Writes text over the file's own bytes through fd from the first one that
// differs, cuts it to the new length and syncs it: the file keeps its
// inode, links, owner, mode, ACL and attributes. Refused with INI_MOVED
// when it is not the file read, as read.
int rewriteInPlace(int fd, const std::string& before, const std::string& text, const struct stat& info)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return errno;
    if (!stayedStill(now, info))
        return INI_MOVED;
    size_t same = 0;
    while (same < text.size() && same < before.size() && text[same] == before[same])
        same++;
    for (size_t done = same; done < text.size();) {
        ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno != EINTR)
            return errno;
        if (n > 0)
            done += static_cast<size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(text.size())) != 0)
        return errno;
    return fsync(fd) == 0 ? 0 : errno;
}

// Gives the new file every extended attribute of the old one, its access
// ACL among them; false when one does not take.
bool copyAttributes(int from, int to)
{
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(size));
    size = flistxattr(from, names.data(), names.size());
    if (size < 0)
        return false;
    for (const char* name = names.data(); name < names.data() + size; name += strlen(name) + 1) {
        ssize_t length = fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(length));
        length = fgetxattr(from, name, value.data(), value.size());
        if (length < 0 || fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0) != 0)
            return false;
    }
    return true;
}

// Gives the new file called beside its place as name, both in the folder
// open at dir, unless the old file moved meanwhile (INI_MOVED) or, where
// the old one is under a read lease (leased), another program's open for
// writing waits for the lease: it found the old file and would go on to
// write to it once it is no longer the file at the path. The two trade
// places, so that the old one keeps a name until another look at the
// lease, a moment later, finds no such open; one that came meanwhile has
// them trade back. The name beside holds the file that lost (the new one
// unless 0 is answered). Names are taken in the folder's descriptor, so
// that a link put in the folder's place meanwhile leads nowhere else.
int takePlace(int dir, const std::string& name, const std::string& beside, int old, const struct stat& info,
              bool leased)
{
    struct stat now, named;
    if (fstat(old, &now) != 0 || fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || !stayedStill(now, info) || !sameFile(named, info) || (leased && writerWaits(old)))
        return INI_MOVED;
    if (!leased)
        return renameat(dir, beside.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
    if (renameat2(dir, beside.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0) {
        // A file system that cannot trade places: the look before is the last.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        return renameat(dir, beside.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
    }
    std::this_thread::sleep_for(SETTLE);
    if (!writerWaits(old))
        return 0;
    if (renameat2(dir, beside.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0)
        return 0;   // the new file stays the file; its trade cannot be undone
    return INI_MOVED;
}

// A new file in the folder open at dir, made exclusively under a name
// nobody can guess beside name, following no link: its descriptor, with
// its name in made; -1 with errno on failure.
int makeBeside(int dir, const std::string& name, std::string& made)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; tries++) {
        unsigned char random[8];
        if (getentropy(random, sizeof random) != 0)
            return -1;
        made = name + ".zvregclean-";
        for (unsigned char r : random)
            made += letters[r % (sizeof letters - 1)];
        int fd = openat(dir, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes text to a new file beside path, in the folder open at dir, with
// the owner, attributes (the access ACL among them) and mode of the file
// open at old, syncs it and gives it the path (takePlace).
// The new file goes again on any failure; INI_IN_PLACE when the folder
// takes no new file, or the new file would lose its owner or an attribute,
// or the folder keeps the old one from being replaced (a sticky folder,
// another user's file).
int replaceFile(int dir, const std::string& path, const std::string& text, int old, const struct stat& info,
                bool leased)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1), beside;
    int fd = makeBeside(dir, name, beside);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? INI_IN_PLACE : errno;
    int error = 0;
    // Only the super-user gives a file away; anyone else's new file would
    // change its owner or its group.
    if ((info.st_uid != geteuid() || info.st_gid != getegid()) && fchown(fd, info.st_uid, info.st_gid) != 0)
        error = errno == EPERM ? INI_IN_PLACE : errno;
    if (!error && !copyAttributes(old, fd))
        error = INI_IN_PLACE;
    // After the ACL: the mode's group bits are its mask.
    if (!error && fchmod(fd, info.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = writeAll(fd, text);
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error) {
        error = takePlace(dir, name, beside, old, info, leased);
        if (error == EPERM || error == EACCES)
            error = INI_IN_PLACE;
    }
    unlinkat(dir, beside.c_str(), 0);
    if (error)
        return error;
    // The new name lasts once the folder is synced.
    fsync(dir);
    return 0;
}

// How long a file another program holds open for writing must stay still
// before it is read for showing: a writer that truncated the file and has
// yet to write it, or writes it in pieces, pauses for less; one that keeps
// it open and changes nothing lets it be shown as it is.
constexpr auto HELD_STILL = std::chrono::seconds(1);
// The coarsest step of a file's change time on the file systems that keep
// one: a change time further back than this and QUIET says that the file
// has stayed still since, so that a file nobody touched is read at once.
constexpr auto TIMESTAMP_STEP = std::chrono::seconds(1);

// How long a file has stayed as it was last seen, over the looks of one
// reading.
struct Stillness {
    struct stat seen = {};
    std::chrono::steady_clock::time_point since;
    bool looked = false;

    // The time the file now described has stayed still for.
    std::chrono::steady_clock::duration of(const struct stat& now)
    {
        auto at = std::chrono::steady_clock::now();
        if (!looked || !stayedStill(seen, now)) {
            seen = now;
            since = at;
            // Last changed long enough ago by the real-time clock: still since.
            struct timespec real;
            clock_gettime(CLOCK_REALTIME, &real);
            auto age = std::chrono::seconds(real.tv_sec - now.st_ctim.tv_sec)
                       + std::chrono::nanoseconds(real.tv_nsec - now.st_ctim.tv_nsec);
            if (age > TIMESTAMP_STEP)
                since -= std::chrono::duration_cast<std::chrono::steady_clock::duration>(age - TIMESTAMP_STEP);
        }
        looked = true;
        return at - since;
    }
};

// One look at the file open at fd (path's file when opened) for showing it:
// its text once it has stayed still for QUIET, and no other program has it
// open for writing (a writer that truncated it and has still to write it
// leaves it still and empty) or it has stayed still for HELD_STILL and,
// while the caller is patient, is not empty. Where
// the user may take a lease on it, the read lease both tells of such a
// writer and makes one that comes meanwhile wait until the text is read;
// another user's file, which takes no lease from this user, could have such
// a writer unseen and is read once it has stayed still for HELD_STILL.
// INI_MOVED when the file changed, moved or was not yet still enough: look
// again.
int readSettled(const std::string& path, int fd, Stillness& stillness, bool patient, std::string& text)
{
    struct stat now, after, named;
    if (fstat(fd, &now) != 0)
        return errno;
    if (stillness.of(now) < QUIET) {
        std::this_thread::sleep_for(QUIET);
        if (fstat(fd, &now) != 0)
            return errno;
    }
    auto still = stillness.of(now);
    int lease = shareLease(fd);
    int error = INI_MOVED;
    // A file another program emptied and keeps open has yet to be written
    // again: it is waited for while patience lasts.
    bool writerDone = still >= HELD_STILL && (now.st_size > 0 || !patient);
    bool noWriter = lease == 0 || (lease == EAGAIN ? writerDone : still >= HELD_STILL);
    if (stat(path.c_str(), &named) == 0 && sameFile(named, now) && still >= QUIET && noWriter) {
        error = readAll(fd, text);
        if (!error && (fstat(fd, &after) != 0 || !stayedStill(now, after)))
            error = INI_MOVED;
    }
    if (lease == 0)
        giveLease(fd);
    if (error)
        text.clear();
    // The writer is given its while before the next look.
    if (error == INI_MOVED && lease != 0)
        std::this_thread::sleep_for(QUIET);
    return error;
}

}   // namespace

IniFile IniFile::parse(std::string text, IniRules)
{
    IniFile file;
    file.text = std::move(text);
    // Room made once (room never used is never touched): a line for each
    // newline, a section for each '['.
    file.lines.reserve(static_cast<size_t>(std::count(file.text.begin(), file.text.end(), '\n')) + 1);
    file.sections.reserve(static_cast<size_t>(std::count(file.text.begin(), file.text.end(), '[')));
    bool started = false;
    file.unreadFrom = SIZE_MAX;
    for (size_t begin = 0; begin < file.text.size();) {
        size_t newline = file.text.find('\n', begin);
        size_t end = newline == std::string::npos ? file.text.size() : newline + 1;
        file.lines.push_back(readLine(file.text, begin, end));
        const IniLine& line = file.lines.back();
        if (!started && file.unreadFrom == SIZE_MAX) {
            if (line.kind == IniLine::SECTION && !line.indented)
                started = true;
            else if (unreadBeforeFirstSection(line))
                file.unreadFrom = file.lines.size() - 1;
        }
        if (line.kind == IniLine::SECTION) {
            if (!file.sections.empty())
                file.sections.back().end = file.lines.size() - 1;
            file.sections.push_back({std::string(file.nameOf(line)), file.lines.size() - 1, 0});
        }
        begin = end;
    }
    if (!file.sections.empty())
        file.sections.back().end = file.lines.size();
    if (file.unreadFrom == SIZE_MAX)
        file.unreadFrom = file.lines.size();
    return file;
}

size_t IniFile::unreadFromWithout(const std::vector<bool>& removed) const
{
    for (size_t i = 0; i < lines.size(); i++) {
        if (i < removed.size() && removed[i])
            continue;
        if (lines[i].kind == IniLine::SECTION && !lines[i].indented)
            return lines.size();
        if (unreadBeforeFirstSection(lines[i]))
            return i;
    }
    return lines.size();
}

std::optional<std::string_view> IniFile::value(const IniSection& section, const char* name) const
{
    size_t length = strlen(name);
    for (size_t i = section.header + 1; i < section.end; i++) {
        std::string_view entry = nameOf(lines[i]);
        if (lines[i].kind == IniLine::ENTRY && entry.size() == length && strncasecmp(entry.data(), name, length) == 0)
            return valueOf(lines[i]);
    }
    return std::nullopt;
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

int readIniFile(const std::string& path, std::string& text, std::string* detail)
{
    text.clear();
    if (detail)
        detail->clear();
    auto giveUp = std::chrono::steady_clock::now() + INI_PATIENCE;
    Waiting waiting(path);
    Stillness stillness;
    for (;;) {
        int fd, error;
        // The super-user's walk names the file it opened, through no link.
        std::string file = path, link;
        error = openFile(file, fd, link);
        if (error == INI_UNTRUSTED_LINK && detail)
            *detail = link;
        // A change of another process's holds its lease for a few milliseconds.
        if (error == 0 && fd >= 0) {
            bool patient = std::chrono::steady_clock::now() + HELD_STILL < giveUp;
            error = readSettled(file, fd, stillness, patient, text);
            close(fd);
        }
        if (error != INI_MOVED && error != EWOULDBLOCK)
            return error;
        if (std::chrono::steady_clock::now() > giveUp) {
            text.clear();
            return error == EWOULDBLOCK ? INI_LOCKED : INI_KEPT_CHANGING;
        }
        waiting.tick();
        if (error == EWOULDBLOCK)
            std::this_thread::sleep_for(RETRY);
    }
}

void setIniWaitingHook(std::function<void(const std::string& path)> hook)
{
    waitingHook = std::move(hook);
}

std::string iniFailureText(int error, const std::string& detail)
{
    if (error >= 0)
        return error == 0 ? "" : strerror(error);
    std::string named = detail.empty() ? "" : " (" + detail + ")";
    // Every code has its case: a code without one fails the build.
    switch (static_cast<IniFailure>(error)) {
    case INI_MOVED:
        return "Another program changed the file while it was being changed";
    case INI_IN_PLACE:
        return "The file cannot be replaced by a new one";
    case INI_NOT_A_FILE:
        return "Not a regular file";
    case INI_KEPT_CHANGING:
        return "Another program kept changing the file";
    case INI_LOCKED:
        return "Another program kept the file locked" + named;
    case INI_KEPT_OPEN:
        return "Another program kept the file open for writing" + named;
    case INI_KEPT_READING:
        return "Another program kept the file open" + named;
    case INI_NOT_OWNER:
        // The owner's write lease keeps another program's writing out.
        return "The file is " + detail + "'s, and only its owner or root can change it while another program"
               " may be writing it; run zvregclean as " + (detail == "root" ? detail : detail + " or as root");
    case INI_UNTRUSTED_LINK:
        return "Not followed: as root, zvregclean follows no symbolic link that another user than root may have"
               " placed or may change" + named + "; run zvregclean as that user, or put the file itself there";
    case INI_UNTRUSTED_HARD_LINK:
        return "Not changed: as root, zvregclean rewrites no file of several links that another user than root may"
               " have linked" + named + "; run zvregclean as that user, or give the file a single link";
    case INI_READS_NOTHING:
        return "unixODBC reads nothing of this file: " + detail + " comes before its first section header at the left"
               " edge; edit the file by hand";
    case INI_NAMELESS_SECTION:
        return "unixODBC lists no data source of this file from " + detail + " on, a section without a name;"
               " edit the file by hand";
    case INI_NO_LEASE:
        return "The file cannot be replaced by a new one, and the system grants no lease to change it in place";
    }
    return "Unknown failure " + std::to_string(error);
}

int LockedIniFile::open(const std::string& path, std::string& text)
{
    release();
    text.clear();
    detail.clear();
    target = resolved(path);
    // The super-user decides on the links the walk opened, not on names.
    if (geteuid() == 0) {
        int found;
        if (int error = walkTrusted(path, found, target, detail))
            return error;
        if (found >= 0)
            close(found);
    }
    giveUp = std::chrono::steady_clock::now() + INI_PATIENCE;
    if (int error = lockFolder(folderOf(target), target, giveUp, detail))
        return error;
    folder = folderOf(target);
    Waiting waiting(target);
    for (;;) {
        int error = openForChange(target, fd, writable, readOnly);
        if (!error && fd >= 0)
            error = readStill(text);
        else if (!error)
            release();   // nothing there: read as empty, and not held
        if (error != INI_MOVED && error != EWOULDBLOCK) {
            if (error)
                release();
            return error;
        }
        // Another file was renamed over the path (that one is the file
        // now), or another program's lease keeps the file a moment longer.
        if (fd >= 0)
            close(fd);
        fd = -1;
        leased = false;
        shared = false;
        if (std::chrono::steady_clock::now() > giveUp) {
            release();
            return error == EWOULDBLOCK ? INI_LOCKED : INI_KEPT_CHANGING;
        }
        if (error == EWOULDBLOCK) {
            waiting.tick();
            std::this_thread::sleep_for(RETRY);
        }
    }
}

// Reads the file once it has stayed still for a while and, where the user
// may write it and leases are had, under the write lease, which no other
// program's open of the file shares, so that a copy of a file another
// program is still writing is never taken; an open for writing that meets
// the lease while the file is read is let through and the file read again.
// INI_MOVED when the path names another file now; INI_KEPT_OPEN when the
// file stayed still but open for writing to the end, INI_KEPT_READING when
// open for reading only.
int LockedIniFile::readStill(std::string& text)
{
    Waiting waiting(target);
    for (;;) {
        giveLease(fd);
        leased = false;
        if (shared) {
            if (int error = reopen(fd, O_RDWR))
                return error;
            shared = false;
        }
        struct stat first, now, named;
        if (fstat(fd, &first) != 0)
            return errno;
        std::this_thread::sleep_for(QUIET);
        // A file only read is never written: it needs no lease.
        int lease = writable ? takeLease(fd) : EINVAL;
        // Programs that only read the file keep it from the write lease; the
        // read lease, which only a writer keeps from this process, does in
        // its place, and the change then takes the path as a new file.
        if (lease == EAGAIN && reopen(fd, O_RDONLY) == 0) {
            shared = true;
            if (shareLease(fd) == 0)
                lease = 0;
        }
        leased = lease == 0;
        if (stat(target.c_str(), &named) != 0 || !sameFile(named, first))
            return INI_MOVED;
        if (fstat(fd, &now) != 0)
            return errno;
        bool still = stayedStill(first, now);
        if (lease != EAGAIN && still) {
            if (int error = readAll(fd, text))
                return error;
            if (fstat(fd, &info) != 0)
                return errno;
            if (stayedStill(now, info) && !(leased && writerWaits(fd))) {
                before = text;
                return 0;
            }
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            if (lease != EAGAIN || !still)
                return INI_KEPT_CHANGING;
            detail = openersOf(now, true);
            if (!detail.empty())
                return INI_KEPT_OPEN;
            detail = openersOf(now, false);
            return INI_KEPT_READING;
        }
        waiting.tick();
    }
}

int LockedIniFile::replace(const std::string& text)
{
    detail.clear();
    if (fd < 0)
        return ENOENT;
    // A file without any write permission is read-only to every user, the
    // super-user too, though its folder would let a new file be renamed over
    // it; and a file this user may not write is not replaced either.
    // The system's own reason is told: a read-only file system, an
    // immutable file.
    if (!writable)
        return readOnly ? readOnly : EACCES;
    if ((info.st_mode & 0222) == 0)
        return EACCES;
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    // Another name of a file of several links may be another user's to
    // point at a file of root's.
    struct stat folderInfo;
    if (geteuid() == 0 && info.st_nlink > 1
        && (stat(folder.c_str(), &folderInfo) != 0 || !rootsAlone(info, folderInfo))) {
        detail = target;
        return INI_UNTRUSTED_HARD_LINK;
    }
    if (leased && !shared) {
        // Another program waits to write the file as read: it goes first.
        if (writerWaits(fd))
            return INI_MOVED;
        // The file itself is written while no other program may open it, so
        // that a program that found it, however long before its open, opens
        // the file that holds the change and writes to it.
        if (int error = rewriteInPlace(fd, before, text, info))
            return error;
        // One that came meanwhile writes after the change, perhaps what it
        // read before it: the change is looked at again once it is through.
        return writerWaits(fd) ? INI_MOVED : 0;
    }
    // Programs read the file (they keep it as it was, and the path takes
    // the new one), or no lease is had. Another name of the file must see
    // the change too, so a file of several links is never replaced.
    int error = info.st_nlink > 1 ? INI_IN_PLACE : replaceFile(lockedFolder(folder), target, text, fd, info, leased);
    return error == INI_IN_PLACE ? refuse() : error;
}

// Why a file that a new file cannot replace is left as it was: without the
// write lease, another program that takes no lock (unixODBC's odbcinst) may
// be writing it at the moment it would be written in place.
int LockedIniFile::refuse()
{
    uid_t user = geteuid();
    if (user != 0 && user != info.st_uid) {
        detail = userName(info.st_uid);
        return INI_NOT_OWNER;
    }
    if (shared) {
        detail = openersOf(info, false);
        return INI_KEPT_READING;
    }
    return INI_NO_LEASE;
}

void LockedIniFile::release()
{
    if (fd >= 0) {
        if (leased)
            giveLease(fd);
        close(fd);
    }
    fd = -1;
    leased = false;
    writable = false;
    shared = false;
    before.clear();
    if (!folder.empty())
        unlockFolder(folder);
    folder.clear();
}
