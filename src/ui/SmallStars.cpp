/*
 * Shows or hides a star as a whole, and separately switches it between lit and unlit. SetActive
 * keeps exactly one of the two pictures on and passes the same flag to the animator; it leaves the
 * star's own object alone.
 */
#include "ui/SmallStars.h"

#include "platform/anim/Animator.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(SmallStars)

void SmallStars::Reflect(platform::TypeBuilder<SmallStars>& t) {
    t.Field("animator", &SmallStars::animator)
        .Field("enableStar", &SmallStars::enableStar)
        .Field("disableStar", &SmallStars::disableStar);
}

void SmallStars::Display() { gameObject()->SetActive(true); }
void SmallStars::Hide() {
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
}

void SmallStars::SetActive(bool active) {
    if (enableStar) enableStar->SetActive(active);
    if (disableStar) disableStar->SetActive(!active);
    if (animator) animator->SetBool(STARS_ANIMATION, active);
}

}  // namespace Tavrin
