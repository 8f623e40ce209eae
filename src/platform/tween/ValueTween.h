#pragma once
// The tween of one value through a getter and a setter: the building block of most creators.
#include <concepts>
#include <functional>

#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/tween/Tween.h"

namespace platform {

// The value types a tween can carry.
template <class T>
concept TweenValue = std::same_as<T, float> || std::same_as<T, Vector2> || std::same_as<T, Vector3> || std::same_as<T, Color> ||
    std::same_as<T, Quaternion>;

// Blending, offsetting and incremental loops for each value type.
template <class T>
struct TweenValueTraits {
    // Written so that t = 0 gives exactly a and t = 1 exactly b (a + (b - a) * t can miss b).
    static T Lerp(const T& a, const T& b, float t) { return a * (1.0f - t) + b * t; }
    static T Offset(const T& start, const T& by) { return start + by; }
    static T Increment(const T& value, const T& start, const T& end, int loops) {
        return loops == 0 ? value : value + (end - start) * static_cast<float>(loops);
    }
};

template <>
struct TweenValueTraits<Quaternion> {
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
        if (t == 0.0f) return a;
        if (t == 1.0f) return b;
        return Quaternion::SlerpUnclamped(a, b, t);
    }
    // A relative rotation turns by `by` about the start orientation's own axes.
    static Quaternion Offset(const Quaternion& start, const Quaternion& by) { return start * by; }
    // Rotations do not add up per loop: Incremental behaves as Restart.
    static Quaternion Increment(const Quaternion& value, const Quaternion&, const Quaternion&, int) { return value; }
};

template <TweenValue T>
class ValueTween final : public TweenCore {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    // From whatever `getter` reads when the tween starts to `to`. `target` (may be null) is the
    // object the getter and setter reach into: they are never called once it is destroyed.
    ValueTween(Object* target, Getter getter, Setter setter, const T& to, float duration)
            : TweenCore(duration, target), _getter(std::move(getter)), _setter(std::move(setter)), _to(to) {}
    // Between two fixed values; the setter receives each one.
    ValueTween(const T& from, const T& to, Setter setter, float duration)
            : TweenCore(duration), _setter(std::move(setter)), _start(from), _to(to) {}

    const T& startValue() const { return _start; }
    const T& endValue() const { return _end; }

protected:
    bool Startup() override {
        if (_getter) _start = _getter();
        _end = relative() ? TweenValueTraits<T>::Offset(_start, _to) : _to;
        return true;
    }
    bool Apply(float eased, float /*linear*/, int loop, bool /*events*/) override {
        T value = TweenValueTraits<T>::Lerp(_start, _end, eased);
        value = TweenValueTraits<T>::Increment(value, _start, _end, Increments(loop));
        if (_setter) _setter(value);
        return true;
    }

private:
    Getter _getter;
    Setter _setter;
    T _start{};
    T _to;
    T _end{};
};

}  // namespace platform
