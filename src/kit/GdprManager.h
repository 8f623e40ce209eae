#pragma once
// The kit's consent screen, in three pages: accept everything or decline (page 1), why it matters
// with accept or go on (page 2), and the two choices with the partners' privacy pages (page 3).
// The choices are stored in the kit's settings; whoever opened the screen hears when it closes.
#include <functional>
#include <string>
#include <vector>

#include "kit/BaseManager.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class Text;
class Toggle;
template <class S>
class StructBuilder;
}  // namespace platform

namespace Tavrin::Mosskit {

// An ad or measurement partner and the address of its privacy policy (settings).
struct Privacy {
    std::string name;
    std::string url;
    static void ReflectStruct(platform::StructBuilder<Privacy>& b);
};

class GdprManager : public BaseManager {
    WY_COMPONENT(GdprManager, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<GdprManager>& t);
    static platform::Ref<GdprManager> instance;
    // What "[GAME]" becomes in the screen's texts.
    static inline const char* PRODUCT_NAME = "Wreckyard";

    platform::Ref<platform::GameObject> canvas;
    platform::Ref<platform::GameObject> pfBPrivacy;
    platform::Ref<platform::Transform> gridPrivacies;
    platform::Ref<platform::GameObject> step1, step2, step3;
    platform::Ref<platform::Button> bS1Accept, bS1No, bS2Accept, bS2Next, bS3Accept, bS3Back;
    platform::Ref<platform::Toggle> togAnalytics, togAds;
    std::vector<platform::Ref<platform::Text>> texts;
    std::vector<Privacy> privacies;

    void Awake() override;
    void OnDestroy() override;
    void Show(std::function<void()> action);
    // 1 to 3; 0 when the screen is closed.
    int page() const;

private:
    void ShowPage(int number);
    void Close(bool analytics, bool ads);
    std::function<void()> _action;
};

}  // namespace Tavrin::Mosskit
