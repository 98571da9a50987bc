#pragma once
// LW_ASSERT(condition): checks an invariant that the code relies on and that
// no input can break (an index within its bounds, columns of equal length),
// as opposed to bad input, which raises an error the caller handles.
//
// On in Debug builds and in the sanitizer builds (LW_ASSERTIONS, which the
// build defines with LW_SANITIZE, a Release one included): a false condition
// writes the condition, file and line to stderr and aborts, so a test run
// stops at the broken invariant. Off in Release builds (NDEBUG): the
// condition is compiled, so that it stays correct, but never evaluated.
//
// For what the compiler can check, such as block sizes, static_assert.

#if !defined(NDEBUG) || defined(LW_ASSERTIONS)
#define LW_ASSERTIONS_ON 1
#define LW_ASSERT(condition)                                                                       \
    ((condition) ? static_cast<void>(0) : ::LwAssertionFailed(#condition, __FILE__, __LINE__))
#else
#define LW_ASSERTIONS_ON 0
#define LW_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif

// Writes the failed condition and aborts the process.
[[noreturn]] void LwAssertionFailed(const char* condition, const char* file, int line) noexcept;
