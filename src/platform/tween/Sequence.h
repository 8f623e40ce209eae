#pragma once
// A sequence: tweens, intervals and callbacks laid out on one timeline, played as one tween with its
// own delay, loops, ease (Linear unless set) and callbacks. The tweens inside it are driven by it
// alone; each still reads its start values when the sequence reaches it, and keeps its own ease,
// delay, loops and callbacks.
//
// Build it in the frame it is made, before it plays: once it has started adding to it is refused,
// and an empty sequence completes at the first update. A tween can join one sequence only, before
// it has started on its own; endless loops inside a sequence play once.
// Callbacks (inserted ones and those of the tweens inside) fire when the sequence plays forward
// through them; the backward half of a yoyo only rewinds values.
#include <memory>
#include <vector>

#include "platform/tween/Tween.h"

namespace platform {

class SequenceCore final : public TweenCore {
public:
    SequenceCore();

    // Each returns false (after a warning naming the problem) when the item was refused.
    bool Append(const std::shared_ptr<TweenCore>& tween);
    bool Join(const std::shared_ptr<TweenCore>& tween);
    bool Insert(float atPosition, const std::shared_ptr<TweenCore>& tween);
    bool AppendInterval(float seconds);
    bool PrependInterval(float seconds);
    bool AppendCallback(Callback callback);
    bool InsertCallback(float atPosition, Callback callback);

    bool HasChildBoundTo(const Object* object) const override;
    void KillChildrenBoundTo(const Object* object, bool complete) override;

protected:
    bool Startup() override { return true; }
    bool Apply(float eased, float linear, int loop, bool events) override;
    void OnKilled(bool silent) override;

private:
    struct Item {
        float start;
        std::shared_ptr<TweenCore> tween;  // a tween, or else
        Callback callback;
    };
    bool CanBuild(const char* operation) const;
    bool Place(float atPosition, const std::shared_ptr<TweenCore>& tween, const char* operation);
    void AddItem(Item item);
    bool PlayForward(double from, double to, bool events, std::uint32_t revision);
    bool PlayBackward(double from, double to, std::uint32_t revision);
    bool Rewind(std::uint32_t revision);

    std::vector<Item> _items;  // by start time; items that start together keep the order they were added
    float _lastStart = 0.0f;  // where Join places the next tween
    double _playhead = 0.0;  // sequence time last rendered
    int _renderedLoop = -1;
    bool _zeroPending = true;  // callbacks at time 0 have not fired in this pass yet
};

// Handle to a sequence: the tween controls plus the builders, all chainable.
class Sequence : public TweenControls<Sequence> {
public:
    Sequence() = default;
    explicit Sequence(std::weak_ptr<SequenceCore> core) : TweenControls(std::move(core)) {}

    // At the current end of the sequence.
    Sequence Append(const Tween& tween) const;
    // At the same time as the last tween, interval or callback appended or inserted.
    Sequence Join(const Tween& tween) const;
    // At `atPosition` seconds from the start of the sequence (which grows to fit it).
    Sequence Insert(float atPosition, const Tween& tween) const;
    Sequence AppendInterval(float seconds) const;
    // Shifts everything already in the sequence later by `seconds`.
    Sequence PrependInterval(float seconds) const;
    Sequence AppendCallback(Callback callback) const;
    Sequence InsertCallback(float atPosition, Callback callback) const;

    // A plain tween handle to this sequence, e.g. to nest it inside another sequence.
    operator Tween() const { return Tween(_core); }

private:
    std::shared_ptr<SequenceCore> Lock() const { return std::static_pointer_cast<SequenceCore>(_core.lock()); }
};

}  // namespace platform
