#include "destruction/DestructiblePartData.h"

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
    return type == Type::FrontGlass || type == Type::BackGlass || type == Type::SideGlass ||
           type == Type::SmallGlass || type == Type::Glass;
}

}  // namespace Tavrin
