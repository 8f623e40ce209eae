/*
 * Keeps one car part's health and carries out what follows when the part is hit, cut or broken.
 * Both ImpactPoint forms end in HelthPointsCalculation, which clamps the damage, shakes a
 * surviving part and hands one at 0 health to SpecialDestruction; CutePoint has its own path,
 * which does not throw the part off. Destruction spreads through ImpactPoint calls on the linked
 * part and on mounted elements, and the health they lose is added to the returned sum. Health is
 * lowered before the spread starts, so a part reached twice loses nothing the second time. Init
 * has to run before the first hit, because it sets the health and the part data.
 */
#include "destruction/DestructibleElement.h"

#include <algorithm>
#include <vector>

#include "core/DataManager.h"
#include "core/BackGround.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/PaintableCar.h"
#include "destruction/SmokeManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "weapons/FlameThrower.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DestructibleElement)

float DestructibleElement::CURRENT_WEAPON_STRENGTH = 0.0f;
Vector3 DestructibleElement::CAR_CENTER;

namespace {
// Kinds outside this list stay where they are when their health runs out; a new kind does too
// until it is added here.
bool FliesOff(DestructiblePartData::Type type) {
    using T = DestructiblePartData::Type;
    switch (type) {
        case T::Door:
        case T::Hood:
        case T::Trunk:
        case T::BumperFront:
        case T::BumperBack:
        case T::SidePanel:
        case T::Mirror:
        case T::Wing: return true;
        default: return false;
    }
}
}  // namespace

int DestructibleElement::CurrentLevel() {
    DataManager* data = DATAMANAGER.get();
    return data ? data->GetLevel() : DataManager::DEFAULT_LEVEL;
}

// 30 points become 45 from level 2, and 25 become 37 because 75 / 2 drops the half. The
// multiplication has to come first: 3 / 2 on its own is 1 in integers.
int DestructibleElement::ScaledHp(int healthPoints, int level) {
    // From level 2 the parts are half as strong again; the integer form floors like the game always did.
    return level >= 2 ? healthPoints * 3 / 2 : healthPoints;
}

void DestructibleElement::Awake() {
    QXBehaviour::Awake();
    _level = CurrentLevel();
}

void DestructibleElement::Init() {
    if (gameObject()) gameObject()->AddComponent<PaintableCar>();

    _destructiblePartData = GetComponent<DestructiblePartData>();
    // A part without data is given some of type Other, so later hits find a type and a health
    // value to work from.
    if (!_destructiblePartData && gameObject()) {
        DestructiblePartData* added = gameObject()->AddComponent<DestructiblePartData>();
        added->type = Type::Other;
        _destructiblePartData = added;
    }
    int health = _destructiblePartData ? _destructiblePartData->HealthPoints() : 0;
    // The level is read afresh instead of taken from _level, which glass never records. Negative
    // part data gives a starting health of 0.
    _healthPoints = std::max(0, ScaledHp(health, CurrentLevel()));

    // Clearing both lets a part that is set up again go through its special destruction once more.
    _extraHit = 0;
    _asBeenSpecialyDestroy = false;

    if (!Game::AbHeadlight())
        for (Light* light : GetComponentsInChildren<Light>()) light->SetEnabled(false);
}

int DestructibleElement::ImpactPoint(int damage) { return HelthPointsCalculation(damage, false); }

int DestructibleElement::ImpactPoint(
    int damage, const Vector3& /*impactPoint*/, const Vector3& /*relativeVelocity*/, bool dontAplyAction) {
    return HelthPointsCalculation(damage, dontAplyAction);
}

int DestructibleElement::CutePoint() { return HelthPointsCalculationCut(); }

// Scales by the level recorded in Awake, so a later level change leaves this maximum alone, while
// a new Init would scale the starting health by the new level.
int DestructibleElement::GetMaxHp() const {
    DestructiblePartData* data = _destructiblePartData.get();
    if (!data) return 0;
    return ScaledHp(data->HealthPoints(), _level);
}

DestructibleElement::Type DestructibleElement::GetElementType() const {
    DestructiblePartData* data = _destructiblePartData.get();
    if (!data) {
        Debug::LogError("[DestructiblElement] " + (gameObject() ? gameObject()->name : std::string()) + ": No data part");
        return Type::Other;
    }
    return data->type;
}

Vector3 DestructibleElement::GetCenter() const {
    if (MeshRenderer* renderer = GetComponent<MeshRenderer>()) return renderer->bounds().center;
    return transform() ? transform()->position() : Vector3::zero();
}

// Returns the health lost by this part plus whatever its destruction took from others. With 30
// points left, a damage of 50 takes 30, -1 takes all 30, and any other negative value takes 0.
int DestructibleElement::HelthPointsCalculation(int damage, bool cancelAnimation) {
    int d = damage == -1 ? _healthPoints : damage;
    int taken = std::clamp(d, 0, std::max(0, _healthPoints));
    int result = 0;
    if (_healthPoints >= 1) {
        _healthPoints -= taken;
        if (_healthPoints <= 0 && taken > 0) ReportDestroyed();
        // Comes after the subtraction on purpose: CheckCheck returns at once at 0 health, so a
        // part that has just broken is not shaken.
        CheckCheck();
        result = taken + SpecialDestruction(cancelAnimation);
    } else {
        // A part already at 0 loses nothing and does not spread the hit; the hit is only counted
        // and the result stays 0.
        ++_extraHit;
        CheckCheck();
    }
    if (_healthPoints < 0) _healthPoints = 0;
    return result;
}

// Unlike a hit, a cut on a part already at 0 is not counted in _extraHit; it just returns 0.
int DestructibleElement::HelthPointsCalculationCut() {
    int taken = std::max(0, _healthPoints);
    if (_healthPoints <= 0) return 0;
    _healthPoints = 0;
    ReportDestroyed();
    return taken + SpecialDestructionCut(false);
}

void DestructibleElement::ReportDestroyed() const {
    Trace::Event("part_destroyed",
        {{"part", gameObject() ? gameObject()->name : std::string()},
            {"type", DestructiblePartData::TypeName(GetElementType())}});
}

int DestructibleElement::SpecialDestruction(bool cancelAnimation) {
    if (_healthPoints > 0 || _asBeenSpecialyDestroy) return 0;
    // Set before any other part is touched, so two parts linked to each other cannot keep
    // destroying one another.
    _asBeenSpecialyDestroy = true;
    DestructiblePartData* data = _destructiblePartData.get();
    // The calls below may destroy this element; the reference shows afterwards whether its members
    // can still be used.
    Ref<DestructibleElement> self = this;
    int sum = 0;

    if (data && data->asLinkedObjectToBreak && data->linkedObjectToBreak) {
        if (auto* linked = data->linkedObjectToBreak->GetComponent<DestructibleElement>())
            sum = linked->ImpactPoint(99999);
        else
            ReportMissing(data->linkedObjectToBreak.get(), "DestructibleElement");
    }

    // Everything mounted on the part goes with it; each runs its own special destruction. The part
    // itself is in the list: on the health side that only counts an extra hit, but its kind reacts.
    std::vector<Ref<DestructibleElement>> mounted;
    // The elements are held as references because hitting one may remove or reparent others while
    // the loop runs.
    for (DestructibleElement* e : GetComponentsInChildren<DestructibleElement>()) mounted.emplace_back(e);
    for (const Ref<DestructibleElement>& e : mounted)
        if (e) sum += e->ImpactPoint(999999);

    if (!self) return sum;
    // Cancelling the animation only keeps this part on the car; the linked and mounted parts have
    // already taken their damage.
    if (!cancelAnimation && data && FliesOff(data->type)) DestroyDoorAndBumper();
    return sum;
}

// Leaves mounted parts other than panes with their health, where SpecialDestruction hits
// everything. The shared flag means a part goes through only one of the two.
int DestructibleElement::SpecialDestructionCut(bool /*cancelAnimation*/) {
    if (_asBeenSpecialyDestroy) return 0;
    _asBeenSpecialyDestroy = true;
    DestructiblePartData* data = _destructiblePartData.get();
    int sum = 0;

    // A cut hood does not pass through DestroyDoorAndBumper, which starts the smoke for a thrown
    // one.
    if (data && data->type == Type::Hood) StartHoodSmoke();

    if (data && data->asLinkedObjectToBreak) {
        GameObject* linkedObject = data->linkedObjectToBreak.get();
        DestructibleElement* linked = linkedObject ? linkedObject->GetComponent<DestructibleElement>() : nullptr;
        if (linked)
            sum = linked->ImpactPoint(-1);
        else
            ReportMissing(
                linkedObject ? linkedObject : gameObject(), linkedObject ? "DestructibleElement" : "linkedObjectToBreak");
    }

    // The panes on a cut part shatter; the part itself is sliced, not thrown.
    std::vector<Ref<DestructibleElement>> panes;
    // The search includes the part itself, so a pane that is cut also receives the hit that makes
    // it crack or fall, adding 0 to the sum.
    for (DestructibleElement* e : GetComponentsInChildren<DestructibleElement>())
        if (e->IsDestructibleGlass()) panes.emplace_back(e);
    for (const Ref<DestructibleElement>& pane : panes)
        if (pane) sum += pane->ImpactPoint(-1);
    return sum;
}

// Prefers the scenery's platform, then the rotation container. With no game there is no parent to
// offer, and the caller leaves the part under its present one.
Transform* DestructibleElement::FlyOffParent() const {
    Game* controller = game();
    if (!controller) return nullptr;
    if (BackGround* scenery = controller->backGround.get())
        if (GameObject* platformObject = scenery->platform.get()) return platformObject->transform();
    // No scenery loaded (a bare test scene): the part still turns with the car.
    Transform* container = controller->GetRotationContainer();
    if (container) ReportMissing(container->gameObject(), "platform");
    return container;
}

void DestructibleElement::DestroyDoorAndBumper() {
    DestructiblePartData* data = _destructiblePartData.get();
    if (!data || !gameObject()) return;
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;

    // Ends any running shake at its end position before physics takes the part.
    TweenManager::Kill(gameObject(), true);
    if (car) TweenManager::Kill(car->gameObject(), true);

    if (auto* meshCollider = GetComponent<MeshCollider>()) meshCollider->convex = true;
    if (Transform* parent = FlyOffParent()) transform()->SetParent(parent, true);

    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) body = gameObject()->AddComponent<Rigidbody>();
    Collider* collider = GetComponent<Collider>();
    // As a trigger the part does not collide with the car it is leaving; the callback below makes
    // it solid again after FLY_OFF_DEBRIS_DELAY.
    if (collider) collider->isTrigger = true;
    body->SetVelocity(Vector3::zero());

    // CAR_CENTER stands in when the map has no car, so the blast still has an origin.
    const Vector3 carPosition = car ? car->transform()->position() : CAR_CENTER;
    // Hood and trunk are pushed from their own position, the other kinds from the car's, which
    // drives them outwards. The wing's 20 is a Force and the other values are Impulses, so the
    // numbers cannot be compared directly.
    switch (data->type) {
        case Type::Hood:
            StartHoodSmoke();
            body->AddExplosionForce(5.0f, transform()->position(), 7.0f, 0.2f, ForceMode::Impulse);
            break;
        case Type::Trunk: body->AddExplosionForce(5.0f, transform()->position(), 2.0f, 0.01f, ForceMode::Impulse); break;
        case Type::Wing: body->AddExplosionForce(20.0f, carPosition, 7.0f, 0.0f, ForceMode::Force); break;
        default: body->AddExplosionForce(2.0f, carPosition, 7.0f, 0.01f, ForceMode::Impulse); break;
    }

    // The collider may be gone by the time the delay ends, so the callback holds a reference and
    // checks it.
    Ref<Collider> colliderRef = collider;
    InvokeCallback(FLY_OFF_DEBRIS_DELAY, [this, colliderRef] {
        if (gameObject()) gameObject()->AddComponent<DestroyedPart>();
        if (Collider* c = colliderRef.get()) c->isTrigger = false;
    });
}

void DestructibleElement::StartHoodSmoke() {
    ResourcesManager* catalogue = resourcesManager();
    GameObject* smokeTemplate = catalogue ? catalogue->smokeManager.get() : nullptr;
    if (!smokeTemplate) {
        if (catalogue) ReportMissing(catalogue->gameObject(), "smokeManager");
        return;
    }
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    // Without a car on the map, the nearest one above this part is used, inactive ones included;
    // if there is none either, the smoke gets no parent.
    if (!car) car = GetComponentInParent<DestructibleCar>(true);
    GameObject* smoke = Object::Instantiate(smokeTemplate, car ? car->transform() : nullptr);
    if (!smoke) return;
    smoke->transform()->SetPosition(GetCenter());
    if (auto* manager = smoke->GetComponent<SmokeManager>()) manager->destructibleElement = this;
}

bool DestructibleElement::IsFlameThrowerHeld() const {
    Player* holder = player();
    return holder && dynamic_cast<FlameThrower*>(holder->weapon.get()) != nullptr;
}

// Shakes only a part that still has health. Bodies and panes never shake, and nothing does while
// the player holds a flame thrower.
void DestructibleElement::CheckCheck() {
    if (_healthPoints <= 0 || IsFlameThrowerHeld()) return;
    DestructiblePartData* data = _destructiblePartData.get();
    if (!data) return;
    Type type = data->type;
    if (type == Type::Body || DestructiblePartData::IsAGlass(type)) return;
    // A wheel is shaken through its parent node, with the weaker level 0 strength.
    if (type == Type::Wheel) {
        if (Transform* parent = transform()->parent()) Shake(parent, 0);
        return;
    }
    Shake(transform(), 1);
}

void DestructibleElement::Shake(Transform* node, int level) {
    if (!node) return;
    // Finishing the previous shake first puts the node back at its end position, so quick hits do
    // not add up to a lasting offset.
    TweenManager::Kill(node, true);
    // A weapon strength of 0.1 gives 0.112 for a wheel and 0.125 for other parts.
    float strength = CURRENT_WEAPON_STRENGTH + (level == 0 ? SHAKE_STRENGTH_LEVEL_0 : SHAKE_STRENGTH_LEVEL_1);
    Tweens::ShakePosition(node, SHAKE_DURATION, strength, 10, 90.0f, false, true);
}

}  // namespace Tavrin
