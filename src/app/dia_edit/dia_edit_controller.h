// The dia-edit controller: the one place that changes diagrams and operations. The diagram, dia
// edit and timetable windows, the track panels, the board window and the main menu call it with
// their owner reference {window, owner kind}; it reaches the windows only through the interfaces
// of services/child_windows.h and the main window through its private messages, and it runs its
// dialogs through DiaEditDialogs, which the dialog layer installs. Without windows and dialogs it
// runs headless: errors go to the message list, questions are not answered by themselves.
#pragma once

#include <functional>
#include <vector>

#include "services/child_windows.h"
#include "services/main_window_messages.h"
#include "services/ptr_int_pair.h"

struct Diagram;
struct DEvent;
struct Snapshot;
class ViewManager;

// Option "Use Undo" (section Setting, key UseUndo): the undo snapshot is kept.
extern int g_useUndo;  // defined with the other settings of qvex.ini (app/main_settings.cpp)

class DiaEditController;

// The dialogs the controller runs, each inside the busy lock of the owner kind. Installed by the
// dialog layer (tests install their own); an unset one counts as cancelled (result 0).
struct DiaEditDialogs {
    struct Settings {  // dia settings dialog
        int dia = 0;                // edited dia, 0 for a new one
        Diagram* work = nullptr;    // record a new dia's values are written to
        int series = 0;             // trainset's series, 0 none
        int startRail = 0;          // 0 = chosen in the dialog
        int previousDia = 0;        // a next operation's previous dia
        int startTime = 0;          // proposed for a next operation
        // Results.
        int chosenRail = 0;
        int chosenTime = 0;
        int changeStopPass = 1;
    };
    struct Select {  // dia selection dialog
        Diagram* table = nullptr;
        int count = 0;
        int mode = 0;
        int train = 0;
        int referenceDia = 0;
        int direction = 0;
        const DEvent* referenceEvents = nullptr;
        int chosen = 0;  // result
    };
    struct ApplyPattern {
        int dia = 0;
        int nextOperation = 0;
        int pattern = 0;    // result
        int startTime = 0;  // result
    };
    struct RequireTime {  // reference running time of a row
        int dia = 0;
        DEvent* event = nullptr;
        int measure = 0;  // result: 自動計測 was chosen (the event's time is 0 then)
    };
    // Each returns the dialog result (1 = OK).
    std::function<int(PtrIntPair owner, Settings& request)> diaSettings;
    std::function<int(PtrIntPair owner, Select& request)> diaSelect;
    std::function<int(PtrIntPair owner, int train, DiaEditController* controller)> trainProperty;
    std::function<int(PtrIntPair owner, ApplyPattern& request)> applyPattern;
    std::function<int(PtrIntPair owner, RequireTime& request)> requireTime;
    std::function<int(PtrIntPair owner, int pattern)> diaPattern;  // writes the pattern on OK
    // OK: *chosen is the pattern whose dia is to be edited.
    std::function<int(PtrIntPair owner, int dia, DiaEditController* controller, int* chosen)> diaPatternList;
    std::function<int(PtrIntPair owner, int* index)> displayTargetSwitch;
    std::function<int(PtrIntPair owner, int index)> displayTargetEdit;
    std::function<int(PtrIntPair owner, int* target, int* mode)> extractDisplay;
};

// The controller's one shared box: shown on the owner window under the busy lock of its kind
// (taken only when the lock is free). Without an owner nothing is shown and 0 is returned; a box
// with only an OK button then goes to the message list instead, so the error is not lost.
int MessageBoxUnderBusyLock(const char* text, const char* caption, unsigned type, PtrIntPair owner);
// A Yes/No question: true only for Yes (no owner: false, nothing is assumed).
bool AskYes(const char* text, const char* caption, PtrIntPair owner);

class DiaEditController : public DiaEditControllerBase {
public:
    DiaEditController(void* mainWindow, ViewManager* viewManager);
    ~DiaEditController() override;
    DiaEditController(const DiaEditController&) = delete;
    DiaEditController& operator=(const DiaEditController&) = delete;

    void SetDialogs(DiaEditDialogs dialogs) { dialogs_ = std::move(dialogs); }
    DiaEditDialogs& dialogs() { return dialogs_; }

    // ---- links ----
    void SetWindows(DiagramWindowBase* diagram, DiaEditWindowBase* diaEdit, TimetableWindowBase* timetable);
    DiagramWindowBase* diagramWindow() const { return diagramWindow_; }
    DiaEditWindowBase* diaEditWindow() const { return diaEditWindow_; }
    TimetableWindowBase* timetableWindow() const { return timetableWindow_; }

    // ---- undo ----
    void TakeUndoSnapshot() override;
    void RenumberUndoSeries(int deleted, int last) override;
    void RenumberUndoVelocities(int deleted, int last) override;
    void NoteTrainDeleted(int deleted) override;
    void Undo();
    const Snapshot* undoSnapshot() const { return undo_; }

    // ---- focus and views ----
    void OpenDiaEditWindow();
    void ShowDiaForEdit(int dia);
    void SetRouteDisplayDia(int dia);
    int routeDisplayDia() const { return routeDisplayDia_; }
    void FocusTrain(int dia);
    int focusedDia() const { return focusedDia_; }
    void RedrawAllViews();

    // ---- automatic time correction ----
    void SetAutoFixAsked(int flag) { autoFixAsked_ = flag; }
    void SetAutoFixTimes(int flag) { autoFixOn_ = flag; }
    int IsAutoFixTimes() const { return autoFixOn_; }
    int autoFixAsked() const { return autoFixAsked_; }
    void ConfirmAutoFixTimes(int dia, DEvent* event, PtrIntPair owner);
    void AutoFixFollowingTimes(int dia, DEvent* event);
    void ToggleAutoFixTimes(int dia);

    // ---- times and patterns ----
    // Returns the number of entries whose running time is missing (their times were left alone);
    // kept, when given, receives the indices of the hand-entered times kept so before a start.
    int RecomputeDiaTimes(int dia, int applyStandardStops, std::vector<int>* kept = nullptr);
    void ApplyDiaPattern(int dia, int pattern, int startTime, PtrIntPair owner);
    void MarkPatternChanged(int dia);
    int CheckUnitLengths(int dia, PtrIntPair owner);
    int CheckUnitLengthAt(int dia, const DEvent* event, PtrIntPair owner);

    // ---- running-time measurement ----
    int AutoMeasure(int dia, DEvent* from, DEvent* to, PtrIntPair owner);
    void AutoMeasureAndSet(int dia, PtrIntPair owner);
    void MeasureIfTimesMissing(int dia, PtrIntPair owner);
    void AutoMeasureAllDias(PtrIntPair owner) override;
    // The redraw the measurement lets through each simulated minute (set by the shell); a call
    // made while the measurement runs is not started again.
    std::function<void()> measurementYield;
    bool measuring() const { return measuring_; }

    // ---- operations on a train's dias ----
    int CreateDia(int startRail, int startTime, int train, const Diagram* templ, int turnOnFailure,
                  int temporary, PtrIntPair owner);
    int AssignTrainDia(int train, int dia, PtrIntPair owner);
    int CopyDiaFrom(const Diagram* table, int index);
    int CopyOperationChain(const Diagram* table, int count, int index);
    void ClearNextLinks(int dia);
    void SetDiaStartTime(int dia, int time, PtrIntPair owner);
    int ConfirmDeleteFollowingDias(int train, PtrIntPair owner);

    void FixCurrentDiagram(int train, PtrIntPair owner) override;
    void ReplaceCurrentDiagram(int train, PtrIntPair owner) override;
    void NewOperation(PtrIntPair owner);
    int NewInitialDia(int train, PtrIntPair owner) override;
    int SelectInitialDia(int train, PtrIntPair owner) override;
    int NewTemporaryOperation(int train, PtrIntPair owner) override;
    void SelectNextOperation(int dia, int sameDirection, PtrIntPair owner);
    // The new dia, 0 when none was made (cancelled or refused).
    int NewNextOperation(int dia, int sameDirection, int withDialog, PtrIntPair owner);
    void NewNextOperationWithPattern(int dia, PtrIntPair owner);
    void EndOperation(int dia, PtrIntPair owner);
    void EditSelectDia(PtrIntPair owner);
    void ViewSelectDia(PtrIntPair owner);
    void DeleteTemporaryDia(PtrIntPair owner);
    int EditDiaSettings(int dia, PtrIntPair owner);
    void EditTrainUnit(int train, PtrIntPair owner) override;

    // ---- display targets and extraction ----
    int SwitchDisplayTarget(int* index, PtrIntPair owner) override;
    int EditDisplayTarget(int* index, PtrIntPair owner);
    int AddDisplayTargetCopy(int* index, PtrIntPair owner);
    void RemoveDisplayTarget(int n);
    int DeleteDisplayTarget(int* index, PtrIntPair owner);
    int ShowExtraction(PtrIntPair owner);
    bool IsExtractionOn() const { return extractionMode_ != 0; }
    bool ExtractionShowsDia(int dia) const;
    // The same test on a stop list of any dia table (plan dias of a run, recorded dias); null: no list.
    bool ExtractionShowsEvents(const DEvent* events) const;
    int extractionTarget() const { return extractionTarget_; }
    int extractionMode() const { return extractionMode_; }
    void SetExtraction(int target, int mode) {
        extractionTarget_ = target;
        extractionMode_ = mode;
    }
    void ApplyDisplayTargets();

    // ---- route states and route building ----
    void ResetRouteDisplay();
    void FreeRouteDisplay();
    void SetTargetRouteState(int rail, int code, int time);
    void SetPointRouteRail(const DEvent* event);
    void ComputeRouteDisplayStates(int dia);
    int BuildRouteEvents(int dia, DEvent* start);
    int ExtendRouteAtEnd(DEvent* finalArrival, PtrIntPair owner);
    int TrimToStartRail(int dia, int rail);
    int targetRouteState(int target) const;
    int targetRouteTime(int target) const;
    int pointRouteRail(int point) const;
    int pointRouteTime(int point) const;
    int routeDisplayNextDia() const { return routeNextDia_; }

    // ---- stop kinds used by the time recomputation ----
    void MakePass(int dia, DEvent* event);
    void MakeStandardStop(int dia, DEvent* event);

private:
    void* MainHandle() const;
    void SendMain(unsigned message) const;
    int RunSettingsDialog(PtrIntPair owner, DiaEditDialogs::Settings& request);
    int RunSelectDialog(PtrIntPair owner, DiaEditDialogs::Select& request);
    // Measures and recomputes until every time is set, twice at most.
    // unknown: entries measured as if they had no time (hand times without a running time).
    int MeasureRun(int dia, DEvent* from, DEvent* to, PtrIntPair owner, const std::vector<int>& unknown);
    void MeasureAndRecompute(int dia, PtrIntPair owner, std::vector<int> unknown);
    void FinishMeasuredEdit(int dia);
    // The first question of a next-operation change: 1 delete o, 0 keep it, -1 cancelled.
    int AskDeleteNextChain(int dia, PtrIntPair owner);
    int OpenTrainsNewDia(int dia, int oldOperation);
    void DeleteOldOperation(int oldDia, int keptDia);

    void* mainWindow_;
    ViewManager* viewManager_;
    DiagramWindowBase* diagramWindow_ = nullptr;
    DiaEditWindowBase* diaEditWindow_ = nullptr;
    TimetableWindowBase* timetableWindow_ = nullptr;
    int routeDisplayDia_ = 0;
    unsigned routeDisplayStamp_ = 0;  // the data generation routeDisplayDia_ belongs to
    int routeDisplayStarted_ = 0;     // g_simStarted when routeDisplayDia_ was selected
    int focusedDia_ = 0;
    int extractionTarget_ = 1;
    int extractionMode_ = 0;
    Snapshot* undo_ = nullptr;
    std::vector<int> trainsDeletedSinceUndo_;  // in the order they went
    int routeNextDia_ = 0;
    std::vector<int> targetStates_;
    std::vector<int> targetTimes_;
    std::vector<int> pointRails_;
    std::vector<int> pointTimes_;
    int autoFixAsked_ = 0;
    int autoFixOn_ = 0;
    bool measuring_ = false;
    DiaEditDialogs dialogs_;
};
