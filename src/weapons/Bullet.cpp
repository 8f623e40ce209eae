/*
 * Launches a rigid body once and counts down to its removal.
 */
#include "weapons/Bullet.h"

#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin {

WY_REGISTER(Bullet)

void Bullet::Reflect(platform::TypeBuilder<Bullet>& t) {
    t.Field("shotType", &Bullet::shotType).Field("killTime", &Bullet::killTime);
}

void Bullet::Shoot(int32_t force, ShotType type) {
    shotType = type;
    platform::Rigidbody* body = GetComponent<platform::Rigidbody>();
    if (!body) return;
    // VelocityChange ignores the body's mass: a force of 3 adds 30 m/s along forward.
    body->AddForce(transform()->forward() * (SPEED_BY_FORCE * static_cast<float>(force)), platform::ForceMode::VelocityChange);
}

void Bullet::Update() {
    // The field itself is the countdown, so its configured value is used up in flight.
    killTime -= platform::Time::deltaTime();
    if (killTime <= 0.0f) platform::Object::Destroy(gameObject());
}

}  // namespace Tavrin
