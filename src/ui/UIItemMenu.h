#pragma once
// The weapon picker: a panel that slides up from the bottom of the HUD whenever a weapon must be
// chosen, offering two owned weapons drawn at random and one locked weapon a rewarded video
// unlocks. Picking hands the weapon to the player, returns the game to play and slides the panel
// away; a second pick during the same showing is refused.
#include <string>
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class RectTransform;
}

namespace Tavrin {

class IWeapon;
class UIItemMenuElement;

class UIItemMenu : public QXBehaviour {
    WY_COMPONENT(UIItemMenu, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<UIItemMenu>& t);
    static constexpr float HIDDEN_Y = -500.0f;
    static constexpr float SHOWN_Y = 150.0f;
    static constexpr float SLIDE_SECONDS = 0.6f;
    // Weapons every player owns from the start.
    static inline const std::vector<std::string> STARTING_WEAPONS = {"0", "11", "7"};

    platform::Ref<platform::GameObject> scrollView;
    platform::Ref<platform::GameObject> backgroundAds;
    platform::Ref<platform::GameObject> layout;
    bool isSelectWeapon = false;

    void Awake() override;
    // Slides in with a fresh offer and every weapon refilled.
    void Display();
    void Hide(bool fast = false);
    // Refills every entry's weapon and the held one.
    void ReloadItems();
    int reloadCount = 0;
    void PickWeapon(const std::string& fixId);
    void LoadThreeWeapon();
    void InitItem();
    // Every entry, inactive ones included, in their order on the panel.
    std::vector<UIItemMenuElement*> GetUIItemMenuElement() const;
    // The fixIDs offered by the last LoadThreeWeapon, the video offer last.
    const std::vector<std::string>& offered() const { return _offered; }

private:
    bool _isInit = false;
    platform::Ref<platform::RectTransform> _rect;
    std::vector<std::string> _offered;
};

}  // namespace Tavrin
