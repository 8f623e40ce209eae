/*
 * Turns the JSON text of a clip into curves of timed keys, and samples those curves at a given
 * time. Reading runs from LoadFile to Parse, which checks the header before the curves because key
 * times are tested against the clip's length; a reader that meets a problem records it and returns
 * false, and Parse makes one error message of it. For sampling, ClipTime brings the time into the
 * clip, Segment finds the two keys around it, and Evaluate or EvaluateRotation blends them. The
 * sampling code relies on key times that strictly increase, which the readers enforce.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/resources/Resources.h"

namespace platform {
namespace {

// The match is exact, case included, and an unknown name leaves `property` as it was. PropertyName
// holds the same names the other way round, so a new property has to be added to both.
bool ReadProperty(const std::string& s, AnimProperty& property) {
    if (s == "localPosition")
        property = AnimProperty::LocalPosition;
    else if (s == "localEulerAngles")
        property = AnimProperty::LocalEulerAngles;
    else if (s == "localScale")
        property = AnimProperty::LocalScale;
    else if (s == "localRotation")
        property = AnimProperty::LocalRotation;
    else
        return false;
    return true;
}

// An unknown name leaves `mode` untouched and returns false, so the caller refuses the curve
// instead of playing it as linear.
bool ReadInterpolation(const std::string& s, AnimInterpolation& mode) {
    if (s == "linear")
        mode = AnimInterpolation::Linear;
    else if (s == "step")
        mode = AnimInterpolation::Step;
    else if (s == "smooth")
        mode = AnimInterpolation::Smooth;
    else
        return false;
    return true;
}

// Takes exactly `count` numbers, neither more nor fewer. On failure `out` may already be partly
// written, so callers use it only after true.
bool ReadNumbers(const nlohmann::json& j, size_t count, float* out) {
    if (!j.is_array() || j.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!j[i].is_number()) return false;
        double d = j[i].get<double>();
        // Tested while still a double: 1e30 is well inside the range of a float (about 3.4e38), so
        // the cast below cannot overflow.
        if (!std::isfinite(d) || std::abs(d) > 1e30) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

// A turn as Euler degrees [x, y, z] or a quaternion [x, y, z, w] (normalized; a zero one is refused).
bool ReadRotation(const nlohmann::json& j, Quaternion& out) {
    float v[4];
    if (j.is_array() && j.size() == 3 && ReadNumbers(j, 3, v)) {
        out = Quaternion::Euler(v[0], v[1], v[2]);
        return true;
    }
    if (!j.is_array() || j.size() != 4 || !ReadNumbers(j, 4, v)) return false;
    // Scales to unit length: [0, 0, 0, 2] has length 2 and becomes [0, 0, 0, 1]. A length of 1e-6
    // or less gives no usable direction to divide out.
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    if (!(length > 1e-6f)) return false;
    out = Quaternion(v[0] / length, v[1] / length, v[2] / length, v[3] / length);
    return true;
}

bool ReadVector(const nlohmann::json& j, Vector3& out) {
    float v[3];
    if (!ReadNumbers(j, 3, v)) return false;
    out = Vector3(v[0], v[1], v[2]);
    return true;
}

// Catmull-Rom tangent (per second) at key i; the first and last keys have none.
Vector3 Tangent(const std::vector<AnimationKey>& keys, size_t i) {
    // The slope between the two neighbours: keys at 0, 1 and 3 s with values 0, 2 and 6 give (6 -
    // 0) / (3 - 0) = 2 per second at the middle one. Times strictly increase, so the divisor is
    // above 0.
    if (i == 0 || i + 1 >= keys.size()) return Vector3::zero();
    return (keys[i + 1].value - keys[i - 1].value) / (keys[i + 1].t - keys[i - 1].t);
}

// The segment of `keys` that `time` falls in, and how far along it (0..1); false when the time lies
// outside the keys, with the key to hold in `i`.
bool Segment(const std::vector<AnimationKey>& keys, float time, size_t& i, float& s) {
    // Needs at least one key; both callers return early on an empty curve. `s` is not written when
    // the result is false.
    if (keys.size() == 1 || time <= keys.front().t) {
        i = 0;
        return false;
    }
    if (time >= keys.back().t) {
        i = keys.size() - 1;
        return false;
    }
    // Binary search: rigs have long curves, and every bone is sampled every frame.
    auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimationKey& k) { return t < k.t; });
    // The search finds the first key later than `time`, and the one before it starts the segment.
    // The early returns above ensure a key on both sides. With keys at 0, 1 and 3 s and time 1.5,
    // it finds key 2, so i = 1 and s = 0.5 / 2 = 0.25.
    i = static_cast<size_t>(after - keys.begin()) - 1;
    s = (time - keys[i].t) / (keys[i + 1].t - keys[i].t);
    return true;
}

// Four plain numbers for the sums and differences in EvaluateRotation, which are not unit
// quaternions until the end.
struct Q4 {
    float x, y, z, w;
};
// q and -q are the same turn, but blending their components would pass close to zero. Flipping q
// when its dot product with `to` is negative puts both on the same side.
Q4 Aligned(const Quaternion& q, const Quaternion& to) {
    float sign = Quaternion::Dot(q, to) < 0.0f ? -1.0f : 1.0f;
    return {q.x * sign, q.y * sign, q.z * sign, q.w * sign};
}

}  // namespace

const char* AnimationClip::PropertyName(AnimProperty property) {
    switch (property) {
        case AnimProperty::LocalPosition: return "localPosition";
        case AnimProperty::LocalEulerAngles: return "localEulerAngles";
        case AnimProperty::LocalScale: return "localScale";
        case AnimProperty::LocalRotation: return "localRotation";
    }
    // Reached only by a value outside the enum. With no default label in the switch, a compiler
    // can warn when a new property has no case.
    return "?";
}

std::string AnimationClip::NameFromFile(const std::string& file) {
    // Either kind of slash ends the directory part; without one, the name starts at 0.
    std::string name = file.substr(file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);
    // The size test keeps a file called just ".anim.json" from ending up with an empty name.
    for (const std::string& ext : Extensions())
        if (name.size() > ext.size() && name.ends_with(ext)) return name.substr(0, name.size() - ext.size());
    return name;
}

Vector3 AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return Vector3::zero();
    // Rotations are blended as quaternions and turned into angles only afterwards, so the path
    // between keys is the same as in EvaluateRotation.
    if (isRotation()) return EvaluateRotation(time).eulerAngles();
    size_t i = 0;
    float s = 0.0f;
    // Outside the keys there is one key to hold and no pair to blend; going on would read keys[i +
    // 1] past the end for the last key.
    if (!Segment(keys, time, i, s)) return keys[i].value;
    const AnimationKey& a = keys[i];
    const AnimationKey& b = keys[i + 1];
    float h = b.t - a.t;
    AnimInterpolation m = mode();
    if (m == AnimInterpolation::Step) return a.value;
    if (m == AnimInterpolation::Linear) return Vector3::LerpUnclamped(a.value, b.value, s);
    // Cubic Hermite weights: h00 and h01 weigh the two values and add up to 1, h10 and h11 weigh
    // the tangents. Halfway, at s = 0.5, they are 0.5, 0.5, 0.125 and -0.125. Tangents are per
    // second while s runs from 0 to 1, hence the factor h.
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return a.value * h00 + Tangent(keys, i) * (h10 * h) + b.value * h01 + Tangent(keys, i + 1) * (h11 * h);
}

Quaternion AnimationCurve::EvaluateRotation(float time) const {
    if (keys.empty()) return Quaternion::identity();
    size_t i = 0;
    float s = 0.0f;
    if (!Segment(keys, time, i, s)) return keys[i].rotation;
    const Quaternion& a = keys[i].rotation;
    const Quaternion& b = keys[i + 1].rotation;
    AnimInterpolation m = mode();
    if (m == AnimInterpolation::Step) return a;
    if (m == AnimInterpolation::Linear) return Quaternion::SlerpUnclamped(a, b, s);
    // Catmull-Rom on the four components, every key brought into a's hemisphere, then normalized:
    // close to the sphere for the turns between neighbouring keys, and smooth through them.
    Q4 qa = Aligned(a, a), qb = Aligned(b, a);
    float h = keys[i + 1].t - keys[i].t;
    // The counterpart of Tangent for quaternions. Both neighbours are aligned to `centre`, the
    // already aligned key k, since a neighbour stored with the opposite sign would give a large,
    // false slope.
    auto tangent = [&](size_t k, const Q4& centre) {
        if (k == 0 || k + 1 >= keys.size()) return Q4{0, 0, 0, 0};
        Q4 p = Aligned(keys[k - 1].rotation, Quaternion(centre.x, centre.y, centre.z, centre.w));
        Q4 n = Aligned(keys[k + 1].rotation, Quaternion(centre.x, centre.y, centre.z, centre.w));
        float dt = keys[k + 1].t - keys[k - 1].t;
        return Q4{(n.x - p.x) / dt, (n.y - p.y) / dt, (n.z - p.z) / dt, (n.w - p.w) / dt};
    };
    Q4 ta = tangent(i, qa), tb = tangent(i + 1, qb);
    float s2 = s * s, s3 = s2 * s;
    // Here the segment's duration h is multiplied into the two tangent weights themselves, so the
    // sums below need no further factor.
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = (s3 - 2 * s2 + s) * h, h01 = -2 * s3 + 3 * s2, h11 = (s3 - s2) * h;
    Quaternion q(qa.x * h00 + ta.x * h10 + qb.x * h01 + tb.x * h11, qa.y * h00 + ta.y * h10 + qb.y * h01 + tb.y * h11,
        qa.z * h00 + ta.z * h10 + qb.z * h01 + tb.z * h11, qa.w * h00 + ta.w * h10 + qb.w * h01 + tb.w * h11);
    // A weighted sum of unit quaternions is in general not of unit length, so it has to be
    // normalized before it is a turn again.
    return q.normalized();
}

float AnimationClip::ClipTime(float time) const {
    // Comes before fmod, which gives NaN for an infinite time or a zero length.
    if (!(length > 0.0f) || !std::isfinite(time)) return 0.0f;
    if (loop) {
        // fmod keeps the sign of the time: with a length of 2, -0.5 stays -0.5 and becomes 1.5
        // below. A time equal to the length wraps to 0, so a loop never shows its very end.
        float t = std::fmod(time, length);
        return t < 0.0f ? t + length : t;
    }
    return time < 0.0f ? 0.0f : (time > length ? length : time);
}

void AnimationClip::Sample(float time, std::vector<Vector3>& offsets) const {
    float t = ClipTime(time);
    offsets.resize(curves.size());
    for (size_t i = 0; i < curves.size(); ++i) offsets[i] = curves[i].Evaluate(t);
}

void AnimationClip::Sample(float time, std::vector<Vector3>& offsets, std::vector<Quaternion>& rotations) const {
    float t = ClipTime(time);
    offsets.resize(curves.size());
    rotations.resize(curves.size());
    // Both lists get a value for every curve, neutral in the one that does not apply, so vectors
    // reused between calls keep nothing from an earlier sample.
    for (size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].isRotation()) {
            rotations[i] = curves[i].EvaluateRotation(t);
            offsets[i] = Vector3::zero();
        } else {
            offsets[i] = curves[i].Evaluate(t);
            rotations[i] = Quaternion::identity();
        }
    }
}

std::shared_ptr<AnimationClip> AnimationClip::LoadFile(const std::string& file, const std::string&, std::string& error) {
    std::string text;
    if (!Resources::ReadFile(file, text, error)) return nullptr;
    return Parse(text, file, error);
}

namespace {
// Where a clip file is wrong: the key (a path into the file, "curves[0].keys[2].t") and what was
// expected there.
struct ClipProblem {
    std::string key, why;
};

// Returns false in every case, so a reader can record its problem and leave in one return
// statement.
bool Fail(ClipProblem& problem, std::string key, std::string why) {
    problem = {std::move(key), std::move(why)};
    return false;
}

// The clip's own keys: nothing unknown, a length above 0, and whether it loops.
bool ReadClipHeader(const nlohmann::json& j, AnimationClip& clip, ClipProblem& problem) {
    // Refusing unknown keys gets a misspelt optional one, such as "Loop", reported by name instead
    // of silently leaving the default.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key != "length" && key != "loop" && key != "curves") return Fail(problem, key, "unknown key");
    }
    if (!j.contains("length")) return Fail(problem, "length", "missing: the clip's duration in seconds");
    const nlohmann::json& length = j["length"];
    // Tested as the float that is stored: 1e-60 is above 0 as a double but becomes 0 as a float,
    // and is refused. The length must be positive because ClipTime and the Animator divide by it.
    if (!length.is_number() || !(length.get<float>() > 0.0f) || !std::isfinite(length.get<float>()))
        return Fail(problem, "length", "expected a number of seconds above 0");
    clip.length = length.get<float>();
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) return Fail(problem, "loop", "expected true or false");
        clip.loop = j["loop"].get<bool>();
    }
    return true;
}

// One key at `at`: a time inside the clip after the previous key's, and a vector or a quaternion.
bool ReadKey(const nlohmann::json& kj, const std::string& at, float length, const AnimationCurve& curve, AnimationKey& frame,
    ClipProblem& problem) {
    if (!kj.is_object()) return Fail(problem, at, "expected {\"t\": seconds, \"value\": [x, y, z]}");
    for (auto kit = kj.begin(); kit != kj.end(); ++kit)
        if (kit.key() != "t" && kit.key() != "value") return Fail(problem, at + "." + kit.key(), "unknown key");
    if (!kj.contains("t") || !kj["t"].is_number()) return Fail(problem, at + ".t", "expected a time in seconds");
    frame.t = kj["t"].get<float>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(frame.t >= 0.0f && frame.t <= length))
        return Fail(problem, at + ".t", "expected a time from 0 to the length (" + std::to_string(length) + " s)");
    // `curve.keys` holds the keys accepted so far, without this one. Strict order is what the
    // binary search in Segment needs, and it keeps the time spans that Segment and Tangent divide
    // by above 0.
    if (!curve.keys.empty() && !(frame.t > curve.keys.back().t))
        return Fail(problem, at + ".t", "times must increase from key to key");
    if (!kj.contains("value")) return Fail(problem, at + ".value", "missing");
    // The property may come after the keys in the object: a value that is a rotation is told by its
    // four numbers or, with three, checked again once the whole curve is read.
    bool read = ReadVector(kj["value"], frame.value);
    // Runs even when the vector was read: three numbers fill `value` as a vector and `rotation` as
    // Euler degrees, so the key fits whichever property the curve has. Four numbers fill
    // `rotation` alone.
    if (ReadRotation(kj["value"], frame.rotation)) read = true;
    if (!read)
        return Fail(
            problem, at + ".value", "expected [x, y, z] (or a quaternion [x, y, z, w] for localRotation), finite numbers");
    return true;
}

// A curve's "keys"; the keys given four numbers go into `quaternionKeys`.
bool ReadKeys(const nlohmann::json& v, const std::string& at, float length, AnimationCurve& curve,
    std::vector<size_t>& quaternionKeys, ClipProblem& problem) {
    // An empty list is refused here because sampling needs a first and a last key to hold.
    if (!v.is_array() || v.empty()) return Fail(problem, at, "expected a list of at least one {\"t\", \"value\"}");
    for (size_t k = 0; k < v.size(); ++k) {
        AnimationKey frame;
        if (!ReadKey(v[k], at + "[" + std::to_string(k) + "]", length, curve, frame, problem)) return false;
        // ReadKey has accepted the key by now, so "value" exists and has three or four numbers.
        if (v[k]["value"].size() == 4) quaternionKeys.push_back(k);
        curve.keys.push_back(frame);
    }
    return true;
}

// One field of a curve object.
bool ReadCurveField(const std::string& key, const nlohmann::json& v, const std::string& name, float length, AnimationCurve& curve,
    std::vector<size_t>& quaternionKeys, ClipProblem& problem) {
    if (key == "path") {
        if (!v.is_string()) return Fail(problem, name, "expected a path like \"Body/Hood\" or \"\"");
        curve.path = v.get<std::string>();
    } else if (key == "property") {
        // The type test has to come first: get<std::string>() throws on a value that is not a
        // string, while the readers report problems by returning false.
        if (!v.is_string() || !ReadProperty(v.get<std::string>(), curve.property))
            return Fail(problem, name, "expected \"localPosition\", \"localEulerAngles\", \"localScale\" or \"localRotation\"");
    } else if (key == "smooth") {
        if (!v.is_boolean()) return Fail(problem, name, "expected true or false");
        curve.smooth = v.get<bool>();
    } else if (key == "interpolation") {
        if (!v.is_string() || !ReadInterpolation(v.get<std::string>(), curve.interpolation))
            return Fail(problem, name, "expected \"linear\", \"step\" or \"smooth\"");
    } else if (key == "keys") {
        return ReadKeys(v, name, length, curve, quaternionKeys, problem);
    } else {
        return Fail(problem, name, "unknown key");
    }
    return true;
}

// Curve `at`: its fields, then what only the whole curve shows (a property, keys, four numbers only
// for a rotation, no second curve for the same path and property).
bool ReadCurve(
    const nlohmann::json& cj, const std::string& at, const AnimationClip& clip, AnimationCurve& curve, ClipProblem& problem) {
    if (!cj.is_object()) return Fail(problem, at, "expected an object with \"path\", \"property\" and \"keys\"");
    std::vector<size_t> quaternionKeys;  // keys given four numbers
    // nlohmann::json walks an object in sorted key order by default, not in file order, so "keys"
    // is read before "property". Checks that need both wait until after this loop.
    for (auto it = cj.begin(); it != cj.end(); ++it)
        if (!ReadCurveField(it.key(), it.value(), at + "." + it.key(), clip.length, curve, quaternionKeys, problem)) return false;
    // Looked up in the JSON because the curve cannot tell: its default, LocalPosition, looks the
    // same as one that was given.
    if (!cj.contains("property")) return Fail(problem, at + ".property", "missing");
    if (curve.keys.empty()) return Fail(problem, at + ".keys", "missing");
    // Keeps the flag in step with the mode. In the other direction mode() tests `smooth` first, so
    // "smooth": true wins over "interpolation": "step".
    if (curve.interpolation == AnimInterpolation::Smooth) curve.smooth = true;
    if (!curve.isRotation() && !quaternionKeys.empty())
        return Fail(problem, at + ".keys[" + std::to_string(quaternionKeys[0]) + "].value",
            "expected [x, y, z]: four numbers are for localRotation");
    // `clip.curves` holds just the curves accepted before this one. Two curves for the same pair
    // would share one channel in the Animator, where the later would overwrite the earlier.
    for (const AnimationCurve& other : clip.curves)
        if (other.path == curve.path && other.property == curve.property)
            return Fail(problem, at,
                std::string("a second curve for \"") + curve.path + "\" " + AnimationClip::PropertyName(curve.property));
    return true;
}

// The list must be there but may be empty, which gives a clip that moves nothing.
bool ReadCurves(const nlohmann::json& j, AnimationClip& clip, ClipProblem& problem) {
    if (!j.contains("curves")) return Fail(problem, "curves", "missing: a list of curves");
    const nlohmann::json& curves = j["curves"];
    if (!curves.is_array()) return Fail(problem, "curves", "expected a list of curves");
    for (size_t c = 0; c < curves.size(); ++c) {
        AnimationCurve curve;
        if (!ReadCurve(curves[c], "curves[" + std::to_string(c) + "]", clip, curve, problem)) return false;
        clip.curves.push_back(std::move(curve));
    }
    return true;
}
}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::Parse(const std::string& text, const std::string& where, std::string& error) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = where + ": not valid JSON";
        return nullptr;
    }
    if (!j.is_object()) {
        error = where + ": expected an object with \"length\", \"loop\" and \"curves\"";
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = NameFromFile(where);
    ClipProblem problem;
    // The order matters: ReadCurves needs the length that ReadClipHeader stores. On failure the
    // half-filled clip is dropped, and the error reads like: idle.anim.json:
    // "curves[0].keys[2].t": times must increase from key to key.
    if (!ReadClipHeader(j, *clip, problem) || !ReadCurves(j, *clip, problem)) {
        error = where + ": \"" + problem.key + "\": " + problem.why;
        return nullptr;
    }
    return clip;
}

}  // namespace platform
