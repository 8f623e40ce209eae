#pragma once
// A glTF file's materials mapped onto ours: base colour factor and picture, emission, alpha mode
// (OPAQUE lit, BLEND and MASK blended: we draw no cut-outs), double-sidedness, roughness as the
// inverse of our smoothness, KHR_materials_unlit as unlit. glTF colours are linear; ours are the
// display's, so factors are converted. Pictures are PNG or JPEG, embedded in a buffer, in a data URI
// or in a file beside the model (never outside its folder).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace platform {

class Material;
class Texture;

class GltfMaterials {
public:
    // All of a file's pictures together hold no more pixels than this (four 4096 x 4096 ones).
    static constexpr size_t MAX_PIXELS = size_t{64} << 20;
    // One material per file material, in order; `textures` gets each picture used, once.
    static bool Read(const tinygltf::Model& model, const std::string& file, const std::string& folder,
        std::vector<std::shared_ptr<Material>>& materials, std::vector<std::shared_ptr<Texture>>& textures, std::string& error);
    // A linear colour channel as the display shows it (the sRGB curve).
    static float LinearToDisplay(float linear);
};

}  // namespace platform
