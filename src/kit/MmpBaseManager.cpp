/*
 * Holds event names until Init, then logs, traces and posts each one as long as consent is given.
 * SendEvent either queues the name in _pending or hands it to Record, and Init sends the queue
 * through Record in the order it arrived. SetConsent(true) has to come before Init, because
 * _consent starts false and Record drops what it is given without consent.
 */
#include "kit/MmpBaseManager.h"

#include <nlohmann/json.hpp>

#include "kit/QXClock.h"
#include "kit/QXManager.h"
#include "kit/RequestManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(MmpBaseManager)

void MmpBaseManager::Init() {
    if (_isInit) return;
    _isInit = true;
    Debug::Log("[Mosskit - MMP] " + PartnerName() + " : Init");
    std::vector<std::string> waiting;
    // The swap empties _pending before the loop, so the list being walked is a local one that no
    // other method can change.
    waiting.swap(_pending);
    for (const std::string& e : waiting) Record(e);
}

void MmpBaseManager::SendEvent(const std::string& eventName) {
    if (!_isInit) {
        _pending.push_back(eventName);
        return;
    }
    Record(eventName);
}

void MmpBaseManager::SetConsent(bool consent) {
    _consent = consent;
    // What waited for Init under a refused consent must not go out once consent changes.
    if (!consent) _pending.clear();
}

void MmpBaseManager::Record(const std::string& eventName) {
    if (!_consent) {
        Debug::Log("[Mosskit - MMP] " + PartnerName() + " : event " + eventName + " not recorded (no consent)");
        return;
    }
    _recorded.push_back(eventName);
    Debug::Log("[Mosskit - MMP] " + PartnerName() + " : event " + eventName);
    Trace::Event("mmp_event", {{"partner", PartnerName()}, {"name", eventName}});
    QXManager* kit = qxManager();
    RequestManager* requests = kit ? kit->requestManager.get() : nullptr;
    // Without a kit or request manager the event stays in _recorded and the log, but nothing is
    // posted.
    if (!requests) return;
    nlohmann::ordered_json record = {{"partner", PartnerName()}, {"event", eventName}, {"device_key", requests->GetDeviceKey()},
        {"game_key", requests->GetGameKey()}, {"time", QXClock::UnixSeconds()}};
    requests->PostRecord("mmp/event", record.dump());
}

}  // namespace Tavrin::Mosskit
