// Start-up's pieces that stand alone: where the requested workstation id
// comes from, the login name of the command line, the session texts and the
// initial command's limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/config.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "interp/substitution.h"
#include "link/fieldsconfig.h"
#include "support/testsupport.h"

// Calls single start-up functions directly, with the globals they read set by hand, and compares
// what they return or store. Each test puts the globals it changed back afterwards, because the
// tests share one process and the next one would otherwise start from their values.
TEST(StartupWsid, SourceFollowsSessionsCommandLineConfigurationDefaults)
{
    struct {
        int32_t live, sessionWsid, commandLine, config, increment;
        int32_t wantId, wantIncrement;
        const char* source;
    } cases[] = {
        {1, 14, 5, 6, 2, 14, 0, "multiple sessions"},
        {0, -1, 5, 6, 2, 5, 2, "command line"},
        {0, -1, -1, 6, 3, 6, 3, "zvconfig.sys"},
        {0, -1, 0, 0, 4, 1, 1, "default values"},
        {0, -1, -1, -1, 0, 1, 1, "default values"},
    };
    for (auto& c : cases) {
        liveSessionCount = c.live;
        sessionWSID = c.sessionWsid;
        commandLineWsid = c.commandLine;
        configWsid = c.config;
        wsidIncrement = c.increment;
        // No case expects 0 or -5, so a result that was never written is noticed.
        int32_t id = 0, increment = -5;
        EXPECT_STREQ(getWsidSource(&id, &increment), c.source);
        EXPECT_EQ(id, c.wantId) << c.source;
        EXPECT_EQ(increment, c.wantIncrement) << c.source;
    }
    liveSessionCount = 0;
    sessionWSID = -1;
    commandLineWsid = configWsid = -1;
    wsidIncrement = 0;
}

TEST(StartupLogin, LongNameIsCutToTheFieldAndLogged)
{
    CaptureStderr log;
    FieldsConfig saved = fieldsconfig;
    // The field is filled to its last byte, so the name reads back as 63 characters only if the
    // terminator is written too.
    memset(fieldsconfig.loginName, 'x', sizeof fieldsconfig.loginName);
    std::string name(100, 'n');
    takeCommandLineLoginName(name.c_str());
    EXPECT_EQ(std::string(fieldsconfig.loginName), std::string(63, 'n'));
    takeCommandLineLoginName("clerk1");
    EXPECT_STREQ(fieldsconfig.loginName, "clerk1");
    fieldsconfig = saved;
    EXPECT_NE(log.text().find("Login name cut to 63 characters"), std::string::npos) << log.text();
}

TEST(StartupSession, SubstitutionsOfWorkstationAndSession)
{
    struct {
        int32_t wsid, session, perSession;
        // The id is padded to two digits and the session digit follows it: 5 and 2 give 05 and
        // 052. With perSession set, [WSID] carries the session digit too.
        const char *wantWsid, *wantSession;
    } cases[] = {{5, 2, 0, "05", "052"}, {5, 2, 1, "052", "052"}, {123, 4, 0, "123", "1234"}, {123, 4, 1, "1234", "1234"}};
    FieldsConfig saved = fieldsconfig;
    SubstitutionList* savedList = substitutionList;
    // The test works on a list of its own, so the list in use is neither changed nor freed. All
    // four cases share it, so each setting must replace the one before.
    substitutionList = createSubstitutionList(400);
    for (auto& c : cases) {
        fieldsconfig.wsid = c.wsid;
        fieldsconfig.sessionID = c.session;
        wsidPerSession = c.perSession;
        setSessionSubstitutions();
        EXPECT_STREQ(lookupSubstitution(substitutionList, "[WSID]"), c.wantWsid);
        EXPECT_STREQ(lookupSubstitution(substitutionList, "[SESSION]"), c.wantSession);
    }
    wsidPerSession = 0;
    freeSubstitutionList(substitutionList);
    substitutionList = savedList;
    fieldsconfig = saved;
}
