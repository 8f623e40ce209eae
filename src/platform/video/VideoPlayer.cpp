/*
 * Turns elapsed time into decoded frames and copies the newest into one lasting texture. Prepare
 * opens the decoder and shows frame 0, Step adds time and calls Decode until the frame index
 * catches up, and Decode handles looping and the end of the clip. _time and _frame both count from
 * the start of the current pass and have to be reset together. Failures go through Fail, which
 * stops playback.
 */
#include "platform/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/debug/Log.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/video/VideoClip.h"
#include "platform/video/VideoDecoder.h"

namespace platform {

WY_REGISTER(VideoPlayer)

void VideoPlayer::Reflect(TypeBuilder<VideoPlayer>& t) {
    t.Field("clip", &VideoPlayer::clip)
        .Field("url", &VideoPlayer::url)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("playbackSpeed", &VideoPlayer::playbackSpeed);
}

// One opaque black pixel stands in until Prepare sizes the texture to the clip.
VideoPlayer::VideoPlayer() : _texture(std::make_shared<Texture>(1, 1, Color(0, 0, 0, 1))) {
    // A clip is shown at about its own size or larger: a mip chain would be rebuilt every frame for
    // nothing.
    _texture->mipmaps = false;
}
// Defined here because the header only forward-declares VideoDecoder, and destroying the
// unique_ptr needs the full type.
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Awake() {
    // Checking Prepare first keeps Play from trying a failed clip a second time.
    if (playOnAwake && Prepare()) Play();
}

void VideoPlayer::Update() { Step(Time::unscaledDeltaTime()); }

void VideoPlayer::Fail(const std::string& why) {
    _playing = false;
    if (why == _error) return;  // a clip that keeps failing is reported once
    _error = why;
    GameObject* go = gameObject();
    Debug::LogError("VideoPlayer" + (go ? " on " + go->name : std::string()) + ": " + why);
}

bool VideoPlayer::Prepare() {
    std::shared_ptr<VideoClip> source = clip;
    std::string why;
    if (!source) {
        if (url.empty()) {
            Fail("nothing to play (no clip and no url)");
            return false;
        }
        source = Resources::Load<VideoClip>(url, &why);
        if (!source) {
            Fail(why);
            return false;
        }
    }
    // Preparing the same clip again keeps the current position and playing state.
    if (_decoder && _opened == source) return true;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::Create();
    if (!decoder->Open(source->filePath, why)) {
        Fail(why);
        return false;
    }
    VideoDecoder::Result first = decoder->Next(why);
    if (first != VideoDecoder::Result::Frame) {
        Fail(first == VideoDecoder::Result::End ? source->filePath + ": holds no picture" : why);
        return false;
    }
    // Members change only after the first frame has decoded, so a failed Prepare leaves the
    // previous decoder and picture in place.
    _decoder = std::move(decoder);
    _opened = source;
    _frameRate = _decoder->frameRate() > 0.0 ? _decoder->frameRate() : 30.0;
    _frame = 0;
    _time = 0.0;
    _loops = 0;
    _playing = false;
    _error.clear();
    if (_texture->width() != _decoder->width() || _texture->height() != _decoder->height())
        _texture->Resize(_decoder->width(), _decoder->height());
    Show();
    return true;
}

// Resumes from the current frame; once a decoder exists, a newly assigned clip is picked up only
// by Prepare.
void VideoPlayer::Play() {
    if (!_decoder && !Prepare()) return;
    _playing = true;
}

void VideoPlayer::Pause() { _playing = false; }

void VideoPlayer::Stop() {
    _playing = false;
    // Frame 0 is already on the texture, so rewinding and decoding it again is unnecessary.
    if (!_decoder || _frame == 0) {
        _time = 0.0;
        return;
    }
    std::string why;
    if (!_decoder->Rewind(why) || _decoder->Next(why) != VideoDecoder::Result::Frame) {
        // An empty reason means Next reported the end rather than an error.
        Fail(why.empty() ? _opened->filePath + ": holds no picture after going back to the start" : why);
        return;
    }
    _frame = 0;
    _time = 0.0;
    Show();
}

// Needs a decoder that has delivered a frame.
void VideoPlayer::Show() {
    _decoder->CopyFrame(_texture->pixels());
    _texture->MarkModified();
}

bool VideoPlayer::Decode() {
    std::string why;
    VideoDecoder::Result result = _decoder->Next(why);
    if (result == VideoDecoder::Result::Frame) {
        ++_frame;
        return true;
    }
    if (result == VideoDecoder::Result::Error) {
        Fail(why);
        return false;
    }
    if (!isLooping) {
        _playing = false;
        // Pins the time to the last frame, dropping whatever ran past it.
        _time = _frame / _frameRate;
        return false;
    }
    // The end of a pass: the next one starts where the time went past it.
    const double passLength = (_frame + 1) / _frameRate;
    if (!_decoder->Rewind(why) || _decoder->Next(why) != VideoDecoder::Result::Frame) {
        Fail(why.empty() ? _opened->filePath + ": holds no picture after going back to the start" : why);
        return false;
    }
    _time = std::max(0.0, _time - passLength);
    _frame = 0;
    ++_loops;
    return true;
}

void VideoPlayer::Step(float seconds) {
    if (!_playing || !_decoder || seconds <= 0.0f) return;
    // A negative speed counts as 0, so playback never runs backwards.
    _time += static_cast<double>(seconds) * std::max(0.0f, playbackSpeed);
    // After a long stall the player catches up by at most about two passes and drops the rest.
    int budget = std::max(4, 2 * (_opened ? _opened->frameCount() : 0) + 2);
    bool changed = false;
    // The small addend absorbs rounding in the summed time: 2.9999999 frames counts as frame 3
    // instead of waiting for another step.
    while (_playing && _frame < static_cast<int>(std::floor(_time * _frameRate + 1e-6))) {
        if (--budget < 0) {
            // Moves the clock back to the frame reached, so the backlog does not return on the
            // next step.
            _time = _frame / _frameRate;
            break;
        }
        if (!Decode()) break;
        changed = true;
    }
    // Converts only the last decoded frame, however many were due, and still shows it when a later
    // one failed.
    if (changed) Show();
}

}  // namespace platform
