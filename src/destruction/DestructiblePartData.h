#pragma once
// What kind of car part an object is, and its health. The part kinds are shared by the car and the
// weapons (which part types a weapon may damage or highlight). The health rules and the special
// destruction of parts come with the destruction work.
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
    static bool IsAGlass(Type type);
    static bool IsAWheel(Type type) { return type == Type::Wheel; }

    // In templates the kind is written "partType": "type" names the component there.
    static void Reflect(platform::TypeBuilder<DestructiblePartData>& t);

    Type type = Type::Other;
    bool overrideDefaultHP = false;
    int overrideHP = 0;
    bool asLinkedObjectToBreak = false;
    platform::Ref<platform::GameObject> linkedObjectToBreak;
};

}  // namespace Tavrin
