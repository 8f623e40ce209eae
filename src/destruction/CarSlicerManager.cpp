/*
 * Cuts a part's mesh and shares the result between the part and a new object. Slice filters
 * requests and passes the accepted ones to Run, which moves the plane into mesh space and cuts
 * either at once or on the worker. Both ways end in Apply, which builds the second object, gives
 * each side its mesh, hull and cap material, and calls the requester back. In the asynchronous
 * case Apply runs only when the worker is polled from Update or finished by FinishSlice. The
 * callback is called on success only; a request that fails after being accepted leaves just a
 * trace event.
 */
#include "destruction/CarSlicerManager.h"

#include <algorithm>
#include <utility>

#include "core/ResourcesManager.h"
#include "destruction/CarSlicer.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/MeshDeformer.h"
#include "destruction/PaintableCar.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/meshkit/Paintable.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace Tavrin {
using platform::GameObject;
using platform::Mesh;
using platform::Ref;

WY_REGISTER(CarSlicerManager)

void CarSlicerManager::Reflect(platform::TypeBuilder<CarSlicerManager>& t) {
    t.Field("_sliceId", &CarSlicerManager::_sliceId)
        .Field("asynchronous", &CarSlicerManager::asynchronous)
        .Field("defaultSliceMaterial", &CarSlicerManager::defaultSliceMaterial);
}

namespace {
// Components the positive piece does not get: it is debris from the start, and waking a copy of a
// part's health, deformer, paint or slicer only to strip it again would cost a frame for nothing.
bool LeftOnThePart(const platform::Component& c) {
    // The transform is on the list for another reason: the new object already has one, and its
    // pose is set separately. IsA also catches types derived from those named here.
    const platform::TypeInfo& type = c.GetType();
    return type.IsA(platform::Transform::StaticType()) || type.IsA(DestructibleElement::StaticType()) ||
        type.IsA(DestructiblePartData::StaticType()) || type.IsA(MeshDeformer::StaticType()) ||
        type.IsA(CarSlicer::StaticType()) || type.IsA(CarSlicerManager::StaticType()) || type.IsA(PaintableCar::StaticType()) ||
        type.IsA(platform::Paintable::StaticType());
}
}  // namespace

CarSlicerManager* CarSlicerManager::Init(ResourcesManager* rm) {
    asynchronous = true;
    // Without a catalogue the material stays as it was; if that is null, SetPiece draws the caps
    // in the part's last material.
    if (rm) defaultSliceMaterial = rm->carSliceMaterial;
    return this;
}

void CarSlicerManager::Update() { _worker.Poll(); }

bool CarSlicerManager::Slice(const platform::Plane& plane, int32_t sliceId, Callback callBack) {
    // Zero never counts as a repeat, so requests without an identifier are held back only by a
    // running slice. After 7 is accepted, a second 7 is ignored and 8 goes through once the worker
    // is free.
    if (sliceId != 0 && sliceId == _sliceId) {
        Ignore("same_id", "slice " + std::to_string(sliceId) + " was already accepted");
        return false;
    }
    if (IsSlicing()) {
        Ignore("slice_running", "a slice of this part is still running");
        return false;
    }
    // Stored before the outcome is known: if slice 7 then finds no mesh, Slice has still returned
    // true and another request with 7 is ignored.
    _sliceId = sliceId;
    Run(PrepareData(plane), std::move(callBack));
    return true;
}

CarSliceData CarSlicerManager::PrepareData(const platform::Plane& plane) {
    CarSliceData data;
    data.plane = plane;
    data.target = gameObject();
    for (platform::Collider* c : GetComponentsInChildren<platform::Collider>(false)) data.colliders.emplace_back(c);
    return data;
}

void CarSlicerManager::OnSliceFinished(const CarSliceResult&) {}

void CarSlicerManager::Ignore(const std::string& why, const std::string& detail) {
    const std::string part = gameObject() ? gameObject()->name : std::string();
    platform::Trace::Event("slice_ignored", {{"part", part}, {"why", why}, {"detail", detail}});
}

void CarSlicerManager::Run(CarSliceData data, Callback callBack) {
    GameObject* part = data.target.get();
    auto* filter = part ? part->GetComponent<platform::MeshFilter>() : nullptr;
    if (!filter || !filter->sharedMesh) {
        platform::Debug::LogWarning(
            "[CarSlicer] " + (part ? part->name : std::string("?")) + " has no mesh to slice: the cut leaves it whole");
        Ignore("no_mesh", "no MeshFilter mesh");
        return;
    }
    // The slicer works on raw vertices, so the world plane must first be brought into the part's
    // local space. The matrix is read now; movement of the part while the worker runs does not
    // shift the cut.
    const platform::Plane local = platform::MeshSlicer::LocalPlane(data.plane, part->transform()->localToWorldMatrix());
    platform::SliceOptions options;
    options.hullCorners = HULL_CORNERS;
    if (!asynchronous) {
        platform::MeshSliceResult sliced = platform::MeshSlicer::Slice(*filter->sharedMesh, local, options);
        Apply(sliced, data, callBack);
        return;
    }
    // The worker gets its own copy of the mesh; the frame polls for the result (Update).
    std::string reason;
    // The result may arrive after this component is gone, so the callback holds a Ref and drops
    // the result if it is empty. The request's data and callback are captured by value because Run
    // has returned by then.
    Ref<CarSlicerManager> self = this;
    bool started = _worker.Start(
        *filter->sharedMesh, local, options,
        [self, data, callBack](platform::MeshSliceResult& sliced) {
            if (CarSlicerManager* manager = self.get()) manager->Apply(sliced, data, callBack);
        },
        &reason);
    if (!started) Ignore("slice_running", reason);
}

void CarSlicerManager::Apply(platform::MeshSliceResult& sliced, const CarSliceData& data, const Callback& callBack) {
    GameObject* part = data.target.get();
    if (!part) return;  // the part went while its slice ran
    if (!sliced.sliced()) {
        platform::Debug::LogWarning("[CarSlicer] " + part->name + " cannot be sliced (" +
            platform::MeshSlicer::ErrorName(sliced.error) + "): " + sliced.message + "; the cut leaves it whole");
        Ignore(platform::MeshSlicer::ErrorName(sliced.error), sliced.message);
        return;
    }
    // The copy is made while the part still has its whole mesh and its original materials. After
    // that each object gets its own piece, and the caps' sub-mesh index is the same for both.
    GameObject* positive = MakePositiveObject(part);
    SetPiece(part, sliced.negative, sliced.negativeHull, sliced.capSubMesh);
    SetPiece(positive, sliced.positive, sliced.positiveHull, sliced.capSubMesh);
    // The part's dents were measured on the whole mesh: the piece it keeps is not dented further.
    if (auto* deformer = part->GetComponent<MeshDeformer>()) deformer->ClearChunks();

    platform::Trace::Event("cut",
        {{"part", part->name}, {"slice_id", _sliceId}, {"negative_vertices", sliced.negative->vertexCount()},
            {"positive_vertices", sliced.positive->vertexCount()}, {"cap_triangles", sliced.capTriangles},
            {"cap_holes", sliced.capHoles}});
    CarSliceResult result{part, positive};
    OnSliceFinished(result);
    if (callBack) callBack(result);
}

GameObject* CarSlicerManager::MakePositiveObject(GameObject* part) {
    platform::Scene* scene = part->scene();
    // Held back so that no copied component wakes before its fields are filled in; the hierarchy
    // is activated only after the copying below. An object without a scene skips both steps.
    if (scene) scene->SuspendLifecycle();
    GameObject* copy = GameObject::Create(part->name, part->transform()->parent());
    copy->tag = part->tag;
    copy->layer = part->layer;
    copy->transform()->SetLocalPositionAndRotation(part->transform()->localPosition(), part->transform()->localRotation());
    copy->transform()->SetLocalScale(part->transform()->localScale());
    // Copying takes two passes. The first creates the components and records each original with
    // its copy; the second copies the fields with the complete map at hand, so a reference from
    // one component of the part to another can be led to the copy, whatever their order.
    std::vector<std::pair<const platform::Component*, platform::Component*>> pairs;
    platform::CloneMap map;
    map[part] = copy;
    map[part->transform()] = copy->transform();
    for (const auto& c : part->components()) {
        // A component skipped here, or one that could not be added, gets no entry in the map.
        if (c->IsDestroyed() || LeftOnThePart(*c)) continue;
        platform::Component* cc = copy->AddComponent(c->GetType());
        if (!cc) continue;
        if (auto* b = dynamic_cast<const platform::Behaviour*>(c.get()))
            static_cast<platform::Behaviour*>(cc)->SetEnabled(b->enabled());
        map[c.get()] = cc;
        pairs.emplace_back(c.get(), cc);
    }
    for (auto& [source, target] : pairs)
        for (const platform::FieldInfo* field : source->GetType().AllFields()) field->copy(*source, *target, map);
    if (scene) {
        scene->ResumeLifecycle();
        scene->ActivateHierarchy(copy);
    }
    return copy;
}

void CarSlicerManager::SetPiece(
    GameObject* piece, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Mesh>& hull, int capSubMesh) {
    if (!piece) return;
    if (auto* filter = piece->GetComponent<platform::MeshFilter>()) filter->sharedMesh = mesh;
    if (auto* renderer = piece->GetComponent<platform::MeshRenderer>()) {
        // The original materials keep their sub-meshes; the caps draw in the slice material.
        std::vector<std::shared_ptr<platform::Material>>& materials = renderer->materials;
        std::shared_ptr<platform::Material> last = materials.empty() ? nullptr : materials.back();
        if (capSubMesh >= 0) {
            // Slots between the old materials and the cap are filled with the last material. With
            // two materials and capSubMesh 3 the list grows to four: slot 2 repeats the last one
            // and slot 3 takes the slice material. A list that is already long enough keeps its
            // length, and a negative index leaves it untouched.
            materials.resize(std::max<size_t>(materials.size(), static_cast<size_t>(capSubMesh) + 1), last);
            materials[static_cast<size_t>(capSubMesh)] = defaultSliceMaterial ? defaultSliceMaterial : last;
        }
    }
    for (platform::MeshCollider* collider : piece->GetComponents<platform::MeshCollider>()) {
        // When the slicer gave no hull, the piece's full mesh stands in, still marked convex.
        collider->sharedMesh = hull ? hull : mesh;
        collider->convex = true;
    }
}

}  // namespace Tavrin
