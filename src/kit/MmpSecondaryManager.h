#pragma once
// The second attribution partner (enabled by QXConfig.MmpSecondary, identified by its key). It
// keeps the attribution the session record reports, filled from the partner's deferred deep-link
// answer.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/MmpBaseManager.h"

namespace Tavrin::Mosskit {

class MmpSecondaryManager : public MmpBaseManager {
    WY_COMPONENT(MmpSecondaryManager, MmpBaseManager)
public:
    static inline const std::string NAME = "SECONDARY";

    struct Attribution {
        bool isInit = false;
        std::string advertisingId, adNetwork, campaignId, campaignName, siteId, referrer, deferredDeeplinkUrl;
        bool isClickedLink = false;  // the user came through the partner's link
        bool isFirstSession = false;
    };

    void Init() override;
    std::string PartnerName() const override { return NAME; }
    // The partner's deferred deep-link answer: known keys are copied, the two flags are true when
    // their value, lower-cased, is "true".
    void OnDeferredDeeplink(const std::map<std::string, std::string>& answer);
    const Attribution& attribution() const { return _attribution; }
    // The session record's attribution sub-record.
    nlohmann::ordered_json AttributionRecord() const;

private:
    Attribution _attribution;
};

}  // namespace Tavrin::Mosskit
