// The data versions of the dia data file (the header's "version"), each named after what it
// brought. The column tables of the sections and the conversions of older files test these names,
// never bare numbers; a file is always written with the newest. A series keeps the version of
// the data it was made with in its own record, on the same scale.
#pragma once

#include "model/settings.h"  // kCurrentDataVersion

namespace storage {

constexpr int kVersionPassengers = 34;        // passenger section (the demand list)
constexpr int kVersionTableKeys = 35;         // the header names each table file; trains name their unit's series
constexpr int kVersionStopTimes = 41;         // stop_time section; track section kinds; point modes, normal positions
constexpr int kVersionStationDraw = 1000;     // station_draw section (the boxes leave the station rows); series key
constexpr int kVersionTargets = 1010;         // target and row sections, today's station rows; diagrams' crew and type
constexpr int kVersionPatterns = 1020;        // dia patterns: d_pattern, diagrams' pattern columns, edit protection
constexpr int kVersionStationParams = 1030;   // stations' two passenger parameters
constexpr int kVersionSeriesIcons = 1040;     // series' icon picture (image16)
constexpr int kVersionSignalSets = 1060;      // signal_set section; yard targets; signal rows' set, name and picture
constexpr int kVersionUnits = 1070;           // unit and velocity sections; trains' first unit; velocity types
constexpr int kVersionCoupling = 1110;        // coupling and jumps; series' power, gauge and turn times; aspect behind
constexpr int kVersionDiagramReserve = 1120;  // diagrams' reserved12 column
constexpr int kVersionRouteLevers = 1130;     // route levers and buttons; diagrams' destination; today's rail drawing
constexpr int kVersionEventSeconds = 1140;    // event times in seconds; car numbers, nicknames, remarks; target scale
constexpr int kVersionShortNames = 1150;      // short names; detail section; series tables, characteristics; gradients
constexpr int kVersionTypeNames = 1200;       // two more type names; stop times by type and velocity type
constexpr int kVersionDisruptions = 1210;     // the five disruption sections
constexpr int kVersionPlatforms = 1230;       // platform section; targets' platform count and track names; lever stops

static_assert(kVersionPlatforms == kCurrentDataVersion, "the newest version is the one files are written with");

}  // namespace storage
