// The timetable's reference tables: train types, dia patterns, velocity types with their
// reference running times, and the standard stop and turnaround times.
#pragma once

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
void AssignRailStopTimes();
