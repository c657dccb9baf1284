// Native DLL calls on the screen side: argument records that point at the
// program's values, the library cache and its hooks, the worker thread, and
// the errors of names and requests that cannot be served.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "link/dllcalls.h"
#include "link/fieldsconfig.h"
#include "support/programvalues.h"
#include "support/testsupport.h"

namespace {

enum { KIND_DLL = 128, KIND_OTHER = 130 };

using Values = ProgramValues;

struct DllCalls : ::testing::Test {
    TempDir dir;
    std::string log = dir.file("hooks.log");
    Values values;
    int32_t block[4] = {0, 0, 0, 0};
    void SetUp() override { setenv("ZVTESTDLL_LOG", log.c_str(), 1); }
    void TearDown() override
    {
        remoteUnloadAllDlls();
        unsetenv("ZVTESTDLL_LOG");
    }
    int call(const std::string& library, const std::string& function, std::vector<Operand> arguments)
    {
        arguments.insert(arguments.begin(), {values.string(200, library), values.string(200, function)});
        return dllFunctionCall(arguments.data(), static_cast<int32_t>(arguments.size()), block, KIND_DLL);
    }
};

TEST_F(DllCalls, ArgumentsOfEachKindGoInAndComeOut)
{
    Operand number = values.number(2.5), text = values.string(10, "abc"), array = values.array({1, 2, 3});
    Operand literal = values.number(4, true);
    EXPECT_EQ(call(ZV_TEST_DLL, "transform", {number, text, array, literal, Operand::codeOf(7)}), 0);
    EXPECT_EQ(Values::entry(number)->value, 5.0);
    EXPECT_EQ(Values::text(text), "ABC");
    EXPECT_EQ(Values::element(array, 0), 2.0);
    EXPECT_EQ(Values::element(array, 2), 6.0);
    EXPECT_EQ(Values::entry(literal)->value, 4.0);
    EXPECT_EQ(block[1], 5);
    // The records: type, element size (a string's length word and room),
    // element count, literal; a small integer arrives as a numeric literal.
    Operand shapes = values.string(200, "");
    EXPECT_EQ(call(ZV_TEST_DLL, "describe", {shapes, number, text, array, literal, Operand::codeOf(7)}), 0);
    EXPECT_EQ(Values::text(shapes), "1,8,1,0;2,12,1,0;1,8,3,0;1,8,1,1;1,8,1,1;");
    // Only the two names: the function gets no records.
    EXPECT_EQ(call(ZV_TEST_DLL, "transform", {}), 0);
    EXPECT_EQ(block[1], 0);
}

// One cache entry serves a name in either case; the start hook runs once
// after loading, on the worker thread, and the end hook when everything is
// unloaded. A ".dll" name loads the ".so" beside it.
TEST_F(DllCalls, LibrariesAreCachedAndCalledOnTheWorker)
{
    std::string path = ZV_TEST_DLL;
    size_t slash = path.rfind('/');
    std::string upper = path.substr(0, slash + 1);
    for (char c : path.substr(slash + 1))
        upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    Operand report = values.array({0, 0});
    EXPECT_EQ(call(path, "report", {report}), 0);
    EXPECT_EQ(call(upper, "report", {report}), 0);
    EXPECT_EQ(Values::element(report, 0), 1.0);
    EXPECT_NE(Values::element(report, 1), static_cast<double>(syscall(SYS_gettid)));
    EXPECT_EQ(readFile(log), "start\n");
    remoteUnloadAllDlls();
    EXPECT_EQ(readFile(log), "start\nend\n");
    std::string dll = path.substr(0, path.size() - 3) + ".dll";
    EXPECT_EQ(call(dll, "report", {report}), 0);
    EXPECT_EQ(Values::element(report, 0), 1.0);
    EXPECT_EQ(readFile(log), "start\nend\nstart\n");
}

// Nine libraries stay loaded with their hooks; a tenth is loaded and called
// but not kept, so it never hears a hook.
TEST_F(DllCalls, ATenthLibraryServesWithoutBeingCached)
{
    std::string library = readFile(ZV_TEST_DLL);
    Operand report = values.array({0, 0});
    for (int i = 1; i <= 10; i++) {
        std::string folder = dir.file("copy" + std::to_string(i));
        mkdir(folder.c_str(), 0700);
        writeFile(folder + "/zvtestdll.so", library);
        EXPECT_EQ(call(folder + "/zvtestdll.so", "report", {report}), 0) << i;
        EXPECT_EQ(Values::element(report, 0), i < 10 ? 1.0 : 0.0) << i;
    }
    EXPECT_EQ(splitLines(readFile(log)).size(), 9u);
    remoteUnloadAllDlls();
    EXPECT_EQ(splitLines(readFile(log)).size(), 18u);
}

TEST_F(DllCalls, TheFunctionsResultAndAnInterruption)
{
    EXPECT_EQ(call(ZV_TEST_DLL, "slow", {values.number(1)}), 77);
    EXPECT_EQ(call(ZV_TEST_DLL, "interrupted", {}), 0);
    EXPECT_EQ(block[0], ERR_INTERRUPTED);
    EXPECT_EQ(block[3], -2);
}

TEST_F(DllCalls, NamesAndRequestsThatCannotBeServed)
{
    struct {
        std::string library, function;
        int error;
    } cases[] = {
        {dir.file("none.so"), "transform", ERR_DLL_NOT_LOADED},
        {"", "getpid", ERR_DLL_NOT_LOADED},
        {ZV_TEST_DLL, "nosuchfunction", ERR_DLL_NO_FUNCTION},
        {"/" + std::string(95, 'x'), "transform", ERR_DLL_NOT_LOADED},   // 97 with its NUL
        {ZV_TEST_DLL, std::string(88, 'f'), ERR_DLL_NO_FUNCTION},
    };
    for (auto& c : cases)
        EXPECT_EQ(call(c.library, c.function, {}), c.error) << c.library << " " << c.function;
    Operand number = values.number(1);
    std::vector<Operand> words = {values.string(10, "x.so"), number};
    EXPECT_EQ(dllFunctionCall(words.data(), 2, block, KIND_DLL), ERR_DLL_NO_FUNCTION);
    words = {number};
    EXPECT_EQ(dllFunctionCall(words.data(), 0, block, KIND_DLL), ERR_DLL_REFUSED);
    EXPECT_EQ(dllFunctionCall(words.data(), 1, block, KIND_OTHER), ERR_DLL_REFUSED);
    // The screen manager's library is not called while GUI SUPPRESS is on.
    uint8_t guiFlags = getFieldsConfig()->guiFlags;
    getFieldsConfig()->guiFlags |= GUI_SUPPRESS;
    EXPECT_EQ(call("VAVA_MGR.DLL", "anything", {}), 0);
    getFieldsConfig()->guiFlags &= static_cast<uint8_t>(~GUI_SUPPRESS);
    EXPECT_EQ(call("VAVA_MGR.DLL", "anything", {}), ERR_DLL_NOT_LOADED);
    getFieldsConfig()->guiFlags = guiFlags;
    // Too many records is refused before anything is read or written.
    std::vector<Operand> many(1001, number);
    EXPECT_EQ(dllFunctionCall(many.data(), 1001, block, KIND_DLL), ERR_DLL_REFUSED);
    EXPECT_EQ(Values::entry(number)->value, 1.0);
}

}  // namespace
