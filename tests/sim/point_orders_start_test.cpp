// The points' passing orders the start builds: the same entries as building point by point and
// dia by dia into lists of one entry per dia of the line, each list holding no more room than
// the passages over its point need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/diagram.h"
#include "model/point.h"
#include "model/rail.h"
#include "platform/fs/path.h"
#include "sim/sim_control_fixture.h"
#include "velmora_source_paths.h"

namespace {

class PointOrdersAtStart : public simtest::ControlTest {
protected:
    void Open(const char* file) {
        g_useRandom = 0;
        OpenShipped(file);
    }
};

// Diagram d runs a unit of its own in the orders' build.
bool Ordered(const Diagram& dg) {
    return dg.direction != 0 && dg.unit != 0 && dg.frontCoupled == 0 && dg.patternTemplate == 0 && dg.events;
}

int PointOf(int rail) {
    if (!IsRailIndex(rail) || !IsPRailIndex(g_rails[rail].pRail)) return 0;
    return g_pRails[g_rails[rail].pRail].point;
}

// Entries up to and including the terminator, with the cursor first.
std::vector<int> Entries(const Point& pt) {
    std::vector<int> out{PointOrderCursorIndex(&pt)};
    for (int i = 0; i < PointOrderLength(&pt); ++i)
        out.insert(out.end(), {pt.orderList[i].diagram, pt.orderList[i].rail, pt.orderList[i].time});
    return out;
}

TEST_F(PointOrdersAtStart, ListsHoldTheLinesOrdersInRoomForTheirPassages) {
    for (const char* file : {"data/dia_data/VelmoraBenchmarkLine.kqb", "data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb"}) {
        SCOPED_TRACE(file);
        Open(file);
        vm_.StartSimulation(&owner_);
        ASSERT_EQ(1, g_simRunning);
        ASSERT_TRUE(IsPointIndex(1));
        vm_.StopSimulation(&owner_);

        std::vector<int> passages(static_cast<std::size_t>(g_pointCount) + 1, 0);
        for (int d = 1; IsDiagramIndex(d); ++d) {
            const Diagram& dg = g_diagrams[d];
            if (!Ordered(dg)) continue;
            for (int i = 0; i < dg.eventCapacity && dg.events[i].kind != DEV_END; ++i) {
                const int kind = dg.events[i].kind;
                const int p = PointOf(dg.events[i].rail);
                if ((kind == DEV_POINT_BRANCH || kind == DEV_POINT_PASSAGE) && IsPointIndex(p)) ++passages[static_cast<std::size_t>(p)];
            }
        }
        std::vector<std::vector<int>> built;
        int passed = 0;
        for (int p = 1; IsPointIndex(p); ++p) {
            const Point& pt = g_points[p];
            ASSERT_NE(nullptr, pt.orderList) << p;
            EXPECT_LE(pt.orderCapacity, passages[static_cast<std::size_t>(p)] + 1) << p;
            EXPECT_EQ(passages[static_cast<std::size_t>(p)] + 1, PointOrderLength(&pt)) << p;
            passed += passages[static_cast<std::size_t>(p)] > 0;
            built.push_back(Entries(pt));
        }
        EXPECT_GT(passed, 0);

        FreeAllPointOrderLists();
        std::vector<std::vector<int>> oneByOne;
        for (int p = 1; IsPointIndex(p); ++p) {
            AllocPointOrderList(p, g_diagramCount);
            for (int d = 1; IsDiagramIndex(d); ++d) {
                if (!Ordered(g_diagrams[d])) continue;
                ASSERT_EQ(1, BuildPointOrders(p, d));
            }
            oneByOne.push_back(Entries(g_points[p]));
        }
        EXPECT_EQ(oneByOne, built);
    }
}

}  // namespace
