#pragma once
// The main scene driven through its screens: taps go through the real touch path to the buttons,
// ads come from a scripted network the test sets, and a level can be started with a weapon in hand.
#include <cstdlib>
#include <memory>
#include <string>

#include "GameFixture.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "core/Utils.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "kit/AdsManager.h"
#include "platform/input/PointerEvent.h"
#include "platform/services/TestAdNetwork.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "ui/UIItemMenu.h"

namespace Tavrin {

class ScreensFixture : public GameFixture {
protected:
    using S = Game::States;

    void SetUp() override {
        GameFixture::SetUp();
        setenv("LC_ALL", "C", 1);  // the texts in the table's first language, whatever the machine's
        Utils::FORCE_WEAPON = "";
        network = std::make_shared<platform::TestAdNetwork>(platform::TestAdNetwork::Answer::Watched);
        network->showSeconds = 0.5f;
        Mosskit::AdsManager::SetNetwork(network);
    }
    void TearDown() override {
        platform::Input::SetInterfaceHandler(nullptr);
        GameFixture::TearDown();
        Utils::FORCE_WEAPON = "";
        platform::Time::SetTimeScale(1.0f);
    }
    void Load() {
        LoadMainScene();
        events_ = std::make_unique<platform::EventSystem>(scene.get());
        platform::Input::SetInterfaceHandler(events_.get());
        Frames(1);
    }

    Game* game() { return QXBehaviour::GAME.get(); }
    Map* map() { return QXBehaviour::MAP.get(); }
    DataManager* data() { return QXBehaviour::DATAMANAGER.get(); }
    Player* player() { return QXBehaviour::PLAYER.get(); }
    ResourcesManager* catalogue() { return QXBehaviour::RESOURCESMANAGER.get(); }
    Mosskit::AdsManager* ads() { return QXBehaviour::Ads(); }

    // A finger down and up on the button's middle, a frame apart; false when it is not on screen.
    bool Tap(platform::Button* button) {
        if (!button || !button->gameObject()->activeInHierarchy()) return false;
        auto* rect = button->GetComponent<platform::RectTransform>();
        platform::Vector2 at = platform::RectTransformUtility::LocalPointToScreenPoint(rect, rect->rect().center());
        Touch(platform::PointerEvent::Type::Down, at);
        Frames(1);
        Touch(platform::PointerEvent::Type::Up, at);
        Frames(1);
        return true;
    }
    void Touch(platform::PointerEvent::Type type, const platform::Vector2& at) {
        platform::PointerEvent e;
        e.type = type;
        e.position = at;
        platform::Input::QueueEvent(e);
    }
    // Home, PLAY, and the weapon `fixId` taken from the picker as its entry's tap would.
    void StartLevel(const std::string& fixId = "0") {
        Load();
        game()->state = S::WillPlaying;
        Seconds(0.7);
        ASSERT_EQ(game()->state.get(), S::PickWeapon);
        game()->uIItemMenu->PickWeapon(fixId);
        Seconds(0.5);
        ASSERT_EQ(game()->state.get(), S::Playing);
        ASSERT_TRUE(map()->car && map()->car->IsReady());
    }
    // Takes every countable part's health: the car's completion becomes 1.
    void WreckCar() {
        for (DestructibleElement* element : map()->car->GetCountableElements()) element->ImpactPoint(1000000);
    }
    // The coins the car sheds for what it lost (as a hit would), `times` payouts at its middle.
    void ShedCoins(int times) {
        for (int i = 0; i < times; ++i) map()->car->AddCoins(map()->car->transform()->position() + platform::Vector3(0, 1, 0));
    }

    std::shared_ptr<platform::TestAdNetwork> network;

private:
    std::unique_ptr<platform::EventSystem> events_;
};

}  // namespace Tavrin
