// The sections of signal sets, series, trains and units of the dia data file: signal_set, signal,
// series, the acceleration and curve-limit tables of every series, train and unit.
//
// Older data versions: the column tables carry every column a version adds or drops, and the
// readers apply the rules that concern one row alone (column defaults, the sounds of series
// before their own group existed, the aspect behind taken from the row before). Conversions that
// build tables from other data (units from trains, the fixed aspect images, table counts without
// tables) are left to the older-version readers; the old columns they need stay in the tables
// (ColumnInt reads them).
#pragma once

#include <functional>

#include "storage/sections.h"

struct Snapshot;
struct Train;
struct Unit;

namespace storage {

extern const RefTarget kTrainRef;   // 0..g_trainCount
extern const RefTarget kUnitRef;    // 0..g_unitCount
extern const RefTarget kSeriesRef;  // 0..g_seriesCount

// Registers signal_set, signal, series, the two series-table slots, train and unit.
void RegisterTrainSections();

// Counts the units of every series and drops series no unit uses whose keep count is 0 (null:
// left out).
extern std::function<void()> g_countSeriesUseHook;

// The steps that end the unit section: the links of trains and units checked, the units' series
// checked (with the question) and the consists recomputed. Older data whose units are made from
// the trains end with them as well, and count the series use there: their velocity types are
// made from the series that remain.
void FinishUnitSection(ReadContext& ctx);

// Runs a step of a read that deletes series (the unused ones, identical ones merged into the
// first) and lets the running state read from the stack section (null: none) follow the live
// data: each unit goes to the series that now has the figures and names of its own, and each
// dia to the velocity type the live dias of its type went to.
void FollowSeriesOfRead(Snapshot* loaded, const std::function<void()>& step);

// The series use of a read counted once every section that names series by their places is in:
// the velocity types and the running state of the stack section follow the series that move
// down into the place of a dropped one. Data older than the unit section counted it with the
// units.
void CountSeriesUseOfRead(ReadContext& ctx);

// train.csv and unit.csv with their section lines, rows 0..count of the records given. A null
// table with count 0 writes an empty row 0.
bool WriteTrainSection(WriteContext& ctx, const Train* trains, int count);
bool WriteUnitSection(WriteContext& ctx, const Unit* units, int count);

// Names of the per-series table sections.
std::string AccelerationTableName(int series);  // "table_acceleration_<i>.csv"
std::string CurveLimitTableName(int series);    // "table_curve_limit_<i>.csv"

// The column tables. The signal-set, series, train and unit tables start after the record index;
// the signal table holds every column of its rows.
extern const ColumnList kSignalSetColumns;
extern const ColumnList kSignalColumns;
extern const ColumnList kSeriesColumns;
extern const ColumnList kTrainColumns;
extern const ColumnList kUnitColumns;
// Column of kTrainColumns that holds, in rows of versions 35..1069, the series of the unit with
// the train's index.
constexpr int kTrainOldSeriesColumn = 3;

}  // namespace storage
