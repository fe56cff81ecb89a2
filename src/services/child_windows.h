// The faces that the program's windows show to the view manager and to the core: only the calls
// made on them from outside their own layer. The windows themselves (frame windows of the
// window layer) implement these; the core never includes them.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "services/ptr_int_pair.h"

struct MapSetting;
struct Diagram;
struct DEvent;

class BoardWindowBase;
class DiaEditWindowBase;
class DisplayWindowBase;
class TrainInfoWindowBase;

constexpr int kDisplayWindowSlots = 16;

// A top-level window known to the shell.
class ViewWindow {
public:
    virtual ~ViewWindow() = default;
    // The window's handle (window_ops.h): the same value the window gives as a message-box owner
    // and to the busy lock.
    virtual void* WindowHandle() = 0;
};

// One file dialog as the core asks for it; the main window turns it into the window layer's
// dialog, tests answer it.
struct FileDialogRequest {
    bool open = true;              // open or save
    std::string defaultExtension;  // without the dot
    std::string fileName;          // initial file (full path); may be empty
    std::string initialFolder;     // shown when fileName is empty
    std::string filter;            // "text|*.kqb|text|*.kqp||"
    bool fileMustExist = false;
    bool overwritePrompt = false;
    bool hideReadOnly = true;
    void* owner = nullptr;
};

// The main window's part in the registry: it is told which board and train information windows
// the manager opened or closed (null: none). It is also the shell's one face to the core: the
// dialogs the core asks for are shown through it. Without a main window (headless) every such
// question is answered as if the user cancelled; the defaults below answer so as well.
class MainWindowBase : public ViewWindow {
public:
    virtual void SetBoardWindow(BoardWindowBase* window) = 0;
    virtual void SetTrainInfoWindow(TrainInfoWindowBase* window) = 0;

    // True with the chosen path (program form) when the user chose a file.
    virtual bool FileDialog(const FileDialogRequest& /*request*/, std::string* /*path*/) { return false; }
    // The safety device dialog on a loaded map's settings: 1 for OK (the setting edited in place).
    virtual int SafetyDeviceDialog(void* /*parent*/, MapSetting* /*setting*/) { return 0; }
    // The kind dialogs of a drop: 1 for OK with the chosen sub-folder ("station", "open", "close",
    // "atc" or "warning" of the sound folder; "image" or "image16" of the data folder).
    virtual int ChooseSoundKind(void* /*parent*/, std::string* /*subfolder*/) { return 0; }
    virtual int ChooseImageKind(void* /*parent*/, std::string* /*subfolder*/) { return 0; }
    // Closes the popup warning window if it is open.
    virtual void CloseWarningPopup() {}
    // The time dialog with its caption and a proposed time of day (seconds): 1 for OK with the
    // chosen time in *chosen.
    virtual int TimeDialog(void* /*parent*/, const char* /*caption*/, int /*proposed*/, int* /*chosen*/) { return 0; }
    // The time dialog on one event of a diagram, labelled with the event's place: 1 for OK with
    // the event's time set.
    virtual int EventTimeDialog(void* /*parent*/, DEvent* /*event*/) { return 0; }
};

// The dia-edit controller, as far as the core drives it.
class DiaEditControllerBase {
public:
    virtual ~DiaEditControllerBase() = default;
    // With undo on: replaces the undo snapshot by a capture of the live tables.
    virtual void TakeUndoSnapshot() = 0;
    // A series or velocity type was deleted and every later one moved down by one: the undo
    // snapshot's units, respectively dias, that name one of deleted + 1 .. last name it by its
    // new number, as the live tables do. An undo snapshot with a unit of the deleted series
    // itself is dropped.
    virtual void RenumberUndoSeries(int /*deleted*/, int /*last*/) {}
    virtual void RenumberUndoVelocities(int /*deleted*/, int /*last*/) {}
    // Train `deleted` went and the trains behind it moved down one number: an undo brings them
    // back to the numbers of the undo snapshot, and the windows that follow a train follow it there.
    virtual void NoteTrainDeleted(int /*deleted*/) {}
    // Velocity types from the series, then running times of all diagrams measured.
    virtual void AutoMeasureAllDias(PtrIntPair owner) = 0;
    // The train commands of the track panels' and the board window's menus, and the display target
    // switch of the passenger graph window, with the caller's owner reference {window, owner
    // kind}. Without a controller that does them they do nothing (a new or chosen dia: 0).
    virtual void FixCurrentDiagram(int /*train*/, PtrIntPair /*owner*/) {}
    virtual void ReplaceCurrentDiagram(int /*train*/, PtrIntPair /*owner*/) {}
    virtual void EditTrainUnit(int /*train*/, PtrIntPair /*owner*/) {}
    virtual int NewInitialDia(int /*train*/, PtrIntPair /*owner*/) { return 0; }
    virtual int SelectInitialDia(int /*train*/, PtrIntPair /*owner*/) { return 0; }
    virtual int NewTemporaryOperation(int /*train*/, PtrIntPair /*owner*/) { return 0; }
    virtual int SwitchDisplayTarget(int* /*index*/, PtrIntPair /*owner*/) { return 0; }
};

// A track-panel window, numbered 0 to 15.
class DisplayWindowBase : public ViewWindow {
public:
    // Any of the links may be null.
    virtual void SetLinkedWindows(DiaEditControllerBase* controller, DiaEditWindowBase* diaEdit,
                                  BoardWindowBase* board, TrainInfoWindowBase* trainInfo) = 0;
    // Position (unless minimised or maximised), toolbar flag and font to its settings section.
    virtual void SaveWindowState() = 0;
    virtual void DestroyView() = 0;  // frees the view before the frame goes
    virtual void Refresh() = 0;      // cached layout, scroll and caption rebuilt, then redrawn
    virtual void Redraw() = 0;
    // Toolbar checks and the Window-menu items for the slots (kDisplayWindowSlots entries).
    virtual void UpdateToolbarChecks(DisplayWindowBase* const* slots) = 0;
    virtual std::string GetCaption() = 0;
    virtual void SetScale(int scaleX, int scaleY) = 0;  // 4096 = 1:1
    virtual void CentreOn(int x, int y) = 0;
    virtual void ShowTrain(int train) = 0;          // centred once; following stops
    virtual void SetFollowedTrain(int train) = 0;   // 0 = none; redraws
    virtual int FollowedTrain() { return 0; }       // 0 = none
    virtual void ShowStation(int station) = 0;
    virtual void HighlightStation(int station, int item) = 0;  // station 0 clears
    // The view keys of the window's group in a dia file header.
    virtual void LoadViewState(const char* section, const char* iniPath) = 0;
    virtual void WriteViewState(std::FILE* file) = 0;
    virtual void ResumeRowEdit() = 0;
};

class DiaEditWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
    virtual int GetDia() = 0;  // the diagram being edited, 0 = none
    virtual void AutoMeasureAndSet() = 0;
    virtual void SwitchPoint(int point) = 0;
    virtual void ShowDia(int /*dia*/) {}  // opens the dia for editing
    // Opens the dia from its top row, also the one edited already (the controller's requests).
    virtual void OpenDia(int dia) { ShowDia(dia); }
    // Calls of the dia-edit controller; the defaults do nothing (no edit begun: 0).
    virtual int BeginEdit(int /*train*/) { return 0; }  // the fix edit of the train's current dia
    // The replace edit of the train's operation by the chosen dia of an initial-dia table: the new
    // current dia, 0 when no route was found, below 0 when the window refused (it has told the user).
    virtual int BeginReplace(Diagram* /*table*/, int /*count*/, int /*index*/, int /*train*/) { return 0; }
    // A series was deleted and every later one moved down by one: the units of the run-mode
    // edit's snapshot, which a cancel brings back, that name one of deleted + 1 .. last name it by
    // its new number.
    virtual void RenumberEditSeries(int /*deleted*/, int /*last*/) {}
};

class DiagramWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
    virtual void Relayout() = 0;
    virtual void SelectDia(int dia) = 0;  // 0 = none
    virtual void FollowCurrentTime(int force) = 0;
    virtual void OnPlayMode() = 0;
    virtual void OnEditMode() = 0;
    virtual void FocusDia(int /*dia*/) {}  // selects the dia and scrolls to it
    virtual void SetSelectedDia(int /*dia*/) {}  // stores the selection, nothing else
    virtual void ScrollToDia(int /*dia*/) {}     // the dia's mean time to the middle
};

class TimetableWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
    virtual void ApplyDisplayTarget() = 0;
    virtual void ScrollToDia(int /*dia*/) {}  // to the dia's column
    // The dia edit window it opens and shows dias in (null while there is none).
    virtual void LinkDiaEditWindow(DiaEditWindowBase* /*diaEdit*/) {}
};

class LogWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
};

class BoardWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
    virtual int GetTrain() = 0;
    virtual void SetTrain(int train) = 0;
    virtual void SetDiaEditLinks(DiaEditControllerBase* controller, DiaEditWindowBase* diaEdit) = 0;
    virtual void SaveSettings() = 0;  // stops its timer, writes its rectangle and flags
    virtual void DeleteWindowRef() = 0;
};

class TrainInfoWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
    virtual void AddTrain(int train) = 0;  // to the head of its list
    virtual void ClearTrains() = 0;
    // Train `deleted` is gone (its units went into `keeper`, 0 for none): the listed trains keep
    // naming the same trains, numbered as the table now is.
    virtual void RenumberTrains(int /*deleted*/, int /*keeper*/) {}
    // Every listed train t is listed as now(t) (0: it leaves the list).
    virtual void MapTrains(const std::function<int(int)>& /*now*/) {}
    virtual void SetBoardWindow(BoardWindowBase* board) = 0;  // null: none
    virtual void SaveSettings() = 0;
    virtual void FreeRowMap() = 0;
};

class RankingWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
    virtual void Refresh() = 0;  // recounts its rows after a load
};

class PassengerEditWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
};

class PassengerGraphWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
    virtual void CheckStationLinks() = 0;
};

class MessageWindowBase : public ViewWindow {
public:
    virtual void Redraw() = 0;
};

// A window rectangle in screen pixels.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The modeless popup of warnings, made for a warning holder (sim/train_warnings.h) and owned by the
// window layer: after Destroy the window deletes itself. Adding a line pauses the clock
// (g_simRunning 0, the old value kept for the popup's resume button).
class PopupWarningWindowBase : public ViewWindow {
public:
    virtual void AddWarning(const char* text) = 0;  // CP932
    // The list refilled with every train's non-empty Train.warningText.
    virtual void ShowTrainWarnings() = 0;
    virtual WindowRect GetRect() = 0;
    virtual void MoveTo(const WindowRect& rect) = 0;
    virtual void Destroy() = 0;
};
