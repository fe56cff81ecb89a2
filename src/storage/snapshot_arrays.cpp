// A snapshot's arrays: made for the sizes of the live tables, grown by the capture and by the
// reader where the file gives the count, released as a whole.
#include "storage/snapshot_arrays.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/rail.h"
#include "services/run_state.h"

namespace snapshot_parts {

// At least 1, so the station arrays sized from it have an entry 0 even while the live station
// capacity is 0.
int StationSlots() { return g_stationCapacity > 0 ? g_stationCapacity : 1; }

// Numbers a station's passenger arrays so that copying, comparing and allocating can loop over
// them. It returns a reference to the pointer itself, which lets AllocStations store a new array
// through it. From 8 on, k selects a groupWaiting entry: k = 10 gives groupWaiting[2]. k is not
// checked, so callers stay below kStationArrays.
int*& StationArray(Station& s, int k) {
    switch (k) {
        case 0: return s.waiting;
        case 1: return s.share;
        case 2: return s.nextDiagram;
        case 3: return s.bestArrival;
        case 4: return s.firstLegDiagram;
        case 5: return s.plannedArrival;
        case 6: return s.firstLegBoarding;
        case 7: return s.travelTime;
        default: return s.groupWaiting[k - 8];
    }
}
const int* StationArray(const Station& s, int k) { return StationArray(const_cast<Station&>(s), k); }

// Tied to the numbering in StationArray: a changed order there needs the same change here, or
// CopyStationState would hold back the wrong arrays. Arrays 0, 1, 7 and those from 8 on fall under
// kStationCounts.
StationEntries StationArrayKind(int k) {
    switch (k) {
        case 2:
        case 3: return kStationLive;
        case 4:
        case 5:
        case 6: return kStationPlanned;
        default: return kStationCounts;
    }
}

namespace {
// Entry 0 is not counted, so an array of slots entries has room for slots - 1: count 10 with slots
// 8 gives 7, and slots 1 gives 0.
int EntriesCopied(int count, int slots) { return count < slots - 1 ? count : slots - 1; }  // entries 1..n
}  // namespace

// held, indexed by StationEntries, marks the kinds whose arrays dst keeps as they are; null copies
// every kind. The scalar fields are copied either way.
void CopyStationState(Station& dst, const Station& src, int count, int slots, const bool* held) {
    CopyStation(&dst, &src);
    dst.surgeMark = src.surgeMark;
    dst.pathMark = src.pathMark;
    dst.importTimeDisplay = src.importTimeDisplay;
    const int n = EntriesCopied(count, slots);
    for (int a = 0; a < kStationArrays; ++a) {
        if (held && held[StationArrayKind(a)]) continue;
        const int* from = StationArray(src, a);
        int* to = StationArray(dst, a);
        // An array absent on either side is passed over; nothing is allocated here, so dst needs
        // its arrays beforehand.
        if (!from || !to) continue;
        if (n > 0) std::memmove(to + 1, from + 1, sizeof(int) * static_cast<std::size_t>(n));
    }
    // The stamps of held kinds are taken over too, so a caller may hold a kind only when dst's
    // entries already equal those of src.
    for (int k = 0; k < kStationEntryKinds; ++k) dst.entryStamp[k] = src.entryStamp[k];
}

// Compares the arrays of one kind over the same entries 1..n that CopyStationState copies. Two
// absent arrays count as equal, while one absent array makes the stations differ even when n is 0.
bool SameStationEntries(const Station& a, const Station& b, int count, int slots, StationEntries kind) {
    const int n = EntriesCopied(count, slots);
    for (int k = 0; k < kStationArrays; ++k) {
        if (StationArrayKind(k) != kind) continue;
        const int* x = StationArray(a, k);
        const int* y = StationArray(b, k);
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (n > 0 && std::memcmp(x + 1, y + 1, sizeof(int) * static_cast<std::size_t>(n)) != 0) return false;
    }
    return true;
}

// Derives the count from the distance between runWrite and the start of the buffer. The addresses
// are compared as integers because runWrite may not point into this buffer; a position before the
// start or more than kRunBufferRecords records past it gives 0, not a clipped count.
int RunRecordCount(const Unit& u) {
    if (!u.runBuffer || !u.runWrite) return 0;
    const auto start = reinterpret_cast<std::uintptr_t>(u.runBuffer);
    const auto at = reinterpret_cast<std::uintptr_t>(u.runWrite);
    if (at < start) return 0;
    const std::uintptr_t n = (at - start) / sizeof(RunRecord);
    return n > static_cast<std::uintptr_t>(kRunBufferRecords) ? 0 : static_cast<int>(n);
}

void ReleaseEvents(Diagram& d) {
    delete[] d.events;
    d.events = nullptr;
    d.eventCapacity = 0;
}

// Keeps eventCapacity equal to the number of entries, so the array is reused only when the length
// matches exactly. src must not be d's own list: a change of length frees that before the copy.
void SetEvents(Diagram& d, const DEvent* src, int n) {
    if (n <= 0) {
        ReleaseEvents(d);
        return;
    }
    if (!d.events || d.eventCapacity != n) {
        ReleaseEvents(d);
        d.events = new DEvent[static_cast<std::size_t>(n)];
        d.eventCapacity = n;
    }
    std::memcpy(d.events, src, sizeof(DEvent) * static_cast<std::size_t>(n));
}

// Replaces the list and turns the index cursor into a pointer into the new array. The old list is
// freed first, so src must not be p's own. With n <= 0 the point is left with no list and a null
// cursor.
void SetOrders(Point& p, const PointOrder* src, int n, int cursor) {
    delete[] p.orderList;
    p.orderList = nullptr;
    p.orderCursor = nullptr;
    p.orderCapacity = 0;
    if (n <= 0) return;
    p.orderList = new PointOrder[static_cast<std::size_t>(n)];
    std::memcpy(p.orderList, src, sizeof(PointOrder) * static_cast<std::size_t>(n));
    p.orderCapacity = n;
    // Keeps the cursor on an existing record: with n = 5, a cursor of 7 becomes 4 and -1 becomes
    // 0.
    if (cursor < 0) cursor = 0;
    if (cursor > n - 1) cursor = n - 1;
    p.orderCursor = p.orderList + cursor;
}

// Makes room for n records and sets runWrite behind them at once, so the caller has to fill all n.
// Growing drops the old contents. With n <= 0 the buffer is kept for later use, and the result is
// null if there was none.
RunRecord* EnsureRunBuffer(Snapshot* s, int j, int n) {
    Unit& u = s->units[j];
    if (n <= 0) {
        u.runWrite = u.runBuffer;
        return u.runBuffer;
    }
    if (!u.runBuffer || s->unitRunCapacity[j] < n) {
        const int doubled = 2 * s->unitRunCapacity[j];
        // Doubling saves a new allocation for every few added records: capacity 100 and n = 120
        // give 200, if kRunBufferRecords allows that many. From kRunBufferRecords on, exactly n is
        // taken.
        const int room = n < kRunBufferRecords ? std::max(n, std::min(doubled, kRunBufferRecords)) : n;
        delete[] u.runBuffer;
        u.runBuffer = new RunRecord[static_cast<std::size_t>(room)];
        s->unitRunCapacity[j] = room;
    }
    u.runWrite = u.runBuffer + n;
    return u.runBuffer;
}

namespace {

void FreeUnits(Snapshot* s) {
    // Runs to the capacity, not the count, since records beyond the current count can still own a
    // buffer.
    for (int j = 0; s->units && j < s->unitCapacity; ++j) delete[] s->units[j].runBuffer;
    delete[] s->units;
    delete[] s->unitRunCapacity;
    s->units = nullptr;
    s->unitRunCapacity = nullptr;
    s->unitCount = 0;
    s->unitCapacity = 0;
}

void FreePoints(Snapshot* s) {
    for (int j = 0; s->points && j < s->pointCapacity; ++j) delete[] s->points[j].orderList;
    delete[] s->points;
    s->points = nullptr;
    s->pointCount = 0;
    s->pointCapacity = 0;
}

void FreeStations(Snapshot* s) {
    for (int j = 0; s->stations && j < s->stationCapacity; ++j) FreeStationArrays(&s->stations[j]);
    delete[] s->stations;
    s->stations = nullptr;
    s->stationCount = 0;
    s->stationCapacity = 0;
    s->stationSlots = 0;
}

// Only for records that own no memory themselves; anything their fields pointed to would be lost.
template <class K>
void FreePlain(K*& base, int& count, int& capacity) {
    delete[] base;
    base = nullptr;
    count = 0;
    capacity = 0;
}

void FreeAccidents(Snapshot* s) {
    FreeAccidentSectionList(s->accidentBetweens, s->accidentBetweenCapacity);
    FreeAccidentSectionList(s->accidentRails, s->accidentRailCapacity);
    FreeAccidentPointList(s->accidentPoints, s->accidentPointCapacity);
    FreeAccidentTargetList(s->accidentUnits, s->accidentUnitCapacity);
    FreeAccidentTargetList(s->accidentStations, s->accidentStationCapacity);
    // Cleared only now because the releases above need the capacities.
    s->accidentBetweenCount = s->accidentBetweenCapacity = 0;
    s->accidentRailCount = s->accidentRailCapacity = 0;
    s->accidentPointCount = s->accidentPointCapacity = 0;
    s->accidentUnitCount = s->accidentUnitCapacity = 0;
    s->accidentStationCount = s->accidentStationCapacity = 0;
}

}  // namespace

// Makes records 0..n, so n = 3 allocates 4. The zeroed buffers and capacities make EnsureRunBuffer
// allocate at the first use.
void AllocUnits(Snapshot* s, int n) {
    FreeUnits(s);
    if (n < 0) n = 0;
    s->units = new Unit[static_cast<std::size_t>(n) + 1]();
    s->unitRunCapacity = new int[static_cast<std::size_t>(n) + 1]();
    s->unitCapacity = n + 1;
}

void AllocPoints(Snapshot* s, int n) {
    FreePoints(s);
    if (n < 0) n = 0;
    // Zeroed records matter here: SetOrders and FreePoints delete orderList without knowing
    // whether it was ever set.
    s->points = new Point[static_cast<std::size_t>(n) + 1]();
    s->pointCapacity = n + 1;
}

void AllocStations(Snapshot* s, int n, int slots) {
    FreeStations(s);
    if (n < 0) n = 0;
    if (slots < 1) slots = 1;
    s->stations = new Station[static_cast<std::size_t>(n) + 1]();
    s->stationCapacity = n + 1;
    s->stationSlots = slots;
    // Record 0 gets its arrays as well, and all start at zero.
    for (int j = 0; j <= n; ++j)
        for (int k = 0; k < kStationArrays; ++k) StationArray(s->stations[j], k) = new int[static_cast<std::size_t>(slots)]();
}

TimerHold::TimerHold() : saved_(g_timerEnabled) { g_timerEnabled = 0; }
// Puts back the value found at construction, not 1, so an inner hold leaves the timer stopped for
// the outer one.
TimerHold::~TimerHold() { g_timerEnabled = saved_; }

// One overloaded name for the five record types lets generic code over the accident lists copy a
// record without knowing its kind.
void CopyAccident(AccidentBetween* d, const AccidentBetween* s) { CopyAccidentSection(d, s); }
void CopyAccident(AccidentRail* d, const AccidentRail* s) { CopyAccidentSection(d, s); }
void CopyAccident(AccidentPoint* d, const AccidentPoint* s) { CopyAccidentPoint(d, s); }
void CopyAccident(AccidentUnit* d, const AccidentUnit* s) { CopyAccidentTarget(d, s); }
void CopyAccident(AccidentStation* d, const AccidentStation* s) { CopyAccidentTarget(d, s); }

}  // namespace snapshot_parts

using namespace snapshot_parts;

void AllocSnapshotTrains(Snapshot* s, int n) {
    if (!s) return;
    FreeSnapshotTrains(s);
    if (n < 0) n = 0;
    const int slots = TrainStationSlots();
    s->trains = new Train[static_cast<std::size_t>(n) + 1]();
    s->trainCapacity = n + 1;
    AllocAllTrainStationArrays(s->trains, s->trainCapacity, slots - 1);
}

void FreeSnapshotTrains(Snapshot* s) {
    if (!s) return;
    // Must come before the delete, as the per-station arrays are reached through the train
    // records.
    FreeAllTrainStationArrays(s->trains, s->trainCapacity);
    delete[] s->trains;
    s->trains = nullptr;
    s->trainCount = 0;
    s->trainCapacity = 0;
}

void AllocSnapshotDiagrams(Snapshot* s, int n) {
    if (!s) return;
    FreeSnapshotDiagrams(s);
    if (n < 0) n = 0;
    // Every event list starts null with capacity 0, the state SetEvents and ReleaseEvents expect
    // of a diagram without events.
    s->diagrams = new Diagram[static_cast<std::size_t>(n) + 1]();
    s->diagramCapacity = n + 1;
}

void FreeSnapshotDiagrams(Snapshot* s) {
    if (!s) return;
    for (int j = 0; s->diagrams && j < s->diagramCapacity; ++j) ReleaseEvents(s->diagrams[j]);
    delete[] s->diagrams;
    s->diagrams = nullptr;
    s->diagramCount = 0;
    s->diagramCapacity = 0;
}

Snapshot* NewSnapshot(int withRunRecords) {
    // The value-initialisation is needed: the Alloc functions release the old arrays first and
    // must find null pointers and zero capacities.
    auto* s = new Snapshot();
    s->withRunRecords = withRunRecords ? 1 : 0;
    s->dataStamp = CurrentSnapshotDataStamp();
    AllocSnapshotTrains(s, LiveCount(g_trains, g_trainCount, g_trainCapacity));
    AllocSnapshotDiagrams(s, LiveCount(g_diagrams, g_diagramCount, g_diagramCapacity));
    AllocUnits(s, LiveCount(g_units, g_unitCount, g_unitCapacity));
    AllocPoints(s, LiveCount(g_points, g_pointCount, g_pointCapacity));
    AllocPlain(s->routeLevers, s->routeLeverCount, s->routeLeverCapacity,
               LiveCount(g_routeLevers, g_routeLeverCount, g_routeLeverCapacity));
    AllocPlain(s->routeButtons, s->routeButtonCount, s->routeButtonCapacity,
               LiveCount(g_routeButtons, g_routeButtonCount, g_routeButtonCapacity));
    AllocStations(s, LiveCount(g_stations, g_stationCount, g_stationCapacity), StationSlots());
    AllocPlain(s->rails, s->railCount, s->railCapacity, LiveCount(g_rails, g_railCount, g_railCapacity));
    AllocPlain(s->pRails, s->pRailCount, s->pRailCapacity, LiveCount(g_pRails, g_pRailCount, g_pRailCapacity));
    ForEachAccidentList(*s, [](auto& lists) {
        // The disruption lists start with size 0 instead of the live counts, unlike the tables
        // above.
        AllocAccidentList(lists.snapshot, lists.snapshotCount, lists.snapshotCapacity, 0);
        return true;
    });
    return s;
}

// The owned arrays go first, since their pointers and capacities are stored in s. origin and
// textMarks may be null, which delete accepts.
void DestroySnapshot(Snapshot* s) {
    if (!s) return;
    FreeSnapshotTrains(s);
    FreeSnapshotDiagrams(s);
    FreeUnits(s);
    FreePoints(s);
    FreePlain(s->routeLevers, s->routeLeverCount, s->routeLeverCapacity);
    FreePlain(s->routeButtons, s->routeButtonCount, s->routeButtonCapacity);
    FreeStations(s);
    FreePlain(s->rails, s->railCount, s->railCapacity);
    FreePlain(s->pRails, s->pRailCount, s->pRailCapacity);
    FreeAccidents(s);
    delete s->origin;
    delete s->textMarks;
    delete s;
}
