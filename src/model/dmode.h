// Display targets: named sets of stations that the diagram, timetable and passenger graph
// windows show. Which targets a display target shows, and where, is kept in the Target records.
#pragma once

#include "model/record_table.h"

// Most display targets; they are numbered 1..g_dModeCount, record 0 holds none.
constexpr int kDModeMax = 10;
constexpr int kDModeNameSize = 256;

struct DMode {
    int crossSectionTarget;      // offered by the passenger graph window
    int editProtected;           // cannot be deleted
    char name[kDModeNameSize];   // NUL-terminated CP932
};

extern DMode g_dModes[kDModeMax + 1];
extern int g_dModeCount;

void InitDMode(DMode& m);
void CopyDMode(DMode& dst, const DMode& src);

// Empties the table: every record initialised, count 0.
void ResetDModes();

// Whether a display-target index (from a file or a window) names a record that may hold one.
inline bool IsDModeIndex(int i) { return i >= 1 && i <= kDModeMax; }
// Whether it names one of the display targets there are (1..g_dModeCount).
inline bool IsLiveDModeIndex(int i) { return model::IsLiveArrayIndex(g_dModes, g_dModeCount, i); }
