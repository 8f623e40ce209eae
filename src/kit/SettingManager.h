#pragma once
// The kit's settings panel: switches for sound effects, music and vibration (each shown only when
// the feature is configured), the language button that steps through the translations, the
// privacy button that opens the consent screen, and the version text whose double tap opens the
// ads' test panel.
#include "kit/BaseManager.h"
#include "platform/math/Color.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

namespace Tavrin::Mosskit {

class SettingManager : public BaseManager {
    WY_COMPONENT(SettingManager, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<SettingManager>& t);
    static const platform::Color COLOR_ON;
    static const platform::Color COLOR_OFF;
    static constexpr float DOUBLE_TAP_SECONDS = 0.3f;

    static platform::Ref<SettingManager> instance;
    // Opens the panel of the live settings manager; false when the kit has none.
    static bool ShowPanel();

    platform::Ref<platform::Button> bClose;
    platform::Ref<platform::Button> bDataPrivacy;
    platform::Ref<platform::Button> bSoundEffect;
    platform::Ref<platform::Button> bSoundMusic;
    platform::Ref<platform::Button> bVibration;
    platform::Ref<platform::Button> bLang;
    platform::Ref<platform::Button> bVersion;
    platform::Ref<platform::GameObject> panelBts;
    platform::Ref<platform::GameObject> content;
    platform::Ref<platform::Text> tVersion;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Show();
    void Hide();
    // The switches' colours from the stored settings.
    void UpdateIHM();
    // A tap on the version text at real time `now`; true when it opened the test panel.
    bool OnVersionTap(float now);
    int testPanelOpened = 0;

private:
    void RefreshLanguage();
    float _versionLastClick = -1.0f;
};

}  // namespace Tavrin::Mosskit
