// The shared key handler on the small line of the simulation tests: the typed-text rules, point
// keys, window shortcuts, Space and the typed commands.
#include "app/key_handler.h"


#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/map_setting.h"
#include "model/operation.h"
#include "model/passenger_setting.h"
#include "model/point.h"
#include "model/route_lever.h"
#include "model/random.h"
#include "sim/sim_control_fixture.h"
#include "sim/simulation_control.h"
#include "stand_in_board.h"

namespace {

class EditWindow : public apptest::FakeDiaEdit {
public:
    EditWindow(apptest::CallLog* log, int dia) : FakeDiaEdit(log), dia_(dia) {}
    int GetDia() override { return dia_; }

private:
    int dia_;
};

class KeyHandlerTest : public simtest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ClearTypedCommand();
        savedRandom_ = g_useRandom;
        savedPassenger_ = g_passengerSetting;
        AllocPointTable(4);
        g_pointCount = 4;
        SetKey(1, "12");
        SetKey(4, "7A");
        g_maxPointNameLength = 2;
        WindowOps ops = GetWindowOps();
        ops.setForeground = [this](void* w) { log_.Add("foreground " + log_.NameOf(w)); };
        SetWindowOps(ops);
        ViewManager::Factories f;
        f.displayWindow = [this](void*, ViewManager*, int number, LineStyle*) -> DisplayWindowBase* {
            return new apptest::FakeDisplay(&log_, number);
        };
        vm_.SetFactories(f);
    }
    void TearDown() override {
        vm_.CloseAllDisplayWindows();
        g_keyCommandHooks = KeyCommandHooks{};
        g_useRandom = savedRandom_;
        g_passengerSetting = savedPassenger_;
        g_mapSetting.UseInterlocking = 0;
        ClearTypedCommand();
        ControlTest::TearDown();
    }

    static void SetKey(int p, const char* key) { plat::CopyText(g_points[p].key, key); }

    void Key(unsigned key, HeldKeys held = {}) { HandleSharedKeyDown(vm_, key, &owner_, held); }
    // Types text: letters as their capitals, '/' and '\' by their keys of the main keyboard.
    void Type(const std::string& text, HeldKeys held = {}) {
        for (char c : text) {
            if (c == '/')
                Key(0xBF, held);
            else if (c == '\\')
                Key(0xDC, held);
            else if (c == '_')
                Key(0xE2, HeldKeys{true, held.ctrl});
            else
                Key(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c), held);
        }
    }
    std::string Buffer() const { return g_commandBuffer; }
    std::vector<int> Modes() const {
        std::vector<int> m;
        for (int p = 1; p <= g_pointCount; ++p) m.push_back(g_points[p].controlMode);
        return m;
    }

    int savedRandom_ = 1;
    PassengerSetting savedPassenger_{};
};

TEST_F(KeyHandlerTest, TypedTextIsGivenUpByItsLengthRules) {
    g_maxPointNameLength = 3;
    SetKey(1, "999");
    Type("123");
    EXPECT_EQ("123", Buffer());
    Type("4");  // "123" matched nothing: the fourth key starts anew
    EXPECT_EQ("4", Buffer());

    Key(vkey::kEscape);
    const std::string twenty = "/abcdefghijklmnopqrs";
    Type(twenty);
    EXPECT_EQ("/ABCDEFGHIJKLMNOPQRS", Buffer());  // a command grows past the point-key length
    Type("t");
    EXPECT_EQ("T", Buffer());

    Key(vkey::kReturn);
    EXPECT_EQ("", Buffer());
    Key(vkey::kBack);  // nothing to remove
    EXPECT_EQ("", Buffer());
    Type("/ab");
    Key(vkey::kDelete);
    EXPECT_EQ("/A", Buffer());
    for (unsigned ignored : {0u, 0x10u, 0x11u, 0x13u, 0x25u, 0x28u, 0x2Du, 0x70u, 0x7Bu}) Key(ignored);
    EXPECT_EQ("/A", Buffer());
}

TEST_F(KeyHandlerTest, KeysTypeTheirCharacters) {
    struct Case {
        unsigned key;
        bool shift;
        char typed;
    } cases[] = {{0x60, false, '0'}, {0x69, false, '9'}, {0x6A, false, '*'}, {0x6B, false, '+'},
                 {0x6D, false, '-'}, {0x6E, false, '.'}, {0x6F, false, '/'}, {0xBA, false, ':'},
                 {0xBA, true, '*'},  {0xBD, true, '='},  {0xBF, true, '?'},  {0xC0, true, '`'},
                 {0xDC, false, '\\'}, {0xDC, true, '|'}, {0xDE, true, '~'},  {0xE2, false, '\\'},
                 {0xE2, true, '_'},  {'Q', false, 'Q'},  {'5', true, '5'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Type("/");
        Key(c.key, HeldKeys{c.shift, false});
        EXPECT_EQ(std::string("/") + c.typed, Buffer());
        Key(vkey::kEscape);
    }
}

// Caps Lock, Num Lock, Scroll Lock and the kana, kanji and IME keys type nothing: the text stays
// readable in the caption, and the point key typed after one of them is still found.
TEST_F(KeyHandlerTest, KeysThatTypeNoCharacterLeaveTheTextAlone) {
    Type("/a");
    for (unsigned key : {0x14u, 0x15u, 0x19u, 0x1Cu, 0x1Du, 0x7Fu, 0x90u, 0x91u, 0xE5u, 0xF0u}) {
        SCOPED_TRACE(key);
        Key(key);
        EXPECT_EQ("/A", Buffer());
    }
    Key(vkey::kEscape);
    Key(0x14);  // Caps Lock, then the point key
    Type("12", HeldKeys{false, true});
    EXPECT_EQ(std::vector<std::string>{"ポイントが復位制御に設定されました。"}, Messages());
    EXPECT_EQ("", Buffer());
}

// A matched key empties the buffer; the points after it, whose key is empty, are not taken for
// matches of the emptied buffer.
TEST_F(KeyHandlerTest, CtrlWithAPointKeyCyclesOnlyThatPointsMode) {
    g_points[1].controlMode = 5;
    Type("12", HeldKeys{false, true});
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Modes());
    EXPECT_EQ(0, g_points[1].savedMode);
    EXPECT_EQ(std::vector<std::string>{"ポイントが手動制御に設定されました。"}, Messages());
    EXPECT_EQ("", Buffer());

    Type("7a", HeldKeys{false, true});  // keys compare without regard to case
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), Modes());
    EXPECT_EQ(1, g_points[4].savedMode);

    g_mapSetting.UseInterlocking = 1;  // the relay panel: the key only empties the buffer
    Type("12", HeldKeys{false, true});
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), Modes());
    EXPECT_EQ("", Buffer());
}

// The mode is saved with the map: changed before a start it marks the data modified, so that a
// quit asks about it; during a run it is run state.
TEST_F(KeyHandlerTest, APointModeTypedBeforeAStartMarksTheDataModified) {
    for (int started : {0, 1}) {
        SCOPED_TRACE(started);
        g_simStarted = started;
        g_dataModified = 0;
        Type("12", HeldKeys{false, true});
        EXPECT_EQ(started ? 0 : 1, g_dataModified);
    }
    g_simStarted = 0;
    g_dataModified = 0;
}

TEST_F(KeyHandlerTest, PointKeyInTheDiaEditWindowSwitchesThePointThere) {
    EditWindow edit(&log_, dia_);
    vm_.SetDiaEditWindow(&edit);
    vm_.OpenDisplayWindow(0);
    log_.Clear();
    Type("12");
    vm_.SetDiaEditWindow(nullptr);
    EXPECT_EQ((std::vector<std::string>{"diaEdit.SwitchPoint(1)"}), log_.With("diaEdit.SwitchPoint"));
    EXPECT_EQ(1, log_.Count("diaEdit.Redraw"));
    EXPECT_EQ("", Buffer());
}

TEST_F(KeyHandlerTest, BackslashAndAHexDigitBringsThatPanelForward) {
    vm_.OpenDisplayWindow(10);
    log_.Clear();
    Type("\\a");
    EXPECT_EQ(std::vector<std::string>{"foreground panel10"}, log_.With("foreground"));
    EXPECT_EQ("", Buffer());
    Type("\\3");  // closed: the text goes all the same
    EXPECT_EQ(1u, log_.With("foreground").size());
    EXPECT_EQ("", Buffer());
    // Every call ends with the caption and a redraw of the panels.
    EXPECT_EQ(4, log_.Count("panel10.Redraw"));
    Type("7");
    EXPECT_EQ("入力ポイントキー：7", title_.caption());
}

TEST_F(KeyHandlerTest, SpaceStartsAndStopsTheClockAndAnyKeyEndsAFastSimulation) {
    Key(vkey::kSpace);
    EXPECT_EQ(1, g_simRunning);
    EXPECT_EQ(1, g_simStarted);
    Key(vkey::kSpace);
    EXPECT_EQ(0, g_simRunning);

    Key(vkey::kSpace);
    g_fastSimTarget = g_simTime + 600;
    plat::CopyText(g_commandBuffer, "1");
    Key(vkey::kSpace);
    EXPECT_FALSE(IsFastSimulating());
    EXPECT_EQ(1, g_simRunning);  // Space only ended the fast run
    EXPECT_EQ(std::vector<std::string>{"高速シミュレートを中断しました。"}, Messages());
    EXPECT_EQ("1", Buffer());    // and typed nothing
}

TEST_F(KeyHandlerTest, TypedCommandsChangeTheirSettings) {
    g_useRandom = 1;
    Type("/norand");
    EXPECT_EQ(0, g_useRandom);
    EXPECT_EQ("", Buffer());
    Type("/NORAND");
    EXPECT_EQ(1, g_useRandom);
    EXPECT_EQ((std::vector<std::string>{"UseRand=FALSE", "UseRand=TRUE"}), Messages());

    g_points[2].controlMode = 3;
    Type("/point");
    EXPECT_EQ((std::vector<int>{5, 5, 5, 5}), Modes());
    EXPECT_EQ(5, g_points[3].savedMode);

    g_dataModified = 0;
    g_passengerSetting.model = 0;
    g_passengerSetting.debugRouteSearch = 0;
    Type("/dijkstra");
    EXPECT_EQ(1, g_passengerSetting.model);
    EXPECT_EQ(1, g_passengerSetting.debugRouteSearch);
    Type("/dijkstra");
    EXPECT_EQ(0, g_passengerSetting.model);
    EXPECT_EQ(1, g_passengerSetting.debugRouteSearch);

    g_mapSetting.SafetyDevice = 0;
    Type("/datc");
    EXPECT_EQ(2, g_mapSetting.SafetyDevice);

    // Neither the behaviour model nor the safety device is saved in the dia; UseCharacteristic is.
    EXPECT_EQ(0, g_dataModified);
    g_mapSetting.UseCharacteristic = 0;
    Type("/char");
    EXPECT_EQ(1, g_mapSetting.UseCharacteristic);
    EXPECT_EQ(1, g_dataModified);

    Type("/version");
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("データバージョン情報", boxes_.shown()[0].caption);
    EXPECT_EQ(plat::Format("data_version=%d map_version=%d SignalVersion=%d", g_dataVersion, g_mapCode,
                           g_mapSetting.SignalVersion),
              boxes_.shown()[0].text);
    EXPECT_EQ(&owner_, boxes_.shown()[0].owner);
}

TEST_F(KeyHandlerTest, RandTestKeepsItsTextAndReportsTheDraws) {
    g_useRandom = 0;  // every draw is the middle value
    Type("/rand");
    EXPECT_EQ("/RAND", Buffer());
    const std::vector<std::string> m = Messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ("3600000(3600)", m.back());
    EXPECT_EQ("999:3600(100)", m[m.size() - 2]);
}

// The translated names are saved with the data: /jtoe marks the data modified when it changed a
// name (so a quit asks to save them), and shows them in every window at once.
TEST_F(KeyHandlerTest, JtoeMarksTheDataModifiedWhenItChangesAName) {
    const std::string savedFolder = g_dataFolder;
    const std::string folder = temp_.Path().substr(0, temp_.Path().size() - 1);
    plat::CopyText(g_dataFolder, kFolderPathSize, folder);
    temp_.Write("target.csv", std::string(g_targets[1].name) + ",X,Xs,Translated\r\n");
    for (const char* name : {"rail_suffix.csv", "d_type.csv", "signal_set.csv", "signal_bmp.csv"}) temp_.Write(name, "");
    ASSERT_NE(nullptr, vm_.OpenDisplayWindow(0));
    g_dataModified = 0;
    log_.Clear();
    Type("/jtoe");
    EXPECT_STREQ("Translated", g_targets[1].name);
    EXPECT_EQ(1, g_dataModified);
    EXPECT_FALSE(log_.With("panel0.Redraw").empty());
    EXPECT_TRUE(boxes_.shown().empty());
    // A second run finds nothing left to translate.
    g_dataModified = 0;
    Type("/jtoe");
    EXPECT_EQ(0, g_dataModified);
    plat::CopyText(g_dataFolder, kFolderPathSize, savedFolder);
}

TEST_F(KeyHandlerTest, KeikyuSetsTheStopsOfTheLeversThereAre) {
    // Fewer levers than 110: the missing ones are skipped.
    AllocRouteLeverTable(108);
    g_routeLeverCount = 108;
    g_dataModified = 0;
    Type("/keikyu");
    EXPECT_EQ(1, g_dataModified);  // the levers are saved with the map
    EXPECT_EQ(1, g_routeLevers[107].stationStop);
    EXPECT_EQ(1, g_routeLevers[108].stationStop);
    EXPECT_EQ(0, g_routeLevers[106].stationStop);
    EXPECT_EQ("", Buffer());
    FreeRouteLeverTable();
    g_routeLeverCount = 0;
}

TEST_F(KeyHandlerTest, StackRunsTheRollbackDialogWithTheSteppingHeld) {
    Type("/stack");
    ASSERT_EQ(1u, boxes_.shown().size());  // no dialog yet: said so
    EXPECT_EQ("未対応", boxes_.shown()[0].caption);
    EXPECT_EQ("/STACK", Buffer());

    Key(vkey::kEscape);
    g_simActive = 1;
    int calls = 0;
    g_keyCommandHooks.rollbackDialog = [&](void* window) {
        ++calls;
        EXPECT_EQ(&owner_, window);
        EXPECT_EQ(0, g_simActive);
        EXPECT_TRUE(lock_.IsBusy());
        return plat::IDCANCEL;
    };
    Type("/stack");
    EXPECT_EQ(1, calls);
    EXPECT_EQ(1, g_simActive);
    EXPECT_FALSE(lock_.IsBusy());
}

// A point restored from the typed dialog shows as one restored from the menu: the message list
// begins anew with the restore and every window redraws, which with the clock stopped nothing
// else would do. Going back without a restore changes neither.
TEST_F(KeyHandlerTest, StackShowsARestoredPointInEveryWindow) {
    apptest::FakeDiagram diagram(&log_);
    apptest::FakeTimetable timetable(&log_);
    vm_.SetDiagramWindow(&diagram);
    vm_.SetTimetableWindow(&timetable);
    for (int answer : {plat::IDCANCEL, plat::IDOK}) {
        Key(vkey::kEscape);
        log_.Clear();
        g_messageList->Clear();
        g_messageList->AddMessage("before");
        g_keyCommandHooks.rollbackDialog = [answer](void*) { return answer; };
        Type("/stack");
        const bool restored = answer == plat::IDOK;
        EXPECT_EQ(log_.Count("diagram.Relayout"), restored ? 1 : 0) << answer;
        EXPECT_EQ(log_.Count("timetable.Redraw"), restored ? 1 : 0) << answer;
        EXPECT_STREQ(g_messageList->GetMessage(0), restored ? "ロールバックデータを復元しました。" : "before") << answer;
        if (restored) {
            EXPECT_STREQ(g_messageList->GetMessage(1), "");
        }
    }
    vm_.SetDiagramWindow(nullptr);
    vm_.SetTimetableWindow(nullptr);
}

// The restored point numbers the two trains the other way round (as a coupling and a split in
// between would): the board and the train information window stay with the units they showed.
TEST_F(KeyHandlerTest, StackKeepsTheBoardAndTheTrainInformationOnTheirUnits) {
    struct Info : TrainInfoWindowBase {
        void* WindowHandle() override { return this; }
        void Redraw() override {}
        void AddTrain(int t) override { trains.push_back(t); }
        void ClearTrains() override { trains.clear(); }
        void MapTrains(const std::function<int(int)>& now) override {
            for (int& t : trains) t = now(t);
        }
        void SetBoardWindow(BoardWindowBase*) override {}
        void SaveSettings() override {}
        void FreeRowMap() override {}
        std::vector<int> trains;
    };
    const int other = simtest::AddTrain(0, simtest::PlatformRail(2));
    simtest::Settle();
    ASSERT_EQ(2, other);
    using testing_windows::StandInBoard;
    StandInBoard* board = nullptr;
    Info* info = nullptr;
    ViewManager::Factories f = vm_.factories();
    f.boardWindow = [&board](void*, ViewManager*) -> BoardWindowBase* { return board = new StandInBoard; };
    f.trainInfoWindow = [&info](void*, ViewManager*) -> TrainInfoWindowBase* { return info = new Info; };
    vm_.SetFactories(f);
    vm_.OpenBoardWindow();
    vm_.OpenTrainInfoWindow();
    ASSERT_TRUE(board && info);
    const int firstUnit = g_trains[1].firstUnit;
    board->train = 1;
    info->trains = {2, 1};
    g_keyCommandHooks.rollbackDialog = [](void*) {
        std::swap(g_trains[1], g_trains[2]);
        for (int t = 1; t <= 2; ++t) g_units[g_trains[t].firstUnit].train = t;
        return plat::IDOK;
    };
    Type("/stack");
    EXPECT_EQ(firstUnit, g_trains[board->GetTrain()].firstUnit);
    EXPECT_EQ((std::vector<int>{1, 2}), info->trains);
    vm_.CloseBoardWindow();
    vm_.CloseTrainInfoWindow();
}

TEST_F(KeyHandlerTest, AdjustPutsAnAdjustmentBeforeEveryArrivalOfTheEditedDia) {
    EditWindow edit(&log_, dia_);
    vm_.SetDiaEditWindow(&edit);
    g_dataModified = 0;
    Type("/adjust");
    vm_.SetDiaEditWindow(nullptr);
    EXPECT_EQ(1, g_dataModified);
    std::vector<int> kinds;
    for (int i = 0; i < g_diagrams[dia_].eventCapacity; ++i) {
        kinds.push_back(g_diagrams[dia_].events[i].kind);
        if (kinds.back() == DEV_END) break;
    }
    EXPECT_EQ((std::vector<int>{DEV_DEPARTURE, DEV_ADJUSTMENT, DEV_ARRIVAL, DEV_DEPARTURE, DEV_ADJUSTMENT,
                                DEV_ARRIVAL, DEV_END}),
              kinds);
    EXPECT_EQ(simtest::PlatformRail(2), g_diagrams[dia_].events[1].rail);
    EXPECT_EQ(simtest::PlatformRail(3), g_diagrams[dia_].events[4].rail);
}

}  // namespace
