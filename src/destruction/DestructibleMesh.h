#pragma once
// A deformable body part (panel, door, hood, bumper...): a destructible element whose hits dent its
// mesh. It turns a weapon hit into a blow for its MeshDeformer (strength and reach from the held
// weapon and the damage boost), plays the hit sound, then applies the element's health rules.
//
// A worn part looks it: the health it has lost darkens it towards soot (a tint of its drawn mesh's
// vertex colours, so its materials and their paint marks stay its own), so that as the car's
// completion rises the wreck on the platform reads as more and more wrecked.
#include "destruction/DestructibleElement.h"
#include "destruction/MeshDeformer.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class IWeapon;

class DestructibleMesh : public DestructibleElement {
    WY_COMPONENT(DestructibleMesh, DestructibleElement)
public:
    static constexpr float HIT_SOUND_INTERVAL = 0.03f;
    // Boosted damage: the weapon's deformation power and range grow by these.
    static constexpr float BOOST_POWER_FACTOR = 1.6f;
    static constexpr float BOOST_RANGE_FACTOR = 1.5f;
    // A wing takes a sixth of the blow.
    static constexpr float WING_POWER_DIVISOR = 6.0f;
    // A part with no health left is tinted this far towards WORN_TINT (none at full health).
    static constexpr platform::Color WORN_TINT = platform::Color(0.30f, 0.27f, 0.25f, 1.0f);
    static constexpr float MAX_WEAR = 0.7f;

    // Creation handler: the deformer first when the object has none, the registry step and level,
    // a mesh collider when the object has none, then Init.
    void Awake() override;
    // Element set-up, then the collider (non-convex) and the deformer's ranges for a car part.
    void Init() override;
    // Health only: hits without a point do not dent.
    int ImpactPoint(int damage) override;
    // Dent and sound (not on a mirror, nor with dontAplyAction), then health.
    int ImpactPoint(int damage, const platform::Vector3& impactPoint, const platform::Vector3& relativeVelocity,
        bool dontAplyAction) override;
    // Sets the deformer's ranges from the held weapon and returns the blow to hand it.
    platform::Vector3 UpdateDeformation(const platform::Vector3& relativeVelocity);

    // Tints the drawn mesh by the health lost so far.
    void ShowWear();

    platform::MeshCollider* meshCollider() const { return _mc.get(); }
    MeshDeformer* meshDeformer() const { return _meshDeformer.get(); }

private:
    IWeapon* CurrentWeapon() const;
    bool IsDamageBoost() const;
    void PlayHitSound(int damage);
    void EnsureDeformer();

    platform::Ref<platform::MeshCollider> _mc;
    platform::Ref<MeshDeformer> _meshDeformer;
};

}  // namespace Tavrin
