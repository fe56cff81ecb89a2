// The timetable of a line: two services (locals stopping everywhere, rapids stopping at the main
// stations and overtaking a local at a passing station), trainsets that turn back at the termini
// and go to the depot when they are not needed, and everything the diagrams refer to: train
// types, velocity types with their running times, stop times.
//
// Times come from the running times of the series (line.h, RunTime) with a margin, rounded up to
// the dia's time unit; the running times are stored in the velocity types exactly as the
// diagrams use them, so the program's automatic timing gives the same times again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "line.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "platform/text/cp932.h"

namespace sampleline {

namespace {

enum Pattern { kLocal = 0, kRapid = 1, kOut = 2, kIn = 3 };
constexpr int kVelocityOf[4] = {1, 2, 3, 3};
constexpr int kTypeOf[4] = {1, 2, 3, 3};
constexpr int kSeriesOf[2] = {1, 2};  // locals run the first series, rapids the second
constexpr int kDayEnd = 100800;
constexpr int kHeadway = 120;          // least seconds between two trains on one track
constexpr int kOvertakeGap = 120;      // an overtaken local leaves this long after the rapid
constexpr int kTrackGap = 60;          // least seconds between two trains on one platform
constexpr int kOutLead = 300;          // a set from the depot stands this long before its run
constexpr int kInDelay = 120;          // a set for the depot leaves this long after arriving
constexpr int kTimeUnit = 15;

std::string FormatTime(int t) { return plat::Format("%d:%02d:%02d", t / 3600, t / 60 % 60, t % 60); }

int RoundUp(double seconds, int unit) {
    const int s = static_cast<int>(std::ceil(seconds - 1e-9));
    return (s + unit - 1) / unit * unit;
}

struct RunEvent {
    int rail, kind, offset;
};

// One run from a departure to the next stop: its events (point passages and passed places, in
// order) with their offsets, and the running time to the stop.
struct RunInfo {
    int time = 0;
    std::vector<RunEvent> events;
    std::string problem;
};

// A place of a trip: a stop or a pass at a station (or the depot).
struct Place {
    int target;
    bool stop;
    int rail = 0;   // chosen once the platforms are known
    int arrive = 0; // arrival (or passing) time
    int depart = 0; // departure time of a stop (0 for the last place)
};

struct Trip {
    Pattern pattern;
    int direction;
    std::vector<Place> places;
    int line = 0;
    int set = 0;
    int next = -1;  // index of the set's next trip
    int diagram = 0;
    int track = -1;      // terminus track at the origin (index into the station's tracks)
    int endTrack = -1;   // terminus track at the destination
    int depotTrack = -1; // depot runs
    int Depart() const { return places.front().depart; }
    int Arrive() const { return places.back().arrive; }
    int Origin() const { return places.front().target; }
    int Destination() const { return places.back().target; }
};

struct SetInfo {
    int series;
    int first = -1;  // first trip; the set stands on its first place's track at the start
};

class TimetableBuilder {
public:
    TimetableBuilder(const LineDef& line, const Layout& layout, int language, Summary* summary)
        : line_(line), layout_(layout), lang_(language), summary_(summary) {}
    std::string Build();

private:
    const LineDef& line_;
    const Layout& layout_;
    const int lang_;
    Summary* summary_;
    std::vector<Trip> trips_;
    std::vector<SetInfo> sets_;
    std::map<std::tuple<int, int, int, int>, int> stored_;  // (velocity, from, to, kind) -> seconds
    std::map<std::tuple<int, int, std::vector<int>>, RunInfo> runs_;
    std::string problem_;

    // The line being built.
    const LineLayout* cur_ = nullptr;
    int lineIndex_ = 0;
    int Stations() const { return cur_->stations; }
    int City() const { return cur_->first; }
    int Outer() const { return cur_->first + cur_->stations - 1; }
    int Depot() const { return cur_->depot; }
    const StationDef& Def(int target) const { return line_.stations[target - cur_->first]; }
    const ServiceDef& Service() const { return lineIndex_ == 0 ? line_.service : line_.copies[lineIndex_ - 1].service; }
    void Merge(std::vector<Trip>* trips, std::vector<SetInfo>* sets);

    void Fail(const std::string& p) {
        if (problem_.empty()) problem_ = p;
    }
    Performance PerformanceOf(int velocity) const;
    int StopTime(int target, int rail, Pattern pattern) const;
    const RunInfo& RunBetween(int velocity, int from, const std::vector<int>& passes, int to);
    void Store(int velocity, int from, int to, int kind, int seconds);

    void Reference();
    int StationRail(int target, int direction, Pattern pattern) const;
    std::vector<Place> Route(Pattern pattern, int direction) const;
    int TimeStops(Trip* trip);
    void Services();
    bool Headways();
    void Chain();
    void Dump() const;
    int DepotRunTime(Pattern pattern, int from, int to);
    bool AssignTracks();
    void Diagrams();
    void Trainsets();
};

Performance TimetableBuilder::PerformanceOf(int velocity) const {
    // The deadhead velocity type is run by both series: take the weaker.
    const int series = velocity == 1 ? 1 : 2;
    const Series& s = g_series[series];
    Performance p;
    p.acceleration = s.acceleration / 1024.0 / 3.6 * 0.9;
    p.braking = 2.5 / 3.6;
    const int top = std::min(s.maxSpeed, g_velocities[velocity].maxSpeed);
    p.maxSpeed = top / 3.6;
    return p;
}

int TimetableBuilder::StopTime(int target, int rail, Pattern pattern) const {
    return LookupStopTimeFor(g_stopTimes, target, rail, 0, kTypeOf[pattern], kVelocityOf[pattern]);
}

void TimetableBuilder::Store(int velocity, int from, int to, int kind, int seconds) {
    const auto key = std::make_tuple(velocity, from, to, kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP ? 2 : kind);
    auto found = stored_.find(key);
    if (found != stored_.end()) {
        if (found->second != seconds)
            Fail(plat::Format("running time %d -> %d (kind %d) is both %d and %d s", from, to, kind, found->second, seconds));
        return;
    }
    stored_[key] = seconds;
    StoreRequireTime(from, to, kind, velocity, seconds);
}

const RunInfo& TimetableBuilder::RunBetween(int velocity, int from, const std::vector<int>& passes, int to) {
    std::vector<int> key = passes;
    key.push_back(to);
    const auto k = std::make_tuple(velocity, from, key);
    auto found = runs_.find(k);
    if (found != runs_.end()) return found->second;
    RunInfo& run = runs_[k];

    // The rails of the run and its events, place by place, as the program's own route search
    // finds them.
    std::vector<int> rails{from};
    std::vector<std::pair<int, int>> events;  // (index into rails, kind)
    int cur = from;
    for (std::size_t leg = 0; leg <= passes.size(); ++leg) {
        const int place = leg < passes.size() ? passes[leg] : to;
        std::vector<DEvent> path{DEvent{cur, 0, DEV_DEPARTURE}};
        if (!SearchRailPath(path, place)) {
            run.problem = plat::Format("no way from rail %d to rail %d", cur, place);
            Fail(run.problem);
            return run;
        }
        int at = cur;
        for (std::size_t i = 1; i < path.size(); ++i) {
            const DEvent& e = path[i];
            if (e.kind == DEV_POINT_BRANCH) {
                // The branch taken leaves the rail it follows: plain rails may come first.
                while (std::abs(g_rails[e.rail].prevRail) != at) {
                    at = std::abs(g_rails[at].nextRail);
                    rails.push_back(at);
                }
                rails.push_back(e.rail);
                at = e.rail;
            } else {
                while (at != e.rail) {
                    at = std::abs(g_rails[at].nextRail);
                    rails.push_back(at);
                }
            }
            if (e.kind == DEV_POINT_BRANCH || e.kind == DEV_POINT_PASSAGE)
                events.emplace_back(static_cast<int>(rails.size()) - 1, e.kind);
        }
        if (leg < passes.size()) events.emplace_back(static_cast<int>(rails.size()) - 1, DEV_PASS);
        cur = place;
    }
    std::vector<double> entries;
    const double raw = RunTime(rails, PerformanceOf(velocity), &entries);
    run.time = RoundUp(raw * 1.06 + 6.0, kTimeUnit);
    for (const auto& [index, kind] : events) {
        const int offset = std::min(run.time - 1, static_cast<int>(std::lround(entries[index] * 1.06 + 2.0)));
        run.events.push_back(RunEvent{rails[index], kind, std::max(1, offset)});
    }
    return run;
}

// Train types, velocity types and stop times.
void TimetableBuilder::Reference() {
    const bool en = lang_ == 1;
    for (DType& t : g_dTypes) t = DType{};
    struct TypeDef {
        const char* letter[2];
        const char* shortName[2];
        const char* name[2];
        int service;
        std::uint32_t colour;
        int penStyle;
    };
    const TypeDef types[] = {
        {{"普", "L"}, {"普通", "Local"}, {"普通", "Local"}, 1, 0x00A05000, 0},
        {{"快", "R"}, {"快速", "Rapid"}, {"快速", "Rapid"}, 1, 0x000000E0, 0},
        {{"回", "O"}, {"回送", "Not in Svc"}, {"回送", "Not in Service"}, 0, 0x00808080, 2},
    };
    for (int i = 0; i < 3; ++i) {
        DType& t = g_dTypes[i + 1];
        t.passengerService = types[i].service;
        t.lineStyle.ForLine = 1;
        t.lineStyle.nPenStyle = types[i].penStyle;
        t.lineStyle.nPointWidth = i == 1 ? 1500 : 1000;
        t.lineStyle.colour = types[i].colour;
        plat::CopyText(t.letterName, sizeof t.letterName, types[i].letter[en]);
        plat::CopyText(t.shortName, sizeof t.shortName, types[i].shortName[en]);
        plat::CopyText(t.name, sizeof t.name, types[i].name[en]);
    }
    g_dTypeLast = 3;

    FreeAllVelocityEntries();
    const struct {
        const char* name[2];
        const char* shortName[2];
        int series, maxSpeed;
    } velocities[] = {
        {{"各駅停車", "All stations"}, {"各停", "Local"}, 1, 100},
        {{"快速", "Rapid"}, {"快速", "Rapid"}, 2, 110},
        {{"回送", "Empty"}, {"回送", "Empty"}, 2, 60},
    };
    for (int v = 1; v <= 3; ++v) {
        Velocity& vel = g_velocities[v];
        InitVelocity(&vel);
        vel.measuringSeries = velocities[v - 1].series;
        vel.maxSpeed = velocities[v - 1].maxSpeed;
        plat::CopyText(vel.name, sizeof vel.name, velocities[v - 1].name[en]);
        plat::CopyText(vel.shortName, sizeof vel.shortName, velocities[v - 1].shortName[en]);
    }
    g_velocityCount = 3;

    // Standard stops: the dia's standard at most stations, longer at the main stations and the
    // termini; turnarounds at the termini.
    ResetStopTimes();
    for (std::size_t li = 0; li < layout_.lines.size(); ++li) {
        const LineLayout& l = layout_.lines[li];
        const ServiceDef& service = li == 0 ? line_.service : line_.copies[li - 1].service;
        for (int k = 0; k < l.stations; ++k) {
            const int t = l.first + k;
            const StationDef& s = line_.stations[k];
            const bool terminus = s.kind == StationKind::TerminusLeft || s.kind == StationKind::TerminusRight;
            if (terminus || s.scale >= 3)
                g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, t, 0, 0, 0, 0, terminus ? 60 : 45);
            if (terminus) g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, t, 0, 1, 0, 0, service.turnaround);
        }
        g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, l.depot, 0, 0, 0, 0, 60);
    }
}

int TimetableBuilder::StationRail(int target, int direction, Pattern pattern) const {
    const StationRails& r = layout_.rails[target];
    return pattern == kRapid ? r.rapidRail[direction] : r.localRail[direction];
}

// The stations a run of a service meets, in order, with their stops.
std::vector<Place> TimetableBuilder::Route(Pattern pattern, int direction) const {
    std::vector<Place> places;
    const int n = Stations();
    for (int k = 0; k < n; ++k) {
        const int t = City() + (direction == 2 ? k : n - 1 - k);
        const StationDef& s = Def(t);
        const bool end = k == 0 || k == n - 1;
        places.push_back(Place{t, end || pattern == kLocal || s.rapidStop});
        if (!end) places.back().rail = StationRail(t, direction, pattern);
    }
    return places;
}

// Times of a revenue trip from its departure: every run is timed with the longest of the ways
// its terminus tracks give, so that the times hold whichever track the trip gets. Returns the
// trip's arrival.
int TimetableBuilder::TimeStops(Trip* trip) {
    const int velocity = kVelocityOf[trip->pattern];
    std::vector<Place>& pl = trip->places;
    const int last = static_cast<int>(pl.size()) - 1;
    const StationRails& origin = layout_.rails[pl.front().target];
    const StationRails& dest = layout_.rails[pl.back().target];
    int anchor = 0;
    int t = pl.front().depart;
    for (int k = 1; k <= last; ++k) {
        if (!pl[k].stop) continue;
        std::vector<int> passes;
        for (int j = anchor + 1; j < k; ++j) passes.push_back(pl[j].rail);
        std::vector<int> froms = anchor == 0 ? origin.depart : std::vector<int>{pl[anchor].rail};
        std::vector<int> tos = k == last ? dest.arrive : std::vector<int>{pl[k].rail};
        int time = 0;
        for (int f : froms)
            for (int to : tos) time = std::max(time, RunBetween(velocity, f, passes, to).time);
        for (int j = anchor + 1; j < k; ++j) {
            // Passed places: the offset of the first way (they differ by seconds only).
            const RunInfo& run = RunBetween(velocity, froms[0], passes, tos[0]);
            for (const RunEvent& e : run.events)
                if (e.kind == DEV_PASS && e.rail == pl[j].rail) pl[j].arrive = t + e.offset;
        }
        pl[k].arrive = t + time;
        if (k < last) pl[k].depart = pl[k].arrive + StopTime(pl[k].target, pl[k].rail, trip->pattern);
        t = pl[k].depart;
        anchor = k;
    }
    return pl[last].arrive;
}

// Locals every offPeak seconds (peak seconds in the peak windows of their origin), a rapid
// rapidLag seconds behind each local of the off-peak grid while rapids run; the local a rapid
// follows waits for it at the first passing station of its way.
void TimetableBuilder::Services() {
    const ServiceDef& sv = Service();
    // Peak windows begin and end on the off-peak grid, so that the locals after a peak are on it
    // again and rapids keep following them.
    for (const auto* peaks : {&sv.peaksDown, &sv.peaksUp})
        for (const auto& [a, b] : *peaks)
            if ((a - sv.firstLocal) % sv.offPeak || (b - sv.firstLocal) % sv.offPeak) Fail("a peak window is off the grid");
    for (int direction = 2; direction >= 1; --direction) {
        const auto& peaks = direction == 2 ? sv.peaksDown : sv.peaksUp;
        auto inPeak = [&](int t) {
            for (const auto& [a, b] : peaks)
                if (a <= t && t < b) return true;
            return false;
        };
        std::vector<int> times;
        const int first = direction == 2 ? std::max(sv.firstLocal, sv.firstLocalDown) : sv.firstLocal;
        const int last = direction == 1 && sv.lastLocalUp ? std::min(sv.lastLocal, sv.lastLocalUp) : sv.lastLocal;
        for (int t = first; t <= last;) {
            times.push_back(t);
            t += inPeak(t) || inPeak(t + sv.peak) ? sv.peak : sv.offPeak;
        }
        for (std::size_t i = 0; i < times.size(); ++i) {
            const int t = times[i];
            Trip local{kLocal, direction, Route(kLocal, direction)};
            local.places.front().depart = t;
            TimeStops(&local);
            // Rapids keep the off-peak interval all day: they follow the locals of that grid.
            // Where the locals run closer (the peaks of a dense timetable) there is no room for
            // a rapid between two of them.
            const bool onGrid = (t - sv.firstLocal) % sv.offPeak == 0;
            const bool room = i + 1 == times.size() || times[i + 1] - t >= sv.rapidLag + kHeadway;
            const int firstRapid = direction == 2 ? std::max(sv.firstRapid, sv.firstRapidDown) : sv.firstRapid;
            const int lastRapid = direction == 1 && sv.lastRapidUp ? std::min(sv.lastRapid, sv.lastRapidUp) : sv.lastRapid;
            const bool rapid = onGrid && room && t + sv.rapidLag >= firstRapid && t + sv.rapidLag <= lastRapid;
            if (rapid) {
                Trip r{kRapid, direction, Route(kRapid, direction)};
                r.places.front().depart = t + sv.rapidLag;
                TimeStops(&r);
                // The overtaking: the first passing station where the rapid stops.
                for (std::size_t k = 1; k + 1 < local.places.size(); ++k) {
                    const int target = local.places[k].target;
                    if (Def(target).kind != StationKind::Passing) continue;
                    const Place& rp = r.places[k];
                    const int rapidLeaves = rp.stop ? rp.depart : rp.arrive;
                    const int wait = rapidLeaves + kOvertakeGap - local.places[k].depart;
                    if (wait > 0)
                        for (std::size_t j = k; j < local.places.size(); ++j) {
                            if (j > k) local.places[j].arrive += wait;
                            if (local.places[j].depart) local.places[j].depart += wait;
                        }
                    break;
                }
                trips_.push_back(local);
                trips_.push_back(r);
            } else {
                trips_.push_back(local);
            }
        }
    }
}

// No train catches up with the one ahead between two stations: consecutive trains leave (or
// pass) a station and reach (or pass) the next one at least the headway apart.
bool TimetableBuilder::Headways() {
    const int n = Stations();
    for (int direction = 1; direction <= 2; ++direction) {
        for (int k = 0; k + 1 < n; ++k) {
            std::vector<std::pair<int, int>> at;  // (leaves the first, reaches the second)
            for (const Trip& trip : trips_) {
                if (trip.direction != direction || trip.pattern > kRapid) continue;
                const Place& a = trip.places[k];
                const Place& b = trip.places[k + 1];
                at.emplace_back(a.stop ? a.depart : a.arrive, b.arrive);
            }
            std::sort(at.begin(), at.end());
            for (std::size_t i = 1; i < at.size(); ++i) {
                if (at[i].first - at[i - 1].first < kHeadway || at[i].second - at[i - 1].second < kHeadway) {
                    Fail(plat::Format("direction %d, stations %d-%d: trains leaving at %d and %d come too close",
                                      direction, k + 1, k + 2, at[i - 1].first, at[i].first));
                    return false;
                }
            }
        }
    }
    return true;
}

int TimetableBuilder::DepotRunTime(Pattern pattern, int from, int to) {
    return RunBetween(kVelocityOf[pattern], from, {}, to).time;
}

// Trainsets turn back at both termini, first come first served per series. At the outer
// terminus a set that would wait too long goes to the depot, and a departure that finds no set
// takes one from there; at the city terminus the sets of the first departures stand there from
// the start. Sets left at the outer terminus at the end of the day go to the depot while it has
// room.
void TimetableBuilder::Chain() {
    std::sort(trips_.begin(), trips_.end(), [](const Trip& a, const Trip& b) {
        return std::make_tuple(a.Depart(), a.direction, a.pattern) < std::make_tuple(b.Depart(), b.direction, b.pattern);
    });
    struct Waiting {
        int set, trip, ready, arrived;
    };
    const int outer = Outer();
    std::vector<Waiting> waiting[2][2];  // [terminus: 0 city, 1 outer][service]
    std::vector<std::pair<int, int>> inDepot[2];  // (set, ready) per service
    std::vector<Trip> depotRuns;
    const ServiceDef& sv = Service();
    // The longest runs between the depot's tracks and the terminus' platforms: the waiting rules
    // hold whichever tracks the runs get.
    int outMax = 0, inMax = 0;
    const StationRails& platforms = layout_.rails[outer];
    const StationRails& tracks = layout_.rails[Depot()];
    for (std::size_t k = 0; k < tracks.depart.size(); ++k)
        for (std::size_t j = 0; j < platforms.depart.size(); ++j) {
            outMax = std::max(outMax, DepotRunTime(kOut, tracks.depart[k], platforms.depart[j]));
            inMax = std::max(inMax, DepotRunTime(kIn, platforms.arrive[j], tracks.arrive[k]));
        }

    auto toDepot = [&](const Waiting& w, int service) {
        Trip run{kIn, 2, {}};
        run.places.push_back(Place{outer, true});
        run.places.push_back(Place{Depot(), true});
        run.places[0].depart = w.arrived + kInDelay;
        run.places[1].arrive = run.places[0].depart + inMax;
        run.set = w.set;
        depotRuns.push_back(run);
        inDepot[service].emplace_back(w.set, run.places[1].arrive + 120);
    };

    const int revenue = static_cast<int>(trips_.size());
    std::vector<int> departures[2];  // from the outer terminus, per service, in time order
    for (const Trip& trip : trips_)
        if (trip.Origin() == outer) departures[trip.pattern].push_back(trip.Depart());
    for (int i = 0; i < revenue; ++i) {
        Trip& trip = trips_[i];
        const int service = trip.pattern;
        const int end = trip.Origin() == outer ? 1 : 0;
        // Sets that have waited too long at the outer terminus go to the depot first.
        for (int s = 0; s < 2; ++s) {
            auto& q = waiting[1][s];
            for (auto it = q.begin(); it != q.end();) {
                const int inDepotNow = static_cast<int>(inDepot[0].size() + inDepot[1].size());
                if (it->arrived + sv.idleToDepot <= trip.Depart() && inDepotNow < line_.depotTracks) {
                    toDepot(*it, s);
                    it = q.erase(it);
                } else {
                    ++it;
                }
            }
        }
        auto& q = waiting[end][service];
        auto best = q.end();
        for (auto it = q.begin(); it != q.end(); ++it)
            if (it->ready <= trip.Depart() && (best == q.end() || it->arrived < best->arrived)) best = it;
        int set = 0;
        if (best != q.end()) {
            set = best->set;
            trips_[best->trip].next = i;
            q.erase(best);
        } else if (end == 1) {
            // From the depot: a set that has been there longest, or one that starts the day there.
            auto& d = inDepot[service];
            auto from = d.end();
            for (auto it = d.begin(); it != d.end(); ++it)
                if (it->second + outMax + kOutLead <= trip.Depart()) {
                    from = it;
                    break;
                }
            if (from != d.end()) {
                set = from->first;
                d.erase(from);
            } else {
                sets_.push_back(SetInfo{kSeriesOf[service]});
                set = static_cast<int>(sets_.size());
            }
            Trip run{kOut, 1, {}};
            run.places.push_back(Place{Depot(), true});
            run.places.push_back(Place{outer, true});
            run.places[1].arrive = trip.Depart() - kOutLead;
            run.places[0].depart = run.places[1].arrive - outMax;
            run.set = set;
            depotRuns.push_back(run);
        } else {
            sets_.push_back(SetInfo{kSeriesOf[service]});
            set = static_cast<int>(sets_.size());
        }
        trip.set = set;
        const Waiting arriving{set, i, trip.Arrive() + sv.turnaround, trip.Arrive()};
        if (trip.Destination() != outer) {
            waiting[0][service].push_back(arriving);
            continue;
        }
        // At the outer terminus: the departure this set will get, first come first served after
        // the sets already there; when that is too far off it goes to the depot at once.
        std::vector<Waiting> queue = waiting[1][service];
        std::sort(queue.begin(), queue.end(), [](const Waiting& a, const Waiting& b) { return a.arrived < b.arrived; });
        queue.push_back(arriving);
        int wait = sv.idleToDepot + 1;
        for (int d : departures[service]) {
            if (d < trip.Depart()) continue;
            auto taken = std::find_if(queue.begin(), queue.end(), [&](const Waiting& w) { return w.ready <= d; });
            if (taken == queue.end()) continue;
            if (taken->set == set) {
                wait = d - arriving.arrived;
                break;
            }
            queue.erase(taken);
        }
        const int inDepotNow = static_cast<int>(inDepot[0].size() + inDepot[1].size());
        if (wait > sv.idleToDepot && inDepotNow < line_.depotTracks) {
            toDepot(arriving, service);
        } else {
            waiting[1][service].push_back(arriving);
        }
    }
    // The end of the day.
    int nightInDepot = 0;
    for (int s = 0; s < 2; ++s) nightInDepot += static_cast<int>(inDepot[s].size());
    std::vector<Waiting> last;
    for (int s = 0; s < 2; ++s)
        for (const Waiting& w : waiting[1][s]) last.push_back(w);
    std::sort(last.begin(), last.end(), [](const Waiting& a, const Waiting& b) { return a.arrived < b.arrived; });
    for (const Waiting& w : last)
        if (nightInDepot < line_.depotTracks) {
            toDepot(w, trips_[w.trip].pattern);
            ++nightInDepot;
        }

    // Depot runs join the trips; every set's trips are linked in time order.
    for (Trip& run : depotRuns) trips_.push_back(run);
    std::vector<std::vector<int>> bySet(sets_.size() + 1);
    for (int i = 0; i < static_cast<int>(trips_.size()); ++i) bySet[trips_[i].set].push_back(i);
    for (int s = 1; s <= static_cast<int>(sets_.size()); ++s) {
        auto& list = bySet[s];
        std::sort(list.begin(), list.end(), [&](int a, int b) { return trips_[a].Depart() < trips_[b].Depart(); });
        for (std::size_t k = 0; k < list.size(); ++k) trips_[list[k]].next = k + 1 < list.size() ? list[k + 1] : -1;
        if (!list.empty()) sets_[s - 1].first = list.front();
    }
}

// Tracks at the termini and in the depot: every stay of a set (from its arrival, or the start of
// the day, to its departure, or the end of the day) gets a track that no other stay uses then.
void TimetableBuilder::Dump() const {
    if (!std::getenv("VELMORA_SAMPLE_DEBUG")) return;
    for (int s = 1; s <= static_cast<int>(sets_.size()); ++s) {
        std::fprintf(stderr, "set %d (series %d):", s, sets_[s - 1].series);
        for (int i = sets_[s - 1].first; i >= 0; i = trips_[i].next)
            std::fprintf(stderr, " [%c%d %s %d->%d %s]", "LROI"[trips_[i].pattern], trips_[i].direction,
                         FormatTime(trips_[i].Depart()).c_str(), trips_[i].Origin(), trips_[i].Destination(),
                         FormatTime(trips_[i].Arrive()).c_str());
        std::fprintf(stderr, "\n");
    }
}

bool TimetableBuilder::AssignTracks() {
    struct Stay {
        int from, to;
        int arriving;   // trip that ends on the track (-1: the set stands there at the start)
        int leaving;    // trip that starts from it (-1: stays for the night)
        int set;
    };
    std::map<int, std::vector<Stay>> stays;  // by target
    for (int i = 0; i < static_cast<int>(trips_.size()); ++i) {
        const Trip& trip = trips_[i];
        const int next = trip.next;
        int to = next >= 0 ? trips_[next].Depart() : kDayEnd;
        // A run into the depot holds its track from the moment it leaves; a run out of it until
        // it has arrived: the times of depot runs are set only once the tracks are known.
        if (next >= 0 && trips_[next].pattern == kOut) to = trips_[next].Arrive();
        int from = trip.Arrive();
        if (trip.pattern == kIn) from = trip.Depart();
        const int dest = trip.Destination();
        if (dest == City() || dest == Outer() || dest == Depot()) stays[dest].push_back(Stay{from, to, i, next, trip.set});
    }
    for (int s = 1; s <= static_cast<int>(sets_.size()); ++s) {
        const int first = sets_[s - 1].first;
        if (first < 0) continue;
        const Trip& trip = trips_[first];
        int to = trip.pattern == kOut ? trip.Arrive() : trip.Depart();
        stays[trip.Origin()].push_back(Stay{0, to, -1, first, s});
    }
    for (auto& [target, list] : stays) {
        const int tracks = static_cast<int>(layout_.rails[target].arrive.size());
        std::sort(list.begin(), list.end(), [](const Stay& a, const Stay& b) { return a.from < b.from; });
        std::vector<int> freeFrom(tracks, -kDayEnd);
        for (const Stay& st : list) {
            int best = -1;
            for (int k = 0; k < tracks; ++k) {
                if (freeFrom[k] + kTrackGap > st.from) continue;
                // Terminus tracks in turn (the one free longest); depot tracks from the first.
                if (best < 0 || (target != Depot() && freeFrom[k] < freeFrom[best])) best = k;
            }
            if (best < 0) {
                if (std::getenv("VELMORA_SAMPLE_DEBUG"))
                    for (const Stay& o : list)
                        if (o.to > st.from - 1800 && o.from < st.to)
                            std::fprintf(stderr, "stay %s-%s set %d\n", FormatTime(o.from).c_str(), FormatTime(o.to).c_str(), o.set);
                Fail(plat::Format("station %d: no free track at %s", target, FormatTime(st.from).c_str()));
                return false;
            }
            freeFrom[best] = st.to;
            if (st.arriving >= 0) {
                Trip& a = trips_[st.arriving];
                (a.pattern == kIn ? a.depotTrack : a.endTrack) = best;
            }
            if (st.leaving >= 0) {
                Trip& l = trips_[st.leaving];
                (l.pattern == kOut ? l.depotTrack : l.track) = best;
            }
        }
    }
    // Depot runs: the platform at the outer terminus is the one of the revenue trip they join.
    for (Trip& trip : trips_) {
        if (trip.pattern == kOut) trip.endTrack = trips_[trip.next].track;
        if (trip.pattern == kIn)
            for (const Trip& p : trips_)
                if (p.next >= 0 && &trips_[p.next] == &trip) trip.track = p.endTrack;
    }
    return true;
}

void TimetableBuilder::Diagrams() {
    // Rails of the termini and depot runs, and the depot runs' times.
    for (Trip& trip : trips_) {
        Place& o = trip.places.front();
        Place& d = trip.places.back();
        const StationRails& ro = layout_.rails[o.target];
        const StationRails& rd = layout_.rails[d.target];
        if (trip.pattern == kOut) {
            o.rail = ro.depart[trip.depotTrack];
            d.rail = rd.depart[trip.endTrack];  // the set arrives on the rail it leaves from
            o.depart = d.arrive - DepotRunTime(kOut, o.rail, d.rail);
        } else if (trip.pattern == kIn) {
            o.rail = ro.arrive[trip.track];  // it leaves from the rail it arrived on
            d.rail = rd.arrive[trip.depotTrack];
            d.arrive = o.depart + DepotRunTime(kIn, o.rail, d.rail);
        } else {
            o.rail = ro.depart[trip.track];
            d.rail = rd.arrive[trip.endTrack];
        }
    }

    // Train numbers: per service and direction in order of departure, odd numbers down; runs to
    // and from the depot share the 9000s.
    std::vector<int> order(trips_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return trips_[a].Depart() < trips_[b].Depart(); });
    std::map<std::tuple<int, int, int>, int> count;  // (line, pattern, direction)
    const int base[4] = {1000, 3000, 9000, 9000};

    AllocDiagramTable(static_cast<int>(trips_.size()));
    g_diagramCount = static_cast<int>(trips_.size());
    int number = 0;
    for (int i : order) trips_[i].diagram = ++number;
    const int capacity = CurrentDEventListCapacity();
    for (int i : order) {
        Trip& trip = trips_[i];
        const int velocity = kVelocityOf[trip.pattern];
        const int type = kTypeOf[trip.pattern];
        std::vector<DEvent> ev;
        ev.push_back(DEvent{trip.places[0].rail, trip.places[0].depart, DEV_DEPARTURE});
        int anchor = 0;
        const int last = static_cast<int>(trip.places.size()) - 1;
        for (int k = 1; k <= last; ++k) {
            Place& p = trip.places[k];
            if (!p.stop) continue;
            std::vector<int> passes;
            for (int j = anchor + 1; j < k; ++j) passes.push_back(trip.places[j].rail);
            const Place& a = trip.places[anchor];
            const RunInfo& run = RunBetween(velocity, a.rail, passes, p.rail);
            for (const RunEvent& e : run.events) {
                ev.push_back(DEvent{e.rail, a.depart + e.offset, e.kind});
                Store(velocity, a.rail, e.rail, e.kind, e.offset);
            }
            const int running = p.arrive - a.depart;
            if (running < run.time) Fail(plat::Format("diagram %d runs faster than its series can", trip.diagram));
            Store(velocity, a.rail, p.rail, DEV_ARRIVAL, running);
            if (k == last) {
                ev.push_back(DEvent{p.rail, p.arrive, DEV_ARRIVAL});
                break;
            }
            const int standard = StopTime(p.target, p.rail, trip.pattern);
            if (p.depart - p.arrive > standard) {
                // A longer stop than the standard one: the arrival, the adjustment that keeps the
                // wait, then the departure.
                ev.push_back(DEvent{p.rail, p.arrive, DEV_ARRIVAL});
                ev.push_back(DEvent{p.rail, p.arrive + standard, DEV_ADJUSTMENT});
                ev.push_back(DEvent{p.rail, p.depart, DEV_DEPARTURE});
            } else {
                ev.push_back(DEvent{p.rail, p.depart, DEV_DEPARTURE});
            }
            anchor = k;
        }
        ev.push_back(DEvent{ev.back().rail, ev.back().time, DEV_END});
        // Passed places lie between the point passages of their runs: keep the list in time order.
        std::stable_sort(ev.begin() + 1, ev.end() - 1, [](const DEvent& x, const DEvent& y) { return x.time < y.time; });

        Diagram& d = g_diagrams[trip.diagram];
        InitDiagram(&d);
        DEvent* list = EnsureDEventList(&d, std::max(capacity, static_cast<int>(ev.size()) + 1));
        for (std::size_t k = 0; k < ev.size(); ++k) list[k] = ev[k];
        d.direction = trip.direction;
        d.dType = type;
        d.velocity = velocity;
        d.crew = 1;
        d.patternChanged = 1;
        d.reserved12 = 1;
        d.coupledApplyAll = 1;
        d.destTarget = 1;
        const int n = ++count[{trip.line, trip.pattern, trip.direction}];
        const int num = 10000 * trip.line + base[trip.pattern] + 2 * n - (trip.direction == 2 ? 1 : 0);
        std::snprintf(d.trainNumber, sizeof d.trainNumber, "%d", num);
        UpdateDiagramTimeSpan(&d);
    }
    for (Trip& trip : trips_) {
        Diagram& d = g_diagrams[trip.diagram];
        d.nextDiagram = trip.next >= 0 ? trips_[trip.next].diagram : 0;
        AutoSetDestination(trip.diagram);
        summary_->diagrams++;
        if (trip.pattern == kLocal) summary_->localTrips++;
        if (trip.pattern == kRapid) summary_->rapidTrips++;
        if (trip.pattern >= kOut) summary_->depotMoves++;
    }
    summary_->revenueTrips = summary_->localTrips + summary_->rapidTrips;
}

void TimetableBuilder::Trainsets() {
    const int n = static_cast<int>(sets_.size());
    AllocUnitTable(n);
    g_unitCount = n;
    AllocTrainTable(n);
    g_trainCount = n;
    int perSeries[3] = {0, 0, 0};
    for (int s = 1; s <= n; ++s) {
        const SetInfo& info = sets_[s - 1];
        const Trip& first = trips_[info.first];
        Unit& u = g_units[s];
        InitUnit(&u);
        u.diagram = first.diagram;
        u.train = s;
        u.series = info.series;
        const int k = ++perSeries[info.series];
        std::snprintf(u.name, sizeof u.name, "%dF", (info.series == 1 ? 1000 : 3000) + k);
        Train& t = g_trains[s];
        t.diagram = first.diagram;
        t.firstUnit = s;
        plat::CopyText(t.name, sizeof t.name, u.name);
        PlaceTrainOnRail(&t, first.places.front().rail);
        t.headRail = first.places.front().rail;
    }
    for (int i = 1; i <= 2; ++i) g_series[i].keepCount = perSeries[i];
    summary_->trainsets = n;
    summary_->localSets = perSeries[1];
    summary_->rapidSets = perSeries[2];
    RecomputeDiagramUnits();
    DeriveCouplingMarks();
    UpdateAllTrainDisplayNames();
}

void TimetableBuilder::Merge(std::vector<Trip>* trips, std::vector<SetInfo>* sets) {
    const int tripBase = static_cast<int>(trips->size()), setBase = static_cast<int>(sets->size());
    for (Trip& t : trips_) {
        if (t.next >= 0) t.next += tripBase;
        t.set += setBase;
        t.line = lineIndex_;
        trips->push_back(t);
    }
    for (SetInfo& s : sets_) {
        if (s.first >= 0) s.first += tripBase;
        sets->push_back(s);
    }
}

std::string TimetableBuilder::Build() {
    Reference();
    std::vector<Trip> trips;
    std::vector<SetInfo> sets;
    for (std::size_t i = 0; i < layout_.lines.size(); ++i) {
        cur_ = &layout_.lines[i];
        lineIndex_ = static_cast<int>(i);
        trips_.clear();
        sets_.clear();
        Services();
        if (!problem_.empty()) return problem_;
        if (!Headways()) return problem_;
        Chain();
        Dump();
        if (!AssignTracks()) return problem_;
        Merge(&trips, &sets);
    }
    trips_ = std::move(trips);
    sets_ = std::move(sets);
    Diagrams();
    if (!problem_.empty()) return problem_;
    Trainsets();
    summary_->velocityEntries = static_cast<int>(stored_.size());
    return problem_;
}

}  // namespace

std::string BuildTimetable(const LineDef& line, const Layout& layout, int language, Summary* summary) {
    TimetableBuilder b(line, layout, language, summary);
    return b.Build();
}

}  // namespace sampleline
