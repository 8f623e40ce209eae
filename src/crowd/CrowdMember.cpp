/*
 * Runs a spectator from its start to its death. Awake gives it an idle clip, a skin and a
 * repeating UpdateDance, with the ragdoll off. CarHit begins a payment: a timer on the map throws
 * the coins after THROW_DELAY, while _isGivingCoins keeps new dances from starting. Die hands the
 * body over to the ragdoll, cancels the timers and destroys this component alone, with _dead
 * marking the spectator as gone in the meantime.
 */
#include "crowd/CrowdMember.h"

#include <algorithm>

#include "core/Game.h"
#include "core/Map.h"
#include "core/ResourcesManager.h"
#include "crowd/AnimatorManager.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/math/Ray.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/MissingReference.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Spectator)

void Spectator::Reflect(TypeBuilder<Spectator>& t) { t.Method("UpdateDance", &Spectator::UpdateDance); }

// An empty result means the hand bone, at least one skin and an Animator were found. The Animator
// must sit on the root itself, because Awake looks for it there and not in the children.
std::vector<std::string> Spectator::TemplateProblems(const GameObject& root) {
    std::vector<std::string> problems;
    if (!root.transform()->FindDeepChild(HAND_BONE)) problems.push_back("has no hand bone \"" + HAND_BONE + "\"");
    Transform* skins = root.transform()->FindDeepChild(SKINS);
    if (!skins || skins->childCount() == 0) problems.push_back("has no skins under \"" + SKINS + "\"");
    if (!root.GetComponent<Animator>()) problems.push_back("has no Animator");
    return problems;
}

// Searches upwards, so a collider on a limb leads to the spectator that owns it; null in gives
// null out.
Spectator* Spectator::Under(const GameObject* touched) {
    Spectator* found = touched ? touched->GetComponentInParent<Spectator>() : nullptr;
    // One killed this frame is still there until the frame ends, but it is no spectator any more.
    return found && !found->_dead ? found : nullptr;
}

void Spectator::DieOnPath(const Vector3& from, const Vector3& to, int layerMask) {
    const Vector3 way = to - from;
    const float length = way.magnitude();
    // Guards the division by length below, which turns the way into a unit direction: from (0,0,0)
    // to (0,0,4) gives direction (0,0,1) and length 4.
    if (length < 1e-5f) return;
    for (const RaycastHit& h : Physics::RaycastAll(Ray(from, way / length), length, layerMask, QueryTriggers::Collide)) {
        GameObject* touched = h.collider ? h.collider->gameObject() : nullptr;
        // Colliders that are not triggers are passed over, so they neither count as a hit nor stop
        // the search.
        if (!touched || !h.collider->isTrigger) continue;
        // Under is asked again for each hit: when the path crosses three limbs of one spectator,
        // the first kills it and the other two get null.
        if (Spectator* s = Under(touched)) s->Die(to, touched);
    }
}

void Spectator::Awake() {
    QXBehaviour::Awake();
    _animator = GetComponent<Animator>();
    // Has to be there before PlayOwnIdle, which swaps the idle clip through it.
    _animatorManager = gameObject()->AddComponent<AnimatorManager>();
    _handPosition = transform()->FindDeepChild(HAND_BONE);
    if (!_handPosition) ReportMissing(gameObject(), HAND_BONE);
    PlayOwnIdle();
    // A draw below MIN_DANCE_PERIOD is raised to it, so short draws all end up with that same
    // period.
    float period = std::max(MIN_DANCE_PERIOD, Random::Range(0.0f, MAX_DANCE_PERIOD));
    InvokeRepeating("UpdateDance", FIRST_DANCE_DELAY, period);
    EnableRagdoll(false);
    ChooseSkin();
}

void Spectator::PlayOwnIdle() {
    Animator* animator = _animator.get();
    if (!animator) return platform::MissingReference::Report(*this, "Animator", "the spectator stands still");
    ResourcesManager* catalogue = resourcesManager();
    std::shared_ptr<AnimationClip> clip = catalogue ? catalogue->GetIdle() : nullptr;
    if (clip && _animatorManager) _animatorManager->ChangeClip("idle", clip);
    // Without a clip of the series the template's own idle plays (or the bind pose holds), still
    // from a moment of this spectator's own, so the crowd never moves as one.
    std::shared_ptr<AnimationClip> playing = clip;
    // The fallback looks the state up in the controller now on the animator and takes the clip
    // that state plays.
    if (!playing)
        if (const AnimatorState* idle = animator->runtimeAnimatorController()->FindState("idle"))
            playing = animator->runtimeAnimatorController()->ClipOf(*idle);
    // With no clip at all, a length of 1 still gives a random start between 0 and 1.
    const float length = playing ? playing->length : 1.0f;
    animator->Play("idle", 0, Random::Range(0.0f, length));
}

void Spectator::ChooseSkin() {
    Transform* skins = transform()->FindDeepChild(SKINS);
    if (!skins) {
        ReportMissing(gameObject(), SKINS);
        return;
    }
    const int n = skins->childCount();
    if (n == 0) return;
    // The upper bound is exclusive: with 4 skins the draw is 0 to 3, and the loop switches the
    // other three off.
    const int chosen = Random::Range(0, n);
    for (int i = 0; i < n; ++i) skins->GetChild(i)->gameObject()->SetActive(i == chosen);
}

void Spectator::OnDestroy() {
    QXBehaviour::OnDestroy();
    // Covers a spectator removed by other means than Die, which cancels these itself.
    CancelInvoke();
    StopAllRoutines();
}

void Spectator::CarHit(int nbCoins) { UpdateCoins(nbCoins); }

void Spectator::UpdateCoins(int nbCoins) {
    if (nbCoins <= 0) return;
    // Set before the throw is even due, so UpdateDance is held off from the moment of payment.
    _isGivingCoins = true;
    Trace::Event("spectator_paid", {{"spectator", gameObject()->name}, {"coins", nbCoins}});
    // The throw is timed on the map, so it outlives this component; a spectator killed meanwhile
    // throws nothing.
    Ref<Spectator> self = this;
    // Without a map no coins are thrown, though the gesture below can still play.
    if (Map* level = map())
        level->InvokeCallback(THROW_DELAY, [self, nbCoins] {
            if (Spectator* s = self.get()) s->ThrowCoins(nbCoins);
        });
    Animator* animator = _animator.get();
    const AnimationClip* current = animator ? animator->currentClip().get() : nullptr;
    if (current && current->name.starts_with("dance")) {
        // Busy dancing: no gesture, the dance goes on. The flag still comes down after the
        // gesture's time, or this spectator would never dance again.
        InvokeCallback(GIVE_DURATION, [self] {
            if (Spectator* s = self.get()) s->_isGivingCoins = false;
        });
        return;
    }
    // A payment within the last second drops that one's pending reset: the gesture lasts one
    // second from this payment.
    StopAllRoutines();
    if (animator) animator->SetBool(ID_GIVEMONEY, true);
    InvokeCallback(GIVE_DURATION, [self] {
        if (Spectator* s = self.get()) s->EndGiving();
    });
}

void Spectator::EndGiving() {
    _isGivingCoins = false;
    if (Animator* animator = _animator.get()) animator->SetBool(ID_GIVEMONEY, false);
}

// Without a hand bone the coins start 1.3 above the spectator's own position.
Vector3 Spectator::ThrowPoint() const {
    if (Transform* hand = _handPosition.get()) return hand->position();
    return transform()->position() + Vector3::up() * 1.3f;
}

void Spectator::ThrowCoins(int nbCoins) {
    ResourcesManager* catalogue = resourcesManager();
    GameObject* coinTemplate = catalogue ? catalogue->coin.get() : nullptr;
    if (!coinTemplate) {
        if (catalogue) ReportMissing(catalogue->gameObject(), "coin");
        return;
    }
    const Vector3 from = ThrowPoint();
    for (int i = 0; i < nbCoins; ++i) {
        GameObject* coin = Object::Instantiate(coinTemplate, transform());
        // Coin::Start aims its throw from the coin's position, so the hand position has to be set
        // before Start runs.
        if (coin) coin->transform()->SetPosition(from);
    }
}

void Spectator::UpdateDance() {
    if (_isGivingCoins) return;
    // Draws 0, 1 or 2 and goes on only for 0, so one call in three starts a dance: with a period
    // of 6 seconds, about one every 18 seconds.
    if (Random::Range(0, 3) != 0) return;
    ResourcesManager* catalogue = resourcesManager();
    std::shared_ptr<AnimationClip> dance = catalogue ? catalogue->GetDance() : nullptr;
    // Swaps the clip before the trigger fires, so the action starts with the new dance. With no
    // dance clip the trigger still fires and the action plays what it had.
    if (dance && _animatorManager) _animatorManager->ChangeClip("action", dance);
    if (Animator* animator = _animator.get()) animator->SetTrigger(ACTION_TRIGGER);
}

// Works once per spectator; pos is the centre of the blast that pushes the body, and hit the
// object that was struck, which may be null.
void Spectator::Die(const Vector3& pos, GameObject* hit) {
    if (_dead) return;
    _dead = true;
    // An enabled animator would go on posing the bones that the ragdoll is about to move.
    if (Animator* animator = _animator.get()) animator->SetEnabled(false);
    Game* g = game();
    if (g && g->trash) transform()->SetParent(g->trash.get(), true);
    CancelInvoke();
    StopAllRoutines();
    EnableRagdoll(true);
    // Comes after EnableRagdoll so that the impulse meets a simulated body. With no hit object, or
    // no Rigidbody on or below it, the ragdoll drops without a push.
    if (Rigidbody* body = hit ? hit->GetComponentInChildren<Rigidbody>(true) : nullptr)
        body->AddExplosionForce(DIE_FORCE, pos, DIE_RADIUS, DIE_UPWARDS, ForceMode::Impulse);
    Trace::Event("spectator_died", {{"spectator", gameObject()->name}, {"hit", hit ? hit->name : std::string()}});
    // The body stays where it fell; only the spectator is gone.
    Object::Destroy(this);
}

void Spectator::EnableRagdoll(bool enable) { Ragdoll::SetSimulated(*gameObject(), enable); }

}  // namespace Tavrin
