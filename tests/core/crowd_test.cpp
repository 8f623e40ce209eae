// The crowd on the real main scene: spectators (their own idles and skins, dances, catching and
// throwing coins back, dying as ragdolls), walkers on navigation points, and the weapons' rays
// and projectiles that reach them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/Bot.h"
#include "core/BackGround.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "crowd/AnimatorManager.h"
#include "crowd/Character.h"
#include "crowd/Coin.h"
#include "crowd/NavPoint.h"
#include "crowd/CrowdMember.h"
#include "platform/anim/Animator.h"
#include "platform/debug/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Prefab.h"
#include "platform/scene/FrameLoop.h"
#include "platform/ui/EventSystem.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

// Runs the crowd inside the loaded main scene and judges it by what can be read from outside:
// animator state, rigidbodies, parents, coins and event counts. SetUp loads the scene and runs a
// frame, after which the registry pointers behind the small accessors can be used. Tests then
// spawn spectators from the catalogue's template, or build navigation points and a walker by hand,
// and step time with Frames or Seconds before checking again. Event counts are running totals, so
// some tests compare against a value read earlier.
class CrowdTest : public GameFixture {
protected:
    void SetUp() override {
        // The base fixture has to be ready before the scene is loaded on top of it, and the frame
        // comes last so that tests begin with a scene that has already run once.
        GameFixture::SetUp();
        LoadMainScene();
        Frames(1);
    }
    Map* level() { return QXBehaviour::MAP.get(); }
    Player* player() { return QXBehaviour::PLAYER.get(); }
    ResourcesManager* catalogue() { return QXBehaviour::RESOURCESMANAGER.get(); }
    // A spectator of the catalogue's template standing at `at`, facing the origin.
    Spectator* Spawn(const Vector3& at = Vector3(0, 0, 6)) {
        // The new spectator hangs under the level's own spectators object, and the tests expect it
        // to show up in GetSpectators().
        GameObject* o = Object::Instantiate(catalogue()->spectator.get(), level()->spectators.get());
        o->transform()->SetPosition(at);
        // LookAt works from the current position, so it has to follow SetPosition.
        o->transform()->LookAt(Vector3::zero());
        return o->GetComponent<Spectator>();
    }
    static int CoinsUnder(const GameObject* o) { return static_cast<int>(o->GetComponentsInChildren<Coin>(true).size()); }
    static Animator* AnimatorOf(Spectator* s) { return s->GetComponent<Animator>(); }
};

TEST_F(CrowdTest, EachSpectatorIdlesFromItsOwnMomentInOneOfTheSkins) {
    // Start moments are kept as whole thousandths of the clip, so 0.4237 is stored as 423 and two
    // spectators in the same thousandth leave a single entry.
    std::set<int> moments;
    for (int i = 0; i < Map::NB_SPECTATOR; ++i) {
        Spectator* s = Spawn(Vector3(static_cast<float>(i), 0, 6));
        ASSERT_TRUE(s);
        Animator* a = AnimatorOf(s);
        ASSERT_TRUE(a->currentClip());
        EXPECT_EQ(a->currentState(), "idle");
        EXPECT_TRUE(a->currentClip()->name.starts_with("idle") && a->currentClip()->name != "idle")
            << "an idle of the series, not the template's own: " << a->currentClip()->name;
        moments.insert(static_cast<int>(a->normalizedTime() * 1000.0f));
        EXPECT_TRUE(s->GetComponent<AnimatorManager>());
        EXPECT_TRUE(s->handPosition());
        // The template carries several skins under one node. Exactly one may be active: with none
        // the spectator would have no skin, and with two the meshes would overlap.
        int shown = 0;
        for (Transform* skin : s->transform()->FindDeepChild(Spectator::SKINS)->children())
            shown += skin->gameObject()->activeSelf();
        EXPECT_EQ(shown, 1);
        // Standing: driven bodies, trigger colliders.
        for (Rigidbody* body : s->GetComponentsInChildren<Rigidbody>(true)) EXPECT_TRUE(body->isKinematic);
        for (Collider* c : s->GetComponentsInChildren<Collider>(true)) EXPECT_TRUE(c->isTrigger);
    }
    // One collision among the draws is tolerated, hence NB_SPECTATOR - 1. Spectators sharing one
    // start time would leave a set of size 1.
    EXPECT_GE(moments.size(), static_cast<size_t>(Map::NB_SPECTATOR - 1)) << "start times drawn per spectator";
    EXPECT_EQ(level()->GetSpectators().size(), static_cast<size_t>(Map::NB_SPECTATOR));
}

TEST_F(CrowdTest, PaymentsThrowTheCoinsBackFromTheHandWithTheGesture) {
    struct Case {
        const char* name;
        // Times must be in ascending order, because the loop below walks the list with a single
        // index and stops at the first payment that is not yet due.
        std::vector<std::pair<float, int>> payments;  // (seconds from the start, coins)
        float killAt;  // below 0: never
        float checkAt;
        bool givingThen;
        int coinsThen;
    } cases[] = {
        {"nothing paid", {{0.0f, 0}}, -1, 1.0f, false, 0},
        {"paid", {{0.0f, 3}}, -1, 0.7f, true, 3},
        {"gesture ends a second after", {{0.0f, 3}}, -1, 1.1f, false, 3},
        {"a second payment restarts the second", {{0.0f, 2}, {0.5f, 1}}, -1, 1.2f, true, 3},
        {"and it ends a second after that", {{0.0f, 2}, {0.5f, 1}}, -1, 1.6f, false, 3},
        {"killed 0.3 s after payment", {{0.0f, 4}}, 0.3f, 1.5f, false, 0},
    };
    for (const Case& c : cases) {
        Spectator* s = Spawn();
        // Two references with different lifetimes: the object stays after a death so that its
        // coins can be counted, while the Spectator component on it may be gone by then.
        Ref<GameObject> body = s->gameObject();
        Ref<Spectator> ref = s;
        const int paidBefore = Count("spectator_paid");
        float t = 0.0f;
        size_t next = 0;
        bool killed = false;
        // Read once while the spectator is alive; it later serves as the point where the killing
        // blow lands.
        Vector3 hand = s->handPosition()->position();
        // The tolerance absorbs the rounding of repeated 1/30 steps. For checkAt 0.7 the loop
        // should stop after 21 frames, and a sum just under 0.7 would otherwise add a 22nd.
        while (t < c.checkAt - 1e-4f) {
            while (next < c.payments.size() && c.payments[next].first <= t + 1e-4f) ref->CarHit(c.payments[next++].second);
            // Runs after the payments of the same instant and before the frame, so a kill at 0.3 s
            // falls after nine frames. The flag keeps it to one blow, since ref may turn null
            // afterwards.
            if (!killed && c.killAt >= 0 && t >= c.killAt - 1e-4f) {
                ref->Die(hand, ref->transform()->FindDeepChild("Rig:Chest")->gameObject());
                killed = true;
            }
            Frames(1);
            t += 1.0f / 30.0f;
        }
        // The event is counted per payment with at least one coin, not per coin: payments of 2 and
        // 1 give two events but three coins, and a payment of 0 gives no event.
        int paid = 0;
        for (const auto& p : c.payments) paid += p.second > 0;
        EXPECT_EQ(Count("spectator_paid") - paidBefore, paid) << c.name;
        // The coins come out some time after the payment: four paid and a death at 0.3 s leave
        // none, while three paid are all there at 0.7 s.
        EXPECT_EQ(CoinsUnder(body.get()), c.coinsThen) << c.name;
        // A null reference is accepted only if this case killed the spectator; otherwise the
        // component must still be there to be asked.
        if (ref) {
            EXPECT_EQ(ref->isGivingCoins(), c.givingThen) << c.name;
            EXPECT_EQ(AnimatorOf(ref.get())->GetBool(Spectator::ID_GIVEMONEY), c.givingThen) << c.name;
        } else {
            EXPECT_TRUE(killed) << c.name;
        }
        // Destroy takes effect with the frame, so one is run to keep this spectator out of the
        // next case.
        Object::Destroy(body.get());
        Frames(1);
    }
}

TEST_F(CrowdTest, DancesComeOneTimeInThreeAndAPaymentDuringADanceLetsItGoOn) {
    Spectator* s = Spawn();
    Animator* a = AnimatorOf(s);
    int started = 0;
    // No frame runs in this loop, so the animator does not move on. ConsumeTrigger clears what it
    // reports, so each started dance is counted once.
    for (int i = 0; i < 300; ++i) {
        s->UpdateDance();
        if (a->ConsumeTrigger(Spectator::ACTION_TRIGGER)) ++started;
    }
    // One in three of 300 calls is 100. The standard deviation is about 8, so a margin of 30 lets
    // a fair draw pass while still telling a third from a half.
    EXPECT_NEAR(started, 100, 30);
    // A dance plays in the "action" state.
    while (!a->IsTriggerSet(Spectator::ACTION_TRIGGER)) s->UpdateDance();
    // The trigger was only set by UpdateDance; the animator needs frames to act on it and change
    // state.
    Frames(2);
    ASSERT_EQ(a->currentState(), "action");
    ASSERT_TRUE(a->currentClip()->name.starts_with("dance")) << a->currentClip()->name;
    // Paid while dancing: the dance goes on without the gesture, and the spectator is free again
    // (it may dance later) once the gesture's time is over.
    s->CarHit(2);
    EXPECT_TRUE(s->isGivingCoins());
    s->UpdateDance();
    EXPECT_FALSE(a->IsTriggerSet(Spectator::ACTION_TRIGGER)) << "no dance starts during a payment";
    // Half a second in, the payment is still running, so this is where a wrongly started gesture
    // would show up.
    Seconds(0.5);
    EXPECT_FALSE(a->GetBool(Spectator::ID_GIVEMONEY));
    EXPECT_EQ(a->currentState(), "action");
    // Brings the total to 1.2 s, past the second that a payment lasts.
    Seconds(0.7);
    EXPECT_FALSE(s->isGivingCoins());
    // Skipping the gesture does not skip the coins: both of them are thrown.
    EXPECT_EQ(CoinsUnder(s->gameObject()), 2);
}

TEST_F(CrowdTest, ADeadSpectatorGoesLimpInItsPoseUnderTheTrashAndCountsNoMore) {
    // The ragdoll has to fall for the later checks, so the physics must step along with the
    // frames.
    Physics::SetAutoSimulation(true);
    Spectator* s = Spawn(Vector3(2, 0, 6));
    Frames(10);
    // The object outlives its Spectator component, which is removed soon after the death, so later
    // checks go through the object.
    Ref<GameObject> body = s->gameObject();
    Transform* arm = body->transform()->FindDeepChild("Rig:RightArm");
    const Quaternion pose = arm->localRotation();
    GameObject* chest = body->transform()->FindDeepChild("Rig:Chest")->gameObject();
    const Vector3 chestAt = chest->transform()->position();
    const int before = Count("spectator_died");
    // The blow lands half a unit from the chest on the side of the origin, so there is a clear
    // direction for the push.
    s->Die(chestAt + Vector3(0, 0, -0.5f), chest);
    EXPECT_EQ(body->transform()->parent(), QXBehaviour::GAME->trash.get());
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // of 0.9999 allows a turn of about 1.6 degrees.
    EXPECT_GT(std::fabs(Quaternion::Dot(arm->localRotation(), pose)), 0.9999f) << "the pose is kept";
    for (Rigidbody* b : body->GetComponentsInChildren<Rigidbody>(true)) EXPECT_FALSE(b->isKinematic);
    for (Collider* c : body->GetComponentsInChildren<Collider>(true)) EXPECT_FALSE(c->isTrigger);
    EXPECT_TRUE(level()->GetSpectators().empty());
    EXPECT_EQ(Count("spectator_died") - before, 1);
    s->Die(chestAt, chest);  // a second hit in the same frame kills nobody twice
    EXPECT_EQ(Count("spectator_died") - before, 1);
    Seconds(0.1);
    EXPECT_FALSE(body->GetComponent<Spectator>());
    EXPECT_GT(Vector3::Distance(chest->transform()->position(), chestAt), 0.02f) << "the blow throws it";
    Seconds(3);
    // Limbs may sink a little or lie at an angle, but a body that fell through the ground would be
    // far below -0.6 after three seconds.
    for (Rigidbody* b : body->GetComponentsInChildren<Rigidbody>(true)) EXPECT_GT(b->transform()->position().y, -0.6f);
    // The trash is emptied with the next car.
    QXBehaviour::GAME->backGround->CleanTrash();
    // The emptied trash is gone after this frame, which is when the reference reads null.
    Frames(1);
    EXPECT_FALSE(body);
}

TEST_F(CrowdTest, WeaponRaysSeeSpectatorsAndProjectilesKillThoseTheyPassThrough) {
    Spectator* front = Spawn(Vector3(0, 0, 6));
    Frames(2);
    const Vector3 chest = front->transform()->FindDeepChild("Rig:Chest")->position() + Vector3(0, 0.1f, 0);
    // Past the spectator lies the ground: the ray stops at the spectator's (trigger) collider.
    RaycastHit hit;
    // The eye is about 10 units from the chest, so the ray's length of 100 reaches the spectator
    // and the ground behind it alike.
    const Vector3 eye(0, 1.3f, -4);
    ASSERT_TRUE(IWeapon::RayToTarget(eye, (chest - eye).normalized(), hit, 100, IWeapon::HIT_LAYER));
    EXPECT_EQ(Spectator::Under(hit.collider->gameObject()), front);
    // With nobody in the way it sees what it always saw.
    ASSERT_TRUE(IWeapon::RayToTarget(Vector3(0, 5, -30), Vector3::down(), hit, 100, IWeapon::HIT_LAYER));
    EXPECT_FALSE(Spectator::Under(hit.collider->gameObject()));

    // Held as a reference because DieOnPath may end the spectator; the check below needs it to be
    // still present and marked dead.
    Ref<Spectator> victim = front;
    // The path runs two units either side of the chest along z, straight through the body.
    Spectator::DieOnPath(chest + Vector3(0, 0, -2), chest + Vector3(0, 0, 2), IWeapon::HIT_LAYER);
    EXPECT_TRUE(victim && victim->isDead());
    // Three units to the side on x, so the same path as before passes it by.
    Spectator* aside = Spawn(Vector3(3, 0, 6));
    Frames(2);
    Spectator::DieOnPath(chest + Vector3(0, 0, -2), chest + Vector3(0, 0, 2), IWeapon::HIT_LAYER);
    EXPECT_FALSE(aside->isDead()) << "a spectator off the path lives";
}

TEST_F(CrowdTest, NavigationPointsLinkBothWaysAndDrawTheirNeighbours) {
    auto point = [&](const char* name, const Vector3& at) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetPosition(at);
        return o->AddComponent<NavPoint>();
    };
    NavPoint* a = point("A", Vector3(0, 0, 10));
    NavPoint* b = point("B", Vector3(5, 0, 10));
    NavPoint* lone = point("Lone", Vector3(9, 0, 10));
    // Entries as the scenery sets them: a link, an empty entry.
    a->navPoints = {Ref<NavPoint>(b), Ref<NavPoint>()};
    // The links were filled in after the component was added, so Awake is run by hand to let the
    // point take them up.
    a->Awake();
    Frames(1);
    ASSERT_EQ(b->usedNavPoints().size(), 1u);
    EXPECT_EQ(b->usedNavPoints()[0].get(), a) << "a link works both ways";
    // The list holds B and an empty entry. If the first draw were returned as it came, fifty draws
    // would almost surely include an empty one.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(a->GetRandomNavPoint(), b) << "the empty entry is drawn again";
    EXPECT_EQ(b->GetRandomNavPoint(), a);
    EXPECT_EQ(lone->GetRandomNavPoint(), nullptr) << "no neighbour, no target";
    // Immediate destruction empties the reference at once, leaving A with two empty entries. The
    // draw must then give up and return null instead of looping forever.
    Object::DestroyImmediate(b->gameObject());
    EXPECT_EQ(a->GetRandomNavPoint(), nullptr) << "every draw empty: the last draw";
}

TEST_F(CrowdTest, AWalkerStrollsAtItsSpeedAndFallsWhereItIsHit) {
    // Set up as a scenery is: inactive until every field is in place.
    GameObject* group = GameObject::Create("Walkers");
    group->SetActive(false);
    auto point = [&](const char* name, const Vector3& at) {
        GameObject* o = GameObject::Create(name, group->transform());
        o->transform()->SetLocalPosition(at);
        return o->AddComponent<NavPoint>();
    };
    NavPoint* a = point("A", Vector3(0, 0, 12));
    NavPoint* b = point("B", Vector3(5, 0, 12));
    // Only B names its neighbour; A learns of B because links work both ways.
    b->navPoints = {Ref<NavPoint>(a)};
    GameObject* walker = Object::Instantiate(Resources::Load<Prefab>("Crowd/Walker")->root(), group->transform());
    ASSERT_TRUE(walker);
    walker->transform()->SetLocalPosition(Vector3(0, 0, 12));
    Character* c = walker->GetComponent<Character>();
    ASSERT_TRUE(c);
    // The walker starts on A's spot and is sent to B, so its first leg is the full 5 m along x.
    c->navPoint = b;
    group->SetActive(true);
    // 5 m at 2.5 m/s: two seconds to B, then back towards A (its only neighbour).
    Seconds(1.0);
    // The margin of 0.15 m is just under two frames of walking, as one frame covers 2.5 / 30 =
    // 0.083 m.
    EXPECT_NEAR(walker->transform()->localPosition().x, 2.5f, 0.15f);
    EXPECT_GT(Vector3::Dot(walker->transform()->forward(), Vector3::right()), 0.95f) << "it faces where it goes";
    // At 2.5 s the walker has turned at B and walked back for about half a second, so x should be
    // near 3.75.
    Seconds(1.5);
    EXPECT_EQ(c->navPoint.get(), a);
    EXPECT_LT(walker->transform()->localPosition().x, 5.0f);
    // A weapon's hit on the walker's collider knocks it over.
    const Vector3 fellAt = walker->transform()->localPosition();
    IWeapon::CharacterCheck(walker->GetComponent<Collider>(), QXBehaviour::GAME.get());
    EXPECT_TRUE(c->hasFallen());
    EXPECT_TRUE(walker->GetComponent<Animator>()->GetBool(Character::FALL_ID));
    EXPECT_EQ(Count("walker_fell"), 1);
    Seconds(1.0);
    // Exact equality is meant: once fallen, the walker must not be moved at all, neither by its
    // stroll nor by the hit.
    EXPECT_EQ(walker->transform()->localPosition(), fellAt) << "it stays where it fell";
}

TEST_F(CrowdTest, ABrokenSpectatorTemplateIsReportedOnceWithItsFileAndTheLevelHasNoCrowd) {
    std::vector<std::string> errors;
    // The text arrives as a view and is copied into a string, since it is read long after the
    // callback has returned.
    int id = Debug::AddListener([&](LogLevel l, std::string_view m) {
        if (l == LogLevel::Error) errors.emplace_back(m);
    });
    std::string why;
    // Valid as a prefab, but it has none of the child nodes a spectator needs, so loading succeeds
    // and the fault only shows when the level uses it.
    auto broken = Prefab::FromText(
        R"({"name": "Spectator", "components": [{"type": "Animator"}, {"type": "Spectator"}]})", "Crowd/Broken.prefab.json", why);
    ASSERT_TRUE(broken) << why;
    catalogue()->spectator = broken->root();
    // Resetting started and the state makes the level start again. The second round would repeat
    // the message if it were reported per start.
    for (int round = 0; round < 2; ++round) {
        level()->started = false;
        QXBehaviour::GAME->state = Game::States::WillPlaying;
        level()->isSpectators = true;
        Frames(1);
    }
    Debug::RemoveListener(id);
    EXPECT_TRUE(level()->GetSpectators().empty());
    int reported = 0;
    // Errors from elsewhere are passed over; the ones naming this file must also name both missing
    // nodes, so that one message is enough to repair the template.
    for (const std::string& e : errors)
        if (e.find("Crowd/Broken.prefab.json") != std::string::npos) {
            ++reported;
            EXPECT_NE(e.find("Rig:RightHand"), std::string::npos) << e;
            EXPECT_NE(e.find("DeformationSystem"), std::string::npos) << e;
        }
    EXPECT_EQ(reported, 1);
}

TEST_F(CrowdTest, TheBotAskedToShootTheCrowdKillsASpectatorWithTouchesOnly) {
    EventSystem touches(scene.get());
    Input::SetInterfaceHandler(&touches);
    App::Bot bot("0", true);
    bot.SetShootCrowd(true);
    // The bot acts in the input phase, so its touches are in place before the later phases of the
    // same frame.
    loop.AddHook(FramePhase::Input, [&bot](float) { bot.BeforeFrame(); });
    level()->isSpectators = true;
    // Gives the bot up to 1800 frames, a minute of game time, and stops at the first death so that
    // the count below can be exactly one.
    for (int i = 0; i < 30 * 60 && Count("spectator_died") == 0; ++i) Frames(1);
    // The event system is a local object, so the handler is cleared before it goes out of scope.
    Input::SetInterfaceHandler(nullptr);
    ASSERT_EQ(Count("spectator_died"), 1) << "the bot's shot at the crowd";
    EXPECT_EQ(level()->GetSpectators().size(), static_cast<size_t>(Map::NB_SPECTATOR - 1));
    EXPECT_GE(player()->forwardedUpdates, 1) << "through the touch path";
}

}  // namespace Tavrin
