// The main window's own work without its frame: the shared objects it owns for the program's
// life, the settings ini, the first tick that finishes start-up, the simulation timer, the
// child-window messages, the menu commands and states, the data re-initialisation, and the
// shut-down with the data-folder move.
//
// The window class (app/window/main_window.h) derives from this and supplies the frame: the
// handle, the timer, the menu ticks, the rectangle, the two start-up dialogs. Tests derive a
// frame of their own and drive everything headless.
#pragma once

#include <memory>
#include <string>

#include "app/main_settings.h"
#include "app/menu_states.h"
#include "app/startup_data.h"
#include "services/child_windows.h"
#include "services/main_window_messages.h"
#include "services/ptr_int_pair.h"

class BusyLock;
class DiaEditController;
class MessageList;
class SoundManager;
class ViewManager;
class WarningManager;
class WindowTitle;
struct RollbackStack;

// The number of the track-panel window that asks to be closed (kMsgCloseDisplayWindow).
extern int g_displayWindowToClose;

// The text of a menu command whose window or dialog is not built yet.
std::string NotBuiltText(int command);

class MainShell : public MainWindowBase {
public:
    MainShell();
    ~MainShell() override;
    MainShell(const MainShell&) = delete;
    MainShell& operator=(const MainShell&) = delete;

    // ---- construction ----
    // Everything before the frame: the shared objects, the tables emptied, the run state, the
    // data sub-folders, the line styles and templates, the settings ini read. Returns the
    // window rectangle to create the frame with (clamped to the screen).
    WindowRect ConstructCore();
    // Once the frame exists: the images loaded, the settings applied, the child windows
    // reopened, the timer started.
    void FrameCreated();

    // ---- the timer ----
    void OnSimTimer(unsigned id);
    // Arms timer 12 with the interval (a sixteenth in the detailed sound mode, at least 1 ms).
    void SetSimTimer(int interval);
    bool firstTickDone() const { return firstTickDone_; }

    // ---- start-up (first tick) ----
    // False when start-up ended the program.
    bool FinishStartup();
    void ParseCommandLine();
    void LoadStartupData();
    const CommandLine& commandLine() const { return commandLine_; }
    void SetCommandLineText(std::string text) { commandLineText_ = std::move(text); }

    // ---- shut-down ----
    void OnClose();
    void CloseAllChildWindows();
    void FreeAllData();
    bool dataFreed() const { return freed_; }

    // ---- commands, menus, messages ----
    // True when the command is one of the main menu's (handled, or told it is not built yet).
    bool OnMainCommand(int command);
    // The File, Simulation, Dia and Map commands with their dialogs (main_shell_menu_commands.cpp);
    // false for any other command.
    bool OnFileDiaMapCommand(int command);
    void ApplyMenuRules(MenuStateSink& sink);
    std::intptr_t OnPrivateMessage(unsigned message);

    void SetSpeedRatio(int index);
    int GetSpeedRatio() const { return speedRatioIndex_; }
    void SetDrawingFrequency(int index);
    int GetDrawingFrequency() const { return drawingFrequencyIndex_; }
    void SetAccidentDuration(int level);
    int GetAccidentDuration() const;
    void SetAccidentFrequency(int level);

    void OnDataInit();
    // Redraws what follows the run: the caption, then every track panel.
    void RedrawBackBuffer();
    void OnAbout();
    // After the font and line-style dialogs: every view redrawn, the status window too.
    void RefreshAfterOptions();

    // ---- MainWindowBase ----
    void* WindowHandle() override { return FrameHandle(); }
    void SetBoardWindow(BoardWindowBase* window) override { boardWindow_ = window; }
    void SetTrainInfoWindow(TrainInfoWindowBase* window) override { trainInfoWindow_ = window; }
    void CloseWarningPopup() override;

    ViewManager* viewManager() const { return viewManager_.get(); }
    DiaEditController* diaEditController() const { return diaEditController_.get(); }
    MainSettings& settings() { return settings_; }
    LineStyle* lineStyles() { return lineStyles_; }
    int resetMode() const { return commandLine_.resetMode; }
    void SetResetMode(int mode) { commandLine_.resetMode = mode; }

protected:
    // ---- the frame ----
    virtual void* FrameHandle() = 0;
    virtual void FrameSetTimer(unsigned id, int ms) = 0;
    virtual void FrameKillTimer(unsigned id) = 0;
    // A check mark of the main menu.
    virtual void FrameCheckMenu(int command, bool checked) = 0;
    virtual WindowRect FrameRect() = 0;
    virtual bool FrameIconic() = 0;
    virtual bool FrameZoomed() = 0;
    // The frame goes; the program ends with it.
    virtual void FrameDestroy() = 0;
    // Re-renders the back buffer (grey) and invalidates the client area.
    virtual void FrameRepaint() {}
    virtual bool ShiftKeyDown() { return false; }
    // True while a modal dialog or box owned by the window runs.
    virtual bool WindowHasModal(void* /*window*/) { return false; }
    // True while any modal dialog or box of the program runs; ends them all as cancelled.
    virtual bool FrameModalRunning() { return false; }
    virtual void FrameEndModals() {}
    // The data-folder dialog (IDOK after a choice left in g_newDataFolder) and the start-up mode
    // dialog preset with a mode (IDOK with the chosen mode).
    virtual int RunDataFolderDialog() = 0;
    virtual int RunStartupModeDialog(int preset, int* chosen) = 0;
    // The bitmaps of the series and signal images (kMsgLoadImages); nothing without a window layer.
    virtual void LoadImages() {}
    // What a named window does before it goes (its settings, its buffers).
    virtual void BeforeNamedWindowCloses(int /*window*/, ViewWindow* /*w*/) {}
    // A named window (NamedWindow) as the frame makes it; null where the frame makes none.
    virtual ViewWindow* CreateNamedWindow(int /*window*/) { return nullptr; }
    // Runs the dialog of a main-menu command modally (the busy lock and the clock already held by
    // the caller): the dialog's result (IDOK, IDCANCEL, ...), 0 without a window layer. value
    // carries the electrification kind in and out, text the chosen map's path out.
    virtual int FrameRunDialog(int /*command*/, int* /*value*/, std::string* /*text*/) { return 0; }

private:
    void ToggleNamedWindow(int window, int command);
    // The window in its view-manager slot (null: the slot emptied).
    void RegisterNamedWindow(int window, ViewWindow* w);
    void CloseNamedWindow(int window);
    // Made, shown, in its slot and ticked; false when the frame makes none.
    bool OpenNamedWindow(int window);
    // kMsgOpenDiaEditWindow: the dia edit window opened (once it exists) and linked to the others.
    void OpenDiaEditWindow();
    void RelinkDiaEditWindow();
    void ChangeDataFolder();
    // After kMsgFreeAll: everything freed unless some window is still busy. False without one.
    bool FreeIfRequested();
    // A dialog, box or job of some window is still on the stack.
    bool WindowAtWork();
    // The quit after its questions: settings written, windows closed, everything freed.
    void FinishClose();
    void ReadBackupOnStart();
    bool DataFolderPresent() const;
    void ShowNotBuilt(int command);
    // ---- main_shell_menu_commands.cpp ----
    int AskUnderLock(const char* text, const char* caption, unsigned type);
    // The command's dialog (FrameRunDialog) under the main window's busy lock.
    int RunDialogUnderLock(int command, int* value = nullptr, std::string* text = nullptr);
    bool ChooseFile(FileDialogRequest request, std::string* path);
    void ImportWinDiaCommand();
    void SelectSystemMap();
    void WriteInPlace(bool executed);
    void WriteRunningDataAs();
    void Rollback();
    void NumberTrainsPerUnit();
    void NumberTrainsSerially();
    void AfterRenumbering();
    // The Operation, Accident, passenger option, warning and station commands; false for others.
    bool OnDialogCommand(int command);
    // The Option menu's switches and the web help; false for any other command.
    bool OnOptionCommand(int command);
    void TickSoundItems();
    void OpenWebHelp(const char* mode);
    // Simulation > Use Interlocking: the preconditions, then the mode switched (and the levers
    // derived when it comes on).
    void ToggleInterlocking();
    // A Yes/No question on the main window under its busy lock.
    int Ask(const char* text, const char* caption);

    std::unique_ptr<WindowTitle> windowTitle_;
    std::unique_ptr<MessageList> messageList_;
    std::unique_ptr<WarningManager> warningManager_;
    std::unique_ptr<ViewManager> viewManager_;
    std::unique_ptr<DiaEditController> diaEditController_;
    std::unique_ptr<SoundManager> soundManager_;
    std::unique_ptr<BusyLock> busyLock_;
    std::unique_ptr<RollbackStack> rollbackStack_;
    PtrIntPair ownerRef_{};

    MainSettings settings_;
    LineStyle lineStyles_[kMainLineStyleCount];
    int speedRatioIndex_ = 0;
    int drawingFrequencyIndex_ = -1;
    int secondsPerTick_ = 1;
    bool autoLog_ = false;

    bool firstTickDone_ = false;
    bool freed_ = false;
    bool closing_ = false;  // OnClose is asking its questions
    bool freeRequested_ = false;  // kMsgFreeAll: the program ends once the sender has returned
    // A quit confirmed while a window's dialog or job was still at work: the program closes once
    // it has returned.
    bool quitPending_ = false;
    CommandLine commandLine_;
    std::string commandLineText_;

    ViewWindow* named_[kNamedWindowCount] = {};
    BoardWindowBase* boardWindow_ = nullptr;
    TrainInfoWindowBase* trainInfoWindow_ = nullptr;
};
