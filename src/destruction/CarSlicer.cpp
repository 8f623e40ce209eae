/*
 * Takes one cut request for a car part and turns the pieces that come back into loose debris.
 * StartSlice adds a CarSlicerManager to the part and, through a delayed callback, hands it the
 * plane together with a callback of its own. That callback leads to Result, which strips the
 * positive piece and passes both pieces to Bump. The delayed steps hold this component through a
 * Ref and check it again, because the part may be destroyed in between.
 */
#include "destruction/CarSlicer.h"

#include "core/Game.h"
#include "core/BackGround.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleMesh.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/MeshDeformer.h"
#include "platform/debug/Trace.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using platform::GameObject;
using platform::Ref;

WY_REGISTER(CarSlicer)

void CarSlicer::Reflect(platform::TypeBuilder<CarSlicer>& t) { t.Field("_sliceableAsync", &CarSlicer::_sliceableAsync); }

void CarSlicer::StartSlice(const platform::Plane& plane, int32_t id) {
    // The manager's presence is the mark of an earlier cut. It stays on the part even when the
    // mesh could not be sliced, so a failed cut is not tried again.
    if (GetComponent<CarSlicerManager>()) {
        platform::Trace::Event("slice_ignored", {{"part", gameObject()->name}, {"why", "already_sliced"}, {"detail", ""}});
        return;
    }
    _sliceableAsync = gameObject()->AddComponent<CarSlicerManager>()->Init(resourcesManager());
    Ref<CarSlicer> self = this;
    InvokeCallback(0.0f, [self, plane, id] {
        CarSlicer* slicer = self.get();
        CarSlicerManager* manager = slicer ? slicer->_sliceableAsync.get() : nullptr;
        if (!manager) return;
        manager->Slice(plane, id, [self](const CarSliceResult& result) {
            if (CarSlicer* owner = self.get()) owner->Result(result);
        });
    });
}

namespace {
template <typename T>
void DestroyAll(GameObject* piece) {
    for (T* c : piece->GetComponents<T>()) platform::Object::DestroyImmediate(c);
}
}  // namespace

void CarSlicer::Result(const CarSliceResult& result) {
    // Held as references: stripping the positive piece must not leave this call reading it raw.
    Ref<GameObject> negative = result.negative;
    Ref<GameObject> positive = result.positive;
    if (GameObject* piece = positive.get()) {
        DestroyAll<DestructibleMesh>(piece);
        DestroyAll<DestructibleElement>(piece);
        DestroyAll<DestructiblePartData>(piece);
        DestroyAll<MeshDeformer>(piece);
        DestroyAll<CarSlicerManager>(piece);
        // Should the positive piece be this very object, its slicer is spared: destroying it here
        // would delete the component whose method is running.
        if (piece != gameObject()) DestroyAll<CarSlicer>(piece);
    }
    if (GameObject* piece = negative.get()) Bump(piece);
    if (GameObject* piece = positive.get()) Bump(piece);
}

void CarSlicer::Bump(GameObject* piece) {
    if (!piece) return;
    Game* controller = game();
    BackGround* scenery = controller ? controller->backGround.get() : nullptr;
    // The scenery's container comes first; the game's own is used only when there is no scenery.
    // With neither, the piece keeps its parent.
    platform::Transform* trash = scenery ? scenery->GetTrash() : (controller ? controller->trash.get() : nullptr);
    if (trash) piece->transform()->SetParent(trash, true);
    // Done before a body is added, since a concave mesh is generally no shape for a simulated
    // moving body.
    for (platform::MeshCollider* collider : piece->GetComponents<platform::MeshCollider>()) collider->convex = true;
    platform::Rigidbody* body = piece->GetComponent<platform::Rigidbody>();
    if (!body) body = piece->AddComponent<platform::Rigidbody>();
    body->AddExplosionForce(BUMP_FORCE, DestructibleElement::CAR_CENTER, BUMP_RADIUS, BUMP_UPWARDS, platform::ForceMode::Force);
}

}  // namespace Tavrin
