// The passenger graph window: the station tree, the link loads, the rows of a display target,
// the grid and the stepping through display targets.
#include <gtest/gtest.h>

#include <vector>

#include "model/dmode.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "platform/sys/message_box.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "views/operation/passenger_graph_window.h"
#include "views/operation/train_labels.h"
#include "views_fixture.h"

namespace {

using viewstest::ViewsTest;

// Follows demand from the pair table to the bars of the passenger graph. Each station's
// crossSectionOrder names the station it hangs on, with 0 at the root, and these links form a
// tree. ComputeLinkLoads sums the demands along that tree into loads per link and direction, from
// which the window takes its scale and draws its bars at the rows of a display target. Tests write
// the links by hand or have them rebuilt from the rails before the loads are computed. Links,
// display targets and demands are all global, so the fixture resets demands and display targets.
class PassengerGraph : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        ResetPassengerDemands();
        ResetDModes();
        res::RegisterResources();
    }
    void TearDown() override {
        FreePassengerDemands();
        ResetDModes();
        ViewsTest::TearDown();
    }
    static int Link(int s) { return g_stations[s].crossSectionOrder; }
    // Display target k shows every target at its number x 10.
    static void ShowAllOn(int k) {
        // Only raises the count, so a larger number of display targets set earlier is kept.
        g_dModeCount = std::max(g_dModeCount, k);
        g_dModes[k].crossSectionTarget = 1;
        // Display targets are numbered from 1 in g_dModes, but their positions are stored from 0,
        // hence k - 1.
        for (int t = 1; t <= g_targetCount; ++t) g_targets[t].axisPosition[k - 1] = t * 10;
    }
};

TEST_F(PassengerGraph, TheTreeFollowsTheRailsAndEndsOnARingOfRails) {
    views::RebuildStationLinks();
    EXPECT_EQ(0, Link(1));
    EXPECT_EQ(1, Link(2));
    EXPECT_EQ(2, Link(3));
    // The last rail leads back to the first: the walk still ends.
    g_rails[g_railCount].nextRail = 1;
    // A ring needs both directions closed, so the first rail also gets the last one as its
    // predecessor.
    g_rails[1].prevRail = g_railCount;
    views::RebuildStationLinks();
    EXPECT_EQ(0, Link(1));
    // On a ring a station can be reached from either side, so the test asks only that it is
    // linked, not to which station.
    EXPECT_NE(0, Link(2));
    EXPECT_NE(0, Link(3));
}

TEST_F(PassengerGraph, ADemandBetweenTwoBranchesLoadsBothLinksToTheirCommonStation) {
    SetPassengerDemand(2, 3, 36000, 360);  // 100800 s of a triangle: 5040 a day
    const int demand = PassengerDemandBetween(2, 3, 1);
    ASSERT_GT(demand, 0);
    // Both stations hang on station 1, so the way from 2 to 3 climbs one link and descends the
    // other.
    g_stations[2].crossSectionOrder = 1;
    g_stations[3].crossSectionOrder = 1;
    const views::LinkLoads l = views::ComputeLinkLoads(2000);
    // The arrays are indexed by station number, and slot 0 belongs to no station.
    ASSERT_EQ(static_cast<std::size_t>(g_stationCount) + 1, l.away.size());
    EXPECT_EQ(demand, l.toward[2]);  // 2 -> 1
    EXPECT_EQ(demand, l.away[3]);    // 1 -> 3
    EXPECT_EQ(0, l.away[2]);
    EXPECT_EQ(0, l.toward[3]);
    // Station 1 is the root and has no link above it that could carry a load.
    EXPECT_EQ(0, l.away[1] + l.toward[1]);
    EXPECT_FALSE(l.cycle);
    EXPECT_EQ(demand, l.largest);
    // The scale is the largest load divided by the argument less 100, and at least 5. Here 5040 /
    // 1900 is 2, which is raised to 5; with 200 the divisor is 100 and the scale 50.
    EXPECT_EQ(5, l.scale);
    EXPECT_EQ(demand / 100, views::ComputeLinkLoads(200).scale);
    EXPECT_EQ(demand, views::ComputeLinkLoads(-5).scale);  // a divisor of at least 1
}

TEST_F(PassengerGraph, AChainThatDoesNotEndIsReportedAndTheLoadsStayInUse) {
    SetPassengerDemand(2, 3, 36000, 360);
    // Stations 2 and 3 hang on each other, so a climb from either never reaches a root.
    g_stations[2].crossSectionOrder = 3;
    g_stations[3].crossSectionOrder = 2;
    EXPECT_TRUE(views::ComputeLinkLoads(600).cycle);
    // Has to exist before the window, whose constructor already computes the loads and reports the
    // chain.
    plat::ScriptedMessageBoxes boxes;
    views::PassengerGraphWindow w(nullptr, nullptr);
    ASSERT_EQ(1u, boxes.shown().size());
    EXPECT_EQ("設定エラー", boxes.shown()[0].caption);
}

TEST_F(PassengerGraph, AChainThatDoesNotEndIsReportedWhereNoDemandCrossesIt) {
    struct Case {
        const char* what;
        bool demand12;  // a demand 1 -> 2 only, over a sound link
        int link2, link3;
    } cases[] = {{"no demand at all, 2 and 3 point at each other", false, 3, 2},
                 {"demand 1 -> 2 only, 3 points at itself", true, 1, 3}};
    for (const Case& c : cases) {
        // The cases share the global table, so each starts without the demands of another.
        ResetPassengerDemands();
        if (c.demand12) SetPassengerDemand(1, 2, 36000, 360);
        g_stations[1].crossSectionOrder = 0;
        g_stations[2].crossSectionOrder = c.link2;
        g_stations[3].crossSectionOrder = c.link3;
        const views::LinkLoads l = views::ComputeLinkLoads(600);
        EXPECT_TRUE(l.cycle) << c.what;
        if (c.demand12) {
            // A broken chain elsewhere must not cost a sound link its load: station 2 still hangs
            // on 1 and carries the full demand.
            EXPECT_EQ(PassengerDemandBetween(1, 2, 1), l.away[2]) << c.what;
        }
        plat::ScriptedMessageBoxes boxes;
        views::PassengerGraphWindow w(nullptr, nullptr);
        EXPECT_EQ(1u, boxes.shown().size()) << c.what;
        // The check above lets the test go on after a failure, so the list may be empty here.
        if (!boxes.shown().empty()) {
            EXPECT_EQ("設定エラー", boxes.shown()[0].caption);
        }
    }
}

TEST_F(PassengerGraph, RowsSpreadOverTheHeightAndOnePositionStandsAt20) {
    ShowAllOn(1);
    g_targets[2].axisPosition[0] = -1;  // not shown
    // Positions 10 and 30 are stretched from 20 to the height less 10, that is 220. A target that
    // is not shown gets 0.
    std::vector<int> y = views::TargetRowY(1, 230);
    EXPECT_EQ(20, y[1]);
    EXPECT_EQ(0, y[2]);
    EXPECT_EQ(220, y[3]);
    // With one common position there is no span to divide by, so every shown target goes to 20.
    for (int t = 1; t <= g_targetCount; ++t) g_targets[t].axisPosition[0] = 50;
    y = views::TargetRowY(1, 230);
    EXPECT_EQ(std::vector<int>({0, 20, 20, 20}), y);
    for (int t = 1; t <= g_targetCount; ++t) g_targets[t].axisPosition[0] = -1;
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0}), views::TargetRowY(1, 230));
}

TEST(PassengerGraphGrid, TheLargestLoadCutToItsLeadingDigit) {
    // The step is a tenth of the cut load and the interval half of it, in whole numbers but at
    // least 1. 3456 gives 3000, 300 and 1500; 7 gives a step of 1 instead of 0, and 7 / 2 = 3.
    struct Case {
        long long largest, n, step, interval;
    } cases[] = {{7, 7, 1, 3}, {3456, 3000, 300, 1500}, {1, 1, 1, 1}, {10, 10, 1, 5}, {99, 90, 9, 45}};
    for (const Case& c : cases) {
        const views::GraphGrid g = views::GridOf(c.largest);
        EXPECT_EQ(c.n, g.n) << c.largest;
        EXPECT_EQ(c.step, g.step) << c.largest;
        EXPECT_EQ(c.interval, g.interval) << c.largest;
    }
}

TEST_F(PassengerGraph, TheTabKeyStepsOverTargetsNotOfferedHere) {
    g_dModeCount = 3;
    g_dModes[1].crossSectionTarget = 1;
    g_dModes[3].crossSectionTarget = 1;
    // The functions count from 0 and g_dModes from 1, so 0 and 2 are the entries marked above and
    // 1 is the one between them that is stepped over.
    EXPECT_EQ(2, views::NextGraphTarget(0, 1));
    EXPECT_EQ(0, views::NextGraphTarget(2, 1));
    EXPECT_EQ(2, views::NextGraphTarget(0, -1));
    // A number that is not offered is replaced by the first one that is.
    EXPECT_EQ(0, views::CheckedGraphTarget(1));
    EXPECT_EQ(2, views::CheckedGraphTarget(2));
    g_dModes[1].crossSectionTarget = g_dModes[3].crossSectionTarget = 0;
    // With nothing offered the search has to stop after one round, and the result is 0.
    EXPECT_EQ(0, views::NextGraphTarget(2, 1));
}

TEST_F(PassengerGraph, ALinkResetRecomputesTheLoadsAndTheBarsAreDrawn) {
    ShowAllOn(1);
    SetPassengerDemand(1, 3, 36000, 3600);
    // Half the demand of the other direction, so that loads put on the wrong side would show.
    SetPassengerDemand(3, 1, 36000, 1800);
    plat::ScriptedMessageBoxes boxes;
    // The answers are used up in order, No for the first reset and Yes for the second. A box shown
    // by the constructor would take the No.
    boxes.Answer(plat::IDNO).Answer(plat::IDYES);
    views::PassengerGraphWindow w(nullptr, nullptr);
    Place(w, 400, 300);
    // No tree yet: the way from 1 to 3 does not pass station 2.
    EXPECT_EQ(0, w.loads().away[2]);
    g_dataModified = 0;
    w.OnCommand(ID_PGRAPH_RESET_LINKS, 0);  // No
    EXPECT_EQ(0, g_dataModified);
    w.OnCommand(ID_PGRAPH_RESET_LINKS, 0);
    EXPECT_EQ("設定確認", boxes.shown().back().caption);
    EXPECT_EQ(1, g_dataModified);  // the link stations are saved with the map
    EXPECT_EQ(PassengerDemandBetween(1, 3, 1), w.loads().away[3]);
    // The rebuilt tree is the chain 1, 2, 3, so the same demand now crosses the links of both 2
    // and 3.
    EXPECT_EQ(PassengerDemandBetween(1, 3, 1), w.loads().away[2]);
    EXPECT_EQ(PassengerDemandBetween(3, 1, 1), w.loads().toward[2]);
    // Down the page in blue, up in red.
    EXPECT_GT(CountColour(w.BackBuffer(), kBlue, 51, 0, w.ClientWidth(), w.ClientHeight()), 50);
    EXPECT_GT(CountColour(w.BackBuffer(), kRed, 51, 0, w.ClientWidth(), w.ClientHeight()), 50);
    // More stations in the data: new arrays for them at the next computation.
    simtest::FreeLine();
    simtest::LinePlan plan;
    plan.stations = 5;
    simtest::BuildLine(plan);
    // The model has five stations at this call, while the window's loads were computed for three.
    w.Redraw();
    w.CheckStationLinks();
    EXPECT_EQ(6u, w.loads().away.size());
    // Zooming moves the scale by 5 from wherever it stands, so the start is read first.
    const int scale = w.scale();
    w.OnCommand(ID_PGRAPH_ZOOM_OUT, 0);
    EXPECT_EQ(scale + 5, w.scale());
    // Far more steps than needed, to show that zooming in stops at 5, the same lower limit as the
    // computed scale.
    for (int k = 0; k < 100; ++k) w.OnCommand(ID_PGRAPH_ZOOM_IN, 0);
    EXPECT_EQ(5, w.scale());
}

}  // namespace
