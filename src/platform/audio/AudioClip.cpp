/*
 * Builds clips from a sound file or raw samples and uploads them to the output device on demand.
 * Both factories report failure with a null result and an error text. A buffer id means something
 * only within the device generation it was made in, so DeviceBuffer and the destructor compare
 * generations before using it.
 */
#include "platform/audio/AudioClip.h"

#include <filesystem>

#include "platform/audio/OpenAlDevice.h"
#include "platform/audio/SndFileDecoder.h"
#include "platform/debug/Log.h"

namespace platform {

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& file, const std::string& resourcePath, std::string& error) {
    DecodedSound sound;
    if (!SndFileDecoder::Decode(file, sound, error)) return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->_name = resourcePath.empty() ? std::filesystem::path(file).stem().string() : resourcePath;
    clip->_samples = std::move(sound.samples);
    clip->_channels = sound.channels;
    clip->_frequency = sound.frequency;
    clip->filePath = file;
    clip->resourcePath = resourcePath;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(
    const std::string& name, std::vector<int16_t> samples, int channels, int frequency, std::string& error) {
    if (channels != 1 && channels != 2) {
        error = "clip \"" + name + "\": " + std::to_string(channels) + " channels; only mono and stereo are supported";
        return nullptr;
    }
    if (frequency <= 0) {
        error = "clip \"" + name + "\": the sample rate must be above 0";
        return nullptr;
    }
    // Seven samples in stereo are refused, as 7 % 2 leaves half a frame. The channel check above
    // keeps the divisor from being 0.
    if (samples.empty() || samples.size() % static_cast<size_t>(channels) != 0) {
        error = "clip \"" + name + "\": the samples must be whole frames and not empty";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->_name = name;
    clip->_samples = std::move(samples);
    clip->_channels = channels;
    clip->_frequency = frequency;
    return clip;
}

AudioClip::~AudioClip() {
    // After a reopen the old id could name another clip's buffer, so only one from the current
    // generation is deleted.
    if (_buffer && OpenAlDevice::IsOpen() && OpenAlDevice::generation() == _bufferGeneration) OpenAlDevice::DeleteBuffer(_buffer);
}

float AudioClip::length() const { return _frequency > 0 ? static_cast<float>(static_cast<double>(frames()) / _frequency) : 0.0f; }

uint32_t AudioClip::DeviceBuffer() {
    if (!OpenAlDevice::IsOpen()) return 0;
    if (_buffer && _bufferGeneration == OpenAlDevice::generation()) return _buffer;
    _buffer = 0;
    // A failed upload is not tried again on the same device, which keeps the error from being
    // logged at each play. A new generation gets a fresh try.
    if (_uploadFailed && _bufferGeneration == OpenAlDevice::generation()) return 0;
    // Set before the upload, so that a failure is tied to this generation too.
    _bufferGeneration = OpenAlDevice::generation();
    std::string error;
    _buffer = OpenAlDevice::CreateBuffer(_samples.data(), frames(), _channels, _frequency, error);
    _uploadFailed = _buffer == 0;
    if (_uploadFailed) Debug::LogError("AudioClip \"" + _name + "\": " + error);
    return _buffer;
}

}  // namespace platform
