/*
 * Turns a description of what a draw needs into a shader program and caches it. A LitVariant is
 * normalised first, so that descriptions differing only in settings without effect share one key,
 * set of defines and name. Get looks the key up and builds on a miss, while Prepare builds a list,
 * such as the one from CommonVariants, ahead of drawing. Both go through Build, which fills the
 * program map, and both record failures in a second map under the same key. Building calls OpenGL,
 * so it needs a current context.
 */
#include "platform/render/LitPrograms.h"

#include <algorithm>

#include <epoxy/gl.h>

#include "platform/debug/Log.h"

namespace platform {

LitVariant LitVariant::Normalized() const {
    LitVariant v = *this;
    // Clamping comes first so that the shadow test below sees the final count: a variant asking
    // for -1 directional lights and shadows ends with 0 lights and no shadow.
    v.directionalLights = std::clamp(v.directionalLights, 0, MAX_DIRECTIONAL_LIGHTS);
    v.localLights = std::clamp(v.localLights, 0, MAX_LOCAL_LIGHTS);
    if (!v.lit) {
        v.flat = false;
        v.directionalLights = 0;
        v.localLights = 0;
        v.shadows = false;
    }
    if (v.directionalLights == 0) v.shadows = false;
    // Skinning wins when both are asked for, so a skinned variant is never built as an instanced
    // one.
    if (v.skinned) v.instanced = false;
    return v;
}

uint32_t LitVariant::Key() const {
    LitVariant v = Normalized();
    // The light counts have four bits each, from bit 4 and bit 8, so a maximum above 15 would
    // spill into the next field and make keys collide. A textured lit variant with one directional
    // light and shadows gives 1 + 4 + 16 = 21; the texture bit is inverted, so the untextured one
    // adds 8192.
    return (v.lit ? 1u : 0u) | (v.flat ? 2u : 0u) | (v.shadows ? 4u : 0u) | (v.skinned ? 8u : 0u) |
        (static_cast<uint32_t>(v.directionalLights) << 4) | (static_cast<uint32_t>(v.localLights) << 8) |
        (v.fog ? 1u << 12 : 0u) | (v.textured ? 0u : 1u << 13) | (v.instanced ? 1u << 14 : 0u);
}

ShaderDefines LitVariant::Defines() const {
    LitVariant v = Normalized();
    return {{"LIT", v.lit ? 1 : 0}, {"FLAT_SHADING", v.flat ? 1 : 0}, {"DIR_LIGHTS", v.directionalLights},
        {"LOCAL_LIGHTS", v.localLights}, {"SHADOWS", v.shadows ? 1 : 0}, {"SKINNED", v.skinned ? 1 : 0}, {"FOG", v.fog ? 1 : 0},
        {"TEXTURED", v.textured ? 1 : 0}, {"INSTANCED", v.instanced ? 1 : 0}};
}

std::string LitVariant::Name() const {
    LitVariant v = Normalized();
    const std::string extras = std::string(v.skinned ? " skinned" : "") + (v.fog ? " fogged" : "") +
        (v.textured ? "" : " untextured") + (v.instanced ? " instanced" : "");
    if (!v.lit) return "unlit" + extras;
    return "lit d" + std::to_string(v.directionalLights) + " l" + std::to_string(v.localLights) + (v.flat ? " flat" : "") +
        (v.shadows ? " shadowed" : "") + extras;
}

LitPrograms::Program* LitPrograms::Build(const LitVariant& variant, std::string& error) {
    auto p = std::make_unique<Program>();
    p->variant = variant.Normalized();
    if (!p->program.BuildFiles(p->variant.Name(), "lit.vert.glsl", "lit.frag.glsl", p->variant.Defines(), error)) return nullptr;
    const ShaderProgram& s = p->program;
    LitUniforms& u = p->u;
    u.model = s.Uniform("uModel");
    u.normalMatrix = s.Uniform("uNormalMatrix");
    u.viewProj = s.Uniform("uViewProj");
    u.color = s.Uniform("uColor");
    u.emission = s.Uniform("uEmission");
    u.smoothness = s.Uniform("uSmoothness");
    u.tex = s.Uniform("uTex");
    u.cameraPos = s.Uniform("uCameraPos");
    u.ambientSky = s.Uniform("uAmbientSky");
    u.ambientGround = s.Uniform("uAmbientGround");
    u.dirDirection = s.Uniform("uDirDirection");
    u.dirColor = s.Uniform("uDirColor");
    u.lightPos = s.Uniform("uLightPos");
    u.lightColor = s.Uniform("uLightColor");
    u.lightSpotDir = s.Uniform("uLightSpotDir");
    u.lightCone = s.Uniform("uLightCone");
    u.shadowMap = s.Uniform("uShadowMap");
    u.lightViewProj = s.Uniform("uLightViewProj");
    u.shadowTexel = s.Uniform("uShadowTexel");
    u.shadowNormalOffset = s.Uniform("uShadowNormalOffset");
    u.shadowFade = s.Uniform("uShadowFade");
    u.bones = s.Uniform("uBones");
    u.fogColor = s.Uniform("uFogColor");
    u.fogRange = s.Uniform("uFogRange");
    // Samplers never change: bind them to their units once.
    GLint previous = 0;
    // Setting a uniform acts on the program in use, so this one is bound for a moment and the
    // caller's program is put back afterwards.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    s.Use();
    if (u.tex >= 0) glUniform1i(u.tex, TEXTURE_UNIT);
    if (u.shadowMap >= 0) glUniform1i(u.shadowMap, SHADOW_UNIT);
    glUseProgram(static_cast<GLuint>(previous));
    // The map owns the program through a unique_ptr, so this pointer stays good when the map
    // grows, until Release.
    Program* raw = p.get();
    _programs[variant.Key()] = std::move(p);
    return raw;
}

LitPrograms::Program* LitPrograms::Get(const LitVariant& variant) {
    const uint32_t key = variant.Key();
    if (auto it = _programs.find(key); it != _programs.end()) return it->second.get();
    // A variant that failed is not compiled again at each draw, which also keeps its error from
    // flooding the log.
    if (_failed.count(key)) return nullptr;
    std::string error;
    Program* p = Build(variant, error);
    if (!p) {
        _failed[key] = true;
        Debug::LogError(
            "Renderer: the " + variant.Name() + " shader variant cannot be used, so what needs it is not drawn: " + error);
    }
    return p;
}

bool LitPrograms::Prepare(const std::vector<LitVariant>& variants, std::string& error) {
    for (const LitVariant& v : variants) {
        // Only built programs are skipped: a variant that failed earlier is tried again here.
        if (_programs.count(v.Key())) continue;
        if (!Build(v, error)) {
            _failed[v.Key()] = true;
            return false;
        }
    }
    return true;
}

std::vector<LitVariant> LitPrograms::CommonVariants(int directionalLights) {
    std::vector<LitVariant> out;
    // Each variant with a texture and without (materials with no main texture skip the sampling).
    auto add = [&out](const LitVariant& v) {
        for (bool textured : {true, false}) {
            LitVariant t = v;
            t.textured = textured;
            // Normalising makes some combinations equal, such as shadowed and plain without a
            // directional light, so duplicates are found by key. One directional light yields 32
            // variants, none yields 20.
            if (std::none_of(out.begin(), out.end(), [&](const LitVariant& o) { return o.Key() == t.Key(); })) out.push_back(t);
        }
    };
    for (int skinned = 0; skinned < 2; ++skinned)
        for (int fog = 0; fog < 2; ++fog) {
            LitVariant unlit;
            unlit.lit = false;
            unlit.skinned = skinned == 1;
            unlit.fog = fog == 1;
            add(unlit);
            // Skinned meshes (people) carry their normals: no flat-shaded skinned variant.
            for (int flat = 0; flat < 2 - skinned; ++flat)
                for (int shadows = 0; shadows < 2; ++shadows) {
                    LitVariant v;
                    v.flat = flat == 1;
                    v.shadows = shadows == 1 && directionalLights > 0;
                    v.directionalLights = directionalLights;
                    v.skinned = skinned == 1;
                    v.fog = fog == 1;
                    add(v);
                }
        }
    return out;
}

void LitPrograms::Release() {
    for (auto& entry : _programs) entry.second->program.Release();
    // Pointers handed out by Get dangle from here on; forgetting the failures lets a later Get try
    // those variants again.
    _programs.clear();
    _failed.clear();
}

}  // namespace platform
