// Passenger stations with their per-station arrays, and the track-panel drawing records:
// StationDraw label boxes, Rows that shift groups of elements, Jump connector marks.
#pragma once

#include <cstdint>

#include "model/record_table.h"

constexpr int kPassengerGroups = 4;

// One entry of a passenger route table (one per destination station).
struct PassengerRouteEntry {
    int cost;          // 2147483647 = unreached
    int boardingTime;  // 0 = riding already
    int arrivalTime;
    int diagram;       // diagram of the last leg
    int prevStation;
};

// Every array below has g_stationCapacity entries, indexed by destination station. A slot holds
// them from when it comes into use (UseStationSlot); the slots above those in use hold none.
// The kinds of a station's per-destination arrays, by their writers: the counts (waiting, by
// group, the shares and travel times), the planned routes and the live routes.
enum StationEntries { kStationCounts, kStationPlanned, kStationLive, kStationEntryKinds };

struct Station {
    int passengerBase;
    int passengerWork;
    int crossSectionOrder;
    int scale;  // 1 無人駅, 2 有人駅, 3 主要駅
    int melodyTime;
    int doorCloseMin;
    int doorCloseMid;
    int doorCloseMax;
    int passengerParam1;  // hourly passenger figure
    int passengerParam2;  // per-train passenger figure
    char letterName[21];
    char shortName[21];
    char name[256];
    char melodyFile[256];
    int waitingTotal;
    int* waiting;           // waiting per destination
    int* share;             // share per destination, per mille
    int* nextDiagram;       // live: diagram to board first
    int* bestArrival;       // live: best arrival time, 2147483647 = unreachable
    int* firstLegDiagram;   // planned: first-leg diagram
    int* plannedArrival;    // planned: best arrival time, 2147483647 = unreachable
    int* firstLegBoarding;  // planned: boarding time of the first leg
    int* travelTime;        // average travel time, 0 = none
    int* groupWaiting[kPassengerGroups];
    PassengerRouteEntry* plannedRoutes[kPassengerGroups];
    PassengerRouteEntry* liveRoutes[kPassengerGroups];
    int generatedTotal;
    int alightedTotal;
    int surgeMark;  // AccidentStation of a passenger surge in force, 0 = none
    int pathMark;
    int importTimeDisplay;
    // Stamps of the per-destination arrays, by StationEntries kind, taken anew by every writer of
    // them that runs in a quiet stretch (NoteStationEntries): a copy of the arrays made in the
    // stretch holds the same entries while the two stamps are equal. 0: not known.
    std::uint64_t entryStamp[kStationEntryKinds];
};

void NoteStationEntries(Station& s, StationEntries kind);
void NoteAllStationEntries(StationEntries kind);  // every station of the table

struct StationDraw {
    int station;
    int row;
    int drawX1;
    int drawX2;
    int drawY1;
    int drawY2;
    int screenX1;
    int screenX2;
    int screenY1;
    int screenY2;
};

struct Row {
    int originX;
    int originY;
    int shiftX;
    int shiftY;
};

struct Jump {
    int generated;  // 1 = made from the rails, 0 = drawn by hand
    int row1;
    int row2;
    int x1;
    int y1;
    int x2;
    int y2;
    char name[21];
    char label[21];
    char reversedLabel[21];
    int screenX1;
    int screenY1;
    int screenX2;
    int screenY2;
};

extern Station* g_stations;
extern int g_stationCount;
extern int g_stationCapacity;

extern StationDraw* g_stationDraws;
extern int g_stationDrawCount;
extern int g_stationDrawCapacity;

extern Row* g_rows;
extern int g_rowCount;
extern int g_rowCapacity;

extern Jump* g_jumps;
extern int g_jumpCount;
extern int g_jumpCapacity;

inline bool IsStationIndex(int s) { return model::IsLiveIndex(g_stations, g_stationCount, s); }
inline bool IsStationDrawIndex(int d) { return model::IsLiveIndex(g_stationDraws, g_stationDrawCount, d); }
inline bool IsRowIndex(int r) { return model::IsLiveIndex(g_rows, g_rowCount, r); }
inline bool IsJumpIndex(int j) { return model::IsLiveIndex(g_jumps, g_jumpCount, j); }

void AllocStationTable(int n);
void FreeStationTable();
void CopyStation(Station* dst, const Station* src);  // the record's words and texts, not its arrays
void InitStation(Station* s);                        // clears; array pointers become null
// The twenty per-station arrays of one record, n entries each, with their initial values.
void AllocStationArrays(Station* s, int n);
void FreeStationArrays(Station* s);
bool HasStationArrays(const Station& s);
// Whoever brings a slot into use (the loaders, the import, a restore raising the count) gives it
// its arrays, g_stationCapacity entries with their initial values; a slot that has them keeps
// them and their values. Record 0 is a slot like the others. Nothing happens outside the table.
void UseStationSlot(int s);
void UseStationSlots(int count);  // slots 0..count
// Bytes of the passenger arrays the station slots hold (without the allocator's overhead).
std::uint64_t StationArrayBytes();

void AllocStationDrawTable(int n);
void FreeStationDrawTable();
void InitStationDraw(StationDraw* d);

void AllocRowTable(int n);
void FreeRowTable();
void GrowRowTable(int n);
void InitRow(Row* r);
void CopyRow(Row* dst, const Row* src);
void DeleteRowAt(int i);
// The point label rows live in the point table; its owner renumbers them after a Row is
// deleted: every label row r with deleted < r <= lastRow becomes r - 1. Null = nothing to do.
extern void (*g_renumberPointLabelRowsHook)(int deleted, int lastRow);

void AllocJumpTable(int n);
void FreeJumpTable();
void GrowJumpTable(int n);
void CopyJump(Jump* dst, const Jump* src);
void InitJump(Jump* j);

// Display offset of an element on the given row: origin + shift, 0 for no row and while the
// track panel is in row-pause editing (g_panelMode 1).
int RowOffsetX(int row);
int RowOffsetY(int row);
