/*
 * Reads a whole sound file into memory through libsndfile: it checks the header, reads blocks
 * until the data ends, then looks for a read error. The output is written only at the very end, so
 * a failed call leaves it as it was.
 */
#include "platform/audio/SndFileDecoder.h"

#include <sndfile.h>

namespace platform {

bool SndFileDecoder::Decode(const std::string& file, DecodedSound& out, std::string& error) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        // A failed open gives no handle, so the reason is asked for with nullptr.
        error = file + ": cannot decode the sound (" + sf_strerror(nullptr) + ")";
        return false;
    }
    if (info.channels != 1 && info.channels != 2) {
        error = file + ": has " + std::to_string(info.channels) + " channels; only mono and stereo sounds are supported";
        sf_close(sf);
        return false;
    }
    if (info.samplerate <= 0) {
        error = file + ": has no sample rate";
        sf_close(sf);
        return false;
    }
    // Read in blocks rather than trusting the header's frame count: a broken header cannot make us
    // allocate more than the file really holds.
    constexpr sf_count_t BLOCK = 4096;
    std::vector<int16_t> samples;
    std::vector<short> block(static_cast<size_t>(BLOCK) * static_cast<size_t>(info.channels));
    for (;;) {
        sf_count_t got = sf_readf_short(sf, block.data(), BLOCK);
        if (got <= 0) break;
        // The count is in frames: 4096 stereo frames add 8192 samples.
        samples.insert(samples.end(), block.begin(), block.begin() + got * info.channels);
        if (got < BLOCK) break;
    }
    // A short read can mean the end or a fault; only this tells them apart. The text is copied
    // before the handle is closed.
    int status = sf_error(sf);
    std::string why = status != SF_ERR_NO_ERROR ? sf_strerror(sf) : "";
    sf_close(sf);
    if (!why.empty()) {
        error = file + ": the sound data is broken (" + why + ")";
        return false;
    }
    if (samples.empty()) {
        error = file + ": holds no sound";
        return false;
    }
    out.samples = std::move(samples);
    out.channels = info.channels;
    out.frequency = info.samplerate;
    return true;
}

}  // namespace platform
