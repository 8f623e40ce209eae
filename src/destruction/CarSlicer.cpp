#include "destruction/CarSlicer.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(CarSlicer)

void CarSlicer::Reflect(platform::TypeBuilder<CarSlicer>&) {}

}  // namespace Tavrin
