// The table of built-in functions: names found as the compilers look them
// up, and argument lists checked by each row.
#include <gtest/gtest.h>

#include "compiler/builtins.h"
#include "compiler/expression.h"

namespace {

// Looks functions up by exact name and result type, then checks lists of argument kinds against
// the row found. The first test pins sample names and walks the table to show that lookup by name
// and lookup by code lead back to the same row. The second gets its rows through the name lookup
// and hands them to the argument check.
TEST(BuiltinFunctions, NamesAreFoundByTheirResult)
{
    ASSERT_NE(findBuiltinFunction("LEN", FUNCTION_NUMBER), nullptr);
    EXPECT_EQ(findBuiltinFunction("LEN", FUNCTION_NUMBER)->code, NF_LEN);
    ASSERT_NE(findBuiltinFunction("UPRC$", FUNCTION_STRING), nullptr);
    EXPECT_EQ(findBuiltinFunction("UPRC$", FUNCTION_STRING)->code, SF_UPRC);
    EXPECT_EQ(findBuiltinFunction("LE", FUNCTION_NUMBER), nullptr);
    EXPECT_EQ(findBuiltinFunction("UPRC$", FUNCTION_NUMBER), nullptr);
    EXPECT_EQ(findBuiltinFunction("LEN", FUNCTION_STRING), nullptr);
    EXPECT_EQ(findBuiltinFunction("", FUNCTION_STRING), nullptr);   // the substring's row has no name
    for (const BuiltinFunction& row : BUILTIN_FUNCTIONS) {
        if (row.form == FORM_INTERNAL)
            continue;
        // Comparing addresses, not contents, also catches duplicates: of two rows sharing a name
        // and result, the lookup can return just one, so the other fails here.
        EXPECT_EQ(findBuiltinFunction(row.name, row.result), &row) << row.name;
        EXPECT_EQ(builtinFunction(row.result, row.code), &row) << row.name;
    }
}

// The argument lists of the rows that take any number of arguments.
TEST(BuiltinFunctions, ArgumentListsOfAnyLength)
{
    const int S = ARG_STRING, N = ARG_NUMERIC;
    struct Case {
        const char* name;
        std::vector<int> kinds;
        // 0 when the list is accepted, -1 when it is refused; MSGBOX takes four strings but not
        // five.
        int fits;
    };
    const Case cases[] = {
        {"MAX", {N}, -1},           {"MAX", {N, N}, 0},        {"MAX", {N, N, N, N}, 0},  {"MAX", {N, S}, -1},
        {"MAX$", {S, S, S}, 0},     {"MAX$", {S}, -1},         {"DLL", {}, 0},            {"DLL", {S}, -1},
        {"DLL", {S, S, N, S}, 0},   {"DLL", {S, N}, -1},       {"MSG", {}, 0},            {"MSG", {S, N, N}, 0},
        {"MSG", {N}, -1},           {"MSGBOX", {S, S, S, S}, 0}, {"MSGBOX", {S, S, S, S, S}, -1},
        {"MSGBOX", {}, -1},         {"CALL", {}, -1},          {"CFIELDS$", {}, -1},      {"PI", {}, 0},
        {"PI", {N}, -1},            {"SRCH", {N, N, N}, 0},    {"SRCH", {S, N}, -1},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        const BuiltinFunction* row =
            findBuiltinFunction(c.name, name.back() == '$' ? FUNCTION_STRING : FUNCTION_NUMBER);
        ASSERT_NE(row, nullptr) << c.name;
        // An empty vector's data() may be null, so with a count of 0 the kinds must not be read.
        EXPECT_EQ(builtinArgumentsFit(*row, static_cast<int>(c.kinds.size()), c.kinds.data()), c.fits)
            << c.name << " with " << c.kinds.size() << " arguments";
    }
}

}  // namespace
