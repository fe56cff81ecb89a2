// Walks along a train's unit chain (Unit.nextUnit). A chain of damaged data may run in a ring or
// out of the table; every walk ends after g_unitCount units or at the first index that is not a
// unit.
#pragma once

#include "model/train.h"

namespace unitchain {

// Visits u and the units after it. The next unit is read before visit(u) runs, so the visit may
// rewire u's links.
template <class Visit>
void ForEach(int u, Visit visit) {
    for (int steps = 0; IsUnitIndex(u) && steps < g_unitCount; ++steps) {
        const int next = g_units[u].nextUnit;
        visit(u);
        u = next;
    }
}

// The last unit of the chain from u; 0 when u is not a unit.
inline int Last(int u) {
    int last = 0;
    ForEach(u, [&](int x) { last = x; });
    return last;
}

// Every unit of the chain from u belongs to train t.
inline void SetTrain(int u, int t) {
    ForEach(u, [t](int x) {
        NoteUnitWrite(&g_units[x]);
        g_units[x].train = t;
    });
}

}  // namespace unitchain
