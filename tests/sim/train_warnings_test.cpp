/*
 * Checks how a train's state becomes a warning: which event and message it gives, how long it must
 * last, and where the output goes (log, message list, beep, wave file or popup). Most tests set
 * the state by hand and call the check once per simulated second; some raise a warning directly,
 * and one runs the real timer tick. The settings per event, the clock and its running flag are
 * globals shared with the code under test. A popup stops the clock, so the tests also look at
 * g_simRunning and at what is redrawn.
 */
#include "sim/train_warnings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/app_fakes.h"
#include "model/route_lever.h"
#include "sim/disruption_fixture.h"
#include "sim/sound_fixture.h"
#include "sim/train_state.h"
#include "sim/train_texts.h"

namespace simtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 6:00:00 in seconds; the times in the expected log lines count from here.
constexpr int kNow = 6 * 3600;
const char kSignalWait[] = "線路1停車中の101（普通 終点）が信号待ちです。";

class WarningsTest : public DisruptionTest {
protected:
    void SetUp() override {
        DisruptionTest::SetUp();
        // Departure is ten minutes away, so the train still stands at platform 1 during the short
        // runs of checks, as the expected texts say.
        const int d = AddDiagram("101", {{PlatformRail(1), kNow + 600, DEV_DEPARTURE},
                                         {PlatformRail(3), kNow + 1200, DEV_ARRIVAL}});
        AddTrain(d, PlatformRail(1));
        Settle();
        g_simTime = kNow;
    }
    Train& T() { return g_trains[1]; }
    // n checks, one a second, the train's state set before each.
    void Check(int n, int state, int allow = 1) {
        for (int k = 0; k < n; ++k) {
            // The clock moves before the check, so the first check of a test falls on 6:00:01. It
            // is moved here by hand and goes on even when a popup has cleared g_simRunning.
            ++g_simTime;
            T().state = state;
            warnings_.CheckTrainWarnings(allow);
        }
    }
    void Set(int event, int type, int delay) { g_warningSettings[event] = WarningSetting{type, delay, "", ""}; }
};

// The first check starts the count at 6:00:01, so a delay of 3 is reached by the fourth check at
// 6:00:04. The twenty checks after it add neither a message nor a log line, since the condition
// has never ended.
TEST_F(WarningsTest, AConditionIsRaisedOnceWhenItHasLastedTheDelay) {
    Set(WE_REP, kWarnBeep, 3);
    Check(3, kStateSignalWait);
    EXPECT_THAT(Messages(), IsEmpty());
    Check(1, kStateSignalWait);
    EXPECT_THAT(Messages(), ElementsAre(kSignalWait));
    EXPECT_THAT(boxes_.beeps(), ElementsAre(0u));
    Check(20, kStateSignalWait);
    EXPECT_EQ(1u, Messages().size());
    EXPECT_THAT(LogLines(), ElementsAre(std::string(" 6:00:04 ") + kSignalWait));
    EXPECT_EQ("", std::string(T().warningText));  // not a popup warning
}

TEST_F(WarningsTest, LeavingTheConditionCountsAgainFromZero) {
    Set(WE_REP, kWarnBeep, 3);
    Check(2, kStateSignalWait);
    // One check in another state drops the two seconds counted so far. If the count went on, the
    // next three checks would pass the delay of 3 and raise the warning too early.
    Check(1, kStateReady);
    Check(3, kStateSignalWait);
    EXPECT_THAT(Messages(), IsEmpty());
    Check(1, kStateSignalWait);
    EXPECT_THAT(Messages(), ElementsAre(kSignalWait));
}

TEST_F(WarningsTest, WithoutOutputOnlyTheLogIsWritten) {
    // With delay 0 the first check that finds the condition raises it.
    Set(WE_REP, kWarnBeep, 0);
    Check(1, kStateSignalWait, 0);
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_THAT(boxes_.beeps(), IsEmpty());
    EXPECT_EQ(1u, LogLines().size());
    Set(WE_NOTICE, kWarnPopup, 0);
    // This check ends the signal wait and adds no log line, so the second line belongs to the
    // notice wait alone.
    Check(1, kStateReady, 0);
    Check(1, kStateNoticeWait, 0);
    EXPECT_TRUE(popups_.empty());
    EXPECT_EQ(2u, LogLines().size());
}

TEST_F(WarningsTest, APopupWarningShowsWhileItsConditionLasts) {
    Set(WE_REP, kWarnPopup, 2);
    g_simRunning = 1;
    Check(2, kStateSignalWait);
    EXPECT_TRUE(popups_.empty());
    EXPECT_EQ(1, g_simRunning);
    // The third check is two seconds after the first, which is the delay set above.
    Check(1, kStateSignalWait);
    ASSERT_EQ(1u, popups_.size());
    ScriptedPopup& popup = *popups_[0];
    EXPECT_THAT(popup.lines, ElementsAre(kSignalWait));
    EXPECT_EQ(1, popup.trainShows);
    EXPECT_EQ(0, g_simRunning);  // the popup holds the clock
    // The popup keeps the running flag it found, since g_simRunning itself is now 0.
    EXPECT_EQ(1, popup.savedRunning);
    EXPECT_THAT(boxes_.beeps(), ElementsAre(0u));
    // The text goes to the popup's own list instead of the message list.
    EXPECT_THAT(Messages(), IsEmpty());
    Check(5, kStateSignalWait);
    EXPECT_STREQ(kSignalWait, T().warningText);
    EXPECT_EQ(1, popup.trainShows);  // shown once, when it became due
    // Leaving the condition clears the train's text but opens no further popup and logs nothing.
    Check(1, kStateReady);
    EXPECT_STREQ("", T().warningText);
    EXPECT_EQ(1u, popups_.size());
    EXPECT_EQ(1u, LogLines().size());
}

// A fast simulation writes a popup warning's log line when it is due but composes no text for
// the popup it never shows; the first check that may show it has the text again.
TEST_F(WarningsTest, AFastSimulationComposesNoPopupTextOnlyTheLogLine) {
    Set(WE_REP, kWarnPopup, 2);
    g_simRunning = 1;
    // The warning falls due at the third check, 6:00:03, and the two checks after it write no
    // second line although nothing was shown.
    Check(5, kStateSignalWait, 0);
    EXPECT_STREQ("", T().warningText);
    EXPECT_TRUE(popups_.empty());
    EXPECT_THAT(LogLines(), ElementsAre(std::string(" 6:00:03 ") + kSignalWait));
    Check(1, kStateSignalWait);
    EXPECT_STREQ(kSignalWait, T().warningText);
    EXPECT_TRUE(popups_.empty());  // due no more: it does not pop up now
    EXPECT_EQ(1, g_simRunning);
}

TEST_F(WarningsTest, EveryConditionHasItsEventAndMessage) {
    struct Case {
        const char* name;
        std::function<void(Train&)> setup;
        int event;
        const char* message;
    };
    // The lever sits on the rail of platform 2, the rail that the lever message has to name.
    AllocRouteLeverTable(1);
    g_routeLeverCount = 1;
    g_rails[PlatformRail(2)].routeLever = 1;
    const Case cases[] = {
        {"signal", [](Train& t) { t.state = kStateSignalWait; }, WE_REP, kSignalWait},
        {"route", [](Train& t) { t.state = kStateRouteWait; }, WE_ROUTE, "線路1停車中の101（普通 終点）が進路待ちです。"},
        {"electric", [](Train& t) { t.state = kStateWrongElectric; }, WE_ROUTE,
         "線路1停車中の101（普通 終点）の電化方式が違います。"},
        {"notice", [](Train& t) { t.state = kStateNoticeWait; }, WE_NOTICE, "線路1停車中の101（普通 終点）が通知待ちです。"},
        {"ATC stop", [](Train& t) { g_mapSetting.SafetyDevice = 0; t.state = kStateRunning; t.cabSpeed = 0; }, WE_ATC,
         "線路1走行中の101（普通 終点）が停止信号です。"},
        {"ATS stop before the stop point",
         [](Train& t) {
             // The signal is nearer than the stop point (100 against 200 fine units), so the train
             // would be held before it reaches its stop: a warning.
             t.state = kStateBraking;
             t.cabSpeed = 0;
             t.signalDistanceFine = 100;
             t.stopDistanceFine = 200;
         },
         WE_ATC, "線路1走行中の101（普通 終点）が停止信号です。"},
        {"ATS stop behind the stop point",
         [](Train& t) {
             // Here the stop point comes first (200 against 300). The train halts there anyway, so
             // the stop signal behind it is no reason to warn.
             t.state = kStateBraking;
             t.cabSpeed = 0;
             t.signalDistanceFine = 300;
             t.stopDistanceFine = 200;
         },
         WE_NONE, ""},
        {"digital ATC", [](Train& t) { g_mapSetting.SafetyDevice = 2; t.state = kStateRunning; t.cabSpeed = 0; }, WE_NONE, ""},
        {"no route ahead",
         [](Train& t) {
             // Stop rail 0 means no stop was found ahead. The cab speed of 45 keeps the stop
             // signal condition out of this case.
             t.state = kStateRunning;
             t.cabSpeed = 45;
             t.stopRail = 0;
             t.stopDistance = 100;
         },
         WE_TARGET, "線路1走行中の101（普通 終点）が進路不定です。"},
        {"a lever to set",
         [](Train& t) {
             // Same situation as the case before, but with interlocking on and a needed lever
             // known; the more specific WE_LEVER then takes the place of WE_TARGET.
             g_mapSetting.UseInterlocking = 1;
             t.state = kStateRunning;
             t.cabSpeed = 45;
             t.stopRail = 0;
             t.stopDistance = 100;
             t.neededLever = 1;
         },
         WE_LEVER, "線路1走行中の101（普通 終点）が進路未構成です。線路4（上り）の発点てこの進路を構成してください。"},
        {"dead section",
         [](Train& t) {
             // The train has come to a stand (speed 0) on a rail whose electrification is set to
             // the dead section, while the cab signal would let it run.
             g_mapSetting.ElectriType = 1;
             g_pRails[g_rails[t.headRail].pRail].electrification = 6;
             t.state = kStateBraking;
             t.cabSpeed = 45;
             t.speed = 0;
         },
         WE_DEAD,
         "線路1走行中の101（普通 終点）がデッドセクション中で停止してしまいました。このままではシミュレーションを続けることは"
         "出来ません。信号設定から電化方式管理を解除してください。"},
        {"boarding", [](Train& t) { t.state = kStateBoarding; }, WE_NONE, ""},
    };
    // Several cases change the map settings, and each must start from the fixture's values: a
    // safety device of 2 left over from the digital ATC case, for example, would carry into the
    // cases after it.
    const MapSetting map = g_mapSetting;
    LeverRailNames levers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_mapSetting = map;
        Settle();
        // A known stop far ahead is the starting point, so the conditions about a missing route
        // arise only where a case sets stopRail to 0.
        T().stopRail = PlatformRail(2);
        T().stopDistance = 5000;
        c.setup(T());
        EXPECT_EQ(c.event, TrainWarningEvent(1));
        char where[256], message[256];
        TrainWhereText(where, sizeof where, 1);
        TrainWarningMessage(message, sizeof message, c.event, 1, where, levers);
        EXPECT_STREQ(c.message, message);
        // The electrification lies in the rail table, which the copy of the map settings does not
        // cover, so it is taken back here.
        g_pRails[g_rails[T().headRail].pRail].electrification = 0;
    }
}

TEST_F(WarningsTest, EachOutputTypeBeepsPlaysOrStaysSilent) {
    struct Case {
        int type;
        std::vector<unsigned> beeps;
        bool message;
    };
    // A plain beep is recorded as 0, the others as their message box icon. Type 12 is none of the
    // known types and has to behave like kWarnOff. The popup type has its own tests.
    const Case cases[] = {
        {kWarnOff, {}, false},
        {kWarnBeep, {0u}, true},
        {kWarnBeepHand, {plat::MB_ICONHAND}, true},
        {kWarnBeepQuestion, {plat::MB_ICONQUESTION}, true},
        {kWarnBeepExclamation, {plat::MB_ICONEXCLAMATION}, true},
        {kWarnBeepAsterisk, {plat::MB_ICONASTERISK}, true},
        {kWarnWave, {}, true},
        {12, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Beeps and messages pile up from case to case; without clearing, a silent type would show
        // the output of the one before.
        boxes_.Clear();
        messages_.Clear();
        warnings_.Raise(WarningSetting{c.type, 0, "warn.wav", ""}, "警告です。");
        EXPECT_EQ(c.beeps, boxes_.beeps());
        EXPECT_EQ(c.message, Messages() == std::vector<std::string>{"警告です。"});
    }
    EXPECT_TRUE(popups_.empty());
}

TEST_F(WarningsTest, AWaveWarningPlaysItsFileThroughTheSoundOutput) {
    // Declared before the manager, so it is destroyed after it and is still there while the
    // manager shuts down.
    soundsim::FakeSoundPlatform platform;
    SoundManager sound;
    sound.SetSound(1);
    messages_.Clear();
    g_soundManager = &sound;
    warnings_.Raise(WarningSetting{kWarnWave, 0, "\\data\\sound\\warning\\bell.wav", ""}, "警告です。");
    // The manager is a local object; the global pointer must not outlive it.
    g_soundManager = nullptr;
    ASSERT_EQ(1u, soundsim::g_kit.plain.size());
    EXPECT_EQ("\\data\\sound\\warning\\bell.wav", soundsim::g_kit.plain[0].first);
    EXPECT_THAT(Messages(), ElementsAre("警告です。"));
    EXPECT_THAT(boxes_.beeps(), IsEmpty());
}

TEST_F(WarningsTest, ThePopupComesBackWhereItWasClosed) {
    const WarningSetting popup{kWarnPopup, 0, "", ""};
    warnings_.Raise(popup, "一つ目");
    ASSERT_EQ(1u, popups_.size());
    EXPECT_EQ(0, popups_[0]->moves);  // the first time where the window layer puts it
    EXPECT_THAT(popups_[0]->lines, ElementsAre("一つ目"));
    warnings_.Raise(popup, "二つ目");  // same second: added to the list
    EXPECT_EQ(1u, popups_.size());
    EXPECT_THAT(popups_[0]->lines, ElementsAre("一つ目", "二つ目"));
    // Stands in for the user moving the window; Close has to pick up this place for the next
    // popup.
    popups_[0]->rect = WindowRect{10, 20, 310, 220};
    warnings_.Close();
    EXPECT_TRUE(popups_[0]->destroyed);
    EXPECT_EQ(nullptr, warnings_.popup());
    warnings_.Close();  // nothing to close
    // A new second and a closed popup: the next warning opens a second window, whose list starts
    // without the earlier two lines.
    ++g_simTime;
    warnings_.Raise(popup, "三つ目");
    ASSERT_EQ(2u, popups_.size());
    EXPECT_EQ(1, popups_[1]->moves);
    EXPECT_EQ(10, popups_[1]->rect.left);
    EXPECT_EQ(220, popups_[1]->rect.bottom);
    EXPECT_THAT(popups_[1]->lines, ElementsAre("三つ目"));
    EXPECT_THAT(popupModes_, ElementsAre(0, 0));

    // The second constructor argument reaches the popup as its mode: 1 here, 0 for the fixture's
    // manager.
    WarningManager test(nullptr, 1);
    test.Raise(popup, "ここに警告内容が表示されます。");
    EXPECT_EQ(1, popupModes_.back());
    test.Close();
}

TEST_F(WarningsTest, WithoutAWindowLayerAPopupWarningOnlyBeeps) {
    g_viewManager = nullptr;
    warnings_.Raise(WarningSetting{kWarnPopup, 0, "", ""}, "警告");
    // With no popup open, both calls must return without touching one.
    warnings_.Show();
    warnings_.SetTopMost(true);
    EXPECT_EQ(nullptr, warnings_.popup());
    EXPECT_THAT(boxes_.beeps(), ElementsAre(0u));
    // The warning is not moved to the message list when no popup can be made.
    EXPECT_THAT(Messages(), IsEmpty());
}

// At a high speed ratio the drawing frequency lets many simulated seconds pass between redraws.
// The popup stops the clock in the second of the warning: the windows then show that second, the
// train standing at its signal, not the railway of the last redraw.
TEST_F(WarningsTest, APopupWarningShowsTheWindowsAtTheSecondItStopsTheClock) {
    // This second train has no diagram (0) and stands 500 m into the rail behind the platform,
    // which keeps the departure signal at stop for train 1.
    AddTrain(0, PlatformRail(1) + 1, 500);  // standing in the block ahead of the departure signal
    Settle();
    apptest::CallLog log;
    apptest::FakeLog logWindow{&log, "log"};
    vm_.SetLogWindow(&logWindow);
    const int interval = g_timerInterval, threshold = g_redrawThreshold;
    g_timerInterval = 1;
    // Set so high that the drawing frequency brings no redraw during the run; the one counted
    // below can then come only from the warning.
    g_redrawThreshold = 999;
    g_redrawElapsed = 0;
    Set(WE_REP, kWarnPopup, 0);
    g_simRunning = 1;
    // Ten seconds before the departure at kNow + 600, so the train soon wants to leave and meets
    // the stop signal.
    g_simTime = kNow + 590;
    int firings = 0;
    // The limit of 100 firings ends the loop if no popup ever comes; the size check below then
    // reports it.
    while (popups_.empty() && firings < 100) {
        SimulationTimerTick(vm_, SimTimerSettings{});
        ++firings;
    }
    ASSERT_EQ(1u, popups_.size());
    EXPECT_EQ(kStateSignalWait, T().state);
    EXPECT_EQ(0, g_simRunning);
    EXPECT_EQ(1, log.Count("log.Redraw"));  // at the warning's second, none by the frequency before
    const int stoppedAt = g_simTime;
    // The timer may go on firing after the popup; with the running flag at 0 a tick must not move
    // the time.
    SimulationTimerTick(vm_, SimTimerSettings{});
    EXPECT_EQ(stoppedAt, g_simTime);
    EXPECT_EQ(1, log.Count("log.Redraw"));  // the stopped clock draws nothing more
    // The log window and its call log are locals, so the view manager has to let go of them before
    // the test ends. The timer globals go back for the tests that follow.
    vm_.SetLogWindow(nullptr);
    g_timerInterval = interval;
    g_redrawThreshold = threshold;
}

TEST_F(WarningsTest, WarningSettingsComeFromTheSettingsFile) {
    // One section gives type and delay, the other type and file, so present, partly given and
    // absent sections are all read. The file holds no names: the name checked below is the
    // built-in one.
    temp_.Write("qvex.ini", "[WE_REP]\r\ntype=5\r\ndelay=30\r\n[WE_ACC_ON]\r\ntype=7\r\nwav_file=bell.wav\r\n");
    LoadWarningSettings(temp_.In("qvex.ini").c_str());
    EXPECT_EQ(kWarnBeepExclamation, g_warningSettings[WE_REP].type);
    EXPECT_EQ(30, g_warningSettings[WE_REP].delay);
    EXPECT_STREQ("信号待ち", g_warningSettings[WE_REP].name);
    EXPECT_EQ(kWarnWave, g_warningSettings[WE_ACC_ON].type);
    EXPECT_EQ(0, g_warningSettings[WE_ACC_ON].delay);
    EXPECT_STREQ("bell.wav", g_warningSettings[WE_ACC_ON].wav_file);
    EXPECT_EQ(kWarnPopup, g_warningSettings[WE_DEAD].type);  // missing: the defaults
    EXPECT_EQ(10, g_warningSettings[WE_DEAD].delay);
    EXPECT_EQ(kWarnBeep, g_warningSettings[WE_NONE].type);  // entry 0 is left alone
}

}  // namespace
}  // namespace simtest
