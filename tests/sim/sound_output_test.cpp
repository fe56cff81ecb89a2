// The sound output against a recording kit and plain player: when it may play, whose sounds it
// plays, what it asks of the kit for the cab sounds, the melody and the warnings, the running and
// motor sounds by speed and state, its messages, and loading a train-sound set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "sim/sound_fixture.h"
#include "sim/train_state.h"
#include "shown_path.h"

namespace {

using soundsim::g_kit;
using soundsim::SoundTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Rows = std::map<int, std::string>;

// The recording kit appends to one call list for the whole test, so the expected lists grow: three
// entries after the start, still three after a second start, five after the stop.
TEST_F(SoundTest, StartDirectSoundOpensTheKitOnceWithTheMainWindow) {
    sound_.StartDirectSound();
    EXPECT_TRUE(sound_.IsDirectSound());
    // The module handle is a global, set while the kit is in use and null again after
    // StopDirectSound.
    EXPECT_NE(nullptr, g_ezsModule);
    // The plain sound stops first.
    ASSERT_EQ(1u, g_kit.plain.size());
    // The recording plain player writes a null path as "", so an empty path here means a request
    // to stop, not a file with an empty name.
    EXPECT_EQ("", g_kit.plain[0].first);
    EXPECT_EQ(kPlainNoDefault, g_kit.plain[0].second);
    EXPECT_EQ(&shellHandle_, g_kit.initWindow);
    // In KitInit's order these are rate, bits, channels and slot count. The highest slot these
    // tests see in use is 15, the cab signal, which fits in 16 slots counted from 0.
    EXPECT_THAT(g_kit.initArgs, ElementsAre(22050, 8, 1, 16));
    EXPECT_THAT(g_kit.calls, ElementsAre("LoadKit EZSOUND.DLL", "Init", "SetGlobalFocus 1"));

    // A second start must return before loading anything. A repeated load would add entries to the
    // list and take a second hold on the module.
    sound_.StartDirectSound();  // in use already
    EXPECT_EQ(3u, g_kit.calls.size());

    sound_.StopDirectSound();
    EXPECT_FALSE(sound_.IsDirectSound());
    EXPECT_EQ(nullptr, g_ezsModule);
    // Release comes before FreeKit because its function lives in the module: once the module is
    // freed the pointer in the function table is no longer valid.
    EXPECT_THAT(g_kit.calls, ElementsAre("LoadKit EZSOUND.DLL", "Init", "SetGlobalFocus 1", "Release", "FreeKit"));
}

// The start can fail at three stages, and each failure undoes exactly what succeeded before it.
// With no library there is nothing to free; a refused Init frees the module without Release; a
// refused focus needs both, as Init had succeeded.
TEST_F(SoundTest, AKitThatCannotStartLeavesThePlainPlayer) {
    const struct {
        const char* what;
        bool present;
        int init, focus;
        std::vector<std::string> calls;
    } cases[] = {
        {"no kit", false, 1, 1, {"LoadKit EZSOUND.DLL"}},
        {"no device", true, 0, 1, {"LoadKit EZSOUND.DLL", "Init", "FreeKit"}},
        {"no focus", true, 1, 0, {"LoadKit EZSOUND.DLL", "Init", "SetGlobalFocus 1", "Release", "FreeKit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_kit.present = c.present;
        g_kit.initResult = c.init;
        g_kit.focusResult = c.focus;
        g_kit.calls.clear();
        // A manager of its own for each case keeps the fixture's sound_ out of the start under
        // test. The module pointer and the recording kit are still shared globals.
        SoundManager m(&shell_);
        m.SetSound(1);
        m.StartDirectSound();
        EXPECT_FALSE(m.IsDirectSound());
        EXPECT_EQ(nullptr, g_ezsModule);
        EXPECT_THAT(g_kit.calls, ElementsAreArray(c.calls));

        // Everything plays through the plain player instead.
        m.LoadTrainSounds(train1_);
        // Without the kit LoadTrainSounds itself asks the plain player to stop, so that entry is
        // dropped before the door sound is checked.
        g_kit.plain.clear();
        m.PlayDoorOpenSound(train1_);
        // A door sound on the plain player is two requests: a stop (null path, flags 0), then the
        // file from the door folder, played asynchronously.
        EXPECT_THAT(g_kit.plain, ElementsAre(std::make_pair(std::string(), 0u),
                                             std::make_pair(Folder(kFolderSoundOpen) + "open1.wav", kPlainAsync)));
        // The list was cleared at the top of the case, so an unchanged length covers both
        // LoadTrainSounds and the door sound.
        EXPECT_EQ(c.calls.size(), g_kit.calls.size()) << "nothing reaches the kit";
    }
}

// Each row breaks at most one condition, so a silent row names its cause. The pace limit lies
// between 100 ms, which still plays, and 66 ms, which does not. fastFor is how many seconds ahead
// the fast simulation's target lies, with 0 for none.
TEST_F(SoundTest, SoundPlaysOnlyWhenOnAtANormalPaceAndNotDuringFastSimulationOrMeasuring) {
    const struct {
        const char* what;
        int on, interval, fastFor, measuring;
        bool plays;
    } cases[] = {
        {"1x", 1, 1000, 0, 0, true},     {"10x", 1, 100, 0, 0, true},
        {"15x", 1, 66, 0, 0, false},     {"sound off", 0, 1000, 0, 0, false},
        {"fast", 1, 1000, 600, 0, false}, {"measuring", 1, 1000, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the playing flags of the case before. The installed kit functions stay in place,
        // since they are separate from this recorded state.
        g_kit = soundsim::FakeKit{};
        SoundManager m(&shell_);
        m.SetSound(c.on);
        m.SetTimerInterval(c.interval);
        m.StartDirectSound();
        m.LoadTrainSounds(train1_);
        // Set after the waves are loaded, so that a silent case is due to the refusal to play and
        // not to an empty slot.
        g_fastSimTarget = c.fastFor ? g_simTime + c.fastFor : 0;
        g_autoMeasuring = c.measuring;
        EXPECT_EQ(c.plays, m.CanPlay());
        m.PlayDoorOpenSound(train1_);
        m.PlayAtcSound(train1_);
        m.PlayDepartureMelody(train1_);
        EXPECT_EQ(c.plays, Slot(kDoorOpenSlot).playing);
        EXPECT_EQ(c.plays, Slot(kAtcSlot).playing);
        EXPECT_EQ(c.plays, g_kit.streamPlaying);
        // These two are globals and outlive m, so they go back to zero before the next case builds
        // its manager.
        g_fastSimTarget = 0;
        g_autoMeasuring = 0;
    }
}

// The fixture follows train 1 after Ready. Requests for train 2 are dropped without reaching the
// kit, and that includes StopTrainSound: stopping another train must not cut off what the followed
// one is playing.
TEST_F(SoundTest, OnlyTheFollowedTrainSoundsAndCabSoundsPlayOnce) {
    Ready(true);
    sound_.PlayDoorOpenSound(train2_);
    sound_.PlayDoorCloseSound(train2_);
    sound_.PlayAtcSound(train2_);
    sound_.PlayDepartureMelody(train2_);
    sound_.StopTrainSound(train2_);
    EXPECT_TRUE(g_kit.calls.empty());

    sound_.PlayDoorOpenSound(train1_);
    sound_.PlayDoorCloseSound(train1_);
    sound_.PlayAtcSound(train1_);
    // Slots 13, 14 and 15 are door open, door close and cab signal. The second number is the loop
    // flag, 0 for playing once.
    EXPECT_THAT(g_kit.calls, ElementsAre("Play 13 0", "Play 14 0", "Play 15 0"));
    for (int s : {kDoorOpenSlot, kDoorCloseSlot, kAtcSlot}) EXPECT_FALSE(Slot(s).loop) << s;

    // The state changes of the train step call them: the doors of train 1 open, those of 2 not.
    g_kit.calls.clear();
    // Writing the field directly makes no sound; it only prepares a state from which SetTrainState
    // makes a real change. SetTrainState reaches sound_ through g_soundManager, which the fixture
    // points at it.
    g_trains[train1_].state = g_trains[train2_].state = kStateReady;
    SetTrainState(train2_, kStateBoarding);
    SetTrainState(train1_, kStateBoarding);
    EXPECT_THAT(g_kit.calls, ElementsAre("Play 13 0"));
}

TEST_F(SoundTest, ThePlainPlayerPlaysTheSeriesFilesFromTheirFolders) {
    Ready(false);
    // What the recording player keeps for a stop: the null path as "" and no flags.
    const std::pair<std::string, unsigned> stop{"", 0};
    sound_.PlayDoorOpenSound(train1_);
    sound_.PlayDoorCloseSound(train1_);
    sound_.PlayAtcSound(train1_);
    // Five entries for three sounds: both door sounds stop what is playing first, while the cab
    // signal goes straight to its file.
    EXPECT_THAT(g_kit.plain, ElementsAre(stop, std::make_pair(Folder(kFolderSoundOpen) + "open1.wav", kPlainAsync),
                                         stop, std::make_pair(Folder(kFolderSoundClose) + "close1.wav", kPlainAsync),
                                         std::make_pair(Folder(kFolderSoundAtc) + "atc1.wav", kPlainAsync)));
    // A series without a door file only stops the sound; without a chime the cab signal leaves
    // what plays (a departure melody) alone.
    g_series[1].doorCloseSound[0] = '\0';
    g_series[1].atcSound[0] = '\0';
    g_kit.plain.clear();
    sound_.PlayDoorCloseSound(train1_);
    sound_.PlayAtcSound(train1_);
    sound_.StopTrainSound(train1_);
    // One stop is from the door close sound with no file, the other from StopTrainSound. The cab
    // signal without a file adds nothing.
    EXPECT_THAT(g_kit.plain, ElementsAre(stop, stop));
    EXPECT_TRUE(g_kit.calls.empty());
}

TEST_F(SoundTest, LoadTrainSoundsReloadsTheCabSoundsOfTheTrainsSeries) {
    sound_.StartDirectSound();
    g_series[1].atcSound[0] = '\0';  // an empty name keeps the slot as it is
    g_kit.calls.clear();
    // Train 2 belongs to the same series as train 1, so the files of g_series[1] are expected
    // although another train is now followed.
    sound_.LoadTrainSounds(train2_);
    EXPECT_EQ(train2_, sound_.FollowedTrain());
    // The stream is closed first, then each named slot has its old wave deleted before the new one
    // is loaded. Slot 15 is in neither list because its name was emptied above.
    EXPECT_THAT(g_kit.calls, ElementsAre("CloseStream", "DeleteWave 13", "LoadWave 13 " + Folder(kFolderSoundOpen) + "open1.wav",
                                         "DeleteWave 14", "LoadWave 14 " + Folder(kFolderSoundClose) + "close1.wav"));
    // None, or one past the trains: only followed.
    for (int t : {0, 3}) {
        g_kit.calls.clear();
        sound_.LoadTrainSounds(t);
        EXPECT_EQ(t, sound_.FollowedTrain());
        EXPECT_TRUE(g_kit.calls.empty()) << t;
    }
    // Without the kit it stops the plain sound.
    sound_.StopDirectSound();
    g_kit.plain.clear();
    sound_.LoadTrainSounds(train1_);
    EXPECT_THAT(g_kit.plain, ElementsAre(std::make_pair(std::string(), 0u)));
}

TEST_F(SoundTest, TheDepartureMelodyIsTheStationsFileOnTheStream) {
    Ready(true);
    g_trains[train1_].state = kStateReady;
    // Entering the bell state from ready starts the melody by itself; the test makes no direct
    // call to PlayDepartureMelody here.
    SetTrainState(train1_, kStateBell);
    // The melody file is found from the rail under the train's head: platform rail 1 belongs to
    // station 1, hence melody1.wav. The running stream stops before the new file is opened with a
    // 200 ms buffer, and the final 0 means no loop.
    EXPECT_THAT(g_kit.calls, ElementsAre("StopStream", "OpenStream " + Folder(kFolderSoundStation) + "melody1.wav 200",
                                         "PlayStream 0"));
    EXPECT_TRUE(g_kit.streamPlaying);
    EXPECT_FALSE(g_kit.streamLoop);
    g_kit.calls.clear();
    sound_.StopTrainSound(train1_);
    EXPECT_THAT(g_kit.calls, ElementsAre("StopStream"));
    EXPECT_FALSE(g_kit.streamPlaying);

    // A station without a melody only stops; a train on a rail of no station likewise.
    g_stations[1].melodyFile[0] = '\0';
    g_kit.calls.clear();
    sound_.PlayDepartureMelody(train1_);
    g_trains[train1_].headRail = simtest::PlatformRail(1) + 1;
    sound_.PlayDepartureMelody(train1_);
    // One stop from each of the two calls. The old melody ends even when no new one can be opened.
    EXPECT_THAT(g_kit.calls, ElementsAre("StopStream", "StopStream"));

    // The plain player plays the file itself.
    g_trains[train1_].headRail = simtest::PlatformRail(2);
    sound_.StopDirectSound();
    g_kit.plain.clear();
    sound_.PlayDepartureMelody(train1_);
    EXPECT_THAT(g_kit.plain, ElementsAre(std::make_pair(std::string(), 0u),
                                         std::make_pair(Folder(kFolderSoundStation) + "melody2.wav", kPlainAsync)));
}

// The series and station names come from data files: a name that would lead out of its sound
// folder names no sound, as an empty one: the kit slot keeps its wave, the plain player and the
// stream only stop.
TEST_F(SoundTest, SoundNamesLeadingOutOfTheirFolderPlayNothing) {
    const std::pair<std::string, unsigned> stop{"", 0};
    // The ways out that are tried: a parent folder, a path that goes down one level and up two, a
    // drive, a root, and a parent written with a forward slash. The second shows that a check of
    // the first characters alone would not be enough.
    for (const char* name : {"..\\secret.wav", "sub\\..\\..\\secret.wav", "C:\\secret.wav", "\\secret.wav",
                             "../secret.wav"}) {
        SCOPED_TRACE(name);
        Series& s = g_series[1];
        // The loop variable is a plain pointer and has lost the array's size, so the limit is
        // passed as a number. It must not exceed the size of the three sound fields in Series.
        for (char* field : {s.doorOpenSound, s.doorCloseSound, s.atcSound}) plat::CopyText(field, 256, name);
        plat::CopyText(g_stations[1].melodyFile, sizeof g_stations[1].melodyFile, name);

        sound_.SetSound(1);
        sound_.StartDirectSound();
        g_kit.calls.clear();
        sound_.LoadTrainSounds(train1_);
        sound_.PlayDepartureMelody(train1_);
        // CloseStream comes from LoadTrainSounds and StopStream from the melody. With no
        // DeleteWave in the list, the slots keep the waves they had.
        EXPECT_THAT(g_kit.calls, ElementsAre("CloseStream", "StopStream"));

        sound_.StopDirectSound();
        g_kit.plain.clear();
        sound_.PlayDoorOpenSound(train1_);
        sound_.PlayDoorCloseSound(train1_);
        sound_.PlayAtcSound(train1_);
        sound_.PlayDepartureMelody(train1_);
        // Three stops for four calls: door open, door close and melody each stop, and the cab
        // signal without a usable name does nothing.
        EXPECT_THAT(g_kit.plain, ElementsAre(stop, stop, stop));
    }
}

TEST_F(SoundTest, WarningWavesPlayWheneverSoundIsOn) {
    sound_.StartDirectSound();
    g_kit.calls.clear();
    sound_.PlayWaveFile("\\w\\warn.wav");
    EXPECT_TRUE(g_kit.calls.empty()) << "sound is off";
    sound_.SetSound(1);
    sound_.SetTimerInterval(1);  // no other condition: not the pace,
    g_fastSimTarget = g_simTime + 60;  // nor a fast simulation
    // Cleared again so that the list holds the warning's own calls and nothing that switching the
    // sound or changing the pace may have asked of the kit.
    g_kit.calls.clear();
    sound_.PlayWaveFile("\\w\\warn.wav");
    // On the kit a warning uses the one stream that the departure melody uses too. Closing it
    // first means the warning replaces whatever was open there.
    EXPECT_THAT(g_kit.calls, ElementsAre("CloseStream", "OpenStream \\w\\warn.wav 200", "PlayStream 0"));
    g_kit.calls.clear();
    sound_.StopWaveFile();
    EXPECT_THAT(g_kit.calls, ElementsAre("CloseStream"));
    sound_.StopDirectSound();
    g_kit.plain.clear();
    sound_.PlayWaveFile("\\w\\warn.wav");
    sound_.StopWaveFile();
    // The plain player gets the warning without a stop before it, unlike a door sound;
    // StopWaveFile is then the null path with flags 0.
    EXPECT_THAT(g_kit.plain, ElementsAre(std::make_pair(std::string("\\w\\warn.wav"), kPlainAsync),
                                         std::make_pair(std::string(), 0u)));
    g_fastSimTarget = 0;
}

TEST_F(SoundTest, SwitchingSoundAndThePaceReportInTheMessageList) {
    // The text says that no sound plays at this speed.
    const std::string tooFast = "この速度の場合、サウンドは鳴りません。";
    sound_.SetSound(1);
    // Each report is two lines, one of them blank. Switching the sound puts the blank line first,
    // while a change of pace puts it last, as the check for 66 ms below shows.
    EXPECT_THAT(Messages(), ElementsAre("", "サウンドありに設定されました。"));
    messages_.Clear();
    sound_.SetTimerInterval(100);
    EXPECT_TRUE(Messages().empty());
    sound_.SetDetailedSound(1);  // no train-sound set: the flag only
    EXPECT_TRUE(sound_.IsDetailedSound());
    EXPECT_TRUE(Messages().empty());
    sound_.SetTimerInterval(66);
    EXPECT_THAT(Messages(), ElementsAre(tooFast, ""));
    EXPECT_FALSE(sound_.IsDetailedSound()) << "too fast switches the detailed sound off";
    EXPECT_EQ(66, sound_.TimerInterval());
    messages_.Clear();
    sound_.SetSound(0);
    EXPECT_THAT(Messages(), ElementsAre("", "サウンドなしに設定されました。"));
    messages_.Clear();
    sound_.SetDetailedSound(1);
    // At 10 ms the pace is too fast, yet with the sound off neither the message nor the switching
    // off of the detailed sound happens. That is why the flag is still set below.
    sound_.SetTimerInterval(10);  // sound off: stored without a word
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(sound_.IsDetailedSound());
    sound_.SetSound(1);
    // Switching on at a pace too fast for sound gives the warning in place of the usual
    // confirmation. The switch itself still takes effect, as the next check shows.
    EXPECT_THAT(Messages(), ElementsAre("", tooFast));
    EXPECT_EQ(1, sound_.IsSoundOn());
}

// Same setter as in the test before, but with a set loaded it reports. At 66 ms the flag is still
// stored, and the message says that the detailed sound will not be heard at this speed.
TEST_F(SoundTest, DetailedSoundReportsOnlyWithATrainSoundSet) {
    sound_.StartDirectSound();
    LoadSet(8, {});
    const struct {
        int interval, on;
        const char* message;
    } cases[] = {{1000, 1, "詳細サウンドありに設定されました。"},
                 {66, 1, "この速度の場合、詳細サウンドは鳴りません。"},
                 {1000, 0, "詳細サウンドなしに設定されました。"}};
    for (const auto& c : cases) {
        messages_.Clear();
        // The pace is set before the switch, because the message chosen depends on the interval in
        // force when SetDetailedSound is called.
        sound_.SetTimerInterval(c.interval);  // sound is off: no message of its own
        sound_.SetDetailedSound(c.on);
        EXPECT_THAT(Messages(), ElementsAre("", c.message)) << c.interval << " " << c.on;
        EXPECT_EQ(c.on != 0, sound_.IsDetailedSound());
    }
}

TEST_F(SoundTest, ChangingPaceOrSwitchingOffSilencesTheTrainSounds) {
    Ready(true);
    // A row is slot, pitch in percent and volume. Slots in the file count from 0 and the kit's
    // motor slots from 1, so this row sounds in slot 1.
    Rows p1 = {{5, "0,100,32"}};
    LoadSet(8, {p1});
    // The sub-tick counter is 0 here, so last second's speed is the one heard; setting
    // prevSpeedFine alone is enough. 1024 is 1 km/h, which falls on row 5.
    g_trains[train1_].prevSpeedFine = 1024;
    g_trains[train1_].state = kStateAccelerating;
    sound_.PlayDepartureMelody(train1_);
    sound_.UpdateRunningSound();
    ASSERT_TRUE(Slot(kRunSlot).playing);
    ASSERT_TRUE(Slot(1).playing);
    ASSERT_TRUE(g_kit.streamPlaying);
    // A change of pace stops the looping slots and closes the stream. Nothing would update the
    // loops at the new pace, since 50 ms is too fast for sound.
    sound_.SetTimerInterval(50);
    EXPECT_FALSE(Slot(kRunSlot).playing);
    EXPECT_FALSE(Slot(1).playing);
    EXPECT_TRUE(g_kit.stream.empty()) << "the stream is closed";

    // Back at the normal pace the sounds can start again without a new load: silencing them left
    // the set and the waves in place.
    sound_.SetTimerInterval(1000);
    sound_.UpdateRunningSound();
    sound_.PlayDepartureMelody(train1_);
    ASSERT_TRUE(Slot(1).playing);
    sound_.SetSound(0);
    EXPECT_FALSE(Slot(kRunSlot).playing);
    EXPECT_FALSE(Slot(1).playing);
    EXPECT_FALSE(g_kit.streamPlaying);
}

// ---- running and motor sounds ----

class RunningSound : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Ready(true);
    }
    // The followed train at the speed (km/h x 1024) this second and the last.
    void Drive(int fine, int state = kStateAccelerating, int prevFine = -1) {
        // With prevFine left out both speeds are equal, so the result does not depend on the
        // sub-tick counter. A test of the step between two seconds passes both.
        Train& t = g_trains[train1_];
        t.speedFine = fine;
        t.prevSpeedFine = prevFine < 0 ? fine : prevFine;
        t.state = state;
    }
    // The recording kit gives every loaded wave 11025 Hz plus its slot number, so the running
    // sound in slot 10 starts at 11035. A base taken from the wrong slot would show in the result.
    int RunBase() const { return g_kit.waveRate + kRunSlot; }
    int MotorBase(int s) const { return g_kit.waveRate + s; }
};

TEST_F(RunningSound, TheRunningSoundPlaysAtItsOwnFrequencyAt90) {
    LoadSet(8, {});
    EXPECT_EQ(RunBase(), sound_.RunBaseFrequency());
    // The frequency is fine / 90 * base / 1024 in whole numbers, kept within 100 to 100000. For 1
    // km/h: 1024 / 90 is 11, and 11 * 11035 / 1024 is 118 Hz. For a fine speed of 60 the first
    // division gives 0, which is raised to 100.
    const struct {
        int fine;
        int hz;
    } cases[] = {
        {90 * 1024, RunBase()},
        {45 * 1024, RunBase() / 2},
        {1024, (1024 / 90) * RunBase() / 1024},
        {60, 100},  // clamped to the kit's lowest
        {200 * 1024, (200 * 1024 / 90) * RunBase() / 1024},
        {INT_MAX / 2, 100000},  // and to its highest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fine);
        Drive(c.fine, kStateRunning);
        g_kit.calls.clear();
        sound_.UpdateRunningSound();
        ASSERT_GE(g_kit.calls.size(), 3u);
        // The list goes on with the motor slots, so just the first three calls are compared. The
        // running sound loops, as the 1 after its slot says.
        EXPECT_THAT(std::vector<std::string>(g_kit.calls.begin(), g_kit.calls.begin() + 3),
                    ElementsAre("SetVolume 10 0", "Play 10 1", "SetFrequency 10 " + std::to_string(c.hz)));
        EXPECT_TRUE(Slot(kRunSlot).playing);
        EXPECT_TRUE(Slot(kRunSlot).loop);
    }
}

TEST_F(RunningSound, TheSubTicksMoveFromLastSecondsSpeedToThisOnes) {
    LoadSet(8, {});
    Drive(90 * 1024, kStateRunning, 0);
    const struct {
        int k;
        int fine;  // the speed heard
    } cases[] = {{8, 45 * 1024}, {15, 90 * 1024 * 15 / 16}, {1, 90 * 1024 / 16}};
    for (const auto& c : cases) {
        g_subTickCounter = c.k;
        sound_.UpdateRunningSound();
        EXPECT_EQ((c.fine / 90) * RunBase() / 1024, Slot(kRunSlot).frequency) << c.k;
    }
    // At k = 0 the train counts as standing although its speed this second is 90 km/h, so the loop
    // started above has to stop.
    g_subTickCounter = 0;  // all of last second's speed: standing
    g_kit.calls.clear();
    sound_.UpdateRunningSound();
    EXPECT_FALSE(Slot(kRunSlot).playing);
}

TEST_F(RunningSound, AStandingTrainStopsEveryMotorAndTheRunningSound) {
    // Row 0 does name a sound. A standing train must therefore be caught before the table is
    // looked up, or slot 1 would play at speed 0.
    LoadSet(8, {Rows{{0, "0,100,32"}}});
    Drive(0);
    sound_.UpdateRunningSound();
    // Stops go to all eight motor slots and the running slot whether or not they play. Slot 9
    // holds neither kind of sound and is left out.
    EXPECT_THAT(g_kit.calls, ElementsAre("Stop 1", "Stop 2", "Stop 3", "Stop 4", "Stop 5", "Stop 6", "Stop 7",
                                         "Stop 8", "Stop 10"));
}

TEST_F(RunningSound, MotorRowsFollowTheStateAndTheFirstTableWins) {
    // At 1 km/h: row 5. Power running names slots 1 and 2 (3 in both tables), braking 4 and 5.
    LoadSet(8, {Rows{{5, "0,100,32"}}, Rows{{5, "1,50,16"}}, Rows{{5, "3,120,24"}}, Rows{{5, "4,80,8"}}});
    const int silent = EZS_VOLUME_MIN;
    struct Want {
        int slot, volume, hz;
    };
    // Volume is the file's value times 312 less 10000: 32 gives -16 and 16 gives -5008. Pitch is a
    // percentage of the slot's own base: 50 percent of 11027 in slot 2 gives 5513 Hz.
    const struct {
        int state;
        std::vector<Want> sounding;
    } cases[] = {
        {kStateAccelerating, {{1, 32 * 312 - 10000, 100 * MotorBase(1) / 100}, {2, 16 * 312 - 10000, 50 * MotorBase(2) / 100}}},
        {kStateBraking, {{4, 24 * 312 - 10000, 120 * MotorBase(4) / 100}, {5, 8 * 312 - 10000, 80 * MotorBase(5) / 100}}},
        {kStateSafetyBrake, {{4, 24 * 312 - 10000, 120 * MotorBase(4) / 100}, {5, 8 * 312 - 10000, 80 * MotorBase(5) / 100}}},
        {kStateRunning, {}},
        {kStateSignalWait, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Every slot starts silent in the record, at volume 0 and with its own base frequency. A
        // slot that must be quiet then shows the lowest volume only if the update really set it.
        for (int s = 1; s <= kMotorSlotCount; ++s) g_kit.slots[s] = soundsim::KitSlot{"w", false, false, 0, MotorBase(s)};
        Drive(1024, c.state);
        sound_.UpdateRunningSound();
        for (int s = 1; s <= kMotorSlotCount; ++s) {
            const Want* w = nullptr;
            for (const Want& x : c.sounding)
                if (x.slot == s) w = &x;
            EXPECT_EQ(w != nullptr, Slot(s).playing) << s;
            EXPECT_EQ(w ? w->volume : silent, Slot(s).volume) << s;
            if (w) {
                EXPECT_TRUE(Slot(s).loop);
                EXPECT_EQ(w->hz, Slot(s).frequency) << s;
            }
        }
    }

    // The same slot in both tables: the first one's row.
    LoadSet(8, {Rows{{5, "2,120,20"}}, Rows{{5, "2,80,10"}}});
    Drive(1024, kStateAccelerating);
    sound_.UpdateRunningSound();
    // The first table gives 120 percent of 11028, cut to 13233 Hz, and the volume 20 * 312 - 10000
    // = -3760. A result of 80 percent would mean that the second table had overwritten it.
    EXPECT_EQ(120 * MotorBase(3) / 100, Slot(3).frequency);
    EXPECT_EQ(20 * 312 - 10000, Slot(3).volume);
}

TEST_F(RunningSound, AboveTheLastRowTheLastRowPlaysAndFileValuesCannotOverflow) {
    // Row 798 names a different slot on purpose: if the limit were one row short, slot 6 would
    // sound in place of slot 4.
    Rows p1 = {{799, "3,110,30"}, {798, "5,100,32"}};
    Rows b1 = {{799, "6,2147483647,2147483647"}};
    LoadSet(kMotorRows, {p1, {}, b1});
    Drive(200 * 1024);
    sound_.UpdateRunningSound();
    EXPECT_TRUE(Slot(4).playing);
    EXPECT_EQ(110 * MotorBase(4) / 100, Slot(4).frequency);
    EXPECT_EQ(30 * 312 - 10000, Slot(4).volume);
    EXPECT_FALSE(Slot(6).playing);
    // Values far outside the kit's range reach it as the largest int, which it clamps.
    Drive(200 * 1024, kStateBraking);
    sound_.UpdateRunningSound();
    EXPECT_EQ(INT_MAX, Slot(7).volume);
    EXPECT_EQ(INT_MAX, Slot(7).frequency);
}

TEST_F(RunningSound, AFollowedTrainPastTheTrainCountStandsStill) {
    LoadSet(8, {Rows{{5, "0,100,32"}}});
    sound_.LoadTrainSounds(train2_);
    // The train's record keeps a speed and an accelerating state, so the silence expected below
    // can come only from the check against the train count.
    g_trains[train2_].speedFine = g_trains[train2_].prevSpeedFine = 60 * 1024;
    g_trains[train2_].state = kStateAccelerating;
    // A coupling took a train off the line: the followed index is now past the count.
    g_trainCount = 1;
    g_kit.calls.clear();
    sound_.UpdateRunningSound();
    EXPECT_FALSE(Slot(kRunSlot).playing);
    // The playing flag alone would miss a sound that was started and then stopped, so the list is
    // searched for any start of the running sound.
    EXPECT_EQ(0, std::count(g_kit.calls.begin(), g_kit.calls.end(), "Play 10 1"));
    // Far past the table too.
    sound_.LoadTrainSounds(100000);
    // The index has to be rejected before the train table is read, as it would lie far outside the
    // array.
    sound_.UpdateRunningSound();
    EXPECT_FALSE(Slot(kRunSlot).playing);
    g_trainCount = 2;
}

TEST_F(RunningSound, NothingIsAskedWithoutSetKitOrLeaveToPlay) {
    Drive(60 * 1024);
    sound_.UpdateRunningSound();
    EXPECT_TRUE(g_kit.calls.empty()) << "no train-sound set";
    LoadSet(8, {});
    g_fastSimTarget = g_simTime + 60;
    sound_.UpdateRunningSound();
    g_fastSimTarget = 0;
    g_autoMeasuring = 1;
    sound_.UpdateRunningSound();
    g_autoMeasuring = 0;
    // Not even a stop is sent while playing is not allowed; sounds already running have to be
    // silenced by StopAll or by a change of pace or sound setting.
    EXPECT_TRUE(g_kit.calls.empty());
    sound_.UpdateRunningSound();
    // The same speed and set now do reach the kit, which shows that the silence above came from
    // the two conditions and not from the test's setup.
    EXPECT_FALSE(g_kit.calls.empty());
}

// A train file that cannot be read leaves no set: the running and motor sounds of the set
// before stop with it, instead of looping on where nothing updates or stops them any more.
TEST_F(RunningSound, ATrainFileThatCannotBeReadStopsTheSoundsOfTheSetBefore) {
    LoadSet(8, {Rows{{5, "0,100,32"}}});
    Drive(1024);  // 1 km/h: row 5
    sound_.UpdateRunningSound();
    ASSERT_TRUE(Slot(kRunSlot).playing);
    ASSERT_TRUE(Slot(1).playing);
    // Replaces the dialog answer that LoadSet installed, which would choose the readable file
    // again.
    shell_.fileDialog = [this](const FileDialogRequest&, std::string* chosen) {
        *chosen = temp_.In("Missing.dat");
        return true;
    };
    plat::ScriptedMessageBoxes boxes;
    sound_.LoadBveSoundSet();
    ASSERT_FALSE(sound_.IsBveSoundSetLoaded());
    EXPECT_EQ(1u, boxes.shown().size());
    for (int s : {1, kRunSlot}) EXPECT_FALSE(Slot(s).playing) << s;
}

TEST_F(RunningSound, StopAllStopsTheRunningSoundEvenWhenNothingMayPlay) {
    LoadSet(8, {Rows{{5, "0,100,32"}}});
    Drive(1024);
    sound_.UpdateRunningSound();
    sound_.PlayDepartureMelody(train1_);
    // From here on nothing may play. StopAll still has to end the looping slots, as
    // UpdateRunningSound returns early and would leave them sounding.
    g_fastSimTarget = g_simTime + 60;
    sound_.StopAll();
    EXPECT_FALSE(Slot(kRunSlot).playing);
    EXPECT_FALSE(Slot(1).playing);
    EXPECT_TRUE(g_kit.streamPlaying) << "the stream stops only when sound may play";
    g_fastSimTarget = 0;
    sound_.StopAll();
    EXPECT_FALSE(g_kit.streamPlaying);
}

// ---- loading a train-sound set ----

TEST_F(SoundTest, LoadingASetLoadsTheWavesBesideTheFileAndItsTables) {
    sound_.StartDirectSound();
    g_kit.calls.clear();
    Rows p2 = {{2, "7,90,12"}};
    ChooseTrainFile(soundsim::TrainFile(4, {{}, p2}));
    sound_.LoadBveSoundSet();
    EXPECT_TRUE(request_.open);
    EXPECT_EQ("dat", request_.defaultExtension);
    EXPECT_EQ("C:\\Program Files\\BVE\\Train\\E217\\Train.dat", request_.fileName);
    EXPECT_EQ("BVE車両データ(*.dat)|*.dat||", request_.filter);
    EXPECT_EQ(&shellHandle_, request_.owner);

    std::vector<std::string> want = {"DeleteWaveAll"};
    const std::string folder = temp_.Path();
    // Motor0 to Motor7 go to slots 1 to 8 and Run0 to Run2 to slots 10 to 12. The paths are built
    // from the folder of the chosen train file, not from the configured sound folders.
    for (int k = 0; k < 8; ++k) want.push_back("LoadWave " + std::to_string(k + 1) + " " + folder + "Motor" + std::to_string(k) + ".wav");
    for (int k = 0; k < 3; ++k) want.push_back("LoadWave " + std::to_string(k + 10) + " " + folder + "Run" + std::to_string(k) + ".wav");
    EXPECT_THAT(g_kit.calls, ElementsAreArray(want));
    for (int s = 1; s <= kMotorSlotCount; ++s) EXPECT_EQ(g_kit.waveRate + s, sound_.MotorBaseFrequency(s));
    EXPECT_EQ(g_kit.waveRate + kRunSlot, sound_.RunBaseFrequency());
    EXPECT_TRUE(sound_.IsBveSoundSetLoaded());
    // The file has four rows per table, yet each table is as long as the largest one, so the row
    // for any speed can be read without a check of the file's length.
    for (const auto& t : g_motorTables) EXPECT_EQ(static_cast<size_t>(kMotorRows), t.size());
    // The row in the file reads 7,90,12: the slot is stored one higher, as a kit slot, while pitch
    // and volume are stored unchanged.
    EXPECT_EQ(8, g_motorTables[kMotorP2][2].slot);
    EXPECT_EQ(90, g_motorTables[kMotorP2][2].pitch);
    EXPECT_EQ(12, g_motorTables[kMotorP2][2].volume);

    // Stopping the kit frees the tables: the set must be loaded again.
    sound_.StopDirectSound();
    // The next test to use the tables relies on this too: they are globals, and an empty table is
    // how an unloaded set looks.
    EXPECT_FALSE(sound_.IsBveSoundSetLoaded());
    for (const auto& t : g_motorTables) EXPECT_TRUE(t.empty());
}

TEST_F(SoundTest, LoadingASetWhileRidingATrainKeepsItsDoorAndChimeSounds) {
    Ready(true);
    ChooseTrainFile(soundsim::TrainFile(4));
    sound_.LoadBveSoundSet();
    ASSERT_TRUE(sound_.IsBveSoundSetLoaded());
    // Loading a set begins with DeleteWaveAll, which empties slots 13 to 15 as well. The cab
    // sounds of the followed train must be loaded again afterwards, or the doors would fall
    // silent.
    EXPECT_EQ(Folder(kFolderSoundOpen) + "open1.wav", Slot(kDoorOpenSlot).wave);
    EXPECT_EQ(Folder(kFolderSoundClose) + "close1.wav", Slot(kDoorCloseSlot).wave);
    EXPECT_EQ(Folder(kFolderSoundAtc) + "atc1.wav", Slot(kAtcSlot).wave);
    EXPECT_EQ(temp_.Path() + "Motor0.wav", Slot(1).wave);
    g_kit.calls.clear();
    sound_.PlayDoorOpenSound(train1_);
    sound_.PlayAtcSound(train1_);
    EXPECT_THAT(g_kit.calls, ElementsAre("Play 13 0", "Play 15 0"));
    EXPECT_TRUE(Slot(kDoorOpenSlot).playing);
}

TEST_F(SoundTest, CancellingTheDialogChangesNothing) {
    sound_.StartDirectSound();
    g_kit.calls.clear();
    shell_.fileDialog = [](const FileDialogRequest&, std::string*) { return false; };
    sound_.LoadBveSoundSet();
    // The dialog is asked before anything is deleted, so a cancelled choice leaves the waves in
    // the kit as they were.
    EXPECT_TRUE(g_kit.calls.empty());
    EXPECT_FALSE(sound_.IsBveSoundSetLoaded());
}

TEST_F(SoundTest, ASetWithoutATableIsNotLoadedEvenAfterOneThatHadIt) {
    sound_.StartDirectSound();
    LoadSet(4, {});
    // The next file lacks MOTOR_B2: the table the first one left in the temp folder is not read.
    std::string text = soundsim::TrainFile(4);
    // Cuts the text from the section's heading to its end, so the heading itself is gone and not
    // just its rows.
    text = text.substr(0, text.find("#MOTOR_B2"));
    ChooseTrainFile(text, "Other.dat");
    plat::ScriptedMessageBoxes boxes;
    sound_.LoadBveSoundSet();
    EXPECT_FALSE(sound_.IsBveSoundSetLoaded());
    ASSERT_EQ(1u, boxes.shown().size());
    // The path is in the temp folder because each table is read from a file of its own there. The
    // first set left one with this name, so it must be gone before the second load for the opening
    // to fail.
    EXPECT_EQ("ファイル'" + testpaths::Shown(Folder(kFolderSystemTemp)) + "MOTOR_B2'は開けませんでした。\n", boxes.shown()[0].text);
    EXPECT_EQ("ファイル読み込みエラー", boxes.shown()[0].caption);
    EXPECT_EQ(&shellHandle_, boxes.shown()[0].owner);
}

TEST_F(SoundTest, ASetLoadsWithoutTheKitWithoutCallingIt) {
    // The typed command starts the kit first, which may have failed: nothing may call into it.
    g_kit.present = false;
    sound_.StartDirectSound();
    ASSERT_FALSE(sound_.IsDirectSound());
    g_kit.calls.clear();
    Rows b1 = {{1, "2,70,20"}};
    ChooseTrainFile(soundsim::TrainFile(4, {{}, {}, b1}));
    sound_.LoadBveSoundSet();
    EXPECT_TRUE(g_kit.calls.empty());
    EXPECT_TRUE(sound_.IsBveSoundSetLoaded());
    // The tables come from the train file alone, so they are filled without a kit; slot 2 in the
    // file becomes 3 as usual.
    EXPECT_EQ(3, g_motorTables[kMotorB1][1].slot);
    sound_.UpdateRunningSound();  // and the running sound stays silent
    EXPECT_TRUE(g_kit.calls.empty());
}

}  // namespace
