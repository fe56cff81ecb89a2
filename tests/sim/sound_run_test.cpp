// The sound output in a running simulation driven by the timer tick: the followed train's doors,
// melody and running sound as it leaves, and silence for the whole of a fast simulation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/sim_control_fixture.h"
#include "sim/sound_fixture.h"

namespace {

using simtest::kDeparture;
using soundsim::g_kit;

class SoundInTheRun : public simtest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        for (int slot : {kFolderSoundOpen, kFolderSoundClose, kFolderSoundAtc, kFolderSoundStation})
            plat::CopyText(g_folderTable[slot], kFolderPathSize, temp_.Path());
        plat::CopyText(g_series[1].doorOpenSound, "open.wav");
        plat::CopyText(g_series[1].doorCloseSound, "close.wav");
        plat::CopyText(g_stations[1].melodyFile, "melody.wav");
        g_soundManager = &sound_;
        sound_.SetSound(1);
        sound_.StartDirectSound();
        // Every power-running row sounds motor 1.
        std::map<int, std::string> p1;
        for (int r = 1; r < kMotorRows; ++r) p1[r] = "0,100,32";
        const std::map<int, std::string> rows[kMotorTableCount] = {p1};
        temp_.Write("Train.dat", soundsim::TrainFile(kMotorRows, rows));
        shell_.fileDialog = [this](const FileDialogRequest&, std::string* chosen) {
            *chosen = temp_.In("Train.dat");
            return true;
        };
        sound_.LoadBveSoundSet();
        ASSERT_TRUE(sound_.IsBveSoundSetLoaded());
        sound_.LoadTrainSounds(train_);
        boxes_.SetDefaultAnswer(plat::IDYES);
        g_kit.calls.clear();
    }
    void TearDown() override {
        sound_.StopDirectSound();
        g_soundManager = nullptr;
        ControlTest::TearDown();
    }
    bool Called(const std::string& call) const {
        return std::find(g_kit.calls.begin(), g_kit.calls.end(), call) != g_kit.calls.end();
    }
    bool Plays(int slot) { return g_kit.slots[slot].playing; }

    soundsim::FakeSoundPlatform platform_;
    SoundManager sound_{&shell_};
};

TEST_F(SoundInTheRun, TheFollowedTrainLeavesAudiblyAndAFastSimulationIsSilent) {
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(1, g_simRunning);
    while (g_simTime < kDeparture + 30) Fire(1);
    EXPECT_TRUE(Called("OpenStream " + temp_.Path() + "melody.wav 200"));
    EXPECT_TRUE(Called("Play 14 0"));
    EXPECT_TRUE(Plays(kRunSlot));
    EXPECT_TRUE(Plays(1)) << "accelerating";
    EXPECT_GT(g_kit.slots[kRunSlot].frequency, 100);

    // Through the stop at the second station and on towards the third.
    targetTime_ = kDeparture + 300;
    vm_.StartFastSimulation(&owner_);
    ASSERT_TRUE(IsFastSimulating());
    EXPECT_FALSE(Plays(kRunSlot));
    EXPECT_FALSE(Plays(1));
    g_kit.calls.clear();
    while (IsFastSimulating()) Fire(1);
    EXPECT_EQ(kDeparture + 300, g_simTime);
    EXPECT_THAT(g_kit.calls, ::testing::IsEmpty()) << "doors, melody and running sound all silent";
    ASSERT_GT(T().speed, 0) << "the train runs on after the fast simulation";
    Fire(1);
    EXPECT_TRUE(Plays(kRunSlot));
    // The doors open at the next station as heard.
    while (g_simTime < kDeparture + 440) Fire(1);
    EXPECT_TRUE(Called("Play 13 0"));
}

}  // namespace
