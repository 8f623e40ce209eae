/*
 * Offers a random boost on a sliding button, grants it after a rewarded video and takes it back
 * when play stops. Display draws the kind and slides the button in, OnBoostPressed asks for the
 * video, and ActivateBoost raises the player's isBoost flag and changes the weapon. Update or Hide
 * ends it through DisactivateBoost. The flag lives on the player while the kind lives here in
 * type, and most checks need both. Weapon values are worked out from the weapon's template, not
 * from the held copy, so applying a boost twice does not compound it.
 */
#include "core/Boost.h"

#include <cmath>
#include <set>

#include "core/Game.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "core/Utils.h"
#include "kit/AdsManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiFade.h"
#include "ui/MenuGame.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Boost)

void Boost::Reflect(TypeBuilder<Boost>& t) {
    t.Field("bBoost", &Boost::bBoost)
        .Field("bBoostSwitchWeapon", &Boost::bBoostSwitchWeapon)
        .Field("iBoost", &Boost::iBoost)
        .Field("sDamage", &Boost::sDamage)
        .Field("sSpeed", &Boost::sSpeed)
        .Field("sAmmo", &Boost::sAmmo)
        .Field("effectDamage", &Boost::effectDamage)
        .Field("effectSpeed", &Boost::effectSpeed)
        .Field("effectAmmo", &Boost::effectAmmo)
        .Method("DisplaySwitchWeapon", &Boost::DisplaySwitchWeapon);
}

// Walks from the global game to its HUD and gives null if a link is missing, so callers have to
// check the result.
Boost* Boost::HudBoost() {
    Game* controller = GAME.get();
    MenuGame* hud = controller ? controller->menuGame.get() : nullptr;
    return hud ? hud->boost.get() : nullptr;
}

const char* Boost::TypeName(Type kind) {
    switch (kind) {
        case Type::Damage: return "damage";
        case Type::Speed: return "speed";
        case Type::Ammo: return "ammo";
        default: return "none";
    }
}

void Boost::Awake() {
    QXBehaviour::Awake();
    if (bBoost) _rectT = bBoost->GetComponent<RectTransform>();
    // The listeners can outlive this component, so they hold a Ref and test it before the call.
    Ref<Boost> self = this;
    if (bBoost)
        bBoost->onClick.AddListener([self] {
            if (self) self->OnBoostPressed();
        });
    else
        ReportMissing(gameObject(), "bBoost");
    if (bBoostSwitchWeapon)
        bBoostSwitchWeapon->onClick.AddListener([self] {
            if (self) self->OnSwitchWeaponPressed();
        });
    else
        ReportMissing(gameObject(), "bBoostSwitchWeapon");
    for (GameObject* fx : {effectDamage.get(), effectSpeed.get(), effectAmmo.get()})
        if (fx) fx->SetActive(false);
    SetOfferX(HIDDEN_X);
    // A starting value only; drawing or activating a boost replaces it with the effect of the kind
    // in play.
    _effect = effectDamage;
    if (bBoostSwitchWeapon) bBoostSwitchWeapon->gameObject()->SetActive(false);
}

// The button can be pressed only while a rewarded video is ready. A running boost survives the
// Playing and PickWeapon states, so changing weapon keeps it; any other state ends it. Nothing is
// judged while an ad is on screen.
void Boost::Update() {
    if (AdOnScreen()) return;
    Mosskit::AdsManager* ads = Ads();
    if (bBoost) bBoost->interactable = ads && ads->IsRewardBasedVideo();
    Player* holder = player();
    Game* controller = game();
    if (!holder || !holder->isBoost || !controller) return;
    const Game::States s = controller->state.get();
    if (s != Game::States::Playing && s != Game::States::PickWeapon) DisactivateBoost();
}

// Reports the hidden position when there is no button to measure.
float Boost::offerX() const { return _rectT ? _rectT->anchoredPosition().x : HIDDEN_X; }

void Boost::SetOfferX(float x) {
    RectTransform* rect = _rectT.get();
    if (!rect) return;
    Vector2 at = rect->anchoredPosition();
    at.x = x;
    rect->SetAnchoredPosition(at);
}

void Boost::RandomizeBoost() {
    // Uniform over the kinds, drawn again until it differs from the last one offered.
    int drawn = 0;
    while (drawn == 0 || drawn == static_cast<int>(type)) drawn = Random::Range(1, TYPE_COUNT);
    type = static_cast<Type>(drawn);
    // Ammo is the fallback of the choice, which is enough because the loop above never leaves with
    // 0.
    const std::shared_ptr<Texture>* picture = type == Type::Damage ? &sDamage : type == Type::Speed ? &sSpeed : &sAmmo;
    if (iBoost) iBoost->sprite = *picture;
    _effect = EffectOf(type);
}

GameObject* Boost::EffectOf(Type kind) const {
    switch (kind) {
        case Type::Damage: return effectDamage.get();
        case Type::Speed: return effectSpeed.get();
        case Type::Ammo: return effectAmmo.get();
        default: return nullptr;
    }
}

// Gives back an empty tween when there is no button to slide, though a new kind has been drawn by
// then.
Tween Boost::Display() {
    RandomizeBoost();
    // Finishes a slide still under way, so two tweens never drive the same position.
    _slide.Kill(true);
    if (!bBoost || !_rectT) return {};
    bBoost->gameObject()->SetActive(true);
    Ref<RectTransform> rect = _rectT;
    Ref<Boost> self = this;
    // Copied now because type may be drawn again before the slide starts, and the trace should
    // name the kind this slide offered.
    const Type offered = type;
    _slide = Tweens::To<float>(
        rect.get(), [rect] { return rect ? rect->anchoredPosition().x : HIDDEN_X; },
        [self](const float& x) {
            if (self) self->SetOfferX(x);
        },
        SHOWN_X, SLIDE_SECONDS)
                 .OnStart([self, offered] {
                     // Not when Hide completes a slide that never began: nothing was offered then.
                     if (self && !self->_hiding) Trace::Event("boost_offered", {{"type", TypeName(offered)}});
                 });
    return _slide;
}

void Boost::OnBoostPressed() {
    Player* holder = player();
    if (holder && holder->isBoost) return;  // one boost a level: the button is on its way out
    Ref<Boost> self = this;
    // A video that was not watched to the reward changes nothing, and the offer stays on screen.
    auto granted = [self](bool watched) {
        if (self && watched) self->ActivateBoost();
    };
    if (Mosskit::AdsManager* ads = Ads())
        ads->ShowRewarded(granted);
    else
        granted(false);  // no advertising, no video: nothing is given
}

// Emptying the held weapon is how the player gets to change it early. The work sits in a callback
// so that it follows the interstitial, or runs at once when there is no advertising.
void Boost::OnSwitchWeaponPressed() {
    Ref<Boost> self = this;
    auto empty = [self] {
        if (!self) return;
        Player* holder = self->player();
        if (IWeapon* held = holder ? holder->weapon.get() : nullptr) held->ammunition = 0;
        self->ShowSwitchWeapon(false);
    };
    if (Mosskit::AdsManager* ads = Ads())
        ads->ShowInterstitial(empty, -1.0f, false);
    else
        empty();
}

void Boost::ActivateBoost() {
    Player* holder = player();
    if (!holder) return;
    // Has to come before BoostWeapon, which does nothing until Running sees this flag.
    holder->isBoost = true;
    _effect = EffectOf(type);
    BoostWeapon();
    IWeapon* held = holder->weapon.get();
    if (type == Type::Ammo) {
        // Fills the weapon up before ammunition stops running out, so the boost starts from a full
        // load.
        if (held) held->ammunition = held->nbMaxMunition;
        Utils::INFINITE_AMO = true;
    }
    if (GameObject* fx = _effect.get()) fx->SetActive(true);
    if (bBoost) bBoost->gameObject()->SetActive(false);
    Trace::Event("boost_taken", {{"type", TypeName(type)}, {"fix_id", held ? held->fixID : ""}});
}

// Asks for a weapon as well as the flag, so the callers below can dereference player()->weapon
// once this is true.
bool Boost::Running() const {
    Player* holder = player();
    return holder && holder->isBoost && holder->weapon;
}

// Needs no held weapon, unlike Running, so it also answers between two weapons.
bool Boost::IsDamageBoost() const {
    Player* holder = player();
    return holder && holder->isBoost && type == Type::Damage;
}

// Null means the catalogue has no weapon with this fixID; callers then leave the weapon's values
// alone. The set of reported names is static, so a fault is logged once per fixID and not once per
// boost.
const IWeapon* Boost::TemplateOf(const IWeapon& weapon) const {
    ResourcesManager* catalogue = resourcesManager();
    const IWeapon* found = catalogue ? catalogue->GetWeapon(weapon.fixID) : nullptr;
    if (!found) {
        // Every held weapon is a copy of a template: one without is a broken scene, said once.
        static std::set<std::string> reported;
        if (reported.insert(weapon.fixID).second)
            Debug::LogError(
                gameObject()->name + ": no weapon template for \"" + weapon.fixID + "\", the boost leaves it as it is");
    }
    return found;
}

// Also usable on a weapon picked while the boost runs, since it reads whatever the player holds at
// that moment.
void Boost::BoostWeapon() {
    if (!Running()) return;
    IWeapon& held = *player()->weapon;
    const IWeapon* source = TemplateOf(held);
    switch (type) {
        case Type::Speed:
            if (source) held.attackSpeed = source->attackSpeed * BOOST_SPEED_MULTI;
            break;
        // The result is rounded up to a whole number: a multiplier of 1.5 on a damage of 5 gives
        // 7.5, stored as 8.
        case Type::Damage:
            // -1 takes the whole part at once: doubling it would make no sense.
            if (source && source->damage != -1)
                held.damage = static_cast<int32_t>(std::ceil(BOOST_DAMAGE_MULTI * static_cast<float>(source->damage)));
            break;
        case Type::Ammo:
            // One pending timer: a pick before it ran starts the wait again.
            CancelInvoke("DisplaySwitchWeapon");
            Invoke("DisplaySwitchWeapon", SWITCH_WEAPON_DELAY);
            break;
        default: break;
    }
}

// Puts back the template's value for the boosted field only. It must run while isBoost is still
// set, or Running would stop it and the weapon would keep its boosted value. An ammo boost changed
// no such field, so nothing is restored for it.
void Boost::UnboostWeapon() {
    if (!Running()) return;
    IWeapon& held = *player()->weapon;
    const IWeapon* source = TemplateOf(held);
    if (!source) return;
    if (type == Type::Speed)
        held.attackSpeed = source->attackSpeed;
    else if (type == Type::Damage)
        held.damage = source->damage;
}

// Scales from the current size, so a second call on the same skin enlarges it again: 1.2 twice
// gives 1.44.
GameObject* Boost::BoostSkin(GameObject* skin, float value) const {
    if (skin && IsDamageBoost()) skin->transform()->SetLocalScale(skin->transform()->localScale() * value);
    return skin;
}

void Boost::ShowSwitchWeapon(bool show) {
    Button* button = bBoostSwitchWeapon.get();
    if (!button) return;
    GameObject* object = button->gameObject();
    // Stopped without being completed, as the code below sets the final look itself.
    _switchFade.Kill(false);
    if (show) {
        object->SetActive(true);
        _switchFade = UiFade::Fade(object, 1.0f, SWITCH_WEAPON_FADE);
        return;
    }
    // Hiding is immediate, and the zeroed alpha, inactive children included, lets the next fade in
    // start from nothing.
    for (Graphic* g : object->GetComponentsInChildren<Graphic>(true)) g->SetAlpha(0.0f);
    object->SetActive(false);
}

// Can be called with no boost running: the switches are simply turned off again and the trace
// event is left out.
void Boost::DisactivateBoost() {
    ShowSwitchWeapon(false);
    // Comes before isBoost is cleared below, because restoring the weapon depends on that flag.
    UnboostWeapon();
    if (type == Type::Ammo) Utils::INFINITE_AMO = false;
    if (GameObject* fx = _effect.get()) fx->SetActive(false);
    Player* holder = player();
    // Remembered before the flag is cleared, so the end is traced only for a boost that really
    // ran.
    const bool wasRunning = holder && holder->isBoost;
    if (holder) holder->isBoost = false;
    if (wasRunning) Trace::Event("boost_ended", {{"type", TypeName(type)}});
}

void Boost::Hide() {
    // A timer left pending from an ammo boost would bring the switch button back after the hide.
    CancelInvoke("DisplaySwitchWeapon");
    ShowSwitchWeapon(false);
    DisactivateBoost();
    // Completing a slide that has not begun still fires its OnStart, so the flag is up just for
    // the Kill to keep a false offer out of the trace.
    _hiding = true;
    _slide.Kill(true);
    _hiding = false;
    // Has to follow the Kill, since completing the slide leaves the button at its shown position.
    SetOfferX(HIDDEN_X);
}

}  // namespace Tavrin
