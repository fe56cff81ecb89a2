/*
 * Fires the simulation timer until the clock reaches the target and, after every fired second,
 * compares each train's place with the one last seen. RunDay drives the loop, while Watch keeps
 * the per-train and per-diagram records and writes into the DayRunResult it was given. Watch's
 * Second has to see each second as it passes, because delays and diagram ends are overwritten when
 * a train goes on; its Finish then judges the final state once. ParseDayTime stands apart and
 * turns a typed time into the seconds the clock uses.
 */
#include "sim/day_run.h"

#include <algorithm>

#include "model/diagram.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/disruption_tick.h"
#include "sim/sim_records.h"
#include "sim/simulation_tick.h"
#include "sim/train_state.h"
#include "storage/rollback.h"

namespace {

// What the run remembers of every train between its seconds.
struct Seen {
    int rail = 0;
    int position = 0;
    int odometer = 0;
    // The second in which a change of place was last seen; the first sight of a train counts as
    // one.
    int movedAt = 0;
};

bool RunsDiagram(const Diagram& d) {
    return d.direction != 0 && d.unit != 0 && d.patternTemplate == 0 && d.frontCoupled == 0;
}

// The second from which a standing train counts as stuck: it may wait at a stop of its
// timetable until the stop's time.
int StandingSince(const Train& t, int movedAt) {
    // A train that halts at 36000 at a stop timed 37200 counts from 37200, so it is stuck from
    // 39000 on. Once the stop's time has passed, the halt itself counts.
    const DEvent* e = t.event;
    if (e && (e->kind == DEV_DEPARTURE || e->kind == DEV_OPERATIONAL_STOP) && e->time > movedAt) return e->time;
    return movedAt;
}

bool HasTimetableWork(const Train& t) { return sim::TrainDiagram(t) && t.event && t.event->kind != DEV_END; }

std::string PlaceOf(int rail) {
    if (!IsRailIndex(rail)) return "-";
    const Rail& r = g_rails[rail];
    std::string place = r.displayName && r.displayName[0] ? r.displayName : r.name;
    if (IsStationIndex(r.station)) place += std::string(" (") + g_stations[r.station].name + ")";
    return place;
}

class Watch {
public:
    explicit Watch(DayRunResult* result) : result_(result), finished_(static_cast<std::size_t>(g_diagramCapacity), 0) {}

    void Second() {
        // Splits add trains during the run. Index 0 is unused, hence the extra entry.
        if (seen_.size() != static_cast<std::size_t>(g_trainCount) + 1) seen_.resize(static_cast<std::size_t>(g_trainCount) + 1, Seen{0, 0, 0, g_simTime});
        if (finished_.size() < static_cast<std::size_t>(g_diagramCapacity)) finished_.resize(static_cast<std::size_t>(g_diagramCapacity), 0);
        // The tables' bounds and the clock are read once: the pass writes only its own records.
        const Train* const trains = g_trains;
        const int count = g_trainCount;
        const int now = g_simTime;
        int maxDelay = result_->maxDelay;
        for (int i = 1; model::IsLiveIndex(trains, count, i); ++i) {
            const Train& t = trains[i];
            Seen& s = seen_[static_cast<std::size_t>(i)];
            if (s.rail != t.headRail || s.position != t.headPositionFine || s.odometer != t.odometer) {
                s = Seen{t.headRail, t.headPositionFine, t.odometer, now};
            }
            // The mark stays set after the train has taken up its next diagram.
            if (t.diagram > 0 && IsDiagramIndex(t.diagram) && t.event && t.event->kind == DEV_END)
                finished_[static_cast<std::size_t>(t.diagram)] = 1;
            // StartNextDiagram sets the delay back to 0, so the peak has to be gathered every
            // second.
            maxDelay = std::max(maxDelay, t.delay);
        }
        result_->maxDelay = maxDelay;
    }

    // After a refused start no train has been seen, so none is reported stuck, but the diagrams
    // are still counted.
    void Finish() {
        for (int d = 1; IsDiagramIndex(d); ++d) {
            if (!RunsDiagram(g_diagrams[d])) continue;
            ++result_->dias;
            if (static_cast<std::size_t>(d) < finished_.size() && finished_[static_cast<std::size_t>(d)]) ++result_->finishedDias;
        }
        for (int i = 1; IsTrainIndex(i) && static_cast<std::size_t>(i) < seen_.size(); ++i) {
            const Train& t = g_trains[i];
            if (!HasTimetableWork(t)) continue;
            const int since = StandingSince(t, seen_[static_cast<std::size_t>(i)].movedAt);
            // Negative while the stop's time is still ahead, which also passes as not stuck.
            if (g_simTime - since < kStuckSeconds) continue;
            result_->stuck.push_back(StuckTrain{i, sim::TrainDiagram(t)->trainNumber, PlaceOf(t.headRail), t.state, since});
        }
    }

private:
    DayRunResult* result_;
    std::vector<Seen> seen_;
    std::vector<char> finished_;
};

}  // namespace

DayRunResult RunDay(ViewManager& vm, int target, void* owner, SimPhaseTimes* phases) {
    DayRunResult result;
    result.startTime = g_simTime;
    result.trains = g_trainCount;
    // The tallies run on, so the run's share is the difference from here.
    const AccidentTally before = AccidentTallies();
    vm.StartSimulation(owner);
    result.started = g_simRunning != 0;
    Watch watch(&result);
    if (result.started) {
        watch.Second();
        SimTimerSettings oneSecond;
        oneSecond.phaseTimes = phases;
        // Headless, nothing else runs between the firings.
        QuietStretch stretch;
        while (g_simTime < target) {
            SimulationTimerTick(vm, oneSecond);
            // The second in which the clock stops is neither counted nor watched.
            if (!g_simRunning) {
                result.stopped = true;
                break;
            }
            ++result.simulatedSeconds;
            result.trainUpdates += g_trainCount;
            watch.Second();
        }
    }
    SettleRollbackWrites();  // the run ends with its last points' files written
    watch.Finish();
    result.accidentsStarted = AccidentTallies().started - before.started;
    result.accidentsEnded = AccidentTallies().ended - before.ended;
    result.endTime = g_simTime;
    result.trains = g_trainCount;
    return result;
}

int ParseDayTime(const std::string& text) {
    int parts[3] = {0, 0, 0};
    int n = 0;
    bool digit = false;
    for (char c : text) {
        if (c == ':') {
            // Refuses an empty part, as in "5::00", and a third colon, which would index past
            // parts.
            if (!digit || ++n > 2) return -1;
            digit = false;
        } else if (c >= '0' && c <= '9') {
            // Tested before the digit is added, a part stays at or below 99999, and its product
            // with 3600 fits an int.
            if (parts[n] > 9999) return -1;
            parts[n] = parts[n] * 10 + (c - '0');
            digit = true;
        } else {
            return -1;
        }
    }
    if (!digit || n == 0 || parts[1] > 59 || parts[2] > 59) return -1;
    const int t = parts[0] * 3600 + parts[1] * 60 + parts[2];
    // "1:30" gives 5400 and becomes 91800, the same as "25:30"; "3:00" stays 10800.
    return t < 3 * 3600 ? t + 24 * 3600 : t;
}
