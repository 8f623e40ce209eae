#pragma once
// A fresh services kit in its own scene: the kit root with a configuration made in code, over an
// in-memory preferences store that survives "relaunches" (a new scene with a new kit), a fake wall
// clock, and a frame loop to drive it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kit/BaseManager.h"
#include "kit/QXClock.h"
#include "kit/QXConfig.h"
#include "kit/QXManager.h"
#include "kit/RequestManager.h"
#include "platform/math/Random.h"
#include "platform/net/Reachability.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/Analytics.h"
#include "platform/time/Time.h"

namespace Tavrin::Mosskit {

class KitFixture : public ::testing::Test {
protected:
    static constexpr int64_t DAY_MS = 86400000;
    // 2024-03-10 12:00 UTC.
    static constexpr int64_t START_MS = 1710072000000;

    void SetUp() override {
        platform::Time::Reset();
        platform::Random::InitState(7);
        platform::PlayerPrefs::Use(platform::Preferences::OpenInMemory());
        platform::Analytics::Reset();
        platform::Reachability::SetOffline(false);
        nowMs = START_MS;
        QXClock::Set([this] { return nowMs; });
        config = std::make_shared<QXConfig>();
        config->activeLogs = 0;
    }
    void TearDown() override {
        CloseKit();
        QXClock::Reset();
        RequestManager::SetBackend("");
        RequestManager::SetOutboxFile("");
        platform::Reachability::SetOffline(false);
    }
    // A launch: a new scene with a new kit root; managers wake now, Start runs on the first frame.
    QXManager* Launch() {
        CloseKit();
        scene = std::make_unique<platform::Scene>("Kit");
        platform::Scene::SetActiveScene(scene.get());
        loop.SetScene(scene.get());
        platform::GameObject* root = platform::GameObject::Create("Mosskit");
        root->SetActive(false);
        kit = root->AddComponent<QXManager>();
        kit->qxConfig = config;
        root->SetActive(true);
        return kit;
    }
    // Leaves the program: quit callbacks, then everything destroyed.
    void CloseKit() {
        if (scene) scene->Quit();
        scene.reset();
        kit = nullptr;
        BaseManager::ClearReferences();
        platform::Scene::SetActiveScene(nullptr);
    }
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) loop.Frame(dt);
    }
    // Frames until `done` holds or a few seconds of real time pass (real sockets take real time).
    bool FramesUntil(const std::function<bool()>& done, double seconds = 5.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.Frame(1.0f / 30.0f);
            std::this_thread::yield();
        }
        return true;
    }

    int64_t nowMs = START_MS;
    std::shared_ptr<QXConfig> config;
    std::unique_ptr<platform::Scene> scene;
    platform::FrameLoop loop;
    QXManager* kit = nullptr;
};

}  // namespace Tavrin::Mosskit
