#pragma once
// The boost a level offers for a rewarded video: more damage, faster attacks or unlimited
// ammunition, one kind per offer and never the kind offered just before. The offer button slides
// in from the left edge of the HUD; once the video ran to the end the boost applies to the held
// weapon and to every weapon picked after it, shows its effect, and ends when the level leaves the
// playing states (or the HUD hides it). Boosted values are always computed from the weapon's
// catalogue template, so boosting twice never compounds and unboosting gives the template back.
// The ammunition boost also offers, 8 s after each boosted pick, a button that empties the weapon
// so that another one can be picked.
#include <memory>
#include <string>

#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

namespace platform {
class Button;
class Image;
class RectTransform;
class Texture;
}  // namespace platform

namespace Tavrin {

class IWeapon;

class Boost : public QXBehaviour {
    WY_COMPONENT(Boost, QXBehaviour)
public:
    enum class Type { None = 0, Damage = 1, Speed = 2, Ammo = 3 };
    static constexpr int TYPE_COUNT = 4;

    static void Reflect(platform::TypeBuilder<Boost>& t);

    static constexpr float BOOST_DAMAGE_MULTI = 2.0f;
    static constexpr float BOOST_SPEED_MULTI = 0.5f;
    // The offer button's x position on the canvas: hidden past the left edge, and shown.
    static constexpr float HIDDEN_X = -343.0f;
    static constexpr float SHOWN_X = 0.0f;
    static constexpr float SLIDE_SECONDS = 0.7f;
    // The ammunition boost's switch button comes this long after each boosted pick, fading in.
    static constexpr float SWITCH_WEAPON_DELAY = 8.0f;
    static constexpr float SWITCH_WEAPON_FADE = 0.6f;

    platform::Ref<platform::Button> bBoost;
    platform::Ref<platform::Button> bBoostSwitchWeapon;
    // The picture inside the offer button that shows the kind offered.
    platform::Ref<platform::Image> iBoost;
    std::shared_ptr<platform::Texture> sDamage;
    std::shared_ptr<platform::Texture> sSpeed;
    std::shared_ptr<platform::Texture> sAmmo;
    platform::Ref<platform::GameObject> effectDamage;
    platform::Ref<platform::GameObject> effectSpeed;
    platform::Ref<platform::GameObject> effectAmmo;
    // Kind offered or running; None until the first offer.
    Type type = Type::None;

    // The HUD's boost (null outside a scene with one).
    static Boost* HudBoost();
    // The trace's name of a kind: "none", "damage", "speed", "ammo".
    static const char* TypeName(Type kind);

    // A new kind and the offer button's slide in, returned so the HUD can delay it.
    platform::Tween Display();
    // Ends everything: pending switch button, running boost, the offer slid out at once.
    void Hide();
    // The running boost applied to the held weapon (from its template's values).
    void BoostWeapon();
    // The held weapon's template values back.
    void UnboostWeapon();
    // Under a running damage boost the skin's local scale grows by `value`; returns `skin`.
    platform::GameObject* BoostSkin(platform::GameObject* skin, float value = 2.0f) const;
    // A damage boost is running (what the car's dents and the weapons' skins ask).
    bool IsDamageBoost() const;
    void ShowSwitchWeapon(bool show);

    void Awake() override;
    void Update() override;

    // Offer button: the rewarded video, and the boost when it ran to the end.
    void OnBoostPressed();
    // Switch button: an interstitial, then the held weapon is emptied so the picker comes back.
    void OnSwitchWeaponPressed();
    // The named delayed call of the ammunition boost's switch button.
    void DisplaySwitchWeapon() { ShowSwitchWeapon(true); }

    float offerX() const;
    platform::GameObject* effect() const { return _effect.get(); }

private:
    void RandomizeBoost();
    void ActivateBoost();
    void DisactivateBoost();
    void SetOfferX(float x);
    // The catalogue template of the held weapon, or null (reported once per weapon).
    const IWeapon* TemplateOf(const IWeapon& weapon) const;
    platform::GameObject* EffectOf(Type kind) const;
    bool Running() const;

    platform::Ref<platform::RectTransform> _rectT;
    platform::Ref<platform::GameObject> _effect;
    platform::Tween _slide;
    platform::Tween _switchFade;
    bool _hiding = false;  // Hide is completing the slide
};

}  // namespace Tavrin
