// The rails a train's body covers where the train stands now.
//
// The occupancy marks of the rails are those of the last signal pass, which runs before the
// trains move on in their step: until the next pass they miss the rails a head has run onto
// since. What must not happen under a train (a point thrown, a route given up) asks where the
// trains stand now as well.
#pragma once

#include <cstdint>

#include "sim/rail_access.h"
#include "sim/signal_aspects.h"
#include "sim/sim_records.h"

namespace sim {

// Calls visit(rail) for the train's head rail and the rails behind it over the body's length,
// as the occupancy pass covers them; visit returns false to stop. A chain that ends before the
// body is covered ends the walk (the pass reports that train).
template <class Visit>
void VisitRailsUnderTrain(int train, Visit visit) {
    if (!IsTrainIndex(train)) return;
    const Train& t = g_trains[train];
    int r = t.headRail;
    if (!IsRailIndex(r) || !visit(r)) return;
    std::int64_t rem = static_cast<std::int64_t>(TrainBodyLength(train)) - t.headPosition;
    RailWalkBound bound;
    while (rem > 0 && bound.Next()) {
        r = simrail::PrevOf(r);
        if (r < 1 || !IsRailIndex(r) || !visit(r)) return;
        rem -= g_rails[r].length;
    }
}

}  // namespace sim
