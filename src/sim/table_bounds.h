// What a reader built from the rail, connection and point tables in a quiet stretch holds while
// the stretch goes on and none of those tables was made anew or resized.
#pragma once

#include "model/point.h"
#include "model/rail.h"

namespace sim {

struct KeptTableBounds {
    unsigned stretch = 0;
    const Rail* rails = nullptr;
    int railCount = -1;
    const PRail* pRails = nullptr;
    int pRailCount = -1;
    const Point* points = nullptr;
    int pointCount = -1;

    bool Holds(unsigned s) const {
        return s != 0 && stretch == s && rails == g_rails && railCount == g_railCount && pRails == g_pRails &&
               pRailCount == g_pRailCount && points == g_points && pointCount == g_pointCount;
    }
    void Take(unsigned s) {
        stretch = s;
        rails = g_rails;
        railCount = g_railCount;
        pRails = g_pRails;
        pRailCount = g_pRailCount;
        points = g_points;
        pointCount = g_pointCount;
    }
};

}  // namespace sim
