#pragma once
// The lit pass's shader variants. The lit shader decides nothing at run time that a draw knows in
// advance: whether the material is lit, flat shading, how many directional and point / spot lights
// reach the object, whether it receives the shadow, and whether its mesh is skinned are each a
// compile-time value, so the fragment loop runs exactly the lights there are. One program per
// combination, built the first time a draw asks for it (or ahead of time by Prepare), with its
// uniform locations and what it last received.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/ShaderProgram.h"

namespace platform {

class Material;

struct LitVariant {
    static constexpr int MAX_DIRECTIONAL_LIGHTS = 4;
    static constexpr int MAX_LOCAL_LIGHTS = 8;
    // Copies an instanced draw holds at most: more would save little, and the nearest copy's place
    // in the front-to-back order stands for fewer of them.
    static constexpr int MAX_INSTANCES = 32;

    bool lit = true;
    bool flat = false;
    int directionalLights = 0;
    int localLights = 0;
    bool shadows = false;
    bool skinned = false;
    bool fog = false;
    bool textured = true;  // false: the material has no main texture, its colour is used alone
    // Up to MAX_INSTANCES copies of one mesh in one draw, each with its own matrices (never skinned).
    bool instanced = false;

    // The same program's variants give the same key: an unlit one ignores lights and shadows (not
    // the fog), and a shadow needs directional light 0. Counts are clamped to what the shader holds.
    uint32_t Key() const;
    LitVariant Normalized() const;
    ShaderDefines Defines() const;
    std::string Name() const;  // "lit d1 l0 shadowed", for the log
};

struct LitUniforms {
    int model = -1, normalMatrix = -1, viewProj = -1, color = -1, emission = -1, smoothness = -1, tex = -1, cameraPos = -1,
        ambientSky = -1, ambientGround = -1, dirDirection = -1, dirColor = -1, lightPos = -1, lightColor = -1, lightSpotDir = -1,
        lightCone = -1, shadowMap = -1, lightViewProj = -1, shadowTexel = -1, shadowNormalOffset = -1, shadowFade = -1,
        bones = -1, fogColor = -1, fogRange = -1;
};

class LitPrograms {
public:
    static constexpr int TEXTURE_UNIT = 0;
    static constexpr int SHADOW_UNIT = 1;

    struct Program {
        LitVariant variant;
        ShaderProgram program;
        LitUniforms u;
        // What it last received, valid while `pass` is the renderer's current pass number.
        uint64_t pass = 0;
        const Material* material = nullptr;
        int object = -1;
        const void* lights = nullptr;
    };

    LitPrograms() = default;
    LitPrograms(const LitPrograms&) = delete;
    LitPrograms& operator=(const LitPrograms&) = delete;

    // The variant's program, built on first use; nullptr when it does not build (logged once).
    Program* Get(const LitVariant& variant);
    // Builds these variants now (start-up), so that no draw waits for a compiler; false with the
    // first error.
    bool Prepare(const std::vector<LitVariant>& variants, std::string& error);
    // Every variant a scene with `directionalLights` directional lights can ask for without local
    // lights: lit or not, flat or smooth (skinned ones smooth), shadowed or not, skinned or not,
    // fogged or not.
    static std::vector<LitVariant> CommonVariants(int directionalLights);
    size_t size() const { return _programs.size(); }
    template <class F>
    void ForEach(F&& f) {
        for (auto& entry : _programs) f(*entry.second);
    }
    void Release();

private:
    Program* Build(const LitVariant& variant, std::string& error);

    std::unordered_map<uint32_t, std::unique_ptr<Program>> _programs;
    std::unordered_map<uint32_t, bool> _failed;
};

}  // namespace platform
