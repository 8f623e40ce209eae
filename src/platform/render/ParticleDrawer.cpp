/*
 * Gathers live particles into one list of sprites, sorts it, uploads it to a single instance
 * buffer and draws it as instanced quads, one draw per run of equal textures. `Init` must succeed
 * first; until then `WarmUp` and `Draw` do nothing. A call to `Draw` handles one blend kind, and
 * leaves blending and the depth mask as it finds them, so the caller sets those beforehand. The
 * sprite and upload vectors live in the state and keep their capacity between calls.
 */
#include "platform/render/ParticleDrawer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/ParticleSystem.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Texture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace platform {
namespace {

// Position (3), size (1), colour (4) and rotation (1), packed without gaps: 36 bytes a particle.
// The attribute offsets and the sprite initialiser in `Draw` both depend on this order.
constexpr int FLOATS_PER_PARTICLE = 9;

}  // namespace

struct ParticleDrawer::State {
    ShaderProgram program;
    GLint viewProj = -1, right = -1, up = -1, tex = -1;
    GLuint vao = 0, quadVbo = 0, instanceVbo = 0;
    // In bytes, not particles.
    size_t instanceCapacity = 0;
    bool ready = false;

    // `depth` orders alpha-blended sprites, `texture` orders additive ones and marks where a draw
    // ends; only `data` is uploaded.
    struct Sprite {
        float depth;
        Texture* texture;
        float data[FLOATS_PER_PARTICLE];
    };
    std::vector<Sprite> sprites;
    std::vector<float> upload;
};

ParticleDrawer::ParticleDrawer() : _state(std::make_unique<State>()) {}

ParticleDrawer::~ParticleDrawer() = default;

bool ParticleDrawer::Init(std::string& error) {
    State& s = *_state;
    // A failed build returns before `ready` is set, which keeps the other methods from touching
    // buffers that were never created.
    if (!s.program.BuildFiles("particles", "particle.vert.glsl", "particle.frag.glsl", {}, error)) return false;
    s.viewProj = s.program.Uniform("uViewProj");
    s.right = s.program.Uniform("uRight");
    s.up = s.program.Uniform("uUp");
    s.tex = s.program.Uniform("uTex");
    // Two triangles forming a square of side 1 centred on the origin.
    const float quad[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.quadVbo);
    glGenBuffers(1, &s.instanceVbo);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
    const GLsizei stride = FLOATS_PER_PARTICLE * sizeof(float);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    // A divisor of 1 advances the attribute once per instance, so all six corners read the same
    // particle.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    glVertexAttribDivisor(3, 1);
    glBindVertexArray(0);

    s.ready = true;
    return true;
}

void ParticleDrawer::WarmUp(uint32_t texture) {
    State& s = *_state;
    if (!s.ready) return;
    // One particle of size 0: its corners meet in a point, so nothing is drawn.
    const float none[FLOATS_PER_PARTICLE] = {};
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
    // The buffer has no storage until the first upload; this makes room for one particle and
    // leaves a larger buffer as it is.
    if (s.instanceCapacity < sizeof none) {
        s.instanceCapacity = sizeof none;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof none, none);
    s.program.Use();
    glUniform1i(s.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Both blend functions are drawn with, since the readying is per blend state.
    for (bool additive : {false, true}) {
        glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, 1);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

int ParticleDrawer::Draw(Scene& scene, const ParticleView& view, bool additive) {
    return Draw(scene.FindObjectsOfType<ParticleSystem>(), view, additive);
}

int ParticleDrawer::Draw(const std::vector<ParticleSystem*>& systems, const ParticleView& view, bool additive) {
    State& s = *_state;
    if (!s.ready) return 0;
    s.sprites.clear();
    for (ParticleSystem* system : systems) {
        if (!system->isActiveAndEnabled()) continue;
        if ((system->blend == ParticleBlend::Additive) != additive) continue;
        // Layer 3 tests bit value 8 of the camera's mask; `& 31` keeps the shift within 0 to 31.
        if (!(view.cullingMask & (1 << (system->gameObject()->layer & 31)))) continue;
        const auto& list = system->particles();
        if (list.empty()) continue;
        Texture* texture = system->textureOrDefault().get();
        const Matrix4x4& local = system->transform()->localToWorldMatrix();
        for (const Particle& p : list) {
            if (p.size <= 0.0f || p.color.a <= 0.0f) continue;
            Vector3 w = system->worldSpace ? p.position : local.MultiplyPoint3x4(p.position);
            // Depth is the distance along the view direction, negative behind the camera.
            State::Sprite sprite{Vector3::Dot(w - view.position, view.forward), texture,
                {w.x, w.y, w.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a, p.rotation}};
            if (sprite.depth < -p.size) continue;  // wholly behind the camera
            s.sprites.push_back(sprite);
        }
    }
    if (s.sprites.empty()) return 0;
    // Alpha blending depends on order, so sprites of all systems are sorted together, farthest
    // first. Adding light gives the same sum in any order, so additive sprites are grouped by
    // texture to get the fewest draws. The stable sort keeps ties in gathering order, which stops
    // equal sprites from swapping between frames.
    if (!additive)
        std::stable_sort(
            s.sprites.begin(), s.sprites.end(), [](const State::Sprite& a, const State::Sprite& b) { return a.depth > b.depth; });
    else
        std::stable_sort(s.sprites.begin(), s.sprites.end(),
            [](const State::Sprite& a, const State::Sprite& b) { return a.texture < b.texture; });

    s.upload.resize(s.sprites.size() * FLOATS_PER_PARTICLE);
    for (size_t i = 0; i < s.sprites.size(); ++i)
        std::copy(s.sprites[i].data, s.sprites[i].data + FLOATS_PER_PARTICLE,
            s.upload.begin() + static_cast<std::ptrdiff_t>(i * FLOATS_PER_PARTICLE));
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
    size_t bytes = s.upload.size() * sizeof(float);
    if (bytes > s.instanceCapacity) {
        // At least doubling keeps a slowly growing count from reallocating each frame: 101
        // particles need 3636 bytes, and a full 3600-byte buffer grows to 7200.
        s.instanceCapacity = std::max(bytes, s.instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), s.upload.data());

    s.program.Use();
    glUniformMatrix4fv(s.viewProj, 1, GL_FALSE, view.viewProjection.m);
    glUniform3f(s.right, view.right.x, view.right.y, view.right.z);
    glUniform3f(s.up, view.up.x, view.up.y, view.up.z);
    glUniform1i(s.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_CULL_FACE);
    // Runs of the same picture go in one instanced draw.
    size_t begin = 0;
    while (begin < s.sprites.size()) {
        size_t end = begin + 1;
        while (end < s.sprites.size() && s.sprites[end].texture == s.sprites[begin].texture) ++end;
        glBindTexture(GL_TEXTURE_2D, s.sprites[begin].texture->GetGLHandle());
        // The draw call has no first-instance argument, so the attributes are pointed at the run's
        // first particle instead: a run starting at sprite 10 begins at byte 360. The pointers
        // refer to the bound array buffer, so the instance buffer must still be bound here.
        for (GLuint a = 1; a <= 3; ++a) {
            GLsizei stride = FLOATS_PER_PARTICLE * sizeof(float);
            uintptr_t base = begin * FLOATS_PER_PARTICLE * sizeof(float);
            GLint size = a == 3 ? 1 : 4;
            uintptr_t offset = a == 1 ? 0 : (a == 2 ? 4 : 8) * sizeof(float);
            glVertexAttribPointer(a, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offset));
        }
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(end - begin));
        begin = end;
    }
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
    return static_cast<int>(s.sprites.size());
}

}  // namespace platform
