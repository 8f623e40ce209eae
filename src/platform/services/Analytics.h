#pragma once
// The analytics service as the kit calls it: events with named parameters. No analytics SDK
// exists on these machines, so this stand-in records each event in the debug log
// ("[Analytics] name {...}") and in the trace ("analytics_event"). Collection follows the player's
// consent: while it is off, events are dropped (and counted as such).
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class Analytics {
public:
    // `parameters` is a JSON object of named values, kept in the order given.
    static void LogEvent(const std::string& name, const nlohmann::ordered_json& parameters = nlohmann::ordered_json::object());
    static void SetCollectionEnabled(bool enabled);
    static bool collectionEnabled();
    static int eventsLogged();
    static int eventsDropped();
    // Back to a fresh start (tests).
    static void Reset();
};

}  // namespace platform
