/*
 * Fills the global record tables with a synthetic double-track line and its timetable, all
 * computed from one plan. BuildLine empties the tables, then builds the map, the train types and
 * the diagrams in that order, because each diagram takes its destination text from the targets and
 * refers to types and a velocity by number. PlatformRail and LineRail hold the rail numbering that
 * the map and the diagram events share, so a change to it must also fit the table sizes in
 * BuildMap.
 */
#include "linegen.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/text/cp932.h"

namespace linegen {

namespace {

constexpr int kPlatformLength = 200;
constexpr int kStopPosition = 180;
constexpr int kLineLength = 1500;

// A station of 0 marks a rail between stations: target and yardTarget become 0 with it and no stop
// position is set. The two directions get mirrored drawX values, 0 to 100 and 100 to 0.
void SetRail(int i, int direction, int station, int length, const char* shortName, const char* name) {
    Rail& r = g_rails[i];
    InitRail(&r);
    r.direction = direction;
    r.drawX1 = direction == 1 ? 0 : 100;
    r.drawX2 = direction == 1 ? 100 : 0;
    r.station = station;
    r.target = station;
    r.yardTarget = station;
    r.length = length;
    r.stopPosition = station ? kStopPosition : 0;
    r.signalSet = 1;
    plat::CopyText(r.shortName, shortName);
    plat::CopyText(r.name, name);
}

void Link(int from, int to) {
    g_rails[from].nextRail = to;
    g_rails[to].prevRail = from;
}

// Ties the two directions of one stretch of track together from both sides. Both rails must
// already be set up by SetRail, which initialises the whole record.
void Pair(int p, int a, int b) {
    InitPRail(&g_pRails[p]);
    g_pRails[p].railA = a;
    g_pRails[p].railB = b;
    g_rails[a].twinRail = b;
    g_rails[b].twinRail = a;
    g_rails[a].pRail = p;
    g_rails[b].pRail = p;
}

// The last station has no line after it, so the counts stop short of the allocated sizes. With n =
// 3 there are 10 rails and 5 pairs: odd pairs 1, 3, 5 are platforms, even pairs 2 and 4 are the
// line.
void BuildMap(int n) {
    AllocRailTable(4 * n);
    g_railCount = 4 * n - 2;
    AllocPRailTable(2 * n);
    g_pRailCount = 2 * n - 1;
    for (int k = 1; k <= n; ++k) {
        std::string shortName = plat::Format("第%d", k);
        SetRail(PlatformRail(k, 1), 1, k, kPlatformLength, shortName.c_str(), plat::Format("第%d駅下り", k).c_str());
        SetRail(PlatformRail(k, 2), 2, k, kPlatformLength, shortName.c_str(), plat::Format("第%d駅上り", k).c_str());
        Pair(2 * k - 1, PlatformRail(k, 1), PlatformRail(k, 2));
        if (k == n) continue;
        std::string between = plat::Format("第%d第%d間", k, k + 1);
        SetRail(LineRail(k, 1), 1, 0, kLineLength, "", between.c_str());
        SetRail(LineRail(k, 2), 2, 0, kLineLength, "", between.c_str());
        Pair(2 * k, LineRail(k, 1), LineRail(k, 2));
        Link(PlatformRail(k, 1), LineRail(k, 1));
        Link(LineRail(k, 1), PlatformRail(k + 1, 1));
        Link(PlatformRail(k + 1, 2), LineRail(k, 2));
        Link(LineRail(k, 2), PlatformRail(k, 2));
    }

    AllocTargetTable(n);
    g_targetCount = n;
    AllocStationTable(n);
    g_stationCount = n;
    for (int k = 1; k <= n; ++k) {
        Target& t = g_targets[k];
        t.key = 10 * k;
        plat::CopyText(t.letterName, plat::Format("%d", k).c_str());
        plat::CopyText(t.shortName, plat::Format("第%d", k).c_str());
        plat::CopyText(t.name, plat::Format("第%d駅", k).c_str());
        Station& s = g_stations[k];
        s.scale = 2;
        plat::CopyText(s.letterName, t.letterName);
        plat::CopyText(s.shortName, t.shortName);
        plat::CopyText(s.name, t.name);
    }
    BuildRailDirectionNames();
}

void BuildTypes() {
    for (DType& t : g_dTypes) t = DType{};
    g_dTypes[1].passengerService = 1;
    plat::CopyText(g_dTypes[1].letterName, "普");
    plat::CopyText(g_dTypes[1].shortName, "普通");
    plat::CopyText(g_dTypes[1].name, "普通");
    g_dTypes[2].passengerService = 1;
    plat::CopyText(g_dTypes[2].letterName, "快");
    plat::CopyText(g_dTypes[2].shortName, "快速");
    plat::CopyText(g_dTypes[2].name, "快速");
    g_dTypeLast = 2;
    FreeAllVelocityEntries();
    InitVelocity(&g_velocities[1]);
    plat::CopyText(g_velocities[1].name, "標準");
    plat::CopyText(g_velocities[1].shortName, "標");
    g_velocityCount = 1;
    ResetStopTimes();
}

// Walks the stations in running order, adding to one clock t. With runTime 150 and dwell 30, a
// local starting at 18000 reaches its second station at 18150, leaves at 18180 and reaches the
// third at 18330.
void BuildDiagram(int i, int direction, int start, bool rapid, const LinePlan& plan) {
    const int n = plan.stations;
    Diagram& d = g_diagrams[i];
    InitDiagram(&d);
    // A train stopping everywhere needs 2n - 1 entries: one departure, two per intermediate
    // station, the final arrival and the end mark. For n = 20 that is 39 of the 43 requested.
    EnsureDEventList(&d, std::max(2 * n + 3, CurrentDEventListCapacity()));
    d.direction = direction;
    d.dType = rapid ? 2 : 1;
    d.velocity = 1;
    d.crew = 1;
    d.patternChanged = 1;
    d.reserved12 = 1;
    d.coupledApplyAll = 1;
    const int last = direction == 1 ? n : 1;
    d.destTarget = last;
    plat::CopyText(d.destText, g_targets[last].shortName);
    plat::CopyText(d.trainNumber, plat::Format("%d%s", i, rapid ? "K" : "").c_str());

    int k = 0, t = start;
    for (int step = 0; step < n; ++step) {
        const int station = direction == 1 ? step + 1 : n - step;
        const int rail = PlatformRail(station, direction);
        if (step == 0) {
            d.events[k++] = DEvent{rail, t, DEV_DEPARTURE};
            continue;
        }
        t += rapid ? plan.rapidRunTime : plan.runTime;
        // Tested before the rapid case, so a rapid still arrives at its last station when that
        // number is even.
        if (step == n - 1) {
            d.events[k++] = DEvent{rail, t, DEV_ARRIVAL};
        } else if (rapid && station % 2 == 0) {
            d.events[k++] = DEvent{rail, t, DEV_PASS};
        } else {
            d.events[k++] = DEvent{rail, t, DEV_ARRIVAL};
            t += plan.dwell;
            d.events[k++] = DEvent{rail, t, DEV_DEPARTURE};
        }
    }
    // The end mark repeats the rail and time of the final arrival, so it adds no running time.
    d.events[k] = DEvent{d.events[k - 1].rail, d.events[k - 1].time, DEV_END};
    UpdateDiagramTimeSpan(&d);
}

}  // namespace

// Station 3 has platform rails 9 and 10, followed by line rails 11 and 12.
int PlatformRail(int station, int direction) { return 4 * station - (direction == 1 ? 3 : 2); }
int LineRail(int station, int direction) { return 4 * station - (direction == 1 ? 1 : 0); }

void BuildLine(const LinePlan& plan) {
    FreeLine();
    DefaultMapSetting(&g_mapSetting);
    DefaultDiaSetting(&g_diaSetting);
    g_wdiaMode = 0;
    // Fewer than two stations would leave no line to run on; the raised number goes into the copy
    // s, which the diagrams use.
    const int n = std::max(plan.stations, 2);
    LinePlan s = plan;
    s.stations = n;
    BuildMap(n);
    BuildTypes();

    const int dias = std::max(plan.dias, 0);
    AllocDiagramTable(dias);
    g_diagramCount = dias;
    const int perDirection[3] = {0, (dias + 1) / 2, dias / 2};
    for (int i = 1; i <= dias; ++i) {
        const int direction = i % 2 ? 1 : 2;
        const int ordinal = (i - 1) / 2;
        const int count = perDirection[direction];
        const int64_t span = static_cast<int64_t>(plan.lastDeparture) - plan.firstDeparture;
        // Spreads departures so that the first and last fall exactly on the plan's limits: three
        // trains between 18000 and 86400 leave at 18000, 52200 and 86400. A lone train leaves at
        // firstDeparture, which avoids dividing by zero, and the 64-bit product cannot overflow
        // with many dias.
        const int start = plan.firstDeparture + (count > 1 ? static_cast<int>(span * ordinal / (count - 1)) : 0);
        // With rapidEvery 4, ordinals 3, 7 and so on are rapid, so diagrams 7 and 8 are the first,
        // one per direction. Testing for zero first keeps the remainder from dividing by it.
        const bool rapid = plan.rapidEvery > 0 && ordinal % plan.rapidEvery == plan.rapidEvery - 1;
        BuildDiagram(i, direction, start, rapid, s);
    }
}

// Each count drops to 0 along with its table, so loops bounded by the counts do not touch freed
// records.
void FreeLine() {
    FreeDiagramTable();
    g_diagramCount = 0;
    FreeRailTable();
    g_railCount = 0;
    FreePRailTable();
    g_pRailCount = 0;
    FreeTargetTable();
    g_targetCount = 0;
    FreeStationTable();
    g_stationCount = 0;
    FreeAllVelocityEntries();
    g_velocityCount = 0;
    FreeStopTimes();
}

}  // namespace linegen
