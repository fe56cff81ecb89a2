// The train sound set loaded by typing "/bve": a train file of four motor tables and the looped
// waves it names, two motor sounds and a running sound, all in train_sound/.
//
// The sound output plays these waves looped and changes only their playback rate, so each wave
// holds a whole number of its own periods and joins its end to its start without a click: the
// motor waves are tones of whole hertz one second long, the running sound is noise cross-faded
// over the seam. The pitch that follows the speed comes from the tables.
#include <algorithm>

#include "assets.h"
#include "synth.h"

namespace assets {

namespace {

// The output adds the running sound (at full volume) and up to two motors: together they stay
// below full scale.
constexpr int32_t kMotorPeak = 13000;
constexpr int32_t kRunPeak = 19000;

// Whole cycles of harmonics of a fundamental (millihertz) over the track, under a slow tremolo of
// whole hertz, so the track loops seamlessly.
void Harmonics(Track& t, int64_t milliHz, const int32_t* amps, int count, int64_t tremoloMilliHz) {
    const uint32_t tremStep = PhaseStep(tremoloMilliHz);
    for (int h = 0; h < count; ++h) {
        const uint32_t step = PhaseStep(milliHz * (h + 1));
        uint32_t phase = 0, trem = 0;
        for (int i = 0; i < t.Size(); ++i, phase += step, trem += tremStep) {
            const int32_t depth = 28000 + Mul(Sine(trem), 4000);  // about 1 dB up and down
            t.Add(i, Mul(Mul(Sine(phase), amps[h]), depth));
        }
    }
}

// The traction motor: a low hum rich in harmonics (250 Hz at its own rate).
Track MotorHum() {
    Track t(kRate);
    const int32_t amps[] = {20000, 12000, 9000, 5000, 3000, 4000};
    Harmonics(t, 250000, amps, 6, 4000);
    return t;
}

// The gears: a thinner whine above the hum (600 Hz at its own rate).
Track GearWhine() {
    Track t(kRate);
    const int32_t amps[] = {20000, 5000, 2000};
    Harmonics(t, 600000, amps, 3, 3000);
    return t;
}

// A wheel crossing a rail joint: a dull knock.
void Knock(Track& t, int at, int32_t amp, uint32_t seed) {
    Noise n(seed);
    LowPass low(6000);
    Decay d(25);
    const uint32_t step = PhaseStep(90000);
    uint32_t phase = 0;
    for (int i = 0; i < Ms(150); ++i, d.Step(), phase += step) {
        const int32_t body = Sine(phase) / 2 + low.Step(n.Next()) * 3;
        t.Add(at + i, Mul(Mul(body, amp), d.Level()) * 4);
    }
}

// Rolling at 90 km/h (the speed at which the output plays it at its own rate): a rumble and roar of
// the wheels, and every 25 m a rail joint under the two bogies at the ends of two cars.
Track Rolling() {
    const int n = 2 * kRate, fade = Ms(80), warm = Ms(200);
    std::vector<int32_t> raw(static_cast<size_t>(n + fade));
    Noise noise(41);
    LowPass rumble(2500), rumble2(5000), roarLow(3000), roarHigh(12000);
    for (int i = -warm; i < n + fade; ++i) {
        const int32_t x = noise.Next();
        const int32_t low = rumble2.Step(rumble.Step(x)) * 10;
        const int32_t roar = roarHigh.Step(x) - roarLow.Step(x);
        if (i >= 0) raw[static_cast<size_t>(i)] = low + roar;
    }
    // The noise past the end fades into the start, so the last sample leads on into the first.
    Track t(n);
    for (int i = 0; i < n; ++i) {
        int64_t v = raw[static_cast<size_t>(i)];
        if (i < fade) v = (v * i + int64_t(raw[static_cast<size_t>(n + i)]) * (fade - i)) / fade;
        t.Add(i, static_cast<int32_t>(v));
    }
    // 25 m/s: a joint each second; axles 2.1 m apart, the next car's bogie 5 m behind. Each knock
    // dies away before the end of the wave.
    uint32_t seed = 51;
    for (int joint = 0; joint < 2; ++joint) {
        const int at = Ms(300) + joint * kRate;
        for (int axleMs : {0, 84, 284, 368}) Knock(t, at + Ms(axleMs), 30000 - axleMs * 20, seed++);
    }
    return t;
}

std::string Loop(Track t, int32_t peak) {
    t.Normalise(peak, 0);  // no fades: the wave is looped
    return EncodeWave8(t);
}

// One table row per 0.2 km/h from 0 to 159.8 km/h: "sound index,pitch %,volume /32", or
// "-1,0,0" for no sound. Lines end in CR LF like every text the program reads.
template <typename Row>
std::string MotorTable(const char* name, Row row) {
    std::string s = std::string("#") + name + "\r\n";
    for (int i = 0; i < 800; ++i) {
        int sound = -1, pitch = 0, volume = 0;
        row(i * 2, &sound, &pitch, &volume);  // speed in tenths of km/h
        if (sound < 0) pitch = volume = 0;
        s += std::to_string(sound) + "," + std::to_string(pitch) + "," + std::to_string(volume) + "\r\n";
    }
    return s;
}

// The hum follows the motor's speed: 100 % at 36 km/h, 448 % at 160 km/h (below the output's
// highest rate). The whine is 100 % at 62.5 km/h.
int HumPitch(int tenths) { return std::max(1, tenths * 28 / 100); }
int WhinePitch(int tenths) { return std::max(1, tenths * 16 / 100); }

// Full at 12 km/h and above, a little softer at the top.
int HumVolume(int tenths) {
    int v = 26 + std::min(6, tenths / 20);
    if (tenths > 800) v -= (tenths - 800) / 250;
    return v;
}

std::string TrainFile() {
    std::string s = "Velmora train sound set\r\n";
    // Power running: the hum from the first turn of the wheels, the whine joining from 15 km/h.
    s += MotorTable("MOTOR_P1", [](int t, int* sound, int* pitch, int* volume) {
        if (t == 0) return;
        *sound = 0;
        *pitch = HumPitch(t);
        *volume = HumVolume(t);
    });
    s += MotorTable("MOTOR_P2", [](int t, int* sound, int* pitch, int* volume) {
        if (t < 150) return;
        *sound = 1;
        *pitch = WhinePitch(t);
        *volume = std::min(30, 22 + (t - 150) / 55);
    });
    // Braking: both softer; the electric brake hands over to the air brake below 5 km/h.
    s += MotorTable("MOTOR_B1", [](int t, int* sound, int* pitch, int* volume) {
        if (t < 50) return;
        *sound = 0;
        *pitch = HumPitch(t);
        *volume = HumVolume(t) - 2;
    });
    s += MotorTable("MOTOR_B2", [](int t, int* sound, int* pitch, int* volume) {
        if (t < 150) return;
        *sound = 1;
        *pitch = WhinePitch(t);
        *volume = std::min(27, 20 + (t - 150) / 60);
    });
    return s;
}

}  // namespace

void AddTrainSound(std::vector<File>& out) {
    out.push_back({"train_sound/Train.dat", TrainFile()});
    out.push_back({"train_sound/Motor0.wav", Loop(MotorHum(), kMotorPeak)});
    out.push_back({"train_sound/Motor1.wav", Loop(GearWhine(), kMotorPeak)});
    out.push_back({"train_sound/Run0.wav", Loop(Rolling(), kRunPeak)});
}

}  // namespace assets
