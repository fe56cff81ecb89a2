// The indexed signal pass leaves exactly what the pass as first written leaves. Both run on the
// same state, second after second, on generated lines (signals and signal-less runs, points
// thrown both ways, levers with and without routes, disruptions, single-track sections, rings
// and broken links, moving trains) and on the shipped lines; every rail's aspect, source, claims
// and occupant, every point's notice state, the simulation error and every train's cab signal
// must agree.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/random.h"
#include "platform/fs/path.h"
#include "services/quiet_stretch.h"
#include "sim/braking.h"
#include "sim/day_run.h"
#include "sim/disruption_generation.h"
#include "sim/rail_access.h"
#include "sim/line_fixture.h"
#include "sim/sim_control_fixture.h"
#include "sim/signal_reference.h"
#include "sim/simulation_tick.h"
#include "velmora_source_paths.h"

namespace {

using simrail::LengthOf;
using simrail::NextAbs;
using simrail::NextOf;

// What a pass leaves in the tables, and the cab signal each train reads from it.
struct Outcome {
    std::vector<std::array<int, 5>> rails;   // aspect, source, claim, previous claim, occupant
    std::vector<std::array<int, 3>> points;  // held by notice, saved mode, control mode
    std::vector<std::array<int, 3>> cabs;    // cab speed, cab signal valid, signal distance
    int simError = 0;
    int errorTrain = 0;
};

Outcome Capture() {
    Outcome o;
    for (int r = 1; IsRailIndex(r); ++r) {
        const Rail& x = g_rails[r];
        o.rails.push_back({x.aspect, x.aspectSource, x.claim, x.previousClaim, x.occupant});
    }
    for (int p = 1; IsPointIndex(p); ++p) {
        const Point& x = g_points[p];
        o.points.push_back({x.heldByNotice, x.savedMode, x.controlMode});
    }
    o.simError = g_simError;
    o.errorTrain = g_errorTrain;
    return o;
}

void Restore(const Outcome& o) {
    for (int r = 1; IsRailIndex(r); ++r) {
        Rail& x = g_rails[r];
        const auto& v = o.rails[static_cast<std::size_t>(r - 1)];
        x.aspect = v[0];
        x.aspectSource = v[1];
        x.claim = v[2];
        x.previousClaim = v[3];
        x.occupant = v[4];
    }
    for (int p = 1; IsPointIndex(p); ++p) {
        Point& x = g_points[p];
        const auto& v = o.points[static_cast<std::size_t>(p - 1)];
        x.heldByNotice = v[0];
        x.savedMode = v[1];
        x.controlMode = v[2];
    }
    g_simError = o.simError;
    g_errorTrain = o.errorTrain;
}

// The cab signal of every train as the train step takes it from the aspects: the head rail's
// aspect under ATC, the next signal and its distance under ATS, the permitted speed under
// digital ATC. The trains' own fields are left as they were.
std::vector<std::array<int, 3>> CabSignals() {
    std::vector<Train> kept(g_trains + 1, g_trains + 1 + (g_trainCount > 0 ? g_trainCount : 0));
    UpdateTrainTails();
    std::vector<std::array<int, 3>> cabs;
    for (int i = 1; IsTrainIndex(i); ++i) {
        Train& t = g_trains[i];
        switch (g_mapSetting.SafetyDevice) {
        case 0:
            cabs.push_back({IsRailIndex(t.headRail) ? g_rails[t.headRail].aspect : -1, 1, 0});
            break;
        case 1: {
            int dist = 0;
            const int aspect = AtsSignalAhead(i, &dist);
            cabs.push_back({aspect, 1, dist});
            break;
        }
        default:
            PermittedSpeed(i);
            cabs.push_back({t.cabSpeed, t.cabSpeedValid, 0});
            break;
        }
    }
    std::copy(kept.begin(), kept.end(), g_trains + 1);
    return cabs;
}

template <std::size_t N>
bool SameRows(const std::vector<std::array<int, N>>& want, const std::vector<std::array<int, N>>& got, const char* what,
              const char* const* fields, std::string* why) {
    if (want.size() != got.size()) {
        *why = std::string(what) + " count differs";
        return false;
    }
    for (std::size_t i = 0; i < want.size(); ++i)
        for (std::size_t f = 0; f < N; ++f)
            if (want[i][f] != got[i][f]) {
                std::ostringstream s;
                s << what << " " << i + 1 << " " << fields[f] << ": first written " << want[i][f] << ", indexed " << got[i][f];
                *why = s.str();
                return false;
            }
    return true;
}

// Runs the first-written pass and then, on the same state, the indexed one (whose results stay
// in the tables); empty when both left the same, else the first difference.
std::string CompareOnePass(void (*first)(), void (*indexed)()) {
    const Outcome before = Capture();
    first();
    Outcome want = Capture();
    want.cabs = CabSignals();
    Restore(before);
    indexed();
    Outcome got = Capture();
    got.cabs = CabSignals();
    static const char* const kRail[] = {"aspect", "source", "claim", "previous claim", "occupant"};
    static const char* const kPoint[] = {"held by notice", "saved mode", "control mode"};
    static const char* const kCab[] = {"cab speed", "cab valid", "signal distance"};
    std::string why;
    if (!SameRows(want.rails, got.rails, "rail", kRail, &why)) return why;
    if (!SameRows(want.points, got.points, "point", kPoint, &why)) return why;
    if (!SameRows(want.cabs, got.cabs, "train", kCab, &why)) return why;
    if (want.simError != got.simError || want.errorTrain != got.errorTrain) return "simulation error differs";
    return "";
}

std::string ComparePasses() { return CompareOnePass(reference::UpdateSignals, UpdateSignals); }

// ---- generated lines ----

class RandomLine : public linetest::Line {
protected:
    // The generator's own draws (the standard distributions differ between libraries), so that
    // a seed makes the same line everywhere.
    int Pick(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<std::uint32_t>(hi - lo + 1)); }
    bool Chance(int percent) { return Pick(0, 99) < percent; }
    int AnyRail() { return Pick(1, g_railCount); }
    void Shuffle(std::vector<int>& v) {
        for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<std::size_t>(Pick(0, static_cast<int>(i) - 1))]);
    }

    // One point: the rail before it and its two branches, each the first rail of a track.
    struct Branching {
        int rail, a, b;
        int position = 0;
    };

    // A line from the seed; a small one packs many stops, points and trains onto few rails.
    void Generate(unsigned seed, bool small = false) {
        rng_.seed(seed);
        Reset();
        points_.clear();
        g_simTime = 8 * 3600;
        g_mapSetting = MapSetting{};
        MapSetting& m = g_mapSetting;
        m.MaxSpeed = 120;
        const int versions[] = {39, 1000, 1041, 1042, 1100, 1110, 1114, 1121, 1126};
        m.SignalVersion = versions[Pick(0, 8)];
        m.SafetyDevice = Pick(0, 9) < 4 ? 0 : (Pick(0, 9) < 7 ? 1 : 2);
        m.UseInterlocking = Chance(50);
        m.UseArea = Chance(30);
        m.BreakSpareDist = Pick(0, 60);
        m.LimitSpareDist = Pick(0, 30);
        m.StopSpareDist = Pick(0, 30);
        m.HandleATC = Pick(150, 400);
        m.SignalFindDist = Pick(300, 3000);
        g_defaultBrakeRate = Pick(2000, 4000);

        MakeSet(1, {{110, 110}, {75, 110}, {45, 110}, {25, 75}, {0, 45}});
        MakeSet(2, {{90, 90}, {40, 90}, {0, 40}});
        MakeIdentitySet(3);

        // Tracks in travel order; most have a twin track the other way. Rail numbers are
        // shuffled so that the pass meets the rails in no particular order along the tracks.
        const int tracks = small ? Pick(2, 4) : Pick(2, 12);
        std::vector<std::vector<int>> track;
        int rails = 0;
        std::vector<int> lengths;
        std::vector<bool> twinned;
        for (int k = 0; k < tracks; ++k) {
            lengths.push_back(small ? Pick(2, 10) : Pick(2, 60));
            twinned.push_back(Chance(70));
            rails += lengths.back() * (twinned.back() ? 2 : 1);
        }
        std::vector<int> ids(static_cast<std::size_t>(rails));
        for (int i = 0; i < rails; ++i) ids[static_cast<std::size_t>(i)] = i + 1;
        if (Chance(70)) Shuffle(ids);
        AllocRailTable(rails);
        g_railCount = rails;
        AllocPRailTable(rails);
        g_pRailCount = 0;
        std::size_t next = 0;
        for (int k = 0; k < tracks; ++k) {
            std::vector<int> t, w;
            for (int i = 0; i < lengths[static_cast<std::size_t>(k)]; ++i) t.push_back(ids[next++]);
            if (twinned[static_cast<std::size_t>(k)])
                for (int i = 0; i < lengths[static_cast<std::size_t>(k)]; ++i) w.push_back(ids[next++]);
            const bool connected = Chance(85);
            for (std::size_t i = 0; i < t.size(); ++i) {
                int p = 0;
                if (connected) {
                    p = ++g_pRailCount;
                    g_pRails[p].railA = t[i];
                    g_pRails[p].open = 1;
                    g_pRails[p].sectionKind = Chance(8) ? Pick(1, 2) : 0;
                }
                g_rails[t[i]].pRail = p;
                if (!w.empty()) {
                    const int u = w[w.size() - 1 - i];
                    g_rails[u].pRail = p;
                    g_rails[t[i]].twinRail = u;
                    g_rails[u].twinRail = t[i];
                    if (p) g_pRails[p].railB = u;
                }
            }
            Chain(t);
            track.push_back(t);
            if (!w.empty()) {
                Chain(w);
                track.push_back(w);
            }
        }
        const int signals = Pick(20, 80);  // percent of rails with a signal
        for (int r = 1; r <= rails; ++r) {
            Rail& x = g_rails[r];
            x.direction = 1;
            x.length = Chance(2) ? 0 : Pick(30, 900);
            x.speedLimit = Chance(50) ? 0 : Pick(30, 130);
            x.signalSet = Chance(signals) ? Pick(1, 3) : 0;
            if (Chance(1)) x.signalSet = Chance(50) ? 77 : -2;
            x.target = Chance(15) ? 1 : 0;
            x.yardTarget = Chance(10) ? 1 : 0;
        }

        // Track ends lead on: straight into another track, through a point to one of two, or
        // round into their own start.
        std::vector<int> starts;
        for (const auto& t : track) starts.push_back(t.front());
        Shuffle(starts);
        std::vector<int> ends;
        for (const auto& t : track) ends.push_back(t.back());
        Shuffle(ends);
        for (int end : ends) {
            if (starts.empty()) break;
            const int roll = Pick(0, 99);
            if (roll < 30) {
                Link(end, starts.back());
                starts.pop_back();
            } else if (roll < 60 && starts.size() >= 2) {
                Branching b{end, starts[starts.size() - 1], starts[starts.size() - 2]};
                starts.resize(starts.size() - 2);
                points_.push_back(b);
            } else if (roll < 65) {
                for (const auto& t : track)
                    if (t.back() == end && g_rails[t.front()].prevRail == 0) Link(end, t.front());
            }
        }
        AllocPointTable(static_cast<int>(points_.size()) + 1);
        g_pointCount = static_cast<int>(points_.size());
        for (std::size_t k = 0; k < points_.size(); ++k) {
            const int p = static_cast<int>(k) + 1;
            for (int r : {points_[k].rail, points_[k].a, points_[k].b})
                if (IsPRailIndex(g_rails[r].pRail)) g_pRails[g_rails[r].pRail].point = p;
            Throw(k, Pick(0, 1));
        }
        // Point rails besides the branchings: the rails around a point carry it too.
        if (g_pointCount > 0 && Chance(60))
            for (int c = 1; c <= g_pRailCount; ++c)
                if (g_pRails[c].point == 0 && Chance(15)) g_pRails[c].point = Pick(1, g_pointCount);
        // A few links that lead nowhere sensible, as a damaged file may hold.
        for (int k = Pick(0, 2); k > 0; --k) {
            Rail& x = g_rails[AnyRail()];
            int& link = Chance(50) ? x.nextRail : x.prevRail;
            link = Chance(50) ? AnyRail() : (Chance(50) ? -AnyRail() : rails + Pick(1, 5));
        }

        // Levers, some without a route, and one number outside the table.
        const int levers = Pick(0, 15);
        AllocRouteLeverTable(levers + 1);
        g_routeLeverCount = levers;
        for (int l = 1; l <= levers; ++l) g_routeLevers[l].setButton = Chance(50) ? 0 : Pick(1, 3);
        for (int r = 1; r <= rails; ++r)
            if (levers && (g_rails[r].signalSet != 0 ? Chance(40) : Chance(5))) g_rails[r].routeLever = Pick(1, levers + 1);

        AllocAccidentList(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity, 4);
        g_accidentRailCount = 3;
        for (int a = 1; a <= 3; ++a) {
            g_accidentRails[a].rail = AnyRail();
            g_accidentRails[a].stopFlag = Chance(60);
            g_rails[g_accidentRails[a].rail].accident = Chance(90) ? a : 9;
        }

        MakeSeries(1, Pick(20, 300), Pick(2000, 4000));
        MakeSeries(2, Pick(20, 300), Pick(2000, 4000));
        const int trains = small ? Pick(0, 10) : Pick(0, 20);
        MakeTrains(trains);
        AllocDiagramTable(trains + 1);
        g_diagramCount = trains;
        for (int i = 1; i <= trains; ++i) {
            g_units[i].series = Pick(1, 2);
            Train& t = Place(i, Chance(95) ? AnyRail() : 0, 0, Pick(0, 110));
            t.headPosition = Pick(0, LengthOf(t.headRail));
            t.headPositionFine = t.headPosition * 1024 + Pick(0, 1023);
            const int states[] = {5, 6, 7, 8, 12, 13, 15};
            t.state = states[Pick(0, 6)];
            t.departureOrder = Pick(0, 1);
            t.atcBrake = Pick(2000, 4000);
            if (Chance(70)) Timetable(i);
        }
        for (int p = 1; p <= g_pointCount; ++p) {
            Point& x = g_points[p];
            x.controlMode = Pick(0, 5);
            x.savedMode = 0;
            x.turnTrain = trains && Chance(60) ? Pick(1, trains) : 0;
            x.heldByNotice = Chance(30);
            for (int s = 0; s < kPointRequestSlots; ++s) {
                x.requestState[s] = Pick(0, 3);
                x.requestRail[s] = Chance(50) ? points_[static_cast<std::size_t>(p - 1)].a : AnyRail();
            }
        }
        g_simError = g_errorTrain = 0;
        InvalidateBrakingIndexes();
    }

    // One simulated second's changes: often none, often only the trains move (the stops behind
    // the track and the routes stay as they were), sometimes the track or the routes change.
    void Mutate() {
        ++g_simTime;
        if (Chance(15)) return;
        for (int i = 1; IsTrainIndex(i); ++i) {
            Train& t = g_trains[i];
            if (!IsRailIndex(t.headRail) || !Chance(70)) continue;
            t.headPosition += t.speed * 1000 / 3600;
            for (int k = 0; k < 4 && t.headPosition >= LengthOf(t.headRail) && IsRailIndex(NextOf(t.headRail)); ++k) {
                t.headPosition -= LengthOf(t.headRail);
                t.headRail = NextOf(t.headRail);
            }
            t.headPositionFine = t.headPosition * 1024;
            if (Chance(20)) t.speed = Pick(0, 110);
            t.prevSpeedFine = t.speedFine;
            t.speedFine = t.speed * 1024;
            if (Chance(5)) t.state = Chance(50) ? 12 : 15;
        }
        if (Chance(50)) return;
        if (!points_.empty() && Chance(30)) {
            const std::size_t k = static_cast<std::size_t>(Pick(0, static_cast<int>(points_.size()) - 1));
            Throw(k, 1 - points_[k].position);
        }
        if (g_routeLeverCount > 0 && Chance(30)) {
            int& button = g_routeLevers[Pick(1, g_routeLeverCount)].setButton;
            button = button ? 0 : 1;
        }
        if (Chance(10)) g_accidentRails[Pick(1, 3)].stopFlag ^= 1;
        if (Chance(3)) g_rails[AnyRail()].signalSet = Pick(0, 3);
        if (Chance(3)) g_rails[AnyRail()].length = Pick(30, 900);
        if (Chance(3)) g_rails[AnyRail()].speedLimit = Pick(0, 130);
        if (Chance(2)) g_mapSetting.BreakSpareDist = Pick(0, 60);
        if (Chance(2)) g_signalSetTable[Pick(1, 3)][Pick(0, kSignalTopSpeed)].aspect = Pick(0, 110);
        if (Chance(2)) {
            // Word 1 is read at the aspects signals show, so one of those.
            const int shown[] = {0, 25, 40, 45, 75, 90, 110, 120};
            g_signalSetTable[Pick(1, 3)][shown[Pick(0, 7)]].aspectBehind = Pick(0, 110);
        }
    }

    // What a map edit or a load may leave in the records between two seconds: any field the pass
    // reads of a rail or a connection, fields it does not read, the disruption table's length and
    // the top speed.
    void EditRecords() {
        if (Chance(40)) return;
        Rail& x = g_rails[AnyRail()];
        switch (Pick(0, 10)) {
        case 0: x.target ^= 1; break;
        case 1: x.yardTarget ^= 1; break;
        case 2: x.twinRail = Chance(80) ? AnyRail() : (Chance(50) ? 0 : g_railCount + 3); break;
        case 3: x.accident = Pick(0, 4); break;
        case 4: x.pRail = g_pRailCount > 0 && Chance(80) ? Pick(1, g_pRailCount) : (Chance(50) ? 0 : g_pRailCount + 2); break;
        case 5: x.routeLever = Pick(0, g_routeLeverCount + 1); break;
        case 6:
            x.routeButton = Pick(0, 3);
            x.routeSetLever = Pick(0, 3);
            break;
        case 7: x.prevRail = Chance(50) ? -x.prevRail : AnyRail(); break;
        case 8:
            if (g_pRailCount > 0) {
                PRail& c = g_pRails[Pick(1, g_pRailCount)];
                const int field = Pick(0, 3);
                if (field == 0) c.sectionKind = Pick(0, 2);
                if (field == 1) c.open = Pick(0, 2);
                if (field == 2) c.point = Pick(0, g_pointCount + 1);
                if (field == 3) c.routeLock = Pick(0, 3);
            }
            break;
        case 9: g_mapSetting.MaxSpeed = Pick(60, 160); break;
        default: g_accidentRailCount = Pick(2, 3); break;
        }
    }

    // Runs the generated line for some seconds, comparing every pass; true while they agree.
    bool RunAndCompare(unsigned seed, int seconds) {
        for (int s = 0; s < seconds; ++s) {
            const std::string why = ComparePasses();
            if (!why.empty()) {
                ADD_FAILURE() << "seed " << seed << ", second " << s << ": " << why;
                return false;
            }
            Mutate();
        }
        return true;
    }

    std::mt19937 rng_;
    std::vector<Branching> points_;

private:
    static void Chain(const std::vector<int>& t) {
        for (std::size_t i = 0; i + 1 < t.size(); ++i) Link(t[i], t[i + 1]);
    }
    static void Link(int from, int to) {
        g_rails[from].nextRail = to;
        g_rails[to].prevRail = from;
    }

    // Sets point k: the chosen branch linked both ways and open, the other closed and its
    // links negative.
    void Throw(std::size_t k, int position) {
        Branching& b = points_[k];
        b.position = position;
        const int on = position == 0 ? b.a : b.b;
        const int off = position == 0 ? b.b : b.a;
        g_rails[b.rail].nextRail = on;
        g_rails[on].prevRail = b.rail;
        g_rails[off].prevRail = -b.rail;
        if (IsPRailIndex(g_rails[on].pRail)) g_pRails[g_rails[on].pRail].open = 1;
        if (IsPRailIndex(g_rails[off].pRail)) g_pRails[g_rails[off].pRail].open = 0;
    }

    // A diagram along the rails ahead of train i: departures, passes and point passages.
    void Timetable(int i) {
        Train& t = g_trains[i];
        Diagram& d = g_diagrams[i];
        d.direction = 1;
        DEvent* e = EnsureDEventList(&d, 12);
        int r = t.headRail;
        int n = 0;
        int time = g_simTime + Pick(-60, 120);
        for (; n < 10 && IsRailIndex(r); ++n) {
            const int kinds[] = {DEV_DEPARTURE, DEV_ARRIVAL, DEV_PASS, DEV_POINT_PASSAGE, DEV_OPERATIONAL_STOP};
            e[n] = DEvent{r, time, kinds[Pick(0, 4)]};
            time += Pick(10, 90);
            r = Chance(80) ? NextAbs(r) : r;
        }
        e[n] = DEvent{r, time, DEV_END};
        t.diagram = i;
        t.event = e + Pick(0, n > 0 ? n - 1 : 0);
    }
};

TEST_F(RandomLine, EveryPassOfGeneratedLinesMatchesTheFirstWritten) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Generate(seed);
        if (!RunAndCompare(seed, 60)) return;
    }
}

// Small lines crowded with stops, points and trains, where the walks behind the stops meet all
// the time.
TEST_F(RandomLine, EveryPassOfSmallCrowdedLinesMatchesTheFirstWritten) {
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        Generate(seed, true);
        if (!RunAndCompare(seed, 30)) return;
    }
}

// Small lines once with and once without interlocking, under the signal versions whose walks
// differ, so that every branch of the pass meets the same tracks.
TEST_F(RandomLine, EachSignalVersionWithAndWithoutInterlockingMatches) {
    for (unsigned seed = 1; seed <= 600; ++seed) {
        for (int version : {1114, 1121, 1126}) {
            for (int interlocking : {0, 1}) {
                Generate(seed, true);
                g_mapSetting.SignalVersion = version;
                g_mapSetting.UseInterlocking = interlocking;
                if (!RunAndCompare(seed, 20)) return;
            }
        }
    }
}

// Two of the small lines where walks meet in rare ways: one walk takes over rails another wrote
// without changing them, and a later stop on those rails must still reach the first walk (seed
// 43955); the stops version 1121 carries back from a restricted run lie behind the rail a later
// walk joins the first one at (seed 7099).
TEST_F(RandomLine, SmallLinesWhereWalksMeetInRareWaysMatch) {
    Generate(43955, true);
    EXPECT_TRUE(RunAndCompare(43955, 30));
    Generate(7099, true);
    g_mapSetting.SignalVersion = 1121;
    g_mapSetting.UseInterlocking = 0;
    EXPECT_TRUE(RunAndCompare(7099, 30));
}

// Every train off the line for a second, then back where it stood: the claims the trains make
// again are those of two seconds before, with a second without any claim between.
TEST_F(RandomLine, TrainsOffTheLineForASecondMatch) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Generate(seed, seed % 2 == 0);
        g_mapSetting.UseInterlocking = 0;
        for (int s = 0; s < 12; ++s) {
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s;
            std::vector<int> heads;
            for (int i = 1; IsTrainIndex(i); ++i) {
                heads.push_back(g_trains[i].headRail);
                g_trains[i].headRail = 0;
            }
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s << ", no train on the line";
            for (int i = 1; IsTrainIndex(i); ++i) g_trains[i].headRail = heads[static_cast<std::size_t>(i - 1)];
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s << ", the trains back";
            if (s % 3 == 2) Mutate();
        }
    }
}

// Records edited between the seconds: what changed of the rails, their connections and the
// disruption table is read again, passes and single steps alike.
TEST_F(RandomLine, PassesAfterRecordEditsMatchTheFirstWritten) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generate(seed, seed % 2 == 0);
        for (int s = 0; s < 40; ++s) {
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s;
            Mutate();
            EditRecords();
            if (s % 4 == 0) {
                ASSERT_EQ(CompareOnePass([] { reference::PropagateOccupancy(); }, [] { PropagateOccupancy(); }), "")
                    << "seed " << seed << ", second " << s;
            }
            EditRecords();
        }
    }
}

// What the pass writes of a rail, written over between the seconds, as a rollback, a load or a
// dialog does: the next pass starts from what the records hold, whether the stops behind the
// track come out as in the second before (nothing else changed, or only the trains moved) or are
// worked out again, and after a second under another safety device.
TEST_F(RandomLine, PassesAfterStateWritesMatchTheFirstWritten) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generate(seed, seed % 2 == 0);
        for (int s = 0; s < 40; ++s) {
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s;
            if (Chance(50)) Mutate();
            if (Chance(5)) g_mapSetting.SafetyDevice = Pick(0, 2);
            for (int k = Pick(0, 3); k > 0; --k) {
                Rail& x = g_rails[AnyRail()];
                switch (Pick(0, 5)) {
                case 0: x.aspect = Pick(0, 120); break;
                case 1: x.aspectSource = Pick(0, g_railCount); break;
                case 2: x.claim = Pick(-3, 3); break;
                case 3: x.previousClaim = Pick(-3, 3); break;
                case 4: x.occupant = Pick(0, 3); break;
                default: x.aspect = x.aspectSource = x.claim = x.previousClaim = x.occupant = 0; break;
                }
            }
        }
    }
}

// The signal sets filled again between seconds, as opening another file over the same map does.
// Set 1 gains or loses a clear aspect above every speed the signals are computed at, so only the
// sets' clear aspects tell the tables apart; set 2 changes where signals read it.
TEST_F(RandomLine, PassesAfterTheSignalSetsAreFilledAgainMatch) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Generate(seed, seed % 2 == 0);
        for (int s = 0; s < 30; ++s) {
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s;
            Mutate();
            if (Chance(50))
                MakeSet(1, {{110, 110}, {75, 110}, {45, 110}, {25, 75}, {0, 45}});
            else
                MakeSet(1, {{900, 900}, {110, 110}, {75, 110}, {45, 110}, {25, 75}, {0, 45}});
            if (Chance(50))
                MakeSet(2, {{90, 90}, {40, 90}, {0, 40}});
            else
                MakeSet(2, {{90, 90}, {60, 90}, {0, 60}});
        }
    }
}

// Arguments of a single step, for the comparison's plain function pointers.
std::array<int, 4> g_args;

// The public steps called on their own, outside a pass.
TEST_F(RandomLine, SingleStepsMatchTheFirstWritten) {
    for (unsigned seed = 900; seed <= 960; ++seed) {
        Generate(seed);
        for (int k = 0; k < 30; ++k) {
            const int r = Pick(0, g_railCount + 1);
            const int ahead = Chance(30) ? 0 : Pick(0, 150);
            ASSERT_EQ(ComputeSignalAspect(ahead, r), reference::ComputeSignalAspect(ahead, r))
                << "seed " << seed << " rail " << r << " ahead " << ahead;
            int stop = 0, source = r, refStop = 0, refSource = r;
            LeverStopCheck(r, &stop, &source);
            reference::LeverStopCheck(r, &refStop, &refSource);
            ASSERT_EQ(stop, refStop) << "seed " << seed << " rail " << r;
            ASSERT_EQ(source, refSource) << "seed " << seed << " rail " << r;

            g_args = {Pick(0, g_railCount), Pick(0, 120), Pick(0, g_railCount), Pick(0, 1)};
            ASSERT_EQ(CompareOnePass([] { reference::PropagateAspectsBack(g_args[0], g_args[1], g_args[2], g_args[3]); },
                                     [] { PropagateAspectsBack(g_args[0], g_args[1], g_args[2], g_args[3]); }),
                      "")
                << "seed " << seed << " walk from " << g_args[0];
            if (g_pointCount > 0) {
                g_args = {AnyRail(), Pick(1, g_pointCount), 0, 0};
                ASSERT_EQ(CompareOnePass([] { reference::NoticeControlStop(g_args[0], g_args[1]); },
                                         [] { NoticeControlStop(g_args[0], g_args[1]); }),
                          "")
                    << "seed " << seed;
                ASSERT_EQ(CompareOnePass([] { reference::OrderControlStop(g_args[0], g_args[1]); },
                                         [] { OrderControlStop(g_args[0], g_args[1]); }),
                          "")
                    << "seed " << seed;
            }
            ASSERT_EQ(CompareOnePass([] { reference::PropagateOccupancy(); }, [] { PropagateOccupancy(); }), "")
                << "seed " << seed;
            Mutate();
        }
    }
}

// Signal-less rails whose links run round in a ring: a block that runs into one adds as many
// rails as there are, going round as often as that takes, from inside the ring and from a run
// of rails that leads into it.
TEST_F(RandomLine, BlocksRunningIntoARingAddUpLikeTheWalk) {
    for (int rails = 5; rails <= 12; ++rails) {
        for (int entry = 1; entry + 2 < rails; ++entry) {
            Reset();
            Build(rails, 10);  // the second direction's rails stay as the rest of the table
            g_mapSetting.SignalVersion = 1000;
            g_defaultBrakeRate = 3072;
            MakeIdentitySet(1);
            g_rails[1].signalSet = 1;
            for (int r = 1; r <= rails; ++r) g_rails[r].length = 3 + r;
            g_rails[rails].nextRail = entry + 2;  // round from the last rail back into the line
            for (int r = 1; r <= 2 * rails + 1; ++r)
                for (int ahead : {0, 20}) {
                    ASSERT_EQ(ComputeSignalAspect(ahead, r), reference::ComputeSignalAspect(ahead, r))
                        << rails << " rails, ring from " << entry + 2 << ", rail " << r;
                }
            g_rails[rails].routeLever = 1;
            AllocRouteLeverTable(1);
            g_routeLeverCount = 1;
            g_mapSetting.UseInterlocking = 1;
            g_mapSetting.SignalVersion = 1126;
            ASSERT_EQ(ComparePasses(), "") << rails << " rails, ring from " << entry + 2;
        }
    }
}

// ---- the shipped lines ----

struct ShippedLine {
    const char* name;
    const char* file;
    int every;  // seconds between the compared passes while the line runs on its own
};

// A shipped line opened in the view manager, then started and run on its own.
class LineRun : public simtest::ControlTest {
protected:
    // file: below the source folder.
    void Open(const char* file) { OpenShipped(file); }
    void Start() {
        vm_.StartSimulation(&owner_);
        ASSERT_EQ(g_simRunning, 1);
    }
    // Up to a simulation error.
    void Run(int seconds) {
        for (int s = 0; s < seconds && !g_simError; ++s) RunSimulatedSecond(&vm_);
    }
};

constexpr char kBenchmarkLine[] = "data/dia_data/VelmoraBenchmarkLine.kqb";

class BenchmarkLineRun : public LineRun {};

class ShippedLinePasses : public LineRun, public ::testing::WithParamInterface<ShippedLine> {
protected:
    int Pick(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<std::uint32_t>(hi - lo + 1)); }
    std::mt19937 rng_{7};
};

// The line runs on its own for its first forty minutes, routes set by the automatic route
// setting and trains leaving their depots, with a pass compared every so often; then routes are
// set or taken back and points thrown at random, and every pass is compared.
TEST_P(ShippedLinePasses, EveryPassMatchesTheFirstWritten) {
    ASSERT_NO_FATAL_FAILURE(Open(GetParam().file));
    ASSERT_GT(g_railCount, 0);
    ASSERT_GT(g_routeLeverCount, 0);
    ASSERT_NO_FATAL_FAILURE(Start());
    int moving = 0;
    for (int s = 0; s < 2400 && !g_simError; ++s) {
        RunSimulatedSecond(&vm_);
        if (s % GetParam().every == 0) {
            ASSERT_EQ(ComparePasses(), "") << GetParam().name << " second " << s;
        }
        for (int i = 1; IsTrainIndex(i); ++i)
            if (g_trains[i].speed > 0) ++moving;
    }
    EXPECT_GT(moving, 0) << "no train ran";
    for (int s = 0; s < 240; ++s) {
        if (s % 3 == 0) {
            for (int k = 0; k < 20; ++k) g_routeLevers[Pick(1, g_routeLeverCount)].setButton = Pick(0, 1);
            if (g_pointCount > 0) {
                const int p = Pick(1, g_pointCount);
                SetPointPosition(p, Pick(0, g_points[p].positions > 0 ? g_points[p].positions - 1 : 0));
            }
        }
        if (!g_simError) RunSimulatedSecond(&vm_);
        ASSERT_EQ(ComparePasses(), "") << GetParam().name << " stirred, second " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ShippedLinePasses,
                         ::testing::Values(ShippedLine{"Sample", "data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb", 1},
                                           ShippedLine{"Benchmark", "data/dia_data/VelmoraBenchmarkLine.kqb", 20}),
                         [](const ::testing::TestParamInfo<ShippedLine>& info) { return std::string(info.param.name); });

// ---- the link indexes updated for the changed rails only ----
// A pass after a point throw (or a map edit) rederives only what the changed links can alter;
// with the check on, each such update is compared field by field with a full derivation.

// A debug check switched on for one scope.
template <void (*Switch)(bool)>
class CheckOn {
public:
    CheckOn() { Switch(true); }
    ~CheckOn() { Switch(false); }
    CheckOn(const CheckOn&) = delete;
    CheckOn& operator=(const CheckOn&) = delete;
};
using IndexCheck = CheckOn<SetSignalIndexCheck>;

// Generated lines, large and small, with rings and broken links, points thrown and rails edited.
TEST_F(RandomLine, IndexesUpdatedForChangedRailsEqualAFullDerivation) {
    IndexCheck check;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generate(seed, seed % 2 == 0);
        for (int s = 0; s < 40; ++s) {
            UpdateSignals();
            ASSERT_EQ(SignalIndexCheckCounts().mismatches, 0) << "seed " << seed << ", second " << s;
            Mutate();
        }
    }
    EXPECT_GT(SignalIndexCheckCounts().updates, 1000);
}

// Rings of previous-rail links (updated) and of signal-less next-rail links (derived afresh)
// closed and opened again by a changed link, with the rails leading into them.
TEST_F(RandomLine, IndexesUpdatedAroundRingsEqualAFullDerivation) {
    IndexCheck check;
    for (int rails = 5; rails <= 12; ++rails) {
        Reset();
        Build(rails, 10);
        g_mapSetting.SignalVersion = 1126;
        MakeIdentitySet(1);
        g_rails[1].signalSet = 1;
        for (int r = 1; r <= rails; ++r) g_rails[r].length = 3 + r;
        UpdateSignals();
        for (int entry = 1; entry + 2 < rails; ++entry) {
            const int ringStart = entry + 2;
            const long before = SignalIndexCheckCounts().updates;
            const int back = g_rails[ringStart].prevRail;
            g_rails[ringStart].prevRail = rails;  // previous links round from the last rail
            UpdateSignals();
            ASSERT_EQ(ComparePasses(), "") << rails << " rails, ring behind " << ringStart;
            g_rails[ringStart].prevRail = back;
            UpdateSignals();
            ASSERT_EQ(SignalIndexCheckCounts().updates, before + 2) << rails << " rails";
            const int end = g_rails[rails].nextRail;
            g_rails[rails].nextRail = ringStart;  // next links round into the line
            UpdateSignals();
            ASSERT_EQ(ComparePasses(), "") << rails << " rails, ring ahead from " << ringStart;
            g_rails[rails].nextRail = end;
            UpdateSignals();
            ASSERT_EQ(ComparePasses(), "") << rails << " rails, ring ahead opened at " << ringStart;
            ASSERT_EQ(SignalIndexCheckCounts().mismatches, 0) << rails << " rails, ring from " << ringStart;
        }
    }
}

// The rails with a ring of previous links behind them are counted from update to update: a
// ring closed by an update without the check is opened again by one with it.
TEST_F(RandomLine, RingsBehindClosedWithoutTheCheckAreOpenedLikeAFullDerivation) {
    for (int rails = 5; rails <= 12; ++rails) {
        Reset();
        Build(rails, 10);
        g_mapSetting.SignalVersion = 1126;
        MakeIdentitySet(1);
        g_rails[1].signalSet = 1;
        for (int r = 1; r <= rails; ++r) g_rails[r].length = 3 + r;
        UpdateSignals();
        for (int ringStart = 3; ringStart < rails; ++ringStart) {
            const int back = g_rails[ringStart].prevRail;
            g_rails[ringStart].prevRail = rails;  // previous links round from the last rail
            UpdateSignals();
            IndexCheck check;
            g_rails[ringStart].prevRail = back;
            UpdateSignals();
            ASSERT_EQ(SignalIndexCheckCounts().updates, 1) << rails << " rails, ring behind " << ringStart;
            ASSERT_EQ(SignalIndexCheckCounts().mismatches, 0) << rails << " rails, ring behind " << ringStart;
            ASSERT_EQ(ComparePasses(), "") << rails << " rails, ring behind " << ringStart << " opened";
        }
    }
}

// The shipped lines running under the automatic route setting, then with points thrown at random.
TEST_P(ShippedLinePasses, IndexesUpdatedAfterThrowsEqualAFullDerivation) {
    ASSERT_NO_FATAL_FAILURE(Open(GetParam().file));
    IndexCheck check;
    ASSERT_NO_FATAL_FAILURE(Start());
    Run(1800);
    const long byRoutes = SignalIndexCheckCounts().updates;
    EXPECT_GT(byRoutes, 0) << "no point thrown by route setting";
    for (int s = 0; s < 300 && g_pointCount > 0; ++s) {
        for (int k = 0; k < 3; ++k) {
            const int p = Pick(1, g_pointCount);
            SetPointPosition(p, Pick(0, g_points[p].positions > 0 ? g_points[p].positions - 1 : 0));
            UpdateSignals();
        }
        if (!g_simError) RunSimulatedSecond(&vm_);
    }
    EXPECT_GT(SignalIndexCheckCounts().updates, byRoutes + 300);
    EXPECT_EQ(SignalIndexCheckCounts().mismatches, 0) << GetParam().name;
}

// ---- the stops run again for the changed rails only ----
// A pass whose inputs differ from the last pass's at a few rails (a point thrown, a route set or
// taken back, a disruption, a claim moved) runs again only the stops whose walks can meet those
// rails; with the check on, each such pass also runs the stops of every rail and counts the
// rails whose aspect or source differ.

using StopsCheck = CheckOn<SetSignalStopsCheck>;

// Generated lines, large and small, with trains moving, points thrown, routes set and taken
// back, disruptions and records edited between the passes.
TEST_F(RandomLine, StopsRunAgainForChangedRailsEqualAFullRun) {
    StopsCheck check;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generate(seed, seed % 2 == 0);
        for (int s = 0; s < 40; ++s) {
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s;
            ASSERT_EQ(SignalStopsCheckCounts().mismatches, 0) << "seed " << seed << ", second " << s;
            Mutate();
            if (s % 5 == 0) EditRecords();
        }
    }
    const SignalStopsCheck c = SignalStopsCheckCounts();
    EXPECT_GT(c.reruns, 1000);
    // Walks that after a change reach rails of stops that were not to run again.
    EXPECT_GT(c.restarts, 0);
}

// The benchmark line under the automatic route setting: the points thrown and the routes set and
// released run again only the stops near them.
TEST_F(BenchmarkLineRun, StopsRunAgainAfterThrowsAndRoutesEqualAFullRun) {
    ASSERT_NO_FATAL_FAILURE(Open(kBenchmarkLine));
    StopsCheck check;
    ASSERT_NO_FATAL_FAILURE(Start());
    Run(1800);
    const SignalStopsCheck c = SignalStopsCheckCounts();
    EXPECT_EQ(c.mismatches, 0);
    EXPECT_GT(c.reruns, 100);
    EXPECT_LT(c.railsRerun, c.reruns * g_railCount / 4) << "the stops ran again for most rails";
}

// ---- the records read again from the change notes ----
// Inside a quiet stretch a pass reads again only the rail records and connections noted since
// the last pass; with the check on, it also compares every record and counts the ones changed
// without a note.

using NotesCheck = CheckOn<SetSignalNotesCheck>;

// Whole days of the shipped lines, headless as the day runner runs them: points thrown by the
// point control, routes set and released, disruptions marked on and cleared from the rails.
struct NotedDay {
    const char* name;
    const char* file;
    int seed;       // -1: without randomness
    int accidents;  // disruption level with a seed
    int until;      // 0: the end of the operating day; else seconds after the start
};

class NotedDays : public simtest::ControlTest, public ::testing::WithParamInterface<NotedDay> {};

TEST_P(NotedDays, NoPassInAQuietStretchMissesAWrite) {
    const NotedDay& day = GetParam();
    std::string path;
    ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/" + day.file, &path));
    const int level = g_accidentFrequencyLevel;
    g_useRandom = day.seed >= 0;
    if (day.seed >= 0) {
        model::SeedRandom(static_cast<unsigned>(day.seed));
        g_accidentFrequencyLevel = day.accidents;
    }
    ASSERT_EQ(vm_.OpenDataFile(path.c_str(), nullptr, nullptr, &owner_), 1);
    NotesCheck check;
    const DayRunResult r = RunDay(vm_, day.until > 0 ? g_simTime + day.until : kEndOfOperatingDay, &owner_);
    g_accidentFrequencyLevel = level;
    ASSERT_TRUE(r.started);
    const SignalNotesCheck c = SignalNotesCheckCounts();
    EXPECT_EQ(c.railMisses, 0) << day.name;
    EXPECT_EQ(c.connectionMisses, 0) << day.name;
    EXPECT_EQ(c.tableMisses, 0) << day.name;
    EXPECT_EQ(c.leverMisses, 0) << day.name;
    // Nearly every pass trusts the notes, and they lead it to the records that changed.
    EXPECT_GT(c.trusted, r.simulatedSeconds / 2) << day.name;
    EXPECT_GT(c.railsFound, 0) << day.name;
    EXPECT_GT(c.connectionsFound, 0) << day.name;
    if (day.seed >= 0) {
        EXPECT_GT(r.accidentsStarted, 0) << day.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NotedDays,
    ::testing::Values(NotedDay{"Sample", "data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb", -1, 0, 0},
                      NotedDay{"SampleDisrupted", u8"data/system_map/ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb", 8, 3, 0},
                      NotedDay{"BenchmarkMorning", "data/dia_data/VelmoraBenchmarkLine.kqb", -1, 0, 2 * 3600}),
    [](const ::testing::TestParamInfo<NotedDay>& info) { return std::string(info.param.name); });

// Points thrown and routes set at random inside one stretch, the pass after each round of them
// compared with the first written one on the same records.
TEST_P(ShippedLinePasses, PassesInAQuietStretchMatchTheFirstWritten) {
    ASSERT_NO_FATAL_FAILURE(Open(GetParam().file));
    NotesCheck check;
    ASSERT_NO_FATAL_FAILURE(Start());
    QuietStretch stretch;
    Run(600);
    for (int s = 0; s < 120 && g_pointCount > 0; ++s) {
        for (int k = 0; k < 3; ++k) {
            const int lever = Pick(1, g_routeLeverCount);
            g_routeLevers[lever].setButton = Pick(0, 1);
            g_leverNotes.Note(lever);
            const int p = Pick(1, g_pointCount);
            SetPointPosition(p, Pick(0, g_points[p].positions > 0 ? g_points[p].positions - 1 : 0));
        }
        ASSERT_EQ(ComparePasses(), "") << GetParam().name << " second " << s;
        if (!g_simError) RunSimulatedSecond(&vm_);
    }
    const SignalNotesCheck c = SignalNotesCheckCounts();
    EXPECT_EQ(c.railMisses, 0);
    EXPECT_EQ(c.connectionMisses, 0);
    EXPECT_EQ(c.tableMisses, 0);
    EXPECT_EQ(c.leverMisses, 0);
    EXPECT_GT(c.railsFound, 120);
}

// A write without a note: outside a stretch the pass compares every record and finds it; inside
// one it would trust the notes, and the check counts it as missed. The signal-set table has no
// notes: no writer of it runs inside a stretch.
TEST_F(RandomLine, WritesWithoutANoteAreFoundOutsideAStretchAndMissedInside) {
    enum Table { kRails, kConnections, kSignalSets, kLevers };
    struct Write {
        const char* what;
        Table table;
        void (*apply)(int index);
    };
    const Write writes[] = {
        {"next link", kRails, [](int r) { g_rails[r].nextRail = -g_rails[r].nextRail; }},
        {"signal set", kRails, [](int r) { g_rails[r].signalSet = g_rails[r].signalSet ? 0 : 2; }},
        {"speed limit", kRails, [](int r) { g_rails[r].speedLimit += 15; }},
        {"disruption", kRails, [](int r) { g_rails[r].accident = g_rails[r].accident == 1 ? 2 : 1; }},
        {"previous claim", kRails, [](int r) { g_rails[r].previousClaim = g_rails[r].previousClaim ? 0 : 1; }},
        {"aspect", kRails, [](int r) { g_rails[r].aspect += 5; }},
        {"open", kConnections, [](int p) { g_pRails[p].open ^= 1; }},
        {"section kind", kConnections, [](int p) { g_pRails[p].sectionKind = g_pRails[p].sectionKind ? 0 : 1; }},
        {"route lock", kConnections, [](int p) { g_pRails[p].routeLock += 1; }},
        {"clear aspect", kSignalSets, [](int set) { g_signalSetTable[set][kSignalTopSpeed].aspect += 5; }},
        {"route set", kLevers, [](int l) { g_routeLevers[l].setButton = g_routeLevers[l].setButton ? 0 : 1; }},
    };
    NotesCheck check;
    for (unsigned seed = 1; seed <= 40; ++seed)
        for (const Write& w : writes) {
            Generate(seed);
            if (w.table == kConnections && g_pRailCount == 0) continue;
            if (w.table == kLevers && g_routeLeverCount == 0) continue;
            for (int s = 0; s < 3; ++s) {
                UpdateSignals();
                Mutate();
            }
            const int index = w.table == kRails         ? AnyRail()
                              : w.table == kConnections ? Pick(1, g_pRailCount)
                              : w.table == kLevers      ? Pick(1, g_routeLeverCount)
                                                        : Pick(1, 3);
            w.apply(index);
            ASSERT_EQ(ComparePasses(), "") << w.what << ", seed " << seed;
            const SignalNotesCheck before = SignalNotesCheckCounts();
            QuietStretch stretch;
            UpdateSignals();  // the first pass of a stretch compares everything
            w.apply(index);
            UpdateSignals();
            const SignalNotesCheck after = SignalNotesCheckCounts();
            ASSERT_EQ(after.trusted, before.trusted + 1) << w.what << ", seed " << seed;
            EXPECT_EQ(after.railMisses - before.railMisses, w.table == kRails ? 1 : 0) << w.what << ", seed " << seed;
            EXPECT_EQ(after.connectionMisses - before.connectionMisses, w.table == kConnections ? 1 : 0)
                << w.what << ", seed " << seed;
            EXPECT_EQ(after.tableMisses - before.tableMisses, w.table == kSignalSets ? 1 : 0) << w.what << ", seed " << seed;
            // Digital ATC keeps nothing of the levers: it reads them as they stand.
            const bool leversKept = g_mapSetting.SafetyDevice != 2;
            EXPECT_EQ(after.leverMisses - before.leverMisses, w.table == kLevers && leversKept ? 1 : 0)
                << w.what << ", seed " << seed;
        }
}

// ---- the stops behind the trains kept from pass to pass ----
// Under interlocking a pass that finds the stops behind the track as the last pass left them,
// or ran them again only for the rails that changed (a point thrown, a route set or taken back),
// runs again only the stops of the trains that moved, of the trains whose stops read a changed
// rail and of the trains whose stops reach the same rails; with the check on, each such pass
// also runs the stops of every train and counts the rails whose aspect or source differ. With
// the check of the stops behind the track on as well, the kept stops the trains' stops start
// from are compared with those of a full run too (on the rails left to the trains' stops).

using TrainStopsCheck = CheckOn<SetSignalTrainStopsCheck>;

// Generated lines under interlocking, large and small, with trains moving and standing, points
// thrown, routes set and taken back, disruptions and records edited between the passes; the
// stops behind the track checked as well in the second run of each seed.
TEST_F(RandomLine, TrainStopsRunAgainForMovedTrainsEqualAFullRun) {
    TrainStopsCheck check;
    for (const bool trackChecked : {false, true}) {
        SetSignalStopsCheck(trackChecked);
        SetSignalTrainStopsCheck(true);  // the counts from here
        for (unsigned seed = 1; seed <= 400; ++seed) {
            Generate(seed, seed % 2 == 0);
            g_mapSetting.UseInterlocking = 1;
            for (int s = 0; s < 40; ++s) {
                ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s;
                ASSERT_EQ(SignalTrainStopsCheckCounts().mismatches, 0) << "seed " << seed << ", second " << s;
                ASSERT_EQ(SignalStopsCheckCounts().mismatches, 0) << "seed " << seed << ", second " << s;
                Mutate();
                if (s % 5 == 0) EditRecords();
            }
        }
        const SignalTrainStopsCheck c = SignalTrainStopsCheckCounts();
        EXPECT_GT(c.reruns, 1000);
        // Stops of trains that moved reaching rails of trains left as they were.
        EXPECT_GT(c.restarts, 0);
        // Passes after points thrown and routes changed that ran some trains' stops only.
        EXPECT_GT(c.relinks, 200);
        if (trackChecked) {
            EXPECT_GT(SignalStopsCheckCounts().reruns, 200);
        }
    }
    SetSignalStopsCheck(false);
}

// Under interlocking a pass walks again only the bodies that left their rails or whose rails'
// links changed, and puts the occupants only where bodies moved or records were read again; with
// the check on, every such pass also walks every body and compares the tails and occupants.
using OccupancyCheck = CheckOn<SetSignalOccupancyCheck>;

// Generated lines under interlocking, trains moving and standing, points thrown, links, lengths
// and records edited between the passes.
TEST_F(RandomLine, OccupantsFromKeptBodiesEqualEveryBodyWalked) {
    OccupancyCheck check;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generate(seed, seed % 2 == 0);
        g_mapSetting.UseInterlocking = 1;
        for (int s = 0; s < 40; ++s) {
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s;
            ASSERT_EQ(SignalOccupancyCheckCounts().mismatches, 0) << "seed " << seed << ", second " << s;
            Mutate();
            if (s % 5 == 0) EditRecords();
        }
    }
    EXPECT_GT(SignalOccupancyCheckCounts().kept, 5000);
}

// Under interlocking a train whose body runs off its line for a second ends the occupancy there:
// the stops behind the trains before it start from the tails the occupancy reached, no stops are
// made from it on, and the pass after it, the train back where it stood, matches again. With the
// check on, every tail is walked again and compared with the occupancy's.
TEST_F(RandomLine, ABodyOffItsLineUnderInterlockingMatches) {
    TrainStopsCheck check;
    int offLine = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Generate(seed, seed % 2 == 0);
        g_mapSetting.UseInterlocking = 1;
        for (int s = 0; s < 12; ++s) {
            ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s;
            std::vector<int> onLine;
            for (int i = 1; IsTrainIndex(i); ++i)
                if (IsRailIndex(g_trains[i].headRail)) onLine.push_back(i);
            if (!onLine.empty()) {
                Train& t = g_trains[onLine[static_cast<std::size_t>(Pick(0, static_cast<int>(onLine.size()) - 1))]];
                const int was = t.headPosition;
                t.headPosition = -1000000000;  // a body longer than any line
                ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s << ", a body off its line";
                if (g_simError) ++offLine;
                t.headPosition = was;
                g_simError = g_errorTrain = 0;
                ASSERT_EQ(ComparePasses(), "") << "seed " << seed << ", second " << s << ", the train back";
            }
            ASSERT_EQ(SignalTrainStopsCheckCounts().mismatches, 0) << "seed " << seed << ", second " << s;
            Mutate();
        }
    }
    EXPECT_GT(offLine, 500);
}

// The benchmark line's first half hour: most passes run the stops of a few trains again, or
// none, and leave what a full run leaves.
TEST_F(BenchmarkLineRun, TrainStopsRunAgainForMovedTrainsEqualAFullRun) {
    ASSERT_NO_FATAL_FAILURE(Open(kBenchmarkLine));
    ASSERT_NE(g_mapSetting.UseInterlocking, 0);
    TrainStopsCheck check;
    ASSERT_NO_FATAL_FAILURE(Start());
    Run(1800);
    const SignalTrainStopsCheck c = SignalTrainStopsCheckCounts();
    EXPECT_EQ(c.mismatches, 0);
    EXPECT_GT(c.reruns, 100);
    // The passes after the automatic route setting threw points or set routes.
    EXPECT_GT(c.relinks, 20);
}

// The same stretch with the stops behind the track checked too, then routes set and taken back
// and points thrown at random under the trains: after every throw and route the kept stops the
// trains' stops start from, and what those leave, equal a full run's.
TEST_F(BenchmarkLineRun, TrainStopsAfterThrowsAndRoutesEqualAFullRun) {
    ASSERT_NO_FATAL_FAILURE(Open(kBenchmarkLine));
    TrainStopsCheck trains;
    StopsCheck track;
    ASSERT_NO_FATAL_FAILURE(Start());
    Run(1800);
    std::mt19937 rng(11);
    auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1)); };
    ASSERT_GT(g_pointCount, 0);
    for (int s = 0; s < 600 && !g_simError; ++s) {
        if (s % 3 == 0) {
            for (int k = 0; k < 10; ++k) g_routeLevers[pick(1, g_routeLeverCount)].setButton = pick(0, 1);
            const int p = pick(1, g_pointCount);
            SetPointPosition(p, pick(0, g_points[p].positions > 0 ? g_points[p].positions - 1 : 0));
        }
        RunSimulatedSecond(&vm_);
    }
    const SignalTrainStopsCheck c = SignalTrainStopsCheckCounts();
    const SignalStopsCheck t = SignalStopsCheckCounts();
    EXPECT_EQ(c.mismatches, 0);
    EXPECT_EQ(t.mismatches, 0);
    EXPECT_GT(t.reruns, 100);
    EXPECT_GT(c.relinks, 20);
}

// ---- lines of many like parts ----
// A line made of parts that share no rail does in one second what each part does: what a pass
// looks at after changes in every part, or in one, follows those changes, not the parts.

// `parts` copies of one track under interlocking: rails 1..kRails of each part in a row, a signal
// on every third, a lever on the sixth with its route set, and a train with its head on the
// twentieth. The stop at the track's end walks back over the last rails only.
class LineOfParts : public linetest::Line {
protected:
    static constexpr int kRails = 30;
    static constexpr int kLeverRail = 6;
    static constexpr int kHeadRail = 20;

    static int RailOf(int part, int k) { return part * kRails + k; }

    void Make(int parts) {
        Reset();
        g_mapSetting = MapSetting{};
        g_mapSetting.MaxSpeed = 120;
        g_mapSetting.SignalVersion = 1114;
        g_mapSetting.SafetyDevice = 0;
        g_mapSetting.UseInterlocking = 1;
        g_mapSetting.HandleATC = 250;
        MakeSet(1, {{110, 110}, {75, 110}, {45, 110}, {25, 75}, {0, 45}});
        const int rails = parts * kRails;
        AllocRailTable(rails);
        g_railCount = rails;
        AllocPRailTable(rails);
        g_pRailCount = rails;
        AllocRouteLeverTable(parts + 1);
        g_routeLeverCount = parts;
        for (int part = 0; part < parts; ++part) {
            for (int k = 1; k <= kRails; ++k) {
                const int r = RailOf(part, k);
                Rail& x = g_rails[r];
                x.direction = 1;
                x.length = 1000;
                x.speedLimit = 110;  // the clear aspect: walks back end two signals behind a stop
                x.nextRail = k < kRails ? r + 1 : 0;
                x.prevRail = k > 1 ? r - 1 : 0;
                x.pRail = r;
                x.signalSet = k % 3 == 0 ? 1 : 0;
                g_pRails[r].railA = r;
                g_pRails[r].open = 1;
            }
            g_rails[RailOf(part, kLeverRail)].routeLever = part + 1;
            g_routeLevers[part + 1].setButton = 1;
        }
        MakeSeries(1, 50);
        MakeTrains(parts);
        for (int part = 0; part < parts; ++part) Place(part + 1, RailOf(part, kHeadRail), 100);
        InvalidateBrakingIndexes();
    }
};

using IndexCheckForParts = CheckOn<SetSignalIndexCheck>;
using StopsCheckForParts = CheckOn<SetSignalStopsCheck>;

// Every part's route taken back in the same second: the stops walk back from every lever into
// rails they did not reach before. The stops run again once for those, not once per part (nor,
// past so many tries, for every rail), and leave what a full run leaves.
TEST_F(LineOfParts, RoutesTakenBackInEveryPartRunTheStopsAgainInOneTryMore) {
    for (int parts : {1, 3, 12}) {
        Make(parts);
        UpdateSignals();
        UpdateSignals();
        for (int l = 1; l <= parts; ++l) g_routeLevers[l].setButton = 0;
        StopsCheckForParts check;
        ASSERT_EQ(ComparePasses(), "") << parts << " parts";
        const SignalStopsCheck c = SignalStopsCheckCounts();
        EXPECT_EQ(c.mismatches, 0) << parts << " parts";
        EXPECT_EQ(c.reruns, 1) << parts << " parts: the stops of every rail ran";
        EXPECT_EQ(c.restarts, 1) << parts << " parts";
        EXPECT_LE(c.railsRerun, parts * kRails / 2) << parts << " parts";
        // The lever's signal stops, and its stop reached the rails behind it.
        EXPECT_EQ(g_rails[RailOf(parts - 1, kLeverRail)].aspect, 0) << parts << " parts";
        EXPECT_EQ(g_rails[RailOf(parts - 1, kLeverRail - 2)].aspectSource, RailOf(parts - 1, kLeverRail)) << parts << " parts";
    }
}

// A rail record of the first part written by something else between two passes: the pass looks
// again at that rail of those off their kept stops, not at the rails every part's train holds.
TEST_F(LineOfParts, ARecordWrittenInOnePartIsTheOnlyKeptRailLookedAtAgain) {
    long seen = -1;
    for (int parts : {1, 8}) {
        Make(parts);
        for (int s = 0; s < 3; ++s) UpdateSignals();
        const int held = RailOf(0, kHeadRail - 1);  // behind the first train: its stop
        ASSERT_EQ(g_rails[held].aspect, 0);
        IndexCheckForParts check;
        g_rails[held].aspect = 99;
        ASSERT_EQ(ComparePasses(), "") << parts << " parts";
        const SignalIndexCheck c = SignalIndexCheckCounts();
        EXPECT_EQ(c.mismatches, 0) << parts << " parts";
        EXPECT_GE(c.railsSeen, 1) << parts << " parts";
        if (seen < 0) seen = c.railsSeen;
        EXPECT_EQ(c.railsSeen, seen) << parts << " parts";
        EXPECT_EQ(g_rails[held].aspect, 0) << parts << " parts";
    }
}

// A route taken back in the first part only: the stops look for the rails behind that lever
// alone, not behind every part's.
TEST_F(LineOfParts, ARouteTakenBackInOnePartLooksAtItsLeverOnly) {
    for (int parts : {1, 8}) {
        Make(parts);
        UpdateSignals();
        UpdateSignals();
        g_routeLevers[1].setButton = 0;
        StopsCheckForParts check;
        ASSERT_EQ(ComparePasses(), "") << parts << " parts";
        const SignalStopsCheck c = SignalStopsCheckCounts();
        EXPECT_EQ(c.mismatches, 0) << parts << " parts";
        EXPECT_EQ(c.reruns, 1) << parts << " parts";
        EXPECT_EQ(c.leverRails, 1) << parts << " parts";
        EXPECT_EQ(g_rails[RailOf(0, kLeverRail)].aspect, 0) << parts << " parts";
        if (parts > 1) {
            EXPECT_NE(g_rails[RailOf(1, kLeverRail)].aspect, 0) << parts << " parts";
        }
    }
}

// The trains stand still while a route is taken back: no train's opposing track is looked at
// for a move, whatever the number of parts. The trains that moved have theirs looked at, and
// the trains' stops, checked, leave what a full run leaves.
TEST_F(LineOfParts, PassesWithTheTrainsStandingLookAtNoOpposingTrack) {
    for (int parts : {1, 8}) {
        Make(parts);
        UpdateSignals();
        SetSignalTrainStopsCheck(false);  // the counts from here
        g_routeLevers[1].setButton = 0;
        ASSERT_EQ(ComparePasses(), "") << parts << " parts";
        EXPECT_EQ(SignalTrainStopsCheckCounts().coversLooked, 0) << parts << " parts";
        TrainStopsCheck check;
        Place(parts, RailOf(parts - 1, kHeadRail + 1), 100);
        g_routeLevers[1].setButton = 1;
        ASSERT_EQ(ComparePasses(), "") << parts << " parts";
        const SignalTrainStopsCheck c = SignalTrainStopsCheckCounts();
        EXPECT_EQ(c.mismatches, 0) << parts << " parts";
        EXPECT_EQ(c.coversLooked, 1) << parts << " parts";
    }
}

}  // namespace
