// Reading dia data older than the current version, where a column default is not enough: tables
// an old file does not have are built from what it has (targets from stations and rails, units
// from trains, velocity types from series, platforms from rails, the one signal set of old maps
// with its fixed aspect images), old row layouts of the station section are read, and a few
// values are derived per row (yard targets, short names, the drawing of old rails).
//
// Everything attaches to the registered sections through the framework's conversion points
// (SetOlderReader, AddRowFixup, AddSectionFixup), so the sections themselves stay as they are.
// Columns that only come or go with a version are entries of the sections' own column tables.
#pragma once

namespace storage {

// Attaches every conversion to its section slot. Calling it again replaces what an earlier call
// attached (a slot that was unregistered and registered anew gets its conversions back).
// Also gives the end-of-read step of old timetables its running-time measurement when nothing
// else has: the dia-edit controller of the program's view manager.
void RegisterOldVersionConversions();

// The fixed aspect image of a signal run of a map older than the signal-set table, chosen by the
// run's lowest speed: 1 stop .. 5 clear.
int OldSignalImage(int lowestSpeed);

}  // namespace storage
