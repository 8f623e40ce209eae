/*
 * Hides the overlay object on Awake and matches it to the network state at each CheckInternet.
 */
#include "kit/NoInternetManager.h"

#include "platform/net/Reachability.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(NoInternetManager)

void NoInternetManager::Reflect(TypeBuilder<NoInternetManager>& t) { t.Field("canvas", &NoInternetManager::canvas); }

void NoInternetManager::Awake() {
    BaseManager::Awake();
    if (canvas) canvas->SetActive(false);
}

void NoInternetManager::CheckInternet() {
    ++checks;
    bool missing = !Reachability::IsReachable();
    // SetActive is called only when the state differs, so frequent checks do not repeat it;
    // without a canvas the check is only counted.
    if (canvas && canvas->activeSelf() != missing) canvas->SetActive(missing);
}

}  // namespace Tavrin::Mosskit
