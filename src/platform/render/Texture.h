#pragma once
// A picture: RGBA8 pixels kept on the CPU side, uploaded to the GPU on first use and again after
// MarkModified(). Rows run bottom to top (row 0 is the bottom), as GL samples them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/resources/Asset.h"

namespace platform {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

class Texture : public Asset {
public:
    static std::vector<std::string> Extensions() { return {".png"}; }
    static std::shared_ptr<Texture> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);

    // A PNG or JPEG picture in memory (a glTF file's embedded pictures); `where` names it in errors.
    static std::shared_ptr<Texture> Decode(const unsigned char* bytes, size_t size, const std::string& where, std::string& error);
    // The pixels as a PNG file (rows written top first, as PNG stores them); false with the reason.
    bool WritePng(const std::string& file, std::string& error) const;

    Texture() = default;
    Texture(int width, int height, const Color& fill = Color(1, 1, 1, 1));
    ~Texture() override;

    int width() const { return _width; }
    int height() const { return _height; }
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    std::vector<uint8_t>& pixels() { return _pixels; }
    const std::vector<uint8_t>& pixels() const { return _pixels; }
    void Resize(int width, int height);
    void MarkModified() { ++_version; }
    uint64_t version() const { return _version; }

    // The GL texture name, uploading the pixels first when they changed. Needs a current GL context.
    virtual uint32_t GetGLHandle();
    // Forgets the GPU copy (the context is gone); the next GetGLHandle uploads again.
    void ReleaseGL();

    // One white pixel: what untextured drawing samples.
    static std::shared_ptr<Texture> White();
    // A new GL context replaced the old one: every texture's GPU copy is gone and uploads again.
    static void ForgetAllGL();

protected:
    // True (and the stale handle dropped) when the handle belongs to an earlier context.
    bool DropStaleGL();
    uint64_t _glEpoch = 0;
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
    uint32_t _glHandle = 0;
    uint64_t _uploadedVersion = 0;
};

}  // namespace platform
