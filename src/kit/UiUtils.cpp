#include "kit/UiUtils.h"

#include <map>

#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiFade.h"

namespace Tavrin::Mosskit {
using namespace platform;

namespace {
// The fade running on each object; entries of finished fades are replaced by the next one.
std::map<const GameObject*, Tween>& Running() {
    static std::map<const GameObject*, Tween> running;
    return running;
}
}  // namespace

Tween UiUtils::FadeAll(GameObject* object, float alpha, float duration) {
    if (!object) return {};
    auto& running = Running();
    if (auto it = running.find(object); it != running.end()) {
        it->second.Kill(false);
        running.erase(it);
    }
    if (duration <= 0.0f) {
        for (Graphic* g : object->GetComponentsInChildren<Graphic>(true)) g->SetAlpha(alpha);
        return {};
    }
    Tween fade = UiFade::Fade(object, alpha, duration);
    running[object] = fade;
    return fade;
}

}  // namespace Tavrin::Mosskit
