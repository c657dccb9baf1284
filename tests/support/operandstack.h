// operandstack.h - the operand stack pointed at a small block of words for a
// test, with the words given on it; the stack before is put back at the end.
#pragma once

#include <cstdint>

#include "interp/run.h"

class OperandStack {
public:
    OperandStack() : saved(rpnStack) { hold(); }
    ~OperandStack() { rpnStack = saved; }
    OperandStack(const OperandStack&) = delete;
    OperandStack& operator=(const OperandStack&) = delete;

    // The words, first at the bottom: entries or small operands.
    template <typename... Words>
    void hold(Words... words)
    {
        static_assert(sizeof...(words) <= ROOM);
        const uintptr_t list[] = {toWord(words)..., 0};
        for (size_t i = 0; i < sizeof...(words); i++)
            block[i] = list[i];
        rpnStack.start = rpnStack.base = reinterpret_cast<uint8_t*>(block);
        rpnStack.next = rpnStack.base + sizeof...(words) * sizeof(uintptr_t);
        rpnStack.end = rpnStack.base + sizeof(block);
    }

private:
    static uintptr_t toWord(uintptr_t word) { return word; }
    static uintptr_t toWord(const void* entry) { return reinterpret_cast<uintptr_t>(entry); }

    static constexpr size_t ROOM = 4;
    StackArea saved;
    uintptr_t block[ROOM] = {};
};
