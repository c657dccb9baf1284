// fixture.h - a current program and a work record for compiler tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command.h"
#include "compiler/expression.h"
#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/zvalloc.h"
#include "support/codebytes.h"

class CompilerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        commandWork = ZV_NEW CommandWork;
        ASSERT_EQ(allocatePCB(50, 50, "TEST.ZV"), 0);
    }
    void TearDown() override
    {
        dropPendingEntries(commandWork);
        ZV_DELETE(commandWork);
        commandWork = nullptr;
        freeProgramList();
    }

    // Scans the text as the statement compiler would, then compiles it under
    // the modes; the bytes written (count byte first), the result is the
    // compiler's. Restart gives a fresh program and work record.
    void restart()
    {
        TearDown();
        SetUp();
    }

    int compile(const std::string& source, bool numeric, Bytes* bytes, ExpressionModes modes = {})
    {
        // Room behind the text: an operator at the end gains a blank.
        std::string buffer = "  " + source + std::string(8, '\0');
        int scanned = scanStatement(buffer.c_str() + 2, buffer.data() + 2, 0, static_cast<int>(buffer.size()) - 2);
        if (scanned < 0)
            return scanned;
        uint8_t* tc = commandWork->clause;
        uint8_t* wc = tc + 1;
        *tc = 0;
        int result = numeric ? compileNumericExpression(buffer.c_str(), commandWork->opr, &wc, &tc, nullptr, modes)
                             : compileStringExpression(buffer.c_str(), commandWork->opr, &wc, &tc, nullptr, modes);
        if (result > 0)
            packPointerCount(&tc, &wc);   // close the last token, as the line store does
        bytes->assign(commandWork->clause, wc);
        return result;
    }
};
