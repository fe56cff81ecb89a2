#include "sim/route_requests.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/map_setting.h"
#include "platform/text/cp932.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "sim/interlocking_messages.h"
#include "sim/point_control.h"
#include "sim/running_helpers.h"
#include "sim/scratch.h"
#include "sim/sim_records.h"
#include "sim/track_networks.h"
#include "sim/train_body.h"
#include "sim/train_state.h"
#include "sim/train_step.h"


namespace {

const char* RailName(int r) {
    if (!IsRailIndex(r)) return "";
    return g_rails[r].displayName ? g_rails[r].displayName : g_rails[r].name;
}
const char* LeverRailName(int lever) { return RailName(FindRailOfRouteLever(lever)); }

int LeverOf(int r) { return IsRailIndex(r) && IsRouteLeverIndex(g_rails[r].routeLever) ? g_rails[r].routeLever : 0; }
int ButtonOf(int r) { return IsRailIndex(r) && IsRouteButtonIndex(g_rails[r].routeButton) ? g_rails[r].routeButton : 0; }
// The lever whose set route ends at the rail's button; 0 when none.
int ButtonLever(int r) {
    const int b = ButtonOf(r);
    return b ? g_routeButtons[b].lever : 0;
}
bool LeverHasRoute(int r) {
    const int l = LeverOf(r);
    return l && g_routeLevers[l].setButton != 0;
}
// The head rails of the trains that count as running (all but those waiting to couple): a
// request tests every rail of its route and each rail's twin against them, and the train records
// are read once for all those tests. Each rail holds the number of the last gathering that found
// a head on it, so a test looks at one word instead of every head.
// Inside a quiet stretch the train step's trains by head rail answer each test instead, without
// a look at every train; with the check on, the heads are gathered as well and the two compared.
struct RunningHeads {
    std::vector<unsigned> mark;
    unsigned round = 0;
    bool indexed = false;  // the train step's index answers
    bool check = false;
    RunningHeadCheck counts;

    void Gather() {
        indexed = RunningHeadsIndexed();
        trainsRead = 0;
        if (indexed && !check) return;
        trainsRead = g_trains ? g_trainCount : 0;
        if (mark.size() < static_cast<std::size_t>(g_railCount) + 1) mark.resize(static_cast<std::size_t>(g_railCount) + 1, 0);
        if (++round == 0) {
            std::fill(mark.begin(), mark.end(), 0u);
            round = 1;
        }
        const Train* const trains = g_trains;
        const int trainCount = trains ? g_trainCount : 0;
        const int railCount = g_rails ? g_railCount : 0;
        for (int i = 1; i <= trainCount; ++i) {
            const int head = trains[i].headRail;
            if (trains[i].state != kStateCoupleWait && head >= 1 && head <= railCount)
                mark[static_cast<std::size_t>(head)] = round;
        }
    }
    // r is a rail.
    bool HeadOn(int r) {
        if (!indexed) return mark[static_cast<std::size_t>(r)] == round;
        const bool on = RunningHeadOnRail(r, &trainsRead);
        if (!check) return on;
        const bool gatheredOn = mark[static_cast<std::size_t>(r)] == round;
        ++counts.checked;
        if (on != gatheredOn) ++counts.misses;
        return gatheredOn;
    }
    int trainsRead = 0;  // by the last request's tests
};
RunningHeads g_runningHeads;

// The trains whose needed lever the automatic route setting named (the one writer of it inside a
// quiet stretch, which notes them), kept through the stretch so that a route set looks only at
// them for the trains it serves. Outside a stretch, after a break and when the train table
// changes or its numbers move, a route set looks at every train and lists the ones that need a
// lever anew. With the check on, it also looks at every train and counts the ones the list missed.
struct NeededLevers {
    std::vector<int> trains;
    std::vector<char> listed;  // per train
    unsigned stretch = 0;
    const Train* table = nullptr;
    int count = -1;
    unsigned notes = 0;
    bool check = false;
    NeededLeverCheck counts;
    int looked = 0;  // trains the last route set looked at

    bool Holds() const {
        const unsigned s = QuietStretchId();
        return s != 0 && s == stretch && table == g_trains && count == g_trainCount && notes == EveryTrainNotes();
    }
    void Add(int train) {
        const std::size_t at = static_cast<std::size_t>(train);
        if (listed.size() <= at) listed.resize(at + 1, 0);
        if (listed[at]) return;
        listed[at] = 1;
        trains.push_back(train);
    }
    void Note(int train) {
        if (IsTrainIndex(train) && Holds()) Add(train);
    }
    // The trains needing the lever need it no more.
    void Clear(int lever) {
        Train* const t = g_trains;
        const int n = t ? g_trainCount : 0;
        looked = Holds() && !check ? static_cast<int>(trains.size()) : n;
        if (Holds()) {
            if (check)
                for (int i = 1; i <= n; ++i)
                    if (t[i].neededLever == lever) {
                        ++counts.checked;
                        if (static_cast<std::size_t>(i) >= listed.size() || !listed[static_cast<std::size_t>(i)])
                            ++counts.misses;
                    }
            std::size_t kept = 0;
            for (const int i : trains) {
                if (t[i].neededLever == lever) t[i].neededLever = 0;
                if (t[i].neededLever != 0) trains[kept++] = i;
                else listed[static_cast<std::size_t>(i)] = 0;
            }
            trains.resize(kept);
            if (!check) return;
        }
        for (const int i : trains) listed[static_cast<std::size_t>(i)] = 0;
        trains.clear();
        for (int i = 1; i <= n; ++i) {
            if (t[i].neededLever == lever) t[i].neededLever = 0;
            if (t[i].neededLever != 0) Add(i);
        }
        stretch = QuietStretchId();
        table = g_trains;
        count = g_trainCount;
        notes = EveryTrainNotes();
    }
};
NeededLevers g_neededLevers;

// Valid after g_runningHeads.Gather(), until the rail table changes.
bool OccupiedByRunningTrain(int r) {
    const int t = IsRailIndex(r) ? g_rails[r].occupant : 0;
    if (t != 0 && !(IsTrainIndex(t) && g_trains[t].state == kStateCoupleWait)) return true;
    // The occupancy marks are those of the last signal pass: a train whose head has run onto
    // the rail since, earlier in this second's train step, is on it all the same.
    return IsRailIndex(r) && g_runningHeads.HeadOn(r);
}

// ---- path search ----

// The working lists of the route requests, which the automatic route setting makes for many
// trains: kept between calls instead of allocated for each.
sim::ScratchPool<int> g_intLists;
// The rails a search entered: those whose entry holds the search's number, which each vector
// keeps in its entry 0 (no rail), so the list is not filled for every search.
sim::ScratchPool<unsigned> g_visitLists;

// The rail lists of the requests. A request writes every entry it reads (up to the closing 0
// after the end), so a list keeps its size and its old entries from one request to the next: it
// is not filled as long as the rail table for each request.
sim::ScratchPool<int> g_routeLists;

// A point met by the search: the rails that may follow there, tried in turn.
struct Branch {
    int pathLength;     // entries of the path before the point
    std::size_t begin;  // its candidates in the search's list
    std::size_t next;
};

// The rails whose previous link is prev, in the order of the search: open in the point's normal
// position first (search 0), or closed now first (search 1); each group in rail order.
// Only rails of prev's network of track can link back to it (prev is a rail), so inside a quiet
// stretch only those are looked at.
unsigned long long g_branchRailsLooked = 0;
template <class EachRail>
void CollectBranchesOf(std::vector<int>& out, int point, int prev, int search, EachRail eachRail) {
    for (int pass = 0; pass < 2; ++pass)
        eachRail([&](int r) {
            ++g_branchRailsLooked;
            if (simrail::PrevAbs(r) != prev) return;
            const bool first = search == 0 ? PointPositionEntrySet(point, r) != 0 : !simrail::IsOpen(r);
            if (first == (pass == 0)) out.push_back(r);
        });
}
std::vector<int> g_branchCheck;
void CollectBranches(std::vector<int>& out, int point, int prev, int search) {
    auto everyRail = [](auto visit) {
        for (int r = 1; IsRailIndex(r); ++r) visit(r);
    };
    sim::TrackNetworks& networks = sim::Networks();
    if (!IsRailIndex(prev) || !networks.Ready()) return CollectBranchesOf(out, point, prev, search, everyRail);
    const std::size_t from = out.size();
    CollectBranchesOf(out, point, prev, search, [&](auto visit) {
        for (const int* r = networks.RailsWithBegin(prev); r != networks.RailsWithEnd(prev); ++r) visit(*r);
    });
    if (!sim::TrackNetworkCheckOn()) return;
    std::vector<int>& all = g_branchCheck;
    all.clear();
    CollectBranchesOf(all, point, prev, search, everyRail);
    const auto listed = out.begin() + static_cast<std::ptrdiff_t>(from);
    sim::CountTrackNetworkCheck(std::equal(all.begin(), all.end(), listed, out.end()));
    out.resize(from);
    out.insert(out.end(), all.begin(), all.end());
}

// ---- pending retries ----

// Whether a lever may wait for its route: set by every request that arms a retry, by every
// restore of running state (a point of a branch left behind may be restored at the very second
// the clock last ran), and again whenever the lever table or the clock moved otherwise than by
// one second (a load, a rollback, the initial state), since those bring levers of their own. A
// scan that finds none pending clears it, so the retry costs nothing while no route is wanted.
struct RetryWatch {
    bool maybePending = true;
    int lastTime = 0;
    const RouteLever* table = nullptr;
    int count = 0;
};
RetryWatch g_retry;

bool Pending(const RouteLever& l) { return l.retryTime != 0 && l.setButton != l.targetButton; }

}  // namespace

unsigned long long RouteBranchRailsLooked() { return g_branchRailsLooked; }

int FindRailOfRouteLever(int lever) {
    if (lever == 0) return 0;
    for (int r = 1; IsRailIndex(r); ++r)
        if (g_rails[r].routeLever == lever) return r;
    return 0;
}

namespace {

// The first rail of each button, for the seconds the simulation runs on its own: which button a
// rail carries changes only where the map is loaded or edited, never inside a quiet stretch, so
// a list made in a stretch holds until the stretch ends or is broken while the rail and button
// tables keep their place and size. Outside a stretch every rail is looked at, as before.
struct ButtonRails {
    unsigned stretch = 0;
    const Rail* rails = nullptr;
    int railCount = -1;
    const RouteButton* buttons = nullptr;
    int buttonCount = -1;
    std::vector<int> firstRail;  // per button of the table; 0 when no rail carries it
    bool check = false;
    ButtonRailCheck counts;

    bool Holds(unsigned s) const {
        return s != 0 && stretch == s && rails == g_rails && railCount == g_railCount && buttons == g_routeButtons &&
               buttonCount == g_routeButtonCount;
    }
    void Build(unsigned s) {
        stretch = s;
        rails = g_rails;
        railCount = g_railCount;
        buttons = g_routeButtons;
        buttonCount = g_routeButtonCount;
        firstRail.assign(static_cast<std::size_t>(buttons && buttonCount > 0 ? buttonCount : 0) + 1, 0);
        for (int r = 1; IsRailIndex(r); ++r) {
            const int b = g_rails[r].routeButton;
            if (b >= 1 && static_cast<std::size_t>(b) < firstRail.size() && firstRail[static_cast<std::size_t>(b)] == 0)
                firstRail[static_cast<std::size_t>(b)] = r;
        }
    }
};
ButtonRails g_buttonRails;

int FirstRailWithButton(int button) {
    for (int r = 1; IsRailIndex(r); ++r)
        if (g_rails[r].routeButton == button) return r;
    return 0;
}

}  // namespace

int FindRailOfRouteButton(int button) {
    if (button == 0) return 0;
    const unsigned stretch = QuietStretchId();
    if (stretch == 0) return FirstRailWithButton(button);
    ButtonRails& k = g_buttonRails;
    if (!k.Holds(stretch)) k.Build(stretch);
    // A number outside the button table, from damaged data, is looked for on every rail.
    if (button < 1 || static_cast<std::size_t>(button) >= k.firstRail.size()) return FirstRailWithButton(button);
    const int kept = k.firstRail[static_cast<std::size_t>(button)];
    if (!k.check) return kept;
    const int found = FirstRailWithButton(button);
    ++k.counts.checked;
    if (found != kept) ++k.counts.misses;
    return found;
}

void SetButtonRailCheck(bool on) {
    g_buttonRails.check = on;
    g_buttonRails.counts = ButtonRailCheck{};
}

ButtonRailCheck ButtonRailCheckCounts() { return g_buttonRails.counts; }

int FindRoutePath(int* path, int leverRail, int buttonRail, int search) {
    if (!path) return 0;
    path[0] = 0;
    if (!IsRailIndex(leverRail) || !IsRailIndex(buttonRail)) return 0;
    // Every rail is entered once: a ring of rails without a button ends the search instead of
    // going round it, and no path holds more rails than there are.
    sim::ScratchPool<unsigned>::Lease visitedLease(g_visitLists, static_cast<std::size_t>(g_railCount) + 1);
    std::vector<unsigned>& visited = *visitedLease;
    if (++visited[0] == 0) {
        std::fill(visited.begin(), visited.end(), 0u);
        visited[0] = 1;
    }
    const unsigned round = visited[0];
    auto seen = [&visited, round](int r) { return visited[static_cast<std::size_t>(r)] == round; };
    auto enter = [&visited, round](int r) { visited[static_cast<std::size_t>(r)] = round; };
    sim::ScratchPool<int>::Lease candidatesLease(g_intLists);
    std::vector<int>& candidates = *candidatesLease;
    std::vector<Branch> branches;
    enter(leverRail);
    int length = 0;
    int prev = leverRail;
    int cur = simrail::NextAbs(leverRail);
    for (;;) {
        // Along the rails up to a dead end, another route's end, or a point that branches here.
        while (IsRailIndex(cur) && !seen(cur)) {
            if (cur == buttonRail) {
                path[length++] = cur;
                path[length] = 0;
                return 1;
            }
            if (ButtonOf(cur)) break;
            const int point = simrail::PointOf(cur);
            if (point != 0 && PointSwitchesRail(point, prev)) {
                branches.push_back(Branch{length, candidates.size(), candidates.size()});
                CollectBranches(candidates, point, prev, search);
                break;
            }
            enter(cur);
            path[length++] = cur;
            prev = cur;
            cur = simrail::NextAbs(cur);
        }
        // The next untried branch of the innermost point, backing out of the points tried out.
        int taken = 0;
        while (taken == 0 && !branches.empty()) {
            Branch& b = branches.back();
            while (taken == 0 && b.next < candidates.size()) {
                const int r = candidates[b.next++];
                if (seen(r)) continue;
                length = b.pathLength;
                if (r == buttonRail) {
                    path[length++] = r;
                    path[length] = 0;
                    return 1;
                }
                if (!ButtonOf(r)) taken = r;
            }
            if (taken == 0) {
                candidates.resize(b.begin);
                branches.pop_back();
            }
        }
        if (taken == 0) {
            path[0] = 0;
            return 0;
        }
        enter(taken);
        path[length++] = taken;
        prev = taken;
        cur = simrail::NextAbs(taken);
    }
}

int RequestRoute(int start, int end, const int* givenPath, int search, int report) {
    // The text of a refusal is made only when it is reported: the automatic requests are silent,
    // and naming the conflicting lever's rail walks the rail table.
    auto refuse = [report](auto text) {
        if (report) ReportRefusal(std::string(text()).c_str());
        return 0;
    };
    const int lever = LeverOf(start);
    const int button = ButtonOf(end);
    if (!lever || !button) return 0;

    // 1. The end is taken by another route.
    if (g_routeButtons[button].lever != 0)
        return refuse([&] {
            return plat::Format("指定された着点は競合する別進路（発点：%s）が設定されています。",
                                LeverRailName(g_routeButtons[button].lever));
        });
    // 2. The end's twin starts or ends an opposing route.
    if (const int twin = simrail::TwinOf(end)) {
        const char* opposing = "指定された着点は競合する対向進路（発点：%s）が設定されています。";
        if (const int twinEndLever = ButtonLever(twin))
            return refuse([&] { return plat::Format(opposing, LeverRailName(twinEndLever)); });
        if (LeverHasRoute(twin)) return refuse([&] { return plat::Format(opposing, LeverRailName(LeverOf(twin))); });
    }

    // 3. The rails of the route, up to the end.
    // Every walk below stops at the end, and the rails before it are not 0: only the entries up
    // to the end (and its closing 0) are written, not the whole list each time.
    sim::ScratchPool<int>::Lease pathLease(g_routeLists, static_cast<std::size_t>(g_railCount) + 1);
    std::vector<int>& path = *pathLease;
    path[0] = 0;
    bool reachesEnd = false;
    if (givenPath) {
        for (int k = 0; k < g_railCount && givenPath[k] != 0; ++k) {
            path[static_cast<std::size_t>(k)] = givenPath[k];
            path[static_cast<std::size_t>(k) + 1] = 0;
            if (givenPath[k] == end) {
                reachesEnd = true;
                break;
            }
        }
    } else {
        reachesEnd = FindRoutePath(path.data(), start, end, search) != 0;
    }
    if (!reachesEnd) return refuse([] { return "指定された着点までの進路がありません。"; });

    // 4. Trains and routes in the section: every test is made, the last one that applies speaks.
    g_runningHeads.Gather();
    const char* refusal = nullptr;
    for (std::size_t k = 0; path[k] != 0; ++k) {
        const int e = path[k];
        if (!IsRailIndex(e)) return refuse([] { return "指定された着点までの進路がありません。"; });
        const int twin = simrail::TwinOf(e);
        if (OccupiedByRunningTrain(e)) refusal = "指定された区間に先行列車が在線します。";
        if (ButtonLever(e)) refusal = "指定された区間に競合する別進路が設定されています。";
        if (twin && OccupiedByRunningTrain(twin)) refusal = "指定された区間に対向列車が在線します。";
        if (twin && (LeverHasRoute(twin) || ButtonLever(twin))) refusal = "指定された区間に競合する対向進路が設定されています。";
        if (e == end) break;
    }
    if (refusal) return refuse([refusal] { return refusal; });

    // 5. The points of the route; the signals and paths are recomputed once, after the last.
    {
        PointThrowBatch batch;
        for (std::size_t k = 0; path[k] != 0; ++k) {
            const int e = path[k];
            const int point = simrail::PointOf(e);
            if (point != 0 && !OperatePoint(point, 1, 1, e))
                return refuse([&] {
                    return plat::Format("ポイント%sが鎖錠中です。", IsPointIndex(point) ? g_points[point].key : "");
                });
            if (e == end) break;
        }
    }
    g_routeLevers[lever].setButton = button;
    g_leverNotes.Note(lever);
    g_routeButtons[button].lever = lever;
    g_neededLevers.Clear(lever);

    // 6. The route locks.
    for (std::size_t k = 0; path[k] != 0; ++k) {
        if (PRail* c = simrail::ConnectionOf(path[k])) c->routeLock = lever;
        if (const PRail* c = simrail::ConnectionOf(path[k])) g_connectionNotes.Note(static_cast<int>(c - g_pRails));
        if (path[k] == end) break;
    }
    return 1;
}

namespace {

// The connections by the route lock they carry (not 0), each lever's in table order. Every
// writer of connection records inside a quiet stretch notes them, so the lists follow the noted
// connections there; outside a stretch, after a break or a note of the whole table and when the
// table's bounds change, every connection is looked at as before.
struct LockedConnections {
    const PRail* table = nullptr;
    int count = -1;
    std::vector<int> seen;  // per connection: its lock as the lists hold it
    std::unordered_map<int, std::vector<int>> byLock;
    bool check = false;
    LockedConnectionCheck counts;
    int looked = 0;  // connections the last release looked at, check aside

    // Made on first use, after the notes it reads.
    static ChangeNoteReader& Notes() {
        static ChangeNoteReader reader(g_connectionNotes);
        return reader;
    }
    // The connections with the lock, in table order, from every connection.
    static void Scan(int lock, std::vector<int>& out) {
        out.clear();
        for (int p = 1; IsPRailIndex(p); ++p)
            if (g_pRails[p].routeLock == lock) out.push_back(p);
    }
    const std::vector<int>& Of(int lock) const {
        static const std::vector<int> none;
        const auto at = byLock.find(lock);
        return at == byLock.end() ? none : at->second;
    }
    void Update() {
        const int* first = nullptr;
        const int* last = nullptr;
        const bool trusted = Notes().Changed(&first, &last) && table == g_pRails && count == g_pRailCount;
        table = g_pRails;
        count = g_pRailCount;
        if (!trusted) {
            byLock.clear();
            seen.assign(static_cast<std::size_t>(g_pRails && g_pRailCount > 0 ? g_pRailCount : 0) + 1, 0);
            for (int p = 1; IsPRailIndex(p); ++p) {
                const int lock = g_pRails[p].routeLock;
                seen[static_cast<std::size_t>(p)] = lock;
                if (lock != 0) byLock[lock].push_back(p);
            }
            return;
        }
        for (const int* n = first; n != last; ++n) {
            const int p = *n;
            if (!IsPRailIndex(p)) continue;
            int& was = seen[static_cast<std::size_t>(p)];
            const int lock = g_pRails[p].routeLock;
            if (lock == was) continue;
            if (was != 0) {
                std::vector<int>& list = byLock[was];
                list.erase(std::lower_bound(list.begin(), list.end(), p));
                if (list.empty()) byLock.erase(was);
            }
            if (lock != 0) {
                std::vector<int>& list = byLock[lock];
                list.insert(std::lower_bound(list.begin(), list.end(), p), p);
            }
            was = lock;
        }
    }
    // The connections carrying the lever's lock, brought up to date; with the check on, from
    // every connection, a difference counted.
    const std::vector<int>& Locked(int lever) {
        Update();
        const std::vector<int>& kept = Of(lever);
        looked = static_cast<int>(kept.size());
        if (!check) return kept;
        Scan(lever, scanned_);
        ++counts.checked;
        if (scanned_ != kept) ++counts.misses;
        return scanned_;
    }

private:
    std::vector<int> scanned_;
};
LockedConnections g_lockedConnections;
std::vector<int> g_routeNetworks;  // the networks of track of one route, for TrainInRoute

}  // namespace

void SetLockedConnectionCheck(bool on) {
    g_lockedConnections.check = on;
    g_lockedConnections.counts = LockedConnectionCheck{};
}

LockedConnectionCheck LockedConnectionCheckCounts() { return g_lockedConnections.counts; }

void SetRunningHeadCheck(bool on) {
    g_runningHeads.check = on;
    g_runningHeads.counts = RunningHeadCheck{};
}

RunningHeadCheck RunningHeadCheckCounts() { return g_runningHeads.counts; }

int TrainsReadByLastRouteRequest() { return g_runningHeads.trainsRead; }

void NoteNeededLever(int train) { g_neededLevers.Note(train); }

void SetNeededLeverCheck(bool on) {
    g_neededLevers.check = on;
    g_neededLevers.counts = NeededLeverCheck{};
}

NeededLeverCheck NeededLeverCheckCounts() { return g_neededLevers.counts; }

int TrainsLookedAtByLastRouteSet() { return g_neededLevers.looked; }

int ConnectionsLookedAtByLastRelease() { return g_lockedConnections.looked; }

int ReleaseRoute(int lever) {
    if (!IsRouteLeverIndex(lever)) return 1;
    RouteLever& l = g_routeLevers[lever];
    const int b = l.setButton;
    l.setButton = 0;
    g_leverNotes.Note(lever);
    if (IsRouteButtonIndex(b)) g_routeButtons[b].lever = 0;
    // The connections carrying this lever's lock, taken in table order as before. The list
    // stays as it is while they are written: their notes are taken in by the next look.
    for (const int p : g_lockedConnections.Locked(lever))
        if (g_pRails[p].routeLock == lever) {
            g_pRails[p].routeLock = 0;
            g_connectionNotes.Note(p);
        }
    // A lever whose wanted route was set and is given up waits for it again.
    g_retry.maybePending = true;
    return 1;
}

void RequestLeverRoute(int lever) {
    if (!IsRouteLeverIndex(lever)) return;
    RouteLever& l = g_routeLevers[lever];
    if (l.setButton == l.targetButton) return;
    ReleaseRoute(lever);
    if (l.targetButton != 0) {
        l.retryTime = g_simTime + 10;
        g_retry.maybePending = true;
    }
}

void ForgetRestingRetries() { g_retry.maybePending = true; }

void RetryPendingRoutes() {
    RetryWatch& w = g_retry;
    if (w.table != g_routeLevers || w.count != g_routeLeverCount || g_simTime != w.lastTime + 1) w.maybePending = true;
    w.table = g_routeLevers;
    w.count = g_routeLeverCount;
    w.lastTime = g_simTime;
    if (!w.maybePending) return;
    bool pending = false;
    for (int i = 1; IsRouteLeverIndex(i); ++i) {
        RouteLever& l = g_routeLevers[i];
        if (!Pending(l)) continue;
        // 64 bits: a retry time restored from executed data may lie anywhere in the int range.
        if ((static_cast<std::int64_t>(l.retryTime) - g_simTime) % 60 == 0 &&
            RequestRoute(FindRailOfRouteLever(i), FindRailOfRouteButton(l.targetButton), nullptr, 0, 0))
            l.retryTime = 0;
        pending = pending || Pending(l);
    }
    w.maybePending = pending;
}

namespace {

bool InsideRoute(int train, int lever) {
    bool inside = false;
    sim::VisitRailsUnderTrain(train, [&](int r) {
        const PRail* c = simrail::ConnectionOf(r);
        inside = c && c->routeLock == lever;
        return !inside;
    });
    return inside;
}

int TrainInRouteOnEveryRail(int lever) {
    for (int r = 1; IsRailIndex(r); ++r) {
        const PRail* c = simrail::ConnectionOf(r);
        if (c && c->routeLock == lever && g_rails[r].occupant != 0) return g_rails[r].occupant;
    }
    // A train whose head has run past the lever's signal since the last signal pass is inside
    // the route though no mark shows it there yet.
    for (int i = 1; IsTrainIndex(i); ++i)
        if (InsideRoute(i, lever)) return i;
    return 0;
}

// The same from the connections that carry the lever's lock: the marks of their rails, then the
// trains of those rails' networks of track, which alone can stand on them.
int TrainInRouteOnItsConnections(int lever, sim::TrackNetworks& networks) {
    LockedConnections& k = g_lockedConnections;
    k.Update();
    int marked = 0;  // the first rail of the route in rail order with a train's mark
    std::vector<int>& nets = g_routeNetworks;
    nets.clear();
    for (const int c : k.Of(lever)) {
        if (g_pRails[c].routeLock != lever) continue;
        for (const int* r = networks.RailsOnBegin(c); r != networks.RailsOnEnd(c); ++r) {
            if (g_rails[*r].occupant != 0 && (marked == 0 || *r < marked)) marked = *r;
            const int n = networks.Of(*r);
            if (std::find(nets.begin(), nets.end(), n) == nets.end()) nets.push_back(n);
        }
    }
    if (marked != 0) return g_rails[marked].occupant;
    if (nets.empty()) return 0;
    for (int i = 1; IsTrainIndex(i); ++i) {
        const int head = g_trains[i].headRail;
        if (!IsRailIndex(head) || std::find(nets.begin(), nets.end(), networks.Of(head)) == nets.end()) continue;
        if (InsideRoute(i, lever)) return i;
    }
    return 0;
}

}  // namespace

int TrainInRoute(int lever) {
    if (lever == 0) return 0;
    sim::TrackNetworks& networks = sim::Networks();
    if (!networks.Ready()) return TrainInRouteOnEveryRail(lever);
    if (!sim::TrackNetworkCheckOn()) return TrainInRouteOnItsConnections(lever, networks);
    const int found = TrainInRouteOnEveryRail(lever);
    sim::CountTrackNetworkCheck(TrainInRouteOnItsConnections(lever, networks) == found);
    return found;
}
