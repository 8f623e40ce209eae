#pragma once
// The sliceable side of a car part, added when a blade first cuts it. It cuts the part's mesh in
// two along a world plane with the platform's mesh slicer (on a worker thread when `asynchronous`
// is set, the result applied on the main thread), closes the cut with caps in the slice material,
// and turns the part into two objects: the part itself keeps the piece on the plane's negative
// side, a new object beside it (a copy of the part's components, without its children) gets the
// positive piece. Both colliders become small convex hulls of their pieces. A request with the
// identifier of the last one accepted, or one that arrives while a slice runs, is ignored.
//
// A mesh that cannot be sliced (no triangles, not closed, missed by the plane, not finite) is
// logged and traced as an ignored slice; the part keeps its mesh and nothing else happens.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/math/Plane.h"
#include "platform/meshkit/MeshSlicer.h"
#include "platform/meshkit/SliceWorker.h"
#include "platform/render/Material.h"
#include "platform/scene/Ref.h"

namespace platform {
class Collider;
class MeshFilter;
}  // namespace platform

namespace Tavrin {

class ResourcesManager;

// The two pieces of a finished slice.
struct CarSliceResult {
    platform::Ref<platform::GameObject> negative;  // the part itself
    platform::Ref<platform::GameObject> positive;  // the new object
};

// What a slice works on: the world plane, the part and the colliders that follow its pieces.
struct CarSliceData {
    platform::Plane plane;
    platform::Ref<platform::GameObject> target;
    std::vector<platform::Ref<platform::Collider>> colliders;  // the object's and its active children's
};

class CarSlicerManager : public QXBehaviour {
    WY_COMPONENT(CarSlicerManager, QXBehaviour)
public:
    using Callback = std::function<void(const CarSliceResult& result)>;
    // Corners of the pieces' collider hulls.
    static constexpr int HULL_CORNERS = 64;

    static void Reflect(platform::TypeBuilder<CarSlicerManager>& t);

    int32_t _sliceId = 0;  // identifier of the last slice accepted
    bool asynchronous = false;
    std::shared_ptr<platform::Material> defaultSliceMaterial;  // the cut faces' material

    // Asynchronous slicing with the catalogue's slice material; returns this manager.
    CarSlicerManager* Init(ResourcesManager* rm);
    // Accepts the request unless it repeats the last non-zero identifier or a slice still runs;
    // `callBack` gets both pieces once the slice is applied. False when ignored.
    bool Slice(const platform::Plane& plane, int32_t sliceId, Callback callBack);
    CarSliceData PrepareData(const platform::Plane& plane);
    // Told when a slice is applied; the pieces go to the request's callback.
    void OnSliceFinished(const CarSliceResult& result);
    // A slice was accepted and its result is not applied yet.
    bool IsSlicing() const { return _worker.busy(); }
    // Waits for the slice under way and applies it now (tests and tools; the frame polls otherwise).
    bool FinishSlice() { return _worker.Finish(); }

    void Update() override;

private:
    void Run(CarSliceData data, Callback callBack);
    void Apply(platform::MeshSliceResult& sliced, const CarSliceData& data, const Callback& callBack);
    void Ignore(const std::string& why, const std::string& detail);
    platform::GameObject* MakePositiveObject(platform::GameObject* part);
    void SetPiece(platform::GameObject* piece, const std::shared_ptr<platform::Mesh>& mesh,
        const std::shared_ptr<platform::Mesh>& hull, int capSubMesh);

    platform::SliceWorker _worker;
};

}  // namespace Tavrin
