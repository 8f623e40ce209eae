/*
 * Answers a component's questions about its GameObject by forwarding them, and falls back to null,
 * an empty string or false while it is attached to none.
 */
#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace platform {

const TypeInfo& Component::StaticType() {
    static TypeInfo& info = RegisterComponentType<Component>("Component");
    return info;
}
namespace {
// Registers the type at static initialisation instead of at its first use.
[[maybe_unused]] const TypeInfo& g_componentType = Component::StaticType();
}

Transform* Component::transform() const { return _gameObject ? _gameObject->transform() : nullptr; }

const std::string& Component::name() const {
    static const std::string none;
    return _gameObject ? _gameObject->name : none;
}

const std::string& Component::tag() const {
    static const std::string none;
    return _gameObject ? _gameObject->tag : none;
}

bool Component::CompareTag(const std::string& value) const { return _gameObject && _gameObject->tag == value; }

}  // namespace platform
