// The way a train's timetable takes ahead of it, read while a walk follows the rails from the
// train's head rail: at a point the walk takes the rail the timetable passes, and the events of
// each rail reached are passed in turn. The route setting and the point control walk with it.
#pragma once

#include "model/diagram.h"
#include "sim/rail_access.h"

struct Train;

// Bits of the event kinds a rail's events had (TimetableCursor::Pass). A kind from a file that no
// bit stands for has none, rather than taking the bit of another kind.
constexpr int EventKindBit(int kind) { return kind >= 0 && kind < 31 ? 1 << kind : 0; }

class TimetableCursor {
public:
    // From the train's current event; a standing train whose event lies at the platform of its
    // head rail starts at the following one. A train without a diagram has no timetable.
    explicit TimetableCursor(const Train& t);

    // The rail the walk takes at r: when r carries a point and an event from the cursor on lies
    // on a rail of the same point, that event's rail, and the cursor moves past the event.
    int Branch(int r) {
        if (ended_) return r;
        const int point = simrail::PointOf(r);
        return point == 0 ? r : BranchAtPoint(r, point);
    }
    // The walk has reached r: the events of the cursor at r are passed. An arrival at the last
    // place, or one whose stop lasts longer than twice the rail's stop time, ends the timetable.
    // Returns the kinds of the events passed (EventKindBit).
    int Pass(int r) { return ended_ || e_->rail != r ? 0 : PassEvents(r); }
    // The timetable gives no more way.
    bool Ended() const { return ended_; }
    const DEvent* Event() const { return e_; }

private:
    // The walks ask at every rail; most rails carry no point and no event of the cursor, which
    // the inline parts above answer without a call.
    int BranchAtPoint(int r, int point);
    int PassEvents(int r);

    const DEvent* e_;
    bool ended_;
};

// The first event from the train's cursor on that is not a point passage or an adjustment: the
// next stop or pass of its timetable (the end entry at the last place); null without one.
const DEvent* NextTimetableStop(const Train& t);
