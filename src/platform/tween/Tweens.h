#pragma once
// Creators for every kind of tween. Each returns a handle to a tween that is already running (it
// first advances with the next TweenManager::Update); chain the setters on it:
//
//   Tweens::Move(door, {0, 2, 0}, 0.5f).SetEase(Ease::OutBack).SetLoops(2, LoopType::Yoyo)
//       .SetDelay(0.1f).OnComplete([] { ... });
//
// New tweens ease with TweenCore::DEFAULT_EASE (OutQuad); shakes and sequences use Linear.
// Transform tweens are bound to their Transform; the generic ones to the `target` given (null for
// none). A null or destroyed Transform, or a missing getter or setter, makes no tween: the handle
// comes back inert and a warning names the creator.
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/tween/RotateTween.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tween.h"
#include "platform/tween/ValueTween.h"

namespace platform {

class Object;
class Transform;

class Tweens {
public:
    // ---- Transform. World space; the Local forms work in the parent's space. ----
    static Tween Move(Transform* target, const Vector3& to, float duration);
    static Tween MoveX(Transform* target, float to, float duration);
    static Tween MoveY(Transform* target, float to, float duration);
    static Tween MoveZ(Transform* target, float to, float duration);
    static Tween LocalMove(Transform* target, const Vector3& to, float duration);
    static Tween LocalMoveX(Transform* target, float to, float duration);
    static Tween LocalMoveY(Transform* target, float to, float duration);
    static Tween LocalMoveZ(Transform* target, float to, float duration);

    // To Euler angles in degrees (see RotateMode), or to a rotation (always the shortest way).
    static Tween Rotate(Transform* target, const Vector3& eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
    static Tween Rotate(Transform* target, const Quaternion& to, float duration);
    static Tween LocalRotate(Transform* target, const Vector3& eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
    static Tween LocalRotate(Transform* target, const Quaternion& to, float duration);

    // Local scale, per axis or uniform.
    static Tween Scale(Transform* target, const Vector3& to, float duration);
    static Tween Scale(Transform* target, float to, float duration);

    // Jumps to `to`: numJumps arcs of height `power` over the straight line; lands exactly on `to`.
    static Tween Jump(Transform* target, const Vector3& to, float power, int numJumps, float duration);
    static Tween LocalJump(Transform* target, const Vector3& to, float power, int numJumps, float duration);

    // Shakes of the local position, rotation (degrees) and scale; see ShakeTween. A float strength
    // applies to all three axes. vibrato = shakes per second; randomness in 0..180 degrees.
    static Tween ShakePosition(Transform* target, float duration, float strength = 1.0f, int vibrato = 10,
        float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    static Tween ShakePosition(Transform* target, float duration, const Vector3& strength, int vibrato = 10,
        float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    static Tween ShakeRotation(Transform* target, float duration, float strength = 90.0f, int vibrato = 10,
        float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    static Tween ShakeRotation(Transform* target, float duration, const Vector3& strength, int vibrato = 10,
        float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    static Tween ShakeScale(Transform* target, float duration, float strength = 1.0f, int vibrato = 10, float randomness = 90.0f,
        bool snapping = false, bool fadeOut = true);
    static Tween ShakeScale(Transform* target, float duration, const Vector3& strength, int vibrato = 10,
        float randomness = 90.0f, bool snapping = false, bool fadeOut = true);

    // ---- Colours, through the accessors of whatever owns them (a renderer, a UI element). ----
    static Tween ColorTo(
        Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& to, float duration);
    // Alpha only: red, green and blue are read afresh at every step, so they may change meanwhile.
    static Tween Fade(
        Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter, float alpha, float duration);
    static Tween Fade(
        Object* target, std::function<float()> getAlpha, std::function<void(float)> setAlpha, float alpha, float duration);

    // ---- Any value (float, Vector2, Vector3, Color or Quaternion). ----
    // From what the getter reads at start to `to`; bound to `target` when one is given.
    template <TweenValue T>
    static Tween To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(const T&)>> setter,
        const T& to, float duration) {
        return To<T>(nullptr, std::move(getter), std::move(setter), to, duration);
    }
    template <TweenValue T>
    static Tween To(Object* target, std::type_identity_t<std::function<T()>> getter,
        std::type_identity_t<std::function<void(const T&)>> setter, const T& to, float duration) {
        if (!CheckAccessors(target, static_cast<bool>(getter), static_cast<bool>(setter), "To")) return {};
        return Register(std::make_shared<ValueTween<T>>(target, std::move(getter), std::move(setter), to, duration));
    }
    // From `from` to `to`, handing each value to `onUpdate`.
    template <TweenValue T>
    static Tween Value(const T& from, const std::type_identity_t<T>& to, float duration,
        std::type_identity_t<std::function<void(const T&)>> onUpdate) {
        if (!CheckAccessors(nullptr, true, static_cast<bool>(onUpdate), "Value")) return {};
        return Register(std::make_shared<ValueTween<T>>(from, to, std::move(onUpdate), duration));
    }

    // ---- Sequences ----
    static Sequence CreateSequence();

    // Puts a tween made outside these creators (a custom TweenCore) into the running set.
    static Tween Register(std::shared_ptr<TweenCore> core);

private:
    static bool CheckAccessors(const Object* target, bool hasGetter, bool hasSetter, const char* creator);
};

}  // namespace platform
