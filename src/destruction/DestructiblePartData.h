#pragma once
// What kind of car part an object is, and its health. The part kinds are shared by the car and the
// weapons (which part types a weapon may damage or highlight). The element on the same object
// (DestructibleElement) holds the remaining health and applies the hit rules.
#include <map>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class GameObject;
}

namespace Tavrin {

class DestructiblePartData : public platform::Component {
    WY_COMPONENT(DestructiblePartData, platform::Component)
public:
    enum class Type {
        Body = 0,
        Door = 1,
        FrontGlass = 2,
        BackGlass = 3,
        SideGlass = 4,
        SmallGlass = 5,
        Hood = 6,
        Roof = 7,
        Trunk = 8,
        Wheel = 9,
        BumperFront = 10,
        BumperBack = 11,
        SidePanel = 12,
        Other = 13,
        All = 14,
        None = 15,
        Glass = 16,
        Mirror = 17,
        Wing = 18,
    };
    static const char* TypeName(Type type);
    // The four pane kinds; the weapon-side Glass category is not a pane.
    static bool IsAGlass(Type type);
    static bool IsAWheel(Type type) { return type == Type::Wheel; }

    // Health of each part kind. All, None and Glass are weapon-side categories and have no entry:
    // a part of one of those kinds must override its health.
    static const std::map<Type, int> PV_BY_TYPE;

    // In templates the kind is written "partType": "type" names the component there.
    static void Reflect(platform::TypeBuilder<DestructiblePartData>& t);

    Type type = Type::Other;
    bool overrideDefaultHP = false;
    int overrideHP = 0;
    bool asLinkedObjectToBreak = false;
    platform::Ref<platform::GameObject> linkedObjectToBreak;

    // Creation handler: works out HealthPoints.
    void Awake() override;
    // The part's full health: overrideHP when overriding, else the table's entry for the kind.
    // Worked out on first use when the creation handler has not run yet (a component added before
    // its neighbour woke), so an element never reads a health that was not set.
    int HealthPoints() const;

private:
    void ComputeHealthPoints() const;

    mutable int _healthPoints = 0;
    mutable bool _healthSet = false;
};

}  // namespace Tavrin
