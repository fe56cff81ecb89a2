// The settings records and globals a dia file's header carries, used by every layer: the
// map settings, the dia settings, the data version, start time, map identity, passenger options,
// display scales and the table of section file paths.
#pragma once

#include "model/map_setting.h"  // MapSetting, g_mapSetting, g_wdiaMode

constexpr int kSettingTextSize = 256;

struct DiaSetting {
    int unit;                // time unit
    int standard;            // standard time
    int reverse;             // reversal time
    int base_target;
    int stop_time_velocity;
    char DiaTitle[kSettingTextSize];
    char dia_comment[kSettingTextSize];
};

extern DiaSetting g_diaSetting;

// The values new data starts with (which differ from what a header without the keys reads).
void DefaultMapSetting(MapSetting* s);
void DefaultDiaSetting(DiaSetting* s);

// The version every file is written with; a file with a higher one is newer than this program.
constexpr int kCurrentDataVersion = 1230;

extern int g_dataVersion;  // of the data last read or written; 1110 before any load
extern int g_startTime;    // seconds from 0:00; the clock is set to it after a load
extern int g_mapCode;
extern char g_mapName[kSettingTextSize];
extern int g_mapPosCheck;   // 0/1, used by the rail check
extern int g_passengerOff;  // 0/1, key SPAvoid: passenger simulation off
extern int g_spGraph;       // 0/1, key SPGraph: demand between stations in detail
extern int g_spHour;        // 0/1, key SPHour: passengers per hour
extern int g_spTrain;       // 0/1, key SPTrain: passengers per train
extern int g_fontSizeMode;  // written to the header, never read from it
extern int g_displayScaleX; // 4096 = 1.0
extern int g_displayScaleY;

// The program folder's folder of fixed table files for the oldest data versions ("...\old_map\");
// set at start-up, empty when unknown.
extern char g_oldMapFolder[kSettingTextSize];

// The section files of a dia file, in the order a save lists them. The header is entry 0.
enum SectionId {
    kSecHeader,
    kSecRail,
    kSecPRail,
    kSecPoint1,
    kSecPoint2,
    kSecTarget,
    kSecStation,
    kSecStationDraw,
    kSecPlatform,
    kSecRow,
    kSecJump,
    kSecDetail,
    kSecSignalSet,
    kSecSignal,
    kSecSeries,
    kSecTrain,
    kSecUnit,
    kSecDiagram,
    kSecDEvent,
    kSecDType,
    kSecDPattern,
    kSecDMode,
    kSecVelocity,
    kSecRequireTime,
    kSecStopTime,
    kSecPassenger,
    kSecRouteLever,
    kSecRouteButton,
    kSecAccidentBetween,
    kSecAccidentRail,
    kSecAccidentPoint,
    kSecAccidentUnit,
    kSecAccidentStation,
    kSecCrewMsg,
    kSecSound,
    kSecStack,
    kSectionCount
};

// Full path of every section; "" = none (a stack path "" means the file holds no snapshot).
extern char g_sectionPaths[kSectionCount][kSettingTextSize];

// The file names a save gives the sections ("temp.kqd", "rail.csv", ... "stack.csv").
extern const char* const kSectionFileNames[kSectionCount];

// Fills the section path table with folder + the file names (folder ends with '\'). A path that
// would not fit 255 bytes leaves its entry empty; returns false then.
bool SetSectionPathsForSave(const char* folder);
