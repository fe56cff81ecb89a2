// A train on its diagram running under interlocking, without signals, towards a point that
// was thrown against it (as a yard route for another track does): it must stand before the
// point, not on it, and never run off the rail beyond.
#include <gtest/gtest.h>

#include "model/point.h"
#include "sim/point_control.h"
#include "sim/running_helpers.h"
#include "sim/sim_line_fixture.h"
#include "sim/train_state.h"

namespace {

using simtest::SimTest;

// 1 [lead, 200 m] -> 2 [ladder, 30 m] -> 3 [P way 0, 30 m] -> 5 [30 m] -> 7 [platform, 300 m] -> 8
//                        6 [track, 100 m] -> 4 [P way 1, 30 m] /
enum : int { kLead = 1, kLadder = 2, kWay0 = 3, kWay1 = 4, kJoin = 5, kTrack = 6, kPlatform = 7, kExit = 8, kRails = 8 };

void Rail_(int id, int next, int prev, int length, int speed, int stop, int station, int signal) {
    Rail& r = g_rails[id];
    InitRail(&r);
    r.direction = 1;
    r.nextRail = next;
    r.prevRail = prev;
    r.pRail = id;
    r.length = length;
    r.speedLimit = speed;
    r.stopPosition = stop;
    r.station = station;
    r.target = station;
    r.yardTarget = 1;
    r.signalSet = signal;
    r.drawX1 = 10 * id;
    r.drawX2 = 10 * id + 10;
    plat::FormatText(r.shortName, sizeof r.shortName, "R%d", id);
    plat::FormatText(r.name, sizeof r.name, "線路%d", id);
    g_pRails[id].railA = id;
    g_pRails[id].open = 1;
}

class ClosedPointStop : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        simtest::BuildLineForOwnMap(kRails, kRails);
        Rail_(kLead, kLadder, 0, 400, 25, 0, 0, 0);
        Rail_(kLadder, kWay0, kLead, 30, 25, 0, 0, 0);
        Rail_(kWay0, kJoin, kLadder, 30, 25, 0, 0, 0);
        Rail_(kWay1, -kJoin, kTrack, 30, 25, 0, 0, 0);
        Rail_(kJoin, kPlatform, kWay0, 30, 25, 0, 0, 0);
        Rail_(kTrack, kWay1, 0, 300, 25, 0, 0, 0);
        Rail_(kPlatform, kExit, kJoin, 300, 0, 200, 1, 1);
        Rail_(kExit, 0, kPlatform, 500, 0, 0, 0, 1);
        BuildRailDirectionNames();
        AllocPointTable(1);
        g_pointCount = 1;
        Point& pt = g_points[1];
        InitPoint(&pt);
        pt.positions = 2;
        pt.controlMode = pt.savedMode = kPointManual;
        plat::CopyText(pt.key, "P1");
        const struct {
            int rail, passable[2], next[2], prev[2];
        } ways[] = {{kWay0, {1, 0}, {kJoin, -kJoin}, {kLadder, kLadder}}, {kWay1, {0, 1}, {-kJoin, kJoin}, {kTrack, kTrack}}};
        for (const auto& w : ways) {
            const int j = pt.railCount++;
            pt.rails[j] = w.rail;
            for (int q = 0; q < 2; ++q) {
                pt.passable[j][q] = w.passable[q];
                pt.nextLinks[j][q] = w.next[q];
                pt.prevLinks[j][q] = w.prev[q];
            }
            g_pRails[w.rail].point = 1;
        }
        SetPointPosition(1, 0);
        g_mapSetting.UseInterlocking = 1;
        g_mapSetting.UseArea = 1;
        dia_ = simtest::AddDiagram("回901", {{kPlatform, 0, DEV_ARRIVAL}});
        train_ = simtest::AddTrain(dia_, kLead, 200);
        simtest::Settle();
    }

    // A fresh line for the next case of a table.
    void Rebuild() {
        TearDown();
        SetUp();
    }

    Train& T() { return g_trains[train_]; }

    // The train running at kmh with its head at the fine place on the rail; the point is then
    // thrown against it, which sets its path anew (stop: the end of the ladder rail).
    void RunTowardsThrownPoint(int rail, int fine, int kmh) {
        Train& t = T();
        t.headRail = rail;
        t.headPositionFine = fine;
        t.headPosition = fine >> 10;
        t.state = kmh > 0 ? kStateRunning : kStateAccelerating;
        t.speedFine = t.prevSpeedFine = kmh * 1024;
        t.speed = kmh;
        ASSERT_EQ(1, OperatePoint(1, 1, 1, kWay1));
        ASSERT_EQ(0, g_pRails[kWay0].open);
    }

    // Seconds on; then the path is found again (as any throw elsewhere on the line does) and
    // the train has as long again.
    void RunAndRecompute(int seconds) {
        RunSeconds(seconds);
        UpdateTrainPath(train_);
        RunSeconds(seconds);
    }

    // The train stands on the ladder rail, short of the point.
    void ExpectStandingBeforeThePoint() {
        EXPECT_EQ(0, g_simError);
        EXPECT_EQ(kLadder, T().headRail);
        EXPECT_LT(T().headPositionFine, 30 * 1024);
        EXPECT_EQ(0, T().speedFine);
    }

    int dia_ = 0;
    int train_ = 0;
};

// The stop point before the point counts from the head itself, not from its whole metres: the
// metres cut off would put it up to a metre beyond the rail end, on the point. A count kept
// within the last 10 m runs on, but never beyond the rail end either.
TEST_F(ClosedPointStop, TheStopBeforeThePointLiesAtTheRailEnd) {
    for (int part : {0, 1, 512, 1023}) {
        SCOPED_TRACE(part);
        Rebuild();
        RunTowardsThrownPoint(kLead, 200 * 1024 + part, 25);
        EXPECT_EQ(0, T().stopRail);
        EXPECT_EQ(200 + 30, T().stopDistance);
        EXPECT_EQ((200 + 30) * 1024 - part, T().stopDistanceFine);
        T().headRail = kLadder;
        T().headPositionFine = 25 * 1024 + part;
        T().headPosition = 25;
        T().stopDistanceFine = 4 * 1024;
        UpdateTrainPath(train_);
        EXPECT_EQ(4 * 1024, T().stopDistanceFine);
        T().stopDistanceFine = 5 * 1024;
        UpdateTrainPath(train_);
        EXPECT_EQ(5 * 1024 - part, T().stopDistanceFine);
    }
}

// Given the point 230 m ahead, at the depot's 25 km/h or slower, whatever part of a metre the
// head stood at when the path was found: the train stands before the point.
TEST_F(ClosedPointStop, ARunningTrainStandsBeforeThePoint) {
    struct Case {
        int kmh, part;
    };
    for (const Case c : {Case{25, 0}, Case{25, 300}, Case{25, 600}, Case{25, 1000}, Case{25, 1023}, Case{15, 700},
                         Case{10, 900}, Case{5, 1023}}) {
        SCOPED_TRACE(testing::Message() << c.kmh << " km/h, part " << c.part);
        Rebuild();
        RunTowardsThrownPoint(kLead, 200 * 1024 + c.part, c.kmh);
        RunAndRecompute(150);
        ExpectStandingBeforeThePoint();
    }
}

// A train that starts from a stand on the ladder rail, near the point, runs up to it and
// stands short of it: accelerating onto the braking curve it runs farther in that second than
// the curve allows for, and in its last second it runs half a second at the speed it began
// with.
TEST_F(ClosedPointStop, ATrainStartingNearThePointStandsBeforeIt) {
    for (int fine = 0; fine < 26 * 1024; fine += 173) {
        SCOPED_TRACE(fine);
        Rebuild();
        RunTowardsThrownPoint(kLadder, fine, 0);
        RunAndRecompute(60);
        ExpectStandingBeforeThePoint();
    }
}

}  // namespace
