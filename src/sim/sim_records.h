// Checked access to the records the simulation reads by index, beside the rail and train reads
// of sim/rail_access.h. An index that is 0 or outside its table reads as none, so a damaged
// reference in the data cannot make a pass read past a table.
#pragma once

#include "model/accident.h"
#include "model/diagram.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "sim/rail_access.h"

namespace sim {

inline bool IsPRail(int p) { return g_pRails && p >= 1 && p <= g_pRailCount && p < g_pRailCapacity; }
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
inline int RailStation(int r) { return simrail::IsRail(r) ? g_rails[r].station : 0; }
inline int RailTarget(int r) { return simrail::IsRail(r) ? g_rails[r].target : 0; }

// The steps of one walk along rail links: a walk that would make more steps than there are
// rails goes round a loop of the data, and ends.
class RailWalkBound {
public:
    RailWalkBound() : left_(simrail::WalkLimit()) {}
    bool Next() { return left_-- > 0; }

private:
    int left_;
};

// The train's current diagram, or null when it runs none (or the index is damaged).
inline Diagram* TrainDiagram(const Train& t) {
    return t.diagram > 0 && IsDiagramIndex(t.diagram) ? &g_diagrams[t.diagram] : nullptr;
}

}  // namespace sim
