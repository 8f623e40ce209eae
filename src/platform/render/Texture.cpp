#include "platform/render/Texture.h"

#include <epoxy/gl.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {
namespace {
uint64_t g_glEpoch = 0;
constexpr int LARGEST_SIDE = 8192;

// True when the bytes are a PNG whose every chunk lies within them; the decoder sizes its buffers
// by the lengths the chunks claim, before it reads them.
bool CheckPng(const unsigned char* bytes, size_t size, std::string& why) {
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || !std::equal(SIGNATURE, SIGNATURE + 8, bytes)) return why = "no PNG signature", false;
    for (size_t at = 8; at < size;) {
        if (size - at < 12) return why = "a chunk is cut off at byte " + std::to_string(at), false;
        auto byte = [&](size_t i) { return static_cast<uint32_t>(bytes[at + i]); };
        uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (length > size - at - 12)
            return why = "a chunk at byte " + std::to_string(at) + " claims " + std::to_string(length) + " bytes", false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;  // what follows the end is not read
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

bool IsJpeg(const unsigned char* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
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
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": not a readable PNG (cannot be opened)";
        return nullptr;
    }
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only PNG reaches the decoder from the resources folder (it would take a dozen other formats,
    // some of which make a picture of any size out of a few bytes).
    std::string why;
    if (!CheckPng(bytes.data(), bytes.size(), why)) {
        error = file + ": not a readable PNG (" + why + ")";
        return nullptr;
    }
    return Decode(bytes.data(), bytes.size(), file, error);
}

std::shared_ptr<Texture> Texture::Decode(const unsigned char* bytes, size_t size, const std::string& where, std::string& error) {
    // PNG whose chunks fit in the bytes, or JPEG; and only a size a phone can hold: a small file can
    // ask for gigabytes.
    std::string why;
    bool png = size >= 8 && bytes[0] == 0x89;
    if (png && !CheckPng(bytes, size, why)) {
        error = where + ": not a readable PNG (" + why + ")";
        return nullptr;
    }
    if (!png && !IsJpeg(bytes, size)) {
        error = where + ": neither a PNG nor a JPEG picture";
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    const int length = static_cast<int>(std::min<size_t>(size, INT32_MAX));
    if (stbi_info_from_memory(bytes, length, &w, &h, &channels) && (w > LARGEST_SIDE || h > LARGEST_SIDE)) {
        error = where + ": the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", more than " +
            std::to_string(LARGEST_SIDE) + " pixels a side";
        return nullptr;
    }
    stbi_set_flip_vertically_on_load(1);
    unsigned char* data = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (!data) {
        error = where + ": not a readable " + (png ? "PNG" : "JPEG") + " (" +
            std::string(stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    texture->_width = w;
    texture->_height = h;
    texture->_pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return texture;
}

bool Texture::WritePng(const std::string& file, std::string& error) const {
    if (_width <= 0 || _height <= 0) return error = file + ": an empty picture is not written", false;
    // Our rows run bottom-up, a PNG's top-down.
    stbi_flip_vertically_on_write(1);
    bool ok = stbi_write_png(file.c_str(), _width, _height, 4, _pixels.data(), _width * 4) != 0;
    stbi_flip_vertically_on_write(0);
    if (!ok) error = file + ": could not be written";
    return ok;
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
