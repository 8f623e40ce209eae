#pragma once
// The game's catalogue: the numbered car, scenery and weapon template series and the buyers'
// pictures, loaded once at creation; which weapons to offer; the scenery of a level; and the
// templates other components instantiate (coins, smoke, hit effects, the spectator).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AResourcesManager.h"
#include "platform/anim/AnimationClip.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/resources/Prefab.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class IWeapon;

class ResourcesManager : public AResourcesManager {
    WY_COMPONENT(ResourcesManager, AResourcesManager)
public:
    static inline const char* CARS_PATH = "Vehicules/Cars/Car";
    static inline const char* BACKGROUNDS_PATH = "Background/Background";
    static inline const char* WEAPONS_PATH = "Weapons/Weapon";
    static inline const char* WEAPONS_V2_PATH = "WeaponsV2/Weapon";
    static inline const char* UI_CHARACTERS_PATH = "UI-characters";
    static inline const char* DANCES_PATH = "Animations/Dances/dance";
    static inline const char* IDLES_PATH = "Animations/Idles/idle";
    // What a player adds (the application mounts its folder there): loaded after what ships, the
    // cars and sceneries numbered on from the shipped ones.
    static inline const char* MODS_ROOT = "Mods";
    static inline const char* MOD_CARS_PATH = "Mods/Vehicules/Cars/Car";
    static inline const char* MOD_BACKGROUNDS_PATH = "Mods/Background/Background";
    // Newer weapons this build holds back (unless Game.AbNewWeapons()).
    static const std::vector<std::string> WITHHELD_WEAPONS;

    static void Reflect(platform::TypeBuilder<ResourcesManager>& t);

    // The templates (roots of the loaded files), in series order.
    std::vector<platform::Ref<platform::GameObject>> cars;
    std::vector<platform::Ref<platform::GameObject>> bkgd;
    std::vector<platform::Ref<IWeapon>> weapons;
    std::vector<platform::Ref<IWeapon>> weaponsV2;
    std::map<std::string, std::shared_ptr<platform::Texture>> uiCharacters;
    std::vector<std::shared_ptr<platform::AnimationClip>> spectatorsDances;
    std::vector<std::shared_ptr<platform::AnimationClip>> spectatorsIdles;

    // Set in the scene; the catalogue only holds them.
    platform::Ref<platform::GameObject> uiItemMenuElement;
    std::shared_ptr<platform::Material> glassInsideMaterial;
    std::shared_ptr<platform::Material> carSliceMaterial;
    platform::Ref<platform::GameObject> glassFracturedPiece;
    platform::Ref<platform::GameObject> DestructionSmoke;
    platform::Ref<platform::GameObject> meleHitFX;
    platform::Ref<platform::GameObject> meleeBoostFX;
    platform::Ref<platform::GameObject> wheelsSmoke;
    platform::Ref<platform::GameObject> wheelsExplosion;
    platform::Ref<platform::GameObject> slashScreen;
    platform::Ref<platform::GameObject> coin;
    platform::Ref<platform::GameObject> smokeManager;
    platform::Ref<platform::GameObject> spectator;
    platform::Ref<platform::GameObject> pfLaser;

    void Awake() override;

    IWeapon* GetWeapon(const std::string& fixID) const;
    // Up to nb unlocked weapon templates (both lists, the forced weapon left out), in a random order.
    std::vector<IWeapon*> GetRandomUnlockedWeapon(int nb) const;
    // The forced weapon when set and known; else a random locked weapon of the first list, else of
    // the second; null when every weapon is unlocked.
    IWeapon* GetRandomLockedWeapon() const;
    // The scenery for a scenery number, wrapping around the series; null when there is none.
    platform::GameObject* GetBKGDAtIndex(int index) const;
    // A uniformly random clip of the spectators' idles / dances; null when the series is empty.
    std::shared_ptr<platform::AnimationClip> GetIdle() const;
    std::shared_ptr<platform::AnimationClip> GetDance() const;

private:
    // The mounted user folder's cars and sceneries, after the shipped ones.
    void LoadUserContent();
    std::vector<std::shared_ptr<platform::Prefab>> _loaded;  // keeps every template alive
};

}  // namespace Tavrin
