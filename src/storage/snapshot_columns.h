// The rows of the snapshot text, column by column: one table per kind of row gives each field's
// conversion, the data version that first has it (older rows read the default instead) and the
// table a reference column names. The writer, the reader and the reference check all take the
// rows from here (through the layout, snapshot_layout.h), so they cannot drift apart.
//
// Rows that stand for entries of arrays (a point's rail slots and positions, a station's or a
// train's per-station values) describe a small reference to the entry, made by the layout.
#pragma once

#include "model/accident.h"
#include "model/diagram.h"
#include "model/point.h"
#include "model/station.h"
#include "model/train.h"
#include "storage/sections.h"

namespace snapshot_text {

// First data version whose snapshot rows have every column; older rows lack the ones marked.
constexpr int kFullRows = 1230;

struct SnapshotRow {
    SnapshotRow(const char* section, storage::ColumnList columns, bool widthGivesLayout = false,
                void (*older)(void* record, int index) = nullptr);

    const char* section;  // the section of the text the rows belong to, for messages
    storage::ColumnList columns;
    // Older data: a row as wide as the current layout has the current layout (lever rows).
    bool widthGivesLayout;
    // Older data: fills in after the row what older rows do not carry (record, its index).
    void (*older)(void* record, int index);
    // The versions whose rows have every column and whose values are all taken: a reader of such
    // a row takes field after field.
    int wholeFrom;
    int wholeUntil;
    bool Whole(int version) const { return version >= wholeFrom && version < wholeUntil; }
    // Every int column is "%d" followed by a comma.
    bool plainInts;
};

// The entries of array rows.
struct PointSlot {  // rail slot a of a point
    Point* point;
    int slot;
};
struct PointPosition {  // rail slot a of a point in position b
    Point* point;
    int slot;
    int position;
};
struct StationEntry {  // entry k of a station's twelve passenger arrays (slots entries each)
    Station* station;
    int k;
    int slots;
};
struct TrainEntry {  // entry k of a train's per-station passengers
    Train* train;
    int k;
};

extern const SnapshotRow kDiagramRow;
extern const SnapshotRow kEventRow;        // DEvent
extern const SnapshotRow kTrainRow;
extern const SnapshotRow kTrainEntryRow;   // TrainEntry; one line holds the entries of every station
extern const SnapshotRow kUnitRow;
extern const SnapshotRow kRunRecordRow;    // RunRecord
extern const SnapshotRow kPointOrderRow;   // PointOrder
extern const SnapshotRow kPointSlotRow;    // PointSlot
extern const SnapshotRow kPointPositionRow;  // PointPosition
extern const SnapshotRow kPointRow;        // the words after the slots
extern const SnapshotRow kRouteLeverRow;
extern const SnapshotRow kRouteButtonRow;
extern const SnapshotRow kStationRow;
extern const SnapshotRow kStationEntryRow;  // StationEntry
extern const SnapshotRow kRailRow;          // SnapshotRailWords
extern const SnapshotRow kPRailRow;         // SnapshotPRailWords

// The rows of the disruption lists: those of the dia file's disruption sections.
const SnapshotRow& AccidentRow(const AccidentBetween*);
const SnapshotRow& AccidentRow(const AccidentRail*);
const SnapshotRow& AccidentRow(const AccidentPoint*);
const SnapshotRow& AccidentRow(const AccidentUnit*);
const SnapshotRow& AccidentRow(const AccidentStation*);

}  // namespace snapshot_text
