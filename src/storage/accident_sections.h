// The disruption sections of the dia data file (accident_between, accident_rail, accident_point,
// accident_unit, accident_station), whose rows the snapshot file holds as well.
//
// Rows have no index column: the n-th row is record n. Each row holds the record's numbers, its
// four schedule times and its five texts. A record without a text block is written with five
// empty texts, the form it reads back as, so a saved list writes the same bytes when it is read
// and saved again.
#pragma once

#include <cstdio>

#include "storage/sections.h"

struct AccidentBetween;
struct AccidentRail;
struct AccidentPoint;
struct AccidentUnit;
struct AccidentStation;

namespace storage {

// Registers the five sections (read from data version 1210 on, with the [StructSize] counts).
void RegisterAccidentSections();

// Rows 1..count into an open text stream; no section line. Texts are made safe for the row
// form as in every section.
void WriteTrackAccidentList(std::FILE* file, const AccidentBetween* list, int count);
void WriteTrackAccidentList(std::FILE* file, const AccidentRail* list, int count);
void WritePointAccidentList(std::FILE* file, const AccidentPoint* list, int count);
void WriteUnitAccidentList(std::FILE* file, const AccidentUnit* list, int count);
void WriteStationAccidentList(std::FILE* file, const AccidentStation* list, int count);

// Reads up to count rows of an open text stream positioned at the first row into records
// 1..count (the list holds count + 1 records); stops at the end of the stream. A record gets a
// schedule and a text block when it has none. Returns the rows read.
int ReadTrackAccidentList(std::FILE* file, AccidentBetween* list, int count);
int ReadTrackAccidentList(std::FILE* file, AccidentRail* list, int count);
int ReadPointAccidentList(std::FILE* file, AccidentPoint* list, int count);
int ReadUnitAccidentList(std::FILE* file, AccidentUnit* list, int count);
int ReadUnitAccidentList(std::FILE* file, AccidentStation* list, int count);

// The references of the five live lists checked against their tables (targets, rails, points,
// units, stations, and the group and between links within the lists); a value with no record
// is reported and set to 0.
void ValidateAccidentLists(ReadContext& ctx);

// Records of the five lists, for the columns that refer to them (the running state's too).
extern const RefTarget kBetweenListRef;
extern const RefTarget kRailListRef;
extern const RefTarget kPointListRef;
extern const RefTarget kUnitListRef;
extern const RefTarget kStationListRef;

// The column tables; every column of a row, in order.
extern const ColumnList kAccidentBetweenColumns;
extern const ColumnList kAccidentRailColumns;
extern const ColumnList kAccidentPointColumns;
extern const ColumnList kAccidentUnitColumns;
extern const ColumnList kAccidentStationColumns;

}  // namespace storage
