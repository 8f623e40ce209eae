#pragma once
// How a surface is drawn: colour, picture, lighting mode, flat (faceted) or smooth shading, glow and
// shine. Loaded from ".mat.json" files or made in code; renderers hold them shared.
//
//   {"color": "#RRGGBB", "texture": "Textures/x", "mode": "lit", "flat": true,
//    "emission": [r, g, b], "smoothness": 0.3, "doubleSided": false, "queue": 2000}
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/resources/Asset.h"

namespace platform {

class Texture;

enum class MaterialMode { Lit = 0, Unlit = 1, Transparent = 2, Additive = 3 };

class Material : public Asset {
public:
    static std::vector<std::string> Extensions() { return {".mat.json"}; }
    static std::shared_ptr<Material> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // Reads the JSON text of a material; `where` names it in errors.
    static std::shared_ptr<Material> Parse(const std::string& text, const std::string& where, std::string& error);

    // Render queues: lower draws first. Opaque, then transparent (back to front), then additive.
    static constexpr int QUEUE_OPAQUE = 2000;
    static constexpr int QUEUE_TRANSPARENT = 3000;
    static constexpr int QUEUE_ADDITIVE = 3500;

    Material() = default;
    explicit Material(const Color& inColor, MaterialMode inMode = MaterialMode::Lit) : color(inColor), mode(inMode) {}

    std::string name;
    Color color = Color::white();
    std::shared_ptr<Texture> mainTexture;  // white when none
    MaterialMode mode = MaterialMode::Lit;
    bool flatShading = false;  // normals from the faces: the faceted look
    Color emission = Color::black();
    float smoothness = 0.0f;  // 0 = matte, 1 = a tight bright highlight
    bool doubleSided = false;  // thin things (glass shards, leaves) show both faces
    int renderQueue = -1;  // -1: from the mode

    int queue() const;
    bool isBlended() const { return mode == MaterialMode::Transparent || mode == MaterialMode::Additive; }
    // A copy with no resource path (a renderer's private material).
    std::shared_ptr<Material> Clone() const;
};

}  // namespace platform
