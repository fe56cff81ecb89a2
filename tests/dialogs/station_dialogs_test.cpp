// The station, platform name and station select dialogs on a station of three tracks and a stop
// section, driven through their control ids.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_settings.h"
#include "dialogs/station_dialog.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "run_modal.h"
#include "services/view_manager.h"

namespace {

using dialogtest::RunModal;

// The fixture builds one station and two targets in the global tables. Target 1 has key 1 and
// belongs to station 1; target 2 has key 0 and is the stop section. Tables are used from index 1,
// but the platforms of a target from index 0. The extended functions are switched on, since the
// names cannot be edited without them.
class StationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AllocStationTable(2);
        g_stationCount = 1;
        UseStationSlots(g_stationCount);
        Station& s = g_stations[1];
        s.scale = 2;
        s.melodyTime = 5;
        s.doorCloseMin = 5;
        s.doorCloseMid = 8;
        s.doorCloseMax = 12;
        plat::CopyText(s.name, "中央");
        AllocTargetTable(3);
        g_targetCount = 2;
        g_targets[1].key = 1;
        plat::CopyText(g_targets[1].name, "中央");
        g_targets[2].key = 0;
        plat::CopyText(g_targets[2].name, "信号場");
        // Three tracks: rails 1..3 down, 4..6 up, track k holds rails k and k + 3 at order k - 1.
        AllocRailTable(7);
        g_railCount = 6;
        // Rail 1 alone has stop position 0, so the track list has one row without a length.
        for (int r = 1; r <= 6; ++r) {
            g_rails[r].direction = r <= 3 ? 1 : 2;
            g_rails[r].target = 1;
            g_rails[r].stopPosition = r == 1 ? 0 : 200;
            plat::FormatText(g_rails[r].name, sizeof g_rails[r].name, "線%d", r);
        }
        // The platform entries must exist before the loop below writes to them.
        ResizePlatforms(1, 3);
        // Track k = 1, for example, is "2番線", holds rails 2 and 5 and has order 1 in both
        // directions.
        for (int k = 0; k < 3; ++k) {
            Platform& p = g_targets[1].platforms[k];
            p.railA = k + 1;
            p.railB = k + 4;
            p.downOrder = p.upOrder = k;
            plat::FormatText(p.name, sizeof p.name, "%d番線", k + 1);
        }
        g_extensionEnabled = 1;
    }
    // The hook goes first, then each table is freed and its count set to 0, so no count is left
    // that promises records in a freed table.
    void TearDown() override {
        plat::Dialog::SetModalHook(nullptr);
        g_extensionEnabled = 0;
        FreeTargetTable();
        g_targetCount = 0;
        FreeStationTable();
        g_stationCount = 0;
        FreeRailTable();
        g_railCount = 0;
    }
    // Reads one column from top to bottom. The rows alternate between the directions: rows 0, 2, 4
    // are down rails 1, 2, 3 and rows 1, 3, 5 are up rails 4, 5, 6, as long as the orders are
    // those of SetUp.
    static std::vector<std::string> Column(plat::Dialog& d, int column) {
        plat::ListCtrl list = d.GetListCtrl(IDC_STATION_TRACKS);
        std::vector<std::string> out;
        for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, column));
        return out;
    }
    // Here k counts tracks from 0, so DownOrder(2) belongs to the track with rails 3 and 6.
    static int DownOrder(int k) { return g_targets[1].platforms[k].downOrder; }

    plat::ScriptedMessageBoxes boxes_;
};

// Station 0 with target 2 opens the dialog on the stop section. The scale list then shows only the
// fixed word for it, and the station's own times are locked. OK must write the name and time
// display to the target and leave station 1 as it was.
TEST_F(StationDialogTest, AStopSectionEditsOnlyItsTarget) {
    std::string scale;
    bool scaleEnabled = true, melodyEnabled = true;
    StationDialog d(nullptr, 0, 2, nullptr);
    const int r = RunModal(d, [&](plat::Dialog& dlg) {
        scale = dlg.GetComboBox(IDC_STATION_SCALE).GetLBText(0);
        scaleEnabled = dlg.IsDlgItemEnabled(IDC_STATION_SCALE);
        melodyEnabled = dlg.IsDlgItemEnabled(IDC_STATION_MELODY_TIME) || dlg.IsDlgItemEnabled(IDC_STATION_DOOR_MAX);
        dlg.SetDlgItemText(IDC_STATION_NAME, "新信号場");
        dlg.GetComboBox(IDC_STATION_TIME_DISPLAY).SetCurSel(2);
        dlg.ClickDlgButton(1);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(scale, "停車区画");
    EXPECT_FALSE(scaleEnabled);
    EXPECT_FALSE(melodyEnabled);
    EXPECT_STREQ(g_targets[2].name, "新信号場");
    EXPECT_EQ(g_targets[2].timeDisplay, 2);
    EXPECT_STREQ(g_stations[1].name, "中央");
}

// The three door times must satisfy lo < mid < hi, so 10, 10, 20 is refused for its equal pair.
// They must also be above 0, while the melody time may be 0 but not negative.
TEST_F(StationDialogTest, TimesMustBePositiveAndStrictlyIncreasing) {
    struct Case {
        const char *melody, *lo, *mid, *hi;
        const char* refusal;
    } const cases[] = {
        {"0", "6", "9", "15", nullptr},  // no melody is allowed
        {"7", "10", "10", "20", "時間の大小関係が不正です。"},
        {"-1", "5", "8", "12", "時間は正の値しか指定できません。"},
        {"5", "0", "8", "12", "時間は正の値しか指定できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.melody + std::string(" ") + c.lo);
        boxes_.Clear();
        // The accepted first case stores 0 here. Setting 5 again gives the refused cases a value
        // that must survive.
        g_stations[1].melodyTime = 5;
        // Given station 1 and target 0, the dialog finds the target itself: the one whose key is
        // the station number.
        StationDialog d(nullptr, 1, 0, nullptr);
        EXPECT_EQ(d.target(), 1);
        const int r = RunModal(d, [&](plat::Dialog& dlg) {
            dlg.SetDlgItemText(IDC_STATION_MELODY_TIME, c.melody);
            dlg.SetDlgItemText(IDC_STATION_DOOR_MIN, c.lo);
            dlg.SetDlgItemText(IDC_STATION_DOOR_MID, c.mid);
            dlg.SetDlgItemText(IDC_STATION_DOOR_MAX, c.hi);
            dlg.GetComboBox(IDC_STATION_SCALE).SetCurSel(2);
            dlg.ClickDlgButton(1);
        });
        if (!c.refusal) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(g_stations[1].melodyTime, 0);
            EXPECT_EQ(g_stations[1].doorCloseMax, 15);
            EXPECT_EQ(g_stations[1].scale, 3);
            EXPECT_EQ(g_targets[1].scale, 3);
        } else {
            // A refused OK leaves the dialog open, so the run ends with 2, the result of a cancel,
            // and nothing is stored.
            EXPECT_EQ(r, 2);
            ASSERT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(boxes_.shown()[0].text, c.refusal);
            EXPECT_EQ(boxes_.shown()[0].caption, "データエラー");
            EXPECT_EQ(g_stations[1].melodyTime, 5);
        }
    }
}

// The up button exchanges a track's order with that of its neighbour in the same direction. Rail 3
// goes from down order 2 to 1 and rail 2 from 1 to 2, while the up orders stay. The change is
// written to the platforms at once, not at OK, which is why Cancel is disabled after it.
TEST_F(StationDialogTest, TracksListByOrderAndMoveOnePlaceWithinTheirDirection) {
    std::vector<std::string> places, lengths, after;
    bool cancelBefore = false, cancelAfter = true;
    StationDialog d(nullptr, 1, 0, nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        places = Column(dlg, 0);
        lengths = Column(dlg, 3);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_STATION_TRACK_UP), "上位へ");
        cancelBefore = dlg.IsDlgItemEnabled(2);
        plat::ListCtrl list = dlg.GetListCtrl(IDC_STATION_TRACKS);
        list.SetSelectedItem(0);  // the down main line: stays
        dlg.ClickDlgButton(IDC_STATION_TRACK_UP);
        EXPECT_EQ(DownOrder(0), 0);
        list.SetSelectedItem(4);  // rail 3, down order 2
        dlg.ClickDlgButton(IDC_STATION_TRACK_UP);
        // The selection stays on row 4 and does not follow the moved track: rail 3 is now in row
        // 2, and row 4 shows rail 2.
        EXPECT_EQ(list.GetSelectedItem(), 4);
        after = Column(dlg, 0);
        cancelAfter = dlg.IsDlgItemEnabled(2);
    });
    EXPECT_EQ(places, (std::vector<std::string>{"下り本線", "上り本線", "下り02番", "上り02番", "下り03番", "上り03番"}));
    // Row 0 is rail 1 with stop position 0 and shows a dash; row 2 is rail 2 with 200 and shows
    // 190 metres.
    EXPECT_EQ(lengths[0], "－");
    EXPECT_EQ(lengths[2], "190[m]");
    EXPECT_TRUE(cancelBefore);
    EXPECT_FALSE(cancelAfter);
    EXPECT_EQ(DownOrder(1), 2);
    EXPECT_EQ(DownOrder(2), 1);
    EXPECT_EQ(g_targets[1].platforms[2].upOrder, 2);  // the other direction keeps its order
    EXPECT_EQ(after[2], "下り03番");
    EXPECT_EQ(after[4], "下り02番");
}

// The name button opens a second modal dialog from within the first, and the hook is called for it
// too. The template id tells the two apart; without that branch the station steps would run on the
// name dialog's controls.
TEST_F(StationDialogTest, TrackNameGoesThroughThePlatformNameDialog) {
    StationDialog d(nullptr, 1, 0, nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        if (dlg.TemplateId() == IDD_PLATFORM_NAME) {
            EXPECT_EQ(dlg.GetDlgItemText(IDC_PLATFORM_NAME), "2番線");
            dlg.SetDlgItemText(IDC_PLATFORM_SHORT_NAME, "2");
            dlg.SetDlgItemText(IDC_PLATFORM_NAME, "二番線");
            dlg.ClickDlgButton(1);
            return;
        }
        // Row 3 is an up rail, but the name belongs to the track. The new name is therefore looked
        // for in row 2, the down rail of the same track.
        dlg.GetListCtrl(IDC_STATION_TRACKS).SetSelectedItem(3);  // rail 5 of track 2
        dlg.ClickDlgButton(IDC_STATION_TRACK_NAME);
        EXPECT_EQ(Column(dlg, 1)[2], "二番線");
        EXPECT_FALSE(dlg.IsDlgItemEnabled(2));
    });
    EXPECT_STREQ(g_targets[1].platforms[1].name, "二番線");
    EXPECT_STREQ(g_targets[1].platforms[1].shortName, "2");
}

// A track change marks the data as modified even if the dialog is then closed without OK. The
// renamed case presses OK in the name dialog without typing anything, and that counts as well.
TEST_F(StationDialogTest, OkAndTheTrackButtonsMarkTheDataModifiedCancelAloneDoesNot) {
    struct Case {
        const char* name;
        int button;  // pressed on row 4 before the dialog ends, 0 none
        int end;
        int modified;
    } const cases[] = {
        {"ok", 0, 1, 1},
        {"cancel", 0, 2, 0},
        {"moved, then closed", IDC_STATION_TRACK_UP, 2, 1},
        {"renamed, then closed", IDC_STATION_TRACK_NAME, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for every case, so that a mark left by the one before cannot make this one pass.
        g_dataModified = 0;
        StationDialog d(nullptr, 1, 0, nullptr);
        RunModal(d, [&](plat::Dialog& dlg) {
            if (dlg.TemplateId() == IDD_PLATFORM_NAME) {
                dlg.ClickDlgButton(1);
                return;
            }
            if (c.button) {
                dlg.GetListCtrl(IDC_STATION_TRACKS).SetSelectedItem(4);
                dlg.ClickDlgButton(c.button);
            }
            // Cancel is disabled after a track change: the window's close ends the dialog then.
            if (c.end == 1) dlg.ClickDlgButton(1);
            else dlg.OnCancel();
        });
        EXPECT_EQ(g_dataModified, c.modified);
    }
    g_dataModified = 0;
}

// The callers redraw every view after OK only; Esc or the close box after a list button (Cancel is
// disabled then) ends the dialog as Cancel with the tracks changed, and the views must show them.
TEST_F(StationDialogTest, ClosedAfterATrackChangeTheViewsAreRedrawn) {
    struct Timetable : TimetableWindowBase {
        int redraws = 0;
        void* WindowHandle() override { return this; }
        void Redraw() override { ++redraws; }
        void ApplyDisplayTarget() override {}
    } timetable;
    struct Edit : PassengerEditWindowBase {
        int redraws = 0;
        void* WindowHandle() override { return this; }
        void Redraw() override { ++redraws; }
    } edit;
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetTimetableWindow(&timetable);
    vm.SetPassengerEditWindow(&edit);
    // The pass without a move shows that a plain cancel redraws nothing. In the second pass one
    // move must give exactly one redraw per window.
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        timetable.redraws = edit.redraws = 0;
        StationDialog d(nullptr, 1, 0, &vm);
        RunModal(d, [&](plat::Dialog& dlg) {
            if (moved) {
                dlg.GetListCtrl(IDC_STATION_TRACKS).SetSelectedItem(4);
                dlg.ClickDlgButton(IDC_STATION_TRACK_UP);
            }
            dlg.OnCancel();
        });
        EXPECT_EQ(moved ? 1 : 0, timetable.redraws);
        EXPECT_EQ(moved ? 1 : 0, edit.redraws);
    }
    // Takes the windows out of the view manager again while both still exist.
    vm.SetPassengerEditWindow(nullptr);
    vm.SetTimetableWindow(nullptr);
    g_dataModified = 0;
}

TEST_F(StationDialogTest, NamesAreReadOnlyWithoutTheExtendedFunctions) {
    // SetUp has switched this on; it is cleared before the dialog is made, so the dialog sees it
    // off from the start.
    g_extensionEnabled = 0;
    bool enabled = true;
    StationDialog d(nullptr, 1, 0, nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        // Joined with "or", so a single name field left enabled is enough to fail the check below.
        enabled = dlg.IsDlgItemEnabled(IDC_STATION_NAME) || dlg.IsDlgItemEnabled(IDC_STATION_SHORT_NAME);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_STATION_NAME), "中央");
    });
    EXPECT_FALSE(enabled);
}

TEST_F(StationDialogTest, TheSelectDialogStaysOpenForOneStationAfterAnother) {
    std::vector<int> edited;
    bool stillOpen = false;
    StationSelectDialog d(nullptr, nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        if (dlg.TemplateId() == IDD_STATION) {
            // The cast relies on the template id checked just above: only a station dialog carries
            // it.
            edited.push_back(static_cast<StationDialog&>(dlg).target());
            dlg.ClickDlgButton(1);
            return;
        }
        dlg.ClickDlgButton(1);
        dlg.GetComboBox(IDC_STATION_SELECT_LIST).SetCurSel(1);
        dlg.ClickDlgButton(1);
        // Read inside the run, after the second station dialog has closed.
        stillOpen = dlg.IsWindowVisible();
    });
    EXPECT_EQ(edited, (std::vector<int>{1, 2}));
    EXPECT_TRUE(stillOpen);
}

}  // namespace
