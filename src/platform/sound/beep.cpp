// The beeps are synthesised: a few enveloped tones per kind, distinct enough to tell apart.
#include <cmath>
#include <vector>

#include "platform/sound/sound.h"

namespace plat {
namespace {

// Partials must stay below half this rate, 11025 Hz, or they fold back as false tones. The highest
// here is the second partial of 2093 Hz, at 4186 Hz.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Note {
    double start;   // seconds
    double length;  // seconds
    double freq;    // Hz
    double decay;   // 1/s of the exponential fall after the attack
    bool buzzy;     // odd harmonics (a square-like tone) instead of a soft second partial
};

// The tables are static, so the returned reference stays valid after the call. Type 0 and unknown
// types share the default tone.
const std::vector<Note>& NotesOf(unsigned type) {
    static const std::vector<Note> simple = {{0.0, 0.12, 750, 0, true}};
    static const std::vector<Note> hand = {{0.0, 0.15, 392, 3, true},
                                                     {0.16, 0.26, 262, 5, true}};
    static const std::vector<Note> question = {{0.0, 0.12, 660, 6, false},
                                                         {0.13, 0.18, 880, 8, false}};
    static const std::vector<Note> exclamation = {{0.0, 0.09, 1046, 4, false},
                                                            {0.14, 0.09, 1046, 4, false}};
    // The three notes overlap and all sound together from 0.16 s to 0.25 s, so their sum can pass
    // full scale before it is clamped.
    static const std::vector<Note> asterisk = {{0.0, 0.25, 1318, 9, false},
                                                         {0.08, 0.25, 1568, 9, false},
                                                         {0.16, 0.30, 2093, 9, false}};
    static const std::vector<Note> ok = {{0.0, 0.35, 880, 8, false}};
    switch (type) {
    case kBeepSimple: return simple;
    case 0x10: return hand;
    case 0x20: return question;
    case 0x30: return exclamation;
    case 0x40: return asterisk;
    default: return ok;
    }
}

// WAVE fields are little-endian whatever the host: 0x1234 is written as 34 12. Put32 keeps that
// order by writing its low half first.
void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<uint8_t> MakeBeepWave(unsigned type) {
    const auto& notes = NotesOf(type);
    double end = 0;
    for (const Note& n : notes) end = std::fmax(end, n.start + n.length);
    // The length comes from the note that ends last. The simple beep ends at 0.12 s, so it gets
    // int(0.13 * 22050) = 2866 frames.
    const int frames = int((end + 0.01) * kRate);  // a short silence so players end cleanly
    std::vector<double> mix(size_t(frames), 0.0);
    const double attack = 0.005, release = 0.012;
    for (const Note& n : notes) {
        const int first = int(n.start * kRate), count = int(n.length * kRate);
        // Notes are added into the shared buffer, and the second condition keeps rounding from
        // writing past its end.
        for (int i = 0; i < count && first + i < frames; ++i) {
            const double t = double(i) / kRate;
            // Rises from and falls to zero so no beep clicks.
            double env = std::exp(-n.decay * t);
            // The level climbs over the first 5 ms, at half height after 2.5 ms, and falls over
            // the last 12 ms. A decay of 0 keeps it flat in between.
            if (t < attack) env *= t / attack;
            if (n.length - t < release) env *= (n.length - t) / release;
            const double w = 2 * kPi * n.freq * t;
            double s = n.buzzy ? std::sin(w) + std::sin(3 * w) / 3 + std::sin(5 * w) / 5
                               : std::sin(w) + 0.3 * std::sin(2 * w);
            mix[size_t(first + i)] += 0.4 * env * s;
        }
    }
    std::vector<uint8_t> out;
    const uint32_t dataBytes = uint32_t(frames) * 2;
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and
    // 8 for the data chunk header make 36. The simple beep has 5732 data bytes, so 5768 is
    // written.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    // Bytes per second, then bytes per frame and bits per sample. One channel of 16 bits makes 2
    // bytes a frame, so these change together with the sample format.
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (double v : mix) {
        // Clamping comes before the conversion, because a sum above 1 would wrap to the opposite
        // sign in 16 bits. The mask keeps the two's complement bits: -1.0 becomes -32767, stored
        // as 0x8001.
        const double c = std::fmax(-1.0, std::fmin(1.0, v));
        Put16(out, unsigned(int(std::lrint(c * 32767))) & 0xFFFF);
    }
    return out;
}

}  // namespace plat
