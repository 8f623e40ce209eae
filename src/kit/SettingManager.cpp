/*
 * Runs the settings panel: it shows the switches the configuration allows, turns taps into changes
 * of the stored settings and repaints the buttons from them. Awake sets visibility and hides the
 * panel, then Start attaches the listeners and settles the language button. Each switch's listener
 * changes the data manager first and calls UpdateIHM last, so the colours follow what is stored
 * and no second copy of the state is kept here.
 */
#include "kit/SettingManager.h"

#include "kit/ABTestingManager.h"
#include "kit/AdsManager.h"
#include "kit/I18nManager.h"
#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "platform/services/AdNetwork.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(SettingManager)

const Color SettingManager::COLOR_ON = Color::white();
const Color SettingManager::COLOR_OFF = Color(0.7f, 0.7f, 0.7f, 1.0f);
Ref<SettingManager> SettingManager::instance;

void SettingManager::Reflect(TypeBuilder<SettingManager>& t) {
    t.Field("bClose", &SettingManager::bClose)
        .Field("bDataPrivacy", &SettingManager::bDataPrivacy)
        .Field("bSoundEffect", &SettingManager::bSoundEffect)
        .Field("bSoundMusic", &SettingManager::bSoundMusic)
        .Field("bVibration", &SettingManager::bVibration)
        .Field("bLang", &SettingManager::bLang)
        .Field("bVersion", &SettingManager::bVersion)
        .Field("panelBts", &SettingManager::panelBts)
        .Field("content", &SettingManager::content)
        .Field("tVersion", &SettingManager::tVersion);
}

bool SettingManager::ShowPanel() {
    // The reference is empty before Awake and after OnDestroy, and the caller then gets false
    // instead of a panel.
    SettingManager* manager = instance.get();
    if (!manager) return false;
    manager->Show();
    return true;
}

namespace {
void ShowIf(const Ref<Button>& button, bool shown) {
    if (button) button->gameObject()->SetActive(shown);
}
// Asks for the button's own flag, not whether it can be seen. Start relies on this, because the
// panel's content is already switched off by then.
bool Shown(const Ref<Button>& button) { return button && button->gameObject()->activeSelf(); }
}  // namespace

void SettingManager::Awake() {
    BaseManager::Awake();
    instance = this;
    const QXConfig* config = qxConfig();
    ShowIf(bSoundEffect, config && config->SoundEffect);
    ShowIf(bSoundMusic, config && config->SoundMusic);
    ShowIf(bVibration, config && config->Vibration);
    // Hidden until Start has asked I18nManager how many languages there are; with one or none it
    // stays hidden.
    ShowIf(bLang, false);
    if (tVersion) {
        std::string version = std::string("v") + WY_VERSION + "  sdk" + QXConfig::VERSION;
        QXManager* kit = qxManager();
        // The player's test sample is added in brackets, and an empty one adds nothing.
        if (ABTestingManager* ab = kit ? kit->abTestingManager.get() : nullptr)
            if (const std::string& sample = ab->GetPlayerSample(); !sample.empty()) version += " (" + sample + ")";
        tVersion->text = version;
    }
    if (content) content->SetActive(false);
}

void SettingManager::OnDestroy() {
    // Cleared only if it still points here, so destroying an older manager doesn't unhook a newer
    // one that has taken its place.
    if (instance.get() == this) instance = nullptr;
    BaseManager::OnDestroy();
}

void SettingManager::Start() {
    I18nManager* i18n = I18nManager::instance.get();
    if (i18n && i18n->languages().size() > 1) {
        ShowIf(bLang, true);
        RefreshLanguage();
        bLang->onClick.AddListener([this] {
            if (I18nManager* manager = I18nManager::instance.get()) manager->NextLanguages();
            RefreshLanguage();
        });
    }
    // Must follow the language step above, which may show bLang. With all four buttons hidden,
    // their panel is hidden as well.
    if (panelBts) panelBts->SetActive(Shown(bSoundEffect) || Shown(bSoundMusic) || Shown(bVibration) || Shown(bLang));
    if (bClose) bClose->onClick.AddListener([this] { Hide(); });
    if (bDataPrivacy)
        bDataPrivacy->onClick.AddListener([this] {
            if (QXManager* kit = qxManager(); kit && kit->adsManager) kit->adsManager->DisplayGDPR();
        });
    if (bSoundEffect)
        bSoundEffect->onClick.AddListener([this] {
            if (QXManager* kit = qxManager(); kit && kit->dataManager) kit->dataManager->ToggleSoundEffect();
            UpdateIHM();
        });
    if (bSoundMusic)
        bSoundMusic->onClick.AddListener([this] {
            QXManager* kit = qxManager();
            if (kit && kit->dataManager) kit->dataManager->ToggleSoundMusic();
            // Comes after the toggle, so the new setting is already in place when the music is
            // checked.
            if (kit && kit->soundManager) kit->soundManager->CheckStartStopMusic();
            UpdateIHM();
        });
    if (bVibration)
        bVibration->onClick.AddListener([this] {
            QXManager* kit = qxManager();
            if (kit && kit->dataManager) kit->dataManager->ToggleVibration();
            // Also follows the toggle, so the short impact is requested under the new setting.
            if (kit && kit->vibrationManager) kit->vibrationManager->LightImpact(0.03f);
            UpdateIHM();
        });
    if (bVersion) bVersion->onClick.AddListener([this] { OnVersionTap(Time::unscaledTime()); });
    UpdateIHM();
}

void SettingManager::Show() {
    if (content) content->SetActive(true);
    // Repaints on each opening, since the settings may have changed elsewhere while the panel was
    // closed.
    UpdateIHM();
    Trace::Event("screen", {{"screen", "Settings"}, {"visible", true}});
}

void SettingManager::Hide() {
    // Closing a closed panel does nothing, so the trace gets no second "visible: false" event.
    // Show has no such test and traces every call.
    if (!content || !content->activeSelf()) return;
    content->SetActive(false);
    Trace::Event("screen", {{"screen", "Settings"}, {"visible", false}});
}

void SettingManager::UpdateIHM() {
    QXManager* kit = qxManager();
    QXDataManager* data = kit ? kit->dataManager.get() : nullptr;
    // Without a data manager there is nothing to read, and the colours stay as they are.
    if (!data) return;
    auto paint = [](const Ref<Button>& button, bool on) {
        if (!button) return;
        if (Graphic* g = button->graphic()) g->color = on ? COLOR_ON : COLOR_OFF;
    };
    if (Shown(bSoundEffect)) paint(bSoundEffect, data->GetSoundEffect());
    if (Shown(bSoundMusic)) paint(bSoundMusic, data->GetSoundMusic());
    if (Shown(bVibration)) paint(bVibration, data->GetVibration());
}

void SettingManager::RefreshLanguage() {
    I18nManager* i18n = I18nManager::instance.get();
    if (!bLang || !i18n) return;
    if (Text* label = bLang->GetComponentInChildren<Text>(true)) label->text = i18n->GetCurrentStrite();
}

bool SettingManager::OnVersionTap(float now) {
    // Each tap is compared with the one before it: taps at 10.0 and 10.2 are 0.2 s apart and count
    // as double, while 10.0 and 10.5 don't. The starting value of -1 means no tap yet, so the
    // first can't count.
    const bool doubleTap = _versionLastClick >= 0.0f && now - _versionLastClick < DOUBLE_TAP_SECONDS;
    _versionLastClick = now;
    if (!doubleTap) return false;
    ++testPanelOpened;
    // Opening consists of the counter, this log line and the trace event; a missing network is
    // logged as "none".
    Debug::Log("[Ads] the test panel of the ad networks: " +
        std::string(AdsManager::network() ? AdsManager::network()->name() : "none"));
    Trace::Event("ads_test_panel", {});
    return true;
}

}  // namespace Tavrin::Mosskit
