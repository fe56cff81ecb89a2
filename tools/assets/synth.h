// Integer sound synthesis at 22050 Hz: sines, noise, decays and filters, mixed into a buffer
// of Q15 samples and stored as 8-bit mono wave files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

constexpr int kRate = 22050;

// Samples of a time in milliseconds.
constexpr int Ms(int ms) { return static_cast<int>(static_cast<int64_t>(ms) * kRate / 1000); }

// sin(2 pi phase / 2^32) in Q15.
int32_t Sine(uint32_t phase);
// Phase step of a frequency given in millihertz.
uint32_t PhaseStep(int64_t milliHz);

// Reproducible white noise in -16384 .. 16383.
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
    int32_t Next();

private:
    uint32_t s_;
};

// One-pole low pass; coefficient in Q16 (65536 passes everything).
class LowPass {
public:
    explicit LowPass(int32_t coefficient) : a_(coefficient) {}
    int32_t Step(int32_t x);

private:
    int32_t a_;
    int64_t y_ = 0;
};

// Exponential decay: a level in Q30 that falls to 1/e in tauMs.
class Decay {
public:
    explicit Decay(int tauMs);
    int32_t Level() const { return static_cast<int32_t>(level_ >> 15); }  // Q15
    void Step();
    void Reset() { level_ = int64_t(1) << 30; }

private:
    int64_t level_ = int64_t(1) << 30;
    int64_t rate_;  // Q24 fraction lost per sample
};

// Q15 x Q15 -> Q15.
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t(a) * b) >> 15); }

class Track {
public:
    explicit Track(int samples) : s_(static_cast<size_t>(samples), 0) {}
    int Size() const { return static_cast<int>(s_.size()); }
    void Add(int i, int32_t v) {
        if (i >= 0 && i < Size()) s_[static_cast<size_t>(i)] += v;
    }
    int32_t At(int i) const { return s_[static_cast<size_t>(i)]; }
    // Scales so that the loudest sample is peak (Q15), then fades the first and last samples
    // in and out over fadeSamples so that the file starts and ends in silence.
    void Normalise(int32_t peak, int fadeSamples);

private:
    std::vector<int64_t> s_;
};

// 22050 Hz, 8-bit unsigned, mono RIFF WAVE.
std::string EncodeWave8(const Track& t);

}  // namespace assets
