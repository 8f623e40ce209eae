// The interface's drawing of outlined text offscreen at 720 x 1280: a screen of outlined titles and
// labels (the sizes and outline widths of the game's screens), drawn with the one-pass outline, and
// side by side in the same run the same picture made as the outline used to be, eight shifted
// copies of each text in the outline's colour under its fill. Counters: each one's milliseconds per
// interface frame (the GPU's work finished) and their ratio.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/render/RenderContext.h"
#include "platform/render/Screen.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

using namespace platform;

constexpr int WIDTH = 720, HEIGHT = 1280;
constexpr int FRAMES = 30;

struct Label {
    const char* text;
    float size;
    float outline;
};
// Titles, prices and button labels as the home, victory and garage screens have them.
const Label LABELS[] = {{"WRECKYARD", 120, 6}, {"WRECKED!", 110, 6}, {"1250", 80, 4}, {"PLAY", 90, 4}, {"SELL", 64, 3},
    {"Two buyers want the wreck", 40, 3}, {"LEVEL 12", 56, 3}, {"+ 340", 72, 5}, {"GARAGE", 64, 3}, {"NEW CAR!", 80, 5}};

void AddText(Transform* parent, const Label& label, float top, const Vector2& shift, const Color& color, float outline) {
    GameObject* o = GameObject::Create(label.text, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = Vector2(0, 0);
    rt->offsetMin = Vector2(20, top - label.size * 1.3f) + shift;
    rt->offsetMax = Vector2(700, top) + shift;
    auto* text = o->AddComponent<Text>();
    text->text = label.text;
    text->font = Resources::Load<Font>("Fonts/LeagueSpartan-Bold");
    text->fontSize = label.size;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = color;
    text->outlineColor = Color(0.25f, 0.12f, 0.05f, 1.0f);
    text->outlineWidth = outline;
}

// The labels down the screen; `copies`: as eight shifted copies under each fill.
void BuildScreen(bool copies) {
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>();
    const Color fill(1.0f, 0.8f, 0.15f, 1.0f), ring(0.25f, 0.12f, 0.05f, 1.0f);
    const Vector2 DIRECTIONS[8] = {
        {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-0.7071f, -0.7071f}, {0.7071f, -0.7071f}, {-0.7071f, 0.7071f}, {0.7071f, 0.7071f}};
    float top = 1260.0f;
    for (const Label& label : LABELS) {
        if (copies)
            for (const Vector2& d : DIRECTIONS) AddText(root->transform(), label, top, d * label.outline, ring, 0.0f);
        AddText(root->transform(), label, top, Vector2::zero(), fill, copies ? 0.0f : label.outline);
        top -= label.size * 1.3f;
    }
}

// Milliseconds per interface frame of the screen, or a negative number with the reason in `error`.
double InterfaceFrame(bool copies, std::string& error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Resources::SetRoot(WY_TEST_RESOURCES);
    Screen::SetSize(WIDTH, HEIGHT);
    RenderContext context;
    if (!context.Create(WIDTH, HEIGHT, true, "interface bench")) return error = context.error(), -1.0;
    double perFrame = -1.0;
    {
        CanvasRenderer canvases;
        if (!canvases.Init(error)) return -1.0;
        Scene scene("interface bench");
        Scene::SetActiveScene(&scene);
        BuildScreen(copies);
        canvases.Render(scene, WIDTH, HEIGHT);  // the glyphs rasterised and uploaded
        glFinish();
        auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i) {
            glClear(GL_COLOR_BUFFER_BIT);
            canvases.Render(scene, WIDTH, HEIGHT);
            glFinish();
        }
        perFrame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() / FRAMES;
        Scene::SetActiveScene(nullptr);
    }
    Resources::ClearCache();
    context.Destroy();
    return perFrame;
}

void BM_OutlinedTextOnePassAgainstCopies(benchmark::State& state) {
    double onePass = 0, copies = 0;
    for (auto _ : state) {
        std::string error;
        onePass = InterfaceFrame(false, error);
        if (onePass >= 0) copies = InterfaceFrame(true, error);
        if (onePass < 0 || copies < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["one_pass_ms"] = onePass;
    state.counters["copies_ms"] = copies;
    state.counters["copies_over_one_pass"] = onePass > 0 ? copies / onePass : 0.0;
}

BENCHMARK(BM_OutlinedTextOnePassAgainstCopies)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
