// The pen of one drawn item (a track colour, a train type's lines in the diagram, ...). A plain
// record: the train types of the dia data carry one each, the windows keep their own.
#pragma once

#include <cstdint>

#include "platform/text/cp932.h"

struct LineStyle {
    std::int32_t id = 0;           // names the item's settings section
    std::int32_t ForLine = 0;      // the owner's flag: 1 a line item, 0 a colour area
    std::int32_t nPenStyle = 0;    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    std::int32_t nPointWidth = 0;  // 1/1000 point
    std::uint32_t colour = 0;      // red in the low byte
    char ItemName[256] = "";
};

// Everything but the destination's id.
inline void CopyLineStyle(LineStyle* dst, const LineStyle* src) {
    if (dst == src) return;
    dst->ForLine = src->ForLine;
    dst->nPenStyle = src->nPenStyle;
    dst->nPointWidth = src->nPointWidth;
    dst->colour = src->colour;
    plat::CopyText(dst->ItemName, src->ItemName);
}
