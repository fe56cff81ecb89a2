// The track map's sections of the dia data file: rail, p_rail, point1, point2, target, station,
// station_draw, platform, row, jump, detail, route_lever and route_button, with the rail-name
// step of the reader and the link from points to their track pieces.
#pragma once

#include "storage/sections.h"

namespace storage {

// What map columns refer to; other sections use them for their own references.
extern const RefTarget kRailRef;      // 0..g_railCount
extern const RefTarget kRailLinkRef;  // rail links: minus an index is a link not open
extern const RefTarget kPRailRef;
extern const RefTarget kPointRef;
extern const RefTarget kTargetRef;
extern const RefTarget kStationRef;
extern const RefTarget kRowRef;
extern const RefTarget kRouteLeverRef;
extern const RefTarget kRouteButtonRef;
extern const RefTarget kSignalSetRef;  // the slots of the signal-set table

constexpr int kSignalSetSlots = 32;  // sets 1..31; set 0 is never filled

// Registers the thirteen map sections and the rail-name step.
void RegisterMapSections();

// Every rail of every point gives its PRail the point's index (an end-of-read step).
void LinkPointsToPRails();

// The column tables (the snapshot file and older data share them).
extern const ColumnList kRailColumns;
extern const ColumnList kPRailColumns;
extern const ColumnList kPoint1Columns;
extern const ColumnList kTargetColumns;
extern const ColumnList kStationColumns;
extern const ColumnList kStationDrawColumns;
extern const ColumnList kPlatformColumns;  // after the target and position columns
extern const ColumnList kRowColumns;
extern const ColumnList kJumpColumns;
extern const ColumnList kDetailColumns;  // after the running number
extern const ColumnList kRouteLeverColumns;
extern const ColumnList kRouteButtonColumns;

}  // namespace storage
