/*
 * Holds the fixed table of display targets and initialises, copies and resets its records; a
 * copied name is cut to fit so that it ends inside its array.
 */
#include "model/dmode.h"

#include <cstring>

DMode g_dModes[kDModeMax + 1];
int g_dModeCount = 0;

void InitDMode(DMode& m) {
    m.crossSectionTarget = 0;
    m.editProtected = 0;
    std::memset(m.name, 0, sizeof m.name);
}

void CopyDMode(DMode& dst, const DMode& src) {
    if (&dst == &src) return;
    dst.crossSectionTarget = src.crossSectionTarget;
    dst.editProtected = src.editProtected;
    std::memcpy(dst.name, src.name, sizeof dst.name);
    dst.name[kDModeNameSize - 1] = '\0';
}

void ResetDModes() {
    for (DMode& m : g_dModes) InitDMode(m);
    g_dModeCount = 0;
}
