/*
 * Draws random start values and evaluates colour and size keys over a particle's life. Both key
 * types share one sort and one segment search, and evaluation trusts the order: callers sort a
 * list before reading it, as nothing here checks. The reflection functions give the names under
 * which each value type's fields are authored.
 */
#include "platform/render/ParticleSettings.h"

#include "platform/math/Random.h"
#include "platform/scene/Reflect.h"

namespace platform {
namespace {

// Insertion sort: stable, in place, no allocation; key lists hold a handful of entries.
template <class Key>
void SortByT(std::vector<Key>& keys) {
    for (size_t i = 1; i < keys.size(); ++i) {
        Key moving = keys[i];
        size_t j = i;
        // The strict comparison stops at an equal t, which keeps keys sharing a time in their
        // authored order.
        while (j > 0 && keys[j - 1].t > moving.t) {
            keys[j] = keys[j - 1];
            --j;
        }
        keys[j] = moving;
    }
}

// Index of the key at or before t, for t strictly inside the first and last keys.
template <class Key>
size_t Segment(const std::vector<Key>& keys, float t) {
    // With keys at 0, 0.2 and 1, t = 0.5 gives index 1. The bound on i leaves a following key to
    // blend towards, so the list needs at least two.
    size_t i = 0;
    while (i + 2 < keys.size() && keys[i + 1].t <= t) ++i;
    return i;
}

}  // namespace

float MinMax::Evaluate() const { return isConstant() ? min : Random::Range(min, max); }

void MinMax::ReflectStruct(StructBuilder<MinMax>& b) { b.Field("min", &MinMax::min).Field("max", &MinMax::max); }

Color MinMaxColor::Evaluate() const { return isConstant() ? min : Color::LerpUnclamped(min, max, Random::value()); }

void MinMaxColor::ReflectStruct(StructBuilder<MinMaxColor>& b) {
    b.Field("min", &MinMaxColor::min).Field("max", &MinMaxColor::max);
}

Color ParticleColorKey::Evaluate(const std::vector<ParticleColorKey>& keys, float t) {
    if (keys.empty()) return Color::white();
    // A single key is both first and last, so these two tests answer for it before a segment is
    // looked for.
    if (t <= keys.front().t) return keys.front().color;
    if (t >= keys.back().t) return keys.back().color;
    size_t i = Segment(keys, t);
    const ParticleColorKey& a = keys[i];
    const ParticleColorKey& b = keys[i + 1];
    float span = b.t - a.t;
    // The check avoids dividing by zero when neighbours share a time.
    return span > 0.0f ? Color::LerpUnclamped(a.color, b.color, (t - a.t) / span) : b.color;
}

void ParticleColorKey::SortKeys(std::vector<ParticleColorKey>& keys) { SortByT(keys); }

void ParticleColorKey::ReflectStruct(StructBuilder<ParticleColorKey>& b) {
    b.Field("t", &ParticleColorKey::t).Field("color", &ParticleColorKey::color);
}

float ParticleCurveKey::Evaluate(const std::vector<ParticleCurveKey>& keys, float t) {
    if (keys.empty()) return 1.0f;
    if (t <= keys.front().t) return keys.front().factor;
    if (t >= keys.back().t) return keys.back().factor;
    size_t i = Segment(keys, t);
    const ParticleCurveKey& a = keys[i];
    const ParticleCurveKey& b = keys[i + 1];
    float span = b.t - a.t;
    // Keys (0, 0.5) and (1, 2) give 0.5 + 1.5 × 0.5 = 1.25 at t = 0.5.
    return span > 0.0f ? a.factor + (b.factor - a.factor) * ((t - a.t) / span) : b.factor;
}

void ParticleCurveKey::SortKeys(std::vector<ParticleCurveKey>& keys) { SortByT(keys); }

void ParticleCurveKey::ReflectStruct(StructBuilder<ParticleCurveKey>& b) {
    b.Field("t", &ParticleCurveKey::t).Field("factor", &ParticleCurveKey::factor);
}

void ParticleBurst::ReflectStruct(StructBuilder<ParticleBurst>& b) {
    b.Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count);
}

}  // namespace platform
