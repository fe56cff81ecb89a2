#include "sim/simulation_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include "services/busy_lock.h"
#include "services/main_window_messages.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "services/window_title.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/map_setting.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "model/point.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/sys/time.h"
#include "platform/text/cp932.h"
#include "sim/braking.h"
#include "sim/consist.h"
#include "sim/diagram_end.h"
#include "services/message_list.h"
#include "sim/passenger_flow.h"
#include "sim/passenger_routes.h"
#include "sim/route_requests.h"
#include "model/run_record.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "sim/running_helpers.h"
#include "sim/signal_aspects.h"
#include "sim/sim_records.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"
#include "sim/train_warnings.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "storage/train_sections.h"

Snapshot* g_initialData = nullptr;
Train* g_initialTrains = nullptr;
int g_initialTrainCount = 0;
Unit* g_initialUnits = nullptr;
int g_initialUnitCount = 0;
Diagram* g_initialDiagrams = nullptr;
int g_initialDiagramCount = 0;

char g_commandBuffer[kCommandBufferSize] = "";

SimulationControlHooks g_simControlHooks;

namespace {

const char kStartQuestion[] = "開始確認";

void Caption(const char* text) {
    if (g_windowTitle) g_windowTitle->SetCaption(text);
}

void AddMessage(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

// The crash backup of the first start: the data as text and packed in the temp folder, and the
// packed file's name in the settings so that the next start offers it after an abnormal end. A
// backup that could not be written is not named: the file there is an earlier run's, whose data
// the next start would offer as this run's.
void WriteCrashBackup(ViewManager& vm, void* owner) {
    const char* ini = g_backupSettingsFileHook ? g_backupSettingsFileHook() : nullptr;
    if (!ini) return;
    const std::string temp = g_folderTable[kFolderSystemTemp];
    const std::string text = temp + "back.kqp", packed = temp + "back.kqb";
    const bool written = vm.SaveDiaData(text.c_str(), packed.c_str(), 0, nullptr, owner) == 1;
    plat::WritePrivateProfileString("BackupFile", "kqb", written ? packed.c_str() : "", ini);
    plat::WritePrivateProfileString("BackupFile", "stack", "", ini);
}

const char* DiaFileName() {
    if (g_diaFilePath[0]) return g_diaFilePath;
    if (g_executedDataPath[0]) return g_executedDataPath;
    return g_tempTextPath;
}

unsigned ClockMs() {
    return g_simControlHooks.clockMs ? g_simControlHooks.clockMs() : plat::GetTickCount();
}

// The one-time work of the first start once the clock is set going.
void FirstStartWork(ViewManager& vm) {
    SaveInitialData();
    for (int d = 1; g_initialDiagrams && d <= g_initialDiagramCount; ++d) UpdateDiagramTimeSpan(&g_initialDiagrams[d]);
    for (int d = 1; IsDiagramIndex(d); ++d) UpdateDiagramTimeSpan(&g_diagrams[d]);
    AssignRailStopTimes();
    SearchCurrentPassengerRoutes(&vm);
    SearchInitialPassengerRoutes();
    RunAverageTravelTimeCalculation();
    Caption("データリセット開始");
    InitialiseRunData();
    Caption("データスタート設定");
    ResetRunStatistics();
    g_simStarted = 1;
    if (g_messageList) g_messageList->Clear();
    const char* log = WarningLogPath();
    WriteWarningLog(log, plat::Format("マップ名：%s", g_mapName).c_str(), 0, 1);
    WriteWarningLog(log, plat::Format("ファイル名：%s", DiaFileName()).c_str(), 0, 0);
    InitRunRecords();
}

bool SeriesInUse(int s) { return g_series[s].useCount != 0 || g_series[s].keepCount != 0; }

// 1. - 4. of the checks: lengths, electrification, passes twice; 0 when the user stops.
int CheckTimetable(void* owner) {
    Caption("有効長チェック中");
    bool lengthFailed = false;
    for (int t = 1; IsTrainIndex(t); ++t)
        if (!CheckAllUnitLengths(t, lengthFailed ? nullptr : owner)) lengthFailed = true;

    Caption("電化方式チェック中");
    bool electricFailed = false;
    for (int u = 1; IsUnitIndex(u); ++u) {
        WalkDiagramLinks(g_units[u].diagram, &Diagram::nextDiagram, [&](int d) {
            char line[256], box[256];
            if (CheckDiagramElectrification(d, line, box, sizeof line)) return true;
            if (!electricFailed) AddMessage("電化方式が違います。");
            AddMessage(line);
            if (!electricFailed) plat::MessageBox(owner, box, "電化方式エラー", plat::MB_OK);
            electricFailed = true;
            return false;
        });
    }

    Caption("ダイヤ重複チェック中");
    bool twiceFailed = false;
    for (int d = 1; IsDiagramIndex(d) && !twiceFailed; ++d)
        if (!CheckDiagramPassesTwice(d, 1, owner)) twiceFailed = true;

    if (lengthFailed || electricFailed || twiceFailed) {
        const int answer = plat::MessageBox(owner,
                                            "ダイヤデータに不正がありますが、続けますか？\n"
                                            "続けた場合、途中で予期せぬ動作をする場合があります。",
                                            kStartQuestion, plat::MB_YESNO);
        if (answer == plat::IDNO) return 0;
    }
    return 1;
}

// 5. - 6.: operation links and the points' passing orders; 0 when the user stops.
int BuildPassingOrders(void* owner) {
    CheckAllOperationLinks();
    FillPointPassTimes();
    FreeAllPointOrderLists();
    if (!IsPointIndex(1)) return 1;
    std::vector<int> diagrams;
    for (int d = 1; IsDiagramIndex(d); ++d) {
        const Diagram& dg = g_diagrams[d];
        if (dg.direction == 0 || dg.unit == 0 || dg.frontCoupled != 0 || dg.patternTemplate != 0) continue;
        diagrams.push_back(d);
    }
    // Each list gets room for the passages over its point, not one entry per diagram of the
    // line: that would grow with points times diagrams. A list that later takes more (a dia
    // edited during the run) grows as it takes them.
    const bool built = BuildAllPointOrders(diagrams, [](int p, int passages) {
        Caption(plat::Format("順序データ生成中　ポイント：%s", g_points[p].key).c_str());
        AllocPointOrderList(p, passages);
    });
    if (built) return 1;
    const int answer = plat::MessageBox(owner,
                                        "順序データの生成に失敗しました。開始しますか？\n"
                                        "ポイントの順序制御は正常に動作しない可能性があります。",
                                        kStartQuestion, plat::MB_YESNO);
    return answer == plat::IDNO ? 0 : 1;
}

// 7.: every series in use must brake harder than the signals assume, by a margin.
int CheckDecelerationMargin(void* owner) {
    Caption("減速度チェック中");
    const int last = g_seriesCount < kSeriesMax ? g_seriesCount : kSeriesMax - 1;
    for (int s = 1; s <= last; ++s) {
        // Read again for every series: a Retry may have changed the deceleration.
        if (!SeriesInUse(s) || BrakeRate() <= static_cast<long long>(g_series[s].atcBrake) - 98) continue;
        const std::string text = plat::Format(
            "%sの減速度は、信号設定に対して余裕が足りません。\nこの形式を使用しますか？\n再試行をすると信号設定を変更します。\n"
            "無視は推奨できません。\n",
            g_series[s].shortName);
        const int answer = plat::MessageBox(owner, text.c_str(), "設定値確認", plat::MB_ABORTRETRYIGNORE);
        if (answer == plat::IDABORT) return 0;
        if (answer == plat::IDIGNORE) break;
        if (answer == plat::IDRETRY) {
            MainWindowBase* shell = ShellWindow();
            if (!shell || shell->SafetyDeviceDialog(owner, &g_mapSetting) != 1) return 0;
            MarkDataModified(1);  // the signal settings are saved with the dia, also when the start is stopped later
        }
    }
    return 1;
}

}  // namespace

// ---- the helpers -------------------------------------------------------------------------------

void SaveInitialData() {
    Caption("初期データ待避中");
    BreakQuietStretch();  // the diagrams of the first start are taken anew
    const int timer = g_timerEnabled;
    g_timerEnabled = 0;
    DestroySnapshot(g_initialData);
    g_initialData = NewSnapshot(0);
    CaptureSnapshot(g_initialData);
    g_initialTrains = g_initialData->trains;
    g_initialTrainCount = g_initialData->trainCount;
    g_initialUnits = g_initialData->units;
    g_initialUnitCount = g_initialData->unitCount;
    g_initialDiagrams = g_initialData->diagrams;
    g_initialDiagramCount = g_initialData->diagramCount;
    g_timerEnabled = timer;
}

void RestoreInitialData() {
    Caption("初期データ復帰中");
    const int timer = g_timerEnabled;
    g_timerEnabled = 0;
    RestoreSnapshot(g_initialData);
    g_timerEnabled = timer;
}

void ResetRunStatistics() {
    g_hourFigureTotal = 0;
    g_trainFigureTotal = 0;
    for (int i = 1; IsStationIndex(i); ++i) {
        Station& s = g_stations[i];
        for (int j = 0; j < g_stationCapacity; ++j) {
            if (s.waiting) s.waiting[j] = 0;
            for (int g = 0; g < kPassengerGroups; ++g)
                if (s.groupWaiting[g]) s.groupWaiting[g][j] = 0;
        }
        NoteStationEntries(s, kStationCounts);
        s.waitingTotal = 0;
        s.generatedTotal = 0;
        s.alightedTotal = 0;
        g_hourFigureTotal += s.passengerParam1;
        g_trainFigureTotal += s.passengerParam2;
    }
    for (int r = 1; IsRailIndex(r); ++r) g_rails[r].previousClaim = 0;
    g_railNotes.NoteAll();
    if (g_rollbackStack)
        ResetRollbackStack(g_rollbackStack, (g_rollbackStack->RollBackTrain ? g_trainCount : 0) +
                                                (g_rollbackStack->RollBackFast ? 1 : 0));
}

int CheckDataBeforeStart(void* owner) {
    if (!CheckTimetable(owner)) return 0;
    if (!BuildPassingOrders(owner)) return 0;
    if (g_mapSetting.SignalVersion < 1042) return 1;
    if (!CheckDecelerationMargin(owner)) return 0;
    Caption("減速度チェック完了");
    return 1;
}

void ClearTypedCommand() {
    g_commandBuffer[0] = '\0';
    ShowCommandBuffer();
}

void ResetTrainsAndPoints() {
    g_fastSimTarget = 0;
    ComputeAverageTravelTimes();
    for (int i = 1; IsTrainIndex(i); ++i) {
        Train& t = g_trains[i];
        t.cabSpeed = RailSpeed(t.headRail);
        SetTrainState(i, kStateReady);
        ResetTrainEventPointer(i, t.diagram);
        UpdateTrainPath(i);
        t.neededLever = 0;
        t.routeCheckTime = 0;
        t.onBoard = 0;
        t.loadPercent = 0;
        NoteRiderEntries(t);
        for (int s = 1; s <= g_stationCount && s < t.stationSlots; ++s) {
            if (t.stationPassengers) t.stationPassengers[s] = 0;
            for (int g = 0; g < kPassengerGroups; ++g)
                if (t.groupPassengers[g]) t.groupPassengers[g][s] = 0;
        }
    }
    for (int p = 1; IsPRailIndex(p); ++p) g_pRails[p].routeLock = 0;
    g_connectionNotes.NoteAll();
    g_maxPointNameLength = 0;
    for (int p = 1; IsPointIndex(p); ++p) {
        Point& pt = g_points[p];
        pt.occupant1 = pt.occupant2 = 0;
        pt.holder = pt.holderCopy = pt.holderRail = pt.turnTrain = 0;
        for (int k = 0; k < kPointRequestSlots; ++k) {
            pt.requestDiagram[k] = pt.requestTrain[k] = pt.requestRail[k] = pt.requestState[k] = 0;
            pt.slotSeen[k] = 0;
        }
        const int length = static_cast<int>(std::string(pt.key).size());
        if (length > g_maxPointNameLength) g_maxPointNameLength = length;
        if (!g_autoMeasuring) SetPointPosition(p, pt.normalPosition);
    }
    if (!g_autoMeasuring)
        for (int l = 1; IsRouteLeverIndex(l); ++l) {
            // A route the lever keeps (its normal route, a plain-line pair) has just lost its locks
            // and perhaps its points: it is set again, or waits for its retry as any wanted route.
            // Not without the panel, where no lever could free the points again.
            const int kept = g_routeLevers[l].setButton;
            if (g_mapSetting.UseInterlocking && kept != 0 && kept == g_routeLevers[l].targetButton) {
                ReleaseRoute(l);
                if (RequestRoute(FindRailOfRouteLever(l), FindRailOfRouteButton(kept), nullptr, 0, 0)) continue;
            }
            RequestLeverRoute(l);
        }
}

void ResetRunData() {
    ResetTrainsAndPoints();
    RebuildPassengerShares();
}

void InitialiseRunData() {
    if (g_simControlHooks.dataInit) g_simControlHooks.dataInit();
    else ResetRunData();
}

// ---- the view manager's operations -------------------------------------------------------------

void ViewManager::SetRunFlags(int active, int running) {
    g_simActive = active;
    g_simRunning = running;
    RedrawDisplayWindows();
    // The clock buttons too: a load stops the clock here and may end before its own refresh.
    UpdateDisplayWindowStates();
}

void ViewManager::StartSimulation(void* owner) {
    if (g_busyLock && !g_busyLock->CheckNotBusy(owner)) return;
    if (storage::RefusedDuringRunEdit(*this, owner)) return;  // its edit comes first
    if (IsFastSimulating()) {
        FinishFastSimulation(owner);
        return;
    }
    const bool first = !g_simStarted;
    if (first) {
        Caption("バックアップ開始");
        WriteCrashBackup(*this, owner);
        Caption("データチェック開始");
        UpdateAllTrainDisplayNames();
        if (!CheckDataBeforeStart(owner)) {
            ShowCommandBuffer();
            RedrawDisplayWindows();
            return;
        }
        Caption("データチェック終了");
        g_panelMode = 0;
    }
    Caption("ウインドウ整理開始");
    if (diaEditWindow()) SendWindowMessage(owner_, kMsgCloseDiaEditWindow);
    if (timetableWindow()) SendWindowMessage(owner_, kMsgCloseTimetableWindow);
    if (passengerEditWindow()) SendWindowMessage(owner_, kMsgClosePassengerEditWindow);
    Caption("ウインドウ整理終了");
    SetRunFlags(1, 1);
    if (first) FirstStartWork(*this);
    Caption("ダイヤグラムウインドウ設定中");
    if (DiagramWindowBase* w = diagramWindow()) w->OnPlayMode();
    ClearTypedCommand();
    UpdateDisplayWindowStates();
    Caption("シミュレート開始");
}

void ViewManager::StopSimulation(void* owner) {
    if (storage::RefusedDuringRunEdit(*this, owner)) return;  // its edit comes first
    SetRunFlags(1, 0);
    if (DiagramWindowBase* w = diagramWindow()) w->Redraw();
    ClearTypedCommand();
    UpdateDisplayWindowStates();
}

void ViewManager::StartFastSimulation(void* owner) {
    if (storage::RefusedDuringRunEdit(*this, owner)) return;  // its edit comes first
    if (IsFastSimulating()) {
        FinishFastSimulation(owner);
        return;
    }
    if (warningManager_) warningManager_->Close();
    int target = 0;
    bool chosen;
    {
        SteppingHold stepping;
        BusyHold hold(g_busyLock, LockKind(owner));
        chosen = mainWindow_ && mainWindow_->TimeDialog(owner, "目標時刻入力", g_simTime + 3600, &target) == 1;
    }
    if (!chosen) return;
    // 0:30 typed at 23:50 is the target half an hour on, not one the clock passed this morning.
    target = UpcomingDayTime(target, g_simTime);
    if (g_simStarted) {
        AddFastSimulationRollbackPoint(g_rollbackStack);
        if (!g_simRunning) StartSimulation(owner);
    } else {
        StartSimulation(owner);
    }
    // The target is armed only for a clock that runs: a start the user cancelled leaves no fast
    // simulation behind that would swallow the messages until a key ends it. Nor is a target the
    // clock has reached: there is nothing to run to, and armed it would wait for the clock to be
    // set back (an undo of the dia editing) to run a fast simulation nobody asked for then.
    if (!g_simRunning || target <= g_simTime) return;
    if (g_messageList) g_messageList->Clear();
    AddMessage("高速シミュレートを開始しました。何かキー入力すると停止します。");
    RedrawAllViews();
    fastSimStart_ = static_cast<int>(ClockMs());
    if (g_soundManager) g_soundManager->StopAll();
    g_fastSimTarget = target;
    UpdateDisplayWindowStates();
}

void ViewManager::FinishFastSimulation(void* owner) {
    const bool reached = g_simTime == g_fastSimTarget;
    g_fastSimTarget = 0;
    if (g_messageList) g_messageList->Clear();
    AddMessage(reached ? "高速シミュレートを終了しました。" : "高速シミュレートを中断しました。");
    if (g_simControlHooks.debugDijkstra && g_simControlHooks.debugDijkstra()) {
        const double ms = static_cast<double>(ClockMs() - static_cast<unsigned>(fastSimStart_));
        AddMessage(plat::Format("DeltaTime=%0.2lf %lf[s] \n", ms, ms / 1000.0).c_str());
        StopSimulation(owner);
    }
    RedrawAllViews();
    UpdateDisplayWindowStates();
}

void ViewManager::ResetToInitialState(void*) {
    SetRunFlags(1, 0);
    g_simStarted = 0;
    if (warningManager_) warningManager_->Close();
    if (g_messageList) g_messageList->Clear();
    if (g_soundManager) g_soundManager->StopAll();
    // Couplings and splits of the run renumbered the trains: the windows that follow one follow
    // its leading unit back into the train it starts in.
    const FollowedTrains followed(this);
    const TrainsByLeadingUnit byUnit;
    RestoreInitialData();
    InitialiseRunData();
    followed.RestoreMapped(byUnit);
    if (DiagramWindowBase* w = diagramWindow()) w->OnEditMode();
    if (const char* ini = g_backupSettingsFileHook ? g_backupSettingsFileHook() : nullptr)
        plat::WritePrivateProfileString("BackupFile", "stack", "", ini);
    UpdateSignals();
    ClearTypedCommand();
    RedrawAllViews();
    UpdateDisplayWindowStates();
}

// ---- headless wiring ---------------------------------------------------------------------------

namespace {

void DestroyInitialData() {
    DestroySnapshot(g_initialData);
    g_initialData = nullptr;
    g_initialTrains = nullptr;
    g_initialUnits = nullptr;
    g_initialDiagrams = nullptr;
    g_initialTrainCount = g_initialUnitCount = g_initialDiagramCount = 0;
    g_simStarted = 0;
}

}  // namespace

void InstallInitialDataHooks() {
    storage::g_diaTableHooks.initialTimetable = [](storage::TimetableSource* t) {
        if (!g_initialData) return false;
        t->trains = g_initialTrains;
        t->trainCount = g_initialTrainCount;
        t->units = g_initialUnits;
        t->unitCount = g_initialUnitCount;
        t->diagrams = g_initialDiagrams;
        t->diagramCount = g_initialDiagramCount;
        const Snapshot& s = *g_initialData;
        auto live = [](const void* list, int count, int capacity) {
            return list && capacity > 0 ? std::max(0, std::min(count, capacity - 1)) : 0;
        };
        t->accidentBetweens = s.accidentBetweens;
        t->accidentBetweenCount = live(s.accidentBetweens, s.accidentBetweenCount, s.accidentBetweenCapacity);
        t->accidentRails = s.accidentRails;
        t->accidentRailCount = live(s.accidentRails, s.accidentRailCount, s.accidentRailCapacity);
        t->accidentPoints = s.accidentPoints;
        t->accidentPointCount = live(s.accidentPoints, s.accidentPointCount, s.accidentPointCapacity);
        t->accidentUnits = s.accidentUnits;
        t->accidentUnitCount = live(s.accidentUnits, s.accidentUnitCount, s.accidentUnitCapacity);
        t->accidentStations = s.accidentStations;
        t->accidentStationCount = live(s.accidentStations, s.accidentStationCount, s.accidentStationCapacity);
        return true;
    };
    storage::g_diaTableHooks.destroyInitialData = DestroyInitialData;
    // A save writes the initial units and Initialize State brings them back: they must name the
    // series they had when a series before theirs is deleted during the run. So must the units
    // and dias of the dia editing's undo copy, which an undo brings back, and the units of a
    // run-mode edit's snapshot, which its cancel brings back.
    g_renumberKeptUnitSeriesHook = [](int deleted, int last) {
        for (int u = 1; g_initialUnits && u <= g_initialUnitCount; ++u) {
            int& series = g_initialUnits[u].series;
            if (series > deleted && series <= last) --series;
        }
        if (DiaEditControllerBase* c = g_viewManager ? g_viewManager->diaEditController() : nullptr)
            c->RenumberUndoSeries(deleted, last);
        if (DiaEditWindowBase* w = g_viewManager ? g_viewManager->diaEditWindow() : nullptr)
            w->RenumberEditSeries(deleted, last);
    };
    g_renumberKeptVelocityHook = [](int deleted, int last) {
        if (DiaEditControllerBase* c = g_viewManager ? g_viewManager->diaEditController() : nullptr)
            c->RenumberUndoVelocities(deleted, last);
    };
}

void InstallHeadlessSimulationHooks(ViewManager& vm) {
    InstallInitialDataHooks();
    ViewManager* manager = &vm;
    storage::g_diaFileHooks.startSimulation = [manager](void* owner) { manager->StartSimulation(owner); };
    storage::g_diaFileHooks.stopSimulation = [manager](void* owner) { manager->StopSimulation(owner); };
    storage::g_diaFileHooks.updateSignals = [] { UpdateSignals(); };
    storage::g_diaFileHooks.searchPassengerRoutes = [manager] {
        SearchCurrentPassengerRoutes(manager);
        SearchInitialPassengerRoutes();
    };
    storage::g_diaTableHooks.initRunRecords = [] { InitRunRecords(); };
    storage::g_diaTableHooks.recalcTrainPerformance = [] { RecalcTrainPerformance(); };
    storage::g_diaTableHooks.mergeDuplicateSeries = [] { MergeDuplicateSeries(); };
    storage::g_diaTableHooks.postToMainWindow = [](unsigned message) {
        if (message == kMsgDataInit) InitialiseRunData();
    };
    g_recalcTrainPerformanceHook = [] { RecalcTrainPerformance(); };
    // The use counts are not stored: a load counts them from its units.
    storage::g_countSeriesUseHook = [] { CountSeriesUse(); };
    // The signal conversion of an old map proposes its deceleration from the trains' brakes.
    storage::g_loadCheckHooks.defaultBrakeRate = [] { return g_defaultBrakeRate; };
}

void RemoveHeadlessSimulationHooks() {
    storage::g_diaFileHooks.startSimulation = nullptr;
    storage::g_diaFileHooks.stopSimulation = nullptr;
    storage::g_diaFileHooks.updateSignals = nullptr;
    storage::g_diaFileHooks.searchPassengerRoutes = nullptr;
    storage::g_diaTableHooks.initialTimetable = nullptr;
    storage::g_diaTableHooks.destroyInitialData = nullptr;
    g_renumberKeptUnitSeriesHook = nullptr;
    g_renumberKeptVelocityHook = nullptr;
    storage::g_diaTableHooks.initRunRecords = nullptr;
    storage::g_diaTableHooks.recalcTrainPerformance = nullptr;
    storage::g_diaTableHooks.mergeDuplicateSeries = nullptr;
    storage::g_diaTableHooks.postToMainWindow = nullptr;
    g_recalcTrainPerformanceHook = nullptr;
    storage::g_countSeriesUseHook = nullptr;
    storage::g_loadCheckHooks.defaultBrakeRate = nullptr;
    DestroyInitialData();
}
