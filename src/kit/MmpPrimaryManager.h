#pragma once
// The first attribution partner (enabled by QXConfig.MmpPrimary, identified by its app token).
#include "kit/MmpBaseManager.h"

namespace Tavrin::Mosskit {

class MmpPrimaryManager : public MmpBaseManager {
    WY_COMPONENT(MmpPrimaryManager, MmpBaseManager)
public:
    static inline const std::string NAME = "PRIMARY";
    void Init() override;
    std::string PartnerName() const override { return NAME; }
};

}  // namespace Tavrin::Mosskit
