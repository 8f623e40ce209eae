#pragma once
// Plays a video clip into a texture: a component whose Update advances the clip by the unscaled
// frame time (a video keeps its pace while the game's time scale is 0), decodes the frames that
// are due and writes the last one into `texture()`, which any RawImage or material can show.
// Looping by default. Always silent: only the picture stream is read.
//
// Decoding needs no GL: the texture keeps its pixels on the CPU side and is uploaded only when
// something draws it, so the player works the same headless. A frame is written over the last one
// in the same GPU texture, with no mip chain to rebuild. A clip that cannot be opened or that
// breaks while playing is reported once, naming the file, and the player stops on its last frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace platform {

class Texture;
class VideoClip;
class VideoDecoder;

class VideoPlayer : public Behaviour {
    WY_COMPONENT(VideoPlayer, Behaviour)
public:
    static void Reflect(TypeBuilder<VideoPlayer>& t);

    VideoPlayer();
    ~VideoPlayer() override;

    // What to play: `clip`, or else the resource path in `url`.
    std::shared_ptr<VideoClip> clip;
    std::string url;
    bool isLooping = true;
    bool playOnAwake = false;
    float playbackSpeed = 1.0f;

    // Opens the clip and shows its first frame; false (reported) when it cannot be played.
    bool Prepare();
    bool isPrepared() const { return _decoder != nullptr; }
    void Play();
    void Pause();
    // Back to the first frame, not playing.
    void Stop();
    bool isPlaying() const { return _playing; }
    // Advances playback by `seconds` (Update does this with the unscaled frame time).
    void Step(float seconds);

    // The picture being shown; the same texture for the player's whole life.
    const std::shared_ptr<Texture>& texture() const { return _texture; }
    // Index of the frame shown in the current pass of the clip, and seconds into that pass.
    int frame() const { return _frame; }
    double time() const { return _time; }
    // Times the clip ran to its end and started over.
    int loops() const { return _loops; }
    const std::string& lastError() const { return _error; }

    void Awake() override;
    void Update() override;

private:
    bool Decode();  // the next frame; handles the end of the clip
    void Fail(const std::string& why);
    void Show();

    std::unique_ptr<VideoDecoder> _decoder;
    std::shared_ptr<VideoClip> _opened;
    std::shared_ptr<Texture> _texture;
    std::string _error;
    double _frameRate = 30.0;
    double _time = 0.0;
    int _frame = -1;
    int _loops = 0;
    bool _playing = false;
};

}  // namespace platform
