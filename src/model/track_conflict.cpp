/*
 * Finds diagrams that hold the same track at overlapping times, and sets and formats destination
 * and train type texts. CheckTrackConflicts builds one Occupancy for the examined diagram and
 * refills a second one for the others that Skipped lets through, then compares the two target by
 * target. A hit is posted, appended to the caller's list and summed up in g_checkText. The
 * destination functions store a target number with a text, and a negative number marks the target
 * as unused. The formatters use the target's names only while that text still equals its short
 * name.
 */
#include "model/track_conflict.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"

int g_useDuplicateCheck = 1;

namespace {

constexpr int kEndOfDay = 100800;  // 28:00, the end of the operating day

Diagram& D(int i) { return g_diagrams[i]; }
// A valid index is not enough: a record with direction 0 or no event list counts as empty.
bool InUse(int i) { return IsDiagramIndex(i) && D(i).direction != 0 && D(i).events; }

const DType* TypeOf(const Diagram& d) { return d.dType >= 0 && d.dType < kDTypeSlots ? &g_dTypes[d.dType] : nullptr; }

void Post(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

// A valid diagram index or 0.
int Checked(int i) { return IsDiagramIndex(i) ? i : 0; }

// Where one diagram stands at each target: the last rail used there and the interval.
class Occupancy {
public:
    // There is one slot per target, so a later arrival at the same target replaces the earlier
    // stay. All zero means nothing recorded yet.
    struct Slot {
        int rail = 0, from = 0, to = 0;
    };

    // The extra entry lets the target number serve as the index. The size is fixed here, and Build
    // ignores targets beyond it.
    Occupancy() : slots_(static_cast<std::size_t>(std::max(g_targetCount, 0)) + 1) {}

    void Build(int x, bool examined) {
        // Only the slots used last time are reset, which keeps refilling one object for many
        // diagrams cheap.
        for (int t : touched_) slots_[static_cast<std::size_t>(t)] = Slot{};
        touched_.clear();
        const Diagram& dx = D(x);
        const int len = DEventListLength(&dx);
        for (int k = 0; k < len && dx.events[k].kind != DEV_END; ++k) {
            const DEvent& e = dx.events[k];
            if (!IsRailIndex(e.rail)) continue;
            int t = g_rails[e.rail].target;
            if (t < 1 || static_cast<std::size_t>(t) >= slots_.size()) continue;
            Slot& s = slots_[static_cast<std::size_t>(t)];
            if (s.rail == 0 && s.from == 0 && s.to == 0) touched_.push_back(t);
            if (e.kind == DEV_ARRIVAL) {
                s.rail = e.rail;
                s.from = e.time;
                // Elsewhere than at the last place the end stays 0 until the departure from this
                // target fills it in.
                s.to = IsAtLastPlace(&e) ? FinalDeparture(x, examined, e.time) : 0;
            } else if (e.kind == DEV_DEPARTURE || e.kind == DEV_OPERATIONAL_STOP) {
                // With no arrival before it, the stay is opened backwards from the departure:
                // leaving at 36000 with a stop time of 30 gives 35970. After an arrival the start
                // is kept, and the whole stay counts for the departure's rail.
                if (s.rail == 0) {
                    s.rail = e.rail;
                    s.from = e.time - LookupStopTimeFor(g_stopTimes, 0, e.rail, 0, dx.dType, dx.velocity);
                }
                s.rail = e.rail;
                s.to = e.time;
            }
        }
        // An event of another kind leaves its slot at zero, so its target can be pushed again.
        // Without removing duplicates one conflict would be reported twice.
        std::sort(touched_.begin(), touched_.end());
        touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    }

    const Slot& At(int t) const { return slots_[static_cast<std::size_t>(t)]; }
    const std::vector<int>& Targets() const { return touched_; }

private:
    // The end of x's stay at its last place: the departure of its next diagram from there.
    static int FinalDeparture(int x, bool examined, int arrival) {
        int n = D(x).nextDiagram;
        if (!InUse(n)) return kEndOfDay;
        if (const DEvent* dep = FindDepartureEvent(D(n).events, true)) return dep->time;
        // The next diagram has no departure: the examined diagram is taken to hold the track to
        // the end of the day, another one only at the moment it arrives.
        return examined ? kEndOfDay : arrival;
    }

    std::vector<Slot> slots_;
    std::vector<int> touched_;
};

bool Between(int a, int x, int b) { return a <= x && x <= b; }

// The diagrams that run with d as one train, or join or leave its group, are not its conflicts.
bool Skipped(int d, int o) {
    if (!IsDiagramIndex(o)) return true;
    const Diagram& dd = D(d);
    const Diagram& od = D(o);
    if (o == d || od.direction == 0 || !od.events || od.patternTemplate != 0) return true;
    // A diagram without a unit occupies nothing here, and one unit cannot be in its own way.
    if (od.unit == 0 || od.unit == dd.unit) return true;
    // o joins either d itself or a diagram that continues as d, so meeting d on the same track is
    // intended.
    for (int c : {od.coupleOnto, od.coupleRear}) {
        if (c == d) return true;
        if (Checked(c) && D(c).nextDiagram == d) return true;
    }
    // The reverse case: d splits off a diagram that goes on as o.
    for (int s : {dd.splitFrom, dd.splitRear})
        if (Checked(s) && D(s).nextDiagram == o) return true;
    // Only the front diagram of a coupled set is compared, so one train is not reported once per
    // part.
    if (od.frontCoupled != 0) return true;
    bool sameUnit = false;
    WalkDiagramLinks(Checked(od.rearCoupled), &Diagram::rearCoupled, [&](int i) {
        if (D(i).unit == dd.unit) sameUnit = true;
        return !sameUnit;
    });
    if (sameUnit) return true;
    // A diagram that starts after d's last time and has a successor is left out. This reads d's
    // lastTime, so UpdateDiagramTimeSpan has to run on d before the loop in CheckTrackConflicts.
    return od.nextDiagram != 0 && FirstDEvent(od.events)->time > dd.lastTime;
}

}  // namespace

TrackConflictList* TrackConflictList::Init() { return new TrackConflictList(); }

// Appends at the tail to keep the order of discovery; a null list means the caller wants no nodes.
void TrackConflictList::Append(int rail, int diagram, TrackConflictList* list) {
    if (!list) return;
    TrackConflictList* p = list;
    while (p->next) p = p->next;
    p->next = new TrackConflictList();
    p->next->rail = rail;
    p->next->diagram = diagram;
}

void TrackConflictList::Clear(TrackConflictList* list) {
    if (!list) return;
    TrackConflictList* p = list->next;
    while (p) {
        TrackConflictList* n = p->next;
        delete p;
        p = n;
    }
    list->next = nullptr;
}

void TrackConflictList::Destroy(TrackConflictList* list) {
    Clear(list);
    delete list;
}

int TrackConflictList::Count(const TrackConflictList* list) {
    int n = 0;
    for (const TrackConflictList* p = list ? list->next : nullptr; p; p = p->next) ++n;
    return n;
}

int CheckTrackConflicts(int d, TrackConflictList* list) {
    // Cleared before the early return, so a check that is switched off leaves an empty list and
    // not old results.
    TrackConflictList::Clear(list);
    if (!g_useDuplicateCheck || !InUse(d) || D(d).patternTemplate != 0) return 1;
    UpdateDiagramTimeSpan(&D(d));
    Occupancy own, other;
    own.Build(d, true);
    int count = 0;
    char text[kMessageTextSize] = "";
    for (int o = 1; o <= g_diagramCount; ++o) {
        if (Skipped(d, o)) continue;
        other.Build(o, false);
        for (int t : other.Targets()) {
            const auto& b = other.At(t);
            const auto& a = own.At(t);
            if (!IsRailIndex(a.rail) || !IsRailIndex(b.rail)) continue;
            // Compares pairs and not rails, because the two rails of a pair are one track: a train
            // on either blocks the other.
            if (g_rails[a.rail].pRail != g_rails[b.rail].pRail) continue;
            // Both ends count, so 36000 to 36060 and 36060 to 36120 conflict. The last two tests
            // catch a stay of o that encloses d's.
            if (!(Between(a.from, b.from, a.to) || Between(a.from, b.to, a.to) || Between(b.from, a.from, b.to) ||
                  Between(b.from, a.to, b.to)))
                continue;
            const DType* type = TypeOf(D(o));
            plat::FormatText(text, sizeof text, "%s（%s %s）と%sで番線重複しています。", D(o).trainNumber,
                             type ? type->shortName : "", D(o).destText, g_rails[b.rail].shortName);
            Post(text);
            TrackConflictList::Append(b.rail, o, list);
            ++count;
        }
    }
    if (count == 0) {
        Post("番線重複はありません。");
        return 1;
    }
    // text still holds the last conflict found; with several, only that one is quoted, followed by
    // a pointer to the message window.
    if (count == 1)
        plat::CopyText(g_checkText, sizeof g_checkText, text);
    else
        plat::FormatText(g_checkText, sizeof g_checkText,
                         "%s\n\n複数の番線重複がありました。\nこれ以外はメッセージウインドウで確認できます。", text);
    return 0;
}

// The reminder is only posted; the result stays that of the conflict check.
int WarnPatternChanged(int d, TrackConflictList* list) {
    if (d == 0) return 1;
    int result = CheckTrackConflicts(d, list);
    if (IsDiagramIndex(d) && D(d).appliedPattern != 0 && D(d).patternChanged != 0)
        Post("ダイヤパターンが変更されています。TABキーを押して、再適用を行って下さい。");
    return result;
}

int AutoSetDestination(int d) {
    if (!IsDiagramIndex(d)) return 0;
    Diagram& dg = D(d);
    NoteDiagramWrite(&dg);
    if (dg.events) {
        // The list's first entry is left out: the Header where there is one, so the first event
        // after it is examined.
        DEvent* last = LastDEvent(dg.events);
        // Walks back from the end, so the last arrival or departure at a valid station decides the
        // destination.
        for (DEvent* e = last; e > dg.events; --e) {
            if (e->kind != DEV_DEPARTURE && e->kind != DEV_ARRIVAL) continue;
            if (!IsRailIndex(e->rail)) continue;
            int s = g_rails[e->rail].station;
            if (!IsStationIndex(s)) continue;
            dg.destTarget = g_rails[e->rail].target;
            plat::CopyText(dg.destText, g_stations[s].shortName);
            return 1;
        }
    }
    // No station stop: the target is kept but marked unused; a second run leaves it so.
    if (dg.destTarget > 0) dg.destTarget = -dg.destTarget;
    return 0;
}

int UpdateDestination(int d) {
    if (!IsDiagramIndex(d)) return 0;
    Diagram& dg = D(d);
    NoteDiagramWrite(&dg);
    if (IsSingleArrival(&dg)) {
        dg.destTarget = 0;
        plat::CopyText(dg.destText, "臨時");
        return 0;
    }
    // A target of 0 means the text is not tied to a target and stays as it is. A negative one is
    // worked out again, so it can become valid once a station stop exists.
    if (dg.destTarget != 0) return AutoSetDestination(d);
    return 0;
}

void FormatTrainTypeName(char* out, int outSize, int d, int mode, int blank) {
    if (!out || outSize <= 0) return;
    // Emptied before the checks, so the caller gets a printable text even for a bad index or mode.
    out[0] = '\0';
    if (!IsDiagramIndex(d)) return;
    const DType* type = TypeOf(D(d));
    if (!type) return;
    const char* name = mode == 1 ? type->letterName : mode == 2 ? type->shortName : mode == 3 ? type->name : nullptr;
    if (name) plat::FormatText(out, static_cast<std::size_t>(outSize), "%s%s", name, blank ? " " : "");
}

void FormatDestinationName(char* out, int outSize, int d, int mode, int blank) {
    if (!out || outSize <= 0) return;
    out[0] = '\0';
    if (!IsDiagramIndex(d)) return;
    FormatDestinationNameOf(out, outSize, D(d), mode, blank);
}

void FormatDestinationNameOf(char* out, int outSize, const Diagram& dg, int mode, int blank) {
    if (!out || outSize <= 0) return;
    out[0] = '\0';
    const char* suffix = blank ? " " : "";
    int t = dg.destTarget;
    // A negative destTarget or a text that differs from the target's short name fails this test,
    // and the stored text is shown instead.
    if (IsTargetIndex(t) && std::strcmp(dg.destText, g_targets[t].shortName) == 0) {
        const Target& tg = g_targets[t];
        const char* name = mode == 1 ? tg.letterName : mode == 2 ? tg.shortName : mode == 3 ? tg.name : nullptr;
        if (name) plat::FormatText(out, static_cast<std::size_t>(outSize), "%s%s", name, suffix);
        return;
    }
    // A stored text has just one form, so any mode but 0 prints it unchanged.
    if (mode != 0) plat::FormatText(out, static_cast<std::size_t>(outSize), "%s%s", dg.destText, suffix);
}
