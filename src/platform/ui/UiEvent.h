#pragma once
// A list of handlers called in the order they were added (a button's onClick, a scroll view's
// onValueChanged). Invoke works on a copy, so a handler may add or remove handlers, or destroy
// the element that owns the event.
#include <functional>
#include <vector>

namespace platform {

template <class... Args>
class UiEvent {
public:
    using Handler = std::function<void(Args...)>;
    void AddListener(Handler handler) {
        if (handler) _handlers.push_back(std::move(handler));
    }
    void RemoveAllListeners() { _handlers.clear(); }
    size_t listenerCount() const { return _handlers.size(); }
    void Invoke(Args... args) const {
        std::vector<Handler> copy = _handlers;
        for (const Handler& h : copy) h(args...);
    }

private:
    std::vector<Handler> _handlers;
};

}  // namespace platform
