/*
 * Moves the crate down every frame and, when it is set off, turns it into one round of hits.
 * Touching the ground layer removes the crate with no damage and no effect; Explode is the other
 * way out, and canHit lets it run only once. Explode collects the colliders in range as Refs, hits
 * each part that qualifies, reports the outcome to the trace, places the effect and then schedules
 * the removal of the crate.
 */
#include "weapons/TntBehaviour.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/Game.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "platform/debug/Trace.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin {
using platform::GameObject;
using platform::Vector3;

WY_REGISTER(TntBehaviour)

void TntBehaviour::Reflect(platform::TypeBuilder<TntBehaviour>& t) {
    t.Field("damage", &TntBehaviour::damage)
        .Field("fxExplode", &TntBehaviour::fxExplode)
        .Field("canHit", &TntBehaviour::canHit)
        .Field("speed", &TntBehaviour::speed);
}

void TntBehaviour::Start() {
    // The first level is gentler: its crates hit half as hard.
    DataManager* data = dataManager();
    // Integer division drops the remainder: 25 becomes 12 and 1 becomes 0. Without a DataManager
    // the damage stays whole.
    if (data && data->GetLevel() <= 1) damage /= 2;
}

void TntBehaviour::Update() {
    // At speed 10 a frame of 0.02 s lowers the crate by 0.2 units.
    transform()->SetPosition(transform()->position() + Vector3::down() * (speed * platform::Time::deltaTime()));
}

void TntBehaviour::OnTriggerEnter(platform::Collider* other) {
    GameObject* o = other ? other->gameObject() : nullptr;
    if (o && o->layer == GROUND_LAYER) platform::Object::Destroy(gameObject());
}

void TntBehaviour::Explode() {
    if (!canHit) return;
    // Cleared before the first hit, so a hit that leads back into Explode stops at the check
    // above, as does a second call during REMOVE_DELAY.
    canHit = false;
    const Vector3 centre = transform()->position();
    // Colliders are gathered first: a hit may break off or destroy what the query returned.
    std::vector<platform::Ref<platform::Collider>> found;
    for (platform::Collider* c : platform::Physics::OverlapSphere(centre, RADIUS)) found.emplace_back(c);
    // A part made of several colliders is still hit once.
    std::vector<DestructibleElement*> handled;
    nlohmann::json reached = nlohmann::json::array();
    for (const auto& ref : found) {
        platform::Collider* collider = ref.get();
        // Null when an earlier hit in this same loop destroyed the collider.
        if (!collider) continue;
        DestructibleElement* element = collider->GetComponent<DestructibleElement>();
        if (!element || element->GetRemainingHp() <= 0 || element->GetElementType() == DestructiblePartData::Type::Wheel)
            continue;
        if (std::find(handled.begin(), handled.end(), element) != handled.end()) continue;
        DestructibleCar* car = collider->GetComponentInParent<DestructibleCar>();
        if (!car) continue;
        handled.push_back(element);
        platform::Ref<DestructibleElement> part = element;
        platform::Ref<DestructibleCar> owner = car;
        // The name is copied and the car kept as a Ref before the hit, because ImpactPoint may
        // destroy the objects they come from.
        const std::string name = element->gameObject()->name;
        const Vector3 impact = platform::Physics::ClosestPoint(centre, collider);
        // The direction passed runs from the point hit back towards the centre of the blast.
        const int taken = element->ImpactPoint(damage, impact, centre - impact, false);
        reached.push_back({{"part", name}, {"damage", taken}});
        // Coins for what the part lost; the car's own total follows from the part.
        if (DestructibleCar* c = owner.get()) c->RemoveLife(0, impact);
    }
    // Sent even when nothing was in range; the list of parts is then empty.
    platform::Trace::Event("explosion", {{"parts", reached}, {"damage", damage}, {"at", {centre.x, centre.y, centre.z}}});
    if (GameObject* fx = fxExplode.get()) {
        Game* controller = game();
        platform::Transform* trash = controller ? controller->trash.get() : nullptr;
        // Without a game there is no trash container, and the effect is created with a null
        // parent.
        if (GameObject* copy = platform::Object::Instantiate(fx, trash)) {
            copy->transform()->SetPositionAndRotation(centre, platform::Quaternion::identity());
            copy->SetActive(true);
        }
    }
    platform::Object::Destroy(gameObject(), REMOVE_DELAY);
}

}  // namespace Tavrin
