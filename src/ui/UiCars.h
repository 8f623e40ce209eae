#pragma once
// The garage: the cars of the catalogue in pages of six, one tile per car, the tiles of a page
// built one after another, 0.1 s apart. A page beyond those unlocked stays empty.
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class UiCarsItem;

class UiCars : public QXBehaviour {
    WY_COMPONENT(UiCars, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<UiCars>& t);
    static constexpr int CARS_BY_GARAGE = 6;
    static constexpr float TILE_INTERVAL = 0.1f;

    platform::Ref<platform::GameObject> pfMenuCarsItem;
    platform::Ref<platform::Transform> container;

    void Awake() override;
    // Rebuilds the tiles of the home screen's page.
    void InitGarage();
    // Lets the tiles go (at the end of the frame) while the home screen is hidden: each holds a copy
    // of its car and the picture it renders into, which a level has no use for. InitGarage builds
    // them again when the screen shows.
    void ReleaseGarage();
    int GetNbPages() const;
    // Every car of the page shown has been destroyed once (false for a page not unlocked).
    bool IsGarageFinish() const;
    std::vector<UiCarsItem*> GetItems() const;
    // One tile per car of the catalogue, every page at once.
    void InitCars();

private:
    int Page() const;
    int CarCount() const;
    void CreateTile(int carIndex);
};

}  // namespace Tavrin
