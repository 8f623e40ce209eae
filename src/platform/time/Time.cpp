/*
 * Keeps the whole clock in one static state that the getters read. Each frame BeginFrame advances
 * the scaled and unscaled clocks, and each physics step is bracketed by BeginFixedStep and
 * EndFixedStep. Between those two, deltaTime and time answer with fixed-step values, so the same
 * game code works in both places. Nothing here locks the state.
 */
#include "platform/time/Time.h"

#include <algorithm>

namespace platform {
namespace {
struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    float fixedDeltaTime = Time::DEFAULT_FIXED_DELTA;
    float timeScale = 1;
    int64_t frameCount = 0;
    int targetFrameRate = Time::DEFAULT_TARGET_FRAME_RATE;
    bool inFixed = false;
};
TimeState& S() {
    static TimeState state;
    return state;
}
}  // namespace

float Time::deltaTime() { return S().inFixed ? S().fixedDeltaTime : S().deltaTime; }
float Time::unscaledDeltaTime() { return S().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(S().inFixed ? S().fixedTime : S().time); }
double Time::timeAsDouble() { return S().inFixed ? S().fixedTime : S().time; }
float Time::unscaledTime() { return static_cast<float>(S().unscaledTime); }
double Time::unscaledTimeAsDouble() { return S().unscaledTime; }
float Time::fixedDeltaTime() { return S().fixedDeltaTime; }
float Time::fixedTime() { return static_cast<float>(S().fixedTime); }
float Time::timeScale() { return S().timeScale; }
int64_t Time::frameCount() { return S().frameCount; }
int Time::targetFrameRate() { return S().targetFrameRate; }
bool Time::inFixedTimeStep() { return S().inFixed; }

void Time::SetTimeScale(float scale) { S().timeScale = std::max(0.0f, scale); }
// The floor keeps the step above zero, so fixed time moves forward on every step.
void Time::SetFixedDeltaTime(float seconds) { S().fixedDeltaTime = std::max(0.0001f, seconds); }
void Time::SetTargetFrameRate(int framesPerSecond) { S().targetFrameRate = framesPerSecond; }

void Time::BeginFrame(float unscaledSeconds) {
    TimeState& s = S();
    // A negative frame time counts as 0, so neither clock runs backwards. At scale 0.5 a 0.04 s
    // frame adds 0.04 unscaled and 0.02 scaled.
    s.unscaledDeltaTime = std::max(0.0f, unscaledSeconds);
    s.deltaTime = s.unscaledDeltaTime * s.timeScale;
    s.unscaledTime += s.unscaledDeltaTime;
    s.time += s.deltaTime;
    ++s.frameCount;
}

void Time::BeginFixedStep() {
    S().inFixed = true;
    // Advanced before the step's code runs, so the first default step sees 0.02 rather than 0.
    S().fixedTime += S().fixedDeltaTime;
}

void Time::EndFixedStep() { S().inFixed = false; }

void Time::Reset() { S() = TimeState{}; }

}  // namespace platform
