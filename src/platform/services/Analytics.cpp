/*
 * Sends each event to the log and the trace while collection is on, and otherwise only counts it
 * as dropped. The switch and both counters are shared by the whole process.
 */
#include "platform/services/Analytics.h"

#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"

namespace platform {
namespace {
bool g_enabled = true;
int g_logged = 0;
int g_dropped = 0;
}  // namespace

void Analytics::LogEvent(const std::string& name, const nlohmann::ordered_json& parameters) {
    if (!g_enabled) {
        ++g_dropped;
        return;
    }
    ++g_logged;
    // Anything but an object, such as an array or null, is replaced by an empty object.
    const nlohmann::ordered_json params = parameters.is_object() ? parameters : nlohmann::ordered_json::object();
    Debug::Log("[Analytics] " + name + " " + params.dump());
    Trace::Event("analytics_event", {{"name", name}, {"parameters", nlohmann::json::parse(params.dump())}});
}

void Analytics::SetCollectionEnabled(bool enabled) { g_enabled = enabled; }
bool Analytics::collectionEnabled() { return g_enabled; }
int Analytics::eventsLogged() { return g_logged; }
int Analytics::eventsDropped() { return g_dropped; }

void Analytics::Reset() {
    g_enabled = true;
    g_logged = 0;
    g_dropped = 0;
}

}  // namespace platform
