// The pen of one drawn item (a track colour, a train type's lines in the diagram, ...). A plain
// record: the train types of the dia data carry one each, the windows keep their own.
#pragma once

#include <cstdint>

#include "platform/text/cp932.h"

struct LineStyle {
    int id;  // names the item's settings section
    int ForLine;
    int nPenStyle;    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    int nPointWidth;  // 1/1000 point
    std::uint32_t colour;  // red in the low byte
    char ItemName[256];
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
