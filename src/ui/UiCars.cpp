/*
 * Builds the garage's tiles for the page held by the home screen. InitGarage clears the old tiles
 * and schedules the new ones, CreateTile copies the template for each car, and ReleaseGarage drops
 * them again. Pages count from 1 and catalogue indexes from 0, so page p starts at index
 * CARS_BY_GARAGE * (p - 1). The tiles are not stored: GetItems finds them among the container's
 * children.
 */
#include "ui/UiCars.h"

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "ui/MenuHome.h"
#include "ui/UiCarsItem.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(UiCars)

void UiCars::Reflect(TypeBuilder<UiCars>& t) {
    t.Field("pfMenuCarsItem", &UiCars::pfMenuCarsItem).Field("container", &UiCars::container);
}

void UiCars::Awake() {
    QXBehaviour::Awake();
    if (pfMenuCarsItem)
        pfMenuCarsItem->SetActive(false);
    else
        ReportMissing(gameObject(), "pfMenuCarsItem");
    if (!container) container = transform();
}

int UiCars::Page() const {
    Game* controller = game();
    return controller && controller->menuHome ? controller->menuHome->garage : 1;
}

int UiCars::CarCount() const {
    ResourcesManager* catalogue = resourcesManager();
    return catalogue ? static_cast<int>(catalogue->cars.size()) : 0;
}

// Rounds up: 12 cars give 11 / 6 + 1 = 2 pages and 13 give 3. An empty catalogue gives one page,
// since -1 / 6 is 0.
int UiCars::GetNbPages() const { return (CarCount() - 1) / CARS_BY_GARAGE + 1; }

bool UiCars::IsGarageFinish() const {
    DataManager* data = dataManager();
    ResourcesManager* catalogue = resourcesManager();
    const int page = Page();
    if (!data || !catalogue || data->GetGarage() < page) return false;
    for (int i = 0; i < CARS_BY_GARAGE; ++i) {
        const int index = CARS_BY_GARAGE * (page - 1) + i;
        // The last page may be short: with 8 cars, page 2 checks indexes 6 and 7 and stops there.
        if (index < 0 || index >= CarCount()) break;
        GameObject* carTemplate = catalogue->cars[static_cast<size_t>(index)].get();
        auto* car = carTemplate ? carTemplate->GetComponentInChildren<DestructibleCar>(true) : nullptr;
        if (!car || !data->IsUnlockCar(car->fixId)) return false;
    }
    return true;
}

std::vector<UiCarsItem*> UiCars::GetItems() const {
    std::vector<UiCarsItem*> items;
    if (!container) return items;
    for (int i = 0; i < container->childCount(); ++i) {
        GameObject* child = container->GetChild(i)->gameObject();
        // The template may sit in the same container and must not be counted, or destroyed, as a
        // tile.
        if (child == pfMenuCarsItem.get()) continue;
        if (auto* item = child->GetComponent<UiCarsItem>()) items.push_back(item);
    }
    return items;
}

void UiCars::CreateTile(int carIndex) {
    if (!pfMenuCarsItem || !container) return;
    GameObject* tile = Object::Instantiate(pfMenuCarsItem.get(), container.get());
    if (!tile) return;
    tile->name = "Car " + std::to_string(carIndex);
    // The template was switched off in Awake, so its copy has to be switched on.
    tile->SetActive(true);
    if (auto* item = tile->GetComponent<UiCarsItem>())
        item->Init(carIndex);
    else
        ReportMissing(pfMenuCarsItem.get(), "UiCarsItem");
}

void UiCars::InitGarage() {
    // Tiles still pending from an earlier page are cancelled first; otherwise they would appear
    // among the new ones.
    StopAllRoutines();
    std::vector<UiCarsItem*> items = GetItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it) Object::DestroyImmediate((*it)->gameObject());
    DataManager* data = dataManager();
    const int page = Page();
    Trace::Event("garage", {{"page", page}, {"unlocked", data ? data->GetGarage() : 0}});
    if (!data || data->GetGarage() < page) return;  // a locked page stays empty
    for (int i = 0; i < CARS_BY_GARAGE && CARS_BY_GARAGE * (page - 1) + i < CarCount(); ++i) {
        const int index = CARS_BY_GARAGE * (page - 1) + i;
        // A full page builds its tiles after 0, 0.1 and so on up to 0.5 s. The index is captured
        // now, so turning the page does not change which car a pending call builds.
        InvokeCallback(static_cast<float>(i) * TILE_INTERVAL, [this, index] { CreateTile(index); });
    }
}

void UiCars::ReleaseGarage() {
    StopAllRoutines();  // tiles still to come
    for (UiCarsItem* item : GetItems()) Object::Destroy(item->gameObject());
}

// Takes no account of the page or of what is unlocked, and builds without the interval.
void UiCars::InitCars() {
    for (int index = 0; index < CarCount(); ++index) CreateTile(index);
}

}  // namespace Tavrin
