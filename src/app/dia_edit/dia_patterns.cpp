/*
 * Fills in a dia pattern from a copied dia: base time and names come from the copy, the series in
 * the long name from the unit of the edited dia.
 */
#include "app/dia_edit/dia_patterns.h"

#include <string>

#include "app/dia_edit/dia_edit_common.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/text/cp932.h"

namespace diaedit {

void FillNewPattern(DPattern* p, int copy, int edited) {
    const Diagram& c = g_diagrams[copy];
    const Diagram& e = g_diagrams[edited];
    // A dia without events gets an empty station name and base time 0.
    const DEvent* first = c.events ? FirstDEvent(c.events) : nullptr;
    const int t = c.dType;
    // An unknown type leaves its part of both names empty rather than reading outside the table.
    const std::string type = t >= 0 && t < kDTypeSlots ? g_dTypes[t].shortName : "";
    std::string station;
    if (first && IsRailIndex(first->rail) && IsTargetIndex(g_rails[first->rail].target))
        station = g_targets[g_rails[first->rail].target].name;
    p->templateDiagram = copy;
    p->nextPattern = 0;
    p->interval = 0;
    p->baseTime = c.events ? c.events[0].time : 0;
    CopyField(p->shortName, static_cast<int>(sizeof p->shortName), plat::Format("%s %s", type.c_str(), c.destText).c_str());
    std::string name = plat::Format("%s %s→%s", type.c_str(), station.c_str(), c.destText);
    // The unit and its series are both checked before the lookup.
    if (e.unit != 0 && IsUnitIndex(e.unit) && IsSeriesIndex(g_units[e.unit].series))
        name += plat::Format(" %s", g_series[g_units[e.unit].series].name);
    // 255 bytes at most, whatever the field's own size.
    CopyField(p->name, 256, name.c_str());
}

}  // namespace diaedit
