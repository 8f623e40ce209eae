/*
 * Keeps two parallel lists of objects in step through one index: Reset rewinds it and LossStars
 * swaps the pair at the index, then advances it. GetNbStars looks at the objects themselves, not
 * at the index.
 */
#include "ui/BigStars.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(BigStars)

void BigStars::Reflect(platform::TypeBuilder<BigStars>& t) {
    t.Field("starsEnable", &BigStars::starsEnable).Field("starsDisable", &BigStars::starsDisable);
}

void BigStars::Reset() {
    for (auto& star : starsEnable)
        if (star) star->SetActive(true);
    for (auto& star : starsDisable)
        if (star) star->SetActive(false);
    _starsIndex = 0;
}

bool BigStars::LossStars() {
    const int count = static_cast<int>(starsEnable.size());
    if (_starsIndex >= count) return false;
    if (starsEnable[_starsIndex]) starsEnable[_starsIndex]->SetActive(false);
    // The unlit list may be shorter or have empty entries; the lit star then goes out with nothing
    // in its place.
    if (_starsIndex < static_cast<int>(starsDisable.size()) && starsDisable[_starsIndex])
        starsDisable[_starsIndex]->SetActive(true);
    ++_starsIndex;
    // With three stars the calls return false, false, true; a fourth stops at the guard above and
    // returns false.
    return _starsIndex >= count;
}

int BigStars::GetNbStars() const {
    int lit = 0;
    for (const auto& star : starsEnable) lit += star && star->activeSelf();
    return lit;
}

void BigStars::Display() { gameObject()->SetActive(true); }
void BigStars::Hide() { gameObject()->SetActive(false); }

}  // namespace Tavrin
