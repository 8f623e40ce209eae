// The game controller's state machine on the real main scene.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "weapons/IWeapon.h"
#include "core/Map.h"
#include "core/Player.h"
#include "platform/input/Input.h"
#include "platform/render/ParticleSystem.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "platform/anim/Animator.h"
#include "kit/NoInternetManager.h"
#include "platform/physics/Physics.h"
#include "ui/MenuBegin.h"
#include "ui/MenuCoin.h"
#include "ui/MenuGame.h"
#include "ui/MenuHome.h"
#include "ui/MenuWin.h"
#include "ui/UIItemMenu.h"

namespace Tavrin {
using namespace platform;
using S = Game::States;

// Each accessor reads the registry when it is called, so a test loads the main scene before using
// one. Writing `state` runs the entry actions inside the assignment, which is why many checks
// follow a write with no frame between. Timed steps need frames: at 30 frames a second, nine
// frames make the 0.3 s of the first timers.
class GameTest : public GameFixture {
protected:
    Game* game() { return QXBehaviour::GAME.get(); }
    Map* map() { return QXBehaviour::MAP.get(); }
    DataManager* data() { return QXBehaviour::DATAMANAGER.get(); }
    // Counts the direct children of the car container. A car being replaced still counts until the
    // end of its last frame, so run a frame after a change before expecting the old one to be
    // gone.
    int CarsOnPlatform() { return game()->carContainer->transform()->childCount(); }
};

// Checks both sides of the first frame: the registry, the stored garage and the frame rate are
// ready once the scene is loaded, while the Home state and what it switches wait for a frame.
TEST_F(GameTest, StartsAtHomeWithTheRegistryFilledAndTheGarageWritten) {
    LoadMainScene();
    ASSERT_TRUE(QXBehaviour::IsInit());
    ASSERT_TRUE(QXBehaviour::MAP);
    ASSERT_TRUE(QXBehaviour::DATAMANAGER);
    EXPECT_EQ(PlayerPrefs::GetInt("GARAGE1"), 7);
    EXPECT_EQ(Time::targetFrameRate(), 30);
    EXPECT_EQ(game()->state.get(), S::None) << "Home is entered before the first frame, not on creation";
    EXPECT_FALSE(game()->menuHome->gameObject()->activeSelf());
    EXPECT_TRUE(game()->menuCoin->gameObject()->activeSelf());
    Frames(1);
    EXPECT_EQ(game()->state.get(), S::Home);
    EXPECT_EQ(States(), (std::vector<std::string>{"Home"}));
    EXPECT_FALSE(Physics::autoSimulation());
    EXPECT_TRUE(game()->noWeapon);
    EXPECT_FALSE(game()->isPlaying);
    // Three frames have run since loading by now. The bound of 2 below leaves open whether the
    // frame that entered Home made a check too.
    Frames(2);
    auto* kit = Mosskit::QXManager::instance.get();
    ASSERT_NE(kit, nullptr);
    EXPECT_GE(kit->noInternetManager->checks, 2) << "the connectivity check runs every frame at home";
}

TEST_F(GameTest, LevelOnePreloadsTheFirstCarBehindTheBeginScreen) {
    LoadMainScene();
    Frames(1);
    EXPECT_TRUE(game()->menuBegin->gameObject()->activeSelf());
    EXPECT_FALSE(game()->menuHome->gameObject()->activeSelf());
    ASSERT_TRUE(map()->tmpCar);
    EXPECT_EQ(map()->tmpCar->fixId, "0");
    ASSERT_TRUE(map()->car) << "the car stands on the platform already";
    EXPECT_EQ(CarsOnPlatform(), 1);
    EXPECT_FLOAT_EQ(map()->car->transform()->localPosition().z, 3.0f) << "3 m ahead; the entrance slides it in sideways";
    // Taken after Home has been entered, so the comparison below sees just the resets caused by
    // entering WillPlaying.
    int resets = game()->menuGame->resetCount;

    game()->state = S::WillPlaying;  // the begin screen's play button
    EXPECT_TRUE(Physics::autoSimulation());
    EXPECT_EQ(game()->menuGame->resetCount, resets) << "no second reset at level 1";
    EXPECT_EQ(CarsOnPlatform(), 1);
    // One frame is about 0.033 s, enough to pass the 0.01 s set-up delay.
    Frames(1);
    EXPECT_TRUE(map()->car->IsReady()) << "the car set itself up 0.01 s after placement";
    Seconds(1.5);
    EXPECT_EQ(map()->car->transform()->localPosition(), Vector3(0, 0, 3)) << "the entrance ends on its place";
}

TEST_F(GameTest, LaterLevelsLeaveThePlatformEmptyUntilACarIsChosen) {
    // Stored before the scene loads, because Home picks its screen by level in the first frame.
    PlayerPrefs::SetInt("LEVEL1", 2);
    LoadMainScene();
    Frames(1);
    EXPECT_TRUE(game()->menuHome->gameObject()->activeSelf());
    EXPECT_FALSE(game()->menuBegin->gameObject()->activeSelf());
    EXPECT_EQ(CarsOnPlatform(), 0);
    EXPECT_FALSE(map()->car);

    // The garage sets the car first, then the state.
    map()->tmpCar = QXBehaviour::RESOURCESMANAGER->cars[0]->GetComponent<DestructibleCar>();
    // The car is placed during this assignment, from the `tmpCar` set above; the count below is
    // read without running a frame.
    game()->state = S::WillPlaying;
    EXPECT_EQ(CarsOnPlatform(), 1);
    EXPECT_FALSE(game()->menuHome->gameObject()->activeSelf());
}

TEST_F(GameTest, AWholeLevelWalksEveryStateWithItsTimers) {
    LoadMainScene();
    Frames(1);
    game()->state = S::WillPlaying;
    // Eight frames are about 0.27 s, just short of the 0.3 s timer; the ninth reaches it. The pair
    // pins the delay from both sides, so a change to either the delay or the frame rate shows up
    // here.
    Frames(8);
    EXPECT_EQ(game()->state.get(), S::WillPlaying);
    Frames(1);  // 0.3 s
    EXPECT_EQ(game()->state.get(), S::Playing);
    EXPECT_TRUE(game()->isPlaying);
    EXPECT_FALSE(game()->noWeapon);
    EXPECT_TRUE(game()->menuGame->gameObject()->activeSelf());
    EXPECT_EQ(Count("game_started"), 1);
    Frames(9);
    EXPECT_EQ(game()->state.get(), S::PickWeapon);
    EXPECT_TRUE(game()->uIItemMenu->gameObject()->activeSelf());

    // The count is kept first because opening the menu may already have reloaded it; what matters
    // is that picking a weapon adds exactly one.
    int reloads = game()->uIItemMenu->reloadCount;
    QXBehaviour::PLAYER->SelectWeapon("0");
    game()->state = S::Playing;  // a weapon was picked
    EXPECT_EQ(game()->uIItemMenu->reloadCount, reloads + 1);
    ASSERT_TRUE(QXBehaviour::PLAYER->weapon);
    EXPECT_EQ(QXBehaviour::PLAYER->weapon->fixID, "0");
    // The first stay in Playing ended after nine frames, so 2 s would be ample for a second timer
    // to bring the weapon menu back.
    Seconds(2);
    EXPECT_EQ(game()->state.get(), S::Playing) << "a re-entry schedules no timer";

    game()->state = S::WillWinning;
    EXPECT_FALSE(game()->isPlaying);
    Seconds(2);
    EXPECT_EQ(game()->state.get(), S::Winning);
    EXPECT_EQ(data()->GetLevel(), 2);
    EXPECT_TRUE(data()->IsUnlockCar("0")) << "the car just played becomes owned";
    EXPECT_FALSE(map()->tmpCar);
    EXPECT_TRUE(game()->menuWin->gameObject()->activeSelf());
    EXPECT_FALSE(game()->menuGame->gameObject()->activeSelf());

    game()->state = S::Home;  // the victory screen's payout
    Frames(1);
    EXPECT_EQ(CarsOnPlatform(), 0) << "the played car is gone";
    EXPECT_TRUE(game()->menuHome->gameObject()->activeSelf());
    // Playing stands twice in the trace: once from the timer and once from the weapon pick. Both
    // are real changes of state, as PickWeapon lies between them.
    EXPECT_EQ(States(),
        (std::vector<std::string>{"Home", "WillPlaying", "Playing", "PickWeapon", "Playing", "WillWinning", "Winning", "Home"}));
    // Every entry into Playing reports a start, but only the first of a game counts.
    EXPECT_EQ(Count("game_finished"), 1);
    nlohmann::json finished;
    // Keeps the last match, which is the sole one when the count above is 1. With no match
    // `finished` stays null and the comparisons below fail.
    for (auto& e : events)
        if (e["event"] == "game_finished") finished = e;
    EXPECT_EQ(finished["score"], 2.0) << "the new level number";
    EXPECT_EQ(finished["level_complete"], true);
}

// The repeated write is checked twice: it adds no event at once, and nine frames later the trace
// still holds a single Playing.
TEST_F(GameTest, WritingTheCurrentStateDoesNothing) {
    LoadMainScene();
    Frames(1);
    game()->state = S::WillPlaying;
    size_t traced = events.size();
    game()->state = S::WillPlaying;
    EXPECT_EQ(events.size(), traced);
    Frames(9);
    EXPECT_EQ(States(), (std::vector<std::string>{"Home", "WillPlaying", "Playing"})) << "one timer, one transition";
}

TEST_F(GameTest, APendingTransitionIsDroppedWhenTheStateMovesOn) {
    LoadMainScene();
    Frames(1);
    game()->state = S::WillPlaying;
    // Three of the timer's nine frames pass before the state moves on. The second waited below
    // runs well past the moment the timer was due, so a timer still alive would add Playing to the
    // trace.
    Frames(3);
    map()->tmpCar = nullptr;  // the HUD's back button
    game()->state = S::Home;
    Seconds(1);
    EXPECT_EQ(game()->state.get(), S::Home);
    EXPECT_EQ(States(), (std::vector<std::string>{"Home", "WillPlaying", "Home"}));
}

TEST_F(GameTest, EntryActionsStillSeeThePreviousState) {
    LoadMainScene();
    Frames(1);
    // Map::EndStep runs inside Home's entry actions at level 1, while the state still reads None:
    // observed through the trace order (the car event comes before the state event).
    int carAt = -1, homeAt = -1;
    // Finds the first event of each kind. An index stays at -1 when its event never came, and
    // either case fails: no car event breaks the first check, and no state event leaves `homeAt`
    // below any `carAt`.
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]["event"] == "car" && carAt < 0) carAt = static_cast<int>(i);
        if (events[i]["event"] == "state" && homeAt < 0) homeAt = static_cast<int>(i);
    }
    EXPECT_GE(carAt, 0);
    EXPECT_LT(carAt, homeAt);
}

TEST_F(GameTest, SwitchesAndRotationContainer) {
    LoadMainScene();
    EXPECT_TRUE(Game::AbTurnMeleeOff());
    EXPECT_TRUE(Game::AbReloadOnNewMap());
    EXPECT_FALSE(Game::AbHeadlight());
    EXPECT_TRUE(Game::AbSpeclvl5());
    EXPECT_FALSE(Game::AbNewWeapons());
    ASSERT_NE(game()->GetRotationContainer(), nullptr);
    // The rotation container is the direct parent of the car container, so turning it turns the
    // car without changing the car's own local position.
    EXPECT_EQ(game()->GetRotationContainer(), game()->carContainer->transform()->parent());
    Frames(1);
    game()->GetRotationContainer()->SetLocalRotation(Quaternion::Euler(0, 40, 0));
    // Home has to be left first: writing the state it already has does nothing, and the 40 degrees
    // would remain.
    game()->state = S::WillPlaying;
    game()->state = S::Home;  // Home straightens the platform
    EXPECT_EQ(game()->GetRotationContainer()->localRotation(), Quaternion::identity());
}

}  // namespace Tavrin

namespace Tavrin {

TEST_F(GameTest, ThePlayersGestureReachesTheGameOnlyWhilePlaying) {
    LoadMainScene();
    Frames(1);
    // A press of four frames: three with the pointer down and one for its release. The event is
    // reused, so the release comes at the same position as the press.
    auto press = [&](float x) {
        platform::PointerEvent e;
        e.position = Vector2(x, 700);
        e.type = platform::PointerEvent::Type::Down;
        Input::QueueEvent(e);
        Frames(3);
        e.type = platform::PointerEvent::Type::Up;
        Input::QueueEvent(e);
        Frames(1);
    };
    Player* player = QXBehaviour::PLAYER.get();
    press(100);  // at home
    EXPECT_EQ(player->forwardedUpdates, 0);
    game()->state = S::WillPlaying;
    Frames(9);
    ASSERT_EQ(game()->state.get(), S::Playing);
    press(100);  // began on the down's frame, executing on the two frames after, ended on the up's frame
    EXPECT_EQ(player->forwardedUpdates, 4);
    // The press used four of the nine frames that Playing lasts, so nine more are sure to reach
    // PickWeapon.
    Frames(9);
    ASSERT_EQ(game()->state.get(), S::PickWeapon);
    press(100);
    // The counter runs on through the whole test, so an unchanged 4 means that this press added
    // nothing.
    EXPECT_EQ(player->forwardedUpdates, 4);
}

}  // namespace Tavrin

namespace Tavrin {

TEST_F(GameTest, TheCatalogueHoldsTheEffectTemplatesAndTheyPlay) {
    LoadMainScene();
    ResourcesManager* catalogue = QXBehaviour::RESOURCESMANAGER.get();
    for (GameObject* effect : {catalogue->DestructionSmoke.get(), catalogue->meleHitFX.get(), catalogue->meleeBoostFX.get(),
             catalogue->wheelsSmoke.get(), catalogue->wheelsExplosion.get(), catalogue->smokeManager.get()})
        ASSERT_NE(effect, nullptr);
    GameObject* smoke = Object::Instantiate(catalogue->DestructionSmoke.get(), nullptr);
    Frames(5);
    auto* system = smoke->GetComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_GT(system->particleCount(), 0) << "the smoke puffs";
    // Held in a Ref because the effect destroys itself: the Ref then reads as empty, where a plain
    // pointer would be left dangling.
    Ref<GameObject> sparks = Object::Instantiate(catalogue->meleHitFX.get(), nullptr);
    Seconds(4);
    EXPECT_FALSE(sparks) << "a one-shot effect removes itself once its particles are gone";
}

TEST_F(GameTest, APlacedCarDriftsOntoThePlatformThenIdles) {
    LoadMainScene();
    Frames(1);
    ASSERT_TRUE(map()->car);
    auto* animator = game()->carContainer->GetComponentInChildren<Animator>(true);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->gameObject(), map()->car->gameObject());
    EXPECT_EQ(animator->currentState(), "Drift");
    EXPECT_TRUE(animator->IsPlaying());
    EXPECT_LT(map()->car->transform()->localPosition().x, -2.0f) << "it slides in from the side";
    EXPECT_FLOAT_EQ(map()->car->transform()->localPosition().z, 3.0f) << "around the place it was put";
    // The car was placed in the first frame. Another 28 frames are about 0.93 s and still Drift;
    // three more make about 1.03 s, past the 1 s at which Idle begins.
    Frames(28);
    EXPECT_EQ(animator->currentState(), "Drift");
    Frames(3);
    EXPECT_EQ(animator->currentState(), "Idle") << "1 s after placement";
    EXPECT_TRUE(animator->IsPlaying());
    Frames(6);
    EXPECT_EQ(map()->car->transform()->localPosition(), Vector3(0, 0, 3)) << "the entrance ends where the car stands";

    // Back home at level 1 the old car goes at the end of the frame; the new one makes the entrance.
    game()->state = S::WillPlaying;
    game()->state = S::Home;
    ASSERT_TRUE(map()->car);
    // Both cars exist until the frame ends, so the old animator can still be compared here. After
    // the next frame `animator` must not be used.
    auto* fresh = map()->car->GetComponent<Animator>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, animator);
    EXPECT_EQ(fresh->currentState(), "Drift");
    EXPECT_EQ(animator->currentState(), "Idle");
    Frames(31);
    EXPECT_EQ(CarsOnPlatform(), 1);
    EXPECT_EQ(fresh->currentState(), "Idle");
}

}  // namespace Tavrin
