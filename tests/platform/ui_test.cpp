// Interface widgets: layout, touches, scrolling, fills, fades, text, templates, and drawing on real GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/input/PointerEvent.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFade.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiMesh.h"

#include <epoxy/gl.h>

namespace platform {

namespace {

// Builds one pointer event in screen pixels, with y growing upwards as in the layout checks.
// Leaving `id` at 0 makes consecutive events belong to one finger, so a gesture is simply a list
// of these calls. Tests with two fingers must pass distinct ids.
PointerEvent Pointer(PointerEvent::Type type, float x, float y, int id = 0) {
    PointerEvent e;
    e.type = type;
    e.position = Vector2(x, y);
    e.pointerId = id;
    return e;
}

// Compares the four numbers separately, so a failure shows which edge or size is off, and `what`
// tells which case it was. The tolerance of 0.01 absorbs float rounding from anchors multiplied by
// screen size and offsets multiplied by the canvas scale.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.width, expected.width, 0.01f) << what;
    EXPECT_NEAR(actual.height, expected.height, 0.01f) << what;
}

}  // namespace

// Base fixture for the widget tests. Time, tweens, the active scene, the screen size and the
// resource root are process-wide state, so each test sets them up afresh and gives them back
// afterwards. The helpers name no scene: what they create lands in whichever scene is active at
// that moment.
class UiTest : public ::testing::Test {
protected:
    // At 720 x 1280 the canvas scale is 1, so the numbers in most tests are reference units and
    // screen pixels at once. The scene has to be active before the first helper creates an object.
    void SetUp() override {
        Time::Reset();
        TweenManager::Clear();
        Scene::SetActiveScene(&scene);
        Screen::SetSize(720, 1280);
        Resources::SetRoot(WY_TEST_RESOURCES);
    }
    // The scene is a member and dies with the fixture, so the active-scene pointer is cleared
    // here, before it could dangle. Tweens are dropped first because they may still refer to
    // objects of that scene.
    void TearDown() override {
        TweenManager::Clear();
        Scene::SetActiveScene(nullptr);
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    // Creates a root object with a canvas. `sortingOrder` ranks whole canvases against each other:
    // the higher one lies on top for touches, whatever the order of creation.
    Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        GameObject* o = GameObject::Create(name);
        auto* c = o->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    // An element anchored between anchorMin and anchorMax with the given corner offsets.
    GameObject* Element(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
        Vector2 offsetMax, Vector2 pivot = Vector2(0.5f, 0.5f)) {
        GameObject* o = GameObject::Create(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        // The corners are written straight into the fields: each edge is the anchor's share of the
        // parent plus the offset. With anchors 0 to 1 in a 720 wide parent, offsets 10 and -30
        // give x from 10 to 690. The pivot does not move a rectangle set this way; it matters for
        // scaling, rotation and anchored positions.
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->offsetMin = offsetMin;
        rt->offsetMax = offsetMax;
        rt->pivot = pivot;
        return o;
    }
    // A 200 x 100 button in the middle of the canvas: (260, 590) to (460, 690) on a 720 x 1280 screen.
    Button* MakeButton(Transform* parent, int* clicks) {
        GameObject* o = Element("Button", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50});
        // The image gives the button something to hit and to tint.
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        // The listener keeps the bare pointer, so the caller's counter has to outlive the button
        // or at least its last click.
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }

    // Declared in the fixture so that it outlives the test body and TearDown; objects made by the
    // helpers stay valid until then.
    Scene scene{"ui"};
};

// The scale is 2 to the power of the mixed logarithms of width/720 and height/1280. For 1440 x
// 1280 at match 0.5 the ratios are 2 and 1, giving the square root of 2, where a plain average
// would give 1.5. For 1280 x 720 the ratios 1.778 and 0.5625 are reciprocal, so the logarithms
// cancel and the scale is 1.
TEST_F(UiTest, CanvasScaleBlendsWidthAndHeightInLogSpace) {
    struct Case {
        float width, height, match, expected;
    } cases[] = {
        {720, 1280, 0.5f, 1.0f},
        {1440, 2560, 0.5f, 2.0f},
        {1440, 1280, 0.0f, 2.0f},
        {1440, 1280, 1.0f, 1.0f},
        {1440, 1280, 0.5f, std::sqrt(2.0f)},
        {1280, 720, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Canvas::ScaleFor({720, 1280}, c.match, c.width, c.height), c.expected, 1e-4f)
            << c.width << "x" << c.height << " match " << c.match;
}

// One hierarchy is built once and then measured at three screen sizes, so the test also shows that
// rectangles follow a changed screen and are not kept from the size they were first computed at.
TEST_F(UiTest, AnchorsOffsetsPivotAndScaleGiveScreenRectanglesAtEverySize) {
    Canvas* canvas = MakeCanvas();
    Transform* root = canvas->transform();
    GameObject* full = Element("Full", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    GameObject* inset = Element("Inset", root, {0, 0}, {1, 1}, {10, 20}, {-30, -40});
    GameObject* corner = Element("Corner", root, {1, 1}, {1, 1}, {-100, -50}, {0, 0});
    // Both anchors sit at the centre and the offsets run from 0 to (200, 100), so the rectangle
    // starts at the screen's centre and extends up and to the right.
    GameObject* pivoted = Element("Pivoted", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0, 0});
    GameObject* panel = Element("Panel", root, {0, 0}, {0, 0}, {100, 100}, {300, 200});
    // The panel spans (100, 100) to (300, 200). Anchors 0.5 to 1 take its right half, x 200 to
    // 300, and the vertical offsets of 10 and -10 leave y 110 to 190: a 100 x 80 rectangle at
    // (200, 110).
    GameObject* nested = Element("Nested", panel->transform(), {0.5f, 0}, {1, 1}, {0, 10}, {0, -10});
    GameObject* bare = GameObject::Create("Bare", panel->transform());  // no RectTransform: fills its parent
    // The pivot defaults to the middle, so doubling the scale grows the 100 x 100 square evenly on
    // every side into 200 x 200 around the same centre.
    GameObject* scaled = Element("Scaled", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -50}, {50, 50});
    scaled->transform()->SetLocalScale(Vector3(2, 2, 1));
    // A quarter turn about the centre swaps the sides: the 200 x 100 box is reported as the
    // upright rectangle around it, 100 wide and 200 high.
    GameObject* turned = Element("Turned", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50});
    turned->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    GameObject* offPivot = Element("OffPivot", root, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {0, 0});
    offPivot->transform()->SetLocalScale(Vector3(0.5f, 0.5f, 1));  // shrinks towards its pivot corner

    struct Size {
        int width, height;
    } sizes[] = {{720, 1280}, {1080, 1920}, {1280, 720}};
    for (const Size& size : sizes) {
        Screen::SetSize(size.width, size.height);
        // The scale is read from the canvas instead of being worked out here, so the expectations
        // do not depend on how the canvas weighs width against height on the landscape screen.
        float s = canvas->scaleFactor();
        float W = static_cast<float>(size.width), H = static_cast<float>(size.height);
        // Anchors follow the real screen size while offsets follow the scale. At 1080 x 1920 the
        // scale is 1.5, so Inset starts at (15, 30) and measures 1080 - 60 by 1920 - 90, that is
        // 1020 x 1830.
        struct Case {
            GameObject* object;
            Rect expected;
        } cases[] = {
            {full, Rect(0, 0, W, H)},
            {inset, Rect(10 * s, 20 * s, W - 40 * s, H - 60 * s)},
            {corner, Rect(W - 100 * s, H - 50 * s, 100 * s, 50 * s)},
            {pivoted, Rect(W / 2, H / 2, 200 * s, 100 * s)},
            {panel, Rect(100 * s, 100 * s, 200 * s, 100 * s)},
            {nested, Rect(200 * s, 110 * s, 100 * s, 80 * s)},
            {scaled, Rect(W / 2 - 100 * s, H / 2 - 100 * s, 200 * s, 200 * s)},
            {turned, Rect(W / 2 - 50 * s, H / 2 - 100 * s, 100 * s, 200 * s)},
            {offPivot, Rect(0, 0, 50 * s, 50 * s)},
        };
        for (const Case& c : cases) {
            std::string what = c.object->name + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
            ExpectRect(c.object->GetComponent<RectTransform>()->GetScreenRect(), c.expected, what);
        }
        // The bare object has no RectTransform to ask, so its rectangle comes from resolving the
        // layout node directly. It must equal the panel's.
        UiNode bareNode;
        EXPECT_TRUE(UiLayout::Resolve(*bare, bareNode));
        ExpectRect(bareNode.ScreenBounds(), Rect(100 * s, 100 * s, 200 * s, 100 * s), "Bare");
    }
}

// The setters have to agree with the raw offsets underneath and with the conversions between
// screen, parent and local space. The pivot is the top-left corner, so every y distance inside the
// rectangle is negative.
TEST_F(UiTest, SizeAndPositionAccessorsKeepTheRectangleConsistent) {
    Canvas* canvas = MakeCanvas();
    GameObject* o = Element("E", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 1});
    auto* rt = o->GetComponent<RectTransform>();
    rt->SetSizeDelta({300, 60});
    // The anchor is the screen centre (360, 640), so the pivot lands at (210, 670). The 60 units
    // of height hang below it, which makes the rectangle's lower-left corner (210, 610).
    rt->SetAnchoredPosition({-150, 30});
    EXPECT_EQ(rt->anchoredPosition(), Vector2(-150, 30));
    EXPECT_EQ(rt->sizeDelta(), Vector2(300, 60));
    ExpectRect(rt->GetScreenRect(), Rect(360 - 150, 640 + 30 - 60, 300, 60), "pivot at the top-left");
    ExpectRect(rt->rect(), Rect(0, -60, 300, 60), "local rect from the pivot");

    // The anchored position that puts the pivot at a point of the parent's space.
    Vector2 local;
    // Local points are measured from the pivot: (220, 665) minus (210, 670) is (10, -5). The call
    // is asserted because `local` means nothing when the conversion fails.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, Vector2(220, 665), local));
    EXPECT_EQ(local, Vector2(10, -5));
    // The argument is where the pivot should go in the parent's space; the function subtracts the
    // anchor's place. The top-left corner lands on (100, 200), so the bottom edge is at 140.
    rt->SetAnchoredPosition(RectTransformUtility::AnchoredPositionFor(rt, Vector2(100, 200)));
    ExpectRect(rt->GetScreenRect(), Rect(100, 140, 300, 60), "moved to a canvas point");
    // The right edge is x 400 and the top edge y 200, so these two points lie one unit either side
    // of the right edge, with y just under the top.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(399, 199)));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(401, 199)));
    // 300 to the right of the pivot at (100, 200) is the top-right corner, (400, 200).
    EXPECT_EQ(RectTransformUtility::LocalPointToScreenPoint(rt, Vector2(300, 0)), Vector2(400, 200));
}

// Each case plays one gesture and checks two separate results: whether the interface took each
// event, which decides if the game may see it, and whether a click came of it. Where the finger
// went down settles ownership: a press that began on empty screen stays with the game even if it
// ends on the button, and one that began on the button stays with the interface.
TEST_F(UiTest, PressesRouteToButtonsOrFallThroughToTheGame) {
    struct Case {
        const char* name;
        // Runs after the button exists, so what it adds becomes a later sibling; may be null when
        // the plain layout will do.
        std::function<void(Button*, GameObject* canvasObject)> setup;
        std::vector<PointerEvent> events;
        // The expected answer for each event, read by the same index, so it needs as many entries
        // as `events`.
        std::vector<bool> consumed;
        int clicks;
    } cases[] = {
        {"click on the button", nullptr,
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Move, 305, 610),
                Pointer(PointerEvent::Type::Up, 310, 620)},
            {true, true, true}, 1},
        {"press on empty screen", nullptr,
            {Pointer(PointerEvent::Type::Down, 50, 50), Pointer(PointerEvent::Type::Move, 300, 600),
                Pointer(PointerEvent::Type::Up, 300, 600)},
            {false, false, false}, 0},
        {"disabled button consumes but ignores", [](Button* b, GameObject*) { b->interactable = false; },
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Up, 300, 600)}, {true, true}, 0},
        {"released outside", nullptr,
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Move, 600, 100),
                Pointer(PointerEvent::Type::Up, 600, 100)},
            {true, true, true}, 0},
        {"started outside, released on it", nullptr,
            {Pointer(PointerEvent::Type::Down, 50, 50), Pointer(PointerEvent::Type::Up, 300, 600)}, {false, false}, 0},
        {"group that lets touches through",
            [](Button* b, GameObject*) {
                // The group goes on the button's parent to show that it governs everything below
                // it. With raycasts off nothing in the group is hit, so the press falls through to
                // the game.
                b->transform()->parent()->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
            },
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Up, 300, 600)}, {false, false}, 0},
        {"group that turns interaction off",
            [](Button* b, GameObject*) {
                // Turning interaction off is different from letting touches through: the button is
                // still hit and the events are still consumed, but no click follows.
                b->transform()->parent()->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
            },
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Up, 300, 600)}, {true, true}, 0},
        {"inactive button", [](Button* b, GameObject*) { b->gameObject()->SetActive(false); },
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Up, 300, 600)}, {false, false}, 0},
        {"later sibling on top blocks it",
            [this](Button* b, GameObject*) {
                // The cover is created after the button under the same parent, so it lies on top.
                // It has an image but no button: the touch stops there, consumed and without a
                // click.
                GameObject* cover = Element("Cover", b->transform()->parent(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
                cover->AddComponent<Image>();
            },
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Up, 300, 600)}, {true, true}, 0},
        {"graphic that is no raycast target on top",
            [this](Button* b, GameObject*) {
                GameObject* cover = Element("Cover", b->transform()->parent(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
                // A graphic that is no raycast target is passed over in the hit search, so the
                // same full-size cover lets the button below be clicked.
                cover->AddComponent<Image>()->raycastTarget = false;
            },
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Up, 300, 600)}, {true, true}, 1},
        {"canvas sorted above covers it",
            [this](Button*, GameObject*) {
                // The image sits on the canvas object itself and so fills the canvas. Order 5
                // beats the button canvas's 0, so it takes the touch.
                Canvas* top = MakeCanvas("Top", 5);
                top->gameObject()->AddComponent<Image>();
            },
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Up, 300, 600)}, {true, true}, 0},
        {"canvas sorted below does not",
            [this](Button*, GameObject*) {
                // This canvas is created later than the button's, yet order -5 puts it underneath:
                // the sorting order decides, not the order of creation.
                Canvas* bottom = MakeCanvas("Bottom", -5);
                bottom->gameObject()->AddComponent<Image>();
            },
            {Pointer(PointerEvent::Type::Down, 300, 600), Pointer(PointerEvent::Type::Up, 300, 600)}, {true, true}, 1},
    };
    for (const Case& c : cases) {
        // A scene of its own for every case keeps covers and extra canvases from one case out of
        // the next. It must be made active before MakeCanvas, which creates into the active scene.
        Scene local("case");
        Scene::SetActiveScene(&local);
        Canvas* canvas = MakeCanvas();
        GameObject* panel = Element("Panel", canvas->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        int clicks = 0;
        Button* button = MakeButton(panel->transform(), &clicks);
        if (c.setup) c.setup(button, canvas->gameObject());
        EventSystem events(&local);
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(events.HandlePointer(c.events[i]), c.consumed[i]) << c.name << ", event " << i;
        EXPECT_EQ(clicks, c.clicks) << c.name;
        // However the gesture ended, with a click, outside, ignored or blocked, the button must
        // not be left looking held.
        EXPECT_FALSE(button->pressed()) << c.name;
        // `local` is destroyed at the end of this pass, so the active scene is switched back while
        // it still exists.
        Scene::SetActiveScene(&scene);
    }
}

// Covers a handler that removes its own button during the click, and two fingers whose presses
// must be tracked by id and not as one shared state.
TEST_F(UiTest, ClickHandlerMayDestroyTheButtonAndTwoFingersPressApart) {
    Canvas* canvas = MakeCanvas();
    int clicks = 0;
    Button* button = MakeButton(canvas->transform(), &clicks);
    GameObject* buttonObject = button->gameObject();
    // Added after the counting listener, so the click is counted first and then the object goes
    // while its own event is still being delivered. Neither the event nor the EventSystem may
    // touch the button afterwards.
    button->onClick.AddListener([buttonObject] { Object::DestroyImmediate(buttonObject); });
    EventSystem events;  // the active scene
    EXPECT_TRUE(events.HandlePointer(Pointer(PointerEvent::Type::Down, 300, 600, 1)));
    // The second finger lands on empty screen and belongs to the game, although the first is still
    // holding the button.
    EXPECT_FALSE(events.HandlePointer(Pointer(PointerEvent::Type::Down, 50, 50, 2)));
    EXPECT_TRUE(events.IsPointerOverInterface(1));
    EXPECT_FALSE(events.HandlePointer(Pointer(PointerEvent::Type::Up, 50, 50, 2)));
    // The release counts as consumed even though the thing that consumed it is gone by the time
    // the call returns.
    EXPECT_TRUE(events.HandlePointer(Pointer(PointerEvent::Type::Up, 300, 600, 1)));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(buttonObject->IsDestroyed());
    EXPECT_FALSE(events.HandlePointer(Pointer(PointerEvent::Type::Down, 300, 600, 1))) << "nothing left to hit";
}

// State colours go into a separate tint and are multiplied in when drawing, so the graphic's own
// colour survives any number of presses.
TEST_F(UiTest, ButtonTintsItsGraphicByState) {
    Canvas* canvas = MakeCanvas();
    int clicks = 0;
    Button* button = MakeButton(canvas->transform(), &clicks);
    auto* image = button->GetComponent<Image>();
    image->color = Color(1, 0, 0, 1);
    EventSystem events(&scene);
    events.HandlePointer(Pointer(PointerEvent::Type::Down, 300, 600));
    EXPECT_EQ(image->tint(), button->pressedColor);
    EXPECT_EQ(image->color, Color(1, 0, 0, 1)) << "the authored colour is left alone";
    events.HandlePointer(Pointer(PointerEvent::Type::Up, 300, 600));
    EXPECT_EQ(image->tint(), button->normalColor);
    button->interactable = false;
    // `interactable` is a plain field and no frame loop runs here, so Update is called by hand to
    // let the button notice the change and set its tint.
    button->Update();
    EXPECT_EQ(image->tint(), button->disabledColor);
    // The drawn colour is colour times tint times the context's alpha. Red is 1 x 0.78, green and
    // blue stay 0, and alpha is 1 x 0.5 from the disabled tint x 0.5 from the context, 0.25.
    EXPECT_EQ(image->DrawColor(UiDrawContext{1.0f, 0.5f}), Color(0.78f, 0, 0, 0.25f));
}

// Adds a scroll view with buttons on its content. The row is 800 wider than the window, so its
// anchored x runs from 0 at the start to -800 at the far end. Events and time steps are fed by
// hand, with no frame loop.
class UiScrollTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Canvas* canvas = MakeCanvas();
        // A 400 x 200 window at (160, 540) onto a row of 1200 x 200.
        GameObject* view = Element("View", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, -100}, {200, 100});
        view->AddComponent<Image>();
        view->AddComponent<RectMask>();
        // The row is anchored to the window's left edge with its pivot on its own left edge, so
        // its anchored x is directly the scroll offset. Its height follows the window.
        GameObject* row = Element("Row", view->transform(), {0, 0}, {0, 1}, {0, 0}, {1200, 0}, {0, 0.5f});
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = row->GetComponent<RectTransform>();
        content = row->GetComponent<RectTransform>();
        tile = MakeButton(row->transform(), &clicks);
        auto* tileRect = tile->GetComponent<RectTransform>();
        // The centre is 250 from the row's left edge, which starts at screen x 160: 410, give or
        // take 50.
        tileRect->SetAnchor({0, 0.5f}, {100, 100}, {250, 0});  // screen x 360 .. 460
        hidden = MakeButton(row->transform(), &hiddenClicks);
        hidden->GetComponent<RectTransform>()->SetAnchor({0, 0.5f}, {100, 100}, {1000, 0});  // off the window
    }
    // Goes from `fromX` to `toX` in equal moves and leaves the finger down, so a test can look at
    // the held state before it sends the Up itself. Drag(400, 200, 4) moves to 350, 300, 250 and
    // 200. The default y is the middle of the window.
    void Drag(float fromX, float toX, int steps, float y = 640) {
        events.HandlePointer(Pointer(PointerEvent::Type::Down, fromX, y));
        for (int i = 1; i <= steps; ++i) {
            events.HandlePointer(
                Pointer(PointerEvent::Type::Move, fromX + (toX - fromX) * static_cast<float>(i) / static_cast<float>(steps), y));
            // Time has to pass between the moves: the scroll's speed is distance over time, and
            // the throw test depends on it.
            scroll->Step(0.02f);
        }
    }
    // Constructed before SetUp makes the scene active, so the null has to be resolved to the
    // active scene when an event arrives, not here.
    EventSystem events{nullptr};
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* tile = nullptr;
    Button* hidden = nullptr;
    int clicks = 0;
    int hiddenClicks = 0;
};

TEST_F(UiScrollTest, DragMovesTheContentAndNeverClicks) {
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.0f, 1e-4f);
    Drag(400, 200, 4);  // starts on the tile
    EXPECT_TRUE(scroll->dragging());
    // The tile travelled with the finger: from 360..460 it is now at 160..260, so this release at
    // x 200 is over the tile again. Only the fact that the press had turned into a drag keeps it
    // from being a click.
    EXPECT_TRUE(events.HandlePointer(Pointer(PointerEvent::Type::Up, 200, 640)));
    EXPECT_EQ(clicks, 0);
    // The content follows the finger one to one within its range, with nothing held back at the
    // start of the drag.
    EXPECT_NEAR(content->anchoredPosition().x, -200.0f, 0.01f);
    // The range is the content's width minus the window's, 1200 - 400 = 800. Position 0 is the
    // left end and 1 the right end, so 200 scrolled is 0.25.
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 200.0f / 800.0f, 1e-4f);
    // The clipped-away tile neither takes touches nor clicks.
    EXPECT_TRUE(events.HandlePointer(Pointer(PointerEvent::Type::Down, 700, 640)) == false);
    scroll->SetHorizontalNormalizedPosition(1.0f);
    EXPECT_NEAR(content->anchoredPosition().x, -800.0f, 0.01f);
    scroll->SetHorizontalNormalizedPosition(0.5f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-4f);
}

// Checks both ways of treating a pull beyond the start: the elastic one gives way and springs
// back, the clamped one does not move at all.
TEST_F(UiScrollTest, PullingPastTheEndStretchesThenSettlesBack) {
    Drag(300, 500, 5);  // 200 px to the right of the start
    float pulled = content->anchoredPosition().x;
    EXPECT_GT(pulled, 0.0f);
    EXPECT_LT(pulled, 200.0f) << "elastic: follows less than the finger";
    events.HandlePointer(Pointer(PointerEvent::Type::Up, 500, 640));
    // Two seconds in steps of 0.02, enough for the spring to bring the content back to its edge.
    for (int i = 0; i < 100; ++i) scroll->Step(0.02f);
    EXPECT_NEAR(content->anchoredPosition().x, 0.0f, 0.05f);

    // The content rests at the start again, so the same pull now has nowhere to go and x has to
    // stay 0 even with the finger still down.
    scroll->movementType = ScrollRect::MovementType::Clamped;
    Drag(300, 500, 5);
    EXPECT_NEAR(content->anchoredPosition().x, 0.0f, 0.01f);
    events.HandlePointer(Pointer(PointerEvent::Type::Up, 500, 640));
}

// After the release the content goes on in the direction of the throw, losing speed with each step
// until it stops.
TEST_F(UiScrollTest, AThrowKeepsMovingAndSlowsDown) {
    Drag(500, 300, 5);
    events.HandlePointer(Pointer(PointerEvent::Type::Up, 300, 640));
    float released = content->anchoredPosition().x;
    // The finger moved left, so the content's velocity is negative; the later checks compare its
    // size, not its sign.
    EXPECT_LT(scroll->velocity().x, 0.0f);
    scroll->Step(0.02f);
    float after = content->anchoredPosition().x;
    EXPECT_LT(after, released);
    float speed = std::fabs(scroll->velocity().x);
    scroll->Step(0.02f);
    EXPECT_LT(std::fabs(scroll->velocity().x), speed);
    for (int i = 0; i < 500; ++i) scroll->Step(0.02f);
    // Ten seconds later the speed must be exactly zero: a decay that only shrinks it would keep
    // the content creeping.
    EXPECT_EQ(scroll->velocity().x, 0.0f);
    EXPECT_GE(content->anchoredPosition().x, -800.05f) << "never past the far end once settled";
}

// Area and position are checked together: the area proves how much is drawn, the `within` box
// proves that it is the right part. For instance, a vertical fill from the top at 0.6 covers the
// upper 60 of 100 units, y -10 to 50. An amount of 1.5 is held at 1.
TEST_F(UiTest, FilledImagesCoverTheirFraction) {
    Rect rect(-100, -50, 200, 100);
    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        float fraction;
        Rect within;  // every vertex lies inside
    } cases[] = {
        {Image::FillMethod::Horizontal, 0, true, 0.25f, 0.25f, Rect(-100, -50, 50, 100)},
        {Image::FillMethod::Horizontal, 1, true, 0.25f, 0.25f, Rect(50, -50, 50, 100)},
        {Image::FillMethod::Vertical, 0, true, 0.25f, 0.25f, Rect(-100, -50, 200, 25)},
        {Image::FillMethod::Vertical, 1, true, 0.6f, 0.6f, Rect(-100, -10, 200, 60)},
        {Image::FillMethod::Horizontal, 0, true, 1.5f, 1.0f, rect},
        {Image::FillMethod::Horizontal, 0, true, 0.0f, 0.0f, rect},
        {Image::FillMethod::Radial360, 0, true, 0.5f, 0.5f, Rect(-100, -50, 100, 100)},  // bottom, clockwise: left half
        {Image::FillMethod::Radial360, 0, false, 0.5f, 0.5f, Rect(0, -50, 100, 100)},  // bottom, counter-clockwise: right half
        {Image::FillMethod::Radial360, 2, true, 0.5f, 0.5f, Rect(0, -50, 100, 100)},  // top, clockwise: right half
        {Image::FillMethod::Radial360, 1, true, 0.25f, 0.25f, Rect(0, -50, 100, 50)},  // right, clockwise: lower right
        {Image::FillMethod::Radial360, 3, false, 0.125f, 0.125f, Rect(-100, -50, 100, 50)},
        {Image::FillMethod::Radial360, 0, true, 0.75f, 0.75f, rect},
        {Image::FillMethod::Radial360, 0, true, 1.0f, 1.0f, rect},
    };
    Canvas* canvas = MakeCanvas();
    auto* image = GameObject::Create("Fill", canvas->transform())->AddComponent<Image>();
    image->type = Image::Type::Filled;
    for (const Case& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->fillAmount = c.amount;
        UiMesh mesh;
        image->PopulateMesh(mesh, rect, UiDrawContext{});
        std::string what = "method " + std::to_string(static_cast<int>(c.method)) + " origin " + std::to_string(c.origin) +
            (c.clockwise ? " cw " : " ccw ") + std::to_string(c.amount);
        // A radial fill sweeps in proportion to the rectangle, not in true degrees. An eighth from
        // the left ends at the corner of this 200 x 100 box and covers 2500 of 20000; a true 45
        // degrees would cover 3750.
        EXPECT_NEAR(mesh.Area(), rect.area() * c.fraction, 1.0f) << what;
        for (const UiVertex& v : mesh.vertices()) {
            EXPECT_GE(v.position.x, c.within.xMin() - 0.01f) << what;
            EXPECT_LE(v.position.x, c.within.xMax() + 0.01f) << what;
            EXPECT_GE(v.position.y, c.within.yMin() - 0.01f) << what;
            EXPECT_LE(v.position.y, c.within.yMax() + 0.01f) << what;
        }
    }
}

// A sprite can be a part of its texture, and keeping its shape narrows the quad inside the given
// rectangle. The 50 x 100 strip in a 100 x 100 square becomes 50 wide and is centred, x 25 to 75.
TEST_F(UiTest, SpriteRectAndAspectShapeTheQuad) {
    auto texture = std::make_shared<Texture>(200, 100);
    Canvas* canvas = MakeCanvas();
    auto* image = GameObject::Create("Sprite", canvas->transform())->AddComponent<Image>();
    image->sprite = texture;
    image->spriteRect = Vector4(50, 0, 50, 100);  // a 1:2 strip
    image->preserveAspect = true;
    UiMesh mesh;
    image->PopulateMesh(mesh, Rect(0, 0, 100, 100), UiDrawContext{});
    ASSERT_EQ(mesh.segments().size(), 1u);
    EXPECT_EQ(mesh.segments()[0].texture, texture.get());
    EXPECT_NEAR(mesh.Area(), 50.0f * 100.0f, 0.01f);
    EXPECT_EQ(mesh.vertices()[0].position, Vector2(25, 0));
    // The strip covers texels 50 to 100 of 200, so u runs from 0.25 to 0.5, while v takes the full
    // height. Vertex 0 is the lower-left corner and vertex 2 the upper-right one.
    EXPECT_EQ(mesh.vertices()[0].uv, Vector2(0.25f, 0));
    EXPECT_EQ(mesh.vertices()[2].uv, Vector2(0.5f, 1));
}

// Sliced images: the quads laid out row by row (bottom first) on a grid of cuts, each with the
// positions and uvs of its cell.
TEST_F(UiTest, SlicedImagesKeepTheirCornersAndStretchTheRest) {
    auto texture = std::make_shared<Texture>(100, 80);
    struct Case {
        std::string what;
        bool withSprite;
        // A border is given as left, bottom, right, top in texels: {10, 20, 30, 10} on the 100 x
        // 80 texture cuts u at 0.1 and 0.7 and v at 0.25 and 0.875. A `spriteRect` left empty
        // stands for the whole texture.
        Vector4 spriteRect, border;
        // Divides the size at which borders are drawn, not where they cut the texture: at 2 the
        // left border of 10 is drawn 5 wide while its u still ends at 0.1. Borders too large for
        // the rectangle shrink by a common factor, so 10 and 30 in a width of 20 become 5 and 15.
        float multiplier;
        bool fillCenter;
        Rect rect;
        std::vector<float> xs, ys, us, vs;  // the cuts; cells of no area are left out
    } cases[] = {
        {"normal size", true, {}, {10, 20, 30, 10}, 1, true, Rect(-100, -50, 200, 100), {-100, -90, 70, 100}, {-50, -30, 40, 50},
            {0, 0.1f, 0.7f, 1}, {0, 0.25f, 0.875f, 1}},
        {"narrower than both borders: they shrink in proportion and meet", true, {}, {10, 20, 30, 10}, 1, true,
            Rect(0, 0, 20, 100), {0, 5, 5, 20}, {0, 20, 90, 100}, {0, 0.1f, 0.7f, 1}, {0, 0.25f, 0.875f, 1}},
        {"lower than both borders", true, {}, {10, 20, 30, 10}, 1, true, Rect(0, 0, 200, 15), {0, 10, 170, 200}, {0, 10, 10, 15},
            {0, 0.1f, 0.7f, 1}, {0, 0.25f, 0.875f, 1}},
        {"multiplier 2 draws the borders at half size", true, {}, {10, 20, 30, 10}, 2, true, Rect(0, 0, 200, 100),
            {0, 5, 185, 200}, {0, 10, 95, 100}, {0, 0.1f, 0.7f, 1}, {0, 0.25f, 0.875f, 1}},
        {"borders inside the sprite rectangle", true, {20, 40, 40, 40}, {10, 10, 10, 10}, 1, true, Rect(50, 50, 100, 60),
            {50, 60, 140, 150}, {50, 60, 100, 110}, {0.2f, 0.3f, 0.5f, 0.6f}, {0.5f, 0.625f, 0.875f, 1}},
        {"borders wider than the sprite meet in its middle", true, {}, {60, 0, 60, 0}, 1, true, Rect(0, 0, 300, 80),
            {0, 50, 250, 300}, {0, 0, 80, 80}, {0, 0.5f, 0.5f, 1}, {0, 0, 1, 1}},
        {"a frame: no centre", true, {}, {10, 20, 30, 10}, 1, false, Rect(-100, -50, 200, 100), {-100, -90, 70, 100},
            {-50, -30, 40, 50}, {0, 0.1f, 0.7f, 1}, {0, 0.25f, 0.875f, 1}},
        {"no border: one quad", true, {}, {0, 0, 0, 0}, 1, false, Rect(0, 0, 200, 100), {0, 200}, {0, 100}, {0, 1}, {0, 1}},
        {"no sprite: one quad", false, {}, {10, 20, 30, 10}, 1, true, Rect(0, 0, 200, 100), {0, 200}, {0, 100}, {0, 1}, {0, 1}},
    };
    Canvas* canvas = MakeCanvas();
    auto* image = GameObject::Create("Sliced", canvas->transform())->AddComponent<Image>();
    image->type = Image::Type::Sliced;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        image->sprite = c.withSprite ? texture : nullptr;
        image->spriteRect = c.spriteRect;
        image->border = c.border;
        image->pixelsPerUnitMultiplier = c.multiplier;
        image->fillCenter = c.fillCenter;
        UiMesh mesh;
        image->PopulateMesh(mesh, c.rect, UiDrawContext{});
        struct Quad {
            Vector2 lo, hi, uvLo, uvHi;
        };
        std::vector<Quad> expected;
        // Four cuts make a grid of 3 x 3 cells, and two cuts make the single quad used when there
        // is no border or no sprite.
        size_t cells = c.xs.size() - 1;
        for (size_t row = 0; row < cells; ++row)
            for (size_t col = 0; col < cells; ++col) {
                // Only a real 3 x 3 grid has a centre to leave out. With a single cell the quad is
                // drawn even when `fillCenter` is off.
                if (cells == 3 && row == 1 && col == 1 && !c.fillCenter) continue;
                // Where two cuts coincide the cell has no area, and the mesh must not contain a
                // quad for it. This is how borders that meet, or that are zero, lose their row or
                // column.
                if (c.xs[col + 1] <= c.xs[col] || c.ys[row + 1] <= c.ys[row]) continue;
                expected.push_back({{c.xs[col], c.ys[row]}, {c.xs[col + 1], c.ys[row + 1]}, {c.us[col], c.vs[row]},
                    {c.us[col + 1], c.vs[row + 1]}});
            }
        // Asserted because the loop below reads four vertices for each expected quad and would run
        // past the end of a shorter mesh.
        ASSERT_EQ(mesh.vertices().size(), expected.size() * 4);
        for (size_t q = 0; q < expected.size(); ++q) {
            const UiVertex* v = &mesh.vertices()[q * 4];  // a quad's first and third corners are its low and high
            EXPECT_EQ(v[0].position, expected[q].lo) << "quad " << q;
            EXPECT_EQ(v[2].position, expected[q].hi) << "quad " << q;
            EXPECT_EQ(v[0].uv, expected[q].uvLo) << "quad " << q;
            EXPECT_EQ(v[2].uv, expected[q].uvHi) << "quad " << q;
        }
        // Without its centre the frame misses the middle cell: for the 200 x 100 case 160 x 70 =
        // 11200, leaving 8800. Matching the total area rules out both gaps and overlaps.
        float hole = c.fillCenter || cells < 3 ? 0.0f : (c.xs[2] - c.xs[1]) * (c.ys[2] - c.ys[1]);
        EXPECT_NEAR(mesh.Area(), c.rect.area() - hole, 0.01f) << "the cells tile the rectangle, never overlap";
    }
}

// A fade has to work while the game is paused, reach inactive parts, survive the loss of a part
// and set alpha outright, leaving the rest of the colour alone.
TEST_F(UiTest, FadeReachesTheTargetOnUnscaledTime) {
    Canvas* canvas = MakeCanvas();
    GameObject* popup = Element("Popup", canvas->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* back = popup->AddComponent<Image>();
    GameObject* label = GameObject::Create("Label", popup->transform());
    auto* text = label->AddComponent<Text>();
    // Starts half transparent so the test can tell setting from scaling: after fading back in,
    // alpha is 1, not the original 0.5.
    text->color = Color(1, 1, 0, 0.5f);
    GameObject* hiddenPart = GameObject::Create("Hidden", popup->transform());
    auto* hiddenImage = hiddenPart->AddComponent<Image>();
    // Inactive parts are faded too; otherwise one that is switched on later would appear at its
    // old alpha.
    hiddenPart->SetActive(false);
    GameObject* doomed = GameObject::Create("Doomed", popup->transform());
    doomed->AddComponent<Image>();

    // Pausing makes scaled time stand still. The updates below therefore pass 0 as scaled time and
    // the real step second, and the fade may advance only by the second.
    Time::SetTimeScale(0.0f);
    Tween fade = UiFade::Fade(popup, 0.0f, 0.5f);
    EXPECT_TRUE(fade.IsActive());
    TweenManager::Update(0.0f, 0.25f);
    EXPECT_GT(back->alpha(), 0.0f);
    EXPECT_LT(back->alpha(), 1.0f);
    Object::DestroyImmediate(doomed);  // a part that goes mid-fade is skipped
    // Another half second on top of the 0.25 already passed, well beyond the fade's 0.5, so it
    // must have landed on the target and ended.
    for (int i = 0; i < 5; ++i) TweenManager::Update(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(back->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(text->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(hiddenImage->alpha(), 0.0f);
    EXPECT_EQ(text->color.r, 1.0f);
    EXPECT_FALSE(fade.IsActive());

    // The returned handle is dropped on purpose: the fade runs on without anyone holding it.
    UiFade::Fade(popup, 1.0f, 0.2f);
    for (int i = 0; i < 3; ++i) TweenManager::Update(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(back->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(text->alpha(), 1.0f);
    // Fading nothing is allowed and yields a tween that is not active.
    EXPECT_FALSE(UiFade::Fade(nullptr, 1.0f, 0.2f).IsActive());
}

// The alpha of nested groups multiplies on the way down: 0.5 x 0.5 = 0.25. The leaf has neither a
// graphic nor a RectTransform, so the value comes purely from resolving its ancestors.
TEST_F(UiTest, CanvasGroupAlphaMultipliesEveryGraphicBelow) {
    Canvas* canvas = MakeCanvas();
    GameObject* outer = Element("Outer", canvas->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* inner = GameObject::Create("Inner", outer->transform());
    inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* leaf = GameObject::Create("Leaf", inner->transform());
    UiNode node;
    UiLayout::Resolve(*leaf, node);
    EXPECT_FLOAT_EQ(node.alpha, 0.25f);
}

// Tiles keep their own size of 100 x 80 and are only placed. They start after the left padding and
// advance by width plus spacing: x 20, 130 and 240. Vertically they are centred in what the
// padding leaves, y 10 to 170, so their bottom is at 90 - 40 = 50.
TEST_F(UiTest, HorizontalLayoutLinesChildrenUp) {
    Canvas* canvas = MakeCanvas();
    GameObject* row = Element("Row", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {500, 200}, {0, 0.5f});
    auto* group = row->AddComponent<HorizontalLayoutGroup>();
    group->padding.left = 20;
    group->padding.bottom = 10;
    group->padding.top = 30;
    group->spacing = 10;
    group->childAlignment = TextAnchor::MiddleLeft;
    std::vector<RectTransform*> tiles;
    for (int i = 0; i < 3; ++i) {
        GameObject* t = Element("Tile" + std::to_string(i), row->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -40}, {50, 40});
        tiles.push_back(t->GetComponent<RectTransform>());
    }
    GameObject::Create("Off", row->transform())->SetActive(false);  // inactive children take no room

    // The layout is rebuilt by hand after every change of settings, since no frame loop runs here.
    group->Rebuild();
    for (int i = 0; i < 3; ++i)
        ExpectRect(tiles[static_cast<size_t>(i)]->GetScreenRect(), Rect(20.0f + 110.0f * static_cast<float>(i), 50, 100, 80),
            "left-aligned tile " + std::to_string(i));

    group->fitContentWidth = true;
    group->Rebuild();
    // Left padding 20, three tiles of 100 and two gaps of 10; the right padding is 0 and no gap
    // follows the last tile.
    EXPECT_NEAR(row->GetComponent<RectTransform>()->GetScreenRect().width, 20 + 320, 0.01f);

    group->fitContentWidth = false;
    group->childAlignment = TextAnchor::UpperRight;
    group->childControlHeight = true;
    // The fit above shrank the row to 340, and turning the flag off does not bring the old width
    // back, so it is restored by hand before aligning to the right.
    row->GetComponent<RectTransform>()->offsetMax.x = 500;
    group->Rebuild();
    // The last tile ends at the row's right edge, 500. With the height controlled it fills the
    // space between the paddings, 200 - 10 - 30 = 160, so the vertical part of the alignment no
    // longer shows.
    ExpectRect(tiles[2]->GetScreenRect(), Rect(400, 10, 100, 160), "right-aligned, full height");
}

// Cells take the grid's size, not their own 10 x 10, and fill rows from the top left. The finished
// block is then aligned as a whole within the area.
TEST_F(UiTest, GridLayoutFillsRowsOfCellsAndCentresTheBlock) {
    Canvas* canvas = MakeCanvas();
    GameObject* area = Element("Garage", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {700, 900}, {0, 0});
    auto* grid = area->AddComponent<GridLayoutGroup>();
    grid->cellSize = Vector2(300, 250);
    grid->spacing = Vector2(20, 10);
    grid->constraintCount = 2;
    grid->childAlignment = TextAnchor::MiddleCenter;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(Element("Cell" + std::to_string(i), area->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10})
                            ->GetComponent<RectTransform>());
    GameObject::Create("Off", area->transform())->SetActive(false);  // inactive children take no cell
    grid->Rebuild();
    // Block: 620 x 770 (3 rows), centred in 700 x 900: left 40, top 900 - 65.
    const struct {
        int cell;
        Rect rect;
    } cases[] = {
        {0, Rect(40, 585, 300, 250)}, {1, Rect(360, 585, 300, 250)}, {2, Rect(40, 325, 300, 250)}, {4, Rect(40, 65, 300, 250)}};
    for (const auto& c : cases)
        ExpectRect(cells[static_cast<size_t>(c.cell)]->GetScreenRect(), c.rect, "cell " + std::to_string(c.cell));

    grid->childAlignment = TextAnchor::UpperLeft;
    grid->padding.left = 10;
    grid->padding.top = 5;
    // Three columns are 940 wide and overflow the 700 of the area, which does not change the
    // column count. The first cell's bottom is 900 - 5 - 250 = 645, and cell 3 now opens the
    // second row, 260 lower.
    grid->constraintCount = 3;
    grid->Rebuild();
    ExpectRect(cells[0]->GetScreenRect(), Rect(10, 645, 300, 250), "upper left, padded");
    ExpectRect(cells[3]->GetScreenRect(), Rect(10, 385, 300, 250), "second row of three columns");
}

TEST_F(UiTest, TextDecodesWrapsAndFits) {
    // The string holds sequences of one, two, three and four bytes, each of which must become a
    // single code point.
    auto cps = Text::DecodeUtf8("aé\xD0\x96\xCE\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(cps, (std::vector<uint32_t>{'a', 0xE9, 0x416, 0x3A9, 0x20AC, 0x1F600}));
    EXPECT_EQ(Text::DecodeUtf8("a\xC3"), (std::vector<uint32_t>{'a', 0xFFFD}));
    // Every byte that cannot be decoded becomes one U+FFFD, so the cut-off pair E2 82 gives two.
    // The literal is split because `b` is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(Text::DecodeUtf8("\xFF"
                               "b\xE2\x82"),
        (std::vector<uint32_t>{0xFFFD, 'b', 0xFFFD, 0xFFFD}));
    EXPECT_EQ(Text::DecodeUtf8("\xC0\xAF"), (std::vector<uint32_t>{0xFFFD, 0xFFFD})) << "overlong form";

    Canvas* canvas = MakeCanvas();
    auto* text = GameObject::Create("Label", canvas->transform())->AddComponent<Text>();
    Font* font = text->activeFont();
    ASSERT_NE(font, nullptr);
    // Index 0 is the missing-glyph box, so any other value means the default font really has the
    // Latin, accented, Cyrillic and Greek letters.
    for (uint32_t cp : {uint32_t{'A'}, uint32_t{0xE9}, uint32_t{0x416}, uint32_t{0x3A9}})
        EXPECT_NE(font->GlyphIndex(cp), 0) << "U+" << std::hex << cp;

    // A width limit of 0 means no wrapping, so only the line feed splits the text and the first
    // line gives the natural width.
    auto lines = text->LayoutLines(*font, Text::DecodeUtf8("one two three\nfour"), 32.0f, 0.0f);
    ASSERT_EQ(lines.size(), 2u);
    float oneLine = lines[0].width;
    // At 60 percent of its natural width "one two three" needs exactly one break, which together
    // with the line feed makes three lines.
    lines = text->LayoutLines(*font, Text::DecodeUtf8("one two three\nfour"), 32.0f, oneLine * 0.6f);
    ASSERT_EQ(lines.size(), 3u) << "wraps at the last space that fits";
    for (const auto& line : lines) EXPECT_LE(line.width, oneLine * 0.6f);
    lines = text->LayoutLines(*font, Text::DecodeUtf8("unbreakable"), 32.0f, 40.0f);
    EXPECT_GT(lines.size(), 1u) << "a word longer than the line is cut";

    text->text = "Level completed! Tous les véhicules";
    text->fontSize = 60.0f;
    text->bestFit = true;
    Rect small(0, 0, 200, 80);
    // Best fit starts from `fontSize` and goes down until the text fits the box, stopping at
    // `bestFitMinSize`.
    float fitted = text->FittedSize(small);
    EXPECT_LT(fitted, 60.0f);
    EXPECT_GE(fitted, text->bestFitMinSize);

    // A character the font lacks still draws (its box); nothing is lost around it.
    text->bestFit = false;
    text->fontSize = 32.0f;
    text->text =
        "a\xEE\x80\x80"
        "b";  // U+E000, private use
    UiMesh mesh;
    text->PopulateMesh(mesh, Rect(0, 0, 400, 100), UiDrawContext{});
    // Three glyphs of four vertices each: a, the box, and b.
    EXPECT_EQ(mesh.vertices().size(), 12u);
    text->outlineWidth = 2.0f;
    // PopulateMesh adds to the mesh it is given, so without clearing the earlier 12 vertices would
    // be counted again.
    mesh.Clear();
    text->PopulateMesh(mesh, Rect(0, 0, 400, 100), UiDrawContext{});
    EXPECT_EQ(mesh.vertices().size(), 12u * 2u) << "one outline quad under each glyph";
}

// A text keeps its quads from frame to frame; any change to what they are made of, however small,
// must give exactly the quads a text made fresh with the same settings would.
TEST_F(UiTest, TextRebuildsItsQuadsWhenAnythingTheyDependOnChanges) {
    Canvas* canvas = MakeCanvas();
    auto* kept = GameObject::Create("Kept", canvas->transform())->AddComponent<Text>();
    auto* fresh = GameObject::Create("Fresh", canvas->transform())->AddComponent<Text>();
    // Everything the quads depend on. The first fields live on the text itself, while the
    // rectangle, scale and alpha arrive with each PopulateMesh call, so a text cannot tell from
    // its own fields alone that its quads are out of date.
    struct Settings {
        std::string text = "Coins 120";
        float fontSize = 32.0f, outlineWidth = 0.0f;
        Color color = Color::white();
        TextAnchor alignment = TextAnchor::UpperLeft;
        Rect rect = Rect(0, 0, 300, 80);
        float scale = 1.0f, alpha = 1.0f;
    };
    auto apply = [](Text& t, const Settings& s) {
        t.text = s.text;
        t.fontSize = s.fontSize;
        t.outlineWidth = s.outlineWidth;
        t.color = s.color;
        t.alignment = s.alignment;
    };
    auto mesh = [&](Text& t, const Settings& s) {
        UiMesh m;
        t.PopulateMesh(m, s.rect, UiDrawContext{s.scale, s.alpha});
        return m;
    };
    // The changes add up: each works on the settings left by those before it. The tiny steps, such
    // as alpha 0.999999, would slip through a comparison with a tolerance, and "the same" checks
    // the quads that were kept.
    const std::vector<std::pair<const char*, std::function<void(Settings&)>>> changes = {
        {"the same", [](Settings&) {}},
        {"new text", [](Settings& s) { s.text = "Coins 121"; }},
        {"moved a hair", [](Settings& s) { s.rect.x += 1e-4f; }},
        {"resized", [](Settings& s) { s.rect.width = 40.0f; }},
        {"faded a little", [](Settings& s) { s.alpha = 0.999999f; }},
        {"recoloured", [](Settings& s) { s.color = Color(1.0f, 0.999999f, 1.0f, 1.0f); }},
        {"canvas scale", [](Settings& s) { s.scale = 1.5f; }},
        {"outlined", [](Settings& s) { s.outlineWidth = 2.0f; }},
        {"aligned", [](Settings& s) { s.alignment = TextAnchor::MiddleCenter; }},
        {"larger", [](Settings& s) { s.fontSize = 40.0f; }},
    };
    Settings settings;
    apply(*kept, settings);
    // Fills `kept` once before the loop, so that from the first change on it has old quads it
    // might wrongly reuse.
    mesh(*kept, settings);
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change(settings);
        apply(*kept, settings);
        apply(*fresh, settings);
        UiMesh a = mesh(*kept, settings);
        fresh->text = settings.text + " ";  // a different text in between: nothing left over
        // Drawing another text first forces `fresh` to rebuild on the next call, so its quads
        // serve as the reference.
        mesh(*fresh, settings);
        fresh->text = settings.text;
        UiMesh b = mesh(*fresh, settings);
        ASSERT_EQ(a.vertices().size(), b.vertices().size());
        // Two empty meshes would compare equal and prove nothing.
        ASSERT_GT(a.vertices().size(), 0u);
        for (size_t i = 0; i < a.vertices().size(); ++i) {
            const UiVertex &u = a.vertices()[i], &v = b.vertices()[i];
            // Compared exactly, not within a tolerance, because some of the changes are themselves
            // smaller than a usual tolerance.
            EXPECT_TRUE(u.position.x == v.position.x && u.position.y == v.position.y && u.uv.x == v.uv.x && u.uv.y == v.uv.y &&
                u.color.r == v.color.r && u.color.g == v.color.g && u.color.a == v.color.a &&
                u.outlineReach.x == v.outlineReach.x)
                << "vertex " << i;
        }
        EXPECT_EQ(a.indices(), b.indices());
        ASSERT_EQ(a.segments().size(), b.segments().size());
        for (size_t i = 0; i < a.segments().size(); ++i) {
            EXPECT_EQ(a.segments()[i].texture, b.segments()[i].texture);
            EXPECT_EQ(a.segments()[i].outline, b.segments()[i].outline);
            EXPECT_EQ(a.segments()[i].indexCount, b.segments()[i].indexCount);
        }
    }
}

// Titles and numbers use the display face, an OpenType file with PostScript outlines: every digit
// and capital must come out as a real glyph with ink, not the missing-glyph box.
TEST_F(UiTest, TheDisplayFontDrawsDigitsAndCapitals) {
    std::string error;
    auto font = Resources::Load<Font>("Fonts/LeagueSpartan-Bold", &error);
    ASSERT_TRUE(font) << error;
    EXPECT_GT(font->Ascent(48), 20.0f);
    for (char ch : std::string("0123456789ABCXYZ$")) {
        SCOPED_TRACE(std::string(1, ch));
        int index = font->GlyphIndex(static_cast<uint32_t>(ch));
        ASSERT_NE(index, 0);
        const Font::Glyph& g = font->GetGlyph(index, 48);
        // A negative page would mean that the glyph has no picture on any atlas page.
        ASSERT_GE(g.page, 0);
        EXPECT_GT(g.height, 20) << "a full-height glyph at 48 pixels";
        // Counts the glyph's pixels on its atlas page that are more than half covered. Between an
        // eighth of the box and all of it rules out both an empty glyph and a solid block.
        int ink = 0;
        const Texture* page = font->Page(g.page);
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) ink += page->GetPixel(x, y).a > 0.5f;
        EXPECT_GT(ink, g.width * g.height / 8);
        EXPECT_LT(ink, g.width * g.height) << "not a filled box";
    }
}

// Loads a whole interface from text and checks that fields, enum numbers, references between
// objects and font resources arrive in the widgets, then that a bad reference is reported.
TEST_F(UiTest, WidgetsLoadFromTemplates) {
    // Enums are written as their numbers: image type 1 is Filled and 2 is Sliced, alignment 4 is
    // MiddleCenter, movement type 2 is Clamped. Paths to other objects start at the template's
    // root, which is why Play names its own child as "Play/Label".
    const char* TEMPLATE = R"({
      "name": "Hud", "components": [{"type": "Canvas", "sortingOrder": 3, "matchWidthOrHeight": 1}],
      "children": [
        {"name": "Bar", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "offsetMin": [20, -60], "offsetMax": [-20, -20]},
          {"type": "Image", "color": "#FF8000", "imageType": 1, "fillMethod": 0, "fillAmount": 0.25, "raycastTarget": false}]},
        {"name": "Frame", "components": [
          {"type": "Image", "imageType": 2, "border": [24, 20, 24, 28], "pixelsPerUnitMultiplier": 2, "fillCenter": false}]},
        {"name": "Play", "components": [
          {"type": "Image"},
          {"type": "Button", "targetGraphic": "Play/Label", "interactable": false}],
         "children": [{"name": "Label", "components": [
          {"type": "Text", "text": "Jouer", "font": "Fonts/DejaVuSans-Bold", "fontSize": 40, "alignment": 4, "outlineWidth": 2}]}]},
        {"name": "Garage", "components": [{"type": "ScrollRect", "content": "Garage/Row", "movementType": 2},
                                         {"type": "RectMask"}, {"type": "CanvasGroup", "alpha": 0.5}],
         "children": [{"name": "Row", "components": [{"type": "RectTransform"}, {"type": "HorizontalLayoutGroup", "spacing": 12,
                                                       "padding": {"left": 8}, "fitContentWidth": true}]}]}
      ]})";
    std::string error;
    auto prefab = Prefab::FromText(TEMPLATE, "Hud.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    // The template has its own objects, so references have to be carried over to the copies: the
    // checks below compare them with what is found under `hud`, not under the template's root.
    GameObject* hud = Object::Instantiate(prefab->root());
    EXPECT_EQ(hud->GetComponent<Canvas>()->sortingOrder, 3);
    auto* bar = hud->transform()->Find("Bar")->gameObject()->GetComponent<Image>();
    EXPECT_EQ(bar->type, Image::Type::Filled);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.25f);
    EXPECT_FALSE(bar->raycastTarget);
    // The bar hangs from the top edge: x from 20 to 720 - 20, y from 1280 - 60 to 1280 - 20.
    ExpectRect(bar->rectTransform()->GetScreenRect(), Rect(20, 1220, 680, 40), "bar along the top");
    auto* frame = hud->transform()->Find("Frame")->gameObject()->GetComponent<Image>();
    EXPECT_EQ(frame->type, Image::Type::Sliced);
    EXPECT_EQ(frame->border, Vector4(24, 20, 24, 28));
    EXPECT_FLOAT_EQ(frame->pixelsPerUnitMultiplier, 2.0f);
    EXPECT_FALSE(frame->fillCenter);
    auto* button = hud->transform()->Find("Play")->gameObject()->GetComponent<Button>();
    auto* label = hud->transform()->Find("Play/Label")->gameObject()->GetComponent<Text>();
    EXPECT_EQ(button->targetGraphic.get(), label);
    EXPECT_FALSE(button->interactable);
    ASSERT_TRUE(label->font);
    EXPECT_EQ(label->font->resourcePath, "Fonts/DejaVuSans-Bold");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    auto* scroll = hud->transform()->Find("Garage")->gameObject()->GetComponent<ScrollRect>();
    EXPECT_EQ(scroll->content.get(), hud->transform()->Find("Garage/Row")->gameObject()->GetComponent<RectTransform>());
    EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
    EXPECT_FLOAT_EQ(
        hud->transform()->Find("Garage/Row")->gameObject()->GetComponent<HorizontalLayoutGroup>()->padding.left, 8.0f);

    auto broken =
        Prefab::FromText(R"({"name": "A", "components": [{"type": "Text", "font": "Fonts/Nope"}]})", "A.prefab.json", error);
    // A font that cannot be loaded fails the whole template, and the message has to name both the
    // field and the path so that its writer can find the mistake.
    EXPECT_FALSE(broken);
    EXPECT_NE(error.find("field \"font\""), std::string::npos) << error;
    EXPECT_NE(error.find("Fonts/Nope"), std::string::npos) << error;
}

// ---- Drawing on real GL ----

class UiGlTest : public UiTest {
protected:
    static constexpr int WIDTH = 360;
    static constexpr int HEIGHT = 640;  // half the reference: scale 0.5
    void SetUp() override {
        UiTest::SetUp();
        // Every test has its own context: nothing uploaded to an earlier one may be reused.
        Resources::ClearCache();
        // The shared white texture is obtained from Texture and not through Resources, so it is
        // released separately from the cache.
        Texture::White()->ReleaseGL();
        ASSERT_TRUE(context.Create(WIDTH, HEIGHT, true)) << context.error();
        std::string error;
        ASSERT_TRUE(renderer.Init(error)) << error;
    }
    void TearDown() override {
        context.Destroy();
        UiTest::TearDown();
    }
    // Clears to black, draws the interface and reads the frame back.
    void Draw() { Draw(renderer); }
    // Takes the renderer as an argument so that the same scene can be drawn by one with history
    // and by a new one. The assertions only leave this method, so after a failure the test goes on
    // with the previous `pixels`.
    void Draw(CanvasRenderer& with) {
        int w = 0, h = 0;
        // The size is asked of the context instead of taken from WIDTH and HEIGHT, so that
        // viewport, layout and read-back agree with the real surface.
        context.GetDrawableSize(w, h);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        with.Render(scene, w, h);
        glFinish();
        // Errors are checked once after drawing and again after reading back, so a failure shows
        // which of the two caused it.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        ASSERT_TRUE(context.ReadPixels(pixels, width, height));
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Four bytes per pixel, rows counted from the bottom as in the layout, so layout coordinates
    // can be used directly. There is no range check: x and y must lie within the frame last read.
    const uint8_t* At(int x, int y) const {
        return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
    // Pixels inside / outside `r` with any channel above `threshold`.
    void CountLit(const Rect& r, int& inside, int& outside, int threshold = 40) const {
        inside = outside = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = At(x, y);
                bool lit = p[0] > threshold || p[1] > threshold || p[2] > threshold;
                if (!lit) continue;
                // Tests the pixel's centre, so a rectangle with whole-number edges holds exactly
                // width x height pixels, and none is counted on two sides of an edge.
                if (r.Contains(Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)))
                    ++inside;
                else
                    ++outside;
            }
    }

    RenderContext context;
    CanvasRenderer renderer;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(UiGlTest, ImageDrawsItsColourInItsRectOnly) {
    Canvas* canvas = MakeCanvas();
    // Reference (100, 200)-(300, 400): screen (50, 100)-(150, 200) at half scale.
    GameObject* o = Element("Red", canvas->transform(), {0, 0}, {0, 0}, {100, 200}, {300, 400});
    o->AddComponent<Image>()->color = Color(1, 0, 0, 1);
    GameObject* half = Element("Half", canvas->transform(), {0, 0}, {0, 0}, {400, 200}, {600, 400});
    auto* fill = half->AddComponent<Image>();
    fill->color = Color(0, 1, 0, 1);
    fill->type = Image::Type::Filled;
    // Origin and direction are left at their defaults, which the checks below show to be bottom
    // and clockwise. The box covers x 200 to 300 on screen, so the lit half is 200 to 250.
    fill->fillMethod = Image::FillMethod::Radial360;
    fill->fillAmount = 0.5f;
    Draw();
    const uint8_t* inside = At(100, 150);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    int in = 0, out = 0;
    CountLit(Rect(50, 100, 100, 100), in, out);
    // The edges fall on whole pixels even at half scale, so the count can be exact.
    EXPECT_EQ(in, 100 * 100);
    // Only the green pie is lit outside the red square: half of its 100 x 100.
    EXPECT_NEAR(out, 50 * 100, 150);
    EXPECT_GT(At(225, 150)[1], 200) << "clockwise from the bottom: the left half";
    EXPECT_LT(At(275, 150)[1], 40);
    EXPECT_EQ(At(10, 10)[0], 0);
}

// The batcher keeps what it uploaded while the interface stays the same; each change must still
// reach the screen, and drawing the same thing again must give the same picture.
TEST_F(UiGlTest, AFrameAfterAChangeLooksLikeTheChangeDrawnFresh) {
    Canvas* canvas = MakeCanvas();
    GameObject* o = Element("Box", canvas->transform(), {0, 0}, {0, 0}, {100, 200}, {300, 400});
    auto* image = o->AddComponent<Image>();
    image->color = Color(1, 0, 0, 1);
    auto* text = Element("Label", canvas->transform(), {0, 0}, {0, 0}, {100, 600}, {620, 800})->AddComponent<Text>();
    text->text = "Coins 10";
    text->fontSize = 80.0f;
    // The changes add up and run in this order. "nothing" comes first, to draw again from what the
    // first Draw uploaded, and "one more" brings back the box that "one fewer" took away.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"recoloured", [&] { image->color = Color(0, 0, 1, 1); }},
        {"moved", [&] { o->transform()->SetLocalPosition(Vector3(30, 0, 0)); }},
        {"new text", [&] { text->text = "Coins 11"; }},
        {"one fewer", [&] { o->SetActive(false); }},
        {"one more", [&] { o->SetActive(true); }},
    };
    Draw();
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        Draw();
        // Copied because the next Draw overwrites `pixels`.
        const std::vector<uint8_t> kept = pixels;
        // A new renderer has uploaded nothing yet, so its picture comes entirely from the scene as
        // it stands now. The long-lived one has to match it byte for byte.
        CanvasRenderer fresh;
        std::string error;
        ASSERT_TRUE(fresh.Init(error)) << error;
        Draw(fresh);
        EXPECT_TRUE(kept == pixels);
    }
}

TEST_F(UiGlTest, TextDrawsVisiblePixelsInsideItsRect) {
    Canvas* canvas = MakeCanvas();
    GameObject* o = Element("Label", canvas->transform(), {0, 0}, {0, 0}, {100, 600}, {620, 800});
    auto* text = o->AddComponent<Text>();
    text->text = "Niveau 3 — Ωмé";
    text->fontSize = 80.0f;
    text->alignment = TextAnchor::MiddleCenter;
    Draw();
    int in = 0, out = 0;
    // Reference (100, 600) to (620, 800) at half scale. The string mixes Latin, Greek and Cyrillic
    // letters with a dash, and not one pixel may spill out of the rectangle.
    CountLit(Rect(50, 300, 260, 100), in, out);
    EXPECT_GT(in, 500);
    EXPECT_EQ(out, 0);
}

// The outline drawn in one pass gives the picture of the glyphs' coverage moved eight ways: the same
// text drawn as eight shifted copies in the outline's colour under the fill, neighbours overlapping.
TEST_F(UiGlTest, AnOutlineLooksLikeEightShiftedCopiesUnderTheText) {
    // The ring is translucent on purpose: where two copies overlap, the coverage rises from 0.8 to
    // 1 - 0.2 x 0.2 = 0.96. The single pass has to reproduce this build-up, which an opaque colour
    // would hide.
    const Color fillColor(1.0f, 0.8f, 0.1f, 1.0f), ringColor(0.1f, 0.2f, 0.9f, 0.8f);
    // Within this test the name hides the fixture's `width`, the width of the frame.
    const float width = 5.0f;  // reference pixels: 2.5 screen pixels at this scale
    Canvas* canvas = MakeCanvas();
    // The shift is added to both corners, so the label moves without changing size and its text is
    // laid out the same way each time.
    auto label = [&](const std::string& name, const Vector2& shift, const Color& color, float outline) {
        GameObject* o = Element(name, canvas->transform(), {0, 0}, {0, 0}, Vector2(60, 500) + shift, Vector2(660, 760) + shift);
        auto* text = o->AddComponent<Text>();
        text->text = "WRECK 42 vaw";
        text->font = Resources::Load<Font>("Fonts/LeagueSpartan-Bold");
        text->fontSize = 110.0f;
        text->alignment = TextAnchor::MiddleCenter;
        text->color = color;
        text->outlineColor = ringColor;
        text->outlineWidth = outline;
        return o;
    };
    GameObject* outlined = label("Outlined", Vector2::zero(), fillColor, width);
    Draw();
    const std::vector<uint8_t> onePass = pixels;
    // Hidden so that the second picture holds only the copies and the fill.
    outlined->SetActive(false);
    // The diagonals use 0.7071 for each axis, so all eight copies move by the same distance.
    const Vector2 DIRECTIONS[8] = {
        {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-0.7071f, -0.7071f}, {0.7071f, -0.7071f}, {-0.7071f, 0.7071f}, {0.7071f, 0.7071f}};
    for (const Vector2& d : DIRECTIONS) label("Copy", d * width, ringColor, 0.0f);
    // Created last, so it is drawn over all the copies, as the fill lies over the outline in the
    // single pass.
    label("Fill", Vector2::zero(), fillColor, 0.0f);
    Draw();
    ASSERT_EQ(onePass.size(), pixels.size());
    int ring = 0, largest = 0, apart = 0, partial = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const uint8_t* p = &pixels[i];
        if (p[2] > 100 && p[0] < 100) ++ring;  // the outline's blue, where no fill lies over it
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(onePass[i + c]) - int(p[c])));
        largest = std::max(largest, worst);
        apart += worst;
        // The background is black and both colours contain blue, so this counts the pixels touched
        // by the ring or the fill. The sum of differences is held against it, which keeps the
        // untouched background from flattering the average.
        partial += p[2] > 0;
    }
    EXPECT_GT(ring, 2000) << "the copies drew a ring";
    // Eight blends each rounded to bytes against one: a few levels apart at most, one on average.
    EXPECT_LE(largest, 3);
    EXPECT_LE(apart, partial) << apart << " levels apart over " << partial << " pixels";
}

// The window is (50, 50) to (150, 150) on screen. Its child is 500 units wide and sticks out on
// both sides, so only clipping brings the lit area down to 100 x 100. Unclipped it would also
// reach under the faded square.
TEST_F(UiGlTest, GroupsFadeAndMasksClip) {
    Canvas* canvas = MakeCanvas();
    GameObject* window = Element("Window", canvas->transform(), {0, 0}, {0, 0}, {100, 100}, {300, 300});
    window->AddComponent<RectMask>();
    GameObject* wide = Element("Wide", window->transform(), {0, 0}, {0, 0}, {-100, 0}, {400, 200});
    wide->AddComponent<Image>()->color = Color(1, 1, 1, 1);
    GameObject* faded = Element("Faded", canvas->transform(), {0, 0}, {0, 0}, {400, 100}, {600, 300});
    faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
    faded->AddComponent<Image>()->color = Color(1, 1, 1, 1);
    Draw();
    int in = 0, out = 0;
    CountLit(Rect(50, 50, 100, 100), in, out);
    EXPECT_EQ(in, 100 * 100);
    EXPECT_EQ(out, 100 * 100) << "only the faded square besides";
    // White at alpha 0.5 over black gives about 128, which is above CountLit's threshold; that is
    // why the faded square is counted in full as lit.
    EXPECT_NEAR(At(250, 100)[0], 128, 2);
}

TEST_F(UiGlTest, AnOpaqueFullScreenBackdropHidesWhatLiesUnderIt) {
    // Under every backdrop a red square, over it a small green one; whatever the backdrop, the
    // picture is what it was when everything was drawn: only whether the screen counts as covered
    // (and the red square is skipped) changes.
    struct Case {
        const char* name;
        Vector2 anchorMax;  // of a backdrop anchored at the bottom-left corner
        float alpha;
        float groupAlpha;
        // Even an all-white sprite keeps the backdrop from counting as cover: an image with a
        // texture is treated as possibly see-through.
        bool sprite;
        // What the renderer should report after drawing. It is true only for a plain, fully opaque
        // image that reaches every edge; one that stops at 0.9 of the height leaves the top 64
        // rows open.
        bool covers;
    };
    const Case cases[] = {
        {"opaque over the whole screen", {1, 1}, 1.0f, 1.0f, false, true},
        {"larger than the screen", {1.5f, 1.2f}, 1.0f, 1.0f, false, true},
        {"translucent", {1, 1}, 0.9f, 1.0f, false, false},
        {"faded by a group", {1, 1}, 1.0f, 0.5f, false, false},
        {"textured", {1, 1}, 1.0f, 1.0f, true, false},
        {"short of the top", {1, 0.9f}, 1.0f, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas* canvas = MakeCanvas(c.name);
        Element("Under", canvas->transform(), {0, 0}, {0, 0}, {100, 100}, {300, 300})->AddComponent<Image>()->color =
            Color(1, 0, 0, 1);
        GameObject* backdrop = Element("Backdrop", canvas->transform(), {0, 0}, c.anchorMax, {0, 0}, {0, 0});
        if (c.groupAlpha < 1.0f) backdrop->AddComponent<CanvasGroup>()->alpha = c.groupAlpha;
        auto* image = backdrop->AddComponent<Image>();
        image->color = Color(0, 0, 1, c.alpha);
        if (c.sprite) image->sprite = std::make_shared<Texture>(2, 2, Color::white());
        // A child of the backdrop, so it is drawn after it and also takes on the group's alpha. At
        // 0.5 its green is still about 128, hence the limit of 100 below.
        Element("Over", backdrop->transform(), {0, 0}, {0, 0}, {400, 400}, {500, 500})->AddComponent<Image>()->color =
            Color(0, 1, 0, 1);
        Draw();
        EXPECT_EQ(renderer.coversScreen(), c.covers);
        const uint8_t* under = At(100, 100);
        // Ordinary blending: at alpha 0.9 a tenth of the red remains, about 25, and under a group
        // at 0.5 half of it. Under an opaque backdrop it is 0 whether the square was drawn or
        // skipped.
        EXPECT_NEAR(under[0], 255.0f * (1.0f - c.alpha * c.groupAlpha), 2.0f) << "the red square shows through as much as before";
        EXPECT_NEAR(under[2], 255.0f * c.alpha * c.groupAlpha, 2.0f);
        EXPECT_GT(At(225, 225)[1], 100) << "what lies on the backdrop is drawn";
        // The next case makes another canvas in the same scene, so this one is switched off to
        // keep it out of that picture.
        canvas->gameObject()->SetActive(false);
    }
}

}  // namespace platform
