#pragma once
// A button that grants coins for a rewarded video watched to the end.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

namespace Tavrin {

class NeedCash : public QXBehaviour {
    WY_COMPONENT(NeedCash, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<NeedCash>& t);

    int32_t value = 0;
    platform::Ref<platform::Button> bNeedCash;
    platform::Ref<platform::Text> text;

    void Awake() override;
    void Update() override;
};

}  // namespace Tavrin
