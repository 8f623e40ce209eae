#pragma once
// The game's one random stream. Everything that should replay from a seed draws from here;
// seed it once with InitState and the whole run repeats. Not thread-safe: draw from the main
// thread, or give a worker its own RandomGenerator.
#include <cstdint>
#include <vector>

#include "platform/math/RandomGenerator.h"

namespace platform {

class Random {
public:
    static void InitState(std::uint64_t seed) { generator().InitState(seed); }
    static RandomGenerator::State state() { return generator().state(); }
    static void SetState(const RandomGenerator::State& state) { generator().SetState(state); }

    static std::uint32_t NextUInt32() { return generator().NextUInt32(); }
    // [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive) { return generator().Range(minInclusive, maxExclusive); }
    // [min, max], both ends included.
    static float Range(float minInclusive, float maxInclusive) { return generator().Range(minInclusive, maxInclusive); }
    static float value() { return generator().value(); }
    static Vector3 insideUnitSphere() { return generator().insideUnitSphere(); }
    static Vector3 onUnitSphere() { return generator().onUnitSphere(); }
    static Vector2 insideUnitCircle() { return generator().insideUnitCircle(); }
    static Quaternion rotation() { return generator().rotation(); }
    static Color ColorHSV(float hueMin = 0.0f, float hueMax = 1.0f, float saturationMin = 0.0f, float saturationMax = 1.0f,
        float valueMin = 0.0f, float valueMax = 1.0f, float alphaMin = 1.0f, float alphaMax = 1.0f) {
        return generator().ColorHSV(hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax, alphaMin, alphaMax);
    }
    template <class T>
    static void Shuffle(std::vector<T>& items) {
        generator().Shuffle(items);
    }

    // The shared stream itself (starts from RandomGenerator::DEFAULT_SEED).
    static RandomGenerator& generator();
};

}  // namespace platform
