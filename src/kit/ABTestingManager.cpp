/*
 * Gives the player one A/B sample name and answers which sample that is. The first GetPlayerSample
 * call has GenerateSample draw and store a name if none is stored, then caches it in `_sample`;
 * the two membership tests compare against that cache. Both sides of a comparison go through
 * Convert, so they share the version prefix and the trimming.
 */
#include "kit/ABTestingManager.h"

#include "kit/QXConfig.h"
#include "kit/QXManager.h"
#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(ABTestingManager)

namespace {
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}
}  // namespace

void ABTestingManager::Start() {
    const QXConfig* config = qxConfig();
    if (config && config->ABDebugLog) Debug::Log("[AB Testing] : " + GetPlayerSample());
}

std::string ABTestingManager::Convert(const std::string& name) const {
    const QXConfig* config = qxConfig();
    return std::to_string(config ? config->ABVersion : 1) + "-" + Trim(name);
}

std::vector<std::string> ABTestingManager::GetABSamples() const {
    const QXConfig* config = qxConfig();
    // Without configured names even the control sample is left out, so nobody is given a sample.
    if (!config || config->ABSamples.empty()) return {};
    std::vector<std::string> samples = {Convert(CONTROL)};
    for (const std::string& name : config->ABSamples) samples.push_back(Convert(name));
    return samples;
}

void ABTestingManager::GenerateSample() {
    if (PlayerPrefs::HasKey(PLAYER_SAMPLE)) return;
    std::vector<std::string> samples = GetABSamples();
    std::string sample;
    if (!samples.empty()) {
        // Uniform in [0, 1): 32 random bits over 2^32.
        double r = static_cast<double>(Random::NextUInt32()) / 4294967296.0;
        const double n = static_cast<double>(samples.size());
        sample = samples.back();
        // With 3 samples the bounds are 1/3, 2/3 and 1: r = 0.5 fails the first and takes
        // samples[1].
        for (size_t i = 0; i < samples.size(); ++i)
            if (r < static_cast<double>(i + 1) / n) {
                sample = samples[i];
                break;
            }
    }
    if (sample.empty())
        PlayerPrefs::DeleteKey(PLAYER_SAMPLE);
    else
        PlayerPrefs::SetString(PLAYER_SAMPLE, sample);
}

const std::string& ABTestingManager::GetPlayerSample() {
    if (!_sample) {
        GenerateSample();
        std::string sample = PlayerPrefs::GetString(PLAYER_SAMPLE, "");
        const QXConfig* config = qxConfig();
        // The forced name replaces only the cached value; the stored sample stays as it was drawn.
        if (QXManager::IsDevelopmentBuild() && config && !config->ABForcedSample.empty())
            sample = Convert(config->ABForcedSample);
        _sample = sample;
    }
    return *_sample;
}

bool ABTestingManager::IsPlayerSample(const std::string& a) {
    // Answers are kept per name as passed in, before trimming. `_sample` is set once, so a kept
    // answer stays valid.
    auto it = _results.find(a);
    if (it != _results.end()) return it->second;
    bool is = GetPlayerSample() == Convert(a);
    _results[a] = is;
    return is;
}

bool ABTestingManager::IsPlayerSampleContaine(const std::string& a) {
    const std::string prefix = Convert(a);
    // Searching at position 0 only makes this a prefix test: a player in "1-bigger" matches "big"
    // as well as "bigger".
    return GetPlayerSample().rfind(prefix, 0) == 0;
}

bool ABTestingManager::ABSamplesContain(const std::vector<std::string>& samples, const std::string& name) {
    for (const std::string& s : samples)
        if (s == name) return true;
    return false;
}

}  // namespace Tavrin::Mosskit
