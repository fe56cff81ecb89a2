// Targets (a station as the timetable sees it) and the Platform tracks each one owns.
#pragma once

#include "model/record_table.h"

struct Platform {
    int railA;
    int railB;  // twin of railA, 0 = none
    int spare;
    int upOrder;
    int downOrder;
    char shortName[21];
    char name[256];
};

struct Target {
    int key;
    int scale;
    int timeDisplay;
    int reserved;
    int platformCount;
    int trackNameDisplay;
    int trackSeparator;
    int axisPosition[10];
    char letterName[21];
    char shortName[21];
    char name[256];
    int viewWords[4];
    Platform* platforms;  // owned, platformCount entries
};

extern Target* g_targets;
extern int g_targetCount;
extern int g_targetCapacity;
inline bool IsTargetIndex(int t) { return model::IsLiveIndex(g_targets, g_targetCount, t); }
// Target t when it is live, else null.
inline Target* TargetAt(int t) { return IsTargetIndex(t) ? &g_targets[t] : nullptr; }

void AllocTargetTable(int n);
void FreeTargetTable();
void InitTarget(Target* t);
int FindTargetByKey(int key);
Platform* FindPlatformOfRail(int rail);
int FindSiblingRail(int rail);

void BuildPlatforms(int target);
void FillPlatform(int target, int i, int railA, int railB);
void ResizePlatforms(int target, int n);
void DeletePlatformAt(int target, int i);
void CopyPlatform(Platform* dst, const Platform* src);
void InitPlatform(Platform* p);
void FreePlatforms(int target);
void FreeAllPlatforms();
void AddPlatformTrack(int target);
void RemovePlatformTrack(int target, int i);
void GuessTrackName(int target);

// Removing a platform track moves the diagram events of its two rails to their siblings. The
// diagram tables live elsewhere: their owner sets this hook (null = no diagrams to update).
// Each event on rail fromA goes to toA, each event on rail fromB to toB, in one pass; a from
// rail is -1 when the platform has no such rail (so no event matches it).
extern void (*g_moveRailEventsHook)(int fromA, int toA, int fromB, int toB);
