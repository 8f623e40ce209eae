#pragma once
// One wheel of a car: the tyre object under its mount, with the rim ("Metal") as a child. A wheel
// is a destructible element with its own health rule (every real hit takes half of what is left)
// and a small state machine: the first real hit lets the tyre go flat (the tyre-deflating weapon)
// or makes it burst; a weapon that drops wheels knocks the whole wheel off instead.
#include <string>

#include "destruction/DestructibleElement.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class DestructibleWheel : public DestructibleElement {
    WY_COMPONENT(DestructibleWheel, DestructibleElement)
public:
    enum class States { Normal = 0, Deflate = 1, Explode = 2 };

    // Object name of a rim: weapons that strike one shake its wheel.
    static inline const std::string WHEEL_METAL = "Metal";
    // Identifier of the tyre-deflating weapon.
    static inline const std::string DEFLATE_WEAPON_ID = "11";
    static constexpr float BURST_SCALE = 1.2f;
    static constexpr float BURST_DURATION = 0.4f;
    static constexpr float DROP_SOLID_DELAY = 0.3f;
    // Minimum seconds between two tyre-blow sounds.
    static constexpr float TIRE_BLOW_INTERVAL = 0.03f;

    static void Reflect(platform::TypeBuilder<DestructibleWheel>& t);

    // Height of the flat tyre's flat line, in the tyre's own units (below its centre: negative).
    float deflatedTire = 0.0f;
    // Radius of the rim; places the smoke of a flat tyre.
    float metalHeight = 0.25f;
    bool isDroped = false;

    // Creation handler: the element's registry step and level, the wheel's own set-up, the smoke.
    void Awake() override;
    // The wheel's own set-up: a Wheel part data, 40 health at every level.
    void Init() override;
    int ImpactPoint(int damage) override;
    // Every such hit takes half of what is left; then drop, flat or burst.
    int ImpactPoint(int damage, const platform::Vector3& impactPoint, const platform::Vector3& relativeVelocity,
        bool dontAplyAction) override;

    States state() const { return _state; }
    void SetState(States value);
    // The held weapon is the tyre-deflating one.
    bool WeaponDeflateTire() const;
    // Knocks the wheel (its mount) off the car.
    void Drop();
    // The flat tyre's smoke, made with the wheel and lit when it goes flat.
    platform::GameObject* smoke() const { return _smoke.get(); }

protected:
    // The sound of a tyre giving way.
    virtual void PlayTireBlow();

private:
    platform::Ref<platform::GameObject> _tire;
    platform::Ref<platform::GameObject> _smoke;
    States _state = States::Normal;
};

}  // namespace Tavrin
