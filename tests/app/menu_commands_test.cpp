// The File, Simulation, Dia and Map commands of the main shell on the sample line, with the
// frame's dialogs and file dialogs answered by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/app_fakes.h"
#include "app/key_handler.h"
#include "app/main_shell.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/passenger_setting.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/train.h"
#include "model/random.h"
#include "resources/command_ids.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/shell_settings.h"
#include "services/window_title.h"
#include "shell_fixture.h"
#include "sim/passenger_flow.h"
#include "sim/simulation_tick.h"
#include "platform/fs/file.h"
#include "storage/crew_texts.h"
#include "storage/dia_io.h"
#include "shown_path.h"

namespace {

using namespace shelltest;

// A shell whose menu dialogs and file dialogs answer from the test.
class DialogShell : public RecordingShell {
public:
    std::function<int(int command, int* value, std::string* text)> dialog;
    std::vector<int> dialogs;
    std::vector<FileDialogRequest> fileRequests;
    std::string fileAnswer;  // empty: the file dialog is cancelled

    bool FileDialog(const FileDialogRequest& request, std::string* path) override {
        fileRequests.push_back(request);
        if (fileAnswer.empty()) return false;
        *path = fileAnswer;
        return true;
    }

protected:
    int FrameRunDialog(int command, int* value, std::string* text) override {
        dialogs.push_back(command);
        return dialog ? dialog(command, value, text) : plat::IDCANCEL;
    }
};

class MenuCommandTest : public TempMachine {
protected:
    void SetUp() override {
        TempMachine::SetUp();
        ShipData();
        Start(true);
        shell_ = std::make_unique<DialogShell>();
        shell_->ConstructCore();
        shell_->FrameCreated();
        shell_->OnSimTimer(kSimTimerId);  // the first tick loads the sample line
        ASSERT_GT(g_pRailCount, 1);
        g_dataModified = 0;
        boxes_.Clear();
    }
    void TearDown() override {
        shell_.reset();
        TempMachine::TearDown();
    }
    std::unique_ptr<DialogShell> shell_;
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(MenuCommandTest, ElectrificationToAllRailsMarksTheDataModified) {
    const int first = g_pRails[1].electrification;
    int offered = -1;
    shell_->dialog = [&](int, int* value, std::string*) {
        offered = *value;
        *value = 6;
        return plat::IDOK;
    };
    EXPECT_TRUE(shell_->OnMainCommand(ID_MAP_CHANGE_ELECTRIFICATION));
    EXPECT_EQ(offered, first);
    for (int p = 1; p <= g_pRailCount; ++p) ASSERT_EQ(g_pRails[p].electrification, 6) << p;
    EXPECT_EQ(g_dataModified, 1);

    // Cancel changes nothing; a map without track connections offers 0.
    g_dataModified = 0;
    shell_->dialog = [&](int, int* value, std::string*) {
        *value = 2;
        return plat::IDCANCEL;
    };
    shell_->OnMainCommand(ID_MAP_CHANGE_ELECTRIFICATION);
    EXPECT_EQ(g_pRails[1].electrification, 6);
    EXPECT_EQ(g_dataModified, 0);
    const int count = g_pRailCount;
    g_pRailCount = 0;
    shell_->dialog = [&](int, int* value, std::string*) {
        offered = *value;
        return plat::IDCANCEL;
    };
    shell_->OnMainCommand(ID_MAP_CHANGE_ELECTRIFICATION);
    g_pRailCount = count;
    EXPECT_EQ(offered, 0);
}

// The dia settings dialogs edit what the dia file keeps: OK marks the data modified, Cancel not.
TEST_F(MenuCommandTest, DiaSettingsDialogsMarkTheDataModifiedOnOkOnly) {
    for (int command : {ID_DIA_DIA_TIME_UNIT, ID_DIA_DIA_TYPE, ID_DIA_STATION_STOP_TIME, ID_DIA_VELOCITY_TYPE,
                        ID_DIA_DIA_PROPERTY, ID_DIA_SIMULATION_START_TIME}) {
        for (int answer : {plat::IDCANCEL, plat::IDOK}) {
            g_dataModified = 0;
            shell_->dialogs.clear();
            shell_->dialog = [answer](int, int*, std::string*) { return answer; };
            EXPECT_TRUE(shell_->OnMainCommand(command));
            EXPECT_EQ(shell_->dialogs, std::vector<int>{command});
            EXPECT_EQ(g_dataModified, answer == plat::IDOK ? 1 : 0) << command << " answer " << answer;
        }
    }
}

// What these dialogs change shows in the dia windows at once on OK: before a start nothing else
// redraws them. Cancel leaves them alone.
TEST_F(MenuCommandTest, DiaWindowsShowTheTitleVelocityTypesAndElectrificationAtOnce) {
    ASSERT_EQ(g_simStarted, 0);
    ViewManager& vm = *shell_->viewManager();
    apptest::CallLog log;
    apptest::FakeTimetable timetable(&log);
    apptest::FakeDiagram diagram(&log);
    apptest::FakeDiaEdit diaEdit(&log);
    vm.SetTimetableWindow(&timetable);
    vm.SetDiagramWindow(&diagram);
    vm.SetDiaEditWindow(&diaEdit);
    for (int command : {ID_DIA_DIA_PROPERTY, ID_DIA_VELOCITY_TYPE, ID_MAP_CHANGE_ELECTRIFICATION}) {
        for (int answer : {plat::IDCANCEL, plat::IDOK}) {
            log.Clear();
            shell_->dialog = [answer](int, int*, std::string*) { return answer; };
            EXPECT_TRUE(shell_->OnMainCommand(command));
            const int expected = answer == plat::IDOK ? 1 : 0;
            EXPECT_EQ(log.Count("timetable.Redraw"), expected) << command << " answer " << answer;
            EXPECT_EQ(log.Count("diagram.Relayout"), expected) << command << " answer " << answer;
            EXPECT_EQ(log.Count("diaEdit.Redraw"), expected) << command << " answer " << answer;
        }
    }
    vm.SetTimetableWindow(nullptr);
    vm.SetDiagramWindow(nullptr);
    vm.SetDiaEditWindow(nullptr);
}

// A new start time sets the clock before a start: the dia graph draws its clock line at the new
// time at once, since no tick redraws it while the clock stands. Cancel leaves the windows alone.
TEST_F(MenuCommandTest, StartTimeMovesTheDiaGraphClockAtOnce) {
    ASSERT_EQ(g_simStarted, 0);
    ViewManager& vm = *shell_->viewManager();
    apptest::CallLog log;
    apptest::FakeDiagram diagram(&log);
    vm.SetDiagramWindow(&diagram);
    const int before = g_simTime;
    for (int answer : {plat::IDCANCEL, plat::IDOK}) {
        log.Clear();
        shell_->dialog = [answer](int command, int*, std::string*) {
            EXPECT_EQ(command, ID_DIA_SIMULATION_START_TIME);
            if (answer == plat::IDOK) g_startTime = g_simTime = 5 * 3600 + 30 * 60;  // as the dialog's OK
            return answer;
        };
        EXPECT_TRUE(shell_->OnMainCommand(ID_DIA_SIMULATION_START_TIME));
        EXPECT_EQ(log.Count("diagram.Relayout"), answer == plat::IDOK ? 1 : 0) << answer;
    }
    EXPECT_NE(g_simTime, before);
    vm.SetDiagramWindow(nullptr);
}

// The track panels show the disruptions of the list dialog at once: with the clock stopped nothing
// else redraws them.
TEST_F(MenuCommandTest, TheDisruptionListRedrawsTheTrackPanels) {
    apptest::CallLog log;
    const apptest::FakePanelZero panel(*shell_->viewManager(), log);
    log.Clear();
    std::vector<int> run;
    shell_->dialog = [&](int command, int*, std::string*) {
        run.push_back(command);
        EXPECT_EQ(log.Count("panel0.Redraw"), 0);
        return plat::IDCANCEL;
    };
    EXPECT_TRUE(shell_->OnMainCommand(ID_ACCIDENT_LIST));
    EXPECT_EQ(run, std::vector<int>{ID_ACCIDENT_LIST});
    EXPECT_GE(log.Count("panel0.Redraw"), 1);
}

// The disruption set up by hand starts at the second after the one the dialog opened at. The
// clock stands while the dialog is open, or that second lies behind the clock when the dialog is
// answered (hours behind at a high speed ratio): the disruption would start unannounced, or be
// over before it was made.
TEST_F(MenuCommandTest, TheClockStandsWhileADisruptionIsSetUpByHand) {
    ASSERT_TRUE(shell_->OnMainCommand(ID_SIMULATION_START));
    ASSERT_EQ(g_simRunning, 1);
    const int opened = g_simTime;
    int answered = -1;
    shell_->dialog = [&](int command, int*, std::string*) {
        EXPECT_EQ(command, ID_ACCIDENT_MANUAL_SETTING);
        for (int k = 0; k < 5; ++k) shell_->OnSimTimer(kSimTimerId);  // the dialog's message loop
        answered = g_simTime;
        return plat::IDCANCEL;
    };
    EXPECT_TRUE(shell_->OnMainCommand(ID_ACCIDENT_MANUAL_SETTING));
    EXPECT_EQ(answered, opened);
    EXPECT_EQ(g_simActive, 1);
    shell_->OnSimTimer(kSimTimerId);
    EXPECT_EQ(g_simTime, opened + 1);  // and runs again afterwards
}

// The passenger options are saved in the dia header: OK marks the data modified, Cancel not.
TEST_F(MenuCommandTest, PassengerOptionsMarkTheDataModifiedOnOkOnly) {
    for (int answer : {plat::IDCANCEL, plat::IDOK}) {
        g_dataModified = 0;
        std::vector<int> run;
        shell_->dialog = [&](int command, int*, std::string*) {
            run.push_back(command);
            return answer;
        };
        EXPECT_TRUE(shell_->OnMainCommand(ID_SIMULATION_PASSENGER_OPTION));
        EXPECT_EQ(run, std::vector<int>{ID_SIMULATION_PASSENGER_OPTION});
        EXPECT_EQ(g_dataModified, answer == plat::IDOK ? 1 : 0) << answer;
        // The edited mark shows at once, though the clock stands.
        ASSERT_NE(g_windowTitle, nullptr);
        EXPECT_EQ(g_windowTitle->caption().find("（更新）") != std::string::npos, answer == plat::IDOK)
            << answer << " " << g_windowTitle->caption();
    }
}

// A run of the sample line begun with the passengers' model and switch given, ten minutes in; the
// passenger settings are put back when the test ends.
class PassengerRunTest : public MenuCommandTest {
protected:
    void SetUp() override {
        MenuCommandTest::SetUp();
        setting_ = g_passengerSetting;
        off_ = g_passengerOff;
    }
    void TearDown() override {
        g_passengerSetting = setting_;
        g_passengerOff = off_;
        MenuCommandTest::TearDown();
    }
    ViewManager* StartRun(int model, int off) {
        g_passengerSetting.model = model;
        g_passengerOff = off;
        model::SeedRandom(7);
        EXPECT_TRUE(shell_->OnMainCommand(ID_SIMULATION_START));
        EXPECT_EQ(g_simStarted, 1);
        ViewManager* vm = shell_->viewManager();
        for (int s = 0; s < 600; ++s) RunSimulatedSecond(vm);
        return vm;
    }
    // The passengers that appear in the next half hour.
    int BoardedInHalfAnHour(ViewManager* vm) {
        ResetPassengerCounts();
        for (int s = 0; s < 1800; ++s) RunSimulatedSecond(vm);
        return g_passengerCounts.boarded;
    }
    PassengerSetting setting_{};
    int off_ = 0;
};

// A run started with the passenger simulation left out has no routes: switched on in the options,
// the passengers that appear board their trains (in the route-search model, which finds no
// leg in a table never searched), and the caption shows the clock again.
TEST_F(PassengerRunTest, PassengersSwitchedOnDuringARunBoardTheirTrains) {
    ViewManager* vm = StartRun(1, 1);
    shell_->dialog = [](int, int*, std::string*) {
        g_passengerOff = 0;
        return plat::IDOK;
    };
    ASSERT_TRUE(shell_->OnMainCommand(ID_SIMULATION_PASSENGER_OPTION));
    EXPECT_GT(BoardedInHalfAnHour(vm), 0);
    ASSERT_NE(g_windowTitle, nullptr);
    EXPECT_EQ(g_windowTitle->caption().find("平均所要時間算出中"), std::string::npos);
}

// "/dijkstra" typed during a run moves the passengers to the route-search model, whose tables the
// start did not search: they are searched then, so the passengers that appear still board.
TEST_F(PassengerRunTest, RouteSearchModelTypedDuringARunStillBoardsPassengers) {
    ViewManager* vm = StartRun(0, 0);
    for (char c : std::string("/DIJKSTRA")) HandleSharedKeyDown(*vm, c == '/' ? 0xBF : static_cast<unsigned>(c), nullptr, {});
    ASSERT_EQ(g_passengerSetting.model, 1);
    EXPECT_GT(BoardedInHalfAnHour(vm), 0);
}

// The crew texts are saved with the dia: taking them from a file marks the data modified, a
// cancelled file choice does not.
TEST_F(MenuCommandTest, OpeningCrewMessagesMarksTheDataModified) {
    const fs::path file = root_ / "crew.ini";
    {
        std::ofstream out(file);
        out << "[停車中・状態]\nドア閉=ドアが閉まります\n";
    }
    shell_->fileAnswer.clear();
    EXPECT_TRUE(shell_->OnMainCommand(ID_FILE_OPEN_CREW_MESSAGE));
    EXPECT_EQ(g_dataModified, 0);
    shell_->fileAnswer = Internal(file);
    EXPECT_TRUE(shell_->OnMainCommand(ID_FILE_OPEN_CREW_MESSAGE));
    EXPECT_STREQ(g_crewMessages[47], "ドアが閉まります");
    EXPECT_EQ(g_dataModified, 1);
    ASSERT_FALSE(boxes_.shown().empty());
    EXPECT_EQ(boxes_.shown().back().text, "車内放送データが設定されました。");
}

// A crew message file that cannot be read (a folder; a file whose reading fails) leaves the texts
// as they were and says so: it is neither taken as a file without texts nor reported as set.
TEST_F(MenuCommandTest, ACrewMessageFileThatCannotBeReadChangesNothing) {
    const fs::path folder = root_ / "crew.kqc";
    fs::create_directories(folder);
    const fs::path broken = root_ / "broken.kqc";
    fs::create_symlink("/proc/self/mem", broken);
    for (const fs::path& file : {folder, broken}) {
        SCOPED_TRACE(file.string());
        plat::CopyText(g_crewMessages[47], "ドアが閉まります");
        g_dataModified = 0;
        boxes_.Clear();
        shell_->fileAnswer = Internal(file);
        EXPECT_TRUE(shell_->OnMainCommand(ID_FILE_OPEN_CREW_MESSAGE));
        EXPECT_STREQ(g_crewMessages[47], "ドアが閉まります");
        EXPECT_EQ(g_dataModified, 0);
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].caption, "ファイル読み込みエラー");
        EXPECT_EQ(boxes_.shown()[0].text, "読み込みファイル'" + testpaths::Shown(Internal(file)) + "'は開けませんでした。\n");
    }
}

TEST_F(MenuCommandTest, AutomaticDestinationAsksAndMarksTheDataModified) {
    boxes_.Answer(plat::IDNO);
    shell_->OnMainCommand(ID_DIA_AUTOMATIC_DESTINATION);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "行先表示自動設定確認");
    EXPECT_EQ(g_dataModified, 0);
    boxes_.Answer(plat::IDYES);
    shell_->OnMainCommand(ID_DIA_AUTOMATIC_DESTINATION);
    EXPECT_EQ(g_dataModified, 1);
}

TEST_F(MenuCommandTest, SafetyDeviceRefusesOldSignalVersionsAndMarksAnEdit) {
    g_mapSetting.SignalVersion = 1041;
    shell_->OnMainCommand(ID_DIA_SAFETY_DEVICE);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "このマップは、バージョンが古いため、信号設定に対応していません。");
    EXPECT_EQ(boxes_.shown()[0].caption, "バージョンエラー");
    EXPECT_TRUE(shell_->dialogs.empty());
    g_mapSetting.SignalVersion = 1126;
    shell_->dialog = [](int, int*, std::string*) { return plat::IDOK; };
    shell_->OnMainCommand(ID_DIA_SAFETY_DEVICE);
    EXPECT_EQ(shell_->dialogs, std::vector<int>{ID_DIA_SAFETY_DEVICE});
    EXPECT_EQ(g_dataModified, 1);
}

// While the clock stands no tick rewrites the caption: a Dia or Map setting shows there at once.
TEST_F(MenuCommandTest, DiaAndMapSettingsShowInTheCaptionAtOnce) {
    ASSERT_NE(g_windowTitle, nullptr);
    g_mapSetting.SignalVersion = 1126;
    g_mapSetting.SafetyDevice = 1;
    ShowCommandBuffer();
    ASSERT_NE(g_windowTitle->caption().find("保安装置：ＡＴＳ"), std::string::npos) << g_windowTitle->caption();
    ASSERT_EQ(g_windowTitle->caption().find("（更新）"), std::string::npos);
    shell_->dialog = [](int, int*, std::string*) {
        g_mapSetting.SafetyDevice = 0;  // as the dialog's ATC choice
        return plat::IDOK;
    };
    shell_->OnMainCommand(ID_DIA_SAFETY_DEVICE);
    const std::string caption = g_windowTitle->caption();
    EXPECT_NE(caption.find("（更新）  保安装置：ＡＴＣ"), std::string::npos) << caption;
    // With the data marked already, marking it again rewrites nothing: the new device still shows.
    shell_->dialog = [](int, int*, std::string*) {
        g_mapSetting.SafetyDevice = 1;  // as the dialog's ATS choice
        return plat::IDOK;
    };
    shell_->OnMainCommand(ID_DIA_SAFETY_DEVICE);
    EXPECT_NE(g_windowTitle->caption().find("（更新）  保安装置：ＡＴＳ"), std::string::npos) << g_windowTitle->caption();

    g_dataModified = 0;
    ShowCommandBuffer();
    shell_->dialog = [](int, int* value, std::string*) {
        *value = 2;
        return plat::IDOK;
    };
    shell_->OnMainCommand(ID_MAP_CHANGE_ELECTRIFICATION);
    EXPECT_NE(g_windowTitle->caption().find("（更新）"), std::string::npos) << g_windowTitle->caption();
}

// Any edit, from whatever window, shows the edited mark as it marks the data: while the clock stands
// no tick rewrites the caption (a track panel's edits reach no menu command of the shell).
TEST_F(MenuCommandTest, MarkingTheDataShowsTheEditedMarkAtOnce) {
    ASSERT_NE(g_windowTitle, nullptr);
    g_dataModified = 0;
    ShowCommandBuffer();
    ASSERT_EQ(g_windowTitle->caption().find("（更新）"), std::string::npos);
    MarkDataModified(0);
    EXPECT_NE(g_windowTitle->caption().find("（更新）"), std::string::npos) << g_windowTitle->caption();
}

TEST_F(MenuCommandTest, RollbackReportsOnlyARestoreAndHoldsTheStepping) {
    g_simActive = 1;
    int activeInDialog = -1;
    shell_->dialog = [&](int, int*, std::string*) {
        activeInDialog = g_simActive;
        return plat::IDCANCEL;
    };
    g_messageList->AddMessage("before");
    shell_->OnMainCommand(ID_SIMULATION_ROLLBACK);
    EXPECT_EQ(activeInDialog, 0);
    EXPECT_EQ(g_simActive, 1);
    EXPECT_STREQ(g_messageList->GetMessage(0), "before");
    shell_->dialog = [&](int, int*, std::string*) { return plat::IDOK; };
    shell_->OnMainCommand(ID_SIMULATION_ROLLBACK);
    EXPECT_STREQ(g_messageList->GetMessage(0), "ロールバックデータを復元しました。");
    EXPECT_STRNE(g_messageList->GetMessage(1), "before");
}

TEST_F(MenuCommandTest, WriteInPlaceNeedsAPathOfTheCurrentFormat) {
    // No path yet: the save-as dialog comes (and is cancelled).
    g_diaFilePath[0] = '\0';
    shell_->OnMainCommand(ID_FILE_WRITE_USER_DIA);
    ASSERT_EQ(shell_->fileRequests.size(), 1u);
    EXPECT_FALSE(shell_->fileRequests[0].open);

    // A path and the current format: saved in place without a dialog, with the message.
    const std::string path = Internal(documents_ / "line.kqb");
    plat::CopyText(g_diaFilePath, path.c_str());
    g_dataVersion = kCurrentDataVersion;
    g_dataModified = 1;
    shell_->OnMainCommand(ID_FILE_WRITE_USER_DIA);
    EXPECT_EQ(shell_->fileRequests.size(), 1u);
    EXPECT_TRUE(fs::exists(Os(path)));
    EXPECT_EQ(g_dataModified, 0);
    EXPECT_EQ(std::string(g_messageList->GetMessage(1)), std::string("マップデータ「") + g_mapName + "」を保存しました。");

    // An older format is never overwritten in place.
    g_dataVersion = 1110;
    shell_->OnMainCommand(ID_FILE_WRITE_USER_DIA);
    EXPECT_EQ(shell_->fileRequests.size(), 2u);
}

TEST_F(MenuCommandTest, PerUnitNumbersFollowTheDirectionsOfTheChain) {
    ASSERT_GE(g_diagramCount, 5);
    ASSERT_GE(g_unitCount, 2);
    for (int u = 1; u <= g_unitCount; ++u) g_units[u].diagram = 0;
    g_mapSetting.RightDown = 0;
    const int dirs[] = {1, 2, 1, 2, 2};
    for (int d = 1; d <= 5; ++d) {
        g_diagrams[d].direction = dirs[d - 1];
        g_diagrams[d].nextDiagram = d == 3 || d == 5 ? 0 : d + 1;
    }
    g_units[1].diagram = 1;  // 1, 2, 1
    g_units[2].diagram = 4;  // 2, 2
    plat::CopyText(g_units[1].name, "A");
    plat::CopyText(g_units[2].name, "B");
    boxes_.Answer(plat::IDYES);
    shell_->OnMainCommand(ID_DIA_ASSIGN_PER_UNIT);
    const char* expected[] = {"A01", "A02", "A03", "B00", "B00"};
    for (int d = 1; d <= 5; ++d) EXPECT_STREQ(g_diagrams[d].trainNumber, expected[d - 1]) << d;
    EXPECT_EQ(g_dataModified, 1);
}

TEST_F(MenuCommandTest, SelectMapOpensTheChosenMapAndForgetsTheCurrentPaths) {
    std::string map;
    for (const plat::FileEntry& f : plat::FindFiles((std::string(g_folderTable[kFolderSystemMap]) + "*.kqb").c_str()))
        if (map.empty()) map = std::string(g_folderTable[kFolderSystemMap]) + f.name;
    ASSERT_FALSE(map.empty());
    shell_->dialog = [&](int, int*, std::string* text) {
        *text = map;
        return plat::IDOK;
    };
    // Modified data: Cancel in the save question stops before the dialog.
    g_dataModified = 1;
    boxes_.Answer(plat::IDCANCEL);
    shell_->OnMainCommand(ID_FILE_SELECT_SYSTEM_MAP);
    EXPECT_TRUE(shell_->dialogs.empty());

    g_dataModified = 0;
    g_simActive = 0;
    plat::CopyText(g_diaFilePath, "x.kqb");
    plat::CopyText(g_executedDataPath, "x.kqe");
    g_railCount = 0;
    shell_->OnMainCommand(ID_FILE_SELECT_SYSTEM_MAP);
    EXPECT_EQ(shell_->dialogs, std::vector<int>{ID_FILE_SELECT_SYSTEM_MAP});
    EXPECT_GT(g_railCount, 0);
    EXPECT_EQ(g_simActive, 1);  // set by the load
    EXPECT_STREQ(g_diaFilePath, "");
    EXPECT_STREQ(g_executedDataPath, "");
}

// The WinDIA import replaces every table: modified data are offered for saving first. Cancel
// keeps them and asks for no file; No lets the import replace them; unmodified data are not asked.
TEST_F(MenuCommandTest, TheWinDiaImportOffersToSaveModifiedDataFirst) {
    const fs::path file = root_ / "line.dia";
    {
        std::ofstream out(file);
        out << "[WinDIA]\nテスト線\n\n[駅]\np,東京\np,品川\n\n[下り]\n0,101M,,5,1000,1045\n\n";
    }
    shell_->fileAnswer = Internal(file);
    const int rails = g_railCount;
    ASSERT_GT(rails, 4);
    g_dataModified = 1;
    boxes_.Answer(plat::IDCANCEL);
    shell_->OnMainCommand(ID_FILE_IMPORT_WINDIA);
    EXPECT_TRUE(shell_->fileRequests.empty());
    EXPECT_EQ(g_railCount, rails);
    EXPECT_EQ(g_wdiaMode, 0);
    EXPECT_EQ(g_dataModified, 1);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "読み込み確認");
    EXPECT_NE(boxes_.shown()[0].text.find("現在のダイヤは変更されています。"), std::string::npos);

    boxes_.Clear();
    boxes_.Answer(plat::IDNO);
    shell_->OnMainCommand(ID_FILE_IMPORT_WINDIA);
    EXPECT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(shell_->fileRequests.size(), 1u);
    EXPECT_EQ(g_railCount, 4);
    EXPECT_EQ(g_wdiaMode, 1);

    boxes_.Clear();
    g_dataModified = 0;
    shell_->OnMainCommand(ID_FILE_IMPORT_WINDIA);
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(shell_->fileRequests.size(), 2u);
}

// The new train numbers show at once in every window that names the trains: with the clock
// stopped nothing else redraws the timetable and the status window. No in the question changes
// nothing and redraws nothing.
TEST_F(MenuCommandTest, NewTrainNumbersShowInTheTimetableAndStatusWindowsAtOnce) {
    ViewManager& vm = *shell_->viewManager();
    apptest::CallLog log;
    apptest::FakeTimetable timetable(&log);
    apptest::FakeRanking ranking(&log);
    vm.SetTimetableWindow(&timetable);
    vm.SetRankingWindow(&ranking);
    for (int command : {ID_DIA_ASSIGN_PER_UNIT, ID_DIA_ASSIGN_SERIAL}) {
        for (int answer : {plat::IDNO, plat::IDYES}) {
            log.Clear();
            boxes_.Answer(answer);
            EXPECT_TRUE(shell_->OnMainCommand(command));
            const bool renumbered = answer == plat::IDYES;
            EXPECT_EQ(log.Count("timetable.Redraw") > 0, renumbered) << command << " answer " << answer;
            EXPECT_EQ(log.Count("ranking.Redraw") > 0, renumbered) << command << " answer " << answer;
        }
    }
    vm.SetTimetableWindow(nullptr);
    vm.SetRankingWindow(nullptr);
}

TEST_F(MenuCommandTest, SerialNumbersAreOddAndEvenByDirection) {
    g_mapSetting.RightDown = 1;  // direction 1 takes the even numbers
    boxes_.Answer(plat::IDYES);
    shell_->OnMainCommand(ID_DIA_ASSIGN_SERIAL);
    std::set<int> numbers[3];
    int counted[3] = {0, 0, 0};
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (dg.direction < 1 || dg.direction > 2 || dg.patternTemplate != 0) continue;
        numbers[dg.direction].insert(std::atoi(dg.trainNumber));
        ++counted[dg.direction];
    }
    ASSERT_GT(counted[1], 0);
    ASSERT_GT(counted[2], 0);
    for (int dir = 1; dir <= 2; ++dir) {
        ASSERT_EQ(static_cast<int>(numbers[dir].size()), counted[dir]) << "numbers repeat";
        int expected = dir == 1 ? 2 : 1;
        for (int n : numbers[dir]) {
            EXPECT_EQ(n, expected) << dir;
            expected += 2;
        }
    }
    EXPECT_EQ(g_dataModified, 1);
}

}  // namespace
