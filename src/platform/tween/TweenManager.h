#pragma once
// Owns and runs every tween. The frame loop calls Update once per frame, after routines and before
// LateUpdate; each tween advances by the scaled or the unscaled time as it was set up to.
//
// Tweens made during Update (from a callback) start advancing the next frame; tweens killed during
// it are released at the end of it. Update must not be called from inside a tween callback.
#include <memory>

#include "platform/tween/Tween.h"

namespace platform {

class Object;

class TweenManager {
public:
    static void Update(float scaledDeltaTime, float unscaledDeltaTime);

    // Takes a new tween into the running set (the creators in Tweens do this).
    static void Add(std::shared_ptr<TweenCore> tween);

    // Top-level tweens and sequences not yet ended (waiting, playing, paused, or complete with
    // auto-kill off). Tweens inside sequences are not counted.
    static int ActiveCount();
    // Kills every tween bound to `object` (or to a component of it, for a GameObject), inside
    // sequences too; with `complete` each first jumps to its end and calls OnComplete. Returns how
    // many top-level tweens were killed.
    static int Kill(const Object* object, bool complete = false);
    static int KillAll(bool complete = false);
    // Whether any live tween (inside a sequence or not) is bound to `object` or a component of it.
    static bool IsTweening(const Object* object);
    // Drops every tween without calling anything: for tests and for tearing a game down.
    static void Clear();
};

}  // namespace platform
