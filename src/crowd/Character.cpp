/*
 * Walks a character along the navigation points as a chain of tweens: each leg's completion asks
 * the reached point for a random neighbour and calls MoveToNavPoint again. The chain ends when
 * there is no next point, or when Fall sets _fallen and kills the tweens.
 */
#include "crowd/Character.h"

#include "crowd/NavPoint.h"
#include "platform/anim/Animator.h"
#include "platform/debug/Trace.h"
#include "platform/math/Quaternion.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Character)

void Character::Reflect(TypeBuilder<Character>& t) { t.Field("navPoint", &Character::navPoint); }

void Character::Awake() {
    _animator = GetComponent<Animator>();
    if (!_animator) _animator = GetComponentInChildren<Animator>(true);
    MoveToNavPoint(navPoint.get());
}

void Character::MoveToNavPoint(NavPoint* p) {
    navPoint = p;
    if (_fallen) return;
    if (!p) {
        Stand();
        return;
    }
    Transform* self = transform();
    const Vector3 to = p->transform()->localPosition();
    const float d = Vector3::Distance(self->localPosition(), to);
    const Vector3 look = p->transform()->position() - self->position();
    // With the target under 0.1 mm away there is no direction to look in, so the walker keeps its
    // rotation.
    if (look.sqrMagnitude() > 1e-8f) Tweens::Rotate(self, Quaternion::LookRotation(look), TURN_DURATION);
    Ref<Character> walker = this;
    Ref<NavPoint> target = p;
    // Linear easing and a duration of distance over SPEED keep the pace constant: 5 metres at 2.5
    // take 2 seconds. Walker and point may be gone by then, hence the Refs; a lost point leaves
    // the walker standing.
    Tweens::LocalMove(self, to, d / SPEED).SetEase(Ease::Linear).OnComplete([walker, target] {
        Character* w = walker.get();
        if (!w) return;
        NavPoint* reached = target.get();
        w->MoveToNavPoint(reached ? reached->GetRandomNavPoint() : nullptr);
    });
}

void Character::Stand() {
    Animator* animator = _animator.get();
    if (animator && animator->HasState(STAND_STATE)) animator->Play(STAND_STATE);
}

void Character::Fall() {
    if (_fallen) return;
    _fallen = true;
    // _fallen is already set here, so a further MoveToNavPoint cannot start a new leg.
    TweenManager::Kill(transform(), false);
    if (Animator* animator = _animator.get()) animator->SetBool(FALL_ID, true);
    Trace::Event("walker_fell", {{"walker", gameObject()->name}});
}

}  // namespace Tavrin
