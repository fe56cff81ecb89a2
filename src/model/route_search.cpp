#include "model/route_search.h"

#include <algorithm>
#include <map>
#include <memory>
#include <queue>
#include <unordered_map>
#include <utility>

#include "services/window_title.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/target.h"
#include "model/time_texts.h"
#include "platform/text/cp932.h"


// How the search is indexed. A train's value at one of its stops is the latest departure from
// `from` that can still be on it there: its own departures from `from` before the stop, or a
// change at an earlier departure onto it from the best train that arrived there in time. The
// search answers each "best train arriving at target t before time L" from a tree per target over
// the trains' arrivals there, filled in time order, instead of walking every train again for
// every departure of every train. Where several trains give the best value the one a walk in
// index order meets first is kept, so the marks are those of that walk.
//
// A leg is ridden forwards only: a departure of it, at `from` or at a change, counts at a stop
// only when it is not later than the train's time at that stop. Folded times of a train that runs
// across 3:00 go backwards (2:50 counts as 26:50, 3:05 as 3:05); without the rule a change could
// lead to a search no narrower than the one before it, and the walk would not end there. With it
// every change narrows the window, a value at a stop is earlier than the stop's time, and a value
// depends only on arrivals before the departures it uses: settled in time order, each is final.
//
// Trains marked direct or last leg leave the search. A marked train can only matter later when
// some chain through it is worth more than the best departure found so far; only then is it
// taken out of the index, and the values that depended on it are recomputed.

namespace {

Diagram& D(int i) { return g_diagrams[i]; }


bool Usable(int i) {
    if (!IsDiagramIndex(i)) return false;
    const Diagram& d = D(i);
    if (d.direction == 0 || !d.events || d.patternTemplate != 0) return false;
    return d.dType >= 0 && d.dType < kDTypeSlots && g_dTypes[d.dType].passengerService != 0;
}

int FirstIndex(const Diagram& d) { return d.events[0].kind == DEV_HEADER ? 1 : 0; }

// Arrival at the place of e: an Arrival's time, a Departure's time less its stop time; other kinds
// never (-1). Unset stays unset.
int PlaceArrival(const Diagram& d, const DEvent& e) {
    if (e.kind == DEV_ARRIVAL) return NormalizeDayTime(e.time);
    if (e.kind != DEV_DEPARTURE) return -1;
    if (NormalizeDayTime(e.time) == 0) return 0;
    return NormalizeDayTime(e.time - LookupStopTimeFor(g_stopTimes, 0, e.rail, 0, d.dType, d.velocity));
}

const char* TargetName(int t) { return IsTargetIndex(t) ? g_targets[t].name : ""; }

class DirectionIndex {
public:
    DirectionIndex(int direction, int from, const std::vector<char>& left);

    // Best value and its entry for a train reaching target `at` before `latest`, the train
    // `exclude` not counted; (0, -1) when none.
    std::pair<int, int> Query(int at, int latest, int exclude) const;
    // The trains of the value's chain from the one of `entry` backwards, with their boarding targets.
    void Reconstruct(int entry, int value, std::vector<int>& legs, std::vector<int>& targets) const;
    int MaxValue(int diagram) const;
    void Exclude(int diagram);

private:
    struct Dep {
        int index;   // in the event list
        int target;
        int time;    // folded
        bool atFrom;
        int value = 0;
        int arg = -1;    // entry the value came from
        int order = -1;  // processing step at which it was found
    };
    struct Entry {
        int train;
        int index;   // first event at the target
        int bucket;
        int arrive;
        int value = 0;
        int leaf = 0;
        bool removed = false;
    };
    struct Train {
        int diagram;
        std::vector<Dep> deps;
        std::vector<int> entries;
        bool excluded = false;
    };
    struct Cand {
        int value = 0;
        int diagram = 0;
        int id = -1;  // entry, -1 = none
    };
    struct Node {
        Cand a, b;  // the two best entries
    };
    struct Tree {
        std::vector<int> keys;  // arrivals in leaf order
        std::vector<Node> nodes;
        int size = 0;
    };

    static bool Better(const Cand& x, const Cand& y) {
        if (x.id < 0) return false;
        if (y.id < 0) return true;
        if (x.value != y.value) return x.value > y.value;
        return x.diagram < y.diagram;
    }
    static Node Merge(const Node& l, const Node& r) {
        Node n = l;
        for (const Cand* c : {&r.a, &r.b}) {
            if (Better(*c, n.a)) {
                n.b = n.a;
                n.a = *c;
            } else if (Better(*c, n.b)) {
                n.b = *c;
            }
        }
        return n;
    }
    void SetLeaf(int entry, bool present);
    int Bucket(int target) const {
        auto it = buckets_.find(target);
        return it == buckets_.end() ? -1 : it->second;
    }
    // The departures of t that count at entry e: before it in the list, not later than its time.
    template <class Visit>
    static void ForEachDepOf(const Train& t, const Entry& e, Visit visit);
    int ValueAt(const Train& t, const Entry& e) const;
    void Settle(int train, std::size_t dep, int order);

    int from_;
    std::vector<Train> trains_;
    std::vector<int> trainOf_;  // by diagram, -1 = not indexed
    std::vector<Entry> entries_;
    std::vector<Tree> trees_;
    std::vector<std::vector<std::pair<int, int>>> dependents_;  // by entry: (train, dep) using it
    std::unordered_map<int, int> buckets_;
};

DirectionIndex::DirectionIndex(int direction, int from, const std::vector<char>& left) : from_(from) {
    trainOf_.assign(static_cast<std::size_t>(g_diagramCount) + 1, -1);
    std::vector<int> seen;
    int stamp = 0;
    for (int i = 1; i <= g_diagramCount; ++i) {
        if (!Usable(i) || D(i).direction != direction || (static_cast<std::size_t>(i) < left.size() && left[i]))
            continue;
        const Diagram& d = D(i);
        Train t;
        t.diagram = i;
        const int train = static_cast<int>(trains_.size());
        ++stamp;
        const int len = DEventListLength(&d);
        for (int k = FirstIndex(d); k < len && d.events[k].kind != DEV_END; ++k) {
            const DEvent& e = d.events[k];
            // An adjustment repeats the rail of the entry it stands before: the train's first event
            // at the place is that entry.
            if (!IsRailIndex(e.rail) || e.kind == DEV_ADJUSTMENT) continue;
            const int target = g_rails[e.rail].target;
            auto [it, fresh] = buckets_.emplace(target, static_cast<int>(buckets_.size()));
            const int b = it->second;
            if (fresh) seen.push_back(0);
            if (seen[static_cast<std::size_t>(b)] != stamp) {
                seen[static_cast<std::size_t>(b)] = stamp;
                int arrive = PlaceArrival(d, e);
                if (arrive >= 0) {
                    t.entries.push_back(static_cast<int>(entries_.size()));
                    entries_.push_back(Entry{train, k, b, arrive});
                }
            }
            if (e.kind == DEV_DEPARTURE) t.deps.push_back(Dep{k, target, NormalizeDayTime(e.time), target == from});
        }
        trainOf_[static_cast<std::size_t>(i)] = train;
        trains_.push_back(std::move(t));
    }

    // Leaves of each target's tree in order of arrival.
    trees_.resize(buckets_.size());
    std::vector<std::vector<int>> byBucket(buckets_.size());
    for (std::size_t id = 0; id < entries_.size(); ++id)
        byBucket[static_cast<std::size_t>(entries_[id].bucket)].push_back(static_cast<int>(id));
    for (std::size_t b = 0; b < byBucket.size(); ++b) {
        auto& ids = byBucket[b];
        std::sort(ids.begin(), ids.end(), [&](int x, int y) {
            return entries_[static_cast<std::size_t>(x)].arrive < entries_[static_cast<std::size_t>(y)].arrive;
        });
        Tree& tree = trees_[b];
        tree.size = static_cast<int>(ids.size());
        tree.nodes.assign(2 * ids.size(), Node{});
        for (std::size_t k = 0; k < ids.size(); ++k) {
            entries_[static_cast<std::size_t>(ids[k])].leaf = static_cast<int>(k);
            tree.keys.push_back(entries_[static_cast<std::size_t>(ids[k])].arrive);
        }
    }
    dependents_.resize(entries_.size());

    // Settle in time order: a change at time T asks for the arrivals before T, a stop at time A
    // for the departures up to A, so at one second the departures go first.
    struct Step {
        int time;
        int phase;  // 0 a change departure, 1 an arrival
        int train;
        int ref;    // the departure within the train, or the entry
    };
    std::vector<Step> steps;
    steps.reserve(entries_.size());
    for (std::size_t t = 0; t < trains_.size(); ++t)
        for (std::size_t j = 0; j < trains_[t].deps.size(); ++j)
            if (!trains_[t].deps[j].atFrom)
                steps.push_back(Step{trains_[t].deps[j].time, 0, static_cast<int>(t), static_cast<int>(j)});
    for (std::size_t id = 0; id < entries_.size(); ++id)
        steps.push_back(Step{entries_[id].arrive, 1, entries_[id].train, static_cast<int>(id)});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& x, const Step& y) {
        return x.time != y.time ? x.time < y.time : x.phase < y.phase;
    });
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& st = steps[k];
        if (st.phase == 0) {
            Settle(st.train, static_cast<std::size_t>(st.ref), static_cast<int>(k));
        } else {
            Entry& e = entries_[static_cast<std::size_t>(st.ref)];
            e.value = ValueAt(trains_[static_cast<std::size_t>(st.train)], e);
            SetLeaf(st.ref, true);
        }
    }
}

void DirectionIndex::Settle(int train, std::size_t j, int order) {
    Train& t = trains_[static_cast<std::size_t>(train)];
    Dep& dep = t.deps[j];
    auto [value, arg] = Query(dep.target, dep.time, t.diagram);
    dep.value = value;
    dep.arg = arg;
    dep.order = order;
    if (arg >= 0) dependents_[static_cast<std::size_t>(arg)].emplace_back(train, static_cast<int>(j));
}

template <class Visit>
void DirectionIndex::ForEachDepOf(const Train& t, const Entry& e, Visit visit) {
    for (const Dep& dep : t.deps) {
        if (dep.index >= e.index) break;
        if (dep.time <= e.arrive) visit(dep);
    }
}

int DirectionIndex::ValueAt(const Train& t, const Entry& e) const {
    int v = 0;
    ForEachDepOf(t, e, [&v](const Dep& dep) { v = std::max(v, dep.atFrom ? dep.time : dep.value); });
    return v;
}

void DirectionIndex::SetLeaf(int entry, bool present) {
    const Entry& e = entries_[static_cast<std::size_t>(entry)];
    Tree& tree = trees_[static_cast<std::size_t>(e.bucket)];
    std::size_t i = static_cast<std::size_t>(tree.size + e.leaf);
    tree.nodes[i] = Node{};
    if (present) tree.nodes[i].a = Cand{e.value, trains_[static_cast<std::size_t>(e.train)].diagram, entry};
    for (i /= 2; i >= 1; i /= 2) tree.nodes[i] = Merge(tree.nodes[2 * i], tree.nodes[2 * i + 1]);
}

std::pair<int, int> DirectionIndex::Query(int at, int latest, int exclude) const {
    int b = Bucket(at);
    if (b < 0) return {0, -1};
    const Tree& tree = trees_[static_cast<std::size_t>(b)];
    int count = static_cast<int>(std::lower_bound(tree.keys.begin(), tree.keys.end(), latest) - tree.keys.begin());
    Node acc;
    for (int l = tree.size, r = tree.size + count; l < r; l /= 2, r /= 2) {
        if (l & 1) acc = Merge(acc, tree.nodes[static_cast<std::size_t>(l++)]);
        if (r & 1) acc = Merge(acc, tree.nodes[static_cast<std::size_t>(--r)]);
    }
    for (const Cand& c : {acc.a, acc.b}) {
        if (c.id < 0 || c.diagram == exclude) continue;
        return c.value > 0 ? std::make_pair(c.value, c.id) : std::make_pair(0, -1);
    }
    return {0, -1};
}

void DirectionIndex::Reconstruct(int entry, int value, std::vector<int>& legs, std::vector<int>& targets) const {
    legs.clear();
    targets.clear();
    // Each step goes to an entry settled earlier, so the chain ends; the bound guards the data.
    for (std::size_t guard = 0; entry >= 0 && guard <= entries_.size(); ++guard) {
        const Entry& e = entries_[static_cast<std::size_t>(entry)];
        const Train& t = trains_[static_cast<std::size_t>(e.train)];
        legs.push_back(t.diagram);
        const Dep* change = nullptr;
        bool boarded = false;
        ForEachDepOf(t, e, [&](const Dep& dep) {
            if (dep.atFrom && dep.time == value) boarded = true;
            else if (!dep.atFrom && dep.value == value && !change) change = &dep;
        });
        if (boarded) {
            targets.push_back(from_);
            return;
        }
        if (!change) {
            targets.push_back(from_);
            return;
        }
        targets.push_back(change->target);
        entry = change->arg;
    }
}

int DirectionIndex::MaxValue(int diagram) const {
    if (diagram < 0 || static_cast<std::size_t>(diagram) >= trainOf_.size() || trainOf_[static_cast<std::size_t>(diagram)] < 0)
        return 0;
    int v = 0;
    for (int id : trains_[static_cast<std::size_t>(trainOf_[static_cast<std::size_t>(diagram)])].entries)
        if (!entries_[static_cast<std::size_t>(id)].removed) v = std::max(v, entries_[static_cast<std::size_t>(id)].value);
    return v;
}

void DirectionIndex::Exclude(int diagram) {
    if (diagram < 0 || static_cast<std::size_t>(diagram) >= trainOf_.size()) return;
    int train = trainOf_[static_cast<std::size_t>(diagram)];
    if (train < 0 || trains_[static_cast<std::size_t>(train)].excluded) return;
    Train& x = trains_[static_cast<std::size_t>(train)];
    x.excluded = true;
    // (processing step, train, departure): recomputed in the order they were first found.
    using Item = std::pair<int, std::pair<int, int>>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> work;
    auto wake = [&](int entry) {
        for (auto [t, j] : dependents_[static_cast<std::size_t>(entry)]) {
            const Dep& dep = trains_[static_cast<std::size_t>(t)].deps[static_cast<std::size_t>(j)];
            work.push({dep.order, {t, j}});
        }
    };
    for (int id : x.entries) {
        entries_[static_cast<std::size_t>(id)].removed = true;
        SetLeaf(id, false);
        wake(id);
    }
    while (!work.empty()) {
        auto [t, j] = work.top().second;
        work.pop();
        Train& o = trains_[static_cast<std::size_t>(t)];
        if (o.excluded) continue;
        Dep& dep = o.deps[static_cast<std::size_t>(j)];
        int oldValue = dep.value, oldArg = dep.arg;
        Settle(t, static_cast<std::size_t>(j), dep.order);
        if (dep.value == oldValue && dep.arg == oldArg) continue;
        for (int id : o.entries) {
            Entry& e = entries_[static_cast<std::size_t>(id)];
            if (e.index <= dep.index) continue;
            int v = ValueAt(o, e);
            if (v == e.value) continue;
            e.value = v;
            SetLeaf(id, true);
            wake(id);
        }
    }
}

std::vector<char> MarkedOut() {
    std::vector<char> left(static_cast<std::size_t>(std::max(g_diagramCount, 0)) + 1, 0);
    for (int i = 1; i <= g_diagramCount; ++i) {
        if (!IsDiagramIndex(i)) break;
        int m = D(i).searchWords[kSearchMark];
        left[static_cast<std::size_t>(i)] = (m == kSearchDirect || m == kSearchLastLeg) ? 1 : 0;
    }
    return left;
}

}  // namespace

int TravelTimesBetween(int d, int from, int to, int* dep, int* arr) {
    int depTime = 0, arrTime = 0;
    if (IsDiagramIndex(d) && D(d).events) {
        const Diagram& dg = D(d);
        const int len = DEventListLength(&dg);
        for (int k = FirstIndex(dg); k < len && dg.events[k].kind != DEV_END; ++k) {
            const DEvent& e = dg.events[k];
            if (!IsRailIndex(e.rail)) continue;
            int target = g_rails[e.rail].target;
            if (target == from && e.kind == DEV_DEPARTURE) depTime = NormalizeDayTime(e.time);
            // The last Arrival or Departure there; a Departure after an Arrival counts less its stop.
            if (target == to && (e.kind == DEV_ARRIVAL || e.kind == DEV_DEPARTURE)) arrTime = PlaceArrival(dg, e);
        }
    }
    if (dep) *dep = depTime;
    if (arr) *arr = arrTime;
    return depTime != 0 && arrTime != 0;
}

int SearchConnections(std::vector<int>& legs, std::vector<int>& targets, int next, int from, int at, int earliest,
                      int latest) {
    if (!IsDiagramIndex(next)) return 0;
    DirectionIndex index(D(next).direction, from, MarkedOut());
    auto [value, entry] = index.Query(at, latest, next);
    if (value <= earliest) return 0;
    index.Reconstruct(entry, value, legs, targets);
    return value;
}

void SearchTimetableRoute(int from, int to) {
    if (!g_diagrams) return;
    auto word = [](int i, int w) -> int& { return D(i).searchWords[w]; };
    std::vector<int> arrivals;
    for (int i = 1; i <= g_diagramCount && IsDiagramIndex(i); ++i) {
        for (int w = kSearchMark; w <= kSearchEnd; ++w) word(i, w) = 0;
        if (!Usable(i)) continue;
        TravelTimesBetween(i, from, to, &word(i, kSearchDeparture), &word(i, kSearchArrival));
        if (word(i, kSearchArrival) != 0) arrivals.push_back(i);
    }
    // Rounds go by arrival at `to`, the first diagram on ties.
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [&](int a, int b) { return word(a, kSearchArrival) < word(b, kSearchArrival); });

    std::map<int, std::unique_ptr<DirectionIndex>> indexes;
    int best = 0, previous = 0;
    std::size_t next = 0;
    std::vector<int> legs, targets;
    for (;;) {
        if (g_windowTitle) {
            std::string text = plat::Format("経路探索中　（探索範囲：%s発%s－%s着%s）", TargetName(from),
                                            FormatClock(best, 1).c_str(), TargetName(to), FormatClock(previous, 1).c_str());
            g_windowTitle->SetCaption(text.c_str());
        }
        int x = 0;
        while (next < arrivals.size()) {
            int c = arrivals[next++];
            if (word(c, kSearchArrival) > previous && word(c, kSearchArrival) >= word(c, kSearchDeparture)) {
                x = c;
                break;
            }
        }
        if (x == 0) break;

        std::unique_ptr<DirectionIndex>& index = indexes[D(x).direction];
        if (!index) index = std::make_unique<DirectionIndex>(D(x).direction, from, MarkedOut());

        int dep = word(x, kSearchDeparture);
        int changeAt = 0;
        const Diagram& dx = D(x);
        const int len = DEventListLength(&dx);
        for (int k = FirstIndex(dx); k < len && dx.events[k].kind != DEV_END; ++k) {
            const DEvent& e = dx.events[k];
            if (!IsRailIndex(e.rail)) continue;
            const int t = g_rails[e.rail].target;
            if (t == to) break;
            if (e.kind != DEV_DEPARTURE || t == from) continue;
            const int time = NormalizeDayTime(e.time);
            if (time <= dep) continue;
            auto [value, entry] = index->Query(t, time, x);
            if (value > std::max(dep, best)) {
                dep = value;
                changeAt = t;
                index->Reconstruct(entry, value, legs, targets);
            }
        }
        if (changeAt != 0) {
            word(x, kSearchMark) = kSearchLastLeg;
            word(x, kSearchBegin) = changeAt;
            word(x, kSearchEnd) = to;
            int at = changeAt;
            for (std::size_t k = 0; k < legs.size(); ++k) {
                word(legs[k], kSearchMark) = kSearchEarlierLeg;
                word(legs[k], kSearchEnd) = at;
                at = targets[k];
                word(legs[k], kSearchBegin) = at;
            }
            best = std::max(best, dep);
        } else if (dep > best) {
            word(x, kSearchMark) = kSearchDirect;
            word(x, kSearchBegin) = from;
            word(x, kSearchEnd) = to;
            best = dep;
        } else if (word(x, kSearchMark) != kSearchEarlierLeg) {
            // A train already marked as the earlier leg of a connection keeps that leg's targets.
            word(x, kSearchBegin) = from;
            word(x, kSearchEnd) = to;
        }
        previous = word(x, kSearchArrival);
        int mark = word(x, kSearchMark);
        if ((mark == kSearchDirect || mark == kSearchLastLeg) && index->MaxValue(x) > best) index->Exclude(x);
    }
    if (g_windowTitle) g_windowTitle->SetCaption("探索終了");
}
