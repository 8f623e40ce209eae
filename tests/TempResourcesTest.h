/*
 * Gives each test a fresh scene, clock and folder, and clears the resource cache on both sides of
 * the test. A derived fixture that overrides SetUp or TearDown must call these versions too.
 */
#pragma once
// A test with its own empty resources folder (written with Write) and an active scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {

class TempResourcesTest : public ::testing::Test {
protected:
    explicit TempResourcesTest(const std::string& name) : _name(name) {}
    void SetUp() override {
        Time::Reset();
        Scene::SetActiveScene(&scene);
        // The process number keeps test programs running at the same time out of each other's
        // folders.
        dir = std::filesystem::path(::testing::TempDir()) / ("wy-" + _name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Resources::SetRoot(dir.string());
        // Cleared so that nothing loaded by an earlier test answers for the new root.
        Resources::ClearCache();
    }
    void TearDown() override {
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& relative, const std::string& text) {
        auto path = dir / relative;
        // Lets a test name a file in subfolders that do not exist yet.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    Scene scene{"test"};
    std::filesystem::path dir;

private:
    std::string _name;
};

}  // namespace platform
