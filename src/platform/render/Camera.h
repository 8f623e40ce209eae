#pragma once
// A camera: lens (field of view or orthographic size, near and far planes), what it clears to, which
// layers it sees, and where it draws (the screen, or a texture). It converts between world, screen
// (pixels, origin bottom-left, y up) and viewport (0..1) points. Looks along its transform's +Z.
#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class Texture;

enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2 };

class Camera : public Behaviour {
    WY_COMPONENT(Camera, Behaviour)
public:
    static void Reflect(TypeBuilder<Camera>& t);

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the vertical extent
    Color backgroundColor = Color(0.19f, 0.3f, 0.47f, 1.0f);
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    int cullingMask = -1;  // layer mask of what it draws
    float depth = 0;  // lower draws first
    // Draws into this texture (a render texture) instead of the screen when set.
    std::shared_ptr<Texture> targetTexture;

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;

    Ray ScreenPointToRay(const Vector2& screenPoint) const;
    Ray ViewportPointToRay(const Vector2& viewportPoint) const;
    // x, y in pixels, z = distance in front of the camera along its forward axis.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector2 ScreenToViewportPoint(const Vector2& screen) const;

    // The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();
    // Every enabled camera, in drawing order (depth, then creation).
    static std::vector<Camera*> allCameras();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
