/*
 * Prints a broken invariant to stderr as file, line, message and condition, then aborts the
 * process.
 */
#include "platform/debug/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace platform
