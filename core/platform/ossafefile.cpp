// ossafefile.cpp - the one way the runtime makes and rewrites files by name.
//
// Any folder may be writable by another user (a user's own folder that root
// works in, a group's data folder, the temporary folder), who may plant a
// name there at any moment: a link to a file this user must not touch, a
// file of its own, a second name of someone else's file. So:
//   - a new file is made with O_CREAT | O_EXCL | O_NOFOLLOW: it is never an
//     existing file and never the target of a link;
//   - a file written beside another to be renamed over it gets a name
//     nobody can guess, and its owner and mode are set on its descriptor;
//   - an existing file is opened without following a link unless the link
//     is this user's own (or root's), and is judged on what was opened, by
//     its descriptor: a check by name followed by an open by name is a race.
// Everything here answers with the system's codes (the thread's last error).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/platform.h"

static int failWith(int code)
{
    osSetLastError(code);
    return -1;
}

static int failWithErrno() { return failWith(osErrorFromErrno(errno)); }

static int accessFlags(int access)
{
    return access == OS_ACCESS_READ ? O_RDONLY : access == OS_ACCESS_WRITE ? O_WRONLY : O_RDWR;
}

// The deepest chain of links an existing file is looked up through.
#define LINKS_FOLLOWED 8

// Whether a link of that owner may be followed: one this user made, or one
// of the system's (root's).
static bool linkMayBeFollowed(uid_t owner) { return owner == geteuid() || owner == 0; }

// Opens path with flags, following a link only when linkMayBeFollowed
// allows it; every step is taken on what was found, so a link swapped in
// after the look is never followed. The descriptor, or -1 with errno (ELOOP
// for a link not followed).
static int openFollowingOwnLinks(const char* path, int flags, int depth)
{
    int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        // A look without opening finds the link itself rather than failing on it.
        struct stat found;
        if (!(flags & O_PATH) || (fstat(fd, &found) == 0 && !S_ISLNK(found.st_mode)))
            return fd;
        close(fd);
    } else if (errno != ELOOP) {
        return -1;
    }
    // The last part of the name is a link: look at the link itself.
    int link = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0)
        return -1;
    struct stat status;
    char target[4096];
    ssize_t length = -1;
    if (fstat(link, &status) == 0 && S_ISLNK(status.st_mode) && linkMayBeFollowed(status.st_uid) && depth > 0)
        length = readlinkat(link, "", target, sizeof target - 1);
    close(link);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target - 1) {
        errno = ELOOP;
        return -1;
    }
    target[length] = 0;
    // A relative target lies in the link's own folder.
    std::string next = target;
    const char* slash = strrchr(path, '/');
    if (target[0] != '/' && slash)
        next = std::string(path, static_cast<size_t>(slash - path) + 1) + target;
    return openFollowingOwnLinks(next.c_str(), flags, depth - 1);
}

// Whether the opened file meets the rules; errno-free: the system code of
// the refusal, or 0.
static int refusalOf(const struct stat& status, unsigned rules)
{
    if (S_ISDIR(status.st_mode))
        return OS_ERROR_ACCESS_DENIED;
    if ((rules & OS_CHECK_REGULAR) && !S_ISREG(status.st_mode))
        return OS_ERROR_ACCESS_DENIED;
    if (!S_ISREG(status.st_mode))
        return 0;
    if ((rules & OS_CHECK_ONE_LINK) && status.st_nlink != 1)
        return OS_ERROR_ACCESS_DENIED;
    if ((rules & OS_CHECK_OWN) && status.st_uid != geteuid())
        return OS_ERROR_ACCESS_DENIED;
    // A second name of a file another user owns is that user's way into it.
    if ((rules & OS_CHECK_WRITE) && status.st_nlink > 1 && status.st_uid != geteuid())
        return OS_ERROR_ACCESS_DENIED;
    return 0;
}

int osOpenExisting(const char* path, int access, unsigned rules)
{
    int fd = openFollowingOwnLinks(path, accessFlags(access), LINKS_FOLLOWED);
    if (fd < 0) {
        if (errno != ELOOP)
            return failWithErrno();
        errno = EACCES;
        return failWith(OS_ERROR_ACCESS_DENIED);
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        int reason = errno;
        close(fd);
        errno = reason;
        return failWithErrno();
    }
    if (access != OS_ACCESS_READ)
        rules |= OS_CHECK_WRITE;
    if (int refusal = refusalOf(status, rules)) {
        close(fd);
        errno = EACCES;
        return failWith(refusal);
    }
    return fd;
}

int osCreateNew(const char* path, int access, int mode)
{
    int fd = open(path, accessFlags(access) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  static_cast<mode_t>(mode));
    return fd < 0 ? failWithErrno() : fd;
}

int osCreateOrOpen(const char* path, int access, int mode, unsigned rules, bool* made)
{
    // A name that disappears between the two tries is tried again; one that
    // keeps coming and going is not worth more than a few rounds.
    for (int round = 0; round < 4; round++) {
        int fd = osCreateNew(path, access, mode);
        if (fd >= 0) {
            if (made)
                *made = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = osOpenExisting(path, access, rules);
        if (fd >= 0 || errno != ENOENT) {
            if (made)
                *made = false;
            return fd;
        }
    }
    return failWith(OS_ERROR_ACCESS_DENIED);
}

bool osSiblingName(const char* target, const char* tag, char* out, size_t size)
{
    char random[17];
    osRandomHex(random, 8);
    int n = snprintf(out, size, "%s%s%d-%s", target, tag, osCurrentProcessId(), random);
    return n > 0 && static_cast<size_t>(n) < size;
}

// Gives fd the mode and group (and owner where this process may set it) of
// the old file's status.
static int keepOwnership(int fd, const struct stat& old)
{
    struct stat made;
    // The owner only root may give; the group any member of it may. A group
    // the writer is no member of cannot be kept: the mode then loses the
    // group's bits rather than hand them to the writer's group.
    mode_t mode = old.st_mode & 07777;
    if (fchown(fd, geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) != 0) {
        if (fstat(fd, &made) != 0)
            return failWithErrno();
        if (made.st_gid != old.st_gid)
            mode &= ~static_cast<mode_t>(070);
    }
    return fchmod(fd, mode) == 0 ? 0 : failWithErrno();
}

int osKeepOwnershipOn(int fd, const char* oldPath)
{
    struct stat old;
    // The old file as the replacing user may trust it: through no link of
    // another user. Without such a file the new one keeps the mode a new
    // file gets.
    int oldFd = openFollowingOwnLinks(oldPath, O_PATH, LINKS_FOLLOWED);
    if (oldFd < 0) {
        if (errno != ENOENT && errno != ELOOP)
            return failWithErrno();
        mode_t mask = umask(0);
        umask(mask);
        return fchmod(fd, 0666 & ~mask) == 0 ? 0 : failWithErrno();
    }
    int got = fstat(oldFd, &old);
    close(oldFd);
    if (got != 0)
        return failWithErrno();
    return keepOwnership(fd, old);
}

int osKeepOwnershipOfFile(int fd, int oldFd)
{
    struct stat old;
    if (fstat(oldFd, &old) != 0)
        return failWithErrno();
    return keepOwnership(fd, old);
}

bool osRemoveOwnLeftover(const char* path)
{
    int fd = osOpenExisting(path, OS_ACCESS_READ, OS_CHECK_REGULAR | OS_CHECK_ONE_LINK | OS_CHECK_OWN);
    if (fd < 0)
        return false;
    struct stat opened, named;
    bool same = fstat(fd, &opened) == 0 && lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
                opened.st_ino == named.st_ino;
    close(fd);
    // Removing a name takes nothing from the file another name holds.
    return same && unlink(path) == 0;
}

void osRemoveStaleSiblings(const char* target, const char* tag)
{
    const char* slash = strrchr(target, '/');
    std::string folder = slash ? std::string(target, static_cast<size_t>(slash - target) + 1) : std::string("./");
    std::string stem = std::string(slash ? slash + 1 : target) + tag;
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (strncmp(name, stem.c_str(), stem.size()) != 0)
            continue;
        const char* digits = name + stem.size();
        char* end = nullptr;
        long pid = strtol(digits, &end, 10);
        if (end == digits || *end != '-' || strlen(end + 1) != 16 || pid <= 0 || pid == osCurrentProcessId() ||
            osProcessExists(static_cast<int>(pid)))
            continue;
        osRemoveOwnLeftover((folder + name).c_str());
    }
    closedir(listing);
}

int osFileIsOwn(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return failWithErrno();
    return status.st_uid == geteuid() ? 1 : 0;
}
