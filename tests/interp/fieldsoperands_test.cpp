// Tests of what a FIELDS statement hands the screen side: the field
// specifications, then INPUT SELECT's highlight attributes (ATTR), then the
// field help strings (HELP), whatever the order of the clauses; and the
// values and input state that come back.
#include <string>
#include <vector>

#include "core/countedtext.h"
#include "core/errors.h"
#include "files/ufcb.h"
#include "fixture.h"
#include "gui/dispatcher/screenhandlers.h"
#include "link/actionnumbers.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/serialrecords.h"

namespace {

// What the last FIELDSCALL carried. inputKind starts at -1, a value no case expects, so a call
// that never arrived cannot pass for kind 0.
struct SeenRequest {
    int flags = 0;
    std::string values[3];   // "-" for a value that was not sent
    int inputKind = -1;
};
SeenRequest seen;

std::string textOf(dictEntry* value)
{
    // A null entry is a parameter that held no variable; "-" keeps it apart from an empty string.
    if (!value)
        return "-";
    const uint8_t* data = value->dataPointer();
    // The text starts after the two-byte count.
    return std::string(reinterpret_cast<const char*>(data + 2), countedLength(data));
}

// The screen side's end of FIELDSCALL, recording its three values.
void recordFields(const RemoteCall& call)
{
    seen = SeenRequest();
    seen.flags = call.word(1);
    inputstate state;
    readInputStateRecord(&state, call.blob(3), call.length(3));
    seen.inputKind = state.inputKind;
    for (int i = 0; i < 3; i++) {
        // Set to null on each pass, so a parameter without a value cannot show the one before it.
        dictEntry* value = nullptr;
        readVariable(call.blob(4 + i), call.length(4 + i), &value);
        seen.values[i] = textOf(value);
        // Can be released here because textOf has already copied the text.
        releaseVariable(value);
    }
    uint8_t stateBytes[INPUTSTATE_RECORD_SIZE];
    writeInputStateRecord(&state, stateBytes);
    // Parameters 0 and 7 go back byte for byte and the state after a decode and encode, so the
    // reply stands for a screen where nothing was typed.
    CallFunctionRemote(FIELDSRET, IN_RESP, {inlineParam(0), blobParam(call.length(0), call.blob(0)), blobParam(sizeof stateBytes, stateBytes),
                                            blobParam(call.length(7), call.blob(7))});
}

class FieldsOperands : public InterpFixture {
protected:
    void SetUp() override
    {
        InterpFixture::SetUp();
        setProgramFieldsDefaults(&fieldsconfig);
        window.uftype = UFTYPE_WINDOW;
        t.tufcb = &window;
        const RemoteHandlerEntry fake[] = {{FIELDSCALL, recordFields}};
        installRemoteHandlers(fake);
    }
    void TearDown() override
    {
        // Puts the real handlers back in place of recordFields for the tests that follow.
        registerScreenActionHandlers();
        // window is a member of this fixture and dies with it, so the global pointer is cleared
        // first.
        t.tufcb = nullptr;
        InterpFixture::TearDown();
    }
    ufcb window;
};

TEST_F(FieldsOperands, SpecificationsHighlightsAndHelpInThatOrder)
{
    // flags is 1 for PRINT, 2 for INPUT and 3 for RINPUT; kind is 1 with SELECT, else 0. Each
    // value keeps its slot: without ATTR, HELP still comes third and the second reads "-".
    const struct { const char* line; int flags, kind; const char* values[3]; } cases[] = {
        {"10 INPUT SELECT \"1,1,C 3\", ATTR \"R\", HELP \"1A'x'\": A$", 2, 1, {"1,1,C 3", "R", "1A'x'"}},
        {"10 INPUT FIELDS \"1,1,C 3\", HELP \"1A'x'\": A$", 2, 0, {"1,1,C 3", "-", "1A'x'"}},
        {"10 RINPUT FIELDS \"1,1,C 3\", WAIT=1, HELP \"1A'x'\": A$", 3, 0, {"1,1,C 3", "-", "1A'x'"}},
        {"10 RINPUT #0, SELECT \"1,1,C 3\", ATTR \"U\": A$", 3, 1, {"1,1,C 3", "U", "-"}},
        {"10 PRINT FIELDS \"1,1,C 3\", HELP \"1A'x'\": \"ab\"", 1, 0, {"1,1,C 3", "-", "1A'x'"}},
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        t.tufcb = &window;
        EXPECT_EQ(enterAndRun({c.line}), 0) << c.line;
        EXPECT_EQ(seen.flags, c.flags) << c.line;
        EXPECT_EQ(seen.inputKind, c.kind) << c.line;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(seen.values[i], c.values[i]) << c.line << " value " << i;
    }
}

}  // namespace
