// Route requests on the station throat: setting, the refusals with their texts, release, the
// path search, and the retries of pending levers through the simulated second.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/junction_fixture.h"
#include "sim/stretch_cases.h"
#include "sim/consist.h"
#include "sim/track_networks.h"
#include "sim/train_step.h"
#include "storage/snapshot.h"

namespace {

using namespace junction;

std::vector<int> Path(int from, int to, int search = 0) {
    std::vector<int> path(static_cast<std::size_t>(g_railCount) + 1, -1);
    if (!FindRoutePath(path.data(), from, to, search)) return {};
    std::vector<int> out;
    for (int r : path) {
        if (r == 0) break;
        out.push_back(r);
    }
    return out;
}

class Routes : public JunctionTest {};

TEST_F(Routes, PathSearchTakesTheBranchThatReachesTheButton) {
    EXPECT_EQ((std::vector<int>{kBranchA, kPlatformA}), Path(kApproach, kPlatformA));
    EXPECT_EQ((std::vector<int>{kBranchB, kPlatformB}), Path(kApproach, kPlatformB));
    EXPECT_EQ((std::vector<int>{kBranchB, kPlatformB}), Path(kApproach, kPlatformB, 1));
    EXPECT_EQ((std::vector<int>{kUpBranchB, kUpApproach}), Path(kUpPlatformB, kUpApproach));
    // Never through another route's end: exit A lies beyond button B1.
    EXPECT_TRUE(Path(kApproach, kExitA).empty());
    // The other direction is not reached at all.
    EXPECT_TRUE(Path(kApproach, kUpApproach).empty());
}

TEST_F(Routes, PathSearchEndsOnARingWithoutAButtonAndKeepsToItsBuffer) {
    // Exit B leads back onto the approach behind the lever and platform B lost its button:
    // a ring 1 -> 3 -> 5 -> 7 -> 1 with no button on it.
    g_rails[kExitB].nextRail = kOuter;
    g_rails[kOuter].prevRail = kExitB;
    g_rails[kPlatformB].routeButton = 0;
    std::vector<int> path(static_cast<std::size_t>(g_railCount) + 2, -1);
    EXPECT_EQ(1, FindRoutePath(path.data(), kApproach, kPlatformA, 1));  // closed branch first
    EXPECT_EQ(kBranchA, path[0]);
    EXPECT_EQ(kPlatformA, path[1]);
    EXPECT_EQ(0, path[2]);
    std::fill(path.begin(), path.end(), -1);
    EXPECT_EQ(0, FindRoutePath(path.data(), kApproach, kUpApproach, 0));
    EXPECT_EQ(0, path[0]);
    EXPECT_EQ(-1, path.back());  // the entry past the buffer of rails + 1 is never written
}

// At P1 the search looks for the rails that link back to the approach. Outside a stretch it
// looks at every rail, twice (open ones, then closed ones); inside one at the throat's fourteen
// rails only, none of P2's separate network, and finds the same way.
TEST_F(Routes, TheBranchesOfAPointAreLookedForInItsOwnNetworkOfTrackOnly) {
    const struct {
        const char* what;
        bool inStretch;
        unsigned long long looked;
    } cases[] = {{"outside a stretch", false, 2 * kRails}, {"inside a stretch", true, 2 * (kRails - 4)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<QuietStretch> stretch;
        if (c.inStretch) stretch.emplace();
        const unsigned long long before = RouteBranchRailsLooked();
        EXPECT_EQ((std::vector<int>{kBranchB, kPlatformB}), Path(kApproach, kPlatformB));
        EXPECT_EQ(c.looked, RouteBranchRailsLooked() - before);
    }
}

// A rail of P2's network given a link back to the approach without a note is a branch at P1 at
// once outside a stretch, after a break and in a new stretch; in an unbroken one the check finds
// it where the network missed it, and answers with it.
TEST_F(Routes, TheSearchSeesARailOfAnotherNetworkLinkedToThePointWhenTheStretchStartsAgain) {
    simtest::ForEachWayAStretchGoesOn(
        [&] { Rebuild(); }, sim::SetTrackNetworkCheck, [] { EXPECT_TRUE(Path(kApproach, kWay0).empty()); },
        [] { g_rails[kWay0].prevRail = kApproach; },
        [] { EXPECT_EQ((std::vector<int>{kWay0}), Path(kApproach, kWay0)); },
        [] { return sim::TrackNetworkCheckCounts().misses; });
}

TEST_F(Routes, SetRouteLocksItsRailsThrowsItsPointsAndClearsTheSignal) {
    const int waiting = StandingTrain(kOuter, 600);
    g_trains[waiting].neededLever = L1;
    EXPECT_EQ(0, g_rails[kApproach].aspect);

    ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
    EXPECT_EQ(L1, g_routeButtons[B2].lever);
    EXPECT_EQ(1, g_points[P1].position);
    EXPECT_EQ(kBranchB, g_rails[kApproach].nextRail);
    EXPECT_EQ(L1, LockOf(kBranchB));
    EXPECT_EQ(L1, LockOf(kPlatformB));
    EXPECT_EQ(0, LockOf(kBranchA));
    EXPECT_EQ(0, LockOf(kApproach));
    EXPECT_EQ(0, g_trains[waiting].neededLever);
    EXPECT_EQ(0u, Beeps());
    UpdateSignals();
    EXPECT_GT(g_rails[kApproach].aspect, 0);

    EXPECT_EQ(1, ReleaseRoute(L1));
    EXPECT_EQ(0, g_routeLevers[L1].setButton);
    EXPECT_EQ(0, g_routeButtons[B2].lever);
    EXPECT_EQ(0, LockOf(kBranchB));
    EXPECT_EQ(0, LockOf(kPlatformB));
    UpdateSignals();
    EXPECT_EQ(0, g_rails[kApproach].aspect);
}

TEST_F(Routes, EachRouteLocksOnlyItsOwnRailsAfterALongerOneWasSet) {
    // The lists of one request are used again by the next: a shorter route after a longer one
    // locks its own rails only, searched or given.
    const int longer[] = {kBranchA, kPlatformA, kExitA, 0};
    ASSERT_EQ(1, RequestRoute(kApproach, kExitA, longer, 0, 0));
    EXPECT_EQ(L1, LockOf(kExitA));
    ASSERT_EQ(1, ReleaseRoute(L1));
    ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 0));
    for (int r : {kBranchA, kPlatformA, kExitA}) EXPECT_EQ(0, LockOf(r)) << r;
    EXPECT_EQ(L1, LockOf(kBranchB));
    EXPECT_EQ(L1, LockOf(kPlatformB));
    ASSERT_EQ(1, ReleaseRoute(L1));
    ASSERT_EQ(1, RequestRoute(kApproach, kExitA, longer, 0, 0));
    ASSERT_EQ(1, ReleaseRoute(L1));
    const int shorter[] = {kBranchA, kPlatformA, 0};
    ASSERT_EQ(1, RequestRoute(kApproach, kPlatformA, shorter, 0, 0));
    EXPECT_EQ(L1, LockOf(kPlatformA));
    EXPECT_EQ(0, LockOf(kExitA));
    EXPECT_EQ(B1, g_routeLevers[L1].setButton);
    // A given list that stops short of the end is refused, though the kept list still holds the
    // longer route's rails beyond it.
    ASSERT_EQ(1, ReleaseRoute(L1));
    ASSERT_EQ(1, RequestRoute(kApproach, kExitA, longer, 0, 0));
    ASSERT_EQ(1, ReleaseRoute(L1));
    const int stopsShort[] = {kBranchA, 0};
    EXPECT_EQ(0, RequestRoute(kApproach, kExitA, stopsShort, 0, 0));
    EXPECT_EQ(0, g_routeLevers[L1].setButton);
    for (int r : {kBranchA, kPlatformA, kExitA}) EXPECT_EQ(0, LockOf(r)) << r;
}

TEST_F(Routes, ReleaseLeavesOtherLeversLocksAlone) {
    ASSERT_EQ(1, RequestRoute(kApproach, kPlatformA, nullptr, 0, 1));
    // Every other route of the throat conflicts with it; a lock of L3 elsewhere stands for one.
    g_pRails[g_rails[kLead].pRail].routeLock = L3;
    EXPECT_EQ(0, RequestRoute(kUpPlatformB, kUpApproach, nullptr, 0, 0));
    ReleaseRoute(L1);
    EXPECT_EQ(0, LockOf(kPlatformA));
    EXPECT_EQ(L3, LockOf(kLead));
    EXPECT_EQ(1, RequestRoute(kUpPlatformB, kUpApproach, nullptr, 0, 0));
}

// Each refusal: the state before the request, the request, the text; nothing is set.
struct Refusal {
    const char* what;
    std::function<void()> arrange;
    int start, end;
    std::vector<int> path;  // empty: searched
    std::function<std::string()> text;
};

// A release inside a quiet stretch looks at the connections its notes name as locked. A lock
// written without a note is released at once outside a stretch, after a break and in a new
// stretch; in an unbroken one (where every writer of the simulation notes) the check finds what
// the list misses.
TEST_F(Routes, TheKeptLockedConnectionsSeeALockWrittenWithoutANoteWhenTheStretchStartsAgain) {
    simtest::ForEachWayAStretchGoesOn(
        [this] { Rebuild(); }, SetLockedConnectionCheck,
        [] {
            // The first release of a stretch makes the list; a route set after it and released
            // is followed through the notes.
            ReleaseRoute(L2);
            ASSERT_EQ(1, RequestRoute(kApproach, kPlatformA, nullptr, 0, 0));
            ReleaseRoute(L1);
            EXPECT_EQ(0, LockOf(kPlatformA));
            ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 0));
        },
        [] { g_pRails[g_rails[kLead].pRail].routeLock = L1; },
        [] {
            ReleaseRoute(L1);
            EXPECT_EQ(0, LockOf(kLead));
            EXPECT_EQ(0, LockOf(kPlatformB));
            EXPECT_EQ(0, LockOf(kBranchB));
        },
        [] { return LockedConnectionCheckCounts().misses; });
}

// Inside a quiet stretch a release looks at the connections of its own lever's lock only: the
// locks other levers hold elsewhere (here on P2's separate network) add none, and the route is
// released all the same.
TEST_F(Routes, AReleaseLooksOnlyAtTheConnectionsItsLeverLocked) {
    auto looked = [this](bool otherLocks) {
        Rebuild();
        SetLockedConnectionCheck(false);
        QuietStretch stretch;
        ReleaseRoute(L2);  // the first release of a stretch looks at every connection
        if (otherLocks)
            for (const int r : {kLead, kWay0, kWay1, kWay2}) {
                const int p = g_rails[r].pRail;
                g_pRails[p].routeLock = L3;
                g_connectionNotes.Note(p);
            }
        EXPECT_EQ(1, RequestRoute(kApproach, kPlatformA, nullptr, 0, 0));
        ReleaseRoute(L1);
        EXPECT_EQ(0, LockOf(kApproach));
        EXPECT_EQ(0, LockOf(kPlatformA));
        EXPECT_EQ(otherLocks ? L3 : 0, LockOf(kWay1));
        return ConnectionsLookedAtByLastRelease();
    };
    const int alone = looked(false);
    EXPECT_GT(alone, 0);
    EXPECT_EQ(looked(true), alone);
}

TEST_F(Routes, EveryRefusalIsPostedWithItsTextAndABeepAndSetsNothing) {
    const Refusal cases[] = {
        {"end taken by a route of its own lever", [] { RequestRoute(kApproach, kPlatformA, nullptr, 0, 0); },
         kApproach, kPlatformA, {},
         [] { return plat::Format("指定された着点は競合する別進路（発点：%s）が設定されています。", Name(kApproach)); }},
        {"end's twin starts a set route", [] { RequestRoute(kUpPlatformA, kUpApproach, nullptr, 0, 0); }, kApproach,
         kPlatformA, {},
         [] { return plat::Format("指定された着点は競合する対向進路（発点：%s）が設定されています。", Name(kUpPlatformA)); }},
        {"end's twin ends a route",
         [] {
             g_rails[kUpPlatformA].routeButton = B4;
             g_rails[kExitA].routeButton = 0;
             g_routeButtons[B4].lever = L3;
         },
         kApproach, kPlatformA, {},
         [] { return plat::Format("指定された着点は競合する対向進路（発点：%s）が設定されています。", Name(kUpPlatformB)); }},
        {"train ahead in the section", [] { StandingTrain(kPlatformB); }, kApproach, kPlatformB, {},
         [] { return std::string("指定された区間に先行列車が在線します。"); }},
        {"opposing train in the section", [] { StandingTrain(kUpPlatformB); }, kApproach, kPlatformB, {},
         [] { return std::string("指定された区間に対向列車が在線します。"); }},
        {"opposing route in the section", [] { RequestRoute(kUpPlatformA, kUpApproach, nullptr, 0, 0); },
         kApproach, kExitA, {kBranchA, kPlatformA, kExitA},
         [] { return std::string("指定された区間に競合する対向進路が設定されています。"); }},
        {"locked point", [] { StandingTrain(kUpBranchA, 50); }, kApproach, kPlatformB, {},
         [] { return std::string("ポイントP1が鎖錠中です。"); }},
        {"no route to the end", [] {}, kApproach, kUpApproach, {},
         [] { return std::string("指定された着点までの進路がありません。"); }},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        c.arrange();
        UpdateSignals();
        const int before = g_routeLevers[g_rails[c.start].routeLever].setButton;
        const int position = g_points[P1].position;
        boxes_.Clear();
        std::vector<int> path = c.path;
        if (!path.empty()) path.push_back(0);
        EXPECT_EQ(0, RequestRoute(c.start, c.end, path.empty() ? nullptr : path.data(), 0, 1));
        EXPECT_EQ(c.text(), LastMessage());
        EXPECT_EQ(1u, Beeps());
        EXPECT_EQ(before, g_routeLevers[g_rails[c.start].routeLever].setButton);
        EXPECT_EQ(position, g_points[P1].position);
        if (before == 0) {
            EXPECT_EQ(0, LockOf(c.end));
        }

        // Asked silently, the same request is refused without a word.
        const int lines = static_cast<int>(Beeps());
        const std::string last = LastMessage();
        EXPECT_EQ(0, RequestRoute(c.start, c.end, path.empty() ? nullptr : path.data(), 0, 0));
        EXPECT_EQ(static_cast<size_t>(lines), Beeps());
        EXPECT_EQ(last, LastMessage());
    }
}

TEST_F(Routes, EveryTestOfTheSectionIsMadeAndTheLastThatAppliesSpeaks) {
    // A given path from L1 through platform A on to exit A passes B1, which ends another route.
    g_routeButtons[B1].lever = L3;
    const int path[] = {kBranchA, kPlatformA, kExitA, 0};
    EXPECT_EQ(0, RequestRoute(kApproach, kExitA, path, 0, 1));
    EXPECT_STREQ("指定された区間に競合する別進路が設定されています。", LastMessage());
    // A train on platform A as well: the route's end is tested after the train, and speaks.
    StandingTrain(kPlatformA);
    UpdateSignals();
    EXPECT_EQ(0, RequestRoute(kApproach, kExitA, path, 0, 1));
    EXPECT_STREQ("指定された区間に競合する別進路が設定されています。", LastMessage());
    StandingTrain(kUpPlatformA);
    UpdateSignals();
    EXPECT_EQ(0, RequestRoute(kApproach, kExitA, path, 0, 1));
    EXPECT_STREQ("指定された区間に対向列車が在線します。", LastMessage());
}

TEST_F(Routes, ATrainWaitingToCoupleDoesNotBlockTheSection) {
    const int t = StandingTrain(kPlatformB);
    g_trains[t].state = kStateCoupleWait;
    UpdateSignals();
    EXPECT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
}

TEST_F(Routes, ATrainRunOntoTheSectionSinceTheLastSignalPassBlocksIt) {
    // Earlier in the same train step a train's head ran onto the section or its twin: the
    // occupancy marks do not show it yet.
    struct Case {
        const char* what;
        int rail;
        int state;
        const char* text;  // nullptr: the route is set
    };
    const Case cases[] = {
        {"onto the section", kPlatformB, kStateReady, "指定された区間に先行列車が在線します。"},
        {"onto the twin of the section", kUpPlatformB, kStateReady, "指定された区間に対向列車が在線します。"},
        {"waiting to couple", kPlatformB, kStateCoupleWait, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        const int t = StandingTrain(kOuter, 100);
        UpdateSignals();
        // The whole body on the rail: behind it the point lies for the other platform.
        MoveTrain(t, c.rail, 170);
        g_trains[t].state = c.state;
        ASSERT_EQ(0, g_rails[c.rail].occupant);
        boxes_.Clear();
        if (c.text) {
            EXPECT_EQ(0, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
            EXPECT_STREQ(c.text, LastMessage());
            EXPECT_EQ(0, g_routeLevers[L1].setButton);
        } else {
            EXPECT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
            EXPECT_EQ(B2, g_routeLevers[L1].setButton);
        }
    }
}

// Inside a quiet stretch a request asks the train step's trains by head rail whether a head has
// run onto its section: trains standing elsewhere cost it nothing.
TEST_F(Routes, InAQuietStretchARequestReadsOnlyTheTrainsOnItsSection) {
    const int idle[] = {0, 40};
    int read[2] = {};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(idle[k]);
        Rebuild();
        GrowUnitTable(g_unitCount + idle[k] + 2);
        GrowTrainTable(g_trainCount + idle[k] + 2);
        StandingTrain(kExitA, 200);
        for (int n = 0; n < idle[k]; ++n) StandingTrain(kLead, 10 + n);
        UpdateSignals();
        QuietStretch stretch;
        StepTrains(nullptr);
        EXPECT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1)) << LastMessage();
        read[k] = TrainsReadByLastRouteRequest();
    }
    EXPECT_EQ(0, read[0]);
    EXPECT_EQ(read[0], read[1]);
}

// A route set frees the trains that needed its lever. Inside a quiet stretch it looks only at the
// trains the automatic route setting noted as needing one: trains standing elsewhere cost it
// nothing.
TEST_F(Routes, InAQuietStretchARouteSetLooksOnlyAtTheTrainsNotedAsNeedingALever) {
    const int idle[] = {0, 40};
    int looked[2] = {};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(idle[k]);
        Rebuild();
        GrowUnitTable(g_unitCount + idle[k] + 2);
        GrowTrainTable(g_trainCount + idle[k] + 2);
        const int waiting = StandingTrain(kOuter, 100);
        for (int n = 0; n < idle[k]; ++n) StandingTrain(kLead, 10 + n);
        UpdateSignals();
        QuietStretch stretch;
        ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
        ReleaseRoute(L1);
        g_trains[waiting].neededLever = L1;
        NoteNeededLever(waiting);
        ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
        EXPECT_EQ(0, g_trains[waiting].neededLever);
        looked[k] = TrainsLookedAtByLastRouteSet();
    }
    EXPECT_EQ(1, looked[0]);
    EXPECT_EQ(looked[0], looked[1]);
}

// A needed lever written without a note (only the automatic route setting writes one in a
// stretch, and it notes the train) is freed at once outside a stretch, after a break and in a new
// stretch; in an unbroken one the check finds the train the list misses.
TEST_F(Routes, ARouteSetFreesATrainWhoseNeededLeverWasNotNotedWhenTheStretchStartsAgain) {
    int waiting = 0;
    simtest::ForEachWayAStretchGoesOn(
        [&] {
            Rebuild();
            waiting = StandingTrain(kOuter, 100);
            UpdateSignals();
        },
        SetNeededLeverCheck,
        [] {
            ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
            ReleaseRoute(L1);
        },
        [&] { g_trains[waiting].neededLever = L1; },
        [&] {
            ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
            EXPECT_EQ(0, g_trains[waiting].neededLever);
        },
        [] { return NeededLeverCheckCounts().misses; });
}

// The heads a request found on its section are not taken for the next one: the train whose head
// blocked the section has run on out of it before the dispatcher asks again.
TEST_F(Routes, AHeadThatHasLeftTheSectionSinceTheLastRequestDoesNotBlockIt) {
    const int t = StandingTrain(kOuter, 100);
    UpdateSignals();
    MoveTrain(t, kPlatformB, 170);
    ASSERT_EQ(0, g_rails[kPlatformB].occupant);
    EXPECT_EQ(0, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
    EXPECT_STREQ("指定された区間に先行列車が在線します。", LastMessage());
    MoveTrain(t, kOuter, 100);
    EXPECT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
}

// The rails of the buttons are kept through a quiet stretch. A button moved to another rail is
// found there at once outside a stretch, after a break and in a new stretch; moved inside an
// unbroken one (where no writer of the simulation moves buttons) the check finds what the list
// misses.
TEST_F(Routes, TheKeptRailsOfTheButtonsSeeAButtonMovedWhenTheStretchStartsAgain) {
    simtest::ForEachWayAStretchGoesOn(
        [this] { Rebuild(); }, SetButtonRailCheck,
        [] {
            EXPECT_EQ(kPlatformB, FindRailOfRouteButton(B2));
            EXPECT_EQ(kPlatformA, FindRailOfRouteButton(B1));
        },
        [] {
            g_rails[kPlatformB].routeButton = 0;
            g_rails[kExitB].routeButton = B2;
        },
        [] {
            EXPECT_EQ(kExitB, FindRailOfRouteButton(B2));
            EXPECT_EQ(kPlatformA, FindRailOfRouteButton(B1));
        },
        [] { return ButtonRailCheckCounts().misses; });
}

TEST_F(Routes, TrainInRouteNamesTheTrainOnALockedRail) {
    ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 0));
    EXPECT_EQ(0, TrainInRoute(L1));
    EXPECT_EQ(0, FindTrainInLeverRoute(L1));
    const int t = StandingTrain(kBranchB, 50);
    UpdateSignals();
    EXPECT_EQ(t, TrainInRoute(L1));
    EXPECT_EQ(0, TrainInRoute(L2));
    EXPECT_EQ(kApproach, FindRailOfRouteLever(L1));
    EXPECT_EQ(kPlatformB, FindRailOfRouteButton(B2));
    EXPECT_EQ(0, FindRailOfRouteLever(0));
}

// The train inside a route is looked for only among the trains of the route's networks of track.
// A train joined to them by a link written without a note counts at once outside a stretch, after
// a break and in a new stretch; in an unbroken one the check finds the train the networks miss.
TEST_F(Routes, TrainInRouteSeesATrainOfAnotherNetworkJoinedToTheRouteWhenTheStretchStartsAgain) {
    int t = 0;
    simtest::ForEachWayAStretchGoesOn(
        [&] {
            Rebuild();
            g_pRails[g_rails[kWay1].pRail].routeLock = L2;
            t = StandingTrain(kExitA, 10);  // its body reaches back into platform A
        },
        sim::SetTrackNetworkCheck,
        [] { EXPECT_EQ(0, TrainInRoute(L2)); },
        [] { g_rails[kExitA].prevRail = kWay1; },
        [&] { EXPECT_EQ(t, TrainInRoute(L2)); },
        [] { return sim::TrackNetworkCheckCounts().misses; });
}

TEST_F(Routes, LeverRouteIsReleasedAndAskedForAgainOnlyWhenItDiffersFromTheWantedOne) {
    ASSERT_EQ(1, RequestRoute(kApproach, kPlatformA, nullptr, 0, 0));
    g_routeLevers[L1].targetButton = B1;
    RequestLeverRoute(L1);  // set as wanted: kept
    EXPECT_EQ(B1, g_routeLevers[L1].setButton);
    EXPECT_EQ(0, g_routeLevers[L1].retryTime);
    g_routeLevers[L1].targetButton = B2;
    RequestLeverRoute(L1);
    EXPECT_EQ(0, g_routeLevers[L1].setButton);
    EXPECT_EQ(0, LockOf(kPlatformA));
    EXPECT_EQ(g_simTime + 10, g_routeLevers[L1].retryTime);
    // No wanted route: released, nothing to retry.
    ASSERT_EQ(1, RequestRoute(kUpPlatformB, kUpApproach, nullptr, 0, 0));
    RequestLeverRoute(L3);
    EXPECT_EQ(0, g_routeLevers[L3].setButton);
    EXPECT_EQ(0, g_routeLevers[L3].retryTime);
}

// The wanted route of L1 is platform B; a train stands there until `leaves` seconds after the
// request at 10:00:00. The route is set at the first retry after that.
TEST_F(Routes, PendingRouteIsRetriedTenSecondsAfterTheRequestThenEveryMinute) {
    const struct {
        int leaves, setAt;
    } cases[] = {{0, 10}, {5, 10}, {10, 70}, {30, 70}, {90, 130}, {135, 190}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaves);
        Rebuild();
        const int blocker = StandingTrain(kPlatformB);
        UpdateSignals();
        const int request = 10 * 3600;
        g_simTime = request;
        g_routeLevers[L1].targetButton = B2;
        RequestLeverRoute(L1);
        int setAt = -1;
        for (int s = 1; s <= 240 && setAt < 0; ++s) {
            if (s - 1 == c.leaves) MoveTrain(blocker, kExitB, 250);
            RunSeconds(1);
            if (g_routeLevers[L1].setButton == B2) setAt = g_simTime - request;
        }
        EXPECT_EQ(c.setAt, setAt);
        EXPECT_EQ(0, g_routeLevers[L1].retryTime);
    }
}

// A retry time of damaged executed data far in the past: the minutes are counted from it all the
// same, where the difference to the clock used to leave the int range.
TEST_F(Routes, ARetryTimeFarInThePastKeepsItsMinutes) {
    g_simTime = 10 * 3600;
    g_routeLevers[L1].targetButton = B2;
    // INT_MIN + 9 lies 2147519640 s (a whole number of minutes) before the next second.
    g_routeLevers[L1].retryTime = INT_MIN + 9;
    RunSeconds(1);
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
    EXPECT_EQ(0, g_routeLevers[L1].retryTime);
}

TEST_F(Routes, ARequestWithoutARouteStaysPending) {
    g_routeLevers[L1].targetButton = B3;  // on the up line: no route leads there
    RequestLeverRoute(L1);
    const int retry = g_routeLevers[L1].retryTime;
    RunSeconds(75);
    EXPECT_EQ(retry, g_routeLevers[L1].retryTime);
    EXPECT_EQ(0, g_routeLevers[L1].setButton);
    EXPECT_EQ(0u, Beeps());  // the retries are silent
}

TEST_F(Routes, APendingLeverBroughtBackByARestoreIsRetried) {
    RunSeconds(3);  // nothing pending: the retry has looked and rests
    // A restore puts back a lever waiting for its route, and the clock with it.
    g_routeLevers[L1].targetButton = B2;
    g_routeLevers[L1].retryTime = g_simTime - 100 + 10;
    g_simTime -= 100;
    RunSeconds(10);
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
}

// A rollback to a point of the same second as the last one run (a point of a branch the
// dispatcher left, reached again by the clock): the restored lever waits for its route and is
// retried, though the clock moves on by one second as if nothing had been restored.
TEST_F(Routes, APendingLeverRestoredAtTheSecondLastRunIsRetried) {
    RunSeconds(3);
    // The point, taken in the branch left behind at the next second, holds a lever due then.
    const int next = g_simTime + 1;
    g_routeLevers[L1].targetButton = B2;
    g_routeLevers[L1].retryTime = next + 1 - 60;
    ++g_simTime;
    Snapshot* point = NewSnapshot(1);
    CaptureSnapshot(point);
    --g_simTime;
    g_routeLevers[L1].targetButton = 0;
    g_routeLevers[L1].retryTime = 0;
    RunSeconds(1);  // nothing pending: the retry has looked and rests
    ASSERT_EQ(next, g_simTime);
    g_recalcTrainPerformanceHook = [] { RecalcTrainPerformance(); };  // as the program wires it
    ASSERT_EQ(1, RestoreSnapshot(point));
    g_recalcTrainPerformanceHook = nullptr;
    DestroySnapshot(point);
    RunSeconds(1);
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
    EXPECT_EQ(0, g_routeLevers[L1].retryTime);
}

TEST_F(Routes, AWantedRouteSetMeanwhileAndGivenUpIsRetriedAtTheNextMinute) {
    const int request = 10 * 3600;
    g_simTime = request;
    g_routeLevers[L1].targetButton = B2;
    RequestLeverRoute(L1);
    // The automatic route setting sets the wanted route before the first retry, and gives it up
    // later (the timetable took the other branch): the lever waits for it again.
    ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 0));
    RunSeconds(20);
    ReleaseRoute(L1);
    RunSeconds(49);
    EXPECT_EQ(0, g_routeLevers[L1].setButton);
    RunSeconds(1);  // 10:01:10
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
    EXPECT_EQ(0, g_routeLevers[L1].retryTime);
}

}  // namespace
