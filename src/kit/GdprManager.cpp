/*
 * Runs the consent screen as a small state machine whose only record of the current page is which
 * step object is active. Awake builds the partner buttons, fills the texts, hides everything and
 * wires the buttons. Show keeps the caller's action, sets the toggles from the saved choices and
 * opens page 1. The buttons then move between pages through ShowPage until one calls Close, which
 * saves both choices, hides the canvas and runs the action. Awake must come before Show, because
 * it ends with the screen closed.
 */
#include "kit/GdprManager.h"

#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "platform/services/Browser.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(GdprManager)

Ref<GdprManager> GdprManager::instance;

void Privacy::ReflectStruct(StructBuilder<Privacy>& b) { b.Field("name", &Privacy::name).Field("url", &Privacy::url); }

void GdprManager::Reflect(TypeBuilder<GdprManager>& t) {
    t.Field("canvas", &GdprManager::canvas)
        .Field("pfBPrivacy", &GdprManager::pfBPrivacy)
        .Field("gridPrivacies", &GdprManager::gridPrivacies)
        .Field("step1", &GdprManager::step1)
        .Field("step2", &GdprManager::step2)
        .Field("step3", &GdprManager::step3)
        .Field("bS1Accept", &GdprManager::bS1Accept)
        .Field("bS1No", &GdprManager::bS1No)
        .Field("bS2Accept", &GdprManager::bS2Accept)
        .Field("bS2Next", &GdprManager::bS2Next)
        .Field("bS3Accept", &GdprManager::bS3Accept)
        .Field("bS3Back", &GdprManager::bS3Back)
        .Field("togAnalytics", &GdprManager::togAnalytics)
        .Field("togAds", &GdprManager::togAds)
        .Field("texts", &GdprManager::texts)
        .Field("privacies", &GdprManager::privacies);
}

namespace {
// Removes earlier listeners first, so a click runs this action alone. A button missing from the
// scene is skipped.
void On(const Ref<Button>& button, std::function<void()> action) {
    if (!button) return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(std::move(action));
}
}  // namespace

void GdprManager::Awake() {
    BaseManager::Awake();
    instance = this;
    if (pfBPrivacy && gridPrivacies) {
        // The template is hidden and serves only as a source for copies, so each copy has to be
        // activated after cloning.
        pfBPrivacy->SetActive(false);
        for (const Privacy& partner : privacies) {
            GameObject* button = Object::Instantiate(pfBPrivacy.get(), gridPrivacies.get());
            button->name = partner.name;
            button->SetActive(true);
            if (Text* label = button->GetComponentInChildren<Text>(true)) label->text = partner.name;
            // The listener outlives this loop, so it holds its own copy of the address instead of
            // a reference into privacies.
            const std::string url = partner.url;
            if (Button* b = button->GetComponent<Button>()) b->onClick.AddListener([url] { Browser::Open(url); });
        }
    }
    for (const Ref<Text>& text : texts) {
        if (!text) continue;
        // Each search starts again from the beginning, so PRODUCT_NAME must not contain the
        // marker, or the loop would not end.
        for (size_t at = text->text.find("[GAME]"); at != std::string::npos; at = text->text.find("[GAME]"))
            text->text.replace(at, 6, PRODUCT_NAME);
    }
    ShowPage(0);
    On(bS1Accept, [this] { Close(true, true); });
    On(bS2Accept, [this] { Close(true, true); });
    On(bS1No, [this] { ShowPage(2); });
    On(bS2Next, [this] { ShowPage(3); });
    On(bS3Back, [this] { ShowPage(2); });
    // The toggles are read at the click, not here; a missing toggle counts as refusal.
    On(bS3Accept, [this] { Close(togAnalytics && togAnalytics->isOn(), togAds && togAds->isOn()); });
}

void GdprManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
    BaseManager::OnDestroy();
}

// A second call before the screen closes replaces the first caller's action, which then does not
// run. Without a data manager both toggles start off.
void GdprManager::Show(std::function<void()> action) {
    _action = std::move(action);
    QXManager* kit = qxManager();
    QXDataManager* data = kit ? kit->dataManager.get() : nullptr;
    if (togAnalytics) togAnalytics->SetIsOn(data && data->GetGdprAnalytics());
    if (togAds) togAds->SetIsOn(data && data->GetGdprAds());
    ShowPage(1);
}

int GdprManager::page() const {
    if (!canvas || !canvas->activeSelf()) return 0;
    if (step1 && step1->activeSelf()) return 1;
    if (step2 && step2->activeSelf()) return 2;
    if (step3 && step3->activeSelf()) return 3;
    return 0;
}

void GdprManager::ShowPage(int number) {
    // All steps go off before one goes on, so at most one page is active. Page 0 only closes the
    // canvas and sends no trace event.
    for (const Ref<GameObject>& step : {step1, step2, step3})
        if (step) step->SetActive(false);
    if (canvas) canvas->SetActive(number > 0);
    const Ref<GameObject>* pages[] = {nullptr, &step1, &step2, &step3};
    if (number >= 1 && number <= 3 && *pages[number]) (*pages[number])->SetActive(true);
    if (number > 0) Trace::Event("screen", {{"screen", "Consent"}, {"page", number}, {"visible", true}});
}

void GdprManager::Close(bool analytics, bool ads) {
    // Without a kit root or data manager the choices are not stored, yet the screen still closes
    // and the caller is still told.
    if (QXManager* kit = qxManager(); kit && kit->dataManager) {
        kit->dataManager->SetGdprAnalytics(analytics);
        kit->dataManager->SetGdprAds(ads);
    }
    Trace::Event("consent", {{"analytics", analytics}, {"ads", ads}});
    ShowPage(0);
    // The action runs last, when the choices are stored and the screen is hidden. It is moved to a
    // local first, so an action that calls Show again sets a new _action without replacing the
    // function now running.
    if (auto done = std::move(_action)) done();
}

}  // namespace Tavrin::Mosskit
