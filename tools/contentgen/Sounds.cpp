/*
 * Synthesises the sound effects and one music loop as buffers of doubles, then writes them as
 * 16-bit mono WAV files. An effect function sums layers of filtered noise, gliding sines and
 * decaying partials, while Music lays notes and drum hits on a time grid. Finish turns such a
 * buffer into samples at a fixed peak, and WriteWav stores them. GenerateSounds drives the whole
 * path and stops at the first failed write. Noise generators and filters keep state from sample to
 * sample, so samples must be processed in order and the order of random draws shapes the output.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace contentgen {
namespace sound {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int EFFECT_RATE = 44100;
constexpr int MUSIC_RATE = 22050;
constexpr double EFFECT_PEAK = 0.70795;  // -3 dBFS
constexpr double MUSIC_PEAK = 0.56234;  // -5 dBFS: the music sits under the effects
// Fades at both ends, so no clip starts or stops on a click: short at the start to keep the attack,
// longer at the end where the decay is already low.
constexpr double FADE_IN = 0.0015;
constexpr double FADE_OUT = 0.06;

using Buffer = std::vector<double>;

// xorshift32 with a fixed seed per layer: the same noise at every run and on every machine.
class Noise {
public:
    // Xorshift can never leave a zero state, so a zero seed is replaced by a nonzero constant;
    // otherwise the output would be the same value for ever.
    explicit Noise(uint32_t seed) : _state(seed ? seed : 0x9E3779B9u) {}
    double Next() {  // [-1, 1)
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        // Maps the 32-bit state onto the range: 2147483648 gives 0.0, and 4294967295 gives a value
        // just below 1.
        return static_cast<double>(_state) / 2147483648.0 - 1.0;
    }
    // Takes one draw from the sequence. A draw of 0 gives the middle of the range, so
    // Uniform(0.35, 1.0) then returns 0.675.
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() * 0.5 + 0.5); }

private:
    uint32_t _state;
};

// One-pole smoother. The last output is its memory, so each signal needs its own instance.
class LowPass {
public:
    LowPass(double cutoff, int rate) { SetCutoff(cutoff, rate); }
    // Changes the coefficient but keeps the filter's memory, so a cutoff can glide during a sound
    // without a jump. A cutoff of 8000 Hz at 44100 gives about 0.68: each sample moves the output
    // 68% of the way to the input.
    void SetCutoff(double cutoff, int rate) { _a = 1.0 - std::exp(-2.0 * PI * cutoff / rate); }
    double Process(double x) { return _y += _a * (x - _y); }

private:
    double _a = 0, _y = 0;
};

class HighPass {
public:
    HighPass(double cutoff, int rate) : _low(cutoff, rate) {}
    // Whatever the low-pass lets through is subtracted, which leaves the part above the cutoff.
    double Process(double x) { return x - _low.Process(x); }

private:
    LowPass _low;
};

// State-variable band-pass: the resonant "air" of wooshes and the body of breaking glass.
class BandPass {
public:
    void Set(double centre, double q, int rate) {
        // The centre is held to a fifth of the sample rate, 8820 Hz at 44100, which bounds this
        // coefficient at about 1.18. The recursion in Process can become unstable with larger
        // ones. The filter memory is left alone, so callers may retune at every sample.
        _f = 2.0 * std::sin(PI * std::min(centre, rate * 0.2) / rate);
        _damp = 1.0 / q;
    }
    double Process(double x) {
        // The order matters: the low state advances with the previous band value, the high part is
        // taken from the new low state, and the band state moves last.
        _low += _f * _band;
        double high = x - _low - _damp * _band;
        _band += _f * high;
        return _band;
    }

private:
    double _f = 0, _damp = 1, _low = 0, _band = 0;
};

// Rounds to the nearest sample, so 0.45 s at 44100 gives 19845 zeros even if the product lands
// slightly below the whole number.
Buffer Make(double seconds, int rate) { return Buffer(static_cast<size_t>(std::lround(seconds * rate)), 0.0); }

// A smooth rise over `attack` seconds, then an exponential fall with time constant `decay`.
double Percussive(double t, double attack, double decay) {
    // Negative time is silence. Callers rely on this to delay a layer by passing a shifted time.
    if (t < 0) return 0;
    // The raised cosine reaches 1 exactly where the exponential starts from 1, so the two parts
    // join without a step. With attack 0.002 and decay 0.1, the level at 0.102 s is about 0.37.
    if (t < attack) return 0.5 - 0.5 * std::cos(PI * t / attack);
    return std::exp(-(t - attack) / decay);
}

// Glides from `from` to `to` with time constant `time`.
double Glide(double t, double from, double to, double time) { return to + (from - to) * std::exp(-t / time); }

// Largest absolute value, or 0 for an empty or silent buffer; AddLayer and Finish both test for
// that zero before dividing.
double Peak(const Buffer& b) {
    double peak = 0;
    for (double v : b) peak = std::max(peak, std::abs(v));
    return peak;
}

// Adds `layer` scaled so that its own peak is `gain`: each recipe balances its layers in plain ratios.
void AddLayer(Buffer& out, const Buffer& layer, double gain) {
    double peak = Peak(layer);
    // A silent layer has no peak to scale by, so it adds nothing instead of dividing by zero.
    if (peak <= 0) return;
    // The shorter buffer sets the range, so a layer can never lengthen the output.
    for (size_t i = 0; i < out.size() && i < layer.size(); ++i) out[i] += layer[i] * gain / peak;
}

// White noise through a one-pole high-pass and two one-pole low-passes (a softer slope) whose
// cutoff glides from `lowFrom` to `lowTo`, under a percussive envelope starting at `delay`.
struct NoiseLayer {
    uint32_t seed = 1;
    double highCut = 20;
    // Equal values here give a fixed cutoff, and the glide time then has no effect.
    double lowFrom = 8000, lowTo = 8000, glide = 0.1;
    // The delay moves the envelope and the cutoff glide, not the noise itself, which runs from the
    // first sample.
    double attack = 0.001, decay = 0.1, delay = 0;
};

Buffer FilteredNoise(size_t n, int rate, const NoiseLayer& p) {
    Buffer out(n, 0.0);
    Noise noise(p.seed);
    HighPass high(p.highCut, rate);
    LowPass low1(p.lowFrom, rate), low2(p.lowFrom, rate);
    for (size_t i = 0; i < n; ++i) {
        // Negative until the delay has passed. The filters still run during that time, so they are
        // already settled when the envelope opens.
        double t = static_cast<double>(i) / rate - p.delay;
        // Without the clamp, a negative time would push the exponential past its starting value
        // and put the cutoff outside the range from lowFrom to lowTo.
        double cutoff = Glide(std::max(t, 0.0), p.lowFrom, p.lowTo, p.glide);
        low1.SetCutoff(cutoff, rate);
        low2.SetCutoff(cutoff, rate);
        double v = low2.Process(low1.Process(high.Process(noise.Next())));
        out[i] = v * Percussive(t, p.attack, p.decay);
    }
    return out;
}

// A sine whose pitch glides down: the thump under shots, pops and explosions.
Buffer Thump(size_t n, int rate, double from, double to, double glide, double attack, double decay) {
    Buffer out(n, 0.0);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        out[i] = std::sin(phase) * Percussive(t, attack, decay);
        // Phase is summed step by step from the current pitch. Multiplying the gliding frequency
        // by the time instead would give a wrong pitch, because the whole past would be recomputed
        // at the new frequency.
        phase += 2.0 * PI * Glide(t, from, to, glide) / rate;
    }
    return out;
}

struct Partial {
    double frequency, amplitude, decay;
};

// Inharmonic partials struck together at `delay`: metal and glass.
void AddPartials(Buffer& out, int rate, const std::vector<Partial>& partials, double attack, double delay, double gain) {
    size_t start = static_cast<size_t>(std::lround(delay * rate));
    for (const Partial& p : partials) {
        // Seven time constants bring a partial down to about 0.001 of its level, so the sine stops
        // there or at the end of the buffer. A decay of 0.022 s at 44100 gives 6792 samples. The
        // inner min keeps the unsigned subtraction from wrapping when the start lies beyond the
        // end; the length is then 0.
        size_t length = std::min(out.size() - std::min(out.size(), start), static_cast<size_t>(p.decay * 7 * rate) + 1);
        for (size_t i = 0; i < length; ++i) {
            double t = static_cast<double>(i) / rate;
            // Mixed in at raw gain with no peak scaling. A recipe that needs a set level puts its
            // partials in a buffer of their own and passes that to AddLayer.
            out[start + i] += gain * p.amplitude * std::sin(2.0 * PI * p.frequency * t) * Percussive(t, attack, p.decay);
        }
    }
}

// DC removed, both ends faded to silence, scaled to `peak` and rounded to 16 bits.
std::vector<int16_t> Finish(Buffer b, int rate, double peak) {
    // The high-pass runs before the fades, because filtering afterwards could lift the ends away
    // from zero again.
    HighPass dc(15.0, rate);
    for (double& v : b) v = dc.Process(v);
    auto fade = [&](size_t length, bool atEnd) {
        // Capping at half the buffer keeps a fade inside it. A length of 0 skips the loop, so the
        // division below is never reached with zero.
        length = std::min(length, b.size() / 2);
        for (size_t i = 0; i < length; ++i) {
            // The gain is 0 at the outermost sample and rises towards 1 going inwards, so faded
            // clips begin and end at exactly zero.
            double g = 0.5 - 0.5 * std::cos(PI * static_cast<double>(i) / static_cast<double>(length));
            b[atEnd ? b.size() - 1 - i : i] *= g;
        }
    };
    fade(static_cast<size_t>(FADE_IN * rate), false);
    // Short clips get a shorter fade so that their tail survives: the 0.16 s machine gun has 7056
    // samples, so it fades over 705 of them and not over the full 2646.
    fade(std::min(static_cast<size_t>(FADE_OUT * rate), b.size() / 10), true);
    // Measured after the fades, so the loudest sample that remains is the one that reaches the
    // target. For the effects that is 23197 out of 32767.
    double max = Peak(b);
    double scale = max > 0 ? peak * 32767.0 / max : 0.0;
    std::vector<int16_t> samples(b.size());
    for (size_t i = 0; i < b.size(); ++i) samples[i] = static_cast<int16_t>(std::lround(b[i] * scale));
    return samples;
}

// ---- The effects ----

Buffer GlassHit() {
    const int r = EFFECT_RATE;
    Buffer out = Make(0.45, r);
    // The first two partials are 8 Hz apart and beat slowly against each other. Higher partials
    // die sooner, so the ring grows duller as it fades. They enter at raw gain and could sum to
    // 3.23 at most, which is what the crackle's 0.6 below is weighed against.
    AddPartials(out, r,
        {{2637, 1.0, 0.090}, {2645, 0.6, 0.080}, {3951, 0.7, 0.060}, {5274, 0.45, 0.045}, {6644, 0.30, 0.032},
            {8372, 0.18, 0.022}},
        0.0008, 0, 1.0);
    NoiseLayer crackle;
    crackle.seed = 11;
    crackle.highCut = 2500;
    crackle.lowFrom = 9000;
    crackle.lowTo = 5000;
    crackle.decay = 0.012;
    AddLayer(out, FilteredNoise(out.size(), r, crackle), 0.6);
    return out;
}

Buffer GlassBreak() {
    const int r = EFFECT_RATE;
    Buffer out = Make(1.1, r);
    // The crash: a resonant band of noise, with a soft low knock under it.
    Buffer crash(out.size(), 0.0);
    {
        Noise noise(21);
        BandPass band;
        // Tuned once, as the band does not move. The envelope is applied after the filter, so the
        // resonance is shaped along with the noise.
        band.Set(4200, 0.9, r);
        for (size_t i = 0; i < crash.size(); ++i)
            crash[i] = band.Process(noise.Next()) * Percussive(static_cast<double>(i) / r, 0.002, 0.10);
    }
    AddLayer(out, crash, 0.8);
    NoiseLayer knock;
    knock.seed = 22;
    knock.lowFrom = knock.lowTo = 700;
    knock.decay = 0.04;
    AddLayer(out, FilteredNoise(out.size(), r, knock), 0.45);
    // Shards landing: bursts of high partials, dense at first and thinning out.
    Noise pick(23);
    Buffer shards(out.size(), 0.0);
    for (int s = 0; s < 30; ++s) {
        double u = pick.Uniform(0, 1);
        // Squaring crowds the start times towards the beginning: a draw of 0.5 gives 0.21 s, so
        // about half of the shards land before then, and the last possible one starts just under
        // 0.81 s.
        double when = 0.01 + 0.8 * u * u;
        // Later shards are quieter: one at 0.21 s has a ceiling of 0.79. The factor stays positive
        // because the start time never reaches 1.
        double loudness = (1.0 - when) * pick.Uniform(0.35, 1.0);
        std::vector<Partial> partials;
        // A braced list is evaluated from left to right, so the draws go to frequency, amplitude
        // and decay in that order. Plain function arguments have no such guarantee and could
        // change the sound from one compiler to another.
        for (int k = 0; k < 3; ++k)
            partials.push_back({pick.Uniform(2600, 9000), pick.Uniform(0.4, 1.0), pick.Uniform(0.012, 0.045)});
        AddPartials(shards, r, partials, 0.0006, when, loudness);
    }
    AddLayer(out, shards, 0.7);
    NoiseLayer crackle;
    crackle.seed = 24;
    crackle.highCut = 3000;
    crackle.lowFrom = 10000;
    crackle.lowTo = 4000;
    crackle.glide = 0.3;
    crackle.decay = 0.18;
    Buffer grit = FilteredNoise(out.size(), r, crackle);
    // The gate has its own seed so that it does not follow the noise it multiplies. The sixth
    // power turns 0.5 into 0.016 and 0.9 into 0.53, so about one sample in nine keeps more than
    // half its level.
    Noise gate(25);
    for (double& v : grit) v *= std::pow(std::abs(gate.Next()), 6.0);  // sparse ticks rather than a hiss
    AddLayer(out, grit, 0.35);
    return out;
}

Buffer HitCar() {
    const int r = EFFECT_RATE;
    Buffer out = Make(0.6, r);
    AddLayer(out, Thump(out.size(), r, 115, 55, 0.05, 0.002, 0.08), 1.0);
    NoiseLayer body;
    body.seed = 31;
    body.highCut = 60;
    body.lowFrom = 2200;
    body.lowTo = 500;
    body.glide = 0.05;
    body.decay = 0.07;
    AddLayer(out, FilteredNoise(out.size(), r, body), 0.8);
    // The ring gets its own buffer so that AddLayer can bring the sum of its partials to a known
    // peak of 0.35.
    Buffer ring(out.size(), 0.0);
    AddPartials(ring, r, {{420, 1.0, 0.16}, {637, 0.8, 0.12}, {1013, 0.6, 0.09}, {1490, 0.4, 0.07}, {2210, 0.25, 0.05}}, 0.001,
        0.002, 1.0);
    AddLayer(out, ring, 0.35);
    NoiseLayer crunch;
    crunch.seed = 32;
    crunch.highCut = 1200;
    crunch.lowFrom = crunch.lowTo = 5000;
    crunch.decay = 0.12;
    crunch.delay = 0.01;
    Buffer grit = FilteredNoise(out.size(), r, crunch);
    Noise gate(33);
    // A fourth power is gentler than the sixth in GlassBreak: about one sample in six stays above
    // half level, which makes a denser crunch.
    for (double& v : grit) v *= std::pow(std::abs(gate.Next()), 4.0);
    AddLayer(out, grit, 0.3);
    return out;
}

Buffer TireBlow() {
    const int r = EFFECT_RATE;
    Buffer out = Make(0.9, r);
    AddLayer(out, Thump(out.size(), r, 170, 45, 0.03, 0.001, 0.07), 1.0);
    NoiseLayer pop;
    pop.seed = 41;
    pop.highCut = 40;
    pop.lowFrom = 1500;
    pop.lowTo = 400;
    pop.glide = 0.02;
    pop.attack = 0.0005;
    pop.decay = 0.035;
    AddLayer(out, FilteredNoise(out.size(), r, pop), 0.95);
    NoiseLayer hiss;
    hiss.seed = 42;
    hiss.highCut = 1800;
    hiss.lowFrom = 7000;
    hiss.lowTo = 3500;
    hiss.glide = 0.4;
    // With the delay, the hiss peaks 40 ms in, when the pop has already fallen to about a third.
    // Its slow decay then carries the rest of the clip.
    hiss.attack = 0.03;
    hiss.decay = 0.22;
    hiss.delay = 0.01;
    AddLayer(out, FilteredNoise(out.size(), r, hiss), 0.3);
    return out;
}

Buffer MachineGun() {
    const int r = EFFECT_RATE;
    Buffer out = Make(0.16, r);
    // The decays are short enough for the clip's 0.16 s: by its end this thump is down to about
    // 0.5% of its peak, so the closing fade has little left to cut.
    AddLayer(out, Thump(out.size(), r, 190, 70, 0.015, 0.0008, 0.03), 1.0);
    NoiseLayer crack;
    crack.seed = 51;
    crack.highCut = 150;
    crack.lowFrom = 6000;
    crack.lowTo = 800;
    crack.glide = 0.012;
    crack.attack = 0.0005;
    crack.decay = 0.02;
    AddLayer(out, FilteredNoise(out.size(), r, crack), 0.9);
    NoiseLayer tail;
    tail.seed = 52;
    tail.lowFrom = tail.lowTo = 450;
    tail.attack = 0.002;
    tail.decay = 0.035;
    AddLayer(out, FilteredNoise(out.size(), r, tail), 0.3);
    return out;
}

Buffer BowShot() {
    const int r = EFFECT_RATE;
    Buffer out = Make(0.6, r);
    // The string's twang: harmonics of a note that settles a touch flat as the string relaxes.
    Buffer twang(out.size(), 0.0);
    // Harmonic k has amplitude 1/k and a decay shortened by the square root of k, so the fourth
    // lasts half as long as the first and the tone mellows as it rings.
    for (int k = 1; k <= 6; ++k) {
        double phase = 0;
        for (size_t i = 0; i < twang.size(); ++i) {
            double t = static_cast<double>(i) / r;
            twang[i] += std::sin(phase) / k * Percussive(t, 0.002, 0.11 / std::sqrt(k));
            // Every harmonic follows the same glide times k, so they remain exact multiples of the
            // fundamental while the pitch settles.
            phase += 2.0 * PI * k * Glide(t, 205, 196, 0.03) / r;
        }
    }
    AddLayer(out, twang, 0.8);
    // The arrow leaving: a band of noise sweeping up.
    Buffer swish(out.size(), 0.0);
    {
        Noise noise(61);
        BandPass band;
        for (size_t i = 0; i < swish.size(); ++i) {
            double t = static_cast<double>(i) / r;
            // Retuned at each sample from 700 Hz towards 3200 Hz, passing about 2280 Hz after 80
            // ms. The filter keeps its memory between calls, so the sweep is continuous.
            band.Set(Glide(t, 700, 3200, 0.08), 1.6, r);
            swish[i] = band.Process(noise.Next()) * Percussive(t - 0.01, 0.03, 0.09);
        }
    }
    AddLayer(out, swish, 0.5);
    NoiseLayer thunk;
    thunk.seed = 62;
    thunk.lowFrom = thunk.lowTo = 1100;
    thunk.decay = 0.01;
    AddLayer(out, FilteredNoise(out.size(), r, thunk), 0.35);
    return out;
}

Buffer PistolShot() {
    const int r = EFFECT_RATE;
    Buffer out = Make(0.45, r);
    NoiseLayer crack;
    crack.seed = 71;
    crack.highCut = 300;
    crack.lowFrom = 8000;
    crack.lowTo = 1500;
    crack.glide = 0.01;
    crack.attack = 0.0004;
    crack.decay = 0.016;
    AddLayer(out, FilteredNoise(out.size(), r, crack), 1.0);
    AddLayer(out, Thump(out.size(), r, 230, 90, 0.02, 0.0008, 0.04), 0.7);
    NoiseLayer tail;
    tail.seed = 72;
    tail.lowFrom = 1400;
    tail.lowTo = 500;
    tail.glide = 0.1;
    tail.attack = 0.004;
    tail.decay = 0.11;
    AddLayer(out, FilteredNoise(out.size(), r, tail), 0.25);
    // A faint reflection off nearby walls.
    size_t echo = static_cast<size_t>(0.075 * r);
    // Goes from the end backwards so that the sample read is still the dry one. A forward loop
    // would read samples that already hold an echo and repeat it every 75 ms. The loop stops at
    // index `echo`, so the subtraction never goes below zero.
    for (size_t i = out.size(); i-- > echo;) out[i] += 0.18 * out[i - echo];
    return out;
}

Buffer CanonShot() {
    const int r = EFFECT_RATE;
    Buffer out = Make(1.2, r);
    AddLayer(out, Thump(out.size(), r, 95, 32, 0.12, 0.002, 0.25), 1.0);
    NoiseLayer blast;
    blast.seed = 81;
    blast.highCut = 30;
    blast.lowFrom = 2800;
    blast.lowTo = 180;
    blast.glide = 0.12;
    blast.attack = 0.002;
    blast.decay = 0.2;
    AddLayer(out, FilteredNoise(out.size(), r, blast), 0.95);
    NoiseLayer rumble;
    rumble.seed = 82;
    rumble.highCut = 25;
    rumble.lowFrom = rumble.lowTo = 160;
    // The slow attack lets the rumble swell in behind the blast, whose own attack is ten times
    // shorter.
    rumble.attack = 0.02;
    rumble.decay = 0.28;
    AddLayer(out, FilteredNoise(out.size(), r, rumble), 0.55);
    return out;
}

Buffer LaserShot() {
    const int r = EFFECT_RATE;
    Buffer out = Make(0.42, r);
    // Two accumulators are needed because the second voice runs at 1.5 times the pitch. The
    // harmonics at 2 and 3 times can be taken straight from the first.
    double phase = 0, phase2 = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / r;
        double f = Glide(t, 2000, 280, 0.07);
        // A sine with two soft harmonics and a fifth above: bright without the buzz of a square.
        double v = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase) + 0.25 * std::sin(phase2);
        // Swings the loudness between 0.8 and 1.0, 38 times a second.
        double wobble = 1.0 - 0.2 * (0.5 + 0.5 * std::sin(2.0 * PI * 38.0 * t));
        out[i] = v * wobble * Percussive(t, 0.003, 0.08);
        phase += 2.0 * PI * f / r;
        phase2 += 2.0 * PI * f * 1.5 / r;
    }
    return out;
}

Buffer Woosh() {
    const int r = EFFECT_RATE;
    const double length = 0.65;
    Buffer out = Make(length, r);
    Noise noise(91);
    BandPass band, band2;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / r;
        double x = t / length;
        double sweep = std::sin(PI * x);
        // The centre climbs from 350 Hz to 2650 Hz at mid-clip and returns; the second band goes
        // from 700 Hz to 4300 Hz along the same curve. Both filter the same noise value, so they
        // move as one sound.
        band.Set(350 + 2300 * sweep * sweep, 2.2, r);
        band2.Set(700 + 3600 * sweep * sweep, 3.0, r);
        double n = noise.Next();
        // Rises and falls like something passing by, slightly ahead of the centre.
        double envelope = std::pow(std::sin(PI * std::pow(x, 0.8)), 2.0);
        // The envelope tops out at about 0.27 s while the pitch does so at 0.325 s, so loudness
        // starts to fall just before the sweep turns.
        out[i] = (band.Process(n) + 0.4 * band2.Process(n)) * envelope;
    }
    return out;
}

Buffer Explosion() {
    const int r = EFFECT_RATE;
    Buffer out = Make(1.2, r);
    NoiseLayer crack;
    crack.seed = 101;
    crack.highCut = 900;
    crack.lowFrom = crack.lowTo = 7000;
    crack.attack = 0.0008;
    crack.decay = 0.02;
    AddLayer(out, FilteredNoise(out.size(), r, crack), 0.5);
    NoiseLayer blast;
    blast.seed = 102;
    blast.highCut = 30;
    blast.lowFrom = 3200;
    blast.lowTo = 140;
    blast.glide = 0.28;
    blast.attack = 0.003;
    blast.decay = 0.26;
    AddLayer(out, FilteredNoise(out.size(), r, blast), 1.0);
    AddLayer(out, Thump(out.size(), r, 75, 28, 0.15, 0.004, 0.24), 0.8);
    // Debris: sparse ticks fading in after the blast.
    NoiseLayer debris;
    debris.seed = 103;
    debris.highCut = 1200;
    debris.lowFrom = debris.lowTo = 4000;
    debris.attack = 0.12;
    debris.decay = 0.22;
    // Delay and attack add up, so the ticks are at their fullest 0.18 s in, when the crack is long
    // gone.
    debris.delay = 0.06;
    Buffer grit = FilteredNoise(out.size(), r, debris);
    Noise gate(104);
    // The eighth power is the sparsest gate here: about one sample in twelve stays above half
    // level.
    for (double& v : grit) v *= std::pow(std::abs(gate.Next()), 8.0);
    AddLayer(out, grit, 0.22);
    return out;
}

Buffer Coin() {
    const int r = EFFECT_RATE;
    Buffer out = Make(0.7, r);
    // B5 then E6: the note a fourth above lands after a blink, like a bell struck twice.
    struct Note {
        // All times are in seconds. Start and stop count from the beginning of the clip, while the
        // decay is a time constant.
        double start, frequency, decay, stop;
    };
    for (const Note& note : {Note{0.0, 987.77, 0.05, 0.075}, Note{0.075, 1318.51, 0.12, 1.0}}) {
        size_t first = static_cast<size_t>(note.start * r);
        for (size_t i = first; i < out.size(); ++i) {
            double t = static_cast<double>(i - first) / r;
            double w = 2.0 * PI * note.frequency * t;
            double v =
                std::sin(w) + 0.35 * std::sin(2 * w) + 0.12 * std::sin(3 * w) + 0.15 * std::sin(2.76 * w) * std::exp(-t / 0.03);
            // After its stop time a note dies away in a few milliseconds instead of being cut, so
            // the first one overlaps the second briefly without a click. The second note's stop
            // lies beyond the 0.7 s clip, so it is never released early.
            double release = t < note.stop - note.start ? 1.0 : std::exp(-(t - (note.stop - note.start)) / 0.008);
            out[i] += v * Percussive(t, 0.002, note.decay) * release;
        }
    }
    return out;
}

// ---- The music ----

// Band-limited pulse (PolyBLEP): a square's brightness without the aliasing fizz.
double PolyBlep(double t, double dt) {
    // `t` is a phase in [0, 1) and `dt` the phase step per sample. The correction is nonzero only
    // within one step of the wrap, where it replaces the hard jump with two parabolas.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The correction is added at the rising edge, phase 0, and subtracted at the falling edge, phase
// `duty`. At phase 0 the raw value 1 gets -1 and becomes 0, halfway through the jump. The shifted
// phase is wrapped because PolyBlep expects [0, 1).
double Pulse(double phase, double dt, double duty) {
    double v = phase < duty ? 1.0 : -1.0;
    v += PolyBlep(phase, dt);
    double shifted = phase - duty;
    if (shifted < 0) shifted += 1.0;
    v -= PolyBlep(shifted, dt);
    return v;
}

// Runs from -1 at phase 0 to 1 at phase 0.5 and back. It has no jumps, so it needs no correction
// like the pulse's.
double Triangle(double phase) { return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase; }

// Equal temperament around note 69 at 440 Hz; 12 notes up doubles the frequency, and note 60 gives
// about 261.6 Hz.
double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

enum class Wave { Square, Pulse25, Triangle, Bass };

struct Voice {
    Wave wave;
    double amplitude;
    // Sustain is a level from 0 to 1; the other three are in seconds. Music fills this struct by
    // position, so reordering the fields would silently change the voices.
    double attack, decay, sustain, release;
    double vibrato = 0;  // depth in semitones, after the note has settled
};

// One note, fully inside [start, start + length): attack, decay to the sustain level, release at
// the end, so nothing spills past the loop point.
void AddNote(Buffer& out, int rate, double start, double length, int note, const Voice& v) {
    size_t first = static_cast<size_t>(std::lround(start * rate));
    size_t count = static_cast<size_t>(length * rate);
    double frequency = MidiToHz(note), phase = 0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double envelope = t < v.attack ? t / v.attack : v.sustain + (1.0 - v.sustain) * std::exp(-(t - v.attack) / v.decay);
        double untilEnd = length - t;
        // The release is laid over the last part of the note's length rather than added after it.
        // It multiplies the current envelope, so a note that is still decaying fades without a
        // step.
        if (untilEnd < v.release) envelope *= std::max(0.0, untilEnd / v.release);
        double f = frequency;
        // The sine starts from zero at 0.12 s, so the pitch does not jump when vibrato sets in. A
        // depth of 0.15 semitones moves the frequency by about 0.9% either way.
        if (v.vibrato > 0 && t > 0.12) f *= std::pow(2.0, v.vibrato * std::sin(2.0 * PI * 5.5 * (t - 0.12)) / 12.0);
        double dt = f / rate;
        double s = 0;
        switch (v.wave) {
            case Wave::Square: s = Pulse(phase, dt, 0.5); break;
            case Wave::Pulse25: s = Pulse(phase, dt, 0.25); break;
            case Wave::Triangle: s = Triangle(phase); break;
            case Wave::Bass: s = Triangle(phase) + 0.25 * Pulse(phase, dt, 0.5); break;
        }
        out[first + i] += s * envelope * v.amplitude;
        phase += dt;
        // Phase is counted in cycles and must stay in [0, 1) for Pulse and Triangle. One
        // subtraction is enough because a step is far smaller than a cycle.
        if (phase >= 1.0) phase -= 1.0;
    }
}

enum class Drum { Kick, Snare, Hat, OpenHat };

// Adds one hit of at most `maxLength` seconds. The noise is shared by reference, so successive
// hits differ; adding, removing or lengthening a hit changes the noise of those that follow.
void AddDrum(Buffer& out, int rate, double start, double maxLength, Drum drum, double gain, Noise& noise) {
    size_t first = static_cast<size_t>(std::lround(start * rate));
    size_t count = static_cast<size_t>(maxLength * rate);
    // New filters per hit start from rest, so nothing rings over from an earlier one. The snare is
    // cut on both sides, while the two hats use just the high-pass.
    HighPass high(drum == Drum::Snare ? 900 : 6500, rate);
    LowPass low(drum == Drum::Snare ? 6000 : 10000, rate);
    double phase = 0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double fadeOut = std::min(1.0, (maxLength - t) / 0.01);  // never spills into the next slot
        double n = noise.Next(), s = 0;
        switch (drum) {
            case Drum::Kick:
                s = 0.75 * std::sin(phase) * Percussive(t, 0.001, 0.11) + 0.15 * n * Percussive(t, 0.0005, 0.003);
                phase += 2.0 * PI * Glide(t, 130, 48, 0.03) / rate;
                break;
            case Drum::Snare:
                s = 0.45 * low.Process(high.Process(n)) * Percussive(t, 0.001, 0.07) +
                    0.25 * std::sin(phase) * Percussive(t, 0.001, 0.04);
                phase += 2.0 * PI * 190.0 / rate;
                break;
            case Drum::Hat: s = 0.16 * high.Process(n) * Percussive(t, 0.0005, 0.018); break;
            case Drum::OpenHat: s = 0.12 * high.Process(n) * Percussive(t, 0.001, 0.07); break;
        }
        out[first + i] += s * fadeOut * gain;
    }
}

Buffer Music() {
    const int r = MUSIC_RATE;
    // At 128 beats a minute a beat is 0.46875 s and a bar 1.875 s, so sixteen bars make exactly 30
    // s, or 661500 samples.
    const double beat = 60.0 / 128.0;
    const double eighth = beat / 2, sixteenth = beat / 4, bar = beat * 4;
    const int bars = 16;  // 30 s, then it loops
    Buffer bass = Make(bar * bars, r), chords = bass, lead = bass, drums = bass;

    // C, G, Am, F: voicings kept close so the chords move smoothly.
    const int roots[4] = {48, 43, 45, 41};
    // Each row is the chord for the root in the same position. From the first to the second, the
    // 67 stays while 60 and 64 step down to 59 and 62.
    const int voicings[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
    // The lead, as (note, eighths) per bar; 0 is a rest. An octave above where it plays.
    const std::vector<std::vector<std::pair<int, int>>> melody = {
        {{79, 1}, {76, 1}, {79, 2}, {84, 2}, {83, 1}, {84, 1}},
        {{86, 2}, {83, 2}, {79, 2}, {74, 2}},
        {{84, 1}, {83, 1}, {81, 2}, {76, 2}, {81, 2}},
        {{79, 1}, {77, 1}, {76, 2}, {72, 2}, {0, 2}},
        {{76, 1}, {79, 1}, {84, 2}, {88, 2}, {86, 1}, {84, 1}},
        {{83, 2}, {86, 2}, {91, 3}, {0, 1}},
        {{88, 1}, {86, 1}, {84, 2}, {81, 2}, {84, 2}},
        {{81, 2}, {79, 2}, {77, 1}, {76, 1}, {74, 2}},
        {{84, 1}, {84, 1}, {0, 1}, {84, 1}, {86, 1}, {88, 1}, {0, 1}, {84, 1}},
        {{86, 1}, {86, 1}, {0, 1}, {83, 1}, {79, 2}, {83, 2}},
        {{84, 1}, {84, 1}, {0, 1}, {88, 1}, {93, 2}, {91, 2}},
        {{89, 2}, {88, 1}, {86, 1}, {84, 2}, {81, 2}},
        {{79, 1}, {84, 1}, {88, 1}, {91, 1}, {88, 1}, {84, 1}, {79, 2}},
        {{83, 1}, {86, 1}, {91, 1}, {95, 1}, {93, 2}, {91, 2}},
        {{88, 2}, {84, 2}, {81, 2}, {84, 2}},
        {{81, 2}, {84, 2}, {83, 2}, {79, 2}},
    };
    const Voice bassVoice{Wave::Bass, 0.45, 0.004, 0.12, 0.55, 0.02};
    const Voice chordVoice{Wave::Pulse25, 0.09, 0.003, 0.06, 0.3, 0.03};
    const Voice leadVoice{Wave::Square, 0.26, 0.006, 0.15, 0.6, 0.03, 0.15};
    Noise noise(7);

    for (int b = 0; b < bars; ++b) {
        // Computed from the bar number, not from summed sample counts. A bar is 41343.75 samples,
        // so adding rounded lengths would drift.
        double t0 = b * bar;
        int chord = b % 4;
        // Bass: octaves bouncing on every eighth.
        for (int e = 0; e < 8; ++e) AddNote(bass, r, t0 + e * eighth, eighth * 0.85, roots[chord] + (e % 2 ? 12 : 0), bassVoice);
        // Chords: short stabs on the off-beats.
        for (int e = 1; e < 8; e += 2)
            for (int n : voicings[chord]) AddNote(chords, r, t0 + e * eighth, eighth * 0.7, n, chordVoice);
        double t = t0;
        // Every row adds up to eight eighths, so the time ends on the next bar line. An edited row
        // must keep that sum, and there must be a row for each bar.
        for (auto [note, eighths] : melody[static_cast<size_t>(b)]) {
            // The 12 ms gap separates repeated notes, such as two 84s in a row, which would
            // otherwise run together.
            if (note > 0) AddNote(lead, r, t, eighths * eighth - 0.012, note - 12, leadVoice);
            t += eighths * eighth;
        }
        // Drums: kick on the beats, snare on two and four, hats on the eighths, and a snare
        // roll into every fourth bar's turnaround.
        bool fill = b % 4 == 3;
        for (int s = 0; s < 16; ++s) {
            double at = t0 + s * sixteenth;
            if (s % 4 == 0 && !(fill && s == 12)) AddDrum(drums, r, at, beat, Drum::Kick, 1.0, noise);
            // In a fill bar steps 13 to 15 join the snare with gains 0.6, 0.73 and 0.86, a rising
            // roll. Those hits are limited to one sixteenth so that they do not overlap.
            if (s == 4 || s == 12 || (fill && (s == 13 || s == 14 || s == 15)))
                AddDrum(drums, r, at, sixteenth * (s > 12 ? 1 : 2), Drum::Snare, s > 12 ? 0.6 + 0.13 * (s - 13) : 1.0, noise);
            // Even steps alternate closed and open hats, and odd steps add a closed one at half
            // level. In a fill bar the odd hats stop after step 11 to leave room for the roll.
            if (s % 2 == 0)
                AddDrum(drums, r, at, eighth, s % 4 == 2 ? Drum::OpenHat : Drum::Hat, 1.0, noise);
            else if (!fill || s < 12)
                AddDrum(drums, r, at, sixteenth, Drum::Hat, 0.5, noise);
        }
    }
    // Soften the pulses: the lead keeps its edge, the chords sit behind it.
    LowPass leadTone(4500, r), chordTone(2400, r), bassTone(1500, r);
    Buffer mix(bass.size(), 0.0);
    // The layers are summed at their own levels without AddLayer, so the balance lies in the voice
    // amplitudes and drum gains. Drums bypass the low-passes and keep their brightness.
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = bassTone.Process(bass[i]) + chordTone.Process(chords[i]) + leadTone.Process(lead[i]) + drums[i];
    return mix;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string& error) {
    std::vector<unsigned char> bytes;
    // Bytes are written lowest first by shifting, which gives the little-endian order WAV requires
    // on any machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(t[i]));
    };
    uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    bytes.reserve(44 + dataSize);
    tag("RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and length, hence 36 rather than the full
    // 44-byte header.
    u32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    // Bytes per second: one channel of two bytes per sample. This, the 2-byte frame and the 16
    // bits below must change together if the format does.
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataSize);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));

    std::error_code ec;
    // A folder that already exists is not an error, so repeated runs pass.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) return error = "cannot create the folder of " + path + ": " + ec.message(), false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this test
    // catches that case too.
    if (!file) return error = "cannot write " + path, false;
    return true;
}

}  // namespace
}  // namespace sound

// Renders and writes one clip at a time. A failure returns at once with the reason from WriteWav,
// and files written before it stay on disk.
bool GenerateSounds(const std::string& resourcesDir, std::string& error) {
    using namespace sound;
    // The text is the file name without its extension, so changing an entry changes the path that
    // gets written.
    const std::pair<const char*, Buffer (*)()> effects[] = {
        {"GlassHit", GlassHit},
        {"GlassBreak", GlassBreak},
        {"HitCar", HitCar},
        {"TireBlow", TireBlow},
        {"MachineGun", MachineGun},
        {"BowShot", BowShot},
        {"PistolShot", PistolShot},
        {"CanonShot", CanonShot},
        {"LaserShot", LaserShot},
        {"Woosh", Woosh},
        {"Explosion", Explosion},
        {"coin", Coin},
    };
    const std::filesystem::path root(resourcesDir);
    for (const auto& [name, make] : effects) {
        std::string path = (root / "Sounds" / "Effects" / (std::string(name) + ".wav")).string();
        if (!WriteWav(path, Finish(make(), EFFECT_RATE, EFFECT_PEAK), EFFECT_RATE, error)) return false;
    }
    std::string music = (root / "Sounds" / "Musics" / "music0.wav").string();
    return WriteWav(music, Finish(Music(), MUSIC_RATE, MUSIC_PEAK), MUSIC_RATE, error);
}

}  // namespace contentgen
