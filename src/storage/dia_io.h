// Opening and saving dia data: the file operations of the view manager (OpenDiaData,
// OpenDataFile, RestoreRollback, SaveDiaDataAs, ChooseSaveFile, SaveDiaData; their bodies are in
// dia_io.cpp), the current-file state they keep, and the hooks through which they reach the file
// dialog and the parts of the program that live outside the core.
//
// A load either ends in one consistent state (tables, current paths, dia name, the map's section
// in system_map.ini) or fails with the current paths emptied, so that a later Write User Dia asks
// for a name instead of writing half-read data over a file. A save replaces its file only once
// the whole file was written, and the current paths name a file only after it was saved there.
#pragma once

#include <functional>
#include <string>

#include "services/child_windows.h"

class ViewManager;

// Current-file state (CP932 paths, 255 bytes and the terminator).
constexpr int kDiaPathSize = 256;
// The packed dia file (.kqb) last opened or saved: the target of Write User Dia. Empty when the
// data came from any other form.
extern char g_diaFilePath[kDiaPathSize];
// The executed-data file (.kqe) last opened or saved.
extern char g_executedDataPath[kDiaPathSize];
// The sectioned text last read or written: "temp.kqp" of the temp folder for the packed forms,
// the file itself for .kqp.
extern char g_tempTextPath[kDiaPathSize];
// The current file's name without folder and extension (caption, system_map.ini section).
extern char g_diaName[kDiaPathSize];
// "system_map.ini" of the data folder, set by the main window at start-up; empty: the opened
// files are not recorded.
extern char g_systemMapIniFile[kDiaPathSize];

namespace storage {

// The file dialog is the main window's (services/child_windows.h).
using ::FileDialogRequest;

// What the file operations need of the simulation and the settings, which sit above storage.
// Every member may be empty: an empty member is a step left out.
struct DiaFileHooks {
    std::function<void()> loadWarningSettings;  // the warning sections of the settings ini
    std::function<void()> updateSignals;        // signal aspects from the loaded state
    // The simulation control (the view manager's start and stop).
    std::function<void(void* owner)> startSimulation;
    std::function<void(void* owner)> stopSimulation;
    // Passenger routes from the current and from the initial diagrams.
    std::function<void()> searchPassengerRoutes;
};
extern DiaFileHooks g_diaFileHooks;

// The filters of the file dialogs, in the language of g_englishUi.
const char* DiaOpenFilter();       // .kqb, .kqp, .kqd
const char* ExecutedDataFilter();  // .kqe
const char* DiaSaveFilter();       // .kqb, .kqp
const char* DiaLogFilter();        // .kqw

// While a started run's dia edit window is open, its ダイヤ修正 or 運用変更 edit holds the edit's
// start and keeps the edited train off the points' passing orders until it is committed or
// cancelled there. A load (and a rollback) would close the window or change the tables beneath
// that edit, and a load that fails after the close would keep the data with the edit never
// ended: they wait for the edit, as the greyed File and Simulation items do. True (after the
// 操作順序エラー box on parent) when refused.
bool RefusedDuringRunEdit(const ViewManager& vm, void* parent);
// Its text, also of the dia edit controller's refusal of a second edit meanwhile.
constexpr const char kRunEditFirstText[] = "現在のダイヤ修正・運用変更の操作を終了してから、次の列車の操作をして下さい。\n";

}  // namespace storage
