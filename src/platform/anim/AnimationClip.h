#pragma once
// A short keyframed motion of an object and its descendants, played by an Animator. Loaded from
// ".anim.json" files:
//
//   {"length": 1.0, "loop": false,
//    "curves": [{"path": "Body/Hood", "property": "localEulerAngles", "smooth": true,
//                "keys": [{"t": 0, "value": [0, 25, 0]}, {"t": 1, "value": [0, 0, 0]}]}]}
//
// "path" names a descendant of the animator's object ("" or absent: the object itself); "property"
// is "localPosition" (metres), "localEulerAngles" (degrees) or "localScale". Keys are linearly
// interpolated, or with "smooth": true follow a Catmull-Rom curve whose first and last keys have
// zero tangents (the motion eases in and out of them). Before the first key a curve holds the first
// value, after the last one the last value.
//
// Values are offsets, not poses: each is added to the pose its object had at rest (see Animator),
// so one clip fits every car whatever the positions of its parts. A zero offset leaves the object
// where it was; a scale offset of [0, 0, 0] keeps its scale.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/resources/Asset.h"

namespace platform {

enum class AnimProperty { LocalPosition = 0, LocalEulerAngles = 1, LocalScale = 2 };

struct AnimationKey {
    float t = 0.0f;  // seconds from the start of the clip
    Vector3 value;
};

struct AnimationCurve {
    std::string path;
    AnimProperty property = AnimProperty::LocalPosition;
    bool smooth = false;
    std::vector<AnimationKey> keys;  // at least one, times strictly increasing

    Vector3 Evaluate(float time) const;
};

class AnimationClip : public Asset {
public:
    static std::vector<std::string> Extensions() { return {".anim.json"}; }
    static std::shared_ptr<AnimationClip> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // Reads the JSON text of a clip; `where` names it in errors.
    static std::shared_ptr<AnimationClip> Parse(const std::string& text, const std::string& where, std::string& error);

    static const char* PropertyName(AnimProperty property);

    float length = 1.0f;  // seconds, above 0
    bool loop = false;
    std::vector<AnimationCurve> curves;  // at most one per (path, property)

    // The time within the clip: wrapped for a loop, otherwise held in [0, length].
    float ClipTime(float time) const;
    // The offset of every curve at `time` (wrapped or held as ClipTime does), in curve order.
    void Sample(float time, std::vector<Vector3>& offsets) const;
};

}  // namespace platform
