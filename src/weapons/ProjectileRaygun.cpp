/*
 * Settles the contact of a ray-gun projectile in one pass. CustomCollision marks the projectile
 * used, lets its weapon judge the struck part and, when the part is accepted, drains it and passes
 * the damage taken on to the car. The part's swelling and shrinking run on in tweens after the
 * projectile is gone. The hit effect and the destruction come last, whatever was struck.
 */
#include "weapons/ProjectileRaygun.h"

#include "core/Map.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "platform/debug/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"
#include "weapons/Projectile.h"

namespace Tavrin {
using platform::Vector3;

WY_REGISTER(ProjectileRaygun)

void ProjectileRaygun::CustomCollision(const platform::Collision& collision, Projectile* projectile) {
    if (!projectile) return;
    // Only the first contact counts, as for every projectile (several may arrive in one step).
    projectile->used = true;
    platform::Collider* touched = collision.collider;
    platform::Ref<DestructibleElement> element = DestructibleCar::StruckElement(touched);
    IWeapon::CharacterCheck(touched, game());
    const Vector3 point = Projectile::ContactPoint(collision, projectile->transform()->position());
    Canon* weapon = projectile->weapon.get();
    int taken = 0;
    const bool valid = element && weapon && weapon->ValidTarget(element->GetElementType());
    if (valid) {
        IWeapon::HitSmallGlass(point, projectile->damage);
        Vector3 direction = (-collision.relativeVelocity).normalized() * Projectile::PROJECTILE_STRENGTH_PHYSYC;
        if (DestructibleElement* e = element.get()) {
            taken = e->ImpactPoint(-1, point, direction, true);
            platform::Transform* part = e->transform();
            // The tween outlives this call and the projectile, so its callback holds a Ref to the
            // part and not this component: a part removed during the 0.4 s swell reads as null and
            // the shrink is skipped.
            platform::Ref<platform::Transform> partRef = part;
            platform::Tweens::Scale(part, SWELL_SCALE, SWELL_DURATION).SetEase(platform::Ease::OutCirc).OnComplete([partRef] {
                if (platform::Transform* p = partRef.get())
                    platform::Tweens::Scale(p, 0.0f, VANISH_DURATION).SetEase(platform::Ease::InOutExpo);
            });
        }
        Map* level = map();
        if (DestructibleCar* car = level ? level->car.get() : nullptr) {
            car->AddCoins(point);
            car->HitCar(taken);
        }
        Projectile::HeavyVibration();
    }
    // Refused contacts are traced too: the part is null when no element was struck, and taken
    // stays 0.
    platform::Trace::Event("projectile_contact",
        {{"weapon", weapon ? weapon->fixID : std::string()},
            {"part", element ? nlohmann::json(element->gameObject()->name) : nlohmann::json()}, {"valid", valid},
            {"taken", taken}, {"raygun", true}});
    projectile->Hit(point, game());
    platform::Object::Destroy(gameObject());
}

}  // namespace Tavrin
