// Stretches of the shipped lines run as one quiet stretch, with what the point control, the
// braking and the path search keep checked each second: the list of the points' rails, the
// Detail records the speed look-ahead indexes, the walks of the trains' paths, the rails of the
// route buttons, the connections that carry route locks, the passenger searches that look only
// at the origin's network of stations, the exchanges at the stops that look only where the
// station's routes and the train's riders can be, and the trains under a point or inside a route
// looked for only in the networks of track of its rails.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/passenger_setting.h"
#include "model/random.h"
#include "platform/fs/path.h"
#include "services/quiet_stretch.h"
#include "sim/braking.h"
#include "sim/passenger_flow.h"
#include "sim/passenger_routes.h"
#include "sim/running_helpers.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "sim/sim_control_fixture.h"
#include "sim/simulation_tick.h"
#include "sim/track_networks.h"
#include "velmora_source_paths.h"

namespace {

class KeptReadsDay : public simtest::ControlTest {
protected:
    void Open(const char* file) {
        g_useRandom = 0;
        OpenShipped(file);
    }
    void TearDown() override {
        SetPointClaimantCheck(false);
        SetLivePointCheck(false);
        SetDetailIndexCheck(false);
        SetKeptPathCheck(false);
        SetButtonRailCheck(false);
        SetLockedConnectionCheck(false);
        SetPassengerNetworkCheck(false);
        CheckKeptExchangeSpans(false);
        g_passengerSetting.model = 0;
        sim::SetTrackNetworkCheck(false);
        ControlTest::TearDown();
    }
};

// Seconds of a shipped line run in one quiet stretch with the check on: the list is made in the
// first second and checked in every later one. The shipped lines run under the interlocking,
// whose trains claim no rails: every seventh second claims are laid on rails drawn at random
// (points' rails among them) before it and taken off after it, so that the claimants compared
// are not all 0.
void RunChecked(ViewManager& vm, void* owner, int seconds) {
    SetPointClaimantCheck(true);
    SetLivePointCheck(true);
    SetDetailIndexCheck(true);
    SetKeptPathCheck(true);
    SetButtonRailCheck(true);
    SetLockedConnectionCheck(true);
    SetPassengerNetworkCheck(true);
    CheckKeptExchangeSpans(true);
    sim::SetTrackNetworkCheck(true);
    vm.StartSimulation(owner);
    ASSERT_EQ(g_simRunning, 1);
    QuietStretch stretch;
    std::mt19937 rng(11);
    std::vector<int> laid;
    int claimed = 0;  // seconds in which some point had a claimant
    for (int s = 0; s < seconds && !g_simError; ++s) {
        laid.clear();
        if (s % 7 == 6)
            for (int k = 0; k < 40; ++k) {
                const int r = 1 + static_cast<int>(rng() % static_cast<unsigned>(g_railCount));
                if (g_rails[r].claim != 0) continue;
                g_rails[r].claim = (k % 2 ? -1 : 1) * (1 + static_cast<int>(rng() % 5));
                g_aspectNotes.Note(r);
                laid.push_back(r);
            }
        RunSimulatedSecond(&vm);
        for (int p = 1; IsPointIndex(p); ++p)
            if (g_points[p].claimant != 0) {
                ++claimed;
                break;
            }
        for (int r : laid) {
            g_rails[r].claim = g_rails[r].previousClaim = 0;
            g_aspectNotes.Note(r);
        }
    }
    EXPECT_GT(claimed, seconds / 50);
    EXPECT_EQ(seconds - 1, PointClaimantCheckCounts().checked);
    EXPECT_EQ(0, PointClaimantCheckCounts().misses);
    EXPECT_EQ(0, PointClaimantCheckCounts().pointMisses);
    EXPECT_EQ(seconds - 1, LivePointCheckCounts().checked);
    EXPECT_EQ(0, LivePointCheckCounts().misses);
    EXPECT_EQ(0, DetailIndexCheckCounts().misses);
    // Walks after the throws of the seconds are taken again; none gives another result.
    EXPECT_GT(KeptPathCheckCounts().checked, 0);
    EXPECT_EQ(0, KeptPathCheckCounts().misses);
    EXPECT_GT(ButtonRailCheckCounts().checked, 0);
    EXPECT_EQ(0, ButtonRailCheckCounts().misses);
    EXPECT_GT(LockedConnectionCheckCounts().checked, 0);
    EXPECT_EQ(0, LockedConnectionCheckCounts().misses);
    EXPECT_GT(PassengerNetworkCheckCounts().checked, 0);
    // Of the rides' two bringings-up a search makes (its own and the check's), most went by the
    // trains and units noted since the one before.
    EXPECT_GT(PassengerNetworkCheckCounts().noted, PassengerNetworkCheckCounts().checked);
    EXPECT_EQ(0, PassengerNetworkCheckCounts().misses);
    EXPECT_GT(ExchangeSpanCheckCounts().checked, 0u);
    EXPECT_EQ(0u, ExchangeSpanCheckCounts().misses);
    // The trains under a point thrown and inside a route, asked of the networks of track.
    EXPECT_GT(sim::TrackNetworkCheckCounts().checked, 0);
    EXPECT_EQ(0, sim::TrackNetworkCheckCounts().misses);
}

TEST_F(KeptReadsDay, TheSampleLinesMorningKeepsWhatTheTablesHold) {
    Open("data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb");
    RunChecked(vm_, &owner_, 5 * 3600);
}

// The route-search model: its exchanges look only where the tables of the groups reach.
TEST_F(KeptReadsDay, TheSampleLinesMorningUnderTheRouteSearchKeepsWhatTheTablesHold) {
    Open("data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb");
    g_passengerSetting.model = 1;
    RunChecked(vm_, &owner_, 2 * 3600);
}

// The throws of the automatic route setting run inside the seconds here.
TEST_F(KeptReadsDay, TheBenchmarkLinesFirstHalfHourKeepsWhatTheTablesHold) {
    Open("data/dia_data/VelmoraBenchmarkLine.kqb");
    RunChecked(vm_, &owner_, 1800);
}

}  // namespace
