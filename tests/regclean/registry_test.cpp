// The registry on unixODBC's system files, in a temporary ODBCSYSINI folder
// seeded by unixODBC's own odbcinst or written as people write them:
// sections read as keys, entries as values, as unixODBC's library reads
// them; the two listing views derived or read from explicit sections; and
// deletions that take exactly the deleted lines out of the file, under the
// file's lock against other processes, or leave it byte for byte as it was.
#include <fcntl.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <strings.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include <string>
#include <utility>
#include <vector>

#include "odbcfolder.h"
#include "regclean/platform/odbcini.h"
#include "regclean/platform/registry.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text)
{
    OdbcFolder::write(path, text);
}

std::string read(const fs::path& path)
{
    return OdbcFolder::read(path);
}

using Values = std::vector<std::pair<std::string, std::string>>;

// The file and reason the registry told with the last failure a test asked
// it for.
std::string told;

class Registry : public ::testing::Test {
protected:
    fs::path drivers = OdbcFolder::folder / "odbcinst.ini";
    fs::path sources = OdbcFolder::folder / "odbc.ini";

    // The files as unixODBC's own tools write them: two drivers and three
    // data sources, one naming the driver in other letters; unixODBC's
    // [ODBC] settings beside the drivers.
    void SetUp() override
    {
        OdbcFolder::seed("[Zolvane! ODBC Driver]\nDescription=Zolvane driver\nDriver=/usr/lib/libzvodbc.so\n\n"
                         "[Other Driver]\nDriver=/usr/lib/libother.so\n",
                         "[ZvData]\nDriver=Zolvane! ODBC Driver\nDatabase=/data/zv\n\n[Plain]\nDriver=Other Driver\n\n"
                         "[ZvLower]\nDriver=zolvane! odbc driver\n");
        std::ofstream(drivers, std::ios::app) << "[ODBC]\nTrace=No\n";
    }
    void TearDown() override
    {
        chmod(sources.c_str(), 0644);
        chmod(drivers.c_str(), 0644);
    }

    static Values list(const char* path)
    {
        RegistryKey key;
        Values out;
        EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ, &key, &told), ERROR_SUCCESS) << path;
        for (unsigned i = 0;; i++) {
            char name[128];
            uint8_t data[128];
            unsigned nameSize = sizeof name, dataSize = sizeof data, type = 0;
            long status = regEnumValue(key, i, name, &nameSize, &type, data, &dataSize);
            if (status == ERROR_NO_MORE_ITEMS)
                break;
            EXPECT_EQ(status, ERROR_SUCCESS);
            EXPECT_EQ(type, static_cast<unsigned>(REG_SZ));
            EXPECT_EQ(nameSize, strlen(name));
            EXPECT_EQ(dataSize, strlen(reinterpret_cast<char*>(data)) + 1);
            out.emplace_back(name, reinterpret_cast<char*>(data));
        }
        regCloseKey(key);
        return out;
    }
    // Opens parent and deletes the key or the value called name under it.
    static long deleteUnder(const char* parent, const char* name, bool value, unsigned access = KEY_WRITE)
    {
        RegistryKey key;
        long status = regOpenKey(HKEY_LOCAL_MACHINE, parent, access, &key, &told);
        if (status != ERROR_SUCCESS)
            return status;
        status = value ? regDeleteValue(key, name, &told) : regDeleteKey(key, name, &told);
        regCloseKey(key);
        return status;
    }
    static long deleteKey(const char* parent, const char* name, unsigned access = KEY_WRITE)
    {
        return deleteUnder(parent, name, false, access);
    }
    static long deleteValue(const char* parent, const char* name)
    {
        return deleteUnder(parent, name, true);
    }
    static std::vector<std::string> folderFiles()
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(OdbcFolder::folder))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// odbc.ini as an administrator keeps it: comments, odd spacing, a
// connection string of 3,000 bytes in another driver's data source, a data
// source defined twice, a listing line without a section, "\r\n" lines.
const std::string LONG_VALUE(3000, 'c');
const std::string HAND_WRITTEN =
    "; System data sources\n"
    "# kept by hand\n"
    "\n"
    "[ODBC Data Sources]\n"
    "ZvData    = Zolvane! ODBC Driver\n"
    "Lonely=Zolvane! ODBC Driver\n"
    "Plain = Other Driver\n"
    "\n"
    "[ZvData]   \n"
    "; the sales ledger\n"
    "Driver   =   Zolvane! ODBC Driver\n"
    "Database=/data/zv ; not a comment\n"
    "\n"
    "[Plain]\r\n"
    "Driver=Other Driver\r\n"
    "Connection=" + LONG_VALUE + "\r\n"
    "\r\n"
    "[zvdata]\n"
    "Driver=Zolvane! ODBC Driver\n"
    "[Twice]\n"
    "Driver=Other Driver\n"
    "[Twice]\n"
    "Driver=Zolvane! ODBC Driver\n"
    "# the end\n";

TEST(IniFailures, EachOfTheToolsOwnFailuresHasItsOwnText)
{
    // The tool's own codes each say what they are; an errno is the system's
    // text; a negative code never reaches strerror.
    std::vector<std::string> texts;
    for (int code = INI_NOT_A_FILE; code >= INI_NAMELESS_SECTION; code--) {
        std::string text = iniFailureText(code, "x");
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find("Unknown"), std::string::npos) << code << ": " << text;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << code << ": " << text;
        texts.push_back(text);
    }
    EXPECT_EQ(iniFailureText(EROFS), "Read-only file system");
    EXPECT_EQ(iniFailureText(-99), "Unknown failure -99");
    EXPECT_EQ(iniFailureText(0), "");
}

TEST_F(Registry, SectionsAreKeysAndEntriesValues)
{
    EXPECT_EQ(list("Software\\ODBC\\ODBCINST.INI\\Zolvane! ODBC Driver"),
              (Values{{"Description", "Zolvane driver"}, {"Driver", "/usr/lib/libzvodbc.so"}, {"UsageCount", "1"}}));
    // Names compare without regard to case; a trailing backslash is no further key.
    EXPECT_EQ(list("software\\odbc\\odbc.ini\\zvdata\\"), (Values{{"Driver", "Zolvane! ODBC Driver"}, {"Database", "/data/zv"}}));
    // The keys above the sections hold no values.
    EXPECT_TRUE(list("Software\\ODBC\\ODBC.INI").empty());
    RegistryKey key;
    const char* missing[] = {"Software\\ODBC\\ODBC.INI\\NoSuchSource", "Software\\Other", "Software\\ODBC\\SYSTEM.INI",
                             "Software\\ODBC\\ODBC.INI\\ZvData\\Deeper"};
    for (const char* path : missing) {
        EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ, &key, &told), ERROR_FILE_NOT_FOUND) << path;
        EXPECT_EQ(key, nullptr);
    }
    // Opening relative to an open key.
    RegistryKey odbc, source;
    ASSERT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC", KEY_READ, &odbc), ERROR_SUCCESS);
    ASSERT_EQ(regOpenKey(odbc, "ODBC.INI\\Plain", KEY_READ, &source), ERROR_SUCCESS);
    char name[32];
    unsigned nameSize = sizeof name;
    EXPECT_EQ(regEnumValue(source, 0, name, &nameSize, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Driver");
    EXPECT_EQ(regCloseKey(source), ERROR_SUCCESS);
    EXPECT_EQ(regCloseKey(source), ERROR_INVALID_HANDLE);
    EXPECT_EQ(regEnumValue(source, 0, name, &nameSize, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    regCloseKey(odbc);
}

TEST_F(Registry, ListingViewsAreDerivedFromTheSections)
{
    // Every driver section (not unixODBC's own [ODBC]) is a value "Installed".
    EXPECT_EQ(list("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers"),
              (Values{{"Zolvane! ODBC Driver", "Installed"}, {"Other Driver", "Installed"}}));
    // Every data source is a value whose data is its driver.
    EXPECT_EQ(list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
              (Values{{"ZvData", "Zolvane! ODBC Driver"}, {"Plain", "Other Driver"}, {"ZvLower", "zolvane! odbc driver"}}));
}

TEST_F(Registry, NamesAndDataLongerThanTheBufferAreTold)
{
    RegistryKey key;
    ASSERT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key, &told), ERROR_SUCCESS);
    char name[7];
    uint8_t data[64];
    unsigned nameSize = 6, dataSize = sizeof data;
    EXPECT_EQ(regEnumValue(key, 0, name, &nameSize, nullptr, data, &dataSize), ERROR_MORE_DATA);   // "ZvData" needs 7
    nameSize = 7;
    EXPECT_EQ(regEnumValue(key, 0, name, &nameSize, nullptr, data, &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(nameSize, 6u);
    char big[64];
    nameSize = sizeof big;
    dataSize = 20;   // "Zolvane! ODBC Driver" needs 21
    EXPECT_EQ(regEnumValue(key, 0, big, &nameSize, nullptr, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 21u);
    nameSize = sizeof big;
    dataSize = sizeof data;
    EXPECT_EQ(regEnumValue(key, 3, big, &nameSize, nullptr, data, &dataSize), ERROR_NO_MORE_ITEMS);
    regCloseKey(key);
}

TEST_F(Registry, DeletingAKeyAndAValueLeavesTheRestAsItWas)
{
    std::string driversBefore = read(drivers), sourcesBefore = read(sources);
    // As the tool deletes a data source: its key, then its listing value,
    // which went with the section.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI\\", "ZvData"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "ZvData"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
              (Values{{"Plain", "Other Driver"}, {"ZvLower", "zolvane! odbc driver"}}));
    EXPECT_EQ(read(sources), OdbcFolder::minusLines(sourcesBefore, {"[ZvData]", "Driver=Zolvane! ODBC Driver", "Database=/data/zv"}));
    EXPECT_EQ(read(drivers), driversBefore);
    // A value of a section.
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBCINST.INI\\Zolvane! ODBC Driver", "Description"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBCINST.INI\\Zolvane! ODBC Driver", "Description"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(drivers), OdbcFolder::minusLines(driversBefore, {"Description=Zolvane driver"}));
    // The driver key.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBCINST.INI", "Zolvane! ODBC Driver"), ERROR_SUCCESS);
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBCINST.INI", "Zolvane! ODBC Driver"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(drivers), OdbcFolder::minusLines(driversBefore, {"[Zolvane! ODBC Driver]", "Description=Zolvane driver",
                                                                    "Driver=/usr/lib/libzvodbc.so", "UsageCount=1"}));
    EXPECT_EQ(list("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers"), (Values{{"Other Driver", "Installed"}}));
}

TEST_F(Registry, RefusedDeletionsChangeNothing)
{
    std::string driversBefore = read(drivers), sourcesBefore = read(sources);
    // Opened for reading only.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain", KEY_READ), ERROR_ACCESS_DENIED);
    // A key with keys under it.
    EXPECT_EQ(deleteKey("Software\\ODBC", "ODBC.INI"), ERROR_ACCESS_DENIED);
    // A derived view is no section, and its values go only with their sections.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBCINST.INI", "ODBC Drivers"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers", "Other Driver"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "NoSuchSource"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBC.INI\\Plain", "NoSuchEntry"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(drivers), driversBefore);
    EXPECT_EQ(read(sources), sourcesBefore);
}

TEST_F(Registry, ExplicitListingSectionsAreReadAndChanged)
{
    // Files in the Windows and iODBC style, with listing sections of their own.
    write(drivers, "[ODBC Drivers]\nZolvane! ODBC Driver=Installed\nOther Driver=Installed\n\n"
                   "[Zolvane! ODBC Driver]\nDriver=/usr/lib/libzvodbc.so\n\n[Other Driver]\nDriver=/usr/lib/libother.so\n");
    write(sources, "[ODBC Data Sources]\nZvData=Zolvane! ODBC Driver\nStale=Zolvane! ODBC Driver\nPlain=Other Driver\n\n"
                   "[ZvData]\nDriver=Zolvane! ODBC Driver\n\n[Plain]\nDriver=Other Driver\n");
    EXPECT_EQ(list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
              (Values{{"ZvData", "Zolvane! ODBC Driver"}, {"Stale", "Zolvane! ODBC Driver"}, {"Plain", "Other Driver"}}));
    // A listed value without a section of its own goes by its line.
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "Stale"), ERROR_SUCCESS);
    // The tool's order: the key, then the listed value.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "ZvData"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "ZvData"), ERROR_SUCCESS);
    EXPECT_EQ(read(sources), "[ODBC Data Sources]\nPlain=Other Driver\n\n\n[Plain]\nDriver=Other Driver\n");
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBCINST.INI", "Zolvane! ODBC Driver"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers", "Zolvane! ODBC Driver"), ERROR_SUCCESS);
    EXPECT_EQ(read(drivers), "[ODBC Drivers]\nOther Driver=Installed\n\n\n[Other Driver]\nDriver=/usr/lib/libother.so\n");
}

TEST_F(Registry, ChangesByUnixOdbcsOwnToolsAreSeen)
{
    EXPECT_EQ(list("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers").size(), 2u);
    // Another process removes a driver and a data source.
    ASSERT_EQ(system("odbcinst -u -d -n 'Other Driver' >/dev/null && odbcinst -u -s -l -n Plain >/dev/null"), 0);
    EXPECT_EQ(list("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers"), (Values{{"Zolvane! ODBC Driver", "Installed"}}));
    EXPECT_EQ(list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
              (Values{{"ZvData", "Zolvane! ODBC Driver"}, {"ZvLower", "zolvane! odbc driver"}}));
    RegistryKey key;
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\Plain", KEY_READ, &key, &told), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, FilesAreReadAsUnixOdbcsLibraryReadsThem)
{
    // Every section name and every entry unixODBC answers, for values it
    // reads whole (below 1,000 bytes), against the lines the registry reads.
    fs::path path = OdbcFolder::folder / "faithful.ini";
    std::string text = HAND_WRITTEN;
    text.replace(text.find(LONG_VALUE), LONG_VALUE.size(), "short");
    text += "[NoClose\nDriver=nc\n[a]b]\n Key Only \nDriver = a = b\n";
    // A NUL byte ends what unixODBC reads of its line.
    text += "[Nul]\nDriver=before" + std::string(1, '\0') + "after\nDatabase=/data/nul\n";
    write(path, text);
    // A file named by its path is read as odbcinst.ini is.
    IniFile ini = IniFile::parse(read(path), IniRules::DRIVERS);
    auto library = [&](const char* section, const char* key) {
        std::vector<char> buffer(8192);
        int n = SQLGetPrivateProfileString(section, key, "<none>", buffer.data(), static_cast<int>(buffer.size()),
                                           path.c_str());
        std::string out(buffer.data(), static_cast<size_t>(std::max(n, 0)));
        std::replace(out.begin(), out.end(), '\0', '|');
        return out;
    };
    // unixODBC leaves the listing section out of its list of sections.
    std::string names;
    for (const IniSection& s : ini.sections)
        names += s.name == "ODBC Data Sources" ? "" : s.name + "|";
    EXPECT_EQ(library(nullptr, nullptr), names);
    EXPECT_EQ(names, "ZvData|Plain|zvdata|Twice|Twice|NoClose|a|Nul|");
    for (const IniSection& s : ini.sections) {
        // A name that repeats answers its first definition.
        const IniSection& first = *std::find_if(ini.sections.begin(), ini.sections.end(), [&](const IniSection& t) {
            return strcasecmp(t.name.c_str(), s.name.c_str()) == 0;
        });
        std::string keys;
        for (size_t i = first.header + 1; i < first.end; i++) {
            std::string name(ini.nameOf(ini.lines[i]));
            if (ini.lines[i].kind == IniLine::ENTRY && !name.empty()) {
                keys += name + "|";
                EXPECT_EQ(library(s.name.c_str(), name.c_str()), *ini.value(first, name.c_str())) << s.name << "." << name;
            }
        }
        EXPECT_EQ(library(s.name.c_str(), nullptr), keys) << s.name;
    }
    EXPECT_EQ(*ini.value(ini.sections[1], "database"), "/data/zv ; not a comment");
    EXPECT_EQ(*ini.value(ini.sections[7], "Driver"), "a = b");
    EXPECT_EQ(*ini.value(ini.sections[8], "Driver"), "before");
    fs::remove(path);
}

TEST_F(Registry, DeletionsTakeOutExactlyTheirLines)
{
    write(sources, HAND_WRITTEN);
    // Both definitions of Twice are listed with the first one's driver, as
    // the driver manager lists them.
    EXPECT_EQ(list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
              (Values{{"ZvData", "Zolvane! ODBC Driver"}, {"Lonely", "Zolvane! ODBC Driver"}, {"Plain", "Other Driver"},
                      {"zvdata", "Zolvane! ODBC Driver"}, {"Twice", "Other Driver"}, {"Twice", "Other Driver"}}));
    // The long value is read whole.
    RegistryKey key;
    ASSERT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\Plain", KEY_READ, &key, &told), ERROR_SUCCESS);
    std::vector<uint8_t> data(4000);
    char name[32];
    unsigned nameSize = sizeof name, dataSize = static_cast<unsigned>(data.size());
    EXPECT_EQ(regEnumValue(key, 1, name, &nameSize, nullptr, data.data(), &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(reinterpret_cast<char*>(data.data()), LONG_VALUE);
    regCloseKey(key);

    // Both definitions of ZvData (names compare without regard to case),
    // their comments and blank lines kept; then its listing line.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "ZvData"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "ZvData"), ERROR_SUCCESS);
    std::string expected = OdbcFolder::minusLines(HAND_WRITTEN, {"ZvData    = Zolvane! ODBC Driver", "[ZvData]   ",
        "Driver   =   Zolvane! ODBC Driver", "Database=/data/zv ; not a comment", "[zvdata]", "Driver=Zolvane! ODBC Driver"});
    EXPECT_EQ(read(sources), expected);
    // Only the definition whose Driver is still the one asked for.
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI", KEY_WRITE, &key, &told), ERROR_SUCCESS);
    EXPECT_EQ(regDeleteKeyWhere(key, "Plain", "Driver", "Zolvane! ODBC Driver"), ERROR_INVALID_DATA);
    EXPECT_EQ(regDeleteKeyWhere(key, "Twice", "Driver", "Zolvane! ODBC Driver"), ERROR_SUCCESS);
    EXPECT_EQ(regDeleteKeyWhere(key, "Lonely", "Driver", "Zolvane! ODBC Driver"), ERROR_FILE_NOT_FOUND);
    regCloseKey(key);
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_WRITE, &key, &told), ERROR_SUCCESS);
    EXPECT_EQ(regDeleteValueWhere(key, "Plain", "Zolvane! ODBC Driver"), ERROR_INVALID_DATA);
    EXPECT_EQ(regDeleteValueWhere(key, "Lonely", "Zolvane! ODBC Driver"), ERROR_SUCCESS);
    regCloseKey(key);
    expected = OdbcFolder::minusLines(expected, {"Lonely=Zolvane! ODBC Driver"});
    // The second Twice, whose lines alone name the driver.
    expected.erase(expected.find("[Twice]\nDriver=Zolvane! ODBC Driver\n"), 36);
    EXPECT_EQ(read(sources), expected);
    EXPECT_EQ(list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
              (Values{{"Plain", "Other Driver"}, {"Twice", "Other Driver"}}));
}

TEST_F(Registry, ChangesTogetherAreWrittenOnceOrNotAtAll)
{
    write(sources, HAND_WRITTEN);
    struct stat before, during;
    ASSERT_EQ(stat(sources.c_str(), &before), 0);
    // Each deletion sees the ones before it; the file changes at the end.
    // (Until then every other open of the file waits, this process's too:
    // the file is only looked at.)
    regBeginChanges();
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Twice"), ERROR_SUCCESS);
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Twice"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "Lonely"), ERROR_SUCCESS);
    ASSERT_EQ(stat(sources.c_str(), &during), 0);
    EXPECT_EQ(during.st_size, before.st_size);
    EXPECT_EQ(during.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(during.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(regEndChanges(&told), ERROR_SUCCESS);
    EXPECT_EQ(read(sources), OdbcFolder::minusLines(HAND_WRITTEN, {"Lonely=Zolvane! ODBC Driver", "[Twice]",
        "Driver=Other Driver", "[Twice]", "Driver=Zolvane! ODBC Driver"}));
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"drivers.tmpl", "odbc.ini", "odbcinst.ini", "sources.tmpl"}));
}

TEST_F(Registry, AFileThatCannotBeChangedIsLeftAsItWasWithTheReason)
{
    write(sources, HAND_WRITTEN);
    std::string driversBefore = read(drivers);
    std::vector<std::string> files = folderFiles();
    // Read-only: refused for every user, the super-user too.
    ASSERT_EQ(chmod(sources.c_str(), 0444), 0);
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "ZvData"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(told, sources.string() + ": Permission denied");
    EXPECT_EQ(read(sources), HAND_WRITTEN);
    // Together with a change of the other file: that one is written.
    regBeginChanges();
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBCINST.INI", "Other Driver"), ERROR_SUCCESS);
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_SUCCESS);
    EXPECT_EQ(regEndChanges(&told), ERROR_ACCESS_DENIED);
    EXPECT_EQ(told, sources.string() + ": Permission denied");
    EXPECT_EQ(read(sources), HAND_WRITTEN);
    EXPECT_EQ(read(drivers), OdbcFolder::minusLines(driversBefore, {"[Other Driver]", "Driver=/usr/lib/libother.so", "UsageCount=1"}));
    EXPECT_EQ(folderFiles(), files);
    // Unreadable: its keys do not open, and the reason is told.
    ASSERT_EQ(chmod(sources.c_str(), 0644), 0);
    fs::remove(sources);
    fs::create_directory(sources);
    RegistryKey key;
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key, &told), ERROR_READ_FAULT);
    EXPECT_EQ(told, sources.string() + ": Is a directory");
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_READ_FAULT);
    fs::remove(sources);
    // A missing file has no keys, and is not made.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(sources));
}

TEST_F(Registry, TheNewFileKeepsTheOwnerTheModeAndTheLink)
{
    fs::path real = OdbcFolder::folder / "real-odbc.ini";
    write(real, HAND_WRITTEN);
    fs::remove(sources);
    fs::create_symlink(real.filename(), sources);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // Another owner, where the test may give one.
    bool owned = chown(real.c_str(), 4321, 4322) == 0;
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_symlink(sources));
    struct stat info;
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (owned) {
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
    }
    EXPECT_EQ(read(real), OdbcFolder::minusLines(HAND_WRITTEN, {"[Plain]\r", "Driver=Other Driver\r", "Connection=" + LONG_VALUE + "\r"}));
    fs::remove(sources);
    fs::remove(real);
}

// What a shell command prints.
std::string output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Waits for a forked child and answers its exit code (-1 unless it exited).
int exitCode(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs deletion in a child process as the user nobody (65534); answers
// its status and the failure text it left.
std::pair<long, std::string> asNobody(const std::function<long()>& deletion)
{
    int reply[2];
    if (pipe(reply) != 0)
        return {-1, "no pipe"};
    pid_t child = fork();
    if (child == 0) {
        close(reply[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        long status = deletion();
        std::string text = told;
        bool sent = ::write(reply[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(sent ? static_cast<int>(status) : 101);
    }
    close(reply[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(reply[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(reply[0]);
    return {exitCode(child), text};
}

TEST_F(Registry, AReadOnlyFileSystemAndAnImmutableFileAreToldByTheSystemsReason)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a read-only mount and an immutable file need the super-user";
    write(sources, HAND_WRITTEN);
    // An immutable file: refused with the system's reason, for root too.
    if (system(("chattr +i '" + sources.string() + "' 2>/dev/null").c_str()) == 0) {
        EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "ZvData"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(told, sources.string() + ": Operation not permitted");
        EXPECT_EQ(system(("chattr -i '" + sources.string() + "'").c_str()), 0);
        EXPECT_EQ(read(sources), HAND_WRITTEN);
    } else {
        ADD_FAILURE() << "this file system takes no immutable flag";
    }
    // The folder mounted read-only, in a mount namespace of a child's own.
    int reply[2];
    ASSERT_EQ(pipe(reply), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(reply[0]);
        const char* folder = OdbcFolder::folder.c_str();
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount(folder, folder, nullptr, MS_BIND, nullptr) != 0
            || mount(nullptr, folder, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(100);
        long status = deleteKey("Software\\ODBC\\ODBC.INI", "ZvData");
        std::string text = told;
        bool sent = ::write(reply[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(sent ? static_cast<int>(status) : 101);
    }
    close(reply[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(reply[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(reply[0]);
    EXPECT_EQ(exitCode(child), ERROR_ACCESS_DENIED);
    EXPECT_EQ(text, sources.string() + ": Read-only file system");
    EXPECT_EQ(read(sources), HAND_WRITTEN);
}

TEST_F(Registry, AnotherProgramsSlowRewriteIsWaitedForAndKept)
{
    // Another program without a lock rewrites odbc.ini in place, as
    // unixODBC's odbcinst does, in 4 KB pieces, pausing longer between them
    // than the file must stay still; a deletion starts after its first piece.
    write(sources, HAND_WRITTEN);
    std::string rewritten;
    for (int i = 0; i < 800; i++)
        rewritten += "[Source" + std::to_string(i) + "]\nDriver=" + (i % 2 ? "Other Driver" : "Zolvane! ODBC Driver")
                     + "\nDatabase=/data/" + std::to_string(i) + "\n\n";
    ASSERT_GT(rewritten.size(), 8 * 4096u);
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int fd = open(sources.c_str(), O_WRONLY | O_TRUNC);
        for (size_t at = 0; fd >= 0 && at < rewritten.size(); at += 4096) {
            size_t piece = std::min<size_t>(4096, rewritten.size() - at);
            if (::write(fd, rewritten.data() + at, piece) != static_cast<ssize_t>(piece))
                _exit(1);
            if (at == 0 && ::write(started[1], "x", 1) != 1)
                _exit(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        _exit(fd >= 0 && close(fd) == 0 ? 0 : 1);
    }
    close(started[1]);
    char byte;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    close(started[0]);
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Source2"), ERROR_SUCCESS);
    EXPECT_EQ(exitCode(writer), 0);
    EXPECT_EQ(read(sources), OdbcFolder::minusLines(rewritten, {"[Source2]", "Driver=Zolvane! ODBC Driver", "Database=/data/2"}));
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"drivers.tmpl", "odbc.ini", "odbcinst.ini", "sources.tmpl"}));
}

TEST_F(Registry, TheFileKeepsItsAclAttributesAndHardLinks)
{
    write(sources, HAND_WRITTEN);
    ASSERT_EQ(chmod(sources.c_str(), 0640), 0);
    ASSERT_EQ(system(("setfacl -m u:nobody:rw '" + sources.string() + "'").c_str()), 0);
    ASSERT_EQ(setxattr(sources.c_str(), "user.zv.note", "kept", 4, 0), 0);
    std::string acl = output("getfacl -n --absolute-names '" + sources.string() + "'");
    ASSERT_NE(acl.find("user:65534:rw-"), std::string::npos) << acl;
    auto note = [&](const fs::path& path) {
        char value[16] = {};
        return getxattr(path.c_str(), "user.zv.note", value, sizeof value - 1) < 0 ? std::string() : std::string(value);
    };
    struct stat before, after;
    ASSERT_EQ(stat(sources.c_str(), &before), 0);

    // One link: the new file renamed over it has the ACL, the attribute and the mode.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_SUCCESS);
    std::string expected = OdbcFolder::minusLines(HAND_WRITTEN, {"[Plain]\r", "Driver=Other Driver\r", "Connection=" + LONG_VALUE + "\r"});
    EXPECT_EQ(read(sources), expected);
    EXPECT_EQ(output("getfacl -n --absolute-names '" + sources.string() + "'"), acl);
    EXPECT_EQ(note(sources), "kept");
    ASSERT_EQ(stat(sources.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);

    // Two links: both names still name one file, which holds the change.
    fs::path other = OdbcFolder::folder / "odbc.ini.link";
    fs::create_hard_link(sources, other);
    ASSERT_EQ(stat(sources.c_str(), &before), 0);
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "ZvData"), ERROR_SUCCESS);
    expected = OdbcFolder::minusLines(expected, {"[ZvData]   ", "Driver   =   Zolvane! ODBC Driver",
        "Database=/data/zv ; not a comment", "[zvdata]", "Driver=Zolvane! ODBC Driver"});
    EXPECT_EQ(read(sources), expected);
    EXPECT_EQ(read(other), expected);
    ASSERT_EQ(stat(sources.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(output("getfacl -n --absolute-names '" + sources.string() + "'"), acl);
    EXPECT_EQ(note(sources), "kept");
    fs::remove(other);
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"drivers.tmpl", "odbc.ini", "odbcinst.ini", "sources.tmpl"}));
}

TEST_F(Registry, WithoutTheWriteLeaseAFileANewOneCannotReplaceIsLeftAsItWas)
{
    // A file the user may write but gets no write lease on is never written
    // in place (another program that takes no lock could be writing it):
    // where a new file cannot take its place, the change is refused, and
    // the message says why and what to do.
    const std::string notOwner = "The file is root's, and only its owner or root can change it while another program"
                                 " may be writing it; run zvregclean as root";
    struct Row {
        const char* what;
        bool nobody;            // the change is made as nobody, else as this process's user
        uid_t owner;
        mode_t folderMode;
        bool linkedAndRead;     // the file has a second link and a reader keeps it open
        long status;
        std::string told;       // the failure text after the file's path and ": "
    };
    const Row rows[] = {
        {"root's file every user may write, in a folder that takes no new file", true, 0, 0755, false,
         ERROR_ACCESS_DENIED, notOwner},
        {"root's file every user may write, in a folder every user may write", true, 0, 0777, false,
         ERROR_ACCESS_DENIED, notOwner},
        {"another user's file every user may write", true, 4321, 0777, false, ERROR_ACCESS_DENIED,
         "The file is user 4321's, and only its owner or root can change it while another program may be writing"
         " it; run zvregclean as user 4321 or as root"},
        {"a file of two links that another program reads", false, geteuid(), 0700, true, ERROR_LOCK_VIOLATION,
         "Another program kept the file open (test_regclean, process "},
    };
    fs::path link = OdbcFolder::folder / "odbc.ini.link";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.nobody && geteuid() != 0) {
            std::printf("[  SKIPPED ] %s: changing another user's file needs the super-user\n", row.what);
            continue;
        }
        write(sources, HAND_WRITTEN);
        if (row.owner != geteuid()) {
            ASSERT_EQ(chown(sources.c_str(), row.owner, 0), 0);
        }
        ASSERT_EQ(chmod(sources.c_str(), 0666), 0);
        ASSERT_EQ(chmod(OdbcFolder::folder.c_str(), row.folderMode), 0);
        std::vector<std::string> files = folderFiles();
        pid_t reader = -1;
        int stop[2] = {-1, -1};
        if (row.linkedAndRead) {
            fs::create_hard_link(sources, link);
            files = folderFiles();
            int opened[2];
            ASSERT_EQ(pipe(opened), 0);
            ASSERT_EQ(pipe(stop), 0);
            reader = fork();
            ASSERT_GE(reader, 0);
            if (reader == 0) {
                close(stop[1]);
                int fd = open(sources.c_str(), O_RDONLY);
                char byte;
                if (fd < 0 || ::write(opened[1], "x", 1) != 1 || ::read(stop[0], &byte, 1) < 0)
                    _exit(1);
                _exit(0);
            }
            close(opened[1]);
            close(stop[0]);
            char byte;
            ASSERT_EQ(::read(opened[0], &byte, 1), 1);
            close(opened[0]);
        }
        auto deletion = [] { return deleteKey("Software\\ODBC\\ODBC.INI", "Plain"); };
        std::pair<long, std::string> result;
        if (row.nobody) {
            result = asNobody(deletion);
        } else {
            result.first = deletion();
            result.second = told;
        }
        if (reader > 0) {
            close(stop[1]);
            EXPECT_EQ(exitCode(reader), 0);
        }
        chmod(OdbcFolder::folder.c_str(), 0700);
        EXPECT_EQ(result.first, row.status);
        EXPECT_EQ(result.second.substr(0, sources.string().size() + 2 + row.told.size()), sources.string() + ": " + row.told);
        EXPECT_EQ(read(sources), HAND_WRITTEN);
        EXPECT_EQ(folderFiles(), files);
        fs::remove(link);
        ASSERT_EQ(chown(sources.c_str(), geteuid(), getegid()), 0);
    }
}

TEST_F(Registry, AnotherUsersFileBesideAnOdbcinstLoopLosesNothing)
{
    // As nobody on root's odbc.ini, which every user may write, in a folder
    // every user may write, beside odbcinst adding data sources one after
    // another: each Remove is refused and nothing is written, so every
    // other data source and every addition is kept whole, and no line is
    // a mixture of two writings.
    if (geteuid() != 0)
        GTEST_SKIP() << "changing another user's file needs the super-user";
    std::string before;
    const int sourceCount = 30, additions = 40;
    for (int i = 0; i < sourceCount; i++)
        before += "[Gone" + std::to_string(i) + "]\nDriver=Zolvane! ODBC Driver\n\n[Kept" + std::to_string(i)
            + "]\nDriver=Other Driver\nDatabase=/data/" + std::to_string(i) + "\n\n";
    write(sources, before);
    ASSERT_EQ(chown(sources.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(sources.c_str(), 0666), 0);
    ASSERT_EQ(chmod(OdbcFolder::folder.c_str(), 0777), 0);
    pid_t adder = fork();
    ASSERT_GE(adder, 0);
    if (adder == 0) {
        for (int i = 0; i < additions; i++) {
            fs::path tmpl = OdbcFolder::folder / ("added" + std::to_string(i) + ".tmpl");
            write(tmpl, "[Added" + std::to_string(i) + "]\nDriver=Other Driver\n");
            std::string command = "odbcinst -i -s -l -f '" + tmpl.string() + "' >/dev/null";
            if (system(command.c_str()) != 0)
                _exit(1);
            fs::remove(tmpl);
        }
        _exit(0);
    }
    auto removes = [&] {
        for (int i = 0; i < sourceCount; i++) {
            long status = deleteKey("Software\\ODBC\\ODBC.INI", ("Gone" + std::to_string(i)).c_str());
            if (status != ERROR_ACCESS_DENIED)
                return status;
        }
        return static_cast<long>(ERROR_ACCESS_DENIED);
    };
    std::pair<long, std::string> result = asNobody(removes);
    EXPECT_EQ(exitCode(adder), 0);
    chmod(OdbcFolder::folder.c_str(), 0700);
    EXPECT_EQ(result.first, ERROR_ACCESS_DENIED);
    EXPECT_NE(result.second.find("run zvregclean as root"), std::string::npos) << result.second;
    std::string after = read(sources);
    const std::regex wellFormed(R"(|\[(Gone|Kept|Added)[0-9]+\]|Driver=(Other Driver|Zolvane! ODBC Driver)|Database=/data/[0-9]+)");
    std::istringstream lines(after);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, wellFormed)) << "a malformed line: \"" << line << "\"";
    for (int i = 0; i < additions; i++)
        EXPECT_NE(after.find("[Added" + std::to_string(i) + "]\nDriver=Other Driver\n"), std::string::npos)
            << "Added" << i << " was lost";
    for (int i = 0; i < sourceCount; i++) {
        EXPECT_NE(after.find("[Gone" + std::to_string(i) + "]\nDriver=Zolvane! ODBC Driver\n"), std::string::npos) << i;
        std::string kept = "[Kept" + std::to_string(i) + "]\nDriver=Other Driver\nDatabase=/data/" + std::to_string(i) + "\n";
        EXPECT_NE(after.find(kept), std::string::npos) << "Kept" << i << " lost a line";
    }
}

// Whether some process waits to open a file whose lease it broke.
bool aLeaseIsBreaking()
{
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("LEASE") != std::string::npos && line.find("BREAK") != std::string::npos)
            return true;
    return false;
}

TEST_F(Registry, AWriterThatMeetsTheLeaseFindsItsWriteInTheFile)
{
    // Another program reads odbc.ini and writes it anew with a data source
    // added, as odbcinst -i does, and its open for writing comes while a
    // change holds the file as read: the open waits for the lease, and what
    // it writes then is in the file, with the change made on it.
    write(sources, HAND_WRITTEN);
    const std::string added = "[Added]\nDriver=Other Driver\n";
    int hasRead[2], go[2];
    ASSERT_EQ(pipe(hasRead), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        std::string text = read(sources) + added;
        char byte;
        if (::write(hasRead[1], "x", 1) != 1 || ::read(go[0], &byte, 1) != 1)
            _exit(1);
        int fd = open(sources.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written && close(fd) == 0 ? 0 : 1);
    }
    close(hasRead[1]);
    close(go[0]);
    char byte;
    ASSERT_EQ(::read(hasRead[0], &byte, 1), 1);
    close(hasRead[0]);
    regBeginChanges();
    ASSERT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_SUCCESS);
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    close(go[1]);
    bool met = false;
    for (int i = 0; i < 500 && !(met = aLeaseIsBreaking()); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(met) << "the writer's open did not wait for the lease";
    EXPECT_EQ(regEndChanges(&told), ERROR_SUCCESS);
    EXPECT_EQ(exitCode(writer), 0);
    EXPECT_EQ(read(sources), OdbcFolder::minusLines(HAND_WRITTEN + added, {"[Plain]\r", "Driver=Other Driver\r",
        "Connection=" + LONG_VALUE + "\r"}));
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"drivers.tmpl", "odbc.ini", "odbcinst.ini", "sources.tmpl"}));
}

TEST_F(Registry, WritersHeldLongBetweenFindingTheFileAndOpeningItFindTheirWritesInIt)
{
    // Programs that found odbc.ini while a change held it, each held a
    // different while before its open for writing (as an open held between
    // its finding of the file and its meeting the lease), then appending a
    // data source: every addition is in the file, and the change too.
    write(sources, HAND_WRITTEN);
    const std::vector<int> delays = {0, 1, 5, 20, 50, 200, 500};
    regBeginChanges();
    ASSERT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_SUCCESS);
    int found[2];
    ASSERT_EQ(pipe(found), 0);
    std::vector<pid_t> writers;
    std::vector<std::string> additions;
    for (size_t k = 0; k < delays.size(); k++) {
        additions.push_back("[Added" + std::to_string(k) + "]\nDriver=Other Driver\n");
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // Another program holds none of this process's descriptors.
            for (int fd = 3; fd < 1024; fd++)
                if (fd != found[1])
                    close(fd);
            int file = open(sources.c_str(), O_PATH);
            if (file < 0 || ::write(found[1], "x", 1) != 1)
                _exit(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(delays[k]));
            int fd = open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_WRONLY | O_APPEND);
            bool written = fd >= 0 && ::write(fd, additions[k].data(), additions[k].size()) == static_cast<ssize_t>(additions[k].size());
            _exit(written && close(fd) == 0 ? 0 : 1);
        }
        writers.push_back(writer);
    }
    close(found[1]);
    for (size_t k = 0; k < delays.size(); k++) {
        char byte;
        ASSERT_EQ(::read(found[0], &byte, 1), 1);
    }
    close(found[0]);
    EXPECT_EQ(regEndChanges(&told), ERROR_SUCCESS);
    for (pid_t writer : writers)
        EXPECT_EQ(exitCode(writer), 0);
    std::string text = read(sources);
    std::string changed = OdbcFolder::minusLines(HAND_WRITTEN, {"[Plain]\r", "Driver=Other Driver\r", "Connection=" + LONG_VALUE + "\r"});
    EXPECT_EQ(text.substr(0, changed.size()), changed);
    size_t added = 0;
    for (size_t k = 0; k < delays.size(); k++) {
        EXPECT_NE(text.find(additions[k], changed.size()), std::string::npos)
            << "the addition of the writer held " << delays[k] << " ms was lost";
        added += additions[k].size();
    }
    EXPECT_EQ(text.size(), changed.size() + added) << text.substr(std::min(text.size(), changed.size()));
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"drivers.tmpl", "odbc.ini", "odbcinst.ini", "sources.tmpl"}));
}

TEST_F(Registry, AnOdbcinstLoopBesideDeletionsLosesNoAddition)
{
    // odbcinst adds data sources one after another while this process
    // deletes others from the same file: every addition stays, and every
    // other data source keeps its lines.
    std::string before;
    for (int i = 0; i < 30; i++)
        before += "[Gone" + std::to_string(i) + "]\nDriver=Zolvane! ODBC Driver\n\n[Kept" + std::to_string(i)
            + "]\nDriver=Other Driver\nDatabase=/data/" + std::to_string(i) + "\n\n";
    write(sources, before);
    const int additions = 40;
    pid_t adder = fork();
    ASSERT_GE(adder, 0);
    if (adder == 0) {
        for (int i = 0; i < additions; i++) {
            fs::path tmpl = OdbcFolder::folder / ("added" + std::to_string(i) + ".tmpl");
            write(tmpl, "[Added" + std::to_string(i) + "]\nDriver=Other Driver\n");
            std::string command = "odbcinst -i -s -l -f '" + tmpl.string() + "' >/dev/null";
            if (system(command.c_str()) != 0)
                _exit(1);
            fs::remove(tmpl);
        }
        _exit(0);
    }
    for (int i = 0; i < 30; i++) {
        long status = deleteKey("Software\\ODBC\\ODBC.INI", ("Gone" + std::to_string(i)).c_str());
        EXPECT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
    }
    EXPECT_EQ(exitCode(adder), 0);
    IniFile after = IniFile::parse(read(sources), IniRules::DATA_SOURCES);
    auto has = [&](const std::string& name) {
        return std::any_of(after.sections.begin(), after.sections.end(),
                           [&](const IniSection& s) { return s.name == name; });
    };
    for (int i = 0; i < additions; i++)
        EXPECT_TRUE(has("Added" + std::to_string(i))) << "Added" << i << " was lost";
    for (int i = 0; i < 30; i++) {
        std::string kept = "[Kept" + std::to_string(i) + "]\nDriver=Other Driver\nDatabase=/data/" + std::to_string(i) + "\n";
        EXPECT_NE(after.text.find(kept), std::string::npos) << "Kept" << i << " lost a line";
    }
}

TEST_F(Registry, AsRootALinkAnotherUserMayHavePlacedIsNotFollowed)
{
    // A user plants odbc.ini as a link to a root-only file elsewhere: the
    // super-user neither reads nor rewrites that file, and says which link
    // it did not follow; only a link that is root's in a folder of root's
    // alone is followed. So too for a file of several hard links.
    if (geteuid() != 0)
        GTEST_SKIP() << "the rules for the super-user need the super-user";
    char pattern[] = "/tmp/zvsecret-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path secret = fs::path(pattern) / "root-only.ini";
    const uid_t nobody = 65534;
    const std::string notFollowed = "Not followed: as root, zvregclean follows no symbolic link";
    const std::string notChanged = "Not changed: as root, zvregclean rewrites no file of several links";
    struct Row {
        const char* what;
        bool symbolic;           // odbc.ini is a symbolic link to the secret, else a hard link to it
        uid_t linkOwner, folderOwner, fileOwner;
        std::string told;        // "" when the link is followed and the change made
    };
    const Row rows[] = {
        {"a user's link in the user's folder", true, nobody, nobody, 0, notFollowed},
        {"a user's link in root's folder", true, nobody, 0, 0, notFollowed},
        {"root's link in a user's folder", true, 0, nobody, 0, notFollowed},
        {"root's link in root's folder", true, 0, 0, 0, ""},
        {"a user's file of two links in root's folder", false, nobody, 0, nobody, notChanged},
        {"root's file of two links in a user's folder", false, 0, nobody, 0, notChanged},
        {"root's file of two links in root's folder", false, 0, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write(secret, HAND_WRITTEN);
        ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
        ASSERT_EQ(chown(secret.c_str(), row.fileOwner, 0), 0);
        fs::remove(sources);
        if (row.symbolic)
            fs::create_symlink(secret, sources);
        else
            fs::create_hard_link(secret, sources);
        ASSERT_EQ(lchown(sources.c_str(), row.linkOwner, 0), 0);
        ASSERT_EQ(chown(OdbcFolder::folder.c_str(), row.folderOwner, 0), 0);
        long listed = ERROR_SUCCESS;
        RegistryKey key;
        if ((listed = regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key, &told))
            == ERROR_SUCCESS)
            regCloseKey(key);
        std::string readText = told;
        long removed = deleteKey("Software\\ODBC\\ODBC.INI", "Plain");
        std::string removeText = told;
        ASSERT_EQ(chown(OdbcFolder::folder.c_str(), 0, 0), 0);
        fs::remove(sources);
        const std::string named = sources.string() + ": " + row.told;
        if (row.told.empty()) {
            EXPECT_EQ(listed, ERROR_SUCCESS);
            EXPECT_EQ(removed, ERROR_SUCCESS);
            EXPECT_EQ(read(secret), OdbcFolder::minusLines(HAND_WRITTEN, {"[Plain]\r", "Driver=Other Driver\r",
                                                                          "Connection=" + LONG_VALUE + "\r"}));
            continue;
        }
        EXPECT_EQ(removed, ERROR_ACCESS_DENIED);
        EXPECT_EQ(removeText.substr(0, named.size()), named);
        EXPECT_NE(removeText.find("(" + sources.string() + ")"), std::string::npos) << removeText;
        EXPECT_EQ(read(secret), HAND_WRITTEN);
        // A symbolic link is not even read; another name of a file is.
        if (row.symbolic) {
            EXPECT_EQ(listed, ERROR_ACCESS_DENIED);
            EXPECT_EQ(readText.substr(0, named.size()), named);
        } else {
            EXPECT_EQ(listed, ERROR_SUCCESS);
        }
    }
    fs::remove_all(pattern);
}

TEST_F(Registry, AsRootAFileSwappedWithALinkIsJudgedOnWhatWasOpened)
{
    // A user swaps odbc.ini, in the user's own folder, with a link to a
    // root-only file, again and again: whenever the super-user reads or
    // changes the file, it decides on what it opened, so the root-only file
    // is never read or changed, whatever the moment of the swap.
    if (geteuid() != 0)
        GTEST_SKIP() << "the rules for the super-user need the super-user";
    char pattern[] = "/tmp/zvsecret-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path secret = fs::path(pattern) / "root-only.ini";
    const std::string secretText = "[SecretSource]\nDriver=Zolvane! ODBC Driver\nPassword=root's\n";
    write(secret, secretText);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const uid_t nobody = 65534;
    fs::path plain = OdbcFolder::folder / "plain.ini", link = OdbcFolder::folder / "link.ini";
    write(plain, "[Harmless]\nDriver=Other Driver\n");
    fs::remove(sources);
    fs::copy_file(plain, sources);
    fs::create_symlink(secret, link);
    for (const fs::path& made : {plain, sources, link})
        ASSERT_EQ(lchown(made.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(OdbcFolder::folder.c_str(), nobody, nobody), 0);
    pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(100);
        // The link stands in the file's place for a moment now and then;
        // the file stays long enough between for a reading to finish.
        for (unsigned i = 0;; i++) {
            fs::path held = OdbcFolder::folder / "held.ini";
            rename(sources.c_str(), held.c_str());
            rename(link.c_str(), sources.c_str());
            usleep(200 + (i * 7919) % 1500);
            rename(sources.c_str(), link.c_str());
            rename(held.c_str(), sources.c_str());
            usleep(20000 + (i * 104729) % 60000);
        }
    }
    int read = 0, refused = 0;
    for (int i = 0; i < 40; i++) {
        RegistryKey key;
        long status = regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key, &told);
        if (status == ERROR_SUCCESS) {
            read++;
            for (unsigned n = 0;; n++) {
                char name[128];
                unsigned size = sizeof name;
                if (regEnumValue(key, n, name, &size, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                EXPECT_STRNE(name, "SecretSource");
            }
            regCloseKey(key);
        } else {
            refused++;
        }
        EXPECT_NE(deleteKey("Software\\ODBC\\ODBC.INI", "SecretSource"), ERROR_SUCCESS);
    }
    kill(swapper, SIGKILL);
    exitCode(swapper);
    ASSERT_EQ(chown(OdbcFolder::folder.c_str(), 0, 0), 0);
    EXPECT_GT(read, 0);
    EXPECT_EQ(OdbcFolder::read(secret), secretText);
    struct stat info;
    ASSERT_EQ(stat(secret.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    for (const char* name : {"plain.ini", "link.ini", "held.ini"})
        fs::remove(OdbcFolder::folder / name);
    fs::remove(sources);
    fs::remove_all(pattern);
}

TEST_F(Registry, ALockKeptByAnotherUserIsToldWithTheHolder)
{
    // Another user's program holds the folder's lock (any user who may read
    // a folder may lock it): the change waits as long as a change waits, is
    // then given up, and the message names the program, its process and
    // its user.
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's program needs the super-user";
    write(sources, HAND_WRITTEN);
    // A folder every user may read, as /etc is.
    struct stat before;
    ASSERT_EQ(stat(OdbcFolder::folder.c_str(), &before), 0);
    ASSERT_EQ(chmod(OdbcFolder::folder.c_str(), 0755), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        int fd = open(OdbcFolder::folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(101);
        if (::write(ready[1], "x", 1) != 1)
            _exit(102);
        for (;;)
            pause();
    }
    close(ready[1]);
    char byte = 0;
    bool locked = ::read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!locked) {
        kill(holder, SIGKILL);
        exitCode(holder);
        chmod(OdbcFolder::folder.c_str(), before.st_mode & 07777);
        FAIL() << "the other user's program could not lock the folder";
    }
    long status = deleteKey("Software\\ODBC\\ODBC.INI", "Plain");
    std::string said = told;
    kill(holder, SIGKILL);
    exitCode(holder);
    chmod(OdbcFolder::folder.c_str(), before.st_mode & 07777);
    EXPECT_EQ(status, ERROR_LOCK_VIOLATION);
    EXPECT_EQ(said, sources.string() + ": Another program kept the file locked (" + "test_regclean, process "
                        + std::to_string(holder) + ", user nobody)");
    EXPECT_EQ(read(sources), HAND_WRITTEN);
}

// How unixODBC is asked: its installer library in its default mode
// (ODBC_BOTH_DSN, as odbcinst -q reads), in the mode its driver manager
// reads the system file in (ODBC_SYSTEM_DSN), or its driver manager's own
// list (SQLDataSources).
enum class Reading { DEFAULT, SYSTEM, DATA_SOURCES };

// What unixODBC itself reads of its system file name ("odbc.ini" or
// "odbcinst.ini"), asked in a process of its own (its library caches what
// it read for a while), for the user, whose own file is none here: every
// section but the listings and its own [ODBC], in order, each with its
// entries and their values, one line "name|entry=value|..." each; or
// SQLDataSources's list, one line "name|driver" each.
std::string unixOdbcReads(const char* file, Reading reading = Reading::DEFAULT)
{
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        // As the driver manager reads it: the user's file (none here) and
        // the system's after it.
        setenv("HOME", OdbcFolder::folder.c_str(), 1);
        std::string dump;
        if (reading == Reading::DATA_SOURCES) {
            SQLHENV env = SQL_NULL_HENV;
            SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
            SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
            SQLCHAR name[1024], driver[1024];
            SQLSMALLINT nameLength, driverLength;
            for (SQLUSMALLINT direction = SQL_FETCH_FIRST_SYSTEM;
                 SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, driver, sizeof driver,
                                              &driverLength));
                 direction = SQL_FETCH_NEXT)
                dump += std::string(reinterpret_cast<char*>(name)) + "|" + reinterpret_cast<char*>(driver) + "\n";
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            _exit(::write(out[1], dump.data(), dump.size()) == static_cast<ssize_t>(dump.size()) ? 0 : 1);
        }
        if (reading == Reading::SYSTEM)
            SQLSetConfigMode(ODBC_SYSTEM_DSN);
        auto ask = [file](const char* section, const char* key) {
            std::vector<char> buffer(65536);
            int n = SQLGetPrivateProfileString(section, key, "", buffer.data(), static_cast<int>(buffer.size()), file);
            return std::string(buffer.data(), static_cast<size_t>(std::max(n, 0)));
        };
        auto split = [](const std::string& names) {
            std::vector<std::string> parts;
            for (size_t at = 0; at < names.size();) {
                size_t end = names.find('\0', at);
                if (end == std::string::npos)
                    end = names.size();
                if (end > at)
                    parts.push_back(names.substr(at, end - at));
                at = end + 1;
            }
            return parts;
        };
        for (const std::string& section : split(ask(nullptr, nullptr))) {
            if (section == "ODBC" || section == "ODBC Data Sources" || section == "ODBC Drivers")
                continue;
            dump += section;
            for (const std::string& key : split(ask(section.c_str(), nullptr)))
                dump += "|" + key + "=" + ask(section.c_str(), key.c_str());
            dump += "\n";
        }
        _exit(::write(out[1], dump.data(), dump.size()) == static_cast<ssize_t>(dump.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string dump;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        dump.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    return exitCode(child) == 0 ? dump : "unixODBC could not be asked";
}

// A dump of unixOdbcReads without the lines of the sections named.
std::string withoutSections(const std::string& dump, const std::vector<std::string>& names)
{
    std::string left;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        std::string name = line.substr(0, line.find('|'));
        if (std::find(names.begin(), names.end(), name) == names.end())
            left += line + "\n";
    }
    return left;
}

TEST_F(Registry, EachFileIsReadByTheRulesUnixOdbcReadsItBy)
{
    // unixODBC reads odbc.ini two ways: its driver manager trims every line
    // (ODBC_SYSTEM_DSN, what SQLDataSources lists and SQLConnect uses), its
    // installer library in its default mode passes over a line that begins
    // with white space; odbcinst.ini is trimmed. Each text, as either file,
    // reads in the registry as the driver manager reads it, and removing the
    // driver's data sources at once, as the tool's Remove does, leaves every
    // other data source as each reading read it: a section whose lines the
    // two readings give to different sections is kept, with the reason, as
    // is one whose going would leave the file unread.
    const std::string zv = "Zolvane! ODBC Driver";
    // What the registry reads of a file's key, in unixOdbcReads's form:
    // each section its listing names, with its values.
    auto registryReads = [](const std::string& file, const char* listing) {
        std::string dump;
        for (const auto& [section, data] : list(("Software\\ODBC\\" + file + "\\" + listing).c_str())) {
            dump += section;
            for (const auto& [name, value] : list(("Software\\ODBC\\" + file + "\\" + section).c_str()))
                dump += "|" + name + "=" + value;
            dump += "\n";
        }
        return dump;
    };
    struct Row {
        std::string text;
        std::vector<std::string> kept;   // the driver's sections the Remove keeps
    };
    const Row rows[] = {
        // An indented section inside another data source: its entry at the
        // left edge is [prod_pg]'s to the installer library.
        {"[prod_pg]\nDriver=PostgreSQL\nPort=5432\n  [ZvOld]\n  Driver=" + zv + "\nServername=db1\n\tDatabase=sales\n"
         "[ZvNew]\nDriver=" + zv + "\nDatabase=/data/new\n", {"ZvOld"}},
        // Entries led by tabs and blanks, indented comments, blank-led lines.
        {"[ZvTabs]\n\tDriver=" + zv + "\nDriver = " + zv + "\n Port=1\n  # note\n ; note\nHost = h1 \n\n \n"
         "[Other]\nDriver=Other Driver\n\t\nUser=u\n", {}},
        // "\r\n" lines, a line led by "\r", a vertical tab and a form feed.
        {"[ZvCrlf]\r\nDriver=" + zv + "\r\n Skip=1\r\n\rAlso=2\r\nKeep=3\r\n\x0bVt=4\n\x0c" "Ff=5\n"
         "[Plain]\r\nDriver=Other Driver\r\n", {}},
        // An indented section at the end, and trailing white space.
        {"[Last]   \nDriver = Other Driver   \nPath=/p ; not a comment\n\t[ZvTail]\nDatabase=/t\n", {}},
        // Another driver's source written indented inside one of the
        // driver's: it stays, read by both readings as before.
        {"[Before]\nDriver=Other Driver\n[ZvA]\nDriver=" + zv + "\n  [pgKeep]\n  Driver=PostgreSQL Unicode\n"
         "  Servername=important\n[After]\nDriver=Other Driver\n", {}},
        // The same with the driver's source first: its going would leave
        // the indented lines first, and unixODBC would read nothing.
        {"[ZvA]\nDriver=" + zv + "\n  [pgKeep]\n  Driver=PostgreSQL Unicode\n  Servername=important\n"
         "[After]\nDriver=Other Driver\n", {"ZvA"}},
        // The driver's sources in the hand-edited style, header at the left
        // and entries indented, one led by a vertical tab.
        {"[ZvA]\n  Driver = " + zv + "\n  Database = /data/a\n[Plain]\nDriver=Other Driver\n[ZvB]\n\x0b" "Driver=" + zv
         + "\n\x0bPort=2\n", {}},
        // Two of the driver's whose lines the readings share go together.
        {"[ZvA]\nDriver=" + zv + "\n  [ZvB]\nDriver=" + zv + "\nPort=3\n[Plain]\nDriver=Other Driver\n", {}},
        // A name whose first definition is another driver's is not the driver's.
        {"[Dup]\nDriver=Other Driver\nPort=1\n[Dup]\nDriver=" + zv + "\n[ZvC]\nDriver=" + zv + "\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        write(sources, row.text);
        write(drivers, row.text);
        std::string manager = unixOdbcReads("odbc.ini", Reading::SYSTEM);
        std::string installer = unixOdbcReads("odbc.ini");
        std::string listed = unixOdbcReads("odbc.ini", Reading::DATA_SOURCES);
        EXPECT_EQ(registryReads("ODBC.INI", "ODBC Data Sources"), manager);
        EXPECT_EQ(registryReads("ODBCINST.INI", "ODBC Drivers"), unixOdbcReads("odbcinst.ini"));
        // The registry's data sources, each with its driver, as the driver
        // manager lists them.
        std::string names, driverNames, removed;
        std::vector<std::string> going;
        for (const auto& [name, data] : list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources")) {
            names += name + "|" + data + "\n";
            if (data == zv && std::find(going.begin(), going.end(), name) == going.end()
                && std::find(row.kept.begin(), row.kept.end(), name) == row.kept.end())
                going.push_back(name);
        }
        EXPECT_EQ(names, listed);
        for (const auto& [name, data] : list("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers"))
            driverNames += "[" + name + "]\n";
        std::string home = "HOME='" + OdbcFolder::folder.string() + "' ";
        EXPECT_EQ(output(home + "odbcinst -q -d"), driverNames);

        // The driver's data sources, removed at once as the tool removes them.
        RegistryKey key;
        ASSERT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI", KEY_WRITE, &key, &told), ERROR_SUCCESS);
        regBeginChanges();
        for (const auto& [name, data] : list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"))
            if (data == zv)
                regDeleteKeyWhere(key, name.c_str(), "Driver", zv.c_str());
        std::vector<std::string> refused;
        EXPECT_EQ(regEndChanges(&told, &refused), ERROR_SUCCESS);
        regCloseKey(key);
        ASSERT_EQ(refused.size(), row.kept.size());
        for (size_t i = 0; i < refused.size(); i++) {
            EXPECT_EQ(refused[i].rfind(sources.string() + ": [" + row.kept[i] + "] was not removed: line ", 0), 0u)
                << refused[i];
            EXPECT_NE(refused[i].find("; edit the file by hand"), std::string::npos) << refused[i];
        }
        EXPECT_EQ(unixOdbcReads("odbc.ini", Reading::SYSTEM), withoutSections(manager, going));
        EXPECT_EQ(unixOdbcReads("odbc.ini"), withoutSections(installer, going));
        EXPECT_EQ(unixOdbcReads("odbc.ini", Reading::DATA_SOURCES), withoutSections(listed, going));
        EXPECT_EQ(registryReads("ODBC.INI", "ODBC Data Sources"), withoutSections(manager, going));
    }
}

TEST_F(Registry, AFileUnixOdbcReadsNothingOfIsShownAsSuch)
{
    // A line before the first header at the left edge has unixODBC read
    // nothing of the file; a section without a name has it list nothing
    // from there on. The file is named with the reason, and neither shown
    // nor changed.
    struct Row {
        std::string text, reason;
    };
    const Row rows[] = {
        {"  [ZvA]\nDriver=Zolvane! ODBC Driver\n",
         "unixODBC reads nothing of this file: line 1 comes before its first section header at the left edge; edit the"
         " file by hand"},
        {"# top\nDatabase=/d\n[ZvA]\nDriver=Zolvane! ODBC Driver\n",
         "unixODBC reads nothing of this file: line 2 comes before its first section header at the left edge; edit the"
         " file by hand"},
        {"[]\nDriver=Zolvane! ODBC Driver\n",
         "unixODBC lists no data source of this file from line 1, \"[]\" on, a section without a name; edit the file by"
         " hand"},
        {"[ZvA]\nDriver=Zolvane! ODBC Driver\n[ ]\nDriver=Zolvane! ODBC Driver\n",
         "unixODBC lists no data source of this file from line 3, \"[ ]\" on, a section without a name; edit the file"
         " by hand"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        write(sources, row.text);
        RegistryKey key;
        EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key, &told),
                  ERROR_READ_FAULT);
        EXPECT_EQ(told, sources.string() + ": " + row.reason);
        EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "ZvA"), ERROR_READ_FAULT);
        EXPECT_EQ(read(sources), row.text);
    }
}

// The bytes this process has read so far (its I/O account), -1 where the
// system keeps none.
long long bytesRead()
{
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.compare(0, 6, "rchar:") == 0)
            return std::stoll(line.substr(6));
    return -1;
}

TEST_F(Registry, AFileTooLargeIsRefusedBeforeAnyOfItIsRead)
{
    // A sparse odbc.ini of 5 GB: refused as too large for showing and for a
    // change, at once, with nothing of it read into memory.
    ASSERT_EQ(truncate(sources.c_str(), 5LL << 30), 0);
    long long before = bytesRead();
    RegistryKey key;
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key, &told), ERROR_READ_FAULT);
    EXPECT_EQ(told, sources.string() + ": File too large");
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_READ_FAULT);
    EXPECT_EQ(told, sources.string() + ": File too large");
    if (before >= 0) {
        EXPECT_LT(bytesRead() - before, 1 << 20);
    }
    fs::remove(sources);
}

TEST_F(Registry, AFileAnotherProgramEmptiedAndKeepsOpenIsWaitedFor)
{
    // Another program empties odbc.ini and pauses with it open longer than
    // a writer that keeps a file open unchanged is waited for, then writes
    // it again: the data sources are read from the file as written, never
    // from the empty file.
    const std::string text = "[ZvA]\nDriver=Zolvane! ODBC Driver\n\n[Other]\nDriver=Other Driver\n";
    write(sources, text);
    int emptied[2];
    ASSERT_EQ(pipe(emptied), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int fd = open(sources.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0 || ::write(emptied[1], "x", 1) != 1)
            _exit(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written && close(fd) == 0 ? 0 : 1);
    }
    close(emptied[1]);
    char byte;
    ASSERT_EQ(::read(emptied[0], &byte, 1), 1);
    close(emptied[0]);
    EXPECT_EQ(list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
              (Values{{"ZvA", "Zolvane! ODBC Driver"}, {"Other", "Other Driver"}}));
    EXPECT_EQ(exitCode(writer), 0);
}

TEST_F(Registry, SomethingOtherThanAFileIsRefusedWithoutWaiting)
{
    // A FIFO opened for reading would wait for a writer for ever.
    fs::remove(sources);
    ASSERT_EQ(mkfifo(sources.c_str(), 0644), 0);
    RegistryKey key;
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key, &told), ERROR_READ_FAULT);
    EXPECT_EQ(told, sources.string() + ": Not a regular file");
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "Plain"), ERROR_READ_FAULT);
    EXPECT_EQ(list("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers").size(), 2u);
    fs::remove(sources);
}

TEST_F(Registry, ProcessesDeletingAtOnceLoseNothing)
{
    // Four processes each delete 15 data sources of their own, one at a
    // time, from one file with a listing line for each.
    const int processes = 4, each = 15;
    std::string listing = "[ODBC Data Sources]\n", sections;
    for (int i = 0; i < processes * each; i++) {
        std::string n = "Source" + std::to_string(i);
        listing += n + "=Zolvane! ODBC Driver\n";
        sections += "; source " + std::to_string(i) + "\n[" + n + "]\nDriver = Zolvane! ODBC Driver\n\n";
    }
    std::string before = "[Keep]\nDriver=Other Driver\nLong=" + LONG_VALUE + "\n\n" + listing + "\n" + sections;
    write(sources, before);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; p++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = p; i < processes * each; i += processes) {
                std::string n = "Source" + std::to_string(i);
                failures += deleteKey("Software\\ODBC\\ODBC.INI", n.c_str()) != ERROR_SUCCESS;
                failures += deleteValue("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", n.c_str()) != ERROR_SUCCESS;
            }
            _exit(failures ? 1 : 0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string expected = "[Keep]\nDriver=Other Driver\nLong=" + LONG_VALUE + "\n\n[ODBC Data Sources]\n\n";
    for (int i = 0; i < processes * each; i++)
        expected += "; source " + std::to_string(i) + "\n\n";
    EXPECT_EQ(read(sources), expected);
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"drivers.tmpl", "odbc.ini", "odbcinst.ini", "sources.tmpl"}));
}

}   // namespace
