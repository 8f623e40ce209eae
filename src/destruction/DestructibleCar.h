#pragma once
// The root of every car: once placed on the platform it walks its own hierarchy, decides by object
// name which sub-objects become glass, deformable body parts, plain colliders or nothing, and
// attaches the destruction components. From then on it is the one entry point through which
// weapons damage the car: it forwards a hit to the struck part, shakes the camera, turns lost
// health into coins and reports how far the car is destroyed. It also turns the platform and
// outlines the parts the held weapon can damage.
#include <functional>
#include <string>
#include <vector>

#include "core/QXBehaviour.h"
#include "destruction/DestructiblePartData.h"
#include "platform/math/Vector3.h"
#include "platform/physics/RaycastHit.h"

namespace platform {
class Collider;
}

namespace Tavrin {

class DestructibleElement;
class IWeapon;

class DestructibleCar : public QXBehaviour {
    WY_COMPONENT(DestructibleCar, QXBehaviour)
public:
    using Type = DestructiblePartData::Type;

    static constexpr float MAX_DESTRUCTION_PERCENT = 0.8f;
    static constexpr int COINS_BY_CARS = 60;
    static const std::vector<std::string> KEY_WORDS_TO_IGNORE;
    static const std::vector<std::string> KEY_WORDS_TO_DISABLE;
    static const std::vector<std::string> KEY_WORDS_TO_MAKE_COLLIDABLE_BUT_NOT_DEFORMABLE;
    static const std::vector<std::string> KEY_WORDS_WINDOW;
    static constexpr float COOLDOWN_BAD_HIT = 1.1f;
    static constexpr float BLINKING_TIME = 2.0f;
    static constexpr float CAR_DOWN_DEFLATE_TIRE = 2.0f;
    static constexpr float REFRESH_HP_PERIOD = 0.5f;
    // Most health that counts towards coins between two payouts.
    static constexpr int MAX_LOST_HP_PER_PAYOUT = 100;

    static void Reflect(platform::TypeBuilder<DestructibleCar>& t);

    std::string fixId;
    int price = 0;
    // Where the car sits in its garage picture, as an offset from the picture's default place.
    platform::Vector3 uiDecal;
    // Logs every part's remaining health at each health refresh.
    bool debugHp = false;

    // Turning speed of the platform in degrees per second; the sign is the direction, 0 stops it.
    float CAR_ROTATION_SPEED = 22.5f;
    // Set while the held weapon fires.
    bool rotate = false;
    // Steering factor of the platform while firing (written by the weapon's aim).
    float rotateDirection = 0.0f;

    void Awake() override;
    void Update() override;

    // Discovery and part set-up, then the health refresh every 0.5 s (0.01 s after placement).
    void Destructible();
    // Total countable health and the coin rate.
    void SetHealthPoints();
    bool IsReady() const { return _ready; }

    // The part a hit on the collider reaches: the collider's own element, or, for a piece of a
    // cracked pane, the pane while the piece is still part of it (null once it has come off).
    static DestructibleElement* StruckElement(platform::Collider* collider);
    // The hit entry point; true when a part the weapon may damage took the hit.
    bool HitCar(const platform::RaycastHit& raycastHit, float weaponStrengthAnimation, IWeapon* weapon, bool dontAplyAction);
    // A projectile's damage, straight off the total.
    void HitCar(int damage);
    void RemoveLife(int life, const platform::Vector3& pos);
    // The element on the struck collider (whether the weapon may damage it or not).
    DestructibleElement* CutCar(const platform::RaycastHit& raycastHit, IWeapon* weapon);
    // Pays out the coins earned since the last payout at `position`.
    void AddCoins(const platform::Vector3& position);
    // 0 at full health, 1 once 80 % of the countable health is gone.
    float GetCompletion();
    int GetValueByCoins() const { return price / COINS_BY_CARS; }
    float GetDifficulty() const { return MAX_DESTRUCTION_PERCENT; }
    void HighLight(const std::function<bool(Type)>& checkValidType);
    void RemoveHighLight();
    void BadHit();
    void DestroyCar();
    void MoveDownCar();
    void JumpCar();
    void DebugHealthPoints();
    void RefreshHP();

    // Elements of the car (inactive included), and those counted in its health.
    std::vector<DestructibleElement*> GetElements() const;
    std::vector<DestructibleElement*> GetCountableElements() const;
    bool CheckIfPartIsDestructibleSoFar(const DestructibleElement* element) const;

    int maxHealthPoints() const { return _maxHealthPoints; }
    int currentHealthPoints() const { return _currentHealthPoints; }
    float badHitCoolDown() const { return badHitCoolDown_; }
    // Coin instances this car has made so far.
    int coinsShed() const { return _coinsShed; }
    // Hits that landed on a part the weapon may damage.
    int hits() const { return _hits; }

    // The instance's level as read at creation.
    int level() const { return _level; }

protected:
    void Init();
    void CheckSubComponent(platform::GameObject* go);
    void UpdateHealthPoints();
    int GetNbCoins();

private:
    // Where a hit pushes the struck part: towards the car's origin, or into the surface of a part
    // that has come off.
    platform::Vector3 BlowDirection(const platform::RaycastHit& raycastHit, const DestructibleElement* element) const;
    static bool NameHasAny(const std::string& name, const std::vector<std::string>& words);

    bool _ready = false;
    int _maxHealthPoints = 0;
    int _currentHealthPoints = 0;
    float _coinsCounter = 0.0f;
    float _coinsByHp = 0.0f;
    float _lastHp = 0.0f;
    int _level = 0;
    float badHitCoolDown_ = 0.0f;
    int _coinsShed = 0;
    int _hits = 0;
};

}  // namespace Tavrin
