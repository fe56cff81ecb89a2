// A train running two diagrams of its unit's chain through the simulated seconds: at the end of
// the first it starts the second where it stands, at the end of the second it stays.
#include <gtest/gtest.h>

#include "sim/sim_line_fixture.h"
#include "sim/train_state.h"

namespace {

using simtest::PlatformRail;
using simtest::SimTest;

constexpr int T0 = 6 * 3600;

class DiagramEndRun : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        simtest::BuildLine();
        first_ = simtest::AddDiagram("101", {{PlatformRail(1), T0, DEV_DEPARTURE},
                                             {PlatformRail(2), T0 + 180, DEV_ARRIVAL}});
        second_ = simtest::AddDiagram("103", {{PlatformRail(2), T0 + 600, DEV_DEPARTURE},
                                              {PlatformRail(3), T0 + 780, DEV_ARRIVAL}});
        g_diagrams[first_].nextDiagram = second_;
        train_ = simtest::AddTrain(first_, PlatformRail(1));
        RecomputeDiagramUnits();
        DeriveCouplingMarks();
        simtest::Settle();
        g_simTime = T0 - 60;
    }

    Train& T() { return g_trains[train_]; }

    int first_ = 0, second_ = 0, train_ = 0;
};

TEST_F(DiagramEndRun, TheTrainRunsItsNextDiagramAndStaysAtTheLastEnd) {
    ASSERT_TRUE(RunUntil([&] { return T().diagram == second_; }, 1200));
    EXPECT_EQ(second_, g_units[T().firstUnit].diagram);
    EXPECT_EQ(PlatformRail(2), T().headRail);
    EXPECT_EQ(DEV_DEPARTURE, T().event->kind);
    EXPECT_EQ(0, T().delay);
    EXPECT_LT(g_simTime, T0 + 600);
    // It leaves on the second diagram's time and ends at station 3 for good.
    ASSERT_TRUE(RunUntil([&] { return IsMovingState(T().state); }, 1200));
    EXPECT_EQ(T0 + 600, g_simTime);
    ASSERT_TRUE(RunUntil([&] { return T().event->kind == DEV_END && T().state == kStateReady; }, 1200));
    RunSeconds(120);
    EXPECT_EQ(second_, T().diagram);
    EXPECT_EQ(PlatformRail(3), T().headRail);
    EXPECT_EQ(0, T().speedFine);
    EXPECT_EQ(0, T().delay);
    EXPECT_EQ(0, T().stopRail);
    EXPECT_EQ(1, g_trainCount);
    EXPECT_EQ(0, g_simError);
}

}  // namespace
