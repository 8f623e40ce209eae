/*
 * Builds materials from JSON text and answers where in the draw order they belong. LoadFile reads
 * the file and hands its text to Parse, which starts from a default Material and overwrites a
 * member for each setting it meets. The first bad value or unknown key abandons the whole
 * material: the caller gets null and an error naming the source and the key. Textures are loaded
 * during parsing, so a picture that cannot be loaded fails the material too.
 */
#include "platform/render/Material.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/render/Texture.h"
#include "platform/resources/JsonText.h"
#include "platform/resources/Resources.h"

namespace platform {
namespace {

// A string is read as a hex colour; an array needs three numbers, or up to four where alpha is
// allowed, and writes `out` only after each channel has passed.
bool ReadColor(const nlohmann::json& j, Color& out, bool allowAlpha) {
    if (j.is_string()) return Color::FromHex(j.get<std::string>(), out);
    if (!j.is_array() || j.size() < 3 || j.size() > (allowAlpha ? 4u : 3u)) return false;
    // Alpha starts at 1, so [1, 0, 0] gives an opaque red.
    float f[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        // A channel beyond a float's range would turn infinite (and the conversion is undefined).
        if (!j[i].is_number() || std::fabs(j[i].get<double>()) > std::numeric_limits<float>::max()) return false;
        f[i] = static_cast<float>(j[i].get<double>());
    }
    out = Color(f[0], f[1], f[2], f[3]);
    return true;
}

bool ReadMode(const std::string& s, MaterialMode& mode) {
    if (s == "lit")
        mode = MaterialMode::Lit;
    else if (s == "unlit")
        mode = MaterialMode::Unlit;
    else if (s == "transparent")
        mode = MaterialMode::Transparent;
    else if (s == "additive")
        mode = MaterialMode::Additive;
    else
        return false;
    return true;
}

}  // namespace

int Material::queue() const {
    // A queue of 0 is a real setting that sorts ahead of the opaque 2000; only a negative one
    // falls through to the mode.
    if (renderQueue >= 0) return renderQueue;
    switch (mode) {
        case MaterialMode::Transparent: return QUEUE_TRANSPARENT;
        case MaterialMode::Additive: return QUEUE_ADDITIVE;
        default: return QUEUE_OPAQUE;
    }
}

std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(*this);
    // The member-wise copy still shares its texture with the original. Dropping the paths keeps
    // the copy from passing for the loaded resource once it is changed.
    copy->resourcePath.clear();
    copy->filePath.clear();
    return copy;
}

std::shared_ptr<Material> Material::LoadFile(const std::string& file, const std::string&, std::string& error) {
    std::string text;
    if (!Resources::ReadFile(file, text, error)) return nullptr;
    return Parse(text, file, error);
}

std::shared_ptr<Material> Material::Parse(const std::string& text, const std::string& where, std::string& error) {
    nlohmann::json j;
    if (!JsonText::Parse(text, where, j, error)) return nullptr;
    if (!j.is_object()) {
        error = where + ": expected an object of material settings";
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    auto fail = [&](const std::string& key, const std::string& why) {
        error = where + ": \"" + key + "\": " + why;
        return nullptr;
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "color") {
            if (!ReadColor(v, m->color, true)) return fail(key, "expected a colour like \"#RRGGBB\" or [r, g, b(, a)]");
        } else if (key == "emission") {
            if (!ReadColor(v, m->emission, false)) return fail(key, "expected [r, g, b] or \"#RRGGBB\"");
            // Emission takes no alpha from the file, so whatever the reader left there is replaced
            // by 1.
            m->emission.a = 1.0f;
        } else if (key == "texture") {
            // An explicit null counts as no texture rather than as an error.
            if (v.is_null()) continue;
            if (!v.is_string()) return fail(key, "expected a resource path");
            std::string why;
            m->mainTexture = Resources::Load<Texture>(v.get<std::string>(), &why);
            if (!m->mainTexture) return fail(key, "cannot load \"" + v.get<std::string>() + "\": " + why);
        } else if (key == "mode") {
            if (!v.is_string() || !ReadMode(v.get<std::string>(), m->mode))
                return fail(key, "expected \"lit\", \"unlit\", \"transparent\" or \"additive\"");
        } else if (key == "flat") {
            if (!v.is_boolean()) return fail(key, "expected true or false");
            m->flatShading = v.get<bool>();
        } else if (key == "doubleSided") {
            if (!v.is_boolean()) return fail(key, "expected true or false");
            m->doubleSided = v.get<bool>();
        } else if (key == "smoothness") {
            if (!v.is_number() || v.get<double>() < 0.0 || v.get<double>() > 1.0)
                return fail(key, "expected a number from 0 to 1");
            m->smoothness = v.get<float>();
        } else if (key == "queue") {
            // The range is checked on 64 bits before the narrowing to int, so a huge number is
            // refused rather than wrapped into the range.
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 100000)
                return fail(key, "expected a whole number from 0 to 100000");
            m->renderQueue = v.get<int>();
        } else if (key == "name") {
            if (!v.is_string()) return fail(key, "expected a string");
            m->name = v.get<std::string>();
        } else {
            // A misspelt key such as "colour" stops the load instead of being ignored quietly.
            return fail(key, "unknown key");
        }
    }
    return m;
}

}  // namespace platform
