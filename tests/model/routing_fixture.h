// Two stations joined by one double-track section with a point at each end, built in code, and a
// capture of the message list. Used by the routing, conflict and check tests.
//
//   direction 1:  A1(1) -> 3 --\                  /-- 6 -> B1(8)
//                              >-- 5 (line) --<
//                 A2(2) -> 4 --/                  \-- 7 -> B2(9)
//   direction 2:  rails 10..18 are the twins of 1..9 (twin(r) = r + 9), running back.
//
// Point 1 holds rails 3, 4, 12, 13 (merging in direction 1, branching behind 14 in direction 2);
// point 2 holds 6, 7, 15, 16 (branching behind 5 in direction 1, merging in direction 2).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"

namespace routetest {

// The values run 1 to 9, so MA1 is 3, L is 5 and B2 is 9. They index g_rails for direction 1 and
// g_pRails for both directions.
enum : int { A1 = 1, A2, MA1, MA2, L, DB1, DB2, B1, B2 };
// Holds for rails 1 to 9 only: Twin(L) is 14, but Twin(14) would be 23, beyond the 18 rails of the
// map. The way back is the twinRail field.
constexpr int Twin(int r) { return r + 9; }

// Sets g_messageList for its lifetime; Messages() are the lines added since, oldest first.
class MessageCapture {
public:
    // The old list is remembered before the body replaces it. The two time globals are zeroed here
    // and not put back at the end.
    MessageCapture() : list_(std::make_unique<MessageList>()), previous_(g_messageList) {
        g_simTime = 0;
        g_fastSimTarget = 0;
        g_messageList = list_.get();
    }
    // The global is switched back before list_ is destroyed, so it does not keep pointing at the
    // freed list. Nested captures must therefore end in reverse order of creation.
    ~MessageCapture() { g_messageList = previous_; }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        // Index 0 is the newest line, so each older one goes in at the front. The first null or
        // empty line ends the walk, and at most kMessageLines lines come back.
        for (int back = 0; back < kMessageLines; ++back) {
            const char* m = list_->GetMessage(back);
            if (!m || !*m) break;
            out.insert(out.begin(), m);
        }
        return out;
    }
    void Clear() { list_->Clear(); }

private:
    std::unique_ptr<MessageList> list_;
    MessageList* previous_;
};

// One number serves as target, station and yard target, so the map must number its stations and
// targets alike; 0 means none. Direction 2 swaps the drawing ends, so twins lie on the same
// stretch but run opposite ways.
inline void SetRail(int i, int dir, int target, int length, int stop, const char* name) {
    Rail& r = g_rails[i];
    r.direction = dir;
    r.drawX1 = dir == 1 ? 0 : 100;
    r.drawX2 = dir == 1 ? 100 : 0;
    r.target = target;
    r.station = target;
    r.yardTarget = target;
    r.length = length;
    r.stopPosition = stop;
    plat::CopyText(r.shortName, sizeof r.shortName, name);
    plat::CopyText(r.name, sizeof r.name, name);
}

// Links carry a sign: a negative number names the neighbour on the branch that the point's
// position does not select. The links set below match position 0.
inline void Next(int from, int to) { g_rails[from].nextRail = to; }
inline void Prev(int rail, int from) { g_rails[rail].prevRail = from; }

inline void BuildPointMap() {
    g_mapSetting = MapSetting{};
    g_mapSetting.RightDown = 1;
    g_wdiaMode = 0;
    DefaultDiaSetting(&g_diaSetting);

    AllocRailTable(18);
    g_railCount = 18;
    const char* names[10] = {"", "A1", "A2", "PA1", "PA2", "AB", "PB1", "PB2", "B1", "B2"};
    const int targets[10] = {0, 1, 1, 0, 0, 0, 0, 0, 2, 2};
    const int lengths[10] = {0, 200, 200, 20, 20, 1000, 20, 20, 200, 200};
    for (int k = 1; k <= 9; ++k) {
        // Only platform rails have a stop position, halfway along their 200; point and line rails
        // get 0.
        int stop = targets[k] ? 100 : 0;
        SetRail(k, 1, targets[k], lengths[k], stop, names[k]);
        SetRail(Twin(k), 2, targets[k], lengths[k], stop, (std::string(names[k]) + "r").c_str());
        g_rails[k].twinRail = Twin(k);
        g_rails[Twin(k)].twinRail = k;
        // Both twins share one pRail entry: rails 3 and 12 both lead to g_pRails[3], and through
        // it to point 1.
        g_rails[k].pRail = g_rails[Twin(k)].pRail = k;
    }
    // A rail has a single next link, so L names only DB1. The branch to DB2 shows only in DB2's
    // own previous link, -L; likewise MA2 is joined to L only by its next link, -L.
    Next(A1, MA1), Next(A2, MA2), Next(MA1, L), Next(MA2, -L), Next(L, DB1), Next(DB1, B1), Next(DB2, B2);
    Prev(MA1, A1), Prev(MA2, A2), Prev(L, MA1), Prev(DB1, L), Prev(DB2, -L), Prev(B1, DB1), Prev(B2, DB2);
    Next(Twin(B1), Twin(DB1)), Next(Twin(B2), Twin(DB2)), Next(Twin(DB1), Twin(L)), Next(Twin(DB2), -Twin(L));
    Next(Twin(L), Twin(MA1)), Next(Twin(MA1), Twin(A1)), Next(Twin(MA2), Twin(A2));
    Prev(Twin(DB1), Twin(B1)), Prev(Twin(DB2), Twin(B2)), Prev(Twin(L), Twin(DB1)), Prev(Twin(MA1), Twin(L));
    Prev(Twin(MA2), -Twin(L)), Prev(Twin(A1), Twin(MA1)), Prev(Twin(A2), Twin(MA2));

    AllocPRailTable(9);
    g_pRailCount = 9;
    for (int k = 1; k <= 9; ++k) {
        g_pRails[k].railA = k;
        g_pRails[k].railB = Twin(k);
    }
    g_pRails[MA1].point = g_pRails[MA2].point = 1;
    g_pRails[DB1].point = g_pRails[DB2].point = 2;

    AllocPointTable(2);
    g_pointCount = 2;
    // pos0 and pos1 are the rail's previous link in point position 0 and in position 1.
    auto slot = [](int p, int s, int rail, int pos0, int pos1) {
        g_points[p].rails[s] = rail;
        g_points[p].prevLinks[s][0] = pos0;
        g_points[p].prevLinks[s][1] = pos1;
    };
    for (int p = 1; p <= 2; ++p) {
        g_points[p].positions = 2;
        g_points[p].railCount = 4;
    }
    // Rails 3 and 4 each come from their own platform, so their link is the same in both
    // positions. Rails 12 and 13 both come from 14: position 0 gives 14 and -14, position 1 gives
    // -14 and 14, so just one of them is joined at a time.
    slot(1, 0, MA1, A1, A1), slot(1, 1, MA2, A2, A2);
    slot(1, 2, Twin(MA1), Twin(L), -Twin(L)), slot(1, 3, Twin(MA2), -Twin(L), Twin(L));
    slot(2, 0, DB1, L, -L), slot(2, 1, DB2, -L, L);
    slot(2, 2, Twin(DB1), Twin(B1), Twin(B1)), slot(2, 3, Twin(DB2), Twin(B2), Twin(B2));

    AllocTargetTable(2);
    g_targetCount = 2;
    AllocStationTable(2);
    g_stationCount = 2;
    UseStationSlots(g_stationCount);
    const char* tnames[3] = {"", "東駅", "西駅"};
    const char* tshort[3] = {"", "東", "西"};
    const char* tletter[3] = {"", "ひ", "に"};
    for (int t = 1; t <= 2; ++t) {
        plat::CopyText(g_targets[t].name, sizeof g_targets[t].name, tnames[t]);
        plat::CopyText(g_targets[t].shortName, sizeof g_targets[t].shortName, tshort[t]);
        plat::CopyText(g_targets[t].letterName, sizeof g_targets[t].letterName, tletter[t]);
        plat::CopyText(g_stations[t].shortName, sizeof g_stations[t].shortName, tshort[t]);
        plat::CopyText(g_stations[t].name, sizeof g_stations[t].name, tnames[t]);
    }
    BuildRailDirectionNames();
}

// Counts and capacities are zeroed along with the tables, so that loops up to a count do not run
// into freed entries. Types, series and settings are reset in place. It runs before a map is built
// as well as after a test, so state from an earlier test does not leak in.
inline void FreeAll() {
    FreeDiagramTable();
    g_diagramCount = g_diagramCapacity = 0;
    FreeTrainTable();
    g_trainCount = g_trainCapacity = 0;
    FreeUnitTable();
    g_unitCount = g_unitCapacity = 0;
    FreePointTable();
    g_pointCount = 0;
    FreeRailTable();
    g_railCount = 0;
    FreePRailTable();
    g_pRailCount = 0;
    FreeTargetTable();
    g_targetCount = 0;
    FreeStationTable();
    g_stationCount = 0;
    FreeStopTimes();
    FreeAllVelocityEntries();
    g_velocityCount = 0;
    for (DType& t : g_dTypes) t = DType{};
    g_dTypeLast = 0;
    for (int i = 0; i < kSeriesMax; ++i) InitSeries(&g_series[i]);
    g_mapSetting = MapSetting{};
    g_wdiaMode = 0;
    DefaultDiaSetting(&g_diaSetting);
    g_diagramLinkFaultCount = 0;
}

// Diagram d (direction dir) gets exactly these entries and an End repeating the last one.
inline void SetEvents(int d, int dir, std::initializer_list<DEvent> events) {
    if (!g_diagrams || d >= g_diagramCapacity) GrowDiagramTable(d + 4);
    Diagram& dg = g_diagrams[d];
    EnsureDEventList(&dg, static_cast<int>(events.size()) + 4);
    int k = 0;
    for (const DEvent& e : events) dg.events[k++] = e;
    // With no entries there is nothing to repeat, so the End gets rail 0 and time 0.
    dg.events[k] = k > 0 ? DEvent{dg.events[k - 1].rail, dg.events[k - 1].time, DEV_END} : DEvent{0, 0, DEV_END};
    dg.direction = dir;
    // The count only grows. Filling diagram 3 first makes it 3, so 1 and 2 count as present though
    // nothing was set in them.
    if (d > g_diagramCount) g_diagramCount = d;
}

// The End entry is included, so expected lists must contain it too, also for KindsOf and RailsOf.
// A diagram with capacity 0 gives an empty list without its events being read.
inline std::vector<DEvent> EventsOf(int d) {
    std::vector<DEvent> v;
    const Diagram& dg = g_diagrams[d];
    for (int k = 0; k < dg.eventCapacity; ++k) {
        v.push_back(dg.events[k]);
        if (dg.events[k].kind == DEV_END) break;
    }
    return v;
}

// The kinds and the rails of dia d's events, in order.
inline std::vector<int> KindsOf(int d) {
    std::vector<int> v;
    for (const DEvent& e : EventsOf(d)) v.push_back(e.kind);
    return v;
}
inline std::vector<int> RailsOf(int d) {
    std::vector<int> v;
    for (const DEvent& e : EventsOf(d)) v.push_back(e.rail);
    return v;
}

// Rail 3 with kind 1 at time 60 becomes "3:1@60 ", with a space after each entry, the last
// included.
inline std::string Describe(const std::vector<DEvent>& v) {
    std::string s;
    for (const DEvent& e : v) s += std::to_string(e.rail) + ":" + std::to_string(e.kind) + "@" + std::to_string(e.time) + " ";
    return s;
}

class PointMapTest : public ::testing::Test {
protected:
    // FreeAll must come first, as it would wipe the map and its settings. Tests start with room
    // for diagrams but a count of 0.
    void SetUp() override {
        FreeAll();
        BuildPointMap();
        AllocDiagramTable(8);
        g_diagramCount = 0;
        // FreeAll does not reset these two, so without this a fault found in one test would still
        // be counted in the next.
        g_railLoopFaultCount = 0;
        g_railLoopFaultRail = 0;
    }
    void TearDown() override { FreeAll(); }
};

}  // namespace routetest
