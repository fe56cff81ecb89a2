/*
 * Owns the tables of stations, station label boxes, rows and jumps, and keeps references between
 * them valid. Allocating, growing, freeing and deleting go through the shared table template, with
 * a small operations struct per record type. Stations differ from the rest: each slot in use owns
 * arrays as long as the table's capacity, so these are made separately, after the capacity is
 * known. Deleting a row renumbers the references to it in the rails, drawing records, levers and
 * buttons, and through a hook in the point labels.
 */
#include "model/station.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "model/rail.h"
#include "model/record_table.h"
#include "model/route_lever.h"
#include "services/shell_settings.h"
#include "model/train.h"

Station* g_stations = nullptr;
int g_stationCount = 0;
int g_stationCapacity = 0;

StationDraw* g_stationDraws = nullptr;
int g_stationDrawCount = 0;
int g_stationDrawCapacity = 0;

Row* g_rows = nullptr;
int g_rowCount = 0;
int g_rowCapacity = 0;

Jump* g_jumps = nullptr;
int g_jumpCount = 0;
int g_jumpCapacity = 0;

void (*g_renumberPointLabelRowsHook)(int deleted, int lastRow) = nullptr;

namespace {

int* NewInts(int n, int value) {
    int* a = new int[static_cast<std::size_t>(n)];
    for (int i = 0; i < n; ++i) a[i] = value;
    return a;
}

PassengerRouteEntry* NewRoutes(int n) {
    // The empty parentheses zero each entry, so a new route has cost 0, not the 2147483647 that
    // means unreached.
    return new PassengerRouteEntry[static_cast<std::size_t>(n)]();
}

struct StationOps {
    // The arrays come with the slot's use (UseStationSlot), not with the record: a table sized far
    // beyond its stations would otherwise hold capacity x capacity entries.
    static void Init(Station& s) { InitStation(&s); }
    // No Copy: there is no growth (the arrays are sized by the capacity, so a larger table is
    // a new allocation).
    static void Release(Station& s) { FreeStationArrays(&s); }
};
using StationTable = model::TableOps<Station, StationOps>;

struct StationDrawOps {
    static void Init(StationDraw& d) { InitStationDraw(&d); }
    // Plain assignment is enough here, since the record owns no memory.
    static void Copy(StationDraw& d, const StationDraw& s) { d = s; }
    static void Release(StationDraw&) {}
};
using StationDrawTable = model::TableOps<StationDraw, StationDrawOps>;

struct RowOps {
    static void Init(Row& r) { InitRow(&r); }
    static void Copy(Row& d, const Row& s) { CopyRow(&d, &s); }
    static void Release(Row&) {}
};
using RowTable = model::TableOps<Row, RowOps>;

struct JumpOps {
    static void Init(Jump& j) { InitJump(&j); }
    static void Copy(Jump& d, const Jump& s) { CopyJump(&d, &s); }
    static void Release(Jump&) {}
};
using JumpTable = model::TableOps<Jump, JumpOps>;

}  // namespace

// Drops array pointers without freeing them, so a record that holds arrays must go through
// FreeStationArrays first.
void InitStation(Station* s) {
    std::memset(s, 0, sizeof *s);
}

// Copies field by field because a struct assignment would make both records own the same arrays,
// and they would be deleted twice. The marks, importTimeDisplay and the entry stamps of dst also
// stay as they are.
void CopyStation(Station* dst, const Station* src) {
    if (dst == src) return;
    dst->passengerBase = src->passengerBase;
    dst->passengerWork = src->passengerWork;
    dst->crossSectionOrder = src->crossSectionOrder;
    dst->scale = src->scale;
    dst->melodyTime = src->melodyTime;
    dst->doorCloseMin = src->doorCloseMin;
    dst->doorCloseMid = src->doorCloseMid;
    dst->doorCloseMax = src->doorCloseMax;
    dst->passengerParam1 = src->passengerParam1;
    dst->passengerParam2 = src->passengerParam2;
    std::memcpy(dst->letterName, src->letterName, sizeof dst->letterName);
    std::memcpy(dst->shortName, src->shortName, sizeof dst->shortName);
    std::memcpy(dst->name, src->name, sizeof dst->name);
    std::memcpy(dst->melodyFile, src->melodyFile, sizeof dst->melodyFile);
    dst->waitingTotal = src->waitingTotal;
    dst->generatedTotal = src->generatedTotal;
    dst->alightedTotal = src->alightedTotal;
}

namespace {
std::uint64_t g_stationStamps = 0;
}  // namespace

// One counter serves all stations and kinds, so two notes never give the same stamp. It is raised
// before use: the first stamp is 1, and 0 stays free for "not known".
void NoteStationEntries(Station& s, StationEntries kind) { s.entryStamp[kind] = ++g_stationStamps; }

void NoteAllStationEntries(StationEntries kind) {
    for (int i = 0; g_stations && i < g_stationCapacity; ++i) NoteStationEntries(g_stations[i], kind);
}

// The record must have been initialised, because its old pointers are freed first. All kinds get
// new stamps, so a copy of the earlier arrays no longer counts as equal.
void AllocStationArrays(Station* s, int n) {
    FreeStationArrays(s);
    for (int k = 0; k < kStationEntryKinds; ++k) NoteStationEntries(*s, static_cast<StationEntries>(k));
    if (n < 1) n = 1;
    s->waiting = NewInts(n, 0);
    s->share = NewInts(n, 0);
    s->nextDiagram = NewInts(n, 0);
    // Arrival times start at INT_MAX, meaning unreachable, so any real time compares as earlier.
    s->bestArrival = NewInts(n, INT_MAX);
    s->firstLegDiagram = NewInts(n, 0);
    s->plannedArrival = NewInts(n, INT_MAX);
    s->firstLegBoarding = NewInts(n, 0);
    s->travelTime = NewInts(n, 0);
    for (int g = 0; g < kPassengerGroups; ++g) {
        s->groupWaiting[g] = NewInts(n, 0);
        s->plannedRoutes[g] = NewRoutes(n);
        s->liveRoutes[g] = NewRoutes(n);
    }
}

// Can be called again or on a record without arrays: deleting null does nothing, and the pointers
// are set to null afterwards.
void FreeStationArrays(Station* s) {
    for (int** a : {&s->waiting, &s->share, &s->nextDiagram, &s->bestArrival, &s->firstLegDiagram,
                    &s->plannedArrival, &s->firstLegBoarding, &s->travelTime}) {
        delete[] *a;
        *a = nullptr;
    }
    for (int g = 0; g < kPassengerGroups; ++g) {
        delete[] s->groupWaiting[g];
        delete[] s->plannedRoutes[g];
        delete[] s->liveRoutes[g];
        s->groupWaiting[g] = nullptr;
        s->plannedRoutes[g] = nullptr;
        s->liveRoutes[g] = nullptr;
    }
}

// One pointer can stand for all the arrays because they are allocated and freed together.
bool HasStationArrays(const Station& s) { return s.waiting != nullptr; }

void UseStationSlot(int s) {
    if (!g_stations || s < 0 || s >= g_stationCapacity || HasStationArrays(g_stations[s])) return;
    // The length is the table's capacity, not the station count, so stations added later within
    // the capacity need no longer arrays.
    AllocStationArrays(&g_stations[s], g_stationCapacity);
}

void UseStationSlots(int count) {
    // The bound is inclusive because record 0 is a slot too: a count of 3 covers slots 0..3.
    for (int s = 0; s <= count; ++s) UseStationSlot(s);
}

std::uint64_t StationArrayBytes() {
    // Eight int arrays plus one per group, and two route arrays per group. With 4-byte ints an
    // entry takes 12 * 4 + 8 * 20 = 208 bytes, so 11 slots in use at capacity 100 give 11 * 100 *
    // 208 = 228800.
    constexpr std::uint64_t kPerEntry = (8 + kPassengerGroups) * sizeof(int) + 2 * kPassengerGroups * sizeof(PassengerRouteEntry);
    std::uint64_t slots = 0;
    for (int s = 0; g_stations && s < g_stationCapacity; ++s) slots += HasStationArrays(g_stations[s]);
    return slots * static_cast<std::uint64_t>(g_stationCapacity > 1 ? g_stationCapacity : 1) * kPerEntry;
}

void AllocStationTable(int n) {
    StationTable::Alloc(g_stations, g_stationCapacity, n);
    // Allocation leaves the count as it is: the stations it names keep theirs, now as long as
    // the new table.
    UseStationSlots(std::max(0, std::min(g_stationCount, g_stationCapacity - 1)));
    // The trains' per-station arrays are sized by the station capacity too.
    FitTrainStationArrays();
}

// Only the pointer and the capacity are passed, so g_stationCount keeps its value.
void FreeStationTable() { StationTable::Free(g_stations, g_stationCapacity); }

void InitStationDraw(StationDraw* d) { *d = StationDraw{}; }

void AllocStationDrawTable(int n) { StationDrawTable::Alloc(g_stationDraws, g_stationDrawCapacity, n); }

void FreeStationDrawTable() { StationDrawTable::Free(g_stationDraws, g_stationDrawCapacity); }

void InitRow(Row* r) { *r = Row{}; }

void CopyRow(Row* dst, const Row* src) { *dst = *src; }

void AllocRowTable(int n) { RowTable::Alloc(g_rows, g_rowCapacity, n); }

void FreeRowTable() { RowTable::Free(g_rows, g_rowCapacity); }

void GrowRowTable(int n) { RowTable::Grow(g_rows, g_rowCapacity, n); }

void DeleteRowAt(int i) {
    if (!g_rows || i < 1) return;
    // Taken before the deletion, since the renumbering below and the hook need the old last row
    // number.
    const int last = g_rowCount;
    RowTable::DeleteAt(g_rows, g_rowCount, i);
    // Deleting the last row leaves no higher row to renumber, so the hook is not called either.
    if (i >= last) return;
    // Every reference above i moves down one; references to i itself are the caller's.
    auto fix = [&](int& row) {
        // With row 3 of 5 deleted, 4 becomes 3 and 5 becomes 4, while 0 (no row), 1, 2 and 3 stay.
        // Numbers above the old last row are left alone.
        if (row > i && row <= last) --row;
    };
    for (int r = 1; IsRailIndex(r); ++r) fix(g_rails[r].row);
    for (int d = 1; IsStationDrawIndex(d); ++d) fix(g_stationDraws[d].row);
    for (int j = 1; IsJumpIndex(j); ++j) {
        fix(g_jumps[j].row1);
        fix(g_jumps[j].row2);
    }
    // The panel draws, hit-tests and saves levers and buttons by their rows as well.
    for (int l = 1; IsRouteLeverIndex(l); ++l) {
        fix(g_routeLevers[l].row);
        fix(g_routeLevers[l].labelRow);
    }
    for (int b = 1; IsRouteButtonIndex(b); ++b) fix(g_routeButtons[b].row);
    if (g_renumberPointLabelRowsHook) g_renumberPointLabelRowsHook(i, last);
}

void InitJump(Jump* j) { *j = Jump{}; }

void CopyJump(Jump* dst, const Jump* src) {
    if (dst != src) *dst = *src;
}

void AllocJumpTable(int n) { JumpTable::Alloc(g_jumps, g_jumpCapacity, n); }

void FreeJumpTable() { JumpTable::Free(g_jumps, g_jumpCapacity); }

void GrowJumpTable(int n) { JumpTable::Grow(g_jumps, g_jumpCapacity, n); }

// An element on an invalid row is drawn at its own coordinates, so callers can add the offset
// without checking the row first.
int RowOffsetX(int row) {
    if (g_panelMode == 1 || !IsRowIndex(row)) return 0;
    return g_rows[row].originX + g_rows[row].shiftX;
}

int RowOffsetY(int row) {
    if (g_panelMode == 1 || !IsRowIndex(row)) return 0;
    return g_rows[row].originY + g_rows[row].shiftY;
}
