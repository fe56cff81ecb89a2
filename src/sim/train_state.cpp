#include "sim/train_state.h"

#include "model/random.h"
#include "sim/passenger_routes.h"
#include "services/run_state.h"
#include "sim/sim_records.h"
#include "sim/sound_output.h"

namespace {

SoundManager* Sound() { return g_soundManager; }

// r(min, middle, max) of a (min, middle, max) triple.
int Draw(const int (&t)[3]) { return RandomBetween(t[0], t[1], t[2]); }

// The end of a timed state: the station and consist times are any int a file or a dialog gave,
// so the sum stops at the ends of the int range instead of wrapping round into the past.
int After(long long from, long long seconds) { return simrail::ClampToInt(from + seconds); }

}  // namespace

void SetTrainState(int train, int s) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (s == t.state) return;
    if (s == kStateSignalWait && t.guidance) return;
    if (s == kStateUnused || s > kStateAccelerating || s < 0) return;
    const int st = sim::RailStation(t.headRail);
    const Station* station = IsStationIndex(st) ? &g_stations[st] : nullptr;
    const int now = g_simTime;
    switch (s) {
    case kStateBoarding:
        SearchStopPassengerRoutes(train, st);
        t.state = s;
        t.stateTime = After(now, RandomBetween(1, 3, 5));
        if (Sound()) Sound()->PlayDoorOpenSound(train);
        break;
    case kStateCoupling:
    case kStateSplitting:
        // Coupling or splitting right after a turn adds its time to the turn's.
        if (t.state != kStateTurning) t.stateTime = now;
        t.state = s;
        t.stateTime = After(t.stateTime, Draw(s == kStateCoupling ? t.coupleTime : t.splitTime));
        if (Sound()) Sound()->StopTrainSound(train);
        break;
    case kStateTurning:
        t.state = s;
        t.stateTime = After(now, Draw(t.reverseTime));
        break;
    case kStateBell:
        SearchStopPassengerRoutes(train, st);
        t.state = s;
        t.stateTime = After(now, station ? station->melodyTime : 0);
        if (Sound()) Sound()->PlayDepartureMelody(train);
        break;
    case kStateDoorsClosing: {
        t.state = s;
        t.stateTime = After(now, station ? RandomBetween(station->doorCloseMin, station->doorCloseMid,
                                                         station->doorCloseMax)
                                         : 0);
        if (t.loadPercent > 100) {
            const int extra = (t.loadPercent - 100) / 10;
            t.stateTime = After(t.stateTime, extra);
            // One-man operation: the driver sees to the doors too.
            const Diagram* d = sim::TrainDiagram(t);
            if (d && d->crew == 0) t.stateTime = After(t.stateTime, extra);
        }
        if (Sound()) Sound()->PlayDoorCloseSound(train);
        break;
    }
    case kStateAccelerating:
        t.state = s;
        t.stateTime = now;
        t.departureOrder = kDepartByTimetable;
        if (Sound()) Sound()->StopTrainSound(train);
        break;
    default:  // 1, 5, 6, 7, 8, 9, 10
        t.state = s;
        t.stateTime = now;
        if (Sound()) Sound()->StopTrainSound(train);
        break;
    }
}
