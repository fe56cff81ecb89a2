#include "sim/auto_route.h"

#include <algorithm>
#include <vector>

#include "model/map_setting.h"
#include "model/random.h"
#include "services/run_state.h"
#include "sim/diagram_end.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "sim/scratch.h"
#include "sim/sim_records.h"
#include "sim/timetable_walk.h"
#include "sim/train_state.h"


namespace {

constexpr int kLeverRequestControl = 2;

// The two rail lists of AutoRouteForTrain, which runs for most moving trains every few seconds:
// each holds a rail per step of the walk at most, and a closing 0; the walk writes each entry it
// reads.
sim::ScratchPool<int> g_walkLists;

// The common first step: nothing before the train's next check time; otherwise the next one is
// drawn, nearer for a moving train.
bool CheckDue(Train& t) {
    if (g_simTime < t.routeCheckTime) return false;
    t.routeCheckTime = g_simTime + (t.state >= kStateUnused ? RandomBetween(1, 3, 5) : RandomBetween(2, 5, 10));
    return true;
}

int LeverOf(int r) { return IsRailIndex(r) && IsRouteLeverIndex(g_rails[r].routeLever) ? g_rails[r].routeLever : 0; }
bool LeverHasRoute(int r) {
    const int l = LeverOf(r);
    return l && g_routeLevers[l].setButton != 0;
}
bool IsPlain(int r) { return simrail::SectionKindOf(r) == 0; }

bool ClaimedByOther(int r, int train) {
    const int c = simrail::AbsLink(g_rails[r].claim);
    return c != 0 && c != train;
}

// How far the point claims of a train look ahead.
struct ClaimWalk {
    bool warning;  // ClaimPointsAheadWarning
};

// The first event after `from` that is a departure, pass or arrival on a plain connection, else
// the last event: the claims go no further.
int ClaimTargetRail(const DEvent* from) {
    if (!from || from->kind == DEV_END) return 0;
    const DEvent* last = from;
    for (const DEvent* e = from + 1; e->kind != DEV_END; ++e) {
        last = e;
        const bool stop = e->kind == DEV_DEPARTURE || e->kind == DEV_PASS || e->kind == DEV_ARRIVAL;
        if (stop && IsPlain(e->rail)) return e->rail;
    }
    return last->rail;
}

void ClaimPoints(int train, ClaimWalk how) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (!IsRailIndex(t.headRail) || !CheckDue(t)) return;
    const MapSetting& m = g_mapSetting;
    const DEvent* from = sim::TrainDiagram(t) ? t.event : nullptr;
    if (how.warning && from && from->kind != DEV_END && !IsMovingState(t.state) &&
        (from->rail == t.headRail ||
         (sim::RailTarget(t.headRail) != 0 && sim::RailTarget(from->rail) == sim::RailTarget(t.headRail))))
        ++from;
    const int target = ClaimTargetRail(from);
    TimetableCursor cursor(t);
    long long dist = static_cast<long long>(g_rails[t.headRail].length) - t.headPosition;
    bool protectedRun = false;
    int r = simrail::NextAbs(t.headRail);
    sim::RailWalkBound bound;
    while (bound.Next()) {
        r = cursor.Branch(r);
        if (!IsRailIndex(r)) return;
        if (how.warning && ClaimedByOther(r, train)) return;
        const int point = simrail::PointOf(r);
        if (IsPointIndex(point)) {
            Point& pt = g_points[point];
            if (pt.holder == 0 && pt.turnTrain != train) {
                pt.holder = pt.holderCopy = train;
                pt.holderRail = r;
            }
            RequestLivePoint(point, train, r);
        }
        dist += g_rails[r].length;
        if (!IsPlain(r)) {
            protectedRun = true;
        } else if (protectedRun && (how.warning ? RailStartPosition(r) != 0 : g_rails[r].target != 0)) {
            return;
        }
        if (r == target) return;
        bool goOn = protectedRun || t.state == kStateNoticeWait;
        if (how.warning)
            goOn = goOn || dist < m.RouteWarningDist || point != 0;
        else if (m.UseArea)
            goOn = goOn || g_rails[r].yardTarget != 0;
        else
            goOn = goOn || dist < m.RouteCheckDist || point != 0;
        if (!goOn) return;
        r = simrail::NextAbs(r);
    }
}

// The bounds of the tables the walk of AutoRouteForTrain reads. Nothing the walk calls before
// it ends writes a table's place or size (a route request or release ends it), so they are read
// once for the walk instead of at every rail; a table that is not there has no index.
struct WalkTables {
    const Rail* rails = g_rails;
    int railCount = g_rails ? g_railCount : 0;
    const PRail* pRails = g_pRails;
    int pRailCount = g_pRails ? g_pRailCount : 0;
    const RouteLever* levers = g_routeLevers;
    int leverCount = g_routeLevers ? g_routeLeverCount : 0;
    const Train* trains = g_trains;
    int trainCount = g_trains ? g_trainCount : 0;

    bool IsRail(int r) const { return r >= 1 && r <= railCount; }
    bool IsLever(int l) const { return l >= 1 && l <= leverCount; }
    bool IsTrain(int i) const { return i >= 1 && i <= trainCount; }
    // simrail::ConnectionOf of rail r.
    const PRail* ConnectionOf(int r) const {
        const int p = rails[r].pRail;
        return p >= 1 && p <= pRailCount ? &pRails[p] : nullptr;
    }

    // Another train stands on rail r or its twin, unless it waits to couple with this one.
    bool Taken(int train, int r) const {
        auto taken = [this, train](int x) {
            const int o = rails[x].occupant;
            if (o == 0 || o == train) return false;
            return !(IsTrain(o) && trains[o].state == kStateCoupleWait && AreCouplingPartners(train, o));
        };
        if (taken(r)) return true;
        const int twin = rails[r].twinRail;
        return IsRail(twin) && taken(twin);
    }
};

}  // namespace

void AutoRouteForTrain(int train) {
    if (!g_mapSetting.UseInterlocking || !IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (!IsRailIndex(t.headRail) || !CheckDue(t)) return;
    const WalkTables w;
    const int headRail = t.headRail;
    int s = w.rails[headRail].aspectSource;  // the rail that restricts the train
    sim::RailWalkBound bound;
    const std::size_t room = static_cast<std::size_t>(std::max(simrail::WalkLimit(), 0)) + 1;
    sim::ScratchPool<int>::Lease pathLease(g_walkLists, room), sinceLease(g_walkLists, room);
    int* const path = pathLease->data();
    int* const sinceLever = sinceLease->data();  // the rails walked since the last lever rail
    int pathLength = 0, sinceLength = 0;
    int lastLever = 0, lastLeverRail = 0, startRail = 0;
    int firstSignal = 0;  // the first signal (or lever) rail ahead of the head rail
    bool passed = false, afterLever = false, stopSeen = false, plainAfterStop = false, protectedSeen = false;
    TimetableCursor cursor(t);
    int r = headRail;
    while (w.IsRail(r) && bound.Next()) {
        // Only a rail of a point can make the timetable take a branch.
        const PRail* connection = w.ConnectionOf(r);
        const int branch = connection && connection->point != 0 ? cursor.Branch(r) : r;
        if (branch != r) {
            // The timetable takes the other branch of a point: a route set as wanted that leads
            // the other way is given up, while no train is inside it.
            const RouteLever* last = w.IsLever(lastLever) ? &w.levers[lastLever] : nullptr;
            if (!passed && last && last->setButton != 0 && last->setButton == last->targetButton) {
                if (TrainInRoute(lastLever) == 0) {
                    ReleaseRoute(lastLever);
                    t.routeCheckTime = g_simTime;
                }
                return;
            }
            r = branch;
            if (!w.IsRail(r)) return;
            connection = w.ConnectionOf(r);
            // What restricts the train lay on the branch it does not take (a train standing
            // beyond the point as it lies): its own restriction is the lever passed last, whose
            // route is not set. Without this the route from that lever is never asked for. Only
            // when that lever's signal is the first ahead: from further back the walk would set
            // routes kilometres ahead, in front of the trains that are due there first.
            if (!passed && last && last->setButton == 0 && (firstSignal == 0 || firstSignal == lastLeverRail)) {
                if (last->stationStop && stopSeen) return;
                passed = afterLever = true;
                startRail = lastLeverRail;
                std::copy(sinceLever, sinceLever + sinceLength, path);
                pathLength = sinceLength;
            }
        }
        // What the walk reads of the rail record itself (no step below changes it).
        const Rail& rail = w.rails[r];
        const int leverHere = w.IsLever(rail.routeLever) ? rail.routeLever : 0;
        const bool plain = !connection || connection->sectionKind == 0;
        if (firstSignal == 0 && r != headRail && (rail.signalSet != 0 || leverHere)) firstSignal = r;
        if (passed) path[pathLength++] = r;
        else sinceLever[sinceLength++] = r;
        if (r != headRail && w.Taken(train, r)) return;
        if (!plain)
            protectedSeen = true;
        else if (plainAfterStop && protectedSeen)
            return;
        if (afterLever && IsRouteButtonIndex(rail.routeButton)) {
            // A rail is passed only with a lever behind it (afterLever), so the walk ends here.
            if (const int lever = LeverOf(startRail)) {
                if (w.levers[lever].controlMode != kLeverRequestControl) {
                    t.neededLever = lever;
                    NoteNeededLever(train);
                } else {
                    path[pathLength] = 0;
                    if (RequestRoute(startRail, r, path, 0, 0)) t.routeCheckTime = g_simTime;
                }
            }
            if (passed) return;
            startRail = 0;
        }
        const int kinds = cursor.Pass(r);
        const int stops = EventKindBit(DEV_DEPARTURE) | EventKindBit(DEV_OPERATIONAL_STOP);
        if (kinds & (stops | EventKindBit(DEV_ARRIVAL))) stopSeen = true;
        if ((kinds & stops) && plain) plainAfterStop = true;
        if (s == 0) s = rail.aspectSource;
        if (r == s) {
            passed = true;
            if (const int lever = leverHere) {
                afterLever = true;
                const RouteLever& l = w.levers[lever];
                if (l.stationStop && stopSeen) return;
                if (l.setButton != 0) {
                    // Set already: the next restriction is where the route ends.
                    s = FindRailOfRouteButton(l.setButton);
                    if (!LeverOf(s) || LeverHasRoute(s)) return;
                    passed = afterLever = false;
                } else {
                    startRail = r;
                }
            } else if (!afterLever) {
                // Passed a restriction without a lever (a block signal): what follows on the walk
                // could only give up a route or ask for one from a lever passed unset, before the
                // restriction or after it, and neither can happen any more. The rails up to the
                // next train or stop are not walked for nothing.
                return;
            }
        }
        if (leverHere) {
            lastLever = leverHere;
            lastLeverRail = r;
            sinceLength = 0;
        }
        if (cursor.Ended()) return;
        r = simrail::AbsLink(rail.nextRail);
    }
}

void PointRequestsAhead(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (!IsRailIndex(t.headRail) || !CheckDue(t)) return;
    const int source = g_rails[t.headRail].aspectSource;
    TimetableCursor cursor(t);
    int r = t.headRail;
    // The walk starts on the head rail: its events come first, so a train running into its last
    // place (or a long stop) asks for no point beyond it.
    cursor.Pass(r);
    if (cursor.Ended()) return;
    sim::RailWalkBound bound;
    while (bound.Next()) {
        r = cursor.Branch(simrail::NextAbs(r));
        if (!IsRailIndex(r) || ClaimedByOther(r, train)) return;
        const int point = simrail::PointOf(r);
        if (IsPointIndex(point)) RequestLivePoint(point, train, r);
        if (r == source || (g_rails[r].signalSet != 0 && g_rails[r].aspectSource == 0)) return;
        cursor.Pass(r);
        if (cursor.Ended()) return;
    }
}

void ClaimPointsAhead(int train) { ClaimPoints(train, ClaimWalk{false}); }

void ClaimPointsAheadWarning(int train) { ClaimPoints(train, ClaimWalk{true}); }
