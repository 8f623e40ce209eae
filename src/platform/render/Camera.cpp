/*
 * Builds view and projection matrices from the transform and lens fields, and converts points
 * between screen pixels, viewport and world space. The conversions share one convention: the
 * camera looks along local +z, the viewport runs from 0 to 1 with 0.5 in the middle, and z carries
 * the distance along that axis. Screen versions scale by the pixel size and rely on the viewport
 * ones. Enabled cameras sit in one static list, which allCameras() and main() read.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(Camera)

namespace {
std::vector<Ref<Camera>>& Enabled() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}
}  // namespace

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depth", &Camera::depth);
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Screen::height(); }
float Camera::aspect() const {
    // A target without height gives 1 rather than a division by zero.
    return pixelHeight() > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()) : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
    if (orthographic) {
        // orthographicSize is half the visible height: 5 with an aspect of 2 shows 20 by 10 units.
        float h = orthographicSize, w = orthographicSize * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    // Scale is fixed at one so that a scaled object does not distort the view.
    return Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one());
}

Matrix4x4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().inverse(); }

Ray Camera::ViewportPointToRay(const Vector2& v) const {
    float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    Quaternion rot = transform()->rotation();
    Vector3 pos = transform()->position();
    if (orthographic) {
        Vector3 local(nx * orthographicSize * aspect(), ny * orthographicSize, nearClipPlane);
        return Ray(pos + rot * local, rot * Vector3::forward());
    }
    float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    // The field of view is vertical: 90 degrees gives t = 1, so with an aspect of 2 the right edge
    // lies at x = 2 for z = 1.
    Vector3 local(nx * t * aspect(), ny * t, 1.0f);
    Vector3 direction = rot * local;
    // direction has a local z of 1, not unit length, so this product lands exactly on the near
    // plane even away from the middle.
    return Ray(pos + direction * nearClipPlane, direction);
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

Vector2 Camera::ScreenToViewportPoint(const Vector2& s) const {
    return Vector2(s.x / static_cast<float>(std::max(1, pixelWidth())), s.y / static_cast<float>(std::max(1, pixelHeight())));
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector3 local = Quaternion::Inverse(transform()->rotation()) * (world - transform()->position());
    if (orthographic) {
        return Vector3(local.x / (orthographicSize * aspect()) * 0.5f + 0.5f, local.y / orthographicSize * 0.5f + 0.5f, local.z);
    }
    float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    // Avoids dividing by zero in the camera's own plane. Points behind keep a negative z, which
    // mirrors x and y, so callers should check the returned z.
    float z = std::abs(local.z) > 1e-6f ? local.z : 1e-6f;
    return Vector3(local.x / (z * t * aspect()) * 0.5f + 0.5f, local.y / (z * t) * 0.5f + 0.5f, local.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 v = WorldToViewportPoint(world);
    return Vector3(v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    Vector3 local;
    if (orthographic) {
        local = Vector3(nx * orthographicSize * aspect(), ny * orthographicSize, v.z);
    } else {
        float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        // Undoes the division in WorldToViewportPoint(); with v.z = 0 the result is the camera's
        // position for any x and y.
        local = Vector3(nx * t * aspect() * v.z, ny * t * v.z, v.z);
    }
    return transform()->position() + transform()->rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
    Vector2 v = ScreenToViewportPoint(Vector2(s.x, s.y));
    return ViewportToWorldPoint(Vector3(v.x, v.y, s.z));
}

void Camera::OnEnable() { Enabled().push_back(this); }

void Camera::OnDisable() {
    auto& list = Enabled();
    // Also drops references that have become empty.
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](const Ref<Camera>& c) { return !c || c.get() == this; }), list.end());
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (auto& c : Enabled())
        if (c) out.push_back(c.get());
    // The stable sort keeps cameras of equal depth in the order they were enabled.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (auto& c : Enabled()) {
        if (!c) continue;
        // A tagged camera wins wherever it stands in the list; otherwise the earliest enabled one
        // is used, or null if there is none.
        if (c->CompareTag("MainCamera")) return c.get();
        if (!first) first = c.get();
    }
    return first;
}

}  // namespace platform
