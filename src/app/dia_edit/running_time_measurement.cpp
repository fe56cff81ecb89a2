// Running times measured by running the simulation: one train of the velocity type's measuring
// series runs the untimed part of a dia on an otherwise empty line while the train step learns the
// running times; then every table but the learnt running times is restored.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dia_edit/dia_edit_common.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/main_window_messages.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/consist.h"
#include "sim/disruption_tick.h"
#include "sim/point_control.h"
#include "sim/rail_access.h"
#include "sim/route_requests.h"
#include "sim/sim_error.h"
#include "sim/signal_aspects.h"
#include "sim/simulation_control.h"
#include "sim/train_step.h"
#include "storage/sections.h"
#include "storage/snapshot.h"

using namespace diaedit;

namespace {

// Both limits count simulated seconds. The run is given up at the 61st stuck second in a row, or
// once more than 21600 seconds, six hours, have passed.
constexpr int kStuckSeconds = 60;
constexpr int kTimeoutSeconds = 21600;

enum Stuck { kNotStuck, kStopSignal, kSignalWait, kRouteWait, kElectrification, kNoticeWait, kBadDia, kStanding };

// Each text must hold one %s, which FormatStuckText replaces with the rail name; kStanding takes
// the default text.
const char* StuckText(int reason) {
    switch (reason) {
    case kStopSignal: return "計測に失敗しました。\n\n停止信号です。\n\n%s\n";
    case kSignalWait: return "計測に失敗しました。\n\n信号待ちです。\n\n%s\n";
    case kRouteWait: return "計測に失敗しました。\n\n進路待ちです。\n\n%s\n";
    case kElectrification:
        return "計測に失敗しました。\n\n電化方式が違います。\nこの速度種別に設定されている形式では進入できません。\n\n%s\n";
    case kNoticeWait: return "計測に失敗しました。\n\n通知待ちです。\n\n%s\n";
    case kBadDia: return "計測に失敗しました。\n\nダイヤが不正です。\n\n%s\n";
    default: return "計測に失敗しました。\n\n列車が走行していません。\n\n%s\n";
    }
}

std::string FormatStuckText(int reason, const char* rail) {
    std::string text = StuckText(reason);
    // Replacing the mark instead of formatting keeps a percent sign in a rail name literal. A text
    // without the mark would make replace throw.
    const size_t at = text.find("%s");
    return text.replace(at, 2, rail);
}

// Why the measuring train makes no progress this second (kNotStuck when it does). A train that
// stands at a stop whose departure time is still ahead keeps its timetable, it is not stuck.
int StuckReason(const Train& t, int lastRail, int lastPosition) {
    // The order matters: the particular causes come before the general one of not having moved, so
    // that the message names the cause. The test for a missing event must also stay ahead of the
    // read of its time below.
    if ((t.state == 17 && t.speed == 0) || (t.cabSpeed == 0 && t.cabSpeedValid && t.speed == 0)) return kStopSignal;
    if (t.state == 6) return kSignalWait;
    if (t.state == 7) return kRouteWait;
    if (t.state == 8) return kElectrification;
    if (t.state == 10) return kNoticeWait;
    if (!t.event || t.event->kind == DEV_END) return kBadDia;
    if (t.headRail == lastRail && t.headPosition == lastPosition) {
        // With the event at 36000 a standing train is waiting at 35999 and counts as stuck from
        // 36000 on.
        const bool plannedWait = t.speed == 0 && t.event->time > g_simTime;
        if (!plannedWait) return kStanding;
    }
    return kNotStuck;
}

// The velocity type that measures with a series; 0 when none does.
int VelocityOfSeries(int series) {
    // When several velocity types share the series, the lowest number wins.
    for (int v = 1; v <= g_velocityCount && v < kVelocitySlots; ++v)
        if (g_velocities[v].measuringSeries == series) return v;
    return 0;
}

}  // namespace

int DiaEditController::AutoMeasure(int d, DEvent* from, DEvent* to, PtrIntPair owner) {
    return MeasureRun(d, from, to, owner, {});
}

// The return value tells whether a run took place and not whether it reached its end: a stuck or
// timed-out run also gives 1, while 0 means that the run was refused or could not start. The
// entries in unknown are indexes into the event list of dia d, so that list must be unchanged
// since they were collected.
int DiaEditController::MeasureRun(int d, DEvent* from, DEvent* to, PtrIntPair owner, const std::vector<int>& unknown) {
    if (measuring_ || !InUse(d)) return 0;  // a redraw during the measurement does not start another
    const int velocity = g_diagrams[d].velocity;
    if (velocity < 1 || velocity > g_velocityCount || velocity >= kVelocitySlots) {
        MessageBoxUnderBusyLock("速度種別が設定されていません。\n", "操作エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        return 0;
    }
    if (!CheckDiagramPassesTwice(d, 1, owner.first) &&
        !AskYes("自動計測に失敗する可能性があります。\n自動計測を行いますか？\n", "自動計測確認", owner))
        return 0;

    // The start entry; a refusal here changes nothing.
    DEvent* list = g_diagrams[d].events;
    // An entry listed as unknown counts as untimed although it has a time.
    auto isUnknown = [&](int k) { return std::find(unknown.begin(), unknown.end(), k) != unknown.end(); };
    auto untimed = [&](int k) { return IsTimedKind(list[k].kind) && (list[k].time == 0 || isUnknown(k)); };
    const int firstIndex = static_cast<int>(FirstDEvent(list) - list);
    int s = -1;
    if (from) {
        s = IndexOf(d, from);
    } else if (to) {
        const int ti = IndexOf(d, to);
        // An arrival directly before the target entry refuses the run: the two belong to one
        // place, with no running between them.
        if (ti < 0 || (ti > 0 && list[ti - 1].kind == DEV_ARRIVAL)) return 0;
        for (int k = ti - 1; k >= firstIndex; --k)
            if (IsStopKind(list[k].kind)) {
                s = k;
                break;
            }
    } else {
        // Without given ends the run starts at the last timed stop before the first gap: with
        // stops at entries 1 and 3 timed and entry 5 untimed, it starts at 3. If nothing is
        // untimed, the search goes on to the end entry.
        int first = -1;
        for (int k = firstIndex + 1; list[k].kind != DEV_END; ++k)
            if (untimed(k)) {
                first = k;
                break;
            }
        const int limit = first < 0 ? DEventListLength(&g_diagrams[d]) - 1 : first;
        for (int k = firstIndex; k < limit; ++k)
            if (IsStopKind(list[k].kind) && list[k].time != 0 && !isUnknown(k)) s = k;
    }
    // Also reached when the given start entry is not in the list.
    if (s < 0) s = firstIndex;
    if (!IsRailIndex(list[s].rail)) return 0;

    const int patternModel = g_diagrams[d].patternTemplate;
    // Held as a copy, because the captions still need it after the tables have been changed and
    // restored.
    const std::string name = patternModel > 0 && patternModel < kDPatternSlots ? g_dPatterns[patternModel].name
                                                                               : g_diagrams[d].trainNumber;
    SetWindowCaption(MainHandle(), plat::Format("自動計測中　%s", name.c_str()).c_str());

    const int series = g_velocities[velocity].measuringSeries;
    // Kept by value, since the end is looked up again in the measuring dia's own list.
    const int toKind = to ? to->kind : 0;
    const int toRail = to ? to->rail : 0;

    // Set before the tables change and cleared last in finish, so a redraw from inside the run
    // meets the guard at the top.
    measuring_ = true;
    // An error the measuring train runs into is the measurement's own: the run's error state
    // (its train numbered in the run's table) comes back with the tables.
    const int errorWas = g_simError, errorTrainWas = g_errorTrain;
    Snapshot* snap = NewSnapshot(1);
    // Has to come before the first change to the tables, as finish goes back to this state.
    if (snap) CaptureSnapshot(snap);
    g_autoMeasuring = 1;
    TruncateAccidentLists();
    AccidentTick(nullptr);

    // The measuring dia.
    const Diagram src = g_diagrams[d];
    // Starts at the start entry, so entry k here is entry s + k of the dia. It is copied before a
    // slot is allocated, and the setup below works from this copy.
    std::vector<DEvent> events(src.events + s, src.events + DEventListLength(&src));
    // What is to be measured has no time in the measuring dia.
    for (size_t k = 1; k < events.size(); ++k)
        if (isUnknown(s + static_cast<int>(k)) && IsTimedKind(events[k].kind)) events[k].time = 0;
    const int m = AllocDiagramSlot();
    if (m > g_diagramCount) g_diagramCount = m;
    Diagram& md = g_diagrams[m];
    InitDiagram(&md);
    ReserveDEventList(&md, static_cast<int>(events.size()) + 1);
    // A header is put in front, which shifts everything by one: entry k of the copy becomes entry
    // k + 1 of the measuring dia.
    md.events[0] = DEvent{events[0].rail, events[0].time, DEV_HEADER};
    for (size_t k = 0; k < events.size(); ++k) md.events[k + 1] = events[k];
    md.direction = src.direction;
    md.destTarget = src.destTarget;
    md.reserved2 = src.reserved2;
    md.reserved3 = src.reserved3;
    md.serialOrder = src.serialOrder;
    md.crew = src.crew;
    md.dType = src.dType;
    md.patternChanged = src.patternChanged;
    md.velocity = src.velocity;
    md.editLink = d;
    md.reserved12 = 1;
    md.coupledApplyAll = 1;
    // The trainset itself is made further down under this same number, so the unit count must not
    // change in between.
    md.unit = g_unitCount + 1;
    CopyField(md.trainNumber, sizeof md.trainNumber, "計測車");
    {
        const DEvent* last = LastDEvent(md.events);
        const int st = IsRailIndex(last->rail) ? g_rails[last->rail].station : 0;
        CopyField(md.destText, sizeof md.destText, IsStationIndex(st) ? g_stations[st].name : "");
    }
    // The entry the measurement runs to.
    const DEvent* endEntry = nullptr;
    if (to) {
        // The first entry with the same kind and rail is taken, so a route that passes there twice
        // ends at the first passage.
        for (DEvent* e = md.events + 1; e->kind != DEV_END; ++e)
            if (e->kind == toKind && e->rail == toRail) {
                endEntry = e;
                break;
            }
    } else {
        // Without a given end the run goes to the first timed stop or arrival after the last
        // untimed entry: with entries 3 and 5 untimed and 7 timed it ends at 7, so every gap is
        // covered.
        int untimed = 0;
        for (int k = 1; md.events[k].kind != DEV_END; ++k)
            if (IsTimedKind(md.events[k].kind) && md.events[k].time == 0) untimed = k;
        for (int k = untimed + 1; md.events[k].kind != DEV_END; ++k)
            if ((IsStopKind(md.events[k].kind) || md.events[k].kind == DEV_ARRIVAL) && md.events[k].time != 0) {
                endEntry = &md.events[k];
                break;
            }
    }
    if (!endEntry) endEntry = LastDEvent(md.events);
    // An index can tell "beyond the end" from "at the end" with a plain comparison in the loop.
    const int endIndex = static_cast<int>(endEntry - md.events);

    // Undoes the setup and must be called once on every way out after the snapshot. The measuring
    // trainset and dia are removed before the tables are restored, and the error state is put back
    // after that so that the restored tables cannot replace it. The flag says whether the trainset
    // had been added yet.
    auto finish = [&](bool withUnit) {
        if (withUnit) --g_unitCount;
        FreeDEventList(&g_diagrams[m]);
        InitDiagram(&g_diagrams[m]);
        if (snap) RestoreSnapshot(snap);
        DestroySnapshot(snap);
        g_simError = errorWas;
        g_errorTrain = errorTrainWas;
        g_autoMeasuring = 0;
        measuring_ = false;
    };

    // One train on the first rail.
    const int firstRail = md.events[1].rail;
    // The clock starts ahead of the start entry by the standard setting: an entry at 36000 and a
    // setting of 30 would start it at 35970.
    g_simTime = md.events[1].time - g_diaSetting.standard;
    if (g_trainCapacity < 2) GrowTrainTable(2);
    g_trainCount = 1;
    Train& train = g_trains[1];
    InitTrain(&train);
    train.headRail = train.startRail = firstRail;
    int bound = INT_MAX;
    // The bound is the head position that puts the rear at the twin's stop position, measured from
    // the other end: a twin 300 long with its stop at 280 and a series of length 200 give 200 -
    // 280 + 300 = 220. A stop position of 260 on this rail is then cut to 220.
    if (const int twin = Twin(firstRail))
        bound = (IsSeriesIndex(series) ? g_series[series].length : 0) - g_rails[twin].stopPosition + g_rails[twin].length;
    const int stop = g_rails[firstRail].stopPosition;
    train.headPosition = stop ? std::min(stop, bound) : bound;
    train.headPositionFine = simrail::FineOf(train.headPosition);
    train.direction = src.direction;
    train.diagram = m;
    train.event = FirstDEvent(g_diagrams[m].events);
    // Checked before the trainset is added, hence finish(false).
    if (!CheckConsistFitsTrack(1, firstRail, series)) {
        const std::string text =
            plat::Format("指定された形式(%s %d両)は、編成長が長すぎるため、初期位置のレールに入れません。",
                         IsSeriesIndex(series) ? g_series[series].name : "", IsSeriesIndex(series) ? g_series[series].cars : 0);
        MessageBoxUnderBusyLock(text.c_str(), "編成長エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        finish(false);
        RedrawAllViews();
        return 0;
    }
    if (g_unitCapacity < g_unitCount + 2) GrowUnitTable(g_unitCount + 2);
    const int u = g_unitCount + 1;
    InitUnit(&g_units[u]);
    g_units[u].train = 1;
    g_units[u].series = series;
    CopyField(g_units[u].name, sizeof g_units[u].name, "計測車");
    // The count now includes the measuring trainset, and from here on finish(true) has to take it
    // back.
    g_unitCount = u;
    g_trains[1].firstUnit = u;
    RecalcTrainPerformance();
    // Data initialisation, by the road the loader takes (the shell's hook), else at once.
    if (storage::g_diaTableHooks.postToMainWindow) storage::g_diaTableHooks.postToMainWindow(kMsgDataInit);
    else InitialiseRunData();
    for (int p = 1; p <= g_pointCount; ++p) g_points[p].controlMode = 2;
    // The routes set for the trains of a run are released: with no train of theirs left they
    // would stand in the measuring train's way.
    for (int l = 1; l <= g_routeLeverCount; ++l) {
        g_routeLevers[l].controlMode = 2;
        RequestLeverRoute(l);
    }

    const int startTime = g_simTime;
    int stuckCount = 0, lastReason = kNotStuck;
    int lastRail = g_trains[1].headRail, lastPosition = g_trains[1].headPosition;
    for (;;) {
        // One turn is one simulated second. The train steps last, so points, pending routes and
        // signals have been worked on for this second before it moves.
        ++g_simTime;
        PointControlTick();
        RetryPendingRoutes();
        UpdateSignals();
        StepTrains(viewManager_);
        const int elapsed = g_simTime - startTime;
        const Train& t = g_trains[1];
        const char* railName = IsRailIndex(t.headRail) ? g_rails[t.headRail].name : "";
        // The owner's caption changes every simulated minute and the main window's every ten, then
        // with the rail name. The seconds are a fixed 00 because elapsed is a multiple of 60 here.
        if (elapsed % 60 == 0) {
            SetWindowCaption(owner.first, plat::Format("自動計測中　%s　%02d:%02d", name.c_str(), elapsed / 60, 0).c_str());
            if (elapsed % 600 == 0) {
                SetWindowCaption(MainHandle(),
                                 plat::Format("自動計測中　%s　%02d:%02d　%s", name.c_str(), elapsed / 60, 0, railName).c_str());
            }
            // The run occupies the caller until it ends; this hook is the chance for other work
            // once per simulated minute.
            if (measurementYield) measurementYield();
        }
        // Done: standing at the end entry, or beyond it.
        const int current = t.event ? static_cast<int>(t.event - g_diagrams[m].events) : -1;
        // Tested before the stuck check, so a train standing at its goal is not counted as stuck.
        // Without an event the index is -1, which cannot match, and StuckReason then reports a bad
        // dia.
        if ((current == endIndex && t.state == 5) || current > endIndex) break;
        const int reason = StuckReason(t, lastRail, lastPosition);
        lastRail = t.headRail;
        lastPosition = t.headPosition;
        if (reason == kNotStuck) {
            // A single second of progress starts the count again, so short waits do not add up
            // over the run.
            stuckCount = 0;
        } else {
            ++stuckCount;
            lastReason = reason;
        }
        if (stuckCount > kStuckSeconds) {
            // Names the cause of the latest second, even if the earlier ones had another.
            const std::string text = FormatStuckText(lastReason, railName);
            MessageBoxUnderBusyLock(text.c_str(), "計測エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
            // Leaves the loop instead of returning, so that the tables are restored below.
            break;
        }
        if (elapsed > kTimeoutSeconds) {
            MessageBoxUnderBusyLock("計測に失敗しました。\nタイムアウトです。\n", "計測エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
            break;
        }
    }
    finish(true);
    // Works on the restored trains, so it has to follow finish.
    RecalcTrainPerformance();
    CountSeriesUse();
    AccidentTick(nullptr);
    SetWindowCaption(MainHandle(), plat::Format("自動計測終了　%s", name.c_str()).c_str());
    // The windows were drawn with the measuring train alone meanwhile; a dialog that opens next
    // (the running time's, again) shows them over the line as it is.
    RedrawAllViews();
    return 1;
}

// Two rounds at most: RecomputeDiaTimes fills the list again with the entries it still finds
// unknown, and these are measured in the second round. A refused run ends the attempt, and a dia
// with all times set and nothing unknown is not run at all. The list is taken by value because it
// is emptied and refilled here.
void DiaEditController::MeasureAndRecompute(int d, PtrIntPair owner, std::vector<int> unknown) {
    for (int round = 0; round < 2 && InUse(d) && (!AllTimesSet(d) || !unknown.empty()); ++round) {
        if (!MeasureRun(d, nullptr, nullptr, owner, unknown)) break;
        unknown.clear();
        RecomputeDiaTimes(d, 0, &unknown);
    }
}

void DiaEditController::FinishMeasuredEdit(int d) {
    MarkPatternChanged(d);
    SyncCoupledDiagrams(d);
    MarkDataModified(0);
    RedrawAllViews();
}

void DiaEditController::AutoMeasureAndSet(int d, PtrIntPair owner) {
    if (!InUse(d)) return;
    // A dia with an applied pattern is not measured itself; the pattern is applied again from the
    // dia's present start time.
    if (g_diagrams[d].appliedPattern) {
        ApplyDiaPattern(d, g_diagrams[d].appliedPattern, FirstDEvent(g_diagrams[d].events)->time, owner);
        return;
    }
    // Hand times without a running time are measured too: that is what this command is for.
    std::vector<int> kept;
    // Running times already known may fill every gap, and then no measurement is needed.
    RecomputeDiaTimes(d, 0, &kept);
    if (!AllTimesSet(d) || !kept.empty()) {
        const int u = g_diagrams[d].unit;
        const int v = g_diagrams[d].velocity;
        const int unitSeries = IsUnitIndex(u) ? g_units[u].series : 0;
        const int measuring = (v >= 1 && v < kVelocitySlots) ? g_velocities[v].measuringSeries : 0;
        // The question comes up when both series are valid and run differently. A dia without a
        // trainset is measured with no such question.
        if (IsSeriesIndex(unitSeries) && IsSeriesIndex(measuring) &&
            !SeriesRunningEquals(&g_series[unitSeries], &g_series[measuring]) &&
            !AskYes("このダイヤに設定されている形式と、速度種別で設定されている形式の走行性能が違います。\n正しく自動計測出来なかったり、実際の所用時分と異なる場合があります。\nこのまま自動計測を行いますか？\n\n形式に対応した速度種別を設定することをお勧めします。",
                    "形式確認", owner)) {
            // The recomputation above may already have changed times, so declining the measurement
            // still counts as a modification.
            MarkDataModified(0);
            RedrawAllViews();
            return;
        }
        MeasureAndRecompute(d, owner, kept);
    }
    FinishMeasuredEdit(d);
}

// Hand-set times are left out of the measurement, since no unknown entries are passed on; the
// other command measures those as well.
void DiaEditController::MeasureIfTimesMissing(int d, PtrIntPair owner) {
    if (!InUse(d) || AllTimesSet(d)) return;
    if (!AskYes("時刻が未設定の部分があります。自動計測を行いますか？\n", "自動計測確認", owner)) return;
    MeasureAndRecompute(d, owner, {});
    FinishMeasuredEdit(d);
}

// Velocity types are settled first because each run takes its series from the dia's velocity type.
// Then every dia in use is brought up to date in three passes.
void DiaEditController::AutoMeasureAllDias(PtrIntPair owner) {
    // Old data named series where velocity types belong: the velocity type that measures with the
    // series takes its place; without one the dia keeps what it has.
    for (int n = 1; n <= g_trainCount; ++n) {
        const int u = g_trains[n].firstUnit;
        if (!IsUnitIndex(u)) continue;
        const int v = VelocityOfSeries(g_units[u].series);
        if (!v) continue;
        // The velocity type goes to the train's current dia and to the dias linked behind it. The
        // dia number may be negative, hence the abs.
        WalkDiagramLinks(std::abs(g_trains[n].diagram), &Diagram::nextDiagram, [v](int i) {
            g_diagrams[i].velocity = v;
            return true;
        });
    }
    for (int k = 1; IsDPatternIndex(k); ++k) {
        const int model = g_dPatterns[k].templateDiagram;
        if (!InUse(model)) continue;
        int series = 0;
        // The last fitting dia decides: if dias 4 and 9 use the pattern with different series,
        // that of 9 is taken. A series with acceleration INT_MAX is passed over.
        for (int i = 1; i <= g_diagramCount; ++i) {
            if (!InUse(i) || g_diagrams[i].appliedPattern != k || !IsUnitIndex(g_diagrams[i].unit)) continue;
            const int s = g_units[g_diagrams[i].unit].series;
            if (IsSeriesIndex(s) && g_series[s].acceleration < INT_MAX) series = s;
        }
        const int v = series ? VelocityOfSeries(series) : 0;
        // Unlike the train dias above, a pattern's model dia does not keep its old value: with no
        // velocity type found it gets 1.
        g_diagrams[model].velocity = v ? v : 1;
    }
    // Applies the pattern, recomputes, and measures at most twice while times are missing. After
    // each run the pattern is applied again before the recomputation, so that the dia picks up
    // what the run has learnt. A refused run ends the attempts for this dia.
    auto bringUp = [&](int i) {
        const int pattern = g_diagrams[i].appliedPattern;
        auto reapply = [&] {
            if (pattern) ApplyDiaPattern(i, pattern, FirstDEvent(g_diagrams[i].events)->time, owner);
        };
        reapply();
        RecomputeDiaTimes(i, 0);
        for (int round = 0; round < 2 && InUse(i) && !AllTimesSet(i); ++round) {
            if (!AutoMeasure(i, nullptr, nullptr, owner)) break;
            reapply();
            RecomputeDiaTimes(i, 0);
            if (measurementYield) measurementYield();
        }
    };
    // Pattern models come first because the dias of the last pass take their events from them.
    // Dias without a pattern follow, and those with one come last, when the running times of both
    // earlier passes are available.
    for (int i = 1; i <= g_diagramCount; ++i)
        if (InUse(i) && g_diagrams[i].patternTemplate) bringUp(i);
    for (int i = 1; i <= g_diagramCount; ++i)
        if (InUse(i) && !g_diagrams[i].patternTemplate && !g_diagrams[i].appliedPattern) bringUp(i);
    for (int i = 1; i <= g_diagramCount; ++i)
        if (InUse(i) && !g_diagrams[i].patternTemplate && g_diagrams[i].appliedPattern) bringUp(i);
}
