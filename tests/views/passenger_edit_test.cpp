// The passenger edit window: its coordinates, station cycling, edits of the demand curve and of
// the per-station figures, and the two dialogs it runs.
#include <gtest/gtest.h>

#include <vector>

#include "dialogs/origin_destination_dialog.h"
#include "dialogs/passenger_count_dialog.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "platform/sys/message_box.h"
#include "platform/ui/dialog.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "sim/passenger_flow.h"
#include "services/main_window_messages.h"
#include "services/window_ops.h"
#include "views/operation/passenger_edit_window.h"
#include "views/operation/train_labels.h"
#include "views_fixture.h"

namespace {

using viewstest::ViewsTest;
using views::PassengerEditView;

// Runs the passenger edit code on two levels: first the free functions over a bare
// PassengerEditView, then a placed window that gets mouse presses and commands. Both write to the
// global model, so results are read back from g_passengerDemands, g_stations and g_dataModified,
// and PairPoints picks out the curve of one pair in table order. Destination 0 is no station: a
// curve stored under it is shared by the destinations that have none of their own. Window tests
// call Place before any press, because heights are measured up from the client area's bottom.
std::vector<Passenger> PairPoints(int from, int to) {
    std::vector<Passenger> v;
    for (int i = 0; i < g_passengerDemandCount; ++i)
        if (g_passengerDemands[i].fromStation == from && g_passengerDemands[i].toStation == to)
            v.push_back(g_passengerDemands[i]);
    return v;
}

// Demands are global, so each test begins with a reset table and frees it at the end. The base
// class sets up first and tears down last, so its line is there while this class works.
class PassengerEdit : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        ResetPassengerDemands();
        res::RegisterResources();
        // Cleared last, so that a 1 seen in a test comes from the edit under test and not from the
        // set-up.
        g_dataModified = 0;
    }
    void TearDown() override {
        // The hook is static and some tests' lambdas hold references to their locals. Left in
        // place, it would still be called by dialogs of later tests.
        plat::Dialog::SetModalHook(nullptr);
        FreePassengerDemands();
        ViewsTest::TearDown();
    }
    // Records the private messages the window sends to the main window.
    struct Sent {
        std::vector<unsigned> messages;
        WindowOps previous;
    };
};

// Time runs along x and is rounded to the nearest 600 s. With the left edge at 21600, x = 8 is
// 21840 and falls back to 21600, while x = 10 is 21900, exactly halfway, and goes up to 22200.
TEST_F(PassengerEdit, ClicksSnapToTenMinutesAndNeverGoBelowZero) {
    PassengerEditView v;
    const int H = 400;
    // 06:04 and 06:05 with 30 s a pixel from 6:00.
    EXPECT_EQ(21600, views::PointAt(v, H, 8, 200).time);
    EXPECT_EQ(22200, views::PointAt(v, H, 10, 200).time);
    // The baseline lies 20 pixels above the bottom and a pixel is worth 10 at the default scale,
    // so this is (400 - 200 - 20) * 10 = 1800.
    EXPECT_EQ((H - 200 - 20) * 10, views::PointAt(v, H, 10, 200).count);
    // y = 395 is 15 pixels under the baseline at 380, which would be -150 without the limit.
    EXPECT_EQ(0, views::PointAt(v, H, 10, H - 5).count);  // below the baseline
    v.leftTime = 100800;
    // 500 pixels * 30 s would lead 15000 s beyond a left edge that already stands at 28:00.
    EXPECT_EQ(kPassengerDayEnd, views::PointAt(v, H, 500, 200).time);  // never past 28:00
    EXPECT_EQ(0, views::XOfTime(v, 100800));
    // The reverse mapping: 50 is 5 pixels above the baseline, y = 375.
    EXPECT_EQ(H - 20 - 5, views::YOfCount(PassengerEditView{}, H, 50));
}

// With three stations the origin runs through 1 to 3 and the destination through 0 to 3, each
// stepping over the value the other one holds.
TEST_F(PassengerEdit, StationsCycleAroundThePairAndRepairAfterALoad) {
    PassengerEditView v;
    views::RepairPair(v);  // opened before anything was loaded: the first station now
    EXPECT_EQ(1, v.origin);
    EXPECT_EQ(0, v.destination);
    v.destination = 2;
    // The next origin would be 2, but that is the destination, so the step goes on to 3.
    views::NextOrigin(v);
    EXPECT_EQ(3, v.origin);
    views::NextOrigin(v);
    EXPECT_EQ(1, v.origin);
    views::NextDestination(v);
    EXPECT_EQ(3, v.destination);
    views::NextDestination(v);
    EXPECT_EQ(0, v.destination);
    // From 0 the next would be 1, the origin, so it is passed over.
    views::NextDestination(v);
    EXPECT_EQ(2, v.destination);
    EXPECT_TRUE(views::SwapPair(v));
    EXPECT_EQ(2, v.origin);
    EXPECT_EQ(1, v.destination);
    v.destination = 0;
    // Destination 0 can't become an origin, so the swap is refused and the pair stays as it was.
    EXPECT_FALSE(views::SwapPair(v));
    EXPECT_EQ(2, v.origin);
    // Both numbers lie beyond the three stations, as after loading a smaller map. The origin falls
    // back to the first station and the destination to 0.
    v.origin = 9;
    v.destination = 7;
    views::RepairPair(v);
    EXPECT_EQ(1, v.origin);
    EXPECT_EQ(0, v.destination);
}

// The only other station is taken by the destination, so the search for a next origin finds none
// and has to end where it began.
TEST_F(PassengerEdit, TwoStationsWithTheSecondAsDestinationKeepTheOrigin) {
    simtest::FreeLine();
    simtest::LinePlan plan;
    plan.stations = 2;
    simtest::BuildLine(plan);
    PassengerEditView v;
    v.origin = 1;
    v.destination = 2;
    views::NextOrigin(v);
    EXPECT_EQ(1, v.origin);
}

TEST_F(PassengerEdit, PlusGrowsEvenSmallCountsAndMinusStaysPositive) {
    SetPassengerDemand(1, 2, 21600, 10);
    SetPassengerDemand(1, 2, 25200, 400);
    views::GrowPairDemand(1, 2);
    std::vector<Passenger> p = PairPoints(1, 2);
    // Two points were set, and the curve adds an end point on either side of them.
    ASSERT_EQ(4u, p.size());
    EXPECT_EQ(0, p[0].count);  // the end points stay 0
    // Five per cent of 10 is less than one, so growth is at least 1; 400 takes the full 20.
    EXPECT_EQ(11, p[1].count);
    EXPECT_EQ(420, p[2].count);
    // One step down undoes one step up here: 11 to 10 and 420 to 400. Taking a plain 5 % off 420
    // would give 399.
    views::ShrinkPairDemand(1, 2);
    p = PairPoints(1, 2);
    EXPECT_EQ(10, p[1].count);
    EXPECT_EQ(400, p[2].count);
    int figure = 5;
    // 5 - 10 is held at 0, so the step up after it gives 10 and not the 5 from before.
    views::StepFigure(&figure, -10);
    EXPECT_EQ(0, figure);
    views::StepFigure(&figure, 10);
    EXPECT_EQ(10, figure);
}

TEST_F(PassengerEdit, TheWindowEditsTheCurveThatThePassengerSimulationReads) {
    plat::ScriptedMessageBoxes boxes;
    views::PassengerEditWindow w(nullptr, nullptr);
    Place(w, 700, 420);
    const int H = w.ClientHeight();
    EXPECT_EQ(1, w.view().origin);
    // x = 60 is 1800 s after 6:00. y is 100 pixels above the baseline, at 10 a pixel.
    w.OnLButtonDown(0, plat::Point{60, H - 120});  // 6:30, 1000 an hour
    std::vector<Passenger> p = PairPoints(1, 0);
    ASSERT_EQ(3u, p.size());
    EXPECT_EQ(23400, p[1].time);
    EXPECT_EQ(1000, p[1].count);
    EXPECT_EQ(1, g_dataModified);
    // Every other station shares the curve: station 3 gets its part.
    EXPECT_GT(PassengerDemandBetween(1, 3, 1), 0);
    // x = 61 is 23430 s, which rounds to the same 23400 as the point, so the point goes although
    // the press is at another height. The two end points remain.
    w.OnRButtonDown(0, plat::Point{61, H - 200});
    EXPECT_EQ(2u, PairPoints(1, 0).size());
    // Clicks in the strip reach only its buttons.
    w.OnLButtonDown(0, plat::Point{300, 90});
    EXPECT_EQ(2u, PairPoints(1, 0).size());
    w.OnLButtonDown(0, plat::Point{20, 40});  // 着駅
    EXPECT_EQ(2, w.view().destination);
    // The blue curve is drawn.
    w.OnLButtonDown(0, plat::Point{100, H - 120});
    EXPECT_GT(CountColour(w.BackBuffer(), kBlue, 0, 100, w.ClientWidth(), H - 20), 20);
    EXPECT_TRUE(boxes.shown().empty());
}

// A double click on a strip button arrives as a press and then a double-click press; both are clicks.
TEST_F(PassengerEdit, EachPressOfADoubleClickOnAStripButtonCounts) {
    views::PassengerEditWindow w(nullptr, nullptr);
    Place(w, 700, 420);
    // Read beforehand, because the test checks the change of two steps of 10 and not the line's
    // starting figure.
    const int perHour = g_stations[1].passengerParam1;
    const plat::Point plus{415, 40};  // "＋" of the per-hour figure
    w.OnLButtonDown(0, plus);
    w.OnLButtonDblClk(0, plus);
    EXPECT_EQ(perHour + 20, g_stations[1].passengerParam1);
    const plat::Point next{20, 40};  // 着駅
    w.OnLButtonDown(0, next);
    w.OnLButtonDblClk(0, next);
    EXPECT_EQ(3, w.view().destination);  // 0 -> 2 (1 is the origin) -> 3
    // On the graph the second press sets no other point.
    const int H = w.ClientHeight();
    w.OnLButtonDown(0, plat::Point{60, H - 120});
    // Counted after the first press has set its point, so that only the effect of the second press
    // is compared.
    const std::size_t points = PairPoints(1, w.view().destination).size();
    w.OnLButtonDblClk(0, plat::Point{60, H - 120});
    EXPECT_EQ(points, PairPoints(1, w.view().destination).size());
}

TEST_F(PassengerEdit, ThePassengerSimulationDrawsItsArrivalsFromTheEditedCurve) {
    views::PassengerEditWindow w(nullptr, nullptr);
    Place(w, 700, 420);
    w.view().destination = 2;
    // 200 a pixel makes the 100 pixels above the baseline 20000 an hour, over 5 a second, enough
    // for arrivals at the peak.
    w.view().vScale = 200;
    EXPECT_EQ(0, PassengerArrivalsConventional(1, 2, 23400));
    w.OnLButtonDown(0, plat::Point{60, w.ClientHeight() - 120});  // 6:30, 20000 an hour
    // Index 1 is the clicked point, between the two end points.
    ASSERT_EQ(20000, PairPoints(1, 2)[1].count);
    EXPECT_GT(PassengerArrivalsConventional(1, 2, 23400), 0);
    // A curve belongs to one direction, so the way back gets nothing.
    EXPECT_EQ(0, PassengerArrivalsConventional(2, 1, 23400));
}

TEST_F(PassengerEdit, ADayTotalNeedsACurveOfThePairsOwn) {
    plat::ScriptedMessageBoxes boxes;
    SetPassengerDemand(1, 0, 36000, 600);
    views::PassengerEditWindow w(nullptr, nullptr);
    Place(w, 700, 420);
    w.view().destination = 2;
    // The pair must already have a demand; otherwise the refusal below could come from a total of
    // 0 instead of the missing curve of its own.
    ASSERT_GT(PassengerDemandBetween(1, 2, 1), 0);  // from the shared curve
    int dialogs = 0;
    // Counting the calls shows whether the dialog was opened at all, which the message box alone
    // would not prove.
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        ++dialogs;
        d.SetDlgItemText(IDC_PASSENGER_COUNT, "500");
        d.ClickDlgButton(1);
    });
    g_dataModified = 0;
    w.OnCommand(IDC_PEDIT_DEMAND_INPUT, 0);
    EXPECT_EQ(0, dialogs);
    EXPECT_EQ(0, g_dataModified);
    ASSERT_EQ(1u, boxes.shown().size());
    EXPECT_EQ("乗客数エラー", boxes.shown()[0].caption);
    // With a curve of its own the total is set.
    SetPassengerDemand(1, 2, 36000, 600);
    w.OnCommand(IDC_PEDIT_DEMAND_INPUT, 0);
    EXPECT_EQ(1, dialogs);
    EXPECT_NEAR(500, PassengerDemandBetween(1, 2, 1), 15);  // the rounds of scaling truncate
    EXPECT_EQ(1, g_dataModified);
    // A pair without any demand says so.
    w.view().destination = 3;
    // The shared curve set above has origin 1, so it gives nothing to 2 -> 3, and the count of
    // dialogs stays at 1.
    w.view().origin = 2;
    w.OnCommand(IDC_PEDIT_DEMAND_INPUT, 0);
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ("乗客数が設定されていない場合には、数値指定はできません。\n", boxes.shown().back().text);
}

TEST_F(PassengerEdit, APasteTellsThePassengerGraphAsTheOtherEditsDo) {
    plat::ScriptedMessageBoxes boxes;
    std::vector<unsigned> sent;
    WindowOps ops;
    // Keeps just the message numbers, in the order sent, in place of a real delivery.
    ops.sendMessage = [&](void*, unsigned m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        sent.push_back(m);
        return 0;
    };
    const WindowOps previous = SetWindowOps(ops);
    plat::FrameWindow main;
    ASSERT_TRUE(main.Create("main", plat::WS_OVERLAPPEDWINDOW, plat::Rect{0, 0, 100, 100}));
    views::PassengerEditWindow w(&main, nullptr);
    Place(w, 700, 420);
    w.OnCommand(ID_PEDIT_PASTE, 0);
    ASSERT_EQ(1u, boxes.shown().size());
    EXPECT_EQ("コピー元のデータがありません。", boxes.shown()[0].text);
    SetPassengerDemand(1, 0, 36000, 600);
    w.OnCommand(ID_PEDIT_COPY, 0);
    w.view().destination = 2;
    // Messages sent up to here, such as those of the copy, are not part of what the paste is
    // checked for.
    sent.clear();
    w.OnCommand(ID_PEDIT_PASTE, 0);
    EXPECT_EQ(3u, PairPoints(1, 2).size());
    EXPECT_EQ(std::vector<unsigned>({kMsgPassengerDemandChanged}), sent);
    sent.clear();
    w.OnCommand(IDC_PEDIT_PER_HOUR_DOWN, 0);  // figures do not touch the shares
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(0, g_stations[1].passengerParam1);
    // The recorder refers to the local list, so it is taken out before that list is destroyed.
    SetWindowOps(previous);
}

// The number at the start of the text counts: a sign is accepted, letters after the digits are
// dropped, a value too large becomes the largest int, and text without a number leaves the 42.
TEST_F(PassengerEdit, TheCountDialogReadsANumberOrKeepsItsCount) {
    struct Case {
        const char* typed;
        int expected;
    } cases[] = {{"-5", -5}, {"abc", 42}, {"12abc", 12}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            EXPECT_EQ("42", d.GetDlgItemText(IDC_PASSENGER_COUNT));
            d.SetDlgItemText(IDC_PASSENGER_COUNT, c.typed);
            d.ClickDlgButton(1);
        });
        PassengerCountDialog dialog(nullptr);
        dialog.SetCount(42);
        EXPECT_EQ(1, dialog.DoModal());
        EXPECT_EQ(c.expected, dialog.GetCount()) << c.typed;
    }
}

TEST_F(PassengerEdit, TheOriginDestinationDialogListsTheStations) {
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        plat::ComboBox from = d.GetComboBox(IDC_OD_ORIGIN), to = d.GetComboBox(IDC_OD_DESTINATION);
        // The origin list starts with station 1 at index 0. The destination list has an entry for
        // 0 in front, so there the index equals the station number.
        EXPECT_EQ(3, from.GetCount());
        EXPECT_EQ(4, to.GetCount());
        EXPECT_EQ("指定以外各駅", to.GetLBText(0));
        EXPECT_EQ("第2駅", from.GetLBText(1));
        EXPECT_EQ(1, from.GetCurSel());
        EXPECT_EQ(0, to.GetCurSel());
        // Index 2 is station 3 in this list, while the destination needs index 3 for the same
        // station.
        from.SetCurSel(2);
        to.SetCurSel(3);  // the same station: no check
        d.ClickDlgButton(1);
    });
    OriginDestinationDialog dialog(nullptr);
    dialog.SetStations(2, 0);
    EXPECT_EQ(1, dialog.DoModal());
    EXPECT_EQ(3, dialog.GetOrigin());
    EXPECT_EQ(3, dialog.GetDestination());

    simtest::FreeLine();
    // The first hook expects three stations, so it is replaced before the dialog opens on empty
    // lists. OK must then return 0 for both.
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.ClickDlgButton(1); });
    OriginDestinationDialog empty(nullptr);
    empty.SetStations(0, 0);
    EXPECT_EQ(1, empty.DoModal());
    EXPECT_EQ(0, empty.GetOrigin());
    EXPECT_EQ(0, empty.GetDestination());
    simtest::BuildLine();
}

}  // namespace
