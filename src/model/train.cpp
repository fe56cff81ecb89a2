#include "model/train.h"

#include <cstdint>
#include <cstring>

#include "model/accident.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/record_table.h"
#include "model/series.h"
#include "model/station.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"

Train* g_trains = nullptr;
int g_trainCount = 0;
int g_trainCapacity = 0;
Unit* g_units = nullptr;
int g_unitCount = 0;
int g_unitCapacity = 0;

void (*g_recomputeDiagramUnitsHook)() = nullptr;
unsigned g_riderCountWrites = 0;

namespace {

std::uint64_t g_riderStamps = 0;

// f(a's array, b's array) for each per-station array both records hold; none when either has no
// riders' array.
template <class A, class B, class F>
void ForEachStationArray(A& a, B& b, F f) {
    if (!a.stationPassengers || !b.stationPassengers) return;
    f(a.stationPassengers, b.stationPassengers);
    for (int g = 0; g < kPassengerGroups; ++g) {
        if (a.groupPassengers[g] && b.groupPassengers[g]) f(a.groupPassengers[g], b.groupPassengers[g]);
        if (a.groupRoutes[g] && b.groupRoutes[g]) f(a.groupRoutes[g], b.groupRoutes[g]);
    }
}

// Copies entries [from, to) of every per-station array, each as a block (a snapshot takes every
// train's arrays).
void CopyStationEntries(Train* dst, const Train* src, int from, int to) {
    if (!dst->stationPassengers || !src->stationPassengers) return;
    ++g_riderCountWrites;
    if (to <= from) return;
    ForEachStationArray(*dst, *src, [from, to](auto* d, const auto* s) {
        std::memmove(d + from, s + from, sizeof *d * static_cast<std::size_t>(to - from));
    });
}

int Min(int a, int b) { return a < b ? a : b; }

// The stations in use, never past either record's arrays.
int CopiedEntriesEnd(const Train& a, const Train& b) { return Min(g_stationCount + 1, Min(a.stationSlots, b.stationSlots)); }

// Every word of src, keeping dst's own arrays (their entries are the caller's business).
void CopyTrainFields(Train* dst, const Train* src) {
    int* passengers = dst->stationPassengers;
    int* groups[kPassengerGroups];
    PassengerRouteEntry* routes[kPassengerGroups];
    for (int g = 0; g < kPassengerGroups; ++g) {
        groups[g] = dst->groupPassengers[g];
        routes[g] = dst->groupRoutes[g];
    }
    const int slots = dst->stationSlots;
    *dst = *src;
    dst->stationPassengers = passengers;
    for (int g = 0; g < kPassengerGroups; ++g) {
        dst->groupPassengers[g] = groups[g];
        dst->groupRoutes[g] = routes[g];
    }
    dst->stationSlots = slots;
}

// Every word and every array entry both records hold.
void CopyWholeTrain(Train* dst, const Train* src) {
    CopyTrainFields(dst, src);
    CopyStationEntries(dst, src, 0, Min(dst->stationSlots, src->stationSlots));
}

// A record straight from the allocator: initialised, with arrays for the live station capacity.
void ConstructTrain(Train& t) {
    std::memset(&t, 0, sizeof t);
    InitTrain(&t);
    const int slots = TrainStationSlots();
    AllocTrainStationArrays(&t, slots - 1);
}

// Growth and deletion hand whole records over, arrays included: nothing of a train is lost on
// the way.
void MoveTrain(Train* dst, Train* src) {
    ++g_riderCountWrites;
    FreeTrainStationArrays(dst);
    *dst = *src;
    src->stationPassengers = nullptr;
    for (int g = 0; g < kPassengerGroups; ++g) {
        src->groupPassengers[g] = nullptr;
        src->groupRoutes[g] = nullptr;
    }
    src->stationSlots = 0;
}

struct TrainOps {
    static void Init(Train& t) { ConstructTrain(t); }
    static void Copy(Train& d, const Train& s) { CopyWholeTrain(&d, &s); }
    static void Move(Train& d, Train& s) { MoveTrain(&d, &s); }
    static void Release(Train& t) { FreeTrainStationArrays(&t); }
};
using TrainTable = model::TableOps<Train, TrainOps>;

struct UnitOps {
    static void Init(Unit& u) {
        std::memset(&u, 0, sizeof u);
        InitUnit(&u);
    }
    static void Copy(Unit& d, const Unit& s) { CopyUnit(&d, &s); }
    // The run records go with their unit: one owner, nothing copied.
    static void Move(Unit& d, Unit& s) {
        Release(d);
        CopyUnit(&d, &s);
        d.runBuffer = s.runBuffer;
        d.runWrite = s.runWrite;
        s.runBuffer = nullptr;
        s.runWrite = nullptr;
    }
    static void Release(Unit& u) {
        delete[] u.runBuffer;
        u.runBuffer = nullptr;
        u.runWrite = nullptr;
    }
};
using UnitTable = model::TableOps<Unit, UnitOps>;

}  // namespace

// ---- trains ----

int TrainStationSlots() { return g_stationCapacity > 0 ? g_stationCapacity : 1; }

void AllocTrainStationArrays(Train* t, int n) {
    if (!t) return;
    FreeTrainStationArrays(t);
    if (n < 0) n = 0;
    const std::size_t entries = static_cast<std::size_t>(n) + 1;
    ++g_riderCountWrites;
    t->stationPassengers = new int[entries]();
    for (int g = 0; g < kPassengerGroups; ++g) {
        t->groupPassengers[g] = new int[entries]();
        t->groupRoutes[g] = new PassengerRouteEntry[entries]();
    }
    t->stationSlots = n + 1;
    NoteRiderEntries(*t);
}

void FreeTrainStationArrays(Train* t) {
    if (!t) return;
    delete[] t->stationPassengers;
    t->stationPassengers = nullptr;
    for (int g = 0; g < kPassengerGroups; ++g) {
        delete[] t->groupPassengers[g];
        t->groupPassengers[g] = nullptr;
        delete[] t->groupRoutes[g];
        t->groupRoutes[g] = nullptr;
    }
    t->stationSlots = 0;
}

void AllocAllTrainStationArrays(Train* trains, int records, int n) {
    if (!trains) return;
    for (int i = 0; i < records; ++i) AllocTrainStationArrays(&trains[i], n);
}

void FreeAllTrainStationArrays(Train* trains, int records) {
    if (!trains) return;
    for (int i = 0; i < records; ++i) FreeTrainStationArrays(&trains[i]);
}

void FitTrainStationArrays() {
    if (!g_trains) return;
    const int slots = TrainStationSlots();
    for (int i = 0; i < g_trainCapacity; ++i) {
        Train& t = g_trains[i];
        if (t.stationSlots == slots && t.stationPassengers) continue;
        Train old{};
        old.stationPassengers = t.stationPassengers;
        for (int g = 0; g < kPassengerGroups; ++g) {
            old.groupPassengers[g] = t.groupPassengers[g];
            old.groupRoutes[g] = t.groupRoutes[g];
        }
        old.stationSlots = t.stationSlots;
        t.stationPassengers = nullptr;
        for (int g = 0; g < kPassengerGroups; ++g) {
            t.groupPassengers[g] = nullptr;
            t.groupRoutes[g] = nullptr;
        }
        AllocTrainStationArrays(&t, slots - 1);
        CopyStationEntries(&t, &old, 0, Min(slots, old.stationSlots));
        FreeTrainStationArrays(&old);
    }
}

void InitTrain(Train* t) {
    if (!t) return;
    // The arrays stay with the record; their entries are emptied like every other field.
    int* passengers = t->stationPassengers;
    int* groups[kPassengerGroups];
    PassengerRouteEntry* routes[kPassengerGroups];
    for (int g = 0; g < kPassengerGroups; ++g) {
        groups[g] = t->groupPassengers[g];
        routes[g] = t->groupRoutes[g];
    }
    const int slots = t->stationSlots;
    NoteTrainWrite(t);
    std::memset(t, 0, sizeof *t);
    t->stationPassengers = passengers;
    for (int g = 0; g < kPassengerGroups; ++g) {
        t->groupPassengers[g] = groups[g];
        t->groupRoutes[g] = routes[g];
    }
    t->stationSlots = slots;
    if (passengers) std::memset(passengers, 0, sizeof(int) * static_cast<std::size_t>(slots));
    for (int g = 0; g < kPassengerGroups; ++g) {
        if (groups[g]) std::memset(groups[g], 0, sizeof(int) * static_cast<std::size_t>(slots));
        if (routes[g]) std::memset(routes[g], 0, sizeof(PassengerRouteEntry) * static_cast<std::size_t>(slots));
    }
    NoteRiderEntries(*t);
    t->cabSpeedValid = 1;
    t->state = 5;
    t->stateTime = g_simTime;
    t->order = 1;
    t->stopTime = g_simTime;
}

void NoteRiderEntries(Train& t) { t.riderStamp = ++g_riderStamps; }

namespace {
// The record's index where p points into the table of n records.
template <class T>
int IndexIn(const T* table, int n, const T* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto base = reinterpret_cast<std::uintptr_t>(table);
    if (!table || at < base || at >= base + sizeof(T) * static_cast<std::size_t>(n > 0 ? n : 0)) return -1;
    return static_cast<int>((at - base) / sizeof(T));
}
}  // namespace

void NoteTrainWrite(const Train* t) {
    if (QuietStretchId() == 0) return;
    const int i = IndexIn(g_trains, g_trainCapacity, t);
    if (i >= 0) g_trainNotes.Note(i);
}

void NoteUnitWrite(const Unit* u) {
    if (QuietStretchId() == 0) return;
    const int i = IndexIn(g_units, g_unitCapacity, u);
    if (i >= 0) g_unitNotes.Note(i);
}

void NoteTrainsWritten() {
    g_trainNotes.NoteAll();
    g_unitNotes.NoteAll();
}

void CopyTrainRecord(Train* dst, const Train* src) {
    if (!dst || !src || dst == src) return;
    const int reserved2 = dst->reserved2;
    const std::uint64_t stamp = dst->riderStamp;  // its entries stay its own
    char warning[sizeof dst->warningText];
    std::memcpy(warning, dst->warningText, sizeof warning);
    NoteTrainWrite(dst);
    CopyTrainFields(dst, src);
    dst->reserved2 = reserved2;
    dst->riderStamp = stamp;
    std::memcpy(dst->warningText, warning, sizeof warning);
}

void CopyTrain(Train* dst, const Train* src) {
    if (!dst || !src || dst == src) return;
    CopyTrainRecord(dst, src);
    CopyStationEntries(dst, src, 1, CopiedEntriesEnd(*dst, *src));
    dst->riderStamp = src->riderStamp;  // in those entries the two now agree
}

bool SameTrainEntries(const Train& a, const Train& b) {
    const int to = CopiedEntriesEnd(a, b);
    bool same = true;
    if (to > 1)
        ForEachStationArray(a, b, [&](const auto* x, const auto* y) {
            same = same && std::memcmp(x + 1, y + 1, sizeof *x * static_cast<std::size_t>(to - 1)) == 0;
        });
    return same;
}

void AllocTrainTable(int n) { TrainTable::Alloc(g_trains, g_trainCapacity, n); }

void FreeTrainTable() { TrainTable::Free(g_trains, g_trainCapacity); }

void GrowTrainTable(int n) { TrainTable::Grow(g_trains, g_trainCapacity, n); }

void DeleteTrainAt(int i) {
    if (!IsTrainIndex(i)) return;
    const int last = g_trainCount;
    NoteTrainsWritten();  // the trains behind move down, the units' trains with them
    TrainTable::DeleteAt(g_trains, g_trainCount, i, [](int, int) {});
    // Net effect of the per-step renumbering: every reference r with i < r <= last becomes r - 1.
    auto shift = [i, last](int& r) {
        if (r > i && r <= last) --r;
    };
    // A unit of the deleted train belongs to none.
    for (int u = 0; g_units && u < g_unitCapacity; ++u) {
        if (g_units[u].train == i) g_units[u].train = 0;
        shift(g_units[u].train);
    }
    // The run-time marks of points and rails name trains too: the trains behind move down, and
    // a mark of the deleted train names none (not the train that moves into its place).
    auto follow = [i, &shift](int& r) {
        if (r == i) r = 0;
        shift(r);
    };
    auto followSigned = [i, last](int& r) {
        const int a = r < 0 ? -r : r;
        if (a == i) r = 0;
        else if (a > i && a <= last) r += r < 0 ? 1 : -1;
    };
    for (int p = 0; g_points && p < g_pointCapacity; ++p) {
        Point& pt = g_points[p];
        // The deleted train's requests go, the others keep their order.
        for (int s = 0; IsPointIndex(p) && s < kPointRequestSlots;) {
            if (pt.requestState[s] != kRequestFree && pt.requestTrain[s] == i)
                RemovePointRequest(p, s);
            else
                ++s;
        }
        for (int s = 0; s < kPointRequestSlots; ++s) shift(pt.requestTrain[s]);
        if (pt.holder == i) pt.holderRail = 0;
        for (int* r : {&pt.claimant, &pt.occupant, &pt.occupant1, &pt.occupant2, &pt.holder, &pt.holderCopy,
                       &pt.turnTrain})
            follow(*r);
    }
    for (int r = 0; g_rails && r < g_railCapacity; ++r) {
        followSigned(g_rails[r].claim);
        followSigned(g_rails[r].previousClaim);
        follow(g_rails[r].occupant);
    }
    if (g_recomputeDiagramUnitsHook) g_recomputeDiagramUnitsHook();
}

// ---- units ----

void InitUnit(Unit* u) {
    if (!u) return;
    NoteUnitWrite(u);
    u->diagram = 0;
    u->train = 0;
    u->prevUnit = 0;
    u->nextUnit = 0;
    u->series = 0;
    u->name[0] = '\0';
    u->reserved = 0;
}

void CopyUnit(Unit* dst, const Unit* src) {
    if (!dst || !src || dst == src) return;
    NoteUnitWrite(dst);
    dst->diagram = src->diagram;
    dst->train = src->train;
    dst->prevUnit = src->prevUnit;
    dst->nextUnit = src->nextUnit;
    dst->series = src->series;
    std::memcpy(dst->name, src->name, sizeof dst->name);
    dst->name[sizeof dst->name - 1] = '\0';
    dst->reserved = src->reserved;
}

void AllocUnitTable(int n) { UnitTable::Alloc(g_units, g_unitCapacity, n); }

void FreeUnitTable() { UnitTable::Free(g_units, g_unitCapacity); }

void GrowUnitTable(int n) { UnitTable::Grow(g_units, g_unitCapacity, n); }

void DeleteUnitAt(int i) {
    if (!IsUnitIndex(i)) return;
    const int last = g_unitCount;
    NoteTrainsWritten();  // the units behind move down, the trains' first units with them
    // The deleted unit's run records go with it; the others move down with their units.
    UnitTable::DeleteAt(g_units, g_unitCount, i);
    auto shift = [i, last](int& r) {
        if (r > i && r <= last) --r;
    };
    for (int u = 0; u < g_unitCapacity; ++u) {
        shift(g_units[u].prevUnit);
        shift(g_units[u].nextUnit);
    }
    for (int t = 0; g_trains && t < g_trainCapacity; ++t) shift(g_trains[t].firstUnit);
    // Planned vehicle failures name their unit by index and must keep naming it; a failure of
    // the deleted unit names none (it must not pass to the unit that moves into its place).
    for (int a = 0; g_accidentUnits && a < g_accidentUnitCapacity; ++a) {
        if (g_accidentUnits[a].unit == i) g_accidentUnits[a].unit = 0;
        shift(g_accidentUnits[a].unit);
    }
    // Diagram.unit names units too; the consist and conflict checks read it.
    if (g_recomputeDiagramUnitsHook) g_recomputeDiagramUnitsHook();
}

void FreeAllSeriesTables() {
    for (int i = 0; i < kSeriesMax; ++i) FreeSeriesTables(&g_series[i]);
    // Trains only borrow the tables; they must not keep pointing at freed ones.
    for (int t = 0; g_trains && t < g_trainCapacity; ++t) {
        g_trains[t].accelTable = nullptr;
        g_trains[t].curveLimitTable = nullptr;
    }
}
