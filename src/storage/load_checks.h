// Checks and repairs run on the tables once a dia data file has been read: the rail link check
// with the map author's field names in its messages, fixes of older data, the series upgrade from
// the series information files, the conversion of old signal aspects, the unit assignments of old
// timetables, the removal of temporary diagrams, the point passages of old event lists and the
// generated jump marks between panel rows. The loader decides which run for which data version.
//
// Every index these read from the tables is checked against its table first: the tables come
// from a file.
#pragma once

#include <functional>

class ViewManager;
struct MapSetting;

namespace storage {

// What the checks need of the simulation, which sits above storage; may be empty. (The safety
// device dialog is the main window's; without one the aspect conversion is never confirmed.)
struct LoadCheckHooks {
    // The smallest ATC brake of all trains (km/h/s x 1024), as the consist code last computed it.
    // Empty: 0.
    std::function<int()> defaultBrakeRate;
};
extern LoadCheckHooks g_loadCheckHooks;

// Checks the links of the rails and PRails. Every box but the first offers Abort, Retry and
// Ignore: Abort asks the main window to free all data and gives 0, Ignore ends the checks with
// 1, Retry goes on. 1 when the load may go on.
int CheckRailData(ViewManager& vm, void* window);

// When the data are modified, asks whether to save them first (Yes, No, Cancel; name is the
// first line of the question). Yes saves under a new name and asks again while the data are
// still modified. 0 when the user cancelled, else 1.
int ConfirmSaveIfModified(ViewManager& vm, const char* name, const char* caption, void* window);

// Repairs of older maps and timetables, each after a question where it changes map data.
// Nothing in WinDIA time mode. 1.
int RepairOldMap(void* window);

// Series older than the series data version 1110 take their electrification, gauge and
// turnaround, coupling and splitting times from their series information file when it is found.
void UpgradeSeriesData();

// Converts the signal aspects of a map older than SignalVersion 1042, after the safety device
// dialog. 1 converted; 0 refused (with a box) or not confirmed (the two changed settings are
// restored).
int ConvertSignalAspects(void* window);

// Old timetables: each train's units get its diagram and coupled copies of it, front to rear.
void SyncUnitDiagrams();

// Offers to remove the temporary diagrams (in use, no template, no negative edit link, no unit).
void DeleteTemporaryDias(void* window);

// Old event lists: inserts a point passage without time for every rail with a point between two
// events, following the next-rail links.
void FixDiagramRouteLists();

// Replaces the generated jump marks by those the rails of consecutive rows need, then derives
// the labels. Hand-drawn marks stay.
void RebuildJumps();
// Second label = name, reversed label = the name's characters in reverse order, for every jump.
void DeriveJumpLabels();
// The first generated jump between rows row and row + 1 with both ends at (x, y); 0 if none.
int FindGeneratedJump(int row, int x, int y);
// 1 when a point key or a jump name is exactly the name.
int IsNameInUse(const char* name);
// The first free two-character name ("*A" .. "*Z", "+A" .. , then "AA" .. "ZZ") into out
// (3 bytes); "" when all are taken.
void MakeUniqueJumpName(char* out);

// Puts the repairs above into the table reader's end-of-read steps (g_diaTableHooks).
void InstallLoadChecks();

}  // namespace storage
