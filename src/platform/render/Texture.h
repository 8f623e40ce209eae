#pragma once
// A picture: RGBA8 pixels kept on the CPU side, uploaded to the GPU on first use. Whoever writes
// the pixels says which changed, all (MarkModified()) or a rectangle (MarkModified(rect),
// SetPixels); the next draw sends only the changed rectangles, merged, into the texture the GPU
// already holds, and rebuilds the mip chain once if the texture has one. Only a new size makes new
// GPU storage. Rows run bottom to top (row 0 is the bottom), as GL samples them.
//
// A picture loaded from its file lets its CPU copy go once the GPU holds all of it: nothing reads a
// loaded picture's pixels while it is drawn, and the copy would double what the picture costs. A
// later read (paint copying the picture, a read-back, a new GL context) decodes the file again; a
// picture that was read or written that way keeps its pixels from then on, so nothing that paints
// into a texture or reads it back pays twice.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/RectInt.h"
#include "platform/render/DirtyRegion.h"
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
    // A bilinear texture drawn smaller than its pixels samples a mip chain, rebuilt after every
    // upload that changed it. Pictures shown at about their own size (a glyph atlas, a video frame)
    // turn it off and save the rebuild.
    bool mipmaps = true;

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    // The pixels to write into (mark what changed): the texture keeps them from now on.
    std::vector<uint8_t>& pixels();
    const std::vector<uint8_t>& pixels() const;
    // False while a loaded picture's CPU copy is let go (the GPU holds it; the file gives it back).
    bool holdsPixels() const { return !_pixelsReleased; }
    void Resize(int width, int height);
    // A picture of one colour, every pixel `colour`: until something writes into it (pixels(),
    // SetPixel, SetPixels) it holds no pixels and the GPU holds one texel, which samples the same.
    // A paint texture that is never painted then costs its size alone.
    void ResizePlain(int width, int height, const Color& colour = Color::white());
    // True while the picture is one colour held as such (ResizePlain, not yet written).
    bool isPlain() const { return _plain; }
    // Every pixel changed: the whole picture uploads again.
    void MarkModified();
    // The pixels of `rect` changed (written through pixels()): only they upload again, with whatever
    // else changed since the last upload. A rectangle partly outside the picture is clipped to it
    // and an empty one changes nothing (true); one wholly outside, or with a negative side, is
    // refused: false, with the reason in `error`, or in the log when no `error` is given.
    bool MarkModified(const RectInt& rect, std::string* error = nullptr);
    // Copies `rgba` into `rect` and marks it modified: the source's first pixel lands on (rect.x,
    // rect.y), its rows `rowLength` pixels apart, bottom to top. Clipped and refused as above; also
    // refused without pixels or with rows too short for the columns that land in the picture.
    bool SetPixels(const RectInt& rect, const uint8_t* rgba, int rowLength, std::string* error = nullptr);
    uint64_t version() const { return _version; }
    // What the next upload will send (empty when the GPU copy is up to date or there is none yet).
    const DirtyRegion& pendingRegion() const { return _dirty; }

    // The GL texture name, uploading the pixels first when they changed. Needs a current GL context.
    virtual uint32_t GetGLHandle();
    // Forgets the GPU copy (the context is gone); the next GetGLHandle uploads again.
    void ReleaseGL();

    // What uploads cost since the process began (or the last ResetUploadCounters): the bench and
    // the tests read it to see that a change sends what changed and no more.
    struct UploadCounters {
        int64_t uploads = 0;  // GetGLHandle calls that sent pixels
        int64_t pixels = 0;  // pixels sent
        int64_t storageCreated = 0;  // whole pictures given new GPU storage
        int64_t mipChainsBuilt = 0;
    };
    static const UploadCounters& uploadCounters();
    static void ResetUploadCounters();

    // One white pixel: what untextured drawing samples.
    static std::shared_ptr<Texture> White();
    // A new GL context replaced the old one, or the context ended: every texture's GPU copy is gone
    // (uploads again, and is not given back to a context that no longer holds it).
    static void ForgetAllGL();

protected:
    // True (and the stale handle dropped) when the handle belongs to an earlier context.
    bool DropStaleGL();
    // The handle belongs to the current context (whose objects a destructor gives back).
    bool HoldsLiveGL() const;
    // The GPU copy now holds every pixel (a render texture draws into it rather than uploads).
    void MarkUploaded();
    // "texture 'UI/Logo' (64 x 64)", for errors.
    std::string Describe() const;
    uint64_t _glEpoch = 0;
    int _width = 0;
    int _height = 0;
    // Mutable: a read of a picture whose copy was let go decodes its file again.
    mutable std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
    uint32_t _glHandle = 0;

private:
    // Decodes the file again when the CPU copy was let go; `keep` ends the letting go for good.
    void RestorePixels(bool keep) const;
    // A plain picture gets its pixels, every one its colour, for whoever is about to write them.
    void FillPlain() const;
    // After an upload: a loaded picture's copy goes once the GPU holds every pixel of it.
    void ReleasePixelsIfUploaded();
    // Clips `rect` to the picture; false with the reason when it is refused.
    bool Clip(RectInt& rect, std::string* error) const;
    void Upload();
    void SendRegion();
    void ApplySampling();

    DirtyRegion _dirty;
    // The file the pixels can be read again from (empty: the CPU copy is the only one).
    mutable std::string _reloadFrom;
    mutable bool _pixelsReleased = false;
    // A plain picture's colour stands for its pixels (ResizePlain).
    mutable bool _plain = false;
    uint8_t _plainRgba[4] = {255, 255, 255, 255};
    bool _glStorage = false;  // the GPU texture has storage, of _glWidth x _glHeight
    bool _glPlain = false;  // that storage is the one texel of a plain picture
    int _glWidth = 0, _glHeight = 0;
    bool _glMipsCurrent = false;  // the GPU's mip chain matches its top level
    int _glMinFilter = 0, _glMagFilter = 0, _glWrap = 0;  // sampling set on the GPU texture
};

}  // namespace platform
