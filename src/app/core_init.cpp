#include "app/core_init.h"

#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "services/window_title.h"
#include "sim/simulation_control.h"

void InitCore() {
    g_recomputeDiagramUnitsHook = &RecomputeDiagramUnits;
    g_moveRailEventsHook = &MoveRailEvents;
    g_renumberPointLabelRowsHook = &RenumberPointLabelRows;
    // The caption shows what is typed (app/key_handler.h).
    g_captionSources.commandBuffer = [] { return static_cast<const char*>(g_commandBuffer); };
}
