/*
 * Turns the materials of a parsed glTF model into Material objects and decodes the base colour
 * pictures they name. Read goes through the file's materials in order; for one with a picture,
 * TextureOf follows texture to image, ImageBytes fetches the encoded bytes from a buffer view, a
 * data URI or a neighbouring file, and Texture::Decode makes the picture. Two lists are shared
 * across the run: byImage, which lets materials naming the same image share one Texture, and the
 * caller's texture list, which also serves as the running pixel count. The first failure stops the
 * run with the material named in the error.
 */
#include "platform/render/GltfMaterials.h"

#include "platform/render/TinyGltf.h"

#include <algorithm>
#include <cmath>

#include "platform/render/GltfLoader.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

namespace platform {
namespace {

// "%20" and friends in a URI; anything malformed stays as written (and then names no file).
std::string DecodeUri(const std::string& uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        // The bound i + 2 keeps both hex digits inside the string, so a trailing "%2" is copied as
        // it is. "my%20car.png" becomes "my car.png".
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            // Both digits were tested above, so stoi cannot throw here.
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// Gets an image's still encoded bytes from the first source that applies: buffer view, then data
// URI, then file. On failure `why` holds only the reason; TextureOf puts the image's label in
// front.
bool ImageBytes(const tinygltf::Model& model, const tinygltf::Image& image, const std::string& folder,
    std::vector<unsigned char>& bytes, std::string& why) {
    if (image.bufferView >= 0) return GltfLoader::ReadBufferView(model, image.bufferView, bytes, why);
    if (image.uri.empty()) return why = "names neither a buffer view nor a file", false;
    if (tinygltf::IsDataURI(image.uri)) {
        std::string mime;
        if (!tinygltf::DecodeDataURI(&bytes, mime, image.uri, 0, false)) return why = "its data URI cannot be decoded", false;
        return true;
    }
    return GltfLoader::ReadNeighbourFile(folder + "/" + DecodeUri(image.uri), folder, bytes, why);
}

// The picture of a texture index, decoded once per image.
std::shared_ptr<Texture> TextureOf(const tinygltf::Model& model, int textureIndex, const std::string& folder,
    std::vector<std::shared_ptr<Texture>>& byImage, std::vector<std::shared_ptr<Texture>>& used, std::string& why) {
    if (textureIndex < 0 || textureIndex >= static_cast<int>(model.textures.size()))
        return why = "texture " + std::to_string(textureIndex) + " does not exist", nullptr;
    int source = model.textures[static_cast<size_t>(textureIndex)].source;
    if (source < 0 || source >= static_cast<int>(model.images.size()))
        return why = "texture " + std::to_string(textureIndex) + " names image " + std::to_string(source) +
                   ", which does not exist",
               nullptr;
    // A reference into byImage, so the assignment below fills the cache slot itself. The slot is
    // per image, not per texture: textures 0 and 3 that both name image 1 get the same Texture.
    auto& cached = byImage[static_cast<size_t>(source)];
    if (cached) return cached;
    const tinygltf::Image& image = model.images[static_cast<size_t>(source)];
    std::string label = "image " + (image.name.empty() ? std::to_string(source) : "\"" + image.name + "\"");
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!ImageBytes(model, image, folder, bytes, reason)) return why = label + ": " + reason, nullptr;
    cached = Texture::Decode(bytes.data(), bytes.size(), label, why);
    if (!cached) return nullptr;
    // Each picture is held to a phone's size by the decoder; all of them together are held here.
    size_t pixels = static_cast<size_t>(cached->width()) * static_cast<size_t>(cached->height());
    // The new picture is not in `used` yet, so it is counted separately. The limit is 67,108,864
    // pixels: three 4096 x 4096 pictures take 50,331,648, a fourth fits exactly, and one more
    // pixel is refused.
    for (const auto& t : used) pixels += static_cast<size_t>(t->width()) * static_cast<size_t>(t->height());
    if (pixels > GltfMaterials::MAX_PIXELS) {
        cached.reset();
        return why = label + ": the file's pictures hold more than " + std::to_string(GltfMaterials::MAX_PIXELS) +
                   " pixels together",
               nullptr;
    }
    cached->wrapMode = WrapMode::Repeat;  // glTF samples repeat unless told otherwise
    cached->resourcePath = image.name.empty()
        ? (image.uri.empty() || tinygltf::IsDataURI(image.uri) ? "image " + std::to_string(source) : image.uri)
        : image.name;
    used.push_back(cached);
    return cached;
}

// Colour channels that are missing or not finite become 1. Alpha is passed in apart because it is
// coverage, not light, and must not go through the display curve.
Color FactorColor(const std::vector<double>& f, float alpha) {
    auto channel = [&](size_t i) {
        return i < f.size() && std::isfinite(f[i]) ? GltfMaterials::LinearToDisplay(static_cast<float>(f[i])) : 1.0f;
    };
    return Color(channel(0), channel(1), channel(2), alpha);
}

}  // namespace

float GltfMaterials::LinearToDisplay(float linear) {
    // A straight line near black and a power curve above it: 0.002 gives about 0.026, 0.5 about
    // 0.735. Values above 1 are cut to 1, so a brighter emission factor loses the excess.
    float c = std::clamp(linear, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

bool GltfMaterials::Read(const tinygltf::Model& model, const std::string& file, const std::string& folder,
    std::vector<std::shared_ptr<Material>>& materials, std::vector<std::shared_ptr<Texture>>& textures, std::string& error) {
    std::vector<std::shared_ptr<Texture>> byImage(model.images.size());
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const tinygltf::Material& source = model.materials[i];
        auto m = std::make_shared<Material>();
        m->name = source.name.empty() ? "material " + std::to_string(i) : source.name;
        const auto& pbr = source.pbrMetallicRoughness;
        float alpha = pbr.baseColorFactor.size() == 4 && std::isfinite(pbr.baseColorFactor[3])
            ? std::clamp(static_cast<float>(pbr.baseColorFactor[3]), 0.0f, 1.0f)
            : 1.0f;
        m->color = FactorColor(pbr.baseColorFactor, alpha);
        if (source.emissiveFactor.size() == 3) m->emission = FactorColor(source.emissiveFactor, 1.0f);
        // Roughness 0.25 gives smoothness 0.75; a value that is not finite leaves the Material's
        // own default.
        if (std::isfinite(pbr.roughnessFactor))
            m->smoothness = std::clamp(1.0f - static_cast<float>(pbr.roughnessFactor), 0.0f, 1.0f);
        m->doubleSided = source.doubleSided;
        if (source.alphaMode == "BLEND" || source.alphaMode == "MASK") m->mode = MaterialMode::Transparent;
        // Tested last so that unlit wins over BLEND or MASK, since the mode holds a single value.
        if (source.extensions.count("KHR_materials_unlit")) m->mode = MaterialMode::Unlit;
        if (pbr.baseColorTexture.index >= 0) {
            std::string why;
            m->mainTexture = TextureOf(model, pbr.baseColorTexture.index, folder, byImage, textures, why);
            if (!m->mainTexture) return error = file + ": material \"" + m->name + "\": " + why, false;
        }
        materials.push_back(std::move(m));
    }
    return true;
}

}  // namespace platform
