#include "sim/simulation_tick.h"

#include <chrono>
#include <string>

#include "services/busy_lock.h"
#include "services/quiet_stretch.h"
#include "services/view_manager.h"
#include "services/window_title.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "sim/auto_route.h"
#include "sim/disruption_tick.h"
#include "sim/passenger_flow.h"
#include "sim/passenger_index.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "services/run_state.h"
#include "sim/signal_aspects.h"
#include "sim/sim_error.h"
#include "sim/sim_records.h"
#include "sim/sound_output.h"
#include "sim/train_step.h"
#include "sim/train_warnings.h"
#include "storage/run_log.h"

int g_timerId = kSimTimerId;
int g_timerInterval = 500;
int g_subTickCounter = 0;
int g_redrawElapsed = 0;
int g_redrawThreshold = 99;
int g_diagramDirty = 1;

namespace {

constexpr int kRatioIntervals[17] = {1000, 2000, 1000, 667, 500, 333, 250, 166, 125,
                                     100,  66,   33,   17,  8,   4,   2,   1};

void* MainWindowOf(ViewManager& vm) {
    return vm.mainWindow() ? vm.mainWindow()->WindowHandle() : vm.owner();
}

// The train a simulation error names: the train number of its diagram, else its name.
std::string ErrorTrainText() {
    if (!IsTrainIndex(g_errorTrain)) return "";
    const Train& t = g_trains[g_errorTrain];
    if (const Diagram* d = sim::TrainDiagram(t)) return d->trainNumber;
    return t.displayName[0] ? t.displayName : t.name;
}

// viewsDrawn: every view was drawn at this second already (the end of a fast simulation); only the
// diagram's following of the clock is left to do.
void Redraw(ViewManager& vm, bool viewsDrawn) {
    ShowCommandBuffer();
    if (!viewsDrawn) vm.RedrawDisplayWindows();
    g_redrawElapsed = 0;
    if (DiagramWindowBase* w = vm.diagramWindow()) {
        if (g_diagramDirty) {
            w->FollowCurrentTime(0);
            g_diagramDirty = 0;
        }
    }
    if (viewsDrawn) return;
    if (LogWindowBase* w = vm.logWindow()) w->Redraw();
    if (BoardWindowBase* w = vm.boardWindow()) w->Redraw();
    if (TrainInfoWindowBase* w = vm.trainInfoWindow()) w->Redraw();
    if (RankingWindowBase* w = vm.rankingWindow()) w->Redraw();
    if (MessageWindowBase* w = vm.messageWindow()) w->Redraw();
}

}  // namespace

int SpeedRatioInterval(int index) { return index >= 1 && index <= 16 ? kRatioIntervals[index] : 1000; }

int SimTimerPeriod(int interval, bool detailedSound) {
    const int period = detailedSound ? interval >> 4 : interval;
    return period < 1 ? 1 : period;
}

const char* SimPhaseTimes::Name(int phase) {
    static const char* const kNames[kPhases] = {"disruptions", "points", "retries", "signals", "passengers", "trains"};
    return phase >= 0 && phase < kPhases ? kNames[phase] : "";
}

void RunSimulatedSecond(ViewManager* vm, SimPhaseTimes* times) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point from;
    if (times) from = Clock::now();
    auto phase = [&](int k, auto run) {
        run();
        if (!times) return;
        const Clock::time_point to = Clock::now();
        times->microseconds[k] += std::chrono::duration<double, std::micro>(to - from).count();
        from = to;
    };
    ++g_simTime;
    passenger::BeginSimulatedSecond();
    phase(SimPhaseTimes::kDisruptions, [&] { AccidentTick(vm ? vm->warningManager() : nullptr); });
    phase(SimPhaseTimes::kPoints, [] { PointControlTick(); });
    phase(SimPhaseTimes::kRetries, [] { RetryPendingRoutes(); });
    phase(SimPhaseTimes::kSignals, [] { UpdateSignals(); });
    phase(SimPhaseTimes::kPassengers, [] { PassengerTick(); });
    phase(SimPhaseTimes::kTrains, [&] { StepTrains(vm); });
    if (times) ++times->seconds;
}

void ReportSimulationError(ViewManager& vm) {
    void* main = MainWindowOf(vm);
    const std::string text = plat::Format(
        "%sが進入不能線路に進入しました。\nシミュレーションを続けることは出来ません。\n", ErrorTrainText().c_str());
    {
        BusyHold hold(g_busyLock, kKindMainWindow);
        plat::MessageBox(main, text.c_str(), "シミュレーションエラー発生", plat::MB_OK);
    }
    vm.ResetToInitialState(main);
    g_simError = 0;
}

int SimulationTimerTick(ViewManager& vm, const SimTimerSettings& settings) {
    if (!g_timerEnabled) return 0;
    // A box the tick shows (the simulation error, a log that cannot be written) runs a message loop
    // in which the timer keeps firing. Those firings wait: the box speaks of this second, and a
    // nested tick would report the same error again or run the clock on under the outer one,
    // which then runs the seconds it counted on top.
    static bool ticking = false;
    if (ticking) return 0;
    struct Ticking {
        Ticking() { ticking = true; }
        ~Ticking() { ticking = false; }
    } inTick;
    const bool detailed = g_soundManager && g_soundManager->IsDetailedSound();
    const int period = SimTimerPeriod(g_timerInterval, detailed);
    if (detailed) {
        g_subTickCounter = (g_subTickCounter + 1) % 16;
        if (g_subTickCounter != 0) {
            g_soundManager->UpdateRunningSound();
            // Armed again like any firing, so a detailed mode just switched on fires at its
            // sixteenths at once instead of at whole seconds until the next simulated second.
            // A fast simulation keeps the 1 ms its last minute armed.
            return IsFastSimulating() ? 0 : period;
        }
    }
    // A clock stopped for weeks adds up more than an int holds; past the threshold the sum says no more.
    if (g_redrawElapsed <= g_redrawThreshold) g_redrawElapsed += g_timerInterval;
    // An error raised outside the tick (the occupancy pass after a load, a reset or a point
    // throw) is reported as soon as the clock would run, instead of holding it without a word.
    if (g_simError && g_simActive == 1 && g_simRunning) {
        ReportSimulationError(vm);
        return period;
    }
    if (g_simActive != 1 || g_simError || !g_simRunning) return period;

    bool fastSimulationEnded = false;
    if (!vm.diaEditWindow()) {
        int seconds = settings.secondsPerTick;
        const int target = g_fastSimTarget;
        if (IsFastSimulating()) seconds = g_fastSimTarget - g_simTime;
        WarningManager* warnings = vm.warningManager();
        // Nothing but the simulation runs between the seconds of one firing, except where a box
        // of theirs runs a message loop (which breaks the stretch). A fast simulation's firings
        // go on in one stretch for as long as nothing else runs between them.
        QuietStretch stretch(QuietStretch::kGoOnIfHeld);
        for (int k = 0; k < seconds; ++k) {
            // While a box of this firing was up the other windows could stop the clock or end the
            // fast simulation these seconds were counted for: then no more of them are run.
            if (k > 0 && (g_simActive != 1 || !g_simRunning || g_fastSimTarget != target)) break;
            RunSimulatedSecond(&vm, settings.phaseTimes);
            if (g_simError) {
                ReportSimulationError(vm);
                return period;
            }
            if (g_simTime == g_fastSimTarget) {
                vm.FinishFastSimulation(MainWindowOf(vm));
                fastSimulationEnded = true;
                if (warnings) warnings->CheckTrainWarnings(0);
            } else if (g_simTime > g_fastSimTarget) {
                if (g_soundManager) g_soundManager->UpdateRunningSound();
                if (warnings) warnings->CheckTrainWarnings(1);
            }
            const bool minute = g_simTime % 60 == 0;
            if (settings.autoLog && minute) WriteAutoRunLog(MainWindowOf(vm));
            if (g_simTime < g_fastSimTarget) {
                if (warnings) warnings->CheckTrainWarnings(0);
                if (minute) {
                    // Back to the message loop once a simulated minute, so a key can end it.
                    if (g_windowTitle) {
                        const int t = g_simTime, to = g_fastSimTarget;
                        g_windowTitle->SetCaption(plat::Format("高速シミュレート　%02d:%02d:%02d／%02d:%02d:%02d", t / 3600,
                                                               t / 60 % 60, t % 60, to / 3600, to / 60 % 60, to % 60)
                                                      .c_str());
                    }
                    HoldQuietStretch();
                    return 1;
                }
            }
        }
    }
    // A popup warning stops the clock inside the second it speaks of. The windows are drawn at that
    // second then: the last redraw the drawing frequency allowed can lie many simulated seconds
    // back at a high speed ratio, before the train got into what the popup says.
    const bool pausedHere = !g_simRunning;
    // The end of a fast simulation has drawn every view at its last second: they are not drawn twice.
    if (!vm.diaEditWindow() && (pausedHere || g_redrawElapsed > g_redrawThreshold)) Redraw(vm, fastSimulationEnded);
    return period;
}
