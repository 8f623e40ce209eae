#pragma once
// The event trace (--trace FILE): one JSON object a line for each game event, stamped with the
// frame number and the game time, so a run can be read back or compared with another.
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class Trace {
public:
    static bool Open(const std::string& path);  // false when the file cannot be written
    static void Close();
    static bool IsOpen();
    // `fields` must be a JSON object; "event", "frame" and "t" are added.
    static void Event(const std::string& event, nlohmann::json fields = nlohmann::json::object());
    // Observers see every event, with or without a file (tests, the summary line).
    using Listener = std::function<void(const nlohmann::json&)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
};

}  // namespace platform
