#pragma once
// One pointer event in screen pixels (origin bottom-left, y up): a finger or the mouse going down,
// moving, or coming up. The window's events, a touch script and tests all arrive as these.
#include "platform/math/Vector2.h"

namespace platform {

struct PointerEvent {
    enum class Type { Down, Move, Up };
    Type type = Type::Down;
    Vector2 position;
    int pointerId = 0;
};

// The interface layer's side of pointer routing. The input system offers every event to the
// installed handler first; when the handler takes a Down (it landed on an element that blocks
// touches), the rest of that press (its moves and its Up) also goes to the handler only, and the
// game's gestures never see it.
class InterfaceHandler {
public:
    virtual ~InterfaceHandler() = default;
    // Returns true when the event is consumed by the interface.
    virtual bool HandlePointer(const PointerEvent& event) = 0;
};

}  // namespace platform
