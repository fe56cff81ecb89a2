/*
 * Reads a train's events in step with a walk along the rails, keeping one cursor that only moves
 * forward. The constructor places it, BranchAtPoint moves it past the event that decides a point,
 * and PassEvents past those on a rail reached. The scans rely on the DEV_END entry that closes the
 * list.
 */
#include "sim/timetable_walk.h"

#include "model/dia_type.h"
#include "model/diagram.h"
#include "sim/sim_records.h"
#include "sim/train_state.h"

namespace {

bool AtPlatformOf(const DEvent& e, int rail) {
    if (e.rail == rail) return true;
    const int target = sim::RailTarget(rail);
    // A target of 0 matches nothing, so two rails without a target are not taken for one platform.
    return target != 0 && sim::RailTarget(e.rail) == target;
}

const DEvent* StartEvent(const Train& t) {
    if (!sim::TrainDiagram(t) || !t.event) return nullptr;
    const DEvent* e = t.event;
    if (t.state < kStateUnused && e->kind != DEV_END && AtPlatformOf(*e, t.headRail)) ++e;
    return e;
}

}  // namespace

TimetableCursor::TimetableCursor(const Train& t) : e_(StartEvent(t)), ended_(false) {
    if (!e_ || e_->kind == DEV_END) ended_ = true;
}

int TimetableCursor::BranchAtPoint(int r, int point) {
    for (const DEvent* f = e_; f->kind != DEV_END; ++f) {
        if (simrail::PointOf(f->rail) != point) continue;
        e_ = f + 1;
        if (e_->kind == DEV_END) ended_ = true;
        return f->rail;
    }
    // Without a match the cursor stays where it was and the walk keeps its rail.
    return r;
}

int TimetableCursor::PassEvents(int r) {
    int kinds = 0;
    while (!ended_ && e_->rail == r) {
        kinds |= EventKindBit(e_->kind);
        if (e_->kind == DEV_ARRIVAL) {
            if (IsAtLastPlace(e_)) {
                ended_ = true;
                break;
            }
            const DEvent* dep = FindDepartureEvent(const_cast<DEvent*>(e_), true);
            if (dep) {
                kinds |= EventKindBit(dep->kind);
                const int stop = dep->time - e_->time;
                // With a stop time of 30, a stop of 61 ends the timetable and one of 60 does not.
                // A time of 0 on either side skips the test.
                if (e_->time != 0 && dep->time != 0 && stop > 2 * LookupStopTime(g_stopTimes, 0, r, 0)) ended_ = true;
                e_ = dep;
            }
        }
        ++e_;
        if (e_->kind == DEV_END) ended_ = true;
    }
    return kinds;
}

const DEvent* NextTimetableStop(const Train& t) {
    const DEvent* e = StartEvent(t);
    if (!e) return nullptr;
    while (e->kind == DEV_POINT_BRANCH || e->kind == DEV_POINT_PASSAGE || e->kind == DEV_ADJUSTMENT) ++e;
    return e;
}
