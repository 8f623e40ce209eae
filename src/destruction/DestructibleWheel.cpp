/*
 * Runs a car wheel's reaction to hits: losing health, then going flat, bursting or coming off with
 * its mount. Awake prepares the part data and an unlit smoke object; afterwards a hit with a point
 * passes half of the remaining health to the element's health rule and picks one outcome from the
 * held weapon. SetState carries out the flat and burst effects on the tyre itself, while Drop
 * works on the parent mount, so that whatever hangs under it leaves too. Burst and drop both
 * finish in delayed callbacks, which hold Refs and check them before use.
 */
#include "destruction/DestructibleWheel.h"

#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DeflatedTire.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructiblePartData.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "platform/debug/Trace.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DestructibleWheel)

void DestructibleWheel::Reflect(TypeBuilder<DestructibleWheel>& t) {
    t.Field("deflatedTire", &DestructibleWheel::deflatedTire).Field("metalHeight", &DestructibleWheel::metalHeight);
}

void DestructibleWheel::Awake() {
    DestructibleElement::Awake();
    Init();
    ResourcesManager* catalogue = resourcesManager();
    GameObject* smokeTemplate = catalogue ? catalogue->wheelsSmoke.get() : nullptr;
    // Without a smoke template the wheel still works: SetState checks _smoke before lighting it.
    if (!smokeTemplate) {
        if (catalogue) ReportMissing(catalogue->gameObject(), "wheelsSmoke");
        return;
    }
    // Just outside the rim's face, below the axle, blowing up and forwards; lit when the tyre goes flat.
    GameObject* smoke = Object::Instantiate(smokeTemplate, transform());
    if (!smoke) return;
    // The height follows the rim: a metalHeight of 0.25 puts the smoke at y = -0.2.
    smoke->transform()->SetLocalPosition(Vector3(0.12f, -0.8f * metalHeight, 0.0f));
    smoke->transform()->SetEulerAngles(Vector3(-40.0f, 0.0f, 0.0f));
    smoke->SetActive(false);
    _smoke = smoke;
}

void DestructibleWheel::Init() {
    DestructiblePartData* data = GetComponent<DestructiblePartData>();
    if (!data) data = gameObject()->AddComponent<DestructiblePartData>();
    data->type = Type::Wheel;
    data->overrideDefaultHP = false;
    // Run again by hand once the kind and override are set, because the data may already have
    // cached the health of another kind. Without this a part data added just above could keep the
    // 0 of Other instead of the wheel's 40.
    data->Awake();
    _destructiblePartData = data;
    _extraHit = 0;
    _healthPoints = data->HealthPoints();
    _asBeenSpecialyDestroy = false;
    _tire = gameObject();
}

// Leaves the tyre's state alone: only a hit with a point can flatten, burst or drop the wheel.
int DestructibleWheel::ImpactPoint(int damage) { return HelthPointsCalculation(damage, false); }

int DestructibleWheel::ImpactPoint(int, const Vector3&, const Vector3&, bool) {
    // The weapon's own damage is ignored. The half is rounded down: 40 left gives 20, 5 left gives
    // 2.
    int taken = HelthPointsCalculation(_healthPoints / 2, false);
    Player* holder = player();
    IWeapon* held = holder ? holder->weapon.get() : nullptr;
    // Dropping comes before the tyre's state, so the hit that knocks a wheel off does not also
    // flatten or burst it. Once isDroped is set, a further hit from such a weapon falls through to
    // the state check.
    if (held && held->isDropWheel && !isDroped) {
        Drop();
    } else if (_state == States::Normal) {
        SetState(WeaponDeflateTire() ? States::Deflate : States::Explode);
        PlayTireBlow();
    }
    return taken;
}

void DestructibleWheel::PlayTireBlow() {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    if (Mosskit::SoundManager* sound = kit ? kit->soundManager.get() : nullptr)
        sound->PlayEffect("TireBlow", 1.0f, "", TIRE_BLOW_INTERVAL);
}

// False with no player or no held weapon, in which case ImpactPoint makes the tyre burst.
bool DestructibleWheel::WeaponDeflateTire() const {
    Player* holder = player();
    IWeapon* held = holder ? holder->weapon.get() : nullptr;
    return held && held->fixID == DEFLATE_WEAPON_ID;
}

void DestructibleWheel::SetState(States value) {
    // Effects run only on a change, so repeating a state adds no second DeflatedTire or burst
    // tween. Going back to Normal only records the state and undoes nothing.
    if (value != _state) {
        if (value == States::Explode) {
            // A burst tyre never runs the element's special destruction.
            _asBeenSpecialyDestroy = true;
            Ref<DestructibleWheel> self = this;
            Tweens::Scale(transform(), Vector3(BURST_SCALE, BURST_SCALE, BURST_SCALE), BURST_DURATION)
                .SetIgnoreTimeScale(true)
                .OnComplete([self] {
                    DestructibleWheel* wheel = self.get();
                    if (!wheel) return;
                    // Only the renderer is switched off; the object stays active, since the
                    // explosion is created as its child.
                    if (MeshRenderer* renderer = wheel->GetComponentInChildren<MeshRenderer>(true)) renderer->SetEnabled(false);
                    ResourcesManager* catalogue = wheel->resourcesManager();
                    if (GameObject* fx = catalogue ? catalogue->wheelsExplosion.get() : nullptr)
                        Object::Instantiate(fx, wheel->transform());
                    else if (catalogue)
                        ReportMissing(catalogue->gameObject(), "wheelsExplosion");
                });
            Trace::Event("tyre", {{"part", gameObject()->name}, {"state", "burst"}});
        } else if (value == States::Deflate) {
            DeflatedTire* tire = gameObject()->AddComponent<DeflatedTire>();
            tire->SetDeflateValue(deflatedTire);
            if (GameObject* smoke = _smoke.get()) smoke->SetActive(true);
            Trace::Event("tyre", {{"part", gameObject()->name}, {"state", "flat"}});
        }
    }
    _state = value;
}

void DestructibleWheel::Drop() {
    // Set first, and never cleared here, so ImpactPoint cannot drop the same wheel twice.
    isDroped = true;
    MeshCollider* collider = GetComponent<MeshCollider>();
    if (collider) {
        collider->convex = true;
        // As a trigger the tyre can pass through the car while it leaves; the callback at the end
        // makes it solid again after 0.3 s.
        collider->isTrigger = true;
    }
    Transform* mount = transform()->parent();
    if (mount) {
        GameObject* mountObject = mount->gameObject();
        // The hit has just started the mount's shake: end it where it started, or it would drag the
        // loose wheel back to its old place in the new parent's space.
        TweenManager::Kill(mountObject, true);
        // The body goes on the mount, not on the tyre, so the mount and its children move as one.
        // A wheel without a mount gets only the collider changes.
        Rigidbody* body = mountObject->GetComponent<Rigidbody>();
        if (!body) body = mountObject->AddComponent<Rigidbody>();
        if (Game* controller = game())
            if (Transform* container = controller->GetRotationContainer()) mount->SetParent(container, true);
        mountObject->AddComponent<DestroyedPart>();
        Map* level = map();
        DestructibleCar* car = level ? level->car.get() : nullptr;
        // The push starts one unit above the car's position, or above CAR_CENTER when no car is
        // found, so a wheel lower than that is driven outwards and down.
        Vector3 centre = (car ? car->transform()->position() : CAR_CENTER) + Vector3::up();
        body->AddExplosionForce(1.0f, centre, 7.0f, 0.0f, ForceMode::Impulse);
    }
    Ref<MeshCollider> colliderRef = collider;
    InvokeCallback(DROP_SOLID_DELAY, [colliderRef] {
        if (colliderRef) colliderRef->isTrigger = false;
    });
    Trace::Event("tyre", {{"part", gameObject()->name}, {"state", "dropped"}});
}

}  // namespace Tavrin
