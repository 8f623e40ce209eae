// The stabbing weapon, from its shipped template: where a jab comes from, which surfaces it sticks
// in and which it bounces off, what a bounce does over time, cooldown and ammunition, and that a
// jabbed tyre goes flat through the car.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WeaponStage.h"

#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleGlass.h"
#include "destruction/DestructibleWheel.h"
#include "destruction/DetachableObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "weapons/DeflateTireWeapon.h"

namespace Tavrin {
using namespace platform;

namespace {

// The weapon with its vibrations written down instead of played.
class RecordingDeflate : public DeflateTireWeapon {
public:
    std::vector<bool> vibrations;  // true: heavy

protected:
    void Vibrate(bool heavy) override { vibrations.push_back(heavy); }
};

float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
}  // namespace

class DeflateWeaponTest : public WeaponStageTest {
protected:
    void SetUp() override {
        BuildStage({.seed = 11});
        GameObject* managers = stage.managers;
        hitFx = GameObject::Create("HitFx", managers->transform());
        hitFx->SetActive(false);
        catalogue->meleHitFX = hitFx;
        GameObject* smoke = GameObject::Create("WheelSmoke", managers->transform());
        smoke->SetActive(false);
        catalogue->wheelsSmoke = smoke;

        // The turntable's top at y = 0, under the car, as the level builds it.
        Solid("platform", rotation, Vector3(0, -0.5f, 0), Vector3(10, 1, 10));

        // A door facing the lens, a roof behind and above it, a tyre and a side pane beside it, a
        // wall outside the car.
        door = Part("Door", T::Door, Vector3(0, 1, 0), Vector3(1.5f, 0.8f, 0.1f));
        roof = Part("Roof", T::Roof, Vector3(0, 2, 1), Vector3(1.5f, 0.1f, 1.5f));
        scene.SuspendLifecycle();
        GameObject* mount = GameObject::Create("Wheel_FL", car->transform());
        GameObject* tire = GameObject::Create("Tire", mount->transform());
        tire->transform()->SetPosition(Vector3(-1.4f, 0.45f, -0.2f));
        tire->AddComponent<MeshFilter>()->sharedMesh = Box(Vector3(0.6f, 0.6f, 0.3f));
        tire->AddComponent<MeshRenderer>();
        tire->AddComponent<MeshCollider>()->sharedMesh = Box(Vector3(0.6f, 0.6f, 0.3f));
        wheel = tire->AddComponent<DestructibleWheel>();
        GameObject* glass = GameObject::Create("Window", car->transform());
        glass->transform()->SetPosition(Vector3(1.4f, 1, -0.05f));
        glass->AddComponent<DestructiblePartData>()->type = T::SideGlass;
        glass->AddComponent<MeshCollider>()->sharedMesh = Box(Vector3(0.6f, 0.6f, 0.05f));
        pane = glass->AddComponent<DestructibleGlass>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(mount);
        scene.ActivateHierarchy(glass);
        wall = Solid("Wall", nullptr, Vector3(0, 2.4f, 4), Vector3(6, 1, 0.2f));
        game->state = Game::States::Playing;
    }
    GameObject* Solid(const std::string& name, Transform* parent, const Vector3& centre, const Vector3& size) {
        GameObject* o = GameObject::Create(name, parent);
        o->transform()->SetPosition(centre);
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }
    // The shipped template under the player, the held weapon; `setUp` runs before its creation step.
    RecordingDeflate* MakeWeapon(const std::function<void(RecordingDeflate&)>& setUp = nullptr) {
        return HoldFromTemplate<RecordingDeflate, DeflateTireWeapon>(
            "Weapons/Weapon11", "Screwdriver", [&](RecordingDeflate& weapon, const DeflateTireWeapon& authored) {
                // The template's record, then the fixture's targets: body parts and tyres, not glass.
                CopyRecord(weapon, authored);
                weapon.weaponStrengthAnimation = authored.weaponStrengthAnimation;
                weapon.isStayOnCar = authored.isStayOnCar;
                weapon.target = {T::Door, T::Roof, T::Body, T::Wheel};
                weapon._weapon = weapon.transform()->Find("Weapon")->gameObject();
                if (setUp) setUp(weapon);
            });
    }
    // One gesture update with the finger at the screen point of `world`.
    void JabAt(DeflateTireWeapon* weapon, const Vector3& world) {
        PanGesture gesture = TouchAt(ScreenOf(world));
        weapon->Hit(gesture);
    }
    // Every copy of the model in the scene, wherever the jabs left them.
    std::vector<GameObject*> Copies(const DeflateTireWeapon* weapon) const {
        std::vector<GameObject*> out;
        const std::string name = weapon->weaponSkin ? weapon->weaponSkin->name + "(Clone)" : "";
        for (GameObject* root : scene.GetRootGameObjects())
            for (Transform* t : root->GetComponentsInChildren<Transform>(true))
                if (t->gameObject()->name == name) out.push_back(t->gameObject());
        return out;
    }
    // The copy the last jab made: the one not in `before`.
    GameObject* NewCopy(const DeflateTireWeapon* weapon, const std::vector<GameObject*>& before) const {
        for (GameObject* o : Copies(weapon))
            if (std::find(before.begin(), before.end(), o) == before.end()) return o;
        return nullptr;
    }
    // The farthest the copy's model reaches along `direction`.
    static float Reach(GameObject* copy, const Vector3& direction) {
        float best = -1e9f;
        for (MeshRenderer* r : copy->GetComponentsInChildren<MeshRenderer>(true)) {
            Bounds b = r->bounds();
            for (int i = 0; i < 8; ++i) {
                Vector3 corner((i & 1) ? b.max().x : b.min().x, (i & 2) ? b.max().y : b.min().y, (i & 4) ? b.max().z : b.min().z);
                best = std::max(best, Vector3::Dot(corner, direction));
            }
        }
        return best;
    }
    GameObject* hitFx = nullptr;
    GameObject* wall = nullptr;
    DestructibleElement* door = nullptr;
    DestructibleElement* roof = nullptr;
    DestructibleWheel* wheel = nullptr;
    DestructibleGlass* pane = nullptr;
};

TEST_F(DeflateWeaponTest, CreationHidesTheModelAndFindsThePainter) {
    RecordingDeflate* weapon = MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    ASSERT_TRUE(weapon->weaponSkin);
    EXPECT_EQ(weapon->weaponSkin->transform()->parent(), weapon->_weapon->transform());
    EXPECT_FALSE(weapon->weaponSkin->activeSelf());
    EXPECT_NE(weapon->weaponSkin->GetComponent<BoxCollider>(), nullptr) << "the bounce needs the model's box collider";
    EXPECT_TRUE(weapon->hitPainter);
    EXPECT_EQ(weapon->_cooldown, 0.0f);
}

TEST_F(DeflateWeaponTest, ATouchThatHitsNothingOrComesOutOfPlayCostsNothing) {
    RecordingDeflate* weapon = MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    const int full = weapon->ammunition;

    PanGesture sky;
    sky.HandlePointer({PointerEvent::Type::Down, Vector2(5, 1275), 0});
    weapon->Hit(sky);
    game->state = Game::States::PickWeapon;
    JabAt(weapon, Vector3(0, 1, -0.05f));

    EXPECT_EQ(weapon->ammunition, full);
    EXPECT_EQ(weapon->_cooldown, 0.0f);
    EXPECT_TRUE(Copies(weapon).empty());
    EXPECT_TRUE(weapon->vibrations.empty());
    EXPECT_EQ(car->hits(), 0);
}

// Each touched surface: where the copy starts and how it is turned, where it ends, and what it
// ends in. A surface that faces the lens is jabbed along +z; one found just below the point is
// jabbed from above. Body panels and the turntable keep the copy, the rest bounce it off.
TEST_F(DeflateWeaponTest, TheJabComesFromTheSideOrFromAboveAndSticksOrBounces) {
    RecordingDeflate* weapon = MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    const Vector3 side(0, 0, 1), down(0, -1, 0);
    struct Case {
        const char* name;
        Vector3 point;  // on the surface the lens sees
        bool fromAbove;
        bool sticks;
        bool reachesCar;  // a part the weapon may damage took the hit
    };
    const Case cases[] = {
        {"door", Vector3(0.3f, 1.1f, -0.05f), false, true, true},
        {"roof", Vector3(0.2f, 2.05f, 1.2f), true, true, true},
        {"platform", Vector3(0.4f, 0.0f, -2.0f), true, true, false},
        {"tyre", Vector3(-1.4f, 0.45f, -0.35f), false, false, true},
        {"pane", Vector3(1.4f, 1.0f, -0.075f), false, false, false},
        {"wall", Vector3(0.5f, 2.4f, 3.9f), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        weapon->_cooldown = 0.0f;
        weapon->vibrations.clear();
        const std::vector<GameObject*> before = Copies(weapon);
        const int hitsBefore = car->hits();
        const int effectsBefore = game->transform()->childCount();
        JabAt(weapon, c.point);

        GameObject* copy = NewCopy(weapon, before);
        ASSERT_NE(copy, nullptr);
        Ref<GameObject> copyRef = copy;
        EXPECT_TRUE(copy->activeSelf());
        const Vector3 direction = c.fromAbove ? down : side;
        const Vector3 start = c.fromAbove ? c.point + Vector3(0, 1, 0) : c.point + Vector3(0, 0, -1);
        EXPECT_LT(Distance(copy->transform()->position(), start), 1e-3f);
        const Quaternion turn = Quaternion::Euler(c.fromAbove ? 180.0f : 90.0f, 0, 0);
        EXPECT_LT(Quaternion::Angle(copy->transform()->rotation(), turn), 0.1f);
        EXPECT_LT(Vector3::Distance(copy->transform()->up(), direction), 1e-4f) << "the model's +Y runs into the surface";
        ASSERT_EQ(weapon->vibrations.size(), 1u);
        EXPECT_EQ(weapon->vibrations[0], c.sticks) << "heavy when it sticks";
        EXPECT_EQ(car->hits() - hitsBefore, c.reachesCar ? 1 : 0);
        ASSERT_EQ(game->transform()->childCount(), effectsBefore + 1) << "the hit effect";
        EXPECT_LT(Distance(game->transform()->GetChild(effectsBefore)->position(), c.point + Vector3(0, 0.1f, 0)), 1e-3f);

        if (c.sticks) {
            const float surface = Vector3::Dot(c.point, direction);
            Frames(3);  // the 0.1 s movement (the part shakes and turns with the platform afterwards)
            ASSERT_TRUE(copyRef);
            EXPECT_LT(Distance(copy->transform()->position(), start + direction * 0.8f), 1e-3f);
            // The blade sinks in a little; the handle stays out.
            EXPECT_GT(Reach(copy, direction), surface + 0.01f);
            EXPECT_GT(Reach(copy, -direction), -surface + 0.05f);
            if (std::string(c.name) == "platform") {
                ASSERT_NE(copy->transform()->parent(), nullptr);
                EXPECT_EQ(copy->transform()->parent()->gameObject()->name, "platform") << "goes with the scenery";
                EXPECT_EQ(copy->transform()->parent()->parent(), rotation) << "turns with the car";
                EXPECT_EQ(copy->GetComponent<DetachableObject>(), nullptr);
            } else {
                DestructibleElement* part = std::string(c.name) == "door" ? door : roof;
                EXPECT_EQ(copy->transform()->parent(), part->transform());
                DetachableObject* stuck = copy->GetComponent<DetachableObject>();
                ASSERT_NE(stuck, nullptr);
                EXPECT_EQ(stuck->destructibleElement(), part);
            }
            EXPECT_EQ(copy->GetComponent<Rigidbody>(), nullptr);
            continue;
        }

        // A bounce: under the struck object while it moves, its collider off.
        BoxCollider* box = copy->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->enabled());
        Frames(2);
        EXPECT_EQ(copy->GetComponent<Rigidbody>(), nullptr) << "still moving";
        Frames(1);  // the movement ended: a free body under the car, pushed back and spinning
        Rigidbody* body = copy->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(copy->transform()->parent(), car->transform());
        EXPECT_TRUE(body->useGravity);
        EXPECT_EQ(body->collisionDetectionMode, CollisionDetectionMode::ContinuousSpeculative);
        Frames(1);
        EXPECT_NEAR(body->velocity().z, -3.0f, 0.05f) << "impulse forward × d − up × 3 with up along +z";
        EXPECT_GT(body->angularVelocity().magnitude(), 1.0f);
        EXPECT_FALSE(box->enabled());
        EXPECT_EQ(copy->GetComponent<DestroyedPart>(), nullptr);
        Frames(1);  // 0.06 s after the movement: the spin stops, the collider is back, debris
        EXPECT_LT(body->angularVelocity().magnitude(), 1e-3f);
        EXPECT_TRUE(box->enabled());
        EXPECT_NE(copy->GetComponent<DestroyedPart>(), nullptr);
        Frames(8);
        EXPECT_EQ(body->collisionDetectionMode, CollisionDetectionMode::ContinuousSpeculative);
        Frames(3);  // 0.4 s after the movement
        EXPECT_EQ(body->collisionDetectionMode, CollisionDetectionMode::Discrete);
    }
    EXPECT_NE(wheel->state(), DestructibleWheel::States::Normal) << "the jabbed tyre went flat";
    EXPECT_EQ(wheel->state(), DestructibleWheel::States::Deflate);
    EXPECT_EQ(pane->GetRemainingHp(), pane->GetMaxHp()) << "glass is not this fixture's target";
}

TEST_F(DeflateWeaponTest, WithoutStayOnCarNothingIsLeftAndAPartGoneMidJabDropsTheCopy) {
    RecordingDeflate* weapon = MakeWeapon([](RecordingDeflate& w) { w.isStayOnCar = false; });
    ASSERT_NE(weapon, nullptr);
    JabAt(weapon, Vector3(0, 1, -0.05f));
    Ref<GameObject> copy = NewCopy(weapon, {});
    ASSERT_TRUE(copy);
    Frames(4);
    EXPECT_FALSE(copy) << "destroyed when the movement ends";
    EXPECT_EQ(door->transform()->childCount(), 0);

    weapon->isStayOnCar = true;
    weapon->_cooldown = 0.0f;
    JabAt(weapon, Vector3(0, 1, -0.05f));
    copy = NewCopy(weapon, {});
    ASSERT_TRUE(copy);
    Object::DestroyImmediate(door->gameObject());
    Frames(4);
    ASSERT_TRUE(copy) << "nothing left to stick in: it falls instead";
    EXPECT_EQ(copy->transform()->parent(), rotation);
    DetachableObject* stuck = copy->GetComponent<DetachableObject>();
    ASSERT_NE(stuck, nullptr);
    Frames(1);
    EXPECT_TRUE(stuck->isFall());
}

// A held finger jabs at the weapon's rate while ammunition lasts; the unlimited-ammunition switch
// keeps the count.
TEST_F(DeflateWeaponTest, AHeldFingerJabsOncePerCooldownWhileAmmunitionLasts) {
    struct Case {
        int magazine;  // authored: ×1.5 on creation
        bool infinite;
        int jabs;  // in 30 frames on the door
        int left;
    };
    for (const Case& c : {Case{20, false, 10, 20}, Case{4, false, 6, 0}, Case{4, true, 10, 6}}) {
        SCOPED_TRACE(std::to_string(c.magazine) + (c.infinite ? " infinite" : ""));
        Utils::INFINITE_AMO = c.infinite;
        RecordingDeflate* weapon = MakeWeapon([&](RecordingDeflate& w) {
            w.nbMaxMunition = c.magazine;
            w.attackSpeed = 0.1f;
        });
        ASSERT_NE(weapon, nullptr);
        const int hitsBefore = car->hits();
        Input::QueueEvent({PointerEvent::Type::Down, ScreenOf(Vector3(0, 1, -0.05f)), 0});
        Frames(30);
        EXPECT_EQ(car->hits() - hitsBefore, c.jabs);
        EXPECT_EQ(weapon->ammunition, c.left);
        Input::QueueEvent({PointerEvent::Type::Up, ScreenOf(Vector3(0, 1, -0.05f)), 0});
        Frames(1);
        Object::DestroyImmediate(weapon->gameObject());
    }
}

}  // namespace Tavrin
