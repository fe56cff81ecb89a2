/*
 * Makes sound with integer arithmetic alone, from phase steps to the bytes of a wave file. A
 * quarter-wave table, built on first use, serves the sine, whose 32-bit phase wraps once per turn.
 * Noise, filter and decay each carry their own state and move on one sample per call, so callers
 * must step them in sample order. Sounds add up in a track as 64-bit sums; normalising brings
 * these back to Q15, the range the 8-bit encoder maps to bytes.
 */
#include "synth.h"

#include <algorithm>

namespace assets {

namespace {

constexpr int kQuarter = 1024;

// sin of a Q30 angle in [0, pi/2] by its Taylor series, Q30.
int64_t TaylorSin(int64_t a) {
    auto mul = [](int64_t x, int64_t y) { return (x * y) >> 30; };
    const int64_t a2 = mul(a, a);
    int64_t term = a, sum = a;
    for (int k = 1; k <= 6; ++k) {
        term = -mul(term, a2) / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

struct SineTable {
    int32_t q[kQuarter + 1];
    SineTable() {
        const int64_t halfPiQ30 = 1686629713;  // pi/2 x 2^30
        for (int i = 0; i <= kQuarter; ++i) {
            const int64_t s = TaylorSin(halfPiQ30 * i / kQuarter);
            // At pi/2 this rounds to 32768, one too many for Q15, hence the cap at 32767.
            q[i] = static_cast<int32_t>(std::min<int64_t>((s + (1 << 14)) >> 15, 32767));
        }
    }
};

const SineTable& Table() {
    static const SineTable t;
    return t;
}

int32_t TableAt(uint32_t index) {  // index over a whole turn: 4 x kQuarter steps
    const SineTable& t = Table();
    const uint32_t quadrant = (index / kQuarter) & 3, i = index % kQuarter;
    switch (quadrant) {
        case 0: return t.q[i];
        // A falling quarter reads the table backwards; i = 0 needs q[1024], the extra entry with
        // the peak.
        case 1: return t.q[kQuarter - i];
        case 2: return -t.q[i];
        default: return -t.q[kQuarter - i];
    }
}

}  // namespace

int32_t Sine(uint32_t phase) {
    const uint32_t index = phase >> 20;       // 12 bits: 4096 steps per turn
    const int32_t frac = (phase >> 4) & 0xFFFF;  // 16 bits between steps
    // Index 4095 + 1 wraps to quadrant 0 in TableAt, so the last step interpolates into the next
    // turn.
    const int32_t a = TableAt(index), b = TableAt(index + 1);
    return a + static_cast<int32_t>((int64_t(b - a) * frac) >> 16);
}

uint32_t PhaseStep(int64_t milliHz) {
    return static_cast<uint32_t>((milliHz << 32) / (int64_t(kRate) * 1000));
}

int32_t Noise::Next() {
    // Zero would stay zero for good here, so the constructor replaces a zero seed.
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<int32_t>(s_ >> 17) - 16384;
}

int32_t LowPass::Step(int32_t x) {
    y_ += (int64_t(x) * 65536 - y_) * a_ / 65536;
    return static_cast<int32_t>(y_ >> 16);
}

// For 25 ms this is 2^24 x 1000 / (25 x 22050) = 30434, about 1/551 per sample.
Decay::Decay(int tauMs) : rate_((int64_t(1) << 24) * 1000 / (int64_t(std::max(tauMs, 1)) * kRate)) {}

void Decay::Step() { level_ -= (level_ * rate_) >> 24; }

void Track::Normalise(int32_t peak, int fadeSamples) {
    // Starts at 1 so that a silent track does not divide by zero.
    int64_t top = 1;
    for (int64_t v : s_) top = std::max(top, v < 0 ? -v : v);
    const int n = Size();
    for (int i = 0; i < n; ++i) {
        int64_t v = s_[static_cast<size_t>(i)] * peak / top;
        const int edge = std::min(i, n - 1 - i);
        if (edge < fadeSamples) v = v * edge / fadeSamples;
        s_[static_cast<size_t>(i)] = v;
    }
}

namespace {

void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string EncodeWave8(const Track& t) {
    const uint32_t n = static_cast<uint32_t>(t.Size());
    const uint32_t padded = n + (n & 1);
    std::string s;
    s += "RIFF";
    // This size counts the pad byte; the size of the data chunk below does not.
    Put(s, 4 + (8 + 16) + (8 + padded), 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);  // PCM
    Put(s, 1, 2);  // mono
    Put(s, kRate, 4);
    Put(s, kRate, 4);  // bytes per second
    Put(s, 1, 2);      // block align
    Put(s, 8, 2);
    s += "data";
    Put(s, n, 4);
    for (uint32_t i = 0; i < n; ++i) {
        const int64_t v = t.At(static_cast<int>(i));
        const int64_t u = (v + 32768 + 128) >> 8;  // rounded to the nearest step; 128 is silence
        s += static_cast<char>(std::min<int64_t>(255, std::max<int64_t>(0, u)));
    }
    if (n & 1) s += static_cast<char>(128);
    return s;
}

}  // namespace assets
