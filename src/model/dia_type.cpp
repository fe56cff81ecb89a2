/*
 * Keeps the numbered tables a timetable refers to and answers how long a run or a stop takes.
 * Running times sit in one array per velocity type, ended by kind 0; stop times sit in one list,
 * ended by an entry with target and rail both 0. Single lookups walk these arrays, while
 * RequireTimeWriter and StopTimeIndex hash the same entries for bulk work and must find the same
 * first match. The fallback rules for stop times are templates shared by the walk and the index.
 * Deleting a pattern or velocity type shifts later slots down by one and renumbers what refers to
 * them, so references to the deleted number have to be dealt with before the shift.
 */
#include "model/dia_type.h"

#include <algorithm>
#include <cstring>

#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/settings.h"
#include "platform/text/cp932.h"

DType g_dTypes[kDTypeSlots] = {};
int g_dTypeLast = 0;
DPattern g_dPatterns[kDPatternSlots] = {};
int g_dPatternCount = 0;
Velocity g_velocities[kVelocitySlots] = {};
int g_velocityCount = 0;
StopTime* g_stopTimes = nullptr;
int g_stopTimeCapacity = 0;
void (*g_renumberKeptVelocityHook)(int deleted, int last) = nullptr;

namespace {

// Both fields must be 0: a track-level entry has rail 0 and a rail-level entry has target 0, so
// testing one field alone would end the list at a valid entry.
bool IsTerminator(const StopTime& s) { return s.target == 0 && s.rail == 0; }

// Departure and operational stop share the arrival's entry, so a time stored under one of the
// three kinds is found under the others. Stores and lookups both have to pass through here, or
// their keys would not meet.
int NormalRequireKind(int kind) {
    return (kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP) ? DEV_ARRIVAL : kind;
}

// The bound is the table size, not g_velocityCount, so slot 0 and slots above the count are
// accepted too.
Velocity* VelocityAt(int v) { return (v >= 0 && v < kVelocitySlots) ? &g_velocities[v] : nullptr; }

// Entries of a RequireTime array before its terminator, never reading past capacity.
int RequireTimeLength(const Velocity* v) {
    if (!v->requireTimes) return 0;
    int n = 0;
    while (n < v->requireTimeCapacity && v->requireTimes[n].kind != 0) ++n;
    // Equals the capacity when no terminator was found, so the slot at this index may lie outside
    // the array.
    return n;
}

// Both counters follow the cost of a linear search: a hit on the third entry adds 3, a miss in a
// list of five adds 5.
std::uint64_t g_stopTimeEntriesRead = 0;
std::uint64_t g_requireTimeEntriesRead = 0;
bool g_stopTimeIndexCheck = false;
StopTimeIndexCheck g_stopTimeIndexCheckCounts;

// List is StopTime or const StopTime, so one walk serves the editing finders and the read-only
// lookups. Zero in dType or velocity is compared literally here; treating 0 as "any" is left to
// the callers, which search again with 0.
template <class List>
List* FindStopTimeBy(List* list, bool byTarget, int key, int turnaround, int dType, int velocity) {
    if (!list) return nullptr;
    List* p = list;
    for (; !IsTerminator(*p); ++p) {
        if ((byTarget ? p->target : p->rail) == key && p->turnaround == turnaround && p->dType == dType &&
            p->velocity == velocity) {
            g_stopTimeEntriesRead += static_cast<std::uint64_t>(p - list) + 1;
            return p;
        }
    }
    g_stopTimeEntriesRead += static_cast<std::uint64_t>(p - list);
    return nullptr;
}

// An invalid rail gives 0, which the lookups take as "no track", so they go on to the default
// time.
int RailTarget(int rail) { return IsRailIndex(rail) ? g_rails[rail].target : 0; }

int DefaultStopTime(int turnaround) { return turnaround ? g_diaSetting.reverse : g_diaSetting.standard; }

// LookupStopTime over any finder of the first entry of a key of any train and velocity type.
template <class Find>
int StandardStopTimeForKeys(const Find& find, int target, int rail, int turnaround) {
    // A rail's own entry wins over its track's. When it has none, the target passed in is replaced
    // by the one the rail belongs to, so the caller's target counts only with rail 0.
    if (rail != 0) {
        if (const StopTime* s = find(false, rail, turnaround)) return s->seconds;
        target = RailTarget(rail);
    }
    if (target != 0)
        if (const StopTime* s = find(true, target, turnaround)) return s->seconds;
    return DefaultStopTime(turnaround);
}

// LookupStopTimeFor over any finder of the first entry of a key.
template <class Find>
int StopTimeForKeys(const Find& find, int target, int rail, int turnaround, int dType, int velocity) {
    // The setting picks which one of the two keys narrows the search; the other is 0. For type 3
    // and velocity 2 the specific key is (0, 2) with the setting on and (3, 0) with it off, so an
    // entry naming both is not matched.
    int typeKey = g_diaSetting.stop_time_velocity ? 0 : dType;
    int velocityKey = g_diaSetting.stop_time_velocity ? velocity : 0;
    if (rail != 0) {
        const StopTime* s = find(false, rail, turnaround, typeKey, velocityKey);
        // The general entry of the rail is tried before anything of the track. The full order is
        // rail specific, rail general, track specific, track general, default: a rail's general
        // time beats a more specific time of its track.
        if (!s) s = find(false, rail, turnaround, 0, 0);
        if (s) return s->seconds;
        target = RailTarget(rail);
    }
    if (target != 0) {
        const StopTime* s = find(true, target, turnaround, typeKey, velocityKey);
        if (!s) s = find(true, target, turnaround, 0, 0);
        if (s) return s->seconds;
    }
    return DefaultStopTime(turnaround);
}

// The first entry of vel's array (of length n) with the key, or -1.
int FindRequireTime(const Velocity* vel, int n, int from, int to, int kind) {
    for (int i = 0; i < n; ++i) {
        const RequireTime& r = vel->requireTimes[i];
        if (r.fromRail == from && r.toRail == to && r.kind == kind) {
            g_requireTimeEntriesRead += static_cast<std::uint64_t>(i) + 1;
            return i;
        }
    }
    g_requireTimeEntriesRead += static_cast<std::uint64_t>(n);
    return -1;
}

// Entry i of an array of length n goes; the later ones move up.
void RemoveRequireTimeAt(Velocity* vel, int i, int n) {
    // Moving down to a lower address with a forward copy is valid although the ranges overlap. The
    // freed last slot is cleared next and becomes the terminator.
    std::copy(vel->requireTimes + i + 1, vel->requireTimes + n, vel->requireTimes + i);
    vel->requireTimes[n - 1] = RequireTime{0, 0, 0, 0};
}

// A new entry after the n of the array, growing it so that a terminator and one more always fit.
void AppendRequireTime(Velocity* vel, int n, const RequireTime& r) {
    // Slots n and n + 1 are both written below, hence n + 2. With no array yet, capacity 0 and n 0
    // give max(0, 1) + 64 = 65 entries.
    if (!vel->requireTimes || n + 2 > vel->requireTimeCapacity)
        GrowRequireTimes(vel, std::max(vel->requireTimeCapacity, n + 1) + kRequireTimeStep);
    vel->requireTimes[n] = r;
    vel->requireTimes[n + 1] = RequireTime{0, 0, 0, 0};
    // Leaves a spare slot behind the terminator. With capacity 64 and n = 62, the entry goes to 62
    // and the terminator to 63, the last slot, so the array grows to 128 at once.
    if (n + 1 >= vel->requireTimeCapacity - 1) GrowRequireTimes(vel, vel->requireTimeCapacity + kRequireTimeStep);
}

}  // namespace

// ---- train types and patterns ----

void CopyDType(DType* dst, const DType* src) {
    if (dst == src) return;
    dst->passengerService = src->passengerService;
    CopyLineStyle(&dst->lineStyle, &src->lineStyle);
    plat::CopyText(dst->letterName, src->letterName);
    plat::CopyText(dst->shortName, src->shortName);
    plat::CopyText(dst->name, src->name);
}

// Copies the pattern numbers as they are; DeleteDPatternAt corrects nextPattern after the move.
void CopyDPattern(DPattern* dst, const DPattern* src) {
    if (dst == src) return;
    dst->templateDiagram = src->templateDiagram;
    dst->nextPattern = src->nextPattern;
    dst->interval = src->interval;
    dst->baseTime = src->baseTime;
    plat::CopyText(dst->shortName, src->shortName);
    plat::CopyText(dst->name, src->name);
}

void ClearDPatternReferences(int p) {
    // 0 stands for "no pattern", so there is nothing to clear for it.
    if (p < 1) return;
    for (int d = 1; g_diagrams && d <= g_diagramCount && d < g_diagramCapacity; ++d)
        if (g_diagrams[d].appliedPattern == p) g_diagrams[d].appliedPattern = 0;
    for (int q = 1; IsDPatternIndex(q); ++q)
        if (g_dPatterns[q].nextPattern == p) g_dPatterns[q].nextPattern = 0;
}

void DeleteDPatternAt(int p) {
    if (g_dPatternCount <= 0 || p < 1 || p > g_dPatternCount) return;
    // The shift reads slot q + 1 up to the count, so the count may not exceed the last index, 99
    // of 100 slots.
    if (g_dPatternCount >= kDPatternSlots) g_dPatternCount = kDPatternSlots - 1;
    // The last pattern has nothing behind it to move, so lowering the count is enough; its slot
    // keeps its contents.
    if (p >= g_dPatternCount) {
        --g_dPatternCount;
        return;
    }
    // Rising order matters. Deleting 2 of 4 moves 3 to 2 and renames references 3 to 2, then does
    // the same for 4 to 3. In falling order a reference to 4 would become 3 and then 2.
    for (int q = p; q < g_dPatternCount; ++q) {
        CopyDPattern(&g_dPatterns[q], &g_dPatterns[q + 1]);
        if (g_diagrams) {
            NoteDiagramsWritten();
            for (int i = 0; i <= g_diagramCount; ++i) {
                Diagram& d = g_diagrams[i];
                if (d.patternTemplate == q + 1) d.patternTemplate = q;
                if (d.appliedPattern == q + 1) d.appliedPattern = q;
            }
        }
        // Runs after the copy, so the nextPattern just moved into slot q is corrected along with
        // the rest.
        for (int k = 0; k <= g_dPatternCount; ++k)
            if (g_dPatterns[k].nextPattern == q + 1) g_dPatterns[k].nextPattern = q;
    }
    // The old last slot still holds a copy of the pattern now one place lower, so it is emptied
    // before the count drops.
    g_dPatterns[g_dPatternCount] = DPattern{};
    --g_dPatternCount;
}

// ---- velocity types ----

RequireTime* InitVelocity(Velocity* v) {
    // An existing array is kept at its size and merely marked empty by a terminator in slot 0. A
    // slot being set up for the first time must therefore have a null pointer, not an undefined
    // one.
    if (!v->requireTimes) {
        v->requireTimes = new RequireTime[kRequireTimeStep]();
        v->requireTimeCapacity = kRequireTimeStep;
    }
    v->requireTimes[0] = RequireTime{0, 0, 0, 0};
    v->measuringSeries = 1;
    v->maxSpeed = g_mapSetting.MaxSpeed;
    v->name[0] = '\0';
    v->shortName[0] = '\0';
    return v->requireTimes;
}

// Also shrinks: entries beyond capacity - 1 are dropped so that the terminator fits. The array is
// replaced, so pointers into the old one are invalid afterwards.
void GrowRequireTimes(Velocity* v, int capacity) {
    if (capacity < 1) capacity = 1;
    // Measured before the old array is released and its capacity overwritten, since the length
    // depends on both.
    int keep = RequireTimeLength(v);
    if (keep > capacity - 1) keep = capacity - 1;
    auto* fresh = new RequireTime[static_cast<std::size_t>(capacity)]();
    if (v->requireTimes) std::copy(v->requireTimes, v->requireTimes + keep, fresh);
    fresh[keep] = RequireTime{0, 0, 0, 0};
    delete[] v->requireTimes;
    v->requireTimes = fresh;
    v->requireTimeCapacity = capacity;
}

// Pointer and capacity are reset together, so a second call does nothing and InitVelocity
// allocates anew.
void FreeVelocityEntries(Velocity* v) {
    delete[] v->requireTimes;
    v->requireTimes = nullptr;
    v->requireTimeCapacity = 0;
}

void FreeAllVelocityEntries() {
    for (Velocity& v : g_velocities) FreeVelocityEntries(&v);
}

// One slot is kept for the terminator, so a dst of 64 takes at most 63 entries. The capacity of
// src is not known here: it must end with kind 0 unless dst fills up first.
int CopyRequireTimes(RequireTime* dst, int dstCapacity, const RequireTime* src) {
    if (!dst || dstCapacity < 1) return 0;
    int n = 0;
    if (src)
        for (; n < dstCapacity - 1 && src[n].kind != 0; ++n) dst[n] = src[n];
    dst[n] = RequireTime{0, 0, 0, 0};
    return n;
}

void CopyVelocity(Velocity* dst, const Velocity* src) {
    // Beyond saving work, this protects the data: a self-copy that had to reallocate would free
    // the array it is about to read.
    if (dst == src) return;
    dst->measuringSeries = src->measuringSeries;
    dst->maxSpeed = src->maxSpeed;
    // The + 1 counts when src is full with no terminator: capacity 64 and length 64 need 65. The
    // entries are copied, not the pointer, so each type owns its own array; a dst array already
    // large enough is reused.
    int needed = std::max(src->requireTimeCapacity, RequireTimeLength(src) + 1);
    if (!dst->requireTimes || dst->requireTimeCapacity < needed) {
        FreeVelocityEntries(dst);
        dst->requireTimes = new RequireTime[static_cast<std::size_t>(needed)]();
        dst->requireTimeCapacity = needed;
    }
    // src may lack a terminator within its capacity; copy only what it holds.
    int n = RequireTimeLength(src);
    std::copy(src->requireTimes, src->requireTimes + n, dst->requireTimes);
    dst->requireTimes[n] = RequireTime{0, 0, 0, 0};
    plat::CopyText(dst->name, src->name);
    plat::CopyText(dst->shortName, src->shortName);
    dst->spare = src->spare;
}

void DeleteVelocityAt(int v) {
    if (v < 1 || g_velocityCount <= 0 || v > g_velocityCount) return;
    // As with patterns, slot q + 1 is read up to the count, so the count may be at most 49 of 50
    // slots.
    if (g_velocityCount >= kVelocitySlots) g_velocityCount = kVelocitySlots - 1;
    // Every stop time keyed to the deleted type goes with it; one left behind would silently
    // move to the type that takes its number.
    if (g_stopTimes) {
        // No step forward after a removal, because the next entry has moved into p; advancing
        // would skip the second of two neighbouring entries of this type.
        for (StopTime* p = g_stopTimes; !IsTerminator(*p);) {
            if (p->velocity == v) RemoveStopTimeAt(p);
            else ++p;
        }
    }
    // Kept copies hear of the last type going too: a dia of theirs on it would name one past the table.
    if (g_renumberKeptVelocityHook) g_renumberKeptVelocityHook(v, g_velocityCount);
    // The last type needs no shift. Its array is released here because the slot is leaving use.
    if (v >= g_velocityCount) {
        FreeVelocityEntries(&g_velocities[v]);
        --g_velocityCount;
        return;
    }
    // Rising order keeps renumbering from touching a reference twice. Deleting 2 of 4 turns 3 into
    // 2 and then 4 into 3. Entries already at q cannot be mistaken for moved ones in the stop-time
    // list, since those of the deleted type were removed above.
    for (int q = v; q < g_velocityCount; ++q) {
        FreeVelocityEntries(&g_velocities[q]);
        InitVelocity(&g_velocities[q]);
        CopyVelocity(&g_velocities[q], &g_velocities[q + 1]);
        if (g_diagrams) {
            for (int i = 0; i <= g_diagramCount; ++i)
                if (g_diagrams[i].velocity == q + 1) g_diagrams[i].velocity = q;
        }
        if (g_stopTimes) {
            for (StopTime* p = g_stopTimes; !IsTerminator(*p); ++p)
                if (p->velocity == q + 1) p->velocity = q;
        }
    }
    // CopyVelocity gave the slot below its own array, so this one is still owned here and would
    // leak if it were not freed.
    FreeVelocityEntries(&g_velocities[g_velocityCount]);
    --g_velocityCount;
}

// 0 means both "no such entry" and "no such type". That is unambiguous because the stores never
// keep a time of 0 seconds.
int LookupRequireTime(int from, int to, int kind, int v) {
    Velocity* vel = VelocityAt(v);
    if (!vel || !vel->requireTimes) return 0;
    kind = NormalRequireKind(kind);
    const int i = FindRequireTime(vel, RequireTimeLength(vel), from, to, kind);
    return i < 0 ? 0 : vel->requireTimes[i].seconds;
}

void StoreRequireTime(int from, int to, int kind, int v, int seconds) {
    Velocity* vel = VelocityAt(v);
    kind = NormalRequireKind(kind);
    // Kind 0 is the terminator; an entry stored with it would hide every entry after it.
    if (!vel || kind == 0) return;
    const int n = RequireTimeLength(vel);
    const int i = FindRequireTime(vel, n, from, to, kind);
    if (i >= 0) {
        // Storing 0 deletes the entry, and if none exists the call changes nothing. If the array
        // held the same key twice, the later entry would then become the one found.
        if (seconds == 0) RemoveRequireTimeAt(vel, i, n);
        else vel->requireTimes[i].seconds = seconds;
        return;
    }
    if (seconds != 0) AppendRequireTime(vel, n, RequireTime{from, to, seconds, kind});
}

std::size_t RequireTimeWriter::KeyHash::operator()(const Key& k) const {
    // The casts to 32 bits keep a negative value from filling the upper half of h with sign bits.
    // Hashes may coincide; Key's == decides.
    std::uint64_t h = static_cast<std::uint32_t>(k.from);
    h = (h ^ static_cast<std::uint32_t>(k.to)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ static_cast<std::uint32_t>(k.kind)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Builds a type's index on first use and again after a removal. The map holds positions, not
// pointers, so it stays valid when the array is reallocated by growth.
RequireTimeWriter::Indexed& RequireTimeWriter::IndexOf(int v) {
    Indexed& ix = types_[v];
    if (ix.built) return ix;
    const Velocity* vel = &g_velocities[v];
    ix.length = RequireTimeLength(vel);
    ix.at.clear();
    ix.at.reserve(static_cast<std::size_t>(ix.length));
    for (int i = 0; i < ix.length; ++i) {
        const RequireTime& r = vel->requireTimes[i];
        // emplace leaves an existing key alone, which matches the linear search: of two equal keys
        // at 4 and 9, position 4 is kept.
        ix.at.emplace(Key{r.fromRail, r.toRail, r.kind}, i);  // the first of a key stays
    }
    g_requireTimeEntriesRead += static_cast<std::uint64_t>(ix.length);
    ix.built = true;
    return ix;
}

void RequireTimeWriter::Store(int from, int to, int kind, int v, int seconds) {
    Velocity* vel = VelocityAt(v);
    kind = NormalRequireKind(kind);
    if (!vel || kind == 0) return;
    Indexed& ix = IndexOf(v);
    const auto found = ix.at.find(Key{from, to, kind});
    if (found != ix.at.end()) {
        const int i = found->second;
        ++g_requireTimeEntriesRead;
        if (seconds != 0) {
            vel->requireTimes[i].seconds = seconds;
        } else {
            // Rare (a row of 0 seconds): the later entries move, so the index is made again.
            RemoveRequireTimeAt(vel, i, ix.length);
            // Positions after i are now one too high, and a later duplicate of the key may have
            // become the first; the next Store for this type rebuilds the index from the array.
            ix.built = false;
        }
        return;
    }
    if (seconds == 0) return;
    // Room for this entry, one more and the terminator, as a store leaves it; grown by doubling
    // (in whole steps) rather than a step at a time, which would copy the array a step's worth
    // of rows each.
    const int n = ix.length;
    // With capacity 64, n = 61 still fits and leaves slot 63 spare; n = 62 needs 65 and grows the
    // array.
    if (!vel->requireTimes || n + 3 > vel->requireTimeCapacity) {
        // Rounded up to whole steps of 64: an absent array wants 3 and gets 64, capacity 64 gets
        // 128, and capacity 65 wants 130 and gets 192. The doubling is done in long long so that
        // it cannot overflow int.
        const long long want = std::max(2LL * vel->requireTimeCapacity, static_cast<long long>(n) + 3);
        GrowRequireTimes(vel, static_cast<int>((want + kRequireTimeStep - 1) / kRequireTimeStep * kRequireTimeStep));
    }
    vel->requireTimes[n] = RequireTime{from, to, seconds, kind};
    vel->requireTimes[n + 1] = RequireTime{0, 0, 0, 0};
    // Index and length are updated along with the array, so the next Store can use them without
    // reading it again.
    ix.at.emplace(Key{from, to, kind}, ix.length);
    ++ix.length;
}

std::uint64_t RequireTimeEntriesRead() { return g_requireTimeEntriesRead; }

// ---- stop times ----

void ResetStopTimes() {
    delete[] g_stopTimes;
    // The zeroed element is the terminator, which the capacity does not count. The first
    // SetStopTime therefore finds no room and allocates.
    g_stopTimes = new StopTime[1]();
    g_stopTimeCapacity = 0;
}

void FreeStopTimes() {
    delete[] g_stopTimes;
    // A null list is valid for the finders and lookups, which treat it as empty, and SetStopTime
    // starts a new one from it.
    g_stopTimes = nullptr;
    g_stopTimeCapacity = 0;
}

void CopyStopTime(StopTime* dst, const StopTime* src) { *dst = *src; }

int StopTimeListLength(const StopTime* list) {
    int n = 0;
    if (list)
        while (!IsTerminator(list[n])) ++n;
    return n;
}

void CopyStopTimeList(StopTime* dst, const StopTime* src) {
    // The terminator is written separately, so a null src gives a valid empty list.
    int n = StopTimeListLength(src);
    if (n > 0) std::copy(src, src + n, dst);
    dst[n] = StopTime{};
}

// Entry must point into a terminated list, since that is what stops the loop. Afterwards the same
// pointer refers to the following entry, or to the terminator if the last one was removed.
void RemoveStopTimeAt(StopTime* entry) {
    if (!entry || IsTerminator(*entry)) return;
    StopTime* p = entry;
    // The test looks at the slot just written, so the terminator is moved down too before the loop
    // ends.
    do {
        p[0] = p[1];
        ++p;
    } while (!IsTerminator(p[-1]));
}

// Matches on all five key fields and removes the first match alone; the seconds play no part.
void RemoveStopTime(StopTime* list, int target, int rail, int turnaround, int dType, int velocity) {
    if (!list) return;
    for (StopTime* p = list; !IsTerminator(*p); ++p) {
        if (p->target == target && p->rail == rail && p->turnaround == turnaround && p->dType == dType &&
            p->velocity == velocity) {
            RemoveStopTimeAt(p);
            return;
        }
    }
}

StopTime* FindStopTimeByTarget(StopTime* list, int target, int turnaround, int dType, int velocity) {
    return FindStopTimeBy(list, true, target, turnaround, dType, velocity);
}

StopTime* FindStopTimeByRail(StopTime* list, int rail, int turnaround, int dType, int velocity) {
    return FindStopTimeBy(list, false, rail, turnaround, dType, velocity);
}

int UpsertStopTime(StopTime* list, int capacity, int target, int rail, int turnaround, int dType,
                   int velocity, int seconds) {
    if (!list) return 0;
    // A non-zero target decides the search by itself and rail is ignored; rail is the key when
    // target is 0.
    StopTime* found = target != 0 ? FindStopTimeByTarget(list, target, turnaround, dType, velocity)
                                  : FindStopTimeByRail(list, rail, turnaround, dType, velocity);
    if (found) {
        found->seconds = seconds;
        return 1;
    }
    int n = StopTimeListLength(list);
    // Capacity excludes the terminator: with capacity 16, the sixteenth entry goes to slot 15 and
    // the terminator to slot 16 of 17. A return of 0 means nothing was written, but an update
    // succeeds even in a full list.
    if (n >= capacity) return 0;
    list[n] = StopTime{target, rail, turnaround, seconds, dType, velocity};
    list[n + 1] = StopTime{};
    return 1;
}

// The caller must keep the returned pointer. When the list grows, the old one is deleted, which
// needs it to come from new[] and invalidates pointers and indexes into it.
StopTime* SetStopTime(StopTime* list, int* capacity, int target, int rail, int turnaround, int dType,
                      int velocity, int seconds) {
    if (!list) {
        list = new StopTime[1]();
        *capacity = 0;
    }
    if (UpsertStopTime(list, *capacity, target, rail, turnaround, dType, velocity, seconds)) return list;
    int n = StopTimeListLength(list);
    // Taking the larger of capacity and length covers a list longer than its stated capacity, so
    // the second upsert has room. From an empty list this gives 16 entries in an array of 17.
    int grown = std::max(*capacity, n) + kStopTimeStep;
    auto* fresh = new StopTime[static_cast<std::size_t>(grown) + 1]();
    CopyStopTimeList(fresh, list);
    delete[] list;
    *capacity = grown;
    UpsertStopTime(fresh, grown, target, rail, turnaround, dType, velocity, seconds);
    return fresh;
}

int LookupStopTime(const StopTime* list, int target, int rail, int turnaround) {
    // Type and velocity are fixed at 0, so entries made for a particular type or velocity are not
    // considered.
    auto find = [list](bool byTarget, int key, int turn) { return FindStopTimeBy(list, byTarget, key, turn, 0, 0); };
    return StandardStopTimeForKeys(find, target, rail, turnaround);
}

int LookupStopTimeFor(const StopTime* list, int target, int rail, int turnaround, int dType, int velocity) {
    auto find = [list](bool byTarget, int key, int turn, int type, int vel) {
        return FindStopTimeBy(list, byTarget, key, turn, type, vel);
    };
    return StopTimeForKeys(find, target, rail, turnaround, dType, velocity);
}

std::size_t StopTimeIndex::KeyHash::operator()(const Key& k) const {
    std::uint64_t h = static_cast<std::uint32_t>(k.key);
    for (int part : {k.byTarget, k.turnaround, k.dType, k.velocity})
        h = (h ^ static_cast<std::uint32_t>(part)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Keeps the list pointer without owning it, and Find returns pointers into that list, so it must
// outlive the index.
StopTimeIndex::StopTimeIndex(const StopTime* list) : list_(list) {
    const int n = StopTimeListLength(list);
    // Two keys per entry, one by target and one by rail. The byTarget part keeps target 5 and rail
    // 5 apart.
    first_.reserve(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const StopTime& s = list[i];
        // The first entry of a key stays, as the walk meets it first.
        first_.emplace(Key{1, s.target, s.turnaround, s.dType, s.velocity}, i);
        first_.emplace(Key{0, s.rail, s.turnaround, s.dType, s.velocity}, i);
    }
    g_stopTimeEntriesRead += static_cast<std::uint64_t>(n);
}

const StopTime* StopTimeIndex::Find(bool byTarget, int key, int turnaround, int dType, int velocity) const {
    const auto found = first_.find(Key{byTarget ? 1 : 0, key, turnaround, dType, velocity});
    return found == first_.end() ? nullptr : list_ + found->second;
}

int StopTimeIndex::LookupFor(int target, int rail, int turnaround, int dType, int velocity) const {
    auto find = [this](bool byTarget, int key, int turn, int type, int vel) { return Find(byTarget, key, turn, type, vel); };
    const int seconds = StopTimeForKeys(find, target, rail, turnaround, dType, velocity);
    // The checking walk adds to the entries-read counter, so measurements of work are higher while
    // the check is on. The index's answer is returned either way.
    if (g_stopTimeIndexCheck) {
        ++g_stopTimeIndexCheckCounts.checked;
        if (seconds != LookupStopTimeFor(list_, target, rail, turnaround, dType, velocity))
            ++g_stopTimeIndexCheckCounts.misses;
    }
    return seconds;
}

int StopTimeIndex::Lookup(int target, int rail, int turnaround) const {
    auto find = [this](bool byTarget, int key, int turn) { return Find(byTarget, key, turn, 0, 0); };
    const int seconds = StandardStopTimeForKeys(find, target, rail, turnaround);
    if (g_stopTimeIndexCheck) {
        ++g_stopTimeIndexCheckCounts.checked;
        if (seconds != LookupStopTime(list_, target, rail, turnaround)) ++g_stopTimeIndexCheckCounts.misses;
    }
    return seconds;
}

std::uint64_t StopTimeEntriesRead() { return g_stopTimeEntriesRead; }

// Switching in either direction zeroes the counts, so they must be read before the check is turned
// off.
void SetStopTimeIndexCheck(bool on) {
    g_stopTimeIndexCheck = on;
    g_stopTimeIndexCheckCounts = StopTimeIndexCheck{};
}

StopTimeIndexCheck StopTimeIndexCheckCounts() { return g_stopTimeIndexCheckCounts; }

void AssignRailStopTimes() {
    if (!g_rails) return;
    // Every platform rail of the line asks: through an index, not a walk of the list each.
    const StopTimeIndex index(g_stopTimes);
    // Rails without a target get 0 rather than the default. The others are looked up by rail
    // first, then by their target, using general entries with turnaround 0.
    for (int r = 1; IsRailIndex(r); ++r) g_rails[r].standardStopTime = g_rails[r].target ? index.Lookup(0, r, 0) : 0;
}
