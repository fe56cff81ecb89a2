// The shipped lines: the files in data/ are what the generator makes (and it makes the same bytes
// every time), they load without a single question or warning, save back to the same bytes, and
// their timetables agree with their maps: lengths, electrification, stations met once, point
// orders, no two trains on one platform track, running times the series can keep, headways,
// operations that turn back where they end. The English file is the Japanese one with the names
// the name translation gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/view_manager.h"
#include "model/detail.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "sampleline.h"
#include "services/message_list.h"
#include "model/random.h"
#include "sim/day_run.h"
#include "sim/signal_aspects.h"
#include "sim/simulation_control.h"
#include "storage/accident_sections.h"
#include "storage/crew_texts.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/map_name.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "storage/timetable_sections.h"
#include "storage/train_sections.h"
#include "storage_fixture.h"
#include "velmora_source_paths.h"

namespace {

using sampleline::Language;

std::string DataFolder() {
    std::string folder;
    EXPECT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/", &folder));
    return folder;
}

std::string ShippedPath(Language language) {
    return DataFolder() + "system_map\\" + sampleline::SampleFileName(language);
}

std::string BenchmarkPath() { return DataFolder() + "dia_data\\" + sampleline::BenchmarkFileName(); }

// Every shipped line: its file and how it is built.
struct Shipped {
    const char* what;
    std::string (*path)();
    std::string (*build)(sampleline::Summary*);
};
const Shipped kShipped[] = {
    {"sample (Japanese)", [] { return ShippedPath(Language::Japanese); },
     [](sampleline::Summary* s) { return sampleline::BuildSampleLine(Language::Japanese, s); }},
    {"sample (English)", [] { return ShippedPath(Language::English); },
     [](sampleline::Summary* s) { return sampleline::BuildSampleLine(Language::English, s); }},
    {"benchmark", BenchmarkPath, sampleline::BuildBenchmarkLine},
};

class SampleLineTest : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        for (int i = 0; i < kFolderSlots; ++i) savedFolders_.push_back(g_folderTable[i]);
        sampleline::UseDataFolder(DataFolder());
        plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, dir_);
        savedSystemMap_ = g_systemMapIniFile;
        g_systemMapIniFile[0] = '\0';
        storage::RegisterMissingSections();
        storage::InstallLoadChecks();
        g_messageList = &messages_;
    }
    void TearDown() override {
        g_messageList = nullptr;
        storage::g_diaTableHooks = storage::DiaTableHooks{};
        sampleline::FreeLine();
        plat::CopyText(g_systemMapIniFile, savedSystemMap_.c_str());
        for (int i = 0; i < kFolderSlots; ++i) plat::CopyText(g_folderTable[i], kFolderPathSize, savedFolders_[i]);
        StorageTest::TearDown();
    }

    // Builds a line and saves it in the scratch folder; returns the file's bytes.
    std::string BuildAndSave(const Shipped& line, const std::string& name) {
        sampleline::Summary s;
        EXPECT_EQ(line.build(&s), "") << line.what;
        EXPECT_EQ(sampleline::SavePackedDiaFile(Path(name), dir_), "");
        return ReadRaw(name);
    }

    // Opens a file as the program does; every box and message goes into boxes_ and messages_.
    int Open(const std::string& path) {
        messages_.Clear();
        return vm_.OpenDataFile(path.c_str(), nullptr, nullptr, nullptr);
    }

    // The non-empty lines of the message list, oldest first.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (int back = kMessageLines - 1; back >= 0; --back) {
            const char* m = messages_.GetMessage(back);
            if (m && *m && std::string(m) != "　") out.push_back(m);
        }
        return out;
    }

    MessageList messages_;
    ViewManager vm_{nullptr, nullptr, nullptr};
    std::vector<std::string> savedFolders_;
    std::string savedSystemMap_;
};

std::string ReadOs(const std::string& internal) {
    std::string bytes;
    EXPECT_TRUE(plat::ReadFileBytes(internal.c_str(), &bytes)) << plat::Cp932ToUtf8(internal);
    return bytes;
}

// ---- the files -------------------------------------------------------------------------------

TEST_F(SampleLineTest, ShippedFilesAreWhatTheGeneratorMakesEveryTime) {
    for (const Shipped& line : kShipped) {
        const std::string first = BuildAndSave(line, "first.kqb");
        const std::string second = BuildAndSave(line, "second.kqb");
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first, second) << line.what << ": two builds differ";
        EXPECT_TRUE(first == ReadOs(line.path()))
            << plat::Cp932ToUtf8(line.path()) << " is not what the generator makes: rebuild velmora_sample_source";
    }
    EXPECT_EQ(ReadOs(DataFolder() + "target.csv"), sampleline::TargetTranslationTable());
}

TEST_F(SampleLineTest, ShippedFilesLoadWithoutAnyQuestionAndSaveBackToTheSameBytes) {
    for (const Shipped& line : kShipped) {
        const std::string path = line.path();
        ASSERT_EQ(Open(path), 1) << line.what;
        EXPECT_TRUE(Boxes().empty()) << line.what << ", first box: " << plat::Cp932ToUtf8(Boxes().front().text);
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 1u) << plat::Cp932ToUtf8(messages.back());
        EXPECT_EQ(messages[0], plat::Format("マップデータ「%s」を開きました。", g_mapName));
        EXPECT_EQ(g_startTime, 4 * 3600 + 50 * 60);

        ASSERT_EQ(vm_.SaveDiaData(Path("again.kqp").c_str(), Path("again.kqb").c_str(), 0, nullptr, nullptr), 1);
        EXPECT_TRUE(ReadRaw("again.kqb") == ReadOs(path)) << "a load and save changed " << plat::Cp932ToUtf8(path);
        EXPECT_TRUE(Boxes().empty());
    }
}

// ---- the map ---------------------------------------------------------------------------------

int Abs(int v) { return v < 0 ? -v : v; }

TEST_F(SampleLineTest, MapIsTheLineOfTheDescription) {
    ASSERT_EQ(Open(ShippedPath(Language::Japanese)), 1);
    // Ten stations and the depot; the termini and passing stations are interlocked yards.
    ASSERT_EQ(g_stationCount, 11);
    ASSERT_EQ(g_targetCount, 11);
    EXPECT_STREQ(g_targets[1].name, "池袋");
    EXPECT_EQ(g_targets[1].platformCount, 4);
    EXPECT_EQ(g_targets[10].platformCount, 3);
    EXPECT_EQ(g_targets[11].platformCount, 8);  // the depot's tracks
    EXPECT_EQ(g_targets[4].platformCount, 4);   // main and loop tracks each way
    EXPECT_EQ(g_targets[7].platformCount, 4);
    for (int t : {2, 3, 5, 6, 8, 9}) EXPECT_EQ(g_targets[t].platformCount, 2) << t;

    std::set<int> yardsWithPoints, yardsWithLevers;
    for (int r = 1; r <= g_railCount; ++r) {
        const Rail& rail = g_rails[r];
        const PRail& pr = g_pRails[rail.pRail];
        // Every point lies in a yard, and its rails are no platform of the timetable.
        if (pr.point) {
            EXPECT_NE(rail.yardTarget, 0) << r;
            EXPECT_EQ(rail.target, 0) << r;
            yardsWithPoints.insert(rail.yardTarget);
        }
        if (rail.routeLever) yardsWithLevers.insert(rail.yardTarget ? rail.yardTarget : g_rails[Abs(rail.nextRail)].yardTarget);
        EXPECT_EQ(pr.electrification, 3) << r;  // 1500 V dc throughout
        // Trains stop clear of the signal at the end of a stopping rail.
        if (rail.stopPosition) {
            EXPECT_LE(rail.stopPosition + 20, rail.length) << r;
        }
        // A rail that ends the track carries a signal (the rail check's first rule).
        if (rail.nextRail == 0) {
            EXPECT_NE(rail.signalSet, 0) << r;
        }
    }
    EXPECT_EQ(yardsWithPoints, (std::set<int>{1, 4, 7, 10, 11}));
    EXPECT_EQ(yardsWithLevers, yardsWithPoints);
    EXPECT_EQ(g_mapSetting.UseInterlocking, 1);
    EXPECT_EQ(g_mapSetting.UseArea, 1);
    for (int i = 1; i <= g_routeLeverCount; ++i) EXPECT_EQ(g_routeLevers[i].controlMode, 2) << i;

    // Keys are unique and can be typed: none is the start of another.
    for (int p = 1; p <= g_pointCount; ++p) EXPECT_EQ(CheckPointKeyUnique(p, g_points[p].key, nullptr), 1) << g_points[p].key;

    // The points stand in their normal position, so setting it changes no link.
    std::vector<std::pair<int, int>> links;
    for (int r = 1; r <= g_railCount; ++r) links.emplace_back(g_rails[r].nextRail, g_rails[r].prevRail);
    for (int p = 1; p <= g_pointCount; ++p) SetPointPosition(p, g_points[p].normalPosition);
    for (int r = 1; r <= g_railCount; ++r) EXPECT_EQ(links[r - 1], std::make_pair(g_rails[r].nextRail, g_rails[r].prevRail)) << r;

    // The jumps between the two panel rows are the ones the rails give.
    std::vector<std::string> jumps;
    for (int j = 1; j <= g_jumpCount; ++j) jumps.push_back(plat::Format("%d %d %d %d %s", g_jumps[j].row1, g_jumps[j].row2, g_jumps[j].x1, g_jumps[j].y1, g_jumps[j].name));
    EXPECT_EQ(jumps.size(), 2u);  // the two main tracks
    storage::RebuildJumps();
    for (int j = 1; j <= g_jumpCount; ++j)
        EXPECT_EQ(jumps[j - 1], plat::Format("%d %d %d %d %s", g_jumps[j].row1, g_jumps[j].row2, g_jumps[j].x1, g_jumps[j].y1, g_jumps[j].name));
}

// Every position of every point leaves the track consistent: each open link is answered by the
// rail it names, the rails of a point that are open in a position are joined up and the others
// cut off at their turnout.
TEST_F(SampleLineTest, EveryPointPositionJoinsTheTrackUp) {
    ASSERT_EQ(Open(ShippedPath(Language::Japanese)), 1);
    auto consistent = [](int p, int q) {
        for (int r = 1; r <= g_railCount; ++r) {
            const Rail& rail = g_rails[r];
            if (rail.nextRail > 0 && Abs(g_rails[rail.nextRail].prevRail) != r) return plat::Format("rail %d next", r);
            if (rail.prevRail > 0 && Abs(g_rails[rail.prevRail].nextRail) != r) return plat::Format("rail %d prev", r);
        }
        const Point& pt = g_points[p];
        for (int j = 0; j < pt.railCount; ++j) {
            const Rail& rail = g_rails[pt.rails[j]];
            const bool open = pt.passable[j][q] != 0;
            if (open != (g_pRails[rail.pRail].open != 0)) return plat::Format("rail %d open flag", pt.rails[j]);
            // An open rail has no cut link; a closed one is cut off where its turnout stands.
            const bool cut = rail.nextRail < 0 || rail.prevRail < 0;
            if (cut == open) return plat::Format("rail %d links %d %d", pt.rails[j], rail.nextRail, rail.prevRail);
        }
        return std::string();
    };
    for (int p = 1; p <= g_pointCount; ++p) {
        ASSERT_EQ(g_points[p].positions, 2);
        for (int q : {1, 0}) {
            SetPointPosition(p, q);
            EXPECT_EQ(consistent(p, q), "") << "point " << g_points[p].key << " position " << q;
        }
    }
}

// The rails a diagram runs over, in order, with the index of the event at each (-1 for the plain
// rails between events): a branch event names the rail taken, elsewhere the links lead on.
std::vector<std::pair<int, int>> DiagramRails(const Diagram& dg) {
    std::vector<std::pair<int, int>> rails;
    for (int k = 0; dg.events[k].kind != DEV_END; ++k) {
        const DEvent& e = dg.events[k];
        if (!rails.empty() && rails.back().first == e.rail) {
            rails.back().second = k;
            continue;
        }
        if (!rails.empty()) {
            // Up to the rail before the event's: for a branch the one it leaves.
            int cur = rails.back().first;
            auto reached = [&] {
                return e.kind == DEV_POINT_BRANCH ? Abs(g_rails[e.rail].prevRail) == cur : Abs(g_rails[cur].nextRail) == e.rail;
            };
            for (int guard = 0; guard < 100 && !reached(); ++guard) {
                cur = Abs(g_rails[cur].nextRail);
                rails.emplace_back(cur, -1);
            }
        }
        rails.emplace_back(e.rail, k);
    }
    return rails;
}

// A route that the timetable takes from a start lever ends at a destination button, the first
// one after the lever, without passing another lever on the way.
// ---- the timetable ---------------------------------------------------------------------------

// The timetable tests run on the Japanese sample (the English one has the same timetable) and on
// the benchmark line.
class LoadedLineTest : public SampleLineTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SampleLineTest::SetUp();
        ASSERT_EQ(Open(kShipped[GetParam()].path()), 1);
        ASSERT_TRUE(Boxes().empty());
    }
};
INSTANTIATE_TEST_SUITE_P(ShippedLines, LoadedLineTest, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Sample" : "Benchmark"; });

// A line of the map: ten stations, then its depot (the benchmark holds four).
constexpr int kLineTargets = 11;

TEST_P(LoadedLineTest, EveryTimetabledMoveThroughAYardRunsFromALeverToAButton) {
    int routes = 0;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        std::vector<int> rails;
        for (const auto& [rail, event] : DiagramRails(dg)) rails.push_back(rail);
        for (std::size_t i = 1; i < rails.size(); ++i)
            ASSERT_EQ(Abs(g_rails[rails[i - 1]].nextRail) == rails[i] || Abs(g_rails[rails[i]].prevRail) == rails[i - 1], true)
                << "diagram " << d << " jumps from rail " << rails[i - 1] << " to " << rails[i];
        int lever = 0;
        for (std::size_t i = 0; i < rails.size(); ++i) {
            const Rail& r = g_rails[rails[i]];
            if (lever && r.routeButton) {
                ++routes;
                lever = 0;
            }
            const bool pointRail = g_pRails[r.pRail].point != 0;
            if (pointRail) {
                EXPECT_NE(lever, 0) << "diagram " << d << " reaches the point of rail " << rails[i] << " without a route";
            }
            if (r.routeLever && i + 1 < rails.size()) lever = rails[i];
        }
    }
    EXPECT_GT(routes, g_diagramCount);
}


TEST_P(LoadedLineTest, ChecksBeforeTheStartFindNothing) {
    const std::size_t before = Messages().size();
    for (int t = 1; t <= g_trainCount; ++t) EXPECT_EQ(CheckAllUnitLengths(t, nullptr), 1) << t;
    char shortText[256], longText[256];
    for (int d = 1; d <= g_diagramCount; ++d) {
        EXPECT_EQ(CheckDiagramElectrification(d, shortText, longText), 1) << d << plat::Cp932ToUtf8(longText);
        EXPECT_EQ(CheckDiagramPassesTwice(d, 0), 1) << d << plat::Cp932ToUtf8(g_checkText);
        EXPECT_EQ(AllTimesSet(d), 1) << d;
    }
    EXPECT_EQ(Messages().size(), before);
    // Every operation link joins up with the track.
    std::vector<int> next;
    for (int d = 1; d <= g_diagramCount; ++d) next.push_back(g_diagrams[d].nextDiagram);
    EXPECT_EQ(CheckAllOperationLinks(), 0);
    for (int d = 1; d <= g_diagramCount; ++d) EXPECT_EQ(g_diagrams[d].nextDiagram, next[d - 1]) << d;
    // The passing orders of every point can be built: every passage has its time.
    FillPointPassTimes();
    FreeAllPointOrderLists();
    for (int p = 1; p <= g_pointCount; ++p) {
        AllocPointOrderList(p, g_diagramCount);
        for (int d = 1; d <= g_diagramCount; ++d) EXPECT_EQ(BuildPointOrders(p, d), 1) << "point " << p << " diagram " << d;
    }
    FreeAllPointOrderLists();
}

// The stop times the start's point orders and the rails' standard stop times take through an
// index of the list are what the walks of the list give, on the shipped lines: the orders built
// all at once equal those built point by point, and the check finds no difference.
TEST_P(LoadedLineTest, StopTimesThroughTheIndexAreThoseOfTheWalk) {
    FillPointPassTimes();
    auto lists = [] {
        std::vector<std::vector<int>> out;
        for (int p = 1; p <= g_pointCount; ++p) {
            std::vector<int> list;
            for (int i = 0; i + 1 < PointOrderLength(&g_points[p]); ++i)
                list.insert(list.end(), {g_points[p].orderList[i].diagram, g_points[p].orderList[i].rail,
                                         g_points[p].orderList[i].time});
            out.push_back(list);
        }
        return out;
    };
    FreeAllPointOrderLists();
    for (int p = 1; p <= g_pointCount; ++p) {
        AllocPointOrderList(p, g_diagramCount);
        for (int d = 1; d <= g_diagramCount; ++d) ASSERT_EQ(BuildPointOrders(p, d), 1) << p << " " << d;
    }
    const auto one = lists();
    FreeAllPointOrderLists();
    std::vector<int> all;
    for (int d = 1; d <= g_diagramCount; ++d) all.push_back(d);
    SetStopTimeIndexCheck(true);
    EXPECT_EQ(1, BuildAllPointOrders(all, [](int p, int) { AllocPointOrderList(p, g_diagramCount); }));
    EXPECT_EQ(one, lists());
    AssignRailStopTimes();
    for (int r = 1; r <= g_railCount; ++r)
        ASSERT_EQ(g_rails[r].target ? LookupStopTime(g_stopTimes, 0, r, 0) : 0, g_rails[r].standardStopTime) << r;
    EXPECT_GT(StopTimeIndexCheckCounts().checked, 0);
    EXPECT_EQ(0, StopTimeIndexCheckCounts().misses);
    SetStopTimeIndexCheck(false);
    FreeAllPointOrderLists();
}

TEST_P(LoadedLineTest, NoTwoTrainsShareAPlatformTrack) {
    TrackConflictList* list = TrackConflictList::Init();
    for (int d = 1; d <= g_diagramCount; ++d) {
        EXPECT_EQ(CheckTrackConflicts(d, list), 1) << "diagram " << d << ": " << plat::Cp932ToUtf8(g_checkText);
        EXPECT_EQ(TrackConflictList::Count(list), 0);
    }
    TrackConflictList::Destroy(list);
}

// The program's automatic timing, from the running and stop times of the velocity types, gives
// every diagram its times again: the timetable keeps the running times it was made from.
TEST_P(LoadedLineTest, AutomaticTimingGivesTheTimetableAgain) {
    int diagramsWithWaits = 0;
    for (int d = 1; d <= g_diagramCount; ++d) {
        Diagram& dg = g_diagrams[d];
        std::vector<DEvent> before(dg.events, dg.events + DEventListLength(&dg));
        AutoMeasureEventTimes(FirstDEvent(dg.events) + 1, d, 0);
        for (std::size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(dg.events[k].time, before[k].time) << "diagram " << d << " (" << dg.trainNumber << ") event " << k;
            if (before[k].kind == DEV_ADJUSTMENT) ++diagramsWithWaits;
        }
    }
    // The locals that wait for a rapid carry the wait as an adjustment.
    EXPECT_GT(diagramsWithWaits, 50);
}

// The quickest a train of the diagram's series can run from one stop to the next as the train
// step drives it: its acceleration up to the lowest of the series', the velocity type's, the
// rail's and the details' limits at its head, service braking (step 3) down to each lower limit
// ahead (less the limit margin) and to the stop point, no signal ever in the way.
double QuickestRun(const std::vector<int>& rails, const Series& s, const Velocity& v) {
    const double accel = s.acceleration / 1024.0, brake = s.serviceBrake[2] / 1024.0;  // km/h/s
    const double top = std::min(s.maxSpeed, v.maxSpeed);
    struct Limit {
        double from, to, speed;
    };
    std::vector<Limit> limits;
    std::vector<double> start{0};
    for (int r : rails) {
        const Rail& rail = g_rails[r];
        limits.push_back({start.back(), start.back() + rail.length,
                          static_cast<double>(rail.speedLimit ? rail.speedLimit : g_mapSetting.MaxSpeed)});
        for (int d = g_detailTable->Find(r, 0); d; d = g_detailTable->Find(r, d)) {
            const Detail& x = *g_detailTable->At(d);
            if (x.speedLimit) limits.push_back({start.back() + x.start, start.back() + x.end, static_cast<double>(x.speedLimit)});
        }
        start.push_back(start.back() + rail.length);
    }
    const double stop = start[rails.size() - 1] + RailStartPosition(rails.back());
    double pos = RailStartPosition(rails.front()), speed = 0, t = 0;
    const double dt = 0.1;
    while (stop - pos > 0.5 && t < 7200) {
        double allowed = top;
        for (const Limit& l : limits) {
            if (l.from <= pos && pos < l.to) allowed = std::min(allowed, l.speed);
            if (l.from > pos)
                allowed = std::min(allowed, std::sqrt(l.speed * l.speed + 7.2 * brake * std::max(0.0, l.from - pos - g_mapSetting.LimitSpareDist)));
        }
        allowed = std::min(allowed, std::max(1.0, std::sqrt(7.2 * brake * (stop - pos))));
        speed = std::min(speed + accel * dt, allowed);
        pos += speed / 3.6 * dt;
        t += dt;
    }
    return t;
}

TEST_P(LoadedLineTest, RunningTimesCanBeKeptBySeries) {
    int runs = 0;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        const Series& s = g_series[g_units[dg.unit].series];
        const std::vector<std::pair<int, int>> rails = DiagramRails(dg);
        std::vector<int> run;
        int fromEvent = -1;
        for (const auto& [rail, k] : rails) {
            run.push_back(rail);
            const DEvent* e = k >= 0 ? &dg.events[k] : nullptr;
            const bool stop = e && (e->kind == DEV_DEPARTURE || e->kind == DEV_ARRIVAL);
            if (!stop) continue;
            if (fromEvent >= 0) {
                // The stop's arrival: its own event, or the departure less the stop time.
                int arrive = e->time - LookupStopTimeFor(g_stopTimes, 0, rail, 0, dg.dType, dg.velocity);
                for (int j = k; j >= 0 && dg.events[j].rail == rail; --j)
                    if (dg.events[j].kind == DEV_ARRIVAL) arrive = dg.events[j].time;
                if (e->kind == DEV_ARRIVAL) arrive = e->time;
                EXPECT_GE(arrive - dg.events[fromEvent].time, QuickestRun(run, s, g_velocities[dg.velocity]))
                    << dg.trainNumber << " to rail " << rail;
                ++runs;
            }
            fromEvent = k;
            run.assign(1, rail);
        }
    }
    EXPECT_GT(runs, 1000);
}

// Trains of one direction leave and reach every station in the same order and at least two
// minutes apart; only at a passing station may a train leave before one that arrived first.
TEST_P(LoadedLineTest, TrainsKeepTheirDistance) {
    // Per direction and station: (time it leaves or passes, time it arrives or passes, diagram).
    std::map<std::pair<int, int>, std::vector<std::tuple<int, int, int>>> at;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (dg.dType == 3) continue;  // runs to and from the depot stay off the main tracks
        for (const DEvent* e = FirstDEvent(dg.events); e->kind != DEV_END; ++e) {
            const int t = g_rails[e->rail].target;
            if (!t || e->kind == DEV_ADJUSTMENT) continue;
            auto& list = at[{dg.direction, t}];
            if (!list.empty() && std::get<2>(list.back()) == d) {
                std::get<0>(list.back()) = e->time;  // the departure after an arrival
                continue;
            }
            // A stop without its own arrival: it arrived one stop time before it leaves.
            const int arrive = e->kind == DEV_DEPARTURE ? e->time - LookupStopTimeFor(g_stopTimes, 0, e->rail, 0, dg.dType, dg.velocity)
                                                        : e->time;
            list.emplace_back(e->time, arrive, d);
        }
    }
    int pairs = 0;
    for (int first = 1; first + kLineTargets - 1 <= g_targetCount; first += kLineTargets)
    for (int direction = 1; direction <= 2; ++direction) {
        for (int k = 1; k < 10; ++k) {
            const int a = first - 1 + (direction == 2 ? k : 11 - k), b = first - 1 + (direction == 2 ? k + 1 : 10 - k);
            std::map<int, int> reach;  // diagram -> arrival at b
            for (const auto& [leave, arrive, d] : at[{direction, b}]) reach[d] = arrive;
            std::vector<std::pair<int, int>> order;  // (leaves a, reaches b)
            for (const auto& [leave, arrive, d] : at[{direction, a}])
                if (reach.count(d)) order.emplace_back(leave, reach[d]);
            std::sort(order.begin(), order.end());
            for (std::size_t i = 1; i < order.size(); ++i) {
                EXPECT_GE(order[i].first - order[i - 1].first, 120) << direction << " " << a << "->" << b;
                EXPECT_GE(order[i].second - order[i - 1].second, 120) << direction << " " << a << "->" << b;
                ++pairs;
            }
        }
    }
    EXPECT_GT(pairs, 2000);
}

// Every trainset runs one chain of diagrams a day: it starts where its train stands, each diagram
// starts on the track the one before ended on (turning back at the termini, after at least the
// turnaround time), and its series suits the service.
TEST_P(LoadedLineTest, TrainsetsTurnBackWhereTheirDiagramsEnd) {
    std::set<int> seen;
    for (int t = 1; t <= g_trainCount; ++t) {
        const Train& train = g_trains[t];
        ASSERT_GT(train.diagram, 0);
        EXPECT_EQ(train.headRail, FirstDEvent(g_diagrams[train.diagram].events)->rail);
        int d = train.diagram;
        while (d) {
            EXPECT_TRUE(seen.insert(d).second) << "diagram " << d << " is run twice";
            const Diagram& dg = g_diagrams[d];
            EXPECT_EQ(dg.unit, train.firstUnit);
            const int series = g_units[dg.unit].series;
            EXPECT_EQ(series, dg.dType == 2 ? 2 : (dg.dType == 1 ? 1 : series)) << d;
            const int next = dg.nextDiagram;
            if (next) {
                const DEvent* last = LastDEvent(dg.events);
                const DEvent* first = FirstDEvent(g_diagrams[next].events);
                EXPECT_EQ(g_rails[last->rail].pRail, g_rails[first->rail].pRail) << d << " -> " << next;
                const int wait = first->time - last->time;
                // Turning back takes at least the turnaround time of the station's stop times.
                const int turn = LookupStopTime(g_stopTimes, g_rails[last->rail].target, 0, 1);
                EXPECT_GE(wait, g_diagrams[next].direction == dg.direction ? 60 : turn) << d << " -> " << next;
            }
            d = next;
        }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), g_diagramCount);  // every diagram belongs to a set
}

TEST_F(SampleLineTest, TwoServicesRunAllDay) {
    ASSERT_EQ(Open(ShippedPath(Language::Japanese)), 1);
    int local = 0, rapid = 0, depot = 0, first = 1 << 30, last = 0;
    std::set<int> rapidStops;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        (dg.dType == 1 ? local : dg.dType == 2 ? rapid : depot)++;
        if (dg.dType == 3) continue;
        first = std::min(first, FirstDEvent(dg.events)->time);
        last = std::max(last, LastDEvent(dg.events)->time);
        if (dg.dType == 2)
            for (const DEvent* e = dg.events; e->kind != DEV_END; ++e)
                if (e->kind == DEV_DEPARTURE || e->kind == DEV_ARRIVAL) rapidStops.insert(g_rails[e->rail].target);
    }
    EXPECT_GE(local + rapid + depot, 150);
    EXPECT_LE(local + rapid + depot, 300);
    EXPECT_GT(local, rapid);
    EXPECT_GT(depot, 0);
    EXPECT_LE(first, 5 * 3600);
    EXPECT_GE(last, 24 * 3600);
    EXPECT_EQ(rapidStops, (std::set<int>{1, 4, 7, 10}));
    EXPECT_GT(g_passengerDemandCount, 0);
    EXPECT_EQ(g_seriesCount, 2);
    EXPECT_GT(g_velocities[1].requireTimes[0].kind, 0);
}

TEST_F(SampleLineTest, BenchmarkLineIsLarge) {
    ASSERT_EQ(Open(BenchmarkPath()), 1);
    EXPECT_EQ(g_targetCount, 4 * kLineTargets);
    EXPECT_GE(g_railCount, 4000);
    EXPECT_GE(g_diagramCount, 2000);
    EXPECT_GE(g_trainCount, 70);
    // Track circuits: most rails of the line carry no signal of their own.
    int signalled = 0;
    for (int r = 1; r <= g_railCount; ++r) signalled += g_rails[r].signalSet != 0;
    EXPECT_LT(signalled, g_railCount / 2);
}

// With twice the copies of the track the benchmark line is twice as large in every part, its
// stations keep names of their own, it loads without a question and its first hour and a half
// runs without a stuck train.
TEST_F(SampleLineTest, BenchmarkLineOfEightCopiesIsTwiceAsLargeAndRuns) {
    sampleline::Summary single, twice;
    ASSERT_EQ(sampleline::BuildBenchmarkLine(sampleline::kBenchmarkLines, &single), "");
    ASSERT_EQ(sampleline::BuildBenchmarkLine(2 * sampleline::kBenchmarkLines, &twice), "");
    const struct {
        const char* what;
        int sampleline::Summary::*count;
    } kCounts[] = {
        {"stations", &sampleline::Summary::stations},     {"rails", &sampleline::Summary::rails},
        {"points", &sampleline::Summary::points},         {"levers", &sampleline::Summary::levers},
        {"buttons", &sampleline::Summary::buttons},       {"diagrams", &sampleline::Summary::diagrams},
        {"local trips", &sampleline::Summary::localTrips}, {"rapid trips", &sampleline::Summary::rapidTrips},
        {"depot moves", &sampleline::Summary::depotMoves}, {"trainsets", &sampleline::Summary::trainsets},
        {"local sets", &sampleline::Summary::localSets},  {"rapid sets", &sampleline::Summary::rapidSets},
        {"running times", &sampleline::Summary::velocityEntries},
    };
    for (const auto& c : kCounts) EXPECT_EQ(twice.*c.count, 2 * (single.*c.count)) << c.what;
    ASSERT_EQ(sampleline::SavePackedDiaFile(Path("twice.kqb"), dir_), "");
    EXPECT_EQ(sampleline::BenchmarkFileName(sampleline::kBenchmarkLines), sampleline::BenchmarkFileName());

    // Loaded and run as the developer tool's run does.
    RollbackStack stack{};
    InitRollbackStack(&stack);
    g_rollbackStack = &stack;
    InstallHeadlessSimulationHooks(vm_);
    const int savedRandom = g_useRandom;
    g_useRandom = 0;
    struct Restore {
        RollbackStack* stack;
        int random;
        ~Restore() {
            g_useRandom = random;
            RemoveHeadlessSimulationHooks();
            g_rollbackStack = nullptr;
            FreeRollbackStack(stack);
        }
    } restore{&stack, savedRandom};
    ASSERT_EQ(Open(Path("twice.kqb")), 1);
    ASSERT_TRUE(Boxes().empty()) << plat::Cp932ToUtf8(Boxes().front().text);
    EXPECT_EQ(g_targetCount, 8 * kLineTargets);
    EXPECT_EQ(g_railCount, twice.rails);
    EXPECT_EQ(g_diagramCount, twice.diagrams);
    EXPECT_EQ(g_trainCount, twice.trainsets);
    std::set<std::string> names, keys;
    for (int t = 1; t <= g_targetCount; ++t) names.insert(g_targets[t].name);
    EXPECT_EQ(static_cast<int>(names.size()), g_targetCount);
    for (int p = 1; p <= g_pointCount; ++p) keys.insert(g_points[p].key);
    EXPECT_EQ(static_cast<int>(keys.size()), g_pointCount);

    const DayRunResult r = RunDay(vm_, 6 * 3600 + 20 * 60);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.trains, twice.trainsets);
    EXPECT_GT(r.finishedDias, 100);
    for (const StuckTrain& stuck : r.stuck)
        ADD_FAILURE() << "stuck: " << plat::Cp932ToUtf8(stuck.number) << " at " << plat::Cp932ToUtf8(stuck.place);
    EXPECT_TRUE(Boxes().empty());
}

// Behind a train the block signals rise signal by signal to the clear aspect: a block between
// stations is long enough for the step from 75 km/h to clear, else every signal behind a train
// would stay at 75 km/h back to the train before it.
TEST_F(SampleLineTest, BlockSignalsStepUpToTheClearAspect) {
    constexpr int kBlockSet = 1;  // the five-aspect set of the line's blocks
    for (const Shipped& line : kShipped) {
        ASSERT_EQ(Open(line.path()), 1) << line.what;
        const int clear = SignalClearAspect(kBlockSet);
        ASSERT_EQ(clear, 120) << line.what;
        int blocks = 0;
        for (int p = 1; p <= g_railCount; ++p) {
            const int r = g_rails[p].nextRail;
            if (g_rails[p].signalSet != kBlockSet || r < 1 || g_rails[r].station != 0) continue;
            ++blocks;
            EXPECT_EQ(ComputeSignalAspect(75, r), clear) << line.what << ": the signal of " << plat::Cp932ToUtf8(g_rails[p].name);
        }
        EXPECT_GT(blocks, 50) << line.what;
    }
}

// ---- the English file -------------------------------------------------------------------------

// The names of everything the name translation knows, in one list.
std::vector<std::string> TranslatableNames() {
    std::vector<std::string> out;
    for (int r = 1; r <= g_railCount; ++r) out.push_back(std::string(g_rails[r].name) + "|" + g_rails[r].shortName);
    for (int t = 1; t <= g_targetCount; ++t)
        out.push_back(std::string(g_targets[t].letterName) + "|" + g_targets[t].shortName + "|" + g_targets[t].name);
    for (int s = 1; s <= g_stationCount; ++s)
        out.push_back(std::string(g_stations[s].letterName) + "|" + g_stations[s].shortName + "|" + g_stations[s].name);
    for (int t = 1; t <= g_dTypeLast; ++t)
        out.push_back(std::string(g_dTypes[t].letterName) + "|" + g_dTypes[t].shortName + "|" + g_dTypes[t].name);
    for (int k = 1; k <= g_signalSetCount; ++k) out.push_back(std::string(g_signalSets[k].name) + "|" + g_signalSets[k].secondName);
    for (int i = 1; i <= g_signalImageCount; ++i) out.push_back(g_signalImages[i].name);
    for (int d = 1; d <= g_diagramCount; ++d) out.push_back(g_diagrams[d].destText);
    return out;
}

TEST_F(SampleLineTest, EnglishLineIsTheJapaneseOneWithTranslatedNames) {
    sampleline::Summary jp, en;
    ASSERT_EQ(sampleline::BuildSampleLine(Language::Japanese, &jp), "");
    std::string folder = DataFolder();
    folder.pop_back();
    storage::TranslateMapNames(nullptr, folder.c_str());
    EXPECT_TRUE(Boxes().empty());
    const std::vector<std::string> translated = TranslatableNames();
    std::vector<int> links;
    for (int r = 1; r <= g_railCount; ++r) links.push_back(g_rails[r].nextRail);

    ASSERT_EQ(sampleline::BuildSampleLine(Language::English, &en), "");
    const std::vector<std::string> english = TranslatableNames();
    ASSERT_EQ(translated.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) EXPECT_EQ(translated[i], english[i]) << i;
    for (int r = 1; r <= g_railCount; ++r) EXPECT_EQ(links[r - 1], g_rails[r].nextRail);
    EXPECT_EQ(jp.diagrams, en.diagrams);
    EXPECT_EQ(jp.trainsets, en.trainsets);
    // Nothing Japanese is left in the English file's texts but the series (named by their files).
    for (const std::string& name : english)
        for (unsigned char c : name) ASSERT_LT(c, 0x80) << plat::Cp932ToUtf8(name);
    for (int i = 0; i < storage::kCrewMessageCount; ++i)
        for (const char* p = g_crewMessages[i]; *p;) {
            // The placeholders are the program's own Japanese words.
            if (*p == '<') {
                p = std::strchr(p, '>') + 1;
                continue;
            }
            ASSERT_LT(static_cast<unsigned char>(*p), 0x80) << i;
            ++p;
        }
}

}  // namespace
