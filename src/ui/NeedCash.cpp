/*
 * Pays a fixed number of coins for a rewarded video. Awake writes the amount on the label and
 * binds the button, whose tap asks for the video; the coins are added in the video's callback, and
 * only if it was watched. Update keeps the button in step with whether a video is available.
 */
#include "ui/NeedCash.h"

#include "core/DataManager.h"
#include "kit/AdsManager.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ui/AMenu.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(NeedCash)

void NeedCash::Reflect(TypeBuilder<NeedCash>& t) {
    t.Field("value", &NeedCash::value).Field("bNeedCash", &NeedCash::bNeedCash).Field("text", &NeedCash::text);
}

void NeedCash::Awake() {
    QXBehaviour::Awake();
    if (text) {
        // Built once: a value of 100 reads "+100". A later change of value alters the coins paid,
        // not this label.
        std::string label = std::to_string(value);
        label.insert(0, 1, '+');
        text->text = label;
    }
    // Held as a Ref and tested at the tap and again after the video, since the object may be gone
    // by then.
    Ref<NeedCash> self = this;
    AMenu::Bind(bNeedCash, gameObject(), "bNeedCash", [self] {
        Mosskit::AdsManager* ads = Ads();
        if (!ads || !self) return;
        ads->ShowRewarded([self](bool watched) {
            if (!watched || !self) return;
            if (DataManager* data = self->dataManager()) {
                data->AddCoins(self->value);
                Trace::Event("coins_credited", {{"source", "video"}, {"coins", self->value}, {"purse", data->GetCoins()}});
            }
        });
    });
}

void NeedCash::Update() {
    if (AdOnScreen() || !bNeedCash) return;
    Mosskit::AdsManager* ads = Ads();
    // Offered only while a video can be shown.
    bNeedCash->interactable = ads && ads->IsRewardBasedVideo();
}

}  // namespace Tavrin
