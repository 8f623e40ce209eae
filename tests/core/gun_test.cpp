// The hit-scan guns: fire rate under a held finger, the firing sound by icon, what reaches the car
// (window damage, the tyre flag), ammunition, the laser sight's length, impact effects, aim and the
// per-frame step (laser and muzzle visibility, rotary barrel, boost effect).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "WeaponStage.h"

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "core/ResourcesManager.h"
#include "core/Utils.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/DestructibleWheel.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/meshkit/HitPainter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/Texture.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "weapons/Gun.h"

namespace Tavrin {
using namespace platform;
using T = DestructiblePartData::Type;

namespace {

// A gun whose sounds and vibrations are written down instead of played.
class RecordingGun : public Gun {
public:
    // The fields follow the parameter order of PlayShotSound, because the recorder fills them by
    // position.
    struct Sound {
        std::string song;
        float volume, pitch;
        std::string key;
        float delta;
    };
    std::vector<Sound> sounds;
    std::vector<bool> vibrations;  // true: heavy

protected:
    // Does not pass the call on to Gun, so nothing is played. Each request adds one entry, which
    // lets the tests count requests by the size of the list.
    void PlayShotSound(const std::string& song, float volume, float pitch, const std::string& key, float delta) override {
        sounds.push_back({song, volume, pitch, key, delta});
    }
    void Vibrate(bool heavy) override { vibrations.push_back(heavy); }
};

// A part that notes what every long-form hit asked of it.
class RecordingElement : public DestructibleElement {
public:
    using DestructibleElement::ImpactPoint;
    // The damage asked for, not the health taken. Entry i here and entry i of the flags belong to
    // the same hit.
    std::vector<int> damages;
    std::vector<bool> flags;  // dontAplyAction
    int ImpactPoint(int damage, const Vector3& point, const Vector3& velocity, bool dontAplyAction) override {
        damages.push_back(damage);
        flags.push_back(dontAplyAction);
        // Passed on after recording, so the part really loses health and a test can check both the
        // request and its effect.
        return DestructibleElement::ImpactPoint(damage, point, velocity, dontAplyAction);
    }
};

}  // namespace

// Puts the laser, the impact effects and the playing state on top of the shared weapon stage.
// Tests queue pointer events, run frames and then read what the recording gun and parts noted.
class GunTest : public WeaponStageTest {
protected:
    void SetUp() override {
        // No state machine: the tests set the state.
        BuildStage({.seed = 7, .lens = false});
        std::string error;
        laserPrefab = Resources::Load<Prefab>("Weapons/FX/Laser", &error);
        ASSERT_TRUE(laserPrefab) << error;
        // A gun makes its sight from this template when it is created, so it has to be set before
        // the first MakeGun.
        catalogue->pfLaser = laserPrefab->root();

        // The two effect templates stay inactive and sit under the managers, not under the car, so
        // a search among the car's children finds only the copies made by shots.
        hitFx = GameObject::Create("HitFx", stage.managers->transform());
        hitFx->SetActive(false);
        groundFx = GameObject::Create("GroundFx", stage.managers->transform());
        groundFx->SetActive(false);
        // A gun drops its trigger in any other state, so no shot would be fired without this.
        game->state = Game::States::Playing;
    }

    // A gun at the origin aiming along +Z, its muzzle half a metre ahead; the held weapon.
    RecordingGun* MakeGun(const std::string& icon = "Weapons/Icons/machinegun", float attackSpeed = 0.1f, bool rotary = false) {
        // The gun looks up its children by name when it wakes. The whole tree is therefore built
        // with the lifecycle suspended and woken in one go.
        scene.SuspendLifecycle();
        GameObject* root = GameObject::Create("Gun");
        GameObject* model = GameObject::Create("Weapon", root->transform());
        if (rotary) GameObject::Create("RotatingCannon", model->transform());
        GameObject* muzzle = GameObject::Create("ShootPoint", model->transform());
        // Distances along the shot count from here: something at z = 7 is 6.5 m from the muzzle,
        // not 7.
        muzzle->transform()->SetLocalPosition(Vector3(0, 0, 0.5f));
        GameObject::Create("FX", muzzle->transform())->SetActive(false);
        GameObject* boost = GameObject::Create("Boost", model->transform());
        boost->SetActive(false);
        GameObject* painter = GameObject::Create("HitPainter", root->transform());
        painter->AddComponent<HitPainter>();
        painter->SetActive(false);  // found all the same
        auto* gun = root->AddComponent<RecordingGun>();
        gun->fixID = "2";
        // The gun wakes with 150 rounds from this 100, and the ammunition checks count down from
        // 150.
        gun->nbMaxMunition = 100;
        gun->attackSpeed = attackSpeed;
        // Damage and window damage differ on purpose, so that the number a part receives tells
        // which of the two was used.
        gun->damage = 12;
        gun->windowDamage = 20;
        gun->deflateTire = true;
        gun->weaponStrengthAnimation = 1.0f;
        gun->fxBoost = boost;
        gun->fxImpactHit = hitFx;
        gun->fxImpactGround = groundFx;
        auto sprite = std::make_shared<Texture>();
        // Only the path is filled in: the firing sound is chosen by the icon's name, so no image
        // is needed.
        sprite->resourcePath = icon;
        gun->unlockSprite = sprite;
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(root);
        // Making another gun replaces the held one, so each case works with the gun it made last.
        holder->weapon = gun;
        return gun;
    }
    // A one-metre part of the car centred at `centre`.
    RecordingElement* Part(const std::string& name, T type, const Vector3& centre) {
        // The box is one metre wide, so its near face lies half a metre before the centre: a part
        // at z = 4 is struck at z = 3.5.
        return WeaponStageTest::Part<RecordingElement>(name, type, centre, Vector3::one(), {.tough = false});
    }

    // Events are only queued; they reach the gun during the next frame. A test that reads the gun
    // straight after this sees the old state.
    void Down() { Input::QueueEvent({PointerEvent::Type::Down, {360, 640}, 0}); }
    // Takes an absolute position, so a drag adds its offset to the 360, 640 where the finger went
    // down.
    void MoveTo(float x, float y) { Input::QueueEvent({PointerEvent::Type::Move, {x, y}, 0}); }
    // Lifts at the starting point even after a move, which is why the drag test reads the aim
    // before it calls this.
    void Up() { Input::QueueEvent({PointerEvent::Type::Up, {360, 640}, 0}); }
    // One tap: the finger goes down and up within a frame (a Began, then an Ended).
    void Tap() {
        Down();
        Up();
        Frames(1);
    }
    // The sight's length is the Y scale of its object. A gun without a sight gives -1, which no
    // expected length can match.
    static float LaserLength(const Gun* gun) { return gun->_laser ? gun->_laser->transform()->localScale().y : -1.0f; }
    // A reference that is empty or whose object is gone counts as not shown.
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }

    GameObject* hitFx = nullptr;
    GameObject* groundFx = nullptr;
    std::shared_ptr<Prefab> laserPrefab;
};

TEST_F(GunTest, CreationFindsTheNamedChildrenAndMakesAHiddenSightAtTheMuzzle) {
    RecordingGun* gun = MakeGun("Weapons/Icons/rotary_machinegun", 0.1f, true);
    ASSERT_TRUE(gun->shootPoint);
    EXPECT_EQ(gun->shootPoint->name, "ShootPoint");
    ASSERT_TRUE(gun->_nuseleFX);
    EXPECT_EQ(gun->_nuseleFX->name, "FX");
    ASSERT_TRUE(gun->_rotatingCanon);
    ASSERT_TRUE(gun->weaponSkin);
    EXPECT_EQ(gun->weaponSkin->name, "Weapon");
    ASSERT_TRUE(gun->hitPainter);
    EXPECT_EQ(gun->hitPainter->gameObject()->name, "HitPainter");
    EXPECT_EQ(gun->ammunition, 150);
    ASSERT_TRUE(gun->_laser);
    EXPECT_FALSE(gun->_laser->activeSelf());
    // The sight is a sibling of the muzzle point and not its child, though it starts at the same
    // position.
    EXPECT_EQ(gun->_laser->transform()->parent(), gun->shootPoint->transform()->parent());
    EXPECT_EQ(gun->_laser->transform()->position(), gun->shootPoint->transform()->position());
}

// The trigger is asked on every update, but a shot needs the cooldown to have passed. The sound
// request does not wait for it, so shots and sounds are counted apart.
TEST_F(GunTest, AHeldFingerFiresOncePerCooldownAtMostOncePerFrameAndAsksForTheSoundOnEveryUpdate) {
    struct Case {
        float attackSpeed;
        int shotsWhileHeld;  // in 30 frames (1 s)
    };
    // 0.1 s is three frames, which gives 30 / 3 = 10 shots. 0.01 s is less than a frame, so one
    // shot per frame, 30. 0.25 s is 7.5 frames, rounded up to 8: shots at frames 0, 8, 16 and 24,
    // four in all.
    for (const Case& c : {Case{0.1f, 10}, Case{0.01f, 30}, Case{0.25f, 4}}) {
        SCOPED_TRACE("attackSpeed " + std::to_string(c.attackSpeed));
        RecordingGun* gun = MakeGun("Weapons/Icons/machinegun", c.attackSpeed);
        Part("Body", T::Body, Vector3(0, 0, 6));
        const int full = gun->ammunition;
        Down();
        std::vector<int> shotFrames;
        for (int frame = 0; frame < 30; ++frame) {
            int before = gun->ammunition;
            Frames(1);
            // However short the cooldown, time that has built up must not be paid out as several
            // shots in one frame.
            ASSERT_GE(gun->ammunition, before - 1) << "two shots in frame " << frame;
            if (gun->ammunition < before) shotFrames.push_back(frame);
        }
        EXPECT_EQ(static_cast<int>(shotFrames.size()), c.shotsWhileHeld);
        EXPECT_EQ(full - gun->ammunition, c.shotsWhileHeld);
        EXPECT_EQ(shotFrames.front(), 0);  // the Began update fires at once
        // The sound follows the finger, not the fire rate: one request per update.
        ASSERT_EQ(gun->sounds.size(), 30u);
        for (const auto& s : gun->sounds) {
            EXPECT_EQ(s.song, "MachineGun");
            EXPECT_EQ(s.key, "");
            EXPECT_FLOAT_EQ(s.delta, 0.05f);
            EXPECT_GE(s.volume, 0.4f);
            EXPECT_LE(s.volume, 0.6f);
            EXPECT_GE(s.pitch, 0.8f);
            EXPECT_LE(s.pitch, 1.2f);
        }
        EXPECT_TRUE(car->rotate);
        EXPECT_TRUE(gun->IsShooting());

        // Lifting the finger stops the trigger and may still fire one last shot.
        int beforeUp = gun->ammunition;
        Up();
        Frames(1);
        EXPECT_FALSE(gun->_isShooting);
        EXPECT_FALSE(car->rotate);
        // The update that lifts the finger asks for the sound too, hence 30 + 1.
        EXPECT_EQ(gun->sounds.size(), 31u);
        // At 0.1 s the last shot came at frame 27, so 3 frames or 0.1 s have passed and the
        // release fires. At 0.25 s it came at frame 24: 0.2 s have passed and it does not. The
        // small margin absorbs rounding at the exact limit.
        float sinceLastShot = static_cast<float>(30 - shotFrames.back()) * FRAME;
        EXPECT_EQ(beforeUp - gun->ammunition, sinceLastShot + 1e-4f >= c.attackSpeed ? 1 : 0);

        // The gun and the body go, so that the next case neither has a second gun answering the
        // finger nor an old part in the line of fire.
        Object::DestroyImmediate(gun->gameObject());
        Object::DestroyImmediate(car->transform()->Find("Body")->gameObject());
    }
}

TEST_F(GunTest, TheFiringSoundIsChosenByTheIconName) {
    struct Case {
        const char* icon;
        bool sound;
        float delta, volumeMin, volumeMax, pitchMin, pitchMax;
    };
    // Part of the name is enough: "rotary_machinegun" sounds like "machinegun" and "sniperriffle"
    // like "riffle". In the silent rows the zeros are never read.
    const Case cases[] = {
        {"Weapons/Icons/machinegun", true, 0.05f, 0.4f, 0.6f, 0.8f, 1.2f},
        {"Weapons/Icons/rotary_machinegun", true, 0.05f, 0.4f, 0.6f, 0.8f, 1.2f},
        {"Weapons/Icons/riffle", true, 0.08f, 0.4f, 0.5f, 1.0f, 1.4f},
        {"Weapons/Icons/sniperriffle", true, 0.08f, 0.4f, 0.5f, 1.0f, 1.4f},
        {"Weapons/Icons/silencedpistol", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        RecordingGun* gun = MakeGun(c.icon, 0.1f);
        // The empty name stands for a gun with no sprite at all, which must stay silent and not
        // fail on the missing picture.
        if (!*c.icon) gun->unlockSprite.reset();
        for (int i = 0; i < 20; ++i) Tap();  // blocked by the cooldown or not, each update asks
        if (!c.sound) {
            EXPECT_TRUE(gun->sounds.empty());
        } else {
            // Twenty taps of two updates each. Volume and pitch vary from request to request, so
            // the ranges are checked over all forty.
            ASSERT_EQ(gun->sounds.size(), 40u);
            for (const auto& s : gun->sounds) {
                EXPECT_EQ(s.song, "MachineGun");
                EXPECT_FLOAT_EQ(s.delta, c.delta);
                EXPECT_GE(s.volume, c.volumeMin);
                EXPECT_LE(s.volume, c.volumeMax);
                EXPECT_GE(s.pitch, c.pitchMin);
                EXPECT_LE(s.pitch, c.pitchMax);
            }
        }
        Object::DestroyImmediate(gun->gameObject());
    }
}

TEST_F(GunTest, GlassTakesTheWindowDamageAndWheelsGetTheTyreFlagOnlyFromTyreDeflatingGuns) {
    struct Case {
        T type;
        bool deflateTire;
        int damageAsked;
        bool dontAplyAction;
    };
    // The glass kinds get 20 in place of 12 whatever the gun does to tyres. The flag is set in one
    // row only, the wheel hit by a deflating gun; a door hit by the same gun does not get it.
    const Case cases[] = {
        {T::SideGlass, true, 20, false},
        {T::FrontGlass, false, 20, false},
        {T::SmallGlass, true, 20, false},
        {T::Wheel, true, 12, true},
        {T::Wheel, false, 12, false},
        {T::Door, true, 12, false},
        {T::Body, false, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(DestructiblePartData::TypeName(c.type)) + (c.deflateTire ? " deflating" : ""));
        RecordingGun* gun = MakeGun();
        // Changed after the gun has woken, so the gun has to read it at the moment of the hit.
        gun->deflateTire = c.deflateTire;
        RecordingElement* part = Part("Part", c.type, Vector3(0, 0, 6));
        int before = part->GetRemainingHp();
        Tap();
        ASSERT_FALSE(part->damages.empty());
        // The tap fires on its first update and the 0.1 s cooldown blocks the second, so the last
        // entry is the only shot.
        EXPECT_EQ(part->damages.back(), c.damageAsked);
        EXPECT_EQ(part->flags.back(), c.dontAplyAction);
        EXPECT_LT(part->GetRemainingHp(), before);
        EXPECT_EQ(gun->damage, 12);  // the window damage lasts one hit
        ASSERT_FALSE(gun->vibrations.empty());
        EXPECT_TRUE(gun->vibrations.back());  // a counted hit: heavy
        Object::DestroyImmediate(gun->gameObject());
        Object::DestroyImmediate(part->gameObject());
    }
}

TEST_F(GunTest, AShotOnARimShakesItsWheel) {
    for (const char* name : {"Metal", "Hubcap"}) {
        SCOPED_TRACE(name);
        RecordingGun* gun = MakeGun();
        scene.SuspendLifecycle();
        GameObject* mount = GameObject::Create("Wheel_FL", car->transform());
        mount->transform()->SetPosition(Vector3(0, 0, 6));
        GameObject* tire = GameObject::Create("Tire", mount->transform());
        tire->AddComponent<DestructibleWheel>();
        GameObject* rim = GameObject::Create(name, tire->transform());
        // One metre closer to the gun than the wheel's origin, so that the shot along +Z reaches
        // the rim.
        rim->transform()->SetLocalPosition(Vector3(0, 0, -1));
        rim->AddComponent<MeshCollider>()->sharedMesh = PrimitiveMeshes::Cube();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(mount);
        Tap();
        // The shake runs on the mount, two levels above the struck object, and only when that
        // object is named "Metal"; a hubcap leaves the wheel still.
        EXPECT_EQ(TweenManager::IsTweening(mount->transform()), std::string(name) == "Metal");
        ASSERT_EQ(gun->vibrations.size(), 1u);
        EXPECT_FALSE(gun->vibrations[0]);  // the rim is no part: the hit does not count
        Object::DestroyImmediate(gun->gameObject());
        Object::DestroyImmediate(mount);
        // A shake may still be running when its mount is destroyed, so the tweens are cleared
        // before the next case.
        TweenManager::Clear();
    }
}

TEST_F(GunTest, ShotsSpendAmmunitionUnlessItIsInfiniteAndAnEmptyGunDoesNotFire) {
    // With no cooldown both updates of a tap fire, so five taps are ten shots.
    RecordingGun* gun = MakeGun("Weapons/Icons/riffle", 0.0f);
    RecordingElement* part = Part("Body", T::Body, Vector3(0, 0, 6));
    // This switch is shared by all guns and outlives the test, so it is turned off again before
    // the rounds are counted: 150 - 10 = 140.
    Utils::INFINITE_AMO = true;
    for (int i = 0; i < 5; ++i) Tap();
    EXPECT_EQ(gun->ammunition, 150);
    EXPECT_EQ(part->damages.size(), 10u);  // every Began and Ended fired
    Utils::INFINITE_AMO = false;
    for (int i = 0; i < 5; ++i) Tap();
    EXPECT_EQ(gun->ammunition, 140);

    gun->ammunition = 0;
    // An empty gun must neither go below zero nor strike the part.
    size_t hits = part->damages.size();
    Tap();
    EXPECT_EQ(gun->ammunition, 0);
    EXPECT_EQ(part->damages.size(), hits);
}

TEST_F(GunTest, TheSightMeasuresToTheStruckObjectsOriginAndAMissReads100WithALightVibration) {
    struct Case {
        const char* what;
        bool target, carOnMap;
        float length;
        bool heavy;
    };
    const Case cases[] = {
        // The part's near face is 6 m from the muzzle, its origin 6.5 m.
        {"hit on the car", true, true, 6.5f, true},
        {"miss", false, true, 100.0f, false},
        {"hit with no car on the map", true, false, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingGun* gun = MakeGun();
        // With the muzzle at z = 0.5, this part has its near face at 6.5 - 0.5 = 6 m and its
        // origin at 7 - 0.5 = 6.5 m; the sight takes the second.
        RecordingElement* part = c.target ? Part("Door", T::Door, Vector3(0, 0, 7)) : nullptr;
        // Without a car on the map the shot still has the part in front of it, but it is treated
        // as a miss: length 100, light vibration and no damage.
        level->car = c.carOnMap ? car : nullptr;
        Tap();
        EXPECT_NEAR(LaserLength(gun), c.length, 1e-3f);
        ASSERT_EQ(gun->vibrations.size(), 1u);  // the Ended update was blocked by the cooldown
        EXPECT_EQ(gun->vibrations[0], c.heavy);
        if (part) {
            EXPECT_EQ(part->damages.size(), c.carOnMap ? 1u : 0u);
            Object::DestroyImmediate(part->gameObject());
        }
        // Later updates blocked by the cooldown keep the length.
        Down();
        Frames(1);
        EXPECT_NEAR(LaserLength(gun), c.length, 1e-3f);
        Up();
        Frames(1);
        // Put back because the next case expects the car on the map until it says otherwise.
        level->car = car;
        Object::DestroyImmediate(gun->gameObject());
    }
}

TEST_F(GunTest, ImpactEffectsAppearUnderTheCarFacingTheGunAndGoAfterThreeSeconds) {
    RecordingGun* gun = MakeGun();
    Part("Door", T::Door, Vector3(0, 0, 4));
    GameObject* ground = GameObject::Create("Ground");
    ground->tag = "Ground";
    ground->layer = 10;
    // Three metres to the side, out of the way of the first shot.
    ground->transform()->SetPosition(Vector3(3, 0, 4));
    ground->AddComponent<BoxCollider>();

    // Searches the car's direct children by exact name. Copies carry the "(Clone)" ending, which
    // tells them from the templates.
    auto effects = [&](const std::string& name) {
        std::vector<GameObject*> out;
        for (Transform* child : car->transform()->children())
            if (child->gameObject()->name == name) out.push_back(child->gameObject());
        return out;
    };
    Tap();
    std::vector<GameObject*> onCar = effects("HitFx(Clone)");
    ASSERT_EQ(onCar.size(), 1u);
    EXPECT_TRUE(effects("GroundFx(Clone)").empty());
    Vector3 point = onCar[0]->transform()->position();
    EXPECT_NEAR(point.z, 3.5f, 1e-3f);
    Vector3 toSkin = (gun->weaponSkin->transform()->position() - point).normalized();
    // A dot product above 0.999 between unit vectors means the effect faces the gun's model to
    // within about 2.6 degrees.
    EXPECT_GT(Vector3::Dot(onCar[0]->transform()->forward(), toSkin), 0.999f);

    // The ground beside the car gets the ground effect, still parked under the car. (The gun is
    // moved once its recoil shake is over.)
    Frames(5);
    gun->transform()->SetPosition(Vector3(3, 0, 0));
    Tap();
    EXPECT_EQ(effects("GroundFx(Clone)").size(), 1u);
    EXPECT_EQ(effects("HitFx(Clone)").size(), 1u);

    // Three seconds are 90 frames, and the second effect came six frames after the first. After 85
    // more frames the first is 91 frames old and gone, the second only 85 and still there; ten
    // more frames end that one too.
    Frames(static_cast<int>(3.0f / FRAME) - 5);
    EXPECT_TRUE(effects("HitFx(Clone)").empty());
    EXPECT_EQ(effects("GroundFx(Clone)").size(), 1u);
    Frames(10);
    EXPECT_TRUE(effects("GroundFx(Clone)").empty());

    // With no car on the map nothing is made (and nothing breaks).
    level->car = nullptr;
    // Counted after both effects have gone, so any new child would come from the shot below.
    size_t before = car->transform()->childCount();
    Frames(5);
    gun->transform()->SetPosition(Vector3::zero());
    Tap();
    EXPECT_EQ(car->transform()->childCount(), before);
}

TEST_F(GunTest, DraggingTurnsTheGunWithinTwentyFiveDegrees) {
    struct Case {
        float dx, dy;
        float pitch, yaw;  // local Euler angles read back in [0, 360)
    };
    // A tenth of a degree per pixel: 50 across gives a yaw of 5. A positive dy lowers the pitch,
    // so 80 gives -8, read back as 352. 900 would be 90 degrees and stops at 25; on the negative
    // side the stop reads 335.
    const Case cases[] = {
        {50, 0, 0, 5},
        {-50, 0, 0, 355},
        {0, 80, 352, 0},
        {0, -80, 8, 0},
        {900, 0, 0, 25},
        {-900, 900, 335, 335},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        RecordingGun* gun = MakeGun();
        // The press gets a frame of its own, so that the gun knows where the drag began before the
        // finger moves.
        Down();
        Frames(1);
        MoveTo(360 + c.dx, 640 + c.dy);
        Frames(1);
        Vector3 euler = gun->transform()->localEulerAngles();
        EXPECT_NEAR(euler.x, c.pitch, 1e-2f);
        EXPECT_NEAR(euler.y, c.yaw, 1e-2f);
        Up();
        Frames(1);
        Object::DestroyImmediate(gun->gameObject());
    }
}

TEST_F(GunTest, TheFrameStepShowsTheSightWhileFiringSpinsTheBarrelAndFollowsTheGame) {
    // The rotary icon and the cannon child go together here, since the spin is read from that
    // child.
    RecordingGun* gun = MakeGun("Weapons/Icons/rotary_machinegun", 0.06f, true);
    Transform* barrel = gun->_rotatingCanon->transform();
    EXPECT_FALSE(Shown(gun->_laser));
    Down();
    Frames(15);
    EXPECT_TRUE(Shown(gun->_laser));
    EXPECT_TRUE(Shown(gun->_nuseleFX));
    // Every trigger update resets the spin to 360°/s; the frame step adds its acceleration.
    EXPECT_NEAR(gun->_rotatingCannonSpeed, 360.0f + 450.0f * FRAME, 1e-2f);
    Up();
    Frames(1);
    EXPECT_FALSE(Shown(gun->_laser));
    EXPECT_FALSE(Shown(gun->_nuseleFX));
    // Released, the barrel slows to rest in about two seconds, then stays put.
    Frames(static_cast<int>(2.2f / FRAME));
    // Exactly zero, not merely small: any speed left over would keep turning the barrel and break
    // the exact comparison of rotations below.
    EXPECT_EQ(gun->_rotatingCannonSpeed, 0.0f);
    Quaternion rest = barrel->localRotation();
    Frames(5);
    EXPECT_EQ(barrel->localRotation(), rest);

    // No ammunition: the trigger is held but nothing shows.
    gun->ammunition = 0;
    Down();
    Frames(2);
    EXPECT_TRUE(gun->_isShooting);
    EXPECT_FALSE(Shown(gun->_laser));
    Up();
    Frames(1);
    gun->ammunition = 10;

    // Leaving the playing state drops the trigger.
    Down();
    Frames(2);
    EXPECT_TRUE(Shown(gun->_laser));
    // The state changes while the finger is still down, so it is the frame step and not a release
    // that must drop the trigger.
    game->state = Game::States::PickWeapon;
    Frames(1);
    EXPECT_FALSE(gun->_isShooting);
    EXPECT_FALSE(Shown(gun->_laser));
    // Lifts the finger before play resumes, so that the boost cases below start without a held
    // trigger.
    Up();
    Frames(1);
    game->state = Game::States::Playing;

    // The boost effect shows while a boost runs and this gun is the one held.
    struct Boost {
        bool isBoost, held;
        bool shown;
    };
    // Both conditions are needed: no boost hides the effect on the held gun, and a running boost
    // hides it on a gun that is not held.
    for (const Boost& b : {Boost{true, true, true}, Boost{false, true, false}, Boost{true, false, false}}) {
        holder->isBoost = b.isBoost;
        holder->weapon = b.held ? gun : nullptr;
        Frames(1);
        EXPECT_EQ(Shown(gun->fxBoost), b.shown) << "boost " << b.isBoost << " held " << b.held;
    }
}

}  // namespace Tavrin
