// Door, departure, cab-signal, point and warning sounds, 22050 Hz 8-bit mono.
#include <algorithm>

#include "assets.h"
#include "synth.h"

namespace assets {

namespace {

constexpr int32_t kFull = 32767;
constexpr int32_t kPeak = 24000;  // about three quarters of full scale
constexpr int kFade = Ms(6);

// Note frequencies in millihertz (equal temperament, A = 440 Hz).
constexpr int64_t F3 = 174614, G3 = 195998, A3 = 220000, C4 = 261626;
constexpr int64_t D5 = 587330, E5 = 659255, G5 = 783991, A5 = 880000;
constexpr int64_t C6 = 1046502, D6 = 1174659, E6 = 1318510, FS6 = 1479978;

// A decaying sine with a short linear attack.
void Ping(Track& t, int start, int length, int64_t milliHz, int32_t amp, int tauMs, int attack = Ms(3)) {
    const uint32_t step = PhaseStep(milliHz);
    uint32_t phase = 0;
    Decay d(tauMs);
    for (int i = 0; i < length; ++i, phase += step, d.Step()) {
        int32_t env = d.Level();
        if (i < attack) env = static_cast<int32_t>(int64_t(env) * i / attack);
        t.Add(start + i, Mul(Mul(Sine(phase), amp), env));
    }
}

// A bell-like note: the fundamental and three partials that die away faster.
void Bell(Track& t, int start, int length, int64_t milliHz, int32_t amp, int tauMs) {
    Ping(t, start, length, milliHz, amp, tauMs);
    Ping(t, start, length, milliHz * 2, amp / 2, tauMs / 2);
    Ping(t, start, length, milliHz * 3, amp / 4, tauMs / 3);
    Ping(t, start, length, milliHz * 42 / 10, amp / 6, tauMs / 5);
}

// A steady tone of odd harmonics (a softened square) with short ramps at both ends.
void Tone(Track& t, int start, int length, int64_t milliHz, int32_t amp) {
    const int ramp = Ms(5);
    for (int h = 1; h <= 5; h += 2) {
        const uint32_t step = PhaseStep(milliHz * h);
        uint32_t phase = 0;
        for (int i = 0; i < length; ++i, phase += step) {
            int64_t env = kFull;
            const int edge = std::min(i, length - 1 - i);
            if (edge < ramp) env = env * edge / ramp;
            t.Add(start + i, Mul(Mul(Sine(phase), amp / h), static_cast<int32_t>(env)));
        }
    }
}

// Band-limited hiss of compressed air: attack, hold, then an exponential tail.
void Hiss(Track& t, int start, int hold, int tail, int32_t amp, uint32_t seed) {
    Noise n(seed);
    LowPass low(13000), smooth(40000);
    Decay d(tail / 3 * 1000 / kRate + 1);
    const int attack = Ms(15);
    for (int i = 0; i < hold + tail; ++i) {
        const int32_t x = n.Next();
        const int32_t band = smooth.Step(x - low.Step(x));
        int32_t env = kFull;
        if (i < attack) env = static_cast<int32_t>(int64_t(kFull) * i / attack);
        if (i >= hold) {
            env = d.Level();
            d.Step();
        }
        t.Add(start + i, Mul(Mul(band * 2, amp), env));
    }
}

// The low rumble of a door panel sliding.
void Rumble(Track& t, int start, int length, int32_t amp, uint32_t seed) {
    Noise n(seed);
    LowPass low(1200), low2(2400);
    const int ramp = Ms(60);
    for (int i = 0; i < length; ++i) {
        const int32_t x = low2.Step(low.Step(n.Next()));
        int64_t env = kFull;
        const int edge = std::min(i, length - 1 - i);
        if (edge < ramp) env = env * edge / ramp;
        t.Add(start + i, Mul(Mul(x * 8, amp), static_cast<int32_t>(env)));
    }
}

// A door or a point blade reaching its stop: a low thump and a short knock.
void Thud(Track& t, int start, int64_t milliHz, int32_t amp, uint32_t seed) {
    Ping(t, start, Ms(250), milliHz, amp, 60, Ms(2));
    Noise n(seed);
    LowPass low(7000);
    Decay d(18);
    for (int i = 0; i < Ms(120); ++i, d.Step()) t.Add(start + i, Mul(Mul(low.Step(n.Next()) * 2, amp / 2), d.Level()));
}

Track DoorOpen() {
    Track t(Ms(1100));
    Hiss(t, 0, Ms(260), Ms(450), 15000, 11);
    Rumble(t, Ms(100), Ms(660), 12000, 12);
    Thud(t, Ms(780), 95000, 26000, 13);
    return t;
}

Track DoorClose() {
    Track t(Ms(1650));
    Bell(t, 0, Ms(600), E6, 15000, 220);
    Bell(t, Ms(250), Ms(600), C6, 15000, 220);
    Hiss(t, Ms(650), Ms(150), Ms(300), 11000, 21);
    Rumble(t, Ms(700), Ms(560), 12000, 22);
    Thud(t, Ms(1300), 90000, 30000, 23);
    Thud(t, Ms(1360), 120000, 11000, 24);
    return t;
}

// The departure melody: two bars over a walking bass, ending on a held chord.
Track Melody() {
    const int eighth = Ms(200);
    Track t(Ms(4700));
    const int64_t notes[] = {E5, G5, A5, C6, A5, G5, E5, G5, A5, C6, D6, E6, D6, C6, A5, D6};
    int at = 0;
    for (int64_t f : notes) {
        Bell(t, at, eighth * 3, f, 14000, 260);
        at += eighth;
    }
    const int64_t bass[] = {C4, A3, F3, G3};
    for (int b = 0; b < 4; ++b) Ping(t, b * 4 * eighth, eighth * 4, bass[b], 9000, 500, Ms(8));
    Bell(t, at, Ms(1500), C6, 13000, 600);
    Bell(t, at, Ms(1500), E6, 9000, 600);
    Ping(t, at, Ms(1500), C4, 9000, 700, Ms(8));
    return t;
}

// An electric departure bell: a hammer striking a gong eighteen times a second.
Track DepartureBell() {
    Track t(Ms(2800));
    const int strike = Ms(55);
    for (int at = 0; at < Ms(2300); at += strike) Bell(t, at, Ms(300), FS6, 9000, 60);
    Bell(t, Ms(2300), Ms(500), FS6, 9000, 160);
    return t;
}

Track AtcChime() {
    Track t(Ms(900));
    Bell(t, 0, Ms(900), E6, 20000, 280);
    return t;
}

// A point machine: the motor runs, then the blades lock with a clack.
Track PointMachine() {
    Track t(Ms(650));
    const int run = Ms(460), ramp = Ms(40);
    for (int h = 1; h <= 6; ++h) {
        const uint32_t step = PhaseStep(120000 * h);
        uint32_t phase = 0;
        for (int i = 0; i < run; ++i, phase += step) {
            int64_t env = kFull;
            const int edge = std::min(i, run - 1 - i);
            if (edge < ramp) env = env * edge / ramp;
            t.Add(i, Mul(Mul(Sine(phase), 9000 / h), static_cast<int32_t>(env)));
        }
    }
    Rumble(t, 0, run, 5000, 31);
    Thud(t, Ms(480), 230000, 22000, 32);
    return t;
}

// Two alternating tones for a warning that needs the dispatcher.
Track WarningTones() {
    Track t(Ms(950));
    for (int k = 0; k < 6; ++k) Tone(t, k * Ms(150), Ms(150), k % 2 ? 770000 : 960000, 14000);
    return t;
}

// Short fast beeps for an alarm.
Track AlarmBeeps() {
    Track t(Ms(950));
    for (int k = 0; k < 7; ++k) Tone(t, k * Ms(130), Ms(80), 1400000, 14000);
    return t;
}

std::string Finish(Track t) {
    t.Normalise(kPeak, kFade);
    return EncodeWave8(t);
}

}  // namespace

void AddSounds(std::vector<File>& out) {
    out.push_back({"sound/open/open.wav", Finish(DoorOpen())});
    out.push_back({"sound/close/close.wav", Finish(DoorClose())});
    out.push_back({"sound/station/station.wav", Finish(Melody())});
    out.push_back({"sound/station/bell.wav", Finish(DepartureBell())});
    out.push_back({"sound/atc/atc.wav", Finish(AtcChime())});
    out.push_back({"sound/point/point.wav", Finish(PointMachine())});
    out.push_back({"sound/warning/warning.wav", Finish(WarningTones())});
    out.push_back({"sound/warning/alarm.wav", Finish(AlarmBeeps())});
}

}  // namespace assets
