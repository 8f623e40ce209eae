/*
 * Keeps a scene's colliders and bodies in line with a Bullet backend, runs the fixed step and
 * answers queries. A step goes through Sync (scene to backend), the backend's step, WriteBack
 * (backend to transforms), GatherEvents and then the callbacks. Changes are found by comparing
 * stored pose versions, layers and settings with the live ones, so the world must record its own
 * writes or it would take them for edits. A collider is a solo actor, a child in a dynamic body's
 * compound, or unplaced; _structureDirty makes the next sync look at everything again.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/debug/FrameProfiler.h"
#include "platform/debug/Log.h"
#include "platform/math/Bounds.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Exact comparison without tolerance: the smallest edit counts as a change.
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
// The range check comes first because shifting by a negative or too large layer is undefined.
bool LayerInMask(int layer, int mask) { return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0; }

// Sets a transform's world pose with one change notification (the position and rotation setters
// would send two).
void SetWorldPose(Transform* t, const Pose& pose) {
    if (Transform* parent = t->parent()) {
        t->SetLocalPositionAndRotation(
            parent->InverseTransformPoint(pose.position), Quaternion::Inverse(parent->rotation()) * pose.rotation);
    } else {
        t->SetLocalPositionAndRotation(pose.position, pose.rotation);
    }
}

// Bullet's damping takes away a fraction per second; drag here slows by 1 / (1 + drag * dt) a step.
float DampingFor(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    // Solves (1 - d)^dt = 1 / (1 + drag * dt) for d, as Bullet scales velocity by (1 - d)^dt each
    // step. With drag 1 and dt 0.02, d = 1 - 1.02^-50, about 0.63, and one step keeps 1 / 1.02 of
    // the speed.
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : _scene(scene), _backend(std::make_unique<BulletWorld>()) {
    // Copies taken now, so that the first Sync sees a difference only if a setting changed after
    // construction.
    _gravity = Physics::gravity();
    _backend->SetGravity(_gravity);
    _matrixVersion = Physics::layerMatrixVersion();
}

PhysicsWorld::~PhysicsWorld() {
    // The scene frees its objects first, so normally nothing is left; whatever is gets let go.
    for (Collider* c : _colliders) {
        // Objects still registered may outlive this world, so their pointers to it and to its
        // actors are cleared before the backend goes.
        c->_world = nullptr;
        c->_actor = nullptr;
        c->_owner = nullptr;
        c->_role = Collider::Role::None;
    }
    for (Rigidbody* b : _bodies) {
        b->_world = nullptr;
        b->_actor = nullptr;
        b->_children.clear();
    }
    _backend.reset();
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->_world == this) return;
    c->_world = this;
    // Ids come from one counter shared with the bodies and are taken anew at each registration.
    // They order contact pairs, child shapes and query results, so none of these depend on memory
    // addresses.
    c->_physicsId = _nextId++;
    c->_worldIndex = _colliders.size();
    c->_owner = nullptr;
    c->_role = Collider::Role::None;
    c->_actor = nullptr;
    // Stands for "never seen": the first sync finds a different version and treats the collider as
    // moved.
    c->_seenPose = UINT64_MAX;
    _colliders.push_back(c);
    _structureDirty = true;
}

// Out of its own actor, or out of its owner's compound when it is a child shape there.
void PhysicsWorld::LeaveActorAndOwner(Collider* c) {
    if (c->_actor) {
        _backend->DestroyActor(c->_actor);
        c->_actor = nullptr;
    }
    if (c->_role == Collider::Role::Child && c->_owner) {
        Rigidbody* owner = c->_owner;
        owner->_children.erase(std::remove(owner->_children.begin(), owner->_children.end(), c), owner->_children.end());
        // The body's actor stays until a later sync rebuilds it, so the backend is told at once
        // that this collider has left.
        owner->_compoundDirty = true;
        if (owner->_actor) _backend->ForgetCollider(owner->_actor, c);
    }
}

// Unhooks the collider, ends its contact pairs and, when `notify` is set, sends both sides their
// Exit before returning. Does nothing for a collider that is not in this world.
void PhysicsWorld::RemoveCollider(Collider* c, bool notify) {
    if (c->_world != this) return;
    LeaveActorAndOwner(c);
    c->_owner = nullptr;
    c->_role = Collider::Role::None;
    size_t index = c->_worldIndex;
    // Swaps with the last entry and pops, so the moved collider's index has to follow. Removing A
    // from [A, B, C] leaves [C, B], and C gets index 0.
    if (index < _colliders.size() && _colliders[index] == c) {
        _colliders[index] = _colliders.back();
        _colliders[index]->_worldIndex = index;
        _colliders.pop_back();
    }
    c->_world = nullptr;
    _structureDirty = true;

    // Its contacts end now; the Exit goes out while both sides are still in memory.
    std::vector<Event> exits;
    // Pairs are erased and their events collected before any callback runs, since a callback may
    // remove another collider and change _touching under this iterator.
    for (auto it = _touching.begin(); it != _touching.end();) {
        if (it->first.a == c->_physicsId || it->first.b == c->_physicsId) {
            if (notify) {
                Event e;
                e.kind = EventKind::Exit;
                e.trigger = it->second.trigger;
                e.a = it->second.a;
                e.b = it->second.b;
                exits.push_back(std::move(e));
            }
            it = _touching.erase(it);
        } else {
            ++it;
        }
    }
    for (const Event& e : exits) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        // Called directly instead of through Deliver, whose test that both sides belong to this
        // world would drop the event now that _world is null.
        DeliverSide(e.kind, e.trigger, a, b, e, false);
        // The first side's callbacks may have destroyed either collider, so both references are
        // read again.
        if ((a = e.a.get()) && (b = e.b.get())) DeliverSide(e.kind, e.trigger, b, a, e, true);
    }
}

void PhysicsWorld::AddBody(Rigidbody* b) {
    if (b->_world == this) return;
    b->_world = this;
    b->_physicsId = _nextId++;
    b->_worldIndex = _bodies.size();
    b->_actor = nullptr;
    b->_children.clear();
    // No actor is made here. The null actor and the dirty compound make a later sync build one if
    // the body is dynamic.
    b->_compoundDirty = true;
    b->_applied = Rigidbody::Applied{};
    b->_kinematicPoseKnown = false;
    b->_writtenVersion = UINT64_MAX;
    _bodies.push_back(b);
    _structureDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* b) {
    if (b->_world != this) return;
    if (b->_actor) {
        _backend->DestroyActor(b->_actor);
        b->_actor = nullptr;
    }
    // Its colliders are placed again on the next pass (static, or with another body).
    for (Collider* c : _colliders) {
        // Goes through all colliders and not just _children, because solo ones, such as triggers
        // riding the body, name it as owner too.
        if (c->_owner != b) continue;
        if (c->_actor) {
            _backend->DestroyActor(c->_actor);
            c->_actor = nullptr;
        }
        c->_owner = nullptr;
        c->_role = Collider::Role::None;
    }
    b->_children.clear();
    size_t index = b->_worldIndex;
    if (index < _bodies.size() && _bodies[index] == b) {
        _bodies[index] = _bodies.back();
        _bodies[index]->_worldIndex = index;
        _bodies.pop_back();
    }
    b->_world = nullptr;
    // Makes even a query run the full pass next, so that the released colliders look for a new
    // owner.
    _structureDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Picking up changes

Rigidbody* PhysicsWorld::FindOwner(const Collider* c) const {
    // Starts at the collider's own object and climbs, so the nearest body wins. Destroyed bodies
    // and bodies not registered in this world are passed over.
    for (Transform* t = c->transform(); t; t = t->parent())
        for (const auto& component : t->gameObject()->components())
            if (auto* body = ComponentAs<Rigidbody>(component.get()); body && !body->IsDestroyed() && body->_world == this)
                return body;
    return nullptr;
}

// Remembers the pose this world last wrote or accepted. The version gives a quick test; the local
// pose and parent let Reconcile tell an edit of this transform from a move of its parent.
void PhysicsWorld::RecordWrite(Rigidbody* b) {
    Transform* t = b->transform();
    b->_writtenVersion = t->poseVersion();
    b->_writtenLocalPosition = t->localPosition();
    b->_writtenLocalRotation = t->localRotation();
    b->_writtenParent = t->parent();
}

// Settles why a dynamic body's transform changed. Take an unrotated, unscaled parent at x = 10 and
// a body at local x = 1, so at world x = 11. Moving the parent to 20 leaves the local pose alone,
// so the body is put back to world 11, now local -9. Had the local pose changed, the body would
// have been teleported instead.
void PhysicsWorld::Reconcile(Rigidbody* b) {
    Transform* t = b->transform();
    if (t->poseVersion() == b->_writtenVersion) return;
    bool userMoved = t->parent() != b->_writtenParent || !Same(t->localPosition(), b->_writtenLocalPosition) ||
        !Same(t->localRotation(), b->_writtenLocalRotation);
    if (userMoved) {
        // Someone set the transform (or re-parented it): the body goes there, keeping its velocity.
        b->_frame = Pose{t->position(), t->rotation()};
        if (b->_actor) _backend->TeleportBody(b->_actor, b->_frame);
    } else {
        // Only a parent moved: the simulation owns a dynamic body's world pose, so put it back.
        SetWorldPose(t, b->_frame);
    }
    // Needed in both cases: without it the next call would see the same difference again and
    // repeat the teleport or the write.
    RecordWrite(b);
}

// Step mode also applies move targets and forces and notes the velocities at the step's start.
// Full mode looks at everything but leaves those waiting. Query mode looks only at what moved or
// changed layer, unless the structure is dirty.
void PhysicsWorld::Sync(SyncMode mode, float dt) {
    if (Physics::layerMatrixVersion() != _matrixVersion) {
        _matrixVersion = Physics::layerMatrixVersion();
        _backend->RefreshAllFilters();
    }
    Vector3 g = Physics::gravity();
    if (!Same(g, _gravity)) {
        _gravity = g;
        _backend->SetGravity(g);
    }
    bool full = mode != SyncMode::Query || _structureDirty;

    // Bodies first, so that their colliders are read where the bodies end up.
    for (size_t i = 0; i < _bodies.size(); ++i) {
        Rigidbody* b = _bodies[i];
        if (mode == SyncMode::Step && (b->_hasMovePosition || b->_hasMoveRotation)) {
            Transform* t = b->transform();
            // Writes the transform and not the actor. For a dynamic body the Reconcile below sees
            // an edit and teleports it; for a kinematic one the collider pass picks up the new
            // pose.
            t->SetPositionAndRotation(
                b->_hasMovePosition ? b->_movePosition : t->position(), b->_hasMoveRotation ? b->_moveRotation : t->rotation());
            b->_hasMovePosition = b->_hasMoveRotation = false;
        }
        // A body without an actor needs no reconciling, as RebuildBody reads the transform itself.
        if (!b->isKinematic && b->_actor) Reconcile(b);
    }

    if (full) {
        // Colliders must come before bodies: SyncCollider refreshes shapes and marks compounds
        // dirty, and SyncBody then rebuilds those in the same pass.
        for (size_t i = 0; i < _colliders.size(); ++i) SyncCollider(_colliders[i], mode);
        for (size_t i = 0; i < _bodies.size(); ++i) SyncBody(_bodies[i], mode, dt);
        // Cleared only after the loops, because SyncCollider reads it to decide whether to search
        // for an owner again.
        _structureDirty = false;
        return;
    }
    // A query between steps: only what moved, or changed layer.
    for (size_t i = 0; i < _colliders.size(); ++i) {
        Collider* c = _colliders[i];
        // A child is part of its body's compound, so a change to it within the body waits for the
        // next full pass.
        if (c->_role == Collider::Role::Child) continue;
        if (c->transform()->poseVersion() != c->_seenPose || c->gameObject()->layer != c->_layer) SyncCollider(c, mode);
    }
    for (size_t i = 0; i < _bodies.size(); ++i) {
        Rigidbody* b = _bodies[i];
        // Only bodies that need building are handled here; changed settings such as mass wait for
        // a full pass.
        if (!b->isKinematic && (b->_compoundDirty || !b->_actor)) SyncBody(b, mode, dt);
    }
}

// Where a sync pass wants a collider to be. SyncCollider works it out once, compares it with the
// collider's current state and passes it to the method that makes the change.
struct PhysicsWorld::Placement {
    Collider::Role role;
    Rigidbody* owner;
    Pose pose;
    bool moving;  // a kinematic body's collider, or a trigger riding a body
    int layer;
    BulletWorld::Filter filter;
};

namespace {
// Used for solo actors. A child gets no filter of its own; RebuildBody and SyncBody make one for
// the whole body.
BulletWorld::Filter FilterFor(const Collider& c, int layer, Rigidbody* owner) {
    BulletWorld::Filter filter;
    filter.layer = layer;
    filter.trigger = c.isTrigger;
    filter.hasBody = owner != nullptr;
    filter.group = owner;
    return filter;
}
}  // namespace

// Works out the role and pose the collider should have now, then leaves the change to ChangeRole,
// UpdateSolo or UpdateChild. An invalid shape gives None, a non-trigger on a dynamic body gives
// Child, and the rest (static, kinematic, triggers) are Solo.
void PhysicsWorld::SyncCollider(Collider* c, SyncMode mode) {
    (void)mode;
    Transform* t = c->transform();
    uint64_t version = t->poseVersion();
    bool moved = version != c->_seenPose;
    Rigidbody* owner = c->_owner;
    // The climb through the parents is skipped unless the owner may have changed: a new pose
    // version, a dirty structure, or no role yet.
    if (moved || _structureDirty || c->_role == Collider::Role::None) owner = FindOwner(c);
    bool dynamicOwner = owner && !owner->isKinematic;
    bool forceConvex = dynamicOwner && !c->isTrigger;
    // Has to run before the role is chosen, since the role depends on whether the refreshed shape
    // is valid.
    bool rebuilt = c->RefreshShape(forceConvex);
    if (forceConvex) WarnMeshMadeConvex(c);
    int layer = c->gameObject()->layer;
    Collider::Role role = !c->_shape.valid() ? Collider::Role::None
        : (dynamicOwner && !c->isTrigger)    ? Collider::Role::Child
                                             : Collider::Role::Solo;
    // The shape's origin turns with the object: an origin of (0, 1, 0) on an object rotated 90
    // degrees about z lies at x = -1 from it.
    const Placement place{role, owner, Pose{t->position(), t->rotation()} * Pose{c->_shape.origin, Quaternion::identity()},
        owner != nullptr, layer, FilterFor(*c, layer, owner)};
    // The owner counts as well as the role: a trigger passing from one body to another stays Solo,
    // but its filter names the old body as group.
    if (role != c->_role || owner != c->_owner)
        ChangeRole(c, place);
    else if (role == Collider::Role::Solo)
        UpdateSolo(c, rebuilt, moved, place);
    else if (role == Collider::Role::Child)
        UpdateChild(c, rebuilt, moved, place);
    if (role != Collider::Role::Solo) c->_refitPending = false;  // nothing of its own to refit
    // Stored last, because UpdateSolo compares the new layer with the old one still in _layer.
    c->_layer = layer;
    c->_seenPose = version;
}

void PhysicsWorld::WarnMeshMadeConvex(Collider* c) {
    if (c->_request.kind != ShapeKind::TriangleMesh || c->_warnedConvex) return;
    // This method is called at each sync of such a collider, so the flag holds it to one warning.
    c->_warnedConvex = true;
    Debug::LogWarning(c->GetType().name() + " on \"" + c->gameObject()->name +
        "\": a mesh that is not convex cannot move with a dynamic body; it collides as its convex hull");
}

// Notes the trigger and moving flags the actor was built with; UpdateSolo remakes the actor when
// either no longer matches.
void PhysicsWorld::MakeSolo(Collider* c, const Placement& place) {
    c->_refitPending = false;  // built from the shape as it is
    c->_actor = _backend->CreateSolo(c, c->_shape, place.pose, place.moving, place.filter);
    c->_actorStamp = c->_shapeStamp;
    c->_actorTrigger = c->isTrigger;
    c->_actorMoving = place.moving;
}

// From one owner or role to another: out of the old one's actor or body, into the new one.
void PhysicsWorld::ChangeRole(Collider* c, const Placement& place) {
    // Must come before the owner and role are overwritten, as it needs the old ones to find the
    // compound to leave.
    LeaveActorAndOwner(c);
    c->_owner = place.owner;
    c->_role = place.role;
    if (place.role == Collider::Role::Child) {
        place.owner->_children.push_back(c);
        // A child gets no actor here; the owner's rebuild in SyncBody picks it up from _children.
        place.owner->_compoundDirty = true;
    } else if (place.role == Collider::Role::Solo) {
        MakeSolo(c, place);
    }
}

// A collider of its own: made anew when its shape or its kind changed, else refitted, moved and
// refiltered as needed.
void PhysicsWorld::UpdateSolo(Collider* c, bool rebuilt, bool moved, const Placement& place) {
    if (rebuilt || !c->_actor || c->_actorTrigger != c->isTrigger || c->_actorMoving != place.moving) {
        if (c->_actor) _backend->DestroyActor(c->_actor);
        MakeSolo(c, place);
        return;
    }
    // Comes after the remake test, because a new actor is built from the current shape and
    // MakeSolo drops the pending refit.
    if (c->_refitPending) {
        _backend->RefitSolo(c->_actor, c->_shape, c->_refitMin, c->_refitMax);
        c->_refitPending = false;
    }
    if (moved) _backend->MoveSolo(c->_actor, place.pose);
    if (place.layer != c->_layer) _backend->SetFilter(c->_actor, place.filter);
}

// A part of a dynamic body: the body is built again when the part's shape changed, or when the part
// moved within it (re-placed) rather than only with it.
void PhysicsWorld::UpdateChild(Collider* c, bool rebuilt, bool moved, const Placement& place) {
    Rigidbody* owner = place.owner;
    if (rebuilt) {
        owner->_compoundDirty = true;
        return;
    }
    if (!moved || owner->_compoundDirty) return;
    Transform* ot = owner->transform();
    Pose local = Pose{ot->position(), ot->rotation()}.Inverse() * place.pose;
    // The tolerance (1e-10 squared is 0.00001 units, plus a small angle) absorbs the rounding that
    // creeps in as the body carries the part along. An exact test would rebuild the compound for
    // nothing.
    if ((local.position - c->_childLocal.position).sqrMagnitude() > 1e-10f ||
        Quaternion::Angle(local.rotation, c->_childLocal.rotation) > 0.01f)
        owner->_compoundDirty = true;
}

// Only the actor goes. The body's velocity fields stay, so a rebuilt actor can take up the same
// motion.
void PhysicsWorld::DropBodyActor(Rigidbody* b) {
    if (!b->_actor) return;
    _backend->DestroyActor(b->_actor);
    b->_actor = nullptr;
}

namespace {
// Translates the body's properties into backend settings. The damping values depend on dt, which
// is why SyncBody applies the settings again when the step length changes.
BulletWorld::BodySettings SettingsFor(const Rigidbody& b, float dt, float ccdRadius) {
    BulletWorld::BodySettings s;
    s.mass = b.mass;
    s.useGravity = b.useGravity;
    s.linearDamping = DampingFor(b.drag, dt);
    s.angularDamping = DampingFor(b.angularDrag, dt);
    // A frozen axis gets factor 0 and a free one 1, so FreezePositionY alone gives a linear factor
    // of (1, 0, 1).
    auto freeAxis = [&](RigidbodyConstraints flag) { return HasConstraint(b.constraints, flag) ? 0.0f : 1.0f; };
    s.linearFactor = Vector3(freeAxis(RigidbodyConstraints::FreezePositionX), freeAxis(RigidbodyConstraints::FreezePositionY),
        freeAxis(RigidbodyConstraints::FreezePositionZ));
    s.angularFactor = Vector3(freeAxis(RigidbodyConstraints::FreezeRotationX), freeAxis(RigidbodyConstraints::FreezeRotationY),
        freeAxis(RigidbodyConstraints::FreezeRotationZ));
    s.ccdRadius = b.collisionDetectionMode == CollisionDetectionMode::Discrete ? 0.0f : ccdRadius;
    s.coarseContacts = b.coarseContacts;
    return s;
}

// The swept sphere for continuous detection: inside the smallest of the body's shapes.
float CcdRadius(const std::vector<Collider*>& children) {
    float r = std::numeric_limits<float>::infinity();
    for (const Collider* c : children) r = std::min(r, c->shape().InscribedRadius());
    // A body without shapes leaves r infinite and gets 0, the same radius a Discrete body is
    // given.
    if (!std::isfinite(r) || r <= 0.0f) return 0.0f;
    // Inscribed radii of 0.5 and 0.2 give 0.2 * 0.9 = 0.18, unless MIN_SIZE is larger.
    return std::max(r * 0.9f, ColliderShape::MIN_SIZE);
}
}  // namespace

// Replaces the body's actor with one built from its current children at the transform's pose,
// keeping the velocity. It then records the settings, frame, layer and pose used, so that the next
// sync does not take them for changes.
void PhysicsWorld::RebuildBody(Rigidbody* b, float dt) {
    // Taken from the fields and not from the old actor: they hold the last WriteBack's result or a
    // newer value not yet sent.
    Vector3 linear = b->_velocity, angular = b->_angularVelocity;
    DropBodyActor(b);
    Transform* t = b->transform();
    Pose frame{t->position(), t->rotation()};
    // Sorting by id gives the compound the same child order whatever order the colliders joined
    // in.
    std::sort(b->_children.begin(), b->_children.end(),
        [](const Collider* x, const Collider* y) { return x->_physicsId < y->_physicsId; });
    std::vector<BulletWorld::Child> children;
    Pose toLocal = frame.Inverse();
    for (Collider* c : b->_children) {
        if (!c->_shape.valid()) continue;
        // Kept as the reference UpdateChild later measures the part's shift against.
        c->_childLocal = toLocal * c->shapePose();
        children.push_back(BulletWorld::Child{c, &c->_shape, c->_childLocal});
    }
    float ccd = CcdRadius(b->_children);
    BulletWorld::BodySettings settings = SettingsFor(*b, dt, ccd);
    BulletWorld::Filter filter;
    filter.layer = b->gameObject()->layer;
    filter.hasBody = true;
    filter.dynamic = true;
    filter.group = b;
    Vector3 com;
    b->_actor = _backend->CreateBody(b, children, frame, settings, filter, com);
    b->_centerOfMass = com;
    b->_frame = frame;
    b->_layer = filter.layer;
    if (linear.sqrMagnitude() > 0.0f || angular.sqrMagnitude() > 0.0f) _backend->SetVelocities(b->_actor, linear, angular);
    b->_applied = Rigidbody::Applied{b->mass, b->drag, b->angularDrag, dt, b->useGravity, static_cast<int>(b->constraints),
        b->collisionDetectionMode, ccd, b->coarseContacts};
    b->_compoundDirty = false;
    RecordWrite(b);
}

// Brings one body's actor up to date. A kinematic body has none and only gets a measured velocity.
// A dynamic one is built or adjusted, then given its pending velocities, pushes, and sleep or wake
// requests, in that order.
void PhysicsWorld::SyncBody(Rigidbody* b, SyncMode mode, float dt) {
    // Damping is worked out for a step length, so without a positive one the last step's is used.
    if (dt <= 0.0f) dt = _lastDt;
    Transform* t = b->transform();
    if (b->isKinematic) {
        // The colliders of a kinematic body are solo actors that follow their transforms, so the
        // body needs no actor.
        DropBodyActor(b);
        if (mode == SyncMode::Step) {
            // Its velocity, as far as anyone asks, is how far its transform went this step.
            Pose now{t->position(), t->rotation()};
            // Without a pose from an earlier step there is nothing to measure from, so a body that
            // just turned kinematic reports zero velocity for its first step.
            if (b->_kinematicPoseKnown && dt > 0.0f) {
                b->_velocity = (now.position - b->_frame.position) / dt;
                float angle = 0.0f;
                Vector3 axis;
                (now.rotation * Quaternion::Inverse(b->_frame.rotation)).ToAngleAxis(angle, axis);
                // Takes the shorter way round: 350 degrees becomes -10, which over 0.02 s is about
                // -8.7 rad/s instead of 305.
                if (angle > 180.0f) angle -= 360.0f;
                b->_angularVelocity = axis * (angle * Mathf::Deg2Rad / dt);
            } else {
                b->_velocity = b->_angularVelocity = Vector3::zero();
            }
            b->_stepStartVelocity = b->_velocity;
            b->_frame = now;
            b->_kinematicPoseKnown = true;
        }
        // Pending forces are dropped, or they would pile up and all land at once when the body
        // turns dynamic.
        b->_forcesPending = false;
        b->_force = b->_acceleration = b->_impulse = b->_velocityChange = Vector3::zero();
        b->_torque = b->_angularAcceleration = b->_angularImpulse = b->_angularVelocityChange = Vector3::zero();
        b->_velocityDirty = b->_angularVelocityDirty = false;
        return;
    }
    // Makes a later switch to kinematic start measuring afresh and not from an old pose.
    b->_kinematicPoseKnown = false;

    if (!b->_actor || b->_compoundDirty) {
        RebuildBody(b, dt);
    } else {
        // The radius can be reused because it depends on the shapes, and a changed shape goes
        // through RebuildBody.
        float ccd = b->_applied.ccdRadius;
        const Rigidbody::Applied& a = b->_applied;
        if (a.mass != b->mass || a.drag != b->drag || a.angularDrag != b->angularDrag || a.dt != dt ||
            a.useGravity != b->useGravity || a.constraints != static_cast<int>(b->constraints) ||
            a.mode != b->collisionDetectionMode || a.coarseContacts != b->coarseContacts) {
            _backend->ApplySettings(b->_actor, SettingsFor(*b, dt, ccd));
            b->_applied = Rigidbody::Applied{b->mass, b->drag, b->angularDrag, dt, b->useGravity,
                static_cast<int>(b->constraints), b->collisionDetectionMode, ccd, b->coarseContacts};
        }
        int layer = b->gameObject()->layer;
        // The filter is made from the layer of the body's own object; the layers of its child
        // colliders play no part here.
        if (layer != b->_layer) {
            BulletWorld::Filter filter;
            filter.layer = layer;
            filter.hasBody = true;
            filter.dynamic = true;
            filter.group = b;
            _backend->SetFilter(b->_actor, filter);
            b->_layer = layer;
        }
    }

    // Set velocities go in before the pushes, so that a push in the same step adds to them and is
    // not overwritten.
    if (b->_velocityDirty || b->_angularVelocityDirty) {
        _backend->SetVelocities(b->_actor, b->_velocity, b->_angularVelocity);
        b->_velocityDirty = b->_angularVelocityDirty = false;
    }
    if (mode == SyncMode::Step && b->_forcesPending) {
        // Forces and accelerations act over the step and are scaled by dt; impulses and velocity
        // changes go in whole. A force of 50 over 0.02 s pushes as much as an impulse of 1.
        _backend->Push(b->_actor, b->_impulse + b->_force * dt, b->_velocityChange + b->_acceleration * dt,
            b->_angularImpulse + b->_torque * dt, b->_angularVelocityChange + b->_angularAcceleration * dt);
        // Emptied after use, so a force lasts one step and has to be added again to go on.
        b->_forcesPending = false;
        b->_force = b->_acceleration = b->_impulse = b->_velocityChange = Vector3::zero();
        b->_torque = b->_angularAcceleration = b->_angularImpulse = b->_angularVelocityChange = Vector3::zero();
    }
    if (b->_sleepRequested) {
        _backend->Sleep(b->_actor);
        b->_sleepRequested = false;
    }
    // Handled after the sleep request, so a body with both pending is woken last.
    if (b->_wakeRequested) {
        _backend->WakeUp(b->_actor);
        b->_wakeRequested = false;
    }
    // Read after the pushes and before the solver runs, so contacts report the speed at which the
    // sides met and not what was left after the bounce.
    if (mode == SyncMode::Step) b->_stepStartVelocity = _backend->LinearVelocity(b->_actor);
}

// Copies the step's result into transforms and velocity fields. Triggers riding a body are not
// among its _children, so the next sync finds them moved and moves their actors.
void PhysicsWorld::WriteBack(float dt) {
    (void)dt;
    for (size_t i = 0; i < _bodies.size(); ++i) {
        Rigidbody* b = _bodies[i];
        if (b->isKinematic || !b->_actor) continue;
        // A sleeping body keeps its pose, so its transform is not written and sends no change
        // notification.
        if (_backend->IsActive(b->_actor)) {
            b->_frame = _backend->BodyFrame(b->_actor);
            SetWorldPose(b->transform(), b->_frame);
            // Without this record Reconcile would take the write above for an edit and teleport
            // the body.
            RecordWrite(b);
            // Its colliders moved with it; that is no edit of theirs.
            for (Collider* c : b->_children) c->_seenPose = c->transform()->poseVersion();
        }
        b->_velocity = _backend->LinearVelocity(b->_actor);
        b->_angularVelocity = _backend->AngularVelocity(b->_actor);
    }
}

// ---------------------------------------------------------------------------------------------
// The step and its callbacks

void PhysicsWorld::FixedStep(float dt) {
    // With simulation off no step sync runs, so forces and move targets stay pending.
    if (!Physics::autoSimulation() || dt <= 0.0f) return;
    _lastDt = dt;
    std::vector<Event> events;
    {
        ProfileScope scope(FrameStage::Physics);  // the callbacks after it are the scripts' time
        Sync(SyncMode::Step, dt);
        _backend->Step(dt);
        WriteBack(dt);
        GatherEvents(events);
    }
    // Callbacks run once all bodies are written back, so they see the finished step. The list is
    // local, so they may add or remove colliders while it is walked.
    for (const Event& e : events) Deliver(e);
}

void PhysicsWorld::EndOfFrame() {
    ProfileScope scope(FrameStage::Physics);
    for (size_t i = 0; i < _bodies.size(); ++i) {
        Rigidbody* b = _bodies[i];
        // Sends an edit made during the frame to the actor, or undoes a carry by a moved parent,
        // without waiting for the next sync.
        if (!b->isKinematic && b->_actor) Reconcile(b);
    }
    // Static and kinematic colliders moved since the last step were moved by the frame (its Update and
    // the like): they took the frame to get there, and carry what rests on them at that rate.
    float frame = Time::deltaTime();
    // The last argument tells whether the collider moved since its last sync. _seenPose is not
    // updated here, so the next sync still moves the actor.
    for (Collider* c : _colliders)
        if (c->_role == Collider::Role::Solo && c->_actor)
            _backend->EndFrame(c->_actor, frame, c->transform()->poseVersion() != c->_seenPose);
}

// Full mode and not Step, so waiting forces and move targets are not used up.
void PhysicsWorld::SyncTransforms() { Sync(SyncMode::Full, _lastDt); }

// A collider without an owner is static and counts as standing still.
Vector3 PhysicsWorld::VelocityOf(const Collider* c) const { return c->_owner ? c->_owner->_stepStartVelocity : Vector3::zero(); }

// Groups the backend's contacts by collider pair, then compares the pairs with _touching: a new
// pair gives Enter, a known one Stay, and one no longer reported Exit.
void PhysicsWorld::GatherEvents(std::vector<Event>& events) {
    std::vector<BulletWorld::Contact> raw;
    _backend->CollectContacts(TOUCH_DISTANCE, raw);
    struct Current {
        Collider* a = nullptr;
        Collider* b = nullptr;
        bool trigger = false;
        bool asleep = true;
        std::vector<ContactPoint> contacts;
        Vector3 impulse;
    };
    std::map<PairKey, Current> current;
    for (const BulletWorld::Contact& r : raw) {
        // The lower id becomes side a, so contacts reported as (7, 3) and (3, 7) both land under
        // (3, 7), with the normal turned to match.
        bool flip = r.a->_physicsId > r.b->_physicsId;
        Collider* a = flip ? r.b : r.a;
        Collider* b = flip ? r.a : r.b;
        Current& cur = current[PairKey{a->_physicsId, b->_physicsId}];
        if (!cur.a) {
            cur.a = a;
            cur.b = b;
            cur.trigger = a->isTrigger || b->isTrigger;
        }
        // The pair counts as asleep only if all its contacts do; one that is awake keeps Stay
        // events coming.
        cur.asleep = cur.asleep && r.asleep;
        Vector3 normal = flip ? -r.normalOnB : r.normalOnB;  // pushes a away from b
        cur.contacts.push_back(ContactPoint{r.point, normal, r.distance, a, b});
        // Summed as vectors: impulses of 2 and 3 along (0, 1, 0) give (0, 5, 0), while opposite
        // pushes cancel out.
        cur.impulse += normal * r.impulse;
    }

    for (auto& [key, cur] : current) {
        auto it = _touching.find(key);
        bool entered = it == _touching.end();
        if (!entered && cur.asleep) continue;  // resting asleep: no Stay, and no Exit either
        Event e;
        e.kind = entered ? EventKind::Enter : EventKind::Stay;
        e.trigger = cur.trigger;
        e.a = cur.a;
        e.b = cur.b;
        e.contacts = std::move(cur.contacts);
        // Side a moving at 3 along x into a static b gives (-3, 0, 0); DeliverSide negates it for
        // side b.
        e.relativeVelocity = VelocityOf(cur.b) - VelocityOf(cur.a);
        e.impulse = cur.impulse;
        // Entered before any event is delivered, so a callback that removes one of the colliders
        // finds the pair in _touching and can end it.
        if (entered) _touching[key] = PairState{cur.a, cur.b, cur.trigger};
        events.push_back(std::move(e));
    }
    // An Exit carries no contact points, since the backend no longer reports the pair.
    for (auto it = _touching.begin(); it != _touching.end();) {
        if (current.count(it->first)) {
            ++it;
            continue;
        }
        Event e;
        e.kind = EventKind::Exit;
        e.trigger = it->second.trigger;
        e.a = it->second.a;
        e.b = it->second.b;
        events.push_back(std::move(e));
        it = _touching.erase(it);
    }
}

void PhysicsWorld::Deliver(const Event& e) {
    // Earlier callbacks may have destroyed or disabled either side.
    auto live = [&](Collider*& a, Collider*& b) {
        a = e.a.get();
        b = e.b.get();
        // The world test also drops events for a collider that has left this world but is still in
        // memory.
        return a && b && a->_world == this && b->_world == this;
    };
    Collider* a = nullptr;
    Collider* b = nullptr;
    if (!live(a, b)) return;
    DeliverSide(e.kind, e.trigger, a, b, e, false);
    if (!live(a, b)) return;
    DeliverSide(e.kind, e.trigger, b, a, e, true);
}

// Calls the callbacks on one side of the pair. Events are stored as side a sees them; `flip` marks
// side b, for which normals, velocity and impulse are negated and the collider pointers swapped.
void PhysicsWorld::DeliverSide(EventKind kind, bool trigger, Collider* self, Collider* other, const Event& e, bool flip) {
    // Everything on the collider's object, and on its body's object when that is another one.
    std::vector<Ref<Behaviour>> targets;
    // Listeners are gathered before the first call, as references that read null once destroyed,
    // because a callback may add or remove components.
    auto addBehaviours = [&](const GameObject& holder) {
        for (const auto& component : holder.components())
            if (auto* behaviour = ComponentAs<Behaviour>(component.get()); behaviour && !behaviour->IsDestroyed())
                targets.emplace_back(behaviour);
    };
    GameObject* own = self->gameObject();
    addBehaviours(*own);
    // The body may sit on a parent object. When it is on the collider's own object, the test keeps
    // its behaviours from being called twice.
    if (Rigidbody* body = self->attachedRigidbody(); body && body->gameObject() != own) addBehaviours(*body->gameObject());

    Ref<Collider> otherRef(other);
    Collision collision;
    // Trigger callbacks take only the other collider, so the Collision stays empty for them.
    if (!trigger) {
        collision.collider = other;
        collision.rigidbody = other->attachedRigidbody();
        collision.gameObject = collision.rigidbody ? collision.rigidbody->gameObject() : other->gameObject();
        collision.transform = collision.gameObject->transform();
        collision.contacts = e.contacts;
        if (flip)
            for (ContactPoint& p : collision.contacts) {
                p.normal = -p.normal;
                std::swap(p.thisCollider, p.otherCollider);
            }
        collision.relativeVelocity = flip ? -e.relativeVelocity : e.relativeVelocity;
        collision.impulse = flip ? -e.impulse : e.impulse;
    }
    for (const Ref<Behaviour>& ref : targets) {
        Behaviour* target = ref.get();
        // Tested right before each call, as an earlier callback may have destroyed or disabled
        // this one.
        if (!target || !target->isActiveAndEnabled()) continue;
        if (!otherRef) return;  // an earlier callback destroyed the other side
        if (trigger) {
            switch (kind) {
                case EventKind::Enter: target->OnTriggerEnter(other); break;
                case EventKind::Stay: target->OnTriggerStay(other); break;
                case EventKind::Exit: target->OnTriggerExit(other); break;
            }
        } else {
            switch (kind) {
                case EventKind::Enter: target->OnCollisionEnter(collision); break;
                case EventKind::Stay: target->OnCollisionStay(collision); break;
                case EventKind::Exit: target->OnCollisionExit(collision); break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::ClipRay(const Ray& ray, float& maxDistance) const {
    // Bullet measures hits as a fraction of the ray: keep the ray no longer than the world, so that
    // an endless ray does not cost precision.
    Vector3 lo, hi;
    if (!_backend->WorldBounds(lo, hi)) return false;
    Bounds world;
    // The margin of 1 on each side gives even a flat world a box with some depth, and keeps hits
    // on its very edge.
    world.SetMinMax(lo - Vector3::one(), hi + Vector3::one());
    float tNear = 0.0f, tFar = 0.0f;
    if (!world.RaySpan(ray, tNear, tFar) || tNear > maxDistance) return false;
    // If the box spans 4 to 12 along the ray, an endless range becomes 12 and a range of 8 stays
    // 8.
    maxDistance = std::min(maxDistance, tFar);
    return maxDistance > 0.0f;
}

bool PhysicsWorld::FillHit(
    const Ray& ray, float length, Collider* c, float fraction, const Vector3& normal, int triangle, RaycastHit& hit) const {
    if (!c) return false;
    hit = RaycastHit{};
    // The fraction refers to the clipped ray, so callers must pass the clipped length: 0.25 of 12
    // is a distance of 3.
    hit.distance = fraction * length;
    hit.point = ray.GetPoint(hit.distance);
    hit.normal = normal;
    hit.collider = c;
    hit.rigidbody = c->_owner ? c->_owner : c->attachedRigidbody();
    hit.transform = hit.rigidbody ? hit.rigidbody->transform() : c->transform();
    const ColliderShape& s = c->_shape;
    if (s.isMesh()) {
        Pose pose = c->Frame() * Pose{s.origin, Quaternion::identity()};
        Vector3 local = pose.InverseTransformPoint(hit.point);
        if (s.kind == ShapeKind::TriangleMesh && triangle >= 0) {
            hit.triangleIndex = triangle;
            hit.barycentricCoordinate = s.Barycentric(triangle, local);
        } else {
            // A hull was hit: find the source triangle the ray crosses there.
            float slack = 0.05f + 0.01f * hit.distance;
            Vector3 from = pose.InverseTransformPoint(ray.GetPoint(std::max(0.0f, hit.distance - slack)));
            Vector3 dir = pose.InverseTransformDirection(ray.direction);
            int tri = -1;
            float t = 0.0f;
            Vector3 bary;
            // If no triangle lies in that stretch, the hit still counts but gets no triangle or
            // texture data from here.
            if (s.MeshRaycast(from, dir, 2.0f * slack, tri, t, bary)) {
                hit.triangleIndex = tri;
                hit.barycentricCoordinate = bary;
            }
        }
        if (hit.triangleIndex >= 0) hit.textureCoord = s.TextureCoord(hit.triangleIndex, hit.barycentricCoordinate);
    }
    return true;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggers triggers) {
    // Cleared first, so that a miss does not leave an earlier result in the caller's hit.
    hit = RaycastHit{};
    Sync(SyncMode::Query, _lastDt);
    // Written as a negated comparison so that a NaN distance is turned away too.
    if (!(maxDistance > 0.0f) || ray.direction == Vector3::zero()) return false;
    float length = maxDistance;
    if (!ClipRay(ray, length)) return false;
    BulletWorld::Hit h;
    if (!_backend->RaycastClosest(ray.origin, ray.GetPoint(length), layerMask, triggers == QueryTriggers::Collide, h))
        return false;
    return FillHit(ray, length, h.collider, h.fraction, h.normal, h.triangle, hit);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    Sync(SyncMode::Query, _lastDt);
    if (!(maxDistance > 0.0f) || ray.direction == Vector3::zero()) return out;
    float length = maxDistance;
    if (!ClipRay(ray, length)) return out;
    std::vector<BulletWorld::Hit> hits;
    _backend->RaycastAll(ray.origin, ray.GetPoint(length), layerMask, triggers == QueryTriggers::Collide, hits);
    // One hit per collider, the nearest.
    std::sort(hits.begin(), hits.end(), [](const BulletWorld::Hit& x, const BulletWorld::Hit& y) {
        // Ordered by collider and then by distance, so that std::unique, which keeps the first of
        // each run, keeps the nearest hit.
        if (x.collider->_physicsId != y.collider->_physicsId) return x.collider->_physicsId < y.collider->_physicsId;
        return x.fraction < y.fraction;
    });
    hits.erase(std::unique(hits.begin(), hits.end(),
                   [](const BulletWorld::Hit& x, const BulletWorld::Hit& y) { return x.collider == y.collider; }),
        hits.end());
    // A stable sort leaves hits at equal distance in id order, which keeps the result repeatable.
    std::stable_sort(
        hits.begin(), hits.end(), [](const BulletWorld::Hit& x, const BulletWorld::Hit& y) { return x.fraction < y.fraction; });
    for (const BulletWorld::Hit& h : hits) {
        RaycastHit hit;
        if (FillHit(ray, length, h.collider, h.fraction, h.normal, h.triangle, hit)) out.push_back(hit);
    }
    return out;
}

// Collects candidates from the sphere's bounding box, then keeps those whose nearest point lies
// within the radius. The result is ordered by physics id, not by distance.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, int layerMask, QueryTriggers triggers) {
    std::vector<Collider*> out;
    Sync(SyncMode::Query, _lastDt);
    if (radius < 0.0f) return out;
    Vector3 r(radius, radius, radius);
    std::vector<Collider*> candidates;
    _backend->CollidersInBox(center - r, center + r, candidates);
    // Nulls must go before the sort, which reads an id from each entry.
    candidates.erase(std::remove(candidates.begin(), candidates.end(), nullptr), candidates.end());
    std::sort(
        candidates.begin(), candidates.end(), [](const Collider* x, const Collider* y) { return x->_physicsId < y->_physicsId; });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (Collider* c : candidates) {
        if (!LayerInMask(c->gameObject()->layer, layerMask)) continue;
        if (c->isTrigger && triggers == QueryTriggers::Ignore) continue;
        // A centre inside a convex collider is its own closest point, so the distance is 0 and the
        // collider counts. With radius 2, a nearest point 1.5 away passes as 2.25 <= 4.
        if ((c->ClosestPoint(center) - center).sqrMagnitude() <= radius * radius) out.push_back(c);
    }
    return out;
}

}  // namespace platform
