#include "weapons/WeaponAtRest.h"

#include "core/Cam.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(WeaponAtRest)

void WeaponAtRest::LateUpdate() {
    Cam* camera = cam();
    if (!camera) return;
    Transform* lens = camera->qxCamera ? camera->qxCamera->transform() : camera->transform();
    transform()->SetPositionAndRotation(lens->position(), lens->rotation());
}

}  // namespace Tavrin
