/*
 * Prepares a car for destruction and keeps its health and coin accounts. Destructible must run
 * before SetHealthPoints, because the totals are summed from the components that the hierarchy
 * walk attaches. After that, hits lower the running health, while payouts and completion first
 * recount it from the parts themselves. Coins come from the drop between two recounts, with
 * fractions carried over to the next payout. Update runs apart from this, counting down the
 * bad-hit pause and turning the platform for the current car.
 */
#include "destruction/DestructibleCar.h"

#include <algorithm>
#include <cmath>

#include "core/Cam.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Layers.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleGlass.h"
#include "destruction/DestructibleMesh.h"
#include "destruction/WindowPatch.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DestructibleCar)

const std::vector<std::string> DestructibleCar::KEY_WORDS_TO_IGNORE = {
    "_Interior_", "_Break_", "target", "Wheel", "Metal", "Disc", "Tire"};
const std::vector<std::string> DestructibleCar::KEY_WORDS_TO_DISABLE = {"_Tesselated_"};
// Reached only by names the ignore list lets through: "Seat_Interior_Left" contains "_Interior_"
// and is skipped, while "Body_Interior" gets a plain collider.
const std::vector<std::string> DestructibleCar::KEY_WORDS_TO_MAKE_COLLIDABLE_BUT_NOT_DEFORMABLE = {"_Interior"};
const std::vector<std::string> DestructibleCar::KEY_WORDS_WINDOW = {"_Glass_", "Window_"};

void DestructibleCar::Reflect(TypeBuilder<DestructibleCar>& t) {
    t.Field("fixId", &DestructibleCar::fixId)
        .Field("price", &DestructibleCar::price)
        .Field("uiDecal", &DestructibleCar::uiDecal)
        .Field("debugHp", &DestructibleCar::debugHp)
        .Method("RefreshHP", &DestructibleCar::RefreshHP)
        .Method("RemoveHighLight", &DestructibleCar::RemoveHighLight);
}

namespace {}  // namespace

bool DestructibleCar::NameHasAny(const std::string& name, const std::vector<std::string>& words) {
    // A case-sensitive match anywhere in the name; an empty word list matches nothing.
    return std::any_of(words.begin(), words.end(), [&name](const std::string& w) { return name.find(w) != std::string::npos; });
}

void DestructibleCar::Awake() {
    QXBehaviour::Awake();
    // Read once, so the set of weapons that decides which parts count stays tied to this level for
    // the car's whole life.
    _level = dataManager() ? dataManager()->GetLevel() : DataManager::DEFAULT_LEVEL;
}

void DestructibleCar::Destructible() {
    Init();
    // The first refresh comes one period after set-up, not at once.
    InvokeRepeating("RefreshHP", REFRESH_HP_PERIOD, REFRESH_HP_PERIOD);
}

void DestructibleCar::Init() {
    if (ResourcesManager* catalogue = resourcesManager()) {
        // These statics are shared by all cars and are set before the walk below, so the glass
        // components it adds find them filled in. Without a catalogue they keep their former
        // values.
        DestructibleGlass::GLASS_INSIDE_MATERIAL = catalogue->glassInsideMaterial;
        DestructibleGlass::GLASS_FRACTURE_PIECE = catalogue->glassFracturedPiece;
    }
    DestructibleElement::CAR_CENTER = transform()->position();
    // Inactive renderers are included, so parts shown later cast no shadow either.
    for (MeshRenderer* renderer : GetComponentsInChildren<MeshRenderer>(true)) renderer->castShadows = false;
    CheckSubComponent(gameObject());
    rotate = false;
    badHitCoolDown_ = 0.0f;
}

// Sorts one object by the first rule its name meets, so the order of the tests matters:
// "Car_Interior_Glass_1" is ignored, not made into glass. Children are visited before the name is
// looked at, so an ignored or disabled object does not keep its children from being set up.
void DestructibleCar::CheckSubComponent(GameObject* go) {
    if (!go) return;
    // Children first, in scene order; the list is copied because set-up may add objects.
    std::vector<Ref<GameObject>> children;
    for (Transform* child : go->transform()->children()) children.emplace_back(child->gameObject());
    for (const auto& child : children)
        if (child) CheckSubComponent(child.get());

    const std::string& name = go->name;
    if (NameHasAny(name, KEY_WORDS_TO_IGNORE)) return;
    if (NameHasAny(name, KEY_WORDS_TO_DISABLE)) {
        go->SetActive(false);
        return;
    }
    if (NameHasAny(name, KEY_WORDS_TO_MAKE_COLLIDABLE_BUT_NOT_DEFORMABLE)) {
        // Tested first so that a collider already on the object is not doubled.
        if (!go->GetComponent<MeshCollider>()) go->AddComponent<MeshCollider>();
        return;
    }
    // A part the template already made destructible keeps its own component.
    if (go->GetComponent<DestructibleElement>()) return;
    if (NameHasAny(name, KEY_WORDS_WINDOW)) {
        go->AddComponent<DestructibleGlass>();
        return;
    }
    // Objects without a mesh, such as grouping nodes, are left as they are.
    if (go->GetComponent<MeshFilter>()) go->AddComponent<DestructibleMesh>();
}

std::vector<DestructibleElement*> DestructibleCar::GetElements() const {
    return GetComponentsInChildren<DestructibleElement>(true);
}

// A part counts when at least one weapon unlocked below the car's level can damage it. At level 3
// a weapon with unlockLevel 2 qualifies and one with unlockLevel 3 does not. Without a catalogue
// no part counts.
bool DestructibleCar::CheckIfPartIsDestructibleSoFar(const DestructibleElement* element) const {
    ResourcesManager* catalogue = resourcesManager();
    if (!element || !catalogue) return false;
    const Type type = element->GetElementType();
    for (const auto& weapon : catalogue->weapons)
        if (weapon && weapon->unlockLevel < _level && weapon->ValidTarget(type)) return true;
    return false;
}

std::vector<DestructibleElement*> DestructibleCar::GetCountableElements() const {
    std::vector<DestructibleElement*> out;
    for (DestructibleElement* element : GetElements())
        if (CheckIfPartIsDestructibleSoFar(element)) out.push_back(element);
    return out;
}

// Fixes the full health that completion is measured against, so it belongs after the parts are set
// up and before they take damage.
void DestructibleCar::SetHealthPoints() {
    int total = 0;
    for (DestructibleElement* element : GetCountableElements()) total += element->GetMaxHp();
    _maxHealthPoints = total;
    _currentHealthPoints = total;
    // Price spread over health: a price of 6000 over 3000 health gives 2 per point. GetNbCoins
    // later divides by the value of one coin, here 6000 / 60 = 100, so 50 lost points earn one
    // coin.
    _coinsByHp = total > 0 ? static_cast<float>(price) / static_cast<float>(total) : 0.0f;
    // Starts at full health, so the first payout covers everything lost since this call.
    _lastHp = static_cast<float>(total);
    _ready = true;
    Trace::Event("car_ready", {{"fix_id", fixId}, {"health", total}, {"parts", static_cast<int>(GetElements().size())}});
}

// Replaces the running value, including what the hit methods subtracted from it, with a sum over
// the same kind of parts that SetHealthPoints counted.
void DestructibleCar::UpdateHealthPoints() {
    int total = 0;
    for (DestructibleElement* element : GetCountableElements()) total += element->GetRemainingHp();
    _currentHealthPoints = total;
}

void DestructibleCar::RefreshHP() {
    int total = 0;
    for (DestructibleElement* element : GetElements()) {
        total += element->GetRemainingHp();
        if (debugHp && element->GetRemainingHp() != 0)
            Debug::Log(element->gameObject()->name + " has " + std::to_string(element->GetRemainingHp()));
    }
    _currentHealthPoints = total;
}

float DestructibleCar::GetCompletion() {
    // A car with nothing countable cannot be destroyed any further: it counts as done.
    if (_maxHealthPoints <= 0) return _ready ? 1.0f : 0.0f;
    UpdateHealthPoints();
    float r = static_cast<float>(_currentHealthPoints) / static_cast<float>(_maxHealthPoints);
    float x = 1.0f - MAX_DESTRUCTION_PERCENT;
    // With 0.8 as the limit, x is 0.2. At 60 % health the result is 1 - (0.6 - 0.2) / 0.8 = 0.5;
    // at 10 % the ratio is raised to 0.2 and the result is 1.
    return 1.0f - Mathf::InverseLerp(x, 1.0f, std::max(x, r));
}

// Takes the earned coins out of the account, so each call pays for a loss once and the caller must
// use the result.
int DestructibleCar::GetNbCoins() {
    UpdateHealthPoints();
    float lost =
        Mathf::Clamp(_lastHp - static_cast<float>(_currentHealthPoints), 0.0f, static_cast<float>(MAX_LOST_HP_PER_PAYOUT));
    // Moves on by the whole drop, not the clamped one: after losing 250 points, 100 count towards
    // coins and the other 150 are not carried over.
    _lastHp = static_cast<float>(_currentHealthPoints);
    // A car worth less than one coin sheds none.
    const int valueByCoin = GetValueByCoins();
    // The division in GetValueByCoins is on integers, so a price below 60 gives 0, which must not
    // reach the division below.
    if (valueByCoin <= 0) return 0;
    _coinsCounter += lost * _coinsByHp / static_cast<float>(valueByCoin);
    int n = static_cast<int>(std::floor(_coinsCounter));
    // Keeps the fraction. Two payouts of 0.7 coin give nothing the first time, then one coin with
    // 0.4 left over.
    _coinsCounter -= static_cast<float>(n);
    return n;
}

void DestructibleCar::AddCoins(const Vector3& position) {
    int n = GetNbCoins();
    if (n <= 0) return;
    Map* level = map();
    if (level && level->isSpectators) {
        size_t spectators = level->GetSpectators().size();
        if (spectators > 0) {
            float u = Random::Range(0.0f, 1.0f);
            // The chance grows with the crowd and reaches one half when NB_SPECTATOR spectators
            // are present. The whole payout then goes to the spectators and no coin is created
            // here.
            if (u < (static_cast<float>(spectators) * 0.5f) / static_cast<float>(Map::NB_SPECTATOR)) {
                level->CarHitSpectator(n);
                return;
            }
        }
    }
    ResourcesManager* catalogue = resourcesManager();
    GameObject* coinTemplate = catalogue ? catalogue->coin.get() : nullptr;
    if (!coinTemplate) {
        if (catalogue) ReportMissing(catalogue->gameObject(), "coin");
        return;
    }
    for (int i = 0; i < n; ++i) {
        GameObject* coin = Object::Instantiate(coinTemplate, transform());
        if (!coin) continue;
        // The coin is made as a child of the car, so its place is set afterwards to put it at the
        // hit point.
        coin->transform()->SetPosition(position);
        ++_coinsShed;
    }
    Trace::Event("coins", {{"count", n}, {"shed", _coinsShed}});
}

DestructibleElement* DestructibleCar::StruckElement(Collider* collider) {
    if (!collider) return nullptr;
    // A piece of a cracked pane hands the hit to its pane.
    if (WindowPatch* patch = collider->GetComponent<WindowPatch>()) return patch->GetComponentInParent<DestructibleElement>(true);
    // Only the collider's own object is searched here, so a child collider without an element of
    // its own gives null.
    return collider->GetComponent<DestructibleElement>();
}

Vector3 DestructibleCar::BlowDirection(const RaycastHit& raycastHit, const DestructibleElement* element) const {
    // A part that has come off the car (a door lying on the platform) no longer surrounds the car's
    // origin: pushed towards it, its vertices would slide sideways out of the panel into a spike.
    // It gives way into its own surface instead, like a panel on the car does.
    const bool cameOff = element && !element->transform()->IsChildOf(transform());
    // The normal points out of the surface, so it is negated to press inwards. The length test
    // tells a real normal (squared length 1) from an unset one (0), which falls through to the
    // car's origin.
    if (cameOff && raycastHit.normal.sqrMagnitude() > 0.5f) return -raycastHit.normal.normalized();
    return (transform()->position() - raycastHit.point).normalized();
}

// Applies one weapon hit in a fixed order: camera shake, target test, damage, payout, then the
// surrounding zone. A refused hit has therefore already shaken the camera and set the shared
// weapon strength, but it costs no health and adds nothing to the hit count.
bool DestructibleCar::HitCar(const RaycastHit& raycastHit, float weaponStrengthAnimation, IWeapon* weapon, bool dontAplyAction) {
    DestructibleElement::CURRENT_WEAPON_STRENGTH = weaponStrengthAnimation;
    GameObject* struck = raycastHit.collider ? raycastHit.collider->gameObject() : nullptr;
    DestructibleElement* element = StruckElement(raycastHit.collider);
    const Vector3 dir = BlowDirection(raycastHit, element);

    if (Cam* camera = cam()) {
        float strength = weapon ? weapon->camShake : Cam::SHAKE_STRENGHT;
        Player* holder = player();
        if (holder && holder->isBoost) strength *= 2.0f;
        camera->CheckCam(strength, 1);
    }
    if (!element || !weapon || !weapon->ValidTarget(element->GetElementType())) return false;

    // From ImpactPoint on, the part is reached through this reference, in case the blow destroys
    // it.
    Ref<DestructibleElement> hitElement = element;
    const int before = element->GetRemainingHp();
    int taken = element->ImpactPoint(weapon->damage, raycastHit.point, dir, dontAplyAction);
    _currentHealthPoints -= taken;
    ++_hits;
    Trace::Event("hit",
        {{"part", hitElement ? hitElement->gameObject()->name : struck->name},
            {"type", DestructiblePartData::TypeName(hitElement ? hitElement->GetElementType() : Type::None)}, {"taken", taken},
            {"before", before}, {"weapon", weapon->fixID}});
    // Paid before the zone damage below, so what neighbouring parts lose there is not in this
    // payout.
    AddCoins(raycastHit.point);
    if (weapon->zoneDestruction) {
        // Glass is reached further out than other parts: a deformationRange of 0.6 gives 0.3 here
        // and 0.5 for glass.
        IWeapon::HitZone(raycastHit.point, weapon->damage, weapon->deformationRange * 0.5f, hitElement.get());
        IWeapon::HitGlasses(raycastHit.point, weapon->damage, weapon->deformationRange / 1.2f, hitElement.get());
    }
    return true;
}

void DestructibleCar::HitCar(int damage) { _currentHealthPoints -= damage; }

void DestructibleCar::RemoveLife(int life, const Vector3& pos) {
    _currentHealthPoints -= life;
    AddCoins(pos);
}

// Looks only at the struck object itself, so unlike HitCar it does not pass a hit on a pane's
// piece to the pane. It makes no payout and counts no hit.
DestructibleElement* DestructibleCar::CutCar(const RaycastHit& raycastHit, IWeapon* weapon) {
    GameObject* struck = raycastHit.collider ? raycastHit.collider->gameObject() : nullptr;
    DestructibleElement* element = struck ? struck->GetComponent<DestructibleElement>() : nullptr;
    if (element && weapon && weapon->ValidTarget(element->GetElementType())) _currentHealthPoints -= element->CutePoint();
    return element;
}

void DestructibleCar::HighLight(const std::function<bool(Type)>& checkValidType) {
    // Drops the timer of an earlier highlight. With calls at 0 and 1.5 s, that timer would clear
    // the second outline at 2.0 s instead of 3.5 s.
    CancelInvoke("RemoveHighLight");
    // Only active parts are outlined, and those that fail the check go back to the default layer,
    // so an earlier weapon's outline does not linger. An empty function clears them all.
    for (DestructiblePartData* part : GetComponentsInChildren<DestructiblePartData>(false))
        part->gameObject()->layer = checkValidType && checkValidType(part->type) ? Layers::HighLight : Layers::Default;
    Invoke("RemoveHighLight", BLINKING_TIME);
}

void DestructibleCar::RemoveHighLight() {
    // Inactive parts are included, so one hidden during the highlight does not come back still
    // outlined.
    for (DestructiblePartData* part : GetComponentsInChildren<DestructiblePartData>(true))
        part->gameObject()->layer = Layers::Default;
}

void DestructibleCar::BadHit() {
    // Allows one marker per 1.1 s however often it is called; Update runs the pause down.
    if (badHitCoolDown_ > 0.0f) return;
    badHitCoolDown_ = COOLDOWN_BAD_HIT;
    if (Cam* camera = cam()) camera->HitMarker();
}

void DestructibleCar::DestroyCar() {
    // Each part takes a single blow worth all its remaining health, inactive and uncounted parts
    // included.
    for (DestructibleElement* element : GetElements()) element->ImpactPoint(element->GetRemainingHp());
}

void DestructibleCar::MoveDownCar() {
    // Ends any tween running on the car first, so that two do not drive its position at once.
    TweenManager::Kill(transform(), true);
    Tweens::MoveY(transform(), transform()->position().y - 0.1f, CAR_DOWN_DEFLATE_TIRE);
}

void DestructibleCar::JumpCar() {
    TweenManager::Kill(transform(), true);
    Tweens::Jump(transform(), Vector3::zero(), 1.0f, 3, 0.5f);
}

void DestructibleCar::DebugHealthPoints() {
    Debug::Log(" ====== DebugHealthPoints ====== ");
    for (DestructibleElement* element : GetCountableElements())
        Debug::Log("DebugHealthPoints:    " + element->gameObject()->name + " " + std::to_string(element->GetRemainingHp()));
    Debug::Log(" |====== DebugHealthPoints ======| ");
}

void DestructibleCar::Update() {
    // Holds both the bad-hit pause and the platform's turn while an ad is shown.
    if (AdOnScreen()) return;
    // Placed before the tests for the current car, so the pause runs down on every updated car.
    if (badHitCoolDown_ > 0.0f) badHitCoolDown_ -= Time::deltaTime();
    Game* controller = game();
    if (!controller || !controller->carContainer) return;
    // The container's parent is what turns, so everything beneath that node goes round with the
    // car.
    Transform* node = controller->carContainer->transform()->parent();
    if (!node) return;
    // Only the car on the platform turns it (a car template or a leaving car must not).
    Map* level = map();
    DestructibleCar* current = level ? level->car.get() : nullptr;
    if (current != this) return;
    Player* holder = player();
    IWeapon* held = holder ? holder->weapon.get() : nullptr;
    float speed = CAR_ROTATION_SPEED;
    // Steering applies only while firing with ammunition left during play; otherwise the platform
    // turns at its base speed, 22.5 degrees per second or one turn in 16 s. A factor of -0.5 gives
    // -11.25, half speed the other way, and 0 holds it still.
    if (rotate && held && held->GetMunitionsPercentage() > 0.0f && controller->state.get() == Game::States::Playing)
        speed *= current->rotateDirection;
    node->Rotate(Vector3::up(), speed * Time::deltaTime(), Space::Self);
}

}  // namespace Tavrin
