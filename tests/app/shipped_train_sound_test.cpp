// The train sound set that ships beside the program, loaded by typing "/bve" and choosing its train
// file, heard through the real sound kit while a train leaves a station and stops at the next: the
// kit's device is held and each timer firing pulls the frames of its own sixteenth of a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../soundkit/ezsound_mix.h"
#include "app/key_handler.h"
#include "model/series.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/sound/sound_kit.h"
#include "sim/sim_control_fixture.h"
#include "sim/simulation_control.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"
#include "ui/sound_kit_fixture.h"
#include "ui/sound_test_support.h"
#include "views/common/sound_platform.h"

namespace {

using soundtest::Active;
using soundtest::Rms;
using soundtest::Span;

constexpr int kRate = 22050;        // the output the sound manager opens: 8-bit mono
constexpr int kFiringFrames = 1378;  // a sixteenth of a simulated second at the normal pace

class ShippedTrainSound : public simtest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        soundtest::UseDummyAudio();
        InstallSoundPlatform();
        ClearTypedCommand();
        g_soundManager = &sound_;
        // Only the running sounds are heard: no door, chime or melody files.
        for (Series& s : g_series) s.doorOpenSound[0] = s.doorCloseSound[0] = s.atcSound[0] = 0;
        for (int st = 0; st <= g_stationCount; ++st) g_stations[st].melodyFile[0] = 0;
        sound_.SetSound(1);
        sound_.LoadTrainSounds(train_);  // the board window rides the train
        std::string file = plat::ProgramFolder() + "/train_sound/Train.dat";
        for (char& c : file)
            if (c == '/') c = '\\';
        shell_.fileDialog = [this, file](const FileDialogRequest&, std::string* chosen) {
            ++dialogs_;
            *chosen = file;
            return true;
        };
    }
    void TearDown() override {
        sound_.StopDirectSound();
        g_soundManager = nullptr;
        ClearTypedCommand();
        SetSoundPlatform(SoundPlatform{});
        ControlTest::TearDown();
    }

    void Type(const char* text) {
        for (const char* c = text; *c; ++c)
            HandleSharedKeyDown(vm_, *c == '/' ? 0xBF : static_cast<unsigned>(*c - 'a' + 'A'), &owner_, {});
    }
    // The kit in use with its device held: its mix moves only by a pull.
    void HoldKit() {
        ASSERT_TRUE(sound_.IsDirectSound());
        EZSMix_HoldDeviceFn hold = nullptr;
        soundtest::HoldKitDevice(g_ezsModule, &hold, &pull_);
    }
    std::vector<float> Pull() {
        std::string raw(kFiringFrames, '\0');
        EXPECT_EQ(kFiringFrames, pull_(raw.data(), kFiringFrames));
        return soundtest::ChannelOf(raw, 8, 1, 0);
    }
    // One firing of the timer and the frames of its sixteenth.
    std::vector<float> Firing() {
        Fire(1);
        return Pull();
    }
    // The level of a firing's frames after the kit's short volume ramps.
    static double Level(const std::vector<float>& x) { return Rms(x, Span{kRate / 100, x.size()}); }

    double Kmh() { return T().speedFine / 1024.0; }

    SoundManager sound_{&shell_};
    EZSMix_PullFn pull_ = nullptr;
    int dialogs_ = 0;
};

TEST_F(ShippedTrainSound, TypedBveLoadsTheSetAndTheTrainIsHeardOnlyWhileItMoves) {
    Type("/bve");
    EXPECT_EQ(1, dialogs_);
    ASSERT_TRUE(sound_.IsBveSoundSetLoaded()) << "the train file beside the program";
    ASSERT_TRUE(sound_.IsDetailedSound());
    HoldKit();
    // The waves beside the train file are in the kit: two motors and the running sound.
    EXPECT_EQ(kRate, sound_.MotorBaseFrequency(1));
    EXPECT_EQ(kRate, sound_.MotorBaseFrequency(2));
    EXPECT_EQ(kRate, sound_.RunBaseFrequency());

    vm_.StartSimulation(&owner_);
    ASSERT_EQ(1, g_simRunning);
    ASSERT_EQ(0, T().speedFine);
    for (int k = 0; k < 16 * 5; ++k) ASSERT_EQ(0u, Active(Firing()).size()) << "standing, firing " << k;

    // Phases of the run, each heard once: the motors alone (the running sound muted in the kit)
    // and the running sound alone (the motors muted), while power running and while braking.
    struct Phase {
        const char* what;
        int state;
        double fromKmh;
        double motors = 0, run = 0;
    } phases[] = {{"power running", kStateAccelerating, 20}, {"braking", kStateBraking, 20}};
    double lowHz = 0, lowKmh = 0, highHz = 0, highKmh = 0;
    bool moved = false, stoppedAgain = false;
    for (int k = 0; k < 16 * 400 && !stoppedAgain; ++k) {
        Firing();
        const int state = T().state;
        if (T().speedFine > 0) {
            moved = true;
            // The motor's pitch follows the speed: at a whole second the sound has last second's.
            if (state == kStateAccelerating && g_subTickCounter == 0) {
                const double kmh = T().prevSpeedFine / 1024.0;
                if (lowHz == 0 && kmh >= 10) lowHz = g_ezsTable.GetFrequency(1), lowKmh = kmh;
                if (lowHz > 0 && highHz == 0 && kmh >= 2 * lowKmh) highHz = g_ezsTable.GetFrequency(1), highKmh = kmh;
            }
            for (Phase& p : phases) {
                if (p.state != state || Kmh() < p.fromKmh || p.run > 0) continue;
                if (p.motors == 0) {
                    g_ezsTable.SetVolume(kRunSlot, EZS_VOLUME_MIN);
                    p.motors = Level(Pull());
                } else {
                    for (int s = 1; s <= 8; ++s) g_ezsTable.SetVolume(s, EZS_VOLUME_MIN);
                    p.run = Level(Pull());
                }
            }
        } else if (moved && T().prevSpeedFine == 0) {
            stoppedAgain = true;  // a whole second at a standstill
        }
    }
    ASSERT_TRUE(stoppedAgain) << "the train stops at the next station";
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.what);
        EXPECT_GT(p.motors, 0.04) << "motors";
        EXPECT_GT(p.run, 0.04) << "running sound";
    }
    ASSERT_GT(lowHz, 0);
    ASSERT_GT(highHz, 0);
    EXPECT_NEAR(highHz / lowHz, highKmh / lowKmh, 0.05 * highKmh / lowKmh);

    // Standing at the platform: silent once the kit has faded the stop out.
    Firing();
    for (int k = 0; k < 16 * 3; ++k) EXPECT_EQ(0u, Active(Firing()).size()) << "standing again, firing " << k;
}

// The waves are played looped: the step from a wave's last sample back to its first is no bigger
// than a step within it, so no loop clicks.
TEST(ShippedTrainSoundWaves, LoopWithoutAClick) {
    for (const char* name : {"Motor0.wav", "Motor1.wav", "Run0.wav"}) {
        SCOPED_TRACE(name);
        const std::string bytes = soundtest::ReadFile(plat::ProgramFolder() + "/train_sound/" + name);
        ASSERT_GT(bytes.size(), 44u + kRate / 2);
        ASSERT_EQ("data", bytes.substr(36, 4)) << "a plain 8-bit wave";
        const std::vector<float> x = soundtest::ChannelOf(bytes.substr(44), 8, 1, 0);
        float step = 0;
        for (size_t i = 1; i < x.size(); ++i) step = std::max(step, std::fabs(x[i] - x[i - 1]));
        EXPECT_LE(std::fabs(x.front() - x.back()), step);
        EXPECT_GT(Rms(x, Span{0, x.size()}), 0.05) << "audible";
    }
}

}  // namespace
