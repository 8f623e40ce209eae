#pragma once
// The player's A/B sample: drawn once, uniformly among "control" and the configured samples (each
// written as ABVersion, "-" and the trimmed name: "1-control", "1-bigger"), stored under
// "QX_PLAYER_SAMPLE" so it stays across launches, and "" for everyone when no samples are
// configured. Development builds may force a sample (QXConfig.ABForcedSample).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/BaseManager.h"

namespace Tavrin::Mosskit {

class ABTestingManager : public BaseManager {
    WY_COMPONENT(ABTestingManager, BaseManager)
public:
    static inline const std::string PLAYER_SAMPLE = "QX_PLAYER_SAMPLE";
    static inline const std::string CONTROL = "control";

    void Start() override;

    std::vector<std::string> GetABSamples() const;
    // Draws and stores a sample, only when none is stored.
    void GenerateSample();
    const std::string& GetPlayerSample();
    bool IsPlayerSample(const std::string& a);
    bool IsPlayerSampleContaine(const std::string& a);
    static bool ABSamplesContain(const std::vector<std::string>& samples, const std::string& name);
    // ABVersion, "-" and the trimmed name.
    std::string Convert(const std::string& name) const;

private:
    std::map<std::string, bool> _results;
    std::optional<std::string> _sample;
};

}  // namespace Tavrin::Mosskit
