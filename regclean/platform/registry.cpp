// registry.cpp - the registry's keys and values on unixODBC's system files:
// where the files are comes from unixODBC's installer library; a key opened
// on a file reads it once and answers from that copy; a deletion edits the
// file's own lines under its lock (odbcini.cpp).
#include "regclean/platform/registry.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "regclean/platform/odbcini.h"

// unixODBC's installer library answers where its system files are; its
// header that declares these (odbcinstext.h) needs headers Debian does not
// ship. Each copies the answer into a buffer of FILENAME_MAX + 1 bytes.
extern "C" char* odbcinst_system_file_path(char* buffer);
extern "C" char* odbcinst_system_file_name(char* buffer);

namespace {

// A key's values, each a name and its data as places in the text of the file
// copy the key holds (or a constant), which outlives them.
using Values = std::vector<std::pair<std::string_view, std::string_view>>;

// Hashing and comparing names without regard to case, as strcasecmp does.
struct FoldedHash {
    size_t operator()(std::string_view name) const
    {
        size_t hash = 14695981039346656037u;
        for (char c : name)
            hash = (hash ^ static_cast<size_t>(tolower(static_cast<unsigned char>(c)))) * 1099511628211u;
        return hash;
    }
};

struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const
    {
        return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
    }
};

// Names of the file's own text, without regard to case, each to a number.
using NameIndex = std::unordered_multimap<std::string_view, size_t, FoldedHash, FoldedEqual>;

// A file as read once: its lines, or the errno that kept it unread (with
// what the failure names: the programs that kept it open), and its sections by
// name; the entries of a section by name are indexed the first time they
// are looked for (a listing section may hold a line for every data source).
struct FileCopy {
    IniFile ini;
    int error = 0;
    std::string detail;
    NameIndex sections;   // -> index in ini.sections
    // section (lower case) -> (entry -> line), over every definition of the section
    mutable std::unordered_map<std::string, NameIndex> entries;

    const NameIndex& entriesOf(const std::string& section) const;
};

}   // namespace

struct OSRegistryKey {
    // Depth 0: the machine root; 1 "Software"; 2 "Software\ODBC"; 3 a
    // file's key; 4 a section of the file.
    int depth = 0;
    bool drivers = false;      // which file, from depth 3 on
    std::string section;
    bool writable = false;
    // From depth 3 on: the file as read when the key was opened, shared
    // with the keys opened below it.
    std::shared_ptr<const FileCopy> file;
    // The values, made from the copy the first time they are asked for.
    std::shared_ptr<const Values> values;
};

namespace {

OSRegistryKey machineRoot;
std::set<RegistryKey> openKeys;

const char* const DRIVER_LISTING = "ODBC Drivers";
const char* const SOURCE_LISTING = "ODBC Data Sources";

bool same(std::string_view a, const char* b)
{
    return a.size() == strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The system odbcinst.ini or odbc.ini, as unixODBC's library names them;
// unixODBC copies ODBCSYSINI into its buffer unchecked, so a longer one is
// refused here.
std::string pathOf(bool drivers)
{
    const char* folder = getenv("ODBCSYSINI");
    const char* name = getenv("ODBCINSTINI");
    if ((folder && strlen(folder) > FILENAME_MAX) || (name && strlen(name) > FILENAME_MAX))
        return "";
    std::vector<char> buffer(FILENAME_MAX + 1);
    std::string path = odbcinst_system_file_path(buffer.data());
    return path + "/" + (drivers ? std::string(odbcinst_system_file_name(buffer.data())) : "odbc.ini");
}

// Notes the file and the system's reason of a failure, with what the
// failure names (the programs that kept the file open, its owner); answers its registry
// code, otherwise when the reason has none of its own.
long failed(bool drivers, int error, long otherwise, const std::string& detail, std::string* why)
{
    if (why)
        *why = pathOf(drivers) + ": " + iniFailureText(error, detail);
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case INI_NOT_OWNER:
    case INI_NO_LEASE:
    case INI_UNTRUSTED_LINK:
    case INI_UNTRUSTED_HARD_LINK:
        return ERROR_ACCESS_DENIED;
    case INI_LOCKED:
    case INI_KEPT_CHANGING:
    case INI_KEPT_OPEN:
    case INI_KEPT_READING:
        return ERROR_LOCK_VIOLATION;
    default:
        return otherwise;
    }
}

// Line i of the file as the user wrote it, without the white space around
// it, to be named in a message.
std::string shownLine(const IniFile& ini, size_t i)
{
    std::string_view line = std::string_view(ini.text).substr(ini.lines[i].begin, ini.lines[i].end - ini.lines[i].begin);
    size_t first = 0, last = line.size();
    while (first < last && isspace(static_cast<unsigned char>(line[first])))
        first++;
    while (last > first && isspace(static_cast<unsigned char>(line[last - 1])))
        last--;
    return std::string(line.substr(first, last - first));
}

std::shared_ptr<const FileCopy> makeCopy(bool drivers, int error, std::string text, const std::string& detail = "")
{
    auto copy = std::make_shared<FileCopy>();
    copy->error = error;
    copy->detail = detail;
    copy->ini = IniFile::parse(std::move(text), drivers ? IniRules::DRIVERS : IniRules::DATA_SOURCES);
    const IniFile& ini = copy->ini;
    // A file unixODBC reads nothing of, or lists nothing of from a section
    // without a name on, is the user's to mend: nothing of it is shown or
    // changed.
    if (!error && ini.readsNothing()) {
        copy->error = INI_READS_NOTHING;
        copy->detail = "line " + std::to_string(ini.unreadFrom + 1);
    }
    for (const IniSection& s : ini.sections)
        if (!copy->error && s.name.empty()) {
            copy->error = INI_NAMELESS_SECTION;
            copy->detail = "line " + std::to_string(s.header + 1) + ", \"" + shownLine(ini, s.header) + "\"";
        }
    copy->sections.reserve(ini.sections.size());
    for (size_t n = 0; n < ini.sections.size(); n++)
        copy->sections.emplace(ini.sections[n].name, n);
    return copy;
}

const NameIndex& FileCopy::entriesOf(const std::string& section) const
{
    std::string name = lowered(section);
    auto known = entries.find(name);
    if (known != entries.end())
        return known->second;
    auto& index = entries[name];
    auto range = sections.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        const IniSection& s = ini.sections[it->second];
        for (size_t i = s.header + 1; i < s.end; i++)
            if (ini.lines[i].kind == IniLine::ENTRY)
                index.emplace(ini.nameOf(ini.lines[i]), i);
    }
    return index;
}

// The last copy made of each file without a failure: a file read again
// with the same bytes gives the same copy, so that reading it again for a
// change costs no second parse.
std::shared_ptr<const FileCopy> lastCopies[2];   // odbc.ini, odbcinst.ini

std::shared_ptr<const FileCopy> copyOf(bool drivers, int error, std::string text, const std::string& detail = "")
{
    std::shared_ptr<const FileCopy>& last = lastCopies[drivers];
    if (!error && last && last->ini.text == text)
        return last;
    // Its memory goes to the new copy where nothing else holds it.
    last.reset();
    auto copy = makeCopy(drivers, error, std::move(text), detail);
    if (!error)
        last = copy;
    return copy;
}

const char* listingOf(bool drivers)
{
    return drivers ? DRIVER_LISTING : SOURCE_LISTING;
}

bool isListing(const std::string& section, bool drivers)
{
    return same(section, listingOf(drivers));
}

// A section of a driver or a data source: neither unixODBC's own settings
// in [ODBC] nor a listing.
bool isEntrySection(const std::string& section)
{
    return !same(section, "ODBC") && !same(section, DRIVER_LISTING) && !same(section, SOURCE_LISTING);
}

bool hasSection(const FileCopy& file, const std::string& name)
{
    return file.sections.count(name) > 0;
}

// The entries of a section, in file order (unixODBC passes over a line
// with no name).
void appendEntries(const IniFile& ini, const IniSection& s, Values& out)
{
    for (size_t i = s.header + 1; i < s.end; i++)
        if (ini.lines[i].kind == IniLine::ENTRY && ini.lines[i].nameLength > 0)
            out.emplace_back(ini.nameOf(ini.lines[i]), ini.valueOf(ini.lines[i]));
}

// A listing key's values: the lines of the file's listing sections, then
// one for each driver or data-source section that no line lists with the
// same data (every section when the file has no listing): a driver's data
// is "Installed", a data source's its Driver entry. A name defined twice
// gives a value for each definition, one line listing it standing for one
// of them.
Values listingValues(const IniFile& ini, bool drivers)
{
    Values out;
    for (const IniSection& s : ini.sections)
        if (isListing(s.name, drivers))
            appendEntries(ini, s, out);
    // How many lines list each name with each data; each stands for one
    // section of them, and a section beyond those is a value of its own.
    std::unordered_map<std::string, size_t> listed;
    listed.reserve(out.size());
    for (const auto& [name, data] : out)
        listed[lowered(std::string(name)) + '\n' + std::string(data)]++;
    out.reserve(out.size() + ini.sections.size());
    // unixODBC answers a name defined twice from its first definition: the
    // driver manager lists every definition with the first one's driver.
    std::unordered_map<std::string, std::string_view> firstDriver;
    for (const IniSection& s : ini.sections) {
        if (!isEntrySection(s.name))
            continue;
        std::optional<std::string_view> driver = drivers ? std::nullopt : ini.value(s, "Driver");
        auto first = firstDriver.emplace(lowered(s.name), drivers ? "Installed" : driver ? *driver : "").first;
        std::string_view data = first->second;
        auto line = listed.empty() ? listed.end() : listed.find(lowered(s.name) + '\n' + std::string(data));
        if (line != listed.end() && line->second > 0)
            line->second--;
        else
            out.emplace_back(s.name, data);
    }
    return out;
}

// The values of a section key, in file order; a section's are those of its
// first definition, as unixODBC answers them.
const Values& values(OSRegistryKey& key)
{
    if (!key.values) {
        auto made = std::make_shared<Values>();
        if (key.depth == 4 && key.file) {
            const IniFile& ini = key.file->ini;
            if (isListing(key.section, key.drivers)) {
                *made = listingValues(ini, key.drivers);
            } else {
                for (const IniSection& s : ini.sections)
                    if (same(s.name, key.section.c_str())) {
                        appendEntries(ini, s, *made);
                        break;
                    }
            }
        }
        key.values = made;
    }
    return *key.values;
}

struct Change;
using Deletion = std::function<long(Change&)>;

// A file being changed: held under its lock from its first change until
// the changes end, with the copy read then, the lines deleted since and the
// deletions that did so, to be made again on the file read anew when
// another program changed it meanwhile.
// State: read is false and nothing else is set before the first change;
// after it, copy holds the file read under the lock (or the errno that
// stops its changes) and removed has a flag for each of its lines.
struct Change {
    bool read = false;
    LockedIniFile file;
    std::shared_ptr<const FileCopy> copy;
    std::vector<bool> removed;
    std::vector<Deletion> done;
};

Change changes[2];   // odbc.ini, odbcinst.ini
int changeDepth = 0;

Change& changeOf(bool drivers)
{
    Change& c = changes[drivers];
    if (c.read)
        return c;
    c.read = true;
    std::string path = pathOf(drivers), text;
    int error = path.empty() ? ENAMETOOLONG : c.file.open(path, text);
    c.copy = copyOf(drivers, error, std::move(text), c.file.failureDetail());
    c.removed.assign(c.copy->ini.lines.size(), false);
    return c;
}

bool anyRemoved(const Change& c)
{
    return std::find(c.removed.begin(), c.removed.end(), true) != c.removed.end();
}

// Marks (or unmarks) a section's header and entries, as the driver
// manager reads them (every line trimmed), for deletion; its comments and
// blank lines stay.
void markSection(Change& c, const IniSection& s, bool removed)
{
    c.removed[s.header] = removed;
    for (size_t i = s.header + 1; i < s.end; i++)
        if (c.copy->ini.lines[i].kind == IniLine::ENTRY)
            c.removed[i] = removed;
}

// The section of the file whose header is line h.
const IniSection* sectionAt(const IniFile& ini, size_t h)
{
    auto s = std::lower_bound(ini.sections.begin(), ini.sections.end(), h,
                              [](const IniSection& a, size_t line) { return a.header < line; });
    return s != ini.sections.end() && s->header == h ? &*s : nullptr;
}

// Gives back a section marked for deletion, and the listing lines marked
// with it, which go only with their section.
void keepSection(Change& c, const IniSection& s)
{
    markSection(c, s, false);
    const IniFile& ini = c.copy->ini;
    for (const IniSection& listing : ini.sections)
        if (isListing(listing.name, false) || isListing(listing.name, true))
            for (size_t i = listing.header + 1; i < listing.end; i++)
                if (ini.lines[i].kind == IniLine::ENTRY && same(ini.nameOf(ini.lines[i]), s.name.c_str()))
                    c.removed[i] = false;
}

// Gives back every deletion that unixODBC would read as a change to
// another section, and adds to refused why. unixODBC reads odbc.ini two
// ways (odbcini.cpp): the driver manager with every line trimmed, its
// installer library passing over indented lines, so that an entry at the
// left edge below an indented header is the indented section's in the one
// reading and the section above it's in the other. Such a line can be
// neither deleted (the one section would lose it) nor kept (the other would
// gain it) unless both sections go. And where the lines deleted would
// leave an indented line first in the file, unixODBC would read nothing of
// the file at all.
void keepWhatOthersRead(Change& c, bool drivers, std::vector<std::string>& refused)
{
    const IniFile& ini = c.copy->ini;
    const size_t none = ini.lines.size();
    std::string file = pathOf(drivers);
    for (bool again = true; again;) {
        again = false;
        size_t header = none, leftHeader = none;
        for (size_t i = 0; i < ini.lines.size() && !drivers; i++) {
            const IniLine& line = ini.lines[i];
            if (line.kind == IniLine::SECTION) {
                header = i;
                if (!line.indented)
                    leftHeader = i;
                continue;
            }
            if (line.kind != IniLine::ENTRY || line.indented || header == leftHeader)
                continue;
            bool ownGoes = header != none && c.removed[header];
            bool otherGoes = leftHeader != none && c.removed[leftHeader];
            if (ownGoes == otherGoes)
                continue;
            const IniSection* going = sectionAt(ini, ownGoes ? header : leftHeader);
            const IniSection* staying = sectionAt(ini, ownGoes ? leftHeader : header);
            if (!going)
                continue;
            std::string other = staying ? "[" + staying->name + "]" : "no section";
            refused.push_back(file + ": [" + going->name + "] was not removed: line " + std::to_string(i + 1) + " (\""
                              + shownLine(ini, i) + "\") is its entry as the driver manager reads the file and "
                              + other + "'s as unixODBC's installer reads it; edit the file by hand");
            keepSection(c, *going);
            again = true;
        }
        if (again || ini.readsNothing())
            continue;
        size_t unread = ini.unreadFromWithout(c.removed);
        if (unread == none)
            continue;
        // The first header at the left edge goes, and an indented line
        // below it would come first.
        for (const IniSection& s : ini.sections)
            if (!ini.lines[s.header].indented) {
                if (c.removed[s.header]) {
                    refused.push_back(file + ": [" + s.name + "] was not removed: line " + std::to_string(unread + 1)
                                      + " (\"" + shownLine(ini, unread) + "\") would then come first in the file, and"
                                      " unixODBC would read nothing of it; edit the file by hand");
                    keepSection(c, s);
                    again = true;
                }
                break;
            }
    }
}

// Writes what the changes deleted from a file and lets go of it. A file
// that another program changed after it was read, or asked to write
// meanwhile, is let go of, read again and the deletions made again on it,
// for as long as a change waits for another program; then nothing is
// written.
long finishChange(bool drivers, std::vector<std::string>& refused, std::string* why)
{
    Change& c = changes[drivers];
    // A file that could not be read was answered at each change.
    int error = 0;
    auto giveUp = std::chrono::steady_clock::now() + INI_PATIENCE;
    size_t told = refused.size();
    while (c.read && !c.copy->error && anyRemoved(c)) {
        // Told once, of the file as it is written.
        refused.resize(told);
        keepWhatOthersRead(c, drivers, refused);
        if (!anyRemoved(c))
            break;
        error = c.file.replace(c.copy->ini.without(c.removed));
        if (error != INI_MOVED)
            break;
        if (std::chrono::steady_clock::now() > giveUp) {
            error = INI_KEPT_CHANGING;
            break;
        }
        std::string text;
        error = c.file.open(pathOf(drivers), text);
        if (error)
            break;
        c.copy = copyOf(drivers, 0, std::move(text));
        c.removed.assign(c.copy->ini.lines.size(), false);
        for (const Deletion& deletion : c.done)
            deletion(c);
    }
    std::string detail = c.file.failureDetail();
    c.file.release();
    c.read = false;
    c.copy.reset();
    c.removed.clear();
    c.done.clear();
    return error ? failed(drivers, error, ERROR_WRITE_FAULT, detail, why) : ERROR_SUCCESS;
}

// The file as a key opened now sees it: while changes are under way, the
// copy they read under the lock; otherwise read afresh.
std::shared_ptr<const FileCopy> currentCopy(bool drivers)
{
    if (changeDepth > 0)
        return changeOf(drivers).copy;
    std::string path = pathOf(drivers), text, detail;
    int error = path.empty() ? ENAMETOOLONG : readIniFile(path, text, &detail);
    return copyOf(drivers, error, std::move(text), detail);
}

bool valid(RegistryKey key)
{
    return key == HKEY_LOCAL_MACHINE || openKeys.count(key);
}

// What a change needs of a key: that it is open, and for writing.
long writable(RegistryKey key)
{
    if (!valid(key))
        return ERROR_INVALID_HANDLE;
    return key->writable ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Splits a path at its backslashes, leaving out empty parts.
std::vector<std::string> components(const char* path)
{
    std::vector<std::string> parts;
    std::istringstream in(path ? path : "");
    for (std::string part; std::getline(in, part, '\\');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// Walks one component down from a key; false when there is no such key. The
// file's key reads the file.
bool descend(OSRegistryKey& key, const std::string& name)
{
    switch (key.depth) {
    case 0:
        if (!same(name, "Software"))
            return false;
        break;
    case 1:
        if (!same(name, "ODBC"))
            return false;
        break;
    case 2:
        if (same(name, "ODBCINST.INI"))
            key.drivers = true;
        else if (same(name, "ODBC.INI"))
            key.drivers = false;
        else
            return false;
        key.file = currentCopy(key.drivers);
        break;
    case 3:
        if (!isListing(name, key.drivers) && !hasSection(*key.file, name))
            return false;
        key.section = name;
        break;
    default:
        return false;
    }
    key.depth++;
    key.values.reset();
    return true;
}

// Walks path down from key: ERROR_FILE_NOT_FOUND when there is no such key,
// ERROR_ACCESS_DENIED when its file could not be read.
long walk(OSRegistryKey& key, const std::vector<std::string>& path, std::string* why)
{
    for (const std::string& name : path) {
        if (!descend(key, name))
            return ERROR_FILE_NOT_FOUND;
        if (key.file && key.file->error)
            return failed(key.drivers, key.file->error, ERROR_READ_FAULT, key.file->detail, why);
    }
    return ERROR_SUCCESS;
}

// The value of a section's first entry called name that is still there, if any.
std::optional<std::string_view> liveValue(const Change& c, const IniSection& s, const char* name)
{
    const IniFile& ini = c.copy->ini;
    for (size_t i = s.header + 1; i < s.end; i++)
        if (!c.removed[i] && ini.lines[i].kind == IniLine::ENTRY && same(ini.nameOf(ini.lines[i]), name))
            return ini.valueOf(ini.lines[i]);
    return std::nullopt;
}

// Runs a deletion on the file as changed so far: alone, the file is written
// at once; between regBeginChanges and regEndChanges, at their end.
long change(bool drivers, const Deletion& deletion, std::string* why)
{
    Change& c = changeOf(drivers);
    long status = c.copy->error ? failed(drivers, c.copy->error, ERROR_READ_FAULT, c.copy->detail, why) : deletion(c);
    if (status == ERROR_SUCCESS)
        c.done.push_back(deletion);
    if (changeDepth == 0) {
        std::vector<std::string> refused;
        long written = finishChange(drivers, refused, why);
        if (status == ERROR_SUCCESS)
            status = written;
        if (status == ERROR_SUCCESS && !refused.empty()) {
            if (why)
                *why = refused.front();
            status = ERROR_ACCESS_DENIED;
        }
    }
    return status;
}

// Deletes every section called subKey under key (a file's key) whose entry
// guard has the data guardData, every one when guard is null; its header,
// entries and passed-over lines go, its comments and blank lines stay. ERROR_INVALID_DATA when
// there are such sections but none has the data.
long deleteSections(RegistryKey key, const char* subKey, const char* guard, const char* guardData, std::string* why)
{
    if (long status = writable(key); status != ERROR_SUCCESS)
        return status;
    std::vector<std::string> path = components(subKey);
    if (path.empty())
        return ERROR_ACCESS_DENIED;
    OSRegistryKey target = *key;
    if (long status = walk(target, path, why); status != ERROR_SUCCESS)
        return status;
    // Keys above the sections have keys under them; a listing made from the
    // sections is no section.
    if (target.depth != 4)
        return ERROR_ACCESS_DENIED;
    std::string name = target.section;
    bool listing = isListing(name, target.drivers);
    // Kept by the deletion, which may be made again at the end.
    std::optional<std::string> guardName, wanted;
    if (guard) {
        guardName = guard;
        wanted = guardData ? guardData : "";
    }
    return change(target.drivers, [name, listing, guardName, wanted](Change& c) {
        bool found = false, marked = false;
        auto range = c.copy->sections.equal_range(name);
        for (auto it = range.first; it != range.second; ++it) {
            const IniSection& s = c.copy->ini.sections[it->second];
            if (c.removed[s.header])
                continue;
            found = true;
            std::optional<std::string_view> data = guardName ? liveValue(c, s, guardName->c_str()) : std::nullopt;
            if (guardName && (!data || *data != *wanted))
                continue;
            markSection(c, s, true);
            marked = true;
        }
        if (!found)
            return listing ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        return marked ? ERROR_SUCCESS : ERROR_INVALID_DATA;
    }, why);
}

// Whether the listing a file's sections make holds name with data (any data
// when it is null) in the file as changed so far.
bool derivedValue(const Change& c, bool drivers, const char* name, const char* data)
{
    auto range = c.copy->sections.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        const IniSection& s = c.copy->ini.sections[it->second];
        if (c.removed[s.header] || !isEntrySection(s.name))
            continue;
        std::optional<std::string_view> driver = drivers ? std::nullopt : liveValue(c, s, "Driver");
        std::string own = drivers ? "Installed" : driver ? std::string(*driver) : "";
        if (!data || own == data)
            return true;
    }
    return false;
}

// Deletes the entries called name of the section key stands for (every
// definition of it) whose data is data, every one when data is null.
// ERROR_INVALID_DATA when there are such entries but none has the data.
long deleteEntries(RegistryKey key, const char* name, const char* data, std::string* why)
{
    if (long status = writable(key); status != ERROR_SUCCESS)
        return status;
    if (!name || key->depth != 4)
        return ERROR_FILE_NOT_FOUND;
    std::string section = key->section, entry = name;
    bool drivers = key->drivers;
    // Kept by the deletion, which may be made again at the end.
    std::optional<std::string> wanted;
    if (data)
        wanted = data;
    return change(drivers, [section, entry, drivers, wanted](Change& c) {
        bool found = false, marked = false;
        auto range = c.copy->entriesOf(section).equal_range(entry);
        for (auto it = range.first; it != range.second; ++it) {
            if (c.removed[it->second])
                continue;
            found = true;
            if (wanted && c.copy->ini.valueOf(c.copy->ini.lines[it->second]) != *wanted)
                continue;
            c.removed[it->second] = marked = true;
        }
        if (marked)
            return ERROR_SUCCESS;
        if (found)
            return ERROR_INVALID_DATA;
        // A listing made from the sections loses a value only with its section.
        if (isListing(section, drivers) && derivedValue(c, drivers, entry.c_str(), wanted ? wanted->c_str() : nullptr))
            return ERROR_ACCESS_DENIED;
        return ERROR_FILE_NOT_FOUND;
    }, why);
}

}   // namespace

const RegistryKey HKEY_LOCAL_MACHINE = &machineRoot;

long regOpenKey(RegistryKey parent, const char* path, unsigned access, RegistryKey* result, std::string* why)
{
    if (!result)
        return ERROR_ACCESS_DENIED;
    *result = nullptr;
    if (!valid(parent))
        return ERROR_INVALID_HANDLE;
    OSRegistryKey key = *parent;
    if (long status = walk(key, components(path), why); status != ERROR_SUCCESS)
        return status;
    key.writable = (access & (KEY_WRITE & 0xFFFF)) != 0;
    RegistryKey opened = new OSRegistryKey(key);
    openKeys.insert(opened);
    *result = opened;
    return ERROR_SUCCESS;
}

long regCloseKey(RegistryKey key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    if (!openKeys.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

long regEnumValue(RegistryKey key, unsigned index, char* name, unsigned* nameSize, unsigned* type,
                  uint8_t* data, unsigned* dataSize)
{
    if (!valid(key))
        return ERROR_INVALID_HANDLE;
    if (!name || !nameSize)
        return ERROR_ACCESS_DENIED;
    const Values& all = values(*key);
    if (index >= all.size())
        return ERROR_NO_MORE_ITEMS;
    const auto& [valueName, valueData] = all[index];
    long status = ERROR_SUCCESS;
    if (valueName.size() + 1 > *nameSize) {
        status = ERROR_MORE_DATA;
    } else {
        memcpy(name, valueName.data(), valueName.size());
        name[valueName.size()] = '\0';
        *nameSize = static_cast<unsigned>(valueName.size());
    }
    if (type)
        *type = REG_SZ;
    if (dataSize) {
        unsigned needed = static_cast<unsigned>(valueData.size() + 1);
        if (data && needed > *dataSize)
            status = ERROR_MORE_DATA;
        else if (data) {
            memcpy(data, valueData.data(), valueData.size());
            data[valueData.size()] = 0;
        }
        *dataSize = needed;
    }
    return status;
}

long regDeleteKey(RegistryKey key, const char* subKey, std::string* why)
{
    return deleteSections(key, subKey, nullptr, nullptr, why);
}

long regDeleteKeyWhere(RegistryKey key, const char* subKey, const char* valueName, const char* data, std::string* why)
{
    if (!valueName || !data)
        return ERROR_INVALID_DATA;
    return deleteSections(key, subKey, valueName, data, why);
}

long regDeleteValue(RegistryKey key, const char* name, std::string* why)
{
    return deleteEntries(key, name, nullptr, why);
}

long regDeleteValueWhere(RegistryKey key, const char* name, const char* data, std::string* why)
{
    if (!data)
        return ERROR_INVALID_DATA;
    return deleteEntries(key, name, data, why);
}

void regBeginChanges()
{
    changeDepth++;
}

long regEndChanges(std::string* why, std::vector<std::string>* refused)
{
    if (changeDepth == 0 || --changeDepth > 0)
        return ERROR_SUCCESS;
    // Both files are let go, whichever failed; the first failure is told.
    std::vector<std::string> kept;
    std::string driversWhy, sourcesWhy;
    long drivers = finishChange(true, refused ? *refused : kept, &driversWhy);
    long sources = finishChange(false, refused ? *refused : kept, &sourcesWhy);
    if (why)
        *why = drivers != ERROR_SUCCESS ? driversWhy : sources != ERROR_SUCCESS ? sourcesWhy : "";
    return drivers != ERROR_SUCCESS ? drivers : sources;
}

void regSetWaitHandler(void (*handler)(const char* file))
{
    if (handler)
        setIniWaitingHook([handler](const std::string& path) { handler(path.c_str()); });
    else
        setIniWaitingHook(nullptr);
}
