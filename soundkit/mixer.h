// Voices and their rendering: linear-interpolating resampler with gain ramps, so that frequency,
// volume and pan changes and stops never make a step in the output.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "wav.h"

namespace ezs {

// Hundredths of a decibel to a linear factor; -10000 and below are exact silence.
inline float CentibelGain(int cb) {
    return cb <= -10000 ? 0.0f : float(std::pow(10.0, cb / 2000.0));
}

// A gain that moves linearly to its target over a number of frames.
struct Ramp {
    float cur = 0, target = 0, step = 0;
    int left = 0;
    void Jump(float t) { cur = target = t; left = 0; }
    void Set(float t, int frames) {
        target = t;
        if (frames <= 0 || t == cur) { Jump(t); return; }
        step = (t - cur) / frames;
        left = frames;
    }
    float Next() {
        if (left > 0 && --left == 0) cur = target;
        else if (left > 0) cur += step;
        return cur;
    }
};

struct Voice {
    std::shared_ptr<const Wave> wave;  // empty for the stream's voice
    bool playing = false;
    bool loop = false;
    double pos = 0;  // source frames from the start (of the stream: since its last seek)
    int freq = 0;
    int volume = 0;
    int pan = 0;
    Ramp gainL, gainR;
};

// Source view of a decoded wave.
struct WaveSource {
    const Wave& w;
    bool loop;
    int Channels() const { return w.channels; }
    bool Get(uint64_t i, float& l, float& r) const {
        if (i >= w.frames) {
            if (!loop) { l = r = 0; return true; }
            i %= w.frames;
        }
        const float* p = &w.samples[size_t(i) * w.channels];
        l = p[0];
        r = w.channels == 2 ? p[1] : p[0];
        return true;
    }
    // After the position moved: wraps a looping wave; true when a single pass ended.
    bool Finished(double& pos) const {
        if (pos < double(w.frames)) return false;
        if (!loop) return true;
        pos = std::fmod(pos, double(w.frames));
        return false;
    }
};

// Adds frames of the voice into out (interleaved, outChannels wide) and advances it; stops at a
// source underrun. Returns true when a single pass of the source ended (the voice is stopped).
template <class Source>
bool RenderVoice(Voice& v, const Source& src, float* out, int frames, int outChannels,
                 double outRate) {
    const double step = v.freq / outRate;
    for (int n = 0; n < frames; ++n) {
        const uint64_t i = uint64_t(v.pos);
        const float frac = float(v.pos - double(i));
        float a0, a1, b0, b1;
        if (!src.Get(i, a0, a1) || !src.Get(i + 1, b0, b1)) return false;
        const float l = a0 + (b0 - a0) * frac;
        const float r = a1 + (b1 - a1) * frac;
        const float gl = v.gainL.Next();
        const float gr = v.gainR.Next();
        if (outChannels == 1) {
            out[n] += 0.5f * (l + r) * gl;
        } else {
            out[2 * n] += l * gl;
            out[2 * n + 1] += r * gr;
        }
        v.pos += step;
        if (src.Finished(v.pos)) {
            v.playing = false;
            v.pos = 0;
            return true;
        }
    }
    return false;
}

// Target gains of a voice from its volume and pan (pan only matters to stereo output).
inline void TargetGains(const Voice& v, int outChannels, float* l, float* r) {
    const float g = CentibelGain(v.volume);
    *l = *r = g;
    if (outChannels == 2) {
        if (v.pan < 0) *r = g * CentibelGain(v.pan);
        if (v.pan > 0) *l = g * CentibelGain(-v.pan);
    }
}

}  // namespace ezs
