// The camera's framing on the real main scene: every catalogue car stays whole on screen, inside
// the part the interface leaves free, at every angle of its turn, from the home stand and from
// every weapon's stand, at both phone sizes the screens are laid out for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GameFixture.h"
#include "core/Cam.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

namespace {
struct Stand {
    std::string name;
    Vector3 position;
    ScreenFrame frame;
};

// Every vertex the car draws, in the turning container's space, one per 4 cm cell.
std::vector<Vector3> CarPoints(GameObject* car, Transform* container) {
    std::set<std::tuple<int, int, int>> seen;
    std::vector<Vector3> points;
    const Matrix4x4 toContainer = container->worldToLocalMatrix();
    for (MeshRenderer* renderer : car->GetComponentsInChildren<MeshRenderer>(true)) {
        Mesh* mesh = renderer->drawnMesh();
        if (!mesh) continue;
        const Matrix4x4 m = toContainer * renderer->transform()->localToWorldMatrix();
        for (const Vector3& v : mesh->vertices) {
            Vector3 p = m.MultiplyPoint3x4(v);
            auto cell = std::make_tuple(static_cast<int>(std::floor(p.x / 0.04f)), static_cast<int>(std::floor(p.y / 0.04f)),
                static_cast<int>(std::floor(p.z / 0.04f)));
            if (seen.insert(cell).second) points.push_back(p);
        }
    }
    return points;
}
}  // namespace

class FramingTest : public GameFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Screen::SetSize(GetParam().first, GetParam().second);
    }
    void TearDown() override {
        GameFixture::TearDown();
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }
    Game* game() { return QXBehaviour::GAME.get(); }
    Map* map() { return QXBehaviour::MAP.get(); }
    ResourcesManager* catalogue() { return QXBehaviour::RESOURCESMANAGER.get(); }
};

TEST_P(FramingTest, EveryCarStaysWholeInTheFreeScreenAtEveryAngleOfItsTurn) {
    LoadMainScene();
    Frames(2);
    Cam* cam = QXBehaviour::CAM.get();
    ASSERT_TRUE(cam && cam->qxCamera && map() && map()->car);
    Camera* lens = cam->qxCamera.get();
    ASSERT_EQ(game()->state.get(), Game::States::Home);
    EXPECT_FLOAT_EQ(lens->fieldOfView, cam->FittedFieldOfView(Cam::HOME_FRAME)) << "the home screens use the home frame";

    // The home stand is where the scene puts the rig; a weapon's is `zoom` along the lens's axis.
    std::vector<Stand> stands = {{"home", cam->transform()->position(), Cam::HOME_FRAME}};
    std::set<float> zooms;
    for (const auto& list : {catalogue()->weapons, catalogue()->weaponsV2})
        for (const Ref<IWeapon>& w : list)
            if (w) zooms.insert(w->zoom);
    ASSERT_FALSE(zooms.empty());
    for (float zoom : zooms)
        stands.push_back({"zoom " + std::to_string(zoom), lens->transform()->forward() * zoom, Cam::PLAY_FRAME});

    Transform* container = game()->GetRotationContainer();
    const float slack = 1e-3f;
    for (size_t i = 0; i < catalogue()->cars.size(); ++i) {
        map()->DestroyCar();
        Frames(1);
        map()->tmpCar = catalogue()->cars[i]->GetComponent<DestructibleCar>();
        map()->EndStep();
        Seconds(1.2);  // past the entrance
        ASSERT_TRUE(map()->car) << "Car" << i;
        const std::vector<Vector3> points = CarPoints(map()->car->gameObject(), container);
        for (const Stand& stand : stands) {
            cam->transform()->SetPosition(stand.position);
            lens->fieldOfView = cam->FittedFieldOfView(stand.frame);
            float lo = 1.0f, hi = 0.0f, bottom = 1.0f, top = 0.0f;
            for (int degrees = 0; degrees < 360; degrees += 3) {
                container->SetLocalEulerAngles(Vector3(0.0f, static_cast<float>(degrees), 0.0f));
                for (const Vector3& p : points) {
                    Vector3 v = lens->WorldToViewportPoint(container->TransformPoint(p));
                    ASSERT_GT(v.z, 0.0f) << "Car" << i << " reaches behind the lens from " << stand.name;
                    lo = std::min(lo, v.x), hi = std::max(hi, v.x), bottom = std::min(bottom, v.y), top = std::max(top, v.y);
                }
            }
            container->SetLocalEulerAngles(Vector3::zero());
            const std::string where = "Car" + std::to_string(i) + " from " + stand.name;
            EXPECT_GE(lo, stand.frame.left - slack) << where;
            EXPECT_LE(hi, stand.frame.right + slack) << where;
            EXPECT_GE(bottom, stand.frame.bottom - slack) << where;
            EXPECT_LE(top, stand.frame.top + slack) << where;
            // Framed, not lost: the car spans most of the free width or height at its widest.
            const float spanX = (hi - lo) / (stand.frame.right - stand.frame.left);
            const float spanY = (top - bottom) / (stand.frame.top - stand.frame.bottom);
            EXPECT_GT(std::max(spanX, spanY), 0.7f) << where;
        }
    }
}

TEST_P(FramingTest, EveryHeldWeaponsModelIsInViewFromItsStand) {
    LoadMainScene();
    Frames(2);
    Player* holder = QXBehaviour::PLAYER.get();
    Cam* cam = QXBehaviour::CAM.get();
    ASSERT_TRUE(holder && cam && cam->qxCamera);
    ASSERT_FALSE(holder->weapons.empty());
    for (const Ref<IWeapon>& weapon : holder->weapons) {
        ASSERT_TRUE(weapon);
        holder->SelectWeapon(weapon->fixID);
        Seconds(0.5);  // the camera has moved to the weapon's stand
        ASSERT_EQ(holder->weapon.get(), weapon.get());
        Camera* lens = cam->qxCamera.get();
        lens->fieldOfView = cam->FittedFieldOfView(Cam::PLAY_FRAME);
        // Most of what the weapon draws lies in front of the lens and on screen (a handle may run
        // off a corner, as a held tool does).
        int drawn = 0, inView = 0;
        for (MeshRenderer* renderer : weapon->GetComponentsInChildren<MeshRenderer>(false)) {
            if (!renderer->isActiveAndEnabled() || !renderer->drawnMesh()) continue;
            ++drawn;
            const Vector3 v = lens->WorldToViewportPoint(renderer->bounds().center);
            inView += v.z > lens->nearClipPlane && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
        }
        EXPECT_GT(drawn, 0) << "weapon " << weapon->fixID << " draws nothing when held";
        EXPECT_GE(inView * 2, drawn) << "weapon " << weapon->fixID << ": " << inView << " of " << drawn << " parts in view";
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, FramingTest, ::testing::Values(std::make_pair(720, 1280), std::make_pair(1080, 1920)),
    [](const ::testing::TestParamInfo<std::pair<int, int>>& size) {
        return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
    });

}  // namespace Tavrin
