// Checked reads the simulation adds to the tables' own index checks and to the rail and train
// reads of sim/rail_access.h. An index that is 0 or outside its table reads as none, so a damaged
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

// Rail fields that are 0 for a rail that is not there.
inline int RailStation(int r) { return IsRailIndex(r) ? g_rails[r].station : 0; }
inline int RailTarget(int r) { return IsRailIndex(r) ? g_rails[r].target : 0; }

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
