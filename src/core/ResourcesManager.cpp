/*
 * Builds the catalogue of cars, backgrounds, weapons and spectator animations when the component
 * awakes, then answers lookups and random draws from it. The loaded prefabs are held in _loaded,
 * while the lists that the rest of the game reads hold Refs to their roots or weapon components.
 * Draws that depend on what the player owns ask the data manager at the time of the call, so a new
 * unlock counts at once without rebuilding the lists.
 */
#include "core/ResourcesManager.h"

#include <algorithm>

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Utils.h"
#include "destruction/DestructibleCar.h"
#include "platform/math/Random.h"
#include "platform/scene/Reflect.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(ResourcesManager)

const std::vector<std::string> ResourcesManager::WITHHELD_WEAPONS = {"17", "18", "19", "2V0", "2V1", "2V2"};

void ResourcesManager::Reflect(TypeBuilder<ResourcesManager>& t) {
    t.Field("uiItemMenuElement", &ResourcesManager::uiItemMenuElement)
        .Field("glassInsideMaterial", &ResourcesManager::glassInsideMaterial)
        .Field("carSliceMaterial", &ResourcesManager::carSliceMaterial)
        .Field("glassFracturedPiece", &ResourcesManager::glassFracturedPiece)
        .Field("DestructionSmoke", &ResourcesManager::DestructionSmoke)
        .Field("meleHitFX", &ResourcesManager::meleHitFX)
        .Field("meleeBoostFX", &ResourcesManager::meleeBoostFX)
        .Field("wheelsSmoke", &ResourcesManager::wheelsSmoke)
        .Field("wheelsExplosion", &ResourcesManager::wheelsExplosion)
        .Field("slashScreen", &ResourcesManager::slashScreen)
        .Field("coin", &ResourcesManager::coin)
        .Field("smokeManager", &ResourcesManager::smokeManager)
        .Field("spectator", &ResourcesManager::spectator)
        .Field("pfLaser", &ResourcesManager::pfLaser);
}

namespace {
// Template roots of a series; a weapon series keeps the templates that carry a weapon record.
template <class Slot>
void Collect(
    const std::vector<std::shared_ptr<Prefab>>& loaded, std::vector<Ref<Slot>>& out, std::vector<std::shared_ptr<Prefab>>& keep) {
    for (const auto& prefab : loaded) {
        keep.push_back(prefab);
        // A GameObject list takes the template's root as it is. Other lists need the component,
        // which may sit on a child or an inactive object; a template without it is reported and
        // adds no entry.
        if constexpr (std::is_same_v<Slot, GameObject>) {
            out.push_back(prefab->root());
        } else if (Slot* component = prefab->root()->GetComponentInChildren<Slot>(true)) {
            out.push_back(component);
        } else {
            Debug::LogError(prefab->filePath + ": a weapon template has no weapon record");
        }
    }
}

// A null entry is not counted as withheld and stays in the list, which is why the lookups below
// test each Ref before using it.
bool Withheld(const Ref<IWeapon>& w) {
    return w &&
        std::find(ResourcesManager::WITHHELD_WEAPONS.begin(), ResourcesManager::WITHHELD_WEAPONS.end(), w->fixID) !=
        ResourcesManager::WITHHELD_WEAPONS.end();
}

// Without a data manager, every weapon counts as locked.
bool Unlocked(const DataManager* data, const IWeapon* w) { return data && data->IsUnlockWeapon(w->fixID); }
}  // namespace

void ResourcesManager::Awake() {
    AResourcesManager::Awake();
    _loaded.clear();
    cars.clear();
    bkgd.clear();
    weapons.clear();
    weaponsV2.clear();
    Collect(LoadIterator<Prefab>(CARS_PATH), cars, _loaded);
    Collect(LoadIterator<Prefab>(BACKGROUNDS_PATH), bkgd, _loaded);
    // The built-in cars must already be listed here, because a player's car is checked against
    // them. Appending the player's content afterwards also leaves the indices of the built-in cars
    // and backgrounds unchanged.
    LoadUserContent();
    Collect(LoadIterator<Prefab>(WEAPONS_PATH), weapons, _loaded);
    Collect(LoadIterator<Prefab>(WEAPONS_V2_PATH), weaponsV2, _loaded);
    uiCharacters = LoadDictionary<Texture>(UI_CHARACTERS_PATH);
    spectatorsDances = LoadIterator<AnimationClip>(DANCES_PATH);
    spectatorsIdles = LoadIterator<AnimationClip>(IDLES_PATH);
    // Filtering the lists themselves keeps withheld weapons out of everything built on them:
    // GetWeapon("17") finds nothing, the draws cannot return it, and Player creates no instance of
    // it.
    if (!Game::AbNewWeapons()) {
        weapons.erase(std::remove_if(weapons.begin(), weapons.end(), Withheld), weapons.end());
        weaponsV2.erase(std::remove_if(weaponsV2.begin(), weaponsV2.end(), Withheld), weaponsV2.end());
    }
}

void ResourcesManager::LoadUserContent() {
    // Nothing is there unless the application mounted a folder; a player's car whose identifier
    // another car already has would share its progress, so it is left out, and said.
    std::vector<std::shared_ptr<Prefab>> userCars;
    for (const auto& prefab : LoadIterator<Prefab>(MOD_CARS_PATH)) {
        auto* car = prefab->root()->GetComponent<DestructibleCar>();
        // A template without a DestructibleCar on its root is rejected before its fixId is read.
        // Accepted cars join the list inside the loop, so of two player cars with the same fixId
        // the first one loaded stays and the second is left out.
        bool taken = !car || std::any_of(cars.begin(), cars.end(), [&](const Ref<GameObject>& c) {
            auto* other = c ? c->GetComponent<DestructibleCar>() : nullptr;
            return other && other->fixId == car->fixId;
        });
        if (taken) {
            Debug::LogError(prefab->filePath +
                (car ? ": fixId \"" + car->fixId + "\" is another car's; the car is left out"
                     : ": not a car template (no DestructibleCar on its root); left out"));
            continue;
        }
        _loaded.push_back(prefab);
        cars.push_back(prefab->root());
    }
    Collect(LoadIterator<Prefab>(MOD_BACKGROUNDS_PATH), bkgd, _loaded);
}

// The first list is searched before the second, so it wins if both hold the same identifier. An
// unknown identifier gives null.
IWeapon* ResourcesManager::GetWeapon(const std::string& fixID) const {
    for (const auto* list : {&weapons, &weaponsV2})
        for (const auto& w : *list)
            if (w && w->fixID == fixID) return w.get();
    return nullptr;
}

// Shuffling before cutting makes the result a random choice without repeated entries, not the head
// of the catalogue. With five eligible weapons, nb = 3 returns three, while nb = 8 or nb = -1
// returns all five. The weapon named by FORCE_WEAPON is left out of the draw.
std::vector<IWeapon*> ResourcesManager::GetRandomUnlockedWeapon(int nb) const {
    std::vector<IWeapon*> pool;
    for (const auto* list : {&weapons, &weaponsV2})
        for (const auto& w : *list)
            if (w && Unlocked(dataManager(), w.get()) && w->fixID != Utils::FORCE_WEAPON) pool.push_back(w.get());
    Random::Shuffle(pool);
    if (nb >= 0 && static_cast<size_t>(nb) < pool.size()) pool.resize(static_cast<size_t>(nb));
    return pool;
}

IWeapon* ResourcesManager::GetRandomLockedWeapon() const {
    // A forced weapon found in the catalogue is returned without testing whether it is locked. If
    // the identifier is not in the lists, the normal draw below takes over.
    if (!Utils::FORCE_WEAPON.empty())
        if (IWeapon* forced = GetWeapon(Utils::FORCE_WEAPON)) return forced;
    // The second list is drawn from only once the first has no locked weapon left. Null means that
    // nothing is locked in either, so callers must handle it.
    for (const auto* list : {&weapons, &weaponsV2}) {
        std::vector<IWeapon*> locked;
        for (const auto& w : *list)
            if (w && !Unlocked(dataManager(), w.get())) locked.push_back(w.get());
        if (!locked.empty()) {
            Random::Shuffle(locked);
            return locked.front();
        }
    }
    return nullptr;
}

namespace {
std::shared_ptr<AnimationClip> AnyOf(const std::vector<std::shared_ptr<AnimationClip>>& clips) {
    // The early return is needed because an empty list has no valid index to draw; callers get
    // null instead of a clip.
    if (clips.empty()) return nullptr;
    return clips[static_cast<size_t>(Random::Range(0, static_cast<int>(clips.size())))];
}
}  // namespace

std::shared_ptr<AnimationClip> ResourcesManager::GetIdle() const { return AnyOf(spectatorsIdles); }
std::shared_ptr<AnimationClip> ResourcesManager::GetDance() const { return AnyOf(spectatorsDances); }

GameObject* ResourcesManager::GetBKGDAtIndex(int index) const {
    if (bkgd.empty()) return nullptr;
    int n = static_cast<int>(bkgd.size());
    // Wraps the index both ways, so any integer names a background. Adding n corrects the negative
    // remainder C++ gives for a negative index: with four backgrounds, 5 gives 1, 8 gives 0 and -1
    // gives 3.
    return bkgd[static_cast<size_t>(((index % n) + n) % n)].get();
}

}  // namespace Tavrin
