/*
 * Builds one JSON object per event and hands it to the open file, to the registered listeners, or
 * to both. File and listeners sit in one process-wide state but work independently: closing the
 * file leaves the listeners in place.
 */
#include "platform/debug/Trace.h"

#include <cstdio>
#include <map>

#include "platform/time/Time.h"

namespace platform {
namespace {
struct TraceState {
    FILE* file = nullptr;
    std::map<int, Trace::Listener> listeners;
    int next = 1;
};
TraceState& S() {
    static TraceState state;
    return state;
}
}  // namespace

bool Trace::Open(const std::string& path) {
    Close();
    S().file = std::fopen(path.c_str(), "w");
    return S().file != nullptr;
}

void Trace::Close() {
    if (S().file) std::fclose(S().file);
    S().file = nullptr;
}

bool Trace::IsOpen() { return S().file != nullptr; }

void Trace::Event(const std::string& event, nlohmann::json fields) {
    // With no file and no listener, return before any JSON is built.
    if (!S().file && S().listeners.empty()) return;
    nlohmann::json line = nlohmann::json::object();
    line["event"] = event;
    line["frame"] = Time::frameCount();
    line["t"] = Time::timeAsDouble();
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    if (S().file) {
        std::string text = line.dump() + "\n";
        std::fwrite(text.data(), 1, text.size(), S().file);
        // Flushed line by line, so events already written survive a crash of the process.
        std::fflush(S().file);
    }
    // Loops over a copy, so a listener may add or remove listeners while it is being called.
    auto listeners = S().listeners;
    for (auto& [id, listener] : listeners) listener(line);
}

int Trace::AddListener(Listener listener) {
    int id = S().next++;
    S().listeners[id] = std::move(listener);
    return id;
}

void Trace::RemoveListener(int id) { S().listeners.erase(id); }

}  // namespace platform
