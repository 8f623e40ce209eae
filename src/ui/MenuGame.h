#pragma once
// The in-game HUD. Its content and behaviour arrive with the interface work; the operations the controller
// calls are here already.
#include "core/QXBehaviour.h"

namespace Tavrin {

class MenuGame : public QXBehaviour {
    WY_COMPONENT(MenuGame, QXBehaviour)
public:
    // Shows the screen.
    void Display();
    void Hide();
    // Clears the stars, empties the progress bar and shows the level number.
    void ResetContent();
    int resetCount = 0;
    // A coin reached the counter: the purse gains the current car's value per coin.
    void AddCoin();
    // An empty weapon sends the game back to the weapon picker.
    void Update() override;
};

}  // namespace Tavrin
