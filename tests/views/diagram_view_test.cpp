// The train graph's computing without a display: the time axis, the grid, scrolling and zoom,
// the station rows, the line of a dia and the hit test.
#include <climits>
#include <vector>

#include "app/dia_edit/dia_edit_controller.h"
#include "model/map_setting.h"
#include "model/train.h"
#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "platform/ui/ui_types.h"
#include "services/run_state.h"
#include "views/dia/diagram_drawing.h"
#include "views/diagram_fixture.h"

namespace {

using diagramtest::DiagramLine;
using diagramtest::Recorder;
using views::DiagramView;

TEST_F(DiagramLine, RowsStandOnTheirPositionsAndTheLastOneAboveTheBottom) {
    EXPECT_EQ(40, view.nameColumn);  // the widest short name: four bytes
    EXPECT_EQ(12, view.topMargin);
    EXPECT_EQ(12, DiagramView::RowY(1));
    EXPECT_EQ(306, DiagramView::RowY(2));  // trunc(10 * 588 / 20) + 12
    EXPECT_EQ(599, DiagramView::RowY(3));  // would fall on the bottom
    // A target hidden in the display target has no row and no stops.
    g_targets[2].axisPosition[0] = -1;
    Layout();
    EXPECT_EQ(0, DiagramView::RowY(2));
    EXPECT_EQ(0, view.RowYOfRail(3));
}

// A pointer's y read back as a row position: the platform rows shown above it are taken off, a
// drop on a band of platform rows goes below the band, and above the top the position is negative.
TEST_F(DiagramLine, APointerIsReadBackAsTheRowPositionLaidOutThere) {
    ResizePlatforms(1, 4);
    view.platformRatio = 100;  // two positions per platform row: A's band takes six of 26
    g_targets[1].trackSeparator = 1;
    Layout();
    ASSERT_EQ(373, DiagramView::RowY(2));  // trunc((6 + 10) * 588 / 26) + 12
    const struct {
        int y, position;
    } kCases[] = {{374, 10}, {487, 15}, {599, 19}, {80, 1}, {5, 0}, {-50, -2}};
    for (const auto& c : kCases) EXPECT_EQ(c.position, view.RowPositionAt(c.y, 3)) << c.y;
    // A's own platform rows do not push A's row down.
    EXPECT_EQ(16, view.RowPositionAt(374, 1));
    // Without platform rows the axis is read as it is drawn.
    g_targets[1].trackSeparator = 0, g_targets[3].trackSeparator = 0;
    Layout();
    EXPECT_EQ(12, view.RowPositionAt(374, 3));
}

TEST_F(DiagramLine, TheNameColumnStartsEmptyOnTheFirstLayoutAndWithoutStations) {
    for (int t = 1; t <= 3; ++t) g_targets[t].viewWords[0] = 0;  // never laid out
    view.layoutDirty = 1;
    view.ComputeRows(12, 12, [](const char*) { return 40; });
    EXPECT_EQ(0, view.nameColumn);
    EXPECT_EQ(0, view.TimeToX(view.timeStart, 0));
    // Stop sections only (no station): no column either, and the axis keeps its scale.
    for (int t = 1; t <= 3; ++t) g_targets[t].key = 0;
    view.ComputeRows(12, 12, [](const char*) { return 40; });
    EXPECT_EQ(0, view.nameColumn);
    EXPECT_EQ(1000, view.TimeToX(view.timeEnd, 0));
}

TEST_F(DiagramLine, OneShownRowAndNoDisplayTargetAreLaidOutWithoutDividingByZero) {
    g_targets[1].axisPosition[0] = g_targets[3].axisPosition[0] = -1;
    Layout();
    EXPECT_EQ(12, DiagramView::RowY(2));  // the single row at the top of the graph
    g_dModeCount = 0;
    view.displayTarget = 3;
    view.ReduceDisplayTarget();
    EXPECT_EQ(0, view.displayTarget);
    EXPECT_FALSE(view.StepDisplayTarget(1));
    Layout();
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(0, DiagramView::RowY(t));
}

TEST_F(DiagramLine, TheTimeAxisMapsBothWays) {
    // 960 pixels for 3600 s after the 40-pixel name column.
    EXPECT_EQ(40, view.TimeToX(Hm(6, 0), 0));
    EXPECT_EQ(40 + 480, view.TimeToX(Hm(6, 30), 0));
    EXPECT_EQ(Hm(6, 30), view.XToTime(520));
    // After midnight the fold puts 0:30 at 24:30.
    view.timeStart = Hm(24, 0), view.timeEnd = Hm(25, 0);
    EXPECT_EQ(520, view.TimeToX(Hm(0, 30), 1));
    // No span or no width: no division, everything on the left edge.
    view.timeEnd = view.timeStart;
    EXPECT_EQ(40, view.TimeToX(view.timeStart, 0));
    view.timeEnd = view.timeStart + 3600;
    view.graphRight = 40;
    EXPECT_EQ(view.timeStart + 10 * 3600, view.XToTime(50));
}

TEST_F(DiagramLine, GridStepsFollowTheSpan) {
    const struct {
        int span, major, minor;
    } kCases[] = {{3600, 600, 60},    {7200, 600, 60},     {7201, 1200, 60},   {14400, 1200, 60},
                  {14401, 1800, 300}, {28800, 1800, 300}, {28801, 3600, 600}, {100800, 3600, 600}};
    for (const auto& c : kCases) {
        view.timeEnd = view.timeStart + c.span;
        view.ChooseGridSteps();
        EXPECT_EQ(c.major, view.majorStep) << c.span;
        EXPECT_EQ(c.minor, view.minorStep) << c.span;
    }
}

TEST_F(DiagramLine, ScrollingStopsAtBothEndsAndSwitchesFollowingOff) {
    view.scrollPos = 360;
    view.flattery = 1;
    view.Scroll(plat::SB_LINERIGHT, 0);
    EXPECT_EQ(365, view.scrollPos);  // 60 visible minutes x 5 / 60
    EXPECT_EQ(0, view.flattery);
    for (int i = 0; i < 100; ++i) view.Scroll(plat::SB_PAGERIGHT, 0);
    EXPECT_EQ(1680 - 60 + 1, view.scrollPos);
    EXPECT_EQ(view.scrollPos * 60, view.timeStart);
    EXPECT_EQ(3600, view.Span());
    for (int i = 0; i < 100; ++i) view.Scroll(plat::SB_PAGELEFT, 0);
    EXPECT_EQ(0, view.scrollPos);
}

TEST_F(DiagramLine, ZoomKeepsAMinuteAtLeastTheWholeDayAtMostAndTheFollowing) {
    view.scrollPos = 360;
    view.flattery = 1;
    for (int i = 0; i < 20; ++i) view.Zoom(8, 16);
    EXPECT_EQ(60, view.Span());
    EXPECT_EQ(1, view.flattery);  // a zoom keeps following the clock, as a scroll does not
    view.Scroll(plat::SB_LINERIGHT, 0);
    EXPECT_EQ(0, view.flattery);
    view.Zoom(16, 8);
    EXPECT_EQ(0, view.flattery);  // nor does it switch following on
    for (int i = 0; i < 20; ++i) view.Zoom(16, 8);
    EXPECT_GT(view.Span(), 0);
    EXPECT_LE(view.Span(), views::kDiagramDayEnd);
    EXPECT_EQ(60, view.timeStart);  // the clamp allows one minute past the last page
    // 16/14 and 14/16 are the small steps.
    view.timeEnd = view.timeStart + 7000;
    view.Zoom(16, 14);
    EXPECT_EQ(8000 / 60 * 60, view.Span());
}

TEST_F(DiagramLine, FollowingKeepsTheClockElevenMinutesFromTheLeftDuringARun) {
    view.flattery = 1;
    view.FollowCurrentTime(0, Hm(12, 0), 1);
    EXPECT_EQ((Hm(12, 0) - 600) / 60 - 1, view.scrollPos);
    EXPECT_EQ(1, view.flattery);
    view.FollowCurrentTime(0, Hm(12, 0), 0);
    EXPECT_EQ(Hm(12, 0) / 60, view.scrollPos);
    view.flattery = 0;
    view.FollowCurrentTime(1, Hm(8, 0), 1);
    EXPECT_EQ(Hm(8, 0) / 60, view.scrollPos);
    EXPECT_EQ(0, view.flattery);
}

TEST_F(DiagramLine, TheLineOfADiaRunsThroughItsStops) {
    const int d = Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 12), Hm(6, 30));
    Recorder rec;
    view.anchor = {};
    view.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, true, rec);
    const std::vector<std::pair<int, int>> expected = {
        {view.TimeToX(Hm(6, 0), 1), 12},  {view.TimeToX(Hm(6, 10), 1), 306},
        {view.TimeToX(Hm(6, 12), 1), 306}, {view.TimeToX(Hm(6, 30), 1), 599}};
    EXPECT_EQ(expected, rec.Vertices());
    ASSERT_FALSE(rec.steps.empty());
    EXPECT_FALSE(rec.steps[0].draw);
    // The label lies on the first slanted segment.
    EXPECT_TRUE(view.anchor.has1 && view.anchor.has2);
    EXPECT_EQ(expected[0], std::make_pair(view.anchor.x1, view.anchor.y1));
    EXPECT_EQ(expected[1], std::make_pair(view.anchor.x2, view.anchor.y2));
    // Offsets move the copy of a thick line.
    Recorder moved;
    view.TrainLine(g_diagrams, g_diagramCount, d, 2, 1, false, moved);
    EXPECT_EQ(expected[2].first + 2, moved.Vertices()[2].first);
    EXPECT_EQ(expected[2].second + 1, moved.Vertices()[2].second);
}

// A stop whose time is not set yet (0, as an edit leaves the times after a new stop until they
// are measured) keeps the line where it is: it neither runs off to an arrival reckoned from time 0
// nor leaves the span of the times that are set.
TEST_F(DiagramLine, AStopWithoutATimeKeepsTheLineInItsSpan) {
    for (int kind : {DEV_DEPARTURE, DEV_ARRIVAL}) {
        SCOPED_TRACE(kind);
        if (kind == DEV_DEPARTURE)
            diatest::SetEvents(1, 1, {{1, Hm(6, 0), DEV_DEPARTURE}, {3, 0, DEV_DEPARTURE}, {5, Hm(6, 30), DEV_ARRIVAL}});
        else
            diatest::SetEvents(1, 1, {{1, Hm(6, 0), DEV_DEPARTURE}, {3, 0, DEV_ARRIVAL}, {3, 0, DEV_DEPARTURE}, {5, Hm(6, 30), DEV_ARRIVAL}});
        Recorder rec;
        view.TrainLine(g_diagrams, g_diagramCount, 1, 0, 0, false, rec);
        ASSERT_FALSE(rec.steps.empty());
        for (std::size_t i = 1; i < rec.steps.size(); ++i) EXPECT_TRUE(rec.steps[i].draw) << i;
        const int from = view.TimeToX(Hm(6, 0), 1), to = view.TimeToX(Hm(6, 30), 1);
        for (const auto& v : rec.Vertices()) {
            EXPECT_GE(v.first, from);
            EXPECT_LE(v.first, to);
        }
        EXPECT_EQ(std::make_pair(to, 599), rec.Vertices().back());
    }
}

TEST_F(DiagramLine, PassesAddAVertexOnlyWhenShownAndHiddenRowsAreSkipped) {
    diatest::SetEvents(1, 1, {{1, Hm(6, 0), DEV_DEPARTURE}, {3, Hm(6, 5), DEV_PASS}, {5, Hm(6, 20), DEV_ARRIVAL}});
    Recorder off;
    view.TrainLine(g_diagrams, g_diagramCount, 1, 0, 0, false, off);
    EXPECT_EQ(2u, off.Vertices().size());
    view.flags.ViewPass = 1;
    Recorder on;
    view.TrainLine(g_diagrams, g_diagramCount, 1, 0, 0, false, on);
    ASSERT_EQ(3u, on.Vertices().size());
    EXPECT_EQ(std::make_pair(view.TimeToX(Hm(6, 5), 1), 306), on.Vertices()[1]);
    g_targets[2].axisPosition[0] = -1;
    Layout();
    Recorder hidden;
    view.TrainLine(g_diagrams, g_diagramCount, 1, 0, 0, false, hidden);
    EXPECT_EQ(2u, hidden.Vertices().size());
}

// A copy of a thick line is the one-pixel line moved by its offsets, the lead line to the next
// dia of the operation included (a zig-zag, or the straight line into a band of platform rows).
TEST_F(DiagramLine, ACopyOfAThickLineMovesItsLeadLineToo) {
    Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 12), Hm(6, 30));
    diatest::SetEvents(2, 2, {{6, Hm(6, 40), DEV_DEPARTURE}, {4, Hm(6, 50), DEV_ARRIVAL}});
    diatest::Chain({1, 2});
    ResizePlatforms(3, 1);
    g_targets[3].platforms[0].railA = 5, g_targets[3].platforms[0].railB = 6;
    for (int connection : {1, 0}) {
        SCOPED_TRACE(connection);
        view.flags.ViewConnection = connection;
        g_targets[3].trackSeparator = 1 - connection;  // the straight line needs platform rows
        Layout();
        Recorder one, copy;
        view.TrainLine(g_diagrams, g_diagramCount, 1, 0, 0, false, one);
        view.TrainLine(g_diagrams, g_diagramCount, 1, 2, 3, false, copy);
        std::vector<std::pair<int, int>> moved;
        for (const auto& p : one.Vertices()) moved.emplace_back(p.first + 2, p.second + 3);
        EXPECT_GT(moved.size(), 4u);  // the lead line adds points after the last stop
        EXPECT_EQ(moved, copy.Vertices());
    }
}

TEST_F(DiagramLine, TheLineStopsAtTheRightEdge) {
    const int d = Dia(1, Hm(6, 50), Hm(7, 20), Hm(7, 25), Hm(7, 50));
    Recorder rec;
    view.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, false, rec);
    // The first point beyond the graph is the last one drawn.
    EXPECT_EQ(view.TimeToX(Hm(7, 20), 1), rec.Vertices().back().first);
}

TEST_F(DiagramLine, AClickPicksTheSegmentUnderThePointer) {
    // Dia 1 runs slowly from B to C; dia 2 runs A -> B fast and ends at B, its line pointing
    // at the same place further down.
    diatest::SetEvents(1, 1, {{1, Hm(6, 0), DEV_DEPARTURE}, {3, Hm(6, 10), DEV_ARRIVAL}, {3, Hm(6, 10), DEV_DEPARTURE}, {5, Hm(6, 30), DEV_ARRIVAL}});
    diatest::SetEvents(2, 1, {{1, Hm(6, 15), DEV_DEPARTURE}, {3, Hm(6, 18), DEV_ARRIVAL}});
    const int y = 450;
    const double f = (y - 306) / double(599 - 306);
    const int x = view.TimeToX(Hm(6, 10) + static_cast<int>(f * 1200), 1);
    EXPECT_EQ(1, view.HitTestDia(x, y));
    // Between A and B the fast dia is nearer.
    const int x2 = view.TimeToX(Hm(6, 16) + 30, 1);
    EXPECT_EQ(2, view.HitTestDia(x2, 150));
    view.flags.ViewPlan = 0;
    EXPECT_EQ(0, view.HitTestDia(x, y));
}

TEST_F(DiagramLine, TheSelectedDiaWinsAgainstOneUpToTwentyPixelsNearer) {
    Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 10), Hm(6, 20));
    Dia(2, Hm(6, 3), Hm(6, 13), Hm(6, 13), Hm(6, 23));
    const int y = 159;  // halfway between A and B: dia 1 at 6:05, dia 2 at 6:08
    // One minute left of dia 2: dia 2 is about 14 pixels away, dia 1 about 28.
    const int x = view.TimeToX(Hm(6, 7), 1);
    EXPECT_EQ(2, view.HitTestDia(x, y));
    view.selectedDia = 1;
    EXPECT_EQ(1, view.HitTestDia(x, y));
    // On dia 2 itself it is 42 pixels nearer: the selection loses.
    EXPECT_EQ(2, view.HitTestDia(view.TimeToX(Hm(6, 8), 1), y));
}

// A dia the extraction display leaves out is not drawn, so a click cannot pick it (and then
// drag it unseen), not even while it is the selection.
TEST_F(DiagramLine, AClickPassesOverADiaTheExtractionHides) {
    Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 10), Hm(6, 20));
    diatest::SetEvents(2, 1, {{1, Hm(6, 3), DEV_DEPARTURE}, {3, Hm(6, 13), DEV_ARRIVAL}});
    const int x = view.TimeToX(Hm(6, 5), 1), y = 159;  // on dia 1, halfway between A and B
    DiaEditController controller(nullptr, nullptr);
    view.controller = &controller;
    EXPECT_EQ(1, view.HitTestDia(x, y));
    controller.SetExtraction(3, 2);  // dias that do not run through C: dia 1 is left out
    EXPECT_EQ(2, view.HitTestDia(x, y));
    view.selectedDia = 1;
    EXPECT_EQ(2, view.HitTestDia(x, y));
    controller.SetExtraction(3, 1);  // only those through C: dia 2 is left out
    EXPECT_EQ(1, view.HitTestDia(view.TimeToX(Hm(6, 10), 1), y));
    view.controller = nullptr;
}

TEST_F(DiagramLine, FiltersHideDirectionsUnitsPatternModelsAndCoupledDias) {
    Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 10), Hm(6, 20));
    EXPECT_TRUE(view.IsShownPlanDia(g_diagrams[1]));
    EXPECT_TRUE(view.DirectionShown(1));
    view.flags.ViewDown = 0;
    EXPECT_FALSE(view.DirectionShown(1));
    g_mapSetting.RightDown = 1;  // direction 1 is then up
    EXPECT_TRUE(view.DirectionShown(1));
    g_mapSetting.RightDown = 0;
    view.flags.ViewDown = 1;
    g_diagrams[1].patternTemplate = 2;
    EXPECT_FALSE(view.IsShownPlanDia(g_diagrams[1]));
    g_diagrams[1].patternTemplate = 0;
    view.flags.ViewSuspense = 0;
    EXPECT_FALSE(view.IsShownPlanDia(g_diagrams[1]));  // no unit
    g_diagrams[1].unit = 1;
    EXPECT_TRUE(view.IsShownPlanDia(g_diagrams[1]));
    g_diagrams[1].frontCoupled = 2;
    view.flags.ViewDouble = 0;
    EXPECT_FALSE(view.IsShownPlanDia(g_diagrams[1]));
    view.flags.ViewDouble = 1;
    EXPECT_TRUE(view.IsShownPlanDia(g_diagrams[1]));
}

TEST_F(DiagramLine, StylesDependOnLayerSelectionAndTheOtherLayers) {
    EXPECT_EQ(8, view.DiaStyleId(views::kLayerPlan, 0));  // changed layer shown too
    EXPECT_EQ(11, view.DiaStyleId(views::kLayerPlan, 2));
    EXPECT_EQ(15, view.DiaStyleId(views::kLayerChanged, 1));
    view.flags.ViewPlan = 0, view.flags.ViewResult = 0;
    EXPECT_EQ(-1, view.DiaStyleId(views::kLayerChanged, 0));  // alone: the train type's pen
    EXPECT_EQ(10, view.DiaStyleId(views::kLayerResult, 0));
    EXPECT_EQ(std::uint32_t(0xFFFFFF), view.lineStyles[views::StyleSlot(8)].colour);
    EXPECT_EQ(0, view.lineStyles[views::StyleSlot(0)].id);
    EXPECT_EQ(19, view.lineStyles[views::StyleSlot(19)].id);
}

TEST_F(DiagramLine, CouplingLoopsAreCutAndOffsetsCountTheFrontChain) {
    Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 10), Hm(6, 20));
    Dia(2, Hm(6, 0), Hm(6, 10), Hm(6, 10), Hm(6, 20));
    Dia(3, Hm(6, 0), Hm(6, 10), Hm(6, 10), Hm(6, 20));
    g_diagrams[3].frontCoupled = 2;
    g_diagrams[2].frontCoupled = 1;
    EXPECT_EQ(6, view.CouplingOffset(g_diagrams, g_diagramCount, 3));
    g_diagrams[1].frontCoupled = 3;  // a loop: the walk ends
    EXPECT_LE(view.CouplingOffset(g_diagrams, g_diagramCount, 3), 3 * (g_diagramCount + 1));
}

TEST_F(DiagramLine, EmphasisMarksThePlanDiasTheChangedOnesCameFrom) {
    // Plan dias 1 -> 2 of unit 1; dia 3 is a copy of 1 made in a run and dia 4 a copy of that
    // copy (both made as the dia edits make them), now the unit's current dia and leading on to 2.
    for (int d = 1; d <= 2; ++d) Dia(d, Hm(6, 0), Hm(6, 10), Hm(6, 10), Hm(6, 20));
    diatest::Chain({1, 2});
    DiaEditController controller(nullptr, nullptr);
    ASSERT_EQ(3, controller.CopyDiaFrom(g_diagrams, 1));
    ASSERT_EQ(4, controller.CopyDiaFrom(g_diagrams, 3));
    g_diagrams[4].nextDiagram = 2;
    diatest::MakeUnits(1);
    g_units[1].diagram = 4;
    for (int d = 1; d <= 4; ++d) g_diagrams[d].unit = 1;
    AllocTrainTable(1);
    g_trainCount = 1;
    g_trains[1].firstUnit = 1;
    auto emphasised = [&] { return std::vector<int>(view.emphasis.begin(), view.emphasis.end() - 1); };

    EXPECT_EQ(1, DiagramView::RootOfChangeChain(4));
    EXPECT_EQ(2, DiagramView::RootOfChangeChain(2));  // no copy: its own root
    EXPECT_EQ(0, DiagramView::RootOfChangeChain(0));
    g_diagrams[2].editLink = -2;  // neither saved nor drawn: not followed
    EXPECT_EQ(2, DiagramView::RootOfChangeChain(2));
    g_diagrams[2].editLink = 0;

    view.flags.ViewEmphasisMode = 2;
    view.BuildEmphasis(1, 0, 1);  // in a run: the roots of the current dia and the ones after it
    EXPECT_EQ(1, view.emphasisedDia);
    EXPECT_EQ((std::vector<int>{1, 2}), emphasised());
    view.BuildEmphasis(1, 0, 0);  // before a run: the dias as they are
    EXPECT_EQ(1, view.emphasisedDia);
    EXPECT_EQ((std::vector<int>{4, 2}), emphasised());

    // A dia open in the dia edit window wins, the first dia of its chain as well.
    view.BuildEmphasis(1, 1, 0);
    EXPECT_EQ(1, view.emphasisedDia);
    EXPECT_EQ((std::vector<int>{1, 2}), emphasised());
    view.BuildEmphasis(0, 2, 0);
    EXPECT_EQ(2, view.emphasisedDia);
    EXPECT_EQ((std::vector<int>{2, 1}), emphasised());  // then the operation before it
    EXPECT_EQ(2, view.SelectionState(g_diagrams, g_diagramCount, 2, views::kLayerPlan));
    EXPECT_EQ(1, view.SelectionState(g_diagrams, g_diagramCount, 1, views::kLayerPlan));
}

// The destination in a label takes the same form for a dia of the live table and for its copy
// in another table (the plan dias of a run, kept from the initial state).
TEST_F(DiagramLine, TheLabelsDestinationHasOneFormInEveryTable) {
    const int d = Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 12), Hm(6, 30));
    std::strcpy(g_targets[3].letterName, "Ｃ");
    std::strcpy(g_targets[3].name, "Ｃ中央駅");
    g_diagrams[d].destTarget = 3;
    view.flags.ViewTrainName = view.flags.ViewNickName = 0;
    const struct {
        const char* destText;
        int mode;
        const char* label;
    } cases[] = {{"Ｃ駅", 1, "Ｃ "}, {"Ｃ駅", 2, "Ｃ駅 "}, {"Ｃ駅", 3, "Ｃ中央駅 "}, {"臨時", 1, "臨時 "}, {"", 3, " "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::strcpy(g_diagrams[d].destText, c.destText);
        view.flags.ViewFor = c.mode;
        std::vector<Diagram> copy(g_diagrams, g_diagrams + g_diagramCount + 1);
        EXPECT_EQ(c.label, view.LabelText(g_diagrams, d));
        EXPECT_EQ(c.label, view.LabelText(copy.data(), d));
    }
}

// A dia style's colour goes to the line; the label is written in the train type's colour.
TEST_F(DiagramLine, TheLabelKeepsTheTrainTypesColourUnderAColouredStyle) {
    plat::EnsureApplication();
    const int d = Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 12), Hm(6, 30));
    g_diagrams[d].dType = 1;
    g_dTypes[1].lineStyle.colour = plat::RGB(200, 0, 0);
    std::strcpy(g_diagrams[d].trainNumber, "X101");
    view.lineStyles[views::StyleSlot(8)].colour = plat::RGB(0, 0, 255);  // plan, normal (changed layer on)
    plat::SvgDC dc(1000, 600);
    views::DiagramPicture pic;
    views::DrawDiagram(view, dc, 0, 0, pic);
    g_dTypes[1] = DType{};
    const std::string svg = dc.Close().svg;
    const std::size_t label = svg.find(">X101 ");
    const std::size_t text = label == std::string::npos ? label : svg.rfind("<text fill=\"", label);
    EXPECT_EQ("#c80000", text == std::string::npos ? std::string() : svg.substr(text + 12, 7));
    EXPECT_NE(std::string::npos, svg.find("stroke=\"#0000ff\""));
}

// A dia is drawn as w x w one-pixel lines. A width far beyond those offered (a damaged dia file's
// train type, a hand-edited settings file's style) is held to an inch (96 pixels here), so that a
// paint cannot run for hours; 100 pt would be 133 pixels.
TEST_F(DiagramLine, AWidthBeyondAnyOfferedDrawsADiaAnInchWide) {
    plat::EnsureApplication();
    const int d = Dia(1, Hm(6, 0), Hm(6, 10), Hm(6, 12), Hm(6, 30));
    g_diagrams[d].dType = 1;
    const plat::COLORREF red = plat::RGB(200, 0, 0);
    g_dTypes[1].lineStyle.colour = red;
    const struct {
        const char* what;
        bool typesPen;  // no other layer shown: the train type's pen, else the plan style's
    } cases[] = {{"train type", true}, {"plan style", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DType& type = g_dTypes[1];
        LineStyle& style = view.lineStyles[views::StyleSlot(8)];
        type.lineStyle.nPointWidth = c.typesPen ? 100000 : 250;
        style.nPointWidth = c.typesPen ? 250 : 100000;
        view.flags.ViewChange = c.typesPen ? 0 : 1;
        view.flags.ViewResult = 0;
        view.layoutDirty = 1;
        plat::Bitmap b(1000, 600, plat::RGB(255, 255, 255));
        views::DiagramPicture pic;
        {
            plat::DC dc(b);
            views::DrawDiagram(view, dc, 0, 0, pic);
        }
        // Below the stop at B: the copies reach down by the pen's width.
        const int x = view.TimeToX(Hm(6, 11), 0), y = view.RowY(2);
        EXPECT_EQ(red, b.GetPixel(x, y + 90));
        EXPECT_NE(red, b.GetPixel(x, y + 110));
    }
    g_dTypes[1] = DType{};
}

}  // namespace
