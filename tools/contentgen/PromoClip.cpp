/*
 * Paints a short animated clip frame by frame and encodes it into an MP4 file. GeneratePromoClip
 * runs the loop: DrawFrame repaints one shared Canvas from the frame number alone, sws_scale
 * converts it into one reused AVFrame, and Encoder::Send passes that to the codec and writes the
 * packets that come out. The order of calls matters: open the codec, copy its parameters to the
 * stream, write the header, send the frames, flush with null, write the trailer. Failures return
 * false with the reason, and Encoder's destructor releases whatever had been allocated.
 */
#include "PromoClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace contentgen {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Top-down RGBA canvas, the order the encoder takes.
struct Canvas {
    int w = PROMO_WIDTH, h = PROMO_HEIGHT;
    // Sized from the constants, while Put indexes by w, so w and h must keep their defaults unless
    // px is resized too.
    std::vector<uint8_t> px = std::vector<uint8_t>(static_cast<size_t>(PROMO_WIDTH) * PROMO_HEIGHT * 4);
    // Pixels outside the canvas are dropped, so shapes may hang over an edge. Nothing is blended:
    // later drawing replaces earlier.
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
    // x1 and y1 are exclusive, and an empty or inverted range draws nothing.
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) Put(x, y, c);
    }
    // Tests pixel centres, hence the 0.5. The box is one pixel wider each way because the casts
    // truncate: with cx 80 and r 13 it scans columns 66 to 94 and paints at most 67 to 92.
    void Disc(double cx, double cy, double r, Rgb c) {
        for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
            for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) Put(x, y, c);
    }
};

// 5x7 capitals for the two lines of the clip.
const char* Glyph(char c) {
    // Seven rows of five characters, top row first, '1' for a set pixel. 'T' starts with the full
    // row 11111, then 00100. Text reads exactly 35 characters.
    switch (c) {
        case 'W': return "10001100011000110101101011101110001";
        case 'R': return "11110100011000111110101001001010001";
        case 'E': return "11111100001000011110100001000011111";
        case 'C': return "01110100011000010000100001000101110";
        case 'K': return "10001100101010011000101001001010001";
        case 'I': return "01110001000010000100001000010001110";
        case 'T': return "11111001000010000100001000010000100";
        case '!': return "00100001000010000100001000000000100";
        case 'P': return "11110100011000111110100001000010000";
        case 'L': return "10000100001000010000100001000011111";
        case 'A': return "01110100011000111111100011000110001";
        case 'Y': return "10001100010101000100001000010000100";
        case 'N': return "10001110011010110011100011000110001";
        case 'O': return "01110100011000110001100011000101110";
        // The space lands here too; Text draws nothing for it but still moves on one cell.
        default: return nullptr;
    }
}

// `text` centred on the row `top`, each font pixel `scale` pixels, with a one-pixel shadow.
void Text(Canvas& canvas, const char* text, int top, int scale, Rgb colour) {
    int n = 0;
    for (const char* c = text; *c; ++c) ++n;
    const int advance = 6 * scale;
    // The last letter's trailing gap is not counted. "WRECK IT!" at scale 4 is 9 * 24 - 4 = 212
    // wide, so it starts at x = 14.
    int x = (canvas.w - (n * advance - scale)) / 2;
    for (const char* c = text; *c; ++c, x += advance) {
        const char* g = Glyph(*c);
        if (!g) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g[row * 5 + col] == '1') {
                    int px = x + col * scale, py = top + row * scale;
                    // The shadow only reaches cells to the right and below, which are drawn later,
                    // so it never darkens a lit font pixel.
                    canvas.Rect(px + 2, py + 2, px + scale + 2, py + scale + 2, Rgb{0, 0, 0});
                    canvas.Rect(px, py, px + scale, py + scale, colour);
                }
    }
}

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

void DrawFrame(Canvas& c, int frame) {
    // Seconds into the clip. Everything is painted back to front, and the full background fill
    // below erases the previous frame.
    const double t = static_cast<double>(frame) / PROMO_FPS;
    const Rgb background{PROMO_BACKGROUND[0], PROMO_BACKGROUND[1], PROMO_BACKGROUND[2]};
    c.Rect(0, 0, c.w, c.h, background);
    // Ground.
    const int groundTop = 262;
    c.Rect(0, groundTop, c.w, 290, Rgb{74, 68, 62});
    c.Rect(0, groundTop, c.w, groundTop + 3, Rgb{110, 100, 90});

    // The press comes down (easing in), flattens the car, waits, and goes back up.
    const double crush = Clamp01((t - 1.0) / 0.4);
    // The phases must meet or the press jumps: it falls from 20 to 186 in the first second, pushes
    // on to 226 by 1.4 s, holds until 2.4 s, and is back at 20 by 3.2 s.
    double pressBottom;
    if (t < 1.0)
        pressBottom = 20.0 + 166.0 * t * t;
    else if (t < 2.4)
        pressBottom = 186.0 + 40.0 * crush;
    else
        pressBottom = 226.0 - 206.0 * Clamp01((t - 2.4) / 0.8);

    // The car, side view; the cabin folds into the body as the press goes down.
    const int bodyTop = static_cast<int>(std::lround(212 + 14 * crush));
    // Same formula as the press's second phase, so the roof stays under the block. At full crush
    // cabinTop and bodyTop are both 226 and the cabin has no height.
    const int cabinTop = static_cast<int>(std::lround(186 + 40 * crush));
    const Rgb red{214, 38, 38}, darkRed{150, 20, 24}, glass{150, 210, 240}, tyre{24, 24, 28}, rim{170, 170, 180};
    c.Rect(80, cabinTop, 165, bodyTop, darkRed);
    // The windows need room for their insets. At frame 18 the cabin is 13 pixels high and keeps
    // them; at frame 19 it is 8 and they go.
    if (bodyTop - cabinTop > 8) {
        c.Rect(88, cabinTop + 4, 118, bodyTop - 2, glass);
        c.Rect(126, cabinTop + 4, 157, bodyTop - 2, glass);
    }
    c.Rect(45, bodyTop, 195, 246, red);
    c.Rect(45, bodyTop, 195, bodyTop + 3, Rgb{240, 90, 80});
    c.Rect(185, bodyTop + 4, 195, bodyTop + 10, Rgb{255, 230, 120});  // headlight
    for (double wheel : {80.0, 160.0}) {
        c.Disc(wheel, 250, 13, tyre);
        c.Disc(wheel, 250, 6, rim);
    }

    // Rod and press block, striped.
    const int pb = static_cast<int>(std::lround(pressBottom));
    // While pb is below 50 the rod is empty and the block is partly above the picture; Rect clips
    // both.
    c.Rect(110, 0, 130, pb - 50, Rgb{70, 72, 80});
    c.Rect(30, pb - 50, 210, pb, Rgb{150, 150, 162});
    for (int x = 30; x < 210; x += 24) c.Rect(x, pb - 12, x + 12, pb, Rgb{240, 200, 40});

    // Coins burst out of the car at the impact and bounce to rest on the ground.
    if (t >= 1.0) {
        const double age = t - 1.0;
        for (int k = 0; k < 12; ++k) {
            // Sideways speeds run evenly from -93.5 to 93.5 pixels per second, symmetric about the
            // car.
            const double vx = (k - 5.5) * 17.0;
            // Negative is upwards. The remainder scatters the speeds without a random source, so
            // each run draws the same picture: k = 0 gives 190, k = 3 gives 211.
            const double vy = -(190.0 + (k * 37 % 90));
            double x = 120.0 + vx * age;
            double y = 215.0 + vy * age + 0.5 * 430.0 * age * age;
            // A coin's centre stops at y = 256, then slides on sideways until the next line holds
            // it 8 pixels from the edge.
            y = std::min(y, groundTop - 6.0);
            x = std::min(std::max(x, 8.0), c.w - 8.0);
            c.Disc(x, y, 7, Rgb{170, 110, 10});
            c.Disc(x, y, 5, Rgb{255, 205, 40});
        }
    }

    Text(c, "WRECK IT!", 44, 4, Rgb{255, 255, 255});
    // Steady for two seconds, then blinking in runs of five frames: shown for 30 to 34, hidden for
    // 35 to 39.
    if (t < 2.0 || (frame / 5) % 2 == 0) Text(c, "PLAY NOW", 306, 3, Rgb{255, 220, 60});

    // Progress bar.
    const int fill = (frame + 1) * PROMO_WIDTH / PROMO_FRAMES;
    // Frame 0 fills 4 columns and frame 59 all 240.
    c.Rect(0, c.h - PROMO_BAR_HEIGHT, c.w, c.h, Rgb{PROMO_BAR_EMPTY[0], PROMO_BAR_EMPTY[1], PROMO_BAR_EMPTY[2]});
    c.Rect(0, c.h - PROMO_BAR_HEIGHT, fill, c.h, Rgb{PROMO_BAR_FILL[0], PROMO_BAR_FILL[1], PROMO_BAR_FILL[2]});
}

std::string AvError(const std::string& what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return what + ": " + text;
}

// Owns the encoder's objects for one file.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    // Also runs on a half-built encoder, since these calls accept null. The file is closed first
    // because avformat_free_context does not do it; the stream goes with the format context.
    ~Encoder() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
    // Sends one picture (or the end, with null) and writes the packets that come out.
    bool Send(AVFrame* picture, std::string& error) {
        // One picture may yield no packet or several, so the loop drains until the codec wants
        // more input (EAGAIN) or has been flushed (EOF). Both mean success.
        int code = avcodec_send_frame(codec, picture);
        if (code < 0) return error = AvError("encoding a frame", code), false;
        for (;;) {
            code = avcodec_receive_packet(codec, packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return error = AvError("encoding a frame", code), false;
            // The codec counts in frames, but the muxer may pick another stream time base when the
            // header is written.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, so it can be reused without an
            // unref.
            code = av_interleaved_write_frame(format, packet);
            if (code < 0) return error = AvError("writing a frame", code), false;
        }
    }
};

}  // namespace

bool GeneratePromoClip(const std::string& resourcesDir, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(resourcesDir) / "CrossPromo";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return error = "cannot create " + dir.string() + ": " + ec.message(), false;
    const std::string file = (dir / "wreck_promo.mp4").string();

    Encoder e;
    int code = avformat_alloc_output_context2(&e.format, nullptr, "mp4", file.c_str());
    if (code < 0 || !e.format) return error = AvError("the MP4 writer", code), false;
    // No versions, dates or random ids in the file: the same bytes at every run.
    e.format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!mpeg4) return error = "this FFmpeg has no MPEG-4 encoder", false;
    e.stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(mpeg4);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.stream || !e.codec || !e.frame || !e.packet) return error = "out of memory", false;
    e.codec->width = PROMO_WIDTH;
    e.codec->height = PROMO_HEIGHT;
    // One tick per frame, which lets the frame number serve as the timestamp.
    e.codec->time_base = AVRational{1, PROMO_FPS};
    e.codec->framerate = AVRational{PROMO_FPS, 1};
    e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    e.codec->gop_size = 2 * PROMO_FPS;
    e.codec->max_b_frames = 0;
    // One thread keeps the output independent of the machine's core count.
    e.codec->thread_count = 1;
    e.codec->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    // Quantiser 6 in lambda units, used because of the QSCALE flag.
    e.codec->global_quality = FF_QP2LAMBDA * 6;
    // Must be set before the codec opens, which is when it puts its headers in the extradata
    // copied to the stream below.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((code = avcodec_open2(e.codec, mpeg4, nullptr)) < 0) return error = AvError("the MPEG-4 encoder", code), false;
    avcodec_parameters_from_context(e.stream->codecpar, e.codec);
    e.stream->time_base = e.codec->time_base;
    e.stream->avg_frame_rate = e.codec->framerate;
    if ((code = avio_open(&e.format->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) return error = AvError(file, code), false;
    if ((code = avformat_write_header(e.format, nullptr)) < 0) return error = AvError("writing " + file, code), false;

    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = PROMO_WIDTH;
    e.frame->height = PROMO_HEIGHT;
    if ((code = av_frame_get_buffer(e.frame, 0)) < 0) return error = AvError("a frame buffer", code), false;
    // The size is unchanged; only the pixel format is converted. The last two flags favour exact,
    // repeatable rounding over speed.
    e.sws = sws_getContext(PROMO_WIDTH, PROMO_HEIGHT, AV_PIX_FMT_RGBA, PROMO_WIDTH, PROMO_HEIGHT, AV_PIX_FMT_YUV420P,
        SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!e.sws) return error = "no RGBA to YUV conversion", false;

    Canvas canvas;
    for (int i = 0; i < PROMO_FRAMES; ++i) {
        DrawFrame(canvas, i);
        // The encoder may still hold the last picture's buffer; this gives the frame its own
        // before it is overwritten.
        if ((code = av_frame_make_writable(e.frame)) < 0) return error = AvError("a frame buffer", code), false;
        const uint8_t* src[4] = {canvas.px.data(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {PROMO_WIDTH * 4, 0, 0, 0};
        sws_scale(e.sws, src, srcStride, 0, PROMO_HEIGHT, e.frame->data, e.frame->linesize);
        e.frame->pts = i;
        e.frame->quality = e.codec->global_quality;  // a fixed quantiser is read from each picture
        if (!e.Send(e.frame, error)) return false;
    }
    // Drains delayed packets, which must be written before the trailer.
    if (!e.Send(nullptr, error)) return false;
    if ((code = av_write_trailer(e.format)) < 0) return error = AvError("finishing " + file, code), false;
    return true;
}

}  // namespace contentgen
