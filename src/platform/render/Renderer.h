#pragma once
// The forward renderer: draws every enabled camera of a scene (render-texture cameras first, then the
// screen cameras in depth order) with lit materials, one shadowed directional light, up to eight
// point / spot lights per object, a hemisphere ambient, transparent and additive passes, particles
// and the highlight outline of objects on the HighLight layer. Needs a current GL 3.3 core context.
//
// Each frame: renderer.Render(scene, width, height), then the interface, then the buffer swap.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/math/Color.h"

namespace platform {

class Scene;

class Renderer {
public:
    static constexpr int MAX_LIGHTS_PER_OBJECT = 8;
    static constexpr int MAX_DIRECTIONAL_LIGHTS = 4;
    static constexpr int SHADOW_MAP_SIZE = 1024;
    static constexpr float MAX_OUTLINE_WIDTH = 16.0f;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the shaders and the shadow map; false with the reason (also logged).
    bool Init(std::string& error);
    bool isReady() const;
    // Frees the GPU objects while the context is still current (else they go with the context).
    void Shutdown();

    // Gets ready before the player sees a frame what the first frames would otherwise stop for: the
    // particle program (readied by the driver with draws that cover no pixel, plain and with a
    // filtered picture bound), every picture loaded so far uploaded, then the scene drawn once so
    // that its meshes are uploaded and its variants readied. Leaves that picture in the
    // framebuffer; the first real frame draws over it.
    void WarmUp(Scene& scene, int width, int height);

    // Draws the scene's cameras; the screen ones into the default framebuffer of width x height.
    // Whenever the scene's light set differs from the last frame's (a level's scenery arrived, a
    // lamp went out), it first readies, with draws that cover no pixel, the lit variants every
    // object there can ask for under the new lights, so that no later frame stops for one when an
    // object or the camera moves: each object's own way of drawing (vertex layout, blending, its
    // texture's sampling), with and without the shadow and the fog, with the lights that reach it
    // now and with none; and the shadow map's program for each caster's layout.
    // Does not swap buffers. Leaves depth test, blending and culling off for the interface after it.
    // `screenHidden`: what goes on top (an opaque interface backdrop) covers the whole screen, so the
    // screen cameras are skipped; the meshes stay uploaded and texture cameras still draw.
    void Render(Scene& scene, int width, int height, bool screenHidden = false);

    Color outlineColor = Color(1.0f, 0.78f, 0.1f, 1.0f);
    float outlineWidth = 3.0f;  // pixels
    // Objects on this layer are drawn with the outline; the application names it (none by default).
    int highlightLayer = -1;
    // Opaque copies of one mesh and material go to the GPU several to a draw (on by default); off,
    // each is a draw of its own, with the same picture.
    void SetInstancing(bool on);

    struct Stats {
        int cameras = 0;
        int drawCalls = 0;
        int shadowDrawCalls = 0;
        int triangles = 0;
        int particles = 0;
        int meshUploads = 0;
        int shaderVariants = 0;  // lit variants built so far
        int variantsReadied = 0;  // ways of drawing readied by hidden draws in this Render
        int instancedCopies = 0;  // objects drawn as copies of one another, several to a draw
    };
    // What the last Render drew.
    const Stats& stats() const { return _stats; }

private:
    struct State;
    std::unique_ptr<State> _state;
    Stats _stats;
};

}  // namespace platform
