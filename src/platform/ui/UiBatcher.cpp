/*
 * Turns interface meshes into screen-space vertices, indices and batches on the CPU, then draws
 * them with two GL programs sharing one vertex array. Init must succeed before anything is drawn;
 * after that each frame runs Begin, a number of Add calls, then End. Add appends geometry and
 * either extends the last batch or opens a new one, so painting order is kept. It also records
 * where the last screen-covering rectangle starts in the index list, and End begins drawing from
 * that index. Upload compares the gathered data with a copy of what the buffers hold and sends
 * only what differs.
 */
#include "platform/ui/UiBatcher.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/debug/Log.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Texture.h"
#include "platform/ui/UiMesh.h"

namespace platform {

namespace {
// Clamps before scaling, so colours outside 0..1 cannot wrap around in the byte. Rounds to
// nearest: 0.5 gives 127.5, which becomes 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// Builds both programs and the vertex layout once; a later call returns true at once when the
// plain program exists. The two programs share a vertex shader file and differ in their fragment
// file and OUTLINE value.
bool UiBatcher::Init(std::string& error) {
    if (_shader.id()) return true;
    if (!_shader.BuildFiles("interface", "interface.vert.glsl", "interface.frag.glsl", {{"OUTLINE", 0}}, error)) return false;
    if (!_outlineShader.BuildFiles("glyph outline", "interface.vert.glsl", "glyph_outline.frag.glsl", {{"OUTLINE", 1}}, error))
        return false;
    _screenSizeLocation = _shader.Uniform("uScreenSize");
    _outlineScreenSizeLocation = _outlineShader.Uniform("uScreenSize");
    // glUniform1i writes to the program in use, so each one is made current first. Unit 0 is the
    // unit End binds textures to.
    for (ShaderProgram* program : {&_shader, &_outlineShader}) {
        program->Use();
        glUniform1i(program->Uniform("uTexture"), 0);
    }
    glUseProgram(0);

    GLuint vao = 0, buffers[2] = {0, 0};
    glGenVertexArrays(1, &vao);
    glGenBuffers(2, buffers);
    _vao = vao;
    _vbo = buffers[0];
    _ibo = buffers[1];
    // From here the vertex array records the index buffer binding and, with each attribute
    // pointer, the vertex buffer bound at that moment. Both buffers must therefore be bound before
    // the pointers are set.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, cell)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, reach)));
    glBindVertexArray(0);
    GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
        error = "interface batcher setup: GL error " + std::to_string(glError);
        Debug::LogError("CanvasRenderer: " + error);
        return false;
    }
    return true;
}

// Clearing the uploaded copies here would be wrong: they mirror the GL buffers, which outlive the
// frame, and Upload compares against them.
void UiBatcher::Begin(int width, int height) {
    _width = width;
    _height = height;
    _vertices.clear();
    _indices.clear();
    _batches.clear();
    _covered = false;
    _coverIndex = 0;
}

// Expects the mesh's vertices to be in _vertices already, from firstVertex on, in screen pixels.
// It answers false for any shape it does not recognise, which only costs the saving; a wrong true
// would leave out things that should be seen.
bool UiBatcher::CoversScreen(const UiMesh& mesh, size_t firstVertex, const Rect* clip) const {
    // One quad, untextured and opaque at every corner, whose corners are those of an axis-aligned
    // rectangle containing the screen, split along a diagonal into two triangles.
    if (clip || mesh.vertices().size() != 4 || mesh.segments().size() != 1 || mesh.segments()[0].texture) return false;
    const UiMesh::Segment& segment = mesh.segments()[0];
    if (segment.indexCount != 6) return false;
    const GpuVertex* v = &_vertices[firstVertex];
    float xMin = v[0].x, xMax = v[0].x, yMin = v[0].y, yMax = v[0].y;
    for (int i = 0; i < 4; ++i) {
        // Tests the rounded byte that is drawn, not the float: an alpha of 0.999 becomes 255 and
        // counts as opaque.
        if (v[i].a != 255) return false;
        xMin = std::min(xMin, v[i].x), xMax = std::max(xMax, v[i].x);
        yMin = std::min(yMin, v[i].y), yMax = std::max(yMax, v[i].y);
    }
    if (xMin > 0.0f || yMin > 0.0f || xMax < static_cast<float>(_width) || yMax < static_cast<float>(_height)) return false;
    // Bits 1, 2, 4 and 8 stand for bottom left, bottom right, top left and top right. A sum of 15
    // means each corner is taken once; two vertices on the same corner leave a bit unset.
    int corners = 0;  // one bit per corner of the rectangle
    for (int i = 0; i < 4; ++i) {
        bool left = v[i].x == xMin, right = v[i].x == xMax, bottom = v[i].y == yMin, top = v[i].y == yMax;
        if (!(left || right) || !(bottom || top)) return false;
        corners |= 1 << ((right ? 1 : 0) + (top ? 2 : 0));
    }
    if (corners != 15) return false;
    // The triangles (0 1 2) and (3 4 5) of the segment share exactly two corners, opposite ones.
    const uint32_t* index = &mesh.indices()[segment.firstIndex];
    int shared[2] = {-1, -1}, count = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = 3; b < 6; ++b)
            if (index[a] == index[b] && index[a] < 4) {
                if (count < 2) shared[count] = static_cast<int>(index[a]);
                ++count;
            }
    // Two triangles that share an edge of the rectangle rather than a diagonal would overlap and
    // leave part of the screen bare, so the shared corners must differ in both x and y, as the
    // last line checks.
    if (count != 2 || shared[0] == shared[1]) return false;
    // A triangle that repeats an index has no area and covers nothing.
    if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]) return false;
    if (index[3] == index[4] || index[4] == index[5] || index[3] == index[5]) return false;
    const GpuVertex& p = v[shared[0]];
    const GpuVertex& q = v[shared[1]];
    return p.x != q.x && p.y != q.y;
}

void UiBatcher::Add(const UiMesh& mesh, const Affine2& toScreen, const Rect* clip) {
    if (mesh.empty()) return;
    // Mesh indices count from the mesh's own first vertex; adding base moves them to its place in
    // the shared list.
    auto base = static_cast<uint32_t>(_vertices.size());
    for (const UiVertex& v : mesh.vertices()) {
        Vector2 p = toScreen.Apply(v.position);
        _vertices.push_back(GpuVertex{p.x, p.y, v.uv.x, v.uv.y, Byte(v.color.r), Byte(v.color.g), Byte(v.color.b),
            Byte(v.color.a), {v.glyphCell.x, v.glyphCell.y, v.glyphCell.z, v.glyphCell.w}, {v.outlineReach.x, v.outlineReach.y}});
    }
    // The scissor box is rounded outwards so partly covered pixels stay: a clip from x 10.4 to
    // 20.2 gives x 10 and width 21 - 10 = 11. Sizes stop at 0 because glScissor rejects negative
    // ones, and End skips batches with an empty box.
    int scissor[4] = {0, 0, 0, 0};
    if (clip) {
        scissor[0] = static_cast<int>(std::floor(clip->xMin()));
        scissor[1] = static_cast<int>(std::floor(clip->yMin()));
        scissor[2] = std::max(0, static_cast<int>(std::ceil(clip->xMax())) - scissor[0]);
        scissor[3] = std::max(0, static_cast<int>(std::ceil(clip->yMax())) - scissor[1]);
    }
    for (const UiMesh::Segment& s : mesh.segments()) {
        // Only the last batch may be extended. Joining an earlier one with the same texture would
        // draw this segment beneath what was added in between.
        bool same = !_batches.empty() && _batches.back().texture == s.texture && _batches.back().outline == s.outline &&
            _batches.back().clipped == (clip != nullptr) && (!clip || std::equal(scissor, scissor + 4, _batches.back().scissor));
        if (!same) {
            Batch b{s.texture, s.outline, clip != nullptr, {scissor[0], scissor[1], scissor[2], scissor[3]}, _indices.size(), 0};
            _batches.push_back(b);
        }
        for (size_t i = 0; i < s.indexCount; ++i) _indices.push_back(base + mesh.indices()[s.firstIndex + i]);
        _batches.back().indexCount += s.indexCount;
    }
    // Comes after the indices are appended, so the quad's six are the last ones and their start is
    // the size minus six. A later covering quad moves the start further on.
    if (CoversScreen(mesh, base, clip)) {
        _covered = true;
        _coverIndex = _indices.size() - mesh.segments()[0].indexCount;
    }
}

namespace {
// Byte for byte: the vertices are plain numbers with no padding between them.
template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    // The empty case is tested first because data() may be null there, which memcmp does not
    // allow. Comparing bytes can call equal numbers different (0.0 and -0.0), which merely costs
    // an upload.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
}  // namespace

// Call with _vao bound: the index buffer binding belongs to the bound vertex array.
void UiBatcher::Upload() {
    static_assert(sizeof(GpuVertex) == 11 * sizeof(float), "a vertex compared as bytes has no padding");
    // Bound either way: the vertex array keeps the index buffer, the draws read the vertex one.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    if (!SameBytes(_vertices, _uploadedVertices)) {
        glBufferData(
            GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(GpuVertex)), _vertices.data(), GL_STREAM_DRAW);
        _uploadedVertices = _vertices;
    }
    if (!SameBytes(_indices, _uploadedIndices)) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(uint32_t)), _indices.data(),
            GL_STREAM_DRAW);
        _uploadedIndices = _indices;
    }
}

// Draws what was gathered since Begin. The call count is reset before the early return, so a frame
// with nothing to draw reports 0.
void UiBatcher::End() {
    _drawCalls = 0;
    if (!_shader.id() || _indices.empty() || _width <= 0 || _height <= 0) return;
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE), blend = glIsEnabled(GL_BLEND),
              scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint depthMask = GL_TRUE;
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    glViewport(0, 0, _width, _height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: alpha 0.5 over a target alpha of 1 gives
    // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Uniforms belong to a program, so the size is set in both. The plain program goes last and
    // stays in use, which is what `outlining` = false states.
    _outlineShader.Use();
    glUniform2f(_outlineScreenSizeLocation, static_cast<float>(_width), static_cast<float>(_height));
    _shader.Use();
    glUniform2f(_screenSizeLocation, static_cast<float>(_width), static_cast<float>(_height));
    bool outlining = false;
    glBindVertexArray(_vao);
    Upload();
    glActiveTexture(GL_TEXTURE0);
    // A copy, so trimming the range below leaves the stored batch as it was.
    for (Batch b : _batches) {
        // Whatever lies under the last covering rectangle is hidden: skip it.
        if (b.firstIndex + b.indexCount <= _coverIndex) continue;
        // The covering quad may have joined a batch begun earlier. With 18 indices from 0 and a
        // cover index of 12, the batch is cut to 6 indices from 12.
        if (b.firstIndex < _coverIndex) {
            b.indexCount -= _coverIndex - b.firstIndex;
            b.firstIndex = _coverIndex;
        }
        if (b.indexCount == 0) continue;
        if (b.clipped && (b.scissor[2] == 0 || b.scissor[3] == 0)) continue;
        if (b.outline != outlining) {
            (b.outline ? _outlineShader : _shader).Use();
            outlining = b.outline;
        }
        // Untextured batches sample the white texture, so they need no program of their own.
        Texture* texture = b.texture ? b.texture : Texture::White().get();
        glBindTexture(GL_TEXTURE_2D, texture->GetGLHandle());
        if (b.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.scissor[0], b.scissor[1], b.scissor[2], b.scissor[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // The last argument is a byte offset into the bound index buffer: index 12 lies at byte
        // 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(b.firstIndex * sizeof(uint32_t)));
        ++_drawCalls;
    }
    glBindVertexArray(0);
    glUseProgram(0);
    // Leave the state as the world renderer had it.
    if (depth) glEnable(GL_DEPTH_TEST);
    glDepthMask(static_cast<GLboolean>(depthMask));
    if (cull) glEnable(GL_CULL_FACE);
    if (!blend) glDisable(GL_BLEND);
    if (scissorOn)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

}  // namespace platform
