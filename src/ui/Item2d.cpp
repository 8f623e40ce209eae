/*
 * Turns a scene object into a picture in the interface. Awake builds the image and the studio,
 * SetObject then puts a copy in the studio and links camera and image through one texture, and
 * LateUpdate switches the camera off when its frame budget is spent. That budget, _framesLeft, is
 * refilled by SetObject and OnEnable and made practically endless by Rotation. SetObject does
 * nothing before Awake, because the holder it fills does not exist yet.
 */
#include "ui/Item2d.h"

#include <vector>

#include "core/Layers.h"
#include "destruction/DestructibleElement.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/RenderTexture.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Item2d)

const Vector3 Item2d::STUDIO_ORIGIN = Vector3(0.0f, -5000.0f, 0.0f);

namespace {
// Counts the studios created by all instances and only goes up, so a destroyed studio's spot is
// not handed out again at once.
int g_studios = 0;

// Children carry their own layer, so setting the root alone would leave them out of the camera's
// mask.
void SetLayerRecursively(GameObject* object, int layer) {
    object->layer = layer;
    Transform* node = object->transform();
    for (int i = 0; i < node->childCount(); ++i) SetLayerRecursively(node->GetChild(i)->gameObject(), layer);
}
}  // namespace

void Item2d::Awake() {
    QXBehaviour::Awake();
    // Replaces a value set before Awake; a different layer has to be set after it and before
    // SetObject.
    layer = Layers::Picture;
    GameObject* image = AddSceneObject("RawImage");
    image->AddComponent<RectTransform>()->Stretch();
    _rawImage = image->AddComponent<RawImage>();
    // The picture takes no pointer hits, so it does not block the controls it covers.
    _rawImage->raycastTarget = false;

    // Spots form a grid of 20 by 20. Spot 45 is column 5, row 2, an offset of (250, 100, 0) from
    // the origin; the count wraps to spot 0 after 400 studios.
    const int spot = g_studios++ % 400;
    _studio = GameObject::Create(gameObject()->name + " studio");
    _studio->transform()->SetPosition(
        STUDIO_ORIGIN + Vector3(static_cast<float>(spot % 20), static_cast<float>(spot / 20), 0.0f) * STUDIO_SPACING);
    GameObject* rotation = GameObject::Create("Rotation", _studio->transform());
    _gRotation = rotation->transform();
    // The camera is later created at the studio's own origin, so this places the holder in front
    // of it.
    _gRotation->SetLocalPosition(Vector3(0.0f, 0.0f, DEFAULT_DISTANCE));
}

void Item2d::OnEnable() {
    if (_studio) _studio->SetActive(true);
    // Each showing draws the picture anew. Before the first SetObject there is no camera, and only
    // the budget is set.
    _framesLeft = RENDER_FRAMES;
    if (_camera) _camera->SetEnabled(true);
}

void Item2d::OnDisable() {
    if (_studio) _studio->SetActive(false);
}

void Item2d::OnDestroy() {
    // The studio is not a child of this object, so it would outlive it without this call.
    if (_studio) Object::Destroy(_studio.get());
    QXBehaviour::OnDestroy();
}

void Item2d::LateUpdate() {
    FitPicture();
    if (!_camera || !_camera->enabled()) return;
    // From 2 the count goes 1, 0, -1: the camera is still on for two frames and goes off in the
    // third LateUpdate.
    if (--_framesLeft < 0) _camera->SetEnabled(false);
}

void Item2d::FitPicture() {
    // The square picture fills the image's rectangle at its own proportions: the middle of it shows.
    auto* rect = _rawImage ? _rawImage->GetComponent<RectTransform>() : nullptr;
    if (!rect) return;
    Rect area = rect->rect();
    // A rectangle not laid out yet can have no size, and the divisions below need both sides above
    // zero.
    if (area.width <= 0.0f || area.height <= 0.0f) return;
    float aspect = area.width / area.height;
    // The values are x, y, width and height in texture units. An area of 200 by 100 has aspect 2
    // and gives (0, 0.25, 1, 0.5), the middle half of the height; 100 by 200 gives (0.25, 0, 0.5,
    // 1), the middle half of the width.
    _rawImage->uvRect = aspect >= 1.0f ? Vector4(0.0f, (1.0f - 1.0f / aspect) * 0.5f, 1.0f, 1.0f / aspect)
                                       : Vector4((1.0f - aspect) * 0.5f, 0.0f, aspect, 1.0f);
}

void Item2d::MakeInert(GameObject* object) {
    // Destroyed at once, so nothing of them runs in the picture's first frame.
    for (DestructibleElement* element : object->GetComponentsInChildren<DestructibleElement>(true))
        Object::DestroyImmediate(element);
    // The true argument takes in inactive children as well, so a part that is switched on later is
    // just as inert.
    for (Rigidbody* body : object->GetComponentsInChildren<Rigidbody>(true)) Object::DestroyImmediate(body);
    for (Collider* collider : object->GetComponentsInChildren<Collider>(true)) Object::DestroyImmediate(collider);
    for (Animator* animator : object->GetComponentsInChildren<Animator>(true)) animator->SetEnabled(false);
    for (Light* light : object->GetComponentsInChildren<Light>(true)) light->SetEnabled(false);
    SetLayerRecursively(object, layer);
}

void Item2d::SetObject(GameObject* item, int x, int y) {
    if (!item || !_gRotation) return;
    // The old copy goes at once, not at the end of the frame, so that it cannot appear in the new
    // picture beside its successor.
    if (_object) Object::DestroyImmediate(_object.get());
    _object = Object::Instantiate(item, _gRotation.get());
    if (!_object) return;
    // The copy drops the pose it was cloned with; from here the holder alone decides it, through
    // SetPosition and SetRotation.
    _object->transform()->SetLocalPosition(Vector3::zero());
    _object->transform()->SetLocalRotation(Quaternion::identity());
    MakeInert(_object.get());

    auto texture = std::make_shared<RenderTexture>(x, y);
    // The camera is created once and reused. Its settings are written on every call, so a changed
    // background or layer takes effect with the next object.
    if (!_camera) {
        GameObject* lens = GameObject::Create("Camera", _studio->transform());
        _camera = lens->AddComponent<Camera>();
    }
    _camera->fieldOfView = FIELD_OF_VIEW;
    _camera->nearClipPlane = NEAR_PLANE;
    _camera->farClipPlane = FAR_PLANE;
    _camera->clearFlags = CameraClearFlags::SolidColor;
    _camera->backgroundColor = background;
    // One bit per layer: layer 5 would give the mask 32.
    _camera->cullingMask = 1 << layer;
    _camera->targetTexture = texture;
    _camera->SetEnabled(true);
    _framesLeft = RENDER_FRAMES;
    if (_rawImage) _rawImage->texture = texture;
}

// Turns the holder, not the copy, so the angles survive a change of object. The frame budget is
// not refilled: call this while the camera is still drawing, for instance right after SetObject.
void Item2d::SetRotation(float rotationX, float rotationY, float rotationZ) {
    if (_gRotation) _gRotation->SetEulerAngles(Vector3(rotationX, rotationY, rotationZ));
}

void Item2d::SetPosition(float positionX, float positionY, float positionZ) {
    if (_gRotation) _gRotation->SetLocalPosition(Vector3(positionX, positionY, positionZ));
}

void Item2d::Rotation() {
    if (!_gRotation) return;
    _framesLeft = 1 << 30;  // it moves: keep drawing
    if (_camera) _camera->SetEnabled(true);
    // A plain rotation to 360 degrees would end where it began and not move; this mode together
    // with the relative flag makes the full turn happen.
    Tweens::LocalRotate(_gRotation.get(), Vector3(0.0f, 360.0f, 0.0f), 2.0f, RotateMode::FastBeyond360).SetRelative(true);
}

}  // namespace Tavrin
