// Checked access to the records the simulation reads by index. An index that is 0 or outside its
// table reads as none, so a damaged reference in the data cannot make a pass read past a table.
#pragma once

#include "model/accident.h"
#include "model/diagram.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"

namespace sim {

inline bool IsRail(int r) { return g_rails && r >= 1 && r <= g_railCount && r < g_railCapacity; }
inline bool IsPRail(int p) { return g_pRails && p >= 1 && p <= g_pRailCount && p < g_pRailCapacity; }
inline bool IsTrain(int t) { return g_trains && t >= 1 && t <= g_trainCount && t < g_trainCapacity; }
inline bool IsUnit(int u) { return g_units && u >= 1 && u <= g_unitCount && u < g_unitCapacity; }
inline bool IsStation(int s) {
    return g_stations && s >= 1 && s <= g_stationCount && s < g_stationCapacity;
}
inline bool IsPoint(int p) { return g_points && p >= 1 && p <= g_pointCount && p < g_pointCapacity; }
inline bool IsLever(int l) {
    return g_routeLevers && l >= 1 && l <= g_routeLeverCount && l < g_routeLeverCapacity;
}
inline bool IsButton(int b) {
    return g_routeButtons && b >= 1 && b <= g_routeButtonCount && b < g_routeButtonCapacity;
}
inline bool IsAccidentRail(int a) {
    return g_accidentRails && a >= 1 && a <= g_accidentRailCount && a < g_accidentRailCapacity;
}
inline bool IsAccidentUnit(int a) {
    return g_accidentUnits && a >= 1 && a <= g_accidentUnitCount && a < g_accidentUnitCapacity;
}

// Rail fields that are 0 for a rail that is not there.
inline int RailLength(int r) { return IsRail(r) ? g_rails[r].length : 0; }
inline int RailNext(int r) { return IsRail(r) ? g_rails[r].nextRail : 0; }
inline int RailPrev(int r) { return IsRail(r) ? g_rails[r].prevRail : 0; }
inline int RailStation(int r) { return IsRail(r) ? g_rails[r].station : 0; }
inline int RailTarget(int r) { return IsRail(r) ? g_rails[r].target : 0; }
inline int RailAspect(int r) { return IsRail(r) ? g_rails[r].aspect : 0; }
// The point of the rail's track connection, 0 for none.
inline int RailPoint(int r) {
    if (!IsRail(r) || !IsPRail(g_rails[r].pRail)) return 0;
    return g_pRails[g_rails[r].pRail].point;
}
// The rail's track connection is open as the points lie (a rail without one counts as open).
inline bool RailOpen(int r) {
    if (!IsRail(r)) return false;
    return !IsPRail(g_rails[r].pRail) || g_pRails[g_rails[r].pRail].open != 0;
}
inline int RailSectionKind(int r) {
    if (!IsRail(r) || !IsPRail(g_rails[r].pRail)) return 0;
    return g_pRails[g_rails[r].pRail].sectionKind;
}

// The steps of one walk along rail links: a walk that would make more steps than there are
// rails goes round a loop of the data, and ends.
class RailWalkBound {
public:
    RailWalkBound() : left_(g_railCount) {}
    bool Next() { return left_-- > 0; }

private:
    int left_;
};

inline int AbsLink(int link) { return link < 0 ? -link : link; }

// The train's current diagram, or null when it runs none (or the index is damaged).
inline Diagram* TrainDiagram(const Train& t) {
    return t.diagram > 0 && IsDiagramIndex(t.diagram) ? &g_diagrams[t.diagram] : nullptr;
}

}  // namespace sim
