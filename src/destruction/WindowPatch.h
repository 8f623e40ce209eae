#pragma once
// One piece of a cracked pane. While in the pane it is nudged a little off the pane's surface so the
// pieces read as a crack pattern, and hits on it go to the pane; ejected, it flies off the car,
// turns with the platform or settles on the ground, and shrinks away as debris.
#include "core/QXBehaviour.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Ref.h"

namespace platform {
struct Collision;
}

namespace Tavrin {

class DestructiblePartData;

class WindowPatch : public QXBehaviour {
    WY_COMPONENT(WindowPatch, QXBehaviour)
public:
    static inline const char* PLATFORM_NAME = "platform";
    static inline const char* GROUND_TAG = "Ground";
    static constexpr float COLLIDER_SIZE = 0.1f;
    // Share of the pieces nudged, and how far (metres, either way).
    static constexpr float DECAL_CHANCE = 0.4f;
    static constexpr float DECAL_OFFSET = 0.01f;
    // The push that throws a piece off the car, from 1 m above the car's origin.
    static constexpr float EJECT_FORCE = 3.0f;
    static constexpr float EJECT_RADIUS = 10.0f;
    // Seconds after the push before the piece becomes debris.
    static constexpr float DEBRIS_DELAY = 0.02f;

    // Creation handler: the registry step, then the piece's small box collider.
    void Awake() override;
    // Moves the piece a hair along the pane's facing axis (4 pieces in 10).
    void Decal(const DestructiblePartData* glass);
    // Throws the piece off the car; once only.
    void Eject();

    void OnCollisionEnter(const platform::Collision& collision) override;

    bool isEjected() const { return _isEjected; }
    platform::BoxCollider* boxCollider() const { return _boxcollider.get(); }

private:
    platform::Transform* PlatformNode() const;

    platform::Ref<platform::BoxCollider> _boxcollider;
    bool _isEjected = false;
};

}  // namespace Tavrin
