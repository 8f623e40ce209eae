#include "platform/physics/BulletWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/physics/BulletShapes.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"

namespace platform {

struct BackendActor {
    enum class Kind { Solo, Body };
    Kind kind = Kind::Solo;
    btRigidBody* body = nullptr;
    btCollisionShape* shape = nullptr;            // owned: the collider's shape, or the body's
    std::vector<btCollisionShape*> childShapes;  // owned: a compound's children
    bool compound = false;
    Collider* collider = nullptr;       // a solo actor's collider
    std::vector<Collider*> children;    // a body's colliders, by child index
    BulletWorld::Filter filter;
    btTransform principal = btTransform::getIdentity();  // a body's centre-of-mass frame in its own frame
    btVector3 unitInertia{1, 1, 1};                       // a body's inertia per kilogram
    bool moving = false;                                  // a kinematic solo actor
    bool triangleMesh = false;                            // a solo triangle mesh (rays report triangles)
    bool useGravity = true;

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

struct PairFilter : public btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        BackendActor* a = ActorOf(p0);
        BackendActor* b = ActorOf(p1);
        return a && b && Allowed(a->filter, b->filter);
    }
};

bool LayerInMask(int layer, int mask) { return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0; }

// Which actors a query looks at.
bool QueryWants(const BackendActor* a, int mask, bool triggers) {
    if (!a) return false;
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
        if (r.m_localShapeInfo && a->triangleMesh)
            triangle = r.m_localShapeInfo->m_triangleIndex;
        return a->collider;
    }
    // A compound reports the child index through the shape info; a single shape has one child.
    int index = (a->compound && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : 0;
    Collider* c = a->ColliderAt(index);
    if (c && !LayerInMask(c->gameObject()->layer, mask)) return nullptr;
    return c;
}

Vector3 HitNormal(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return Engine(n).normalized();
}

struct ClosestRay : public btCollisionWorld::RayResultCallback {
    int mask;
    bool triggers;
    BulletWorld::Hit best;
    bool found = false;
    ClosestRay(int m, bool t) : mask(m), triggers(t) { m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryWants(ActorOf(proxy), mask, triggers); }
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
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryWants(ActorOf(proxy), mask, triggers); }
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
        if (!a) return true;
        if (a->kind == BackendActor::Kind::Solo) {
            if (a->collider) out->push_back(a->collider);
        } else {
            out->insert(out->end(), a->children.begin(), a->children.end());
        }
        return true;
    }
};

}  // namespace

struct BulletWorld::Impl {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter;
    btVector3 gravity{0, -9.81f, 0};
    std::vector<BackendActor*> actors;  // creation order

    Impl() {
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Only moving objects need their boxes refreshed each step; moved static ones are refreshed
        // where they are moved.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(gravity);
    }

    void Add(BackendActor* a) {
        world.addRigidBody(a->body);
        if (a->kind == BackendActor::Kind::Body) a->body->setGravity(a->useGravity ? gravity : btVector3(0, 0, 0));
        actors.push_back(a);
    }
    void Remove(BackendActor* a) {
        world.removeRigidBody(a->body);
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
    for (BackendActor* a : _impl->actors) _impl->world.refreshBroadphaseProxy(a->body);
}

BackendActor* BulletWorld::CreateSolo(Collider* collider, const ColliderShape& shape, const Pose& pose, bool moving,
                                      const Filter& filter) {
    btCollisionShape* s = BulletShapes::Create(shape);
    if (!s) return nullptr;
    auto* a = new BackendActor();
    a->kind = BackendActor::Kind::Solo;
    a->collider = collider;
    a->filter = filter;
    a->shape = s;
    a->moving = moving;
    a->triangleMesh = shape.kind == ShapeKind::TriangleMesh;
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s);
    info.m_friction = FRICTION;
    info.m_startWorldTransform = Bt(pose);
    a->body = new btRigidBody(info);
    a->body->setUserPointer(a);
    int flags = a->body->getCollisionFlags();
    if (filter.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (moving) flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    a->body->setCollisionFlags(flags);
    if (moving) a->body->setActivationState(DISABLE_DEACTIVATION);
    _impl->Add(a);
    return a;
}

void BulletWorld::MoveSolo(BackendActor* a, const Pose& pose) {
    if (!a) return;
    if (!a->moving) {
        // Static until now: Bullet only derives velocities (and so friction) for kinematic objects.
        _impl->Remove(a);
        a->moving = true;
        int flags = a->body->getCollisionFlags();
        a->body->setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
        a->body->forceActivationState(DISABLE_DEACTIVATION);
        _impl->Add(a);
    }
    a->body->setWorldTransform(Bt(pose));
    _impl->world.updateSingleAabb(a->body);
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
            float share = totalVolume > 1e-12f ? usable[i]->shape->volume / totalVolume : 1.0f / static_cast<float>(shapes.size());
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
    _impl->Remove(a);
    delete a->body;
    if (a->compound)
        for (btCollisionShape* s : a->childShapes) BulletShapes::Destroy(s);
    BulletShapes::Destroy(a->shape);
    delete a;
}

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
    _impl->world.refreshBroadphaseProxy(a->body);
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
}

Pose BulletWorld::BodyFrame(const BackendActor* a) const {
    return Engine(a->body->getWorldTransform() * a->principal.inverse());
}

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
    // No sub-steps and no interpolation: one step of exactly dt.
    _impl->world.stepSimulation(dt, 0, dt);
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
            if (p.getDistance() > limit) continue;
            Collider* c0 = a0->ColliderAt(p.m_index0);
            Collider* c1 = a1->ColliderAt(p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            Contact c;
            c.a = c0;
            c.b = c1;
            c.point = Engine((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            c.normalOnB = Engine(p.m_normalWorldOnB);
            c.distance = p.getDistance();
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

void BulletWorld::RaycastAll(const Vector3& from, const Vector3& to, int layerMask, bool triggers,
                             std::vector<Hit>& hits) const {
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
