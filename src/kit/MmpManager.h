#pragma once
// The attribution dispatcher: enables the configured partners (first QXConfig.MmpPrimary, then
// MmpSecondary, in that order), starts them in Init and then raises OnMmpsInit, and forwards
// events and consent to every enabled partner in order. A listener added after Init runs at once.
#include <functional>
#include <string>
#include <vector>

#include "kit/BaseManager.h"
#include "platform/scene/Ref.h"

namespace Tavrin::Mosskit {

class MmpBaseManager;
class MmpPrimaryManager;
class MmpSecondaryManager;

class MmpManager : public BaseManager {
    WY_COMPONENT(MmpManager, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<MmpManager>& t);

    // The two partner components (found among the children, created there when missing).
    platform::Ref<MmpPrimaryManager> primary;
    platform::Ref<MmpSecondaryManager> secondary;

    void Awake() override;
    // Starts every enabled partner once, with the player's stored ads consent, then raises OnMmpsInit.
    void Init();
    bool IsInit() const { return _isInit; }
    void SendEvent(const std::string& eventName);
    void SetConsent(bool consent);
    // Runs `listener` when the partners are ready (at once when they are).
    void OnMmpsInit(std::function<void()> listener);

    const std::vector<platform::Ref<MmpBaseManager>>& mmps() const { return _mmps; }
    // The upper-case name of the partner whose attribution the session reports, or "".
    std::string ActivePartnerName() const;

private:
    void EnablePartners();
    bool _partnersEnabled = false;
    bool _isInit = false;
    std::vector<platform::Ref<MmpBaseManager>> _mmps;
    std::vector<std::function<void()>> _onInit;
};

}  // namespace Tavrin::Mosskit
