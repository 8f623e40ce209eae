/*
 * Describes a light to the reflection system by binding six field names to the members of Light
 * that hold its settings.
 */
#include "platform/render/Light.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(Light)

void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("lightType", &Light::type)  // "type" names the component in templates
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle)
        .Field("shadows", &Light::shadows);
}

}  // namespace platform
