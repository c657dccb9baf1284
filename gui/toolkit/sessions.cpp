// sessions.cpp - the session table, kept in a per-user store beside the
// toolkit's own configuration and read afresh by every operation.
#include "gui/toolkit/sessions.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/utils.h>

#include "core/basic.h"
#include "core/platform/platform.h"
#include "core/process.h"

std::string sessionStorePath()
{
    return wxFileConfig::GetLocalFileName("zvsessions").ToStdString();
}

bool userSettingsKept()
{
    return wxDirExists(wxFileName(wxFileConfig::GetLocalFileName("zvsessions")).GetPath());
}

// Whole read-modify-write operations on the table are serialised between
// processes by an exclusive lock on a file beside the store.
namespace {
class StoreLock {
public:
    StoreLock()
    {
        std::string name = sessionStorePath() + ".lock";
        if (!userSettingsKept())
            return;
        fd = osCreateOrOpen(name.c_str(), OS_ACCESS_READ_WRITE, 0600, OS_CHECK_REGULAR | OS_CHECK_OWN, nullptr);
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~StoreLock()
    {
        if (fd >= 0)
            close(fd);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd = -1;
};

wxFileConfig* openStore()
{
    if (!userSettingsKept())
        return new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
    return new wxFileConfig(wxEmptyString, wxEmptyString, wxString(sessionStorePath()), wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE);
}

// The command name of a process, empty when it does not exist.
std::string processClass(int32_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/comm", static_cast<int>(pid));
    FILE* f = fopen(path, "re");
    if (!f)
        return "";
    char name[128] = "";
    if (!fgets(name, sizeof name, f))
        name[0] = 0;
    fclose(f);
    std::string text(name);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
}  // namespace

void loadSessionTable(SessionTable& table)
{
    wxFileConfig* store = openStore();
    for (int i = 0; i < QK_MAX_SESSIONS; i++) {
        SessionSlot& slot = table.slots[i];
        long value = 0;
        store->Read(wxString::Format("/screenKey/ID%d", i), &value, 0L);
        slot.handle = static_cast<int32_t>(value);
        value = 0;
        store->Read(wxString::Format("/wsidKey/ID%d", i), &value, 0L);
        slot.wsid = static_cast<int32_t>(value);
        slot.windowClass = store->Read(wxString::Format("/screenKeyType/ID%d", i), wxString()).ToStdString();
        if (slot.windowClass.size() > 100)
            slot.windowClass.resize(100);
    }
    delete store;
}

void saveSessionTable(const SessionTable& table)
{
    wxFileConfig* store = openStore();
    for (int i = 0; i < QK_MAX_SESSIONS; i++) {
        const SessionSlot& slot = table.slots[i];
        store->Write(wxString::Format("/screenKey/ID%d", i), static_cast<long>(slot.handle));
        store->Write(wxString::Format("/wsidKey/ID%d", i), static_cast<long>(slot.wsid));
        store->Write(wxString::Format("/screenKeyType/ID%d", i), wxString(slot.windowClass.substr(0, 100)));
    }
    store->Flush();
    delete store;
}

bool isSessionLive(const SessionTable& table, int slot)
{
    const SessionSlot& s = table.slots[slot];
    if (s.handle <= 0)
        return false;
    std::string found = processClass(s.handle);
    return !found.empty() && found == s.windowClass;
}

int countLiveSessions(int wsidUnique, int32_t* firstWsid)
{
    *firstWsid = -1;
    if (wsidUnique)
        return 0;
    StoreLock lock;
    SessionTable table;
    loadSessionTable(table);
    int count = 0;
    int32_t self = static_cast<int32_t>(getpid());
    for (int i = 0; i < QK_MAX_SESSIONS; i++) {
        // This process's own slot, taken when it received its number, is no
        // other session.
        if (table.slots[i].handle == self || !isSessionLive(table, i))
            continue;
        // A session still starting has no workstation id to share yet.
        if (table.slots[i].wsid <= 0)
            continue;
        if (count++ == 0)
            *firstWsid = table.slots[i].wsid;
    }
    return count;
}

// Puts this process into a slot: 0, or -1 when its command name cannot be read.
static int claimSlot(SessionSlot& slot, int32_t wsid)
{
    int32_t self = static_cast<int32_t>(getpid());
    std::string name = processClass(self);
    if (name.empty())
        return -1;
    slot.handle = self;
    slot.windowClass = name;
    slot.wsid = wsid;
    return 0;
}

int firstUnusedSessionId(int wsidUnique)
{
    if (wsidUnique)
        return 1;
    StoreLock lock;
    SessionTable table;
    loadSessionTable(table);
    for (int i = 0; i < QK_MAX_SESSIONS; i++) {
        if (isSessionLive(table, i) && table.slots[i].handle != static_cast<int32_t>(getpid()))
            continue;
        if (claimSlot(table.slots[i], 0) == 0)
            saveSessionTable(table);
        return i + 1;
    }
    return 0;
}

void registerSession(int id, int32_t wsid)
{
    if (!BETWEEN(1, QK_MAX_SESSIONS, id))
        zvassert("BETWEEN(1, QK_MAX_SESSIONS, id)", "sessions", __LINE__);
    StoreLock lock;
    SessionTable table;
    loadSessionTable(table);
    SessionSlot& slot = table.slots[id - 1];
    SessionSlot before = slot;
    slot.wsid = wsid;
    if (wsid == 0 || claimSlot(slot, wsid) != 0)
        slot.handle = 0;
    // The slot was taken with its number; the workstation id it learns
    // later is written too, an unchanged slot is not.
    if (slot.handle != before.handle || slot.wsid != before.wsid)
        saveSessionTable(table);
}
