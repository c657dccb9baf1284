// registry.cpp - the registry's keys and values on unixODBC's system files,
// read and written through unixODBC's installer library.
#include "regclean/platform/registry.h"

#include <odbcinst.h>
#include <strings.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct OSRegistryKey {
    // Depth 0: the machine root; 1 "Software"; 2 "Software\ODBC"; 3 a
    // file's key; 4 a section of the file.
    int depth = 0;
    bool drivers = false;      // which file, from depth 3 on
    std::string section;
    bool writable = false;
};

namespace {

OSRegistryKey machineRoot;
std::set<RegistryKey> openKeys;

const char* const DRIVER_LISTING = "ODBC Drivers";
const char* const SOURCE_LISTING = "ODBC Data Sources";

bool same(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

const char* fileOf(bool drivers)
{
    // Only the system data sources, never the user's.
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    return drivers ? "odbcinst.ini" : "odbc.ini";
}

const char* listingOf(bool drivers)
{
    return drivers ? DRIVER_LISTING : SOURCE_LISTING;
}

// The names unixODBC lists for a section (its entries) or for no section
// (the sections); the list is cut at the count it answers.
std::vector<std::string> names(const char* section, bool drivers)
{
    std::vector<char> buffer(4096);
    int n;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        n = SQLGetPrivateProfileString(section, nullptr, "", buffer.data(), static_cast<int>(buffer.size()), fileOf(drivers));
        if (n < static_cast<int>(buffer.size()) - 2 || buffer.size() >= (1u << 22))
            break;
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::string> out;
    for (int i = 0; i < n && i < static_cast<int>(buffer.size());) {
        size_t length = strnlen(buffer.data() + i, static_cast<size_t>(n - i));
        if (length > 0)
            out.emplace_back(buffer.data() + i, length);
        i += static_cast<int>(length) + 1;
    }
    return out;
}

std::string entry(const char* section, const char* key, bool drivers)
{
    char value[4096] = "";
    SQLGetPrivateProfileString(section, key, "", value, sizeof value, fileOf(drivers));
    return value;
}

bool hasSection(const std::string& section, bool drivers)
{
    for (const std::string& s : names(nullptr, drivers))
        if (same(s, section.c_str()))
            return true;
    return false;
}

bool isListing(const std::string& section, bool drivers)
{
    return same(section, listingOf(drivers));
}

// unixODBC leaves a file's listing section out of its list of sections, and
// answers an empty section as it answers a missing one: a listing section
// of the file is one that has entries.
bool explicitListing(const std::string& section, bool drivers)
{
    return isListing(section, drivers) && !names(section.c_str(), drivers).empty();
}

// A section of the file, as against a derived view.
bool isSection(const std::string& section, bool drivers)
{
    return isListing(section, drivers) ? explicitListing(section, drivers) : hasSection(section, drivers);
}

// The values of a section key, in file order.
std::vector<std::pair<std::string, std::string>> values(const OSRegistryKey& key)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (key.depth != 4)
        return out;
    bool derived = isListing(key.section, key.drivers) && !explicitListing(key.section, key.drivers);
    if (!derived) {
        for (const std::string& name : names(key.section.c_str(), key.drivers))
            out.emplace_back(name, entry(key.section.c_str(), name.c_str(), key.drivers));
        return out;
    }
    for (const std::string& s : names(nullptr, key.drivers)) {
        // unixODBC's own settings live in [ODBC]; neither it nor a listing is a driver or a source.
        if (same(s, "ODBC") || same(s, DRIVER_LISTING) || same(s, SOURCE_LISTING))
            continue;
        out.emplace_back(s, key.drivers ? std::string("Installed") : entry(s.c_str(), "Driver", false));
    }
    return out;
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
    std::string part;
    for (const char* p = path ? path : ""; ; p++) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            if (!*p)
                break;
        } else {
            part += *p;
        }
    }
    return parts;
}

// Walks one component down from a key; false when there is no such key.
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
        break;
    case 3:
        if (!isListing(name, key.drivers) && !hasSection(name, key.drivers))
            return false;
        key.section = name;
        break;
    default:
        return false;
    }
    key.depth++;
    return true;
}

}   // namespace

const RegistryKey HKEY_LOCAL_MACHINE = &machineRoot;

long regOpenKey(RegistryKey parent, const char* path, unsigned access, RegistryKey* result)
{
    if (!result)
        return ERROR_ACCESS_DENIED;
    *result = nullptr;
    if (!valid(parent))
        return ERROR_INVALID_HANDLE;
    OSRegistryKey key = *parent;
    for (const std::string& name : components(path))
        if (!descend(key, name))
            return ERROR_FILE_NOT_FOUND;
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
    auto all = values(*key);
    if (index >= all.size())
        return ERROR_NO_MORE_ITEMS;
    const auto& [valueName, valueData] = all[index];
    long status = ERROR_SUCCESS;
    if (valueName.size() + 1 > *nameSize) {
        status = ERROR_MORE_DATA;
    } else {
        memcpy(name, valueName.c_str(), valueName.size() + 1);
        *nameSize = static_cast<unsigned>(valueName.size());
    }
    if (type)
        *type = REG_SZ;
    if (dataSize) {
        unsigned needed = static_cast<unsigned>(valueData.size() + 1);
        if (data && needed > *dataSize)
            status = ERROR_MORE_DATA;
        else if (data)
            memcpy(data, valueData.c_str(), needed);
        *dataSize = needed;
    }
    return status;
}

long regDeleteKey(RegistryKey key, const char* subKey)
{
    if (long status = writable(key); status != ERROR_SUCCESS)
        return status;
    std::vector<std::string> path = components(subKey);
    if (path.empty())
        return ERROR_ACCESS_DENIED;
    OSRegistryKey target = *key;
    for (const std::string& name : path)
        if (!descend(target, name))
            return ERROR_FILE_NOT_FOUND;
    // Keys above the sections have keys under them; a derived view is no section.
    if (target.depth != 4 || !isSection(target.section, target.drivers))
        return ERROR_ACCESS_DENIED;
    if (!SQLWritePrivateProfileString(target.section.c_str(), nullptr, nullptr, fileOf(target.drivers)))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

long regDeleteValue(RegistryKey key, const char* name)
{
    if (long status = writable(key); status != ERROR_SUCCESS)
        return status;
    if (!name || key->depth != 4)
        return ERROR_FILE_NOT_FOUND;
    bool found = false;
    for (const auto& value : values(*key))
        found = found || same(value.first, name);
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    // A derived view's value is its section: it goes only with the key.
    if (!isSection(key->section, key->drivers))
        return ERROR_ACCESS_DENIED;
    if (!SQLWritePrivateProfileString(key->section.c_str(), name, nullptr, fileOf(key->drivers)))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}
