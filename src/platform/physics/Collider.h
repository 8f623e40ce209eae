#pragma once
// Base of every collider: a shape on an object that bodies collide with, rays hit and triggers sense.
// A collider under an enabled Rigidbody (on its object or a parent) moves with that body; one without
// is static, and follows its transform when that moves (so a turning platform carries what rests on
// it). Sizes scale with the transform's lossy scale. Colliders join their scene's PhysicsWorld while
// enabled on an active object.
#include <cstdint>
#include <string>

#include "platform/math/Bounds.h"
#include "platform/math/Vector3.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/Pose.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class PhysicsWorld;
class Rigidbody;
struct BackendActor;

class Collider : public Behaviour {
    WY_COMPONENT(Collider, Behaviour)
public:
    static void Reflect(TypeBuilder<Collider>& t);
    Collider() = default;
    ~Collider() override;

    // A trigger senses what enters it (OnTriggerEnter / Stay / Exit) and blocks nothing.
    bool isTrigger = false;

    // The enabled body this collider moves with: the nearest one on its object or a parent.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider.
    Bounds bounds() const;
    // The point of the collider nearest `point` (world space); the point itself when it is inside a
    // convex shape. A mesh that is not convex answers with its nearest surface point.
    Vector3 ClosestPoint(const Vector3& point) const;
    // The current geometry (rebuilt when a field, the mesh or the scale changed), and the world pose
    // of its origin.
    const ColliderShape& shape() const;
    Pose shapePose() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // What the fields ask for, before scaling.
    virtual void Describe(ShapeRequest& request) const = 0;

private:
    friend class PhysicsWorld;
    friend class BulletWorld;
    enum class Role { None, Solo, Child };

    // Rebuilds the geometry when a field, the mesh, the scale or the need to be convex changed;
    // true when it did. A triangle mesh whose vertices only moved (a dent) or that was only scaled is
    // updated in place instead, and its backend shape is refitted at the next sync (false is returned).
    bool RefreshShape(bool forceConvex) const;
    // Takes the request's mesh vertices at `scale` in place; false when only a rebuild will do.
    bool TakeMovedVertices(const ShapeRequest& request, bool forceConvex, const Vector3& scale) const;
    Pose Frame() const;

    mutable ColliderShape _shape;
    mutable ShapeRequest _request;
    mutable Vector3 _scale = Vector3::one();
    mutable uint64_t _scaleVersion = UINT64_MAX;  // the pose version the scale was read at
    mutable bool _forceConvex = false;
    mutable bool _built = false;
    mutable uint64_t _shapeStamp = 0;  // bumped on every rebuild
    mutable std::string _problem;  // the last problem logged, so that each is logged once
    // Vertices moved in place since the backend last had them, within this box (shape-relative).
    mutable bool _refitPending = false;
    mutable Vector3 _refitMin, _refitMax;

    // Kept by the world this collider is registered with.
    PhysicsWorld* _world = nullptr;
    uint32_t _physicsId = 0;  // registration order: stable, for ordering events
    size_t _worldIndex = 0;
    Rigidbody* _owner = nullptr;
    Role _role = Role::None;
    BackendActor* _actor = nullptr;  // its own backend object, when not part of a dynamic body
    uint64_t _actorStamp = 0;  // the shape stamp that object was built from
    bool _actorTrigger = false;
    bool _actorMoving = false;
    Pose _childLocal;  // the shape origin in the owner's frame, when part of a dynamic body
    uint64_t _seenPose = UINT64_MAX;
    int _layer = 0;
    bool _warnedConvex = false;
};

}  // namespace platform
