#pragma once
// A sound loaded from the resources folder ("Sounds/Effects/shot" -> shot.wav or shot.ogg), decoded
// to 16-bit mono or stereo. The samples stay with the clip, so a clip loaded before the device
// opens (or kept across a reopen) gets its device buffer on first play.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/Asset.h"

namespace platform {

class AudioClip : public Asset {
public:
    static std::vector<std::string> Extensions() { return {".wav", ".ogg"}; }
    static std::shared_ptr<AudioClip> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // A clip made in code from interleaved 16-bit samples (1 or 2 channels).
    static std::shared_ptr<AudioClip> Create(
        const std::string& name, std::vector<int16_t> samples, int channels, int frequency, std::string& error);

    AudioClip() = default;
    ~AudioClip() override;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return _name; }
    float length() const;  // seconds
    int frequency() const { return _frequency; }
    int channels() const { return _channels; }
    size_t frames() const { return _channels > 0 ? _samples.size() / static_cast<size_t>(_channels) : 0; }

    // The device buffer holding this clip, made on first use after the device opens; 0 when no
    // device is open or it could not be made (reported once).
    uint32_t DeviceBuffer();

private:
    std::string _name;
    std::vector<int16_t> _samples;
    int _channels = 0;
    int _frequency = 0;
    uint32_t _buffer = 0;
    uint64_t _bufferGeneration = 0;  // the device the buffer belongs to
    bool _uploadFailed = false;
};

}  // namespace platform
