#pragma once
// A buyer on the victory screen: a portrait, a speech bubble with the offer, and its button
// pulsing. Pictures come from the catalogue's "UI-characters" set by name.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Image;
class Text;
}  // namespace platform

namespace Tavrin {

class UICharacter : public QXBehaviour {
    WY_COMPONENT(UICharacter, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<UICharacter>& t);

    platform::Ref<platform::Image> iBubble;
    platform::Ref<platform::Image> iCharacter;
    platform::Ref<platform::Text> tPrice;
    int32_t price = 0;

    void Awake() override;
    // Buyer `index` (0 to 5) with one of its three faces, offering `price`.
    void Init(int index, int32_t offer);
};

}  // namespace Tavrin
