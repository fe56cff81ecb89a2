/*
 * Edits the links between diagrams and derives further fields from them. Chains run through
 * nextDiagram and couplings through frontCoupled and rearCoupled; after a link edit,
 * RecomputeDiagramUnits has to run before DeriveCouplingMarks wherever units may have changed,
 * because the marks look up previous operations through Diagram.unit. Serial numbers build on the
 * mean times and on the event times at targets, so the mean times come first. The recorded table
 * is built apart, from the run buffers of the units. The functions share the global tables and
 * pass indices, with 0 for none.
 */
#include "model/operation.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"

Diagram* g_recordedDiagrams = nullptr;
int g_recordedDiagramCount = 0;
int g_dataModified = 0;
void (*g_resetRunTotalsHook)() = nullptr;
void (*g_dataMarkedHook)() = nullptr;

namespace {

// Larger than a real time and distinct from 0, which ComputeDiagramMeanTimes gives a diagram in
// use that has no timed event.
constexpr int kNotComputed = INT_MAX;
constexpr int kCircle = -1;  // ChainStarts: the way back runs in a circle

Diagram& D(int i) { return g_diagrams[i]; }

// Direction 0 marks a free slot. The index test comes first, so the table is not read out of
// range.
bool InUse(int i) { return IsDiagramIndex(i) && D(i).direction != 0; }

// A link of diagram i; a value out of the table counts as none and is noted.
int LinkOf(int i, int Diagram::*link) {
    int v = D(i).*link;
    if (v == 0 || IsDiagramIndex(v)) return v;
    NoteDiagramLinkFault(i);
    return 0;
}
int NextOf(int i) { return LinkOf(i, &Diagram::nextDiagram); }

// Marks diagrams seen by one walk whose visits have side effects (copies, new links), so a loop is
// cut at its first repetition rather than after g_diagramCount rounds.
class Seen {
public:
    // Sized once, when the walk begins. Slots added to the table during the walk lie past the end
    // and are refused by Enter.
    Seen() : seen_(static_cast<std::size_t>(std::max(g_diagramCount, 0)) + 1, 0) {}
    // False when i was seen already (or is out of the table as it was when the walk began).
    bool Enter(int i) {
        if (i < 0 || static_cast<std::size_t>(i) >= seen_.size() || seen_[i]) return false;
        seen_[i] = 1;
        return true;
    }

private:
    std::vector<char> seen_;
};

// Expects rear directly behind front. With the order 4, 7, 9, 2 and the pair 7, 9, diagram 9 takes
// 4 as its front, 7 takes 2 as its rear, and the group becomes 4, 9, 7, 2. Both outer links are
// read first because the writes to the pair overwrite them.
void SwapAdjacent(int front, int rear) {
    g_diagramNotes.NoteAll();
    int outerFront = D(front).frontCoupled;
    int outerRear = D(rear).rearCoupled;
    D(rear).frontCoupled = outerFront;
    D(front).rearCoupled = outerRear;
    D(rear).rearCoupled = front;
    D(front).frontCoupled = rear;
    // The neighbours outside the pair follow, so a group of more than two stays consistent.
    if (IsDiagramIndex(outerFront) && outerFront != rear && D(outerFront).rearCoupled == front)
        D(outerFront).rearCoupled = rear;
    // As on the front side, the neighbour is changed only if it still points at the pair's old
    // end, so a one-sided link stays as it is.
    if (IsDiagramIndex(outerRear) && outerRear != front && D(outerRear).frontCoupled == rear)
        D(outerRear).frontCoupled = front;
}

void ShowOperationError(void* window, const char* text) {
    if (window) plat::MessageBox(window, text, "操作エラー", plat::MB_OK);
}

int EventCount(const Diagram& d) { return DEventListLength(&d); }

// Time of diagram d at a target for the serial numbering; kNotComputed when it has none.
int TimeAtTarget(int i, int target) {
    const Diagram& d = D(i);
    // Target 0 asks for the mean time instead of the time at a place.
    if (target == 0) return d.meanTime == kNotComputed ? kNotComputed : NormalizeDayTime(d.meanTime);
    if (!d.events) return kNotComputed;
    int n = EventCount(d);
    for (int k = 0; k < n; ++k) {
        DEvent* e = &d.events[k];
        if (e->kind == DEV_END) break;
        int rail = e->rail;
        if (!IsRailIndex(rail) || g_rails[rail].target != target) continue;
        int t = 0;
        if (e->kind == DEV_DEPARTURE || e->kind == DEV_OPERATIONAL_STOP || e->kind == DEV_PASS) {
            t = e->time;
        } else if (e->kind == DEV_ARRIVAL) {
            // A stop counts by its departure: arrival 36000 with departure 36060 gives 36060. The
            // arrival time is used only when there is no departure or its time is unset.
            DEvent* dep = FindDepartureEvent(e, true);
            t = (dep && dep->time != 0) ? dep->time : e->time;
        } else {
            continue;  // headers, point passages and adjustments carry no time of the place
        }
        // The first timed event at the target decides. If its time is 0 the search ends with no
        // time, and later events at the same target are not tried.
        return t != 0 ? NormalizeDayTime(t) : kNotComputed;
    }
    return kNotComputed;
}

bool Numberable(int i, int direction) {
    return InUse(i) && D(i).direction == direction && D(i).patternTemplate == 0;
}

void ComputeSortTimeAtTarget(int direction, int target) {
    g_diagramNotes.NoteAll();
    // Diagrams of the other direction keep an old sortTime; the merge filters by Numberable as
    // well and so does not read it.
    for (int i = 1; i <= g_diagramCount; ++i)
        if (Numberable(i, direction)) D(i).sortTime = TimeAtTarget(i, target);
}

// Merges the unnumbered diagrams that have a time at the target into the numbered sequence
// max+1, max+2, ...: each goes before the first numbered diagram with a later time there.
void AssignSerialOrderFrom(int max, int direction, int target) {
    g_diagramNotes.NoteAll();
    // AssignDiagramSerialOrder passes g_targetCount + 1 in its last round; turning that into 0
    // places the remaining diagrams by their mean time.
    if (target > g_targetCount) target = 0;
    ComputeSortTimeAtTarget(direction, target);
    std::vector<int> numbered, fresh;
    for (int i = 1; i <= g_diagramCount; ++i) {
        if (!Numberable(i, direction)) continue;
        // Numbers up to max belong to the direction handled before; higher ones were given by
        // earlier rounds of this direction.
        if (D(i).serialOrder > max) numbered.push_back(i);
        else if (D(i).serialOrder == 0 && D(i).sortTime != kNotComputed) fresh.push_back(i);
    }
    std::sort(numbered.begin(), numbered.end(), [](int a, int b) { return D(a).serialOrder < D(b).serialOrder; });
    // Stable, so diagrams with equal times keep their table order.
    std::stable_sort(fresh.begin(), fresh.end(), [](int a, int b) { return D(a).sortTime < D(b).sortTime; });
    std::vector<int> merged;
    merged.reserve(numbered.size() + fresh.size());
    std::size_t f = 0;
    for (int c : numbered) {
        // A numbered diagram without a time here cannot be compared, so it keeps its place and the
        // fresh ones wait for the next that has one. Numbered times 30000, none, 30200 and a fresh
        // 30100 give 30000, none, 30100, 30200. On equal times the numbered diagram goes first.
        if (D(c).sortTime != kNotComputed)
            while (f < fresh.size() && D(fresh[f]).sortTime < D(c).sortTime) merged.push_back(fresh[f++]);
        merged.push_back(c);
    }
    while (f < fresh.size()) merged.push_back(fresh[f++]);
    // The whole sequence is renumbered, so it stays free of gaps and duplicates after each round.
    for (std::size_t k = 0; k < merged.size(); ++k) D(merged[k]).serialOrder = max + 1 + static_cast<int>(k);
}

void FreeRecordedTable() {
    if (g_recordedDiagrams) {
        // The table holds count + 1 records, and record 0 owns an event list too, hence the
        // inclusive bound.
        for (int i = 0; i <= g_recordedDiagramCount; ++i) delete[] g_recordedDiagrams[i].events;
        delete[] g_recordedDiagrams;
    }
    g_recordedDiagrams = nullptr;
    g_recordedDiagramCount = 0;
}

// The records a unit has written, oldest first as the buffer holds them.
void UnitRecords(const Unit& u, const RunRecord*& begin, const RunRecord*& end) {
    begin = end = nullptr;
    if (!u.runBuffer) return;
    begin = u.runBuffer;
    const RunRecord* limit = u.runBuffer + kRunBufferRecords;
    // The write position is one past the last record and may equal the limit when the buffer is
    // full. A null or outlying position yields an empty range.
    end = (u.runWrite && u.runWrite >= begin && u.runWrite <= limit) ? u.runWrite : begin;
}

int RecordedKind(int kind) {
    switch (kind) {
    case DEV_DEPARTURE:
    case DEV_PASS:
    case DEV_OPERATIONAL_STOP:
        return kind;
    case DEV_ARRIVAL:
    case 9:  // arrival at a place the timetable gives a departure for
        return DEV_ARRIVAL;
    default:
        return DEV_END;  // no conversion: left out
    }
}

}  // namespace

ChainStarts::ChainStarts() {
    const int n = g_diagrams ? std::max(g_diagramCount, 0) : 0;
    // The first diagram leading to each one; the one before it in its chain as the search sees it.
    std::vector<int> before(static_cast<std::size_t>(n) + 1, 0);
    // Counts down so that the lowest index is written last and wins: if 3 and 8 both lead to 5,
    // before[5] ends as 3.
    for (int i = n; i >= 1; --i) {
        if (!InUse(i) || D(i).patternTemplate != 0) continue;
        const int next = D(i).nextDiagram;
        if (next >= 1 && next <= n) before[static_cast<std::size_t>(next)] = i;
    }
    // Following those back from every diagram, each once: where the way back ends, or a circle.
    constexpr int kUnknown = -2, kOnPath = -3;
    first_.assign(static_cast<std::size_t>(n) + 1, kUnknown);
    std::vector<int> path;
    // Results of earlier rounds are reused, which keeps the work linear. For the chain 2, 5, 9,
    // diagram 2 resolves to itself; 5 then steps back to 2 and takes its answer, and 9 does the
    // same through 5.
    for (int d = 1; d <= n; ++d) {
        path.clear();
        int end = 0;
        for (int i = d;; i = before[static_cast<std::size_t>(i)]) {
            int& state = first_[static_cast<std::size_t>(i)];
            // Meeting a diagram of the present path means the way back has closed on itself. The
            // whole path is marked, including diagrams that only lead back into the circle.
            if (state == kOnPath) {
                end = kCircle;
                break;
            }
            if (state != kUnknown) {
                end = state;
                break;
            }
            state = kOnPath;
            path.push_back(i);
            if (before[static_cast<std::size_t>(i)] == 0) {
                end = i;
                break;
            }
        }
        for (int i : path) first_[static_cast<std::size_t>(i)] = end;
    }
    // A diagram nothing leads to is the first itself, and has none before it.
    for (int d = 1; d <= n; ++d)
        if (before[static_cast<std::size_t>(d)] == 0) first_[static_cast<std::size_t>(d)] = 0;
}

int ChainStarts::FirstOf(int d) const {
    // Diagrams added to the table after this index was built lie outside first_ and get 0.
    if (!IsDiagramIndex(d) || static_cast<std::size_t>(d) >= first_.size()) return 0;
    const int first = first_[static_cast<std::size_t>(d)];
    if (first == kCircle) {
        NoteDiagramLinkFault(d);  // the chain runs in a circle: it has no first diagram
        return 0;
    }
    return first;
}

UnitChains::UnitChains() {
    const int n = g_diagrams ? std::max(g_diagramCount, 0) : 0;
    unit_.assign(static_cast<std::size_t>(n) + 1, 0);
    previous_.assign(static_cast<std::size_t>(n) + 1, 0);
    if (!g_units) return;
    // Later units win a diagram, so they walk first; a walk that meets a diagram already taken
    // stops there, as everything after it belongs to the unit that took it.
    for (int u = g_unitCount; u >= 1; --u) {
        // If unit 3 runs 4, 6 and unit 2 runs 5, 6, unit 3 walks first and takes both of its
        // diagrams. Unit 2 then takes 5 and stops at 6, whose previous diagram stays 4.
        const int start = g_units[u].diagram;
        int before = 0, i = start;
        for (; IsDiagramIndex(i) && unit_[static_cast<std::size_t>(i)] == 0; i = D(i).nextDiagram) {
            unit_[static_cast<std::size_t>(i)] = u;
            previous_[static_cast<std::size_t>(i)] = before;
            before = i;
        }
        // Link 0 is the normal end, and a diagram held by a later unit is a shared tail. Only an
        // index out of the table or a return to this unit's own diagrams counts as a cut.
        if (i != 0 && (!IsDiagramIndex(i) || unit_[static_cast<std::size_t>(i)] == u)) cut_.push_back(start);
    }
}

int UnitChains::UnitOf(int d) const {
    return d >= 0 && static_cast<std::size_t>(d) < unit_.size() ? unit_[static_cast<std::size_t>(d)] : 0;
}

int UnitChains::PreviousOf(int d) const {
    if (!IsDiagramIndex(d)) return 0;
    // Goes by the stored Diagram.unit, as FindPreviousOperation does, not by the unit this index
    // found. The two agree once RecomputeDiagramUnits has run on the present links.
    const int u = D(d).unit;
    if (!IsUnitIndex(u) || g_units[u].diagram == d) return 0;
    if (UnitOf(d) == u) return previous_[static_cast<std::size_t>(d)];
    return FindPreviousOperation(d, nullptr);  // a unit the chains do not give it: its own walk
}

// Kept apart from the constructor, so building an index reports nothing by itself.
void UnitChains::NoteCutChains() const {
    for (int start : cut_) NoteDiagramLinkFault(start);
}

int FindFirstDiagramOfChain(int d) {
    if (!IsDiagramIndex(d)) return 0;
    // Builds the whole index for a single answer. A pass over many diagrams should hold one
    // ChainStarts instead.
    return ChainStarts().FirstOf(d);
}

int FindPreviousOperation(int d, void* window) {
    if (!IsDiagramIndex(d)) return 0;
    // Depends on Diagram.unit being current, since the search starts from that unit's first
    // diagram. Three cases return 0, each with its own message: no unit, already the first
    // operation, and not found on the chain.
    int u = D(d).unit;
    if (!IsUnitIndex(u)) {
        ShowOperationError(window, "この運用は編成の指定がされていないため、前運用が判別できません。");
        return 0;
    }
    int start = g_units[u].diagram;
    if (start == d) {
        ShowOperationError(window, "この運用が最初の運用になります。");
        return 0;
    }
    int found = 0;
    WalkDiagramLinks(start, &Diagram::nextDiagram, [&](int i) {
        if (D(i).nextDiagram != d) return true;
        found = i;
        return false;
    });
    if (!found) ShowOperationError(window, "前運用が見つかりませんでした。");
    return found;
}

int LastLinkedDiagram(int d, int Diagram::*link) {
    int last = d;
    WalkDiagramLinks(d, link, [&](int i) {
        last = i;
        return true;
    });
    return last;
}

int FrontmostCoupledDiagram(int d) { return LastLinkedDiagram(d, &Diagram::frontCoupled); }

int RearmostCoupledDiagram(int d) { return LastLinkedDiagram(d, &Diagram::rearCoupled); }

void RecomputeDiagramUnits() {
    g_diagramNotes.NoteAll();
    if (!g_diagrams) return;
    const UnitChains chains;
    // Diagrams that no unit's chain reaches get 0, so a unit left over from earlier links
    // disappears.
    for (int i = 0; i <= g_diagramCount; ++i) D(i).unit = chains.UnitOf(i);
    chains.NoteCutChains();
}

int DuplicateDiagram(int d) {
    if (!InUse(d)) return 0;
    // The chain is collected completely before the first copy is made, so new slots and a moved
    // table cannot disturb the walk. Copying the chain 3, 7 into slots 10 and 11 links 10 to 11
    // and returns 10.
    std::vector<int> chain;
    Seen seen;
    for (int i = d; i != 0; i = NextOf(i)) {
        if (!InUse(i)) break;  // a link to a free slot: the chain ends there
        if (!seen.Enter(i)) {
            NoteDiagramLinkFault(d);
            break;
        }
        chain.push_back(i);
    }
    int first = 0, prev = 0;
    for (int s : chain) {
        int n = AllocDiagramSlot();  // may move the table
        if (n > g_diagramCount) g_diagramCount = n;
        // The records are looked up again by index after the allocation; a reference kept from
        // before it could point into the old table.
        CopyDiagram(&D(n), &D(s));
        CopyDEventList(&D(n), &D(s));
        // Cleared so that the last copy ends the new chain. The next round sets the link for the
        // others.
        D(n).nextDiagram = 0;
        if (prev) D(prev).nextDiagram = n;
        else first = n;
        prev = n;
    }
    return first;
}

void LinkCoupledDiagrams(int a, int b) {
    g_diagramNotes.NoteAll();
    if (!IsDiagramIndex(a) || !IsDiagramIndex(b)) return;
    D(b).frontCoupled = a;
    D(a).rearCoupled = b;
    // From here on p follows the chain of b and q that of a, so that both trains stay coupled in
    // their later operations until one chain ends.
    int p = NextOf(b), q = NextOf(a);
    for (int steps = 0; p != 0 && q != 0; ++steps) {
        if (steps >= g_diagramCount) {
            NoteDiagramLinkFault(a);
            break;
        }
        // Behind becomes in front after a turn. With a = 1 followed by 2, b = 5 followed by 6, and
        // 6 running the other way from 5, 5 is put behind 1 but 6 in front of 2. Only the
        // direction of p is examined, so both chains are expected to turn together.
        if (D(p).direction != D(b).direction) {  // the train has turned
            D(q).frontCoupled = p;
            D(p).rearCoupled = q;
        } else {
            D(p).frontCoupled = q;
            D(q).rearCoupled = p;
        }
        p = NextOf(p);
        q = NextOf(q);
    }
}

int DuplicateCoupledDiagram(int d) {
    int n = DuplicateDiagram(d);
    if (!n) return 0;
    // Copies that no unit's chain reaches get unit 0 here; the caller still has to attach them to
    // a unit or to a preceding diagram.
    RecomputeDiagramUnits();
    LinkCoupledDiagrams(d, n);
    DeriveCouplingMarks();
    return n;
}

void AssignStartDiagram(Train* train, int d) {
    NoteTrainWrite(train);
    train->diagram = d;
    int u = train->firstUnit;
    if (!IsUnitIndex(u)) return;
    NoteUnitWrite(&g_units[u]);
    g_units[u].diagram = d;
    // Each further unit runs behind the one before it: its diagram is a coupled copy of that
    // unit's diagram, so a group of three or more stays in unit order.
    int front = d;
    // Guards against a loop in the nextUnit links, which would otherwise keep making copies
    // without end.
    std::vector<char> seen(static_cast<std::size_t>(g_unitCount) + 1, 0);
    seen[u] = 1;
    for (int v = g_units[u].nextUnit; IsUnitIndex(v) && !seen[v]; v = g_units[v].nextUnit) {
        seen[v] = 1;
        // Gives 0 when front is not a diagram in use; the unit is then left without a diagram and
        // front stays as it was. With d = 10 and three units, the second gets a copy coupled
        // behind 10 and the third a copy coupled behind the second's.
        int n = DuplicateCoupledDiagram(front);
        NoteUnitWrite(&g_units[v]);
        g_units[v].diagram = n;
        if (n) front = n;
    }
    // Needed once more, as the last unit received its diagram after the recomputation inside
    // DuplicateCoupledDiagram.
    RecomputeDiagramUnits();
    DeriveCouplingMarks();
}

void DuplicateCoupledChain(int d, int n, bool rearwards) {
    g_diagramNotes.NoteAll();
    if (!IsDiagramIndex(d)) return;
    int Diagram::*side = rearwards ? &Diagram::rearCoupled : &Diagram::frontCoupled;
    int Diagram::*split = rearwards ? &Diagram::splitRear : &Diagram::splitFrom;
    Seen seen;
    seen.Enter(d);
    // Each diagram coupled to d on the chosen side gets its own copy of the chain starting at n as
    // its next operation, replacing the link it had.
    for (int c = LinkOf(d, side); c != 0; c = LinkOf(c, side)) {
        if (!seen.Enter(c)) {
            NoteDiagramLinkFault(d);
            break;
        }
        int k = DuplicateDiagram(n);
        if (!k) break;
        D(c).nextDiagram = k;
        RecomputeDiagramUnits();
        LinkCoupledDiagrams(n, k);
        // The next copy is coupled to this one, not to the original n.
        n = k;
        // A diagram whose split mark on this side is set still gets its copy, but the walk goes no
        // further. The marks are those from before the call, which is why DeriveCouplingMarks runs
        // only after the loop.
        if (D(c).*split != 0) break;
    }
    DeriveCouplingMarks();
}

void UnlinkCoupledDiagrams(int d) {
    g_diagramNotes.NoteAll();
    if (!IsDiagramIndex(d)) return;
    int direction = D(d).direction;
    // Parts d from the diagram behind it and carries this on through the later operations: a
    // follows the chain of d, c that of its partner.
    int a = d, c = LinkOf(d, &Diagram::rearCoupled);
    for (int steps = 0; c != 0; ++steps) {
        if (steps >= g_diagramCount) {
            NoteDiagramLinkFault(d);
            break;
        }
        // While a runs in the direction of d, its rear faces the front of c. After a turn the
        // facing sides are the front of a and the rear of c.
        if (a != 0 && D(a).direction == direction) {
            D(a).rearCoupled = 0;
            D(c).frontCoupled = 0;
        } else {
            D(c).rearCoupled = 0;
            if (a != 0) D(a).frontCoupled = 0;
        }
        a = a != 0 ? NextOf(a) : 0;
        c = NextOf(c);
    }
    DeriveCouplingMarks();
}

void SwapCoupledOrder(int d) {
    if (!IsDiagramIndex(d)) return;
    int r = LinkOf(d, &Diagram::rearCoupled);
    if (r == 0 || r == d) return;
    SwapAdjacent(d, r);
    // The swap is repeated in the operations that follow; those before d keep their order. It ends
    // when a chain ends or both meet in one diagram.
    int p = NextOf(r), q = NextOf(d);
    for (int steps = 0; p != 0 && q != 0 && p != q; ++steps) {
        if (steps >= g_diagramCount) {
            NoteDiagramLinkFault(d);
            break;
        }
        if (D(p).direction != D(d).direction) {
            // Stops at the first step where the two are no longer directly coupled, since
            // SwapAdjacent expects neighbours. Swaps already made remain.
            if (D(q).frontCoupled != p) break;
            SwapAdjacent(p, q);
        } else {
            if (D(p).frontCoupled != q) break;
            SwapAdjacent(q, p);
        }
        p = NextOf(p);
        q = NextOf(q);
    }
    DeriveCouplingMarks();
}

void DeriveCouplingMarks() {
    g_diagramNotes.NoteAll();
    if (!g_diagrams) return;
    for (int i = 1; i <= g_diagramCount; ++i) {
        // All marks are cleared first, because the passes below only set them and would leave old
        // ones standing.
        D(i).splitFrom = D(i).splitRear = D(i).coupleOnto = D(i).coupleRear = 0;
    }
    // Each step of a unit's chain, from a to the next diagram b, sets marks of a from a and b
    // alone, so every diagram on some chain is taken once however many units run through it.
    const UnitChains chains;
    for (int a = 1; a <= g_diagramCount; ++a) {
        if (!chains.Reached(a)) continue;
        const int b = D(a).nextDiagram;
        if (!IsDiagramIndex(b)) continue;
        Diagram& da = D(a);
        const Diagram& db = D(b);
        if (da.direction == db.direction) {
            // With chains 1, 2 and 5, 6 and 6 coupled behind 2 but nothing behind 1, the coupling
            // happens between 1 and 2. The mark on 1 names 5, the operation the partner arrives
            // with. In the reverse case, 5 behind 1 and nothing behind 2, 1 gets splitRear 5.
            if (da.rearCoupled == 0 && db.rearCoupled != 0)
                da.coupleRear = chains.PreviousOf(db.rearCoupled);
            else if (da.rearCoupled != 0 && db.rearCoupled == 0)
                da.splitRear = da.rearCoupled;
        } else {
            // After a turn the front side of a becomes the rear side of b, so opposite sides are
            // compared. Both tests may hold, as one side can gain a partner while the other loses
            // one.
            if (da.frontCoupled == 0 && db.rearCoupled != 0) da.coupleRear = chains.PreviousOf(db.rearCoupled);
            if (da.rearCoupled != 0 && db.frontCoupled == 0) da.splitRear = da.rearCoupled;
        }
    }
    chains.NoteCutChains();
    // Makes the marks mutual. If 1 has coupleRear 5, then 5 gets coupleOnto 1; splitRear and
    // splitFrom pair up in the same way.
    for (int i = 1; i <= g_diagramCount; ++i) {
        Diagram& di = D(i);
        if (IsDiagramIndex(di.coupleOnto)) D(di.coupleOnto).coupleRear = i;
        if (IsDiagramIndex(di.splitFrom)) D(di.splitFrom).splitRear = i;
        if (IsDiagramIndex(di.coupleRear)) D(di.coupleRear).coupleOnto = i;
        if (IsDiagramIndex(di.splitRear)) D(di.splitRear).splitFrom = i;
    }
}

bool ArrivesAfterCouplingPartner(const DEvent* e, int d) {
    if (!e || !IsDiagramIndex(d) || !IsAtLastPlace(e)) return false;
    int partner = D(d).coupleRear != 0 ? D(d).coupleRear : D(d).coupleOnto;
    if (!IsDiagramIndex(partner) || !D(partner).events) return false;
    // Equal times count as not after.
    return e->time > LastDEvent(D(partner).events)->time;
}

void SyncCoupledDiagrams(int d) {
    if (!IsDiagramIndex(d)) return;
    auto sync = [d](int c) {
        if (c == d) return true;  // a loop back to d
        Diagram& src = D(d);
        Diagram& dst = D(c);
        CopyDEventList(&dst, &src);
        dst.appliedPattern = src.appliedPattern;
        dst.patternChanged = src.patternChanged;
        dst.coupledApplyAll = src.coupledApplyAll;
        // The flag has just been copied from d, so the setting of d decides for the whole group,
        // whatever the partner had before.
        if (dst.coupledApplyAll) {
            dst.destTarget = src.destTarget;
            dst.reserved2 = src.reserved2;
            dst.reserved3 = src.reserved3;
            dst.dType = src.dType;
            dst.crew = src.crew;
            dst.velocity = src.velocity;
            dst.reserved16 = src.reserved16;
            dst.carNumber = src.carNumber;
            plat::CopyText(dst.trainNumber, src.trainNumber);
            plat::CopyText(dst.destText, src.destText);
            plat::CopyText(dst.nickname, src.nickname);
            plat::CopyText(dst.remarks, src.remarks);
        } else if (dst.appliedPattern != 0) {
            // With a pattern applied but without the full copy, the partner keeps its own car
            // number, train number, nickname and remarks.
            dst.destTarget = src.destTarget;
            dst.dType = src.dType;
            dst.crew = src.crew;
            dst.velocity = src.velocity;
            dst.reserved16 = src.reserved16;
            plat::CopyText(dst.destText, src.destText);
        }
        return true;
    };
    WalkDiagramLinks(LinkOf(d, &Diagram::frontCoupled), &Diagram::frontCoupled, sync);
    WalkDiagramLinks(LinkOf(d, &Diagram::rearCoupled), &Diagram::rearCoupled, sync);
}

void ComputeDiagramMeanTimes() {
    g_diagramNotes.NoteAll();
    if (!g_diagrams) return;
    for (int i = 1; i <= g_diagramCount; ++i) {
        Diagram& d = D(i);
        // Free slots and pattern templates keep this value, as the loop leaves them before the
        // average is taken.
        d.meanTime = kNotComputed;
        if (d.direction == 0 || d.patternTemplate != 0) continue;
        int64_t sum = 0;
        int count = 0;
        int n = EventCount(d);
        for (int k = 0; k < n; ++k) {
            DEvent* e = &d.events[k];
            if (e->kind == DEV_END) break;
            if (e->kind == DEV_DEPARTURE) {
                if (e->time != 0) sum += e->time, ++count;
            } else if (e->kind == DEV_ARRIVAL) {
                if (DEvent* dep = FindDepartureEvent(e, true)) {
                    if (dep->time != 0) sum += dep->time, ++count;
                    // Without this jump the departure would be counted a second time. Arrival
                    // 36000, departure 36060 and a further departure 39600 average (36060 + 39600)
                    // / 2 = 37830.
                    k = static_cast<int>(dep - d.events);  // the walk goes on after it
                } else if (e->time != 0) {
                    // An arrival without a departure is counted with the looked-up stopping time
                    // added, to stand for the missing departure.
                    sum += e->time + LookupStopTimeFor(g_stopTimes, 0, e->rail, 0, d.dType, d.velocity);
                    ++count;
                }
            }
        }
        d.meanTime = count ? static_cast<int>(sum / count) : 0;
    }
}

void AssignDiagramSerialOrder(int baseTarget) {
    g_diagramNotes.NoteAll();
    if (!g_diagrams) return;
    for (int i = 1; i <= g_diagramCount; ++i) D(i).serialOrder = 0;
    for (int direction = 1; direction <= 2; ++direction) {
        int max = 0;
        // This is 0 for direction 1. Direction 2 carries on after it: if direction 1 used 1 to 12,
        // direction 2 starts at 13.
        for (int i = 1; i <= g_diagramCount; ++i) max = std::max(max, D(i).serialOrder);
        for (int i = 1; i <= g_diagramCount; ++i) D(i).sortTime = kNotComputed;
        // The base target goes first, so its times set the basic order into which the following
        // targets merge the diagrams that do not stop or pass there.
        if (baseTarget != 0) AssignSerialOrderFrom(max, direction, baseTarget);
        for (int t = 1; t <= g_targetCount + 1; ++t) AssignSerialOrderFrom(max, direction, t);
    }
}

std::vector<int> BuildSerialOrderIndex() {
    std::vector<int> index(static_cast<std::size_t>(std::max(g_diagramCount, 1)), 0);
    if (!g_diagrams) return index;
    for (int i = 1; i <= g_diagramCount; ++i) {
        int s = D(i).serialOrder;
        // Number s is stored at position s - 1. Numbers beyond the table size are skipped, and a
        // duplicate does not replace the first holder.
        if (s >= 1 && s <= static_cast<int>(index.size()) && index[s - 1] == 0) index[s - 1] = i;
    }
    return index;
}

void BuildTrainDisplayName(const Train* train, char* out, int outSize) {
    if (!out || outSize <= 0) return;
    out[0] = '\0';
    int rail = train->headRail;
    int direction = IsRailIndex(rail) ? g_rails[rail].direction : 0;
    // The name stays empty when the head is on no valid rail or on one without direction 1 or 2.
    if (direction != 1 && direction != 2) return;
    std::vector<int> units;
    std::vector<char> seen(static_cast<std::size_t>(std::max(g_unitCount, 0)) + 1, 0);
    for (int u = train->firstUnit; IsUnitIndex(u) && !seen[u]; u = g_units[u].nextUnit) {
        seen[u] = 1;
        units.push_back(u);
    }
    // Units A, B, C of a train in direction 2 read "C + B + A".
    if (direction == 2) std::reverse(units.begin(), units.end());
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (k > 0) plat::AppendText(out, static_cast<std::size_t>(outSize), " + ");
        plat::AppendText(out, static_cast<std::size_t>(outSize), g_units[units[k]].name);
    }
}

void UpdateTrainDisplayName(Train* train) {
    BuildTrainDisplayName(train, train->displayName, static_cast<int>(sizeof train->displayName));
}

void UpdateAllTrainDisplayNames() {
    for (int t = 1; IsTrainIndex(t); ++t) UpdateTrainDisplayName(&g_trains[t]);
}

void FreeRecordedDiagrams() { FreeRecordedTable(); }

void BuildRecordedDiagrams() {
    // Works in three passes over the same records: count the runs, map source diagrams to runs,
    // then fill them. The passes match runs by order alone, so the test for a new run must stay
    // identical in all three.
    FreeRecordedTable();
    // One run per change of diagram in a unit's records; the record count of each run sizes its list.
    std::vector<int> runLength;
    int total = 0;
    for (int u = 1; IsUnitIndex(u); ++u) {
        const RunRecord *begin, *end;
        UnitRecords(g_units[u], begin, end);
        int prev = 0;
        for (const RunRecord* r = begin; r < end; ++r) {
            // Records with diagrams 0, 0, 5, 5, 8 in the first unit give two runs, of lengths 2
            // and 1. The leading zeros equal the initial prev and open no run.
            if (r->diagram != prev) runLength.push_back(0);
            // In a later unit, leading records of diagram 0 are added to the run before. This only
            // makes that list longer than it needs to be.
            if (!runLength.empty()) ++runLength.back();
            prev = r->diagram;
        }
        ++total;  // room for one more per unit
    }
    total += static_cast<int>(runLength.size());
    g_recordedDiagramCount = total;
    g_recordedDiagrams = new Diagram[static_cast<std::size_t>(total) + 1];
    for (int i = 0; i <= total; ++i) {
        // Zeroed before the event list is set up, so that it starts from an empty list and the
        // unused spare records read as free.
        std::memset(&g_recordedDiagrams[i], 0, sizeof(Diagram));
        int needed = (i >= 1 && i <= static_cast<int>(runLength.size())) ? runLength[i - 1] + 2 : 0;
        EnsureDEventList(&g_recordedDiagrams[i], needed + 1);  // and the header put in front below
    }
    // The (last) run of every source diagram.
    auto sourceOf = [](int diagram) { return diagram < 0 ? -diagram : diagram; };
    std::vector<int> runOf(static_cast<std::size_t>(std::max(g_diagramCount, 0)) + 1, 0);
    int k = 0;
    for (int u = 1; IsUnitIndex(u); ++u) {
        const RunRecord *begin, *end;
        UnitRecords(g_units[u], begin, end);
        int prev = 0;
        for (const RunRecord* r = begin; r < end; ++r) {
            if (r->diagram != prev) {
                ++k;
                int s = sourceOf(r->diagram);
                if (IsDiagramIndex(s)) runOf[s] = k;
            }
            prev = r->diagram;
        }
    }
    auto runOfSource = [&](int diagram) { return IsDiagramIndex(diagram) ? runOf[diagram] : 0; };
    // Restarts so that the runs get the same numbers here as in the mapping pass.
    k = 0;
    for (int u = 1; IsUnitIndex(u); ++u) {
        const RunRecord *begin, *end;
        UnitRecords(g_units[u], begin, end);
        int prev = 0;
        Diagram* run = nullptr;
        int written = 0;
        for (const RunRecord* r = begin; r < end; ++r) {
            if (r->diagram != prev) {
                run = &g_recordedDiagrams[++k];
                written = 0;
                // The sign is kept here, while the lookups use the absolute value. A change from 5
                // to -5 therefore opens a new run of the same source diagram.
                run->sourceDiagram = r->diagram;
                int s = sourceOf(r->diagram);
                if (IsDiagramIndex(s)) {
                    const Diagram& src = D(s);
                    // Links are translated from diagram numbers to run numbers: if 8 follows the
                    // source and was last run as run 2, the link becomes 2. A diagram that was not
                    // run gives 0.
                    run->nextDiagram = runOfSource(src.nextDiagram);
                    run->direction = src.direction;
                    run->crew = src.crew;
                    run->dType = src.dType;
                    run->reserved16 = src.reserved16;
                    run->carNumber = src.carNumber;
                    plat::CopyText(run->trainNumber, src.trainNumber);
                    plat::CopyText(run->destText, src.destText);
                    plat::CopyText(run->nickname, src.nickname);
                    plat::CopyText(run->remarks, src.remarks);
                    run->frontCoupled = runOfSource(src.frontCoupled);
                    run->rearCoupled = runOfSource(src.rearCoupled);
                }
            }
            prev = r->diagram;
            // Records written off the timetable (diagram 0) before the unit's first run belong to no run.
            if (!run) continue;
            int kind = RecordedKind(r->kind);
            // One place is held back for the end mark.
            if (kind == DEV_END || written + 1 >= run->eventCapacity) continue;
            run->events[written++] = DEvent{r->rail, r->actual, kind};
            // The end mark is written after each event and overwritten by the next one, so the
            // list is terminated at each step.
            run->events[written] = DEvent{r->rail, r->actual, DEV_END};
        }
        // The source's link may name a run made earlier or by another unit, so the unit's last run
        // is ended explicitly.
        if (run) run->nextDiagram = 0;  // the unit's last run
    }
    for (int i = 1; i <= total; ++i) {
        Diagram& d = g_recordedDiagrams[i];
        // Runs whose source is not in the table have direction 0 and get no header. It is added
        // last, once the events are in place.
        if (d.direction != 0) EnsureDEventHeader(&d);
    }
}

int NormalizeDayTime(int t) {
    if (!g_wdiaMode && t == 0) return 0;
    // 10800 seconds is 3:00, so 0:30 (1800) becomes 88200. In WinDIA mode 0 is a real midnight and
    // becomes 86400.
    return t < 10800 ? t + 86400 : t;
}

// With 3600 typed, a clock at 82800 gives 90000, while a clock at 1800 leaves 3600, which is still
// ahead.
int UpcomingDayTime(int t, int now) { return t >= 0 && t < 10800 && t < now ? t + 86400 : t; }

// Unlike NormalizeDayTime, this ignores the WinDIA mode: 0 stays 0 in both.
int TypedDiaTime(int t) { return t > 0 && t < 10800 ? t + 86400 : t; }

void MarkDataModified(int always) {
    bool started = g_simStarted != 0;
    // Worked out before the flag is set, so the marked hook runs only on the change from 0 to 1.
    // The totals hook runs on each call before a start, even if the data was already marked.
    const bool marked = g_dataModified == 0 && (always || !started);
    if (always || !started) g_dataModified = 1;
    if (!started && g_resetRunTotalsHook) g_resetRunTotalsHook();
    if (marked && g_dataMarkedHook) g_dataMarkedHook();
}
