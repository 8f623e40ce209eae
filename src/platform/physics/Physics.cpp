/*
 * Keeps the process-wide physics settings in file-level variables and forwards queries to a
 * scene's PhysicsWorld. Setters only store values; a world picks them up at its next sync or step,
 * comparing gravity by value and the layer matrix by a version counter. Queries go to the active
 * scene's world, except the screen ray, which prefers the camera's scene, and the closest-point
 * call, which asks the collider itself.
 */
#include "platform/physics/Physics.h"

#include <string>

#include "platform/debug/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {
bool g_autoSimulation = true;
Vector3 g_gravity(0.0f, -9.81f, 0.0f);
uint32_t g_ignore[Physics::LAYER_COUNT] = {};  // bit b of row a: layers a and b do not collide
uint64_t g_matrixVersion = 0;
bool g_fullDetail = false;

bool ValidLayer(int layer) { return layer >= 0 && layer < Physics::LAYER_COUNT; }

PhysicsWorld& ActiveWorld() { return Scene::GetActiveScene()->GetSystem<PhysicsWorld>(); }
}  // namespace

bool Physics::autoSimulation() { return g_autoSimulation; }
void Physics::SetAutoSimulation(bool value) { g_autoSimulation = value; }

Vector3 Physics::gravity() { return g_gravity; }
void Physics::SetGravity(const Vector3& value) { g_gravity = value; }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Debug::LogError("Physics::IgnoreLayerCollision: layers must be 0 to 31 (got " + std::to_string(a) + " and " +
            std::to_string(b) + ")");
        return;
    }
    uint32_t before = g_ignore[a];
    if (ignore) {
        // The matrix is kept symmetric: ignoring layers 2 and 5 sets bit 5 of row 2 and bit 2 of
        // row 5, so the getter needs only one row.
        g_ignore[a] |= 1u << b;
        g_ignore[b] |= 1u << a;
    } else {
        g_ignore[a] &= ~(1u << b);
        g_ignore[b] &= ~(1u << a);
    }
    // Row a alone shows whether anything changed, since row b mirrors it. Repeating a setting
    // leaves the version alone and spares the worlds a refilter.
    if (g_ignore[a] != before) ++g_matrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // Also keeps the row index and the shift below within 0 to 31.
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return (g_ignore[a] >> b) & 1u;
}

uint64_t Physics::layerMatrixVersion() { return g_matrixVersion; }

bool Physics::fullDetail() { return g_fullDetail; }
void Physics::SetFullDetail(bool value) { g_fullDetail = value; }

void Physics::ResetSettings() {
    g_autoSimulation = true;
    g_gravity = Vector3(0.0f, -9.81f, 0.0f);
    g_fullDetail = false;
    bool any = false;
    for (uint32_t& row : g_ignore) {
        any = any || row != 0;
        row = 0;
    }
    // The version moves on and is not put back to 0, because worlds compare it with the value they
    // last saw.
    if (any) ++g_matrixVersion;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggers triggers) {
    return ActiveWorld().Raycast(ray, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(
    const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggers triggers) {
    return ActiveWorld().Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggers triggers) {
    return ActiveWorld().RaycastAll(ray, maxDistance, layerMask, triggers);
}

bool Physics::RaycastFromScreen(
    const Camera& camera, const Vector2& screenPoint, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggers triggers) {
    // A camera without a game object falls back to the active scene.
    Scene* scene = camera.gameObject() ? camera.gameObject()->scene() : Scene::GetActiveScene();
    return scene->GetSystem<PhysicsWorld>().Raycast(camera.ScreenPointToRay(screenPoint), hit, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask, QueryTriggers triggers) {
    return ActiveWorld().OverlapSphere(center, radius, layerMask, triggers);
}

Vector3 Physics::ClosestPoint(const Vector3& point, const Collider* collider) {
    return collider ? collider->ClosestPoint(point) : point;
}

void Physics::SyncTransforms() { ActiveWorld().SyncTransforms(); }

}  // namespace platform
