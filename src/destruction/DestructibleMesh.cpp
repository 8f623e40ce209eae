/*
 * Makes a car part dent, sound and discolour as it is hit, on top of the health rules of
 * DestructibleElement. The long ImpactPoint turns the held weapon's deformation values into a
 * blow, lets the MeshDeformer dent the mesh, then takes the health and updates the tint; the short
 * form skips the dent and the sound. The deformer is shared state: UpdateDeformation rewrites its
 * limits on each long hit, and ShowWear paints the mesh it deforms.
 */
#include "destruction/DestructibleMesh.h"

#include <string>

#include "core/Boost.h"
#include "core/Player.h"
#include "destruction/MeshDeformer.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/render/Mesh.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DestructibleMesh)

void DestructibleMesh::EnsureDeformer() {
    if (!gameObject()) return;
    MeshDeformer* deformer = GetComponent<MeshDeformer>();
    if (!deformer) deformer = gameObject()->AddComponent<MeshDeformer>();
    _meshDeformer = deformer;
}

void DestructibleMesh::Awake() {
    // A body part always has its deformer.
    EnsureDeformer();
    DestructibleElement::Awake();
    // The collider has to exist before Init, which looks it up, stores it and makes it non-convex.
    if (gameObject() && !GetComponent<MeshCollider>()) gameObject()->AddComponent<MeshCollider>();
    Init();
}

void DestructibleMesh::Init() {
    DestructibleElement::Init();
    _mc = GetComponent<MeshCollider>();
    if (_mc) _mc->convex = false;
    EnsureDeformer();
    if (MeshDeformer* deformer = _meshDeformer.get()) {
        // Before the deformer starts: its displacement limit becomes the top of this reach.
        deformer->minMaxCollisionVelocity = Vector2(1.0f, 10.0f);
        deformer->minMaxDeformationRange = Vector2(0.0f, 0.3f);
    }
}

IWeapon* DestructibleMesh::CurrentWeapon() const {
    Player* holder = player();
    return holder ? holder->weapon.get() : nullptr;
}

bool DestructibleMesh::IsDamageBoost() const {
    const Boost* boost = Boost::HudBoost();
    return boost && boost->IsDamageBoost();
}

// Loads the weapon's limits into the deformer and returns the velocity scaled by its power. With
// no weapon both values are 0, so the returned blow is zero; a damage boost raises both first.
Vector3 DestructibleMesh::UpdateDeformation(const Vector3& relativeVelocity) {
    IWeapon* weapon = CurrentWeapon();
    float range = weapon ? weapon->deformationRange : 0.0f;
    float power = weapon ? weapon->deformationPower : 0.0f;
    if (IsDamageBoost()) {
        power *= BOOST_POWER_FACTOR;
        range *= BOOST_RANGE_FACTOR;
    }
    MeshDeformer* deformer = _meshDeformer.get();
    if (deformer) {
        deformer->minMaxDeformationRange = Vector2(0.0f, range);
        deformer->minMaxCollisionVelocity = Vector2(0.0f, power);
    }
    if (GetElementType() == Type::Wing) {
        // A wing only gives way across the car, never along its length.
        power /= WING_POWER_DIVISOR;
        // Written a second time because the limit set above used the power before the wing's
        // division.
        if (deformer) deformer->minMaxCollisionVelocity = Vector2(0.0f, power);
        return Vector3(relativeVelocity.x * power, relativeVelocity.y * power, 0.0f);
    }
    return relativeVelocity * power;
}

int DestructibleMesh::ImpactPoint(int damage) {
    const int taken = HelthPointsCalculation(damage, false);
    ShowWear();
    return taken;
}

int DestructibleMesh::ImpactPoint(int damage, const Vector3& impactPoint, const Vector3& relativeVelocity, bool dontAplyAction) {
    IWeapon* weapon = CurrentWeapon();
    const float power = weapon ? weapon->deformationPower : 0.0f;
    // Runs even when no dent follows, so the deformer's limits match the current weapon. Power is
    // applied here and again inside: without a boost, a power of 2 turns a speed of 3 into a blow
    // of 12 on a part that is not a wing.
    const Vector3 blow = UpdateDeformation(relativeVelocity * power);
    if (GetElementType() != Type::Mirror && !dontAplyAction) {
        // The dent comes before the health step, which may detach the part and throw it off.
        if (MeshDeformer* deformer = _meshDeformer.get()) deformer->DeformMesh(impactPoint, blow);
        PlayHitSound(damage);
    }
    const int taken = HelthPointsCalculation(damage, dontAplyAction);
    ShowWear();
    return taken;
}

// Tints the whole mesh by the share of health lost: with 15 of 45 points left, two thirds of
// MAX_WEAR is blended in. Does nothing without a mesh, vertices or a positive maximum.
void DestructibleMesh::ShowWear() {
    MeshDeformer* deformer = _meshDeformer.get();
    Mesh* mesh = deformer ? deformer->deformingMesh.get() : nullptr;
    const int most = GetMaxHp();
    if (!mesh || most <= 0 || mesh->vertices.empty()) return;
    const float lost = 1.0f - Mathf::Clamp01(static_cast<float>(GetRemainingHp()) / static_cast<float>(most));
    const Color tint = Color::Lerp(Color::white(), WORN_TINT, lost * MAX_WEAR);
    // Every vertex gets the same colour, so comparing the first one is enough to skip a needless
    // update.
    const bool already = mesh->colors.size() == mesh->vertices.size() && mesh->colors.front() == tint;
    // An undamaged mesh without colours stays that way, but one tinted earlier is painted white
    // again once its health is full.
    if (already || (lost <= 0.0f && mesh->colors.empty())) return;
    mesh->colors.assign(mesh->vertices.size(), tint);
    mesh->MarkModified();
}

// Heavier hits play louder and lower, in three bands: 0 or less, 1 to 9, and 10 or more. The
// damage asked for decides, not the health actually taken, so a part at 0 health still sounds
// fully struck.
void DestructibleMesh::PlayHitSound(int damage) {
    // Drawn whether or not the kit is there, so the game's random stream does not depend on it.
    float volume, pitch;
    if (damage <= 0) {
        volume = Random::Range(0.2f, 0.4f);
        pitch = Random::Range(2.0f, 2.2f);
    } else if (damage < 10) {
        volume = Random::Range(0.4f, 0.6f);
        pitch = Random::Range(1.6f, 1.8f);
    } else {
        volume = Random::Range(0.6f, 0.7f);
        pitch = Random::Range(1.0f, 1.2f);
    }
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    Mosskit::SoundManager* sound = kit ? kit->soundManager.get() : nullptr;
    if (sound) sound->PlayEffect("HitCar", volume, pitch, std::to_string(GetInstanceID()), HIT_SOUND_INTERVAL);
}

}  // namespace Tavrin
