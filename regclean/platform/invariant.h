// invariant.h - the invariants of zvregclean's structs with states (the
// window tree, the message queue, focus and capture), checked by the test
// build (ZV_CHECK_INVARIANTS) as the runtime checks its own: a failure
// names the expression, the source file and the line on standard error and
// ends the process. The release build does not evaluate them, but still
// names what they read (an unevaluated operand), so that a variable that
// serves only the invariants is not an unused one there.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void zafInvariantFailed(const char* expression, const char* file, int line)
{
    fprintf(stderr, "zvregclean: invariant failed: %s (%s, line %d)\n", expression, file, line);
    abort();
}

#ifdef ZV_CHECK_INVARIANTS
#define ZAF_INVARIANT(expr) ((expr) ? (void)0 : zafInvariantFailed(#expr, __FILE__, __LINE__))
#else
#define ZAF_INVARIANT(expr) ((void)sizeof((expr) ? 1 : 0))
#endif
