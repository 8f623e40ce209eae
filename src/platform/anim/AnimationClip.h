#pragma once
// A short keyframed motion of an object and its descendants, played by an Animator. Loaded from
// ".anim.json" files:
//
//   {"length": 1.0, "loop": false,
//    "curves": [{"path": "Body/Hood", "property": "localEulerAngles", "smooth": true,
//                "keys": [{"t": 0, "value": [0, 25, 0]}, {"t": 1, "value": [0, 0, 0]}]},
//               {"path": "Hips/Spine", "property": "localRotation", "interpolation": "smooth",
//                "keys": [{"t": 0, "value": [0, 0, 4]}, {"t": 0.5, "value": [0, 0, 0, 1]}]}]}
//
// "path" names a descendant of the animator's object ("" or absent: the object itself); "property"
// is "localPosition" (metres), "localEulerAngles" (degrees, added to the rest angles), "localScale",
// or "localRotation": a turn applied after the rest rotation, given as Euler degrees [x, y, z] or a
// quaternion [x, y, z, w], and interpolated along the sphere (slerp), so large and combined turns
// blend without the twists that summed angles make. "interpolation" is "linear" (the default),
// "step" (each key holds until the next) or "smooth" (the same as "smooth": true): a Catmull-Rom
// curve whose first and last keys have zero tangents, so the motion eases in and out of them and
// flows through the keys between. Before the first key a curve holds the first value, after the
// last one the last value.
//
// Values are offsets, not poses: each is added to the pose its object had at rest (see Animator),
// so one clip fits every car (or every rig of the same bone names) whatever its proportions. A zero
// offset leaves the object where it was; a scale offset of [0, 0, 0] keeps its scale.
//
// A clip's name is its file's name without the extension ("Animations/Idles/idle2" is "idle2"):
// animator override controllers replace clips by it.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/resources/Asset.h"

namespace platform {

enum class AnimProperty { LocalPosition = 0, LocalEulerAngles = 1, LocalScale = 2, LocalRotation = 3 };
enum class AnimInterpolation { Linear = 0, Step = 1, Smooth = 2 };

struct AnimationKey {
    float t = 0.0f;  // seconds from the start of the clip
    Vector3 value;  // vector properties
    Quaternion rotation = Quaternion::identity();  // localRotation
};

struct AnimationCurve {
    std::string path;
    AnimProperty property = AnimProperty::LocalPosition;
    AnimInterpolation interpolation = AnimInterpolation::Linear;
    bool smooth = false;  // interpolation == Smooth, kept for callers that set it directly
    std::vector<AnimationKey> keys;  // at least one, times strictly increasing

    bool isRotation() const { return property == AnimProperty::LocalRotation; }
    AnimInterpolation mode() const { return smooth ? AnimInterpolation::Smooth : interpolation; }
    Vector3 Evaluate(float time) const;
    Quaternion EvaluateRotation(float time) const;
};

class AnimationClip : public Asset {
public:
    static std::vector<std::string> Extensions() { return {".anim.json"}; }
    static std::shared_ptr<AnimationClip> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // Reads the JSON text of a clip; `where` names it in errors, and its file name is the clip's name.
    static std::shared_ptr<AnimationClip> Parse(const std::string& text, const std::string& where, std::string& error);
    // "dir/idle0.anim.json" -> "idle0".
    static std::string NameFromFile(const std::string& file);

    static const char* PropertyName(AnimProperty property);

    std::string name;
    float length = 1.0f;  // seconds, above 0
    bool loop = false;
    std::vector<AnimationCurve> curves;  // at most one per (path, property)

    // The time within the clip: wrapped for a loop, otherwise held in [0, length].
    float ClipTime(float time) const;
    // The offset of every curve at `time` (wrapped or held as ClipTime does), in curve order; a
    // rotation curve gives its turn's Euler angles here.
    void Sample(float time, std::vector<Vector3>& offsets) const;
    // The same, with rotation curves' turns in `rotations` (identity for the other curves).
    void Sample(float time, std::vector<Vector3>& offsets, std::vector<Quaternion>& rotations) const;
};

}  // namespace platform
