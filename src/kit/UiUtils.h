#pragma once
// Interface helpers the kit's screens and the game's share.
#include "platform/tween/Tween.h"

namespace platform {
class GameObject;
}

namespace Tavrin::Mosskit {

class UiUtils {
public:
    // Fades every image and text of the object and its children to `alpha` over `duration` real
    // seconds (0: at once), stopping a fade of the same object still running.
    static platform::Tween FadeAll(platform::GameObject* object, float alpha, float duration);
};

}  // namespace Tavrin::Mosskit
