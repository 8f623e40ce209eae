#include "destruction/DestructibleGlass.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(DestructibleGlass)

std::shared_ptr<platform::Material> DestructibleGlass::GLASS_INSIDE_MATERIAL;
platform::Ref<platform::GameObject> DestructibleGlass::GLASS_FRACTURE_PIECE;

void DestructibleGlass::Awake() { Init(); }

}  // namespace Tavrin
