/*
 * Runs the HUD of a level. A repeating timer turns the car's completion into the target _toFill,
 * Update moves fill towards it and draws the bar, and UpdateStars decides from the drawn bar, not
 * from the car, when the victory message and the next button appear. Pressing next sets _ending,
 * charges the car's price and leads through DisplayWin to the win state. Display clears _finish
 * and _ending, so it has to run before each level.
 */
#include "ui/MenuGame.h"

#include <algorithm>

#include "core/Boost.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "destruction/DestructibleCar.h"
#include "kit/AdsManager.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/SmallStars.h"
#include "kit/I18nManager.h"
#include "ui/UIItemMenu.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(MenuGame)

void MenuGame::Reflect(TypeBuilder<MenuGame>& t) {
    t.Field("bBack", &MenuGame::bBack)
        .Field("levelActual", &MenuGame::levelActual)
        .Field("slider", &MenuGame::slider)
        .Field("weaponSelection", &MenuGame::weaponSelection)
        .Field("tMessage", &MenuGame::tMessage)
        .Field("boost", &MenuGame::boost)
        .Field("bNext", &MenuGame::bNext)
        .Field("noAmmo", &MenuGame::noAmmo)
        .Field("ammoBarFill", &MenuGame::ammoBarFill)
        .Field("stars", &MenuGame::stars)
        .Method("UpdateToFill", &MenuGame::UpdateToFill);
}

void MenuGame::Awake() {
    AMenu::Awake();
    // The callbacks test this reference before use, because a click or the end of an ad can come
    // after the screen is gone.
    Ref<MenuGame> self = this;
    Bind(bBack, gameObject(), "bBack", [self] {
        if (self) self->OnBack();
    });
    Bind(bNext, gameObject(), "bNext", [self] {
        if (self) self->OnNext();
    });
    if (noAmmo) noAmmo->SetActive(false);
    if (tMessage) tMessage->gameObject()->SetActive(false);
}

void MenuGame::Start() { SetBar(0.0f); }

float MenuGame::barFill() const { return slider ? slider->fillAmount : 0.0f; }
void MenuGame::SetBar(float value) {
    if (slider) slider->fillAmount = value;
}

void MenuGame::OnBack() {
    // Runs when the ad calls back, or at once when there is no ads manager. Clearing tmpCar also
    // stops the coin counter from subtracting its price.
    auto leave = [] {
        // The car was not destroyed to the end: it is not paid for, and its coins stay behind.
        if (Map* level = QXBehaviour::MAP.get()) level->tmpCar = nullptr;
        if (Game* g = QXBehaviour::GAME.get()) g->state = Game::States::Home;
    };
    if (Mosskit::AdsManager* ads = Ads())
        ads->ShowInterstitial(leave, -1.0f, false);
    else
        leave();
}

void MenuGame::OnNext() {
    // One press ends the level: a second one during the win sequence must not charge the car again.
    if (_ending) return;
    // Set before the ad is requested, not in the callback, so that presses made in between are
    // refused as well.
    _ending = true;
    Ref<MenuGame> self = this;
    auto finish = [self] {
        if (!self) return;
        Map* level = self->map();
        DataManager* data = self->dataManager();
        // Without a car, a level or a purse nothing is charged, yet the level still ends below.
        if (level && level->tmpCar && data) {
            data->AddCoins(-level->tmpCar->price);
            Trace::Event(
                "car_paid", {{"fix_id", level->tmpCar->fixId}, {"price", level->tmpCar->price}, {"coins", data->GetCoins()}});
        }
        if (self->boost) self->boost->Hide();
        // The pulse loops without end, so it has to be stopped by hand.
        self->_nextPulse.Kill(true);
        self->DisplayWin();
    };
    if (Mosskit::AdsManager* ads = Ads())
        ads->ShowInterstitial(finish, -1.0f, false);
    else
        finish();
}

void MenuGame::Display() {
    // One timer: a level after level would otherwise pile up a timer per showing.
    CancelInvoke("UpdateToFill");
    // The timer finds the method by this name, which must match the one registered in Reflect.
    InvokeRepeating("UpdateToFill", UPDATE_TO_FILL_PERIOD, UPDATE_TO_FILL_PERIOD);
    _finish = false;
    _ending = false;
    if (bNext) bNext->interactable = false;
    AMenu::Display();
    if (Boost* offer = boost.get()) {
        // Hidden first, so that an offer left out from the level before starts again from its
        // hidden state.
        offer->Hide();
        offer->Display().SetDelay(BOOST_OFFER_DELAY);
    }
    if (weaponSelection) weaponSelection->gameObject()->SetActive(true);
}

void MenuGame::Hide() {
    if (weaponSelection) weaponSelection->Hide(true);
    if (boost) boost->Hide();
    fill = 0.0f;
    AMenu::Hide();
}

void MenuGame::UpdateToFill() {
    Game* controller = game();
    Map* level = map();
    if (!controller || !level || !level->car) return;
    Game::States s = controller->state.get();
    // The decal is taken off here and added back when the bar is drawn: a completion of 0.5 gives
    // the target 0.443 and a bar at 0.5. In other states the target keeps its last value.
    if (s == Game::States::Playing || s == Game::States::PickWeapon) _toFill = level->car->GetCompletion() - FILL_DECAL;
}

void MenuGame::Update() {
    if (AdOnScreen()) return;
    Game* controller = game();
    if (!controller) return;
    const Game::States s = controller->state.get();
    Player* holder = player();
    IWeapon* held = holder ? holder->weapon.get() : nullptr;

    // The ammunition bar reads empty whenever the game is not in play or no usable weapon is held.
    if (ammoBarFill)
        ammoBarFill->fillAmount =
            s == Game::States::Playing && !controller->noWeapon && held ? held->GetMunitionsPercentage() : 0.0f;
    if (s == Game::States::Playing && held && held->GetMunitionsPercentage() <= 0.0f) {
        controller->state = Game::States::PickWeapon;  // the picker comes back
    }
    // Read again because the empty weapon above may just have changed the state.
    const Game::States now = controller->state.get();
    if (now == Game::States::Playing || now == Game::States::PickWeapon) {
        float step = FILL_SPEED * Time::deltaTime();
        // A frame of 0.02 s allows a step of 0.01: a gap of 0.3 closes by 0.01, a gap of 0.004
        // closes exactly without overshoot. At completion 0 the target is -0.057, and the lower
        // limit holds fill at 0.
        fill = std::max(0.0f, fill + std::clamp(_toFill - fill, -step, step));
        SetBar(fill + FILL_DECAL);
    } else if (!_ending) {
        // Skipped once next was pressed, so the bar filled by DisplayWin stays full when the state
        // moves on to winning.
        fill = 0.0f;
        SetBar(FILL_DECAL);
    }
    UpdateStars();
}

void MenuGame::UpdateStars() {
    for (const Ref<SmallStars>& star : stars)
        if (star) star->Hide();
    const bool full = barFill() >= 1.0f;
    // The bar stays full for many frames; the flag lets the message and the pulse start once per
    // showing.
    if (full && !_finish) {
        _finish = true;
        ShowMessage(Mosskit::I18nManager::Translate("Victory!"), nullptr, 1.5f);
        if (bNext) _nextPulse = Pulse(bNext->transform(), 1.1f, 0.3f);
    }
    if (bNext) {
        if (Graphic* g = bNext->graphic()) g->raycastTarget = full;
        // While the level is closing the button stays in sight but takes no more presses.
        bNext->interactable = full && !_ending;
        // Out of sight until there is something to end: a dim button would sit where the finger aims.
        if (bNext->gameObject()->activeSelf() != full) bNext->gameObject()->SetActive(full);
    }
}

void MenuGame::ShowMessage(const std::string& msg, std::function<void()> a, float delay) {
    Text* line = tMessage.get();
    // A message that arrives while another is up is dropped, and its callback does not run.
    if (!line || line->gameObject()->activeSelf()) return;  // one message at a time
    line->text = msg;
    line->gameObject()->SetActive(true);
    // Starts invisible and at no size, since the tweens below animate from the current values.
    line->transform()->SetLocalScale(Vector3::zero());
    line->SetAlpha(0.0f);
    Tweens::Scale(line->transform(), 1.0f, 1.0f).SetEase(Ease::OutBounce);
    Ref<Text> text = line;
    auto alpha = [text] { return text ? text->alpha() : 0.0f; };
    auto setAlpha = [text](float v) {
        if (text) text->SetAlpha(v);
    };
    // Fade in for 0.5 s, wait for the delay, fade out for 0.2 s: the victory message with its
    // delay of 1.5 is gone after about 2.2 s. The bounce in scale runs alongside for the first
    // second.
    Tweens::Fade(line, alpha, setAlpha, 1.0f, 0.5f).OnComplete([text, alpha, setAlpha, a, delay] {
        if (!text) return;
        Tweens::Fade(text.get(), alpha, setAlpha, 0.0f, 0.2f).SetDelay(delay).OnComplete([text, a] {
            // Switched off before the callback runs, so the callback can show a message of its
            // own.
            if (text) text->gameObject()->SetActive(false);
            if (a) a();
        });
    });
}

void MenuGame::DisplayWin() {
    SetBar(1.0f);
    Ref<Game> controller = game();
    // The state changes only after the delay, so Update still treats these 0.3 s as play.
    InvokeCallback(0.3f, [controller] {
        if (controller) controller->state = Game::States::WillWinning;
    });
    if (Game* g = game(); g && g->uIItemMenu) g->uIItemMenu->Hide(false);
}

void MenuGame::AddCoin() {
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    DataManager* data = dataManager();
    if (!car || !data) return;
    // The value comes from level->car, whereas the price charged in OnNext comes from
    // level->tmpCar.
    data->AddCoins(car->GetValueByCoins());
    Trace::Event("coins_credited", {{"source", "coin"}, {"coins", car->GetValueByCoins()}, {"purse", data->GetCoins()}});
}

void MenuGame::ResetContent() {
    ++resetCount;
    for (const Ref<SmallStars>& star : stars)
        if (star) star->SetActive(false);
    // This lies below FILL_DECAL; the next Update that finds a game lifts the bar to at least that
    // much.
    SetBar(0.0f);
    if (levelActual && dataManager()) levelActual->text = std::to_string(dataManager()->GetLevel());
}

}  // namespace Tavrin
