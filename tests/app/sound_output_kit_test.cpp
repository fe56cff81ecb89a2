// The sound output on the real sound kit and plain player, as the program installs them, on SDL's
// dummy driver with the devices held: the tests pull the mixes themselves and check what was
// mixed (pitch, level, length, looping), never a device's pace.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../soundkit/ezsound_mix.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/sound_mix.h"
#include "sim/sound_fixture.h"
#include "sim/train_state.h"
#include "ui/sound_kit_fixture.h"
#include "ui/sound_test_support.h"
#include "views/common/sound_platform.h"

namespace {

using soundtest::Active;
using soundtest::Pitch;
using soundtest::Rms;
using soundtest::Span;

// The waves written by Wave have this same rate, so a sound played at a kit frequency of 22050
// keeps its own pitch and one at 11025 sounds an octave lower.
constexpr int kRate = 22050;  // the output the sound manager opens: 8-bit mono

// Hundredths of a decibel as an amplitude factor.
double Gain(int centibels) { return std::pow(10.0, centibels / 2000.0); }

// Runs the sound manager on a small line with two trains, its sound folders pointed at a temporary
// directory. A test writes its waves first, then starts the kit, then triggers a sound through the
// simulation or the manager, and finally pulls frames and measures them. As the device is held,
// the frames asked for are the only clock.
class KitSound : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        soundtest::UseDummyAudio();
        ASSERT_FALSE(dir_.path().empty());
        InstallSoundPlatform();
        // The folder table is global and outlives the test, so every slot is copied here and
        // written back in TearDown.
        for (int i = 0; i < kFolderSlots; ++i) savedFolders_.push_back(g_folderTable[i]);
        for (int slot : {kFolderSystemTemp, kFolderSoundOpen, kFolderSoundClose, kFolderSoundAtc, kFolderSoundStation})
            plat::CopyText(g_folderTable[slot], kFolderPathSize, dir_.ProgramPath(""));
        // SetTrainState is given no sound manager, yet the door and melody tests hear its effect:
        // the simulation reaches the manager through this global.
        g_soundManager = &sound_;

        simtest::BuildLine();
        plat::CopyText(g_series[1].doorOpenSound, "open.wav");
        plat::CopyText(g_stations[1].melodyFile, "melody.wav");
        const int d1 = simtest::AddDiagram("101", {{simtest::PlatformRail(1), 21600, DEV_DEPARTURE},
                                                    {simtest::PlatformRail(3), 22200, DEV_ARRIVAL}});
        const int d2 = simtest::AddDiagram("103", {{simtest::PlatformRail(2), 21660, DEV_DEPARTURE},
                                                    {simtest::PlatformRail(3), 22200, DEV_ARRIVAL}});
        train1_ = simtest::AddTrain(d1, simtest::PlatformRail(1));
        train2_ = simtest::AddTrain(d2, simtest::PlatformRail(2));
        simtest::Settle();
        // The clock stands 600 before the first departure at 21600, and no test advances it; state
        // changes come from the tests themselves.
        g_simTime = 21000;
        g_subTickCounter = 0;
        sound_.SetSound(1);
    }
    void TearDown() override {
        // The kit is stopped while the platform it was started with is still installed; the empty
        // SoundPlatform replaces it only afterwards.
        sound_.StopDirectSound();
        // The hold belongs to the plain player and not to this fixture, so it is released here for
        // whichever test runs next.
        plat::HoldPlainSoundDevice(false);
        plat::ShutdownPlainSound();
        g_soundManager = nullptr;
        SetSoundPlatform(SoundPlatform{});
        for (int i = 0; i < kFolderSlots; ++i) plat::CopyText(g_folderTable[i], kFolderPathSize, savedFolders_[i]);
        SimTest::TearDown();
    }

    // The kit in use with its device held: its mix moves only by Pull.
    void StartKit() {
        sound_.StartDirectSound();
        ASSERT_TRUE(sound_.IsDirectSound());
        EZSMix_HoldDeviceFn hold = nullptr;
        soundtest::HoldKitDevice(g_ezsModule, &hold, &pull_);
    }
    std::vector<float> Pull(int ms) {
        // Whole frames only: 300 ms gives 6615, and 50 ms gives 1102 because the half frame is
        // dropped. In 8-bit mono a frame is one byte, so the buffer size equals the frame count.
        const int frames = kRate * ms / 1000;
        std::string raw(static_cast<size_t>(frames), '\0');
        EXPECT_EQ(frames, pull_(raw.data(), frames));
        return soundtest::ChannelOf(raw, 8, 1, 0);
    }

    void Wave(const std::string& name, double seconds, double hz, double amp = 0.5) {
        soundtest::WavLayout w;
        w.rate = kRate;
        soundtest::WriteFile(dir_.File(name), soundtest::MakeWav(w, soundtest::Sine(w, seconds, hz, {amp})));
    }
    // A train-sound set of the file's tables (n rows each), chosen in the file dialog.
    void LoadSet(int n, const std::map<int, std::string> (&rows)[kMotorTableCount]) {
        soundtest::WriteFile(dir_.File("Train.dat"), soundsim::TrainFile(n, rows));
        shell_.fileDialog = [this](const FileDialogRequest&, std::string* chosen) {
            *chosen = dir_.ProgramPath("Train.dat");
            return true;
        };
        // The set is loaded through the scripted dialog, which must be in place before this call.
        // The train's sounds are loaded after it, once the set is known to be there.
        sound_.LoadBveSoundSet();
        ASSERT_TRUE(sound_.IsBveSoundSetLoaded());
        sound_.LoadTrainSounds(train1_);
    }
    void Drive(int fine, int state) {
        Train& t = g_trains[train1_];
        // Speeds are in 1/1024 km/h. Current and previous speed get the same value, so the train
        // runs steadily and it doesn't matter which of the two the sound is computed from.
        t.speedFine = t.prevSpeedFine = fine;
        t.state = state;
    }

    soundtest::TempDir dir_;
    int shellHandle_ = 0;
    ScriptedShell shell_{&shellHandle_};
    // Declared after shell_, whose address it holds, so it is destroyed first and the pointer
    // stays valid for its whole life.
    SoundManager sound_{&shell_};
    EZSMix_PullFn pull_ = nullptr;
    int train1_ = 0, train2_ = 0;

private:
    std::vector<std::string> savedFolders_;
};

TEST_F(KitSound, TheFollowedTrainsDoorSoundIsMixedOnceAndNoOtherTrainsIs) {
    Wave("open.wav", 0.2, 440);
    StartKit();
    sound_.LoadTrainSounds(train1_);
    // Written directly, without SetTrainState, so that both trains start from ready and the calls
    // below are real changes to boarding.
    g_trains[train2_].state = g_trains[train1_].state = kStateReady;
    SetTrainState(train2_, kStateBoarding);
    EXPECT_EQ(0u, Active(Pull(300)).size()) << "another train's doors";
    SetTrainState(train1_, kStateBoarding);
    const std::vector<float> x = Pull(500);
    const Span s = Active(x);
    // 0.2 s is 4410 frames, with 220 allowed either way. A looped sound would fill far more of the
    // 11025 frames pulled.
    EXPECT_NEAR(0.2 * kRate, double(s.size()), 0.01 * kRate) << "played once, not looped";
    EXPECT_NEAR(440, Pitch(x, s, kRate), 5);
    EXPECT_NEAR(0.5 / std::sqrt(2.0), Rms(x, soundtest::Shrink(s, 400)), 0.03);
}

TEST_F(KitSound, TheRunningSoundLoopsAtAPitchThatFollowsTheSpeed) {
    Wave("Run0.wav", 0.25, 300);
    StartKit();
    LoadSet(8, {});
    EXPECT_EQ(kRate, sound_.RunBaseFrequency());
    const struct {
        int kmh;
        double hz;
    } cases[] = {{90, 300}, {45, 150}, {60, 200}};
    // The kit frequency is proportional to speed, with 90 km/h playing the wave as recorded. At 45
    // km/h, 46080 / 90 = 512 and 512 * 22050 / 1024 = 11025, so 300 Hz is heard as 150. At 60 km/h
    // the divisions truncate to 682 and then 14685, about 199.8 Hz, well within the 2 % allowed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kmh);
        Drive(c.kmh * 1024, kStateRunning);
        sound_.UpdateRunningSound();
        EXPECT_EQ((c.kmh * 1024 / 90) * kRate / 1024, g_ezsTable.GetFrequency(kRunSlot));
        // A second of a quarter-second wave: it loops all through.
        const std::vector<float> x = Pull(1000);
        const Span s = Active(x);
        EXPECT_LT(s.begin, size_t(kRate / 50));
        EXPECT_GT(s.end, size_t(kRate - kRate / 50));
        // The first tenth of a second is left out, so that the change from the previous case's
        // pitch and level doesn't disturb the measurement.
        EXPECT_NEAR(c.hz, Pitch(x, Span{kRate / 10, size_t(kRate)}, kRate), c.hz * 0.02);
    }
    Drive(0, kStateReady);
    sound_.UpdateRunningSound();
    Pull(50);  // the kit fades a stop out
    EXPECT_EQ(0u, Active(Pull(300)).size()) << "standing";
}

TEST_F(KitSound, AMotorSoundsAtItsRowsPitchAndVolumeWhilePowerRunning) {
    Wave("Motor0.wav", 0.25, 400);  // no running sound: only the motor is mixed
    StartKit();
    // Rows are a fifth of a km/h apart, so 10 km/h falls on row 50. Of a row's numbers, the second
    // is a percentage of the base frequency (150 turns 400 Hz into 600) and the third a volume
    // step: 32 * 312 - 10000 = -16, almost full level, while 28 gives -1264.
    std::map<int, std::string> p1 = {{50, "0,150,32"}, {100, "0,100,28"}};
    LoadSet(200, {p1});
    // 10 km/h: row 50; 20 km/h: row 100.
    Drive(10 * 1024, kStateAccelerating);
    sound_.UpdateRunningSound();
    EXPECT_EQ(kRate * 150 / 100, g_ezsTable.GetFrequency(1));
    EXPECT_EQ(32 * 312 - 10000, g_ezsTable.GetVolume(1));
    std::vector<float> x = Pull(1000);
    const Span steady{size_t(kRate / 10), size_t(kRate)};
    EXPECT_NEAR(600, Pitch(x, steady, kRate), 12);
    const double loud = Rms(x, steady);
    EXPECT_NEAR(0.5 / std::sqrt(2.0) * Gain(32 * 312 - 10000), loud, 0.03);

    Drive(20 * 1024, kStateAccelerating);
    sound_.UpdateRunningSound();
    x = Pull(1000);
    EXPECT_NEAR(400, Pitch(x, steady, kRate), 8);
    // Comparing the two levels cancels the wave's own amplitude: the steps differ by 1248
    // hundredths of a decibel, a factor of about 0.24.
    EXPECT_NEAR(Gain(28 * 312 - 10000) / Gain(32 * 312 - 10000), Rms(x, steady) / loud, 0.03);

    // Coasting: the motor falls silent.
    Drive(20 * 1024, kStateRunning);
    sound_.UpdateRunningSound();
    Pull(50);
    EXPECT_EQ(0u, Active(Pull(300)).size());
}

TEST_F(KitSound, TheDepartureMelodyStreamsFromTheStationsFolder) {
    Wave("melody.wav", 0.3, 660);
    StartKit();
    sound_.LoadTrainSounds(train1_);
    g_trains[train1_].state = kStateReady;
    SetTrainState(train1_, kStateBell);
    const std::vector<float> x = Pull(600);
    const Span s = Active(x);
    // The melody ends after its 0.3 s, 6615 frames, although twice as many are pulled: it is not
    // looped.
    EXPECT_NEAR(0.3 * kRate, double(s.size()), 0.01 * kRate);
    EXPECT_NEAR(660, Pitch(x, s, kRate), 7);
}

TEST_F(KitSound, WithoutADeviceThePlainPlayerPlaysTheDoorSound) {
    Wave("open.wav", 0.2, 440);
    plat::ShutdownPlainSound();  // SDL's audio must start afresh to see the driver
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    sound_.StartDirectSound();
    // The dummy driver is restored at once, because the plain player opens its own device below
    // and would fail on the unknown driver too.
    soundtest::UseDummyAudio();
    EXPECT_FALSE(sound_.IsDirectSound());
    EXPECT_EQ(nullptr, g_ezsModule) << "a kit that cannot start is unloaded";

    // Held before anything is played, so the device can't consume frames ahead of the pull.
    plat::HoldPlainSoundDevice(true);
    sound_.LoadTrainSounds(train1_);
    sound_.PlayDoorOpenSound(train1_);
    constexpr int kPlainRate = 44100;
    // Half a second of 16-bit stereo: 22050 frames of two interleaved samples, hence the division
    // by two in the pull and the step of two when the left channel is picked out.
    std::vector<int16_t> pcm(size_t(kPlainRate) / 2 * 2);
    plat::PullPlainSound(pcm.data(), pcm.size() / 2);
    std::vector<float> left;
    for (size_t i = 0; i < pcm.size(); i += 2) left.push_back(pcm[i] / 32767.0f);
    const Span s = Active(left);
    // The wave has 4410 frames at 22050, but the player's output runs at 44100, so the same 0.2 s
    // must come out as 8820 frames with the pitch unchanged.
    EXPECT_NEAR(0.2 * kPlainRate, double(s.size()), 0.01 * kPlainRate);
    EXPECT_NEAR(440, Pitch(left, s, kPlainRate), 5);
}

}  // namespace
