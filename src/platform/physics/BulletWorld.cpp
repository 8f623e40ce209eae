#include "platform/physics/BulletWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletSeparatingAxis.h"
#include "platform/physics/BulletShapes.h"
#include "platform/physics/Collider.h"
#include "platform/physics/JointLink.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"

namespace platform {

struct BackendActor {
    enum class Kind { Solo, Body };
    Kind kind = Kind::Solo;
    btRigidBody* body = nullptr;
    btCollisionShape* shape = nullptr;  // owned: the collider's shape, or the body's
    std::vector<btCollisionShape*> childShapes;  // owned: a compound's children
    bool compound = false;
    Collider* collider = nullptr;  // a solo actor's collider
    std::vector<Collider*> children;  // a body's colliders, by child index
    BulletWorld::Filter filter;
    btTransform principal = btTransform::getIdentity();  // a body's centre-of-mass frame in its own frame
    btVector3 unitInertia{1, 1, 1};  // a body's inertia per kilogram
    bool moving = false;  // a kinematic solo actor
    // A solo actor's motion: where it stood at the last step, how long its move since took when a
    // frame made it (0: it moved between two steps), and the velocity it carries bodies with for how
    // much longer.
    btTransform stepPose = btTransform::getIdentity();
    float moveSeconds = 0.0f;
    btVector3 carryLinear{0, 0, 0}, carryAngular{0, 0, 0};
    float carrySeconds = 0.0f;
    bool triangleMesh = false;  // a solo triangle mesh (rays report triangles)
    bool useGravity = true;
    // A solo triangle mesh's coarse twin, which loose bodies meet instead of its triangles; owned.
    btRigidBody* standIn = nullptr;
    btCollisionShape* standInShape = nullptr;
    // A body that meets coarse twins: one with hulls or boxes (loose parts, debris, bounced
    // projectiles), in discrete mode.
    bool blocky = false;
    bool loose = false;
    // A solo hull that only senses, riding a body (a part thrown off with its collider a trigger for a
    // moment): it meets coarse twins too, since an overlap needs no detail and a hull against every
    // triangle of the car's meshes costs milliseconds a step.
    bool looseSensor = false;

    // Whether it meets triangle meshes' coarse twins rather than their triangles.
    bool MeetsStandIns() const { return kind == Kind::Body ? loose : looseSensor; }

    bool IsStandIn(const btCollisionObject* object) const { return standIn && object == standIn; }

    // The collider a contact point or ray hit belongs to, from the child index Bullet reports.
    Collider* ColliderAt(int index) const {
        if (kind == Kind::Solo) return collider;
        if (!compound) return children.empty() ? nullptr : children[0];
        if (index < 0 || static_cast<size_t>(index) >= children.size()) return nullptr;
        return children[static_cast<size_t>(index)];
    }
};

namespace {

constexpr float FRICTION = 0.6f;
// Bodies slower than this (m/s, rad/s) for two seconds fall asleep.
constexpr float SLEEP_LINEAR = 0.1f;
constexpr float SLEEP_ANGULAR = 0.1f;

btVector3 Bt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
Vector3 Engine(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
btTransform Bt(const Pose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), Bt(p.position));
}
Pose Engine(const btTransform& t) {
    btQuaternion q = t.getRotation();
    return Pose{Engine(t.getOrigin()), Quaternion(q.x(), q.y(), q.z(), q.w()).normalized()};
}

BackendActor* ActorOf(const btCollisionObject* object) {
    return object ? static_cast<BackendActor*>(object->getUserPointer()) : nullptr;
}
BackendActor* ActorOf(const btBroadphaseProxy* proxy) {
    return proxy ? ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) : nullptr;
}

bool Allowed(const BulletWorld::Filter& a, const BulletWorld::Filter& b) {
    if (!a.solid || !b.solid) return false;
    if (a.group && a.group == b.group) return false;
    if (Physics::GetIgnoreLayerCollision(a.layer, b.layer)) return false;
    if (a.trigger || b.trigger) return a.hasBody || b.hasBody;
    return a.dynamic || b.dynamic;
}

// Which of a mesh's two objects meets the other side: loose bodies and sensing hulls meet its coarse
// twin, everything else its triangles.
bool SideMeets(const BackendActor* mesh, const btCollisionObject* object, const BackendActor* other) {
    if (!mesh->standIn) return true;
    return mesh->IsStandIn(object) == other->MeetsStandIns();
}

const btCollisionObject* ObjectOf(const btBroadphaseProxy* proxy) {
    return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

struct PairFilter : public btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        BackendActor* a = ActorOf(p0);
        BackendActor* b = ActorOf(p1);
        return a && b && Allowed(a->filter, b->filter) && SideMeets(a, ObjectOf(p0), b) && SideMeets(b, ObjectOf(p1), a);
    }
};

bool LayerInMask(int layer, int mask) { return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0; }

// Which actors a query looks at (a mesh's triangles, never its coarse twin).
bool QueryWants(const btBroadphaseProxy* proxy, int mask, bool triggers) {
    const BackendActor* a = ActorOf(proxy);
    if (!a || a->IsStandIn(ObjectOf(proxy))) return false;
    if (a->kind == BackendActor::Kind::Body) return !a->children.empty();
    if (a->filter.trigger && !triggers) return false;
    return LayerInMask(a->filter.layer, mask);
}

// The collider a ray hit, or null when the query does not want it.
Collider* HitCollider(const btCollisionWorld::LocalRayResult& r, int mask, int& triangle) {
    BackendActor* a = ActorOf(r.m_collisionObject);
    triangle = -1;
    if (!a) return nullptr;
    if (a->kind == BackendActor::Kind::Solo) {
        if (r.m_localShapeInfo && a->triangleMesh) triangle = r.m_localShapeInfo->m_triangleIndex;
        return a->collider;
    }
    // A compound reports the child index through the shape info; a single shape has one child.
    int index = (a->compound && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : 0;
    Collider* c = a->ColliderAt(index);
    if (c && !LayerInMask(c->gameObject()->layer, mask)) return nullptr;
    return c;
}

Vector3 HitNormal(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
    btVector3 n =
        normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return Engine(n).normalized();
}

struct ClosestRay : public btCollisionWorld::RayResultCallback {
    int mask;
    bool triggers;
    BulletWorld::Hit best;
    bool found = false;
    ClosestRay(int m, bool t) : mask(m), triggers(t) { m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryWants(proxy, mask, triggers); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int triangle = -1;
        Collider* c = HitCollider(r, mask, triangle);
        if (!c || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = BulletWorld::Hit{c, r.m_hitFraction, HitNormal(r, normalInWorldSpace), triangle};
        found = true;
        return r.m_hitFraction;
    }
};

struct AllRays : public btCollisionWorld::RayResultCallback {
    int mask;
    bool triggers;
    std::vector<BulletWorld::Hit>* hits;
    AllRays(int m, bool t, std::vector<BulletWorld::Hit>* out) : mask(m), triggers(t), hits(out) {
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryWants(proxy, mask, triggers); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int triangle = -1;
        Collider* c = HitCollider(r, mask, triangle);
        if (c) {
            m_collisionObject = r.m_collisionObject;
            hits->push_back(BulletWorld::Hit{c, r.m_hitFraction, HitNormal(r, normalInWorldSpace), triangle});
        }
        return m_closestHitFraction;  // keep looking along the whole ray
    }
};

struct BoxQuery : public btBroadphaseAabbCallback {
    std::vector<Collider*>* out;
    explicit BoxQuery(std::vector<Collider*>* o) : out(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        BackendActor* a = ActorOf(proxy);
        if (!a || a->IsStandIn(ObjectOf(proxy))) return true;
        if (a->kind == BackendActor::Kind::Solo) {
            if (a->collider) out->push_back(a->collider);
        } else {
            out->insert(out->end(), a->children.begin(), a->children.end());
        }
        return true;
    }
};

// Counts the steps taken on this thread, by any world (Bullet's own step count is always 0).
thread_local uint64_t stepSerial = 0;

// Contacts of a box or a hull against world geometry (a mesh's triangles, a static or moved collider's
// box or hull). Bullet's default finds one point a step and keeps the points of earlier steps while the
// two sides hold still relative to each other. A body resting on a platform that is moved once a frame
// (so once every one or two steps) slides on it a little every step: every kept point is dropped, and a
// small body left with one or two points tips into the surface and sinks through it. So while the two
// touch, the patch is found face against face (the incident face clipped against the other side's),
// which gives it whole in one step: always against a triangle (one point on a sheet with no inside is
// easily pushed out the wrong side) and where that is cheap (two boxes, as Bullet's box-box does too),
// otherwise when fewer than three kept points are left. While they are apart, the default's nearest
// points meet an approach before it gets in.
class FaceContactAlgorithm : public btConvexConvexAlgorithm {
public:
    using btConvexConvexAlgorithm::btConvexConvexAlgorithm;

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo& info,
        btManifoldResult* out) override {
        // The pair's manifold (a mesh's is shared by its triangles); the default makes it on a first call.
        auto* manifold = const_cast<btPersistentManifold*>(getManifold());
        if (manifold && SensesTriangle(a, b)) {
            Sense(a, b, manifold, out);
            return;
        }
        const btConvexShape* facedA = nullptr;
        const btConvexShape* facedB = nullptr;
        long work = MAX_CLIP_WORK + 1;
        if (manifold && AgainstWorld(a->getCollisionObject(), b->getCollisionObject())) {
            facedA = BulletShapes::FacedShape(a->getCollisionShape());
            facedB = BulletShapes::FacedShape(b->getCollisionShape());
            if (facedA && facedB) work = ClipWork(facedA, facedB);
        }
        bool triangle = b->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
        // Most of a mesh's triangles near a body do not touch it: those need no patch.
        if (triangle && work <= MAX_CLIP_WORK && !Physics::fullDetail() &&
            Apart(a, b, manifold->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold))
            return;
        bool clipped = work <= MAX_CLIP_WORK && (triangle || work <= ALWAYS_CLIP_WORK || !PatchHeld(manifold)) &&
            Clip(*Faces(facedA), a->getWorldTransform(), facedB, b->getWorldTransform(), Approach(a, b) * info.m_timeStep,
                manifold, out);
        if (!clipped) {
            btConvexConvexAlgorithm::processCollision(a, b, info, out);
            return;
        }
        if (!triangle) out->refreshContactPoints();  // a mesh's pair refreshes once all its triangles are in
    }

    // Pairs against world geometry get this algorithm; others Bullet's own for the two shapes.
    struct CreateFunc : public btCollisionAlgorithmCreateFunc {
        btConvexPenetrationDepthSolver* depthSolver = nullptr;
        btCollisionAlgorithmCreateFunc* between = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
            const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) override {
            if (!AgainstWorld(a->getCollisionObject(), b->getCollisionObject()) && !SensesTriangle(a, b))
                return between->CreateCollisionAlgorithm(ci, a, b);
            // The dispatcher's pool holds blocks the size of Bullet's own convex algorithm.
            static_assert(sizeof(FaceContactAlgorithm) == sizeof(btConvexConvexAlgorithm));
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(FaceContactAlgorithm));
            return new (memory) FaceContactAlgorithm(ci.m_manifold, ci, a, b, depthSolver, 0, 3);
        }
    };

private:
    // Clipping first searches the faces and edge pairs for the contact plane: past this much work (axes
    // tried times corners projected on each) a pair keeps the default; up to the lesser it clips every
    // step.
    static constexpr long MAX_CLIP_WORK = 60000;
    static constexpr long ALWAYS_CLIP_WORK = 1000;

    static bool AgainstWorld(const btCollisionObject* a, const btCollisionObject* b) {
        if (!a->hasContactResponse() || !b->hasContactResponse()) return false;  // a trigger only senses
        return a->isStaticOrKinematicObject() || b->isStaticOrKinematicObject();
    }
    // A trigger (either side) against a mesh's triangle (the plain ways keep Bullet's own).
    static bool SensesTriangle(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
        if (b->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE || Physics::fullDetail()) return false;
        return !a->getCollisionObject()->hasContactResponse() || !b->getCollisionObject()->hasContactResponse();
    }

    // The nearest points of two convex shapes no farther apart than `reach` (GJK from Bullet, with
    // the penetration search for shapes that overlap); `found` is false beyond it.
    struct Closest {
        bool found = false;
        btVector3 normal, point;
        btScalar distance = 0;
    };
    static Closest ClosestPoints(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, btScalar reach) {
        const auto* shapeA = static_cast<const btConvexShape*>(a->getCollisionShape());
        const auto* shapeB = static_cast<const btConvexShape*>(b->getCollisionShape());
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;  // holds nothing
        btGjkPairDetector gjk(shapeA, shapeB, &simplex, &depth);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = a->getWorldTransform();
        input.m_transformB = b->getWorldTransform();
        input.m_maximumDistanceSquared = reach * reach;
        struct Nearest : public btDiscreteCollisionDetectorInterface::Result {
            Closest closest;
            void setShapeIdentifiersA(int, int) override {}
            void setShapeIdentifiersB(int, int) override {}
            void addContactPoint(const btVector3& n, const btVector3& p, btScalar d) override {
                closest.found = true;
                closest.normal = n, closest.point = p, closest.distance = d;
            }
        } nearest;
        gjk.getClosestPoints(input, nearest, nullptr);
        return nearest.closest;
    }

    // A trigger needs one overlapping point a step, not the patch of every triangle it overlaps (each
    // a penetration search when it lies deep inside the mesh, as a part thrown off through the car
    // does): once one of a mesh's triangles overlaps it, the rest are skipped until the next step.
    // Otherwise the nearest points, as the default finds them.
    static void Sense(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, btPersistentManifold* manifold,
        btManifoldResult* out) {
        thread_local uint64_t step = 0;
        thread_local std::vector<const btPersistentManifold*> overlapping;
        if (step != stepSerial) {
            step = stepSerial;
            overlapping.clear();
        }
        if (std::find(overlapping.begin(), overlapping.end(), manifold) != overlapping.end()) return;
        const auto* shapeA = static_cast<const btConvexShape*>(a->getCollisionShape());
        const auto* shapeB = static_cast<const btConvexShape*>(b->getCollisionShape());
        const Closest nearest = ClosestPoints(a, b,
            shapeA->getMargin() + shapeB->getMargin() + manifold->getContactBreakingThreshold() +
                out->m_closestPointDistanceThreshold);
        if (!nearest.found) return;
        out->setPersistentManifold(manifold);
        out->addContactPoint(nearest.normal, nearest.point, nearest.distance);
        if (nearest.distance <= 0) overlapping.push_back(manifold);
    }

    static const btConvexPolyhedron* Faces(const btConvexShape* s) {
        return static_cast<const btPolyhedralConvexShape*>(s)->getConvexPolyhedron();
    }
    static long ClipWork(const btConvexShape* a, const btConvexShape* b) {
        auto sizes = [](const btConvexShape* s, long& corners, long& faces, long& edges) {
            if (s->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
                corners = 3, faces = 2, edges = 3;
                return;
            }
            const btConvexPolyhedron* p = Faces(s);
            corners = p->m_vertices.size(), faces = p->m_faces.size(), edges = p->m_uniqueEdges.size();
        };
        long ca = 0, fa = 0, ea = 0, cb = 0, fb = 0, eb = 0;
        sizes(a, ca, fa, ea);
        sizes(b, cb, fb, eb);
        return (fa + fb + ea * eb) * (ca + cb);
    }

    // Whether the points kept from earlier steps still make a patch to rest on, once the ones the
    // two sides slid away from are dropped.
    static bool PatchHeld(btPersistentManifold* manifold) {
        manifold->refreshContactPoints(manifold->getBody0()->getWorldTransform(), manifold->getBody1()->getWorldTransform());
        return manifold->getNumContacts() >= 3;
    }

    // A triangle as faces: its two sides. Bullet builds the same as it goes, then searches it for an
    // inner box at the cost of thousands of plane tests a triangle; a sheet has no inside, so the box
    // is left empty.
    static bool Sheet(const btTriangleShape& triangle, btConvexPolyhedron& sheet) {
        const btVector3* v = triangle.m_vertices1;
        btVector3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
        btVector3 normal = edges[0].cross(edges[1]);
        if (normal.length2() < SIMD_EPSILON * SIMD_EPSILON) return false;  // no area, nothing to rest on
        normal.normalize();
        // Filled in place: the sheet is reused triangle after triangle, keeping its arrays.
        sheet.m_vertices.resize(3);
        sheet.m_uniqueEdges.resize(3);
        sheet.m_faces.resize(2);
        for (int i = 0; i < 3; ++i) {
            sheet.m_vertices[i] = v[i];
            sheet.m_uniqueEdges[i] = edges[i].normalized();
        }
        for (int side = 0; side < 2; ++side) {
            btFace& face = sheet.m_faces[side];
            btVector3 n = side == 0 ? normal : -normal;
            face.m_indices.resize(3);
            for (int i = 0; i < 3; ++i) face.m_indices[i] = side == 0 ? i : 2 - i;
            face.m_plane[0] = n.x();
            face.m_plane[1] = n.y();
            face.m_plane[2] = n.z();
            face.m_plane[3] = -n.dot(v[0]);
        }
        sheet.m_localCenter = sheet.mC = (v[0] + v[1] + v[2]) / btScalar(3);
        sheet.m_extents.setZero();
        sheet.mE.setZero();
        sheet.m_radius = 0;
        return true;
    }

    // Whether the triangle lies more than `gap` outside the box around a's shape (its margin included),
    // along one of the box's axes or the triangle's normal. A cheap first test for Apart: most
    // triangles a mesh hands over near a body fail it, and those that pass need the exact distance.
    static bool BoxApart(const btConvexShape& a, const btTransform& poseA, const btTriangleShape& triangle,
        const btTransform& poseB, btScalar gap) {
        btVector3 lo, hi;
        a.getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 v[3];
        btTransform toA = poseA.inverseTimes(poseB);
        for (int i = 0; i < 3; ++i) v[i] = toA * triangle.m_vertices1[i];
        for (int axis = 0; axis < 3; ++axis) {
            if (v[0][axis] > hi[axis] + gap && v[1][axis] > hi[axis] + gap && v[2][axis] > hi[axis] + gap) return true;
            if (v[0][axis] < lo[axis] - gap && v[1][axis] < lo[axis] - gap && v[2][axis] < lo[axis] - gap) return true;
        }
        btVector3 normal = (v[1] - v[0]).cross(v[2] - v[0]);
        btScalar length = normal.length();
        if (length < SIMD_EPSILON) return false;
        normal /= length;
        btVector3 center = (lo + hi) * btScalar(0.5), half = (hi - lo) * btScalar(0.5);
        btScalar reach = btFabs(normal.x()) * half.x() + btFabs(normal.y()) * half.y() + btFabs(normal.z()) * half.z();
        return btFabs(normal.dot(center - v[0])) > reach + gap;
    }

    // Whether the two are farther apart than `gap` (their rounded surfaces, less the rounding): a
    // triangle of a mesh near a body but not touching it needs no contact patch.
    bool Apart(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, btScalar gap) const {
        const auto* shapeA = static_cast<const btConvexShape*>(a->getCollisionShape());
        const auto* shapeB = static_cast<const btConvexShape*>(b->getCollisionShape());
        btScalar rounding = shapeA->getMargin() + shapeB->getMargin();
        if (BoxApart(*shapeA, a->getWorldTransform(), *static_cast<const btTriangleShape*>(shapeB), b->getWorldTransform(),
                gap + 2 * rounding))
            return true;
        const Closest nearest = ClosestPoints(a, b, gap + 2 * rounding);
        return !nearest.found || nearest.distance > gap + rounding;
    }

    // How fast a's origin moves relative to b.
    static btVector3 Approach(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
        btVector3 at = a->getWorldTransform().getOrigin();
        auto velocity = [&](const btCollisionObject* o) {
            const btRigidBody* body = btRigidBody::upcast(o);
            return body ? body->getVelocityInLocalPoint(at - body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
        };
        return velocity(a->getCollisionObject()) - velocity(b->getCollisionObject());
    }

    // The contact patch of faces `a` and the other side (faced, or a triangle), added to the manifold;
    // false when they are apart. `stepMotion` is how far a went relative to b over the last step.
    static bool Clip(const btConvexPolyhedron& a, const btTransform& poseA, const btConvexShape* b, const btTransform& poseB,
        const btVector3& stepMotion, btPersistentManifold* manifold, btManifoldResult* out) {
        out->setPersistentManifold(manifold);
        btScalar threshold = manifold->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;
        btScalar deepest = btScalar(-1e30) - threshold;
        bool triangle = b->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
        thread_local btConvexPolyhedron sheet;
        if (triangle && !Sheet(*static_cast<const btTriangleShape*>(b), sheet)) return false;
        const btConvexPolyhedron& facesB = triangle ? sheet : *Faces(b);
        btVector3 held(0, 0, 0);  // the way the contacts kept from the last step push
        for (int i = 0; i < manifold->getNumContacts(); ++i) held += manifold->getContactPoint(i).m_normalWorldOnB;

        btVector3 normal;  // from b towards a
        if (!BulletSeparatingAxis::Find(a, poseA, facesB, poseB, normal, *out)) {
            // Apart, though resting on it may leave a hair's gap: then the patch is clipped along the
            // way it rests, while the gap is within the contact threshold. Otherwise the default's
            // nearest points meet an approach.
            if (held.length2() < btScalar(1e-6)) return false;
            normal = held.normalized();
            btScalar minA, maxA, minB, maxB;
            btVector3 witness0, witness1;
            a.project(poseA, normal, minA, maxA, witness0, witness1);
            facesB.project(poseB, normal, minB, maxB, witness0, witness1);
            if (minA - maxB > threshold) return false;
        }

        thread_local btVertexArray corners, clipped;  // kept, with their room, from call to call
        corners.resize(0);
        clipped.resize(0);
        if (!triangle) {
            btPolyhedralContactClipping::clipHullAgainstHull(
                normal, a, facesB, poseA, poseB, deepest, threshold, corners, clipped, *out);
            return true;
        }
        const btVector3* v = static_cast<const btTriangleShape*>(b)->m_vertices1;
        for (int i = 0; i < 3; ++i) corners.push_back(poseB * v[i]);
        // A sheet has no inside, so the search picks whichever side is nearer: a thin body that went
        // past its middle in one step would be pushed on through. It goes back out the side it is held
        // on or, touching anew, the side its centre was on a step ago.
        const btScalar* plane = sheet.m_faces[0].m_plane;
        btVector3 side = poseB.getBasis() * btVector3(plane[0], plane[1], plane[2]);
        btScalar heldSide = held.dot(side);
        btScalar before = side.dot(poseA * a.m_localCenter - stepMotion - corners[0]);
        if ((std::fabs(heldSide) > btScalar(1e-3) ? heldSide : before) < 0) side = -side;
        if (normal.dot(side) < 0) normal = side;
        btPolyhedralContactClipping::clipFaceAgainstHull(normal, a, poseA, corners, clipped, deepest, threshold, *out);
        return true;
    }
};

}  // namespace

struct BulletWorld::Impl {
    btDefaultCollisionConfiguration configuration;
    btGjkEpaPenetrationDepthSolver depthSolver;
    FaceContactAlgorithm::CreateFunc faceContacts;  // Bullet's convex-convex between moving bodies
    FaceContactAlgorithm::CreateFunc boxFaceContacts;  // Bullet's box-box between moving bodies
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter;
    btVector3 gravity{0, -9.81f, 0};
    std::vector<BackendActor*> actors;  // creation order

    Impl() {
        faceContacts.depthSolver = boxFaceContacts.depthSolver = &depthSolver;
        const int box = BOX_SHAPE_PROXYTYPE, hull = CONVEX_HULL_SHAPE_PROXYTYPE;
        faceContacts.between = configuration.getCollisionAlgorithmCreateFunc(hull, hull);
        boxFaceContacts.between = configuration.getCollisionAlgorithmCreateFunc(box, box);
        // Boxes and hulls against a mesh's triangles, and against each other.
        for (int a : {box, hull}) {
            dispatcher.registerCollisionCreateFunc(a, TRIANGLE_SHAPE_PROXYTYPE, &faceContacts);
            for (int b : {box, hull})
                dispatcher.registerCollisionCreateFunc(a, b, a == box && b == box ? &boxFaceContacts : &faceContacts);
        }
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Only moving objects need their boxes refreshed each step; moved static ones are refreshed
        // where they are moved.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(gravity);
    }

    void Add(BackendActor* a) {
        world.addRigidBody(a->body);
        if (a->standIn) world.addRigidBody(a->standIn);
        if (a->kind == BackendActor::Kind::Body) a->body->setGravity(a->useGravity ? gravity : btVector3(0, 0, 0));
        actors.push_back(a);
    }
    void Refilter(BackendActor* a) {
        world.refreshBroadphaseProxy(a->body);
        if (a->standIn) world.refreshBroadphaseProxy(a->standIn);
    }
    void Remove(BackendActor* a) {
        world.removeRigidBody(a->body);
        if (a->standIn) world.removeRigidBody(a->standIn);
        auto it = std::find(actors.begin(), actors.end(), a);
        if (it != actors.end()) actors.erase(it);
    }
};

BulletWorld::BulletWorld() : _impl(std::make_unique<Impl>()) {}

BulletWorld::~BulletWorld() {
    while (!_impl->actors.empty()) DestroyActor(_impl->actors.back());
}

void BulletWorld::SetGravity(const Vector3& gravity) {
    _impl->gravity = Bt(gravity);
    _impl->world.setGravity(_impl->gravity);
    for (BackendActor* a : _impl->actors)
        if (a->kind == BackendActor::Kind::Body && a->useGravity) a->body->setGravity(_impl->gravity);
}

void BulletWorld::RefreshAllFilters() {
    for (BackendActor* a : _impl->actors) _impl->Refilter(a);
}

namespace {
// A static (or, when `moving`, kinematic) object of `shape` at `pose` for `actor`.
btRigidBody* SoloObject(BackendActor* actor, btCollisionShape* shape, const btTransform& pose, bool moving, bool trigger) {
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
    info.m_friction = FRICTION;
    info.m_startWorldTransform = pose;
    auto* body = new btRigidBody(info);
    body->setUserPointer(actor);
    int flags = body->getCollisionFlags();
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (moving) flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    if (moving) body->setActivationState(DISABLE_DEACTIVATION);
    return body;
}
}  // namespace

BackendActor* BulletWorld::CreateSolo(
    Collider* collider, const ColliderShape& shape, const Pose& pose, bool moving, const Filter& filter) {
    btCollisionShape* s = BulletShapes::Create(shape);
    if (!s) return nullptr;
    auto* a = new BackendActor();
    a->kind = BackendActor::Kind::Solo;
    a->collider = collider;
    a->filter = filter;
    a->shape = s;
    a->moving = moving;
    a->triangleMesh = shape.kind == ShapeKind::TriangleMesh;
    a->looseSensor = filter.trigger && filter.hasBody && shape.kind == ShapeKind::ConvexMesh && !Physics::fullDetail();
    a->stepPose = Bt(pose);
    a->body = SoloObject(a, s, a->stepPose, moving, filter.trigger);
    if (a->triangleMesh && !filter.trigger) {
        a->standInShape = BulletShapes::CreateStandIn(shape);
        if (a->standInShape) a->standIn = SoloObject(a, a->standInShape, a->stepPose, moving, false);
    }
    _impl->Add(a);
    return a;
}

void BulletWorld::MoveSolo(BackendActor* a, const Pose& pose) {
    if (!a) return;
    if (!a->moving) {
        // Static until now: Bullet only derives velocities (and so friction) for kinematic objects.
        _impl->Remove(a);
        a->moving = true;
        for (btRigidBody* object : {a->body, a->standIn}) {
            if (!object) continue;
            int flags = object->getCollisionFlags();
            object->setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
            object->forceActivationState(DISABLE_DEACTIVATION);
        }
        _impl->Add(a);
    }
    a->body->setWorldTransform(Bt(pose));
    _impl->world.updateSingleAabb(a->body);
    if (a->standIn) {
        a->standIn->setWorldTransform(a->body->getWorldTransform());
        _impl->world.updateSingleAabb(a->standIn);
    }
}

void BulletWorld::EndFrame(BackendActor* a, float frameSeconds, bool movedSinceSync) {
    if (!a || a->kind != BackendActor::Kind::Solo || frameSeconds <= 0.0f) return;
    if (movedSinceSync || !(a->body->getWorldTransform() == a->stepPose)) a->moveSeconds += frameSeconds;
}

void BulletWorld::RefitSolo(BackendActor* a, const ColliderShape& shape, const Vector3& lo, const Vector3& hi) {
    if (!a || a->kind != BackendActor::Kind::Solo || !a->triangleMesh) return;
    if (!BulletShapes::Refit(a->shape, shape, lo, hi)) return;
    _impl->world.updateSingleAabb(a->body);
    if (a->standIn && BulletShapes::RefitStandIn(a->standInShape, shape)) _impl->world.updateSingleAabb(a->standIn);
}

BackendActor* BulletWorld::CreateBody(Rigidbody* rigidbody, const std::vector<Child>& children, const Pose& frame,
    const BodySettings& settings, const Filter& filter, Vector3& centerOfMass) {
    (void)rigidbody;
    auto* a = new BackendActor();
    a->kind = BackendActor::Kind::Body;
    a->filter = filter;
    a->useGravity = settings.useGravity;
    float mass = std::max(settings.mass, 1e-4f);
    btVector3 inertia(1, 1, 1);

    std::vector<const Child*> usable;
    std::vector<btCollisionShape*> shapes;
    for (const Child& c : children) {
        btCollisionShape* s = c.shape ? BulletShapes::Create(*c.shape) : nullptr;
        if (!s) continue;
        usable.push_back(&c);
        shapes.push_back(s);
        if (c.shape->kind == ShapeKind::ConvexMesh || c.shape->kind == ShapeKind::Box) a->blocky = true;
    }

    if (shapes.empty()) {
        // Nothing to collide with: a small sphere carries the mass, and the filter keeps it apart.
        a->shape = new btSphereShape(0.05f);
        a->filter.solid = false;
        a->unitInertia = btVector3(0.1f, 0.1f, 0.1f);
        a->principal.setIdentity();
    } else if (shapes.size() == 1) {
        // One shape is used as it is (Bullet sweeps only convex shapes for continuous detection).
        a->shape = shapes[0];
        a->children.push_back(usable[0]->collider);
        a->principal = Bt(usable[0]->local);
        a->shape->calculateLocalInertia(1.0f, a->unitInertia);
    } else {
        auto* compound = new btCompoundShape(true, static_cast<int>(shapes.size()));
        std::vector<btScalar> masses;
        float totalVolume = 0.0f;
        for (const Child* c : usable) totalVolume += c->shape->volume;
        for (size_t i = 0; i < shapes.size(); ++i) {
            compound->addChildShape(Bt(usable[i]->local), shapes[i]);
            float share =
                totalVolume > 1e-12f ? usable[i]->shape->volume / totalVolume : 1.0f / static_cast<float>(shapes.size());
            masses.push_back(std::max(share, 1e-6f));
            a->children.push_back(usable[i]->collider);
        }
        btTransform principal;
        btVector3 unit;
        compound->calculatePrincipalAxisTransform(masses.data(), principal, unit);
        btTransform toPrincipal = principal.inverse();
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            compound->updateChildTransform(i, toPrincipal * compound->getChildTransform(i), false);
        compound->recalculateLocalAabb();
        a->principal = principal;
        a->unitInertia = unit;
        a->shape = compound;
        a->compound = true;
        a->childShapes = shapes;
    }
    inertia = a->unitInertia * mass;

    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, a->shape, inertia);
    info.m_friction = FRICTION;
    info.m_linearSleepingThreshold = SLEEP_LINEAR;
    info.m_angularSleepingThreshold = SLEEP_ANGULAR;
    info.m_startWorldTransform = Bt(frame) * a->principal;
    a->body = new btRigidBody(info);
    a->body->setUserPointer(a);
    a->body->setInterpolationWorldTransform(a->body->getWorldTransform());
    centerOfMass = Engine(a->principal.getOrigin());
    _impl->Add(a);
    ApplySettings(a, settings);
    return a;
}

void BulletWorld::DestroyActor(BackendActor* a) {
    if (!a) return;
    if (a->kind == BackendActor::Kind::Body && a->body) DropJointsOf(_impl->world, *a->body);
    _impl->Remove(a);
    delete a->body;
    delete a->standIn;
    BulletShapes::Destroy(a->standInShape);
    if (a->compound)
        for (btCollisionShape* s : a->childShapes) BulletShapes::Destroy(s);
    BulletShapes::Destroy(a->shape);
    delete a;
}

btRigidBody* BulletWorld::NativeBody(BackendActor* a) const {
    return a && a->kind == BackendActor::Kind::Body ? a->body : nullptr;
}

btDiscreteDynamicsWorld* BulletWorld::NativeWorld() { return &_impl->world; }

void BulletWorld::ForgetCollider(BackendActor* a, const Collider* collider) {
    if (!a) return;
    for (Collider*& c : a->children)
        if (c == collider) c = nullptr;
}

void BulletWorld::SetFilter(BackendActor* a, const Filter& filter) {
    if (!a) return;
    bool solid = a->filter.solid;
    a->filter = filter;
    if (a->kind == BackendActor::Kind::Body) a->filter.solid = solid && !a->children.empty();
    _impl->Refilter(a);
}

void BulletWorld::ApplySettings(BackendActor* a, const BodySettings& s) {
    if (!a || a->kind != BackendActor::Kind::Body) return;
    btRigidBody* b = a->body;
    float mass = std::max(s.mass, 1e-4f);
    b->setMassProps(mass, a->unitInertia * mass);
    b->updateInertiaTensor();
    a->useGravity = s.useGravity;
    int flags = b->getFlags();
    b->setFlags(s.useGravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY));
    b->setGravity(s.useGravity ? _impl->gravity : btVector3(0, 0, 0));
    b->setDamping(s.linearDamping, s.angularDamping);
    b->setLinearFactor(Bt(s.linearFactor));
    b->setAngularFactor(Bt(s.angularFactor));
    b->setCcdMotionThreshold(s.ccdRadius);
    b->setCcdSweptSphereRadius(s.ccdRadius);
    // Hulls and boxes in discrete mode meet meshes' coarse twins: what is swept must hit what is drawn,
    // unless the body asks for the twins anyway.
    bool loose = a->blocky && (s.ccdRadius <= 0.0f || s.coarseContacts) && !Physics::fullDetail();
    if (loose != a->loose) {
        a->loose = loose;
        _impl->Refilter(a);
    }
}

Pose BulletWorld::BodyFrame(const BackendActor* a) const { return Engine(a->body->getWorldTransform() * a->principal.inverse()); }

void BulletWorld::TeleportBody(BackendActor* a, const Pose& frame) {
    btTransform t = Bt(frame) * a->principal;
    a->body->setWorldTransform(t);
    a->body->setInterpolationWorldTransform(t);
    a->body->activate(true);
    _impl->world.updateSingleAabb(a->body);
}

Vector3 BulletWorld::LinearVelocity(const BackendActor* a) const { return Engine(a->body->getLinearVelocity()); }
Vector3 BulletWorld::AngularVelocity(const BackendActor* a) const { return Engine(a->body->getAngularVelocity()); }

void BulletWorld::SetVelocities(BackendActor* a, const Vector3& linear, const Vector3& angular) {
    a->body->setLinearVelocity(Bt(linear) * a->body->getLinearFactor());
    a->body->setAngularVelocity(Bt(angular) * a->body->getAngularFactor());
    a->body->activate(true);
}

void BulletWorld::Push(BackendActor* a, const Vector3& impulse, const Vector3& velocityChange, const Vector3& angularImpulse,
    const Vector3& angularVelocityChange) {
    btRigidBody* b = a->body;
    b->applyCentralImpulse(Bt(impulse));
    b->setLinearVelocity(b->getLinearVelocity() + Bt(velocityChange) * b->getLinearFactor());
    b->applyTorqueImpulse(Bt(angularImpulse));
    b->setAngularVelocity(b->getAngularVelocity() + Bt(angularVelocityChange) * b->getAngularFactor());
    b->activate(true);
}

bool BulletWorld::IsActive(const BackendActor* a) const { return a->body->isActive(); }
bool BulletWorld::IsSleeping(const BackendActor* a) const { return a->body->getActivationState() == ISLAND_SLEEPING; }

void BulletWorld::Sleep(BackendActor* a) {
    a->body->setLinearVelocity(btVector3(0, 0, 0));
    a->body->setAngularVelocity(btVector3(0, 0, 0));
    a->body->forceActivationState(ISLAND_SLEEPING);
}

void BulletWorld::WakeUp(BackendActor* a) { a->body->activate(true); }

void BulletWorld::Step(float dt) {
    // Bullet gives a kinematic body the velocity that takes it from its interpolation pose to its pose
    // in one step. Moved once a frame and stepped once or twice in it, a solo actor would go at a
    // frame's move a step, then stand still: what rests on it is dragged ahead of it a step and held
    // back the next, and friction, which only ever takes back so much, ratchets it forwards. So it
    // goes at the rate it really moved for as long as the move took, and the interpolation pose is
    // set to where that rate puts it a step ago.
    for (BackendActor* a : _impl->actors) {
        if (a->kind != BackendActor::Kind::Solo || !a->moving) continue;
        const btTransform& now = a->body->getWorldTransform();
        if (!(now == a->stepPose)) {
            float seconds = a->moveSeconds > 0.0f ? a->moveSeconds : dt;
            btTransformUtil::calculateVelocity(a->stepPose, now, seconds, a->carryLinear, a->carryAngular);
            a->carrySeconds = seconds;
        }
        a->moveSeconds = 0.0f;
        if (a->carrySeconds <= 1e-6f) a->carryLinear = a->carryAngular = btVector3(0, 0, 0);
        a->carrySeconds -= dt;
        btTransform before;
        before.setOrigin(now.getOrigin() - a->carryLinear * dt);
        btScalar speed = a->carryAngular.length();
        btQuaternion back = btQuaternion::getIdentity();
        if (speed > SIMD_EPSILON) back = btQuaternion(a->carryAngular / speed, -speed * dt);
        before.setRotation(back * now.getRotation());
        a->body->setInterpolationWorldTransform(before);
        if (a->standIn) a->standIn->setInterpolationWorldTransform(before);
        a->stepPose = now;
    }
    ++stepSerial;
    // No sub-steps and no interpolation: one step of exactly dt.
    _impl->world.stepSimulation(dt, 0, dt);
    FinishSweptContacts();
}

// A swept body that the solver let travel up to a surface within the step (a contact still apart
// at the step's start, with an impulse) arrives there still carrying its approach speed, which the
// solver would take away only on the next step. It is reported as touching now (CollectContacts),
// so it must have stopped now too: otherwise whatever its touch sets off before that next step (a
// struck panel shaking, a projectile re-parented) lets it carry on through the surface. Only
// bodies with continuous detection, against a fixed or kinematic side, are finished here.
void BulletWorld::FinishSweptContacts() {
    btDispatcher& d = _impl->dispatcher;
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        auto* b0 = const_cast<btRigidBody*>(btRigidBody::upcast(m->getBody0()));
        auto* b1 = const_cast<btRigidBody*>(btRigidBody::upcast(m->getBody1()));
        if (!b0 || !b1) continue;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            if (p.getDistance() <= SWEPT_GAP || p.getAppliedImpulse() <= 0.0f) continue;
            // The normal points from B to A: A approaches B when its relative speed along it is negative.
            auto stop = [](btRigidBody* mover, const btRigidBody* other, const btVector3& normalTowardMover) {
                if (mover->isStaticOrKinematicObject() || !other->isStaticOrKinematicObject()) return;
                if (mover->getCcdMotionThreshold() <= 0.0f) return;
                btVector3 relative = mover->getLinearVelocity() - other->getLinearVelocity();
                btScalar along = relative.dot(normalTowardMover);
                if (along < 0.0f) mover->setLinearVelocity(mover->getLinearVelocity() - normalTowardMover * along);
            };
            stop(b0, b1, p.m_normalWorldOnB);
            stop(b1, b0, -p.m_normalWorldOnB);
        }
    }
}

void BulletWorld::CollectContacts(float touch, std::vector<Contact>& out) const {
    btDispatcher& d = _impl->dispatcher;
    int count = d.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const BackendActor* a0 = ActorOf(m->getBody0());
        const BackendActor* a1 = ActorOf(m->getBody1());
        if (!a0 || !a1) continue;
        bool trigger = a0->filter.trigger || a1->filter.trigger;
        float limit = trigger ? 0.0f : touch;
        bool asleep = !m->getBody0()->isActive() && !m->getBody1()->isActive();
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // A point still apart that the solver pushed on is a swept (continuous) contact: the
            // body reached the surface within the step and was stopped or turned aside there. It
            // counts as a touch, or a fast body skimming a panel would change course unreported.
            const bool swept = !trigger && p.getDistance() > limit && p.getAppliedImpulse() > 0.0f;
            if (p.getDistance() > limit && !swept) continue;
            Collider* c0 = a0->ColliderAt(p.m_index0);
            Collider* c1 = a1->ColliderAt(p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            Contact c;
            c.a = c0;
            c.b = c1;
            // A swept point's A side is the body's centre at the step's start: the touch is on B.
            c.point =
                swept ? Engine(p.getPositionWorldOnB()) : Engine((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            c.normalOnB = Engine(p.m_normalWorldOnB);
            c.distance = swept ? 0.0f : p.getDistance();
            c.impulse = p.getAppliedImpulse();
            c.asleep = asleep;
            out.push_back(c);
        }
    }
}

bool BulletWorld::RaycastClosest(const Vector3& from, const Vector3& to, int layerMask, bool triggers, Hit& hit) const {
    ClosestRay ray(layerMask, triggers);
    _impl->world.rayTest(Bt(from), Bt(to), ray);
    if (!ray.found) return false;
    hit = ray.best;
    return true;
}

void BulletWorld::RaycastAll(const Vector3& from, const Vector3& to, int layerMask, bool triggers, std::vector<Hit>& hits) const {
    AllRays ray(layerMask, triggers, &hits);
    _impl->world.rayTest(Bt(from), Bt(to), ray);
}

void BulletWorld::CollidersInBox(const Vector3& lo, const Vector3& hi, std::vector<Collider*>& out) const {
    BoxQuery query(&out);
    _impl->broadphase.aabbTest(Bt(lo), Bt(hi), query);
}

bool BulletWorld::WorldBounds(Vector3& lo, Vector3& hi) const {
    if (_impl->actors.empty()) return false;
    btVector3 a, b;
    _impl->broadphase.getBroadphaseAabb(a, b);
    lo = Engine(a);
    hi = Engine(b);
    return true;
}

int BulletWorld::actorCount() const { return static_cast<int>(_impl->actors.size()); }

}  // namespace platform
