// The session text of [SESSION] and SESSION$.
#include <gtest/gtest.h>

#include <string>

#include "link/fieldsconfig.h"
#include "link/sessions.h"

// Checks that the session text is the workstation number, zero-padded to at least two digits,
// followed by the session digit: 7 and 2 give "072", 123 and 4 give "1234".
TEST(SessionText, WorkstationIdWidthFollowsItsSize)
{
    struct {
        int32_t wsid, session;
        const char* text;
        int length;
    } cases[] = {{7, 2, "072", 3}, {5, 2, "052", 3}, {99, 9, "999", 3}, {123, 4, "1234", 4}, {999, 1, "9991", 4}};
    FieldsConfig saved = fieldsconfig;
    for (auto& c : cases) {
        fieldsconfig.wsid = c.wsid;
        fieldsconfig.sessionID = c.session;
        char text[8];
        EXPECT_EQ(formatSessionId(text), c.length) << c.wsid;
        EXPECT_EQ(std::string(text), c.text);
    }
    // The configuration is global, so later tests need it back.
    fieldsconfig = saved;
}
