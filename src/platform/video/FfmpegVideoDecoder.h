#pragma once
// The video decoder on FFmpeg: libavformat reads the container, libavcodec decodes the picture
// stream, libswscale turns each frame into RGBA. One thread, no hardware decoding: the clips are
// small and decoding must work where there is no GPU.
#include "platform/video/VideoDecoder.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform {

class FfmpegVideoDecoder : public VideoDecoder {
public:
    FfmpegVideoDecoder() = default;
    ~FfmpegVideoDecoder() override;
    FfmpegVideoDecoder(const FfmpegVideoDecoder&) = delete;
    FfmpegVideoDecoder& operator=(const FfmpegVideoDecoder&) = delete;

    bool Open(const std::string& file, std::string& error) override;
    int width() const override { return _width; }
    int height() const override { return _height; }
    double frameRate() const override { return _frameRate; }
    int frameCount() const override { return _frameCount; }
    Result Next(std::string& error) override;
    void CopyFrame(std::vector<uint8_t>& rgba) override;
    bool Rewind(std::string& error) override;

    // Bigger pictures are refused: a phone's promotion clip never needs them.
    static constexpr int MAX_SIDE = 4096;

private:
    void Close();
    std::string Fail(const std::string& what, int code) const;

    std::string _file;
    AVFormatContext* _format = nullptr;
    AVCodecContext* _codec = nullptr;
    AVFrame* _frame = nullptr;  // the frame shown
    AVFrame* _decoded = nullptr;  // where the decoder writes; kept only when a frame came out
    AVPacket* _packet = nullptr;
    SwsContext* _sws = nullptr;
    int _stream = -1;
    int _width = 0;
    int _height = 0;
    double _frameRate = 0.0;
    int _frameCount = 0;
    bool _draining = false;
    bool _hasFrame = false;
};

}  // namespace platform
