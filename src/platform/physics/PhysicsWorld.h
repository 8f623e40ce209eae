#pragma once
// A scene's physics: the colliders and bodies enabled in it, stepped once per fixed step.
//
// Each step (when Physics::autoSimulation() is on): pick up what changed since the last one (new and
// removed colliders and bodies, edited fields and meshes, layers, transforms moved by code: static
// and kinematic colliders follow, dynamic bodies are teleported), apply the forces added since, step
// the simulation by exactly dt, write dynamic bodies' poses back to their transforms, then deliver
// contact and trigger callbacks (Enter once, Stay every step after while it lasts and either side is
// awake, Exit once) to every enabled Behaviour on the objects of both colliders and on their bodies'
// objects. The callbacks may destroy objects or disable colliders: events are gathered first and
// delivered to what still lives. A collider disabled or destroyed mid-contact sends its Exits at once,
// while both sides are still in memory.
//
// Queries see the current transforms of static and kinematic colliders (edits to sizes and to a
// dynamic body's parts count from the next step, or SyncTransforms). A ray starting inside a
// collider does not hit that collider. The layer matrix applies per body; queries test each
// collider's own layer.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collision.h"
#include "platform/physics/QueryTriggers.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneSystem.h"

namespace platform {

class BulletWorld;
class Collider;
class Rigidbody;
class Scene;

class PhysicsWorld final : public SceneSystem {
public:
    // Contact points closer than this count as touching.
    static constexpr float TOUCH_DISTANCE = 0.01f;

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void FixedStep(float dt) override;
    // Keeps dynamic bodies where the simulation put them when a parent of theirs moved this frame, and
    // notes which static and kinematic colliders the frame moved (they carry bodies at the rate they
    // went over the frame, not over the one step that sees the move).
    void EndOfFrame() override;

    Scene& scene() const { return _scene; }

    // The nearest hit along the ray within maxDistance, on layers in layerMask.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity, int layerMask = ~0,
        QueryTriggers triggers = QueryTriggers::Ignore);
    // Every collider the ray crosses (one hit each, the nearest), sorted by distance.
    std::vector<RaycastHit> RaycastAll(
        const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = ~0, QueryTriggers triggers = QueryTriggers::Ignore);
    // Every collider within `radius` of `center`, in the order they were enabled.
    std::vector<Collider*> OverlapSphere(
        const Vector3& center, float radius, int layerMask = ~0, QueryTriggers triggers = QueryTriggers::Collide);
    // Picks up every change now (queries already pick up moved transforms themselves).
    void SyncTransforms();

    int colliderCount() const { return static_cast<int>(_colliders.size()); }
    int bodyCount() const { return static_cast<int>(_bodies.size()); }

    // Registration, from colliders and bodies as they are enabled and disabled. Removing a collider
    // ends its contacts: Exit goes out at once (unless `notify` is false: the scene is being freed).
    void AddCollider(Collider* collider);
    void RemoveCollider(Collider* collider, bool notify);
    void AddBody(Rigidbody* body);
    void RemoveBody(Rigidbody* body);

    // Used by Rigidbody.
    BulletWorld& backend() { return *_backend; }

private:
    enum class SyncMode { Step, Query, Full };
    struct PairKey {
        uint32_t a, b;  // physics ids, a < b
        bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    };
    struct PairState {
        Ref<Collider> a, b;
        bool trigger = false;
    };
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        bool trigger;
        Ref<Collider> a, b;
        std::vector<ContactPoint> contacts;  // as seen from a
        Vector3 relativeVelocity;  // b relative to a
        Vector3 impulse;  // on a
    };

    void Sync(SyncMode mode, float dt);
    void SyncCollider(Collider* c, SyncMode mode);
    // SyncCollider's steps. A placement is what it found: the collider's role, owner, pose and filter.
    struct Placement;
    void WarnMeshMadeConvex(Collider* c);
    void MakeSolo(Collider* c, const Placement& place);
    void ChangeRole(Collider* c, const Placement& place);
    void LeaveActorAndOwner(Collider* c);
    void UpdateSolo(Collider* c, bool rebuilt, bool moved, const Placement& place);
    void UpdateChild(Collider* c, bool rebuilt, bool moved, const Placement& place);
    void SyncBody(Rigidbody* body, SyncMode mode, float dt);
    void RebuildBody(Rigidbody* body, float dt);
    void DropBodyActor(Rigidbody* body);
    void Reconcile(Rigidbody* body);
    void RecordWrite(Rigidbody* body);
    void WriteBack(float dt);
    void GatherEvents(std::vector<Event>& events);
    void Deliver(const Event& event);
    void DeliverSide(EventKind kind, bool trigger, Collider* self, Collider* other, const Event& event, bool flip);
    Rigidbody* FindOwner(const Collider* c) const;
    Vector3 VelocityOf(const Collider* c) const;
    bool ClipRay(const Ray& ray, float& maxDistance) const;
    bool FillHit(
        const Ray& ray, float length, Collider* c, float fraction, const Vector3& normal, int triangle, RaycastHit& hit) const;

    Scene& _scene;
    std::unique_ptr<BulletWorld> _backend;
    std::vector<Collider*> _colliders;  // registration order, with swap-removal
    std::vector<Rigidbody*> _bodies;
    uint32_t _nextId = 1;
    bool _structureDirty = false;
    uint64_t _matrixVersion = 0;
    Vector3 _gravity;
    std::map<PairKey, PairState> _touching;
    float _lastDt = 0.02f;
};

}  // namespace platform
