// Restore: a snapshot copied back into the live tables of the data it was taken from. The tables
// first take the sizes the snapshot gives them, so that what a file brought can be checked
// against them before any record goes live; the derived state (current events, series tables and
// use counts, the longest point key, consist data) comes last, from checked records.
#include <algorithm>
#include <cstring>

#include "model/rail.h"
#include "model/series.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "storage/rollback.h"
#include "storage/snapshot_arrays.h"
#include "storage/snapshot_references.h"

void (*g_recalcTrainPerformanceHook)() = nullptr;

using namespace snapshot_parts;

namespace {

bool FitsTable(int count, const void* base, int capacity) {
    if (count < 0) return false;
    return base ? count < capacity : count == 0;
}

// The live event a kept index names (see Snapshot), null when it names none.
DEvent* EventAt(int diagram, int index) {
    diagram = TrainEventDiagram(diagram);
    if (!IsDiagramIndex(diagram)) return nullptr;
    Diagram& d = g_diagrams[diagram];
    if (!d.events) return nullptr;
    if (d.events[0].kind != DEV_HEADER) --index;
    if (index < 0 || index >= DEventListLength(&d)) return nullptr;
    return d.events + index;
}

// A train's series tables are those of its last unit's series.
void SetTrainSeriesTables() {
    for (int t = 0; g_trains && t <= g_trainCount && t < g_trainCapacity; ++t) {
        Train& tr = g_trains[t];
        tr.accelTable = nullptr;
        tr.curveLimitTable = nullptr;
        int u = tr.firstUnit;
        int last = 0;
        for (int steps = 0; IsUnitIndex(u) && steps <= g_unitCount; ++steps) {
            last = u;
            u = g_units[u].nextUnit;
        }
        if (last == 0) continue;
        const int series = g_units[last].series;
        if (series < 1 || series >= kSeriesMax) continue;
        tr.accelTable = g_series[series].accelerationTable;
        tr.curveLimitTable = g_series[series].curveLimitTable;
    }
}

// A station's names, scale, melody and door-close times belong to the map, as its track group's
// copies of them do (the station dialog sets both; neither is running state): a snapshot taken
// before the dialog's change brings back the station's passengers, not its old names.
void RestoreStationState(Station& live, const Station& kept, int count, int slots) {
    Station map = live;
    CopyStationState(live, kept, count, slots);
    std::memcpy(live.letterName, map.letterName, sizeof live.letterName);
    std::memcpy(live.shortName, map.shortName, sizeof live.shortName);
    std::memcpy(live.name, map.name, sizeof live.name);
    std::memcpy(live.melodyFile, map.melodyFile, sizeof live.melodyFile);
    live.scale = map.scale;
    live.melodyTime = map.melodyTime;
    live.doorCloseMin = map.doorCloseMin;
    live.doorCloseMid = map.doorCloseMid;
    live.doorCloseMax = map.doorCloseMax;
}

// The counts of the restored state; the diagram and train tables grow to them, the disruption
// lists are made for them.
void TakeSnapshotSizes(Snapshot* s) {
    GrowDiagramTable(s->diagramCount);
    g_diagramCount = s->diagramCount;
    GrowTrainTable(s->trainCount);
    g_trainCount = s->trainCount;
    g_unitCount = s->unitCount;
    g_pointCount = s->pointCount;
    g_routeLeverCount = s->routeLeverCount;
    g_routeButtonCount = s->routeButtonCount;
    g_stationCount = s->stationCount;
    UseStationSlots(g_stationCount);  // the arrays take the kept values below
    // The map is not part of a snapshot: a platform track added to a WinDIA map since the capture
    // keeps its rails and connection (its target names them), which come back as they stand.
    g_railCount = std::max(g_railCount, s->railCount);
    g_pRailCount = std::max(g_pRailCount, s->pRailCount);
    ForEachAccidentList(*s, [](auto& l) {
        AllocAccidentList(l.live, l.liveCount, l.liveCapacity, LiveCount(l.snapshot, l.snapshotCount, l.snapshotCapacity));
        return true;
    });
}

void CopyRecords(const Snapshot* s) {
    for (int j = 0; j <= s->diagramCount; ++j) {
        const Diagram& src = s->diagrams[j];
        Diagram& dst = g_diagrams[j];
        CopyDiagram(&dst, &src);
        if (src.direction != 0 && src.events)
            CopyDEventList(&dst, src.events, src.eventCapacity);
        else
            ReleaseEvents(dst);  // every train event is set again below
    }
    // Diagrams made after the capture must not come back through a later slot.
    for (int j = s->diagramCount + 1; j < g_diagramCapacity; ++j) {
        ReleaseEvents(g_diagrams[j]);
        InitDiagram(&g_diagrams[j]);
    }

    for (int j = 0; j <= s->trainCount; ++j) {
        CopyTrain(&g_trains[j], &s->trains[j]);
        g_trains[j].event = nullptr;
    }
    for (int j = s->trainCount + 1; j < g_trainCapacity; ++j) InitTrain(&g_trains[j]);

    for (int j = 0; g_units && j <= s->unitCount; ++j) {
        const Unit& src = s->units[j];
        Unit& dst = g_units[j];
        CopyUnit(&dst, &src);
        if (!s->withRunRecords) continue;
        const int n = RunRecordCount(src);
        if (!dst.runBuffer) dst.runBuffer = new RunRecord[kRunBufferRecords]();
        if (n > 0) std::memcpy(dst.runBuffer, src.runBuffer, sizeof(RunRecord) * static_cast<std::size_t>(n));
        dst.runWrite = dst.runBuffer + n % kRunBufferRecords;
    }

    for (int j = 0; g_points && j <= s->pointCount; ++j) {
        CopyPointOrderList(&g_points[j], &s->points[j]);
        CopyPoint(&g_points[j], &s->points[j]);
    }
    for (int j = 0; g_routeLevers && j <= s->routeLeverCount; ++j) CopyRouteLever(&g_routeLevers[j], &s->routeLevers[j]);
    for (int j = 0; g_routeButtons && j <= s->routeButtonCount; ++j) CopyRouteButton(&g_routeButtons[j], &s->routeButtons[j]);

    for (int j = 0; g_stations && j <= s->stationCount; ++j)
        RestoreStationState(g_stations[j], s->stations[j], s->stationCount, std::min(s->stationSlots, g_stationCapacity));

    for (int j = 0; g_rails && j <= s->railCount; ++j) {
        const SnapshotRailWords& w = s->rails[j];
        Rail& r = g_rails[j];
        r.nextRail = w.nextRail;
        r.prevRail = w.prevRail;
        r.aspect = w.aspect;
        r.accident = w.accident;
        r.pathMark = w.pathMark;
        r.aspectSource = w.aspectSource;
        r.occupant = w.occupant;
        r.standardStopTime = w.standardStopTime;
    }
    for (int j = 0; g_pRails && j <= s->pRailCount; ++j) {
        g_pRails[j].open = s->pRails[j].open;
        g_pRails[j].routeLock = s->pRails[j].routeLock;
    }

    ForEachAccidentList(*const_cast<Snapshot*>(s), [](auto& l) {
        for (int j = 0; l.snapshot && j <= l.liveCount; ++j) CopyAccident(&l.live[j], &l.snapshot[j]);
        return true;
    });
}

}  // namespace

int SnapshotFitsLiveData(const Snapshot* s) {
    if (!s || s->dataStamp != CurrentSnapshotDataStamp()) return 0;
    if (!FitsTable(s->unitCount, g_units, g_unitCapacity)) return 0;
    if (!FitsTable(s->pointCount, g_points, g_pointCapacity)) return 0;
    if (!FitsTable(s->routeLeverCount, g_routeLevers, g_routeLeverCapacity)) return 0;
    if (!FitsTable(s->routeButtonCount, g_routeButtons, g_routeButtonCapacity)) return 0;
    if (!FitsTable(s->stationCount, g_stations, g_stationCapacity)) return 0;
    if (!FitsTable(s->railCount, g_rails, g_railCapacity)) return 0;
    if (!FitsTable(s->pRailCount, g_pRails, g_pRailCapacity)) return 0;
    if (s->trainCount < 0 || s->diagramCount < 0) return 0;
    return 1;
}

int RestoreSnapshot(Snapshot* s, void* owner) {
    if (!SnapshotFitsLiveData(s)) return 0;
    TimerHold hold;
    // Every table the simulation reads is written anew.
    BreakQuietStretch();
    g_simTime = s->time;
    if (g_rollbackStack) {
        g_rollbackStack->signalStopSeconds = s->signalStopSeconds;
        g_rollbackStack->terminalDelaySeconds = s->terminalDelaySeconds;
    }

    TakeSnapshotSizes(s);
    if (s->origin) CheckSnapshotReferences(s, owner);
    CopyRecords(s);

    for (int j = 0; j <= s->trainCount; ++j) g_trains[j].event = EventAt(g_trains[j].diagram, s->trains[j].eventIndex);
    SetTrainSeriesTables();
    // The formations in use are the restored units' (the use counts are not part of a snapshot);
    // a recount only, since other snapshots still name the series by their places.
    CountUnitsPerSeries();
    UpdateMaxPointNameLength();  // the points come back with their keys
    if (g_recalcTrainPerformanceHook) g_recalcTrainPerformanceHook();
    return 1;
}

void RenumberSnapshotSeries(Snapshot* s, int deleted, int last) {
    for (int u = 1; s && s->units && u <= s->unitCount; ++u) {
        int& series = s->units[u].series;
        if (series > deleted && series <= last) --series;
    }
}

void RenumberSnapshotPatterns(Snapshot* s, int deleted, int last) {
    auto follow = [deleted, last](int& pattern) {
        if (pattern == deleted) pattern = 0;
        else if (pattern > deleted && pattern <= last) --pattern;
    };
    for (int d = 1; s && s->diagrams && d <= s->diagramCount; ++d) {
        follow(s->diagrams[d].appliedPattern);
        follow(s->diagrams[d].patternTemplate);
    }
}

void RenumberSnapshotVelocities(Snapshot* s, int deleted, int last) {
    for (int d = 1; s && s->diagrams && d <= s->diagramCount; ++d) {
        int& velocity = s->diagrams[d].velocity;
        if (velocity > deleted && velocity <= last) --velocity;
    }
}
