/*
 * Holds a picture as RGBA bytes with rows bottom-up and mirrors it into a GL texture on demand.
 * Edits change the CPU copy, raise _version and add to _dirty; GetGLHandle later uploads what is
 * needed, sets the sampling and may drop the CPU copy of a picture loaded from a file. The bytes
 * can therefore be absent in two ways, released after an upload or not yet made for a one-colour
 * picture, so pixel edits first call RestorePixels and then FillPlain.
 */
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

#include "platform/debug/Log.h"

namespace platform {
namespace {
// Counts GL contexts. A texture whose own _glEpoch differs holds a name from a context that is
// gone.
uint64_t g_glEpoch = 0;
constexpr int LARGEST_SIDE = 8192;
Texture::UploadCounters g_counters;

// True when the bytes are a PNG whose every chunk lies within them; the decoder sizes its buffers
// by the lengths the chunks claim, before it reads them.
bool CheckPng(const unsigned char* bytes, size_t size, std::string& why) {
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || !std::equal(SIGNATURE, SIGNATURE + 8, bytes)) return why = "no PNG signature", false;
    for (size_t at = 8; at < size;) {
        // A chunk is 4 length bytes, 4 type bytes, the data and a 4-byte checksum, so 12 bytes is
        // the least it can take. This test also keeps the subtraction below from wrapping.
        if (size - at < 12) return why = "a chunk is cut off at byte " + std::to_string(at), false;
        auto byte = [&](size_t i) { return static_cast<uint32_t>(bytes[at + i]); };
        // PNG lengths are big-endian: the bytes 0, 0, 1, 0 mean 256.
        uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (length > size - at - 12)
            return why = "a chunk at byte " + std::to_string(at) + " claims " + std::to_string(length) + " bytes", false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;  // what follows the end is not read
        // A first chunk with 13 data bytes starts at 8, so the next one starts at 8 + 12 + 13 =
        // 33.
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

bool IsJpeg(const unsigned char* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}
}  // namespace

// Makes no GL calls; each texture finds out through DropStaleGL at its next GetGLHandle.
void Texture::ForgetAllGL() { ++g_glEpoch; }

// The old name is forgotten, not deleted: in the new context the same number could belong to
// another texture.
bool Texture::DropStaleGL() {
    if (_glEpoch == g_glEpoch) return false;
    _glEpoch = g_glEpoch;
    ReleaseGL();
    return true;
}

Texture::Texture(int width, int height, const Color& fill) {
    Resize(width, height);
    // Clamps, then rounds to the nearest step: 0.5 gives 127.5 and is stored as 128.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const uint8_t rgba[4] = {byte(fill.r), byte(fill.g), byte(fill.b), byte(fill.a)};
    for (size_t i = 0; i < _pixels.size(); i += 4) std::copy_n(rgba, 4, &_pixels[i]);
}

Texture::~Texture() {
    // A handle of an earlier context went with it; one of the current context is given back, or
    // every picture that comes and goes (paint, the garage's pictures) would stay in the driver.
    if (HoldsLiveGL()) {
        GLuint name = _glHandle;
        glDeleteTextures(1, &name);
    }
}

bool Texture::HoldsLiveGL() const { return _glHandle != 0 && _glEpoch == g_glEpoch; }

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
    auto texture = Decode(bytes.data(), bytes.size(), file, error);
    // Only pictures loaded here get a reload path, and that path is what allows their CPU copy to
    // be dropped. A picture decoded from memory has nowhere to be read from again.
    if (texture) texture->_reloadFrom = file;
    return texture;
}

std::shared_ptr<Texture> Texture::Decode(const unsigned char* bytes, size_t size, const std::string& where, std::string& error) {
    // PNG whose chunks fit in the bytes, or JPEG; and only a size a phone can hold: a small file can
    // ask for gigabytes.
    std::string why;
    // The first byte only picks which check to run; CheckPng then compares the whole signature.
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
    // Reads only the header, so an oversized picture is refused before its pixels are allocated.
    // At the limit, 8192 x 8192 x 4 bytes is 256 MiB. If the header cannot be read, the decoder
    // below fails and gives the reason.
    if (stbi_info_from_memory(bytes, length, &w, &h, &channels) && (w > LARGEST_SIDE || h > LARGEST_SIDE)) {
        error = where + ": the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", more than " +
            std::to_string(LARGEST_SIDE) + " pixels a side";
        return nullptr;
    }
    // GL takes the bottom row first, while picture files start at the top. This setting is global
    // to stb_image and stays on.
    stbi_set_flip_vertically_on_load(1);
    // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count.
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
    // Calling pixels() restores or fills the CPU copy, which is why _pixels can be used directly
    // below.
    if (pixels().size() < static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4)
        return error = file + ": " + Describe() + " holds no pixels to write", false;
    // Our rows run bottom-up, a PNG's top-down.
    stbi_flip_vertically_on_write(1);
    bool ok = stbi_write_png(file.c_str(), _width, _height, 4, _pixels.data(), _width * 4) != 0;
    // The flip is a global stb setting, so it is switched off again for other writers.
    stbi_flip_vertically_on_write(0);
    if (!ok) error = file + ": could not be written";
    return ok;
}

// The caller gets a reference it may hold and write through, so the copy is kept from now on and
// no longer released after uploads. Writes made this way are not tracked; follow them with
// MarkModified.
std::vector<uint8_t>& Texture::pixels() {
    RestorePixels(true);
    FillPlain();
    return _pixels;
}

const std::vector<uint8_t>& Texture::pixels() const {
    RestorePixels(true);
    FillPlain();
    return _pixels;
}

// Turns a one-colour picture into real bytes. _glPlain is left as it was, and that mismatch makes
// the next GetGLHandle replace the single texel with full-size storage.
void Texture::FillPlain() const {
    if (!_plain) return;
    _plain = false;
    _pixels.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4);
    for (size_t i = 0; i < _pixels.size(); i += 4) std::copy_n(_plainRgba, 4, &_pixels[i]);
}

// Reads released pixels back from their file. `keep` true also forgets the path, so the copy stays
// for good, as it must once it may differ from the file; Upload passes false and the copy can be
// released again.
void Texture::RestorePixels(bool keep) const {
    if (_pixelsReleased) {
        _pixelsReleased = false;
        std::string error;
        std::shared_ptr<Texture> again = LoadFile(_reloadFrom, "", error);
        // The size must match because the rest of the object, including the GL storage, goes by
        // _width and _height.
        if (again && again->_width == _width && again->_height == _height) {
            _pixels = std::move(again->_pixels);
        } else {
            // The file changed or went since the picture was loaded: the GPU copy stays right, the
            // CPU copy is white, and the log says which picture.
            Debug::LogError(Describe() + ": its pixels could not be read again from " + _reloadFrom + " (" +
                (again ? "the picture is now " + std::to_string(again->_width) + " x " + std::to_string(again->_height) : error) +
                ")");
            _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 255);
            keep = true;
        }
    }
    if (keep) _reloadFrom.clear();
}

void Texture::ReleasePixelsIfUploaded() {
    // The bytes may go only if they can be read again, GL has its storage and no edit is waiting
    // to be sent.
    if (_reloadFrom.empty() || _pixelsReleased || !_glStorage || !_dirty.empty()) return;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(_pixels);
    _pixelsReleased = true;
}

void Texture::ResizePlain(int width, int height, const Color& colour) {
    // Resets the plain, released and reload state without allocating for the new size. A plain
    // 2048 x 2048 picture then needs 4 bytes of colour instead of 16 MiB.
    Resize(0, 0);
    _width = std::max(0, width);
    _height = std::max(0, height);
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    _plainRgba[0] = byte(colour.r), _plainRgba[1] = byte(colour.g), _plainRgba[2] = byte(colour.b),
    _plainRgba[3] = byte(colour.a);
    std::vector<uint8_t>().swap(_pixels);
    _plain = true;
    MarkModified();
}

// Discards the contents: the picture becomes opaque white, and negative sides become 0. The
// released flag and path are cleared before MarkModified, whose RestorePixels would otherwise read
// the old file over the new pixels.
void Texture::Resize(int width, int height) {
    _plain = false;
    _pixelsReleased = false;
    _reloadFrom.clear();
    _width = std::max(0, width);
    _height = std::max(0, height);
    _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 255);
    MarkModified();
}

std::string Texture::Describe() const {
    const std::string& name = resourcePath.empty() ? filePath : resourcePath;
    return "texture " + (name.empty() ? std::string() : "'" + name + "' ") + "(" + std::to_string(_width) + " x " +
        std::to_string(_height) + ")";
}

void Texture::MarkModified() {
    RestorePixels(true);
    ++_version;
    // Earlier marks are covered by the full rectangle, so they are dropped first.
    _dirty.Clear();
    _dirty.Add(RectInt(0, 0, _width, _height));
}

// Trims `rect` to the picture: in a 64 x 64 picture, 10 x 10 at (60, 60) becomes 4 x 4. An empty
// rectangle succeeds and comes back empty, so callers test for that next. A failure message goes
// to `error` if given, otherwise to the log.
bool Texture::Clip(RectInt& rect, std::string* error) const {
    std::string why;
    if (rect.width < 0 || rect.height < 0)
        why = "the rectangle " + rect.ToString() + " has a negative side";
    else if (rect.empty())
        return rect = RectInt(), true;
    else if (RectInt::Intersection(rect, RectInt(0, 0, _width, _height)).empty())
        why = "the rectangle " + rect.ToString() + " lies wholly outside the picture";
    if (why.empty()) {
        rect = RectInt::Intersection(rect, RectInt(0, 0, _width, _height));
        return true;
    }
    why = Describe() + ": " + why;
    if (error)
        *error = why;
    else
        Debug::LogError(why);
    return false;
}

bool Texture::MarkModified(const RectInt& rect, std::string* error) {
    RectInt clipped = rect;
    if (!Clip(clipped, error)) return false;
    if (clipped.empty()) return true;
    // A released copy has to be back before the mark is set, since the next upload reads the
    // marked area from it.
    RestorePixels(true);
    ++_version;
    _dirty.Add(clipped);
    return true;
}

// `rgba` points at the pixel for the corner of the unclipped `rect`, and rowLength counts pixels,
// not bytes. The source must hold every row up to the last one inside the picture, which cannot be
// checked here.
bool Texture::SetPixels(const RectInt& rect, const uint8_t* rgba, int rowLength, std::string* error) {
    RectInt clipped = rect;
    if (!Clip(clipped, error)) return false;
    if (clipped.empty()) return true;
    // The part of the source that lands inside the picture; its rows must hold what is read of them.
    const int64_t skipX = int64_t{clipped.x} - rect.x, skipY = int64_t{clipped.y} - rect.y;
    RestorePixels(true);
    FillPlain();
    std::string why;
    // All checks come before the first copy, so a refused call leaves the pixel values as they
    // were.
    if (!rgba)
        why = "no pixels to write into " + rect.ToString();
    else if (_pixels.size() < static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4)
        why = "its pixels were cut short (" + std::to_string(_pixels.size()) + " bytes)";
    else if (rowLength < skipX + clipped.width)
        why = "rows of " + std::to_string(rowLength) + " pixels are shorter than the rectangle " + rect.ToString() +
            " reads of them";
    if (!why.empty()) {
        why = Describe() + ": " + why;
        if (error)
            *error = why;
        else
            Debug::LogError(why);
        return false;
    }
    const size_t stride = static_cast<size_t>(rowLength) * 4, rowBytes = static_cast<size_t>(clipped.width) * 4;
    // With rect (-2, 0, 10, 5) the clipped part starts at x 0 and is 8 wide, so skipX is 2: each
    // row is read from byte 8 on, and rowLength must be at least 10.
    for (int row = 0; row < clipped.height; ++row) {
        const uint8_t* from =
            rgba + (static_cast<size_t>(skipY) + static_cast<size_t>(row)) * stride + static_cast<size_t>(skipX) * 4;
        const size_t to =
            (static_cast<size_t>(clipped.y + row) * static_cast<size_t>(_width) + static_cast<size_t>(clipped.x)) * 4;
        std::copy_n(from, rowBytes, &_pixels[to]);
    }
    ++_version;
    _dirty.Add(clipped);
    return true;
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color(0, 0, 0, 0);
    // Answered from the stored colour, so reading a plain picture does not make it allocate its
    // bytes.
    if (_plain) return Color(_plainRgba[0] / 255.0f, _plainRgba[1] / 255.0f, _plainRgba[2] / 255.0f, _plainRgba[3] / 255.0f);
    const std::vector<uint8_t>& p = pixels();
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4;
    if (i + 3 >= p.size()) return Color(0, 0, 0, 0);  // a render texture not read back yet
    return Color(p[i] / 255.0f, p[i + 1] / 255.0f, p[i + 2] / 255.0f, p[i + 3] / 255.0f);
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    RestorePixels(true);
    FillPlain();
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4;
    if (i + 3 >= _pixels.size()) return;
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    _pixels[i] = byte(c.r);
    _pixels[i + 1] = byte(c.g);
    _pixels[i + 2] = byte(c.b);
    _pixels[i + 3] = byte(c.a);
    ++_version;
    _dirty.Add(RectInt(x, y, 1, 1));
}

// Everything waiting reaches GL here, so a GL context must be current. Stale state goes first, so
// that a new name can be made; releasing the CPU copy comes last, because Upload reads it.
uint32_t Texture::GetGLHandle() {
    DropStaleGL();
    if (_glHandle == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        _glHandle = name;
    }
    const bool wantMips = filterMode == FilterMode::Bilinear && mipmaps && _width > 0 && _height > 0;
    // Storage fits only if both the size and the kind match: a plain picture has one texel in GL,
    // a written one has them all.
    const bool sized = _glStorage && _glWidth == _width && _glHeight == _height && _glPlain == _plain;
    if (!sized || !_dirty.empty() || (wantMips && !_glMipsCurrent)) Upload();
    ApplySampling();
    ReleasePixelsIfUploaded();
    return _glHandle;
}

void Texture::Upload() {
    // A new context after the copy was let go: the file gives the pixels back for this upload.
    RestorePixels(false);
    glBindTexture(GL_TEXTURE_2D, _glHandle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Compared after the branches to tell whether pixels were really sent.
    const int64_t before = g_counters.pixels;
    if (_plain && (!_glStorage || !_glPlain || _glWidth != _width || _glHeight != _height)) {
        // One texel of the colour samples as the whole picture would, at any size or filter.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, _plainRgba);
        _glStorage = _glPlain = true;
        // Records the picture's size, not the 1 x 1 of the storage, so the size comparisons work
        // the same for plain pictures.
        _glWidth = _width;
        _glHeight = _height;
        _glMipsCurrent = false;
        g_counters.pixels += 1;
        ++g_counters.storageCreated;
    } else if (_plain) {
        // Still one colour: the texel stands.
    } else if (!_glStorage || _glPlain || _glWidth != _width || _glHeight != _height) {
        // New storage: only the first upload, a new size and a plain picture's first writing come here.
        _glPlain = false;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
            _pixels.empty() ? nullptr : _pixels.data());
        _glStorage = true;
        _glWidth = _width;
        _glHeight = _height;
        _glMipsCurrent = false;
        g_counters.pixels += static_cast<int64_t>(_width) * _height;
        ++g_counters.storageCreated;
    } else {
        SendRegion();
    }
    _dirty.Clear();
    if (g_counters.pixels != before) {
        ++g_counters.uploads;
        // Sent pixels change only the base level, so the smaller levels are out of date. They are
        // rebuilt once below, after all regions are in.
        _glMipsCurrent = false;
    }
    if (filterMode == FilterMode::Bilinear && mipmaps && !_glMipsCurrent && _width > 0 && _height > 0) {
        glGenerateMipmap(GL_TEXTURE_2D);
        _glMipsCurrent = true;
        ++g_counters.mipChainsBuilt;
    }
}

void Texture::SendRegion() {
    if (_dirty.empty() || _pixels.size() < static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4) return;
    // Most of the picture changed: one call for all of it beats several for its parts.
    const int64_t whole = static_cast<int64_t>(_width) * _height;
    // In a 100 x 100 picture, 5000 marked pixels already send the whole, while 4999 send the
    // separate rectangles.
    std::vector<RectInt> rects =
        _dirty.area() * 2 >= whole ? std::vector<RectInt>{RectInt(0, 0, _width, _height)} : _dirty.rects();
    // Each rectangle is read straight out of the CPU copy: its rows are the picture's rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, _width);
    for (const RectInt& r : rects) {
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
        // The data pointer stays at the start of the picture, and the skip settings move GL to the
        // rectangle: at (10, 20) in a picture 100 wide, reading starts at byte (20 * 100 + 10) * 4
        // = 8040.
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
        g_counters.pixels += r.area();
    }
    // Everyone else uploads tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

void Texture::ApplySampling() {
    const bool bilinear = filterMode == FilterMode::Bilinear;
    const GLint minFilter = bilinear ? (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST;
    const GLint magFilter = bilinear ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // These settings live in the GL texture object, so they are sent only when they change.
    // ReleaseGL zeroes the remembered values, which match no real setting, so a new name gets them
    // all.
    if (minFilter == _glMinFilter && magFilter == _glMagFilter && wrap == _glWrap) return;
    glBindTexture(GL_TEXTURE_2D, _glHandle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    _glMinFilter = minFilter;
    _glMagFilter = magFilter;
    _glWrap = wrap;
}

// Drops the marks without sending anything, so the marked areas will not be uploaded on their
// account.
void Texture::MarkUploaded() { _dirty.Clear(); }

// Only forgets the GL side and makes no GL calls, so it also works after the context is gone. The
// CPU pixels and the reload path are untouched.
void Texture::ReleaseGL() {
    _glHandle = 0;
    _glStorage = _glPlain = false;
    _glWidth = _glHeight = 0;
    _glMipsCurrent = false;
    _glMinFilter = _glMagFilter = _glWrap = 0;
    // The next upload makes new storage and sends every pixel, whatever was marked.
    _dirty.Clear();
}

const Texture::UploadCounters& Texture::uploadCounters() { return g_counters; }
void Texture::ResetUploadCounters() { g_counters = UploadCounters(); }

// All callers share this one texture, so an edit to it would show everywhere it is used.
std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = std::make_shared<Texture>(1, 1, Color(1, 1, 1, 1));
    return white;
}

}  // namespace platform
