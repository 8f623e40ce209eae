#pragma once
// WY_ASSERT(condition, message): an invariant of ours, not a condition of the input (bad files and
// bad flags get errors, never asserts). In debug and sanitizer builds a broken one stops the
// program at once, naming the condition, the message and the place; in release builds it costs
// nothing and the code after it must stay safe on its own.
namespace platform {
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);
}  // namespace platform

#if defined(WY_CHECKED)
#define WY_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) : ::platform::AssertFailed(#condition, message, __FILE__, __LINE__))
#else
#define WY_ASSERT(condition, message) static_cast<void>(0)
#endif
