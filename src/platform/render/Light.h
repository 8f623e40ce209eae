#pragma once
// A light source. Directional lights shine along their transform's +Z (one of them may cast the
// scene's shadows); point and spot lights sit at the transform and fade smoothly to nothing at
// `range`; spot lights cone around +Z with a full opening of `spotAngle` degrees.
#include "platform/math/Color.h"
#include "platform/scene/Behaviour.h"

namespace platform {

enum class LightType { Directional = 0, Point = 1, Spot = 2 };

class Light : public Behaviour {
    WY_COMPONENT(Light, Behaviour)
public:
    static void Reflect(TypeBuilder<Light>& t);

    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;  // metres (point and spot)
    float spotAngle = 30.0f;  // degrees, the whole cone
    bool shadows = false;  // directional only
};

}  // namespace platform
