/*
 * Builds a clip's metadata by opening the file with a temporary decoder and decoding its first
 * frame. The decoder is gone when loading returns, so a clip holds no open file.
 */
#include "platform/video/VideoClip.h"

#include "platform/video/VideoDecoder.h"

namespace platform {

namespace {
// Counting by decoding is only for containers that do not say; a promotion clip is far shorter.
constexpr int MAX_COUNTED_FRAMES = 100000;
}  // namespace

std::shared_ptr<VideoClip> VideoClip::LoadFile(const std::string& file, const std::string& resourcePath, std::string& error) {
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::Create();
    if (!decoder->Open(file, error)) return nullptr;
    VideoDecoder::Result first = decoder->Next(error);
    if (first != VideoDecoder::Result::Frame) {
        if (first == VideoDecoder::Result::End) error = file + ": holds no picture";
        return nullptr;
    }
    auto clip = std::make_shared<VideoClip>();
    clip->resourcePath = resourcePath;
    clip->filePath = file;
    clip->_width = decoder->width();
    clip->_height = decoder->height();
    clip->_frameRate = decoder->frameRate();
    clip->_frameCount = decoder->frameCount();
    // The first frame is already decoded, so counting starts at 1: a five-frame file gives four
    // more frames, then the end. A decoding error also ends the count, and the clip still loads
    // with the frames found so far.
    if (clip->_frameCount <= 0) {
        int frames = 1;
        std::string ignored;
        while (frames < MAX_COUNTED_FRAMES && decoder->Next(ignored) == VideoDecoder::Result::Frame) ++frames;
        clip->_frameCount = frames;
    }
    return clip;
}

// The path doubles as the clip's resource path.
std::shared_ptr<VideoClip> VideoClip::Open(const std::string& file, std::string& error) { return LoadFile(file, file, error); }

}  // namespace platform
