/*
 * Gives a piece of glass a small box collider, may shift it slightly off its pane, and on ejection
 * turns it into a physics body pushed away from the car. Eject works once: it reparents the piece,
 * applies the push, and after a short delay adds the component that makes it debris. Collisions
 * reparent the piece too, to the trash node or to the platform it touched.
 */
#include "destruction/WindowPatch.h"

#include <cmath>
#include <string>

#include "core/BackGround.h"
#include "core/Game.h"
#include "core/Map.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleGlass.h"
#include "destruction/DestructiblePartData.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(WindowPatch)

void WindowPatch::Awake() {
    QXBehaviour::Awake();
    if (!gameObject()) return;
    BoxCollider* box = GetComponent<BoxCollider>();
    if (!box) box = gameObject()->AddComponent<BoxCollider>();
    box->size = Vector3(COLLIDER_SIZE, COLLIDER_SIZE, COLLIDER_SIZE);
    box->SetEnabled(true);
    _boxcollider = box;
}

void WindowPatch::Decal(const DestructiblePartData* glass) {
    using Type = DestructiblePartData::Type;
    if (Random::value() >= DECAL_CHANCE) return;
    // Up remains the axis for a null glass and for types the switch does not list.
    Vector3 axis = Vector3::up();
    const Type type = glass ? glass->type : Type::Other;
    const Vector3 position = transform()->position();
    switch (type) {
        case Type::FrontGlass:
        case Type::BackGlass: axis = Vector3::forward(); break;
        case Type::SideGlass: axis = Vector3::right(); break;
        case Type::SmallGlass:
            // A small pane has no fixed facing, so the larger world coordinate decides: at x 0.8
            // and z 1.5 the piece shifts along z, and a tie goes to x.
            axis = std::fabs(position.z) > std::fabs(position.x) ? Vector3::forward() : Vector3::right();
            break;
        default: break;
    }
    transform()->SetPosition(position + axis * Random::Range(-DECAL_OFFSET, DECAL_OFFSET));
}

Transform* WindowPatch::PlatformNode() const {
    Game* controller = game();
    if (!controller) return nullptr;
    if (BackGround* scenery = controller->backGround.get())
        if (GameObject* platformObject = scenery->platform.get()) return platformObject->transform();
    // No scenery loaded (a bare test scene): the piece still turns with the car.
    Transform* container = controller->GetRotationContainer();
    if (container) ReportMissing(container->gameObject(), PLATFORM_NAME);
    return container;
}

void WindowPatch::Eject() {
    if (_isEjected || !gameObject()) return;
    DestructibleGlass* pane = GetComponentInParent<DestructibleGlass>(true);
    // Read before the reparenting below, after which the pane need no longer be an ancestor of the
    // piece.
    const std::string paneName = pane && pane->gameObject() ? pane->gameObject()->name : std::string();

    // Moved first, so that the body and the delayed step start on an active object even when the
    // pane is switched off.
    if (Transform* parent = PlatformNode()) transform()->SetParent(parent, true);
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) body = gameObject()->AddComponent<Rigidbody>();
    _isEjected = true;

    // Set even on a body the piece already had, since a kinematic one would not respond to the
    // push.
    body->isKinematic = false;
    body->useGravity = true;
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    // Without a map or a car the push is centred on the fixed CAR_CENTER, so the piece is still
    // thrown.
    const Vector3 carPosition = car ? car->transform()->position() : DestructibleElement::CAR_CENTER;
    body->AddExplosionForce(EJECT_FORCE, carPosition + Vector3::up(), EJECT_RADIUS, 0.0f, ForceMode::Impulse);
    Trace::Event("glass_piece_ejected", {{"pane", paneName}, {"piece", gameObject()->name}});

    InvokeCallback(DEBRIS_DELAY, [this] {
        if (BoxCollider* box = _boxcollider.get()) box->SetEnabled(true);
        if (!gameObject()) return;
        DestroyedPart* debris = gameObject()->AddComponent<DestroyedPart>();
        debris->activateOnPlatform = true;
        debris->destroyOnActivate = true;
    });
}

void WindowPatch::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other) return;
    if (other->CompareTag(GROUND_TAG)) {
        Game* controller = game();
        if (Transform* trash = controller ? controller->trash.get() : nullptr) transform()->SetParent(trash, true);
    }
    // Tested independently of the ground tag and last, so an object that matches both ends up as
    // the parent itself, not the trash node.
    if (other->name == PLATFORM_NAME) transform()->SetParent(other->transform(), true);
}

}  // namespace Tavrin
