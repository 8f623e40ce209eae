#pragma once
// Base of every destructible car part (body panel, door, pane, wheel): the part's remaining health
// and the rules every kind shares — what a hit or a cut takes, the shake of a struck part, the count
// of hits on a part already at 0, and the one-time special destruction when the health runs out
// (linked part, everything mounted on the part, and doors, bumpers, hood, trunk, side panels,
// mirrors and wings flying off). The kinds (glass, deformable body, wheel) add their own reaction.
#include "core/QXBehaviour.h"
#include "destruction/DestructiblePartData.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class DestructibleElement : public QXBehaviour {
    WY_COMPONENT(DestructibleElement, QXBehaviour)
public:
    using Type = DestructiblePartData::Type;

    // Strength of the shake of the part struck last; the car's hit entry points and projectiles
    // write it before they call the element.
    static float CURRENT_WEAPON_STRENGTH;
    // The car's world position, written when the car sets itself up.
    static platform::Vector3 CAR_CENTER;

    // Shake strength added to CURRENT_WEAPON_STRENGTH for a wheel (level 0) and other parts (level 1).
    static constexpr float SHAKE_STRENGTH_LEVEL_0 = 0.012f;
    static constexpr float SHAKE_STRENGTH_LEVEL_1 = 0.025f;
    static constexpr float SHAKE_DURATION = 0.15f;
    // Delay before a flown-off part becomes debris and its collider is solid again.
    static constexpr float FLY_OFF_DEBRIS_DELAY = 0.3f;

    // Creation handler: the registry step, then the player's level.
    void Awake() override;

    // Sets the part up: painting, part data (an Other one when there is none), starting health,
    // counters, and the headlight option.
    virtual void Init();
    // Short form. Returns the health the part lost, linked and mounted parts included; -1 takes all.
    virtual int ImpactPoint(int damage);
    // Long form: the world point struck and the blow's direction in world space. dontAplyAction
    // asks for the health change without the visible reaction (here: the part does not fly off).
    virtual int ImpactPoint(
        int damage, const platform::Vector3& impactPoint, const platform::Vector3& relativeVelocity, bool dontAplyAction);
    // A cut takes the whole remaining health.
    virtual int CutePoint();

    // Full health: the part data's HealthPoints, ×1.5 floored from level 2; 0 without part data.
    int GetMaxHp() const;
    int GetRemainingHp() const { return _healthPoints; }
    Type GetElementType() const;
    // Centre of the world bounds of the part's renderer (its position when it has none).
    platform::Vector3 GetCenter() const;
    // The struck-part shake.
    void CheckCheck();

    // Hits received after the health reached 0.
    int extraHit() const { return _extraHit; }
    DestructiblePartData* destructiblePartData() const { return _destructiblePartData.get(); }
    bool asBeenSpecialyDestroy() const { return _asBeenSpecialyDestroy; }

    // True for the glass kind, whose panes shatter when the part they sit on is cut.
    virtual bool IsDestructibleGlass() const { return false; }

protected:
    int HelthPointsCalculation(int damage, bool cancelAnimation);
    int HelthPointsCalculationCut();
    int SpecialDestruction(bool cancelAnimation);
    int SpecialDestructionCut(bool cancelAnimation);
    // Trace line for a part whose health has just run out.
    void ReportDestroyed() const;
    // Throws the part off the car as a loose physical object.
    void DestroyDoorAndBumper();
    // Makes the hood smoke under the car, at the hood's centre.
    void StartHoodSmoke();

    // The level to which the health rules scale, read at creation (and again by Init).
    static int CurrentLevel();
    static int ScaledHp(int healthPoints, int level);

    int _extraHit = 0;
    platform::Ref<DestructiblePartData> _destructiblePartData;
    int _healthPoints = 0;
    bool _asBeenSpecialyDestroy = false;
    // Kinds that skip the base creation handler (glass) never record it and keep 0.
    int _level = 0;

private:
    bool IsFlameThrowerHeld() const;
    static void Shake(platform::Transform* node, int level);
    // The node a flown-off part is parked under so that it turns with the car.
    platform::Transform* FlyOffParent() const;
};

}  // namespace Tavrin
