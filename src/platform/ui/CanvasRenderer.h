#pragma once
// Draws every active root Canvas of a scene over what is already in the bound framebuffer (call it
// after the 3D world, before the swap): canvases by sortingOrder, inside each the hierarchy in
// order (a parent under its children, later siblings on top). Layout groups lay out first.
#include <string>

#include "platform/ui/UiBatcher.h"
#include "platform/ui/UiMesh.h"

namespace platform {

class Scene;

class CanvasRenderer {
public:
    // Needs a current GL 3.3 core context; false with the reason (also logged) otherwise.
    bool Init(std::string& error);
    bool ready() const { return _batcher.ready(); }
    // Lays the canvases out at width x height pixels and draws them.
    void Render(Scene& scene, int width, int height);
    int drawCalls() const { return _batcher.drawCalls(); }

    // Runs every active layout group of the scene's canvases (parents first). Render does it too.
    static void LayoutScene(Scene& scene, int width, int height);

private:
    UiBatcher _batcher;
    UiMesh _mesh;
};

}  // namespace platform
