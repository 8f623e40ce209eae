/*
 * Turns a request for an animation into a tween in the manager's running set plus a handle to it.
 * Transform creators pass the Usable check first; those that change a plain value go through
 * TransformValue, which wraps a read and a write for a ValueTween, while Euler rotations, jumps
 * and shakes build their own tween types. Creators that work through the caller's functions test
 * them with CheckAccessors instead. Tweens then enter the set through Register; a sequence is
 * added directly because it needs its own kind of handle.
 */
#include "platform/tween/Tweens.h"

#include <string>

#include "platform/debug/Log.h"
#include "platform/scene/Transform.h"
#include "platform/tween/JumpTween.h"
#include "platform/tween/ShakeTween.h"
#include "platform/tween/TweenManager.h"

namespace platform {
namespace {

// The destroyed state is read through the pointer, so a non-null target must still point to an
// object. The creator name only feeds the warning; callers must return when this is false.
bool Usable(const Transform* target, const char* creator) {
    if (target && !target->IsDestroyed()) return true;
    Debug::LogWarning(std::string("Tweens.") + creator + ": the target Transform is null or destroyed; no tween made");
    return false;
}

// A value of a Transform through a read and a write of it. The tween never calls them once the
// Transform is gone; the Ref checks again anyway.
template <class T, class Read, class Write>
Tween TransformValue(const char* creator, Transform* target, const T& to, float duration, Read read, Write write) {
    // The default-constructed handle has no tween behind it, and nothing reaches the manager.
    if (!Usable(target, creator)) return {};
    Ref<Transform> ref(target);
    // Runs when the tween starts, not here: ValueTween::Startup calls it, so the starting value is
    // whatever the Transform holds at that moment.
    auto getter = [ref, read]() -> T {
        Transform* t = ref.get();
        return t ? read(*t) : T{};
    };
    auto setter = [ref, write](const T& value) {
        if (Transform* t = ref.get()) write(*t, value);
    };
    // The target is passed as well as captured, because that argument is what binds the tween to
    // the Transform for TweenManager::Kill and IsTweening.
    return Tweens::Register(std::make_shared<ValueTween<T>>(target, getter, setter, to, duration));
}

// Tweens a single float and leaves the other two axes alone. The lambdas capture axis and local by
// value because they outlive this call.
Tween MoveAxis(const char* creator, Transform* target, int axis, float to, float duration, bool local) {
    return TransformValue<float>(
        creator, target, to, duration, [axis, local](Transform& t) { return (local ? t.localPosition() : t.position())[axis]; },
        [axis, local](Transform& t, float value) {
            // The whole vector is read again at each step and one component replaced: with axis 1
            // and value 5, (1, 2, 3) becomes (1, 5, 3). MoveX and MoveY can therefore run together
            // on one Transform without undoing each other.
            Vector3 p = local ? t.localPosition() : t.position();
            p[axis] = value;
            if (local)
                t.SetLocalPosition(p);
            else
                t.SetPosition(p);
        });
}

// Common path of the six shake creators, which differ only in the kind and in whether the strength
// is one number or a vector.
Tween Shake(const char* creator, Transform* target, ShakeKind kind, float duration, const Vector3& strength, int vibrato,
    float randomness, bool snapping, bool fadeOut) {
    if (!Usable(target, creator)) return {};
    return Tweens::Register(
        std::make_shared<ShakeTween>(target, kind, duration, strength, vibrato, randomness, snapping, fadeOut));
}

Vector3 All(float value) { return Vector3(value, value, value); }

}  // namespace

// The handle is built before the move, since core is null once it has been handed to the manager.
Tween Tweens::Register(std::shared_ptr<TweenCore> core) {
    Tween handle(core);
    TweenManager::Add(std::move(core));
    return handle;
}

// A null target passes, as it means a tween bound to nothing; only a destroyed one is refused.
// When both functions are missing, the warning mentions just the getter.
bool Tweens::CheckAccessors(const Object* target, bool hasGetter, bool hasSetter, const char* creator) {
    if (target && target->IsDestroyed()) {
        Debug::LogWarning(std::string("Tweens.") + creator + ": the target is destroyed; no tween made");
        return false;
    }
    if (!hasGetter || !hasSetter) {
        Debug::LogWarning(
            std::string("Tweens.") + creator + ": " + (hasGetter ? "the setter" : "the getter") + " is empty; no tween made");
        return false;
    }
    return true;
}

// Both ends are world positions. From (1, 0, 0) to (0, 2, 0), an eased value of 0.5 sets (0.5, 1,
// 0). If the tween is made relative, ValueTween adds `to` to the start instead, ending at (1, 2,
// 0).
Tween Tweens::Move(Transform* target, const Vector3& to, float duration) {
    return TransformValue<Vector3>(
        "Move", target, to, duration, [](Transform& t) { return t.position(); },
        [](Transform& t, const Vector3& v) { t.SetPosition(v); });
}
// The index picks the component (0 is x, 1 is y, 2 is z), and the final false selects the world
// position.
Tween Tweens::MoveX(Transform* target, float to, float duration) { return MoveAxis("MoveX", target, 0, to, duration, false); }
Tween Tweens::MoveY(Transform* target, float to, float duration) { return MoveAxis("MoveY", target, 1, to, duration, false); }
Tween Tweens::MoveZ(Transform* target, float to, float duration) { return MoveAxis("MoveZ", target, 2, to, duration, false); }

Tween Tweens::LocalMove(Transform* target, const Vector3& to, float duration) {
    return TransformValue<Vector3>(
        "LocalMove", target, to, duration, [](Transform& t) { return t.localPosition(); },
        [](Transform& t, const Vector3& v) { t.SetLocalPosition(v); });
}
// The final true makes MoveAxis both read and write the local position; mixing the two spaces
// would make the other axes drift under a moved parent.
Tween Tweens::LocalMoveX(Transform* target, float to, float duration) {
    return MoveAxis("LocalMoveX", target, 0, to, duration, true);
}
Tween Tweens::LocalMoveY(Transform* target, float to, float duration) {
    return MoveAxis("LocalMoveY", target, 1, to, duration, true);
}
Tween Tweens::LocalMoveZ(Transform* target, float to, float duration) {
    return MoveAxis("LocalMoveZ", target, 2, to, duration, true);
}

// Euler targets use RotateTween because the mode has to travel with the angles. The last argument
// is false for world rotation and true in LocalRotate.
Tween Tweens::Rotate(Transform* target, const Vector3& eulerDegrees, float duration, RotateMode mode) {
    if (!Usable(target, "Rotate")) return {};
    return Register(std::make_shared<RotateTween>(target, eulerDegrees, duration, mode, false));
}
// A quaternion target is an ordinary value tween, blended by the Quaternion traits. With
// incremental loops it repeats the same turn, since those traits return the value unchanged.
Tween Tweens::Rotate(Transform* target, const Quaternion& to, float duration) {
    return TransformValue<Quaternion>(
        "Rotate", target, to, duration, [](Transform& t) { return t.rotation(); },
        [](Transform& t, const Quaternion& q) { t.SetRotation(q); });
}
Tween Tweens::LocalRotate(Transform* target, const Vector3& eulerDegrees, float duration, RotateMode mode) {
    if (!Usable(target, "LocalRotate")) return {};
    return Register(std::make_shared<RotateTween>(target, eulerDegrees, duration, mode, true));
}
Tween Tweens::LocalRotate(Transform* target, const Quaternion& to, float duration) {
    return TransformValue<Quaternion>(
        "LocalRotate", target, to, duration, [](Transform& t) { return t.localRotation(); },
        [](Transform& t, const Quaternion& q) { t.SetLocalRotation(q); });
}

Tween Tweens::Scale(Transform* target, const Vector3& to, float duration) {
    return TransformValue<Vector3>(
        "Scale", target, to, duration, [](Transform& t) { return t.localScale(); },
        [](Transform& t, const Vector3& v) { t.SetLocalScale(v); });
}
// A uniform 2 becomes (2, 2, 2) and goes through the vector overload, so the target check is made
// there.
Tween Tweens::Scale(Transform* target, float to, float duration) { return Scale(target, All(to), duration); }

// The last argument tells JumpTween which space to use: false for world here, true in LocalJump.
Tween Tweens::Jump(Transform* target, const Vector3& to, float power, int numJumps, float duration) {
    if (!Usable(target, "Jump")) return {};
    return Register(std::make_shared<JumpTween>(target, to, power, numJumps, duration, false));
}
Tween Tweens::LocalJump(Transform* target, const Vector3& to, float power, int numJumps, float duration) {
    if (!Usable(target, "LocalJump")) return {};
    return Register(std::make_shared<JumpTween>(target, to, power, numJumps, duration, true));
}

// The one strength is spread over x, y and z; the overload below takes them separately, for
// example to keep an axis still with 0.
Tween Tweens::ShakePosition(
    Transform* target, float duration, float strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Shake("ShakePosition", target, ShakeKind::Position, duration, All(strength), vibrato, randomness, snapping, fadeOut);
}
Tween Tweens::ShakePosition(
    Transform* target, float duration, const Vector3& strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Shake("ShakePosition", target, ShakeKind::Position, duration, strength, vibrato, randomness, snapping, fadeOut);
}
Tween Tweens::ShakeRotation(
    Transform* target, float duration, float strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Shake("ShakeRotation", target, ShakeKind::Rotation, duration, All(strength), vibrato, randomness, snapping, fadeOut);
}
Tween Tweens::ShakeRotation(
    Transform* target, float duration, const Vector3& strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Shake("ShakeRotation", target, ShakeKind::Rotation, duration, strength, vibrato, randomness, snapping, fadeOut);
}
Tween Tweens::ShakeScale(
    Transform* target, float duration, float strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Shake("ShakeScale", target, ShakeKind::Scale, duration, All(strength), vibrato, randomness, snapping, fadeOut);
}
Tween Tweens::ShakeScale(
    Transform* target, float duration, const Vector3& strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Shake("ShakeScale", target, ShakeKind::Scale, duration, strength, vibrato, randomness, snapping, fadeOut);
}

// The accessors are checked inside To, so they are moved on untested here.
Tween Tweens::ColorTo(
    Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& to, float duration) {
    return To<Color>(target, std::move(getter), std::move(setter), to, duration);
}

// Tweens only the alpha as a float. Fading (1, 0.5, 0, 1) to 0 writes (1, 0.5, 0, 0.5) at an eased
// value of 0.5.
Tween Tweens::Fade(
    Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter, float alpha, float duration) {
    if (!CheckAccessors(target, static_cast<bool>(getter), static_cast<bool>(setter), "Fade")) return {};
    auto readAlpha = [getter]() { return getter().a; };
    // The getter is called at every step and not just at the start, so both lambdas hold a copy of
    // it and it must stay callable for the tween's whole life.
    auto writeAlpha = [getter, setter](const float& a) {
        Color c = getter();
        c.a = a;
        setter(c);
    };
    return Register(std::make_shared<ValueTween<float>>(target, readAlpha, writeAlpha, alpha, duration));
}

// For owners that expose alpha on its own: no colour is read back, and the lambda adapts a setter
// taking a float by value to the reference form ValueTween uses.
Tween Tweens::Fade(
    Object* target, std::function<float()> getAlpha, std::function<void(float)> setAlpha, float alpha, float duration) {
    if (!CheckAccessors(target, static_cast<bool>(getAlpha), static_cast<bool>(setAlpha), "Fade")) return {};
    return Register(std::make_shared<ValueTween<float>>(
        target, std::move(getAlpha), [setAlpha](const float& a) { setAlpha(a); }, alpha, duration));
}

// Follows the same order as Register: the handle first, then the move into the manager.
Sequence Tweens::CreateSequence() {
    auto core = std::make_shared<SequenceCore>();
    Sequence handle(core);
    TweenManager::Add(std::move(core));
    return handle;
}

}  // namespace platform
