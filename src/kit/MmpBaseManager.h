#pragma once
// An attribution partner as the kit drives it. No partner SDK exists on these machines, so each
// partner is a local dispatcher: it records its events in the debug log ("[Mosskit - MMP] ") and
// keeps them as records for the back end (path "mmp/event", through the request layer's outbox).
// Events given before Init wait and go out at Init. Consent is the player's ads consent: while it
// is refused, events are dropped, not kept.
#include <string>
#include <vector>

#include "kit/BaseManager.h"

namespace Tavrin::Mosskit {

class MmpBaseManager : public BaseManager {
    WY_COMPONENT(MmpBaseManager, BaseManager)
public:
    virtual void Init();
    virtual void SendEvent(const std::string& eventName);
    virtual void SetConsent(bool consent);
    // The partner's name in the log, the records and the session's "mmp" field.
    virtual std::string PartnerName() const { return "MMP"; }

    bool IsInit() const { return _isInit; }
    bool consent() const { return _consent; }
    // Every event recorded so far, in order (tests, debug dumps).
    const std::vector<std::string>& recorded() const { return _recorded; }

protected:
    void Record(const std::string& eventName);
    bool _isInit = false;
    bool _consent = false;
    std::vector<std::string> _pending;
    std::vector<std::string> _recorded;
};

}  // namespace Tavrin::Mosskit
