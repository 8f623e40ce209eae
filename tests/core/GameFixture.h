#pragma once
// Runs the real main scene from the build's resources folder on an in-memory preference store,
// with a fixed frame time, and records the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/QXBehaviour.h"
#include "kit/QXManager.h"
#include "platform/input/Input.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/net/Reachability.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/time/Time.h"

namespace Tavrin {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Time::Reset();
        platform::Random::InitState(7);
        platform::PlayerPrefs::Use(platform::Preferences::OpenInMemory());
        platform::Resources::SetRoot(WY_TEST_RESOURCES);
        platform::Input::Reset();
        // The home screen is covered while the device has no network: a test machine without one
        // must still reach the game's buttons.
        platform::Reachability::SetAssumeOnline(true);
        _traceId = platform::Trace::AddListener([this](const nlohmann::json& e) { events.push_back(e); });
    }
    void TearDown() override {
        if (scene) scene->Quit();
        platform::Trace::RemoveListener(_traceId);
        QXBehaviour::ClearRegistry();
        platform::Scene::SetActiveScene(nullptr);
        platform::Resources::ClearCache();
        platform::Input::Reset();
        platform::Reachability::SetAssumeOnline(false);
    }
    // Loads the game's main scene; the controller enters Home on the first frame.
    void LoadMainScene() {
        scene = std::make_unique<platform::Scene>("Main");
        platform::Scene::SetActiveScene(scene.get());
        loop.SetScene(scene.get());
        std::string error;
        std::string file = platform::Resources::FindFile("Scenes/Main", {".scene.json"});
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(platform::SceneBuilder::LoadSceneFile(*scene, file, error)) << error;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Frame(1.0f / 30.0f);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 30.0 + 0.5)); }
    std::vector<std::string> States() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e["event"] == "state") out.push_back(e["state"]);
        return out;
    }
    int Count(const std::string& event) const {
        int n = 0;
        for (const auto& e : events) n += e["event"] == event;
        return n;
    }

    std::unique_ptr<platform::Scene> scene;
    platform::FrameLoop loop;
    std::vector<nlohmann::json> events;

private:
    int _traceId = 0;
};

}  // namespace Tavrin
