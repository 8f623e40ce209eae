#pragma once
// The interface's 2D drawing on GL 3.3 core: textured, coloured triangles in screen pixels, alpha
// blended, no depth; glyph outline quads with a program of their own (see UiMesh). Geometry is gathered between Begin and End and drawn in as few calls as the
// changes of texture and clipping allow, in the order it was added.
//
// A plain opaque rectangle over the whole screen (a full-screen backdrop, untextured, unclipped,
// alpha 1) hides everything drawn before it: End starts drawing there, and coversScreen() tells the
// caller that the 3D world under the interface need not be drawn either. The pixels are the same,
// since such a rectangle writes its own colour and alpha 1 whatever lay beneath.
#include "platform/render/ShaderProgram.h"
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Affine2.h"
#include "platform/ui/Rect.h"

namespace platform {

class Texture;
class UiMesh;

class UiBatcher {
public:
    UiBatcher() = default;
    UiBatcher(const UiBatcher&) = delete;
    UiBatcher& operator=(const UiBatcher&) = delete;

    // Needs a current GL context. The reason goes to `error` (and the log) on failure.
    bool Init(std::string& error);
    bool ready() const { return _shader.id() != 0; }

    void Begin(int width, int height);
    // The mesh's local points go through `toScreen`; `clip` (screen pixels) when not null.
    void Add(const UiMesh& mesh, const Affine2& toScreen, const Rect* clip);
    void End();
    int drawCalls() const { return _drawCalls; }
    // Since Begin, an opaque rectangle covering the whole screen was added.
    bool coversScreen() const { return _covered; }

private:
    struct GpuVertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
        float cell[4];  // an outline quad's glyph cell in the texture
        float reach[2];  // and its reach there (0: a plain quad)
    };
    bool CoversScreen(const UiMesh& mesh, size_t firstVertex, const Rect* clip) const;
    // Puts the gathered vertices and indices in the buffers, unless the buffers hold them already.
    void Upload();

    struct Batch {
        Texture* texture;
        bool outline;
        bool clipped;
        int scissor[4];
        size_t firstIndex;
        size_t indexCount;
    };

    ShaderProgram _shader;
    ShaderProgram _outlineShader;  // glyph outline quads
    int _outlineScreenSizeLocation = -1;
    uint32_t _vao = 0;
    uint32_t _vbo = 0;
    uint32_t _ibo = 0;
    int _screenSizeLocation = -1;
    int _width = 0;
    int _height = 0;
    int _drawCalls = 0;
    bool _covered = false;
    size_t _coverIndex = 0;  // the first index of the last covering rectangle (drawing starts there)
    std::vector<GpuVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<Batch> _batches;
    // What the buffers hold: a frame whose interface did not change uploads nothing.
    std::vector<GpuVertex> _uploadedVertices;
    std::vector<uint32_t> _uploadedIndices;
};

}  // namespace platform
