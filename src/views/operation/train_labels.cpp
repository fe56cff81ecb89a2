/*
 * Builds the short texts and coloured pieces that the train windows draw about one train. The
 * drawing functions return the edges they reached, which lets a caller place the next piece beside
 * the last.
 */
#include "views/operation/train_labels.h"

#include <algorithm>
#include <cstdlib>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/train.h"
#include "platform/ui/gdi.h"
#include "services/texts.h"

namespace views {

std::string DelayText(int delay) {
    // The magnitude is split alone, so an early train reads "-01:30", never "-1:-30".
    const long long a = std::llabs(static_cast<long long>(delay));
    // A delay of 90 gives "01:30" plus the late mark. Zero gets the mark too, as only negative
    // values count as early.
    return plat::Format("%s%02lld:%02lld%s", delay < 0 ? "-" : "", a / 60, a % 60, delay < 0 ? "" : TextDelay());
}

bool IsOnTimetable(int train) { return IsTrainIndex(train) && g_trains[train].diagram > 0; }

std::string StopDistanceText(int metres, int fine) {
    if (metres >= 10) return plat::Format("%dm", metres);
    // A fine distance of 512 gives 50 cm; the product is widened first so that it cannot overflow
    // int.
    return plat::Format("%dcm", static_cast<int>(static_cast<long long>(fine) * 100 / 1024));
}

Extent DrawColouredText(plat::DC& dc, int x, int y, const std::string& text, Colour colour) {
    const plat::Size s = DrawTextInColour(x, y, text, colour, dc);
    return Extent{x + s.cx, y + (text.empty() ? dc.GetTextExtent("　").cy : s.cy)};
}

const DType* DiagramType(int diagram) {
    if (!IsDiagramIndex(diagram)) return nullptr;
    const int type = g_diagrams[diagram].dType;
    // Null for a type outside the table, which DrawDiagramIdentity shows as an empty name.
    return type >= 0 && type < kDTypeSlots ? &g_dTypes[type] : nullptr;
}

Extent DrawDiagramIdentity(plat::DC& dc, int x, int y, int diagram, bool parked) {
    // An invalid diagram draws nothing and returns the start point, so it adds no width.
    if (!IsDiagramIndex(diagram)) return Extent{x, y};
    const Diagram& d = g_diagrams[diagram];
    const DType* type = DiagramType(diagram);
    Extent a = DrawColouredText(dc, x, y, d.trainNumber, kBlack);
    Extent b = DrawColouredText(dc, a.right + 4, y, type ? type->shortName : "",
                                parked ? kGrey : (type ? type->lineStyle.colour : kBlack));
    Extent c = DrawColouredText(dc, b.right + 4, y, d.destText, parked ? kGrey : kBlack);
    return Extent{c.right, std::max({a.bottom, b.bottom, c.bottom})};
}

}  // namespace views
