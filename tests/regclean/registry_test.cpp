// The registry on unixODBC's system files, in a temporary ODBCSYSINI folder
// seeded by unixODBC's own odbcinst: sections read as keys, entries as
// values, the two listing views derived or read from explicit sections, and
// deletions that leave every other section and entry as it was.
#include <string>
#include <utility>
#include <vector>

#include "odbcfolder.h"
#include "regclean/platform/registry.h"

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
        forgetCache();
    }
    static void forgetCache() { OdbcFolder::forgetCache(); }

    static Values list(const char* path)
    {
        RegistryKey key;
        Values out;
        EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ, &key), ERROR_SUCCESS) << path;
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
        long status = regOpenKey(HKEY_LOCAL_MACHINE, parent, access, &key);
        if (status != ERROR_SUCCESS)
            return status;
        status = value ? regDeleteValue(key, name) : regDeleteKey(key, name);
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
};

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
        EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << path;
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
    ASSERT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", KEY_READ, &key), ERROR_SUCCESS);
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
    EXPECT_EQ(read(sources), "[Plain]\nDriver=Other Driver\n\n[ZvLower]\nDriver=zolvane! odbc driver\n\n");
    EXPECT_NE(read(sources), sourcesBefore);
    EXPECT_EQ(read(drivers), driversBefore);
    // A value of a section.
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBCINST.INI\\Zolvane! ODBC Driver", "Description"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBCINST.INI\\Zolvane! ODBC Driver", "Description"), ERROR_FILE_NOT_FOUND);
    // The driver key.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBCINST.INI", "Zolvane! ODBC Driver"), ERROR_SUCCESS);
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBCINST.INI", "Zolvane! ODBC Driver"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(drivers), "[Other Driver]\nDriver=/usr/lib/libother.so\nUsageCount=1\n\n[ODBC]\nTrace=No\n\n");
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
    forgetCache();
    EXPECT_EQ(list("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
              (Values{{"ZvData", "Zolvane! ODBC Driver"}, {"Stale", "Zolvane! ODBC Driver"}, {"Plain", "Other Driver"}}));
    // A listed value without a section of its own goes by its line.
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "Stale"), ERROR_SUCCESS);
    // The tool's order: the key, then the listed value.
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBC.INI", "ZvData"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "ZvData"), ERROR_SUCCESS);
    EXPECT_EQ(read(sources), "[ODBC Data Sources]\nPlain=Other Driver\n\n[Plain]\nDriver=Other Driver\n\n");
    EXPECT_EQ(deleteKey("Software\\ODBC\\ODBCINST.INI", "Zolvane! ODBC Driver"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue("Software\\ODBC\\ODBCINST.INI\\ODBC Drivers", "Zolvane! ODBC Driver"), ERROR_SUCCESS);
    EXPECT_EQ(read(drivers), "[ODBC Drivers]\nOther Driver=Installed\n\n[Other Driver]\nDriver=/usr/lib/libother.so\n\n");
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
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\Plain", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

}   // namespace
