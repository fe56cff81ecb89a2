/*
 * Builds, runs and takes down the program's core behind the main window's frame. ConstructCore
 * creates the services, publishes them through globals, reads the settings and installs the hooks
 * by which lower layers call back; FrameCreated then applies the settings and opens the windows.
 * The first effective timer firing loads the data through FinishStartup, later ones run the
 * simulation. Commands and private messages are passed on to the view manager, the dia edit
 * controller and the dialogs. Closing goes from OnClose through FinishClose, which saves, to
 * FreeAllData; quitPending_ and freeRequested_ put this off while other code still uses the
 * windows.
 */
#include "app/main_shell.h"

#include <cerrno>
#include <cstring>

#include "app/app_startup.h"
#include "app/data_folder_change.h"
#include "app/display_positions.h"
#include "app/line_style.h"
#include "app/relay_interlocking.h"
#include "model/accident.h"
#include "model/detail.h"
#include "model/dia_type.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "model/passenger_setting.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "model/file_exists.h"
#include "model/random.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/sys/system.h"
#include "platform/sys/time.h"
#include "platform/text/cp932.h"
#include "resources/command_ids.h"
#include "services/busy_lock.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/texts.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "services/window_title.h"
#include "sim/disruption_generation.h"
#include "sim/disruption_tick.h"
#include "sim/passenger_routes.h"
#include "sim/sim_error.h"
#include "sim/simulation_control.h"
#include "sim/signal_aspects.h"
#include "sim/simulation_tick.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"
#include "sim/train_warnings.h"
#include "storage/crew_texts.h"
#include "storage/dia_io.h"
#include "storage/imports.h"
#include "storage/load_checks.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "storage/table_alloc.h"

// Names the track panel that kMsgCloseDisplayWindow closes. OnPrivateMessage receives nothing but
// the message, so the sender has to set this first.
int g_displayWindowToClose = 0;

namespace {

constexpr char kStartupError[] = "起動エラー";

// The Window-menu commands of the named windows, by NamedWindow.
constexpr int kWindowCommands[kNamedWindowCount] = {
    ID_WINDOW_DIAGRAM,         ID_WINDOW_TIMETABLE,       ID_WINDOW_LOG,     ID_WINDOW_BOARD,
    ID_WINDOW_STATUS,          ID_WINDOW_PASSENGER_EDIT,  ID_WINDOW_PASSENGER_GRAPH,
    ID_WINDOW_MESSAGE,         ID_WINDOW_TRAIN_INFO,      0,
};

// The kind a named window takes the busy lock with for its own dialogs; 0 for those that take none.
WindowKind NamedWindowLockKind(int window) {
    // ToggleNamedWindow compares the result with the lock's owner to learn whether the window to
    // be closed is itself at work. A new window that takes the lock needs a case here.
    switch (window) {
        case kWinDiagram: return kKindDiagramWindow;
        case kWinTimetable: return kKindTimetableWindow;
        case kWinPassengerEdit: return kKindPassengerEditWindow;
        case kWinPassengerGraph: return kKindPassengerGraphWindow;
        case kWinDiaEdit: return kKindDiaEditWindow;
        default: return kKindNone;
    }
}

// Redraw thresholds by drawing-frequency index. Index 1, the default setting, gives 99, which is
// also what ConstructCore starts with.
constexpr int kDrawingThresholds[4] = {9, 99, 999, 0};

// Null means that there is nothing to write backup entries to. The option is looked at on each
// call, so the menu item takes effect without the hook being installed again.
const char* BackupSettingsFile() { return g_backupEnabled && g_settingsIniFile[0] ? g_settingsIniFile : nullptr; }

// A dispatcher order to every train, or to those of one direction (0 all). Train records start
// at 1 (record 0 is scratch), and before any load there are none.
void GiveGroupOrder(int direction, int order) {
    for (int t = 1; IsTrainIndex(t); ++t) {
        Train& train = g_trains[t];
        // Direction 0 takes every train; 1 and 2 are compared with the train's own direction, as
        // listed in kOrders of OnDialogCommand.
        if (direction != 0 && train.direction != direction) continue;
        train.order = order;
        train.suspendTarget = 0;
        // Suspend and notice put the departure back to the timetable, while a return to normal
        // leaves departureOrder as it is. suspendTarget is cleared in all cases.
        if (order != kOrderNormal) train.departureOrder = kDepartByTimetable;
    }
}

void Caption(const char* text) {
    // There is no title before ConstructCore has made one and after FreeAllData has cleared the
    // pointer; the text is dropped then.
    if (g_windowTitle) g_windowTitle->SetCaption(text);
}

// An empty or null folder gives an empty path, which the users of g_settingsIniFile take to mean
// that there is no settings file.
std::string SettingsPath(const char* folder, const char* name) {
    return folder && folder[0] ? plat::Format("%s\\%s", folder, name) : std::string();
}

}  // namespace

std::string NotBuiltText(int command) {
    return plat::Format(Bi("この機能（コマンド %d）はまだ作られていません。", "This function (command %d) is not built yet."),
                        command);
}

MainShell::MainShell() = default;

MainShell::~MainShell() {
    if (!freed_) FreeAllData();
}

// The order in here matters: the services exist before the hooks that reach them, the tables are
// emptied and the defaults set before the settings are read over them. No child window is opened
// yet. The result is the rectangle for the frame, and FrameCreated carries on once that window
// exists.
WindowRect MainShell::ConstructCore() {
    firstTickDone_ = false;
    commandLine_ = CommandLine{};
    g_mainWindowCreated = 0;
    g_toolWindowStyle = 0;
    void* handle = FrameHandle();

    // Each service is owned by a member and published as a bare global pointer for the layers
    // below. FreeAllData clears the global before it frees the object, and a service added here
    // needs the same treatment there.
    windowTitle_ = std::make_unique<WindowTitle>(handle);
    g_windowTitle = windowTitle_.get();
    g_dataMarkedHook = ShowCommandBuffer;
    messageList_ = std::make_unique<MessageList>();
    g_messageList = messageList_.get();
    warningManager_ = std::make_unique<WarningManager>(handle, 0);
    ownerRef_ = PtrIntPair{handle, kKindMainWindow};
    viewManager_ = std::make_unique<ViewManager>(handle, warningManager_.get(), lineStyles_);
    viewManager_->SetMainWindow(this);
    g_viewManager = viewManager_.get();
    // The one controller through which every dia edit passes.
    diaEditController_ = std::make_unique<DiaEditController>(handle, viewManager_.get());
    viewManager_->SetDiaEditController(diaEditController_.get());
    soundManager_ = std::make_unique<SoundManager>(this);
    g_soundManager = soundManager_.get();
    // What the view manager asks of the warning holder and the sound output, which lie above it.
    ViewManager::Hooks hooks;
    // The test covers the taking down, where FreeAllData frees the warning manager before the view
    // manager that holds this hook.
    hooks.popupWarningActive = [this](bool active) {
        if (warningManager_) warningManager_->SetTopMost(active);
    };
    hooks.unloadTrainSounds = [] {
        if (g_soundManager) g_soundManager->LoadTrainSounds(0);
    };
    viewManager_->SetHooks(std::move(hooks));
    busyLock_ = std::make_unique<BusyLock>(handle);
    g_busyLock = busyLock_.get();

    ResetStopTimes();
    ResetPassengerDemands();
    // Defaults go in before the file is read: ReadMainSettings falls back on the values held here
    // for each passenger group whose keys are missing.
    DefaultPassengerSetting(&g_passengerSetting);
    rollbackStack_ = std::make_unique<RollbackStack>();
    InitRollbackStack(rollbackStack_.get());
    // Published before ReadMainSettings runs, since that reads the rollback options into the stack
    // this points to.
    g_rollbackStack = rollbackStack_.get();

    // Every table empty (a second main window of a test starts from nothing too).
    storage::FreeTables();
    g_velocityCount = g_dPatternCount = g_dModeCount = g_seriesCount = g_passengerDemandCount = 0;
    g_recordedDiagramCount = 0;
    RecreateDetailTable(0);
    g_timerId = kSimTimerId;
    // Starting values that hold until FrameCreated applies the saved speed and drawing frequency.
    g_timerInterval = 500;
    g_redrawThreshold = 99;
    secondsPerTick_ = 1;
    g_diagramDirty = 1;
    g_simActive = 1;
    g_simRunning = 0;
    g_simStarted = 0;
    g_panelMode = 0;
    g_useRandom = 1;
    g_simError = 0;
    g_errorTrain = 0;
    g_accidentFrequencyLevel = 0;
    g_timerEnabled = 0;
    g_autoMeasuring = 0;
    g_subTickCounter = 0;
    g_fastSimTarget = 0;
    g_dataModified = 0;
    g_accidentMax = 10;
    g_displayScaleX = g_displayScaleY = 4096;
    g_fontSizeMode = 0;
    DefaultDiaSetting(&g_diaSetting);
    g_mapSetting.SafetyDevice = 0;
    g_commandBuffer[0] = '\0';
    g_tempTextPath[0] = '\0';
    AllocAccidentList(g_accidentBetweens, g_accidentBetweenCount, g_accidentBetweenCapacity, 0);
    AllocAccidentList(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity, 0);
    AllocAccidentList(g_accidentPoints, g_accidentPointCount, g_accidentPointCapacity, 0);
    AllocAccidentList(g_accidentUnits, g_accidentUnitCount, g_accidentUnitCapacity, 0);
    AllocAccidentList(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity, 0);

    // With no data folder the settings files would be root-relative ("\qvex.ini"): none then.
    plat::CopyText(g_settingsIniFile, sizeof g_settingsIniFile, SettingsPath(g_dataFolder, "qvex.ini"));
    plat::CopyText(g_systemMapIniFile, sizeof g_systemMapIniFile, SettingsPath(g_dataFolder, "system_map.ini"));

    ReadPathSettings(g_folderTable, g_pathIniFile);
    // A folder Path.ini leaves out or empty (a file of an older version, or edited by hand) would
    // be the folder the program was started from, and the temp files, logs and exports would land
    // there: it takes its place in the data folder.
    if (DataFolderPresent()) FillEmptyDataFolders(g_folderTable, g_dataFolder);
    // Walks the folder table that the two steps above have completed, so it has to follow them; a
    // slot that is still empty is skipped.
    SeedDataSubFolders(g_dataFolder, g_programFolder);
    plat::FormatText(g_oldMapFolder, sizeof g_oldMapFolder, "%s\\old_map\\", g_programFolder);
    g_startTime = g_simTime = 21600;

    // Must come before ReadMainSettings: the ids set here name the ini sections, and the values
    // serve wherever a key is missing.
    DefaultMainLineStyles(lineStyles_);
    BuildAccidentTemplates();
    ReadMainSettings(&settings_, lineStyles_, g_settingsIniFile);
    g_fontSizeMode = 0;

    // What the core asks of the shell.
    storage::EnsureSectionsRegistered();
    storage::InstallLoadChecks();
    InstallHeadlessSimulationHooks(*viewManager_);
    storage::g_diaFileHooks.loadWarningSettings = [] {
        if (g_settingsIniFile[0]) LoadWarningSettings(g_settingsIniFile);
    };
    // Calls OnPrivateMessage directly, so the handler runs inside the sender's call and not at
    // some later time. This hook and dataInit hold the shell's address; FreeAllData takes both
    // away before the shell's parts are freed.
    storage::g_diaTableHooks.postToMainWindow = [this](unsigned message) { OnPrivateMessage(message); };
    storage::g_diaTableHooks.extensionEnabled = [] { return g_extensionEnabled != 0; };
    g_simControlHooks.dataInit = [this] { OnDataInit(); };
    g_simControlHooks.debugDijkstra = [] { return g_passengerSetting.debugRouteSearch != 0; };
    g_backupSettingsFileHook = &BackupSettingsFile;
    g_captionSources.diaName = [] { return g_diaName; };
    g_captionSources.passengerModel = [] { return g_passengerSetting.model; };
    // The route-search debugging switch shows the behaviour model in place of the safety device.
    g_captionSources.passengerModelShown = [] { return g_passengerSetting.debugRouteSearch; };
    g_captionSources.signalStopSeconds = [] { return g_rollbackStack ? g_rollbackStack->signalStopSeconds : 0; };
    g_captionSources.terminalDelaySeconds = [] { return g_rollbackStack ? g_rollbackStack->terminalDelaySeconds : 0; };

    WindowRect r = settings_.mainRect;
    // The saved place may belong to a screen that is no longer there, or the file may hold an
    // empty rectangle, so it is mended before the frame is made with it.
    MakeWindowRectUsable(r.left, r.top, r.right, r.bottom, WindowRect{0, 0, 1000, 750});
    return r;
}

void MainShell::FrameCreated() {
    // Set before anything else, since progress captions are shown from this point on and the
    // loading of the images below has one.
    g_mainWindowCreated = 1;
    OnPrivateMessage(kMsgLoadImages);
    // The saved numbers go through the same setters as the menu commands, which derive the timer
    // interval and the redraw threshold and tick the items. Setting the members alone would leave
    // these behind.
    SetAccidentDuration(settings_.accTime);
    SetSpeedRatio(settings_.callSpeed);
    SetDrawingFrequency(settings_.viewSpeed);
    soundManager_->SetSound(settings_.sound ? 1 : 0);
    if (settings_.directSound) soundManager_->StartDirectSound();
    else soundManager_->StopDirectSound();
    TickSoundItems();
    FrameCheckMenu(ID_OPTION_USE_UNDO, g_useUndo != 0);
    FrameCheckMenu(ID_OPTION_USE_DUPLICATE_CHECK, g_useDuplicateCheck != 0);
    FrameCheckMenu(ID_OPTION_BACKUP, g_backupEnabled != 0);
    FrameCheckMenu(ID_OPTION_EXTENSION, g_extensionEnabled != 0);

    // The windows read their keys from the settings file: one reading for all of them.
    const plat::ProfileReadPass pass(g_settingsIniFile);
    // The windows left open last time open again (the dia edit window never does).
    for (int w = 0; w < kWinDiaEdit; ++w) {
        if (!settings_.open[w]) continue;
        // The board and train information windows are opened and held by the view manager and have
        // no entry in named_. The others are created by this class and kept there, which is why
        // these two are singled out here and in the closing code.
        if (w == kWinBoard) viewManager_->OpenBoardWindow();
        else if (w == kWinTrainInfo) viewManager_->OpenTrainInfoWindow();
        else OpenNamedWindow(w);
    }
    viewManager_->NewDisplayWindow(0, 0, 0, 0, 0);
    for (int n = 1; n < 16; ++n)
        if (settings_.displayOpen[n]) viewManager_->OpenDisplayWindow(n);
    // The timer is armed when the windows its handler works with exist. Its first firing goes on
    // with the start-up, so no data file has been read at this point.
    g_timerEnabled = 1;
    SetSimTimer(g_timerInterval);
    RedrawBackBuffer();
}

// ---- the timer -----------------------------------------------------------------------------------

void MainShell::SetSimTimer(int interval) {
    // The period depends on the sound output as well as on the interval, so it is worked out anew
    // whenever the timer is set, and not stored.
    const bool detailed = g_soundManager && g_soundManager->IsDetailedSound();
    FrameSetTimer(static_cast<unsigned>(g_timerId), SimTimerPeriod(interval, detailed));
}

void MainShell::OnSimTimer(unsigned id) {
    // The tests run from the most final state to the ordinary one. FreeIfRequested answers true
    // even when it had to put the freeing off, so no tick runs on data that are about to go.
    if (freed_ || FreeIfRequested()) return;
    // The user has already agreed to the closing, which waits for a dialog or job to return. Each
    // firing looks again, and FinishClose runs on the first one that finds nothing at work.
    if (quitPending_) {
        if (WindowAtWork()) return;  // the next firing
        quitPending_ = false;
        FinishClose();
        return;
    }
    if (!g_timerEnabled) return;
    // A firing under another id runs no tick; the timer is set once more under the current id and
    // interval.
    if (static_cast<int>(id) != g_timerId) {
        SetSimTimer(g_timerInterval);
        return;
    }
    if (!firstTickDone_) {
        // Set before the start-up runs, because its message boxes and dialogs can let further
        // firings through, and those must not begin the start-up a second time.
        firstTickDone_ = true;
        // False means that the program has closed, is closing, or has been asked to free
        // everything. In the last case it is done right here if the lock is free, else by a later
        // firing.
        if (!FinishStartup()) {
            FreeIfRequested();
            return;
        }
    }
    const SimTimerSettings tick{secondsPerTick_, autoLog_};
    const int period = SimulationTimerTick(*viewManager_, tick);
    // The tick can run other code of the program, so freed_ is asked again before the frame is
    // touched.
    if (freed_) return;
    // A period of 0 or less leaves the timer running as it is.
    if (period > 0) FrameSetTimer(static_cast<unsigned>(g_timerId), period);
}

// Two signs of unfinished work: a modal dialog of the frame, or a busy lock that some window
// holds. OnClose and OnSimTimer put FinishClose off while either is there.
bool MainShell::WindowAtWork() { return FrameModalRunning() || (g_busyLock && g_busyLock->IsBusy()); }

// True tells the caller to stop, whether the data were freed now or have to wait for the lock. A
// test for freed_ alone would miss the second case.
bool MainShell::FreeIfRequested() {
    if (!freeRequested_) return false;
    // Not inside a modal box or a job of some window: they may still be on the way back.
    if (!g_busyLock || !g_busyLock->IsBusy()) FreeAllData();
    return true;
}

// ---- start-up --------------------------------------------------------------------------------------

bool MainShell::DataFolderPresent() const { return g_dataFolder[0] && DirExists(g_dataFolder); }

// Runs once, from the first effective timer firing. True lets that firing go on to its simulation
// tick; false makes OnSimTimer leave at once.
bool MainShell::FinishStartup() {
    ParseCommandLine();
    if (!DataFolderPresent()) {
        {
            // The hold ends with this block, before OnClose is called. OnClose asks the lock
            // whether a window is at work and would otherwise find the shell's own hold.
            BusyHold hold(g_busyLock, kKindMainWindow);
            plat::MessageBox(FrameHandle(),
                             g_dataFolder[0] ? "データフォルダが見つかりません。\n存在するデータフォルダを指定してください。\n"
                                             : "データフォルダの設定ファイルを正常に読み込めません。\n存在するデータフォルダを指定してください。\n",
                             kStartupError, plat::MB_OK);
            RunDataFolderDialog();
        }
        // A reset switch is carried out only once the start-up mode dialog has confirmed it,
        // which this way out never shows: the settings of a newly chosen folder stay as they are.
        commandLine_.resetMode = kResetNone;
        OnClose();
        return false;
    }
    // Shift held down at the start brings up the same dialog as a reset switch on the command
    // line, so a reset can be chosen without one.
    if (commandLine_.resetMode != kResetNone || ShiftKeyDown()) {
        int chosen = 0, answer;
        {
            BusyHold hold(g_busyLock, kKindMainWindow);
            answer = RunStartupModeDialog(commandLine_.resetMode, &chosen);
        }
        if (answer != plat::IDOK) {
            // FinishClose hands resetMode to ResetSettingsFile, so a cancelled reset has to be
            // cleared before the program closes.
            commandLine_.resetMode = kResetNone;
            OnClose();
            return freed_ ? false : true;
        }
        commandLine_.resetMode = chosen;
        // A confirmed reset is carried out by closing: FinishClose resets the settings file after
        // the windows have written theirs, which would otherwise overwrite it. With kResetNone
        // chosen the start goes on as usual.
        if (chosen != kResetNone) {
            OnClose();
            return !freed_;
        }
    }
    LoadStartupData();
    // An Abort to a read warning of the start-up file has ended the program.
    if (freeRequested_) return false;
    ReadBackupOnStart();
    return !freeRequested_;
}

// The leading colons pick the free function; without them the name would mean this method.
void MainShell::ParseCommandLine() { ::ParseCommandLine(commandLineText_.c_str(), &commandLine_); }

void MainShell::LoadStartupData() {
    void* handle = FrameHandle();
    // Stays true unless the command line named a data file to open. After an import list or an
    // unknown argument the default file is loaded as well.
    bool loadDefault = true;
    if (!commandLine_.noFile) {
        const char* path = commandLine_.file.c_str();
        switch (ClassifyStartupFile(path)) {
            case kStartupOpen:
                Caption(plat::Format("「%s」を読み込んでいます。", plat::PathForDisplay(path).c_str()).c_str());
                viewManager_->OpenDataFile(path, nullptr, nullptr, handle);
                // kMsgFreeAll may have come in during the load. The shell then just waits to be
                // freed, and nothing more may be set up.
                if (freeRequested_) return;
                loadDefault = false;
                break;
            case kStartupImportList:
                storage::ImportFileList(*viewManager_, path, handle);
                break;
            case kStartupUnknown: {
                // Also for the terminal that started the program: "--help" and the like end here.
                const char* text = "起動コマンドが確認できません。\n";
                plat::WriteStandardError(plat::Format("%s: %s", kStartupError, text).c_str());
                plat::MessageBox(handle, text, kStartupError, plat::MB_OK);
                break;
            }
        }
    }
    if (loadDefault) {
        const std::string path = DefaultStartupFile(g_settingsIniFile, g_systemEnglish != 0, g_folderTable[kFolderSystemMap]);
        viewManager_->OpenDataFile(path.c_str(), nullptr, nullptr, handle);
        if (freeRequested_) return;
        // The default file is a starting point and not the user's own document, so neither path
        // may stay behind to name it.
        g_diaFilePath[0] = '\0';
        g_executedDataPath[0] = '\0';
    }
    AddGreeting(messageList_.get(), windowTitle_->GetProductTitle());
    g_timerEnabled = 1;
    RedrawBackBuffer();
}

// FinishClose empties both keys at an orderly end, so a kqb path that is still there at the next
// start points to a run that ended in some other way.
void MainShell::ReadBackupOnStart() {
    if (!g_backupEnabled || !g_settingsIniFile[0]) return;
    const std::string kqb = plat::ReadProfileString("BackupFile", "kqb", "", g_settingsIniFile);
    const std::string stack = plat::ReadProfileString("BackupFile", "stack", "", g_settingsIniFile);
    if (kqb.empty()) return;
    // Asked under the busy lock, so that windows which check it do not start work while the
    // question is open.
    const int answer = AskUnderLock("前回のご使用時に異常終了したため、ダイヤデータにバックアップファイルがあります。\n\n"
                                    "バックアップファイルを読み込みますか？",
                                    "読み込み確認", plat::MB_YESNO);
    if (answer != plat::IDYES) return;
    const int loaded = viewManager_->OpenDataFile(kqb.c_str(), nullptr, nullptr, FrameHandle());
    if (freeRequested_) return;
    // The recovered data must not pass for the backup file itself: with the path and the dia name
    // kept, that file would stand as the document now open.
    g_diaFilePath[0] = '\0';
    g_executedDataPath[0] = '\0';
    g_diaName[0] = '\0';
    // The running state belongs to the backup's data: not to the data kept when that failed.
    if (loaded && !stack.empty()) {
        // The snapshot is destroyed here just when the reading fails. After a good read it is
        // handed to RestoreRollback and is not used again in this method.
        Snapshot* s = NewSnapshot(1);
        if (ReadSnapshotFile(s, stack.c_str(), FrameHandle())) viewManager_->RestoreRollback(s, FrameHandle());
        else DestroySnapshot(s);
    }
    // The caption was composed by the load, with the backup file's name.
    RedrawBackBuffer();
}

// ---- settings the menus change ---------------------------------------------------------------------

void MainShell::SetSpeedRatio(int index) {
    // The old item loses its tick before the index is overwritten. An index outside 1 to 16 has no
    // menu item, so nothing is ticked or unticked for it.
    if (speedRatioIndex_ >= 1 && speedRatioIndex_ <= 16) FrameCheckMenu(kRatioCommandIds[speedRatioIndex_], false);
    speedRatioIndex_ = index;
    g_timerInterval = SpeedRatioInterval(index);
    if (index >= 1 && index <= 16) FrameCheckMenu(kRatioCommandIds[index], true);
    // The sound manager learns the interval before SetSimTimer asks it for IsDetailedSound, on
    // which the period depends.
    if (g_soundManager) g_soundManager->SetTimerInterval(g_timerInterval);
    SetSimTimer(g_timerInterval);
    viewManager_->RedrawDisplayWindows();
}

void MainShell::SetDrawingFrequency(int index) {
    if (drawingFrequencyIndex_ >= 0 && drawingFrequencyIndex_ <= 3)
        FrameCheckMenu(kDrawingFrequencyCommandIds[drawingFrequencyIndex_], false);
    drawingFrequencyIndex_ = index;
    // Index 2, for instance, sets the threshold to 999. An index outside 0 to 3 is remembered, but
    // it leaves the threshold alone and ticks no item.
    if (index >= 0 && index <= 3) {
        g_redrawThreshold = kDrawingThresholds[index];
        FrameCheckMenu(kDrawingFrequencyCommandIds[index], true);
    }
}

// The level lives in the global alone. GetAccidentDuration reads it back from there when
// FinishClose saves, so the setting read at the start need not be kept in step.
void MainShell::SetAccidentDuration(int level) { g_accidentRepairLevel = level; }
int MainShell::GetAccidentDuration() const { return g_accidentRepairLevel; }

void MainShell::SetAccidentFrequency(int level) {
    g_accidentFrequencyLevel = level;
    RedrawBackBuffer();
}

// ---- commands ----------------------------------------------------------------------------------------

void MainShell::ShowNotBuilt(int command) {
    BusyHold hold(g_busyLock, kKindMainWindow);
    plat::MessageBox(FrameHandle(), NotBuiltText(command).c_str(), windowTitle_->GetProductTitle().c_str(),
                     plat::MB_OK | plat::MB_ICONINFORMATION);
}

// The groups of numbered items are tried first, then the file, dia and map commands, the windows
// and the single commands; what is left goes to OnDialogCommand and OnOptionCommand. The first
// match ends the search. True means that the command was known, even if it was refused or
// cancelled.
bool MainShell::OnMainCommand(int command) {
    void* handle = FrameHandle();
    for (int i = 1; i <= 16; ++i)
        if (command == kRatioCommandIds[i]) {
            SetSpeedRatio(i);
            return true;
        }
    for (int i = 0; i < 4; ++i) {
        if (command == kDrawingFrequencyCommandIds[i]) {
            SetDrawingFrequency(i);
            return true;
        }
        if (command == kAccidentFrequencyCommandIds[i]) {
            SetAccidentFrequency(i);
            return true;
        }
        // The duration table is used from index 1, while the drawing frequency and the disruption
        // frequency are matched from 0; that is why i is tested here.
        if (i >= 1 && command == kAccidentDurationCommandIds[i]) {
            SetAccidentDuration(i);
            return true;
        }
    }
    if (OnFileDiaMapCommand(command)) {
        // Their settings (the edited mark, the safety device) show in the caption, which no tick
        // rewrites while the clock stands.
        ShowCommandBuffer();
        return true;
    }
    // Stops before the dia edit window, whose entry in kWindowCommands is 0 because no menu item
    // opens it. Taking it in would let command 0 match.
    for (int w = 0; w < kWinDiaEdit; ++w)
        if (command == kWindowCommands[w]) {
            ToggleNamedWindow(w, command);
            return true;
        }
    switch (command) {
        case ID_SIMULATION_START:
            viewManager_->StartSimulation(handle);
            return true;
        case ID_SIMULATION_STOP:
            viewManager_->StopSimulation(handle);
            return true;
        case ID_SIMULATION_FAST_SIMULATION:
            viewManager_->StartFastSimulation(handle);
            return true;
        case ID_SIMULATION_INITIALIZE_STATE:
            // The reset replaces the running tables: not beneath another window's dialog.
            if (g_busyLock && !g_busyLock->CheckNotBusy(handle)) return true;
            viewManager_->ResetToInitialState(handle);
            return true;
        case ID_FILE_QUIT:
            OnClose();
            return true;
        case ID_HELP_LOCAL:
            OpenLocalHelp();
            return true;
        case ID_HELP_ABOUT:
            OnAbout();
            return true;
        case ID_EMPTY_COMMAND:
            return true;
        case ID_DIA_EDIT_SELECT_DIA:
            // ownerRef_ holds the main window's handle and its lock kind, so the controller knows
            // for whom it works.
            if (diaEditController_) diaEditController_->EditSelectDia(ownerRef_);
            return true;
        case ID_DIA_VIEW_SELECT_DIA:
            if (diaEditController_) diaEditController_->ViewSelectDia(ownerRef_);
            return true;
        case ID_DIA_DELETE_DIA:
            if (diaEditController_) diaEditController_->DeleteTemporaryDia(ownerRef_);
            return true;
        case ID_DIA_TRAIN_PROPERTY:
            if (diaEditController_) diaEditController_->EditTrainUnit(0, ownerRef_);
            return true;
        default:
            break;
    }
    return OnDialogCommand(command) || OnOptionCommand(command);
}

// The sound items say what the output really does: a kit or device that failed to start leaves
// them unticked.
void MainShell::TickSoundItems() {
    FrameCheckMenu(ID_OPTION_SOUND, soundManager_->IsSoundOn() != 0);
    FrameCheckMenu(ID_OPTION_USE_DIRECT_SOUND, soundManager_->IsDirectSound());
}

// Holds the busy lock while the box is open. The callers compare the result with IDYES, so every
// other answer counts as a no.
int MainShell::Ask(const char* text, const char* caption) {
    BusyHold hold(g_busyLock, kKindMainWindow);
    return plat::MessageBox(FrameHandle(), text, caption, plat::MB_YESNO);
}

void MainShell::ToggleInterlocking() {
    // The derivation replaces every lever and button: not beneath another window's dialog, which
    // may be editing one of them.
    if (g_busyLock && !g_busyLock->CheckNotBusy(FrameHandle())) return;
    auto refuse = [this](const char* text, const char* caption) {
        BusyHold hold(g_busyLock, kKindMainWindow);
        plat::MessageBox(FrameHandle(), text, caption, plat::MB_OK);
    };
    if (!g_mapSetting.UseArea) {
        refuse("継電連動装置操作盤方式には、構内管理の有効なマップが必要です。", "構内設定エラー");
        return;
    }
    // Looks for a rail that carries a point but belongs to no yard. One such rail is enough to
    // refuse, since the mode needs every point inside a yard.
    for (int r = 1; IsRailIndex(r); ++r) {
        const int p = g_rails[r].pRail;
        if (IsPRailIndex(p) && g_pRails[p].point != 0 && g_rails[r].yardTarget == 0) {
            refuse("このマップは構内設定が正しくできていません。\n全てのポイントが構内に含まれている必要があります。", "構内設定エラー");
            return;
        }
    }
    // Codes 0 to 4 mark maps too old for this mode. Codes from 5 up pass, and so does a negative
    // one.
    if (g_mapCode >= 0 && g_mapCode <= 4) {
        refuse("このマップは、マップのバージョンが古いため継電連動装置操作盤方式は未対応です。", "未対応エラー");
        return;
    }
    g_mapSetting.UseInterlocking = !g_mapSetting.UseInterlocking;
    if (g_mapSetting.UseInterlocking) {
        // The question is handed over as a callback without captures, and the shell travels beside
        // it as the last argument. True, the answer yes, stands for request control and false for
        // return control.
        DeriveInterlockingLevers(
            [](void* self) {
                return static_cast<MainShell*>(self)->Ask(
                           "進路制御方式を要求制御に設定します。\nよろしいですか？\n\n「はい」　：　要求制御\n「いいえ」：　復位制御",
                           "進路制御方式確認") == plat::IDYES;
            },
            this);
    } else {
        ReleasePanelRoutes();
    }
    // The rails now name the derived levers and buttons (or the routes are given up), which an
    // undo copy taken before would replace by the old tables and locks: the dia editing's undo
    // starts from here.
    if (diaEditController_) diaEditController_->TakeUndoSnapshot();
    // The mode and the levers are part of the data.
    MarkDataModified(1);
    viewManager_->RedrawAllViews();
}

void MainShell::OpenWebHelp(const char* mode) {
    // With inetCheck off the question is skipped and the page opens at once.
    if (settings_.inetCheck && Ask("インターネットに接続します。よろしいですか？", "インターネット接続確認") != plat::IDYES) return;
    // The browser gets the address as one argument, never through a shell.
    plat::ShellOpen(WebHelpAddress(settings_.helpUrl, mode).c_str());
}

bool MainShell::OnOptionCommand(int command) {
    switch (command) {
        case ID_OPTION_SOUND:
            soundManager_->SetSound(soundManager_->IsSoundOn() ? 0 : 1);
            // Ticked from the state of the sound manager after the change, and not from the value
            // that was asked for.
            TickSoundItems();
            return true;
        case ID_OPTION_USE_DIRECT_SOUND:
            if (soundManager_->IsDirectSound()) {
                soundManager_->StopDirectSound();
            } else if (Ask("DirectSoundを使用します。よろしいですか？\n\nDirectSoundにより、複数のＷＡＶファイルの同時再生や、メモリ消費の少ない再生が可能になります。\n"
                           "DirectSoundを使用すると、環境によっては起動に時間がかかったり正しく動作しない場合があります。\n"
                           "DirectSoundは、サウンドがチェックされている場合に使用できます。",
                           "DirectSound確認") == plat::IDYES) {
                soundManager_->StartDirectSound();
            }
            TickSoundItems();
            return true;
        case ID_OPTION_USE_UNDO:
            g_useUndo = !g_useUndo;
            FrameCheckMenu(command, g_useUndo != 0);
            // Undo that has just been switched on needs a copy of the data as they are now; an
            // older copy must not serve as the first step back.
            if (g_useUndo)
                if (DiaEditControllerBase* c = viewManager_->diaEditController()) c->TakeUndoSnapshot();
            return true;
        case ID_OPTION_USE_DUPLICATE_CHECK:
            g_useDuplicateCheck = !g_useDuplicateCheck;
            FrameCheckMenu(command, g_useDuplicateCheck != 0);
            return true;
        case ID_OPTION_BACKUP:
            g_backupEnabled = !g_backupEnabled;
            FrameCheckMenu(command, g_backupEnabled != 0);
            RedrawBackBuffer();
            return true;
        case ID_OPTION_COMPACT_TITLE_BAR:
            settings_.toolWindow = !settings_.toolWindow;
            // This changes the windows that are open, while g_toolWindowStyle on the next line is
            // for those created later. One without the other would leave the two kinds looking
            // different.
            viewManager_->SetCompactTitleBar(settings_.toolWindow != 0);
            g_toolWindowStyle = settings_.toolWindow ? 0x80 : 0;
            FrameCheckMenu(command, settings_.toolWindow != 0);
            return true;
        case ID_OPTION_CHECK_INTERNET_CONNECTION:
            // Turning the question on needs no consent; turning it off does. The tick is set from
            // the resulting value, so a refusal leaves it as it was.
            if (!settings_.inetCheck)
                settings_.inetCheck = 1;
            else if (Ask("インターネットに接続するときに、確認を行わないようにします。\nよろしいですか？\n\n"
                         "常時接続でない方は、「いいえ」を選び変更しないことをおすすめします。",
                         "インターネット確認") == plat::IDYES)
                settings_.inetCheck = 0;
            FrameCheckMenu(command, settings_.inetCheck != 0);
            return true;
        case ID_HELP_ONLINE: OpenWebHelp("help"); return true;
        case ID_HELP_FAQ: OpenWebHelp("faq"); return true;
        case ID_HELP_QUESTIONNAIRE: OpenWebHelp("enquete"); return true;
        case ID_HELP_HOMEPAGE: OpenWebHelp("top"); return true;
        case ID_OPTION_EXTENSION:
            // The reverse of the internet option: switching the extension on is what asks, and
            // switching it off takes effect at once.
            if (g_extensionEnabled)
                g_extensionEnabled = 0;
            else if (Ask("拡張機能を使用します。よろしいですか？\n\n拡張機能により使用できる機能は、当バージョン限定の試作機能です。\n"
                         "次期バージョン以降の扱いは保証できません。\n\n"
                         "拡張機能では、細かい設定が可能になりますが、扱いを誤ると正しく運行が出来なくなることがあります。\n"
                         "また、一部の機能では正常に動作しない可能性もあります。",
                         "拡張機能確認") == plat::IDYES)
                g_extensionEnabled = 1;
            FrameCheckMenu(command, g_extensionEnabled != 0);
            return true;
        default: return false;
    }
}

bool MainShell::OnDialogCommand(int command) {
    struct Generator {
        int command;
        AccidentCommand accident;
    };
    static const Generator kGenerators[] = {
        {ID_ACCIDENT_IMMEDIATELY, AccidentCommand::Random},
        {ID_ACCIDENT_SIGNAL_BREAKDOWN, AccidentCommand::SignalFailure},
        {ID_ACCIDENT_EMERGENCY_MEASURES, AccidentCommand::EmergencyStop},
        {ID_ACCIDENT_RAIL_FRACTION, AccidentCommand::RailBreak},
        {ID_ACCIDENT_POINT_BREAKDOWN, AccidentCommand::PointFailure},
        {ID_ACCIDENT_TRAIN_BREAKDOWN_STOP, AccidentCommand::TrainBreakdownStop},
        {ID_ACCIDENT_TRAIN_BREAKDOWN_LIMIT, AccidentCommand::TrainBreakdownLimit},
        {ID_ACCIDENT_ABNORMAL_NOISE, AccidentCommand::AbnormalNoise},
        {ID_ACCIDENT_STRONG_WIND, AccidentCommand::StrongWind},
        {ID_ACCIDENT_HEAVY_RAIN, AccidentCommand::HeavyRain},
        {ID_ACCIDENT_PASSENGER_INCREASE, AccidentCommand::PassengerSurge},
    };
    struct GroupOrder {
        int command, direction, order;
    };
    // Direction 0 stands for all trains, 1 for leftward and 2 for rightward. GiveGroupOrder
    // compares the last two with each train's direction.
    static const GroupOrder kOrders[] = {
        {ID_OPERATION_ALL_SUSPEND, 0, kOrderSuspend},       {ID_OPERATION_ALL_NOTICE, 0, kOrderNotice},
        {ID_OPERATION_ALL_RESUME, 0, kOrderNormal},         {ID_OPERATION_LEFTWARD_STOP, 1, kOrderSuspend},
        {ID_OPERATION_LEFTWARD_NOTICE, 1, kOrderNotice},    {ID_OPERATION_LEFTWARD_RESUME, 1, kOrderNormal},
        {ID_OPERATION_RIGHTWARD_STOP, 2, kOrderSuspend},    {ID_OPERATION_RIGHTWARD_NOTICE, 2, kOrderNotice},
        {ID_OPERATION_RIGHTWARD_RESUME, 2, kOrderNormal},
    };
    for (const GroupOrder& o : kOrders)
        if (command == o.command) {
            GiveGroupOrder(o.direction, o.order);
            // Called after all the orders have been given, once for the whole group and not for
            // each train.
            TrainOrderGiven(viewManager_.get());
            return true;
        }
    void* handle = FrameHandle();
    for (const Generator& g : kGenerators)
        if (command == g.command) {
            if (GenerateAccidentByHand(handle, g.accident)) RedrawBackBuffer();
            return true;
        }
    switch (command) {
        case ID_ACCIDENT_RESTORE_ALL:
            RestoreAllAccidents();
            return true;
        case ID_ACCIDENT_MANUAL_SETTING: {
            // The limit is checked before the dialog opens, so nobody fills it in for nothing. A
            // refusal still counts as a handled command.
            if (!CheckAccidentLimit(handle)) return true;
            {
                // The dialog starts the disruption at the second after this one: a clock running
                // on meanwhile would leave that start behind it, unannounced or already over.
                SteppingHold stepping;
                RunDialogUnderLock(command);
            }
            RedrawBackBuffer();
            return true;
        }
        case ID_ACCIDENT_LIST: {
            {
                // No simulated second may change the lists under the dialog.
                SteppingHold stepping;
                RunDialogUnderLock(command);
            }
            // A disruption added there from now on shows at once, also with the clock stopped.
            RedrawBackBuffer();
            return true;
        }
        case ID_ACCIDENT_PROPERTY:
            RunDialogUnderLock(command);
            return true;
        case ID_OPTION_WARNING: {
            // The panels' clock buttons follow the clock held for the dialog and given back.
            const int running = g_simRunning;
            g_simRunning = 0;
            viewManager_->UpdateDisplayWindowStates();
            RunDialogUnderLock(command);
            // The earlier state is put back and not simply 1: a clock that stood still before the
            // dialog stays stopped.
            g_simRunning = running;
            viewManager_->UpdateDisplayWindowStates();
            return true;
        }
        case ID_SIMULATION_PASSENGER_OPTION: {
            // Noted before the dialog, which may change g_passengerOff. The routes are built later
            // just for a change from off to on, and a cancelled dialog returns before anything is
            // marked as modified.
            const int wasOff = g_passengerOff;
            if (RunDialogUnderLock(command) != plat::IDOK) return true;
            // The four options are saved with the dia.
            MarkDataModified(1);
            // Passengers switched on during a run need the routes the start did without.
            if (wasOff && !g_passengerOff) ResumePassengerRoutes(viewManager_.get());
            return true;
        }
        case ID_SIMULATION_USE_INTERLOCKING:
            ToggleInterlocking();
            return true;
        case ID_OPTION_FONT_SETTING:
        case ID_OPTION_LINE_AND_COLOR_SETTING:
            RunDialogUnderLock(command);
            RefreshAfterOptions();
            return true;
        case ID_DIA_SELECT_SERIES:
            RunDialogUnderLock(command);
            RedrawBackBuffer();
            return true;
        case ID_WINDOW_STATION_DIALOG:
            RunDialogUnderLock(command);
            viewManager_->RedrawAllViews();
            return true;
        default: return false;
    }
}

// Tells the view manager about a window that has opened, or with null that it is about to go. A
// dynamic_cast of null gives null, so the same lines serve both cases. Board and train information
// are missing here because the view manager opens and closes them itself.
void MainShell::RegisterNamedWindow(int window, ViewWindow* w) {
    ViewManager& vm = *viewManager_;
    switch (window) {
        case kWinDiagram: vm.SetDiagramWindow(dynamic_cast<DiagramWindowBase*>(w)); break;
        case kWinTimetable: vm.SetTimetableWindow(dynamic_cast<TimetableWindowBase*>(w)); break;
        case kWinLog: vm.SetLogWindow(dynamic_cast<LogWindowBase*>(w)); break;
        case kWinRanking: vm.SetRankingWindow(dynamic_cast<RankingWindowBase*>(w)); break;
        case kWinPassengerEdit: vm.SetPassengerEditWindow(dynamic_cast<PassengerEditWindowBase*>(w)); break;
        case kWinPassengerGraph: vm.SetPassengerGraphWindow(dynamic_cast<PassengerGraphWindowBase*>(w)); break;
        case kWinDiaEdit: vm.SetDiaEditWindow(dynamic_cast<DiaEditWindowBase*>(w)); break;
        case kWinMessage: {
            auto* m = dynamic_cast<MessageWindowBase*>(w);
            vm.SetMessageWindow(m);
            // Messages are kept without a window while it is closed.
            if (g_messageList) g_messageList->SetWindow(m);
            break;
        }
        default: break;
    }
}

void MainShell::ToggleNamedWindow(int window, int command) {
    if (window == kWinBoard || window == kWinTrainInfo) {
        const bool open = window == kWinBoard ? viewManager_->boardWindow() != nullptr : viewManager_->trainInfoWindow() != nullptr;
        if (open) {
            if (window == kWinBoard) viewManager_->CloseBoardWindow();
            else viewManager_->CloseTrainInfoWindow();
            return;
        }
        if (window == kWinBoard) viewManager_->OpenBoardWindow();
        else viewManager_->OpenTrainInfoWindow();
        // Whether the opening worked is read from the view manager's pointer. If it is still null,
        // the user is told that the command is not available.
        const bool opened = window == kWinBoard ? viewManager_->boardWindow() != nullptr : viewManager_->trainInfoWindow() != nullptr;
        if (!opened) ShowNotBuilt(command);
        return;
    }
    if (named_[window]) {
        // A window whose own dialog or job is up is still inside its command handler, which goes
        // on with the window afterwards: it is not deleted under it. The lock says who is busy.
        const bool ownWork = g_busyLock && g_busyLock->IsBusy() && g_busyLock->owner() == NamedWindowLockKind(window);
        if (ownWork || WindowHasModal(named_[window]->WindowHandle())) {
            if (g_busyLock) g_busyLock->CheckNotBusy(FrameHandle());
            return;
        }
        CloseNamedWindow(window);
        return;
    }
    if (!OpenNamedWindow(window)) ShowNotBuilt(command);
}

// The pointer kept in named_ owns the window until CloseNamedWindow deletes it. A null from
// CreateNamedWindow changes nothing, and the false returned lets the caller tell the user.
bool MainShell::OpenNamedWindow(int window) {
    ViewWindow* w = CreateNamedWindow(window);
    if (!w) return false;
    named_[window] = w;
    ShowWindowNormal(w->WindowHandle());
    RegisterNamedWindow(window, w);
    // These two are partners of the dia edit window and need their links as soon as they exist.
    // The dia edit window itself is linked by OpenDiaEditWindow.
    if (window == kWinDiagram || window == kWinTimetable) RelinkDiaEditWindow();
    if (kWindowCommands[window]) FrameCheckMenu(kWindowCommands[window], true);
    return true;
}

void MainShell::OpenDiaEditWindow() {
    // A dia edit window that is already open is left as it is. A new one is linked first and drawn
    // afterwards, so that it draws with its partners known.
    if (named_[kWinDiaEdit] || !OpenNamedWindow(kWinDiaEdit)) return;
    RelinkDiaEditWindow();
    if (DiaEditWindowBase* e = viewManager_->diaEditWindow()) e->Redraw();
}

// Passes the current window pointers on to everyone who keeps one. A closed window arrives as
// null, which is what stops its partners from using a deleted object; so this has to run after
// RegisterNamedWindow has updated the view manager.
void MainShell::RelinkDiaEditWindow() {
    ViewManager& vm = *viewManager_;
    vm.LinkDisplayWindows();
    if (diaEditController_) diaEditController_->SetWindows(vm.diagramWindow(), vm.diaEditWindow(), vm.timetableWindow());
    if (BoardWindowBase* b = vm.boardWindow()) b->SetDiaEditLinks(vm.diaEditController(), vm.diaEditWindow());
    if (TimetableWindowBase* t = vm.timetableWindow()) t->LinkDiaEditWindow(vm.diaEditWindow());
}

void MainShell::CloseNamedWindow(int window) {
    ViewWindow* w = named_[window];
    if (!w) return;
    // The diagram's selected dia goes with the dia edit window, even when the close is refused.
    if (window == kWinDiaEdit)
        if (DiagramWindowBase* d = viewManager_->diagramWindow()) {
            d->SelectDia(0);
            d->Redraw();
        }
    // A window that the lock reports as hidden is kept: it stays in named_ and registered, and its
    // menu item keeps the tick.
    if (g_busyLock && g_busyLock->IsHiddenWindow(w->WindowHandle())) return;
    BeforeNamedWindowCloses(window, w);
    // The registration and the entry in named_ go before the delete, so code that runs during the
    // destruction no longer finds the window through either of them.
    RegisterNamedWindow(window, nullptr);
    named_[window] = nullptr;
    delete w;
    // The controller and the panels lose the window's link.
    if (window == kWinDiaEdit || window == kWinDiagram || window == kWinTimetable) RelinkDiaEditWindow();
    if (kWindowCommands[window]) FrameCheckMenu(kWindowCommands[window], false);
}

void MainShell::ApplyMenuRules(MenuStateSink& sink) {
    // Collected anew on each call, since windows also open and close by private messages and not
    // just from the menu.
    MenuRuleInputs in;
    in.diaEditOpen = viewManager_->diaEditWindow() != nullptr;
    in.boardOpen = viewManager_->boardWindow() != nullptr;
    in.trainInfoOpen = viewManager_->trainInfoWindow() != nullptr;
    in.toolWindow = settings_.toolWindow != 0;
    in.inetCheck = settings_.inetCheck != 0;
    ApplyMainMenuRules(sink, in);
}

// Takes the requests that other layers address to the main window, whether they come as a message
// of the frame or by a direct call as from FrameCreated and the table hook. A handler may
// therefore run deep inside the sender's own work and must not free what the sender still uses.
// The result is 0 for every message.
std::intptr_t MainShell::OnPrivateMessage(unsigned message) {
    ViewManager& vm = *viewManager_;
    switch (message) {
        case kMsgCloseDiagramWindow: CloseNamedWindow(kWinDiagram); break;
        case kMsgCloseLogWindow: CloseNamedWindow(kWinLog); break;
        case kMsgCloseBoardWindow: vm.CloseBoardWindow(); break;
        case kMsgCloseStatusWindow: CloseNamedWindow(kWinRanking); break;
        case kMsgClosePassengerEditWindow: CloseNamedWindow(kWinPassengerEdit); break;
        case kMsgClosePassengerGraphWindow: CloseNamedWindow(kWinPassengerGraph); break;
        case kMsgCloseMessageWindow: CloseNamedWindow(kWinMessage); break;
        case kMsgCloseTimetableWindow: CloseNamedWindow(kWinTimetable); break;
        case kMsgCloseTrainInfoWindow: vm.CloseTrainInfoWindow(); break;
        case kMsgCloseDiaEditWindow: CloseNamedWindow(kWinDiaEdit); break;
        case kMsgSignalsChanged:
            // The labels and signals are brought up to date before the caption and the panels are
            // drawn from them.
            storage::DeriveJumpLabels();
            UpdateSignals();
            ShowCommandBuffer();
            vm.RedrawDisplayWindows();
            break;
        case kMsgPassengerDemandChanged:
            if (PassengerGraphWindowBase* g = vm.passengerGraphWindow()) {
                // Done here just while the graph window is open; OnDataInit builds the shares
                // again in any case.
                RebuildPassengerShares();
                g->CheckStationLinks();
                g->Redraw();
            }
            break;
        case kMsgFreeAll:
            // Sent from inside a load of the view manager, which still runs on what would be
            // freed: everything goes as soon as the load has returned (the next firing, armed at
            // once), the settings unwritten.
            freeRequested_ = true;
            FrameSetTimer(static_cast<unsigned>(g_timerId), 1);
            break;
        case kMsgQuitRequest: OnClose(); break;
        case kMsgShowEditedDia:
            if (DiagramWindowBase* d = vm.diagramWindow()) {
                // Without a dia edit window the selection goes back to 0, the same value
                // CloseNamedWindow gives the diagram when that window closes.
                d->SelectDia(vm.diaEditWindow() ? vm.diaEditWindow()->GetDia() : 0);
                d->Redraw();
            }
            RedrawBackBuffer();
            break;
        case kMsgRedrawDiaEditWindow:
            if (DiaEditWindowBase* e = vm.diaEditWindow()) e->Redraw();
            RedrawBackBuffer();
            break;
        case kMsgOpenDiaEditWindow:
            OpenDiaEditWindow();
            vm.RedrawDisplayWindows();
            break;
        case kMsgCloseDisplayWindow: vm.CloseDisplayWindow(g_displayWindowToClose); break;
        case kMsgRedrawDisplayWindows: vm.RedrawDisplayWindows(); break;
        case kMsgRedrawMessageWindow:
            if (MessageWindowBase* m = vm.messageWindow()) m->Redraw();
            break;
        case kMsgLoadImages:
            Caption("画像・アイコン読み込み中");
            LoadImages();
            break;
        case kMsgDataInit: OnDataInit(); break;
        default: break;
    }
    return 0;
}

// ---- data re-initialisation and redraw -------------------------------------------------------------

void MainShell::OnDataInit() {
    // Each step sets a caption first, so the user sees how far a long initialisation has come.
    Caption("データ初期化処理　－　メモリ確保中");
    viewManager_->RefreshDisplayWindows();
    Caption("データ初期化処理　－　表示位置設定中");
    SetDisplayPositions();
    TruncateAccidentLists();
    Caption("データ初期化処理　－　列車・ポイント初期化中");
    ResetTrainsAndPoints();
    // The board is handed its own train again, because what it took from that train's record dates
    // from before the reset above.
    if (BoardWindowBase* b = viewManager_->boardWindow()) b->SetTrain(b->GetTrain());
    Caption("データ初期化処理　－　乗客数計算中");
    RebuildPassengerShares();
    Caption("データ初期化処理　－　処理完了");
}

void MainShell::RedrawBackBuffer() {
    // Refreshes the caption together with the frame and the track panels, so callers need this one
    // call after a change of state. The tests let it run before the title and the view manager
    // exist and after they are gone.
    if (g_windowTitle) g_windowTitle->Update(secondsPerTick_, g_commandBuffer);
    FrameRepaint();
    if (viewManager_) viewManager_->RedrawDisplayWindows();
}

void MainShell::OnAbout() {
    BusyHold hold(g_busyLock, kKindMainWindow);
    const std::string text = plat::Format("%s %s \n\n　　制作：ヴェルモラ開発チーム", windowTitle_->GetProductTitle().c_str(),
                                          kVersionText);
    plat::MessageBox(FrameHandle(), text.c_str(), "バージョン情報", plat::MB_OK);
}

void MainShell::RefreshAfterOptions() {
    viewManager_->RedrawAllViews();
    if (RankingWindowBase* r = viewManager_->rankingWindow()) r->Redraw();
}

void MainShell::CloseWarningPopup() {
    if (warningManager_) warningManager_->Close();
}

// ---- shut-down ----------------------------------------------------------------------------------------

void MainShell::OnClose() {
    // The questions below are owned by the main window alone: another window (track panel 0)
    // can ask to quit meanwhile, and that request must not free what this one still uses.
    if (freed_ || closing_ || freeRequested_) return;
    // Set before the first question is asked. A refusal clears it again, while an accepted close
    // leaves it set, so later requests end at the test above.
    closing_ = true;
    void* handle = FrameHandle();
    if (g_busyLock && !g_busyLock->CheckNotBusy(handle)) {
        // Asked without taking the lock, since the window at work already holds it. Yes goes on to
        // the saving question, and the work is ended further down.
        if (plat::MessageBox(handle, "作業中のウインドウがあるにもかかわらず強制終了します。\nよろしいですか？", "操作確認",
                             plat::MB_YESNO) != plat::IDYES) {
            closing_ = false;
            return;
        }
    }
    // A result of 0 calls the close off; the program then carries on with its timer untouched.
    if (storage::ConfirmSaveIfModified(*viewManager_, TextQuit(), TextQuitTitle(), handle) == 0) {
        closing_ = false;
        return;
    }
    // Past this point the close is not called off any more. Stopping the timer keeps the
    // simulation from changing the data while they are being saved.
    FrameKillTimer(static_cast<unsigned>(g_timerId));
    g_timerEnabled = 0;
    if (WindowAtWork()) {
        // A window's dialog or job is still on the stack, and its handler goes on with the window
        // afterwards: the dialogs end as cancelled, and the program closes once they have returned
        // (the next firing, armed at once). closing_ stays set meanwhile.
        quitPending_ = true;
        FrameEndModals();
        // g_timerEnabled is already 0, but OnSimTimer looks at quitPending_ before that flag, so
        // this firing still gets through to FinishClose.
        FrameSetTimer(static_cast<unsigned>(g_timerId), 1);
        return;
    }
    FinishClose();
}

void MainShell::FinishClose() {
    // A point's file still being written names itself the crash backup's when it is done.
    SettleRollbackWrites();

    // Without a data folder every write would land at the root ("\qvex.ini"): none then.
    const bool haveFolder = DataFolderPresent();
    const char* ini = g_settingsIniFile;
    if (haveFolder) {
        // Two empty keys are the mark of an orderly end; ReadBackupOnStart would otherwise offer
        // the backup at the next start.
        plat::WritePrivateProfileString("BackupFile", "kqb", "", ini);
        plat::WritePrivateProfileString("BackupFile", "stack", "", ini);
        // The open windows are noted before CloseAllChildWindows runs, since afterwards each of
        // them would be saved as closed. The entries for board, train information and dia edit
        // come from the view manager.
        const ViewWindow* open[kNamedWindowCount] = {};
        for (int w = 0; w < kNamedWindowCount; ++w) open[w] = named_[w];
        open[kWinBoard] = viewManager_->boardWindow();
        open[kWinTrainInfo] = viewManager_->trainInfoWindow();
        open[kWinDiaEdit] = viewManager_->diaEditWindow();
        static constexpr int kOrder[] = {kWinDiagram,       kWinTimetable,      kWinLog,     kWinBoard,   kWinTrainInfo,
                                         kWinRanking,       kWinPassengerEdit,  kWinPassengerGraph, kWinDiaEdit, kWinMessage};
        for (int w : kOrder) plat::WritePrivateProfileString(NamedWindowSection(w), "open", open[w] ? "1" : "0", ini);
        // The rectangle of a minimised or maximised frame is not the one to come back to, so the
        // keys then keep the last ordinary place.
        if (!FrameIconic() && !FrameZoomed()) {
            const WindowRect r = FrameRect();
            plat::WritePrivateProfileString("QVEXMainWindow", "PosLeft", std::to_string(r.left).c_str(), ini);
            plat::WritePrivateProfileString("QVEXMainWindow", "PosTop", std::to_string(r.top).c_str(), ini);
            plat::WritePrivateProfileString("QVEXMainWindow", "PosRight", std::to_string(r.right).c_str(), ini);
            plat::WritePrivateProfileString("QVEXMainWindow", "PosBottom", std::to_string(r.bottom).c_str(), ini);
        }
        // The values of the run as they stand now. The sound entries are asked from the sound
        // manager, so what is saved is what was really running and not what was requested at the
        // start.
        const ShutdownValues values{GetAccidentDuration(), GetSpeedRatio(), GetDrawingFrequency(),
                                    soundManager_->IsSoundOn(), soundManager_->IsDirectSound() ? 1 : 0};
        WriteMainSettings(settings_, values, lineStyles_, ini);
    }
    // The child windows write their settings before a data-folder move carries the settings file
    // away, and the reset works on the folder the data are in afterwards.
    CloseAllChildWindows();
    if (g_newDataFolder[0]) ChangeDataFolder();
    // Asked again instead of using haveFolder, because the change of folder just above may have
    // given g_dataFolder another value.
    if (DataFolderPresent()) ResetSettingsFile(commandLine_.resetMode, g_dataFolder, plat::GetLocalTime());
    FreeAllData();
}

void MainShell::ChangeDataFolder() {
    ::ChangeDataFolder(g_newDataFolder, plat::GetLocalTime(), true);
    // Emptied once the change is done, so the same request is not carried out a second time.
    g_newDataFolder[0] = '\0';
}

void MainShell::CloseAllChildWindows() {
    static constexpr int kOrder[] = {kWinDiagram,       kWinTimetable,      kWinLog,     kWinBoard,  kWinTrainInfo,
                                     kWinRanking,       kWinPassengerEdit,  kWinPassengerGraph, kWinDiaEdit, kWinMessage};
    for (int w : kOrder) {
        if (w == kWinBoard) viewManager_->CloseBoardWindow();
        else if (w == kWinTrainInfo) viewManager_->CloseTrainInfoWindow();
        else CloseNamedWindow(w);
    }
    viewManager_->CloseAllDisplayWindows();
}

void MainShell::FreeAllData() {
    if (freed_) return;
    // Set before anything is freed: a second call that arrives during the work returns at once,
    // and a late timer firing ends at the first test of OnSimTimer.
    freed_ = true;
    FrameKillTimer(static_cast<unsigned>(g_timerId));
    g_timerEnabled = 0;
    // The hooks go before the services, since several of them reach this shell or the view manager
    // and would be left pointing at freed objects.
    RemoveHeadlessSimulationHooks();
    storage::g_diaTableHooks.postToMainWindow = nullptr;
    storage::g_diaTableHooks.extensionEnabled = nullptr;
    storage::g_diaFileHooks.loadWarningSettings = nullptr;
    g_simControlHooks = SimulationControlHooks{};
    g_backupSettingsFileHook = nullptr;
    g_captionSources = CaptionSources{};

    g_dataMarkedHook = nullptr;
    // The global is cleared before the object is freed, so code that runs in between meets a null
    // it can test for, as Caption does. The services below follow the same pattern.
    g_windowTitle = nullptr;
    windowTitle_.reset();
    g_messageList = nullptr;
    messageList_.reset();
    if (warningManager_) warningManager_->Close();
    warningManager_.reset();
    g_viewManager = nullptr;
    // The controller was built with the view manager's address, so it is freed first. The link
    // back is cut before that, so that the view manager does not hold a freed controller.
    if (viewManager_) viewManager_->SetDiaEditController(nullptr);
    diaEditController_.reset();
    viewManager_.reset();
    // The sound manager outlives the view manager, whose unloadTrainSounds hook calls it through
    // g_soundManager.
    if (soundManager_) soundManager_->StopDirectSound();
    g_soundManager = nullptr;
    soundManager_.reset();
    g_busyLock = nullptr;
    busyLock_.reset();
    FreeStopTimes();
    FreePassengerDemands();
    FreeAccidentTemplates();
    // These lists are released while the tables still stand; FreeTables further down frees the
    // tables and sets their counts to 0.
    FreeAllPointOrderLists();
    FreeAllVelocityEntries();
    FreeRecordedDiagrams();
    FreeAllSeriesTables();
    FreeAllPlatforms();
    FreeRailDisplayNames();
    // The tables of [StructSize] (rails to diagrams, the disruption lists), counts 0.
    storage::FreeTables();
    g_velocityCount = g_dPatternCount = g_dModeCount = g_seriesCount = g_passengerDemandCount = 0;
    g_recordedDiagramCount = g_signalImageCount = 0;
    // FreeRollbackStack is the counterpart of InitRollbackStack; the object itself goes with the
    // reset two lines on.
    if (rollbackStack_) FreeRollbackStack(rollbackStack_.get());
    g_rollbackStack = nullptr;
    rollbackStack_.reset();
    // The frame goes last, since the steps above still use it, as the stopping of its timer does.
    FrameDestroy();
}
