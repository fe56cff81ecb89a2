// The registry of every child top-level window: the 16 track-panel windows and one slot per named
// window. It opens and closes the track-panel, board and train information windows itself, links
// the windows to one another, broadcasts redraws, applies the z-order and minimise rules on
// activation and tells a window's kind for the busy lock.
//
// Window slots are non-owning, except for the windows the manager opens itself, which it deletes
// when it closes them. An empty slot is skipped by every call, so the core runs without windows.
// Windows are created through the factories that the program installs; without them nothing
// opens.
#pragma once

#include <functional>

#include "services/busy_lock.h"
#include "services/child_windows.h"

// Window-menu items of track-panel windows 0 to 15.
constexpr int kCmdWindowFirst = 40491;
constexpr int kCmdWindowLast = 40506;

class WarningManager;
struct LineStyle;
struct Snapshot;

class ViewManager {
public:
    // Makers of the windows the manager opens; a missing maker or a null result opens nothing.
    struct Factories {
        std::function<DisplayWindowBase*(void* owner, ViewManager* manager, int number,
                                         LineStyle* displaySettings)>
            displayWindow;
        std::function<BoardWindowBase*(void* mainWindow, ViewManager* manager)> boardWindow;
        std::function<TrainInfoWindowBase*(void* mainWindow, ViewManager* manager)> trainInfoWindow;
        // The popup of the warning holder (testMode 1: the warning settings dialog's own one).
        std::function<PopupWarningWindowBase*(void* owner, WarningManager* holder, int testMode)> popupWarning;
    };

    // Calls on parts that are not windows; their owners install them. Unset: skipped.
    struct Hooks {
        // The popup warning window is top-most while a window of the program is active.
        std::function<void(bool active)> popupWarningActive;
        // The sound output drops the sounds of the followed train (the board window closed).
        std::function<void()> unloadTrainSounds;
    };

    // owner: the main window's handle, parent of created windows and target of private messages.
    ViewManager(void* owner, WarningManager* warningManager, LineStyle* displaySettings);
    // Deletes the windows it opened that are still open (without saving their settings).
    ~ViewManager();
    ViewManager(const ViewManager&) = delete;
    ViewManager& operator=(const ViewManager&) = delete;

    void SetFactories(Factories factories) { factories_ = std::move(factories); }
    const Factories& factories() const { return factories_; }
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // ---- named-window slots (set by the main window as it opens and closes them) ----
    void SetDiaEditController(DiaEditControllerBase* c) { diaEditController_ = c; }
    void SetMainWindow(MainWindowBase* w) { mainWindow_ = w; }
    void SetDiaEditWindow(DiaEditWindowBase* w) { diaEditWindow_ = w; }
    void SetDiagramWindow(DiagramWindowBase* w) { diagramWindow_ = w; }
    void SetTimetableWindow(TimetableWindowBase* w) { timetableWindow_ = w; }
    void SetLogWindow(LogWindowBase* w) { logWindow_ = w; }
    void SetRankingWindow(RankingWindowBase* w) { rankingWindow_ = w; }
    void SetPassengerEditWindow(PassengerEditWindowBase* w) { passengerEditWindow_ = w; }
    void SetPassengerGraphWindow(PassengerGraphWindowBase* w) { passengerGraphWindow_ = w; }
    void SetMessageWindow(MessageWindowBase* w) { messageWindow_ = w; }

    void* owner() const { return owner_; }
    WarningManager* warningManager() const { return warningManager_; }
    LineStyle* displaySettings() const { return displaySettings_; }
    DiaEditControllerBase* diaEditController() const { return diaEditController_; }
    MainWindowBase* mainWindow() const { return mainWindow_; }
    // Null for an empty slot or a number outside 0..15.
    DisplayWindowBase* displayWindow(int i) const;
    DisplayWindowBase* const* displayWindows() const { return displayWindows_; }
    DiaEditWindowBase* diaEditWindow() const { return diaEditWindow_; }
    DiagramWindowBase* diagramWindow() const { return diagramWindow_; }
    TimetableWindowBase* timetableWindow() const { return timetableWindow_; }
    LogWindowBase* logWindow() const { return logWindow_; }
    BoardWindowBase* boardWindow() const { return boardWindow_; }
    TrainInfoWindowBase* trainInfoWindow() const { return trainInfoWindow_; }
    RankingWindowBase* rankingWindow() const { return rankingWindow_; }
    PassengerEditWindowBase* passengerEditWindow() const { return passengerEditWindow_; }
    PassengerGraphWindowBase* passengerGraphWindow() const { return passengerGraphWindow_; }
    MessageWindowBase* messageWindow() const { return messageWindow_; }

    int currentDisplayIndex() const { return currentDisplay_; }
    int fastSimStart() const { return fastSimStart_; }
    void SetFastSimStart(int t) { fastSimStart_ = t; }

    // The running state a loaded file held, applied at the end of the load.
    Snapshot* pendingSnapshot() const { return pendingSnapshot_; }
    void SetPendingSnapshot(Snapshot* s) { pendingSnapshot_ = s; }
    Snapshot* TakePendingSnapshot() {
        Snapshot* s = pendingSnapshot_;
        pendingSnapshot_ = nullptr;
        return s;
    }

    // ---- kinds ----
    // The kind of a window handle: main window, track panel, dia edit, diagram, timetable, else
    // none.
    ::WindowKind WindowKind(void* window) const;
    // The kind that holds the busy lock for work opened from the window: its own, the main
    // window's for a window the manager does not know.
    ::WindowKind LockKind(void* window) const;
    // Asks the main window to free all data and end the program.
    void RequestFreeAll();

    // ---- redraw broadcasts ----
    void RedrawAllViews();
    void RedrawDisplayWindows();
    void RefreshDisplayWindows();
    void UpdateDisplayWindowStates();
    void LinkDisplayWindows();
    void SetStationHighlightAll(int station, int item);

    // ---- track-panel windows ----
    // Opens window i (0..15) when its slot is empty; returns the slot's window.
    DisplayWindowBase* OpenDisplayWindow(int i);
    // In the lowest free slot: scale (each + 2048) when either is non-zero, centred on the point
    // when either coordinate is non-zero, following the train when non-zero; then redrawn.
    void NewDisplayWindow(int scaleX, int scaleY, int centreX, int centreY, int train);
    void CloseDisplayWindow(int i);
    void CloseAllDisplayWindows();
    void ShowDisplayWindow(int i);
    void NextDisplayWindow(int i);
    // Window-menu item `command` of window's menu bar for slot i.
    void UpdateWindowMenuItem(int i, int command, DisplayWindowBase* window);
    // On the current track-panel window; nothing when its slot is empty.
    void ShowTrainInCurrentWindow(int train);
    void FollowTrainInCurrentWindow(int train);
    void CentreStationInCurrentWindow(int station);

    // ---- the popup warning window ----
    // A new popup for the holder, not shown yet; null when none can be made (no window layer).
    PopupWarningWindowBase* CreatePopupWarning(void* owner, WarningManager* holder, int testMode);

    // ---- board and train information windows ----
    void OpenBoardWindow();
    void CloseBoardWindow();
    void OpenTrainInfoWindow();
    void CloseTrainInfoWindow();
    void ShowTrainInBoardWindow(int train);
    void ShowTrainInTrainInfoWindow(int train);

    // ---- activation and title bars ----
    void OnWindowActivate(bool active, void* window);
    void OnDisplayWindowActivate(bool active, int i, void* window);
    void SetCompactTitleBar(bool on);

    // ---- simulation control (sim/simulation_control) ----
    // Starts or resumes the clock; the first start after a load or a reset does the one-time
    // work first. Start during a fast simulation only ends it.
    void StartSimulation(void* owner);
    void StopSimulation(void* owner);
    // Asks a target time and runs the clock there back to back; again while one runs ends it.
    void StartFastSimulation(void* owner);
    // Ends a fast simulation: its target was reached, or it was interrupted.
    void FinishFastSimulation(void* owner);
    // Initialize State: back to the data of the first start, the clock stopped.
    void ResetToInitialState(void* owner);
    // g_simActive and g_simRunning, then the track panels redrawn and their clock buttons set.
    void SetRunFlags(int active, int running);

    // ---- opening and saving dia data (storage/dia_file) ----
    // executed: 0 dia data, 1 executed data. Result of the open, 0 when cancelled.
    int OpenDiaData(int executed, void* parent);
    // With a default extension the open dialog comes first (path is then its folder). 1 loaded.
    int OpenDataFile(const char* path, const char* defaultExtension, const char* filter,
                     void* parent);
    // Applies a snapshot as the running state and destroys it; nothing for null.
    void RestoreRollback(Snapshot* snapshot, void* parent);
    int SaveDiaDataAs(Snapshot* snapshot, void* parent);
    int ChooseSaveFile(int dia, int log, Snapshot* snapshot, void* parent);
    // Writes the text and packs it into packedPath when one is given. 1 written.
    int SaveDiaData(const char* textPath, const char* packedPath, int log, Snapshot* snapshot,
                    void* parent);

private:
    bool Hidden(ViewWindow* w) const;
    void* MainHandle() const;

    void* owner_;
    WarningManager* warningManager_;
    DisplayWindowBase* displayWindows_[kDisplayWindowSlots] = {};
    DiaEditControllerBase* diaEditController_ = nullptr;
    MainWindowBase* mainWindow_ = nullptr;
    DiaEditWindowBase* diaEditWindow_ = nullptr;
    DiagramWindowBase* diagramWindow_ = nullptr;
    TimetableWindowBase* timetableWindow_ = nullptr;
    LogWindowBase* logWindow_ = nullptr;
    BoardWindowBase* boardWindow_ = nullptr;
    TrainInfoWindowBase* trainInfoWindow_ = nullptr;
    RankingWindowBase* rankingWindow_ = nullptr;
    PassengerEditWindowBase* passengerEditWindow_ = nullptr;
    PassengerGraphWindowBase* passengerGraphWindow_ = nullptr;
    MessageWindowBase* messageWindow_ = nullptr;
    LineStyle* displaySettings_;
    int currentDisplay_ = 0;
    int fastSimStart_ = 0;
    Snapshot* pendingSnapshot_ = nullptr;

    Factories factories_;
    Hooks hooks_;
};

// The program's one manager, set by the main window; null while there is none.
extern ViewManager* g_viewManager;

// The main window of the program's manager; null while there is none (headless).
MainWindowBase* ShellWindow();

// Moves a window rectangle read from the settings so that at least its top-left 100 x 100
// pixels lie on the screen; the size is kept and negative positions are left alone.
void ClampWindowToScreen(int& left, int& top, int& right, int& bottom, int screenWidth,
                         int screenHeight);
// Moves a rectangle that lies wholly left of or above the primary screen so that its left or top
// edge lies on the screen's edge; the size is kept.
void BringOntoPrimaryScreen(int& left, int& top, int& right, int& bottom);
// The clamp on the primary screen; unchanged when its size is not known. A rectangle that then
// meets none of the screens (saved where a screen no longer is) is brought onto the primary one.
void ClampWindowToScreen(int& left, int& top, int& right, int& bottom);
