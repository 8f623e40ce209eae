#pragma once
// The engine's debug log: errors, warnings and messages, to stderr or to a file (--log FILE).
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Message, Warning, Error };

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Sends the log to a file instead of stderr; false (and the log stays on stderr) when it cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    // Messages below this level are dropped (errors always pass).
    static void SetMinimumLevel(LogLevel level);
    // Observers see every line that passes the filter (tests use this to check what was logged).
    using Listener = std::function<void(LogLevel, std::string_view)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
    static int ErrorCount();
};

}  // namespace platform
