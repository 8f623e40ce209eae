/*
 * Keeps a collider's cached geometry in step with its fields, mesh and world scale, and answers
 * spatial queries from it. The queries go through shape(), which lets RefreshShape reuse, update
 * in place or rebuild the cache; the cache is mutable so that const queries can do this. Position
 * and rotation are not cached: Frame() reads them per query, while scale is baked into the shape.
 * Enabling registers the collider with its scene's PhysicsWorld, and disabling or destroying it
 * removes it.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/debug/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace platform {

WY_REGISTER(Collider)

void Collider::Reflect(TypeBuilder<Collider>& t) { t.Field("isTrigger", &Collider::isTrigger); }

Collider::~Collider() {
    // Freed with its scene, without OnDisable: leave the world quietly (the object is half gone).
    if (_world) _world->RemoveCollider(this, false);
}

void Collider::OnEnable() {
    GameObject* go = gameObject();
    if (go && go->scene()) go->scene()->GetSystem<PhysicsWorld>().AddCollider(this);
}

void Collider::OnDisable() {
    if (_world) _world->RemoveCollider(this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A disabled body does not end the search; a body further up the hierarchy can still be the
    // owner.
    for (Transform* t = transform(); t; t = t->parent())
        if (Rigidbody* body = t->gameObject()->GetComponent<Rigidbody>(); body && body->isActiveAndEnabled()) return body;
    return nullptr;
}

Pose Collider::Frame() const {
    Transform* t = transform();
    return Pose{t->position(), t->rotation()};
}

bool Collider::RefreshShape(bool forceConvex) const {
    ShapeRequest request;
    Describe(request);
    Transform* t = transform();
    bool scaleChanged = false;
    Vector3 scale = _scale;
    // The scale is read only when the pose version moved on. The version is recorded at once, so a
    // change found here must be stored before this call returns; both paths below that accept it
    // do so.
    if (t->poseVersion() != _scaleVersion) {
        _scaleVersion = t->poseVersion();
        // The world scale read back from a turning hierarchy carries rounding noise; a shape is
        // rebuilt (and its contacts dropped) only for a real change of scale.
        Vector3 s = t->lossyScale();
        // The tolerance is relative above 1: near scale 1 a difference up to 0.0001 is ignored,
        // near 50 one up to 0.005. Comparison is with the last accepted scale, so slow drift still
        // adds up to a change.
        auto differs = [](float a, float b) { return std::fabs(a - b) > 1e-4f * std::max({1.0f, std::fabs(a), std::fabs(b)}); };
        scaleChanged = !_built || differs(s.x, _scale.x) || differs(s.y, _scale.y) || differs(s.z, _scale.z);
        if (scaleChanged) scale = s;
    }
    if (_built && !scaleChanged && forceConvex == _forceConvex && request == _request) return false;
    // A triangle mesh that only moved its vertices, or was scaled (a tyre swelling as it bursts, a
    // frame at a time), takes its vertices where they are now.
    if (_built && forceConvex == _forceConvex && TakeMovedVertices(request, forceConvex, scale)) {
        _scale = scale;
        return false;
    }
    _scale = scale;
    _request = std::move(request);
    _forceConvex = forceConvex;
    std::string problem;
    _shape = ColliderShape::Build(_request, _scale, forceConvex, problem);
    _built = true;
    // The stamp changes on rebuilds only; in-place vertex moves are signalled by _refitPending
    // instead.
    ++_shapeStamp;
    if (!problem.empty() && problem != _problem)
        Debug::LogWarning(GetType().name() + " on \"" + gameObject()->name + "\" " + problem);
    // Stored even when empty, so a problem that goes away and comes back is logged again.
    _problem = problem;
    return true;
}

bool Collider::TakeMovedVertices(const ShapeRequest& request, bool forceConvex, const Vector3& scale) const {
    if (Physics::fullDetail() || forceConvex || request.kind != ShapeKind::TriangleMesh || !request.mesh) return false;
    ShapeRequest sameVersion = request;
    // With the versions made equal, the comparison fails only if something other than the mesh's
    // version differs.
    sameVersion.meshVersion = _request.meshVersion;
    if (!(sameVersion == _request)) return false;
    bool moved = false;
    Vector3 lo, hi;
    if (!_shape.MoveVertices(*request.mesh, scale, moved, lo, hi)) return false;
    // Stored even if no vertex moved, so the same version is not compared again on the next
    // refresh.
    _request = request;
    if (!moved) return true;
    // Several moves can come before the backend refits, so the box grows to cover them all.
    _refitMin = _refitPending ? Vector3::Min(_refitMin, lo) : lo;
    _refitMax = _refitPending ? Vector3::Max(_refitMax, hi) : hi;
    _refitPending = true;
    return true;
}

const ColliderShape& Collider::shape() const {
    // Passing the stored flag back keeps a query from switching the shape between convex and
    // triangle form.
    RefreshShape(_forceConvex);
    return _shape;
}

Pose Collider::shapePose() const {
    const ColliderShape& s = shape();
    return Frame() * Pose{s.origin, Quaternion::identity()};
}

Bounds Collider::bounds() const {
    const ColliderShape& s = shape();
    return s.WorldBounds(Frame() * Pose{s.origin, Quaternion::identity()});
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
    const ColliderShape& s = shape();
    Pose pose = Frame() * Pose{s.origin, Quaternion::identity()};
    if (!s.valid()) return pose.position;
    return pose.TransformPoint(s.ClosestPoint(pose.InverseTransformPoint(point)));
}

}  // namespace platform
