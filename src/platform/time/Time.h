#pragma once
// Game time: scaled and unscaled frame times, the time scale, the fixed physics step and the
// target frame rate. The frame loop advances it; everything else only reads it.
#include <cstdint>

namespace platform {

class Time {
public:
    static constexpr float DEFAULT_FIXED_DELTA = 0.02f;
    static constexpr int DEFAULT_TARGET_FRAME_RATE = 30;

    static float deltaTime();  // scaled; 0 while the time scale is 0 (fixedDeltaTime inside FixedUpdate)
    static float unscaledDeltaTime();
    static float time();  // scaled seconds since start
    static double timeAsDouble();
    static float unscaledTime();
    static double unscaledTimeAsDouble();
    static float fixedDeltaTime();
    static float fixedTime();
    static float timeScale();
    static int64_t frameCount();
    static int targetFrameRate();
    static bool inFixedTimeStep();

    static void SetTimeScale(float scale);  // negative values clamp to 0
    static void SetFixedDeltaTime(float seconds);
    static void SetTargetFrameRate(int framesPerSecond);

    // Frame loop only.
    static void BeginFrame(float unscaledSeconds);
    static void BeginFixedStep();
    static void EndFixedStep();
    static void Reset();
};

}  // namespace platform
