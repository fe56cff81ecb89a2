// The timetable's sections of the dia data file: diagram, d_event, d_pattern, d_type, d_mode,
// velocity, require_time, stop_time and passenger.
//
// Older data versions: the column tables carry every column a version adds or drops, and the
// readers apply the rules that concern one row alone (column defaults, the old crew column with
// its train type one lower, event and running times given as hours, minutes and seconds, the
// short name copied from the letter name). Conversions that build tables from other data are
// left to the older-version readers.
#pragma once

#include "storage/sections.h"

struct Diagram;

namespace storage {

// What timetable columns refer to.
extern const RefTarget kDiagramRef;        // 0..g_diagramCount
extern const RefTarget kDiagramSignedRef;  // minus a diagram too (a train taken off its diagram)
extern const RefTarget kDestTargetRef;     // a diagram's destination target, minus one not found
extern const RefTarget kDTypeSlotRef;      // the slots of the fixed DType, DPattern, Velocity arrays
extern const RefTarget kDPatternSlotRef;
extern const RefTarget kVelocitySlotRef;

// Registers the nine timetable sections.
void RegisterTimetableSections();

// diagram.csv and d_event.csv, each after its section line: the records of `diagrams` 0..count
// that are in use and no working copy, with their events. The snapshot file shares it.
bool WriteDiagramSection(WriteContext& ctx, const Diagram* diagrams, int count);
// d_pattern.csv with its section line, rows 1..count.
bool WriteDiaPatternSection(WriteContext& ctx, int count);

// Whether the save writes diagram record d (in use and not a working copy of the dia editing).
bool IsWrittenDiagram(const Diagram& d);

// The column tables (older data and the snapshot file share them). The diagram, pattern, type,
// display-target and velocity tables start after the record index; the event, running-time,
// stop-time and passenger tables hold every column of their rows.
extern const ColumnList kDiagramColumns;
extern const ColumnList kDEventColumns;
extern const ColumnList kDPatternColumns;
extern const ColumnList kDTypeColumns;
extern const ColumnList kDModeColumns;
extern const ColumnList kVelocityColumns;
extern const ColumnList kRequireTimeColumns;
extern const ColumnList kStopTimeColumns;
extern const ColumnList kPassengerColumns;

}  // namespace storage
