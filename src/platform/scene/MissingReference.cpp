/*
 * Logs one warning for each pair of component instance and field name. Report builds the line from
 * the object's name, the component's type and the field, and Reset empties the set so that the
 * same pairs can be logged again.
 */
#include "platform/scene/MissingReference.h"

#include <set>
#include <utility>

#include "platform/debug/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
namespace {
// Instance ids are never reused, so a new component missing the same field reports it again.
std::set<std::pair<int, std::string>>& Reported() {
    static std::set<std::pair<int, std::string>> reported;
    return reported;
}
}  // namespace

void MissingReference::Report(const Component& owner, std::string_view field, std::string_view skipped) {
    // emplace inserts nothing when the pair is already there, so a repeat returns before the
    // message is built.
    if (!Reported().emplace(owner.GetInstanceID(), std::string(field)).second) return;
    const GameObject* object = owner.gameObject();
    std::string line = (object ? object->name : std::string("(no object)")) + " (" + owner.GetType().name() +
        "): " + std::string(field) + " is missing";
    if (!skipped.empty()) line += ", " + std::string(skipped);
    Debug::LogWarning(line);
}

void MissingReference::Reset() { Reported().clear(); }

}  // namespace platform
