// What every fuzz target here shares: a check that stops the run with a
// message naming the broken promise, so a finding explains itself in the log
// next to the input libFuzzer saves.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace pellion::fuzz {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void require(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

}  // namespace pellion::fuzz
