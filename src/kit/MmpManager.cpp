/*
 * Builds the list of enabled partners once and passes start, events and consent along it in order.
 * Awake, Init, SendEvent and SetConsent all go through EnablePartners, so the list exists
 * whichever of them runs first. Init then starts the partners and runs the listeners that waited
 * in _onInit.
 */
#include "kit/MmpManager.h"

#include "kit/MmpPrimaryManager.h"
#include "kit/MmpSecondaryManager.h"
#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(MmpManager)

void MmpManager::Reflect(TypeBuilder<MmpManager>& t) {
    t.Field("primary", &MmpManager::primary).Field("secondary", &MmpManager::secondary);
}

void MmpManager::Awake() {
    BaseManager::Awake();
    EnablePartners();
}

void MmpManager::EnablePartners() {
    if (_partnersEnabled) return;
    _partnersEnabled = true;
    const QXConfig* config = qxConfig();
    bool first = config ? config->MmpPrimary : true;
    bool second = config ? config->MmpSecondary : true;
    // A partner that is already set is kept, else the children are searched, and only an enabled
    // one is created. A disabled partner found here stays out of _mmps and so gets no calls.
    if (!primary) primary = GetComponentInChildren<MmpPrimaryManager>(true);
    if (!secondary) secondary = GetComponentInChildren<MmpSecondaryManager>(true);
    if (first && !primary) primary = GameObject::Create("Primary", transform())->AddComponent<MmpPrimaryManager>();
    if (second && !secondary) secondary = GameObject::Create("Secondary", transform())->AddComponent<MmpSecondaryManager>();
    if (first && primary) _mmps.push_back(Ref<MmpBaseManager>(primary.get()));
    if (second && secondary) _mmps.push_back(Ref<MmpBaseManager>(secondary.get()));
}

void MmpManager::Init() {
    if (_isInit) return;
    EnablePartners();
    _isInit = true;
    QXManager* kit = qxManager();
    bool consent = kit && kit->dataManager ? kit->dataManager->GetGdprAds() : QXDataManager::DEFAULT_GDPR_ADS;
    for (const Ref<MmpBaseManager>& mmp : _mmps) {
        if (!mmp) continue;
        mmp->gameObject()->SetActive(true);
        // Consent goes in before Init, which sends the partner's waiting events through Record;
        // with consent still false they would all be dropped.
        mmp->SetConsent(consent);
        mmp->Init();
    }
    std::vector<std::function<void()>> listeners;
    // _isInit is already true, so a listener that calls OnMmpsInit from here runs its own at once
    // and does not grow the list being walked.
    listeners.swap(_onInit);
    for (auto& listener : listeners) listener();
}

void MmpManager::SendEvent(const std::string& eventName) {
    EnablePartners();
    for (const Ref<MmpBaseManager>& mmp : _mmps)
        if (mmp) mmp->SendEvent(eventName);
}

void MmpManager::SetConsent(bool consent) {
    EnablePartners();
    for (const Ref<MmpBaseManager>& mmp : _mmps)
        if (mmp) mmp->SetConsent(consent);
}

void MmpManager::OnMmpsInit(std::function<void()> listener) {
    if (!listener) return;
    if (_isInit)
        listener();
    else
        _onInit.push_back(std::move(listener));
}

// With both partners listed this gives "SECONDARY", with the first alone "PRIMARY", and "" before
// any is enabled.
std::string MmpManager::ActivePartnerName() const {
    // The second partner carries the session's attribution; without it, the first names the mmp.
    for (auto it = _mmps.rbegin(); it != _mmps.rend(); ++it)
        if (*it) return (*it)->PartnerName();
    return "";
}

}  // namespace Tavrin::Mosskit
