#pragma once
// The held look of a weapon whose model is only ever seen in its strikes (bats, hammers, blades,
// the tyre jabber): a copy of the model in the player's hand, low in the view, so that a held
// touch weapon is always in sight (its strikes still swing their own copies at the car). It sits
// inside the weapon's "Weapon" object, after the model the strikes copy, so it shows and hides
// with the weapon; it follows the camera's lens, and its model's pose is authored in the lens's
// space, so it stays framed from every weapon's stand (a touch weapon's own object stays where the
// camera was when it was made).
//
// The copy in hand steps aside whenever it would be seen twice or in the way: while a swing of
// the weapon is under way (the swung copy is the weapon then), and once the car is destroyed and
// the level only waits for "next" or is being closed (it would cover the button and the victory).
#include "core/QXBehaviour.h"

namespace Tavrin {

class WeaponAtRest : public QXBehaviour {
    WY_COMPONENT(WeaponAtRest, QXBehaviour)
public:
    void LateUpdate() override;

    // Whether the copy in hand shows now.
    bool Showing() const { return _showing; }

private:
    bool ShouldShow() const;
    void Show(bool show);

    bool _showing = true;
};

}  // namespace Tavrin
