// odbcfolder.h - the temporary unixODBC system folder of the registry and
// cleanup tests: unixODBC settles its system folder once per process, so
// every test of the process shares one folder (ODBCSYSINI) and seeds it
// anew with unixODBC's own odbcinst or writes the files as people do.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class OdbcFolder : public ::testing::Environment {
public:
    static inline std::filesystem::path folder;
    void SetUp() override
    {
        char pattern[] = "/tmp/zvregistry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("ODBCSYSINI", pattern, 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static void write(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Empty system files, then the drivers and data sources of the two
    // templates installed by odbcinst (an empty text installs nothing).
    static void seed(const std::string& drivers, const std::string& sources)
    {
        std::filesystem::remove(folder / "odbcinst.ini");
        write(folder / "odbc.ini", "");
        write(folder / "drivers.tmpl", drivers);
        write(folder / "sources.tmpl", sources);
        std::string command = "true";
        if (!drivers.empty())
            command += " && odbcinst -i -d -f '" + (folder / "drivers.tmpl").string() + "' >/dev/null";
        if (!sources.empty())
            command += " && odbcinst -i -s -l -f '" + (folder / "sources.tmpl").string() + "' >/dev/null";
        ASSERT_EQ(system(command.c_str()), 0) << command;
    }
    // The text without the given lines (each without its newline), each the
    // first such line after the one before it: what a deletion must leave.
    static std::string minusLines(const std::string& text, const std::vector<std::string>& lines)
    {
        std::string out = text;
        size_t at = 0;
        for (const std::string& line : lines) {
            size_t found = at;
            for (;; found++) {
                found = out.find(line, found);
                if (found == std::string::npos) {
                    ADD_FAILURE() << "no line \"" << line << "\" to delete";
                    return out;
                }
                size_t end = found + line.size();
                bool whole = (found == 0 || out[found - 1] == '\n') && (end == out.size() || out[end] == '\n');
                if (whole)
                    break;
            }
            size_t end = found + line.size();
            out.erase(found, end < out.size() ? end - found + 1 : end - found);
            at = found;
        }
        return out;
    }
};

inline ::testing::Environment* const odbcFolder = ::testing::AddGlobalTestEnvironment(new OdbcFolder);
