#include "platform/anim/AnimationClip.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/resources/Resources.h"

namespace platform {
namespace {

bool ReadProperty(const std::string& s, AnimProperty& property) {
    if (s == "localPosition") property = AnimProperty::LocalPosition;
    else if (s == "localEulerAngles") property = AnimProperty::LocalEulerAngles;
    else if (s == "localScale") property = AnimProperty::LocalScale;
    else return false;
    return true;
}

bool ReadVector(const nlohmann::json& j, Vector3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        float f = j[i].get<float>();
        if (!std::isfinite(f)) return false;
        out[static_cast<int>(i)] = f;
    }
    return true;
}

// Catmull-Rom tangent (per second) at key i; the first and last keys have none.
Vector3 Tangent(const std::vector<AnimationKey>& keys, size_t i) {
    if (i == 0 || i + 1 >= keys.size()) return Vector3::zero();
    return (keys[i + 1].value - keys[i - 1].value) / (keys[i + 1].t - keys[i - 1].t);
}

}  // namespace

const char* AnimationClip::PropertyName(AnimProperty property) {
    switch (property) {
        case AnimProperty::LocalPosition: return "localPosition";
        case AnimProperty::LocalEulerAngles: return "localEulerAngles";
        case AnimProperty::LocalScale: return "localScale";
    }
    return "?";
}

Vector3 AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return Vector3::zero();
    if (time <= keys.front().t) return keys.front().value;
    if (time >= keys.back().t) return keys.back().value;
    size_t i = 0;
    while (i + 2 < keys.size() && time >= keys[i + 1].t) ++i;
    const AnimationKey& a = keys[i];
    const AnimationKey& b = keys[i + 1];
    float h = b.t - a.t;
    float s = (time - a.t) / h;
    if (!smooth) return Vector3::LerpUnclamped(a.value, b.value, s);
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return a.value * h00 + Tangent(keys, i) * (h10 * h) + b.value * h01 + Tangent(keys, i + 1) * (h11 * h);
}

float AnimationClip::ClipTime(float time) const {
    if (!(length > 0.0f) || !std::isfinite(time)) return 0.0f;
    if (loop) {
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

std::shared_ptr<AnimationClip> AnimationClip::LoadFile(const std::string& file, const std::string&, std::string& error) {
    std::string text;
    if (!Resources::ReadFile(file, text, error)) return nullptr;
    return Parse(text, file, error);
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(const std::string& text, const std::string& where, std::string& error) {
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
    auto fail = [&](const std::string& key, const std::string& why) {
        error = where + ": \"" + key + "\": " + why;
        return nullptr;
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key != "length" && key != "loop" && key != "curves") return fail(key, "unknown key");
    }
    if (!j.contains("length")) return fail("length", "missing: the clip's duration in seconds");
    const nlohmann::json& length = j["length"];
    if (!length.is_number() || !(length.get<float>() > 0.0f) || !std::isfinite(length.get<float>()))
        return fail("length", "expected a number of seconds above 0");
    clip->length = length.get<float>();
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) return fail("loop", "expected true or false");
        clip->loop = j["loop"].get<bool>();
    }
    if (!j.contains("curves")) return fail("curves", "missing: a list of curves");
    const nlohmann::json& curves = j["curves"];
    if (!curves.is_array()) return fail("curves", "expected a list of curves");
    for (size_t c = 0; c < curves.size(); ++c) {
        const nlohmann::json& cj = curves[c];
        std::string at = "curves[" + std::to_string(c) + "]";
        if (!cj.is_object()) return fail(at, "expected an object with \"path\", \"property\" and \"keys\"");
        AnimationCurve curve;
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& key = it.key();
            const nlohmann::json& v = it.value();
            std::string name = at + "." + key;
            if (key == "path") {
                if (!v.is_string()) return fail(name, "expected a path like \"Body/Hood\" or \"\"");
                curve.path = v.get<std::string>();
            } else if (key == "property") {
                if (!v.is_string() || !ReadProperty(v.get<std::string>(), curve.property))
                    return fail(name, "expected \"localPosition\", \"localEulerAngles\" or \"localScale\"");
            } else if (key == "smooth") {
                if (!v.is_boolean()) return fail(name, "expected true or false");
                curve.smooth = v.get<bool>();
            } else if (key == "keys") {
                if (!v.is_array() || v.empty()) return fail(name, "expected a list of at least one {\"t\", \"value\"}");
                for (size_t k = 0; k < v.size(); ++k) {
                    const nlohmann::json& kj = v[k];
                    std::string keyAt = name + "[" + std::to_string(k) + "]";
                    if (!kj.is_object()) return fail(keyAt, "expected {\"t\": seconds, \"value\": [x, y, z]}");
                    AnimationKey frame;
                    for (auto kit = kj.begin(); kit != kj.end(); ++kit)
                        if (kit.key() != "t" && kit.key() != "value") return fail(keyAt + "." + kit.key(), "unknown key");
                    if (!kj.contains("t") || !kj["t"].is_number()) return fail(keyAt + ".t", "expected a time in seconds");
                    frame.t = kj["t"].get<float>();
                    if (!(frame.t >= 0.0f && frame.t <= clip->length))
                        return fail(keyAt + ".t", "expected a time from 0 to the length (" + std::to_string(clip->length) + " s)");
                    if (!curve.keys.empty() && !(frame.t > curve.keys.back().t))
                        return fail(keyAt + ".t", "times must increase from key to key");
                    if (!kj.contains("value") || !ReadVector(kj["value"], frame.value))
                        return fail(keyAt + ".value", "expected [x, y, z]");
                    curve.keys.push_back(frame);
                }
            } else {
                return fail(name, "unknown key");
            }
        }
        if (!cj.contains("property")) return fail(at + ".property", "missing");
        if (curve.keys.empty()) return fail(at + ".keys", "missing");
        for (const AnimationCurve& other : clip->curves)
            if (other.path == curve.path && other.property == curve.property)
                return fail(at, std::string("a second curve for \"") + curve.path + "\" " + PropertyName(curve.property));
        clip->curves.push_back(std::move(curve));
    }
    return clip;
}

}  // namespace platform
