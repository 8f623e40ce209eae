#include "platform/render/Texture.h"

#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace platform {
namespace {
uint64_t g_glEpoch = 0;
constexpr int LARGEST_SIDE = 8192;

// The file's bytes when they are a PNG whose every chunk lies within the file; the decoder sizes
// its buffers by the lengths the chunks claim, before it reads them.
bool ReadPng(const std::string& file, std::string& bytes, std::string& why) {
    static const char SIGNATURE[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    std::ifstream in(file, std::ios::binary);
    if (!in) return why = "cannot be opened", false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() < 8 || !std::equal(SIGNATURE, SIGNATURE + 8, bytes.begin())) return why = "no PNG signature", false;
    for (size_t at = 8; at < bytes.size();) {
        if (bytes.size() - at < 12) return why = "a chunk is cut off at byte " + std::to_string(at), false;
        auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
        uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (length > bytes.size() - at - 12)
            return why = "a chunk at byte " + std::to_string(at) + " claims " + std::to_string(length) + " bytes", false;
        if (bytes.compare(at + 4, 4, "IEND") == 0) break;  // what follows the end is not read
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}
}  // namespace

void Texture::ForgetAllGL() { ++g_glEpoch; }

bool Texture::DropStaleGL() {
    if (_glEpoch == g_glEpoch) return false;
    _glEpoch = g_glEpoch;
    _glHandle = 0;
    _uploadedVersion = 0;
    return true;
}

Texture::Texture(int width, int height, const Color& fill) {
    Resize(width, height);
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) SetPixel(x, y, fill);
}

Texture::~Texture() {
    // The handle belongs to a context that may be gone already; the driver frees it with the context.
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& file, const std::string&, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // Only PNG reaches the decoder (it would take a dozen other formats, some of which make a
    // picture of any size out of a few bytes), and only once its chunks fit in the file and its
    // size is one a phone can hold: a small file can ask for gigabytes.
    std::string bytes, why;
    if (!ReadPng(file, bytes, why)) {
        error = file + ": not a readable PNG (" + why + ")";
        return nullptr;
    }
    const auto* encoded = reinterpret_cast<const unsigned char*>(bytes.data());
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
    if (stbi_info_from_memory(encoded, size, &w, &h, &channels) && (w > LARGEST_SIDE || h > LARGEST_SIDE)) {
        error = file + ": the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", more than " +
                std::to_string(LARGEST_SIDE) + " pixels a side";
        return nullptr;
    }
    stbi_set_flip_vertically_on_load(1);
    unsigned char* data = stbi_load_from_memory(encoded, size, &w, &h, &channels, 4);
    if (!data) {
        error = file + ": not a readable PNG (" + std::string(stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    texture->_width = w;
    texture->_height = h;
    texture->_pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return texture;
}

void Texture::Resize(int width, int height) {
    _width = std::max(0, width);
    _height = std::max(0, height);
    _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 255);
    MarkModified();
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color(0, 0, 0, 0);
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4;
    return Color(_pixels[i] / 255.0f, _pixels[i + 1] / 255.0f, _pixels[i + 2] / 255.0f, _pixels[i + 3] / 255.0f);
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4;
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    _pixels[i] = byte(c.r);
    _pixels[i + 1] = byte(c.g);
    _pixels[i + 2] = byte(c.b);
    _pixels[i + 3] = byte(c.a);
    MarkModified();
}

uint32_t Texture::GetGLHandle() {
    DropStaleGL();
    if (_glHandle == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        _glHandle = name;
        _uploadedVersion = 0;
    }
    if (_uploadedVersion != _version) {
        glBindTexture(GL_TEXTURE_2D, _glHandle);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     _pixels.empty() ? nullptr : _pixels.data());
        bool bilinear = filterMode == FilterMode::Bilinear;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bilinear ? GL_LINEAR : GL_NEAREST);
        GLint wrap = wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (bilinear && _width > 0 && _height > 0) glGenerateMipmap(GL_TEXTURE_2D);
        _uploadedVersion = _version;
    }
    return _glHandle;
}

void Texture::ReleaseGL() {
    _glHandle = 0;
    _uploadedVersion = 0;
}

std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = std::make_shared<Texture>(1, 1, Color(1, 1, 1, 1));
    return white;
}

}  // namespace platform
