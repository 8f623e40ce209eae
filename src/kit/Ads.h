#pragma once
// The cross-promotion box: a small video panel on the home and begin screens that advertises
// another game of the maker. It holds one promotion (from the back end, else the bundled list,
// see UtilsAds), plays its clip muted into `view` and writes the game's name into `nameGame`.
// Hidden, the box sits HIDDEN_OFFSET units to the left of its place; Show brings it back as soon
// as the clip is ready, and a tap on it reports the click and opens the promoted game's page.
// Without any promotion it asks again every RETRY_DELAY seconds.
#include <memory>
#include <optional>

#include "kit/BaseManager.h"
#include "kit/UtilsAds.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class RawImage;
class Text;
class VideoPlayer;
}  // namespace platform

namespace Tavrin::Mosskit {

class Ads : public BaseManager {
    WY_COMPONENT(Ads, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<Ads>& t);
    static constexpr float HIDDEN_OFFSET = 10000.0f;
    static constexpr float RETRY_DELAY = 5.0f;

    std::shared_ptr<UtilsAds> utilsAds = std::make_shared<UtilsAds>();
    platform::Ref<platform::VideoPlayer> videoPlayer;
    platform::Ref<platform::RawImage> view;
    platform::Ref<platform::Text> nameGame;
    // The box: its object is what moves off screen, its clicks report the promotion.
    platform::Ref<platform::Button> button;
    std::optional<UtilsAds::Promotion> ad;

    void Awake() override;
    void Start() override;
    void Update() override;

    void RequestAd();
    void Show();
    void Hide();

    bool willShow() const { return _willShow; }
    bool needRequesting() const { return _needRequesting; }
    // The box stands in its place (not moved off screen).
    bool IsOnScreen() const { return _onScreen; }

private:
    void OnPromotion(const std::optional<UtilsAds::Promotion>& promotion);
    void OnClick();
    void Place(bool onScreen);
    platform::Transform* Box() const;

    bool _willShow = false;
    bool _needRequesting = false;
    bool _requesting = false;
    bool _onScreen = true;
    platform::Vector3 _shownPosition;
};

}  // namespace Tavrin::Mosskit
