// Capture: the live running state copied into a snapshot, its arrays grown to the tables.
#include <cstdint>
#include <cstring>

#include "model/rail.h"
#include "services/run_state.h"
#include "storage/rollback.h"
#include "storage/snapshot_arrays.h"

using namespace snapshot_parts;

namespace {

// The train's current event as the snapshot keeps it: counted with a header entry at the start
// of its diagram's list; 0 without a diagram, -1 on a diagram but without a current event.
int EventIndexOf(const Train& t) {
    if (!IsDiagramIndex(t.diagram)) return 0;
    const Diagram& d = g_diagrams[t.diagram];
    if (!d.events) return 0;
    if (!t.event) return -1;
    const auto start = reinterpret_cast<std::uintptr_t>(d.events);
    const auto at = reinterpret_cast<std::uintptr_t>(t.event);
    if (at < start) return -1;
    const std::uintptr_t k = (at - start) / sizeof(DEvent);
    if (k >= static_cast<std::uintptr_t>(DEventListLength(&d))) return -1;
    // Only the lists of diagrams in use are kept.
    const bool counted = d.direction == 0 || d.events[0].kind == DEV_HEADER;
    return static_cast<int>(k) + (counted ? 0 : 1);
}

}  // namespace

void CaptureSnapshot(Snapshot* s) {
    if (!s) return;
    TimerHold hold;
    delete s->origin;  // the live state, from no file
    s->origin = nullptr;
    s->dataStamp = CurrentSnapshotDataStamp();
    s->time = g_simTime;
    s->signalStopSeconds = g_rollbackStack ? g_rollbackStack->signalStopSeconds : 0;
    s->terminalDelaySeconds = g_rollbackStack ? g_rollbackStack->terminalDelaySeconds : 0;

    const int dn = LiveCount(g_diagrams, g_diagramCount, g_diagramCapacity);
    if (s->diagramCapacity < dn + 1) AllocSnapshotDiagrams(s, dn);
    s->diagramCount = dn;
    for (int j = 0; g_diagrams && j <= dn; ++j) {
        const Diagram& src = g_diagrams[j];
        Diagram& dst = s->diagrams[j];
        CopyDiagram(&dst, &src);
        if (src.direction != 0 && src.events)
            SetEvents(dst, src.events, DEventListLength(&src));
        else
            ReleaseEvents(dst);
    }

    const int tn = LiveCount(g_trains, g_trainCount, g_trainCapacity);
    if (s->trainCapacity < tn + 1 || (s->trains && s->trains[0].stationSlots != TrainStationSlots()))
        AllocSnapshotTrains(s, tn);
    s->trainCount = tn;
    for (int j = 0; g_trains && j <= tn; ++j) {
        const Train& src = g_trains[j];
        Train& dst = s->trains[j];
        CopyTrain(&dst, &src);
        dst.eventIndex = EventIndexOf(src);
        dst.event = nullptr;
        // Borrowed tables are taken again from the series on restore; a snapshot never keeps them.
        dst.accelTable = nullptr;
        dst.curveLimitTable = nullptr;
    }

    const int un = LiveCount(g_units, g_unitCount, g_unitCapacity);
    if (s->unitCapacity < un + 1) AllocUnits(s, un);
    s->unitCount = un;
    for (int j = 0; g_units && j <= un; ++j) {
        const Unit& src = g_units[j];
        Unit& dst = s->units[j];
        CopyUnit(&dst, &src);
        if (s->withRunRecords) {
            const int n = RunRecordCount(src);
            RunRecord* buf = EnsureRunBuffer(s, j, n);
            if (n > 0) std::memcpy(buf, src.runBuffer, sizeof(RunRecord) * static_cast<std::size_t>(n));
        } else {
            dst.runWrite = dst.runBuffer;
        }
    }

    const int pn = LiveCount(g_points, g_pointCount, g_pointCapacity);
    if (s->pointCapacity < pn + 1) AllocPoints(s, pn);
    s->pointCount = pn;
    for (int j = 0; g_points && j <= pn; ++j) {
        CopyPointOrderList(&s->points[j], &g_points[j]);
        CopyPoint(&s->points[j], &g_points[j]);
    }

    const int ln = LiveCount(g_routeLevers, g_routeLeverCount, g_routeLeverCapacity);
    if (s->routeLeverCapacity < ln + 1) AllocPlain(s->routeLevers, s->routeLeverCount, s->routeLeverCapacity, ln);
    s->routeLeverCount = ln;
    for (int j = 0; g_routeLevers && j <= ln; ++j) CopyRouteLever(&s->routeLevers[j], &g_routeLevers[j]);

    const int bn = LiveCount(g_routeButtons, g_routeButtonCount, g_routeButtonCapacity);
    if (s->routeButtonCapacity < bn + 1) AllocPlain(s->routeButtons, s->routeButtonCount, s->routeButtonCapacity, bn);
    s->routeButtonCount = bn;
    for (int j = 0; g_routeButtons && j <= bn; ++j) CopyRouteButton(&s->routeButtons[j], &g_routeButtons[j]);

    const int sn = LiveCount(g_stations, g_stationCount, g_stationCapacity);
    if (s->stationCapacity < sn + 1 || s->stationSlots != StationSlots()) AllocStations(s, sn, StationSlots());
    s->stationCount = sn;
    for (int j = 0; g_stations && j <= sn; ++j) CopyStationState(s->stations[j], g_stations[j], sn, s->stationSlots);

    const int rn = LiveCount(g_rails, g_railCount, g_railCapacity);
    if (s->railCapacity < rn + 1) AllocPlain(s->rails, s->railCount, s->railCapacity, rn);
    s->railCount = rn;
    for (int j = 0; g_rails && j <= rn; ++j) {
        const Rail& r = g_rails[j];
        s->rails[j] = SnapshotRailWords{r.nextRail, r.prevRail, r.aspect,   r.accident,
                                        r.pathMark, r.aspectSource, r.occupant, r.standardStopTime};
    }

    const int qn = LiveCount(g_pRails, g_pRailCount, g_pRailCapacity);
    if (s->pRailCapacity < qn + 1) AllocPlain(s->pRails, s->pRailCount, s->pRailCapacity, qn);
    s->pRailCount = qn;
    for (int j = 0; g_pRails && j <= qn; ++j) s->pRails[j] = SnapshotPRailWords{g_pRails[j].open, g_pRails[j].routeLock};

    ForEachAccidentList(*s, [](auto& l) {
        CopyAccidentList(l.snapshot, l.snapshotCount, l.snapshotCapacity, l.live, l.liveCount, l.liveCapacity);
        return true;
    });
}
