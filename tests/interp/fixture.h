// fixture.h - a program built from object-code images, run by the interpreter.
//
// Lines hold clauses as the line store files them: a plain operand count, the
// operand words, the expression tokens and 0, the statement token with its
// words and exit tokens, the last token with the end-of-clause bits.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "command/command.h"
#include "compiler/expression.h"
#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "interp/run.h"
#include "link/statusline.h"
#include "support/codebytes.h"

// Statement and operator bytes used by the tests.
enum : int {
    LET = 0x41, LET_OPEN = 0x01, CLOSE = 0x6F, RETURN_ = 0x61, PAUSE_ = 0x44,
    ASSIGN = 0x0D, ADD = 0x0B, SUB = 0x0C, MUL = 0x08, DIV = 0x09, POW = 0x07, CONCAT = 0x0F, SUBSTRING = 0x0E,
};

class InterpFixture : public ::testing::Test {
protected:
    void SetUp() override { start(300, 4000, 50, 30); }
    void TearDown() override { finish(); }

    void start(int rpnWords, int workBytes, int flowFrames, int forFrames)
    {
        commandWork = ZV_NEW CommandWork;
        ASSERT_EQ(allocatePCB(100, 400, "TEST.ZV"), 0);
        area(rpnStack, rpnWords * sizeof(RpnWord));
        area(workStack, workBytes);
        area(flowStack, flowFrames * sizeof(FlowFrame));
        area(forStack, forFrames * sizeof(ForFrame));
        runFlags = 0;
        exitCode = 0;
        fuzzEpsilon = 5e-7;
        breakInterval = 8;
        mainActionCode = MAIN_COMMAND;
        setRunStatus(RUNSTAT_READY);
    }

    void finish()
    {
        // In the order of exit processing: programs before the stacks.
        freeChainBuffers();
        dropPendingEntries(commandWork);
        ZV_DELETE(commandWork);
        commandWork = nullptr;
        freeProgramList();
        freeInterpreterStacks();
        lines.clear();
        // The last I/O statement's unit may be one of the test's own.
        lastIoUnit = nullptr;
    }

    // Restarts with other stack sizes.
    void restart(int rpnWords, int workBytes, int flowFrames, int forFrames)
    {
        finish();
        start(rpnWords, workBytes, flowFrames, forFrames);
    }

    static void area(StackArea& a, size_t bytes)
    {
        a.start = static_cast<uint8_t*>(ZV_MALLOC(bytes));
        a.end = a.start + bytes;
        fillStackPattern(a);
        a.base = a.next = a.start;
    }

    pcb* program() { return t.curpcb; }

    int num(const char* name)
    {
        int index = resolveVariable(name, static_cast<int>(strlen(name)), false, false, false);
        adoptPendingEntries(program(), commandWork);
        return index;
    }

    // A string variable of the given length (its capacity).
    int str(const char* name, int length)
    {
        uint8_t counted[40];
        counted[0] = static_cast<uint8_t>(strlen(name));
        memcpy(counted + 1, name, counted[0]);
        int index;
        dictEntry* entry = newPendingEntry(inPlaceDataDictSize(length), counted, counted[0], &index);
        entry->setString(true);
        entry->declaredLength = entry->currentLength = static_cast<int16_t>(length);
        adoptPendingEntries(program(), commandWork);
        return index;
    }

    // A one-dimensional numeric array of n elements.
    int numArray(const char* name, int n)
    {
        int index = resolveVariable(name, static_cast<int>(strlen(name)), true, false, false);
        adoptPendingEntries(program(), commandWork);
        dictEntry* entry = program()->dictEntryAt(index);
        entry->setDeclaredArray(true);
        entry->setDeclaredDimCount(1);
        entry->declaredDims[0] = static_cast<int16_t>(n);
        return index;
    }

    int lit(double value)
    {
        int index = numericLiteralIndex(value);
        adoptPendingEntries(program(), commandWork);
        return index;
    }

    int slit(const std::string& text)
    {
        int index = stringLiteralIndex(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
        adoptPendingEntries(program(), commandWork);
        return index;
    }

    double value(int index) { return program()->dictEntryAt(index)->value; }
    void setValue(int index, double v) { program()->dictEntryAt(index)->value = v; }
    std::string text(int index)
    {
        const uint8_t* data = program()->dictEntryAt(index)->dataPointer();
        return std::string(reinterpret_cast<const char*>(data + 2), countedLength(data));
    }
    // A variable's value by its name: NAN, or "(none)", when the program has
    // no variable of that name.
    double number(const char* name)
    {
        int index = findDictName(program(), reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)));
        return index >= DICT_BASE ? value(index) : NAN;
    }
    std::string string(const char* name)
    {
        int index = findDictName(program(), reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)));
        return index >= DICT_BASE ? text(index) : "(none)";
    }
    void setText(int index, const std::string& s)
    {
        uint8_t* data = program()->dictEntryAt(index)->dataPointer();
        storeShort(data, static_cast<int>(s.size()));
        memcpy(data + 2, s.data(), s.size());
    }

    // Appends a line; the chain follows the order of the calls. Its index.
    int line(int number, const Bytes& code)
    {
        pcb* p = program();
        auto& buffer = lines.emplace_back();
        buffer.push_back(static_cast<uint8_t>(code.size()));
        for (int b : code)
            buffer.push_back(static_cast<uint8_t>(b));
        int index = p->lineCount++;
        linetbl& entry = p->lineptr[index];
        entry.numberAndFlags = number;
        entry.source = nullptr;
        entry.code = buffer.data() + 1;
        entry.next = -2;
        if (index > 0)
            p->lineptr[index - 1].next = static_cast<int16_t>(index);
        p->firstLine = 0;
        return index;
    }

    // RUN: reset, then the interpreter from the first line. The run status.
    int run()
    {
        EXPECT_EQ(resetProgram(program()), 0);
        return go(MAIN_RUN);
    }

    // Enters the lines as command mode does, runs the pass and the program:
    // the error it stopped with, or -1 when a line was refused.
    int enterAndRun(const std::vector<const char*>& source)
    {
        for (const char* text : source) {
            int error = enterSourceLine(text, nullptr);
            EXPECT_EQ(error, 0) << text;
            if (error)
                return -1;
        }
        EXPECT_EQ(programPass(true, false), 1);
        currentError = 0;
        run();
        return currentError;
    }

    int go(int action = MAIN_GO)
    {
        mainActionCode = action;
        setRunStatus(RUNSTAT_ERROR);
        executeProgram();
        EXPECT_EQ(mainActionCode, MAIN_COMMAND);
        return getRunStatus();
    }

    int err() { return program()->onTable[ON_ERR_SLOT]; }
    std::string statusField(int n) { return statusLineSettings().texts[n]; }

    std::deque<std::vector<uint8_t>> lines;
};

// Clause images.
// target = a OP b (fused with the assignment)
inline Bytes assignOp(int target, int a, int op, int b) { return cat({{3}, w(target), w(a), w(b), {op, ASSIGN, 0, LET}}); }
inline Bytes assign(int target, int source) { return cat({{2}, w(target), w(source), {ASSIGN, 0, LET}}); }
// target = OP(a) for a unary operator
inline Bytes assignUnary(int target, int op, int a) { return cat({{2}, w(target), w(a), {op, ASSIGN, 0, LET}}); }
// target = (a OP b) through a temporary result.
inline Bytes assignCompare(int target, int a, int op, int b) { return assignOp(target, a, op, b); }
inline Bytes gotoLine(int index) { return cat({{0, 0xAC}, w(index), {CLOSE}}); }
inline Bytes gosubLine(int index) { return cat({{0, 0xA0}, w(index), {CLOSE}}); }
inline Bytes endClause() { return {0, 0x6F}; }
inline Bytes endWith(int value) { return cat({{1}, w(value), {0, 0x6F}}); }
// ON condition target (target -3 IGNORE, -2 SYSTEM).
inline Bytes onCondition(int condition, int target) { return cat({{0, 0x29, 0x80 | condition}, w(target), {CLOSE}}); }
