#pragma once
// An object stuck in a car part (a dart, a knife, a projectile). It watches the part's health and
// drops off once the part is worn down to a share of its health drawn when it got stuck, or at
// once when the part is gone; clear of the part, it becomes debris (DestroyedPart) that settles
// where it comes to rest.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class DestructibleElement;

class DetachableObject : public QXBehaviour {
    WY_COMPONENT(DetachableObject, QXBehaviour)
public:
    // Bounds of the share of the part's health at which the object falls.
    static constexpr float PERCENT_LIFE_FALL_MIN = 0.1f;
    static constexpr float PERCENT_LIFE_FALL_MAX = 0.4f;
    // Falling: the collider stays off this long so the object clears the part, and the sweep that
    // keeps it from tunnelling stays on this long.
    static constexpr float COLLIDER_OFF_DURATION = 0.06f;
    static constexpr float CONTINUOUS_DURATION = 0.4f;
    static constexpr float PUSH_UP_MIN = 0.5f;
    static constexpr float PUSH_UP_MAX = 1.5f;

    // Binds the object to the part it is stuck in and draws the share at which it falls.
    void SetDestructibleElement(DestructibleElement* de);
    void Update() override;
    // Drops the object: parked under the turning node, a free body pushed off the part.
    void Fall();

    bool isFall() const { return _isFall; }
    float percentFall() const { return _percentFall; }
    // Replaces the drawn share (a weapon that wants its own, and tests).
    void SetPercentFall(float share) { _percentFall = share; }
    DestructibleElement* destructibleElement() const;

private:
    bool _isFall = false;
    float _percentFall = 0.0f;
    platform::Ref<DestructibleElement> _de;
};

}  // namespace Tavrin
