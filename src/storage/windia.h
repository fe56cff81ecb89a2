// WinDIA timetable texts (.dia): the import that turns one into a fresh data set (one station,
// target, two rails and one PRail per station, one diagram per train, running times measured
// from the timetable) and the export of the shown diagrams back into the same form.
//
// No windows here: what the import needs of the view manager and the windows comes through
// WinDiaHooks, and the export takes the path the save dialog chose.
#pragma once

#include <functional>

namespace storage {

// Stations one import accepts. Every station record carries per-station arrays of the station
// capacity, so the memory grows with the square of this; a larger file is refused.
constexpr int kWinDiaMaxStations = 1000;

// The train kinds a WinDIA text holds (slots 1..17).
constexpr int kWinDiaKinds = 17;

// The simulation control's part of an import (the windows are reset through the view manager).
// Each may be empty.
struct WinDiaHooks {
    // Keeps the simulation from stepping while the tables are rebuilt (g_simActive 0, a flag of
    // the simulation control). The import itself clears g_timerEnabled; the caller sets both
    // again afterwards.
    std::function<void()> stopStepping;
    // Destroys the initial-state snapshot and zeroes the initial train, unit and diagram counts.
    std::function<void()> discardInitialState;
};

// What an import found; filled also when it fails.
struct WinDiaImportReport {
    int stations = 0;
    int trains = 0;
    int badKinds = 0;       // trains whose kind named no train type: they got type 1
    int cutTexts = 0;       // names, numbers and remarks cut to their fields
    bool tooManyStations = false;
};

// Resets every table to an empty data set with the 17 default train kinds and velocity type 1.
// The data are other data from then on: the rollback points of the data before are dropped and
// every snapshot taken so far is refused (DiscardRunStateOfOldData). The import starts with it.
void CreateDefaultDataSet(const WinDiaHooks& hooks = {});

// Reads the .dia file into a fresh data set in WinDIA time mode (map code 99999). 1 on success;
// 0 after an error box on window (caption "ファイル読み込みエラー"); a failure leaves the emptied
// data set.
int ImportWinDia(const char* path, void* window, const WinDiaHooks& hooks = {},
                 WinDiaImportReport* report = nullptr);

// The import as the menu and the developer tool run it: stepping stops while the tables are
// rebuilt and the initial state of the old data goes (the load's own hooks); g_timerEnabled is 1
// afterwards and g_simActive as before.
int ImportWinDiaFile(const char* path, void* window, WinDiaImportReport* report = nullptr);

// Builds the map of the imported stations, measures the running times of velocity type 1 from
// the timetable, spaces the stations by them and refreshes the windows.
void ResetViewsAfterImport();

// What the export takes from the diagram window besides the targets' first view words.
struct WinDiaExportOptions {
    bool showPasses = false;  // the window shows passes: a Pass is written with its time
};

// Writes the diagrams shown in the diagram window (the targets whose first view word is set) as
// a .dia file, replacing path only when the whole file was written. 1 on success; 0 after an
// error box on window (caption "ファイル書き込みエラー").
int WriteWinDiaFile(const char* path, void* window, const WinDiaExportOptions& options = {});

}  // namespace storage
