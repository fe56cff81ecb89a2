#include "sim/diagram_end.h"

#include "sim/sim_records.h"

// Not built yet: the train stays for good.
void HandleDiagramEnd(int train, ViewManager*) {
    if (!IsTrainIndex(train)) return;
    g_trains[train].delay = 0;
    g_trains[train].stopRail = 0;
}

void CoupleWaitingTrains() {}

int CouplingPartnerReachable(int) { return 0; }

void ResetTrainEventPointer(int train, int diagram) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    t.event = diagram > 0 && IsDiagramIndex(diagram) ? FirstDEvent(g_diagrams[diagram].events) : nullptr;
}
