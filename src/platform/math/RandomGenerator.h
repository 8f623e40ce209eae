#pragma once
// A seedable random stream (xoshiro128**, seeded through splitmix64) with the engine's own
// integer and float mappings, so a seed gives the same draws on every compiler and platform.
// Random wraps one process-wide instance; a subsystem that needs a private stream owns one of these.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {

class RandomGenerator {
public:
    using State = std::array<std::uint32_t, 4>;

    static constexpr std::uint64_t DEFAULT_SEED = 0x5EEDC0FFEEULL;

    explicit RandomGenerator(std::uint64_t seed = DEFAULT_SEED) { InitState(seed); }

    void InitState(std::uint64_t seed);
    // Raw generator state, to save a stream and resume it exactly.
    const State& state() const { return _state; }
    void SetState(const State& state);

    std::uint32_t NextUInt32();
    // Uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform in [min, max], both ends included (either order).
    float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1], both ends included.
    float value();
    Vector3 insideUnitSphere();
    Vector3 onUnitSphere();
    Vector2 insideUnitCircle();
    // Uniformly distributed over all rotations.
    Quaternion rotation();
    // Hue, saturation, value and alpha drawn uniformly from the given ranges.
    Color ColorHSV(float hueMin = 0.0f, float hueMax = 1.0f, float saturationMin = 0.0f, float saturationMax = 1.0f,
        float valueMin = 0.0f, float valueMax = 1.0f, float alphaMin = 1.0f, float alphaMax = 1.0f);

    // Uniform Fisher-Yates.
    template <class T>
    void Shuffle(std::vector<T>& items) {
        for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) {
            int j = Range(0, i + 1);
            using std::swap;
            swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
        }
    }

private:
    State _state{};
};

}  // namespace platform
