// The timetable's reference tables: train types, dia patterns, velocity types with their
// reference running times, and the standard stop and turnaround times.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/line_style.h"
#include "model/record_table.h"

struct DType {
    int passengerService;  // 1 = carries passengers
    LineStyle lineStyle;
    char letterName[21];
    char shortName[21];
    char name[256];
    char extraName1[21];
    char extraName2[21];
};

constexpr int kDTypeSlots = 128;
extern DType g_dTypes[kDTypeSlots];
extern int g_dTypeLast;  // highest index in use (the file holds rows 0..last)

struct DPattern {
    int templateDiagram;
    int nextPattern;
    int interval;  // seconds, 0 = none
    int baseTime;  // seconds
    char shortName[21];
    char name[259];
};

constexpr int kDPatternSlots = 100;  // 1..99 in use at most
extern DPattern g_dPatterns[kDPatternSlots];
extern int g_dPatternCount;
inline bool IsDPatternIndex(int p) { return model::IsLiveArrayIndex(g_dPatterns, g_dPatternCount, p); }

struct RequireTime {
    int fromRail;
    int toRail;
    int seconds;
    int kind;  // kind of the place reached (2, 3, 4, 5, 6); 0 ends the array
};

struct Velocity {
    int measuringSeries;
    int maxSpeed;  // km/h
    RequireTime* requireTimes;  // owned, ended by kind 0
    char name[21];
    char shortName[21];
    int requireTimeCapacity;  // entries allocated
    int spare;
};

constexpr int kVelocitySlots = 50;
constexpr int kRequireTimeStep = 64;
extern Velocity g_velocities[kVelocitySlots];
extern int g_velocityCount;

struct StopTime {
    int target;      // track-level entry; 0 for a rail-level entry
    int rail;        // rail-level entry
    int turnaround;  // 0 standard stop time, 1 turnaround time
    int seconds;
    int dType;     // 0 = any
    int velocity;  // 0 = any
};

constexpr int kStopTimeStep = 16;
// Entries until one whose target and rail are both 0; room for g_stopTimeCapacity entries plus
// that terminator.
extern StopTime* g_stopTimes;
extern int g_stopTimeCapacity;

// ---- train types and patterns ----
void CopyDType(DType* dst, const DType* src);
void CopyDPattern(DPattern* dst, const DPattern* src);
void DeleteDPatternAt(int p);
// What names pattern p names none: the dias applied from it and the patterns it follows. The
// callers of DeleteDPatternAt clear these first, or they would name the pattern taking p's number.
void ClearDPatternReferences(int p);

// ---- velocity types ----
RequireTime* InitVelocity(Velocity* v);
void GrowRequireTimes(Velocity* v, int capacity);
void FreeVelocityEntries(Velocity* v);
void FreeAllVelocityEntries();
// dst's array is grown to hold src's entries when it is smaller.
void CopyVelocity(Velocity* dst, const Velocity* src);
// Copies src's entries into dst, which holds dstCapacity entries; what does not fit (with the
// terminator) is dropped. Returns the entries copied.
int CopyRequireTimes(RequireTime* dst, int dstCapacity, const RequireTime* src);
void DeleteVelocityAt(int v);
// Dia tables kept beside the live one (the dia editing's undo copy) name velocity types too;
// DeleteVelocityAt renumbers them through this hook: every type r with deleted < r <= last
// becomes r - 1. Null = nothing to do.
extern void (*g_renumberKeptVelocityHook)(int deleted, int last);
int LookupRequireTime(int from, int to, int kind, int v);
void StoreRequireTime(int from, int to, int kind, int v, int seconds);

// Many StoreRequireTime calls in a row (a file's rows): each store finds its entry through an
// index of the types' arrays instead of reading the array, with the same arrays as a result.
// The arrays must change only through it while it lives.
class RequireTimeWriter {
public:
    void Store(int from, int to, int kind, int v, int seconds);

private:
    struct Key {
        int from, to, kind;
        bool operator==(const Key& o) const { return from == o.from && to == o.to && kind == o.kind; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Indexed {
        bool built = false;
        int length = 0;
        std::unordered_map<Key, int, KeyHash> at;  // the first entry of each key
    };
    Indexed& IndexOf(int v);
    Indexed types_[kVelocitySlots];
};

// Entries of the running-time arrays compared by the lookups and stores (a measure of their
// work for tests; it only grows).
std::uint64_t RequireTimeEntriesRead();

// ---- stop times ----
// Empty list (one terminator, capacity 0) / release.
void ResetStopTimes();
void FreeStopTimes();
void CopyStopTime(StopTime* dst, const StopTime* src);
// dst must hold every entry of src and a terminator (StopTimeListLength(src) + 1).
void CopyStopTimeList(StopTime* dst, const StopTime* src);
int StopTimeListLength(const StopTime* list);  // entries before the terminator
void RemoveStopTimeAt(StopTime* entry);
void RemoveStopTime(StopTime* list, int target, int rail, int turnaround, int dType, int velocity);
StopTime* FindStopTimeByTarget(StopTime* list, int target, int turnaround, int dType, int velocity);
StopTime* FindStopTimeByRail(StopTime* list, int rail, int turnaround, int dType, int velocity);
int UpsertStopTime(StopTime* list, int capacity, int target, int rail, int turnaround, int dType,
                   int velocity, int seconds);
StopTime* SetStopTime(StopTime* list, int* capacity, int target, int rail, int turnaround, int dType,
                      int velocity, int seconds);
int LookupStopTime(const StopTime* list, int target, int rail, int turnaround);
int LookupStopTimeFor(const StopTime* list, int target, int rail, int turnaround, int dType, int velocity);

// LookupStopTimeFor for many lookups on one list, each an index look-up instead of a walk of the
// list: the same first entry for each key. The list must stay as it is while the index is used.
class StopTimeIndex {
public:
    explicit StopTimeIndex(const StopTime* list);
    int LookupFor(int target, int rail, int turnaround, int dType, int velocity) const;
    int Lookup(int target, int rail, int turnaround) const;  // LookupStopTime

private:
    struct Key {
        int byTarget, key, turnaround, dType, velocity;
        bool operator==(const Key& o) const {
            return byTarget == o.byTarget && key == o.key && turnaround == o.turnaround && dType == o.dType &&
                   velocity == o.velocity;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    const StopTime* Find(bool byTarget, int key, int turnaround, int dType, int velocity) const;
    const StopTime* list_;
    std::unordered_map<Key, int, KeyHash> first_;
};

// Entries of stop-time lists walked by the lookups (a measure of their work for tests; it only
// grows).
std::uint64_t StopTimeEntriesRead();

// With the check on, every StopTimeIndex lookup is made by the walk of the list too and a
// difference is counted.
struct StopTimeIndexCheck {
    long checked = 0;
    long misses = 0;
};
void SetStopTimeIndexCheck(bool on);
StopTimeIndexCheck StopTimeIndexCheckCounts();

void AssignRailStopTimes();
