#pragma once
// A car part that a blade may cut in two. Asked to slice, it adds the part's sliceable side
// (CarSlicerManager) and makes the request one frame later; a part is sliced at most once. When
// the two pieces come back, the one on the plane's positive side loses every destruction
// component (it is plain debris from then on, while the part itself keeps its destroyed element),
// and both are put in the trash container and blown away from where the car stood when it was
// set up.
#include <cstdint>

#include "core/QXBehaviour.h"
#include "destruction/CarSlicerManager.h"
#include "platform/math/Plane.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class CarSlicer : public QXBehaviour {
    WY_COMPONENT(CarSlicer, QXBehaviour)
public:
    // The knock-away: an explosion force at the car's centre.
    static constexpr float BUMP_FORCE = 200.0f;
    static constexpr float BUMP_RADIUS = 10.0f;
    static constexpr float BUMP_UPWARDS = 0.0f;

    static void Reflect(platform::TypeBuilder<CarSlicer>& t);

    platform::Ref<CarSlicerManager> _sliceableAsync;

    // Starts slicing this part by the world plane, unless it has been sliced already; `id` is the
    // blade's running cut counter.
    void StartSlice(const platform::Plane& plane, int32_t id);
    // The pieces are back.
    void Result(const CarSliceResult& result);
    // Into the trash container, convex colliders, a body, blown away from the car's centre.
    void Bump(platform::GameObject* piece);
};

}  // namespace Tavrin
