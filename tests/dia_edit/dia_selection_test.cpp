// The candidates of the dia selection by purpose, their order and the train-number search.
#include <gtest/gtest.h>

#include "app/dia_edit/dia_selection.h"
#include "controller_fixture.h"
#include "model/dia_type.h"
#include "model/train.h"

namespace ctltest {
namespace {

class Selection : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        AllocUnitTable(4);
        g_unitCount = 0;
        AllocTrainTable(4);
        g_trainCount = 0;
    }
    DiaSelection For(int mode) {
        DiaSelection s;
        s.table = g_diagrams;
        s.count = g_diagramCount;
        s.mode = mode;
        return s;
    }
    static void Number(int d, const char* n) { plat::CopyText(g_diagrams[d].trainNumber, sizeof g_diagrams[d].trainNumber, n); }
};

TEST_F(Selection, NextOperationOffersEachDiaOnceAndFallsBackFromFirstTrains) {
    AddLineDia(1, 3600);
    g_diagrams[1].events[3].time = 3720;  // the end the keys are measured from
    // Dia 2 departs twice at the end target; dia 3 departs there only after starting elsewhere.
    SetEvents(2, 2, {DEvent{Twin(B1), 4000, DEV_DEPARTURE}, DEvent{Twin(B2), 3800, DEV_DEPARTURE}, DEvent{Twin(A1), 4300, DEV_ARRIVAL}});
    SetEvents(3, 2, {DEvent{Twin(A1), 3000, DEV_DEPARTURE}, DEvent{Twin(B1), 3750, DEV_DEPARTURE}, DEvent{Twin(A2), 4300, DEV_ARRIVAL}});
    DiaSelection s = For(6);
    s.referenceDia = 1;
    s.direction = 2;
    s.referenceEvents = g_diagrams[1].events;
    EXPECT_EQ(s.Shown(), (std::vector<int>{3, 2}));  // keys 30 and 80: one entry each
    s.firstTrainsOnly = true;
    EXPECT_EQ(s.Shown(), (std::vector<int>{2}));
    SetEvents(2, 2, {DEvent{Twin(A2), 3000, DEV_DEPARTURE}, DEvent{Twin(B1), 4000, DEV_DEPARTURE}});
    // No first train there: every dia that departs there.
    EXPECT_EQ(s.Shown(), (std::vector<int>{3, 2}));
}

TEST_F(Selection, NextOperationBeforeAStartLeavesOutOperationsThatRunATrainset) {
    AddLineDia(1, 3600);
    SetEvents(2, 2, {DEvent{Twin(B1), 4000, DEV_DEPARTURE}, DEvent{Twin(A1), 4300, DEV_ARRIVAL}});
    SetEvents(3, 2, {DEvent{Twin(B1), 4100, DEV_DEPARTURE}, DEvent{Twin(A1), 4400, DEV_ARRIVAL}});
    SetEvents(4, 1, {DEvent{A1, 3000, DEV_DEPARTURE}, DEvent{B1, 3300, DEV_ARRIVAL}});
    g_diagrams[4].nextDiagram = 3;
    g_diagrams[4].unit = 1;  // dia 3 follows a dia a trainset runs
    DiaSelection s = For(6);
    s.direction = 2;
    s.referenceEvents = g_diagrams[1].events;
    EXPECT_EQ(s.Shown(), (std::vector<int>{2}));
    g_simStarted = 1;
    EXPECT_EQ(s.Shown(), (std::vector<int>{2, 3}));
}

TEST_F(Selection, ReplacementListsTheTrainsOwnDiaFirst) {
    SetEvents(1, 1, {DEvent{A1, 3000, DEV_DEPARTURE}, DEvent{B1, 3300, DEV_ARRIVAL}});
    SetEvents(2, 1, {DEvent{A1, 10800, DEV_DEPARTURE}, DEvent{B1, 11100, DEV_ARRIVAL}});
    SetEvents(3, 1, {DEvent{A2, 20000, DEV_DEPARTURE}, DEvent{B1, 20300, DEV_ARRIVAL}});
    const int t = ++g_trainCount;
    InitTrain(&g_trains[t]);
    PlaceTrainOnRail(&g_trains[t], A1);
    g_trains[t].diagram = 3;
    g_simTime = 10800;
    DiaSelection s = For(5);
    s.train = t;
    EXPECT_EQ(s.Shown(), (std::vector<int>{3, 2, 1}));
}

TEST_F(Selection, SearchPutsTheExactNumberFirstAndDropsTheRest) {
    for (int d = 1; d <= 4; ++d) AddLineDia(d, 3600 + d);
    Number(1, "1101M"), Number(2, "101M"), Number(3, "201M"), Number(4, "2101M");
    DiaSelection s = For(1);
    s.search = "101M";
    EXPECT_EQ(s.Shown(), (std::vector<int>{2, 1, 4}));
}

// The search finds a number only where it stands in the train number as characters: the second
// byte of ア is the letter A, that of ソ a backslash.
TEST_F(Selection, SearchMatchesWholeCharactersOnly) {
    for (int d = 1; d <= 4; ++d) AddLineDia(d, 3600 + d);
    Number(1, "ア1"), Number(2, "A1"), Number(3, "ソ\\9"), Number(4, "臨8");
    DiaSelection s = For(1);
    const struct {
        const char* search;
        std::vector<int> shown;
    } cases[] = {{"A", {2}}, {"A1", {2}}, {"\\", {3}}, {"ア", {1}}, {"\\9", {3}}, {"1", {1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        s.search = c.search;
        EXPECT_EQ(s.Shown(), c.shown);
    }
}

TEST_F(Selection, CouplingNeverOffersTheCurrentNextDia) {
    AllocUnitTable(4);
    g_unitCount = 2;
    AddLineDia(1, 3600);
    for (int d : {2, 3}) {
        SetEvents(d, 2, {DEvent{Twin(B1), 4000 + d, DEV_DEPARTURE}, DEvent{Twin(A1), 4300, DEV_ARRIVAL}});
        g_diagrams[d].unit = 1;
    }
    // Both follow a dia of unit 1, so each has a previous operation.
    SetEvents(4, 1, {DEvent{A1, 1000, DEV_DEPARTURE}, DEvent{B1, 1300, DEV_ARRIVAL}});
    g_units[1].diagram = 4;
    g_diagrams[4].unit = 1;
    g_diagrams[4].nextDiagram = 2;
    g_diagrams[1].nextDiagram = 3;
    g_rails[Twin(B1)].pRail = g_rails[B1].pRail;
    DiaSelection s = For(7);
    s.referenceDia = 1;
    s.referenceEvents = g_diagrams[1].events;
    const std::vector<int> shown = s.Shown();
    EXPECT_EQ(shown, (std::vector<int>{2}));
}

TEST_F(Selection, StopRowsFollowTheOperation) {
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 3630, DEV_POINT_PASSAGE}, DEvent{L, 3660, DEV_PASS},
                     DEvent{B1, 3720, DEV_ARRIVAL}});
    SetEvents(2, 2, {DEvent{Twin(B1), 4000, DEV_DEPARTURE}, DEvent{Twin(A1), 4300, DEV_ARRIVAL}});
    g_diagrams[1].nextDiagram = 2;
    g_diagrams[2].nextDiagram = 1;  // a circle is shown once round
    // The header is the dia's own texts whole, without the trainset the drop list adds.
    Number(1, "101M");
    plat::CopyText(g_diagrams[1].destText, sizeof g_diagrams[1].destText, "B (via L)");
    Number(2, "102M");
    g_unitCount = 1;
    plat::CopyText(g_units[1].name, sizeof g_units[1].name, "U1");
    g_diagrams[2].unit = 1;
    const std::vector<DiaStopRow> rows = DiaStopRows(g_diagrams, g_diagramCount, 1);
    ASSERT_EQ(rows.size(), 9u);
    const std::string type1 = g_dTypes[g_diagrams[1].dType].shortName, type2 = g_dTypes[g_diagrams[2].dType].shortName;
    EXPECT_EQ(rows[0].text, "101M " + type1 + " B (via L)");
    EXPECT_EQ(rows[5].text, "102M " + type2 + " " + g_diagrams[2].destText);
    EXPECT_EQ(DiaChoiceText(g_diagrams[2]), rows[5].text + " (U1編成)");
    EXPECT_EQ(rows[1].text, "A1  1:00:00発");
    EXPECT_EQ(rows[2].text, "AB 　 ↓ 　");
    EXPECT_EQ(rows[3].text, "B1  1:02:00着");
    EXPECT_EQ(rows[4].text, "");
    EXPECT_EQ(rows[5].dia, 2);
}

}  // namespace
}  // namespace ctltest
