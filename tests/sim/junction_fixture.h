// A station throat built in the tables for the route and point tests, on the globals of the
// small line (sim_line_fixture.h): one point P1 splits the down line into platforms A and B and
// joins the up line from them.
//
//   down:  13 -> 1 [L1] -> P1 -> 2 -> 4 [B1] (platform A) -> 6 [B4]
//                            \-> 3 -> 5 [B2] (platform B) -> 7
//   up:    9 [L2] (platform A) -> 10 -> P1 -> 8 [B3] -> 14
//          11 [L3] (platform B) -> 12 /
//
// Twins: 1/8, 2/10, 3/12, 4/9, 5/11, 13/14. Position 0 of P1 (normal) opens 2 and 10,
// position 1 opens 3 and 12. A second point P2 with three positions stands apart:
// 15 -> P2 -> 16, 17 or 18 (position 2 opens 16 and 18 together, on two connections).
// Every lever is under request control; P1 under restore control, P2 manual.
#pragma once

#include <initializer_list>

#include "model/map_setting.h"
#include "platform/sys/message_box.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "sim/sim_line_fixture.h"
#include "sim/train_state.h"

namespace junction {

enum RailId : int {
    kApproach = 1,
    kBranchA = 2,
    kBranchB = 3,
    kPlatformA = 4,
    kPlatformB = 5,
    kExitA = 6,
    kExitB = 7,
    kUpApproach = 8,
    kUpPlatformA = 9,
    kUpBranchA = 10,
    kUpPlatformB = 11,
    kUpBranchB = 12,
    kOuter = 13,
    kUpOuter = 14,
    kLead = 15,
    kWay0 = 16,
    kWay1 = 17,
    kWay2 = 18,
    kRails = 18,
};
enum LeverId : int { L1 = 1, L2 = 2, L3 = 3 };
enum ButtonId : int { B1 = 1, B2 = 2, B3 = 3, B4 = 4 };
enum PointId : int { P1 = 1, P2 = 2 };

struct RailPlan {
    int rail, next, prev, twin, pRail, length, stop, station, target, signal;
};

inline void SetRails(std::initializer_list<RailPlan> rails) {
    for (const RailPlan& s : rails) {
        Rail& r = g_rails[s.rail];
        InitRail(&r);
        r.direction = s.rail == kUpApproach || (s.rail >= kUpPlatformA && s.rail <= kUpBranchB) || s.rail == kUpOuter ? 2 : 1;
        r.nextRail = s.next;
        r.prevRail = s.prev;
        r.twinRail = s.twin;
        r.pRail = s.pRail;
        r.length = s.length;
        r.stopPosition = s.stop;
        r.station = s.station;
        r.target = r.yardTarget = s.target;
        r.signalSet = s.signal;
        r.drawX1 = 10 * s.rail;
        r.drawX2 = 10 * s.rail + (r.direction == 1 ? 10 : -10);
        plat::FormatText(r.shortName, sizeof r.shortName, "R%d", s.rail);
        plat::FormatText(r.name, sizeof r.name, "線路%d", s.rail);
    }
}

// One rail slot of a point: per position {passable, next, prev}.
struct PointRail {
    int rail;
    int passable[3];
    int next[3];
    int prev[3];
};

inline void SetPoint(int p, const char* key, int positions, int mode, std::initializer_list<PointRail> rails) {
    Point& pt = g_points[p];
    InitPoint(&pt);
    pt.positions = positions;
    pt.controlMode = pt.savedMode = mode;
    plat::CopyText(pt.key, key);
    for (const PointRail& pr : rails) {
        const int j = pt.railCount++;
        pt.rails[j] = pr.rail;
        for (int q = 0; q < positions; ++q) {
            pt.passable[j][q] = pr.passable[q];
            pt.nextLinks[j][q] = pr.next[q];
            pt.prevLinks[j][q] = pr.prev[q];
        }
        g_pRails[g_rails[pr.rail].pRail].point = p;
    }
    SetPointPosition(p, 0);
}

// The map; the rest of the small line's globals (series, types, signal set) stay as BuildLine
// made them. Interlocking on, ATS.
// idlePoints more points follow P2, with no rails.
inline void BuildJunction(int idlePoints = 0) {
    simtest::BuildLineForOwnMap(kRails, 12);
    SetRails({
        {kApproach, kBranchA, kOuter, kUpApproach, 1, 300, 0, 0, 0, 1},
        {kBranchA, kPlatformA, kApproach, kUpBranchA, 2, 100, 0, 0, 0, 0},
        {kBranchB, kPlatformB, -kApproach, kUpBranchB, 3, 100, 0, 0, 0, 0},
        {kPlatformA, kExitA, kBranchA, kUpPlatformA, 4, 200, 180, 1, 1, 1},
        {kPlatformB, kExitB, kBranchB, kUpPlatformB, 5, 200, 180, 1, 2, 1},
        {kExitA, 0, kPlatformA, 0, 6, 300, 0, 0, 0, 1},
        {kExitB, 0, kPlatformB, 0, 7, 300, 0, 0, 0, 1},
        {kUpApproach, kUpOuter, kUpBranchA, kApproach, 1, 300, 0, 0, 0, 1},
        {kUpPlatformA, kUpBranchA, 0, kPlatformA, 4, 200, 0, 1, 1, 1},
        {kUpBranchA, kUpApproach, kUpPlatformA, kBranchA, 2, 100, 0, 0, 0, 0},
        {kUpPlatformB, kUpBranchB, 0, kPlatformB, 5, 200, 0, 1, 2, 1},
        {kUpBranchB, -kUpApproach, kUpPlatformB, kBranchB, 3, 100, 0, 0, 0, 0},
        {kOuter, kApproach, 0, kUpOuter, 8, 800, 700, 0, 0, 1},
        {kUpOuter, 0, kUpApproach, kOuter, 8, 800, 0, 0, 0, 1},
        {kLead, kWay0, 0, 0, 9, 100, 0, 0, 0, 1},
        {kWay0, 0, kLead, 0, 10, 100, 0, 0, 0, 1},
        {kWay1, 0, -kLead, 0, 11, 100, 0, 0, 0, 1},
        {kWay2, 0, -kLead, 0, 12, 100, 0, 0, 0, 1},
    });
    const int pRailsOf[][2] = {{kApproach, kUpApproach}, {kBranchA, kUpBranchA}, {kBranchB, kUpBranchB},
                               {kPlatformA, kUpPlatformA}, {kPlatformB, kUpPlatformB}, {kExitA, 0},
                               {kExitB, 0}, {kOuter, kUpOuter}, {kLead, 0}, {kWay0, 0}, {kWay1, 0}, {kWay2, 0}};
    for (int p = 1; p <= 12; ++p) {
        g_pRails[p].railA = pRailsOf[p - 1][0];
        g_pRails[p].railB = pRailsOf[p - 1][1];
        g_pRails[p].open = 1;
    }
    BuildRailDirectionNames();

    AllocPointTable(2 + idlePoints);
    g_pointCount = 2 + idlePoints;
    for (int p = 3; p <= g_pointCount; ++p) InitPoint(&g_points[p]);
    SetPoint(P1, "P1", 2, kPointRestore,
             {{kBranchA, {1, 0}, {kPlatformA, kPlatformA}, {kApproach, -kApproach}},
              {kBranchB, {0, 1}, {kPlatformB, kPlatformB}, {-kApproach, kApproach}},
              {kUpBranchA, {1, 0}, {kUpApproach, -kUpApproach}, {kUpPlatformA, kUpPlatformA}},
              {kUpBranchB, {0, 1}, {-kUpApproach, kUpApproach}, {kUpPlatformB, kUpPlatformB}}});
    SetPoint(P2, "P2", 3, kPointManual,
             {{kWay0, {1, 0, 1}, {0, 0, 0}, {kLead, -kLead, kLead}},
              {kWay1, {0, 1, 0}, {0, 0, 0}, {-kLead, kLead, -kLead}},
              {kWay2, {0, 0, 1}, {0, 0, 0}, {-kLead, -kLead, kLead}}});

    FreeRouteLeverTable();
    AllocRouteLeverTable(3);
    g_routeLeverCount = 3;
    const int leverRails[] = {kApproach, kUpPlatformA, kUpPlatformB};
    for (int l = 1; l <= 3; ++l) {
        g_routeLevers[l].controlMode = 2;
        g_rails[leverRails[l - 1]].routeLever = l;
    }
    FreeRouteButtonTable();
    AllocRouteButtonTable(4);
    g_routeButtonCount = 4;
    const int buttonRails[] = {kPlatformA, kPlatformB, kUpApproach, kExitA};
    for (int b = 1; b <= 4; ++b) g_rails[buttonRails[b - 1]].routeButton = b;

    g_mapSetting.UseInterlocking = 1;
    g_mapSetting.UseArea = 0;
    g_simTime = 10 * 3600;
}

inline const char* Name(int rail) { return g_rails[rail].displayName; }
inline int LockOf(int rail) { return g_pRails[g_rails[rail].pRail].routeLock; }

// A standing train without a diagram whose head is `position` metres into the rail.
inline int StandingTrain(int rail, int position = 180) {
    const int t = simtest::AddTrain(0, rail, position);
    RecalcTrainPerformance();
    g_trains[t].state = kStateReady;
    return t;
}

// Moves a standing train: its head `position` metres into the rail.
inline void MoveTrain(int train, int rail, int position) {
    Train& t = g_trains[train];
    t.headRail = rail;
    t.headPosition = position;
    t.headPositionFine = position * 1024;
}

// The test base: the junction, scripted beeps, the message list.
class JunctionTest : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        BuildJunction();
        UpdateSignals();
    }

    // A fresh junction for the next case of a table.
    void Rebuild(int idlePoints = 0) {
        simtest::FreeLine();
        BuildJunction(idlePoints);
        UpdateSignals();
        boxes_.Clear();
        messages_.Clear();
    }

    // The newest line of the message list ("" when there is none).
    const char* LastMessage() const { return messages_.GetMessage(0); }
    size_t Beeps() const { return boxes_.beeps().size(); }

    plat::ScriptedMessageBoxes boxes_;
};

}  // namespace junction
