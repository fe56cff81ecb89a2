#include "sim/passenger_flow.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/accident.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/passenger.h"
#include "model/passenger_setting.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/train.h"
#include "model/random.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "sim/passenger_index.h"
#include "sim/passenger_routes.h"
#include "sim/rail_access.h"
#include "sim/running_helpers.h"
#include "sim/sim_records.h"
#include "sim/simulation_control.h"
#include "sim/train_state.h"

std::int64_t g_hourFigureTotal = 0;
std::int64_t g_trainFigureTotal = 0;
PassengerCounts g_passengerCounts;

void ResetPassengerCounts() { g_passengerCounts = PassengerCounts{}; }

namespace {

using std::int64_t;

constexpr int kUnreached = INT_MAX;

int Stations() { return g_stationCount > 0 ? std::min(g_stationCount, g_stationCapacity - 1) : 0; }

int ClampInt(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool RouteSearchModel() { return g_passengerSetting.model != 0; }

int Share(int a, int b) {
    const int* share = IsStationIndex(a) ? g_stations[a].share : nullptr;
    return share && b >= 0 && b < g_stationCapacity ? share[b] : 0;
}

// The count a random source adds when RandomBelow(limit) draws 0; a divisor that is not
// positive gives no passenger. 128 bits: the station figures of a file may be any int, and the
// hourly source multiplies three of them with a group share.
bool Draw(__int128 numerator, __int128 divisor) {
    if (divisor <= 0) return false;
    return RandomBelow(simrail::ClampWideToInt(numerator / divisor)) == 0;
}

// ---- arrivals ----

// An origin's curve to everywhere and the points around one time: every destination without a
// curve of its own follows it, so one tick finds them once per origin.
struct OriginCurve {
    bool known = false;
    bool found = false;  // a curve with a later point
    Passenger before{}, after{};
};

// Step 4 of a pair's arrivals, conventional model: a planned trip faster than the average
// draws more passengers.
__attribute__((always_inline)) inline int64_t ConventionalFasterTrip(const Station& st, int b, int t) {
    const int v = st.travelTime ? st.travelTime[b] : 0;
    if (st.firstLegDiagram && st.firstLegDiagram[b] != 0 && v != 0)
        return (static_cast<int64_t>(v) - st.plannedArrival[b] + t + 300) * 1000;
    return 0;
}

// Step 5 of a pair's arrivals, r the passengers times the length L of the step: whole
// passengers, and one more by chance for the rest.
__attribute__((always_inline)) inline int WholePassengers(int64_t r, int64_t L) {
    if (r < 1 || L <= 0) return 0;
    // A step mostly brings less than one passenger: no division for that.
    const int64_t n = r <= L ? 0 : (r - 1) / L;
    const int64_t rest = r - n * L;
    return ClampInt(n + (RandomBelow(ClampInt(L / rest)) == 0 ? 1 : 0));
}

// Step 3 of a pair's arrivals before the share and the group: the rate between the two points
// times the length of the step, and that length.
__attribute__((always_inline)) inline int64_t CurveRate(const Passenger& before, const Passenger& after, int t) {
    return (static_cast<int64_t>(t) - before.time) * after.count + (static_cast<int64_t>(after.time) - t) * before.count;
}
__attribute__((always_inline)) inline int64_t CurveStep(const Passenger& before, const Passenger& after) {
    return (static_cast<int64_t>(after.time) - before.time) * 3600;
}

// Steps 3 to 5 of one pair's arrivals, from the points around t. Out of line: most pairs of a
// tick end before, without a curve with a later point, and ask only the few tests before it.
__attribute__((noinline)) int PairCount(const Station& st, int a, int b, int t, int g, bool general,
                                        const Passenger& before, const Passenger& after) {
    const bool routed = g >= 0;
    // 3. The rate between the two points, times the length of the step.
    int64_t r = CurveRate(before, after, t);
    const int64_t L = CurveStep(before, after);
    if (general) r = r * Share(a, b) / 1000;
    if (routed) r = g_passengerSetting.behaviorRate[g] * r / 100;
    // 4. A planned trip faster than the average draws more passengers.
    if (routed) {
        const int v = st.travelTime ? st.travelTime[b] : 0;
        const PassengerRouteEntry& e = st.plannedRoutes[g][b];
        if (e.diagram != 0 && v != 0) r += (static_cast<int64_t>(v) - e.arrivalTime + t + 300) * 1000;
    } else {
        r += ConventionalFasterTrip(st, b, t);
    }
    // 5. Whole passengers, and one more by chance for the rest.
    return WholePassengers(r, L);
}

// Step 1 of one pair's arrivals, a != b, both stations within Stations(), st = g_stations[a]:
// the planned first train has left, so plan again from now. False when the pair has no planned
// routes of the group (it brings nobody).
__attribute__((always_inline)) inline bool PlanAgainIfLeft(Station& st, int a, int b, int t, int g) {
    if (g >= 0) {
        PassengerRouteEntry* table = st.plannedRoutes[g];
        if (!table) return false;
        const PassengerRouteEntry& e = table[b];
        if (e.cost != kUnreached && e.boardingTime != 0 && e.boardingTime < t)
            SearchPassengerRoutes(table, g, a, 0, t, 0, g_initialDiagrams, g_initialDiagrams ? g_initialDiagramCount : 0);
    } else if (st.firstLegBoarding && st.firstLegDiagram) {
        // Both halves read, then one test: the first alone follows no pattern the branch
        // predictor can learn over every pair, the two together hardly ever hold.
        if ((st.firstLegBoarding[b] < t) & (st.firstLegDiagram[b] != 0)) ConventionalRoutesFromInitial(a);
    }
    return true;
}

// The first b in from..last whose planned first train has left by t in the conventional model
// (the test of PlanAgainIfLeft), else last + 1: a quiet origin asks only this of its pairs,
// several at a time.
int NextLeft(const Station& st, int from, int last, int t) {
    const int* boarding = st.firstLegBoarding;
    const int* diagram = st.firstLegDiagram;
    if (!boarding || !diagram) return last + 1;
    int b = from;
#if defined(__SSE2__)
    const __m128i now = _mm_set1_epi32(t);
    const __m128i zero = _mm_setzero_si128();
    auto left = [&](int k) {
        const __m128i before = _mm_cmplt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(boarding + k)), now);
        const __m128i none = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(diagram + k)), zero);
        return _mm_andnot_si128(none, before);
    };
    // Eight at a time, as in NextPositive.
    for (; b + 7 <= last; b += 8) {
        const int mask = _mm_movemask_epi8(_mm_packs_epi32(left(b), left(b + 4)));
        if (mask != 0) return b + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
    for (; b + 3 <= last; b += 4) {
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(left(b)));
        if (mask != 0) return b + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; b <= last; ++b)
        if ((boarding[b] < t) & (diagram[b] != 0)) return b;
    return last + 1;
}

// Per station, the least firstLegBoarding of a destination with a first-leg diagram (INT_MAX
// for none), as taken in a quiet stretch: nothing the simulation runs there writes those arrays
// but the planned searches, which count their writes (PlannedLegWrites).
struct KeptLegs {
    unsigned stretch = 0;
    unsigned writes = 0;
    const int* boarding = nullptr;
    const int* diagram = nullptr;
    int stations = -1;
    int earliest = INT_MAX;
};
std::vector<KeptLegs> g_keptLegs;
bool g_checkKeptLegs = false;
unsigned long long g_keptLegMisses = 0;

int EarliestLeg(const Station& st, int stations) {
    const int* boarding = st.firstLegBoarding;
    const int* diagram = st.firstLegDiagram;
    int earliest = INT_MAX;
    if (!boarding || !diagram) return earliest;
    for (int b = 1; b <= stations; ++b)
        if (diagram[b] != 0) earliest = std::min(earliest, boarding[b]);
    return earliest;
}

// NextLeft(st, 1, stations, t) for origin a, from the kept earliest boarding where it holds:
// some pair's planned first train has left by t only when that boarding is earlier than t. The
// stretch and the counts of the writes are taken once a tick.
struct FirstLeft {
    unsigned stretch = QuietStretchId();
    const std::vector<unsigned>& writes = PlannedLegWriteCounts();

    explicit FirstLeft(int stations) {
        if (stretch != 0 && g_keptLegs.size() < static_cast<std::size_t>(stations) + 1)
            g_keptLegs.resize(static_cast<std::size_t>(stations) + 1);
    }

    __attribute__((always_inline)) int operator()(const Station& st, int a, int stations, int t) const {
        if (stretch == 0 || a < 0 || static_cast<std::size_t>(a) >= g_keptLegs.size())
            return NextLeft(st, 1, stations, t);
        KeptLegs& k = g_keptLegs[static_cast<std::size_t>(a)];
        const unsigned w = static_cast<std::size_t>(a) < writes.size() ? writes[static_cast<std::size_t>(a)] : 0u;
        if (k.stretch != stretch || k.writes != w || k.boarding != st.firstLegBoarding ||
            k.diagram != st.firstLegDiagram || k.stations != stations) {
            k.stretch = stretch;
            k.writes = w;
            k.boarding = st.firstLegBoarding;
            k.diagram = st.firstLegDiagram;
            k.stations = stations;
            k.earliest = EarliestLeg(st, stations);
        } else if (g_checkKeptLegs) {
            const int fresh = EarliestLeg(st, stations);
            if (fresh != k.earliest) {
                ++g_keptLegMisses;
                k.earliest = fresh;
            }
        }
        return k.earliest >= t ? stations + 1 : NextLeft(st, 1, stations, t);
    }
};

// The origin's curve to everywhere around t, once per origin and second.
void FindOriginCurve(passenger::DemandIndex& demand, OriginCurve& origin, int a, int t) {
    if (origin.known) return;
    origin.known = true;
    passenger::DemandIndex::Pair* curve = demand.Find(a, 0);
    origin.found = curve && passenger::DemandIndex::Bracket(*curve, t, &origin.before, &origin.after);
}

// The arrivals of one pair a -> b, a != b, both stations within Stations(), st = g_stations[a]:
// the tick asks this for every pair every second, with the checks of the pair made once.
__attribute__((always_inline)) inline int PairArrivals(passenger::DemandIndex& demand, OriginCurve& origin,
                                                     Station& st, int a, int b, int t, int g) {
    if (!PlanAgainIfLeft(st, a, b, t, g)) return 0;
    // 2. The pair's own curve, else the origin's curve to everywhere.
    passenger::DemandIndex::Pair* own = demand.Find(a, b);
    if (!(own && own->nonZero)) {
        FindOriginCurve(demand, origin, a, t);
        return origin.found ? PairCount(st, a, b, t, g, true, origin.before, origin.after) : 0;
    }
    Passenger before{}, after{};
    if (!passenger::DemandIndex::Bracket(*own, t, &before, &after)) return 0;
    return PairCount(st, a, b, t, g, false, before, after);
}

int Arrivals(passenger::DemandIndex& demand, OriginCurve& origin, int a, int b, int t, int g) {
    if (a == b || !IsStationIndex(a) || !IsStationIndex(b) || b > Stations()) return 0;
    return PairArrivals(demand, origin, g_stations[a], a, b, t, g);
}

// ---- new passengers ----

void AddWaiting(int i, int j, int g, int64_t n) {
    if (n == 0) return;
    Station& st = g_stations[i];
    // A surge of a large factor brings passengers faster than any day drains them: the counts
    // stay at the end of the int range instead of wrapping round to negative ones.
    const int64_t k = ClampInt(n);
    auto add = [k](int& count) { count = ClampInt(count + k); };
    if (g >= 0) {
        if (!st.groupWaiting[g]) return;
        add(st.groupWaiting[g][j]);
    } else {
        if (!st.waiting) return;
        add(st.waiting[j]);
    }
    NoteStationEntries(st, kStationCounts);
    add(st.waitingTotal);
    add(st.generatedTotal);
}

// A factor below 0 (typed into the disruption dialog, or from a file) brings nobody: a surge
// never takes waiting passengers away.
int SurgeFactor(const Station& st) {
    return IsAccidentStationIndex(st.surgeMark) ? std::max(g_accidentStations[st.surgeMark].surgeFactor, 0) : 1;
}

// The hourly source's draws of the pair i -> j (hi the origin's hourly figure, not 0).
void HourlyDraws(int i, int j, int hi, int f, bool routed) {
    const int hj = g_stations[j].passengerParam1;
    if (hj == 0) return;
    const int64_t numerator = (g_hourFigureTotal - hi) * 3600;
    const __int128 product = static_cast<__int128>(hi) * hj * f;
    if (routed) {
        for (int g = 0; g < kPassengerGroups; ++g)
            if (Draw(numerator, g_passengerSetting.behaviorRate[g] * product / 100)) AddWaiting(i, j, g, 1);
    } else if (Draw(numerator, product)) {
        AddWaiting(i, j, -1, 1);
    }
}

// What the conventional model's pairs of one origin a read of it (st = g_stations[a], a within
// Stations()): the curve to everywhere around t, its rate and the length of its step, and the
// arrays of the origin, which nothing but a plan from now edits (and that writes through them).
struct ConventionalOrigin {
    Station& st;
    int a, t, factor;
    int64_t rate = 0, step = 0;
    bool general = false;  // a curve to everywhere with a positive step: it may bring someone
    const int* share;
    const int* travel;
    const int* legs;
    const int* planned;

    ConventionalOrigin(passenger::DemandIndex& demand, OriginCurve& origin, Station& s, int a_, int t_, int f)
        : st(s), a(a_), t(t_), factor(f), share(s.share), travel(s.travelTime), legs(s.firstLegDiagram),
          planned(s.plannedArrival) {
        // Bracketing the curve to everywhere moves only its cursor: it may as well come first.
        FindOriginCurve(demand, origin, a, t);
        if (origin.found) {
            rate = CurveRate(origin.before, origin.after, t);
            step = CurveStep(origin.before, origin.after);
        }
        general = origin.found && step > 0;
    }

    // Steps 3 to 5 of the curve to everywhere for every b in [from, to) (none the origin, none
    // with a curve of its own), as PairCount takes them, and the passengers they bring. Share(a,
    // b): a and b are stations below the capacity. Most pairs bring nobody and draw nothing.
    void GeneralPairs(int from, int to) {
        if (!general) return;
        for (int b = from; b < to; ++b) {
            int64_t r = rate * (share ? share[b] : 0) / 1000;
            const int v = travel ? travel[b] : 0;
            if (legs && legs[b] != 0 && v != 0) r += (static_cast<int64_t>(v) - planned[b] + t + 300) * 1000;
            if (r < 1) continue;
            const int n = WholePassengers(r, step);
            if (n != 0) AddWaiting(a, b, -1, static_cast<int64_t>(n) * factor);
        }
    }
};

// The conventional model's arrivals of every pair from origin a (with the curves in use), then
// each pair's hourly draws, pair by pair in destination order as PairArrivals and the hourly
// source take them: a pair first plans again where its planned first train has left (the test
// of PlanAgainIfLeft), then asks its own curve, else the origin's curve to everywhere. The
// curve to everywhere brings every destination the same rate but for its share: that rate and
// the length of its step are taken once for the origin, and a destination it serves asks only
// the share and the planned trip of its own. Nothing in the walk edits the demand list, so the
// pairs with curves of their own are looked up before it.
template <class Hourly>
void ConventionalOriginArrivals(passenger::DemandIndex& demand, OriginCurve& origin, Station& st, int a, int t,
                                int factor, int stations, bool hourlyDraws, const FirstLeft& firstLeft, Hourly hourly) {
    ConventionalOrigin o(demand, origin, st, a, t, factor);
    // The first pair from b on whose planned first train has left: only a plan from now changes it.
    int left = firstLeft(st, a, stations, t);
    if (!demand.OwnCurvesFrom(a) && !hourlyDraws) {
        // Every pair follows the curve to everywhere: the runs between the origin and the pairs
        // that plan again are taken at once.
        for (int b = 1; b <= stations;) {
            if (left < b) left = NextLeft(st, b, stations, t);
            int end = std::min(left, stations + 1);
            if (a >= b && a < end) end = a;
            o.GeneralPairs(b, end);
            b = end;
            if (b > stations) break;
            if (b != a) {
                ConventionalRoutesFromInitial(a);
                left = NextLeft(st, b + 1, stations, t);
                o.GeneralPairs(b, b + 1);
            }
            ++b;
        }
        return;
    }
    const std::vector<passenger::DemandIndex::Pair*>& owns = demand.OwnPairsFrom(a, stations);
    for (int b = 1; b <= stations; ++b) {
        if (b == a) continue;
        if (left < b) left = NextLeft(st, b, stations, t);
        if (left == b) {
            ConventionalRoutesFromInitial(a);
            left = NextLeft(st, b + 1, stations, t);
        }
        if (passenger::DemandIndex::Pair* own = owns[static_cast<std::size_t>(b)]) {
            Passenger before{}, after{};
            if (passenger::DemandIndex::Bracket(*own, t, &before, &after)) {
                const int n = PairCount(st, a, b, t, -1, false, before, after);
                if (n != 0) AddWaiting(a, b, -1, static_cast<int64_t>(n) * factor);
            }
        } else {
            o.GeneralPairs(b, b + 1);
        }
        hourly(b);
    }
}

// The trains of the first start that left station i in the last ten minutes, each making
// passengers for its later stops.
void TrainDemand(const passenger::TimetableIndex& index, int i, bool routed) {
    Diagram* diagrams = g_initialDiagrams;
    const int n = diagrams ? g_initialDiagramCount : 0;
    if (n == 0 || index.Count() != n) return;
    const int now = g_simTime;
    const auto& stops = index.StopsAt(i);
    auto k = std::lower_bound(stops.begin(), stops.end(), now - 600,
                              [](const passenger::StopRef& r, int x) { return r.time < x; });
    // diagram -> the first departure (list order) in the window; kept for its room
    static std::vector<std::pair<int, int>> left;
    left.clear();
    for (; k != stops.end() && k->time < now; ++k) {
        const passenger::EventView& e = index.View(k->diagram).events[static_cast<std::size_t>(k->pos)];
        if (e.kind != DEV_DEPARTURE) continue;
        left.emplace_back(k->diagram, k->pos);
    }
    std::sort(left.begin(), left.end());
    const int pi = g_stations[i].passengerParam2;
    const int stations = Stations();
    int last = 0;
    for (const auto& dp : left) {
        if (dp.first == last) continue;
        last = dp.first;
        if (!IsPassengerDiagram(diagrams[dp.first])) continue;
        const passenger::DiagramView& view = index.View(dp.first);
        for (std::size_t q = static_cast<std::size_t>(dp.second) + 1; q < view.events.size(); ++q) {
            const passenger::EventView& e = view.events[q];
            const int s = e.station;
            if (!e.stop || s < 1 || s > stations || s == i) continue;
            const int ps = g_stations[s].passengerParam2;
            if (pi == 0 || ps == 0) continue;
            const int64_t numerator = (g_trainFigureTotal - pi) * 600;
            const int64_t divisor = static_cast<int64_t>(ps) * pi;
            if (routed) {
                for (int g = 0; g < kPassengerGroups; ++g)
                    if (Draw(numerator, divisor)) AddWaiting(i, s, g, 1);
            } else if (Draw(numerator, divisor)) {
                AddWaiting(i, s, -1, 1);
            }
        }
    }
}

// ---- the exchange at a stop ----

// The first j in from..last with counts[j] > 0, else last + 1. A stop looks at every destination
// every second and most counts are 0: several are tested at once.
int NextPositive(const int* counts, int from, int last) {
    int j = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto positive = [&](int k) {
        return _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + k)), zero);
    };
    // Sixteen counts from k packed into one mask of a bit a count.
    auto mask16 = [&](int k) {
        const __m128i low = _mm_packs_epi32(positive(k), positive(k + 4));
        const __m128i high = _mm_packs_epi32(positive(k + 8), positive(k + 12));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    };
    // A whole line's scan, which mostly finds nothing: sixteen at a time, the rest as the last
    // sixteen (those of them before j were just found not positive).
    if (last - from >= 15) {
        for (; j + 15 <= last; j += 16)
            if (const unsigned m = mask16(j)) return j + __builtin_ctz(m);
        if (j > last) return last + 1;
        const unsigned m = mask16(last - 15);
        return m != 0 ? last - 15 + __builtin_ctz(m) : last + 1;
    }
    // Eight at a time, the two halves packed into one mask of two bits a count.
    for (; j + 7 <= last; j += 8) {
        const int mask = _mm_movemask_epi8(_mm_packs_epi32(positive(j), positive(j + 4)));
        if (mask != 0) return j + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
    for (; j + 3 <= last; j += 4) {
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(positive(j)));
        if (mask != 0) return j + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; j <= last; ++j)
        if (counts[j] > 0) return j;
    return last + 1;
}

const Train* TrainRunning(int d) {
    if (!IsDiagramIndex(d)) return nullptr;
    const int u = g_diagrams[d].unit;
    if (!IsUnitIndex(u) || !IsTrainIndex(g_units[u].train)) return nullptr;
    return &g_trains[g_units[u].train];
}

int TrainIndexRunning(int d) {
    const Train* t = TrainRunning(d);
    return t ? static_cast<int>(t - g_trains) : 0;
}

// A later stop of the train's current diagram at station j.
bool HasLaterStopAt(const passenger::TimetableIndex& index, const Train& t, int j) {
    const Diagram* d = sim::TrainDiagram(t);
    if (!d || !t.event || !d->events) return false;
    if (t.diagram > index.Count()) return false;
    const std::ptrdiff_t cur = t.event - d->events;
    int n = 0;
    const passenger::StopPos* stops = index.StopsOf(t.diagram, j, &n);
    // In list order: only the last can tell.
    return n && stops[n - 1].pos >= cur;
}

// The first leg of the route to j when it starts at s: walked back from j.
int LegFrom(const PassengerRouteEntry* table, int j, int s) {
    const int stations = Stations();
    int b = j;
    for (int steps = 0; steps <= stations; ++steps) {
        const PassengerRouteEntry& e = table[b];
        if (e.cost == kUnreached || e.diagram == 0) return 0;
        if (e.prevStation == s) return e.diagram;
        if (e.prevStation < 1 || e.prevStation > stations || e.prevStation == b) return 0;
        b = e.prevStation;
    }
    return 0;
}

bool FirstTrainLeft(const PassengerRouteEntry& e, int now) {
    return e.cost != kUnreached && e.boardingTime != 0 && e.boardingTime < now;
}

// The passengers the other model keeps go over to the one in use: the model can be switched
// during a run (the typed /dijkstra), and a rollback brings back the counts as they stood under
// the model of its time, but each model reads only its own arrays. Left there, they would wait
// and ride for the rest of the day without ever boarding or alighting, even at their
// destination. Into the groups they go by the groups' shares, what the shares leave to the
// first group; out of the groups they go together.
void HandToModel(int* single, int* const* groups, int slots, bool routed) {
    if (!single) return;
    for (int g = 0; g < kPassengerGroups; ++g)
        if (!groups[g]) return;
    if (!routed) {
        for (int j = 0; j < slots; ++j)
            for (int g = 0; g < kPassengerGroups; ++g) {
                if (groups[g][j] == 0) continue;
                single[j] = ClampInt(static_cast<int64_t>(single[j]) + groups[g][j]);
                groups[g][j] = 0;
            }
        return;
    }
    int64_t rates = 0;
    for (int g = 0; g < kPassengerGroups; ++g) rates += std::max(g_passengerSetting.behaviorRate[g], 0);
    for (int j = 0; j < slots; ++j) {
        const int64_t n = single[j];
        if (n == 0) continue;
        int64_t given = 0;
        for (int g = 1; g < kPassengerGroups && rates > 0; ++g) {
            const int64_t part = n * std::max(g_passengerSetting.behaviorRate[g], 0) / rates;
            groups[g][j] = ClampInt(groups[g][j] + part);
            given += part;
        }
        groups[0][j] = ClampInt(groups[0][j] + n - given);
        single[j] = 0;
    }
}

// Every second, before the new passengers: the destinations in use only.
void HandPassengersToModel(bool routed) {
    ++g_riderCountWrites;  // the groups' riders go over to the single counts
    const int stations = Stations();
    for (int i = 1; i <= stations; ++i) {
        Station& st = g_stations[i];
        HandToModel(st.waiting, st.groupWaiting, stations + 1, routed);
        NoteStationEntries(st, kStationCounts);
    }
    for (int t = 1; IsTrainIndex(t); ++t) {
        Train& tr = g_trains[t];
        HandToModel(tr.stationPassengers, tr.groupPassengers, std::min(tr.stationSlots, stations + 1), routed);
        NoteRiderEntries(tr);
    }
}

bool CarriesPassengers(int d) {
    return IsDiagramIndex(d) && g_diagrams[d].dType >= 0 && g_diagrams[d].dType < kDTypeSlots &&
           g_dTypes[g_diagrams[d].dType].passengerService != 0;
}

}  // namespace

int PassengerDemandFrom(int station) {
    int64_t sum = 0;
    for (int b = 1; b <= Stations(); ++b) sum += PassengerDemandBetween(station, b, 1);
    return ClampInt(sum);
}

int PassengerDemandTo(int station) {
    int64_t sum = 0;
    for (int a = 1; a <= Stations(); ++a) sum += PassengerDemandBetween(a, station, 1);
    return ClampInt(sum);
}

int PassengerDemandAt(int station) {
    return ClampInt(static_cast<int64_t>(PassengerDemandFrom(station)) + PassengerDemandTo(station));
}

int PassengerArrivalsRouted(int a, int b, int t, int g) {
    if (g < 0 || g >= kPassengerGroups) return 0;
    passenger::DemandIndex& demand = passenger::Demand();
    demand.Sync();
    OriginCurve origin;
    return Arrivals(demand, origin, a, b, t, g);
}

int PassengerArrivalsConventional(int a, int b, int t) {
    passenger::DemandIndex& demand = passenger::Demand();
    demand.Sync();
    OriginCurve origin;
    return Arrivals(demand, origin, a, b, t, -1);
}

void PassengerTick() {
    if (g_passengerOff) return;
    passenger::DemandIndex& demand = passenger::Demand();
    demand.Sync();
    const bool routed = RouteSearchModel();
    // Counts reach the other model's arrays only through a switch of the model or a restore of
    // the tables (a rollback, Initialize State, opened data), which sets the clock elsewhere than
    // the next second: the hand-over, a pass over every station and train, waits for one of them.
    static int lastModel = -1;
    static long long lastSecond = LLONG_MIN;
    if (static_cast<int>(routed) != lastModel || g_simTime != lastSecond + 1) HandPassengersToModel(routed);
    lastModel = routed;
    lastSecond = g_simTime;
    const int stations = Stations();
    const int now = g_simTime;
    const passenger::TimetableIndex* initial = g_spTrain ? &passenger::InitialTimetable() : nullptr;
    // The sources are header keys: nothing a second runs changes them.
    const bool graph = g_spGraph != 0;
    const bool hour = g_spHour != 0;
    const FirstLeft firstLeft(stations);
    for (int i = 1; i <= stations; ++i) {
        Station& si = g_stations[i];
        const int f = SurgeFactor(si);
        const int hi = si.passengerParam1;
        const bool hourly = hour && hi != 0;
        OriginCurve origin;
        // An origin without a curve of its own to any destination and without a curve to
        // everywhere around now brings nobody by the curves this second: its pairs only plan
        // again where their first train has left, each at its turn.
        bool quiet = false;
        if (graph && !demand.OwnCurvesFrom(i)) {
            FindOriginCurve(demand, origin, i, now);
            quiet = !origin.found;
        }
        if (quiet && !hourly && !routed) {
            // Each plan from now is looked at again from the next pair on, as pair by pair.
            for (int j = firstLeft(si, i, stations, now); j <= stations; j = NextLeft(si, j + 1, stations, now))
                if (j != i) ConventionalRoutesFromInitial(i);
        } else if (graph && !quiet && !routed) {
            ConventionalOriginArrivals(demand, origin, si, i, now, f, stations, hourly, firstLeft, [&](int j) {
                if (hourly) HourlyDraws(i, j, hi, f, false);
            });
        } else if (graph || hourly) {
            for (int j = 1; j <= stations; ++j) {
                if (j == i) continue;
                if (quiet) {
                    for (int g = routed ? 0 : -1; g < (routed ? kPassengerGroups : 0); ++g)
                        PlanAgainIfLeft(si, i, j, now, g);
                } else if (graph) {
                    if (routed) {
                        for (int g = 0; g < kPassengerGroups; ++g)
                            AddWaiting(i, j, g, static_cast<int64_t>(PairArrivals(demand, origin, si, i, j, now, g)) * f);
                    } else {
                        AddWaiting(i, j, -1, static_cast<int64_t>(PairArrivals(demand, origin, si, i, j, now, -1)) * f);
                    }
                }
                if (hourly) HourlyDraws(i, j, hi, f, routed);
            }
        }
        if (initial) TrainDemand(*initial, i, routed);
    }
    int64_t present = 0;
    for (int i = 1; i <= stations; ++i) present += g_stations[i].waitingTotal;
    for (int t = 1; IsTrainIndex(t); ++t) present += g_trains[t].onBoard;
    g_passengerCounts.passengerSeconds += present;
}

void CheckKeptPlannedLegs(bool on) { g_checkKeptLegs = on; }
unsigned long long KeptPlannedLegMisses() { return g_keptLegMisses; }

// Where a train's riders (stationPassengers) may be positive: [first, last] as its last
// exchanges left them, for its array, in a quiet stretch, while no other writer moved riders.
namespace {
struct RiderSpan {
    unsigned stretch = 0;
    unsigned writes = 0;
    const int* array = nullptr;
    int limit = 0;  // the destinations asked about: 1..limit
    int first = 1, last = 0;
};
std::vector<RiderSpan> g_riderSpans;
constexpr int kScanWhole = 64;
bool g_checkExchangeSpans = false;
ExchangeSpanCheck g_exchangeSpanCheck;

// The train's kept span for its array and destinations 1..last in the stretch (QuietStretchId()),
// null where none holds.
inline RiderSpan* KeptRiderSpan(unsigned stretch, int train, const int* array, int last) {
    if (stretch == 0 || static_cast<std::size_t>(train) >= g_riderSpans.size()) return nullptr;
    RiderSpan& k = g_riderSpans[static_cast<std::size_t>(train)];
    return k.stretch == stretch && k.writes == g_riderCountWrites && k.array == array && k.limit == last ? &k
                                                                                                         : nullptr;
}

void KeepRiderSpan(unsigned stretch, int train, const int* array, int last, int first, int to) {
    if (stretch == 0) return;
    if (g_riderSpans.size() <= static_cast<std::size_t>(train)) g_riderSpans.resize(static_cast<std::size_t>(train) + 1);
    g_riderSpans[static_cast<std::size_t>(train)] = RiderSpan{stretch, g_riderCountWrites, array, last, first, to};
}

// Whether some destination in [1, last] but outside [first, to] takes part (the check's look).
template <class TakesPart>
bool MissedOutside(int first, int to, int last, TakesPart takesPart) {
    if (first <= 1 && to >= last) return false;
    ++g_exchangeSpanCheck.checked;
    for (int j = 1; j <= last; ++j)
        if ((j < first || j > to) && takesPart(j)) {
            ++g_exchangeSpanCheck.misses;
            return true;
        }
    return false;
}
}  // namespace

namespace {
// The destinations 1..limit the group tables of a route-search exchange may reach, as one span
// [first, last] over the groups that take part (a table and the station's waiting counts):
// outside it every entry is unreached, and an unreached entry neither plans again nor names a
// leg. A search during the exchange may reach further: the span grows with it.
struct RoutedSpan {
    PassengerRouteEntry* const* tables;
    int* const* waiting;
    int limit;
    int first = INT_MAX, last = 0;
    RoutedSpan(PassengerRouteEntry* const* t, int* const* w, int l) : tables(t), waiting(w), limit(l) {
        for (int g = 0; g < kPassengerGroups; ++g) Renewed(g);
    }
    void Renewed(int g) {
        const PassengerRouteEntry* table = tables[g];
        if (!table || !waiting[g]) return;
        int from = 1, to = limit;
        RouteTableSpan(table, &from, &to);
        from = std::max(from, 1);
        to = std::min(to, limit);
        if (g_checkExchangeSpans &&
            MissedOutside(from, to, limit, [&](int j) { return table[j].cost != kUnreached; })) {
            from = 1;
            to = limit;
        }
        if (from > to) return;
        first = std::min(first, from);
        last = std::max(last, to);
    }
};
}  // namespace

void CheckKeptExchangeSpans(bool on) {
    // A short line's exchanges keep the riders' spans only while the check is on.
    if (on != g_checkExchangeSpans) g_riderSpans.clear();
    g_checkExchangeSpans = on;
    g_exchangeSpanCheck = ExchangeSpanCheck{};
}
ExchangeSpanCheck ExchangeSpanCheckCounts() { return g_exchangeSpanCheck; }

// The counts of an exchange stay in the int range: a demand from a file may fill a station with
// as many passengers as an int holds, and moving them on would wrap round.
namespace {
void AddCount(int& count, int n) { count = ClampInt(static_cast<int64_t>(count) + n); }
void SubCount(int& count, int n) { count = ClampInt(static_cast<int64_t>(count) - n); }
// The same for an entry of train t's per-station arrays: a count that moves is noted on t.
void AddRiders(Train& t, int& count, int n) {
    const int was = count;
    AddCount(count, n);
    if (count != was) NoteRiderEntries(t);
}
void SubRiders(Train& t, int& count, int n) {
    const int was = count;
    SubCount(count, n);
    if (count != was) NoteRiderEntries(t);
}
}  // namespace

int ExchangePassengers(int train) {
    if (g_passengerOff || !IsTrainIndex(train)) return 1;
    Train& t = g_trains[train];
    // 1. Which trains stop here, and whether they carry passengers (asked only where someone
    // would board).
    if (t.diagram > 0 && (!sim::TrainDiagram(t) || !t.event || !IsStopEvent(t.event))) return 1;
    int carries = -1;
    auto passengerTrain = [&] {
        if (carries < 0)
            carries = t.diagram < 0 ? t.diagram != INT_MIN && CarriesPassengers(-t.diagram)
                                    : t.diagram > 0 && CarriesPassengers(t.diagram);
        return carries != 0;
    };
    const bool onDiagram = t.diagram > 0;
    const bool routed = RouteSearchModel();
    // 2. Doors.
    const int64_t doors = static_cast<int64_t>(t.doorCount) * t.doorWidth / 500;
    const int n = ClampInt(std::max<int64_t>(1, doors));
    int C = RandomBetween(n, ClampInt(static_cast<int64_t>(n) * 3 / 2), ClampInt(static_cast<int64_t>(n) * 2));
    // A train under way neither alights, boards nor changes anyone.
    if (t.state < kStateBoarding || t.state > kStateDoorsClosing) {
        UpdateLoadPercent(t);
        return 1;
    }
    bool complete = true;
    const int s = sim::RailStation(t.headRail);
    const int state = t.state;
    const bool atStation = IsStationIndex(s) && s <= Stations() && s < t.stationSlots;
    const int stations = Stations();
    // The live index, taken when first needed: nothing edits the timetable during one exchange.
    const passenger::TimetableIndex* live = nullptr;
    auto laterStopAt = [&](const Train& x, int j) {
        if (!live) live = &passenger::LiveTimetable();
        return HasLaterStopAt(*live, x, j);
    };
    // The conventional model's scans look only where the kept spans let destinations take part
    // on a line of more stations than a few blocks of the scan: on a shorter one the whole scan
    // costs less than asking what is kept. The check looks at every line.
    const bool spans = stations > kScanWhole || g_checkExchangeSpans;
    // The quiet stretch, taken when first needed: nothing in an exchange breaks it.
    unsigned quiet = 0;
    bool quietKnown = false;
    auto stretch = [&] {
        if (!quietKnown) {
            quiet = QuietStretchId();
            quietKnown = true;
        }
        return quiet;
    };
    auto onBoard = [&](int j, int g) -> int& { return g >= 0 ? t.groupPassengers[g][j] : t.stationPassengers[j]; };
    const bool haveArrays = t.stationPassengers && t.groupPassengers[0] && t.groupPassengers[1] &&
                            t.groupPassengers[2] && t.groupPassengers[3];
    // 3. Alighting.
    if (state == kStateBoarding) {
        if (!atStation || !haveArrays) return 1;
        Station& st = g_stations[s];
        int A = C;
        if (st.scale == 1 && onDiagram) {
            // Tickets are collected at the doors the crew mans.
            const int crew = sim::TrainDiagram(t)->crew;
            const int64_t k = crew == 0 ? 1 : 2 * static_cast<int64_t>(crew);
            const int m = ClampInt(static_cast<int64_t>(t.doorWidth) * k / 1000);
            A = m < 1 ? 1 : RandomBetween(m, ClampInt(static_cast<int64_t>(m) * 3 / 2), ClampInt(static_cast<int64_t>(m) * 2));
        }
        for (int g = routed ? 0 : -1; g < (routed ? kPassengerGroups : 0); ++g) {
            int& riding = onBoard(s, g);
            const int x = std::max(0, std::min(A, riding));
            C -= x;
            SubRiders(t, riding, x);
            SubCount(t.onBoard, x);
            AddCount(st.alightedTotal, x);
            if (riding > 0) complete = false;
        }
    }
    // 4. Boarding.
    if (state >= 1 && state <= kStateDoorsClosing) {
        if (!atStation || !haveArrays) return 1;
        Station& st = g_stations[s];
        const int nb = ClampInt(doors);
        int B = RandomBetween(nb, ClampInt(static_cast<int64_t>(nb) * 3 / 2), ClampInt(static_cast<int64_t>(nb) * 2));
        if (t.loadPercent > 150) B = B / ((t.loadPercent - 150) / 10 + 1);
        if (t.loadPercent >= t.maxLoadPercent) B = 0;
        const bool closing = state == kStateBell || state == kStateDoorsClosing;
        // The destinations the train keeps counts for. In the conventional model only those with
        // passengers waiting are visited; the route-search groups visit every one, as each may
        // plan its routes again.
        const int last = std::min(stations, t.stationSlots - 1);
        if (!routed) {
            int* const waiting = st.nextDiagram ? st.waiting : nullptr;
            // A destination whose live route names no diagram boards nobody: only those the
            // station's last search could name are visited.
            int first = 1, to = last;
            if (waiting && spans) {
                LiveRouteSpan(s, stretch(), &first, &to);
                first = std::max(first, 1);
                to = std::min(to, last);
                if (g_checkExchangeSpans &&
                    MissedOutside(first, to, last, [&](int j) { return st.nextDiagram[j] != 0 && waiting[j] > 0; })) {
                    first = 1;
                    to = last;
                }
            }
            RiderSpan* riders = spans ? KeptRiderSpan(stretch(), train, t.stationPassengers, last) : nullptr;
            for (int j = waiting && first <= to ? NextPositive(waiting, first, to) : to + 1; j <= to;
                 j = NextPositive(waiting, j + 1, to)) {
                if (j == s) continue;
                const int nd = st.nextDiagram[j];
                bool take = TrainIndexRunning(nd) == train;
                if (!take && closing) {
                    const Train* planned = TrainRunning(nd);
                    const bool held = planned && ((planned->order == kOrderSuspend && planned->suspendTarget == 0) ||
                                                  (planned->order == kOrderNotice && planned->noticeClear == 0));
                    take = planned && (held || planned->delay > 60) && laterStopAt(t, j);
                }
                if (!take || !passengerTrain()) continue;
                const int b = std::max(0, std::min(B, waiting[j]));
                B -= b;
                if (b != 0) NoteStationEntries(st, kStationCounts);
                SubCount(waiting[j], b);
                SubCount(st.waitingTotal, b);
                AddRiders(t, t.stationPassengers[j], b);
                if (riders && t.stationPassengers[j] > 0) {
                    riders->first = std::min(riders->first, j);
                    riders->last = std::max(riders->last, j);
                }
                AddCount(t.onBoard, b);
                g_passengerCounts.boarded += b;
                if (waiting[j] > 10 && closing) complete = false;
            }
        } else {
            // A destination none of the tables reaches plans nothing again and boards nobody.
            RoutedSpan span(st.liveRoutes, st.groupWaiting, last);
            for (int j = span.first; j <= span.last; ++j) {
                if (j == s) continue;
                int left = 0;
                bool taken = false;
                for (int g = 0; g < kPassengerGroups; ++g) {
                    PassengerRouteEntry* table = st.liveRoutes[g];
                    if (!table || !st.groupWaiting[g]) continue;
                    if (FirstTrainLeft(table[j], g_simTime)) {
                        SearchPassengerRoutes(table, g, s, 0, g_simTime, 1, g_diagrams, g_diagramCount);
                        span.Renewed(g);
                    }
                    if (st.groupWaiting[g][j] <= 0) continue;
                    const int leg = LegFrom(table, j, s);
                    if (!leg || TrainIndexRunning(leg) != train || !passengerTrain()) continue;
                    const int b = std::max(0, std::min(B, st.groupWaiting[g][j]));
                    B -= b;
                    if (b != 0) NoteStationEntries(st, kStationCounts);
                    SubCount(st.groupWaiting[g][j], b);
                    SubCount(st.waitingTotal, b);
                    AddRiders(t, t.groupPassengers[g][j], b);
                    AddCount(t.onBoard, b);
                    g_passengerCounts.boarded += b;
                    AddCount(left, st.groupWaiting[g][j]);
                    taken = true;
                }
                if (taken && left > 10 && closing) complete = false;
            }
        }
    }
    // 5. Changing trains (not while the bell sounds or the doors close).
    if (state >= kStateBoarding && state <= kStateNoticeWait) {
        if (!atStation || !haveArrays) return 1;
        Station& st = g_stations[s];
        // What is left of the doors after alighting; a negative rest moves nobody.
        int room = std::max(0, C);
        static std::vector<int> leaving;  // other trains at s about to leave; kept for its room
        leaving.clear();
        bool leavingKnown = false;
        // As in boarding: the conventional model visits only the destinations with riders.
        const int last = std::min(stations, t.stationSlots - 1);
        if (!routed) {
            int* const riding = st.nextDiagram && st.waiting ? t.stationPassengers : nullptr;
            // Only where the train's riders may be; what is left after the step is kept.
            int first = 1, to = last;
            const RiderSpan* kept = riding && spans ? KeptRiderSpan(stretch(), train, riding, last) : nullptr;
            if (kept) {
                first = std::max(kept->first, 1);
                to = std::min(kept->last, last);
                if (g_checkExchangeSpans && MissedOutside(first, to, last, [&](int j) { return riding[j] > 0; })) {
                    first = 1;
                    to = last;
                }
            }
            // The step only lowers the train's counts: its riders stay among those visited.
            int seenFirst = INT_MAX, seenLast = 0;
            for (int j = riding && first <= to ? NextPositive(riding, first, to) : to + 1; j <= to;
                 j = NextPositive(riding, j + 1, to)) {
                if (spans) {
                    seenFirst = std::min(seenFirst, j);
                    seenLast = j;
                }
                if (j == s) continue;
                const int runner = TrainIndexRunning(st.nextDiagram[j]);
                bool change = runner != 0 && runner != train;
                if (!change) {
                    if (!leavingKnown) {
                        leavingKnown = true;
                        // The state first: it rules out most trains without a look at their rail.
                        for (int k = 1; IsTrainIndex(k); ++k)
                            if ((g_trains[k].state == kStateBell || g_trains[k].state == kStateDoorsClosing) &&
                                k != train && sim::RailStation(g_trains[k].headRail) == s)
                                leaving.push_back(k);
                    }
                    for (int k : leaving)
                        if (laterStopAt(g_trains[k], j)) {
                            change = true;
                            break;
                        }
                }
                if (!change) continue;
                const int x = std::min(room, riding[j]);
                room -= x;
                SubRiders(t, riding[j], x);
                SubCount(t.onBoard, x);
                if (x != 0) NoteStationEntries(st, kStationCounts);
                AddCount(st.waiting[j], x);
                AddCount(st.waitingTotal, x);
                if (riding[j] > 0) complete = false;
            }
            if (riding && spans) KeepRiderSpan(stretch(), train, riding, last, seenFirst, seenLast);
        } else {
            RoutedSpan span(t.groupRoutes, st.groupWaiting, last);
            for (int j = span.first; j <= span.last; ++j) {
                if (j == s) continue;
                for (int g = 0; g < kPassengerGroups; ++g) {
                    PassengerRouteEntry* table = t.groupRoutes[g];
                    if (!table || !st.groupWaiting[g]) continue;
                    if (FirstTrainLeft(table[j], g_simTime)) {
                        NoteRiderEntries(t);
                        SearchPassengerRoutes(table, g, s, train, g_simTime, 1, g_diagrams, g_diagramCount);
                        span.Renewed(g);
                    }
                    if (t.groupPassengers[g][j] <= 0) continue;
                    const int leg = LegFrom(table, j, s);
                    const int runner = TrainIndexRunning(leg);
                    if (!leg || runner == 0 || runner == train) continue;
                    const int x = std::min(room, t.groupPassengers[g][j]);
                    room -= x;
                    SubRiders(t, t.groupPassengers[g][j], x);
                    SubCount(t.onBoard, x);
                    if (x != 0) NoteStationEntries(st, kStationCounts);
                    AddCount(st.groupWaiting[g][j], x);
                    AddCount(st.waitingTotal, x);
                    if (t.groupPassengers[g][j] > 0) complete = false;
                }
            }
        }
    }
    // 6. Load factor.
    UpdateLoadPercent(t);
    return complete ? 1 : 0;
}

void UpdateLoadPercent(Train& t) {
    t.loadPercent = t.capacity > 0 ? ClampInt(static_cast<int64_t>(t.onBoard) * 100 / t.capacity) : 0;
}
