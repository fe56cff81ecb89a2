/*
 * Finds the way over the rails from one place to the next and fits event lists and next-operation
 * links to it. RailPathSearch follows the nextRail links and tries the branches at points;
 * RouteEvents puts the path it finds into a list between a place and the one after it. The link
 * checks use RouteEvents when a diagram ends on a different track from the one its successor
 * starts on, and set the link to 0 when no way is found. One search object serves a whole series
 * of checks, so the rail table must not change while it is in use. The last functions work out the
 * times of a list and check that they are set.
 */
#include "model/event_routing.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <utility>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"

int g_railLoopFaultCount = 0;
int g_railLoopFaultRail = 0;
void (*g_railLoopFaultHook)(int rail) = nullptr;

namespace {

// The rail a signed link names, 0 for none or a link out of the table.
int LinkedRail(int link) {
    // INT_MIN has no positive counterpart in an int, so negating it would overflow.
    if (link == INT_MIN) return 0;
    int r = link < 0 ? -link : link;
    return IsRailIndex(r) ? r : 0;
}

// Goes from the rail over its pRail record to the point and gives 0 as soon as one step has no
// valid index. The rail itself must be valid.
int PointOfRail(int rail) {
    int p = g_rails[rail].pRail;
    if (!IsPRailIndex(p)) return 0;
    int point = g_pRails[p].point;
    return IsPointIndex(point) ? point : 0;
}

// Whether the rail that follows cur depends on the position of the point.
bool BranchesBehind(int point, int cur) {
    const Point& pt = g_points[point];
    bool open = false, closed = false;
    for (int s = 0; s < kPointRails; ++s) {
        for (int k = 0; k < kPointPositions; ++k) {
            int v = pt.prevLinks[s][k];
            if (v == cur) open = true;
            else if (v == -cur) closed = true;
        }
    }
    // The links are signed. If cur is 12 and the point holds both 12 and -12, the way on depends
    // on its position; if just one of the two appears, it doesn't.
    return open && closed;
}

int PRailOf(int rail) { return IsRailIndex(rail) ? g_rails[rail].pRail : 0; }

void Post(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

Diagram& D(int i) { return g_diagrams[i]; }
// The list is part of the test because callers go on to read a diagram's first and last entries
// without checking for null.
bool InUse(int i) { return IsDiagramIndex(i) && D(i).direction != 0 && D(i).events; }

// A link of diagram i; a value out of the table counts as none and is noted.
int LinkOf(int i, int Diagram::*link) {
    int v = D(i).*link;
    if (v == 0 || IsDiagramIndex(v)) return v;
    NoteDiagramLinkFault(i);
    return 0;
}

// One search context: the search state of every rail, and the rails grouped by the rail before
// them (built on the first branch). A state is a rail the walk stands on; whether the target can
// be reached from it depends on that rail alone, so a state that failed once fails again and a
// state met while still open closes a ring.
class RailPathSearch {
public:
    // The arrays are sized to the rail count of this moment. Marks start at 0 and Find raises the
    // stamp to 1 before its first step, so no rail counts as met at the start.
    RailPathSearch()
        : gen_(static_cast<std::size_t>(std::max(g_railCount, 0)) + 1, 0),
          open_(gen_.size(), 0) {}

    bool Find(std::vector<DEvent>& path, int target);

private:
    // kWalk follows nextRail, kBranch tries the followers of cur one by one, and kPassage waits
    // for the search that went on from the point rail nx.
    enum Mode { kWalk, kBranch, kPassage };
    // pathLen and trailLen are the lengths to cut the path and the trail back to when what was
    // tried from this frame fails.
    struct Frame {
        int cur;
        Mode mode;
        int nx;
        int branchPos;
        int branchEnd;
        std::size_t pathLen;
        std::size_t trailLen;
    };

    // False when the state was met before in this search (a ring when it is still open).
    bool Enter(int rail) {
        // Comparing with the current stamp saves clearing the array for each search. A rail met
        // but no longer open has failed before; one still open closes a ring, which is reported
        // once per search.
        if (gen_[rail] == stamp_) {
            if (open_[rail] && !ringNoted_) {
                ringNoted_ = true;
                NoteRailLoopFault(rail);
            }
            return false;
        }
        gen_[rail] = stamp_;
        open_[rail] = 1;
        trail_.push_back(rail);
        return true;
    }
    // Only the open marks are taken back. The stamps stay, so the search remembers that these
    // rails lead nowhere.
    void Close(std::size_t trailLen) {
        for (std::size_t i = trailLen; i < trail_.size(); ++i) open_[trail_[i]] = 0;
        trail_.resize(trailLen);
    }
    void BuildFollowers();

    std::vector<int> gen_;
    std::vector<char> open_;
    std::vector<int> trail_;
    std::vector<int> followerStart_;
    std::vector<int> followers_;
    bool followersBuilt_ = false;
    bool ringNoted_ = false;
    int stamp_ = 0;
};

// Groups the rails by their prevRail in two passes, counting first and filling second. If rails 5
// and 8 both have 3 before them, the entries from followerStart_[3] up to followerStart_[4] are 5
// and 8.
void RailPathSearch::BuildFollowers() {
    followersBuilt_ = true;
    std::size_t n = gen_.size();
    followerStart_.assign(n + 1, 0);
    for (int k = 1; k < static_cast<int>(n) && IsRailIndex(k); ++k) {
        int p = LinkedRail(g_rails[k].prevRail);
        // Counted one place higher, so that the running sum below turns the counts into start
        // positions.
        if (p) ++followerStart_[static_cast<std::size_t>(p) + 1];
    }
    for (std::size_t i = 1; i <= n; ++i) followerStart_[i] += followerStart_[i - 1];
    followers_.assign(static_cast<std::size_t>(followerStart_[n]), 0);
    std::vector<int> fill(followerStart_.begin(), followerStart_.end() - 1);
    for (int k = 1; k < static_cast<int>(n) && IsRailIndex(k); ++k) {
        int p = LinkedRail(g_rails[k].prevRail);
        if (p) followers_[static_cast<std::size_t>(fill[p]++)] = k;  // index order kept
    }
}

// A depth-first search with its own stack, so long lines don't use up the call stack. On success
// the path holds the start, the points passed and an End entry with the target; on failure just
// the start is left. The first way found is taken, not the shortest.
bool RailPathSearch::Find(std::vector<DEvent>& path, int target) {
    if (path.empty()) return false;
    path.resize(1);
    int start = path[0].rail;
    if (!IsRailIndex(start)) return false;
    ++stamp_;
    ringNoted_ = false;
    trail_.clear();
    std::vector<Frame> stack;
    Enter(start);
    stack.push_back(Frame{start, kWalk, 0, 0, 0, 1, 0});
    // Stands in for a return value: it tells the frame now on top that the search it started has
    // failed.
    bool childFailed = false;

    // Starts a search from rail (already written at the end of the path).
    auto push = [&](int rail) {
        std::size_t trailLen = trail_.size();
        // A refused rail adds no frame, so the parent is still on top and sees the failure just as
        // it does after a pop.
        if (!Enter(rail)) {
            childFailed = true;
            return;
        }
        stack.push_back(Frame{rail, kWalk, 0, 0, 0, path.size(), trailLen});
    };
    auto fail = [&]() {
        Close(stack.back().trailLen);
        stack.pop_back();
        childFailed = true;
    };

    while (!stack.empty()) {
        std::size_t top = stack.size() - 1;
        if (childFailed) {
            childFailed = false;
            Frame& f = stack[top];
            // Removes what the failed attempt had added to the path.
            path.resize(f.pathLen);
            if (f.mode == kPassage) {
                // The search on from the point rail failed; only the rail itself can still be it.
                if (f.nx == target) {
                    path.push_back(DEvent{f.nx, 0, DEV_END});
                    return true;
                }
                fail();
                continue;
            }
        }
        Frame& f = stack[top];
        if (f.mode == kWalk) {
            int nx = LinkedRail(g_rails[f.cur].nextRail);
            if (nx == 0) {
                fail();
                continue;
            }
            int point = PointOfRail(nx);
            if (point && BranchesBehind(point, f.cur)) {
                if (!followersBuilt_) BuildFollowers();
                f.mode = kBranch;
                f.branchPos = followerStart_[static_cast<std::size_t>(f.cur)];
                f.branchEnd = followerStart_[static_cast<std::size_t>(f.cur) + 1];
                f.pathLen = path.size();
            } else if (point) {
                f.mode = kPassage;
                f.nx = nx;
                // Taken before the point entry is added, so that a failure removes that entry too.
                f.pathLen = path.size();
                path.push_back(DEvent{nx, 0, DEV_POINT_PASSAGE});
                // f must not be used after this call: pushing a frame can move the stack's
                // storage.
                push(nx);
                continue;
            } else {
                // The target is tested before the stop position, since it may well have one. Any
                // other rail with a stop position ends this way, so an ordinary step doesn't run
                // on through another stop.
                if (nx == target) {
                    path.push_back(DEvent{nx, 0, DEV_END});
                    return true;
                }
                if (g_rails[nx].stopPosition != 0 || !Enter(nx)) {
                    fail();
                    continue;
                }
                f.cur = nx;
                continue;
            }
        }
        // kBranch: the next rail behind cur that has not been tried.
        Frame& b = stack[top];
        if (b.branchPos >= b.branchEnd) {
            fail();
            continue;
        }
        // The position moves on before the push, so that the frame goes on with the next follower
        // if this one fails. Followers are tried in rail index order.
        int k = followers_[static_cast<std::size_t>(b.branchPos++)];
        path.push_back(DEvent{k, 0, DEV_POINT_BRANCH});
        push(k);
    }
    path.resize(1);
    return false;
}

// Index of e in list[0..len), -1 when e is not an entry of it.
long IndexIn(const DEvent* list, int len, const DEvent* e) {
    if (!list || !e || std::less<const DEvent*>()(e, list) || !std::less<const DEvent*>()(e, list + len)) return -1;
    return e - list;
}

// Points, adjustments and headers don't make a place; RouteEvents passes over them when it looks
// for the next one.
bool IsPlaceKind(int kind) {
    return kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP || kind == DEV_ARRIVAL || kind == DEV_PASS;
}

// Puts e's place on fromRail and replaces the passages up to the next place with the path found.
// Each refusal comes before the first write, so a result of 0 leaves the list unchanged.
int RouteEvents(int d, DEvent* e, int fromRail, RailPathSearch& search) {
    if (d == 0) return 1;
    if (!IsDiagramIndex(d)) return 0;
    Diagram& dg = D(d);
    if (!dg.events || !e) return 0;
    const int len = DEventListLength(&dg);
    const long ei = IndexIn(dg.events, len, e);
    if (ei < 0 || e->kind == DEV_END) return 0;
    if (IsAtLastPlace(e)) return 0;
    DEvent* ev = dg.events;
    const int placeRail = e->rail;
    int placeBegin = static_cast<int>(ei);
    while (placeBegin > 0 && ev[placeBegin - 1].rail == placeRail) --placeBegin;
    int placeEnd = static_cast<int>(ei);
    while (ev[placeEnd].kind != DEV_END && ev[placeEnd].rail == placeRail) ++placeEnd;
    if (ev[placeEnd].kind == DEV_END) return 0;
    int p = placeEnd;
    while (ev[p].kind != DEV_END && !IsPlaceKind(ev[p].kind)) ++p;
    if (ev[p].kind == DEV_END) return 0;
    // An adjustment standing before the next place belongs to it and stays.
    int tail = p;
    while (tail > placeEnd && ev[tail - 1].kind == DEV_ADJUSTMENT && ev[tail - 1].rail == ev[p].rail) --tail;

    std::vector<DEvent> path{DEvent{fromRail, 0, DEV_HEADER}};
    if (!search.Find(path, ev[p].rail)) return 0;

    std::vector<DEvent> list(ev, ev + placeBegin);
    for (int i = placeBegin; i < placeEnd; ++i) list.push_back(DEvent{fromRail, ev[i].time, ev[i].kind});
    // Each passage is timed from e's own time, not from the step before it. With e at 600 and a
    // run of 45 the passage gets 645; without a known run it gets 0, which counts as not set.
    const int base = e->time;
    for (std::size_t k = 1; k < path.size(); ++k) {
        const DEvent& step = path[k];
        // The next place is already in the list as part of the tail, so the path's own entry for
        // it is not added.
        if (step.kind == DEV_END || step.rail == ev[p].rail) break;
        int run = LookupRequireTime(fromRail, step.rail, step.kind, dg.velocity);
        list.push_back(DEvent{step.rail, run != 0 ? base + run : 0, step.kind});
    }
    const int written = static_cast<int>(list.size());
    for (int i = tail; i < len; ++i) list.push_back(ev[i]);
    // If the place takes entries 0..1, one passage stood at 2 and the next place at 3, a path with
    // two points gives written 4 and tail 3, so the tail moves by 1.
    const int delta = written - tail;

    // Trains running on this list keep their entry: the place and what comes before it stay where
    // they were, the tail moves by delta, a dropped passage gives the next place.
    std::vector<std::pair<Train*, long>> riders;
    if (g_trains) {
        for (int t = 0; t <= g_trainCount; ++t) {
            DEvent* te = g_trains[t].event;
            if (te && std::less_equal<const DEvent*>()(ev, te) && std::less<const DEvent*>()(te, ev + len))
                riders.emplace_back(&g_trains[t], te - ev);
        }
    }
    // This may free the old array, so ev and e must not be read from here on. The riders' offsets
    // were taken beforehand for the same reason.
    ReserveDEventList(&dg, static_cast<int>(list.size()));
    NoteDiagramWrite(&dg);
    std::copy(list.begin(), list.end(), dg.events);
    for (auto& [train, off] : riders) {
        // In the example above, trains on 0 and 1 stay, one on the dropped passage 2 goes to 4,
        // the next place, and one on 3 goes to 4 as well.
        long moved = off < placeEnd ? off : (off < tail ? written : off + delta);
        NoteTrainWrite(train);
        train->event = dg.events + moved;
    }
    return 1;
}

// Returns 1 if d still has a link afterwards and 0 if it has none, even if it had none to begin
// with. Unlike CheckLink, it also drops the link when the next diagram doesn't start at the target
// where d ends.
int CheckNextRoute(int d, RailPathSearch& search) {
    if (!IsDiagramIndex(d)) return 0;
    NoteDiagramWrite(&D(d));
    int n = D(d).nextDiagram;
    if (n == 0) return 0;
    if (!InUse(n) || !D(d).events) {
        D(d).nextDiagram = 0;  // a link to a free slot or out of the table
        return 0;
    }
    DEvent* last = LastDEvent(D(d).events);
    int r = last->rail;
    int t = IsRailIndex(r) ? g_rails[r].target : 0;
    DEvent* f = D(n).events;
    // If the last rail belongs to no target, there is nothing to compare and the link stays.
    if (t != 0) {
        int fr = f->rail;
        if (!IsRailIndex(fr) || g_rails[fr].target != t) {
            D(d).nextDiagram = 0;
        } else if (PRailOf(r) != PRailOf(fr)) {
            // When the two rails run in opposite directions, the next diagram leaves from the twin
            // of the rail d ended on. Without a valid twin the link is dropped.
            if (g_rails[r].direction != g_rails[fr].direction) r = LinkedRail(g_rails[r].twinRail);
            if (r == 0 || !RouteEvents(n, f, r, search)) D(d).nextDiagram = 0;
        }
    }
    return D(d).nextDiagram != 0;
}

// Returns 0 just when a link was dropped; a diagram without a link counts as fine.
// CheckAllOperationLinks counts by that.
int CheckLink(int d, RailPathSearch& search) {
    if (!InUse(d)) return 1;
    NoteDiagramWrite(&D(d));
    int n = D(d).nextDiagram;
    if (n == 0) return 1;
    if (!InUse(n)) {
        D(d).nextDiagram = 0;
        return 0;
    }
    int r = LastDEvent(D(d).events)->rail;
    DEvent* f = D(n).events;
    if (PRailOf(r) == PRailOf(f->rail) && IsRailIndex(r)) return 1;
    // The diagrams' directions decide here, where CheckNextRoute compares those of the rails.
    if (IsRailIndex(r) && D(d).direction != D(n).direction) r = LinkedRail(g_rails[r].twinRail);
    if (!IsRailIndex(r) || !RouteEvents(n, f, r, search)) {
        D(d).nextDiagram = 0;
        return 0;
    }
    return 1;
}

// The partner of i on one side, 0 for i == 0.
int Partner(int i, int Diagram::*side) { return i == 0 ? 0 : LinkOf(i, side); }

}  // namespace

void NoteRailLoopFault(int rail) {
    ++g_railLoopFaultCount;
    // The message is left out when the same rail is reported twice in a row, so repeated searches
    // over one ring don't fill the list. The count and the hook still get each report.
    bool repeated = rail == g_railLoopFaultRail;
    g_railLoopFaultRail = rail;
    if (!repeated && IsRailIndex(rail)) {
        char text[kMessageTextSize];
        plat::FormatText(text, sizeof text, "%sを含む線路が停止位置のない環状につながっています。", g_rails[rail].name);
        Post(text);
    }
    if (g_railLoopFaultHook) g_railLoopFaultHook(rail);
}

// The caller puts the start rail into path[0]; whatever follows it is discarded.
int SearchRailPath(std::vector<DEvent>& path, int targetRail) {
    RailPathSearch search;
    return search.Find(path, targetRail) ? 1 : 0;
}

int RouteDiagramEvents(int d, DEvent* e, int fromRail) {
    RailPathSearch search;
    return RouteEvents(d, e, fromRail, search);
}

int CheckNextOperationRoute(int d) {
    RailPathSearch search;
    return CheckNextRoute(d, search);
}

int LinkNextOperation(int d, int n) {
    if (!IsDiagramIndex(d)) return 0;
    NoteDiagramWrite(&D(d));
    // The link is written before it is checked, because the check reads it from the record and
    // sets it back to 0 if it can't stay.
    D(d).nextDiagram = n;
    return CheckNextOperationRoute(d);
}

int UpdateOperationLinks(int d, int n) {
    if (d == 0) return 1;
    if (!IsDiagramIndex(d)) return 0;
    // The pairing below sets links without noting each record, so the whole table is noted first.
    NoteDiagramsWritten();
    SyncCoupledDiagrams(d);
    int result = 1;
    RailPathSearch search;
    // A diagram that already has a link keeps it and n is ignored; its link and those of its
    // coupled group are just checked again.
    if (D(d).nextDiagram != 0) {
        result = CheckNextRoute(d, search);
        auto check = [&](int i) {
            if (i != d) CheckNextRoute(i, search);
            return true;
        };
        WalkDiagramLinks(LinkOf(d, &Diagram::rearCoupled), &Diagram::rearCoupled, check);
        WalkDiagramLinks(LinkOf(d, &Diagram::frontCoupled), &Diagram::frontCoupled, check);
    } else if (n != 0 && !InUse(n)) {
        result = 0;  // asked to run on into a free slot
    } else if (n != 0) {
        D(d).nextDiagram = n;
        result = CheckNextRoute(d, search);
        // The rest of d's coupled group runs on in n's group, matched side by side.
        int a = d;
        // b is 0 if the check dropped the link. Partner then keeps giving 0, and the diagrams
        // coupled behind d get no next diagram either.
        int b = D(d).nextDiagram;
        // If n runs the other way, its front is d's rear, so the two sides are swapped for n's
        // group.
        bool same = b != 0 && D(b).direction == D(d).direction;
        int Diagram::*bFront = same ? &Diagram::frontCoupled : &Diagram::rearCoupled;
        int Diagram::*bRear = same ? &Diagram::rearCoupled : &Diagram::frontCoupled;
        // A group read from a file may close on itself: each side walk stops at a repetition.
        std::vector<char> seen(static_cast<std::size_t>(g_diagramCount) + 1, 0);
        auto enter = [&](int i) {
            if (seen[static_cast<std::size_t>(i)]) {
                NoteDiagramLinkFault(d);
                return false;
            }
            seen[static_cast<std::size_t>(i)] = 1;
            return true;
        };
        enter(a);
        while (Partner(a, &Diagram::frontCoupled) != 0 && Partner(b, bFront) != 0) {
            if (!enter(Partner(a, &Diagram::frontCoupled))) break;
            a = Partner(a, &Diagram::frontCoupled);
            b = Partner(b, bFront);
        }
        // The rear walk passes over diagrams the front walk has marked, so the marks start afresh
        // or it would stop at once.
        std::fill(seen.begin(), seen.end(), 0);
        enter(a);
        for (int ra = Partner(a, &Diagram::rearCoupled); ra != 0 && enter(ra); ra = Partner(a, &Diagram::rearCoupled)) {
            // When n's group is the shorter one, rb becomes 0 and stays 0, which leaves the rest
            // of d's group without a next diagram.
            int rb = Partner(b, bRear);
            D(ra).nextDiagram = rb;
            a = ra;
            b = rb;
        }
    }
    RecomputeDiagramUnits();
    // A link the check dropped (or the pairing set) changes who joins whom where a dia ends.
    DeriveCouplingMarks();
    return result;
}

int CheckOperationLink(int d) {
    RailPathSearch search;
    return CheckLink(d, search);
}

int CheckAllOperationLinks() {
    if (!g_diagrams) return 0;
    RailPathSearch search;
    int dropped = 0;
    for (int i = 1; i <= g_diagramCount; ++i) {
        // Diagrams with a patternTemplate are left out, and their links stay as they are.
        if (!InUse(i) || D(i).patternTemplate != 0) continue;
        if (!CheckLink(i, search)) ++dropped;
    }
    return dropped;
}

// Times each entry from the last departure or operational stop before it, the anchor, as the
// anchor's time plus running time, stop time and any adjustment. Entries before from are walked
// without being changed, because they supply the anchor and the adjustments.
void AutoMeasureEventTimes(DEvent* from, int d, int stopAtArrival) {
    if (!IsDiagramIndex(d) || !D(d).events) return;
    Diagram& dg = D(d);
    NoteDiagramWrite(&dg);
    DEvent* ev = dg.events;
    const int len = DEventListLength(&dg);
    long fi = from ? IndexIn(ev, len, from) : 0;
    if (fi < 0) return;
    int anchor = 0;
    int64_t acc = 0, accAdjust = 0;
    bool firstPlace = true;
    for (int i = 1; i < len && ev[i].kind != DEV_END; ++i) {
        DEvent& x = ev[i];
        const DEvent& after = i + 1 < len ? ev[i + 1] : ev[i];
        // Entries at the first place keep their times, since the rest of the run is measured from
        // them.
        if (x.rail != ev[0].rail) firstPlace = false;
        int64_t t = 0;
        // A time of 0 means not set. With no anchor time or no known run t stays 0, and the entry
        // is set to 0 as well.
        if (ev[anchor].time != 0) {
            int key = x.kind;
            // An adjustment has no running time of its own, so it is measured as the entry after
            // it.
            if (x.kind == DEV_ADJUSTMENT) key = i + 1 < len ? after.kind : DEV_END;
            else if (x.kind == DEV_ARRIVAL && ArrivesAfterCouplingPartner(&x, d)) key = DEV_COUPLING_ARRIVAL;
            int run = LookupRequireTime(ev[anchor].rail, x.rail, key, dg.velocity);
            if (run != 0) {
                int stop = 0;
                // A departure also includes the stop: with the anchor at 1000, a run of 120 and a
                // stop of 30, the arrival gets 1120 and the departure 1150.
                if (key == DEV_DEPARTURE || key == DEV_OPERATIONAL_STOP)
                    stop = LookupStopTimeFor(g_stopTimes, 0, x.rail, 0, dg.dType, dg.velocity);
                t = static_cast<int64_t>(ev[anchor].time) + run + stop;
            }
        }
        if (x.kind == DEV_ADJUSTMENT) {
            // The gap to the next entry is read before either time is rewritten. With an
            // adjustment at 1100 and the next entry at 1115, the adjustment gets t as it is and
            // the entry after it gets t + 15.
            accAdjust = acc;
            acc += static_cast<int64_t>(after.time) - x.time;
        }
        const bool retime = i >= fi && !firstPlace;
        if (retime) x.time = t == 0 ? 0 : static_cast<int>(t + (x.kind == DEV_ADJUSTMENT ? accAdjust : acc));
        if (x.kind == DEV_ARRIVAL) {
            if (retime && stopAtArrival) return;
            acc = accAdjust = 0;
        }
        if (x.kind == DEV_DEPARTURE || x.kind == DEV_OPERATIONAL_STOP) {
            acc = accAdjust = 0;
            anchor = i;
        }
    }
}

int AllTimesSet(int d) {
    if (!IsDiagramIndex(d) || !D(d).events) return 1;
    const DEvent* ev = D(d).events;
    const int len = DEventListLength(&D(d));
    bool onePlace = true;
    for (int i = 0; i < len && ev[i].kind != DEV_END; ++i)
        if (ev[i].rail != ev[0].rail) onePlace = false;
    // A list that stays on one rail has no run to time, so it counts as complete.
    if (onePlace) return 1;
    // The first entry is the run's start; a header only repeats it, so the start is the entry after it.
    const int first = ev[0].kind == DEV_HEADER ? 1 : 0;
    for (int i = first + 1; i < len && ev[i].kind != DEV_END; ++i) {
        int k = ev[i].kind;
        // Headers and adjustments are not tested, so a 0 there doesn't make the list incomplete.
        bool timed = (k >= DEV_DEPARTURE && k <= DEV_POINT_PASSAGE) || k == DEV_OPERATIONAL_STOP;
        if (timed && ev[i].time == 0) return 0;
    }
    return 1;
}

// The message is posted here, so a caller that gets 0 has only to stop. No diagram (d == 0)
// passes.
int RequireTimesSet(int d) {
    if (d == 0 || AllTimesSet(d)) return 1;
    Post("時刻が未設定の部分があります。TABキーを押して、自動計測を行って下さい。");
    return 0;
}
