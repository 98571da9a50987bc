/*
 * Reports a broken invariant on stderr, flushed before abort() ends the process.
 */
#include "Assert.h"

#include <cstdio>
#include <cstdlib>

void LwAssertionFailed(const char* condition, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
