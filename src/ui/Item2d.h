#pragma once
// A 3D object shown in the interface: a copy of it stands in a little studio of its own, far from
// the game's world and on the picture layer, where a narrow camera renders it into a texture that
// the interface's image shows. The copy is inert: no destructible parts, colliders, bodies,
// animation or lights. The studio is a root object of its own, because interface transforms are
// not world positions and a tile's scale tween must not scale the scene; it lives, shows and goes
// with this component. The picture does not move, so the camera renders a few frames and stops.
#include "core/QXBehaviour.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

#include "platform/render/Camera.h"
#include "platform/ui/RawImage.h"

namespace Tavrin {

class Item2d : public QXBehaviour {
    WY_COMPONENT(Item2d, QXBehaviour)
public:
    static constexpr float DEFAULT_DISTANCE = 5.0f;
    static constexpr float FIELD_OF_VIEW = 4.0f;
    static constexpr float NEAR_PLANE = 0.01f;
    static constexpr float FAR_PLANE = 250.0f;
    // Frames the camera draws before it rests (the texture keeps the last picture).
    static constexpr int RENDER_FRAMES = 2;
    // Where studios stand: far below the game's world, each on its own spot.
    static const platform::Vector3 STUDIO_ORIGIN;
    static constexpr float STUDIO_SPACING = 50.0f;

    // The layer the copy is drawn on and the only one the camera sees (the game's number).
    int layer = 5;
    // What the picture shows behind the object: clear, so the tile's colour shows through.
    platform::Color background = platform::Color(0.0f, 0.0f, 0.0f, 0.0f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

    void SetObject(platform::GameObject* item, int x, int y);
    void SetRotation(float rotationX, float rotationY, float rotationZ);
    void SetPosition(float positionX, float positionY, float positionZ);
    // One full turn about the vertical axis over 2 s.
    void Rotation();

    platform::GameObject* copy() const { return _object.get(); }
    platform::Camera* camera() const { return _camera.get(); }
    platform::RawImage* rawImage() const { return _rawImage.get(); }
    platform::GameObject* studio() const { return _studio.get(); }

private:
    void MakeInert(platform::GameObject* object);
    void FitPicture();

    platform::Ref<platform::GameObject> _object;
    platform::Ref<platform::RawImage> _rawImage;
    platform::Ref<platform::Transform> _gRotation;
    platform::Ref<platform::Camera> _camera;
    platform::Ref<platform::GameObject> _studio;
    int _framesLeft = 0;
};

}  // namespace Tavrin
