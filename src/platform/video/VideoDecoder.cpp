/*
 * Binds the decoder interface to FFmpeg; the caller owns the unopened result.
 */
#include "platform/video/VideoDecoder.h"

#include "platform/video/FfmpegVideoDecoder.h"

namespace platform {

std::unique_ptr<VideoDecoder> VideoDecoder::Create() { return std::make_unique<FfmpegVideoDecoder>(); }

}  // namespace platform
