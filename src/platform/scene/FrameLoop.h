#pragma once
// One frame of the game, in this order: input events and gesture updates (Input::Update) -> fixed steps
// (FixedUpdate, then physics and its contact callbacks) as the scaled time needs -> Update ->
// routines and named calls -> tweens -> LateUpdate -> end-of-frame destroys -> render.
// Pacing is the runner's job. Headless and windowed runs share this loop.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class Scene;

enum class FramePhase { Input, PhysicsStep, Tweens, Render, AfterFrame };

class FrameLoop {
public:
    // Never more fixed steps in one frame than this: a long stall slows the game instead of
    // spiralling (the same cap as a 1/3 s maximum frame time at a 0.02 s step would give).
    static constexpr int MAX_FIXED_STEPS = 16;

    explicit FrameLoop(Scene* scene = nullptr) : _scene(scene) {}
    void SetScene(Scene* scene) { _scene = scene; }
    Scene* scene() const { return _scene; }

    // Systems plug into their phase; a PhysicsStep hook gets the fixed step length.
    using Hook = std::function<void(float)>;
    int AddHook(FramePhase phase, Hook hook);
    void RemoveHook(int id);

    void Frame(float unscaledDeltaSeconds);
    int64_t framesRun() const { return _frames; }

private:
    void RunHooks(FramePhase phase, float dt);

    Scene* _scene;
    struct Entry {
        int id;
        FramePhase phase;
        Hook hook;
    };
    std::vector<Entry> _hooks;
    int _nextHook = 1;
    double _fixedAccumulator = 0;
    int64_t _frames = 0;
};

}  // namespace platform
