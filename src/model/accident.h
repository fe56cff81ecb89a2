// Disruptions (運転支障): five lists of records, each record owning its schedule and, for the
// first record of a group, a block of five announcement texts.
#pragma once

#include <cstddef>

#include "model/record_table.h"

// Four words, the same shape as a Row. Active while start <= now < end.
struct AccidentSchedule {
    int start;
    int intermediate;
    int expected;
    int end;
};

enum AccidentText {
    kAccidentTitle = 0,
    kAccidentStartText = 1,
    kAccidentStatusText = 2,
    kAccidentExpectedText = 3,
    kAccidentEndText = 4,
    kAccidentTextCount = 5
};
constexpr int kAccidentTextSize = 256;

// The owned text block: five 0-terminated CP932 texts of 256 bytes.
struct AccidentTexts {
    char text[kAccidentTextCount][kAccidentTextSize];
};

// Origin of a record.
constexpr int kAccidentGenerated = 1;
constexpr int kAccidentPlanned = 3;

struct AccidentBetween {
    int targetA;
    int targetB;
    int reserved;
    int speedLimit;  // 0 = suspension
    int groupLink;
    int origin;
    AccidentSchedule* schedule;
    AccidentTexts* texts;
};

struct AccidentRail {
    int rail;
    int stopFlag;
    int speedLimit;
    int groupLink;    // index of the group's first AccidentRail, 0 for the first
    int betweenLink;  // its AccidentBetween, 0 none
    int origin;
    AccidentSchedule* schedule;
    AccidentTexts* texts;
};

struct AccidentPoint {
    int point;
    int groupLink;
    int origin;
    AccidentSchedule* schedule;
    AccidentTexts* texts;
};

struct AccidentUnit {
    int unit;
    int speedLimit;  // 0 = the train must stop
    int groupLink;
    int origin;
    AccidentSchedule* schedule;
    AccidentTexts* texts;
};

struct AccidentStation {
    int station;
    int surgeFactor;
    int groupLink;
    int origin;
    AccidentSchedule* schedule;
    AccidentTexts* texts;
};

extern AccidentBetween* g_accidentBetweens;
extern int g_accidentBetweenCount;
extern int g_accidentBetweenCapacity;
extern AccidentRail* g_accidentRails;
extern int g_accidentRailCount;
extern int g_accidentRailCapacity;
extern AccidentPoint* g_accidentPoints;
extern int g_accidentPointCount;
extern int g_accidentPointCapacity;
extern AccidentUnit* g_accidentUnits;
extern int g_accidentUnitCount;
extern int g_accidentUnitCapacity;
extern AccidentStation* g_accidentStations;
extern int g_accidentStationCount;
extern int g_accidentStationCapacity;

inline bool IsAccidentBetweenIndex(int a) { return model::IsLiveIndex(g_accidentBetweens, g_accidentBetweenCount, a); }
inline bool IsAccidentRailIndex(int a) { return model::IsLiveIndex(g_accidentRails, g_accidentRailCount, a); }
inline bool IsAccidentPointIndex(int a) { return model::IsLiveIndex(g_accidentPoints, g_accidentPointCount, a); }
inline bool IsAccidentUnitIndex(int a) { return model::IsLiveIndex(g_accidentUnits, g_accidentUnitCount, a); }
inline bool IsAccidentStationIndex(int a) { return model::IsLiveIndex(g_accidentStations, g_accidentStationCount, a); }

// How many disruptions may be active at once (settings: AccidentSize).
extern int g_accidentMax;

// The built-in text templates, null until BuildAccidentTemplates.
constexpr int kAccidentTemplateCount = 36;
extern AccidentTexts* g_accidentTemplates;
void BuildAccidentTemplates();
void FreeAccidentTemplates();

// Schedules.
void InitAccidentSchedule(AccidentSchedule* s);
void CopyAccidentSchedule(AccidentSchedule* dst, const AccidentSchedule* src);

// Text blocks. With a source the destination block is made when missing and the five texts copied;
// without one the destination block is freed.
void SetAccidentTexts(AccidentTexts** dst, const AccidentTexts* src);
void ClearAccidentTexts(AccidentTexts* block);
// Replaces every placeholder in all five texts (nothing without a block).
void FillAccidentTexts(AccidentTexts* block, const char* placeholder, const char* value);
// The same for one text of `size` bytes; the result is cut at a character boundary.
void ReplaceAccidentPlaceholder(char* text, std::size_t size, const char* placeholder, const char* value);

// 32-byte lists (between stations and on one rail): one routine serves both.
void AllocAccidentSectionList(AccidentBetween*& list, int& capacity, int n);
void AllocAccidentSectionList(AccidentRail*& list, int& capacity, int n);
void FreeAccidentSectionList(AccidentBetween*& list, int capacity);
void FreeAccidentSectionList(AccidentRail*& list, int capacity);
void GrowAccidentSectionList(AccidentBetween*& list, int& capacity, int n);
void GrowAccidentSectionList(AccidentRail*& list, int& capacity, int n);
void CopyAccidentSection(AccidentBetween* dst, const AccidentBetween* src);
void CopyAccidentSection(AccidentRail* dst, const AccidentRail* src);
void InitAccidentSection(AccidentBetween* r);
void InitAccidentSection(AccidentRail* r);
void DeleteAccidentBetweenAt(int i);
void DeleteAccidentRailAt(int i);

// 20-byte list (points).
void AllocAccidentPointList(AccidentPoint*& list, int& capacity, int n);
void FreeAccidentPointList(AccidentPoint*& list, int capacity);
void GrowAccidentPointList(AccidentPoint*& list, int& capacity, int n);
void CopyAccidentPoint(AccidentPoint* dst, const AccidentPoint* src);
void InitAccidentPoint(AccidentPoint* r);
void DeleteAccidentPointAt(int i);

// 24-byte lists (units and stations): one routine serves both.
void AllocAccidentTargetList(AccidentUnit*& list, int& capacity, int n);
void AllocAccidentTargetList(AccidentStation*& list, int& capacity, int n);
void FreeAccidentTargetList(AccidentUnit*& list, int capacity);
void FreeAccidentTargetList(AccidentStation*& list, int capacity);
void GrowAccidentTargetList(AccidentUnit*& list, int& capacity, int n);
void GrowAccidentTargetList(AccidentStation*& list, int& capacity, int n);
void CopyAccidentTarget(AccidentUnit* dst, const AccidentUnit* src);
void CopyAccidentTarget(AccidentStation* dst, const AccidentStation* src);

// Any of the five lists: n + 1 records (n below 0 counts as 0) and the count set to n.
void AllocAccidentList(AccidentBetween*& list, int& count, int& capacity, int n);
void AllocAccidentList(AccidentRail*& list, int& count, int& capacity, int n);
void AllocAccidentList(AccidentPoint*& list, int& count, int& capacity, int n);
void AllocAccidentList(AccidentUnit*& list, int& count, int& capacity, int n);
void AllocAccidentList(AccidentStation*& list, int& count, int& capacity, int n);
void InitAccidentTarget(AccidentUnit* r);
void InitAccidentTarget(AccidentStation* r);
void DeleteAccidentUnitAt(int i);
void DeleteAccidentStationAt(int i);

// Frees the five global lists (counts are kept, as for every table).
void FreeAllAccidentLists();
