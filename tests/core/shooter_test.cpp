// The desktop shooting range as the program opens it: mouse look, keyboard moves, the wheel's shot
// power on the label, the cursor lock, and test bullets that fly and go after their time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "weapons/Bullet.h"
#include "weapons/Playershoot.h"

namespace Tavrin {
using namespace platform;

class ShooterTest : public GameFixture {
protected:
    void LoadShooter() {
        scene = std::make_unique<Scene>("Shooter");
        Scene::SetActiveScene(scene.get());
        loop.SetScene(scene.get());
        std::string error;
        std::string file = Resources::FindFile("Scenes/Shooter", {".scene.json"});
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(SceneBuilder::LoadSceneFile(*scene, file, error)) << error;
        GameObject* camera = GameObject::Find("Shooter");
        ASSERT_NE(camera, nullptr);
        shooter = camera->GetComponent<Playershoot>();
        ASSERT_NE(shooter, nullptr);
    }
    std::vector<Bullet*> Bullets() const {
        std::vector<Bullet*> out;
        for (GameObject* root : scene->GetRootGameObjects())
            if (Bullet* b = root->GetComponent<Bullet>()) out.push_back(b);
        return out;
    }
    std::string Label() const { return shooter->shotPowerText ? shooter->shotPowerText->text : "(no label)"; }

    Playershoot* shooter = nullptr;
};

TEST_F(ShooterTest, ABulletFliesAlongTheViewAndIsGoneAfterItsTime) {
    LoadShooter();
    Frames(1);
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
    EXPECT_EQ(Label(), "2 (Scroll to change)");

    // Look up, clear of the crates: 90 pixels up at 100 per axis unit turn the view by 30 degrees.
    float pitchBefore = shooter->rotX;
    Input::QueueMouseMotion(Vector2(0, 90));
    Frames(1);
    EXPECT_NEAR(shooter->rotX, pitchBefore - 30.0f, 1e-3f);
    Vector3 forward = shooter->transform()->forward();
    Vector3 muzzle = shooter->transform()->position();

    Input::QueueKey(KeyCode::Mouse0, true);
    Frames(1);
    Input::QueueKey(KeyCode::Mouse0, false);
    std::vector<Bullet*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 1u);
    Ref<Bullet> bullet = bullets[0];
    EXPECT_TRUE(bullet->gameObject()->activeInHierarchy());
    EXPECT_EQ(bullet->shotType, ShotType::NORMAL);

    Seconds(0.5);
    ASSERT_TRUE(bullet);
    // 10 m/s per unit of power, power 2: about 10 m along the view in half a second.
    float along = Vector3::Dot(bullet->transform()->position() - muzzle, forward);
    EXPECT_NEAR(along, 10.0f, 1.0f);

    Seconds(2.3);  // 2.8 s in flight
    EXPECT_TRUE(bullet);
    Seconds(0.3);
    EXPECT_FALSE(bullet);
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(ShooterTest, TheWheelStepsThePowerKeysMoveAndEscapeTogglesTheCursor) {
    LoadShooter();
    Frames(1);
    struct Step {
        float notches;
        int power;
    };
    // One step per frame whatever the wheel's amount, clamped to 1..10.
    for (const Step& s : {Step{1, 3}, Step{-4, 2}, Step{-1, 1}, Step{-1, 1}}) {
        Input::QueueMouseScroll(s.notches);
        Frames(1);
        EXPECT_EQ(shooter->shotPower, s.power);
        EXPECT_EQ(Label(), std::to_string(s.power) + " (Scroll to change)");
    }
    for (int i = 0; i < 15; ++i) {
        Input::QueueMouseScroll(1);
        Frames(1);
    }
    EXPECT_EQ(shooter->shotPower, 10);

    // W moves a metre along the view each frame it is held; A a metre to the left.
    Vector3 start = shooter->transform()->position();
    Vector3 forward = shooter->transform()->forward();
    Input::QueueKey(KeyCode::W, true);
    Frames(2);
    Input::QueueKey(KeyCode::W, false);
    Input::QueueKey(KeyCode::A, true);
    Frames(1);
    Input::QueueKey(KeyCode::A, false);
    Frames(1);
    Vector3 moved = shooter->transform()->position() - start;
    EXPECT_NEAR(Vector3::Dot(moved, forward), 2.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Dot(moved, shooter->transform()->right()), -1.0f, 1e-3f);

    Input::QueueKey(KeyCode::Escape, true);
    Frames(1);
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
    Frames(1);  // still held: no second toggle
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
    Input::QueueKey(KeyCode::Escape, false);
    Input::QueueKey(KeyCode::Escape, true);
    Frames(1);
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
}

}  // namespace Tavrin
