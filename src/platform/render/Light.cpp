#include "platform/render/Light.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(Light)

void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle)
        .Field("shadows", &Light::shadows);
}

}  // namespace platform
