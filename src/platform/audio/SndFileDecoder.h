#pragma once
// Decoding sound files (WAV, Ogg Vorbis and whatever else libsndfile reads) to interleaved 16-bit PCM.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved
    int channels = 0;
    int frequency = 0;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

class SndFileDecoder {
public:
    // False with `error` naming the file and what is wrong with it. Only mono and stereo are kept.
    static bool Decode(const std::string& file, DecodedSound& out, std::string& error);
};

}  // namespace platform
