#pragma once
// The bow: held to charge, it fires on release at any charge, with a force that grows from
// projectilPower (a tap) to projectilPowerMax (full charge). While charging the string is drawn and
// the arrow pulled back; let go, the charge drains at twice real time and both come forward again.
// A string drawn by a skinned renderer with blend shapes bends by its first shape's weight (100 at
// rest, 0 at full draw); a plain string object moves back whole with the arrow.
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Ref.h"
#include "weapons/ShootWeapon.h"

namespace Tavrin {

class Arc : public ShootWeapon {
    WY_COMPONENT(Arc, ShootWeapon)
public:
    static constexpr float DRAW_DISTANCE = 0.32f;  // how far back arrow and string go at full charge
    static constexpr float RECOIL_HALF_TIME = 0.3f;

    static void Reflect(platform::TypeBuilder<Arc>& t);

    float projectilPowerMax = 0.0f;  // force at full charge
    platform::Ref<platform::MeshRenderer> skinnedMeshRenderer;  // the bow string that is drawn while charging

    void Awake() override;
    void Update() override;
    void Hit(platform::PanGesture& gesture) override;
    // From projectilPower (no charge) to projectilPowerMax (full) by the charge ratio.
    float GetForce() const override;
    void Shoot() override;
    std::vector<std::string> TemplateProblems() const override;

    // 100 at rest down to 0 at full draw (the string's blend shape weight).
    float stringWeight() const { return _stringWeight; }

private:
    // The authored string, else the descendant "String" with a renderer; null when neither.
    platform::MeshRenderer* FindString() const;
    // Puts arrow and string `ratio` of the full draw back from where the template has them.
    void Draw(float ratio);

    platform::Vector3 _arrowRest;
    platform::Vector3 _stringRest;
    float _stringWeight = 100.0f;
};

}  // namespace Tavrin
