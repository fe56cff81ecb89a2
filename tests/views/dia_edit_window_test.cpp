// The dia edit window on the shipped sample line, offscreen: what it draws and maps for clicks,
// the edits its clicks and keys make in the tables, the menu state, and a run-mode edit that is
// cancelled without a trace or committed. Pure computations (columns, scrolling, hit areas) are
// checked on their own first.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app/dia_edit/dia_edit_controller.h"
#include "app/dia_edit/dia_selection.h"
#include "app/dia_edit/stop_list_edits.h"
#include "dialogs/dia_edit_dialogs.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "app/main_settings.h"
#include "dialogs/station_dialog.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/target.h"
#include "model/temp_folder.h"
#include "model/time_texts.h"
#include "model/train.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/pattern_dialog_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "services/busy_lock.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "sim/consist.h"
#include "sim/running_helpers.h"
#include "sim/simulation_tick.h"
#include "sim/train_state.h"
#include "storage/load_checks.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "velmora_source_paths.h"
#include "views/common/shared_keys.h"
#include "views/dia/dia_edit_window.h"
#include "views/dia/dia_edit_window_rows.h"
#include "views/dia/timetable_window.h"
#include "views/sample_line_fixture.h"
#include "scripted_shell.h"

namespace {

using views::DiaEditWindow;

// ---- computations without a display ----

TEST(DiaEditLayout, ColumnsFollowTheirMeasuringTextsAndBordersHitNothing) {
    // Every character 6 pixels wide (a full-width one counts twice by its bytes).
    const views::DiaEditColumns c =
        views::LayoutDiaEditColumns([](const std::string& t) { return static_cast<int>(t.size()) * 6; });
    EXPECT_EQ(c[views::kColName].left, 0);
    EXPECT_EQ(c[views::kColName].right, 48);
    EXPECT_EQ(c[views::kColTime].left, 53);
    EXPECT_EQ(c[views::kColRequire].right, c[views::kColRequire].left + 12);
    EXPECT_EQ(c[views::kColRequire].left, c[views::kColTerminal].right + 6);
    const struct {
        int x;
        int column;
    } kCases[] = {{0, -1}, {1, views::kColName}, {47, views::kColName}, {48, -1}, {50, -1},
                  {53, -1}, {54, views::kColTime}, {c[views::kColPass].left + 1, views::kColPass},
                  {c[views::kColRequire].right, -1}, {5000, -1}};
    for (const auto& k : kCases) EXPECT_EQ(views::HitDiaEditColumn(c, k.x), k.column) << k.x;
}

TEST(DiaEditLayout, FontIndicesAndScrollCodes) {
    const int kHeights[][2] = {{1, 10}, {2, 12}, {3, 14}, {4, 16}, {5, 18}, {0, 14}, {6, 14}, {-3, 14}};
    for (const auto& h : kHeights) EXPECT_EQ(views::DiaEditTextHeight(h[0]), h[1]) << h[0];
    // Page steps are four rows short of a page, and at least one row.
    EXPECT_EQ(views::DiaEditScrollTo(plat::SB_PAGEDOWN, 0, 10, 20), 26);
    EXPECT_EQ(views::DiaEditScrollTo(plat::SB_PAGEUP, 0, 10, 20), -6);
    EXPECT_EQ(views::DiaEditScrollTo(plat::SB_PAGEDOWN, 0, 10, 5), 11);
    EXPECT_EQ(views::DiaEditScrollTo(plat::SB_PAGEUP, 0, 10, 3), 9);
    EXPECT_EQ(views::DiaEditScrollTo(plat::SB_LINEUP, 0, 10, 20), 9);
    EXPECT_EQ(views::DiaEditScrollTo(plat::SB_THUMBTRACK, 7, 10, 20), 7);
    EXPECT_EQ(views::DiaEditScrollTo(plat::SB_TOP, 0, 10, 20), INT_MIN);
    EXPECT_EQ(views::DiaEditScrollTo(plat::SB_BOTTOM, 0, 10, 20), INT_MAX);
}

TEST(DiaEditLayout, ClicksAboveAndBelowTheRowsOpenTheNeighbouringOperations) {
    views::DiaEditHitAreas a;
    a.rowsTop = 40;
    a.rowsBottom = 200;
    a.head = plat::Rect{0, 44, 120, 60};
    a.rowMap[70] = 3;
    a.columns = views::LayoutDiaEditColumns([](const std::string& t) { return static_cast<int>(t.size()) * 6; });
    EXPECT_EQ(views::HitDiaEdit(a, 10, 39).hit, views::DiaEditHit::PreviousOperation);
    EXPECT_EQ(views::HitDiaEdit(a, 10, 201).hit, views::DiaEditHit::NextOperation);
    EXPECT_TRUE(views::HitDiaEdit(a, 10, 50).headLine);
    EXPECT_FALSE(views::HitDiaEdit(a, 0, 50).headLine);  // on the border
    const views::DiaEditClick row = views::HitDiaEdit(a, 60, 70);
    EXPECT_EQ(row.hit, views::DiaEditHit::Row);
    EXPECT_EQ(row.index, 3);
    EXPECT_EQ(row.column, views::kColTime);
    EXPECT_EQ(views::HitDiaEdit(a, 60, 71).hit, views::DiaEditHit::None);
}

// ---- the window on the sample line ----

class DiaEditWindowTest : public viewstest::SampleLine {
protected:
    void SetUp() override {
        SampleLine::SetUp();
        if (HasFatalFailure()) return;
        boxes_ = std::make_unique<plat::ScriptedMessageBoxes>();
        previousLock_ = g_busyLock;
        g_busyLock = &lock_;
        g_simStarted = g_simRunning = 0;
        ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
        vm_.SetDiaEditController(&controller_);
        window_.reset(views::OpenDiaEditWindow(nullptr, &vm_));
        controller_.SetWindows(nullptr, window_.get(), nullptr);
        window_->ShowWindow(plat::SW_SHOW);
        window_->MoveWindow(plat::Rect{0, 0, 640, 900});
        plat::Application::ProcessEvents();
    }
    void TearDown() override {
        controller_.SetWindows(nullptr, nullptr, nullptr);
        vm_.SetDiaEditWindow(nullptr);
        window_.reset();
        plat::Application::ProcessEvents();
        vm_.SetDiaEditController(nullptr);
        g_busyLock = previousLock_;
        boxes_.reset();
        SampleLine::TearDown();
    }

    // A new pattern whose template is dia d, applied to d; the test takes it off the count again.
    static int ApplyOwnPattern(int d) {
        const int p = g_dPatternCount + 1;
        g_dPatterns[p] = DPattern{};
        g_dPatterns[p].templateDiagram = d;
        g_dPatternCount = p;
        g_diagrams[d].appliedPattern = p;
        return p;
    }

    // A dia that runs through at least two places between its ends with a lone departure.
    static int ThroughDia(int* middle) {
        for (int d = 1; d <= g_diagramCount; ++d) {
            const Diagram& dg = g_diagrams[d];
            if (dg.direction == 0 || !dg.events || dg.patternTemplate || dg.appliedPattern) continue;
            const int n = DEventListLength(&dg);
            for (int k = 1; k + 1 < n; ++k)
                if (dg.events[k].kind == DEV_DEPARTURE && !diaedit::AtFirstPlace(d, k) && !diaedit::AtLastPlace(d, k) &&
                    !diaedit::HasArrivalAtPlace(d, k) && n > 12) {
                    *middle = k;
                    return d;
                }
        }
        return 0;
    }
    // The click point of a column on the row of entry i (false when the row is not mapped).
    bool PointOf(int i, int column, plat::Point* p) const {
        const views::DiaEditHitAreas& a = window_->areas();
        for (int y = 0; y < views::DiaEditHitAreas::kMappedLines; ++y)
            if (a.rowMap[y] == i) {
                *p = plat::Point{(a.columns[column].left + a.columns[column].right) / 2, y + 2};
                return true;
            }
        return false;
    }
    void Click(int i, int column, bool right = false) {
        plat::Point p;
        ASSERT_TRUE(PointOf(i, column, &p)) << "entry " << i << " is not on the screen";
        if (right) window_->OnRButtonDown(0, p);
        else window_->OnLButtonDown(0, p);
    }
    static int KindAt(int d, int i) { return g_diagrams[d].events[i].kind; }
    static int CountColour(const plat::Bitmap& b, plat::COLORREF c, const plat::Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += (b.GetPixel(x, y) & 0xFFFFFF) == c;
        return n;
    }

    DiaEditController controller_{nullptr, &vm_};
    BusyLock lock_{nullptr};
    BusyLock* previousLock_ = nullptr;
    // Made after the application, whose start installs the real boxes.
    std::unique_ptr<plat::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<DiaEditWindow> window_;
    std::vector<std::string> saved_;
};

TEST_F(DiaEditWindowTest, WithoutADiaTheGuideShowsAndNothingRespondsToKeys) {
    ASSERT_EQ(window_->GetDia(), 0);
    window_->Redraw();
    const plat::Bitmap& b = window_->BackBuffer();
    EXPECT_GT(CountColour(b, views::kDeBlack, plat::Rect{0, 0, 300, 14}), 50);  // the first guide line
    for (int y = 0; y < views::DiaEditHitAreas::kMappedLines; ++y) ASSERT_EQ(window_->areas().rowMap[y], -1);
    const int stopTimes = g_stopTimes ? static_cast<int>(g_stopTimeCapacity) : 0;
    window_->OnKeyDown(plat::VK_RETURN, 1, 0);
    window_->OnKeyDown(plat::VK_RIGHT, 1, 0);
    EXPECT_EQ(window_->GetDia(), 0);
    EXPECT_EQ(g_stopTimes ? static_cast<int>(g_stopTimeCapacity) : 0, stopTimes);
    EXPECT_TRUE(boxes_->shown().empty());
}

TEST_F(DiaEditWindowTest, TheStopRowsAreDrawnAndMappedEntryByEntry) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    window_->Redraw();
    EXPECT_NE(window_->GetWindowText().find(g_diagrams[d].trainNumber), std::string::npos);
    EXPECT_EQ(window_->GetWindowText().rfind("ダイヤ編集　", 0), 0u);
    const views::DiaEditHitAreas& a = window_->areas();
    EXPECT_GT(a.head.right, a.head.left);
    EXPECT_LT(a.rowsTop, a.rowsBottom);
    // Every entry shown is mapped; point passages without choice and the end are not.
    plat::Point p;
    const Diagram& dg = g_diagrams[d];
    for (int k = 0; k < DEventListLength(&dg) - 1; ++k) {
        const bool shown = dg.events[k].kind != DEV_POINT_PASSAGE && dg.events[k].kind != DEV_ADJUSTMENT &&
                           dg.events[k].kind != DEV_HEADER;
        EXPECT_EQ(PointOf(k, views::kColName, &p), shown) << k;
    }
    // Pixels: the first departure's 発 is magenta, a later one blue, buttons on light grey.
    const plat::Bitmap& b = window_->BackBuffer();
    ASSERT_TRUE(PointOf(middle, views::kColMarker, &p));
    const plat::Rect marker{a.columns[views::kColMarker].left, p.y - 2, a.columns[views::kColMarker].right, p.y + 12};
    EXPECT_GT(CountColour(b, views::kDeBlue, marker), 10);
    ASSERT_TRUE(PointOf(middle, views::kColPass, &p));
    const plat::Rect pass{a.columns[views::kColPass].left, p.y - 2, a.columns[views::kColPass].right, p.y + 10};
    EXPECT_GT(CountColour(b, views::kDeLightGrey, pass), 20);
    ASSERT_TRUE(PointOf(1, views::kColMarker, &p) || PointOf(0, views::kColMarker, &p));
    const plat::Rect first{a.columns[views::kColMarker].left, p.y - 2, a.columns[views::kColMarker].right, p.y + 12};
    EXPECT_GT(CountColour(b, views::kDeMagenta, first), 10);
}

TEST_F(DiaEditWindowTest, ClicksMakePassesStopsArrivalsAndATerminal) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    window_->Redraw();
    const int rail = g_diagrams[d].events[middle].rail;
    const int length = DEventListLength(&g_diagrams[d]);

    Click(middle, views::kColPass);  // 通
    EXPECT_EQ(KindAt(d, middle), DEV_PASS);
    EXPECT_EQ(g_dataModified, 1);
    Click(middle, views::kColDepart);  // 発
    EXPECT_EQ(KindAt(d, middle), DEV_DEPARTURE);
    Click(middle, views::kColArrive);  // 着: an arrival before the departure
    EXPECT_EQ(KindAt(d, middle), DEV_ARRIVAL);
    EXPECT_EQ(KindAt(d, middle + 1), DEV_DEPARTURE);
    EXPECT_EQ(g_diagrams[d].events[middle + 1].rail, rail);
    EXPECT_EQ(DEventListLength(&g_diagrams[d]), length + 1);
    Click(middle + 1, views::kColOperational);  // 運 on a stop with an arrival
    EXPECT_EQ(KindAt(d, middle + 1), DEV_OPERATIONAL_STOP);
    Click(middle, views::kColPass);  // 通 again: the arrival goes
    EXPECT_EQ(KindAt(d, middle), DEV_PASS);
    EXPECT_EQ(DEventListLength(&g_diagrams[d]), length);
    Click(middle, views::kColTerminal);  // 終 is not a pass's: nothing
    EXPECT_EQ(DEventListLength(&g_diagrams[d]), length);
    Click(middle, views::kColDepart);
    Click(middle, views::kColTerminal);  // 終 on the stop: the list ends at this place
    const int n = DEventListLength(&g_diagrams[d]);
    EXPECT_EQ(g_diagrams[d].events[n - 1].kind, DEV_END);
    EXPECT_EQ(g_diagrams[d].events[n - 2].kind, DEV_ARRIVAL);
    EXPECT_EQ(g_diagrams[d].events[n - 2].rail, rail);
}

// A dia of one place (a temporary dia: one arrival) offers 発 on its only row, which extends it
// from there; its first place being its last does not hide the button.
TEST_F(DiaEditWindowTest, ATemporaryDiaOffersTheDepartureThatExtendsIt) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    Diagram& dg = g_diagrams[d];
    const DEvent arrival = dg.events[DEventListLength(&dg) - 2];
    ASSERT_EQ(arrival.kind, DEV_ARRIVAL);
    dg.events[0] = arrival;
    dg.events[1] = DEvent{arrival.rail, arrival.time, DEV_END};
    window_->OpenDia(d);
    window_->Redraw();
    plat::Point p;
    ASSERT_TRUE(PointOf(0, views::kColDepart, &p));
    const views::DiaEditColumns& c = window_->areas().columns;
    const plat::Rect button{c[views::kColDepart].left, p.y - 2, c[views::kColDepart].right, p.y + 10};
    EXPECT_GT(CountColour(window_->BackBuffer(), views::kDeLightGrey, button), 20);
    // Only 発 among the buttons: a place that is both ends offers no pass, stop or terminal.
    EXPECT_EQ(views::DiaEditRowButtons(d, 0, false), views::ButtonBit(views::kColDepart));
    window_->OnLButtonDown(0, p);
    EXPECT_GT(DEventListLength(&dg), 2);
    // The arrival became the departure of a stop, the route runs on from it.
    EXPECT_EQ(KindAt(d, 0), DEV_DEPARTURE);
    EXPECT_EQ(dg.events[0].rail, arrival.rail);
}

// A temporary dia extended from its arrival by a departure time (入力) starts at a place with an
// arrival; 終 on that departure ends the dia at the arrival, not with a second arrival after it.
TEST_F(DiaEditWindowTest, TheTerminalOnAnExtendedTemporaryDiaKeepsOneArrival) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    Diagram& dg = g_diagrams[d];
    const DEvent arrival = dg.events[DEventListLength(&dg) - 2];
    dg.events[0] = arrival;
    dg.events[1] = DEvent{arrival.rail, arrival.time, DEV_END};
    window_->OpenDia(d);
    window_->Redraw();
    Click(0, views::kColInput);  // the route runs on; the time dialog is not answered
    ASSERT_EQ(KindAt(d, 0), DEV_ARRIVAL);
    ASSERT_EQ(KindAt(d, 1), DEV_DEPARTURE);
    ASSERT_EQ(dg.events[1].rail, arrival.rail);
    ASSERT_GT(DEventListLength(&dg), 3);
    window_->Redraw();
    ASSERT_TRUE(views::DiaEditRowButtons(d, 1, false) & views::ButtonBit(views::kColTerminal));
    Click(1, views::kColTerminal);
    ASSERT_EQ(DEventListLength(&dg), 2);
    EXPECT_EQ(KindAt(d, 0), DEV_ARRIVAL);
    EXPECT_EQ(KindAt(d, 1), DEV_END);
    EXPECT_EQ(dg.events[0].time, arrival.time);
}

// A dia that begins with an arrival before its first departure (a temporary dia given a
// departure time, or a first place given an arrival during a run): 入力 on that place asks for the
// departure time and sets it, not the arrival's.
TEST_F(DiaEditWindowTest, TheTimeInputAtAFirstPlaceWithAnArrivalSetsItsDeparture) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    ASSERT_EQ(KindAt(d, 0), DEV_DEPARTURE);
    ASSERT_NE(InsertDEventAt(&g_diagrams[d], &g_diagrams[d].events[0]), nullptr);
    g_diagrams[d].events[0].kind = DEV_ARRIVAL;
    g_diagrams[d].events[0].time -= 60;
    const Diagram& dg = g_diagrams[d];
    const int arrival = dg.events[0].time;
    const int departure = dg.events[1].time + 600;
    ScriptedShell shell;
    vm_.SetMainWindow(&shell);
    int asked = -1;
    shell.eventTimeDialog = [&](void*, DEvent* e) {
        asked = static_cast<int>(e - g_diagrams[d].events);
        e->time = departure;
        return 1;
    };
    window_->OpenDia(d);
    window_->Redraw();
    Click(0, views::kColInput);  // on the arrival's row
    vm_.SetMainWindow(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dg.events[0].kind, DEV_ARRIVAL);
    EXPECT_EQ(dg.events[0].time, arrival);
    EXPECT_EQ(dg.events[1].time, departure);
}

// The operating day runs past midnight: a departure typed as 0:05 for a dia of the late evening is
// its 24:05, as typed as 24:05, and the times after it run on from there. Taken as 0:05 the dia
// ran backwards, and the simulation let the train leave at the start of the day.
TEST_F(DiaEditWindowTest, ADepartureTypedBefore3IsTheNextDays) {
    int d = 0;
    for (int k = 1; k <= g_diagramCount && !d; ++k) {
        const Diagram& dg = g_diagrams[k];
        const DEvent* first = dg.events ? FirstDEvent(dg.events) : nullptr;
        if (dg.direction != 0 && !dg.patternTemplate && !dg.appliedPattern && first && first->kind == DEV_DEPARTURE &&
            first->time >= 23 * 3600 && first->time < 24 * 3600 && DEventListLength(&dg) > 4)
            d = k;
    }
    ASSERT_NE(d, 0) << "the sample line has no dia leaving between 23:00 and 24:00";
    const Diagram& dg = g_diagrams[d];
    const int first = static_cast<int>(FirstDEvent(dg.events) - dg.events);
    const std::vector<DEvent> before(dg.events, dg.events + DEventListLength(&dg) + 1);
    struct Case {
        int typed, kept;
    } const cases[] = {{23 * 3600 + 58 * 60, 23 * 3600 + 58 * 60}, {5 * 60, 24 * 3600 + 5 * 60},
                       {24 * 3600 + 5 * 60, 24 * 3600 + 5 * 60}, {2 * 3600 + 59 * 60, 26 * 3600 + 59 * 60}};
    ScriptedShell shell;
    vm_.SetMainWindow(&shell);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::copy(before.begin(), before.end(), g_diagrams[d].events);
        controller_.SetAutoFixAsked(1);
        controller_.SetAutoFixTimes(1);  // the times after it follow
        shell.eventTimeDialog = [&](void*, DEvent* e) {
            e->time = c.typed;
            return 1;
        };
        window_->OpenDia(d);
        window_->Redraw();
        Click(first, views::kColInput);
        EXPECT_EQ(dg.events[first].time, c.kept);
        int last = c.kept;
        for (int i = first + 1; dg.events[i].kind != DEV_END; ++i) {
            if (dg.events[i].time == 0) continue;
            EXPECT_GE(dg.events[i].time, last) << "entry " << i;
            last = dg.events[i].time;
        }
        EXPECT_GT(last, c.kept);
    }
    vm_.SetMainWindow(nullptr);
}

// A dia pattern applied (ダイヤパターン適用) runs from the first-station time as typed: 0:xx is
// stored as 0:xx, and the night is typed past 24:00, from which the train that came to the dia's
// start late in the evening leaves then.
TEST_F(DiaEditWindowTest, APatternAppliedRunsFromTheTimeAsTyped) {
    // A late evening dia that a train runs after an earlier one of its operation.
    int d = 0, train = 0;
    for (int t = 1; t <= g_trainCount && !d; ++t) {
        int k = g_trains[t].diagram;
        for (int guard = 0; IsDiagramIndex(k) && guard < 100 && !d; ++guard, k = g_diagrams[k].nextDiagram) {
            const Diagram& dg = g_diagrams[k];
            const DEvent* first = dg.events ? FirstDEvent(dg.events) : nullptr;
            if (k != g_trains[t].diagram && !dg.frontCoupled && !dg.rearCoupled && first &&
                first->kind == DEV_DEPARTURE && first->time > 23 * 3600 + 30 * 60 && first->time < 24 * 3600)
                d = k, train = t;
        }
    }
    ASSERT_NE(d, 0) << "the sample line has no dia leaving between 23:30 and 24:00 after another";
    const int start = FirstDEvent(g_diagrams[d].events)->time;
    const int night = start + 30 * 60;  // 24:xx, typed as 0:xx or as 24:xx
    // The pattern's own dia is a copy of the dia.
    const int own = controller_.CopyDiaFrom(g_diagrams, d);
    ASSERT_NE(own, 0);
    const int p = g_dPatternCount + 1;
    g_dPatterns[p] = DPattern{};
    g_dPatterns[p].templateDiagram = own;
    g_dPatternCount = p;
    g_diagrams[own].patternTemplate = p;
    g_diagrams[own].nextDiagram = 0;
    InstallDiaEditDialogs(controller_, "");
    window_->OpenDia(d);
    const DEvent* first = nullptr;
    for (const char* hours : {"0", "24"}) {
        SCOPED_TRACE(hours);
        plat::Dialog::SetModalHook([&](plat::Dialog& dialog) {
            plat::ComboBox patterns = dialog.GetComboBox(IDC_AP_PATTERNS);
            EXPECT_EQ(patterns.GetCount(), 2);  // パターンなし and p
            patterns.SetCurSel(1);
            dialog.SetDlgItemText(IDC_PT_HOURS, hours);
            dialog.SetDlgItemText(IDC_PT_MINUTES, std::to_string(night / 60 % 60));
            dialog.SetDlgItemText(IDC_PT_SECONDS, std::to_string(night % 60));
            dialog.ClickDlgButton(plat::IDOK);
        });
        window_->OnCommand(ID_DIAEDIT_PATTERN_APPLY, 0);
        plat::Dialog::SetModalHook(nullptr);
        ASSERT_EQ(g_diagrams[d].appliedPattern, p);
        first = FirstDEvent(g_diagrams[d].events);
        EXPECT_EQ(first->time, std::string(hours) == "0" ? night - 86400 : night);
    }

    vm_.StartSimulation(nullptr);
    Train& t = g_trains[train];
    int left = 0;
    while (!left && g_simTime < night + 1800) {
        RunSimulatedSecond(&vm_);
        first = FirstDEvent(g_diagrams[d].events);
        if (t.diagram == d && t.event != first && IsMovingState(t.state)) left = g_simTime;
    }
    EXPECT_GE(left, night) << "the train left at " << FormatClock(left, 1);
    EXPECT_LT(left, night + 600);
    g_simStarted = g_simRunning = 0;
    g_dPatterns[p] = DPattern{};
    g_dPatternCount = p - 1;
}

// A stop whose departure waits after its arrival has an adjustment between the two (the sample
// line has such stops). 発 and 通 take the arrival away and change that departure; the adjustment
// stays in front of it and is not made a second departure or a pass of its own.
TEST_F(DiaEditWindowTest, AStopWithAnAdjustedDepartureLosesOnlyItsArrival) {
    struct Case {
        int column;
        int kind;
    };
    for (const Case& c : {Case{views::kColDepart, DEV_DEPARTURE}, Case{views::kColPass, DEV_PASS}}) {
        SCOPED_TRACE(c.column);
        ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
        int d = 0, at = -1;  // at: the arrival of an arrival, adjustment, departure place
        for (int k = 1; k <= g_diagramCount && at < 0; ++k) {
            const Diagram& dg = g_diagrams[k];
            if (dg.direction == 0 || !dg.events || dg.appliedPattern || dg.patternTemplate) continue;
            for (int i = 1; i + 3 < DEventListLength(&dg) && at < 0; ++i)
                if (dg.events[i].kind == DEV_ARRIVAL && dg.events[i + 1].kind == DEV_ADJUSTMENT &&
                    dg.events[i + 2].kind == DEV_DEPARTURE && dg.events[i + 1].rail == dg.events[i].rail &&
                    dg.events[i + 2].rail == dg.events[i].rail)
                    d = k, at = i;
        }
        ASSERT_GE(at, 0) << "the sample line has no stop with an adjusted departure";
        const Diagram& dg = g_diagrams[d];
        const int length = DEventListLength(&dg);
        const int waited = dg.events[at + 2].time;
        window_->OpenDia(d);
        window_->Redraw();
        Click(at + 2, c.column);
        ASSERT_EQ(DEventListLength(&dg), length - 1);
        EXPECT_EQ(KindAt(d, at), DEV_ADJUSTMENT);
        EXPECT_EQ(KindAt(d, at + 1), c.kind);
        EXPECT_EQ(dg.events[at + 1].rail, dg.events[at].rail);
        EXPECT_NE(dg.events[at + 2].rail, dg.events[at].rail);  // the place has these two entries only
        if (c.kind == DEV_DEPARTURE) {
            EXPECT_EQ(dg.events[at + 1].time, waited);
        }
    }
}

TEST_F(DiaEditWindowTest, TimeClicksStepAndTheAdjustmentGoesWhenTheTimeIsBack) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    // Following times stay as they are, so the step is all that changes.
    window_->OpenDia(d);
    controller_.SetAutoFixTimes(0);
    window_->Redraw();
    const int length = DEventListLength(&g_diagrams[d]);
    const int before = g_diagrams[d].events[middle].time;
    Click(middle, views::kColTime);  // later: an adjustment is put before the place's group
    ASSERT_EQ(DEventListLength(&g_diagrams[d]), length + 1);
    int adjustment = -1;
    for (int k = 0; k < length + 1; ++k)
        if (KindAt(d, k) == DEV_ADJUSTMENT) adjustment = k;
    ASSERT_GE(adjustment, 0);
    EXPECT_LE(adjustment, middle);
    window_->Redraw();
    Click(middle + 1, views::kColTime, true);  // earlier again (the row moved down by one)
    EXPECT_EQ(DEventListLength(&g_diagrams[d]), length);
    EXPECT_EQ(g_diagrams[d].events[middle].time, before);
}

TEST_F(DiaEditWindowTest, KeysStoreStopTimesOpenNeighboursAndEscUnloads) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    window_->Redraw();
    // Enter before a start stores the stop pattern and keeps the window on the dia.
    const DEvent& stop = g_diagrams[d].events[middle];
    const int target = g_rails[stop.rail].target;
    g_diaSetting.standard = 37;
    g_dataModified = 0;
    window_->OnKeyDown(plat::VK_RETURN, 1, 0);
    EXPECT_EQ(window_->GetDia(), d);
    EXPECT_EQ(LookupStopTimeFor(g_stopTimes, target, 0, 0, g_diagrams[d].dType, 0), 37);
    EXPECT_EQ(g_dataModified, 1);  // the stop times are saved with the dia
    // → opens the next operation when there is one, else says so.
    const int next = g_diagrams[d].nextDiagram;
    window_->OnKeyDown(plat::VK_RIGHT, 1, 0);
    if (next) {
        EXPECT_EQ(window_->GetDia(), next);
        window_->OnKeyDown(plat::VK_LEFT, 1, 0);
        EXPECT_EQ(window_->GetDia(), d);
    } else {
        ASSERT_FALSE(boxes_->shown().empty());
        EXPECT_EQ(boxes_->shown().back().text, "編集する次運用が設定されていません。");
    }
    // ↓ pages down by the page less four rows.
    window_->Redraw();
    const int page = window_->rowsPerPage();
    window_->OnKeyDown(plat::VK_DOWN, 1, 0);
    EXPECT_GT(window_->firstShown(), 0);
    EXPECT_LE(window_->firstShown(), std::max(page - 4, 1));
    // Esc before a start unloads the dia without a question.
    window_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    EXPECT_EQ(window_->GetDia(), 0);
    EXPECT_TRUE(boxes_->shown().empty() || boxes_->shown().back().caption != "運用変更確認");
}

// Shift comes from the one reader of held keys: with it the arrows open the ends of the chain.
TEST_F(DiaEditWindowTest, ShiftWithTheArrowsOpensTheFirstAndTheLastOperation) {
    int d = 0;
    for (int k = 1; k <= g_diagramCount && !d; ++k) {
        const int next = g_diagrams[k].nextDiagram;
        if (g_diagrams[k].direction && IsDiagramIndex(next) && IsDiagramIndex(g_diagrams[next].nextDiagram)) d = k;
    }
    ASSERT_NE(d, 0) << "no chain of three operations";
    const int next = g_diagrams[d].nextDiagram;
    const int last = LastLinkedDiagram(d, &Diagram::nextDiagram);
    ASSERT_NE(last, next);
    struct Released {
        ~Released() { SetHeldKeysReader(nullptr); }
    } released;
    SetHeldKeysReader([] { return HeldKeys{}; });
    window_->OpenDia(d);
    window_->OnKeyDown(plat::VK_RIGHT, 1, 0);
    EXPECT_EQ(window_->GetDia(), next);
    window_->OnCommand(ID_DIAEDIT_FIRST_OPERATION, 0);
    const int first = window_->GetDia();
    window_->OpenDia(d);
    SetHeldKeysReader([] { return HeldKeys{true, false}; });
    window_->OnKeyDown(plat::VK_RIGHT, 1, 0);
    EXPECT_EQ(window_->GetDia(), last);
    window_->OnKeyDown(plat::VK_LEFT, 1, 0);
    EXPECT_EQ(window_->GetDia(), first);
}

TEST_F(DiaEditWindowTest, OpeningTheEditedDiaAgainStartsAtItsTopRow) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    // 初期運用編集 twice: the second finds no dia before the first of the operation and opens
    // that one again, from the top.
    window_->OnCommand(ID_DIAEDIT_FIRST_OPERATION, 0);
    const int first = window_->GetDia();
    ASSERT_NE(first, 0);
    window_->Redraw();
    window_->OnKeyDown(plat::VK_DOWN, 1, 0);
    ASSERT_GT(window_->firstShown(), 0);
    window_->OnCommand(ID_DIAEDIT_FIRST_OPERATION, 0);
    EXPECT_EQ(window_->GetDia(), first);
    EXPECT_EQ(window_->firstShown(), 0);
    // The controller's requests open it so too.
    window_->OnKeyDown(plat::VK_DOWN, 1, 0);
    ASSERT_GT(window_->firstShown(), 0);
    controller_.ShowDiaForEdit(first);
    EXPECT_EQ(window_->firstShown(), 0);
}

// The timetable's ダイヤ編集ウインドウ shows its selected dia: a dia edited already keeps the row
// the window was scrolled to, another dia opens from its top row.
TEST_F(DiaEditWindowTest, TheTimetablesOpenDiaEditKeepsTheEditedDiaWhereItIs) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    const int other = d == 1 ? 2 : 1;
    views::TimeTableWindow tt(nullptr, &vm_);
    const struct {
        int selected;
        bool kept;
    } cases[] = {{d, true}, {other, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        window_->OpenDia(d);
        window_->Redraw();
        window_->OnKeyDown(plat::VK_DOWN, 1, 0);
        const int shown = window_->firstShown();
        ASSERT_GT(shown, 0);
        tt.SelectDia(c.selected, true);
        EXPECT_TRUE(tt.OnCommand(ID_TIMETABLE_OPEN_DIA_EDIT, 0));
        EXPECT_EQ(c.selected, window_->GetDia());
        EXPECT_EQ(c.kept ? shown : 0, window_->firstShown());
    }
}

TEST_F(DiaEditWindowTest, ADiaThatFollowsAPatternShowsItsShortViewAndItsButtons) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    const int p = ApplyOwnPattern(d);
    plat::CopyText(g_dPatterns[p].name, sizeof g_dPatterns[p].name, "朝の各停");
    window_->OpenDia(d);
    window_->Redraw();
    const views::DiaEditHitAreas& a = window_->areas();
    ASSERT_LT(a.detail.left, a.detail.right);
    ASSERT_LT(a.change.left, a.change.right);
    // Only the first row answers; the stop rows are not shown, so a stop's 通 is nowhere.
    plat::Point pt;
    EXPECT_TRUE(PointOf(0, views::kColInput, &pt));
    EXPECT_FALSE(PointOf(middle, views::kColPass, &pt));
    // 切替 runs the apply dialog for this dia; its Cancel changes nothing. 詳細 opens the full list.
    DiaEditDialogs dialogs = controller_.dialogs();
    int asked = 0;
    dialogs.applyPattern = [&](PtrIntPair, DiaEditDialogs::ApplyPattern& r) {
        ++asked;
        EXPECT_EQ(r.dia, d);
        EXPECT_EQ(r.nextOperation, 0);
        return static_cast<int>(plat::IDCANCEL);
    };
    controller_.SetDialogs(dialogs);
    g_diagrams[d].patternChanged = 1;
    window_->OnLButtonDown(0, plat::Point{(a.change.left + a.change.right) / 2, (a.buttonTop + a.buttonBottom) / 2});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g_diagrams[d].patternChanged, 1);
    EXPECT_EQ(g_diagrams[d].appliedPattern, p);
    window_->OnLButtonDown(0, plat::Point{(a.detail.left + a.detail.right) / 2, (a.buttonTop + a.buttonBottom) / 2});
    EXPECT_TRUE(window_->detailDia());
    // The full list starts at the header, marked as the pattern's start; no row has buttons and
    // only the first answers clicks.
    views::DiaEditRowInputs in;
    in.dia = d;
    const std::vector<views::DiaEditRow> rows = views::BuildDiaEditRows(in);
    ASSERT_GT(rows.size(), 5u);
    EXPECT_EQ(rows[0].cells[3].text, "パターン開始");
    for (const views::DiaEditRow& r : rows) EXPECT_EQ(r.buttons, 0u);
    EXPECT_TRUE(rows[0].clickable);
    EXPECT_FALSE(rows[1].clickable);
    // 解除 removes the pattern and keeps the stops.
    const int length = DEventListLength(&g_diagrams[d]);
    window_->OnCommand(ID_DIAEDIT_PATTERN_CLEAR, 0);
    EXPECT_EQ(g_diagrams[d].appliedPattern, 0);
    EXPECT_GE(DEventListLength(&g_diagrams[d]), length);
    g_dPatternCount = p - 1;
}

TEST_F(DiaEditWindowTest, ALongRailNameOfThePatternViewStopsAtTheTimeColumn) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    const int p = ApplyOwnPattern(d);
    EnsureDEventHeader(&g_diagrams[d]);
    const int rail = g_diagrams[d].events[0].rail;
    ASSERT_TRUE(IsRailIndex(rail));
    plat::CopyText(g_rails[rail].name, sizeof g_rails[rail].name, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
    window_->OpenDia(d);
    window_->Redraw();
    const views::DiaEditHitAreas& a = window_->areas();
    int top = -1, bottom = -1;
    for (int y = 0; y < views::DiaEditHitAreas::kMappedLines; ++y)
        if (a.rowMap[y] == 0) {
            if (top < 0) top = y;
            bottom = y + 1;
        }
    ASSERT_GE(top, 0);
    // Nothing but the name, the time and 入力 is on the first row: right of 入力 it is blank, as
    // between the time and 入力.
    const plat::Bitmap& b = window_->BackBuffer();
    auto inked = [&](int left, int right) {
        const plat::Rect r{left, top, right, bottom};
        return (right - left) * (bottom - top) - CountColour(b, views::kDeWhite, r) - CountColour(b, views::kDeLightGrey, r);
    };
    EXPECT_EQ(inked(a.columns[views::kColInput].right + 1, 600), 0);
    EXPECT_EQ(inked(a.columns[views::kColTime].right + 1, a.columns[views::kColInput].left), 0);
    EXPECT_GT(inked(0, a.columns[views::kColName].right), 20);
    g_dPatternCount = p - 1;
}

TEST_F(DiaEditWindowTest, RowsBehindTheTrainAreFixedAndTheirPointsCannotBeSwitched) {
    int train = 0, branch = -1;
    for (int t = 1; t <= g_trainCount && !train; ++t) {
        const int d = g_trains[t].diagram;
        if (d <= 0 || !g_diagrams[d].events) continue;
        for (int k = 1; k + 2 < DEventListLength(&g_diagrams[d]) && branch < 0; ++k)
            if (KindAt(d, k) == DEV_POINT_BRANCH) branch = k;
        if (branch > 0) train = t;
        else branch = -1;
    }
    ASSERT_NE(train, 0);
    const int d = g_trains[train].diagram;
    g_simStarted = 1;
    g_trains[train].state = 0;  // standing
    g_trains[train].event = &g_diagrams[d].events[branch + 1];
    ASSERT_EQ(window_->BeginEdit(train), d);
    EXPECT_EQ(window_->firstEditable(), branch + 1);
    window_->Redraw();
    plat::Point p;
    EXPECT_FALSE(PointOf(branch, views::kColTime, &p));
    EXPECT_TRUE(PointOf(branch + 1, views::kColName, &p) || KindAt(d, branch + 1) == DEV_POINT_PASSAGE);
    // The typed key of the passed point is refused with its message.
    const int rail = g_diagrams[d].events[branch].rail;
    const int point = g_pRails[g_rails[rail].pRail].point;
    boxes_->Answer(plat::IDNO);
    window_->SwitchPoint(point);
    bool told = false;
    for (const auto& shown : boxes_->shown())
        told = told || shown.text == "既に通り過ぎているため、ポイントを切り替えることができません。";
    EXPECT_TRUE(told);
    EXPECT_EQ(g_diagrams[d].events[branch].rail, rail);
    window_->CancelEdit();
}

TEST_F(DiaEditWindowTest, TheCouplingCommandsNeedTheExtensionsAndSplitTheNextOperation) {
    int d = 0;
    for (int k = 1; k <= g_diagramCount && !d; ++k)
        if (g_diagrams[k].events && g_diagrams[k].direction && g_diagrams[g_diagrams[k].nextDiagram].events &&
            g_diagrams[k].nextDiagram != k)
            d = k;
    ASSERT_NE(d, 0);
    const int n = g_diagrams[d].nextDiagram;
    int other = 0;
    for (int k = 1; k <= g_diagramCount && !other; ++k)
        if (k != d && k != n && g_diagrams[k].events && g_diagrams[k].direction == g_diagrams[n].direction &&
            !g_diagrams[k].frontCoupled && !g_diagrams[k].rearCoupled)
            other = k;
    ASSERT_NE(other, 0);
    LinkCoupledDiagrams(n, other);
    ASSERT_TRUE(g_diagrams[n].rearCoupled != 0 || g_diagrams[n].frontCoupled != 0);
    window_->OpenDia(d);
    g_extensionEnabled = 0;
    g_dataModified = 0;
    window_->OnCommand(ID_DIAEDIT_NEXT_SPLIT, 0);
    ASSERT_FALSE(boxes_->shown().empty());
    EXPECT_EQ(boxes_->shown().back().caption, "拡張機能エラー");
    EXPECT_TRUE(g_diagrams[n].rearCoupled != 0 || g_diagrams[n].frontCoupled != 0);
    EXPECT_EQ(g_dataModified, 0);
    g_extensionEnabled = 1;
    window_->OnCommand(ID_DIAEDIT_NEXT_SPLIT, 0);
    g_extensionEnabled = 0;
    EXPECT_EQ(g_diagrams[n].rearCoupled, 0);
    EXPECT_EQ(g_diagrams[n].frontCoupled, 0);
    EXPECT_EQ(g_diagrams[other].frontCoupled, 0);
    EXPECT_EQ(g_dataModified, 1);  // the coupling links are saved with the dia
}

TEST_F(DiaEditWindowTest, CouplingTheNextOperationOffersTheDiasThatStartWhereTheEditedDiaEnds) {
    // An edited dia without coupling and a dia that 次運用併結 can couple onto its end.
    int d = 0, c = 0;
    for (int k = 1; k <= g_diagramCount && !c; ++k) {
        const Diagram& dg = g_diagrams[k];
        if (!dg.events || !dg.direction || dg.patternTemplate || dg.appliedPattern || dg.frontCoupled || dg.rearCoupled ||
            dg.coupleOnto || dg.coupleRear)
            continue;
        DiaSelection s;
        s.table = g_diagrams;
        s.count = g_diagramCount;
        s.mode = 7;
        s.referenceDia = k;
        s.referenceEvents = dg.events;
        const std::vector<int> shown = s.Shown();
        if (!shown.empty()) d = k, c = shown[0];
    }
    ASSERT_NE(c, 0) << "the sample line has no dia to couple onto another's end";
    // The selection takes the first dia the dialog would offer.
    DiaEditDialogs dialogs = controller_.dialogs();
    dialogs.diaSelect = [](PtrIntPair, DiaEditDialogs::Select& r) {
        DiaSelection s;
        s.table = r.table;
        s.count = r.count;
        s.mode = r.mode;
        s.referenceDia = r.referenceDia;
        s.referenceEvents = r.referenceEvents;
        const std::vector<int> shown = s.Shown();
        r.chosen = shown.empty() ? 0 : shown[0];
        return r.chosen ? static_cast<int>(plat::IDOK) : static_cast<int>(plat::IDCANCEL);
    };
    controller_.SetDialogs(dialogs);
    window_->OpenDia(d);
    g_extensionEnabled = 1;
    g_dataModified = 0;
    window_->OnCommand(ID_DIAEDIT_NEXT_COUPLING, 0);
    g_extensionEnabled = 0;
    const int next = g_diagrams[d].nextDiagram;
    ASSERT_TRUE(next >= 1 && next <= g_diagramCount && next != c);
    EXPECT_STREQ(g_diagrams[next].trainNumber, g_diagrams[c].trainNumber);
    EXPECT_TRUE(g_diagrams[next].frontCoupled == c || g_diagrams[next].rearCoupled == c);
    EXPECT_EQ(g_dataModified, 1);
}

TEST_F(DiaEditWindowTest, TheMenuFollowsTheModeAndTheDia) {
    std::unique_ptr<plat::Menu> menu = plat::Menu::LoadMenu(IDR_DIA_EDIT_MENU);
    ASSERT_TRUE(menu);
    auto grey = [&](int id) { return (menu->GetMenuState(static_cast<unsigned>(id), plat::MF_BYCOMMAND) & plat::MF_GRAYED) != 0; };
    auto checked = [&](int id) { return (menu->GetMenuState(static_cast<unsigned>(id), plat::MF_BYCOMMAND) & plat::MF_CHECKED) != 0; };
    window_->OnInitMenuPopup(*menu, 0, false);
    EXPECT_TRUE(grey(ID_DIAEDIT_INFO));
    EXPECT_TRUE(grey(ID_DIAEDIT_COMMIT));
    EXPECT_TRUE(checked(ID_DIAEDIT_FONT_MEDIUM));
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    window_->OnCommand(ID_DIAEDIT_FONT_LARGEST, 0);
    EXPECT_EQ(window_->textHeight(), 18);
    menu = plat::Menu::LoadMenu(IDR_DIA_EDIT_MENU);
    window_->OnInitMenuPopup(*menu, 0, false);
    EXPECT_FALSE(grey(ID_DIAEDIT_INFO));
    EXPECT_TRUE(grey(ID_DIAEDIT_CANCEL));         // pure dia-edit mode
    EXPECT_TRUE(grey(ID_DIAEDIT_PATTERN_CLEAR));  // no pattern followed
    EXPECT_TRUE(checked(ID_DIAEDIT_FONT_LARGEST));
    EXPECT_FALSE(checked(ID_DIAEDIT_FONT_MEDIUM));
    // Without the pattern dialog a registration ends as cancelled and leaves no copy.
    const int count = g_diagramCount, patterns = g_dPatternCount;
    window_->OnCommand(ID_DIAEDIT_PATTERN_REGISTER, 0);
    EXPECT_EQ(g_diagramCount, count);
    EXPECT_EQ(g_dPatternCount, patterns);
}

TEST_F(DiaEditWindowTest, TheMenuBarOffersAgainWhatAnEarlierOpeningGreyed) {
    // The window's own bar keeps its items between openings; each opening of a popup shows the
    // state of that moment.
    plat::Menu* bar = window_->GetMenu();
    ASSERT_NE(bar, nullptr);
    auto open = [&] {
        for (int i = 0; i < bar->GetMenuItemCount(); ++i)
            if (plat::Menu* popup = bar->GetSubMenu(i)) window_->OnInitMenuPopup(*popup, static_cast<unsigned>(i), false);
    };
    auto grey = [&](int id) { return (bar->GetMenuState(static_cast<unsigned>(id), plat::MF_BYCOMMAND) & plat::MF_GRAYED) != 0; };
    open();  // no dia yet
    const int kIds[] = {ID_DIAEDIT_INFO, ID_DIAEDIT_NEXT_OPERATION, ID_DIAEDIT_PREVIOUS_OPERATION, ID_DIAEDIT_END_OPERATION,
                        ID_DIAEDIT_SELECT_NEXT_SAME, ID_DIAEDIT_NEW_NEXT_REVERSE};
    for (int id : kIds) ASSERT_TRUE(grey(id)) << id;
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    open();
    for (int id : kIds) EXPECT_FALSE(grey(id)) << id;
    EXPECT_TRUE(grey(ID_DIAEDIT_COMMIT));  // still, before a start
    // And back: a dia that follows a pattern offers 解除, one that follows none greys it again.
    const int p = ApplyOwnPattern(d);
    open();
    EXPECT_FALSE(grey(ID_DIAEDIT_PATTERN_CLEAR));
    g_diagrams[d].appliedPattern = 0;
    g_dPatternCount = p - 1;
    open();
    EXPECT_TRUE(grey(ID_DIAEDIT_PATTERN_CLEAR));
}

TEST_F(DiaEditWindowTest, RegisteringMakesAPatternOfACopyOrLeavesNothingOnCancel) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    const int patterns = g_dPatternCount, count = g_diagramCount;
    const int length = DEventListLength(&g_diagrams[d]);
    // The two words after the destination are the dia's own; followers take them from the pattern.
    g_diagrams[d].reserved2 = 0;
    g_diagrams[d].reserved3 = 7;
    DiaEditDialogs dialogs = controller_.dialogs();
    int answer = plat::IDCANCEL, asked = 0;
    std::string shortName;
    dialogs.diaPattern = [&](PtrIntPair, int p) {
        ++asked;
        EXPECT_EQ(p, patterns + 1);
        EXPECT_TRUE(IsDiagramIndex(g_dPatterns[p].templateDiagram));
        shortName = g_dPatterns[p].shortName;
        return answer;
    };
    controller_.SetDialogs(dialogs);
    window_->OnCommand(ID_DIAEDIT_PATTERN_REGISTER, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(shortName.empty());
    EXPECT_EQ(g_dPatternCount, patterns);
    EXPECT_EQ(g_diagramCount, count);
    EXPECT_EQ(g_diagrams[d].appliedPattern, 0);
    // OK: the copy is the pattern's own dia and the edited dia follows it.
    answer = plat::IDOK;
    window_->OnCommand(ID_DIAEDIT_PATTERN_REGISTER, 0);
    ASSERT_EQ(g_dPatternCount, patterns + 1);
    const int own = g_dPatterns[patterns + 1].templateDiagram;
    ASSERT_NE(own, d);
    const Diagram& o = g_diagrams[own];
    EXPECT_EQ(o.patternTemplate, patterns + 1);
    EXPECT_EQ(o.appliedPattern, 0);
    EXPECT_EQ(o.unit, 0);
    EXPECT_EQ(o.nextDiagram, 0);
    EXPECT_EQ(o.frontCoupled + o.rearCoupled, 0);
    EXPECT_EQ(o.reserved12, 1);
    EXPECT_EQ(o.coupledApplyAll, 1);
    EXPECT_EQ(o.reserved2, 0);
    EXPECT_EQ(o.reserved3, 7);
    EXPECT_EQ(DEventListLength(&o), length);
    EXPECT_EQ(g_diagrams[d].appliedPattern, patterns + 1);
    EXPECT_EQ(g_diagrams[d].patternChanged, 0);
    EXPECT_NE(controller_.undoSnapshot(), nullptr);
    // 情報 on the follower opens the pattern it follows; パターン一覧's 編集 opens the chosen own dia.
    int infoFor = 0;
    dialogs.diaPattern = [&](PtrIntPair, int p) {
        infoFor = p;
        return static_cast<int>(plat::IDOK);
    };
    dialogs.diaPatternList = [&](PtrIntPair, int dia, DiaEditController* c, int* chosen) {
        EXPECT_EQ(dia, d);
        EXPECT_EQ(c, &controller_);
        *chosen = patterns + 1;
        return static_cast<int>(plat::IDOK);
    };
    controller_.SetDialogs(dialogs);
    window_->OnCommand(ID_DIAEDIT_PATTERN_INFO, 0);
    EXPECT_EQ(infoFor, patterns + 1);
    window_->OnCommand(ID_DIAEDIT_PATTERN_LIST, 0);
    EXPECT_EQ(window_->GetDia(), own);
    // With 99 patterns no further one is made.
    const int saved = g_dPatternCount;
    g_dPatternCount = 99;
    asked = 0;
    window_->OpenDia(d);
    window_->OnCommand(ID_DIAEDIT_PATTERN_REGISTER, 0);
    EXPECT_EQ(asked, 0);
    ASSERT_FALSE(boxes_->shown().empty());
    EXPECT_EQ(boxes_->shown().back().text, "ダイヤパターンはこれ以上増やせません。");
    g_dPatternCount = saved;
}

TEST_F(DiaEditWindowTest, TheRunningTimeColumnMeasuresOnlyWhenAutoMeasureWasChosen) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    window_->Redraw();
    DiaEditDialogs dialogs = controller_.dialogs();
    std::vector<int> results;  // scripted answers: 1 OK, 2 Cancel, 3 自動計測
    int asked = 0, timeAsked = -1;
    dialogs.requireTime = [&](PtrIntPair, DiaEditDialogs::RequireTime& r) {
        EXPECT_EQ(r.dia, d);
        EXPECT_EQ(r.event, &g_diagrams[d].events[middle]);
        const int answer = asked < static_cast<int>(results.size()) ? results[asked] : 2;
        ++asked;
        timeAsked = r.event->time;
        if (answer == 3) {
            r.event->time = 0;
            r.measure = 1;
            return static_cast<int>(plat::IDOK);
        }
        return answer;
    };
    controller_.SetDialogs(dialogs);
    // A live row whose time is 0 already and a plain OK: no measurement, no second dialog.
    g_diagrams[d].events[middle].time = 0;
    results = {1};
    Click(middle, views::kColRequire);
    EXPECT_EQ(asked, 1);
    // 自動計測 measures and reopens the dialog on the measured time; Cancel then ends it.
    asked = 0;
    results = {3, 2};
    boxes_->SetDefaultAnswer(plat::IDYES);
    Click(middle, views::kColRequire);
    EXPECT_EQ(asked, 2);
    EXPECT_GT(timeAsked, 0);  // the reopened dialog saw the measured time
}

// A new running time to a departure moved by hand: the adjustment takes the new time and the
// departure keeps its move on top of it.
TEST_F(DiaEditWindowTest, ANewRunningTimeKeepsTheHandMoveOfTheDeparture) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    window_->OpenDia(d);
    window_->Redraw();
    Click(middle, views::kColTime);  // 15 s later: an adjustment goes before the departure
    int adjustment = -1;
    for (int k = 0; KindAt(d, k) != DEV_END; ++k)
        if (KindAt(d, k) == DEV_ADJUSTMENT) adjustment = k;
    ASSERT_EQ(adjustment, middle);
    const int departure = middle + 1;
    const DEvent* ev = g_diagrams[d].events;
    const int move = ev[departure].time - ev[adjustment].time;
    ASSERT_GT(move, 0);
    const int adjustedBefore = ev[adjustment].time;
    int previous = adjustment - 1;
    while (previous > 0 && KindAt(d, previous) != DEV_DEPARTURE && KindAt(d, previous) != DEV_OPERATIONAL_STOP)
        --previous;
    const int from = ev[previous].rail, to = ev[departure].rail, velocity = g_diagrams[d].velocity;
    const int run = LookupRequireTime(from, to, DEV_ARRIVAL, velocity);
    ASSERT_GT(run, 0);
    DiaEditDialogs dialogs = controller_.dialogs();
    dialogs.requireTime = [&](PtrIntPair, DiaEditDialogs::RequireTime& r) {
        EXPECT_EQ(r.event, &g_diagrams[d].events[departure]);
        StoreRequireTime(from, to, DEV_ARRIVAL, velocity, run + 60);  // what the dialog's OK stores
        return static_cast<int>(plat::IDOK);
    };
    controller_.SetDialogs(dialogs);
    window_->Redraw();
    Click(departure, views::kColRequire);
    ev = g_diagrams[d].events;
    EXPECT_EQ(ev[adjustment].time, adjustedBefore + 60);
    EXPECT_EQ(ev[departure].time - ev[adjustment].time, move);

    // 自動計測 (the dialog clears the time and the stored running time), then Cancel on the
    // reopened dialog: the measured time moves the adjustment, the move stays.
    int asked = 0;
    dialogs.requireTime = [&](PtrIntPair, DiaEditDialogs::RequireTime& r) {
        if (asked++ > 0) return static_cast<int>(plat::IDCANCEL);
        StoreRequireTime(from, to, DEV_ARRIVAL, velocity, 0);
        r.event->time = 0;
        r.measure = 1;
        return static_cast<int>(plat::IDOK);
    };
    controller_.SetDialogs(dialogs);
    boxes_->SetDefaultAnswer(plat::IDYES);
    window_->Redraw();
    Click(departure, views::kColRequire);
    EXPECT_EQ(asked, 2);
    const int measured = LookupRequireTime(from, to, DEV_ARRIVAL, velocity);
    EXPECT_GT(measured, 0);
    ev = g_diagrams[d].events;
    EXPECT_EQ(ev[departure].time - ev[adjustment].time, move);
    EXPECT_EQ(ev[adjustment].time, adjustedBefore + measured - run);
}

TEST_F(DiaEditWindowTest, AReplacedOperationIsACopyFromTheTrainsRailThatCancelTakesBack) {
    int train = 0;
    for (int t = 1; t <= g_trainCount && !train; ++t)
        if (g_trains[t].diagram > 0 && IsUnitIndex(g_trains[t].firstUnit)) train = t;
    ASSERT_NE(train, 0);
    g_simStarted = 1;
    const int d = g_trains[train].diagram, count = g_diagramCount;
    // The plan table the copies come from (the records only; their lists stay the live ones).
    std::vector<Diagram> plan(g_diagrams, g_diagrams + count + 1);
    boxes_->Clear();
    EXPECT_EQ(window_->BeginReplace(plan.data(), count, count + 1, train), 0);  // no such plan dia
    EXPECT_EQ(g_trains[train].diagram, d);

    const int n = window_->BeginReplace(plan.data(), count, d, train);
    ASSERT_GT(n, count);  // a new slot, not the old dia
    const Train& t = g_trains[train];
    EXPECT_EQ(t.diagram, n);
    EXPECT_EQ(g_units[t.firstUnit].diagram, n);
    EXPECT_EQ(window_->GetDia(), n);
    EXPECT_EQ(g_diagrams[n].appliedPattern, 0);
    EXPECT_EQ(t.event, FirstDEvent(g_diagrams[n].events));
    EXPECT_EQ(t.event->kind, DEV_DEPARTURE);
    ASSERT_NE(g_rails[t.headRail].target, 0);
    EXPECT_EQ(g_rails[t.event->rail].target, g_rails[t.headRail].target);  // trimmed to where it stands
    EXPECT_TRUE(boxes_->shown().empty());
    window_->CancelEdit();
    EXPECT_EQ(g_trains[train].diagram, d);
    EXPECT_EQ(g_diagramCount, count);
}

TEST_F(DiaEditWindowTest, AReplacedOperationOfACoupledTrainGivesEveryUnitACopyOfALoneChosenDia) {
    // Train 1 runs with a second unit behind its own (the unit of train 2, taken off that train).
    const int u1 = g_trains[1].firstUnit, u2 = g_trains[2].firstUnit;
    ASSERT_TRUE(IsUnitIndex(u1) && IsUnitIndex(u2) && g_units[u1].nextUnit == 0);
    g_units[u1].nextUnit = u2;
    g_units[u2].prevUnit = u1;
    g_units[u2].train = 1;
    g_trains[2].firstUnit = 0;
    g_simStarted = 1;
    const int d = g_trains[1].diagram, count = g_diagramCount;
    ASSERT_EQ(g_diagrams[d].rearCoupled, 0);  // the chosen dia has none coupled behind it
    std::vector<Diagram> plan(g_diagrams, g_diagrams + count + 1);
    boxes_->Clear();
    const int n = window_->BeginReplace(plan.data(), count, d, 1);
    ASSERT_GT(n, count);
    const int m = g_units[u2].diagram;
    EXPECT_GT(m, count);
    EXPECT_NE(m, n);
    EXPECT_EQ(g_diagrams[m].editLink, d);  // a copy of the same dia
    EXPECT_EQ(g_diagrams[n].rearCoupled, m);
    EXPECT_EQ(g_diagrams[m].frontCoupled, n);
    EXPECT_TRUE(boxes_->shown().empty());
    window_->CancelEdit();
    EXPECT_EQ(g_trains[1].diagram, d);
    EXPECT_EQ(g_diagramCount, count);
}

TEST_F(DiaEditWindowTest, ARunModeEditIsCancelledWithoutATraceOrCommitted) {
    int train = 0;
    for (int t = 1; t <= g_trainCount && !train; ++t)
        if (g_trains[t].diagram > 0 && g_diagrams[g_trains[t].diagram].events &&
            DEventListLength(&g_diagrams[g_trains[t].diagram]) > 12)
            train = t;
    ASSERT_NE(train, 0);
    g_simStarted = 1;
    const int d = g_trains[train].diagram;
    std::vector<DEvent> before(g_diagrams[d].events, g_diagrams[d].events + DEventListLength(&g_diagrams[d]));
    ASSERT_EQ(window_->BeginEdit(train), d);
    EXPECT_EQ(window_->GetDia(), d);
    // The clock stands while the window is open.
    g_simActive = g_simRunning = g_timerEnabled = 1;
    const int clock = g_simTime;
    SimTimerSettings timer;
    timer.secondsPerTick = 1;
    SimulationTimerTick(vm_, timer);
    EXPECT_EQ(g_simTime, clock);
    g_simRunning = 0;
    ASSERT_NE(window_->editSnapshot(), nullptr);
    window_->Redraw();
    // A pass at the last lone departure before the end (the train has not left yet).
    int k = DEventListLength(&g_diagrams[d]) - 2;
    while (k > 0 && !(KindAt(d, k) == DEV_DEPARTURE && !diaedit::HasArrivalAtPlace(d, k))) --k;
    ASSERT_GT(k, 0);
    boxes_->Answer(plat::IDNO);  // no automatic correction of the following times
    Click(k, views::kColPass);
    ASSERT_EQ(KindAt(d, k), DEV_PASS);
    window_->CancelEdit();
    ASSERT_EQ(DEventListLength(&g_diagrams[d]), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(g_diagrams[d].events[i].kind, before[i].kind) << i;
        EXPECT_EQ(g_diagrams[d].events[i].time, before[i].time) << i;
    }
    // Again, committed this time: the edit stays and the train runs on it.
    window_->SetDia(0);
    ASSERT_EQ(window_->BeginEdit(train), d);
    window_->Redraw();
    Click(k, views::kColPass);
    ASSERT_EQ(KindAt(d, k), DEV_PASS);
    g_trains[train].delay = 40;
    window_->CommitEdit();
    EXPECT_EQ(KindAt(d, k), DEV_PASS);
    EXPECT_EQ(g_trains[train].delay, 0);
    EXPECT_EQ(g_trains[train].diagram, d);
}

// A point passage switched from its time column, by either button, is an edit of the dia: the data
// counts as changed, so closing or opening another file asks to save it.
TEST_F(DiaEditWindowTest, SwitchingAPointByEitherButtonMarksTheDataChanged) {
    boxes_->SetDefaultAnswer(plat::IDOK);
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right" : "left");
        bool switched = false;
        for (int d = 1; d <= g_diagramCount && !switched; ++d) {
            const Diagram& dg = g_diagrams[d];
            if (!dg.events || !dg.direction || dg.patternTemplate || dg.appliedPattern) continue;
            window_->OpenDia(d);
            for (int k = 1; k + 1 < DEventListLength(&dg) && !switched; ++k) {
                if (KindAt(d, k) != DEV_POINT_BRANCH) continue;
                const int rail = dg.events[k].rail;
                window_->Redraw();
                g_dataModified = 0;
                Click(k, views::kColTime, right);
                switched = g_diagrams[d].events[k].rail != rail;
            }
        }
        ASSERT_TRUE(switched) << "no point of the sample line has a second branch";
        EXPECT_EQ(g_dataModified, 1);
    }
}

// A velocity type deleted after the dia was opened moves the later ones down by one; an undo then
// brings back the dias with the types they had, as the table now numbers them.
TEST_F(DiaEditWindowTest, AnUndoAfterAVelocityTypeWasDeletedKeepsTheDiasOnTheirTypes) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    const int n = g_velocityCount;
    ASSERT_LT(n + 2, kVelocitySlots);
    // Two more types, copies of the first; the dia runs on the second of them.
    for (int k = n + 1; k <= n + 2; ++k) {
        InitVelocity(&g_velocities[k]);
        CopyVelocity(&g_velocities[k], &g_velocities[1]);
    }
    g_velocityCount = n + 2;
    g_diagrams[d].velocity = n + 2;
    g_useUndo = 1;
    window_->OpenDia(d);  // the point Undo returns to
    Click(middle, views::kColPass);
    DeleteVelocityAt(n + 1);  // unused: the dia's type moves into its place
    ASSERT_EQ(g_velocityCount, n + 1);
    ASSERT_EQ(g_diagrams[d].velocity, n + 1);
    window_->OnCommand(ID_DIAEDIT_UNDO, 0);
    EXPECT_EQ(g_diagrams[d].events[middle].kind, DEV_DEPARTURE);
    EXPECT_EQ(g_diagrams[d].velocity, n + 1);
    g_useUndo = 0;
}

// The station dialog renames a station and its track group together and changes the station's
// scale, melody and door times: an undo of the dia's edits afterwards takes back the dia's edits
// and leaves the station as the dialog left it, agreeing with its track group.
TEST_F(DiaEditWindowTest, AnUndoAfterTheStationDialogKeepsTheStationWithItsTrackGroup) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    const int t = g_rails[g_diagrams[d].events[middle].rail].target;
    const int s = g_targets[t].key;
    ASSERT_TRUE(IsStationIndex(s));
    g_useUndo = 1;
    window_->OpenDia(d);  // the point Undo returns to
    Click(middle, views::kColPass);
    const int scale = g_stations[s].scale == 1 ? 2 : 1;
    StationDialog dialog(nullptr, s, t, &vm_);
    plat::Dialog::SetModalHook([scale](plat::Dialog& w) {
        w.SetDlgItemText(IDC_STATION_NAME, "新駅");
        w.SetDlgItemText(IDC_STATION_SHORT_NAME, "新");
        w.GetComboBox(IDC_STATION_SCALE).SetCurSel(scale - 1);
        w.SetDlgItemText(IDC_STATION_MELODY_TIME, "17");
        w.SetDlgItemText(IDC_STATION_DOOR_MAX, "99");
        w.ClickDlgButton(plat::IDOK);
    });
    const int result = dialog.DoModal();
    plat::Dialog::SetModalHook(nullptr);
    ASSERT_EQ(result, plat::IDOK);
    ASSERT_STREQ(g_stations[s].name, "新駅");
    window_->OnCommand(ID_DIAEDIT_UNDO, 0);
    EXPECT_EQ(g_diagrams[d].events[middle].kind, DEV_DEPARTURE);
    EXPECT_STREQ(g_stations[s].name, "新駅");
    EXPECT_STREQ(g_stations[s].name, g_targets[t].name);
    EXPECT_STREQ(g_stations[s].shortName, g_targets[t].shortName);
    EXPECT_EQ(g_stations[s].scale, scale);
    EXPECT_EQ(g_targets[t].scale, scale);
    EXPECT_EQ(g_stations[s].melodyTime, 17);
    EXPECT_EQ(g_stations[s].doorCloseMax, 99);
    g_useUndo = 0;
}

// A series dropped because no unit uses it any more (CountSeriesUse, as the trainset dialog and
// the measurement do) moves the later ones down by one; an undo, and the cancel of a run-mode
// edit, then bring back every unit with the series it had.
TEST_F(DiaEditWindowTest, AnUndoOrCancelAfterASeriesWasDroppedKeepsTheUnitsOnTheirSeries) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    const int u = g_diagrams[d].unit;
    ASSERT_TRUE(IsUnitIndex(u));
    const int train = g_units[u].train;
    ASSERT_TRUE(IsTrainIndex(train));
    for (const bool cancel : {false, true}) {
        const int n = g_seriesCount;
        ASSERT_LT(n + 2, kSeriesMax);
        // Two unowned copies of the unit's series; the unit runs as the second.
        const Series& own = g_series[g_units[u].series];
        for (int k = n + 1; k <= n + 2; ++k) {
            Series& s = g_series[k];
            InitSeries(&s);
            CopySeries(&s, &own);
            CopyAccelerationTable(&s, &own);
            CopyCurveLimitTable(&s, &own);
            s.keepCount = 0;
            plat::CopyText(s.name, sizeof s.name, (std::string(cancel ? "写しB" : "写しA") + std::to_string(k)).c_str());
        }
        g_seriesCount = n + 2;
        g_units[u].series = n + 2;
        std::vector<std::string> names;
        for (int k = 1; k <= g_unitCount; ++k) names.push_back(g_series[g_units[k].series].name);
        if (cancel) {
            g_simStarted = 1;
            ASSERT_EQ(window_->BeginEdit(train), g_trains[train].diagram);  // the snapshot a cancel restores
        } else {
            g_useUndo = 1;
            window_->OpenDia(d);  // the point Undo returns to
            Click(middle, views::kColPass);
        }
        CountSeriesUse();  // the first copy is used by no unit
        ASSERT_LT(g_seriesCount, n + 2);
        ASSERT_STREQ(g_series[g_units[u].series].name, names[u - 1].c_str());
        if (cancel) {
            window_->CancelEdit();
        } else {
            window_->OnCommand(ID_DIAEDIT_UNDO, 0);
            EXPECT_EQ(g_diagrams[d].events[middle].kind, DEV_DEPARTURE);
        }
        for (int k = 1; k <= g_unitCount; ++k) {
            ASSERT_TRUE(g_units[k].series >= 1 && g_units[k].series <= g_seriesCount) << cancel << " " << k;
            EXPECT_STREQ(g_series[g_units[k].series].name, names[k - 1].c_str()) << cancel << " " << k;
        }
        g_useUndo = 0;
    }
}

// The undo point has a unit on a series that the live units left (the trainset dialog put it on
// another one) and whose last formations were then disposed of. Undone, that unit would come
// back on the series that took the deleted one's place, or on one past the table: the point is
// given up instead, and the undo leaves every unit where it is.
TEST_F(DiaEditWindowTest, AnUndoPointWithAUnitOfADeletedSeriesIsGivenUp) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    const int u = g_diagrams[d].unit;
    ASSERT_TRUE(IsUnitIndex(u));
    for (const bool goneIsLast : {false, true}) {
        const int own = g_units[u].series;
        const int n = g_seriesCount;
        ASSERT_LT(n + 2, kSeriesMax);
        for (int k = n + 1; k <= n + 2; ++k) {
            Series& s = g_series[k];
            InitSeries(&s);
            CopySeries(&s, &g_series[own]);
            s.keepCount = 1;
            plat::CopyText(s.name, sizeof s.name, ("写し" + std::to_string(k)).c_str());
        }
        g_seriesCount = n + 2;
        const int gone = goneIsLast ? n + 2 : n + 1;
        g_units[u].series = gone;
        RecalcTrainPerformance();
        g_useUndo = 1;
        window_->OpenDia(d);  // the point Undo returns to, with the unit on `gone`
        Click(middle, views::kColPass);
        ASSERT_EQ(g_diagrams[d].events[middle].kind, DEV_PASS);
        // The unit goes back to its own series; the copy's formation is disposed of.
        g_units[u].series = own;
        g_series[gone].keepCount = 0;
        RecalcTrainPerformance();
        CountSeriesUse();
        ASSERT_EQ(g_seriesCount, n + 1);
        std::vector<std::string> names;
        for (int k = 1; k <= g_unitCount; ++k) names.push_back(g_series[g_units[k].series].name);
        window_->OnCommand(ID_DIAEDIT_UNDO, 0);
        for (int k = 1; k <= g_unitCount; ++k) {
            ASSERT_TRUE(g_units[k].series >= 0 && g_units[k].series <= g_seriesCount) << goneIsLast << " " << k;
            EXPECT_STREQ(g_series[g_units[k].series].name, names[k - 1].c_str()) << goneIsLast << " " << k;
        }
        EXPECT_EQ(g_diagrams[d].events[middle].kind, DEV_PASS) << goneIsLast;
        g_useUndo = 0;
        ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));  // for the next round
    }
}

// The undo point has the dia on a velocity type that the live dias left (the dia settings put it
// on another one), and the type was then deleted. Undone, the dia would come back on the type that
// took the deleted one's place, or on one past the table: the point is given up instead, and the
// undo leaves every dia on its type.
TEST_F(DiaEditWindowTest, AnUndoPointWithADiaOnADeletedVelocityTypeIsGivenUp) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    for (const bool goneIsLast : {false, true}) {
        const int own = g_diagrams[d].velocity;
        const int n = g_velocityCount;
        ASSERT_LT(n + 2, kVelocitySlots);
        for (int k = n + 1; k <= n + 2; ++k) {
            InitVelocity(&g_velocities[k]);
            CopyVelocity(&g_velocities[k], &g_velocities[own]);
            plat::CopyText(g_velocities[k].name, sizeof g_velocities[k].name, ("写し" + std::to_string(k)).c_str());
        }
        g_velocityCount = n + 2;
        const int gone = goneIsLast ? n + 2 : n + 1;
        g_diagrams[d].velocity = gone;
        g_useUndo = 1;
        window_->OpenDia(d);  // the point Undo returns to, with the dia on `gone`
        Click(middle, views::kColPass);
        ASSERT_EQ(g_diagrams[d].events[middle].kind, DEV_PASS);
        g_diagrams[d].velocity = own;
        DeleteVelocityAt(gone);  // no live dia uses it any more
        ASSERT_EQ(g_velocityCount, n + 1);
        std::vector<std::string> names(static_cast<size_t>(g_diagramCount) + 1);
        for (int k = 1; k <= g_diagramCount; ++k)
            if (g_diagrams[k].direction) names[k] = g_velocities[g_diagrams[k].velocity].name;
        window_->OnCommand(ID_DIAEDIT_UNDO, 0);
        for (int k = 1; k <= g_diagramCount; ++k) {
            if (!g_diagrams[k].direction) continue;
            ASSERT_TRUE(g_diagrams[k].velocity >= 1 && g_diagrams[k].velocity <= g_velocityCount) << goneIsLast << " " << k;
            EXPECT_EQ(g_velocities[g_diagrams[k].velocity].name, names[k]) << goneIsLast << " " << k;
        }
        EXPECT_EQ(g_diagrams[d].events[middle].kind, DEV_PASS) << goneIsLast;
        g_useUndo = 0;
        ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));  // for the next round
    }
}

// A dia opened again after the data were loaded anew is another dia, even at the same index: its
// route states are its own, not those the edited dia of the old data left behind, from which a
// route rebuilt after the load would take its stops and passes.
TEST_F(DiaEditWindowTest, TheSameDiaIndexOpenedAfterALoadGetsItsOwnRouteStates) {
    int middle = 0;
    const int d = ThroughDia(&middle);
    ASSERT_NE(d, 0);
    const int target = g_rails[g_diagrams[d].events[middle].rail].target;
    ASSERT_GT(target, 0);
    window_->OpenDia(d);
    window_->Redraw();
    Click(middle, views::kColPass);  // the place becomes a pass: route state 3
    ASSERT_EQ(controller_.targetRouteState(target), 3);
    ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
    ASSERT_EQ(g_diagrams[d].events[middle].kind, DEV_DEPARTURE);  // as the file has it
    window_->OpenDia(d);
    EXPECT_EQ(controller_.targetRouteState(target), 1);  // a departure without an arrival
}

// Selecting another dia's column in the timetable window puts the route display on that dia while
// this window stays on its own. An edit made here afterwards (a click, a typed point key) is this
// dia's, with an undo point of its own: undo takes back that edit and keeps what was done to the
// other dia meanwhile.
TEST_F(DiaEditWindowTest, AnEditAfterTheTimetableSelectedAnotherDiaHasItsOwnUndoPoint) {
    boxes_->SetDefaultAnswer(plat::IDOK);
    // A dia and an entry of a point its point key switches to another branch.
    int pointDia = 0, pointEntry = -1;
    for (int d = 1; d <= g_diagramCount && !pointDia; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!dg.events || !dg.direction || dg.patternTemplate || dg.appliedPattern) continue;
        window_->OpenDia(d);
        for (int k = 1; k + 1 < DEventListLength(&dg) && !pointDia; ++k) {
            const int rail = dg.events[k].rail;
            if (KindAt(d, k) != DEV_POINT_BRANCH || !IsPRailIndex(g_rails[rail].pRail)) continue;
            window_->SwitchPoint(g_pRails[g_rails[rail].pRail].point);
            if (g_diagrams[d].events[k].rail != rail) {
                pointDia = d;
                pointEntry = k;
            }
        }
    }
    ASSERT_NE(0, pointDia) << "no point of the sample line has a second branch";
    const int undo = g_useUndo;
    g_useUndo = 1;
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "point key" : "pass click");
        ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
        int middle = 0;
        const int d = typed ? pointDia : ThroughDia(&middle);
        const int entry = typed ? pointEntry : middle;
        ASSERT_NE(d, 0);
        const int other = d == 1 ? 2 : 1;
        ASSERT_NE(0, g_diagrams[other].direction);
        const DEvent before = g_diagrams[d].events[entry];
        window_->OpenDia(d);
        window_->Redraw();
        views::TimeTableWindow tt(nullptr, &vm_);
        tt.SelectDia(other, true);
        ASSERT_EQ(other, controller_.routeDisplayDia());
        const int retimed = FirstDEvent(g_diagrams[other].events)->time + 60;
        FirstDEvent(g_diagrams[other].events)->time = retimed;  // an edit of the other dia there
        if (typed) window_->SwitchPoint(g_pRails[g_rails[before.rail].pRail].point);
        else Click(entry, views::kColPass);
        const DEvent after = g_diagrams[d].events[entry];
        ASSERT_TRUE(after.rail != before.rail || after.kind != before.kind);
        controller_.Undo();
        EXPECT_EQ(before.rail, g_diagrams[d].events[entry].rail);
        EXPECT_EQ(before.kind, g_diagrams[d].events[entry].kind);
        EXPECT_EQ(retimed, FirstDEvent(g_diagrams[other].events)->time);
    }
    g_useUndo = undo;
}

// The click left of the time (WinDIA mode) moves this dia's stop to the sibling track, also when
// the timetable window has put the route display on another dia that stops on the same track.
TEST_F(DiaEditWindowTest, TheSiblingTrackClickMovesTheEditedDiaWhateverTheTimetableSelected) {
    auto onRail = [](int dia, int rail) {
        int n = 0;
        for (const DEvent* e = g_diagrams[dia].events; e->kind != DEV_END; ++e) n += e->rail == rail;
        return n;
    };
    int d = 0, other = 0, index = -1, rail = 0;
    for (int a = 1; a <= g_diagramCount && !d; ++a) {
        const Diagram& dg = g_diagrams[a];
        if (!dg.direction || !dg.events || dg.patternTemplate || dg.appliedPattern) continue;
        for (int k = 0; dg.events[k].kind != DEV_END && !d; ++k) {
            if (dg.events[k].kind == DEV_HEADER) continue;
            const int r = dg.events[k].rail;
            const int t = IsRailIndex(r) ? g_rails[r].target : 0;
            if (!IsTargetIndex(t) || g_targets[t].platformCount == 0 || !IsRailIndex(FindSiblingRail(r))) continue;
            for (int b = 1; b <= g_diagramCount && !d; ++b)
                if (b != a && g_diagrams[b].direction && g_diagrams[b].events && onRail(b, r)) {
                    d = a;
                    other = b;
                    index = k;
                    rail = r;
                }
        }
    }
    ASSERT_NE(0, d) << "no two dias of the sample line stop on a track with a sibling";
    const int sibling = FindSiblingRail(rail);
    const int ownCount = onRail(d, rail);
    const int siblingCount = onRail(d, sibling);
    const int otherCount = onRail(other, rail);
    g_targets[g_rails[rail].target].trackSeparator = 1;
    const int wdia = g_wdiaMode;
    g_wdiaMode = 1;
    window_->OpenDia(d);
    window_->Redraw();
    views::TimeTableWindow tt(nullptr, &vm_);
    tt.SelectDia(other, true);
    Click(index, views::kColName);
    EXPECT_EQ(0, onRail(d, rail));
    EXPECT_EQ(sibling, g_diagrams[d].events[index].rail);
    EXPECT_EQ(siblingCount + ownCount, onRail(d, sibling));
    EXPECT_EQ(otherCount, onRail(other, rail));
    g_wdiaMode = wdia;
}
}  // namespace

namespace {

// A train stands at a place that has an arrival; its departure row is made a plain stop (発), which
// takes the arrival out of the list in front of the train's entry. The train still waits for that
// departure, leaves at its time and runs on to the next place.
TEST_F(DiaEditWindowTest, AStandingTrainKeepsItsDepartureWhenItsArrivalIsTakenOut) {
    int train = 0, dia = 0, dep = 0;
    for (int t = 1; t <= g_trainCount && !train; ++t) {
        const int d = g_trains[t].diagram;
        if (d <= 0 || !g_diagrams[d].events || g_diagrams[d].coupleOnto || g_diagrams[d].coupleRear) continue;
        const int n = DEventListLength(&g_diagrams[d]);
        for (int k = 3; k + 3 < n && !train; ++k)
            if (KindAt(d, k) == DEV_DEPARTURE && !diaedit::AtFirstPlace(d, k) && !diaedit::HasArrivalAtPlace(d, k)) {
                train = t;
                dia = d;
                dep = k;
            }
    }
    ASSERT_NE(train, 0);
    // The stop gets an arrival before the day starts (the sample line has none of its own).
    ASSERT_EQ(diaedit::MakeArrivalStop(controller_, dia, &g_diagrams[dia].events[dep], PtrIntPair()), 1);
    ASSERT_EQ(KindAt(dia, dep), DEV_ARRIVAL);
    ++dep;
    const DEvent departure = g_diagrams[dia].events[dep];
    const DEvent next = g_diagrams[dia].events[dep + 1];
    vm_.StartSimulation(nullptr);
    Train& t = g_trains[train];
    for (int k = 0; k < 6 * 3600 && !(t.event == &g_diagrams[dia].events[dep] && t.state < kStateUnused); ++k)
        RunSimulatedSecond(&vm_);
    ASSERT_EQ(t.event, &g_diagrams[dia].events[dep]);
    ASSERT_LT(t.state, kStateUnused);
    ASSERT_LT(g_simTime, departure.time);

    ASSERT_EQ(window_->BeginEdit(train), dia);
    window_->Redraw();
    boxes_->SetDefaultAnswer(plat::IDNO);  // no correction of the following times
    Click(dep, views::kColDepart);
    --dep;
    ASSERT_EQ(KindAt(dia, dep), DEV_DEPARTURE);
    ASSERT_NE(g_diagrams[dia].events[dep - 1].rail, departure.rail);  // the arrival is gone
    EXPECT_EQ(t.event, &g_diagrams[dia].events[dep]);
    window_->CommitEdit();
    EXPECT_EQ(t.event, &g_diagrams[dia].events[dep]);

    int left = 0;
    for (int k = 0; k < 1800 && !left; ++k) {
        RunSimulatedSecond(&vm_);
        if (t.event != &g_diagrams[dia].events[dep]) left = g_simTime;
    }
    ASSERT_NE(left, 0);
    EXPECT_GE(left, departure.time);
    EXPECT_EQ(t.headRail, departure.rail);  // it left from that platform
    EXPECT_EQ(t.event->rail, next.rail);
    EXPECT_EQ(t.event->time, next.time);
}

}  // namespace

namespace {

// During a run a new next operation, or none, for a copied dia deletes the operation that followed
// it; when its train has already gone on to that operation, the train keeps its dia and runs on.
TEST_F(DiaEditWindowTest, TheOperationATrainRunsIsNotDeletedBehindItsBack) {
    for (const bool end : {false, true}) {
        SCOPED_TRACE(end ? "end of operation" : "new next operation");
        ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
        vm_.StartSimulation(nullptr);
        int train = 0, before = 0;
        for (int s = 0; s < 6 * 3600 && !train; ++s) {
            RunSimulatedSecond(&vm_);
            for (int t = 1; t <= g_trainCount && !train; ++t) {
                const int c = g_trains[t].diagram;
                if (c <= 0 || !g_trains[t].event || g_trains[t].state < kStateUnused) continue;
                for (int p = 1; p <= g_diagramCount && !train; ++p)
                    if (g_diagrams[p].direction && g_diagrams[p].nextDiagram == c && !g_diagrams[p].coupleOnto &&
                        !g_diagrams[p].coupleRear) {
                        train = t;
                        before = p;
                    }
            }
        }
        ASSERT_NE(train, 0);
        Train& t = g_trains[train];
        const int current = t.diagram;
        g_diagrams[before].editLink = before;  // a copy made during the run
        if (end) controller_.EndOperation(before, PtrIntPair());
        else ASSERT_NE(controller_.NewNextOperation(before, 1, 0, PtrIntPair()), 0);
        ASSERT_EQ(t.diagram, current);
        EXPECT_NE(g_diagrams[current].direction, 0);  // still in use
        ASSERT_NE(t.event, nullptr);
        const DEvent* from = t.event;
        for (int s = 0; s < 1800 && t.event == from; ++s) RunSimulatedSecond(&vm_);
        EXPECT_NE(t.event, from);  // it keeps to its timetable
        EXPECT_EQ(t.diagram, current);
        g_simStarted = g_simRunning = 0;
    }
}

}  // namespace

namespace {

// A train waiting at the end of its dia for a coupling partner (併合待) leaves that state only by
// the coupling. When 運用変更 takes the coupling away, committed, the train given the new operation
// leaves at its dia's departure, and the train that waited for it goes on to its own next dia,
// instead of either standing as 併合待 for good.
class CoupleWaitEdit : public DiaEditWindowTest {
protected:
    // Runs the day until a train has come to the end of a dia that has a next dia, and at whose
    // rail dias of its direction depart and run on; 0 when none did.
    int RunToAnEnd() {
        for (int s = 0; s < 8 * 3600; ++s) {
            RunSimulatedSecond(&vm_);
            for (int t = 1; t <= g_trainCount; ++t) {
                const Train& x = g_trains[t];
                if (x.diagram > 0 && x.event && x.event->kind == DEV_END && x.state == kStateBoarding &&
                    IsDiagramIndex(g_diagrams[x.diagram].nextDiagram) && RunsOnFrom(x, g_diagrams, g_diagramCount))
                    return t;
            }
        }
        return 0;
    }
    // The dia of the table in the train's direction that departs soonest from its rail and runs on.
    static int RunsOnFrom(const Train& t, const Diagram* table, int count) {
        int found = 0, soonest = INT_MAX;
        for (int p = 1; p <= count; ++p) {
            const Diagram& d = table[p];
            if (!d.direction || d.direction != t.direction || !d.events) continue;
            for (const DEvent* e = d.events; e->kind != DEV_END; ++e)
                if (e->kind == DEV_DEPARTURE && e->rail == t.headRail && e[1].kind != DEV_END && e->time >= g_simTime &&
                    e->time < soonest) {
                    found = p;
                    soonest = e->time;
                }
        }
        return found;
    }
    void Seconds(int n) {
        for (int s = 0; s < n; ++s) RunSimulatedSecond(&vm_);
    }
    // Replaces the operation of train t by a copy of plan dia p and commits it; the new dia.
    int ReplaceAndCommit(int t, int p, std::vector<Diagram>& plan) {
        const int n = window_->BeginReplace(plan.data(), static_cast<int>(plan.size()) - 1, p, t);
        if (n <= 0) return 0;
        window_->CommitEdit();
        window_.reset();
        vm_.SetDiaEditWindow(nullptr);
        controller_.SetWindows(nullptr, nullptr, nullptr);
        return n;
    }
};

TEST_F(CoupleWaitEdit, TheWaitingTrainGivenAnotherOperationRunsIt) {
    vm_.StartSimulation(nullptr);
    const int train = RunToAnEnd();
    ASSERT_NE(train, 0);
    Train& t = g_trains[train];
    const int dia = t.diagram;
    // Its dia is to couple with another that has not come.
    int partner = 0;
    for (int p = 1; p <= g_diagramCount && !partner; ++p)
        if (p != dia && g_diagrams[p].direction && g_diagrams[p].unit != g_diagrams[dia].unit) partner = p;
    ASSERT_NE(partner, 0);
    g_diagrams[dia].coupleRear = partner;
    Seconds(300);
    ASSERT_EQ(t.state, kStateCoupleWait);

    std::vector<Diagram> plan(g_diagrams, g_diagrams + g_diagramCount + 1);
    const int chosen = RunsOnFrom(t, plan.data(), g_diagramCount);
    ASSERT_NE(chosen, 0);
    const int n = ReplaceAndCommit(train, chosen, plan);
    ASSERT_NE(n, 0);
    ASSERT_EQ(t.diagram, n);
    const DEvent* first = t.event;
    ASSERT_EQ(first->kind, DEV_DEPARTURE);
    int left = 0;
    const int until = first->time + 3600;
    while (!left && g_simTime < until) {
        RunSimulatedSecond(&vm_);
        if (t.event != first && IsMovingState(t.state)) left = g_simTime;
    }
    EXPECT_NE(left, 0) << "state " << t.state;
    EXPECT_GE(left, first->time);
    EXPECT_EQ(t.diagram, n);
    g_simStarted = g_simRunning = 0;
}

TEST_F(CoupleWaitEdit, TheTrainThatWaitedForTheReplacedOperationGoesOn) {
    vm_.StartSimulation(nullptr);
    const int waiting = RunToAnEnd();
    ASSERT_NE(waiting, 0);
    Train& w = g_trains[waiting];
    const int dia = w.diagram, next = g_diagrams[dia].nextDiagram;
    // It is to couple with the dia of a train standing elsewhere on its timetable.
    int other = 0;
    for (int t = 1; t <= g_trainCount && !other; ++t) {
        const Train& x = g_trains[t];
        if (t != waiting && x.diagram > 0 && x.state == kStateReady && x.event && x.event->kind == DEV_DEPARTURE &&
            x.event->time > g_simTime + 900 && IsDiagramIndex(g_diagrams[x.diagram].nextDiagram) &&
            g_diagrams[x.diagram].nextDiagram != next && RunsOnFrom(x, g_diagrams, g_diagramCount))
            other = t;
    }
    ASSERT_NE(other, 0);
    const int otherDia = g_trains[other].diagram, otherNext = g_diagrams[otherDia].nextDiagram;
    // Their next dias run coupled, the other's behind.
    g_diagrams[next].rearCoupled = otherNext;
    g_diagrams[otherNext].frontCoupled = next;
    DeriveCouplingMarks();
    ASSERT_EQ(g_diagrams[dia].coupleRear, otherDia);
    Seconds(60);
    ASSERT_EQ(w.state, kStateCoupleWait);
    ASSERT_EQ(g_trains[other].diagram, otherDia);

    // The other train gets another operation: nothing is to couple with the waiting one now.
    std::vector<Diagram> plan(g_diagrams, g_diagrams + g_diagramCount + 1);
    const int chosen = RunsOnFrom(g_trains[other], plan.data(), g_diagramCount);
    ASSERT_NE(chosen, 0);
    ASSERT_NE(ReplaceAndCommit(other, chosen, plan), 0);
    ASSERT_EQ(g_diagrams[dia].coupleRear, 0);
    Seconds(600);
    EXPECT_NE(w.state, kStateCoupleWait);
    EXPECT_EQ(w.diagram, next);
    g_simStarted = g_simRunning = 0;
}

}  // namespace

namespace {

// Orders given while a run-mode edit is open (the clock stands meanwhile) stay when the edit is
// cancelled: the cancel takes back the edit, not what the dispatcher told the trains.
TEST_F(DiaEditWindowTest, OrdersGivenDuringAnEditOutliveItsCancel) {
    g_simStarted = 1;
    int edited = 0, other = 0;
    for (int t = 1; t <= g_trainCount; ++t) {
        if (g_trains[t].diagram <= 0) continue;
        if (!edited) edited = t;
        else if (!other) other = t;
    }
    ASSERT_NE(other, 0);
    ASSERT_EQ(window_->BeginEdit(edited), g_trains[edited].diagram);
    ToggleSuspendAt(other, 0);
    Train& e = g_trains[edited];
    e.order = kOrderNotice;
    e.departureOrder = kDepartWithOffset;
    e.departureOffset = 300;
    window_->CancelEdit();
    EXPECT_EQ(g_trains[other].order, kOrderSuspend);
    EXPECT_EQ(e.order, kOrderNotice);
    EXPECT_EQ(e.departureOrder, kDepartWithOffset);
    EXPECT_EQ(e.departureOffset, 300);
}

}  // namespace
