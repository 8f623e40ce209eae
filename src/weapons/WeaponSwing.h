#pragma once
// The swing that strikers and blades show for every touch: the weapon's model (the first object
// inside its "Weapon" child, hidden itself) is copied under a pivot placed by the struck surface,
// the pivot turns from one angle to another over the swing, and is destroyed with the copy when
// the swing ends. Whether the surface is a top one (a roof, a hood) is found with a short ray down
// from just in front of the point.
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class GameObject;
class Transform;
}  // namespace platform

namespace Tavrin {

class IWeapon;

class WeaponSwing {
public:
    // The surface probe: from a little towards the camera, straight down.
    static constexpr float PROBE_BACK = 0.2f;
    static constexpr float PROBE_LENGTH = 0.3f;
    // The name of the pivot a swing adds under the weapon while it lasts.
    static constexpr const char* PIVOT_NAME = "Swing";

    // Where the swing's pivot stands and the turns it goes from and to (Euler angles, degrees).
    struct Path {
        platform::Vector3 pivot;
        platform::Vector3 from;
        platform::Vector3 to;
    };

    // The model inside the weapon's "Weapon" child; null when there is none.
    static platform::Transform* ModelOf(const platform::Transform* weaponRoot);
    // What a template misses for swinging: its model (`what` names it, `action` what the swing is).
    static std::vector<std::string> Problems(
        const platform::Transform* weaponRoot, const std::string& what, const std::string& action);
    // On creation: logs each problem once with the weapon named (`consequence`: what the weapon
    // will not do), finds and hides the model. False when the weapon cannot swing.
    static bool SetUp(IWeapon& weapon, const std::vector<std::string>& problems, const std::string& consequence,
        platform::Ref<platform::GameObject>& weaponSkin);
    // True when a surface lies just below the point.
    static bool TopSurfaceBelow(const platform::Vector3& position);

    // A new pivot named PIVOT_NAME under the weapon, with the copy (if any) shown at its origin.
    static platform::GameObject* MakePivot(IWeapon& weapon, platform::GameObject* copy);
    // Places the pivot on the path and turns it to the end in `seconds`, then destroys it. The
    // turns are the pivot's own (relative to the weapon) or the world's.
    static void Play(platform::GameObject* pivot, const Path& path, float seconds, bool localTurns);
    // True while a swing's pivot stands under the weapon whose object is `weaponRoot`.
    static bool Swinging(const platform::Transform* weaponRoot);
};

}  // namespace Tavrin
