#pragma once
// Ref<T>: the handle every field holds to a scene object or component. It reads as null once its
// target is destroyed, so a stale reference can never be dereferenced: check it (or get()) first;
// dereferencing an empty one stops debug and sanitizer builds at the place it happened. It turns
// into a raw pointer only when asked (get(), or an explicit cast), so a pointer that outlives the
// check is always visible where it is taken.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/debug/Assert.h"
#include "platform/scene/Object.h"

namespace platform {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _handle(target ? static_cast<const Object*>(target)->handle() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _handle(other.rawHandle()) {}

    T* get() const {
        if (!_handle || !_handle->object) return nullptr;
        return static_cast<T*>(_handle->object);
    }
    T* operator->() const {
        T* target = get();
        WY_ASSERT(target, "an empty or destroyed Ref was dereferenced");
        return target;
    }
    T& operator*() const {
        T* target = get();
        WY_ASSERT(target, "an empty or destroyed Ref was dereferenced");
        return *target;
    }
    explicit operator bool() const { return get() != nullptr; }
    explicit operator T*() const { return get(); }

    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    void Reset() { _handle.reset(); }
    const std::shared_ptr<ObjectHandle>& rawHandle() const { return _handle; }

private:
    std::shared_ptr<ObjectHandle> _handle;
};

// A dynamic cast that also honours destruction: null when the target is gone or of another type.
template <class T, class U>
T* RefCast(const Ref<U>& ref) {
    return dynamic_cast<T*>(ref.get());
}

}  // namespace platform
