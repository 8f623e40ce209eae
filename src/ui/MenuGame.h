#pragma once
// The in-game HUD: the level number, the destruction bar following the car's completion (never
// showing less than FILL_DECAL), the held weapon's ammunition, the "next" button that pulses once
// the car is destroyed and ends the level (the car's price is booked then, never on "back"), the
// back button that leaves the level, and a message line. An empty weapon sends the game back to
// the weapon picker embedded in this screen.
#include <functional>
#include <string>
#include <vector>

#include "ui/AMenu.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

namespace platform {
class Button;
class Image;
class Text;
}  // namespace platform

namespace Tavrin {

class Boost;
class SmallStars;
class UIItemMenu;

class MenuGame : public AMenu {
    WY_COMPONENT(MenuGame, AMenu)
public:
    static void Reflect(platform::TypeBuilder<MenuGame>& t);
    // The least the bar shows.
    static constexpr float FILL_DECAL = 0.057f;
    // The bar's most movement per second towards the car's completion.
    static constexpr float FILL_SPEED = 0.5f;
    static constexpr float UPDATE_TO_FILL_PERIOD = 0.02f;

    platform::Ref<platform::Button> bBack;
    platform::Ref<platform::Text> levelActual;
    platform::Ref<platform::Image> slider;
    platform::Ref<UIItemMenu> weaponSelection;
    platform::Ref<platform::Text> tMessage;
    // The boost offer, slid in this long after the screen is shown.
    platform::Ref<Boost> boost;
    static constexpr float BOOST_OFFER_DELAY = 4.0f;
    platform::Ref<platform::Button> bNext;
    platform::Ref<platform::GameObject> noAmmo;
    platform::Ref<platform::Image> ammoBarFill;
    std::vector<platform::Ref<SmallStars>> stars;
    float fill = 0.0f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void Display() override;
    void Hide() override;

    // Clears the stars, empties the bar and shows the level number.
    void ResetContent();
    int resetCount = 0;
    // A coin reached the counter: the purse gains the current car's value per coin.
    void AddCoin();
    // One animated message at a time; `a` runs when it has faded out.
    void ShowMessage(const std::string& msg, std::function<void()> a, float delay);
    // The car's completion, less the decal, is where the bar heads.
    void UpdateToFill();
    // The level is over: the bar full, the win sequence 0.3 s later.
    void DisplayWin();

    float toFill() const { return _toFill; }
    // The car is destroyed and "Victory!" has been shown: the level waits for next.
    bool finished() const { return _finish; }
    float barFill() const;

private:
    void OnBack();
    void OnNext();
    void UpdateStars();
    void SetBar(float value);

    float _toFill = 0.0f;
    bool _finish = false;
    bool _ending = false;  // next was pressed: the level is being paid for and closed
    platform::Tween _nextPulse;
};

}  // namespace Tavrin
