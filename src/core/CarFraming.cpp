/*
 * Finds a view angle by sampling: FieldOfViewFor turns the eight corners of a box through a full
 * circle, moves each into the eye's space and keeps the largest tangent TangentFor asks for,
 * converted to degrees at the end. LocalBounds builds such a box from the meshes under a car.
 * Neither keeps state, so a caller can measure a car once and reuse the box for other eyes and
 * frames.
 */
#include "core/CarFraming.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace Tavrin {
using namespace platform;

namespace {
constexpr float NO_FIT = 180.0f;

// The tangent of the half vertical angle that keeps one point (in the eye's space, z forward)
// inside the frame; negative when the point is level with or behind the eye.
float TangentFor(const Vector3& p, float aspect, const ScreenFrame& frame) {
    if (p.z <= 1e-3f) return -1.0f;
    // Half-extents of the frame on each side of the axis, in the units of the projection (-1..1).
    const float up = 2.0f * frame.top - 1.0f, down = 1.0f - 2.0f * frame.bottom;
    const float right = 2.0f * frame.right - 1.0f, left = 1.0f - 2.0f * frame.left;
    float t = 0.0f;
    // With frame.top at 0.84, up is 0.68, so a point 1 above the axis at depth 5 needs a tangent
    // of 1 / (5 * 0.68), about 0.29.
    t = std::max(t, p.y > 0 ? p.y / (p.z * up) : -p.y / (p.z * down));
    // The horizontal half-extent is the vertical one times the aspect, so this division turns a
    // sideways need into a vertical tangent.
    t = std::max(t, (p.x > 0 ? p.x / (p.z * right) : -p.x / (p.z * left)) / aspect);
    return t;
}
}  // namespace

float CarFraming::FieldOfViewFor(const Bounds& box, const Vector3& pivot, const Vector3& eyePosition,
    const Quaternion& eyeRotation, float aspect, const ScreenFrame& frame) {
    // A frame edge on or past the screen's centre would give TangentFor a zero or negative
    // half-extent to divide by.
    if (aspect <= 0 || frame.top <= 0.5f || frame.bottom >= 0.5f || frame.right <= 0.5f || frame.left >= 0.5f) return NO_FIT;
    const Quaternion toEye = Quaternion::Inverse(eyeRotation);
    const Vector3 lo = box.min(), hi = box.max();
    float tangent = 0.0f;
    for (int step = 0; step < SWEEP_STEPS; ++step) {
        const Quaternion turn = Quaternion::AngleAxis(360.0f * static_cast<float>(step) / SWEEP_STEPS, Vector3::up());
        for (int corner = 0; corner < 8; ++corner) {
            Vector3 local((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
            Vector3 seen = toEye * (pivot + turn * local - eyePosition);
            float t = TangentFor(seen, aspect, frame);
            if (t < 0) return NO_FIT;
            tangent = std::max(tangent, t);
        }
    }
    return 2.0f * std::atan(tangent) * Mathf::Rad2Deg;
}

bool CarFraming::LocalBounds(GameObject* car, Bounds& box) {
    if (!car) return false;
    const Matrix4x4 toCar = car->transform()->worldToLocalMatrix();
    bool any = false;
    for (MeshRenderer* renderer : car->GetComponentsInChildren<MeshRenderer>(true)) {
        Mesh* mesh = renderer->drawnMesh();
        if (!mesh) continue;
        const Matrix4x4 toCarSpace = toCar * renderer->transform()->localToWorldMatrix();
        const Bounds& own = mesh->bounds();
        const Vector3 lo = own.min(), hi = own.max();
        for (int corner = 0; corner < 8; ++corner) {
            // All eight corners are transformed, since a rotated part's own min and max need not
            // be its extremes in the car's space.
            Vector3 p = toCarSpace.MultiplyPoint3x4(
                Vector3((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z));
            // The first point replaces whatever box the caller passed in, which would otherwise be
            // merged into the result.
            if (!any)
                box = Bounds(p, Vector3::zero());
            else
                box.Encapsulate(p);
            any = true;
        }
    }
    return any;
}

}  // namespace Tavrin
