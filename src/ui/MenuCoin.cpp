#include "ui/MenuCoin.h"

#include "core/Cam.h"
#include "platform/debug/Trace.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(MenuCoin)

void MenuCoin::Reflect(TypeBuilder<MenuCoin>& t) { t.Field("iCoin", &MenuCoin::iCoin); }

Vector3 MenuCoin::GetCoinPosition() const {
    const GameObject* icon = iCoin ? iCoin->gameObject() : gameObject();
    const RectTransform* rect = icon ? icon->GetComponent<RectTransform>() : nullptr;
    Cam* gameCamera = cam();
    const Camera* lens = gameCamera && gameCamera->qxCamera ? gameCamera->qxCamera.get() : Camera::main();
    if (!rect || !lens) return transform()->position();
    Vector2 screen = RectTransformUtility::LocalPointToScreenPoint(rect, Vector2::zero());
    return lens->ScreenToWorldPoint(Vector3(screen.x, screen.y, 1.0f));
}

}  // namespace Tavrin
