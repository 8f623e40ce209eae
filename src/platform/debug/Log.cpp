/*
 * Writes messages to one sink, the opened file or else stderr, and passes them on to the
 * registered listeners. The three Log calls all go through Write, and one mutex guards the sink,
 * the level, the listeners and the error count.
 */
#include "platform/debug/Log.h"

#include <map>
#include <mutex>

namespace platform {
namespace {
struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    LogLevel minimum = LogLevel::Message;
    std::map<int, Debug::Listener> listeners;
    int nextListener = 1;
    int errors = 0;
};
LogState& State() {
    static LogState state;
    return state;
}
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        default: return "";
    }
}
}  // namespace

void Debug::Log(std::string_view message) { Write(LogLevel::Message, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }

void Debug::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::map<int, Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        if (level == LogLevel::Error) ++s.errors;
        // Errors get through whatever the minimum is. A message dropped here reaches no listener
        // either.
        if (level < s.minimum && level != LogLevel::Error) return;
        FILE* out = s.file ? s.file : stderr;
        // The length is passed because a string_view need not end in a null character.
        std::fprintf(out, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
        std::fflush(out);
        // Copied so that listeners run without the lock: one that logs or removes itself would
        // otherwise deadlock. A listener removed meanwhile may still get this message.
        listeners = s.listeners;
    }
    for (auto& [id, listener] : listeners) listener(level, message);
}

bool Debug::OpenFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "a");
    // The old file is still open at this point, so a failed open leaves logging as it was.
    if (!f) return false;
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = f;
    return true;
}

void Debug::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

void Debug::SetMinimumLevel(LogLevel level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.minimum = level;
}

int Debug::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids start at 1 and are not reused after a removal.
    int id = s.nextListener++;
    s.listeners[id] = std::move(listener);
    return id;
}

void Debug::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

int Debug::ErrorCount() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.errors;
}

}  // namespace platform
