/*
 * Demuxes a video file and decodes its picture stream one frame per call, converting a frame to
 * RGBA only when it is asked for. Open builds the whole FFmpeg state or tears it down again
 * through Close. Next alternates between taking frames from the decoder and feeding it packets,
 * and leaves the newest picture in _frame, where CopyFrame reads it. Once the file runs out,
 * _draining makes Next hand out the frames still buffered, until Rewind seeks back and clears that
 * state.
 */
#include "platform/video/FfmpegVideoDecoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {
// Packets the decoder may refuse in a row before the file counts as broken rather than damaged.
constexpr int MAX_BAD_PACKETS = 64;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
}  // namespace

FfmpegVideoDecoder::~FfmpegVideoDecoder() { Close(); }

// Works on a half-built or already closed decoder, since the FFmpeg free functions accept null.
// They also reset the pointers they are given, except sws_freeContext, which takes its pointer by
// value. _file is kept, so later messages can still name the file.
void FfmpegVideoDecoder::Close() {
    sws_freeContext(_sws);
    _sws = nullptr;
    av_packet_free(&_packet);
    av_frame_free(&_frame);
    av_frame_free(&_decoded);
    avcodec_free_context(&_codec);
    avformat_close_input(&_format);
    _stream = -1;
    _width = _height = _frameCount = 0;
    _frameRate = 0.0;
    _draining = _hasFrame = false;
}

// A negative code adds FFmpeg's text for it in brackets; any other code adds nothing.
std::string FfmpegVideoDecoder::Fail(const std::string& what, int code) const {
    return _file + ": " + what + (code < 0 ? " (" + ErrorText(code) + ")" : "");
}

bool FfmpegVideoDecoder::Open(const std::string& file, std::string& error) {
    // FFmpeg's own messages stay quiet: failures are reported through `error`, naming the file.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    // Reopening starts from an empty state, so nothing of an earlier file leaks or survives a
    // failed Open.
    Close();
    _file = file;
    int code = avformat_open_input(&_format, file.c_str(), nullptr, nullptr);
    // avformat_open_input frees the context and nulls the pointer when it fails, so there is
    // nothing to close here.
    if (code < 0) {
        error = Fail("cannot be opened as a video", code);
        return false;
    }
    if ((code = avformat_find_stream_info(_format, nullptr)) < 0) {
        error = Fail("is not a readable video", code);
        Close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    // The result is either a stream index or a negative error code, which is why _stream can be
    // passed on as the code below.
    _stream = av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (_stream < 0 || !decoder) {
        error =
            Fail(_stream == AVERROR_DECODER_NOT_FOUND ? "has a picture format this build cannot decode" : "has no picture stream",
                _stream);
        Close();
        return false;
    }
    AVStream* stream = _format->streams[_stream];
    _codec = avcodec_alloc_context3(decoder);
    _frame = av_frame_alloc();
    _decoded = av_frame_alloc();
    _packet = av_packet_alloc();
    if (!_codec || !_frame || !_decoded || !_packet) {
        error = Fail("out of memory", -1);
        Close();
        return false;
    }
    avcodec_parameters_to_context(_codec, stream->codecpar);
    // Has to be set before avcodec_open2, which sets up the decoder's threading.
    _codec->thread_count = 1;
    if ((code = avcodec_open2(_codec, decoder, nullptr)) < 0) {
        error = Fail("its picture stream cannot be decoded", code);
        Close();
        return false;
    }
    _width = _codec->width;
    _height = _codec->height;
    // The upper limit also bounds CopyFrame's buffer: 4096 x 4096 x 4 bytes is 64 MiB, and a row
    // is at most 16384 bytes.
    if (_width <= 0 || _height <= 0 || _width > MAX_SIDE || _height > MAX_SIDE) {
        error = Fail("has an unusable picture size " + std::to_string(_width) + "x" + std::to_string(_height), -1);
        Close();
        return false;
    }
    AVRational rate = av_guess_frame_rate(_format, stream, nullptr);
    // A rate of 30000/1001 becomes about 29.97; a missing rate, or one above 240, is replaced by
    // 30.
    _frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    if (_frameRate <= 0.0 || _frameRate > 240.0) _frameRate = 30.0;
    // Capped at 16777216 before narrowing to int; 0 means the container gives no count.
    _frameCount = stream->nb_frames > 0 ? static_cast<int>(std::min<int64_t>(stream->nb_frames, 1 << 24)) : 0;
    return true;
}

// Asks the decoder first and reads a packet only when it wants more input, because one packet may
// yield no frame or several.
VideoDecoder::Result FfmpegVideoDecoder::Next(std::string& error) {
    if (!_codec) {
        error = _file + ": not open";
        return Result::Error;
    }
    int badPackets = 0;
    for (;;) {
        int code = avcodec_receive_frame(_codec, _decoded);
        if (code == 0) {
            // av_frame_move_ref does not release what its target holds, so the old picture is
            // dropped first. Decoding goes into _decoded because avcodec_receive_frame clears its
            // argument even when no frame comes out, which would lose the picture being shown.
            av_frame_unref(_frame);
            av_frame_move_ref(_frame, _decoded);
            _hasFrame = true;
            return Result::Frame;
        }
        if (code == AVERROR_EOF) return Result::End;
        if (code != AVERROR(EAGAIN)) {
            error = Fail("decoding failed", code);
            return Result::Error;
        }
        if (_draining) return Result::End;
        code = av_read_frame(_format, _packet);
        if (code < 0) {
            // The end of the file, or a cut-off one: what the decoder still holds comes out first.
            _draining = true;
            // A null packet switches the decoder to draining: it then returns its buffered frames
            // and finally AVERROR_EOF.
            avcodec_send_packet(_codec, nullptr);
            continue;
        }
        if (_packet->stream_index != _stream) {
            av_packet_unref(_packet);
            continue;
        }
        code = avcodec_send_packet(_codec, _packet);
        // The decoder keeps its own reference to the data, so the packet can be released whatever
        // the send returned.
        av_packet_unref(_packet);
        if (code == AVERROR_INVALIDDATA) {
            // A damaged packet: skip it, as players do, unless nothing decodes any more.
            if (++badPackets > MAX_BAD_PACKETS) {
                error = Fail("too many damaged frames in a row", code);
                return Result::Error;
            }
            continue;
        }
        if (code < 0 && code != AVERROR(EAGAIN)) {
            error = Fail("decoding failed", code);
            return Result::Error;
        }
    }
}

void FfmpegVideoDecoder::CopyFrame(std::vector<uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(_width) * _height * 4);
    if (!_hasFrame || _frame->width != _width || _frame->height != _height) {
        // No frame yet, or a stream whose size changed midway: black rather than a misread buffer.
        std::fill(rgba.begin(), rgba.end(), uint8_t(0));
        // Every fourth byte is alpha; setting it makes the black opaque.
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        return;
    }
    // Reuses the scaler while size and pixel format stay the same and replaces it otherwise, so
    // the returned pointer must be stored again.
    _sws = sws_getCachedContext(_sws, _width, _height, static_cast<AVPixelFormat>(_frame->format), _width, _height,
        AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!_sws) {
        std::fill(rgba.begin(), rgba.end(), uint8_t(0));
        return;
    }
    // Written from the last row up (a negative stride), so row 0 of the result is the bottom.
    const int stride = _width * 4;
    // For a 4 x 3 picture the stride is 16, so rows are written at bytes 32, 16 and 0.
    uint8_t* dst[4] = {rgba.data() + static_cast<size_t>(_height - 1) * stride, nullptr, nullptr, nullptr};
    int dstStride[4] = {-stride, 0, 0, 0};
    sws_scale(_sws, _frame->data, _frame->linesize, 0, _height, dst, dstStride);
}

// Only repositions the reader: CopyFrame still returns the old picture until Next decodes one.
bool FfmpegVideoDecoder::Rewind(std::string& error) {
    if (!_codec) {
        error = _file + ": not open";
        return false;
    }
    const AVStream* stream = _format->streams[_stream];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    int code = av_seek_frame(_format, _stream, start, AVSEEK_FLAG_BACKWARD);
    // Falls back to a seek on the file as a whole (stream -1), accepting any position at or before
    // 0.
    if (code < 0) code = avformat_seek_file(_format, -1, INT64_MIN, 0, 0, 0);
    if (code < 0) {
        error = Fail("cannot go back to the start", code);
        return false;
    }
    // Drops frames buffered from before the seek and takes the decoder out of draining; without
    // it, Next would keep reporting the end.
    avcodec_flush_buffers(_codec);
    _draining = false;
    return true;
}

}  // namespace platform
