// The level on the real main scene: the player's weapons, the weapon base's shared rules, the map
// and its sceneries, and a whole level played by the bot through the touch path.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "GameFixture.h"
#include "app/Bot.h"
#include "crowd/CrowdMember.h"
#include "core/BackGround.h"
#include "core/Cam.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Layers.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructiblePartData.h"
#include "platform/math/Mathf.h"
#include "platform/input/Input.h"
#include "platform/scene/FrameLoop.h"
#include "platform/ui/EventSystem.h"
#include "ui/UIItemMenu.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;
using S = Game::States;
using T = DestructiblePartData::Type;

class LevelTest : public GameFixture {
protected:
    Game* game() { return QXBehaviour::GAME.get(); }
    Map* map() { return QXBehaviour::MAP.get(); }
    Player* player() { return QXBehaviour::PLAYER.get(); }
    ResourcesManager* catalogue() { return QXBehaviour::RESOURCESMANAGER.get(); }
    // Home, then the begin screen's action, until the weapon is in hand.
    void StartLevel() {
        LoadMainScene();
        Frames(1);
        game()->state = S::WillPlaying;
        Seconds(1.0);
        ASSERT_EQ(game()->state.get(), S::PickWeapon);
        game()->uIItemMenu->PickWeapon("0");  // what a tap on its entry does
        Seconds(0.5);
        ASSERT_EQ(game()->state.get(), S::Playing);
    }
};

TEST_F(LevelTest, ThePlayerHoldsOneOfEveryWeaponAndSwitchesWithTheCamera) {
    LoadMainScene();
    Frames(1);
    ResourcesManager* rm = catalogue();
    ASSERT_EQ(player()->weapons.size(), rm->weapons.size() + rm->weaponsV2.size());
    for (size_t i = 0; i < rm->weapons.size(); ++i) EXPECT_EQ(player()->weapons[i]->fixID, rm->weapons[i]->fixID);
    ASSERT_TRUE(player()->weapon);
    EXPECT_EQ(player()->weapon->fixID, "0");
    EXPECT_NE(player()->weapon.get(), rm->GetWeapon("0")) << "the held weapon is an instance, not the template";
    // Instances have their magazine grown by half; templates keep the authored number.
    EXPECT_EQ(player()->weapon->nbMaxMunition, rm->GetWeapon("0")->nbMaxMunition * 3 / 2);

    // An unknown identifier hides everything and shows the held weapon again.
    IWeapon* held = player()->weapon.get();
    player()->SelectWeapon("no-such-weapon");
    EXPECT_EQ(player()->weapon.get(), held);
    Seconds(0.3);
    EXPECT_TRUE(held->_weapon->activeSelf());

    // Another weapon: hidden while the camera moves to its distance, shown when it arrives.
    IWeapon* other = nullptr;
    for (const auto& w : player()->weapons)
        if (w && w->zoom != held->zoom) other = w.get();
    ASSERT_NE(other, nullptr);
    player()->SelectWeapon(other->fixID);
    EXPECT_FALSE(other->gameObject()->activeSelf());
    EXPECT_FALSE(held->_weapon->activeSelf());
    Seconds(0.3);
    EXPECT_TRUE(other->gameObject()->activeSelf());
    Cam* cam = QXBehaviour::CAM.get();
    Vector3 wanted = cam->qxCamera->transform()->forward() * other->zoom;
    EXPECT_LT(Vector3::Distance(cam->transform()->position(), wanted), 1e-3f);

    // A weapon whose distance the camera already stands at (forward x zoom, not z = zoom): no
    // move, never hidden. Picking the same weapon again is the common case.
    const Vector3 standing = cam->transform()->position();
    ASSERT_NE(standing.z, other->zoom) << "the camera stands along its tilted forward axis";
    player()->SelectWeapon(other->fixID);
    EXPECT_TRUE(other->gameObject()->activeSelf());
    held->zoom = other->zoom;
    player()->SelectWeapon(held->fixID);
    EXPECT_TRUE(held->gameObject()->activeSelf());
    Seconds(0.3);
    EXPECT_LT(Vector3::Distance(cam->transform()->position(), standing), 1e-5f);
}

TEST_F(LevelTest, WeaponsSteerThePlatformByTheirYawAndOutlineWhatTheyAreFor) {
    StartLevel();
    IWeapon* held = player()->weapon.get();
    DestructibleCar* car = map()->car.get();
    ASSERT_TRUE(car && held);
    struct Case {
        float yaw, rotateDirection;
    };
    for (const Case& c : {Case{350.0f, -1.92f}, Case{0.0f, 0.0f}, Case{10.0f, 1.92f}, Case{60.0f, 5.0f}}) {
        held->transform()->SetEulerAngles(Vector3(0, c.yaw, 0));
        held->TurnCarGun();
        EXPECT_NEAR(car->rotateDirection, c.rotateDirection, 1e-4f) << c.yaw;
    }

    held->highLightAPart = true;
    held->highLightTarget = T::Glass;
    held->CheckHighLight();
    int outlined = 0;
    for (DestructiblePartData* part : car->GetComponentsInChildren<DestructiblePartData>()) {
        bool glass = DestructiblePartData::IsAGlass(part->type);
        EXPECT_EQ(part->gameObject()->layer, glass ? Layers::HighLight : Layers::Default) << part->gameObject()->name;
        outlined += glass;
    }
    EXPECT_GT(outlined, 4);
    held->highLightAPart = false;
    held->CheckHighLight();
    for (DestructiblePartData* part : car->GetComponentsInChildren<DestructiblePartData>())
        EXPECT_EQ(part->gameObject()->layer, Layers::Default);
}

TEST_F(LevelTest, SceneriesFollowTheLevelAndTheCrowdComesFromLevelFive) {
    LoadMainScene();
    Frames(1);
    BackGround* bg = game()->backGround.get();
    DataManager* data = QXBehaviour::DATAMANAGER.get();
    const int expected[] = {0, 1, 1, 1, 2, 2, 2, 3};
    for (int level = 1; level <= 8; ++level) {
        data->SetInt(DataManager::LEVEL, level);
        EXPECT_EQ(bg->GetLevelID(), expected[level - 1]) << level;
    }
    data->SetInt(DataManager::LEVEL, 4);
    map()->tmpCar = catalogue()->cars[1]->GetComponent<DestructibleCar>();
    game()->Reset();
    Frames(1);
    EXPECT_FALSE(map()->isSpectators);
    EXPECT_EQ(bg->scenery()->transform()->FindDeepChild("Fence"), nullptr) << "no crowd, no fence";

    data->SetInt(DataManager::LEVEL, 5);
    map()->tmpCar = catalogue()->cars[2]->GetComponent<DestructibleCar>();
    game()->Reset();
    EXPECT_TRUE(map()->isSpectators);
    EXPECT_NE(bg->scenery()->transform()->FindDeepChild("Fence"), nullptr);
    game()->state = S::WillPlaying;
    Frames(2);
    std::vector<Spectator*> crowd = map()->GetSpectators();
    ASSERT_EQ(crowd.size(), static_cast<size_t>(Map::NB_SPECTATOR));
    std::set<std::pair<int, int>> places;
    for (Spectator* s : crowd) {
        Vector3 p = s->transform()->position();
        places.insert({static_cast<int>(std::lround(p.x * 100)), static_cast<int>(std::lround(p.z * 100))});
        Vector3 toCar = (Vector3::zero() - p);
        toCar.y = 0;
        EXPECT_GT(Vector3::Dot(s->transform()->forward(), toCar.normalized()), 0.99f) << "faces the car";
    }
    EXPECT_EQ(places.size(), crowd.size()) << "no place is used twice";

    // Clearing the platform removes the crowd and straightens the platform, car or no car.
    game()->GetRotationContainer()->SetLocalEulerAngles(Vector3(0, 40, 0));
    map()->DestroyCar();
    map()->DestroyCar();
    Frames(1);
    EXPECT_TRUE(map()->GetSpectators().empty());
    EXPECT_FALSE(map()->car);
    EXPECT_NEAR(game()->GetRotationContainer()->localEulerAngles().y, 0.0f, 1e-3f);
}

TEST_F(LevelTest, TheBotsTouchesDestroyTheFirstCarWithWeaponZero) {
    LoadMainScene();
    // Taps reach the interface as in the program: the bot presses the real PLAY button.
    EventSystem events(scene.get());
    Input::SetInterfaceHandler(&events);
    App::Bot bot("0", true);
    loop.AddHook(FramePhase::Input, [&bot](float) { bot.BeforeFrame(); });
    auto destroyed = [this] { return map()->car && map()->car->IsReady() && map()->car->GetCompletion() >= 1.0f; };
    for (int i = 0; i < 30 * 180 && !destroyed(); ++i) Frames(1);
    ASSERT_TRUE(destroyed()) << "the car was not destroyed within three minutes";
    DestructibleCar* car = map()->car.get();
    ASSERT_TRUE(car);
    EXPECT_FLOAT_EQ(car->GetCompletion(), 1.0f);
    EXPECT_GE(car->coinsShed(), 40);
    EXPECT_EQ(player()->weapon->fixID, "0");
    EXPECT_GT(Count("hit"), 40);
    EXPECT_GT(Count("part_destroyed"), 10);
    EXPECT_EQ(Count("state") > 0, true);
    EXPECT_GE(player()->forwardedUpdates, Count("hit")) << "every hit came from a touch";
    Input::SetInterfaceHandler(nullptr);
}

}  // namespace Tavrin
