#pragma once
// Reads the pictures of a video file one frame after the other, as RGBA8 rows bottom to top (the
// layout of platform::Texture). Kind-neutral: the players and clips use this interface, and the
// build's backend sits behind Create(). Only pictures are read; a file's sound is never decoded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class VideoDecoder {
public:
    enum class Result { Frame, End, Error };

    virtual ~VideoDecoder() = default;

    // Opens `file`; false with a reason that names the file.
    virtual bool Open(const std::string& file, std::string& error) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double frameRate() const = 0;
    // Frames in the file as its container counts them (0 when it does not say).
    virtual int frameCount() const = 0;

    // Decodes the next frame (Frame), or says the file is over (End) or broken (Error, reason in
    // `error`, naming the file).
    virtual Result Next(std::string& error) = 0;
    // The last decoded frame as width * height RGBA8 pixels, bottom row first.
    virtual void CopyFrame(std::vector<uint8_t>& rgba) = 0;
    // Back to the first frame.
    virtual bool Rewind(std::string& error) = 0;

    // A decoder of the build's backend.
    static std::unique_ptr<VideoDecoder> Create();
};

}  // namespace platform
