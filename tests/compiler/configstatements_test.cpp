// The table of configuration statements: keywords found whole, as a file
// needs them, and cut short, as the CONFIG command takes them.
#include <gtest/gtest.h>

#include "compiler/configstatements.h"

namespace {

TEST(ConfigStatements, KeywordsFoundWholeAndCutShort)
{
    struct Case {
        const char* text;
        ConfigMatch match;
        int code;   // 0: not found, or the abbreviation begins several names
    };
    const Case cases[] = {
        {"FIELDHELP N=[X]", CONFIG_WHOLE_NAME, CFG_FIELDHELP},
        {"FIELDH N=[X]", CONFIG_WHOLE_NAME, 0},
        {"FIELDH N=[X]", CONFIG_ABBREVIATED, CFG_FIELDHELP},
        {"FIE N=[X]", CONFIG_ABBREVIATED, 0},   // FIELDBREAK or FIELDHELP
        {"FIELDHELPS", CONFIG_ABBREVIATED, 0},
        {"MAX 5", CONFIG_ABBREVIATED, 0},       // MAXRECALL or MAX_SORT_MEMORY
        {"MAXRECALL 5", CONFIG_WHOLE_NAME, CFG_MAXRECALL},
        {"MAX_SORT_MEMORY 16 MB", CONFIG_WHOLE_NAME, CFG_MAX_SORT_MEMORY},
        // The whole of WSID begins the names WSID=SESSION and WSID=UNIQUE too.
        {"WSID 4", CONFIG_WHOLE_NAME, CFG_WSID},
        {"WSID 4", CONFIG_ABBREVIATED, 0},
        {"WSID=U", CONFIG_ABBREVIATED, CFG_WSID_UNIQUE},
        {"WSID=UNIQUE", CONFIG_WHOLE_NAME, CFG_WSID_UNIQUE},
        {"RD 3", CONFIG_ABBREVIATED, CFG_RD},
        {"R 3", CONFIG_ABBREVIATED, 0},
        {"S/3", CONFIG_ABBREVIATED, CFG_S36_MODE},
        // 3D_FIELDS begins with no letter: it is the statement wherever a
        // text begins with it, and is never cut short.
        {"3D_FIELDS OFF", CONFIG_WHOLE_NAME, CFG_3D_FIELDS},
        {"3D_FIELDSOFF", CONFIG_WHOLE_NAME, CFG_3D_FIELDS},
        {"3D_F OFF", CONFIG_ABBREVIATED, 0},
        {"COM1 9600", CONFIG_ABBREVIATED, 0},
        {" RD 3", CONFIG_WHOLE_NAME, 0},
        {"", CONFIG_ABBREVIATED, 0},
    };
    for (const Case& c : cases) {
        const ConfigStatementRow* row = findConfigStatement(c.text, c.match);
        EXPECT_EQ(row ? row->code : 0, c.code) << c.text << (c.match == CONFIG_ABBREVIATED ? " (cut short)" : "");
    }
}

}  // namespace
