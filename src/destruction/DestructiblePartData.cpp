/*
 * Gives each car part its full health, either from a per-object override or from a table keyed by
 * the part's kind. The value is worked out by Awake, or by the first HealthPoints call if that
 * comes sooner, and both go through ComputeHealthPoints, which caches it. Later reads return the
 * cached number, so code that changes the kind or the override afterwards must call Awake again,
 * as DestructibleWheel::Init does.
 */
#include "destruction/DestructiblePartData.h"

#include "platform/debug/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(DestructiblePartData)

void DestructiblePartData::Reflect(platform::TypeBuilder<DestructiblePartData>& t) {
    t.Field("partType", &DestructiblePartData::type)
        .Field("overrideDefaultHP", &DestructiblePartData::overrideDefaultHP)
        .Field("overrideHP", &DestructiblePartData::overrideHP)
        .Field("asLinkedObjectToBreak", &DestructiblePartData::asLinkedObjectToBreak)
        .Field("linkedObjectToBreak", &DestructiblePartData::linkedObjectToBreak);
}

// Other is listed with 0, so a part left at the default kind gets no health and logs nothing,
// whereas a kind absent from the table is logged as an error.
const std::map<DestructiblePartData::Type, int> DestructiblePartData::PV_BY_TYPE = {
    {Type::Body, 80},
    {Type::Door, 50},
    {Type::FrontGlass, 50},
    {Type::BackGlass, 40},
    {Type::SideGlass, 40},
    {Type::SmallGlass, 10},
    {Type::Hood, 70},
    {Type::Roof, 60},
    {Type::Trunk, 60},
    {Type::Wheel, 40},
    {Type::BumperFront, 40},
    {Type::BumperBack, 40},
    {Type::SidePanel, 10},
    {Type::Other, 0},
    {Type::Mirror, 10},
    {Type::Wing, 40},
};

void DestructiblePartData::Awake() { ComputeHealthPoints(); }

int DestructiblePartData::HealthPoints() const {
    if (!_healthSet) ComputeHealthPoints();
    return _healthPoints;
}

// Const because HealthPoints calls it, hence the mutable fields. Every path below sets
// _healthPoints: a Door without an override gets 50, with overrideHP 25 it gets 25, and with -5 it
// gets 0 and an error.
void DestructiblePartData::ComputeHealthPoints() const {
    // Set on the error paths too, so a badly set up part is logged once per computation and not on
    // every read.
    _healthSet = true;
    const std::string owner = gameObject() ? gameObject()->name : std::string("(no object)");
    if (overrideDefaultHP) {
        // A negative health would take away from the car's total; the part counts as 0 instead.
        if (overrideHP < 0) {
            platform::Debug::LogError(
                "[DestructiblePartData] " + owner + ": overrideHP " + std::to_string(overrideHP) + " is negative, 0 used");
            _healthPoints = 0;
        } else {
            _healthPoints = overrideHP;
        }
        return;
    }
    auto it = PV_BY_TYPE.find(type);
    if (it == PV_BY_TYPE.end()) {
        platform::Debug::LogError("[DestructiblePartData] " + owner + ": part type " + TypeName(type) +
            " has no default health and overrideDefaultHP is off, 0 used");
        _healthPoints = 0;
        return;
    }
    _healthPoints = it->second;
}

// Returns string literals, so callers have nothing to free; a value outside the enum gives "?".
const char* DestructiblePartData::TypeName(Type type) {
    switch (type) {
        case Type::Body: return "Body";
        case Type::Door: return "Door";
        case Type::FrontGlass: return "FrontGlass";
        case Type::BackGlass: return "BackGlass";
        case Type::SideGlass: return "SideGlass";
        case Type::SmallGlass: return "SmallGlass";
        case Type::Hood: return "Hood";
        case Type::Roof: return "Roof";
        case Type::Trunk: return "Trunk";
        case Type::Wheel: return "Wheel";
        case Type::BumperFront: return "BumperFront";
        case Type::BumperBack: return "BumperBack";
        case Type::SidePanel: return "SidePanel";
        case Type::Other: return "Other";
        case Type::All: return "All";
        case Type::None: return "None";
        case Type::Glass: return "Glass";
        case Type::Mirror: return "Mirror";
        case Type::Wing: return "Wing";
    }
    return "?";
}

bool DestructiblePartData::IsAGlass(Type type) {
    return type == Type::FrontGlass || type == Type::BackGlass || type == Type::SideGlass || type == Type::SmallGlass;
}

}  // namespace Tavrin
