// A small line in the middle of a run: three stations on a double track, a point with a passing
// order, two route levers and buttons, three diagrams (one list with a header entry), two trains
// of one and two units with run records, and a record in every disruption list. Used by the
// snapshot and rollback tests and by the snapshot reader's fuzz harness (hence no test framework).
#pragma once

#include <cstring>
#include <initializer_list>

#include "model/accident.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"

namespace snaptest {

// Fills diagram d from index 0 and closes the list itself, so callers pass only the real events.
// The list must hold at least one event, because the end entry is built from the one before it.
// Call it before a train's event pointer is aimed into the list.
inline void SetEvents(int d, int direction, std::initializer_list<DEvent> events) {
    Diagram& dg = g_diagrams[d];
    // The 4 extra slots hold the end entry and leave some spare: two events ask for 6 slots and
    // fill 3.
    EnsureDEventList(&dg, static_cast<int>(events.size()) + 4);
    int k = 0;
    for (const DEvent& e : events) dg.events[k++] = e;
    // The DEV_END entry repeats the last rail and time. Walks of the list stop at its kind, not at
    // a count.
    dg.events[k] = DEvent{dg.events[k - 1].rail, dg.events[k - 1].time, DEV_END};
    dg.direction = direction;
}

// The first call for a unit creates its zeroed buffer; later calls append at runWrite, which stays
// one past the newest record. Nothing wraps here, so a unit can take at most kRunBufferRecords
// records.
inline void AddRunRecord(Unit& u, int diagram, int kind, int rail, int scheduled, int actual) {
    if (!u.runBuffer) {
        u.runBuffer = new RunRecord[kRunBufferRecords]();
        u.runWrite = u.runBuffer;
    }
    *u.runWrite++ = RunRecord{diagram, kind, rail, 40, scheduled, actual};
}

// The pointer is taken by reference because SetAccidentTexts receives its address. Texts other
// than the title and the status start out empty.
inline void SetTexts(AccidentTexts*& block, const char* title) {
    AccidentTexts t{};
    plat::CopyText(t.text[kAccidentTitle], title);
    plat::CopyText(t.text[kAccidentStatusText], "運転見合わせです。");
    SetAccidentTexts(&block, &t);
}

// Tables are indexed from 1. Diagrams must be complete before the trains, whose event fields point
// into the diagrams' lists. FreeRunningLine undoes all of this.
inline void BuildRunningLine() {
    g_simTime = 30000;
    g_stationCapacity = 0;

    AllocRailTable(10);
    g_railCount = 10;
    for (int r = 1; r <= 10; ++r) {
        Rail& rail = g_rails[r];
        rail.direction = r % 2 ? 1 : 2;
        rail.length = 1000;
        // Rails 1 to 6 pair up on targets 1 to 3, so rails 3 and 4 both give 2; rails 7 to 10
        // belong to no station.
        rail.target = r <= 6 ? (r + 1) / 2 : 0;
        rail.station = rail.target;
        rail.nextRail = r + 1 <= 10 ? r + 1 : 0;
        // Backward links are stored negative: rail 5 gets -4, and rail 1 gets 0, meaning no link.
        rail.prevRail = -(r - 1);
        rail.aspect = r % 4;
        // Rail 7 is also the rail of the first g_accidentRails record below.
        rail.accident = r == 7 ? 1 : 0;
        rail.pathMark = 100 + r;
        rail.aspectSource = 11 - r;
        // Train 1 stands here; its headRail is 3.
        rail.occupant = r == 3 ? 1 : 0;
        rail.standardStopTime = 20 + r;
        plat::FormatText(rail.shortName, sizeof rail.shortName, "線%d", r);
    }
    AllocPRailTable(5);
    g_pRailCount = 5;
    for (int p = 1; p <= 5; ++p) {
        // Each entry joins an odd rail with the even one after it: entry 2 takes rails 3 and 4.
        g_pRails[p].railA = 2 * p - 1;
        g_pRails[p].railB = 2 * p;
        g_pRails[p].open = p % 2;
        g_pRails[p].routeLock = p == 2 ? 2 : 0;
    }

    AllocTargetTable(3);
    g_targetCount = 3;
    const char* names[3] = {"東町", "中町", "西町"};
    for (int t = 1; t <= 3; ++t) plat::CopyText(g_targets[t].name, names[t - 1]);

    AllocStationTable(3);
    g_stationCount = 3;
    UseStationSlots(g_stationCount);
    for (int s = 1; s <= 3; ++s) {
        Station& st = g_stations[s];
        st.scale = 2;
        // The figures scale with the station number, so mixed-up stations show in the state text:
        // station 2 has 2000, 34, 100 and 60.
        st.passengerParam1 = 1000 * s;
        st.waitingTotal = 17 * s;
        st.generatedTotal = 50 * s;
        st.alightedTotal = 30 * s;
        // Station 2 is the one with the surge record in g_accidentStations.
        st.surgeMark = s == 2 ? 1 : 0;
        st.pathMark = s;
        plat::CopyText(st.shortName, names[s - 1]);
        plat::FormatText(st.name, sizeof st.name, "%s駅", names[s - 1]);
        plat::CopyText(st.melodyFile, "station.wav");
        for (int k = 1; k <= 3; ++k) {
            st.waiting[k] = s * 10 + k;
            st.bestArrival[k] = 40000 + k;
            st.travelTime[k] = 600 * k;
            st.groupWaiting[2][k] = s + k;
        }
    }

    AllocPointTable(2);
    g_pointCount = 1;
    Point& pt = g_points[1];
    pt.railCount = 2;
    pt.positions = 2;
    pt.rails[0] = 3;
    pt.rails[1] = 9;
    // The first index is the place in rails[], the second the position: rail 3 is open in position
    // 1, the position set below.
    pt.passable[0][1] = 1;
    pt.nextLinks[1][0] = -5;
    pt.prevLinks[0][1] = 7;
    pt.position = 1;
    pt.controlMode = 4;
    pt.holder = 2;
    pt.labelDisplayX = 321;
    plat::CopyText(pt.key, "ア");
    AllocPointOrderList(1, 4);
    pt.orderList[0] = PointOrder{1, 3, 30060};
    pt.orderList[1] = PointOrder{3, 9, 30600};
    // The all-zero entry closes the list after two orders, leaving one of the four slots spare.
    pt.orderList[2] = PointOrder{0, 0, 0};
    // The cursor is a pointer into orderList, here at the order for diagram 3, so the list has to
    // be allocated first.
    pt.orderCursor = pt.orderList + 1;
    pt.requestTrain[2] = 1;
    pt.requestState[2] = 2;
    pt.spare = 9;

    AllocRouteLeverTable(2);
    g_routeLeverCount = 2;
    g_routeLevers[1].controlMode = 2;
    g_routeLevers[1].stationStop = 1;
    // Lever 1 and button 2 name each other; the button's side is set below.
    g_routeLevers[1].setButton = 2;
    g_routeLevers[2].retryTime = 30010;
    AllocRouteButtonTable(2);
    g_routeButtonCount = 2;
    g_routeButtons[2].lever = 1;
    g_routeButtons[2].displayY = 77;

    // Only three of the eight slots are used, which leaves room for tests that add a diagram.
    AllocDiagramTable(8);
    g_diagramCount = 3;
    SetEvents(1, 1, {{1, 29900, DEV_DEPARTURE}, {7, 0, DEV_POINT_PASSAGE}, {3, 30060, DEV_ARRIVAL},
                     {3, 30090, DEV_DEPARTURE}, {5, 30400, DEV_ARRIVAL}});
    SetEvents(2, 2, {{6, 30100, DEV_DEPARTURE}, {4, 30300, DEV_PASS}, {2, 30500, DEV_ARRIVAL}});
    // The header takes index 0 and moves the real events up by one, so this has to come before
    // train 2's event is set.
    EnsureDEventHeader(&g_diagrams[2]);
    SetEvents(3, 1, {{3, 30500, DEV_DEPARTURE}, {5, 30800, DEV_ARRIVAL}});
    plat::CopyText(g_diagrams[1].trainNumber, "101M");
    plat::CopyText(g_diagrams[1].destText, "西町");
    plat::CopyText(g_diagrams[1].remarks, "各駅停車");
    g_diagrams[1].nextDiagram = 3;
    g_diagrams[1].unit = 1;
    g_diagrams[1].editMark = 5;
    g_diagrams[1].sourceDiagram = 2;
    g_diagrams[1].searchWords[5] = 66;
    g_diagrams[2].velocity = 1;

    g_seriesCount = 2;  // of the units below
    for (int s = 1; s <= 2; ++s) {
        InitSeries(&g_series[s]);
        g_series[s].maxSpeed = 120;
        g_series[s].capacity = 150;
        g_series[s].maxLoadRate = 250;
    }
    AllocUnitTable(4);
    g_unitCount = 3;
    plat::CopyText(g_units[1].name, "1編成");
    plat::CopyText(g_units[2].name, "2編成");
    plat::CopyText(g_units[3].name, "3編成");
    g_units[1].diagram = 1;
    g_units[1].train = 1;
    g_units[1].series = 1;
    g_units[2].diagram = 2;
    g_units[2].train = 2;
    // Units 2 and 3 are coupled: the links mirror each other, both name train 2, and that train's
    // firstUnit is 2.
    g_units[2].nextUnit = 3;
    g_units[2].series = 1;
    g_units[3].train = 2;
    g_units[3].prevUnit = 2;
    g_units[3].series = 2;
    AddRunRecord(g_units[1], 1, DEV_DEPARTURE, 1, 29900, 29905);
    // Actual less scheduled time is 30071 - 30060 = 11 seconds, the same figure as train 1's
    // delay.
    AddRunRecord(g_units[1], 1, DEV_ARRIVAL, 3, 30060, 30071);
    AddRunRecord(g_units[2], 2, DEV_DEPARTURE, 6, 30100, 30100);
    AddRunRecord(g_units[3], 2, DEV_DEPARTURE, 6, 30100, 30100);

    // With four slots, growing to five trains in a test goes past the allocated table.
    AllocTrainTable(4);
    g_trainCount = 2;
    Train& t1 = g_trains[1];
    t1.diagram = 1;
    t1.headRail = 3;
    t1.firstUnit = 1;
    // Index 3 is the departure from rail 3 at 30090, which fits a train standing on rail 3 at
    // speed 0.
    t1.event = g_diagrams[1].events + 3;
    t1.speed = 0;
    t1.state = 7;
    t1.delay = 11;
    t1.electrification[4] = 1;
    t1.serviceBrake[2] = 3300;
    // 1.25 and -0.5 are exact in binary, so the stored values carry no rounding of their own.
    t1.inertia = 1.25;
    t1.curveResistance = -0.5;
    t1.reserved3[5] = 4;
    t1.stationPassengers[3] = 80;
    t1.groupPassengers[1][2] = 6;
    plat::CopyText(t1.name, "列車1");
    plat::CopyText(t1.displayName, "1");
    Train& t2 = g_trains[2];
    t2.diagram = 2;
    t2.headRail = 6;
    t2.firstUnit = 2;
    t2.event = g_diagrams[2].events + 1;  // the first event after the header
    t2.speed = 45;
    t2.headPositionFine = 123456;
    plat::CopyText(t2.displayName, "2+3");

    // The allocation must also supply the schedule block, since the code below writes through that
    // pointer without creating one.
    AllocAccidentSectionList(g_accidentBetweens, g_accidentBetweenCapacity, 1);
    g_accidentBetweenCount = 1;
    g_accidentBetweens[1].targetA = 1;
    g_accidentBetweens[1].targetB = 2;
    g_accidentBetweens[1].speedLimit = 25;
    *g_accidentBetweens[1].schedule = AccidentSchedule{30000, 30100, 31000, 31500};
    SetTexts(g_accidentBetweens[1].texts, "速度規制　東町－中町");
    AllocAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 2);
    g_accidentRailCount = 2;
    g_accidentRails[1].rail = 7;
    // This is an index into g_accidentBetweens, naming the record filled above.
    g_accidentRails[1].betweenLink = 1;
    g_accidentRails[2].rail = 8;  // no text block
    AllocAccidentPointList(g_accidentPoints, g_accidentPointCapacity, 1);
    g_accidentPointCount = 1;
    g_accidentPoints[1].point = 1;
    SetTexts(g_accidentPoints[1].texts, "ポイント故障　ア");
    AllocAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 1);
    g_accidentUnitCount = 1;
    g_accidentUnits[1].unit = 3;
    g_accidentUnits[1].speedLimit = 45;
    AllocAccidentTargetList(g_accidentStations, g_accidentStationCapacity, 1);
    g_accidentStationCount = 1;
    g_accidentStations[1].station = 2;
    g_accidentStations[1].surgeFactor = 3;
    *g_accidentStations[1].schedule = AccidentSchedule{29000, 0, 0, 33000};
}

// Counts and capacities are cleared along with the tables, so that loops from 1 to a count find
// nothing to visit after the memory is gone.
inline void FreeRunningLine() {
    FreeAllAccidentLists();
    g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = 0;
    g_accidentUnitCount = g_accidentStationCount = 0;
    FreeTrainTable();
    FreeUnitTable();
    FreeDiagramTable();
    FreePointTable();
    FreeRouteLeverTable();
    FreeRouteButtonTable();
    FreeStationTable();
    FreeTargetTable();
    FreeRailTable();
    FreePRailTable();
    g_trainCount = g_unitCount = g_diagramCount = g_pointCount = 0;
    g_routeLeverCount = g_routeButtonCount = g_stationCount = g_targetCount = 0;
    g_railCount = g_pRailCount = 0;
    // The series entries were never allocated by the build, so they are reset in place instead of
    // freed.
    for (int s = 1; s <= 2; ++s) InitSeries(&g_series[s]);
    g_seriesCount = 0;
    g_trainCapacity = g_unitCapacity = g_diagramCapacity = g_pointCapacity = 0;
    g_routeLeverCapacity = g_routeButtonCapacity = g_stationCapacity = g_targetCapacity = 0;
    g_railCapacity = g_pRailCapacity = 0;
    g_simTime = 0;
}

}  // namespace snaptest
