#pragma once
// Draws every active root Canvas of a scene over what is already in the bound framebuffer (call it
// after the 3D world, before the swap): canvases by sortingOrder, inside each the hierarchy in
// order (a parent under its children, later siblings on top). Layout groups lay out first.
// Prepare gathers the geometry before the world is drawn, so the caller learns whether an opaque
// backdrop covers the whole screen (then the world under it need not be drawn); Draw puts it on.
#include <string>
#include <vector>

#include "platform/ui/UiBatcher.h"
#include "platform/ui/UiMesh.h"

namespace platform {

class Canvas;
class Scene;

class CanvasRenderer {
public:
    // Needs a current GL 3.3 core context; false with the reason (also logged) otherwise.
    bool Init(std::string& error);
    bool ready() const { return _batcher.ready(); }
    // Lays the canvases out at width x height pixels and draws them: Prepare, then Draw.
    void Render(Scene& scene, int width, int height);
    // Lays the canvases out and gathers what they draw (no GL calls).
    void Prepare(Scene& scene, int width, int height);
    // What Prepare gathered covers the whole screen with opaque pixels.
    bool coversScreen() const { return _batcher.coversScreen(); }
    // Draws what Prepare gathered over the bound framebuffer.
    void Draw();
    int drawCalls() const { return _batcher.drawCalls(); }

    // Runs every active layout group of the scene's canvases (parents first). Render does it too.
    static void LayoutScene(Scene& scene, int width, int height);
    // The same for canvases already found, in drawing order.
    static void LayoutCanvases(const std::vector<Canvas*>& canvases, int width, int height);

private:
    UiBatcher _batcher;
    UiMesh _mesh;
};

}  // namespace platform
