// callfixture.h - built-in functions called as the execution loop calls them:
// the arguments on the operand stack, one result pushed or an error number.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "interp/run.h"

using Value = std::variant<double, std::string>;
inline Value S(const std::string& text) { return text; }
inline Value E(int error) { return "error " + std::to_string(error); }

class FunctionCallFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        rpn.resize(64 * sizeof(RpnWord));
        work.resize(workBytes);
        area(rpnStack, rpn);
        area(workStack, work);
    }
    void TearDown() override { rpnStack = workStack = StackArea{}; }

    static void area(StackArea& a, std::vector<uint8_t>& block)
    {
        a.start = a.base = a.next = block.data();
        a.end = block.data() + block.size();
    }

    // An argument as a literal entry on the work stack.
    void push(const Value& v)
    {
        dictEntry* e;
        if (std::holds_alternative<double>(v)) {
            e = allocateWorkEntry(DICT_ENTRY_HEADER);
            ASSERT_NE(e, nullptr);
            e->setNumericLiteral(std::get<double>(v));
        } else {
            const std::string& text = std::get<std::string>(v);
            e = allocateWorkEntry(inPlaceDataDictSize(static_cast<int32_t>(text.size())));
            ASSERT_NE(e, nullptr);
            e->setStringLiteral(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int16_t>(text.size()));
        }
        pushOperand(reinterpret_cast<RpnWord>(e));
    }

    // Calls a function on the arguments, an array first when one is given;
    // the result, or the error as "error N". The function takes its
    // arguments off the operand stack and pushes one temporary result, or
    // nothing when it fails.
    Value call(bool numeric, int code, const std::vector<Value>& args, dictEntry* array = nullptr)
    {
        rpnStack.next = rpnStack.base;
        workStack.next = workStack.base;
        int count = static_cast<int>(args.size());
        if (array) {
            pushOperand(reinterpret_cast<RpnWord>(array));
            count++;
        }
        for (const Value& a : args)
            push(a);
        int depth = rpnDepth();
        int error = numeric ? numericFunction(code, count) : stringFunction(code, count);
        if (error) {
            EXPECT_EQ(rpnDepth(), depth - count) << "an error pushes nothing";
            return E(error);
        }
        EXPECT_EQ(rpnDepth(), depth - count + 1);
        RpnWord word = 0;
        popOperand(&word);
        dictEntry* e = reinterpret_cast<dictEntry*>(word);
        EXPECT_TRUE(e->flag & DE_TEMPORARY);
        if (!e->isString())
            return e->value;
        const uint8_t* d = e->dataPointer();
        EXPECT_EQ(countedLength(d), e->currentLength);
        return std::string(countedBytes(d), countedLength(d));
    }
    Value num(int code, const std::vector<Value>& args = {}) { return call(true, code, args); }
    Value str(int code, const std::vector<Value>& args = {}) { return call(false, code, args); }

    // The work stack's size; a fixture that needs more sets it before SetUp.
    int workBytes = 8000;
    std::vector<uint8_t> rpn, work;
};
