#pragma once
// Process-wide physics settings (auto-simulation, gravity, which layers collide) and the queries,
// which run on the active scene's PhysicsWorld (the same calls exist on each world).
#include <cstdint>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/physics/QueryTriggers.h"
#include "platform/physics/RaycastHit.h"

namespace platform {

class Camera;
class Collider;

class Physics {
public:
    static constexpr int LAYER_COUNT = 32;
    static constexpr int ALL_LAYERS = ~0;

    // When off, the physics step leaves every body where it is (the scene freezes).
    static bool autoSimulation();
    static void SetAutoSimulation(bool value);

    // Gravity of every world, m/s² (default 9.81 down).
    static Vector3 gravity();
    static void SetGravity(const Vector3& value);

    // Whether bodies on layers a and b collide (both ways); layers are 0..31.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    // Bumped on every change to the layer matrix (worlds compare it to refilter their pairs).
    static uint64_t layerMatrixVersion();
    // The plain ways, kept to measure the lean ones against (benchmarks switch it on): hulls keep every
    // corner, a dented triangle mesh is rebuilt whole, loose bodies meet every triangle of a mesh
    // collider, a trigger is tested against every triangle it overlaps. Off by default; shapes built
    // while it is on keep it.
    static bool fullDetail();
    static void SetFullDetail(bool value);
    // Back to the defaults: simulation on, standard gravity, every layer colliding with every other,
    // full detail off.
    static void ResetSettings();

    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity, int layerMask = ALL_LAYERS,
        QueryTriggers triggers = QueryTriggers::Ignore);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
        int layerMask = ALL_LAYERS, QueryTriggers triggers = QueryTriggers::Ignore);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = ALL_LAYERS,
        QueryTriggers triggers = QueryTriggers::Ignore);
    // The ray from `camera` through a screen point (pixels, origin bottom-left), on the camera's scene.
    static bool RaycastFromScreen(const Camera& camera, const Vector2& screenPoint, RaycastHit& hit,
        float maxDistance = Mathf::Infinity, int layerMask = ALL_LAYERS, QueryTriggers triggers = QueryTriggers::Ignore);
    static std::vector<Collider*> OverlapSphere(
        const Vector3& center, float radius, int layerMask = ALL_LAYERS, QueryTriggers triggers = QueryTriggers::Collide);
    // The point of `collider` nearest `point` (the point itself inside a convex collider).
    static Vector3 ClosestPoint(const Vector3& point, const Collider* collider);
    // Applies every pending change to the active scene's world now.
    static void SyncTransforms();
};

}  // namespace platform
