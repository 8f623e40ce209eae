// The interface's texts on the real main scene, screen by screen as the game shows them (begin,
// home with the garage, HUD in play, weapon picker, the victory message, the wreck sale, settings),
// at both phone sizes the screens are laid out for: every text that is drawn lies inside the screen,
// and no two of them overlap. Measured on the glyphs drawn, not on the text boxes, which may be
// wider than their words.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/Game.h"
#include "kit/QXManager.h"
#include "kit/SettingManager.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiMesh.h"
#include "ui/MenuBegin.h"
#include "ui/MenuGame.h"
#include "ui/MenuHome.h"
#include "ui/MenuWin.h"
#include "ui/UIItemMenu.h"

namespace Tavrin {
using namespace platform;

namespace {
// A drawn text and the screen box its glyphs cover (pixels).
struct Drawn {
    std::string path;
    std::string text;
    Rect box;
};

std::string PathOf(const GameObject& object) {
    std::string path = object.name;
    for (Transform* t = object.transform()->parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
    return path;
}

bool Overlap(const Rect& a, const Rect& b, float margin) {
    return a.xMin() + margin < b.xMax() && b.xMin() + margin < a.xMax() && a.yMin() + margin < b.yMax() &&
        b.yMin() + margin < a.yMax();
}
}  // namespace

class InterfaceLayoutTest : public GameFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Screen::SetSize(GetParam().first, GetParam().second);
    }
    void TearDown() override {
        GameFixture::TearDown();
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    // Every text drawn now, with the box of its glyphs on screen (inside its clip, if any).
    std::vector<Drawn> DrawnTexts() {
        std::vector<Drawn> out;
        const int w = Screen::width(), h = Screen::height();
        for (Canvas* canvas : UiLayout::SortedCanvases(*scene)) {
            canvas->SetPixelSize(w, h);
            std::vector<LayoutGroup*> groups;
            UiLayout::Traverse(*canvas, [&](GameObject& object, const UiNode&) {
                for (LayoutGroup* g : object.GetComponents<LayoutGroup>()) groups.push_back(g);
            });
            for (LayoutGroup* g : groups) g->Rebuild();
            UiLayout::Traverse(*canvas, [&](GameObject& object, const UiNode& node) {
                if (node.alpha <= 0.01f) return;
                for (Text* text : object.GetComponents<Text>()) {
                    if (!text->isActiveAndEnabled() || text->text.empty() || text->color.a <= 0.01f) continue;
                    UiMesh mesh;
                    text->PopulateMesh(mesh, node.rect, UiDrawContext{node.scale, node.alpha});
                    if (mesh.vertices().empty()) continue;
                    Vector2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
                    for (const UiVertex& v : mesh.vertices()) {
                        const Vector2 p = node.toScreen.Apply(v.position);
                        lo = Vector2::Min(lo, p);
                        hi = Vector2::Max(hi, p);
                    }
                    if (node.clipped) {
                        lo = Vector2::Max(lo, Vector2(node.clip.xMin(), node.clip.yMin()));
                        hi = Vector2::Min(hi, Vector2(node.clip.xMax(), node.clip.yMax()));
                        if (lo.x >= hi.x || lo.y >= hi.y) continue;  // scrolled out of its view
                    }
                    // Wholly off the screen (a tab or panel slid out of view) is not drawn.
                    if (hi.x <= 0.0f || hi.y <= 0.0f || lo.x >= static_cast<float>(w) || lo.y >= static_cast<float>(h)) continue;
                    out.push_back({PathOf(object), text->text, Rect::MinMax(lo, hi)});
                }
            });
        }
        return out;
    }

    void HideGameScreens() {
        Game* g = QXBehaviour::GAME.get();
        ASSERT_TRUE(g && g->menuBegin && g->menuHome && g->menuGame && g->menuWin && g->uIItemMenu);
        g->menuBegin->Hide();
        g->menuHome->Hide();
        g->uIItemMenu->Hide(true);
        g->menuGame->Hide();
        g->menuWin->Hide();
    }
};

TEST_P(InterfaceLayoutTest, EveryScreensTextsStayOnScreenAndClearOfEachOther) {
    LoadMainScene();
    Frames(2);
    Game* g = QXBehaviour::GAME.get();
    ASSERT_NE(g, nullptr);
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    ASSERT_TRUE(kit && kit->settingManager);

    struct Screenful {
        const char* name;
        // Texts that show the screen is up.
        std::vector<std::string> shown;
        std::function<void()> show;
        // What the screen adds once it has settled (the victory message and its button).
        std::function<void()> then = [] {};
    };
    const std::vector<Screenful> screens = {
        {"begin", {"WRECKYARD", "PLAY"}, [&] { g->menuBegin->Display(); }},
        {"home", {"Garage 1", "60"}, [&] { g->menuHome->Display(); }},
        {"hud", {"LEVEL", "DESTRUCTION"}, [&] { g->menuGame->Display(); }},
        {"picker", {"CHOOSE YOUR WEAPON"},
            [&] {
                g->menuGame->Display();
                g->uIItemMenu->Display();
            }},
        {"victory", {"Victory!", "NEXT"}, [&] { g->menuGame->Display(); },
            [&] {
                ASSERT_TRUE(g->menuGame->tMessage && g->menuGame->bNext);
                g->menuGame->ShowMessage("Victory!", nullptr, 5.0f);
                Seconds(1.2);  // grown and faded in, not yet out
                g->menuGame->bNext->gameObject()->SetActive(true);
            }},
        {"sale", {"WRECKED!", "SELL"}, [&] { g->menuWin->Display(); }},
        {"settings", {"SETTINGS", "CLOSE"}, [&] { kit->settingManager->Show(); }},
    };
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // A pixel of anti-aliasing either way is not an overlap.
    const float margin = 1.0f;
    for (const Screenful& screen : screens) {
        HideGameScreens();
        screen.show();
        Seconds(1.0);  // past the screens' entrance motion
        screen.then();
        const std::vector<Drawn> texts = DrawnTexts();
        for (const std::string& want : screen.shown)
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const Drawn& d) { return d.text == want; }))
                << screen.name << " shows \"" << want << "\"";
        for (size_t i = 0; i < texts.size(); ++i) {
            const Drawn& a = texts[i];
            const std::string where = std::string(screen.name) + ": \"" + a.text + "\" (" + a.path + ")";
            const std::string box = " at " + std::to_string(a.box.xMin()) + "," + std::to_string(a.box.yMin()) + " - " +
                std::to_string(a.box.xMax()) + "," + std::to_string(a.box.yMax());
            EXPECT_GE(a.box.xMin(), -margin) << where << box;
            EXPECT_LE(a.box.xMax(), w + margin) << where << box;
            EXPECT_GE(a.box.yMin(), -margin) << where << box;
            EXPECT_LE(a.box.yMax(), h + margin) << where << box;
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(Overlap(a.box, texts[j].box, margin))
                    << where << " overlaps \"" << texts[j].text << "\" (" << texts[j].path << ")";
        }
        if (kit->settingManager) kit->settingManager->Hide();
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, InterfaceLayoutTest,
    ::testing::Values(std::make_pair(720, 1280), std::make_pair(1080, 1920)),
    [](const ::testing::TestParamInfo<std::pair<int, int>>& size) {
        return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
    });

}  // namespace Tavrin
