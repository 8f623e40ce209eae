/*
 * Turns a scene's canvases into batched geometry in two steps. Prepare sorts the canvases, sizes
 * them and runs their layout groups, then walks each hierarchy again and hands the meshes of
 * visible graphics to the batcher; Draw submits what was gathered. The batcher carries the state
 * between the two, so Draw has to follow the Prepare whose result it should show.
 */
#include "platform/ui/CanvasRenderer.h"

#include <vector>

#include "platform/debug/FrameProfiler.h"
#include "platform/render/GpuStage.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/UiLayout.h"

namespace platform {

bool CanvasRenderer::Init(std::string& error) { return _batcher.Init(error); }

void CanvasRenderer::LayoutScene(Scene& scene, int width, int height) {
    LayoutCanvases(UiLayout::SortedCanvases(scene), width, height);
}

void CanvasRenderer::LayoutCanvases(const std::vector<Canvas*>& canvases, int width, int height) {
    for (Canvas* canvas : canvases) {
        canvas->SetPixelSize(width, height);
        // Groups are collected during the walk and rebuilt after it, because Rebuild can add
        // components and move rectangles that the traversal is reading.
        std::vector<LayoutGroup*> groups;
        UiLayout::Traverse(*canvas, [&](GameObject& object, const UiNode&) {
            for (LayoutGroup* g : object.GetComponents<LayoutGroup>()) groups.push_back(g);
        });
        for (LayoutGroup* g : groups) g->Rebuild();
    }
}

void CanvasRenderer::Render(Scene& scene, int width, int height) {
    Prepare(scene, width, height);
    Draw();
}

void CanvasRenderer::Prepare(Scene& scene, int width, int height) {
    if (!_batcher.ready() || width <= 0 || height <= 0) {
        // Starts a zero-sized batch rather than keeping the geometry of the previous frame.
        _batcher.Begin(0, 0);
        return;
    }
    ProfileScope stage(FrameStage::Interface);
    // Laying out creates and enables no canvas, so one search serves both steps.
    std::vector<Canvas*> canvases = UiLayout::SortedCanvases(scene);
    LayoutCanvases(canvases, width, height);
    _batcher.Begin(width, height);
    for (Canvas* canvas : canvases) {
        UiLayout::Traverse(*canvas, [&](GameObject& object, const UiNode& node) {
            if (node.alpha <= 0.0f) return;
            for (Graphic* g : object.GetComponents<Graphic>()) {
                if (!g->isActiveAndEnabled()) continue;
                // One mesh serves all graphics in turn. PopulateMesh appends, so without this each
                // graphic would carry the previous one's triangles along.
                _mesh.Clear();
                g->PopulateMesh(_mesh, node.rect, UiDrawContext{node.scale, node.alpha});
                _batcher.Add(_mesh, node.toScreen, node.clipped ? &node.clip : nullptr);
            }
        });
    }
}

void CanvasRenderer::Draw() {
    if (!_batcher.ready()) return;
    GpuStage stage(FrameStage::Interface);
    _batcher.End();
}

}  // namespace platform
