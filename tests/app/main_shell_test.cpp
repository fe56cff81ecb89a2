// The main window's work without a display: construction from the settings ini, the first tick,
// the timer periods, the menu commands and states, the quit with its writes and the data-folder
// move.
#include "app/main_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/data_folder_change.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/settings.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "app/main_settings.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "resources/command_ids.h"
#include "resources/resource_tables.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/disruption_generation.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "sim/simulation_control.h"
#include "sim/simulation_tick.h"
#include "sim/train_state.h"
#include "sim/sound_output.h"
#include "sim/train_warnings.h"
#include "storage/rollback.h"
#include "app_fakes.h"
#include "caption_recorder.h"
#include "services/busy_lock.h"
#include "shell_fixture.h"
#include "wait_until.h"
#include "platform/fs/path.h"
#include "platform/sys/system.h"
#include "shown_path.h"

namespace {

using namespace shelltest;

class MainShellTest : public TempMachine {
protected:
    void SetUp() override {
        TempMachine::SetUp();
        ShipData();
        Start(true);  // a new data folder in the documents, seeded at construction
        data_ = Os(g_dataFolder);
    }
    void TearDown() override {
        shell_.reset();
        TempMachine::TearDown();
    }
    RecordingShell& Make() {
        shell_ = std::make_unique<RecordingShell>();
        shell_->ConstructCore();
        shell_->FrameCreated();
        return *shell_;
    }
    std::vector<std::pair<std::string, std::string>> Section(const char* name) {
        return plat::ReadProfileSection(name, Internal(data_ / "qvex.ini").c_str());
    }

    fs::path data_;
    std::unique_ptr<RecordingShell> shell_;
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(MainShellTest, ANewDataFolderGetsTheShippedContentAndEmptyUserFolders) {
    Make();
    EXPECT_TRUE(fs::exists(data_ / "system_map" / Os(kSampleDiaEnglish).filename()));
    EXPECT_TRUE(fs::exists(data_ / "sound" / "open"));
    EXPECT_FALSE(fs::is_empty(data_ / "sound" / "open"));
    EXPECT_FALSE(fs::is_empty(data_ / "table" / "acceleration"));
    EXPECT_FALSE(fs::is_empty(data_ / "signal_image"));
    for (const char* user : {"dia_data", "map_data", "kqw_data", "log_data", "export_dia", "export_html", "temp"}) {
        EXPECT_TRUE(fs::is_directory(data_ / user)) << user;
        EXPECT_TRUE(fs::is_empty(data_ / user)) << user;
    }
}

// A folder Path.ini does not name (an older file, one edited by hand) is the data folder's, not
// the folder the program was started from: the first load puts its temp files there.
TEST_F(MainShellTest, FoldersPathIniLeavesOutAreTheDataFoldersOwn) {
    const fs::path sound = root_ / "own sound";
    plat::WritePrivateProfileString("Path", "SystemTemp", nullptr, g_pathIniFile);
    plat::WritePrivateProfileString("Path", "ExportHtml", "", g_pathIniFile);
    plat::WritePrivateProfileString("Path", "Sound", Internal(sound).c_str(), g_pathIniFile);
    plat::WritePrivateProfileString("Path", "SoundOpen", nullptr, g_pathIniFile);
    const fs::path started = root_ / "started here";
    fs::create_directories(started);
    const fs::path before = fs::current_path();
    fs::current_path(started);
    RecordingShell& s = Make();
    const std::string data = Internal(data_);
    EXPECT_EQ(data + "\\temp\\", std::string(g_folderTable[kFolderSystemTemp]));
    EXPECT_EQ(data + "\\export_html", std::string(g_folderTable[kFolderExportHtml]));
    EXPECT_EQ(Internal(sound), std::string(g_folderTable[kFolderSound]));
    EXPECT_EQ(Internal(sound) + "\\open\\", std::string(g_folderTable[kFolderSoundOpen]));
    EXPECT_EQ(data + "\\dia_data\\", std::string(g_folderTable[kFolderDataKqb]));
    s.OnSimTimer(kSimTimerId);
    fs::current_path(before);
    EXPECT_GT(g_railCount, 0);
    EXPECT_TRUE(fs::is_empty(started));
    EXPECT_TRUE(fs::exists(data_ / "temp" / "rail.csv"));
}

TEST_F(MainShellTest, AFreshSettingsFileGivesTheDefaults) {
    RecordingShell& s = Make();
    EXPECT_EQ(4, s.GetSpeedRatio());
    EXPECT_EQ(500, g_timerInterval);
    EXPECT_EQ(1, s.GetDrawingFrequency());
    EXPECT_EQ(99, g_redrawThreshold);
    EXPECT_EQ(1, s.GetAccidentDuration());
    EXPECT_EQ(10, g_accidentMax);
    const int frequencies[4] = {0, 3600, 1800, 900}, repairs[4] = {0, 600, 1800, 7200};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frequencies[i], g_accidentFrequency[i]);
        EXPECT_EQ(repairs[i], g_accidentRepair[i]);
    }
    EXPECT_TRUE(s.checks[ID_OPTION_SOUND]);
    EXPECT_FALSE(s.checks[ID_OPTION_USE_DIRECT_SOUND]);
    EXPECT_TRUE(s.checks[ID_RATIO_2X]);
    EXPECT_TRUE(s.checks[ID_OPTION_DRAWING_FREQUENCY_MIDDLE]);
    for (int id : {ID_OPTION_USE_UNDO, ID_OPTION_USE_DUPLICATE_CHECK, ID_OPTION_BACKUP}) EXPECT_TRUE(s.checks[id]) << id;
    EXPECT_FALSE(s.checks[ID_OPTION_EXTENSION]);
    EXPECT_EQ(0x80, g_toolWindowStyle);
    const int open[kNamedWindowCount] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0};
    for (int w = 0; w < kNamedWindowCount; ++w) EXPECT_EQ(open[w], s.settings().open[w]) << w;
    EXPECT_EQ(17, s.lineStyles()[0].id);
    EXPECT_EQ(0xFFFF00u, s.lineStyles()[20].colour);  // cyan: 0, 255, 255
    EXPECT_EQ(1, g_timerEnabled);
    ASSERT_FALSE(s.timers.empty());
    EXPECT_EQ(static_cast<unsigned>(kSimTimerId), s.timers.back().id);
}

TEST_F(MainShellTest, QuitWritesTheSettingSectionInOrderWithTheDefaults) {
    RecordingShell& s = Make();
    s.OnClose();
    EXPECT_TRUE(s.dataFreed());
    EXPECT_EQ(1, s.destroyed);
    const std::vector<std::string> expected = {
        "AccTime=1", "CallSpeed=4", "ViewSpeed=1", "AccidentSize=10", "AccidentFrequency00=0", "AccidentRepair00=0",
        "AccidentFrequency01=3600", "AccidentRepair01=600", "AccidentFrequency02=1800", "AccidentRepair02=1800",
        "AccidentFrequency03=900", "AccidentRepair03=7200", "Sound=1", "DirectSound=0", "ViewType=2", "ViewFor=2",
        "SmartView=0", "TrackView=0", "RouteView=1", "InterView=1", "ViewImage16=1", "ToolWindow=1", "InetCheck=1",
        "RollBackFile=1", "RollBackTrain=1", "RollBackFast=1"};
    const auto section = Section("Setting");
    ASSERT_GE(section.size(), expected.size() + 2);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], section[i].first + "=" + section[i].second) << i;
    EXPECT_EQ("MinAvailPhys", section[expected.size()].first);
    EXPECT_EQ("MinAvailPageFile", section[expected.size() + 1].first);
    const std::vector<std::string> tail = {"UseDijkstra=0", "DebugDijkstra=0", "UseUndo=1", "UseDuplicate=1",
                                           "BackupFile=1", "Extention=0"};
    ASSERT_EQ(expected.size() + 2 + tail.size(), section.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const auto& kv = section[expected.size() + 2 + i];
        EXPECT_EQ(tail[i], kv.first + "=" + kv.second);
    }
    const auto type2 = Section("PassengerType02");
    ASSERT_EQ(4u, type2.size());
    EXPECT_EQ("600", type2[0].second);
    EXPECT_EQ("乗り換え回避－中", type2[3].second);
    EXPECT_EQ("10", plat::ReadProfileString("QVEXMainWindow", "PosLeft", "", Internal(data_ / "qvex.ini").c_str()));
    EXPECT_EQ("620", plat::ReadProfileString("QVEXMainWindow", "PosBottom", "", Internal(data_ / "qvex.ini").c_str()));
    EXPECT_EQ("0", plat::ReadProfileString("DiaGramWindow", "open", "", Internal(data_ / "qvex.ini").c_str()));
    EXPECT_FALSE(Section("MainWindowLine17").empty());
    EXPECT_FALSE(Section("DefaultFont").empty());
}

TEST_F(MainShellTest, MemoryMinimumsAboveFourGigabytesSurviveTheRoundTrip) {
    WriteFile(data_ / "qvex.ini", "[Setting]\r\nMinAvailPhys=8192\r\nMinAvailPageFile=64\r\n");
    RecordingShell& s = Make();
    EXPECT_EQ(8192ull * 1048576ull, g_rollbackStack->MinAvailPhys);
    EXPECT_EQ(67108864ull, g_rollbackStack->MinAvailPageFile);
    s.OnClose();
    const std::string ini = Internal(data_ / "qvex.ini");
    EXPECT_EQ("8192", plat::ReadProfileString("Setting", "MinAvailPhys", "", ini.c_str()));
    EXPECT_EQ("64", plat::ReadProfileString("Setting", "MinAvailPageFile", "", ini.c_str()));
}

// A large settings file (grown by hand or by another program) is read once at construction, not
// once for each of its keys; what it says still counts.
TEST_F(MainShellTest, ALargeSettingsFileIsReadOnceAtConstruction) {
    std::string ini = "[Setting]\r\nAccTime=3\r\nCallSpeed=6\r\n";
    for (int i = 0; i < 3000; ++i) ini += "[Junk" + std::to_string(i) + "]\r\nkey=" + std::string(40, 'x') + "\r\n";
    ini += "[QVEXMainWindow]\r\nPosLeft=12\r\nPosTop=34\r\nPosRight=812\r\nPosBottom=634\r\n";
    ini += "[MainWindowLine17]\r\nWidth=2\r\n";
    WriteFile(data_ / "qvex.ini", ini);
    const std::string path = Internal(data_ / "qvex.ini");
    const unsigned long long before = plat::ProfileFileReads(path.c_str());
    shell_ = std::make_unique<RecordingShell>();
    const WindowRect r = shell_->ConstructCore();
    const unsigned long long reads = plat::ProfileFileReads(path.c_str()) - before;
    shell_->FrameCreated();
    EXPECT_EQ(6, shell_->GetSpeedRatio());
    EXPECT_EQ(12, r.left);
    EXPECT_EQ(634, r.bottom);
    EXPECT_EQ(1, reads);
}

TEST_F(MainShellTest, ClosingWhileMinimisedKeepsTheRectangle) {
    WriteFile(data_ / "qvex.ini", "[QVEXMainWindow]\r\nPosLeft=1\r\nPosTop=2\r\nPosRight=300\r\nPosBottom=400\r\n");
    RecordingShell& s = Make();
    s.iconic = true;
    s.OnClose();
    EXPECT_EQ("300", plat::ReadProfileString("QVEXMainWindow", "PosRight", "", Internal(data_ / "qvex.ini").c_str()));
}

// The quit question is owned by the main window alone, so track-panel window 0 can still be
// closed while it is up: that second quit request is ignored, and the first quit goes on once.
TEST_F(MainShellTest, AQuitRequestedWhileTheQuitQuestionIsUpIsIgnored) {
    RecordingShell& s = Make();
    g_dataModified = 1;
    std::vector<std::string> captions;
    int saveQuestions = 0;
    const plat::MessageBoxHandler previous =
        plat::SetMessageBoxHandler([&](void*, const char*, const char* caption, unsigned) {
            captions.push_back(caption);
            const std::string c = caption;
            if (c == "操作確認") return plat::IDYES;  // force the quit
            if (c != "終了確認") return plat::IDOK;
            if (saveQuestions++ == 0) s.OnPrivateMessage(kMsgQuitRequest);
            return plat::IDNO;  // quit without saving
        });
    s.OnClose();
    plat::SetMessageBoxHandler(previous);
    EXPECT_TRUE(s.dataFreed());
    EXPECT_EQ(1, s.destroyed);
    EXPECT_EQ(std::vector<std::string>{"終了確認"}, captions);
    EXPECT_EQ("0", plat::ReadProfileString("DiaGramWindow", "open", "", Internal(data_ / "qvex.ini").c_str()));
}

TEST_F(MainShellTest, SpeedRatioPeriodsAndTheDetailedSoundTimer) {
    RecordingShell& s = Make();
    const int intervals[17] = {1000, 2000, 1000, 667, 500, 333, 250, 166, 125, 100, 66, 33, 17, 8, 4, 2, 1};
    for (int i = 1; i <= 16; ++i) {
        EXPECT_TRUE(s.OnMainCommand(kRatioCommandIds[i]));
        EXPECT_EQ(i, s.GetSpeedRatio());
        EXPECT_EQ(intervals[i], g_timerInterval) << i;
        EXPECT_EQ(intervals[i], s.LastTimer()) << i;
        EXPECT_TRUE(s.checks[kRatioCommandIds[i]]);
        if (i > 1) {
            EXPECT_FALSE(s.checks[kRatioCommandIds[i - 1]]);
        }
    }
    s.SetSpeedRatio(99);
    EXPECT_EQ(1000, g_timerInterval);
    g_soundManager->SetDetailedSound(1);
    s.SetSpeedRatio(2);  // 1000 ms a second: sixteen firings of 62 ms
    EXPECT_EQ(62, s.LastTimer());
    // At the fastest ratios a sixteenth is below a millisecond; the timer still runs at 1 ms.
    // (The sound output leaves the detailed mode itself at such ratios; the timer is armed
    // directly here.)
    for (int interval : {8, 4, 2, 1}) {
        s.SetSimTimer(interval);
        EXPECT_EQ(1, s.LastTimer()) << interval;
    }
    g_soundManager->SetDetailedSound(0);
}

// Switched on while the clock runs (as the typed "/bve" does, without arming the timer), the
// detailed sound fires at sixteenths from its first firing on, and every sixteenth firing runs
// the clock by one second.
TEST_F(MainShellTest, DetailedSoundFiresAtSixteenthsFromItsFirstFiring) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);
    s.SetSpeedRatio(2);  // 1000 ms a simulated second
    ASSERT_TRUE(s.OnMainCommand(ID_SIMULATION_START));
    s.OnSimTimer(kSimTimerId);
    ASSERT_EQ(1000, s.LastTimer());
    g_soundManager->SetDetailedSound(1);
    g_subTickCounter = 0;
    const int t0 = g_simTime;
    for (int i = 1; i <= 32; ++i) {
        s.OnSimTimer(kSimTimerId);
        EXPECT_EQ(62, s.LastTimer()) << "firing " << i;
        EXPECT_EQ(t0 + i / 16, g_simTime) << "firing " << i;
    }
    // A fast simulation runs a minute every sixteenth firing, the firings between at the 1 ms
    // its minute armed.
    const int t1 = g_simTime;
    const int minute = (t1 / 60 + 1) * 60;  // the first firing runs up to the next whole minute
    g_fastSimTarget = t1 + 600;
    for (int i = 1; i <= 32; ++i) {
        s.OnSimTimer(kSimTimerId);
        if (i >= 16) {
            EXPECT_EQ(1, s.LastTimer()) << "firing " << i;
        }
        EXPECT_EQ(i < 16 ? t1 : minute + 60 * (i / 16 - 1), g_simTime) << "firing " << i;
    }
    g_fastSimTarget = 0;
    g_soundManager->SetDetailedSound(0);
}

TEST_F(MainShellTest, DrawingFrequencyAndDisruptionLevels) {
    RecordingShell& s = Make();
    const int thresholds[4] = {9, 99, 999, 0};
    for (int i = 0; i < 4; ++i) {
        s.OnMainCommand(kDrawingFrequencyCommandIds[i]);
        EXPECT_EQ(thresholds[i], g_redrawThreshold);
        s.OnMainCommand(kAccidentFrequencyCommandIds[i]);
        EXPECT_EQ(i, g_accidentFrequencyLevel);
    }
    s.OnMainCommand(ID_ACCIDENT_DURATION_LONG);
    EXPECT_EQ(3, s.GetAccidentDuration());
}

TEST_F(MainShellTest, FirstTickLoadsTheSampleLineGreetsAndTheClockRuns) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);
    EXPECT_TRUE(s.firstTickDone());
    EXPECT_GT(g_railCount, 0);
    EXPECT_GT(g_trainCount, 0);
    EXPECT_STREQ("", g_diaFilePath);
    EXPECT_NE(std::string::npos, std::string(g_messageList->GetMessage(1)).find("version 1.230 (beta version 03)"));
    // Start, then a few firings: one simulated second each.
    EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_START));
    ASSERT_EQ(1, g_simRunning);
    const int t0 = g_simTime;
    for (int i = 0; i < 5; ++i) s.OnSimTimer(kSimTimerId);
    EXPECT_EQ(t0 + 5, g_simTime);
    EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_STOP));
    s.OnSimTimer(kSimTimerId);
    EXPECT_EQ(t0 + 5, g_simTime);
    // A started simulation greys the data folder change and enables the manual disruptions.
    struct Sink : MenuStateSink {
        std::map<int, bool> checked, enabled;
        void Check(int c, bool on) override { checked[c] = on; }
        void Enable(int c, bool on) override { enabled[c] = on; }
    } sink;
    s.ApplyMenuRules(sink);
    EXPECT_FALSE(sink.enabled.at(ID_FILE_CHANGE_DATA_FOLDER));
    EXPECT_FALSE(sink.enabled.count(ID_ACCIDENT_SIGNAL_BREAKDOWN));
    EXPECT_TRUE(sink.checked.at(ID_SIMULATION_STOP));
    EXPECT_TRUE(sink.checked.at(ID_ACCIDENT_CLEAR));
}

// The data re-initialisation tells its progress in the caption, step by step.
TEST_F(MainShellTest, DataInitShowsEachStepInTheCaption) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);
    CaptionRecorder recorder;
    s.OnPrivateMessage(kMsgDataInit);
    std::vector<std::string> steps;
    for (const std::string& c : recorder.captions)
        if (c.rfind("データ初期化処理", 0) == 0) steps.push_back(c);
    EXPECT_EQ((std::vector<std::string>{"データ初期化処理　－　メモリ確保中", "データ初期化処理　－　表示位置設定中",
                                        "データ初期化処理　－　列車・ポイント初期化中",
                                        "データ初期化処理　－　乗客数計算中", "データ初期化処理　－　処理完了"}),
              steps);
}

TEST_F(MainShellTest, BeforeAStartTheManualDisruptionsAreGrey) {
    RecordingShell& s = Make();
    struct Sink : MenuStateSink {
        std::map<int, bool> checked, enabled;
        void Check(int c, bool on) override { checked[c] = on; }
        void Enable(int c, bool on) override { enabled[c] = on; }
    } sink;
    g_accidentRepairLevel = 7;  // out of range: the duration ticks are left alone
    s.ApplyMenuRules(sink);
    for (int id : {ID_ACCIDENT_MANUAL_SETTING, ID_ACCIDENT_HEAVY_RAIN, ID_ACCIDENT_RESTORE_ALL, ID_SIMULATION_INITIALIZE_STATE})
        EXPECT_FALSE(sink.enabled.at(id)) << id;
    EXPECT_FALSE(sink.enabled.count(ID_FILE_CHANGE_DATA_FOLDER));
    EXPECT_FALSE(sink.checked.count(ID_ACCIDENT_DURATION_SHORT));
    EXPECT_TRUE(sink.checked.at(ID_SIMULATION_STOP));
}

// After a start the disruptions open up and the settings a run depends on go grey; with the dia
// edit window open as well, neither the files nor the clock may be touched.
TEST_F(MainShellTest, AfterAStartTheMenuGreysWhatARunDependsOn) {
    apptest::CallLog log;
    RecordingShell& s = Make();
    s.makeWindow = [&log](int w) -> ViewWindow* {
        return w == kWinDiaEdit ? new apptest::FakeDiaEdit(&log) : nullptr;
    };
    struct Sink : MenuStateSink {
        std::map<int, bool> checked, enabled;
        void Check(int c, bool on) override { checked[c] = on; }
        void Enable(int c, bool on) override { enabled[c] = on; }
        // Nothing greyed it: the frame's default leaves it available.
        bool Available(int c) const { return !enabled.count(c) || enabled.at(c); }
    };
    const int files[] = {ID_FILE_SELECT_SYSTEM_MAP, ID_FILE_OPEN_USER_DIA, ID_FILE_WRITE_USER_DIA,
                         ID_FILE_WRITE_AS_USER_DIA, ID_SIMULATION_START, ID_SIMULATION_FAST_SIMULATION,
                         ID_SIMULATION_STOP, ID_SIMULATION_ROLLBACK, ID_SIMULATION_INITIALIZE_STATE};
    g_simStarted = 1;
    g_simRunning = 1;
    g_passengerOff = 0;
    g_spGraph = 1;
    Sink running;
    s.ApplyMenuRules(running);
    for (int id : {ID_ACCIDENT_MANUAL_SETTING, ID_ACCIDENT_HEAVY_RAIN, ID_ACCIDENT_RESTORE_ALL,
                   ID_ACCIDENT_PASSENGER_INCREASE, ID_FILE_WRITE_RUNNING_DATA, ID_DIA_VIEW_SELECT_DIA,
                   ID_SIMULATION_PASSENGER_OPTION})
        EXPECT_TRUE(running.Available(id)) << id;
    for (int id : files) EXPECT_TRUE(running.Available(id)) << id;
    for (int id : {ID_FILE_CHANGE_DATA_FOLDER, ID_DIA_EDIT_SELECT_DIA, ID_DIA_SIMULATION_START_TIME,
                   ID_DIA_VELOCITY_TYPE, ID_WINDOW_PASSENGER_EDIT, ID_WINDOW_STATION_DIALOG,
                   ID_SIMULATION_USE_INTERLOCKING})
        EXPECT_FALSE(running.Available(id)) << id;
    EXPECT_TRUE(running.checked.at(ID_SIMULATION_START));
    EXPECT_FALSE(running.checked.at(ID_SIMULATION_STOP));

    s.OnPrivateMessage(kMsgOpenDiaEditWindow);
    ASSERT_NE(nullptr, s.viewManager()->diaEditWindow());
    g_passengerOff = 1;
    Sink editing;
    s.ApplyMenuRules(editing);
    for (int id : files) EXPECT_FALSE(editing.Available(id)) << id;
    for (int id : {ID_DIA_VIEW_SELECT_DIA, ID_SIMULATION_PASSENGER_OPTION, ID_ACCIDENT_PASSENGER_INCREASE})
        EXPECT_FALSE(editing.Available(id)) << id;
    EXPECT_TRUE(editing.Available(ID_FILE_WRITE_RUNNING_DATA));
    EXPECT_TRUE(editing.Available(ID_ACCIDENT_MANUAL_SETTING));
    s.OnPrivateMessage(kMsgCloseDiaEditWindow);
    g_simStarted = g_simRunning = g_passengerOff = g_spGraph = 0;
}

TEST_F(MainShellTest, EveryCommandOfTheMainMenuIsHandled) {
    RecordingShell& s = Make();
    boxes_.SetDefaultAnswer(plat::IDOK);
    std::set<int> commands;
    for (const plat::MenuResource& m : std::vector<plat::MenuResource>(res::MainWindowMenus().items,
                                                                        res::MainWindowMenus().items + res::MainWindowMenus().count))
        for (std::size_t i = 0; i < m.count; ++i)
            if (m.items[i].kind == plat::MR_ITEM && m.items[i].id > 0) commands.insert(m.items[i].id);
    ASSERT_GT(commands.size(), 100u);
    // Commands carried out here may ask their own questions; every other box is the not-built one.
    const std::set<int> built = {ID_SIMULATION_START, ID_SIMULATION_FAST_SIMULATION, ID_SIMULATION_STOP,
                                 ID_SIMULATION_INITIALIZE_STATE, ID_HELP_ABOUT, ID_FILE_OPEN_USER_DIA,
                                 ID_FILE_OPEN_RUNNING_DATA, ID_FILE_WRITE_USER_DIA, ID_FILE_WRITE_AS_USER_DIA,
                                 ID_FILE_WRITE_RUNNING_DATA, ID_FILE_WRITE_AS_RUNNING_DATA, ID_FILE_OUTPUT_DIA_LOG,
                                 ID_FILE_IMPORT_WINDIA, ID_FILE_IMPORT, ID_FILE_OPEN_CREW_MESSAGE,
                                 ID_FILE_OUTPUT_TEXT_LOG_FILE, ID_DIA_ASSIGN_PER_UNIT, ID_DIA_ASSIGN_SERIAL,
                                 ID_DIA_AUTOMATIC_DESTINATION, ID_DIA_SAFETY_DEVICE, ID_FILE_SELECT_SYSTEM_MAP,
                                 ID_OPTION_USE_DIRECT_SOUND, ID_OPTION_CHECK_INTERNET_CONNECTION, ID_OPTION_EXTENSION,
                                 ID_HELP_ONLINE, ID_HELP_FAQ, ID_HELP_QUESTIONNAIRE, ID_HELP_HOMEPAGE,
                                 ID_SIMULATION_USE_INTERLOCKING};
    int notBuilt = 0;
    for (int c : commands) {
        // They end the program or start a browser or file manager.
        if (c == ID_FILE_QUIT || c == ID_HELP_LOCAL || c == ID_FILE_OPEN_TEXT_LOG_FOLDER || c == ID_FILE_OPEN_DIA_LOG_FOLDER)
            continue;
        const std::size_t before = boxes_.shown().size();
        EXPECT_TRUE(s.OnMainCommand(c)) << c;
        if (boxes_.shown().size() > before && !built.count(c)) {
            EXPECT_EQ(NotBuiltText(c), boxes_.shown().back().text) << c;
            ++notBuilt;
        }
    }
    // This shell makes none of the windows of later parts: their commands take the not-built path.
    EXPECT_GT(notBuilt, 0);
    EXPECT_FALSE(s.OnMainCommand(12345));
    // Nor can it make windows: their commands say so; nothing opens and nothing is ticked.
    const std::size_t before = boxes_.shown().size();
    s.OnMainCommand(ID_WINDOW_DIAGRAM);
    ASSERT_EQ(before + 1, boxes_.shown().size());
    EXPECT_FALSE(s.checks[ID_WINDOW_DIAGRAM]);
}

TEST_F(MainShellTest, WithoutADataFolderTheFirstTickAsksForOneAndWritesNothing) {
    g_dataFolder[0] = '\0';
    const bool rootIniThere = fs::exists("/qvex.ini");
    RecordingShell& s = Make();
    EXPECT_STREQ("", g_settingsIniFile);
    s.OnSimTimer(kSimTimerId);
    ASSERT_FALSE(boxes_.shown().empty());
    EXPECT_EQ("起動エラー", boxes_.shown()[0].caption);
    EXPECT_EQ("データフォルダの設定ファイルを正常に読み込めません。\n存在するデータフォルダを指定してください。\n",
              boxes_.shown()[0].text);
    EXPECT_EQ(1, s.dataFolderDialogs);
    EXPECT_TRUE(s.dataFreed());
    if (!rootIniThere) {
        EXPECT_FALSE(fs::exists("/qvex.ini"));
    }
    EXPECT_FALSE(fs::exists(data_ / "qvex.ini"));
}

// The reset switch waits for the start-up mode dialog; a missing data folder ends the program
// before it, so the folder chosen instead keeps its settings as they are.
TEST_F(MainShellTest, AResetSwitchIsNotCarriedOutWhenTheDataFolderWasMissing) {
    const std::string settings = "[Setting]\r\nCallSpeed=9\r\n[Path]\r\nDefaultKqb=x.kqb\r\n[QVEXMainWindow]\r\nPosLeft=5\r\n";
    WriteFile(data_ / "qvex.ini", settings);
    plat::CopyText(g_dataFolder, sizeof g_dataFolder, Internal(root_ / "gone").c_str());
    RecordingShell& s = Make();
    s.SetCommandLineText("/m ResetAllSetting");
    s.chosenDataFolder = Internal(data_);
    s.OnSimTimer(kSimTimerId);
    EXPECT_EQ(1, s.dataFolderDialogs);
    EXPECT_EQ(-1, s.startupModePreset);  // never asked
    EXPECT_TRUE(s.dataFreed());
    EXPECT_EQ(Internal(data_), plat::ReadProfileString("Qvex", "DataPath", "", g_pathIniFile));
    EXPECT_EQ(settings, ReadFile(data_ / "qvex.ini"));
    for (const auto& e : fs::directory_iterator(data_))
        EXPECT_TRUE(e.path().extension() != ".ini" || e.path().filename() == "qvex.ini" ||
                    e.path().filename() == "system_map.ini")
            << e.path();  // no backup of the settings
}

TEST_F(MainShellTest, AResetSwitchAsksTheStartupModeAndResetsOnTheWayOut) {
    WriteFile(data_ / "qvex.ini", "[Setting]\r\nCallSpeed=9\r\n[Path]\r\nDefaultKqb=x.kqb\r\n");
    RecordingShell& s = Make();
    s.SetCommandLineText("/m ResetAllSetting");
    s.startupModeChoice = kResetAllSetting;
    s.OnSimTimer(kSimTimerId);
    EXPECT_EQ(kResetAllSetting, s.startupModePreset);
    EXPECT_TRUE(s.dataFreed());
    EXPECT_EQ("[Path]\r\nDefaultKqb=x.kqb\r\n", ReadFile(data_ / "qvex.ini"));
    int backups = 0;
    for (const auto& e : fs::directory_iterator(data_)) backups += e.path().extension() == ".ini" && e.path().filename() != "qvex.ini" &&
                                                                   e.path().filename() != "system_map.ini";
    EXPECT_EQ(1, backups);
}

TEST_F(MainShellTest, CancellingTheStartupModeEndsWithoutAReset) {
    RecordingShell& s = Make();
    s.SetCommandLineText("/m ResetWindowPos");
    s.startupModeAnswer = plat::IDCANCEL;
    s.OnSimTimer(kSimTimerId);
    EXPECT_TRUE(s.dataFreed());
    EXPECT_EQ(kResetNone, s.resetMode());
    EXPECT_EQ("1", plat::ReadProfileString("Setting", "AccTime", "", Internal(data_ / "qvex.ini").c_str()));
}

// A named window as the tests make it: it writes its section when it goes.
class SectionWriter : public ViewWindow {
public:
    void* WindowHandle() override { return this; }
    ~SectionWriter() override { plat::WritePrivateProfileString("LogWindow", "FontSize", "77", g_settingsIniFile); }
};

TEST_F(MainShellTest, AfterADataFolderMoveTheClosingWindowsAndTheResetUseTheNewFolder) {
    RecordingShell& s = Make();
    s.makeWindow = [](int w) -> ViewWindow* { return w == kWinLog ? new SectionWriter : nullptr; };
    ASSERT_TRUE(s.OnMainCommand(ID_WINDOW_LOG));
    EXPECT_TRUE(s.checks[ID_WINDOW_LOG]);
    s.SetResetMode(kResetWindowPos);
    const fs::path target = root_ / "moved";
    plat::CopyText(g_newDataFolder, sizeof g_newDataFolder, Internal(target).c_str());
    s.OnClose();
    // The whole folder moved (it lies outside the program folder and the target was free).
    EXPECT_FALSE(fs::exists(data_));
    const std::string ini = Internal(target / "qvex.ini");
    EXPECT_EQ("77", plat::ReadProfileString("LogWindow", "FontSize", "", ini.c_str()));
    EXPECT_EQ("", plat::ReadProfileString("QVEXMainWindow", "PosLeft", "x", ini.c_str()));  // reset there
    EXPECT_EQ(Internal(target), plat::ReadProfileString("Qvex", "DataPath", "", Internal(program_ / "Path.ini").c_str()));
    EXPECT_EQ(Internal(target) + "\\temp\\",
              plat::ReadProfileString("Path", "SystemTemp", "", Internal(program_ / "Path.ini").c_str()));
    EXPECT_STREQ("", g_newDataFolder);
}

class DataFolderChangeTest : public TempMachine {
protected:
    void SetUp() override {
        TempMachine::SetUp();
        Start(false);  // the program folder is the data folder
        ReadPathSettings(g_folderTable, g_pathIniFile);
        WriteFile(program_ / "qvex.ini", "[Setting]\r\n");
        WriteFile(program_ / "Language.ini", "[SystemLanguage]\r\n");
        WriteFile(program_ / "dia_data" / "mine.kqb", "x");
        WriteFile(program_ / "image" / "photo.bmp", "p");
    }
    plat::LocalTime Now() { return plat::LocalTime{2026, 1, 2, 3, 4, 5, 0, 0}; }
};

TEST_F(DataFolderChangeTest, FromTheProgramFolderTheContentIsCopiedAndTheUserDataMoved) {
    const fs::path target = root_ / "data";
    const DataFolderChange c = ChangeDataFolder(Internal(target).c_str(), Now(), false);
    EXPECT_EQ(kFolderChangeCopied, c.result);
    EXPECT_TRUE(c.switched);
    EXPECT_TRUE(fs::exists(target / "dia_data" / "mine.kqb"));
    EXPECT_FALSE(fs::exists(program_ / "dia_data" / "mine.kqb"));
    EXPECT_TRUE(fs::exists(target / "image" / "photo.bmp"));
    EXPECT_TRUE(fs::exists(program_ / "image" / "photo.bmp"));
    EXPECT_TRUE(fs::exists(target / "qvex.ini"));
    EXPECT_FALSE(fs::exists(program_ / "qvex.ini"));
    EXPECT_TRUE(fs::exists(target / "Language.ini"));
    EXPECT_TRUE(fs::exists(program_ / "Language.ini"));
    EXPECT_EQ(Internal(target), plat::ReadProfileString("Qvex", "DataPath", "", g_pathIniFile));
    EXPECT_STREQ(Internal(target).c_str(), g_dataFolder);
    EXPECT_EQ(Internal(target / "qvex.ini"), std::string(g_settingsIniFile));
    EXPECT_EQ(Internal(program_) + "\\データフォルダ変更記録20260102030405.txt", c.logFile);
    EXPECT_NE(std::string::npos, ReadFile(Os(c.logFile)).find("下記のファイル・フォルダのコピー・移動をしました。"));
}

TEST_F(DataFolderChangeTest, ANewFolderThatCannotBeMadeIsNotRecorded) {
    WriteFile(root_ / "plain", "a file");
    const std::string before = plat::ReadProfileString("Qvex", "DataPath", "", g_pathIniFile);
    // A folder below a plain file cannot be made; the copy path is taken as the target does not
    // exist and the old folder is the program folder.
    const DataFolderChange c = ChangeDataFolder(Internal(root_ / "plain" / "data").c_str(), Now(), false);
    EXPECT_EQ(kFolderChangeNotCreated, c.result);
    EXPECT_FALSE(c.switched);
    EXPECT_EQ(before, plat::ReadProfileString("Qvex", "DataPath", "", g_pathIniFile));
    EXPECT_STREQ(Internal(program_).c_str(), g_dataFolder);
    EXPECT_TRUE(fs::exists(program_ / "qvex.ini"));
    EXPECT_TRUE(fs::exists(program_ / "dia_data" / "mine.kqb"));
}

TEST_F(DataFolderChangeTest, APlainFileOfTheNewNameOnlyWritesTheRefusal) {
    WriteFile(root_ / "taken", "x");
    const DataFolderChange c = ChangeDataFolder(Internal(root_ / "taken").c_str(), Now(), false);
    EXPECT_EQ(kFolderChangeFileInWay, c.result);
    EXPECT_NE(std::string::npos, ReadFile(Os(c.logFile)).find("指定されたフォルダ名と重複するファイル名のファイルが存在します。"));
    EXPECT_STREQ(Internal(program_).c_str(), g_dataFolder);
}

}  // namespace

namespace {

using namespace shelltest;

class FakeMessageWindow : public MessageWindowBase {
public:
    void* WindowHandle() override { return this; }
    void Redraw() override { ++redraws; }
    int redraws = 0;
};

// The popup as the warning holder sees it; its handle is itself.
class ShellPopup : public PopupWarningWindowBase {
public:
    void* WindowHandle() override { return this; }
    void AddWarning(const char*) override {}
    void ShowTrainWarnings() override {}
    WindowRect GetRect() override { return {}; }
    void MoveTo(const WindowRect&) override {}
    void Destroy() override {}
};

// The view manager reaches the warning holder and the sound output through what the shell gives
// it: the popup warning is top-most while a window of the program is active, and closing the
// board window drops the sounds of the train it followed.
TEST_F(MainShellTest, TheViewManagerReachesThePopupWarningAndTheSoundOutput) {
    RecordingShell& s = Make();
    ViewManager& vm = *s.viewManager();
    apptest::CallLog log;
    apptest::RecordingWindowOps ops(&log);
    ShellPopup popup;
    log.names[&popup] = "popup";
    const ViewManager::Factories saved = vm.factories();
    ViewManager::Factories f = saved;
    f.popupWarning = [&popup](void*, WarningManager*, int) -> PopupWarningWindowBase* { return &popup; };
    f.boardWindow = [&log](void*, ViewManager*) -> BoardWindowBase* { return new apptest::FakeBoard(&log); };
    vm.SetFactories(f);

    ASSERT_NE(nullptr, vm.warningManager());
    vm.warningManager()->Show();
    ASSERT_EQ(&popup, vm.warningManager()->popup());
    vm.OnWindowActivate(true, &s);
    vm.OnWindowActivate(false, &s);
    EXPECT_EQ((std::vector<std::string>{"topMost popup on", "topMost popup off"}), log.With("topMost popup"));
    vm.warningManager()->Close();

    vm.OpenBoardWindow();
    ASSERT_NE(nullptr, vm.boardWindow());
    ASSERT_NE(nullptr, g_soundManager);
    g_soundManager->LoadTrainSounds(1);
    vm.CloseBoardWindow();
    EXPECT_EQ(0, g_soundManager->FollowedTrain());
    vm.SetFactories(saved);
}

TEST_F(MainShellTest, TheMessageWindowTakesTheMessagesWhileOpen) {
    RecordingShell& s = Make();
    FakeMessageWindow* made = nullptr;
    s.makeWindow = [&made](int w) -> ViewWindow* { return w == kWinMessage ? (made = new FakeMessageWindow) : nullptr; };
    ASSERT_TRUE(s.OnMainCommand(ID_WINDOW_MESSAGE));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(made, s.viewManager()->messageWindow());
    g_messageList->AddMessage("one");
    EXPECT_EQ(1, made->redraws);
    EXPECT_TRUE(s.checks[ID_WINDOW_MESSAGE]);
    s.OnPrivateMessage(kMsgCloseMessageWindow);  // the window asks to be closed
    EXPECT_EQ(nullptr, s.viewManager()->messageWindow());
    EXPECT_FALSE(s.checks[ID_WINDOW_MESSAGE]);
    g_messageList->AddMessage("two");  // kept without a window
    EXPECT_STREQ("two", g_messageList->GetMessage(0));
}

}  // namespace

namespace {

using namespace shelltest;

TEST_F(MainShellTest, AFileOnTheCommandLineIsOpenedInsteadOfTheSample) {
    RecordingShell& s = Make();
    const fs::path copy = root_ / "my line.kqb";
    fs::copy_file(data_ / "system_map" / Os(kSampleDiaEnglish).filename(), copy);
    s.SetCommandLineText("\"" + Internal(copy) + "\"");
    {
        CaptionRecorder recorder;
        s.OnSimTimer(kSimTimerId);
        // The caption names the file being read as the system writes paths.
        const std::string reading = "「" + testpaths::Shown(Internal(copy)) + "」を読み込んでいます。";
        ASSERT_EQ('/', testpaths::Shown(Internal(copy))[0]);
        EXPECT_NE(recorder.captions.end(), std::find(recorder.captions.begin(), recorder.captions.end(), reading));
    }
    EXPECT_EQ(Internal(copy), s.commandLine().file);
    EXPECT_GT(g_railCount, 0);
    EXPECT_EQ(Internal(copy), std::string(g_diaFilePath));  // kept: a later save goes there
}

TEST_F(MainShellTest, AnUnknownExtensionIsReportedAndTheSampleLoaded) {
    RecordingShell& s = Make();
    s.SetCommandLineText("notes.txt");
    s.OnSimTimer(kSimTimerId);
    ASSERT_FALSE(boxes_.shown().empty());
    EXPECT_EQ("起動コマンドが確認できません。\n", boxes_.shown()[0].text);
    EXPECT_EQ("起動エラー", boxes_.shown()[0].caption);
    EXPECT_GT(g_railCount, 0);
    EXPECT_STREQ("", g_diaFilePath);
}

// A switch the program does not know is told on standard error as well, for the terminal that
// started it, in the terminal's form (UTF-8); the box still comes.
TEST_F(MainShellTest, AnUnknownSwitchIsAlsoWrittenToStandardError) {
    for (const char* line : {"--help", "-x"}) {
        SCOPED_TRACE(line);
        RecordingShell& s = Make();
        s.SetCommandLineText(line);
        testing::internal::CaptureStderr();
        s.OnSimTimer(kSimTimerId);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, written.find(u8"起動エラー: 起動コマンドが確認できません。\n")) << written;
        ASSERT_FALSE(boxes_.shown().empty());
        EXPECT_EQ("起動コマンドが確認できません。\n", boxes_.shown().back().text);
    }
}

// Abort to the read warning of the start-up file ends the program inside the load (the view
// manager asks the main window to free everything): the first firing then neither greets nor
// offers the crash backup, and the clock stays off.
TEST_F(MainShellTest, AbortToAReadWarningOfTheStartupFileEndsTheProgramThere) {
    std::string text = ReadFile(fs::path(VELMORA_SOURCE_DIR) / "tests" / "data" / "minimal.kqp");
    const std::string rails = "Rail=0";
    text.replace(text.find(rails), rails.size(), "Rail=2000000000");  // more than memory holds
    const fs::path file = root_ / "broken.kqp";
    WriteFile(file, text);
    const std::string ini = Internal(data_ / "qvex.ini");
    plat::WritePrivateProfileString("BackupFile", "kqb", Internal(file).c_str(), ini.c_str());
    RecordingShell& s = Make();
    s.SetCommandLineText(Internal(file));
    WindowOps ops = GetWindowOps();
    ops.sendMessage = [&s](void* w, unsigned m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        return w == s.WindowHandle() && m >= 0x500 && m <= 0x533 ? s.OnPrivateMessage(m) : 0;
    };
    const WindowOps previous = SetWindowOps(std::move(ops));
    boxes_.SetDefaultAnswer(plat::IDABORT);
    s.OnSimTimer(kSimTimerId);
    SetWindowOps(previous);
    EXPECT_TRUE(s.dataFreed());
    EXPECT_EQ(1, s.destroyed);
    EXPECT_EQ(0, g_timerEnabled);
    ASSERT_FALSE(boxes_.shown().empty());
    EXPECT_EQ("ファイル読み込み警告", boxes_.shown().back().caption);  // no backup question after it
    s.OnSimTimer(kSimTimerId);  // a firing still queued does nothing
}

// A run that ended abnormally left its crash backup and a rollback file named in the settings.
// The next start offers them; the rollback's running state is applied only over the backup's own
// data: when the backup cannot be read, the data the start loaded keep their initial state.
TEST_F(MainShellTest, TheCrashBackupsRunningStateIsAppliedOnlyWhenTheBackupWasRead) {
    const std::string ini = Internal(data_ / "qvex.ini");
    for (const bool backupThere : {true, false}) {
        SCOPED_TRACE(backupThere ? "backup there" : "backup gone");
        int pointTime = 0;
        {
            RecordingShell& s = Make();
            s.OnSimTimer(kSimTimerId);
            ASSERT_TRUE(s.OnMainCommand(ID_SIMULATION_START));
            for (int i = 0; i < 5; ++i) s.OnSimTimer(kSimTimerId);
            pointTime = g_simTime;
            // The point is taken whatever memory the machine has free just now.
            g_rollbackStack->MinAvailPhys = g_rollbackStack->MinAvailPageFile = 0;
            ASSERT_GE(AddManualRollbackPoint(g_rollbackStack), 0);
            shell_.reset();  // the program ends without its close
        }
        const std::string kqb = plat::ReadProfileString("BackupFile", "kqb", "", ini.c_str());
        ASSERT_FALSE(kqb.empty());
        ASSERT_FALSE(plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()).empty());
        if (!backupThere) fs::remove(Os(kqb));
        boxes_.Clear();
        RecordingShell& s = Make();
        s.OnSimTimer(kSimTimerId);  // Yes to the offer of the backup
        ASSERT_GE(boxes_.shown().size(), 1u);
        EXPECT_EQ("読み込み確認", boxes_.shown()[0].caption);
        EXPECT_GT(g_railCount, 0);
        if (backupThere) {
            EXPECT_EQ(1u, boxes_.shown().size());
            EXPECT_EQ(pointTime, g_simTime);
            EXPECT_EQ(1, g_simStarted);
        } else {
            ASSERT_EQ(2u, boxes_.shown().size());
            EXPECT_EQ("読み込みファイル'" + testpaths::Shown(kqb) + "'は開けませんでした。\n", boxes_.shown()[1].text);
            EXPECT_EQ(g_startTime, g_simTime);
            EXPECT_EQ(0, g_simStarted);
        }
        shell_.reset();
    }
}

// A crash backup without rollback points: once read, the data have no name of their own, and the
// caption names none either (it named the backup file, which a later save does not use).
TEST_F(MainShellTest, TheCaptionNamesNoFileOnceTheCrashBackupIsRead) {
    const std::string ini = Internal(data_ / "qvex.ini");
    {
        RecordingShell& s = Make();
        s.OnSimTimer(kSimTimerId);
        ASSERT_TRUE(s.OnMainCommand(ID_SIMULATION_START));
        s.OnSimTimer(kSimTimerId);
        shell_.reset();  // the program ends without its close
    }
    const std::string kqb = plat::ReadProfileString("BackupFile", "kqb", "", ini.c_str());
    ASSERT_FALSE(kqb.empty());
    ASSERT_EQ("", plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()));
    const std::string backupName = plat::PathStem(kqb);
    ASSERT_FALSE(backupName.empty());
    boxes_.Clear();
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // Yes to the offer of the backup
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("読み込み確認", boxes_.shown()[0].caption);
    EXPECT_GT(g_railCount, 0);
    EXPECT_STREQ("", g_diaName);
    ASSERT_NE(nullptr, g_windowTitle);
    EXPECT_EQ(std::string::npos, g_windowTitle->caption().find(backupName)) << g_windowTitle->caption();
    shell_.reset();
}

// The request to free everything comes from inside a load, which still runs on the tables and
// the view manager: they go at the next firing (armed at once) once no window is busy, without
// the settings written.
TEST_F(MainShellTest, TheRequestToFreeEverythingIsCarriedOutOnceTheSenderHasReturned) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);
    ASSERT_GT(g_railCount, 0);
    s.OnPrivateMessage(kMsgFreeAll);
    EXPECT_FALSE(s.dataFreed());
    EXPECT_NE(nullptr, g_viewManager);
    EXPECT_EQ(1, s.LastTimer());
    s.OnClose();  // no settings written on this way out
    EXPECT_FALSE(s.dataFreed());
    g_busyLock->Begin(kKindDisplayWindow);  // a box of a track panel still up
    s.OnSimTimer(kSimTimerId);
    EXPECT_FALSE(s.dataFreed());
    g_busyLock->End();
    s.OnSimTimer(kSimTimerId);
    EXPECT_TRUE(s.dataFreed());
    EXPECT_EQ(1, s.destroyed);
    EXPECT_EQ("", plat::ReadProfileString("Setting", "CallSpeed", "", Internal(data_ / "qvex.ini").c_str()));
}

}  // namespace

namespace {

using namespace shelltest;

TEST_F(MainShellTest, TheDiaEditWindowOpensOnRequestAndItsCloseClearsTheDiagramSelection) {
    apptest::CallLog log;
    RecordingShell& s = Make();
    s.makeWindow = [&log](int w) -> ViewWindow* {
        if (w == kWinDiaEdit) return new apptest::FakeDiaEdit(&log);
        if (w == kWinDiagram) return new apptest::FakeDiagram(&log);
        return nullptr;
    };
    ASSERT_TRUE(s.OnMainCommand(ID_WINDOW_DIAGRAM));
    s.OnPrivateMessage(kMsgOpenDiaEditWindow);
    ASSERT_NE(nullptr, s.viewManager()->diaEditWindow());
    EXPECT_EQ(1, log.Count("diaEdit.Redraw"));
    // A second request only redraws the track panels.
    s.OnPrivateMessage(kMsgOpenDiaEditWindow);
    EXPECT_EQ(1, log.Count("diaEdit.Redraw"));
    // Hidden by the busy lock: the close is refused, but the diagram's selection goes.
    g_busyLock->Begin(kKindMainWindow);
    g_busyLock->AddHiddenWindow(s.viewManager()->diaEditWindow()->WindowHandle());
    s.OnPrivateMessage(kMsgCloseDiaEditWindow);
    EXPECT_EQ(1, log.Count("diagram.SelectDia(0)"));
    EXPECT_NE(nullptr, s.viewManager()->diaEditWindow());
    g_busyLock->End();
    s.OnPrivateMessage(kMsgCloseDiaEditWindow);
    EXPECT_EQ(nullptr, s.viewManager()->diaEditWindow());
    EXPECT_EQ(1, log.Count("diaEdit.deleted"));
    EXPECT_EQ(2, log.Count("diagram.SelectDia(0)"));
    s.OnMainCommand(ID_WINDOW_DIAGRAM);  // closes it
    EXPECT_EQ(1, log.Count("diagram.deleted"));
}

TEST_F(MainShellTest, ANamedWindowKeepsItsSettingsBeforeItGoesUnlessTheBusyLockHidesIt) {
    apptest::CallLog log;
    RecordingShell& s = Make();
    s.makeWindow = [&log](int w) -> ViewWindow* { return w == kWinLog ? new apptest::FakeLog(&log, "log") : nullptr; };
    s.OnMainCommand(ID_WINDOW_LOG);
    ViewWindow* w = s.viewManager()->logWindow();
    ASSERT_NE(nullptr, w);
    g_busyLock->Begin(kKindMainWindow);
    g_busyLock->AddHiddenWindow(w->WindowHandle());
    s.OnPrivateMessage(kMsgCloseLogWindow);
    EXPECT_TRUE(s.closing.empty());
    EXPECT_EQ(0, log.Count("log.deleted"));
    g_busyLock->End();
    s.OnPrivateMessage(kMsgCloseLogWindow);
    EXPECT_EQ(std::vector<int>{kWinLog}, s.closing);
    EXPECT_EQ(1, log.Count("log.deleted"));
    EXPECT_EQ(nullptr, s.viewManager()->logWindow());
}

}  // namespace

namespace {

// The frame's dialogs recorded with the clock flags and the busy lock as they were while it ran.
class DialogShell : public RecordingShell {
public:
    struct Seen {
        int command;
        int active, running;
        bool busy;
    };
    std::vector<Seen> seen;

protected:
    int FrameRunDialog(int command, int*, std::string*) override {
        seen.push_back({command, g_simActive, g_simRunning, g_busyLock && g_busyLock->IsBusy()});
        return plat::IDOK;
    }
};

TEST_F(MainShellTest, DialogCommandsRunTheirDialogUnderTheBusyLockWithTheClockHeldAsNeeded) {
    shell_ = std::make_unique<DialogShell>();
    shell_->ConstructCore();
    shell_->FrameCreated();
    auto& s = static_cast<DialogShell&>(*shell_);
    struct Case {
        int command;
        int active, running;  // while the dialog is up, both 1 before
    } const cases[] = {
        {ID_ACCIDENT_LIST, 0, 1},
        {ID_ACCIDENT_PROPERTY, 1, 1},
        {ID_ACCIDENT_MANUAL_SETTING, 0, 1},
        {ID_OPTION_WARNING, 1, 0},
        {ID_SIMULATION_PASSENGER_OPTION, 1, 1},
        {ID_WINDOW_STATION_DIALOG, 1, 1},
        {ID_OPTION_FONT_SETTING, 1, 1},
        {ID_OPTION_LINE_AND_COLOR_SETTING, 1, 1},
        {ID_DIA_SELECT_SERIES, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        s.seen.clear();
        boxes_.Clear();
        g_simActive = g_simRunning = 1;
        EXPECT_TRUE(s.OnMainCommand(c.command));
        ASSERT_EQ(s.seen.size(), 1u);
        EXPECT_EQ(s.seen[0].command, c.command);
        EXPECT_EQ(s.seen[0].active, c.active);
        EXPECT_EQ(s.seen[0].running, c.running);
        EXPECT_TRUE(s.seen[0].busy);
        EXPECT_EQ(g_simActive, 1);
        EXPECT_EQ(g_simRunning, 1);
        EXPECT_FALSE(g_busyLock->IsBusy());
        EXPECT_TRUE(boxes_.shown().empty());
    }
    g_simRunning = 0;
    // At the limit of simultaneous disruptions the manual one is refused before its dialog.
    g_accidentMax = 0;
    s.seen.clear();
    EXPECT_TRUE(s.OnMainCommand(ID_ACCIDENT_MANUAL_SETTING));
    EXPECT_TRUE(s.seen.empty());
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "同時発生数を超えました。");
}

// The warning settings hold the clock while they are up: the panels' clock buttons show it
// standing meanwhile and running again afterwards.
TEST_F(MainShellTest, TheWarningSettingsSetThePanelsClockButtonsAsTheyHoldAndGiveBackTheClock) {
    class PanelShell : public RecordingShell {
    public:
        apptest::ClockButtonsPanel* panel = nullptr;
        int runningSeenDuringDialog = -1;

    protected:
        int FrameRunDialog(int, int*, std::string*) override {
            runningSeenDuringDialog = panel->running;
            return plat::IDOK;
        }
    };
    auto owned = std::make_unique<PanelShell>();
    PanelShell& s = *owned;
    shell_ = std::move(owned);
    s.ConstructCore();
    s.FrameCreated();
    apptest::CallLog log;
    ViewManager& vm = *s.viewManager();
    ViewManager::Factories f = vm.factories();
    f.displayWindow = [&](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        return s.panel = new apptest::ClockButtonsPanel(&log, n);
    };
    vm.SetFactories(std::move(f));
    ASSERT_NE(vm.OpenDisplayWindow(0), nullptr);
    g_simStarted = 1;
    g_simActive = g_simRunning = 1;
    s.panel->running = -1;
    EXPECT_TRUE(s.OnMainCommand(ID_OPTION_WARNING));
    EXPECT_EQ(s.runningSeenDuringDialog, 0);
    EXPECT_EQ(g_simRunning, 1);
    EXPECT_EQ(s.panel->running, 1);
    vm.CloseAllDisplayWindows();
    g_simStarted = g_simRunning = 0;
}

TEST_F(MainShellTest, TheAccidentGeneratorsAndRestoreAllWorkOnTheSampleLine) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line
    ASSERT_GT(g_railCount, 0);
    g_accidentMax = 10;
    const int before = g_accidentRailCount;
    EXPECT_TRUE(s.OnMainCommand(ID_ACCIDENT_SIGNAL_BREAKDOWN));
    ASSERT_GT(g_accidentRailCount, before);
    const AccidentSchedule& made = *g_accidentRails[g_accidentRailCount].schedule;
    EXPECT_EQ(made.start, g_simTime + 1);
    EXPECT_TRUE(s.OnMainCommand(ID_ACCIDENT_RESTORE_ALL));
    EXPECT_EQ(g_accidentRails[g_accidentRailCount].schedule->end, g_simTime + 1);
    EXPECT_TRUE(boxes_.shown().empty());
}

}  // namespace

namespace {

TEST_F(MainShellTest, OperationOrdersReachTheTrainsOfTheirDirectionOnly) {
    RecordingShell& s = Make();
    // Before any load there are no trains: nothing is written.
    EXPECT_TRUE(s.OnMainCommand(ID_OPERATION_ALL_SUSPEND));
    s.OnSimTimer(kSimTimerId);  // the sample line
    ASSERT_GT(g_trainCount, 1);
    struct Case {
        int command, direction, order;
    } const cases[] = {
        {ID_OPERATION_LEFTWARD_STOP, 1, kOrderSuspend}, {ID_OPERATION_RIGHTWARD_NOTICE, 2, kOrderNotice},
        {ID_OPERATION_ALL_RESUME, 0, kOrderNormal},     {ID_OPERATION_ALL_NOTICE, 0, kOrderNotice},
        {ID_OPERATION_RIGHTWARD_RESUME, 2, kOrderNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<int> before;
        for (int t = 0; t <= g_trainCount; ++t) {
            before.push_back(g_trains[t].order);
            g_trains[t].suspendTarget = 7;
            g_trains[t].departureOrder = 1;
        }
        EXPECT_TRUE(s.OnMainCommand(c.command));
        // Record 0 is scratch: never given an order.
        EXPECT_EQ(g_trains[0].order, before[0]);
        EXPECT_EQ(g_trains[0].suspendTarget, 7);
        EXPECT_EQ(g_trains[0].departureOrder, 1);
        for (int t = 1; t <= g_trainCount; ++t) {
            const Train& train = g_trains[t];
            const bool hit = c.direction == 0 || train.direction == c.direction;
            EXPECT_EQ(train.order, hit ? c.order : before[static_cast<std::size_t>(t)]) << t;
            EXPECT_EQ(train.suspendTarget, hit ? 0 : 7) << t;
            EXPECT_EQ(train.departureOrder, hit && c.order != kOrderNormal ? 0 : 1) << t;
        }
    }
    EXPECT_TRUE(boxes_.shown().empty());
}

// The panels show a group order at once: before a start nothing else redraws them.
TEST_F(MainShellTest, AnOperationOrderRedrawsTheTrackPanels) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line
    ASSERT_EQ(g_simStarted, 0);
    apptest::CallLog log;
    const apptest::FakePanelZero panel(*s.viewManager(), log);
    for (int command : {ID_OPERATION_ALL_SUSPEND, ID_OPERATION_LEFTWARD_NOTICE, ID_OPERATION_ALL_RESUME}) {
        log.Clear();
        EXPECT_TRUE(s.OnMainCommand(command));
        EXPECT_GE(log.Count("panel0.Redraw"), 1) << command;
    }
}

}  // namespace

namespace {

TEST_F(MainShellTest, OptionSwitchesTickWhatTheyReallyDid) {
    // DirectSound asked for by the settings, but no sound kit can start here.
    plat::WritePrivateProfileString("Setting", "DirectSound", "1", Internal(data_ / "qvex.ini").c_str());
    RecordingShell& s = Make();
    EXPECT_FALSE(g_soundManager->IsDirectSound());
    EXPECT_FALSE(s.checks.at(ID_OPTION_USE_DIRECT_SOUND));
    boxes_.Answer(plat::IDYES);
    EXPECT_TRUE(s.OnMainCommand(ID_OPTION_USE_DIRECT_SOUND));
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "DirectSound確認");
    EXPECT_FALSE(s.checks.at(ID_OPTION_USE_DIRECT_SOUND));

    const bool sound = g_soundManager->IsSoundOn() != 0;
    s.OnMainCommand(ID_OPTION_SOUND);
    EXPECT_EQ(g_soundManager->IsSoundOn() != 0, !sound);
    EXPECT_EQ(s.checks.at(ID_OPTION_SOUND), !sound);

    struct Toggle {
        int command;
        int* flag;
    } const toggles[] = {{ID_OPTION_BACKUP, &g_backupEnabled}, {ID_OPTION_USE_UNDO, &g_useUndo},
                         {ID_OPTION_USE_DUPLICATE_CHECK, &g_useDuplicateCheck}};
    for (const Toggle& t : toggles) {
        const int before = *t.flag;
        s.OnMainCommand(t.command);
        EXPECT_EQ(*t.flag, !before) << t.command;
        EXPECT_EQ(s.checks.at(t.command), !before) << t.command;
        s.OnMainCommand(t.command);
        EXPECT_EQ(*t.flag, before) << t.command;
    }

    // The extended functions only after Yes; off again without a question.
    boxes_.Clear();
    g_extensionEnabled = 0;
    boxes_.Answer(plat::IDNO).Answer(plat::IDYES);
    s.OnMainCommand(ID_OPTION_EXTENSION);
    EXPECT_EQ(g_extensionEnabled, 0);
    s.OnMainCommand(ID_OPTION_EXTENSION);
    EXPECT_EQ(g_extensionEnabled, 1);
    EXPECT_TRUE(s.checks.at(ID_OPTION_EXTENSION));
    s.OnMainCommand(ID_OPTION_EXTENSION);
    EXPECT_EQ(g_extensionEnabled, 0);
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[1].caption, "拡張機能確認");
}

}  // namespace

namespace {

TEST_F(MainShellTest, WebHelpAsksFirstAndHandsTheAddressToTheBrowserAsOneArgument) {
    EXPECT_EQ(WebHelpAddress("https://h.example/cgi-bin/help_receive.cgi", "faq"),
              "https://h.example/cgi-bin/help_receive.cgi?app=qvex1230&from=soft&soft=qvex&beta=0003&mode=faq");
    RecordingShell& s = Make();
    const fs::path log = data_ / "opened.txt";
    const fs::path script = data_ / "opener.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    plat::SetShellOpenProgram(script.string().c_str());
    boxes_.Answer(plat::IDNO).Answer(plat::IDYES);
    s.OnMainCommand(ID_HELP_ONLINE);  // No: nothing opens
    s.OnMainCommand(ID_HELP_HOMEPAGE);
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].caption, "インターネット接続確認");
    const std::string expected = WebHelpAddress(kDefaultHelpUrl, "top") + "\n";
    auto read = [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(testwait::WaitUntil([&] { return read() == expected; }));
    EXPECT_EQ(read(), expected);
    plat::SetShellOpenProgram(nullptr);
}

}  // namespace

namespace {

TEST_F(MainShellTest, InterlockingDerivesLeversAndButtonsOnTheSampleLine) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line
    ASSERT_GT(g_railCount, 0);
    if (g_mapSetting.UseInterlocking) {
        // Switching off keeps the levers and asks nothing.
        const int levers = g_routeLeverCount;
        EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
        EXPECT_EQ(g_mapSetting.UseInterlocking, 0);
        EXPECT_EQ(g_routeLeverCount, levers);
        EXPECT_TRUE(boxes_.shown().empty());
    }
    g_dataModified = 0;
    boxes_.Answer(plat::IDYES);
    EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "進路制御方式確認") << boxes_.shown()[0].text;
    EXPECT_EQ(g_mapSetting.UseInterlocking, 1);
    ASSERT_GT(g_routeLeverCount, 0);
    ASSERT_GT(g_routeButtonCount, 0);
    // Every lever and button sits on a rail that knows it; levers that work alone are on request.
    for (int l = 1; l <= g_routeLeverCount; ++l) {
        int on = 0;
        for (int r = 1; r <= g_railCount; ++r)
            if (g_rails[r].routeLever == l) ++on;
        EXPECT_EQ(on, 1) << l;
        EXPECT_NE(g_routeLevers[l].controlMode, 1) << l;
    }
    for (int b = 1; b <= g_routeButtonCount; ++b) {
        int on = 0;
        for (int r = 1; r <= g_railCount; ++r)
            if (g_rails[r].routeButton == b) ++on;
        EXPECT_EQ(on, 1) << b;
    }
    for (int r = 1; r <= g_railCount; ++r) {
        if (g_rails[r].routeLever) {
            EXPECT_NE(g_rails[r].nextRail, 0) << r;
        }
    }
    EXPECT_NE(g_dataModified, 0);
}

// The first lever and button whose route runs over a point (with offNormal, one it throws off
// its normal position): the point, 0 when there is none.
static int FindLeverRouteOverAPoint(bool offNormal, int* lever, int* button) {
    std::vector<int> path(static_cast<std::size_t>(g_railCount) + 1);
    for (int l = 1; IsRouteLeverIndex(l); ++l)
        for (int b = 1; IsRouteButtonIndex(b); ++b) {
            if (!FindRoutePath(path.data(), FindRailOfRouteLever(l), FindRailOfRouteButton(b), 0)) continue;
            for (std::size_t k = 0; path[k] != 0; ++k) {
                const int p = IsPRailIndex(g_rails[path[k]].pRail) ? g_pRails[g_rails[path[k]].pRail].point : 0;
                if (p && (!offNormal || !PointPositionEntrySet(p, path[k]))) {
                    *lever = l, *button = b;
                    return p;
                }
            }
        }
    return 0;
}

// A route set from the panel before the start holds its points; once the panel is switched off
// no lever can cancel it, so the switch gives the points back to the dispatcher's hand. So too
// for a route the lever keeps as its normal route.
TEST_F(MainShellTest, SwitchingTheInterlockingOffFreesThePointsOfTheRoutesSetFromThePanel) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line
    for (const bool normalRoute : {false, true}) {
        SCOPED_TRACE(normalRoute);
        if (!g_mapSetting.UseInterlocking) {
            boxes_.Answer(plat::IDNO);
            ASSERT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
        }
        ASSERT_EQ(g_mapSetting.UseInterlocking, 1);
        // A lever and a button whose route runs over a point.
        int lever = 0, button = 0;
        const int point = FindLeverRouteOverAPoint(false, &lever, &button);
        ASSERT_NE(point, 0);
        ASSERT_EQ(RequestRoute(FindRailOfRouteLever(lever), FindRailOfRouteButton(button), nullptr, 0, 0), 1);
        ASSERT_EQ(g_routeLevers[lever].setButton, button);
        if (normalRoute) g_routeLevers[lever].targetButton = button;
        ASSERT_EQ(OperatePoint(point, 1, 1, 0), 0);  // locked by the route
        // A dia opened for editing before the switch keeps an undo copy of the running state.
        const int useUndo = g_useUndo;
        g_useUndo = 1;
        s.diaEditController()->TakeUndoSnapshot();

        boxes_.Answer(plat::IDNO);
        ASSERT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
        ASSERT_EQ(g_mapSetting.UseInterlocking, 0);
        for (const bool undone : {false, true}) {
            SCOPED_TRACE(undone);
            if (undone) s.diaEditController()->Undo();
            if (!normalRoute) {
                EXPECT_EQ(g_routeLevers[lever].setButton, 0);
                EXPECT_EQ(g_routeButtons[button].lever, 0);
            }
            for (int c = 1; IsPRailIndex(c); ++c) EXPECT_NE(g_pRails[c].routeLock, lever) << c;
            EXPECT_EQ(OperatePoint(point, 1, 1, 0), 1);
        }
        g_useUndo = useUndo;
    }
}

// A lever's normal route, set before the start, stays set through the data re-initialisation of
// the start: with its points and its locks, not as a route the points no longer keep. Not with the
// panel switched off.
TEST_F(MainShellTest, ANormalRouteKeepsItsPointsAndLocksThroughTheDataInitialisation) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line
    if (!g_mapSetting.UseInterlocking) {
        boxes_.Answer(plat::IDNO);
        ASSERT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
    }
    ASSERT_EQ(g_mapSetting.UseInterlocking, 1);
    // A lever and a button whose route throws a point off its normal position.
    int lever = 0, button = 0;
    const int point = FindLeverRouteOverAPoint(true, &lever, &button);
    ASSERT_NE(point, 0);
    ASSERT_EQ(RequestRoute(FindRailOfRouteLever(lever), FindRailOfRouteButton(button), nullptr, 0, 0), 1);
    ASSERT_NE(g_points[point].position, g_points[point].normalPosition);
    g_routeLevers[lever].targetButton = button;  // made the lever's normal route

    ResetTrainsAndPoints();
    EXPECT_EQ(g_routeLevers[lever].setButton, button);
    EXPECT_EQ(g_routeButtons[button].lever, lever);
    EXPECT_NE(g_points[point].position, g_points[point].normalPosition);
    int locked = 0;
    for (int c = 1; IsPRailIndex(c); ++c) locked += g_pRails[c].routeLock == lever;
    EXPECT_GT(locked, 0);
    EXPECT_EQ(OperatePoint(point, 1, 1, 0), 0);  // held by the route

    // Without the panel no lever is worked: the start locks nothing the hand could not free.
    boxes_.Answer(plat::IDNO);
    ASSERT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
    ASSERT_EQ(g_mapSetting.UseInterlocking, 0);
    ResetTrainsAndPoints();
    for (int c = 1; IsPRailIndex(c); ++c) EXPECT_EQ(g_pRails[c].routeLock, 0) << c;
    EXPECT_EQ(OperatePoint(point, 1, 1, 0), 1);
}

// The switch changes the data while the clock stands, when no tick rewrites the caption: the
// edited mark shows at once, both ways.
TEST_F(MainShellTest, SwitchingTheInterlockingShowsTheEditedMarkInTheCaption) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line
    ASSERT_NE(nullptr, g_windowTitle);
    for (int round = 0; round < 2; ++round) {
        g_dataModified = 0;
        ShowCommandBuffer();
        ASSERT_EQ(std::string::npos, g_windowTitle->caption().find("（更新）"));
        boxes_.Answer(plat::IDNO);
        const int mode = g_mapSetting.UseInterlocking;
        EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
        ASSERT_NE(mode, g_mapSetting.UseInterlocking);
        EXPECT_NE(std::string::npos, g_windowTitle->caption().find("（更新）")) << round << " " << g_windowTitle->caption();
    }
}

// A track panel's lever dialog may be open: the panel is not derived anew beneath it, and the
// refusal names the busy window.
TEST_F(MainShellTest, InterlockingIsNotSwitchedWhileAnotherWindowWorks) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line
    ASSERT_NE(nullptr, g_busyLock);
    const int mode = g_mapSetting.UseInterlocking, levers = g_routeLeverCount;
    g_dataModified = 0;
    g_busyLock->Begin(kKindDisplayWindow);
    EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
    g_busyLock->End();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "運行管理盤ウインドウが作業中です。\n");
    EXPECT_EQ(boxes_.shown()[0].caption, "操作エラー");
    EXPECT_EQ(g_mapSetting.UseInterlocking, mode);
    EXPECT_EQ(g_routeLeverCount, levers);
    EXPECT_EQ(g_dataModified, 0);
}

TEST_F(MainShellTest, InterlockingNeedsYardsThatHoldEveryPoint) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);
    const int mode = g_mapSetting.UseInterlocking;
    const int area = g_mapSetting.UseArea;
    g_mapSetting.UseArea = 0;
    EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "構内設定エラー");
    EXPECT_EQ(g_mapSetting.UseInterlocking, mode);
    g_mapSetting.UseArea = area;
}

}  // namespace

namespace {

using namespace shelltest;

// DebugDijkstra puts the passenger behaviour model in the caption in place of the safety device.
TEST_F(MainShellTest, TheRouteSearchSwitchShowsTheBehaviourModelInTheCaption) {
    struct Case {
        const char* useDijkstra;
        const char* debugDijkstra;
        const char* shown;
        const char* hidden;
    };
    const Case cases[] = {
        {"1", "1", "  旅客行動：ダイクストラ", "保安装置："},
        {"0", "1", "  旅客行動：従来", "保安装置："},
        {"1", "0", "  保安装置：", "旅客行動"},
    };
    const std::string ini = Internal(data_ / "qvex.ini");
    for (const Case& c : cases) {
        shell_.reset();
        plat::WritePrivateProfileString("Setting", "UseDijkstra", c.useDijkstra, ini.c_str());
        plat::WritePrivateProfileString("Setting", "DebugDijkstra", c.debugDijkstra, ini.c_str());
        RecordingShell& s = Make();
        s.OnSimTimer(kSimTimerId);
        ASSERT_NE(nullptr, g_windowTitle);
        const std::string caption = g_windowTitle->caption();
        EXPECT_NE(std::string::npos, caption.find(c.shown)) << c.useDijkstra << c.debugDijkstra;
        EXPECT_EQ(std::string::npos, caption.find(c.hidden)) << c.useDijkstra << c.debugDijkstra;
    }
}

}  // namespace

namespace {

// The levers and buttons are derived onto the rails, which no undo copy holds: an undo of the dia
// editing after the derivation leaves every lever and button on the rail that names it.
TEST_F(MainShellTest, AnUndoAfterTheInterlockingDerivationKeepsTheLeversOnTheirRails) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line
    ASSERT_GT(g_railCount, 0);
    if (g_mapSetting.UseInterlocking) {
        EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
    }
    ASSERT_EQ(g_mapSetting.UseInterlocking, 0);
    for (int r = 1; r <= g_railCount; ++r) g_rails[r].routeLever = g_rails[r].routeButton = 0;
    g_routeLeverCount = g_routeButtonCount = 0;
    DiaEditController* controller = s.diaEditController();
    ASSERT_NE(controller, nullptr);
    g_useUndo = 1;
    controller->TakeUndoSnapshot();  // as opening a dia for editing does
    boxes_.Answer(plat::IDYES);
    EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));
    ASSERT_GT(g_routeLeverCount, 0);
    controller->Undo();
    ASSERT_GT(g_routeLeverCount, 0);
    for (int r = 1; r <= g_railCount; ++r) {
        EXPECT_TRUE(!g_rails[r].routeLever || IsRouteLeverIndex(g_rails[r].routeLever)) << r;
        EXPECT_TRUE(!g_rails[r].routeButton || IsRouteButtonIndex(g_rails[r].routeButton)) << r;
    }
}

}  // namespace

namespace {

// A route the dispatcher set before the panel is derived anew belongs to a lever that is gone:
// its locks go with it, and the points it held can be thrown again.
TEST_F(MainShellTest, DerivingThePanelAnewDropsTheLocksOfTheRoutesSetBefore) {
    RecordingShell& s = Make();
    s.OnSimTimer(kSimTimerId);  // the sample line, with its panel
    ASSERT_EQ(g_mapSetting.UseInterlocking, 1);
    // A route over a point, set by hand before the start.
    int point = 0;
    for (int lr = 1; lr <= g_railCount && !point; ++lr) {
        const int l = g_rails[lr].routeLever;
        if (!l || g_routeLevers[l].setButton) continue;
        for (int br = 1; br <= g_railCount && !point; ++br) {
            if (!g_rails[br].routeButton || !RequestRoute(lr, br, nullptr, 0, 0)) continue;
            for (int p = 1; p <= g_pRailCount && !point; ++p)
                if (g_pRails[p].routeLock == l && g_pRails[p].point) point = g_pRails[p].point;
            if (!point) ReleaseRoute(l);
        }
    }
    ASSERT_NE(point, 0);
    EXPECT_EQ(OperatePoint(point, 1, 1, 0), 0);  // held by the route
    EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));  // off: the panel stays
    boxes_.Answer(plat::IDYES);
    EXPECT_TRUE(s.OnMainCommand(ID_SIMULATION_USE_INTERLOCKING));  // on: derived anew
    ASSERT_EQ(g_mapSetting.UseInterlocking, 1);
    // Only the fixed routes of the new panel lock anything, each by its own lever.
    for (int p = 1; p <= g_pRailCount; ++p) {
        const int l = g_pRails[p].routeLock;
        if (!l) continue;
        ASSERT_TRUE(IsRouteLeverIndex(l)) << p;
        EXPECT_NE(g_routeLevers[l].setButton, 0) << p;
        EXPECT_EQ(g_pRails[p].point, 0) << p;
    }
    EXPECT_EQ(OperatePoint(point, 1, 1, 0), 1);
}

}  // namespace
