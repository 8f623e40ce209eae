#pragma once
// The authored settings of a particle system and the small value types they are made of: random
// ranges, colour and size keys over a particle's life, bursts and emitter shapes. Every field here
// is reflected, so templates can define effects in JSON:
//
//   {"type": "ParticleSystem", "rateOverTime": 12, "startSize": {"min": 0.4, "max": 0.8},
//    "startColor": {"min": "#606060B0", "max": "#808080B0"}, "shape": 1, "shapeRadius": 0.2,
//    "bursts": [{"time": 0, "count": 20}],
//    "colorOverLifetime": [{"t": 0, "color": [1, 1, 1, 0]}, {"t": 0.2, "color": "#FFFFFF"},
//                          {"t": 1, "color": [1, 1, 1, 0]}],
//    "sizeOverLifetime": [{"t": 0, "factor": 0.5}, {"t": 1, "factor": 2}]}
//
// Enums are authored as integers (their values are written next to them below).
#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Texture.h"

namespace platform {

template <class S>
class StructBuilder;

// How the renderer blends a system's billboards: Alpha = 0 (over what is behind, by alpha),
// Additive = 1 (adds light: sparks, flames, flashes; colour is weighted by alpha).
enum class ParticleBlend { Alpha = 0, Additive = 1 };

// Where particles are born and which way they go, in the object's local frame; world-space systems
// turn it by the object's rotation (scale is not applied). +Z is the shape's forward, as for
// cameras: a cone sprays along +Z, a hemisphere opens towards +Z, a box without random directions
// fires along +Z. Turn the object to aim (Quaternion::Euler(-90, 0, 0) points +Z up).
enum class ParticleShape {
    Point = 0,  // at the origin, in random directions
    Sphere = 1,  // inside the ball of shapeRadius (or on its surface), directions outward
    Hemisphere = 2,  // the half of that ball towards +Z, directions outward
    Cone = 3,  // from the disc of shapeRadius across +Z, directions within coneAngle of +Z
    Box = 4,  // inside boxSize centred on the origin, along +Z or in random directions
};

// A number that is either a constant (min == max) or drawn uniformly from [min, max] for each
// particle, from the process-wide Random stream. A plain float converts to a constant.
struct MinMax {
    float min = 0.0f;
    float max = 0.0f;

    constexpr MinMax() = default;
    constexpr MinMax(float constant) : min(constant), max(constant) {}
    constexpr MinMax(float lo, float hi) : min(lo), max(hi) {}

    bool isConstant() const { return min == max; }
    // Draws nothing for a constant, so constants do not move the random stream.
    float Evaluate() const;
    static void ReflectStruct(StructBuilder<MinMax>& b);
};

// A colour that is either a constant or, per particle, a random blend between two colours (one
// random weight for all channels, alpha included). A plain Color converts to a constant.
struct MinMaxColor {
    Color min = Color::white();
    Color max = Color::white();

    constexpr MinMaxColor() = default;
    constexpr MinMaxColor(const Color& constant) : min(constant), max(constant) {}
    constexpr MinMaxColor(const Color& lo, const Color& hi) : min(lo), max(hi) {}

    bool isConstant() const { return min.r == max.r && min.g == max.g && min.b == max.b && min.a == max.a; }
    Color Evaluate() const;
    static void ReflectStruct(StructBuilder<MinMaxColor>& b);
};

// A colour at normalised age t (0 = birth, 1 = death). A list of them is a gradient; the particle's
// start colour is multiplied by the gradient's value, alpha included.
struct ParticleColorKey {
    float t = 0.0f;
    Color color = Color::white();

    // Linear between neighbouring keys, held flat before the first and after the last; white for
    // no keys. The keys must be sorted by t (SortKeys).
    static Color Evaluate(const std::vector<ParticleColorKey>& keys, float t);
    // Stable sort by t, in place and without allocating (lists are short).
    static void SortKeys(std::vector<ParticleColorKey>& keys);
    static void ReflectStruct(StructBuilder<ParticleColorKey>& b);
};

// A factor at normalised age t; a list of them is a curve (the start size is multiplied by it).
struct ParticleCurveKey {
    float t = 0.0f;
    float factor = 1.0f;

    // Linear between keys, flat outside them; 1 for no keys. The keys must be sorted by t.
    static float Evaluate(const std::vector<ParticleCurveKey>& keys, float t);
    static void SortKeys(std::vector<ParticleCurveKey>& keys);
    static void ReflectStruct(StructBuilder<ParticleCurveKey>& b);
};

// `count` particles at once, `time` seconds into each cycle of the system's duration. A burst at
// exactly the duration fires at the end of the cycle; one past the duration never fires.
struct ParticleBurst {
    float time = 0.0f;
    int count = 0;
    static void ReflectStruct(StructBuilder<ParticleBurst>& b);
};

// Everything a preset sets, and a template authors. Units: seconds, metres, metres per second,
// degrees, degrees per second. Sizes are billboard widths.
struct ParticleSettings {
    // Emission.
    bool loop = true;
    float duration = 5.0f;  // length of one cycle; a system that does not loop stops after one
    float startDelay = 0.0f;  // seconds between Play and the first emission
    float rateOverTime = 10.0f;  // particles per second; fractions carry over between frames
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;  // emissions beyond this many live particles are dropped
    bool useUnscaledTime = false;  // run on unscaled time (animates while the game is paused)

    // Drawing.
    bool worldSpace = true;  // positions in world space, else in the object's local space
    ParticleBlend blend = ParticleBlend::Alpha;
    std::shared_ptr<Texture> texture;  // null = ParticleSystem::DefaultTexture(), a soft round dot

    // Start values, drawn for each particle as it is born.
    MinMax startLifetime = 5.0f;
    MinMax startSpeed = 5.0f;
    MinMax startSize = 1.0f;
    MinMax startRotation = 0.0f;  // degrees about the view axis
    MinMaxColor startColor = Color::white();
    float gravityModifier = 0.0f;  // times -9.81 m/s² on world Y; negative values rise (smoke)
    float drag = 0.0f;  // air resistance: the velocity decays as exp(-drag * seconds)

    // Shape (see ParticleShape).
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 0.0f;  // sphere, hemisphere, cone base
    bool emitFromSurface = false;  // sphere and hemisphere: born on the surface, not in the volume
    float coneAngle = 25.0f;  // degrees from +Z, 0..180
    Vector3 boxSize = Vector3(1, 1, 1);
    bool boxRandomDirection = false;  // box: random directions instead of +Z

    // Over lifetime, as the particle's normalised age goes from 0 to 1.
    std::vector<ParticleColorKey> colorOverLifetime;  // multiplies the start colour
    std::vector<ParticleCurveKey> sizeOverLifetime;  // multiplies the start size
    MinMax rotationOverLifetime = 0.0f;  // spin in degrees per second, drawn per particle
    // Fraction of the velocity lost over the particle's whole life, spread evenly (on top of drag):
    // 0.9 leaves a tenth of the speed at death. Values at or above 1 are held just below 1.
    float dampingOverLifetime = 0.0f;
};

}  // namespace platform
