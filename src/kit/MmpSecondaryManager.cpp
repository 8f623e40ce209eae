/*
 * Starts the second partner and keeps the attribution values that AttributionRecord turns into
 * JSON. Init marks them as initialised and OnDeferredDeeplink fills in the rest from the partner's
 * answer. The record can be built at any time; until an answer arrives its texts are empty and its
 * two flags false.
 */
#include "kit/MmpSecondaryManager.h"

#include <algorithm>

#include "kit/QXConfig.h"
#include "platform/debug/Log.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {

WY_REGISTER(MmpSecondaryManager)

void MmpSecondaryManager::Init() {
    const QXConfig* config = qxConfig();
    if (!IsInit() && config && config->MmpSecondaryKey.empty())
        platform::Debug::Log("[Mosskit - MMP] " + NAME + " : no partner key (QXConfig.MmpSecondaryKey); events are kept locally");
    _attribution.isInit = true;
    MmpBaseManager::Init();
}

void MmpSecondaryManager::OnDeferredDeeplink(const std::map<std::string, std::string>& answer) {
    // A key that is absent from the answer leaves the stored value alone, so a later answer with
    // only "campaign_id" changes that one field.
    auto copy = [&](const char* key, std::string& into) {
        if (auto it = answer.find(key); it != answer.end()) into = it->second;
    };
    auto flag = [&](const char* key, bool& into) {
        if (auto it = answer.find(key); it != answer.end()) {
            std::string v = it->second;
            // Taking unsigned char keeps tolower defined for bytes above 127. "True" and "TRUE"
            // both set the flag, while "1" or "yes" clears it.
            std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            into = v == "true";
        }
    };
    copy("advertising_id", _attribution.advertisingId);
    copy("ad_network", _attribution.adNetwork);
    copy("campaign_id", _attribution.campaignId);
    copy("campaign_name", _attribution.campaignName);
    copy("site_id", _attribution.siteId);
    copy("referrer", _attribution.referrer);
    copy("deferred_deeplink_url", _attribution.deferredDeeplinkUrl);
    flag("is_clicked_link", _attribution.isClickedLink);
    flag("is_first_session", _attribution.isFirstSession);
}

// The ordered JSON type keeps the keys in the order written here.
nlohmann::ordered_json MmpSecondaryManager::AttributionRecord() const {
    const Attribution& a = _attribution;
    return {{"is_init", a.isInit}, {"advertising_id", a.advertisingId}, {"ad_network", a.adNetwork},
        {"campaign_id", a.campaignId}, {"campaign_name", a.campaignName}, {"site_id", a.siteId}, {"referrer", a.referrer},
        {"deferred_deeplink_url", a.deferredDeeplinkUrl}, {"is_clicked_link", a.isClickedLink},
        {"is_first_session", a.isFirstSession}};
}

}  // namespace Tavrin::Mosskit
