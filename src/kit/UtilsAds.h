#pragma once
// The client of the maker's cross-promotion service, used by the cross-promotion box (Ads): asks
// for a promotion ("ads/request") and reports displays ("ads/display") and clicks ("ads/click")
// through the kit's request layer, each with the promotion held as extra query parameters.
//
// Promotions come from the back end when one answers with a valid record, else from the bundled
// list (CrossPromo/promotions.json in the resources folder, taken in turn). A record is valid when
// every field has its type, the link (if any) is an http(s) address and the video is an http(s)
// address or a resource path; anything else is refused with a log line. Only bundled clips are
// played: a record with a web address for its video plays the bundled clip (VideoSource).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tavrin::Mosskit {

class UtilsAds : public std::enable_shared_from_this<UtilsAds> {
public:
    struct Promotion {
        std::string game_key;
        int64_t game_id = 0;
        int64_t video_id = 0;
        int64_t device_id = 0;
        std::string link;
        std::string video;  // a resource path of a bundled clip, or a web address
        std::string name;
    };
    using Answer = std::function<void(const std::optional<Promotion>& promotion)>;

    static inline const std::string LOG_PREFIX = "[Mosskit - CrossPromo]";
    static inline const std::string PATH = "ads/";
    static inline const std::string DEFAULT_LIST = "CrossPromo/promotions";
    // The clip played for a promotion whose video is not bundled.
    static inline const std::string DEFAULT_CLIP = "CrossPromo/wreck_promo";

    // Resource path of the bundled list (without ".json").
    std::string bundledList = DEFAULT_LIST;

    // Asks for a promotion; `answer` runs once, at once when the back end is not asked, else from
    // the request layer's frame step. Nothing only when neither the back end nor the list has one.
    void RequestAd(const std::optional<Promotion>& held, Answer answer);
    // Reports that `held` was shown.
    void Display(const std::optional<Promotion>& held);
    // Reports a click on `held` and opens its link in the browser.
    void Click(const std::optional<Promotion>& held);

    // The extra query for a request: empty without a promotion.
    static std::string Query(const std::optional<Promotion>& held);
    // A record read from JSON, or nothing with the reason in `why`.
    static std::optional<Promotion> Parse(const nlohmann::json& record, std::string& why);
    // The resource path of the clip to play for `promotion` (DEFAULT_CLIP for a web address).
    static std::string VideoSource(const Promotion& promotion);
    static bool IsWebAddress(const std::string& text);
    // A path inside the resources folder: relative, no "..", no scheme, plain characters only.
    static bool IsResourcePath(const std::string& text);

    // The next bundled promotion, in turn; nothing when the list is missing or empty (reported).
    std::optional<Promotion> NextBundled();
    size_t BundledCount();

private:
    void LoadBundled();
    // The back end is asked only with a back end set and the game's identity known.
    static bool CanAskBackend();
    static void Report(const std::string& what, const std::optional<Promotion>& held);

    std::vector<Promotion> _bundled;
    std::string _loadedList;
    bool _loaded = false;
    size_t _next = 0;
};

}  // namespace Tavrin::Mosskit
