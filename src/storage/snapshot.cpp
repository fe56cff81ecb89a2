/*
 * Copies the live run state into a Snapshot and back, and turns a Snapshot into comma-separated
 * rows and back. NewSnapshot sizes a snapshot from the live tables, CaptureSnapshot fills it, and
 * RestoreSnapshot writes it back once SnapshotFitsLiveData has accepted its data stamp and counts.
 * WriteSnapshotFile and SnapshotReader go through the sections in one fixed order that both must
 * keep. A count here is the highest record index, so a table needs count + 1 slots.
 * RegisterStackSection ties the text form to the stack section of the dia file.
 */
#include "storage/snapshot.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/dia_type.h"
#include "model/rail.h"
#include "model/series.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "storage/rollback.h"
#include "storage/sections.h"

// RestoreSnapshot calls this after the units and the trains' series tables are back in place.
// While it is null the step is skipped and the trains keep the values copied from the snapshot.
void (*g_recalcTrainPerformanceHook)() = nullptr;

namespace {

// Generation of the loaded data. A snapshot carries the value it was made under, and a restore is
// refused when the two differ. It starts at 1 and AdvanceSnapshotDataStamp skips 0, so a stamp of
// 0 matches no generation.
unsigned g_dataStamp = 1;

// The records are read and written as runs of consecutive int fields.
static_assert(std::is_standard_layout<Train>::value, "Train rows are taken by field offsets");
static_assert(std::is_standard_layout<Diagram>::value, "Diagram rows are taken by field offsets");
static_assert(std::is_standard_layout<Point>::value, "Point rows are taken by field offsets");
static_assert(std::is_standard_layout<RouteLever>::value, "lever rows are taken by field offsets");
static_assert(std::is_standard_layout<Station>::value, "Station rows are taken by field offsets");

// A run of `count` int fields starting at member `first` of K.
struct IntRun {
    // In bytes from the start of the record; word k of the run lies at offset + k * sizeof(int).
    std::size_t offset;
    int count;
};
// Both ends belong to the run, hence the + 1: with 4-byte ints, members whose offsets lie 68 bytes
// apart give 68 / 4 + 1 = 18 words. The result is right only while everything between them is an
// int without gaps.
constexpr int RunLength(std::size_t first, std::size_t last) {
    return static_cast<int>((last - first) / sizeof(int)) + 1;
}

// The runs are also the column order of the text form, because the writer and the reader walk them
// by word number. Reordering fields of the model type changes the meaning of rows already saved,
// and the assertions below catch only a changed length.
constexpr IntRun kDiagramHead{offsetof(Diagram, direction),
                              RunLength(offsetof(Diagram, direction), offsetof(Diagram, carNumber))};
// ReadDiagrams names words 2 and 3 of this run by number, counted from `unit`. The run ends at the
// sixth search word, so its end is the array's offset plus 5 ints.
constexpr IntRun kDiagramTail{offsetof(Diagram, unit),
                              RunLength(offsetof(Diagram, unit), offsetof(Diagram, searchWords) +
                                                                     5 * sizeof(int))};
static_assert(kDiagramHead.count == 18, "eighteen words from direction to car number");
static_assert(kDiagramTail.count == 19, "unit .. the six search words");

constexpr IntRun kTrainBody{offsetof(Train, stopRail),
                            RunLength(offsetof(Train, stopRail), offsetof(Train, accelScaleNumerator))};
static_assert(kTrainBody.count == 64, "stop rail .. acceleration scale numerator");

constexpr IntRun kPointWords{offsetof(Point, position),
                             RunLength(offsetof(Point, position), offsetof(Point, labelDisplayY))};
static_assert(kPointWords.count == 21, "position .. label display y");

// ReadLevers names word 2 of this run by number, so a field put in before it would shift the value
// filled in for short older rows.
constexpr IntRun kLeverWords{offsetof(RouteLever, controlMode),
                             RunLength(offsetof(RouteLever, controlMode), offsetof(RouteLever, displayY))};
static_assert(kLeverWords.count == 17, "the seventeen first words of a lever");
// Buttons are written and read field by field, not through an IntRun. A field added to the type
// fails the check below, and WriteSnapshotFile and ReadButtons then both need the new column.
constexpr int kButtonWords = sizeof(RouteButton) / sizeof(int);
static_assert(kButtonWords == 9, "the nine words of a button");

constexpr IntRun kStationHead{offsetof(Station, passengerBase),
                              RunLength(offsetof(Station, passengerBase), offsetof(Station, passengerParam2))};
static_assert(kStationHead.count == 10, "the ten first words of a station");

// Reads the word by its byte address; memcpy keeps this within the aliasing rules. k is not
// checked and must stay below run.count, or a neighbouring field is read.
template <class K>
int GetWord(const K& r, const IntRun& run, int k) {
    int v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + run.offset + sizeof(int) * static_cast<std::size_t>(k),
                sizeof v);
    return v;
}
// Counterpart of GetWord with the same precondition. A k at or above run.count would overwrite
// whatever follows the run in the record.
template <class K>
void SetWord(K& r, const IntRun& run, int k, int v) {
    std::memcpy(reinterpret_cast<char*>(&r) + run.offset + sizeof(int) * static_cast<std::size_t>(k), &v, sizeof v);
}

// The twelve passenger arrays a snapshot keeps of a station: eight per destination, four per group.
constexpr int kStationArrays = 8 + kPassengerGroups;
// Returns the pointer by reference, so that AllocStations can store a new array through it and the
// copy loops can go over the arrays by number. The numbers are also the column order of the
// station rows: the first eight are the ones older data has, the group arrays follow. k must stay
// below kStationArrays.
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
// The cast only reuses the numbering above. The caller gets a pointer to const ints and cannot
// change the station through it.
const int* StationArray(const Station& s, int k) { return StationArray(const_cast<Station&>(s), k); }

// Holds the tick off while tables are half copied.
class TimerHold {
public:
    TimerHold() : saved_(g_timerEnabled) { g_timerEnabled = 0; }
    // Puts back the value found at construction, not 1, so a hold taken while the timer is already
    // off leaves it off. It runs on every way out of the scope, early returns included.
    ~TimerHold() { g_timerEnabled = saved_; }
    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;

private:
    int saved_;
};

// Highest record index of a live table that may be copied: the count, never past the array.
int LiveCount(const void* base, int count, int capacity) {
    // A missing table gives 0, the same as a table that holds only record 0, which is why the copy
    // loops test the base pointer too. A count past the array is cut: with 10 slots, a count of 12
    // gives 9.
    if (!base || capacity <= 0 || count < 0) return 0;
    return count < capacity ? count : capacity - 1;
}

// Length of each passenger array in a snapshot: one slot per station index, and at least slot 0
// when there is no station table.
int StationSlots() { return g_stationCapacity > 0 ? g_stationCapacity : 1; }

// Records a unit has written since its buffer start (the run logs read the same range).
int RunRecordCount(const Unit& u) {
    // The distance is taken on integers, so that pointers that do not belong together can still be
    // compared. A write position before the start, or more than kRunBufferRecords records behind
    // it, counts as no records; exactly kRunBufferRecords is still accepted.
    if (!u.runBuffer || !u.runWrite) return 0;
    const auto start = reinterpret_cast<std::uintptr_t>(u.runBuffer);
    const auto at = reinterpret_cast<std::uintptr_t>(u.runWrite);
    if (at < start) return 0;
    const std::uintptr_t n = (at - start) / sizeof(RunRecord);
    return n > static_cast<std::uintptr_t>(kRunBufferRecords) ? 0 : static_cast<int>(n);
}

// Index of the train's current event in its diagram's list: 0 without a diagram, -1 for a train
// on a diagram but without a current event.
int EventIndexOf(const Train& t) {
    // A snapshot stores this index in place of the pointer, which means nothing once the live list
    // is replaced; EventAt turns it back. A pointer before the list or past its length gives -1.
    if (!IsDiagramIndex(t.diagram)) return 0;
    const Diagram& d = g_diagrams[t.diagram];
    if (!d.events) return 0;
    if (!t.event) return -1;
    const auto start = reinterpret_cast<std::uintptr_t>(d.events);
    const auto at = reinterpret_cast<std::uintptr_t>(t.event);
    if (at < start) return -1;
    const std::uintptr_t k = (at - start) / sizeof(DEvent);
    return k < static_cast<std::uintptr_t>(DEventListLength(&d)) ? static_cast<int>(k) : -1;
}

// The live event a stored index names, null when it names none.
DEvent* EventAt(int diagram, int index) {
    // Looks in the live list, so a restore must put a diagram's events back before its trains ask
    // for theirs. The -1 of a train without a current event ends here as null.
    if (index < 0 || !IsDiagramIndex(diagram)) return nullptr;
    Diagram& d = g_diagrams[diagram];
    if (!d.events || index >= DEventListLength(&d)) return nullptr;
    return d.events + index;
}

// ---- snapshot arrays ----

void ReleaseEvents(Diagram& d) {
    // The capacity has to drop together with the list, since snapshot code takes it as the number
    // of entries. A diagram without a list passes through unchanged.
    delete[] d.events;
    d.events = nullptr;
    d.eventCapacity = 0;
}

// d's list becomes exactly these entries.
void SetEvents(Diagram& d, const DEvent* src, int n) {
    // In a snapshot eventCapacity is the exact number of entries, and both WriteDiagrams and
    // RestoreSnapshot use it as the length. So a list of another size is replaced even when it is
    // longer: 12 slots are not kept for 9 entries. With an equal size the memory is reused.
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

// Takes the cursor as an index, because the file cannot hold a pointer, and pulls it into the
// list: with 3 orders, 7 becomes 2 and -1 becomes 0. Without orders both pointers stay null.
void SetOrders(Point& p, const PointOrder* src, int n, int cursor) {
    delete[] p.orderList;
    p.orderList = nullptr;
    p.orderCursor = nullptr;
    p.orderCapacity = 0;
    if (n <= 0) return;
    p.orderList = new PointOrder[static_cast<std::size_t>(n)];
    std::memcpy(p.orderList, src, sizeof(PointOrder) * static_cast<std::size_t>(n));
    p.orderCapacity = n;
    if (cursor < 0) cursor = 0;
    if (cursor > n - 1) cursor = n - 1;
    p.orderCursor = p.orderList + cursor;
}

// Goes over the capacity, not the count: after a capture with fewer units, slots above the count
// may still own run buffers from an earlier one. All members end at null or 0, so a second call
// does nothing.
void FreeUnits(Snapshot* s) {
    for (int j = 0; s->units && j < s->unitCapacity; ++j) delete[] s->units[j].runBuffer;
    delete[] s->units;
    delete[] s->unitRunCapacity;
    s->units = nullptr;
    s->unitRunCapacity = nullptr;
    s->unitCount = 0;
    s->unitCapacity = 0;
}

// n is the highest index, so n + 1 slots are made. The closing () zeroes them, which gives the
// null run buffers that EnsureRunBuffer and FreeUnits start from. unitCount stays 0 until the
// caller sets it.
void AllocUnits(Snapshot* s, int n) {
    FreeUnits(s);
    if (n < 0) n = 0;
    s->units = new Unit[static_cast<std::size_t>(n) + 1]();
    s->unitRunCapacity = new int[static_cast<std::size_t>(n) + 1]();
    s->unitCapacity = n + 1;
}

// Room for exactly what a unit keeps; the buffer is reused when it is already that large.
RunRecord* EnsureRunBuffer(Snapshot* s, int j, int n) {
    Unit& u = s->units[j];
    // Without records the buffer and its noted size stay for later use, and only the write
    // position goes back to the start. The result can be null here, so callers touch it only when
    // n is above 0.
    if (n <= 0) {
        u.runWrite = u.runBuffer;
        return u.runBuffer;
    }
    // The old records are not carried over when the buffer grows; both callers fill the whole
    // range again afterwards.
    if (!u.runBuffer || s->unitRunCapacity[j] < n) {
        delete[] u.runBuffer;
        u.runBuffer = new RunRecord[static_cast<std::size_t>(n)];
        s->unitRunCapacity[j] = n;
    }
    // The write position alone tells how many records are valid: with n = 3 it lies three records
    // behind the start, and RunRecordCount gives 3 again.
    u.runWrite = u.runBuffer + n;
    return u.runBuffer;
}

// Each point owns its order list, so the lists go before the array that points to them. The loop
// covers the capacity, as slots above the count may hold lists from an earlier capture.
void FreePoints(Snapshot* s) {
    for (int j = 0; s->points && j < s->pointCapacity; ++j) delete[] s->points[j].orderList;
    delete[] s->points;
    s->points = nullptr;
    s->pointCount = 0;
    s->pointCapacity = 0;
}

void AllocPoints(Snapshot* s, int n) {
    FreePoints(s);
    if (n < 0) n = 0;
    s->points = new Point[static_cast<std::size_t>(n) + 1]();
    s->pointCapacity = n + 1;
}

template <class K>
void AllocPlain(K*& base, int& count, int& capacity, int n) {
    delete[] base;
    if (n < 0) n = 0;
    base = new K[static_cast<std::size_t>(n) + 1]();
    count = 0;
    capacity = n + 1;
}

template <class K>
void FreePlain(K*& base, int& count, int& capacity) {
    delete[] base;
    base = nullptr;
    count = 0;
    capacity = 0;
}

void FreeStations(Snapshot* s) {
    for (int j = 0; s->stations && j < s->stationCapacity; ++j) FreeStationArrays(&s->stations[j]);
    delete[] s->stations;
    s->stations = nullptr;
    s->stationCount = 0;
    s->stationCapacity = 0;
    s->stationSlots = 0;
}

// Each station gets kStationArrays arrays of `slots` ints, so the memory grows with stations times
// slots: records 0..100 with 101 slots and 12 arrays take 101 x 12 x 101 = 122412 ints. The slot
// number is kept in the snapshot, because every loop over these arrays is bounded by it.
void AllocStations(Snapshot* s, int n, int slots) {
    FreeStations(s);
    if (n < 0) n = 0;
    if (slots < 1) slots = 1;
    s->stations = new Station[static_cast<std::size_t>(n) + 1]();
    s->stationCapacity = n + 1;
    s->stationSlots = slots;
    for (int j = 0; j <= n; ++j)
        for (int k = 0; k < kStationArrays; ++k) StationArray(s->stations[j], k) = new int[static_cast<std::size_t>(slots)]();
}

void FreeAccidents(Snapshot* s) {
    FreeAccidentSectionList(s->accidentBetweens, s->accidentBetweenCapacity);
    FreeAccidentSectionList(s->accidentRails, s->accidentRailCapacity);
    FreeAccidentPointList(s->accidentPoints, s->accidentPointCapacity);
    FreeAccidentTargetList(s->accidentUnits, s->accidentUnitCapacity);
    FreeAccidentTargetList(s->accidentStations, s->accidentStationCapacity);
    s->accidentBetweenCount = s->accidentBetweenCapacity = 0;
    s->accidentRailCount = s->accidentRailCapacity = 0;
    s->accidentPointCount = s->accidentPointCapacity = 0;
    s->accidentUnitCount = s->accidentUnitCapacity = 0;
    s->accidentStationCount = s->accidentStationCapacity = 0;
}

// One name for the five record types lets CopyAccidentList pick the copy by type. Betweens and
// rails share the section copy, units and stations the target copy.
void CopyAccident(AccidentBetween* d, const AccidentBetween* s) { CopyAccidentSection(d, s); }
void CopyAccident(AccidentRail* d, const AccidentRail* s) { CopyAccidentSection(d, s); }
void CopyAccident(AccidentPoint* d, const AccidentPoint* s) { CopyAccidentPoint(d, s); }
void CopyAccident(AccidentUnit* d, const AccidentUnit* s) { CopyAccidentTarget(d, s); }
void CopyAccident(AccidentStation* d, const AccidentStation* s) { CopyAccidentTarget(d, s); }

// dst becomes a list of exactly the records 0..count of src.
template <class K>
void CopyAccidentList(K*& dst, int& dstCount, int& dstCapacity, const K* src, int srcCount, int srcCapacity) {
    // Serves both directions: CaptureSnapshot passes the snapshot's list as dst, RestoreSnapshot
    // the live one, whose pointer, count and capacity change through the references. n is cut to
    // the source array, so a count past it cannot cause a read behind it. A null source leaves a
    // new list with nothing copied into it.
    const int n = LiveCount(src, srcCount, srcCapacity);
    AllocAccidentList(dst, dstCount, dstCapacity, n);
    if (!src) return;
    for (int j = 0; j <= n; ++j) CopyAccident(&dst[j], &src[j]);
}

// ---- restore helpers ----

// A train's series tables are those of its last unit's series.
void SetTrainSeriesTables() {
    // Follows firstUnit and nextUnit through the live units, so these must be restored first. Both
    // pointers are cleared before the walk, so a train without a usable unit, or with a series
    // number out of range, ends with none.
    for (int t = 0; g_trains && t <= g_trainCount && t < g_trainCapacity; ++t) {
        Train& tr = g_trains[t];
        tr.accelTable = nullptr;
        tr.curveLimitTable = nullptr;
        int u = tr.firstUnit;
        int last = 0;
        // The step limit ends a chain that runs in a circle, since a chain without repeats has no
        // more than g_unitCount units. For links 4 -> 7 -> 0 the loop stops with last = 7, and
        // unit 7 supplies the series.
        for (int steps = 0; g_units && u >= 1 && u <= g_unitCount && u < g_unitCapacity && steps <= g_unitCount; ++steps) {
            last = u;
            u = g_units[u].nextUnit;
        }
        if (last == 0) continue;
        const int series = g_units[last].series;
        if (series < 1 || series >= kSeriesMax) continue;
        tr.accelTable = g_series[series].accelerationTable;
        tr.curveLimitTable = g_series[series].curveLimitTable;
    }
}

bool FitsTable(int count, const void* base, int capacity) {
    // The count is an index, so it must lie below the capacity: 10 slots accept 9 and refuse 10.
    // Without a table only a count of 0 fits.
    if (count < 0) return false;
    return base ? count < capacity : count == 0;
}

}  // namespace

// ---- data generation ----

unsigned CurrentSnapshotDataStamp() { return g_dataStamp; }

// To be called when the live data is replaced: snapshots stamped with the previous value then no
// longer pass SnapshotFitsLiveData. When the number wraps, 0 is passed over.
void AdvanceSnapshotDataStamp() {
    ++g_dataStamp;
    if (g_dataStamp == 0) g_dataStamp = 1;
}

// ---- creation and release ----

void AllocSnapshotTrains(Snapshot* s, int n) {
    if (!s) return;
    FreeSnapshotTrains(s);
    if (n < 0) n = 0;
    // CaptureSnapshot compares this number with the one kept in the trains and allocates them
    // again when the station table has changed in between.
    const int slots = TrainStationSlots();
    s->trains = new Train[static_cast<std::size_t>(n) + 1]();
    s->trainCapacity = n + 1;
    AllocAllTrainStationArrays(s->trains, s->trainCapacity, slots - 1);
}

// The station arrays go first, while the records that point to them still exist; deleting only the
// records would lose them.
void FreeSnapshotTrains(Snapshot* s) {
    if (!s) return;
    FreeAllTrainStationArrays(s->trains, s->trainCapacity);
    delete[] s->trains;
    s->trains = nullptr;
    s->trainCount = 0;
    s->trainCapacity = 0;
}

// The old table is released and its members set to null and 0 before the new one is requested. If
// a large count from a file makes that request throw, the snapshot is left without diagrams and
// DestroySnapshot can still release it.
void AllocSnapshotDiagrams(Snapshot* s, int n) {
    if (!s) return;
    FreeSnapshotDiagrams(s);
    if (n < 0) n = 0;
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

// The capacities follow the live tables as they are now, while the table counts stay 0 until a
// capture or a read sets them. For units, points, levers, buttons, stations and rails the capacity
// is also the limit that SnapshotReader puts on the count in a file. The caller owns the result
// and gives it back to DestroySnapshot.
Snapshot* NewSnapshot(int withRunRecords) {
    auto* s = new Snapshot();
    s->withRunRecords = withRunRecords ? 1 : 0;
    s->dataStamp = g_dataStamp;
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
    // The disruption lists start with no more than record 0. CaptureSnapshot and ReadAccidents
    // allocate them again to the size they need.
    AllocAccidentList(s->accidentBetweens, s->accidentBetweenCount, s->accidentBetweenCapacity, 0);
    AllocAccidentList(s->accidentRails, s->accidentRailCount, s->accidentRailCapacity, 0);
    AllocAccidentList(s->accidentPoints, s->accidentPointCount, s->accidentPointCapacity, 0);
    AllocAccidentList(s->accidentUnits, s->accidentUnitCount, s->accidentUnitCapacity, 0);
    AllocAccidentList(s->accidentStations, s->accidentStationCount, s->accidentStationCapacity, 0);
    return s;
}

// The records own lists and arrays of their own, so each table goes through its own release before
// the object is deleted. Null is accepted, which lets ReadStackSection pass a loaded snapshot that
// may not exist.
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
    delete s;
}

// ---- capture ----

void CaptureSnapshot(Snapshot* s) {
    if (!s) return;
    // The tables refer to each other by index, so all of them must come from the same moment. A
    // tick in the middle would leave event indices that belong to a different state than the
    // copied lists.
    TimerHold hold;
    s->dataStamp = g_dataStamp;
    s->time = g_simTime;
    s->signalStopSeconds = g_rollbackStack ? g_rollbackStack->signalStopSeconds : 0;
    s->terminalDelaySeconds = g_rollbackStack ? g_rollbackStack->terminalDelaySeconds : 0;

    // Diagrams first: the trains' event indices are taken against their lists.
    const int dn = LiveCount(g_diagrams, g_diagramCount, g_diagramCapacity);
    // A snapshot is filled again in place while it has room, so repeated captures allocate only
    // after growth. Record 0 is copied too: for dn = 5 six slots are needed.
    if (s->diagramCapacity < dn + 1) AllocSnapshotDiagrams(s, dn);
    s->diagramCount = dn;
    for (int j = 0; g_diagrams && j <= dn; ++j) {
        const Diagram& src = g_diagrams[j];
        Diagram& dst = s->diagrams[j];
        CopyDiagram(&dst, &src);
        // Only a diagram in use keeps events. In the other case a list left from an earlier
        // capture into the same slot has to go, or it would be taken for part of this state.
        if (src.direction != 0 && src.events)
            SetEvents(dst, src.events, DEventListLength(&src));
        else
            ReleaseEvents(dst);
    }

    const int tn = LiveCount(g_trains, g_trainCount, g_trainCapacity);
    // Each train's passenger arrays are as long as the station table, so a changed slot number
    // calls for new records even when there are enough trains.
    if (s->trainCapacity < tn + 1 || (s->trains && s->trains[0].stationSlots != TrainStationSlots()))
        AllocSnapshotTrains(s, tn);
    s->trainCount = tn;
    for (int j = 0; g_trains && j <= tn; ++j) {
        const Train& src = g_trains[j];
        Train& dst = s->trains[j];
        CopyTrain(&dst, &src);
        // Taken from the live train, since the index is measured against the live list. The
        // pointer is then cleared: it leads into a live list that may be gone by the time of the
        // restore.
        dst.eventIndex = EventIndexOf(src);
        dst.event = nullptr;
        // Borrowed tables are taken again from the series on restore; a snapshot never keeps them.
        dst.accelTable = nullptr;
        dst.curveLimitTable = nullptr;
    }

    const int un = LiveCount(g_units, g_unitCount, g_unitCapacity);
    if (s->unitCapacity < un + 1) AllocUnits(s, un);
    s->unitCount = un;
    for (int j = 0; g_units && j <= un; ++j) {
        const Unit& src = g_units[j];
        Unit& dst = s->units[j];
        CopyUnit(&dst, &src);
        // Without run records the write position is set to the start of the buffer, so
        // RunRecordCount gives 0 for the unit.
        if (s->withRunRecords) {
            const int n = RunRecordCount(src);
            RunRecord* buf = EnsureRunBuffer(s, j, n);
            if (n > 0) std::memcpy(buf, src.runBuffer, sizeof(RunRecord) * static_cast<std::size_t>(n));
        } else {
            dst.runWrite = dst.runBuffer;
        }
    }

    const int pn = LiveCount(g_points, g_pointCount, g_pointCapacity);
    if (s->pointCapacity < pn + 1) AllocPoints(s, pn);
    s->pointCount = pn;
    for (int j = 0; g_points && j <= pn; ++j) {
        CopyPointOrderList(&s->points[j], &g_points[j]);
        CopyPoint(&s->points[j], &g_points[j]);
    }

    const int ln = LiveCount(g_routeLevers, g_routeLeverCount, g_routeLeverCapacity);
    if (s->routeLeverCapacity < ln + 1) AllocPlain(s->routeLevers, s->routeLeverCount, s->routeLeverCapacity, ln);
    s->routeLeverCount = ln;
    for (int j = 0; g_routeLevers && j <= ln; ++j) CopyRouteLever(&s->routeLevers[j], &g_routeLevers[j]);

    const int bn = LiveCount(g_routeButtons, g_routeButtonCount, g_routeButtonCapacity);
    if (s->routeButtonCapacity < bn + 1) AllocPlain(s->routeButtons, s->routeButtonCount, s->routeButtonCapacity, bn);
    s->routeButtonCount = bn;
    for (int j = 0; g_routeButtons && j <= bn; ++j) CopyRouteButton(&s->routeButtons[j], &g_routeButtons[j]);

    const int sn = LiveCount(g_stations, g_stationCount, g_stationCapacity);
    // The slot number must be equal, not just large enough, so the snapshot's arrays have the same
    // length as the live station table.
    if (s->stationCapacity < sn + 1 || s->stationSlots != StationSlots()) AllocStations(s, sn, StationSlots());
    s->stationCount = sn;
    for (int j = 0; g_stations && j <= sn; ++j) {
        const Station& src = g_stations[j];
        Station& dst = s->stations[j];
        CopyStation(&dst, &src);
        dst.surgeMark = src.surgeMark;
        dst.pathMark = src.pathMark;
        dst.importTimeDisplay = src.importTimeDisplay;
        for (int a = 0; a < kStationArrays; ++a) {
            const int* from = StationArray(src, a);
            int* to = StationArray(dst, a);
            if (!from || !to) continue;
            // Bounded by the stations in use and by the length of the snapshot's arrays. Element 0
            // is not copied.
            for (int k = 1; k <= sn && k < s->stationSlots; ++k) to[k] = from[k];
        }
    }

    const int rn = LiveCount(g_rails, g_railCount, g_railCapacity);
    if (s->railCapacity < rn + 1) AllocPlain(s->rails, s->railCount, s->railCapacity, rn);
    s->railCount = rn;
    for (int j = 0; g_rails && j <= rn; ++j) {
        const Rail& r = g_rails[j];
        // Only these eight words of a rail belong to the saved state. RestoreSnapshot writes back
        // just these, so everything else in a live rail stays as it is.
        s->rails[j] = SnapshotRailWords{r.nextRail, r.prevRail, r.aspect,   r.accident,
                                        r.pathMark, r.aspectSource, r.occupant, r.standardStopTime};
    }

    const int qn = LiveCount(g_pRails, g_pRailCount, g_pRailCapacity);
    if (s->pRailCapacity < qn + 1) AllocPlain(s->pRails, s->pRailCount, s->pRailCapacity, qn);
    s->pRailCount = qn;
    for (int j = 0; g_pRails && j <= qn; ++j) s->pRails[j] = SnapshotPRailWords{g_pRails[j].open, g_pRails[j].routeLock};

    CopyAccidentList(s->accidentBetweens, s->accidentBetweenCount, s->accidentBetweenCapacity, g_accidentBetweens,
                     g_accidentBetweenCount, g_accidentBetweenCapacity);
    CopyAccidentList(s->accidentRails, s->accidentRailCount, s->accidentRailCapacity, g_accidentRails,
                     g_accidentRailCount, g_accidentRailCapacity);
    CopyAccidentList(s->accidentPoints, s->accidentPointCount, s->accidentPointCapacity, g_accidentPoints,
                     g_accidentPointCount, g_accidentPointCapacity);
    CopyAccidentList(s->accidentUnits, s->accidentUnitCount, s->accidentUnitCapacity, g_accidentUnits,
                     g_accidentUnitCount, g_accidentUnitCapacity);
    CopyAccidentList(s->accidentStations, s->accidentStationCount, s->accidentStationCapacity, g_accidentStations,
                     g_accidentStationCount, g_accidentStationCapacity);
}

// ---- restore ----

int SnapshotFitsLiveData(const Snapshot* s) {
    // An equal stamp means that the snapshot and the live tables belong to the same loaded data;
    // without it an index in the snapshot could name a different record. The counts are still
    // checked, since the restore writes into these tables without growing them.
    if (!s || s->dataStamp != g_dataStamp) return 0;
    if (!FitsTable(s->unitCount, g_units, g_unitCapacity)) return 0;
    if (!FitsTable(s->pointCount, g_points, g_pointCapacity)) return 0;
    if (!FitsTable(s->routeLeverCount, g_routeLevers, g_routeLeverCapacity)) return 0;
    if (!FitsTable(s->routeButtonCount, g_routeButtons, g_routeButtonCapacity)) return 0;
    if (!FitsTable(s->stationCount, g_stations, g_stationCapacity)) return 0;
    if (!FitsTable(s->railCount, g_rails, g_railCapacity)) return 0;
    if (!FitsTable(s->pRailCount, g_pRails, g_pRailCapacity)) return 0;
    // No upper limit is needed here, because RestoreSnapshot grows the diagram and train tables to
    // fit. The disruption lists are not checked at all, as they are allocated anew.
    if (s->trainCount < 0 || s->diagramCount < 0) return 0;
    return 1;
}

int RestoreSnapshot(const Snapshot* s) {
    // Every check comes before the first write, so a refused snapshot leaves the live data as it
    // was.
    if (!SnapshotFitsLiveData(s)) return 0;
    TimerHold hold;
    g_simTime = s->time;
    if (g_rollbackStack) {
        g_rollbackStack->signalStopSeconds = s->signalStopSeconds;
        g_rollbackStack->terminalDelaySeconds = s->terminalDelaySeconds;
    }

    // The table may have become smaller than it was at the capture, so it is grown before records
    // are written. Diagrams come before trains, because EventAt looks up each train's event in the
    // restored lists.
    GrowDiagramTable(s->diagramCount);
    g_diagramCount = s->diagramCount;
    for (int j = 0; j <= s->diagramCount; ++j) {
        const Diagram& src = s->diagrams[j];
        Diagram& dst = g_diagrams[j];
        CopyDiagram(&dst, &src);
        if (src.direction != 0 && src.events)
            CopyDEventList(&dst, src.events, src.eventCapacity);
        else
            ReleaseEvents(dst);  // every train event is set again below
    }
    // Diagrams made after the capture must not come back through a later slot.
    for (int j = s->diagramCount + 1; j < g_diagramCapacity; ++j) {
        ReleaseEvents(g_diagrams[j]);
        InitDiagram(&g_diagrams[j]);
    }

    GrowTrainTable(s->trainCount);
    g_trainCount = s->trainCount;
    for (int j = 0; j <= s->trainCount; ++j) {
        Train& dst = g_trains[j];
        CopyTrain(&dst, &s->trains[j]);
        // The copied train holds no event pointer, so it is found again from the stored index. An
        // index of -1, or one past the restored list, gives null.
        dst.event = dst.diagram > 0 ? EventAt(dst.diagram, s->trains[j].eventIndex) : nullptr;
    }
    // Slots above the count may hold trains made after the capture; they are reset so that they do
    // not show up again when the table grows into them.
    for (int j = s->trainCount + 1; j < g_trainCapacity; ++j) InitTrain(&g_trains[j]);

    g_unitCount = s->unitCount;
    for (int j = 0; g_units && j <= s->unitCount; ++j) {
        const Unit& src = s->units[j];
        Unit& dst = g_units[j];
        CopyUnit(&dst, &src);
        // A snapshot made without run records leaves the live run log and its write position
        // alone.
        if (!s->withRunRecords) continue;
        const int n = RunRecordCount(src);
        // A live buffer has the full kRunBufferRecords, while the snapshot's is only as long as
        // the records it keeps.
        if (!dst.runBuffer) dst.runBuffer = new RunRecord[kRunBufferRecords]();
        if (n > 0) std::memcpy(dst.runBuffer, src.runBuffer, sizeof(RunRecord) * static_cast<std::size_t>(n));
        // The remainder keeps the write position inside the buffer: after a full log of
        // kRunBufferRecords records it is the start, not one past the end.
        dst.runWrite = dst.runBuffer + n % kRunBufferRecords;
    }

    SetTrainSeriesTables();
    if (g_recalcTrainPerformanceHook) g_recalcTrainPerformanceHook();

    g_pointCount = s->pointCount;
    for (int j = 0; g_points && j <= s->pointCount; ++j) {
        CopyPointOrderList(&g_points[j], &s->points[j]);
        CopyPoint(&g_points[j], &s->points[j]);
    }
    g_routeLeverCount = s->routeLeverCount;
    for (int j = 0; g_routeLevers && j <= s->routeLeverCount; ++j) CopyRouteLever(&g_routeLevers[j], &s->routeLevers[j]);
    g_routeButtonCount = s->routeButtonCount;
    for (int j = 0; g_routeButtons && j <= s->routeButtonCount; ++j) CopyRouteButton(&g_routeButtons[j], &s->routeButtons[j]);

    g_stationCount = s->stationCount;
    for (int j = 0; g_stations && j <= s->stationCount; ++j) {
        const Station& src = s->stations[j];
        Station& dst = g_stations[j];
        CopyStation(&dst, &src);
        dst.surgeMark = src.surgeMark;
        dst.pathMark = src.pathMark;
        dst.importTimeDisplay = src.importTimeDisplay;
        for (int a = 0; a < kStationArrays; ++a) {
            const int* from = StationArray(src, a);
            int* to = StationArray(dst, a);
            if (!from || !to) continue;
            // Three limits apply: the stations in use, the length of the snapshot's arrays and the
            // size of the live station table. The last two can differ when the live table was
            // allocated again after the capture.
            for (int k = 1; k <= s->stationCount && k < s->stationSlots && k < g_stationCapacity; ++k) to[k] = from[k];
        }
    }

    g_railCount = s->railCount;
    for (int j = 0; g_rails && j <= s->railCount; ++j) {
        const SnapshotRailWords& w = s->rails[j];
        Rail& r = g_rails[j];
        r.nextRail = w.nextRail;
        r.prevRail = w.prevRail;
        r.aspect = w.aspect;
        r.accident = w.accident;
        r.pathMark = w.pathMark;
        r.aspectSource = w.aspectSource;
        r.occupant = w.occupant;
        r.standardStopTime = w.standardStopTime;
    }
    g_pRailCount = s->pRailCount;
    for (int j = 0; g_pRails && j <= s->pRailCount; ++j) {
        g_pRails[j].open = s->pRails[j].open;
        g_pRails[j].routeLock = s->pRails[j].routeLock;
    }

    CopyAccidentList(g_accidentBetweens, g_accidentBetweenCount, g_accidentBetweenCapacity, s->accidentBetweens,
                     s->accidentBetweenCount, s->accidentBetweenCapacity);
    CopyAccidentList(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity, s->accidentRails,
                     s->accidentRailCount, s->accidentRailCapacity);
    CopyAccidentList(g_accidentPoints, g_accidentPointCount, g_accidentPointCapacity, s->accidentPoints,
                     s->accidentPointCount, s->accidentPointCapacity);
    CopyAccidentList(g_accidentUnits, g_accidentUnitCount, g_accidentUnitCapacity, s->accidentUnits,
                     s->accidentUnitCount, s->accidentUnitCapacity);
    CopyAccidentList(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity, s->accidentStations,
                     s->accidentStationCount, s->accidentStationCapacity);
    return 1;
}

// ---- text form: writing ----

namespace {

// Rows are built in memory and handed to the stream in large pieces. With crlf the stream is
// binary and the rows end in CR LF here, which spares the text-mode conversion byte by byte.
class RowWriter {
public:
    RowWriter(std::FILE* f, bool crlf) : file_(f), crlf_(crlf) {}
    // Writes out what is left, but a destructor cannot report a failure. WriteSnapshotFile
    // therefore calls Flush itself before it returns.
    ~RowWriter() { Flush(); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void Int(long v) {
        // Enough for the longest value: a 64-bit number takes a sign, 19 digits and the comma.
        // After this the digits are stored without further checks.
        Room(24);
        char* out = buffer_ + used_;
        // Negated as unsigned, because the smallest long has no positive counterpart and negating
        // it directly would overflow.
        unsigned long m = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        if (v < 0) *out++ = '-';
        // The digits are counted first so that the number can be filled in from its end. For -305
        // the sign is written, the count becomes 3, the loop stores 5, 0 and 3 from right to left,
        // and the comma completes "-305,". The do loop gives 0 its one digit.
        int digits = 1;
        for (unsigned long rest = m / 10; rest; rest /= 10) ++digits;
        // Straight into the buffer, last digit first.
        char* p = out + digits;
        do {
            *--p = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m);
        out += digits;
        *out++ = ',';
        used_ = static_cast<std::size_t>(out - buffer_);
    }
    void Double(double v) {
        char tmp[400];
        // The comma is part of the format. When the text cannot be made or does not fit, a zero
        // field of 9 characters is written, so that the columns behind it keep their places.
        const int n = std::snprintf(tmp, sizeof tmp, "%lf,", v);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof tmp) Append(tmp, static_cast<std::size_t>(n));
        else Append("0.000000,", 9);
    }
    // A fixed text field, in the safe row form of the dia sections (a ',' or a line break could
    // not end the field otherwise); never past the field, at most what the reader keeps.
    void Text(const char* s, std::size_t size) {
        const std::string safe = storage::SafeFieldText(s, size, size - 1);
        Append(safe.data(), safe.size());
        Append(",", 1);
    }
    // Adds no comma and checks nothing, so it is meant for section names and pieces that are
    // already in row form.
    void Raw(const char* s) { Append(s, std::strlen(s)); }
    void End() {
        Room(2);
        if (crlf_) buffer_[used_++] = '\r';
        buffer_[used_++] = '\n';
    }
    bool Flush() {
        if (used_ > 0) {
            // A failed write is remembered and the buffer emptied all the same. Later rows go on
            // without a check at each call, and ok_ stays false until the end.
            if (std::fwrite(buffer_, 1, used_, file_) != used_) ok_ = false;
            used_ = 0;
        }
        return ok_;
    }
    bool ok() const { return ok_ && !std::ferror(file_); }

private:
    static constexpr std::size_t kSize = 1 << 16;
    void Room(std::size_t n) {
        // Holds only for n up to kSize, since a flush cannot free more than the whole buffer.
        // Append sends longer text to the file directly.
        if (used_ + n > kSize) Flush();
    }
    void Append(const char* s, std::size_t n) {
        if (n > kSize) {
            // What is already buffered has to go out first, or the long piece would land in front
            // of earlier fields.
            Flush();
            if (std::fwrite(s, 1, n, file_) != n) ok_ = false;
            return;
        }
        Room(n);
        std::memcpy(buffer_ + used_, s, n);
        used_ += n;
    }

    std::FILE* file_;
    const bool crlf_;
    std::size_t used_ = 0;
    bool ok_ = true;
    char buffer_[kSize];
};

// The count is the highest index. The sections of the tables follow it with rows 0 to count, those
// of the disruptions with rows 1 to count.
void WriteSectionHead(RowWriter& w, const char* name, int count) {
    w.Raw(name);
    w.Raw(",");
    w.End();
    w.Int(count);
    w.End();
}

// The rows of the dia file's disruption sections: a record without a block has five empty
// texts, the form it reads back as.
void WriteAccidentTexts(RowWriter& w, const AccidentTexts* t) {
    for (int k = 0; k < kAccidentTextCount; ++k) {
        if (t)
            w.Text(t->text[k], kAccidentTextSize);
        else
            w.Raw(",");
    }
}

void WriteSchedule(RowWriter& w, const AccidentSchedule* s) {
    // A record without a schedule still writes four zeros, so the texts behind it keep their
    // columns.
    const AccidentSchedule none{};
    if (!s) s = &none;
    w.Int(s->start);
    w.Int(s->intermediate);
    w.Int(s->expected);
    w.Int(s->end);
}

// The column order here is repeated in ReadAccidents and has to change there too. A between row
// has six words, the schedule from column 6 and the texts from column 10.
void WriteAccidentRow(RowWriter& w, const AccidentBetween& r) {
    w.Int(r.targetA), w.Int(r.targetB), w.Int(r.reserved), w.Int(r.speedLimit), w.Int(r.groupLink), w.Int(r.origin);
    WriteSchedule(w, r.schedule);
    WriteAccidentTexts(w, r.texts);
}
void WriteAccidentRow(RowWriter& w, const AccidentRail& r) {
    w.Int(r.rail), w.Int(r.stopFlag), w.Int(r.speedLimit), w.Int(r.groupLink), w.Int(r.betweenLink), w.Int(r.origin);
    WriteSchedule(w, r.schedule);
    WriteAccidentTexts(w, r.texts);
}
void WriteAccidentRow(RowWriter& w, const AccidentPoint& r) {
    w.Int(r.point), w.Int(r.groupLink), w.Int(r.origin);
    WriteSchedule(w, r.schedule);
    WriteAccidentTexts(w, r.texts);
}
void WriteAccidentRow(RowWriter& w, const AccidentUnit& r) {
    w.Int(r.unit), w.Int(r.speedLimit), w.Int(r.groupLink), w.Int(r.origin);
    WriteSchedule(w, r.schedule);
    WriteAccidentTexts(w, r.texts);
}
void WriteAccidentRow(RowWriter& w, const AccidentStation& r) {
    w.Int(r.station), w.Int(r.surgeFactor), w.Int(r.groupLink), w.Int(r.origin);
    WriteSchedule(w, r.schedule);
    WriteAccidentTexts(w, r.texts);
}

template <class K>
void WriteAccidentSection(RowWriter& w, const char* name, const K* list, int count, int capacity) {
    // A missing list gives a section with count 0 and no rows, which the reader accepts. A count
    // past the array is cut to its last record.
    const int n = list ? (count < capacity ? count : capacity - 1) : 0;
    WriteSectionHead(w, name, n < 0 ? 0 : n);
    for (int j = 1; j <= n; ++j) {
        WriteAccidentRow(w, list[j]);
        w.End();
    }
}

// The index a train row stores: the reader gives every list a header entry, so an index into a
// list without one moves up by one.
int FileEventIndex(const Snapshot* s, const Train& t) {
    // WriteDiagrams leaves header entries out and ReadDiagrams puts one in front of every list.
    // For a list A, B, End without a header, index 1 names B; read back it is header, A, B, End,
    // where B has index 2. A negative index names no event and is written unchanged.
    if (t.eventIndex < 0 || t.diagram < 1 || t.diagram > s->diagramCount) return t.eventIndex;
    const Diagram& d = s->diagrams[t.diagram];
    if (d.direction == 0 || !d.events) return t.eventIndex;
    return d.events[0].kind == DEV_HEADER ? t.eventIndex : t.eventIndex + 1;
}

void WriteDiagrams(RowWriter& w, const Snapshot* s) {
    WriteSectionHead(w, "diagram", s->diagramCount);
    for (int j = 0; j <= s->diagramCount; ++j) {
        const Diagram& d = s->diagrams[j];
        for (int k = 0; k < kDiagramHead.count; ++k) w.Int(GetWord(d, kDiagramHead, k));
        w.Text(d.trainNumber, sizeof d.trainNumber);
        w.Text(d.destText, sizeof d.destText);
        w.Text(d.nickname, sizeof d.nickname);
        w.Text(d.remarks, sizeof d.remarks);
        for (int k = 0; k < kDiagramTail.count; ++k) w.Int(GetWord(d, kDiagramTail, k));
        w.End();
        // The reader makes the same test on the direction it has just read. If one side changed
        // alone, event rows would be taken for the next diagram or the reverse.
        if (d.direction == 0) continue;
        bool closed = false;
        // Stops at the first End, because the reader stops there too and would take further rows
        // for the next diagram.
        for (int k = 0; d.events && k < d.eventCapacity && !closed; ++k) {
            const DEvent& e = d.events[k];
            if (e.kind == DEV_HEADER) continue;
            w.Int(e.rail), w.Int(e.time), w.Int(e.kind);
            w.End();
            closed = e.kind == DEV_END;
        }
        // A diagram in use without any events gets the single row of an End with rail 0 and time
        // 0, so the reader finds a closing row in every case.
        if (!closed) {
            // A list without its End still closes in the file.
            const DEvent* last = d.events && d.eventCapacity > 0 ? &d.events[d.eventCapacity - 1] : nullptr;
            w.Int(last ? last->rail : 0), w.Int(last ? last->time : 0), w.Int(DEV_END);
            w.End();
        }
    }
}

void WriteTrains(RowWriter& w, const Snapshot* s) {
    WriteSectionHead(w, "train", s->trainCount);
    for (int j = 0; j <= s->trainCount; ++j) {
        const Train& t = s->trains[j];
        w.Int(t.diagram), w.Int(t.headRail), w.Int(t.firstUnit);
        w.Text(t.name, sizeof t.name);
        w.Int(FileEventIndex(s, t));
        w.Int(t.delay), w.Int(t.startRail);
        for (int k = 0; k < kTrainBody.count; ++k) w.Int(GetWord(t, kTrainBody, k));
        w.Double(t.inertia), w.Double(t.resistanceA), w.Double(t.resistanceB);
        w.Double(t.resistanceC), w.Double(t.resistanceD), w.Double(t.curveResistance);
        for (int k = 0; k < 6; ++k) w.Int(t.reserved3[k]);
        w.Text(t.displayName, sizeof t.displayName);
        w.End();
        // The count row follows every train, as the reader expects it there; 0 tells it that no
        // passenger row comes next.
        if (!t.stationPassengers || s->stationCount <= 0) {
            w.Int(0);
            w.End();
            continue;
        }
        w.Int(s->stationCount);
        w.End();
        for (int k = 1; k <= s->stationCount; ++k) {
            // Stations past the train's arrays are written as 0. The row thus has 1 +
            // kPassengerGroups numbers for every station, and the reader can compute each column
            // from the station index.
            const bool in = k < t.stationSlots;
            w.Int(in ? t.stationPassengers[k] : 0);
            for (int g = 0; g < kPassengerGroups; ++g) w.Int(in && t.groupPassengers[g] ? t.groupPassengers[g][k] : 0);
        }
        w.End();
    }
}

void WriteUnits(RowWriter& w, const Snapshot* s) {
    WriteSectionHead(w, "unit", s->unitCount);
    for (int j = 0; j <= s->unitCount; ++j) {
        const Unit& u = s->units[j];
        w.Int(u.diagram), w.Int(u.train), w.Int(u.prevUnit), w.Int(u.nextUnit), w.Int(u.series);
        w.Text(u.name, sizeof u.name);
        w.Int(u.reserved);
        w.End();
        if (!s->withRunRecords) continue;
        const int n = RunRecordCount(u);
        w.Int(n);
        w.End();
        for (int k = 0; k < n; ++k) {
            const RunRecord& r = u.runBuffer[k];
            w.Int(r.diagram), w.Int(r.kind), w.Int(r.rail), w.Int(r.load), w.Int(r.scheduled), w.Int(r.actual);
            w.End();
        }
    }
}

void WritePoints(RowWriter& w, const Snapshot* s) {
    WriteSectionHead(w, "point", s->pointCount);
    for (int j = 0; j <= s->pointCount; ++j) {
        const Point& p = s->points[j];
        bool closed = false;
        // Orders are written up to and including the first one with diagram 0, which closes the
        // list for the reader.
        for (int k = 0; p.orderList && k < p.orderCapacity && !closed; ++k) {
            const PointOrder& o = p.orderList[k];
            w.Int(o.diagram), w.Int(o.rail), w.Int(o.time);
            w.End();
            closed = o.diagram == 0;
        }
        // A list without a closing order, or no list at all, gets the row here. Without it the
        // reader would take the rail rows that follow for orders.
        if (!closed) {
            w.Raw("0,0,0,");
            w.End();
        }
        for (int a = 0; a < kPointRails; ++a) {
            w.Int(p.rails[a]);
            w.End();
            for (int b = 0; b < kPointPositions; ++b) {
                w.Int(p.passable[a][b]), w.Int(p.nextLinks[a][b]), w.Int(p.prevLinks[a][b]);
                w.End();
            }
        }
        for (int k = 0; k < kPointWords.count; ++k) w.Int(GetWord(p, kPointWords, k));
        w.Text(p.key, sizeof p.key);
        // The cursor is a pointer in the model and goes into the file as an index; SetOrders makes
        // a pointer of it again.
        w.Int(PointOrderCursorIndex(&p));
        for (int r = 0; r < kPointRequestSlots; ++r) {
            w.Int(p.requestDiagram[r]), w.Int(p.requestTrain[r]), w.Int(p.requestRail[r]);
            w.Int(p.requestState[r]), w.Int(p.slotSeen[r]);
        }
        w.Int(p.spare);
        w.End();
    }
}

void WriteStations(RowWriter& w, const Snapshot* s) {
    WriteSectionHead(w, "station", s->stationCount);
    for (int j = 0; j <= s->stationCount; ++j) {
        const Station& st = s->stations[j];
        for (int k = 0; k < kStationHead.count; ++k) w.Int(GetWord(st, kStationHead, k));
        w.Int(st.waitingTotal), w.Int(st.generatedTotal), w.Int(st.alightedTotal);
        w.Text(st.letterName, sizeof st.letterName);
        w.Text(st.shortName, sizeof st.shortName);
        w.Text(st.name, sizeof st.name);
        w.Text(st.melodyFile, sizeof st.melodyFile);
        w.Int(st.surgeMark), w.Int(st.pathMark), w.Int(st.importTimeDisplay);
        w.End();
        // Every station record, 0 included, is followed by one row for each station: 10 stations
        // give 11 x 10 = 110 such rows.
        for (int k = 1; k <= s->stationCount; ++k) {
            for (int a = 0; a < kStationArrays; ++a) {
                const int* arr = StationArray(st, a);
                w.Int(arr && k < s->stationSlots ? arr[k] : 0);
            }
            w.End();
        }
    }
}

}  // namespace

int WriteSnapshotFile(std::FILE* file, const Snapshot* s, bool crlfEnds) {
    if (!file || !s) return 0;
    // On the heap, because the writer carries its 64 KB buffer inside the object.
    auto holder = std::make_unique<RowWriter>(file, crlfEnds);
    RowWriter& w = *holder;
    w.Int(s->time);
    w.End();
    // An empty row, which SnapshotReader::Next passes over; it does not count as a row when the
    // header is read.
    w.End();
    w.Int(s->signalStopSeconds);
    w.End();
    w.Int(s->terminalDelaySeconds);
    w.End();
    w.End();
    // The calls from here on are in the order SnapshotReader::Read expects, and each section is
    // found only by its place. A new section needs the same place on both sides.
    WriteDiagrams(w, s);
    WriteTrains(w, s);
    WriteUnits(w, s);
    WritePoints(w, s);
    WriteSectionHead(w, "route_lever", s->routeLeverCount);
    for (int j = 0; j <= s->routeLeverCount; ++j) {
        for (int k = 0; k < kLeverWords.count; ++k) w.Int(GetWord(s->routeLevers[j], kLeverWords, k));
        w.End();
    }
    WriteSectionHead(w, "route_button", s->routeButtonCount);
    for (int j = 0; j <= s->routeButtonCount; ++j) {
        const RouteButton& b = s->routeButtons[j];
        w.Int(b.lever), w.Int(b.kindFlag), w.Int(b.direction), w.Int(b.shown), w.Int(b.row);
        w.Int(b.x), w.Int(b.y), w.Int(b.displayX), w.Int(b.displayY);
        w.End();
    }
    WriteStations(w, s);
    WriteSectionHead(w, "rail", s->railCount);
    for (int j = 0; j <= s->railCount; ++j) {
        const SnapshotRailWords& r = s->rails[j];
        w.Int(r.nextRail), w.Int(r.prevRail), w.Int(r.aspect), w.Int(r.accident);
        w.Int(r.pathMark), w.Int(r.aspectSource), w.Int(r.occupant), w.Int(r.standardStopTime);
        w.End();
    }
    WriteSectionHead(w, "p_rail", s->pRailCount);
    for (int j = 0; j <= s->pRailCount; ++j) {
        w.Int(s->pRails[j].open), w.Int(s->pRails[j].routeLock);
        w.End();
    }
    WriteAccidentSection(w, "accident_between", s->accidentBetweens, s->accidentBetweenCount, s->accidentBetweenCapacity);
    WriteAccidentSection(w, "accident_rail", s->accidentRails, s->accidentRailCount, s->accidentRailCapacity);
    WriteAccidentSection(w, "accident_point", s->accidentPoints, s->accidentPointCount, s->accidentPointCapacity);
    WriteAccidentSection(w, "accident_unit", s->accidentUnits, s->accidentUnitCount, s->accidentUnitCapacity);
    WriteAccidentSection(w, "accident_station", s->accidentStations, s->accidentStationCount,
                         s->accidentStationCapacity);
    // Flush comes first, since a failure can show only after the last rows have been handed to the
    // stream. The stream itself stays open and belongs to the caller.
    return w.Flush() && w.ok() ? 1 : 0;
}

// ---- text form: reading ----

namespace {

// One row split at its commas. A field also ends at the end of the line; the empty piece after a
// closing comma is no field.
class Row {
public:
    // For "7,,x," the fields are "7", an empty one and "x"; without the last comma the result is
    // the same. The fields are views into the line and are valid only as long as its memory.
    void Split(std::string_view line) {
        fields_.clear();
        std::size_t start = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != ',') continue;
            fields_.push_back(line.substr(start, i - start));
            start = i + 1;
        }
        if (start < line.size()) fields_.push_back(line.substr(start));
    }
    int Size() const { return static_cast<int>(fields_.size()); }
    std::string_view Field(int k) const {
        // A column past the end reads as empty text, and so as 0 in Int. A short row is therefore
        // not an error in itself.
        return k < Size() ? fields_[static_cast<std::size_t>(k)] : std::string_view("", 0);
    }

    // atoi's reading (blanks, sign, digits), clamped to the int range; 0 for a missing field.
    int Int(int k) const {
        const std::string_view f = Field(k);
        std::size_t i = 0;
        while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
        bool negative = false;
        if (i < f.size() && (f[i] == '-' || f[i] == '+')) negative = f[i++] == '-';
        long long v = 0;
        for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
            v = v * 10 + (f[i] - '0');
            // Cut at each digit, so a long run of digits cannot overflow. The limit is one above
            // INT_MAX because -2147483648 needs it; without the minus sign the same value ends as
            // INT_MAX below.
            if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
        }
        if (negative) v = -v;
        if (v > INT_MAX) return INT_MAX;
        if (v < INT_MIN) return INT_MIN;
        return static_cast<int>(v);
    }
    double Double(int k) const {
        // atof needs a closing zero byte, which a view into the line does not have, so the field
        // is copied first.
        const std::string f(Field(k));
        return std::atof(f.c_str());
    }
    void Text(int k, char* dst, std::size_t size) const { plat::CopyText(dst, size, Field(k)); }

private:
    std::vector<std::string_view> fields_;
};

class SnapshotReader {
public:
    SnapshotReader(std::FILE* f, std::uint64_t fileSize, int version)
        : file_(f), fileSize_(fileSize), old_(version < kCurrentDataVersion) {}
    ~SnapshotReader() = default;
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    bool Read(Snapshot* s);

private:
    // The next non-empty line, split. A last line cut off without its newline is no line.
    bool Next() {
        for (;;) {
            std::string_view line;
            if (!NextLine(&line)) return false;
            // The file is opened in binary mode, so the CR is still there and is removed here.
            // Only then does an empty CR LF row count as empty and get skipped.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) continue;
            row_.Split(line);
            return true;
        }
    }
    // Lines are taken from a large buffer in place; the buffer grows for a line longer than it.
    bool NextLine(std::string_view* line) {
        for (;;) {
            if (begin_ < end_) {
                // The result points into buffer_ and holds only until the next call, which may
                // move or enlarge the buffer. The fields of row_ are bound to this as well, so
                // values needed later have to be copied out before Next.
                const char* at = static_cast<const char*>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
                if (at) {
                    const std::size_t stop = static_cast<std::size_t>(at - buffer_.data());
                    *line = std::string_view(buffer_.data() + begin_, stop - begin_);
                    begin_ = stop + 1;
                    return true;
                }
            }
            if (eof_) return false;
            // The unfinished line moves to the front, and the next block is read in behind it.
            if (begin_ > 0) {
                std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            }
            // Still full after the move means that one line fills the whole buffer, so it is
            // doubled; otherwise fread would be asked for 0 bytes and the end of the file assumed.
            if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
            const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
            if (got == 0) eof_ = true;
            end_ += got;
        }
    }
    // A section name line (with or without its comma), then its count, which must fit `limit`.
    bool Section(const char* name, int limit, int* count) {
        // The name must stand on exactly this row. Rows left over from the section before, or a
        // missing one, therefore end the read here instead of being taken for data.
        if (!Next() || row_.Field(0) != name) return false;
        if (!Next()) return false;
        const int n = row_.Int(0);
        // An overlong number arrives from Int as INT_MAX, which is still above the highest value
        // FileLimit gives.
        if (n < 0 || n > limit) return false;
        *count = n;
        return true;
    }
    // Counts of the tables that are allocated for the file: every record takes at least a line.
    int FileLimit() const {
        // A line that is not empty takes at least 2 bytes with its newline, so a file of 1000
        // bytes cannot hold more than 500 records. The cap of INT_MAX - 1 leaves room for the + 1
        // of the allocation.
        const std::uint64_t lines = fileSize_ / 2;
        return lines > static_cast<std::uint64_t>(INT_MAX - 1) ? INT_MAX - 1 : static_cast<int>(lines);
    }

    bool ReadDiagrams(Snapshot* s);
    bool ReadTrains(Snapshot* s);
    bool ReadUnits(Snapshot* s);
    bool ReadPoints(Snapshot* s);
    bool ReadLevers(Snapshot* s);
    bool ReadButtons(Snapshot* s);
    bool ReadStations(Snapshot* s);
    bool ReadRails(Snapshot* s);
    template <class K>
    bool ReadAccidents(const char* name, K*& list, int& count, int& capacity);
    void AccidentTexts(int first, AccidentTexts*& texts);

    std::FILE* file_;
    std::uint64_t fileSize_;
    bool old_;  // data older than the current version: some columns are missing
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    Row row_;
};

bool SnapshotReader::ReadDiagrams(Snapshot* s) {
    int n = 0;
    if (!Section("diagram", FileLimit(), &n)) return false;
    AllocSnapshotDiagrams(s, n);
    s->diagramCount = n;
    std::vector<DEvent> events;
    for (int j = 0; j <= n; ++j) {
        if (!Next()) return false;
        Diagram& d = s->diagrams[j];
        int f = 0;
        for (int k = 0; k < kDiagramHead.count; ++k) SetWord(d, kDiagramHead, k, row_.Int(f++));
        row_.Text(f++, d.trainNumber, sizeof d.trainNumber);
        row_.Text(f++, d.destText, sizeof d.destText);
        row_.Text(f++, d.nickname, sizeof d.nickname);
        row_.Text(f++, d.remarks, sizeof d.remarks);
        for (int k = 0; k < kDiagramTail.count; ++k) {
            // Older data has neither the edit mark nor the source diagram.
            if (old_ && (k == 2 || k == 3)) continue;
            // f moves only for columns that are in the row. The head and the four texts take
            // columns 0 to 21, so word 4 comes from column 26 in current data and from column 24
            // in older data. The skipped words keep the 0 of the new record.
            SetWord(d, kDiagramTail, k, row_.Int(f++));
        }
        if (d.direction == 0) continue;
        // Every list read back starts with its header entry.
        events.assign(1, DEvent{0, 0, DEV_HEADER});
        // The file gives no number of events; the list runs up to its End row. If the file stops
        // before one, Next fails and the whole read with it.
        for (;;) {
            if (!Next()) return false;
            const DEvent e{row_.Int(0), row_.Int(1), row_.Int(2)};
            events.push_back(e);
            if (e.kind == DEV_END) break;
        }
        // Entry 1 exists here, since the loop ends only after an End row has been added. The
        // header takes the rail and time of the first event.
        events[0].rail = events[1].rail;
        events[0].time = events[1].time;
        SetEvents(d, events.data(), static_cast<int>(events.size()));
    }
    return true;
}

bool SnapshotReader::ReadTrains(Snapshot* s) {
    int n = 0;
    if (!Section("train", FileLimit(), &n)) return false;
    AllocSnapshotTrains(s, n);
    s->trainCount = n;
    for (int j = 0; j <= n; ++j) {
        if (!Next()) return false;
        Train& t = s->trains[j];
        int f = 0;
        t.diagram = row_.Int(f++);
        t.headRail = row_.Int(f++);
        t.firstUnit = row_.Int(f++);
        row_.Text(f++, t.name, sizeof t.name);
        t.eventIndex = row_.Int(f++);
        t.delay = row_.Int(f++);
        t.startRail = row_.Int(f++);
        for (int k = 0; k < kTrainBody.count; ++k) SetWord(t, kTrainBody, k, row_.Int(f++));
        t.inertia = row_.Double(f++);
        t.resistanceA = row_.Double(f++);
        t.resistanceB = row_.Double(f++);
        t.resistanceC = row_.Double(f++);
        t.resistanceD = row_.Double(f++);
        t.curveResistance = row_.Double(f++);
        for (int k = 0; k < 6; ++k) t.reserved3[k] = row_.Int(f++);
        row_.Text(f++, t.displayName, sizeof t.displayName);
        // These pointers are not in the file. RestoreSnapshot finds the event from eventIndex and
        // the tables from the series of the train's last unit.
        t.event = nullptr;
        t.accelTable = nullptr;
        t.curveLimitTable = nullptr;

        if (!Next()) return false;
        const int stations = row_.Int(0);
        if (stations == 0) continue;
        // The arrays were sized from the live station table, so a larger count has no room in them
        // and the file is refused as not matching this data.
        if (stations < 0 || stations >= t.stationSlots || !t.stationPassengers) return false;
        if (!Next()) return false;
        // Older data has only the total per station. With four groups a current row has five
        // numbers per station, so station 3 starts at column (3 - 1) x 5 = 10; in older data it is
        // column 2.
        const int per = old_ ? 1 : 1 + kPassengerGroups;
        for (int k = 1; k <= stations; ++k) {
            const int at = (k - 1) * per;
            t.stationPassengers[k] = row_.Int(at);
            for (int g = 0; g < kPassengerGroups; ++g) t.groupPassengers[g][k] = old_ ? 0 : row_.Int(at + 1 + g);
        }
    }
    return true;
}

bool SnapshotReader::ReadUnits(Snapshot* s) {
    int n = 0;
    // The unit table is not sized from the file but was allocated by NewSnapshot for the live
    // units. A file with more units than that is refused.
    if (!Section("unit", s->unitCapacity - 1, &n)) return false;
    s->unitCount = n;
    for (int j = 0; j <= n; ++j) {
        if (!Next()) return false;
        Unit& u = s->units[j];
        u.diagram = row_.Int(0);
        u.train = row_.Int(1);
        u.prevUnit = row_.Int(2);
        u.nextUnit = row_.Int(3);
        u.series = row_.Int(4);
        row_.Text(5, u.name, sizeof u.name);
        u.reserved = row_.Int(6);
        if (!Next()) return false;
        const int records = row_.Int(0);
        if (records < 0 || records > kRunBufferRecords) return false;
        // May be null when there are no records; the loop then does not run.
        RunRecord* buf = EnsureRunBuffer(s, j, records);
        for (int k = 0; k < records; ++k) {
            if (!Next()) return false;
            buf[k] = RunRecord{row_.Int(0), row_.Int(1), row_.Int(2), row_.Int(3), row_.Int(4), row_.Int(5)};
        }
    }
    return true;
}

bool SnapshotReader::ReadPoints(Snapshot* s) {
    int n = 0;
    if (!Section("point", s->pointCapacity - 1, &n)) return false;
    s->pointCount = n;
    // The orders stand before the rest of a point, but their cursor comes only in its last row.
    // They wait here, the closing order included, until SetOrders can take both.
    std::vector<PointOrder> orders;
    for (int j = 0; j <= n; ++j) {
        Point& p = s->points[j];
        orders.clear();
        for (;;) {
            if (!Next()) return false;
            const PointOrder o{row_.Int(0), row_.Int(1), row_.Int(2)};
            orders.push_back(o);
            if (o.diagram == 0) break;
        }
        for (int a = 0; a < kPointRails; ++a) {
            if (!Next()) return false;
            p.rails[a] = row_.Int(0);
            for (int b = 0; b < kPointPositions; ++b) {
                if (!Next()) return false;
                p.passable[a][b] = row_.Int(0);
                p.nextLinks[a][b] = row_.Int(1);
                p.prevLinks[a][b] = row_.Int(2);
            }
        }
        if (!Next()) return false;
        int f = 0;
        for (int k = 0; k < kPointWords.count; ++k) SetWord(p, kPointWords, k, row_.Int(f++));
        row_.Text(f++, p.key, sizeof p.key);
        const int cursor = row_.Int(f++);
        for (int r = 0; r < kPointRequestSlots; ++r) {
            p.requestDiagram[r] = row_.Int(f++);
            p.requestTrain[r] = row_.Int(f++);
            p.requestRail[r] = row_.Int(f++);
            p.requestState[r] = row_.Int(f++);
            p.slotSeen[r] = row_.Int(f++);
        }
        p.spare = row_.Int(f++);
        SetOrders(p, orders.data(), static_cast<int>(orders.size()), cursor);
    }
    return true;
}

bool SnapshotReader::ReadLevers(Snapshot* s) {
    int n = 0;
    if (!Section("route_lever", s->routeLeverCapacity - 1, &n)) return false;
    s->routeLeverCount = n;
    for (int j = 0; j <= n; ++j) {
        if (!Next()) return false;
        RouteLever& r = s->routeLevers[j];
        // Older rows of 16 fields or fewer lack the station-stop word.
        const bool short_ = old_ && row_.Size() <= 16;
        int f = 0;
        // For a short row word 2 becomes 0 without using up a column, so word 3 comes from column
        // 2. An older row with 17 fields is read in full.
        for (int k = 0; k < kLeverWords.count; ++k) SetWord(r, kLeverWords, k, short_ && k == 2 ? 0 : row_.Int(f++));
    }
    return true;
}

bool SnapshotReader::ReadButtons(Snapshot* s) {
    int n = 0;
    if (!Section("route_button", s->routeButtonCapacity - 1, &n)) return false;
    s->routeButtonCount = n;
    for (int j = 0; j <= n; ++j) {
        if (!Next()) return false;
        RouteButton& b = s->routeButtons[j];
        b = RouteButton{row_.Int(0), row_.Int(1), row_.Int(2), row_.Int(3), row_.Int(4),
                        row_.Int(5), row_.Int(6), row_.Int(7), row_.Int(8)};
    }
    return true;
}

bool SnapshotReader::ReadStations(Snapshot* s) {
    int n = 0;
    // A station index is used both for the record and for the element in each passenger array, so
    // the count has to fit both.
    const int limit = s->stationCapacity - 1 < s->stationSlots - 1 ? s->stationCapacity - 1 : s->stationSlots - 1;
    if (!Section("station", limit, &n)) return false;
    s->stationCount = n;
    for (int j = 0; j <= n; ++j) {
        if (!Next()) return false;
        Station& st = s->stations[j];
        int f = 0;
        for (int k = 0; k < kStationHead.count; ++k) SetWord(st, kStationHead, k, row_.Int(f++));
        st.waitingTotal = row_.Int(f++);
        // Older data lacks these two columns. They become 0 and f stays, so that the letter name
        // is still taken from the right column.
        st.generatedTotal = old_ ? 0 : row_.Int(f++);
        st.alightedTotal = old_ ? 0 : row_.Int(f++);
        row_.Text(f++, st.letterName, sizeof st.letterName);
        row_.Text(f++, st.shortName, sizeof st.shortName);
        row_.Text(f++, st.name, sizeof st.name);
        row_.Text(f++, st.melodyFile, sizeof st.melodyFile);
        st.surgeMark = row_.Int(f++);
        st.pathMark = row_.Int(f++);
        st.importTimeDisplay = row_.Int(f++);
        // Older rows hold only the eight arrays per destination; the group arrays are set to 0.
        const int arrays = old_ ? 8 : kStationArrays;
        for (int k = 1; k <= n; ++k) {
            if (!Next()) return false;
            for (int a = 0; a < kStationArrays; ++a) StationArray(st, a)[k] = a < arrays ? row_.Int(a) : 0;
        }
    }
    return true;
}

bool SnapshotReader::ReadRails(Snapshot* s) {
    int n = 0;
    if (!Section("rail", s->railCapacity - 1, &n)) return false;
    s->railCount = n;
    for (int j = 0; j <= n; ++j) {
        if (!Next()) return false;
        SnapshotRailWords& r = s->rails[j];
        r = SnapshotRailWords{row_.Int(0), row_.Int(1), row_.Int(2), row_.Int(3),
                              row_.Int(4), row_.Int(5), row_.Int(6), row_.Int(7)};
        // Older data has no standard stop time, so it is looked up for rails that have a target
        // and is 0 for the rest. This needs the live rails and stop times to be there already,
        // which the reading order provides by putting the stack section last.
        if (old_) {
            const bool stops = g_rails && j >= 1 && j <= g_railCount && j < g_railCapacity && g_rails[j].target;
            r.standardStopTime = stops ? LookupStopTime(g_stopTimes, 0, j, 0) : 0;
        }
    }
    if (!Section("p_rail", s->pRailCapacity - 1, &n)) return false;
    s->pRailCount = n;
    for (int j = 0; j <= n; ++j) {
        if (!Next()) return false;
        s->pRails[j] = SnapshotPRailWords{row_.Int(0), row_.Int(1)};
    }
    return true;
}

void SnapshotReader::AccidentTexts(int first, ::AccidentTexts*& texts) {
    // The leading :: names the type, since this method has the same name. A row read from the file
    // gets a text block even when all its texts are empty.
    if (!texts) texts = new ::AccidentTexts;
    for (int k = 0; k < kAccidentTextCount; ++k) row_.Text(first + k, texts->text[k], kAccidentTextSize);
}

void ReadSchedule(const Row& row, int first, AccidentSchedule* s) {
    if (!s) return;
    *s = AccidentSchedule{row.Int(first), row.Int(first + 1), row.Int(first + 2), row.Int(first + 3)};
}

template <class K>
bool SnapshotReader::ReadAccidents(const char* name, K*& list, int& count, int& capacity) {
    int n = 0;
    if (!Section(name, FileLimit(), &n)) return false;
    // Sized by the file, unlike the units or points. Record 0 is not part of the section, so the
    // rows fill the list from index 1.
    AllocAccidentList(list, count, capacity, n);
    for (int j = 1; j <= n; ++j) {
        if (!Next()) return false;
        K& r = list[j];
        int f = 0;
        // Each record type has its own leading columns, and f is their number. The choice is made
        // at compile time because the branches use fields that the other types do not have.
        if constexpr (std::is_same<K, AccidentBetween>::value) {
            r.targetA = row_.Int(0), r.targetB = row_.Int(1), r.reserved = row_.Int(2);
            r.speedLimit = row_.Int(3), r.groupLink = row_.Int(4), r.origin = row_.Int(5);
            f = 6;
        } else if constexpr (std::is_same<K, AccidentRail>::value) {
            r.rail = row_.Int(0), r.stopFlag = row_.Int(1), r.speedLimit = row_.Int(2);
            r.groupLink = row_.Int(3), r.betweenLink = row_.Int(4), r.origin = row_.Int(5);
            f = 6;
        } else if constexpr (std::is_same<K, AccidentPoint>::value) {
            r.point = row_.Int(0), r.groupLink = row_.Int(1), r.origin = row_.Int(2);
            f = 3;
        } else if constexpr (std::is_same<K, AccidentUnit>::value) {
            r.unit = row_.Int(0), r.speedLimit = row_.Int(1), r.groupLink = row_.Int(2), r.origin = row_.Int(3);
            f = 4;
        } else {
            r.station = row_.Int(0), r.surgeFactor = row_.Int(1), r.groupLink = row_.Int(2), r.origin = row_.Int(3);
            f = 4;
        }
        // The schedule takes the four columns from f on, so the texts start at f + 4: for a point
        // the schedule is in columns 3 to 6 and the texts begin at 7.
        ReadSchedule(row_, f, r.schedule);
        AccidentTexts(f + 4, r.texts);
    }
    return true;
}

bool SnapshotReader::Read(Snapshot* s) {
    // The header is three rows here, as Next passes over the empty ones that WriteSnapshotFile
    // puts between them.
    if (!Next()) return false;
    s->time = row_.Int(0);
    if (!Next()) return false;
    s->signalStopSeconds = row_.Int(0);
    if (!Next()) return false;
    s->terminalDelaySeconds = row_.Int(0);
    s->withRunRecords = 1;
    // The first section that fails ends the read, because the rows behind it can no longer be
    // assigned. ReadRails takes the rail and the p_rail section together.
    return ReadDiagrams(s) && ReadTrains(s) && ReadUnits(s) && ReadPoints(s) && ReadLevers(s) && ReadButtons(s) &&
           ReadStations(s) && ReadRails(s) &&
           ReadAccidents("accident_between", s->accidentBetweens, s->accidentBetweenCount, s->accidentBetweenCapacity) &&
           ReadAccidents("accident_rail", s->accidentRails, s->accidentRailCount, s->accidentRailCapacity) &&
           ReadAccidents("accident_point", s->accidentPoints, s->accidentPointCount, s->accidentPointCapacity) &&
           ReadAccidents("accident_unit", s->accidentUnits, s->accidentUnitCount, s->accidentUnitCapacity) &&
           ReadAccidents("accident_station", s->accidentStations, s->accidentStationCount, s->accidentStationCapacity);
}

}  // namespace

int ReadSnapshotFile(Snapshot* s, const char* path, void* owner, int dataVersion, std::string* failure) {
    // s must come from NewSnapshot made for the present live data, since several tables are
    // limited by its capacities. After a result of 0 it may be partly filled and should only be
    // destroyed.
    if (!s || !path) return 0;
    // Shown on the owner window; the caller gets the text as one line.
    auto fail = [owner, path, failure](const char* format) {
        const std::string text = plat::Format(format, path);
        if (owner) plat::MessageBox(owner, text.c_str(), "ファイル読み込みエラー", plat::MB_OK);
        if (failure) *failure = text.substr(0, text.find('\n'));
        return 0;
    };
    std::FILE* f = plat::FOpen(path, "rb");
    if (!f) return fail("ファイル'%s'は開けませんでした。\n");
    plat::FileEntry entry;
    // If the size cannot be found, the largest value stands in for it and only the cap in
    // FileLimit remains. A count too large for the memory then ends in the catch below.
    const std::uint64_t size = plat::GetFileEntry(path, &entry) ? entry.size : UINT64_MAX;
    bool ok = false;
    try {
        SnapshotReader reader(f, size, dataVersion);
        ok = reader.Read(s);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Reached after success, failure and a caught bad_alloc alike, so the file is closed on each
    // of these ways before the result is judged.
    if (std::fclose(f) != 0) return fail("ファイル'%s'は閉じられませんでした。\n");
    if (!ok) return fail("ファイル'%s'は、壊れているか、現在のデータのものではないため、読み込めませんでした。\n");
    // Set only after a complete read. It marks the snapshot as belonging to the data loaded now,
    // which SnapshotFitsLiveData asks for.
    s->dataStamp = g_dataStamp;
    return 1;
}

// ---- the stack section of the dia text ----

namespace storage {

namespace {

bool WriteStackSection(WriteContext& ctx) {
    // A save without a snapshot is a success that leaves the section out, marker included.
    if (!ctx.snapshot) return true;
    ctx.Marker(kSecStack);
    return WriteSnapshotFile(ctx.file, ctx.snapshot) != 0;
}

bool ReadStackSection(ReadContext& ctx) {
    const char* path = g_sectionPaths[kSecStack];
    // A dia file without this section is normal; nothing is read and no snapshot is left behind.
    if (!path[0]) return true;
    // Made only now, when the other sections have been read, so its capacities follow the tables
    // of the file being loaded.
    Snapshot* s = NewSnapshot(1);
    std::string failure;
    if (!ReadSnapshotFile(s, path, ctx.window, ctx.version, &failure)) {
        // A damaged section fails the read like any other; the message list keeps why, also when
        // no window saw a box.
        DestroySnapshot(s);
        if (g_messageList) g_messageList->AddMessage(failure.c_str());
        return false;
    }
    // A snapshot from an earlier pass is replaced. The context holds the new one until
    // ReadDiaTables takes it over, or destroys it when the read fails.
    DestroySnapshot(ctx.loadedSnapshot);
    ctx.loadedSnapshot = s;
    return true;
}

}  // namespace

void RegisterStackSection() {
    SectionSpec spec;
    spec.slot = kSecStack;
    spec.write = WriteStackSection;
    spec.read = ReadStackSection;
    RegisterSection(spec);
}

}  // namespace storage
