/*
 * Fills three hook pointers of the model by plain assignment, so a second call stores the same
 * addresses.
 */
#include "app/core_init.h"

#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"

void InitCore() {
    g_recomputeDiagramUnitsHook = &RecomputeDiagramUnits;
    g_moveRailEventsHook = &MoveRailEvents;
    g_renumberPointLabelRowsHook = &RenumberPointLabelRows;
}
