/*
 * Keeps one promotion's clip ready and moves the box in and out of view. RequestAd asks
 * `utilsAds`, and OnPromotion either prepares the clip and fills in the name and picture or
 * schedules a retry. Show only records a wish that Update fulfils once the clip is prepared; Hide
 * withdraws the wish, moves the box away and may fetch the next promotion. `_requesting` spans a
 * request, and `_needRequesting` marks that another is due.
 */
#include "kit/Ads.h"

#include "platform/debug/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(Ads)

void Ads::Reflect(TypeBuilder<Ads>& t) {
    t.Field("videoPlayer", &Ads::videoPlayer)
        .Field("view", &Ads::view)
        .Field("nameGame", &Ads::nameGame)
        .Field("button", &Ads::button)
        .Method("RequestAd", &Ads::RequestAd);
}

Transform* Ads::Box() const { return button ? button->transform() : transform(); }

void Ads::Place(bool onScreen) {
    Transform* box = Box();
    if (!box || onScreen == _onScreen) return;
    _onScreen = onScreen;
    box->SetLocalPosition(onScreen ? _shownPosition : _shownPosition - Vector3(HIDDEN_OFFSET, 0.0f, 0.0f));
}

void Ads::Awake() {
    BaseManager::Awake();
    // The place must be read before the box first moves, since later moves are computed from it.
    if (Transform* box = Box()) _shownPosition = box->localPosition();
    // Place ignores a call that changes nothing, so `_onScreen` has to be true for the hiding
    // below to move the box.
    _onScreen = true;
    Place(false);
    if (videoPlayer) {
        videoPlayer->isLooping = true;
        if (view) view->texture = videoPlayer->texture();
    }
}

void Ads::Start() {
    if (button) {
        Ref<Ads> self(this);
        button->onClick.AddListener([self] {
            if (self) self->OnClick();
        });
    }
    RequestAd();
}

void Ads::RequestAd() {
    if (_requesting) return;  // one request at a time; its answer serves every caller
    // A caller may come while a retry is scheduled; dropping the retry avoids a second request for
    // the same need.
    CancelInvoke("RequestAd");
    _requesting = true;
    Ref<Ads> self(this);
    utilsAds->RequestAd(ad, [self](const std::optional<UtilsAds::Promotion>& promotion) {
        if (self) self->OnPromotion(promotion);
    });
}

void Ads::OnPromotion(const std::optional<UtilsAds::Promotion>& promotion) {
    _requesting = false;
    bool prepared = false;
    if (promotion && videoPlayer) {
        videoPlayer->clip = nullptr;
        videoPlayer->url = UtilsAds::VideoSource(*promotion);
        prepared = videoPlayer->Prepare();
        if (prepared) videoPlayer->Stop();  // a new promotion starts its clip from the beginning
    } else if (promotion) {
        Debug::LogError(UtilsAds::LOG_PREFIX + " " + gameObject()->name + " has no video player");
    }
    if (!prepared) {
        // Left true, so hiding an active box during the delay asks again at once instead of
        // waiting for the retry.
        _needRequesting = true;
        Invoke("RequestAd", RETRY_DELAY);
        return;
    }
    ad = promotion;
    _needRequesting = false;
    // A box already on screen goes on playing the new clip.
    if (_onScreen) videoPlayer->Play();
    if (nameGame) nameGame->text = ad->name;
    if (view) view->texture = videoPlayer->texture();
}

void Ads::Show() { _willShow = true; }

void Ads::Update() {
    if (!_willShow || !ad || !videoPlayer || !videoPlayer->isPrepared()) return;
    Place(true);
    utilsAds->Display(ad);
    videoPlayer->Play();
    // Clearing the wish here makes Display run once per Show, though Update runs each frame.
    _willShow = false;
    _needRequesting = true;
}

void Ads::Hide() {
    // Only a box that was shown asks for the next promotion: screens hide it far more often.
    if (_needRequesting && gameObject()->activeInHierarchy()) RequestAd();
    _willShow = false;
    Place(false);
    if (videoPlayer) videoPlayer->Pause();
}

void Ads::OnClick() {
    if (!ad || !_onScreen) return;
    utilsAds->Click(ad);
}

}  // namespace Tavrin::Mosskit
