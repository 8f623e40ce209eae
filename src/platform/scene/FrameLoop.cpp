/*
 * Runs one frame of the game: the scene's stages in a fixed order, with the registered hooks
 * called in between. Hooks of one phase run in the order they were added; those for input, render
 * and after-frame run even without a scene. Scaled time drives the fixed steps and the tween
 * hooks, while input and render hooks get unscaled time.
 */
#include "platform/scene/FrameLoop.h"

#include <algorithm>

#include "platform/debug/FrameProfiler.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"

namespace platform {

int FrameLoop::AddHook(FramePhase phase, Hook hook) {
    int id = _nextHook++;
    _hooks.push_back(Entry{id, phase, std::move(hook)});
    return id;
}

void FrameLoop::RemoveHook(int id) {
    _hooks.erase(std::remove_if(_hooks.begin(), _hooks.end(), [id](const Entry& e) { return e.id == id; }), _hooks.end());
}

void FrameLoop::RunHooks(FramePhase phase, float dt) {
    for (size_t i = 0; i < _hooks.size(); ++i)
        if (_hooks[i].phase == phase) _hooks[i].hook(dt);
}

void FrameLoop::Frame(float unscaledDeltaSeconds) {
    FrameProfiler::BeginFrame();
    Time::BeginFrame(unscaledDeltaSeconds);
    ++_frames;
    Input::Update();
    RunHooks(FramePhase::Input, Time::unscaledDeltaTime());
    if (_scene) {
        ProfileScope scripts(FrameStage::Scripts);  // the systems inside claim their own time
        _scene->RunPendingStarts();
        _fixedAccumulator += Time::deltaTime();
        const double step = Time::fixedDeltaTime();
        int steps = 0;
        // The small tolerance lets a step run when rounding leaves the sum just short of it. With
        // 0.05 accumulated and a step of 0.02, two steps run and 0.01 stays for the next frame.
        while (_fixedAccumulator + 1e-7 >= step && steps < MAX_FIXED_STEPS) {
            _fixedAccumulator -= step;
            ++steps;
            Time::BeginFixedStep();
            _scene->FixedUpdate();
            _scene->FixedStepSystems(static_cast<float>(step));
            RunHooks(FramePhase::PhysicsStep, static_cast<float>(step));
            Time::EndFixedStep();
        }
        // At the cap the remaining time is dropped: with 1 s accumulated at a step of 0.02, 16
        // steps run and 0.68 s is discarded.
        if (steps == MAX_FIXED_STEPS) _fixedAccumulator = 0;
        _scene->RunPendingStarts();
        _scene->Update();
        _scene->RunScheduled();
        TweenManager::Update(Time::deltaTime(), Time::unscaledDeltaTime());
        RunHooks(FramePhase::Tweens, Time::deltaTime());
        _scene->LateUpdate();
        _scene->EndOfFrame();
        _scene->EndOfFrameSystems();
    }
    RunHooks(FramePhase::Render, Time::unscaledDeltaTime());
    RunHooks(FramePhase::AfterFrame, Time::unscaledDeltaTime());
    FrameProfiler::EndFrame();
}

}  // namespace platform
