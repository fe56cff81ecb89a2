// The controller on the shipped sample line: the routes of its dias rebuilt from their route
// states, undo after a run of edits, and running times measured during a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "model/route_lever.h"
#include "model/random.h"
#include "platform/fs/path.h"
#include "sampleline.h"
#include "services/message_list.h"
#include "services/shell_settings.h"
#include "sim/simulation_tick.h"
#include "storage/load_checks.h"
#include "storage/sections.h"
#include "storage/storage_fixture.h"
#include "storage/timetable_sections.h"
#include "storage/train_sections.h"
#include "storage/accident_sections.h"
#include "storage/crew_texts.h"
#include "velmora_source_paths.h"

namespace ctltest {
namespace {

// Loads the shipped sample line into the global tables and drives one DiaEditController over its
// dias. SetUp registers the storage sections first and opens the data file afterwards, so a test
// starts from the tables as a load leaves them. The tests take a copy of events or tables, let the
// controller rebuild, edit, undo or measure, and compare the result with that copy. Run state,
// undo flag, message list and table hooks are globals, which SetUp and TearDown set around each
// test.
class SampleLine : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // A fatal failure here or at the open below makes the test body be skipped, while TearDown
        // still runs.
        ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/", &folder_));
        sampleline::UseDataFolder(folder_);
        plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, dir_);
        storage::EnsureSectionsRegistered();
        // Each group is registered only if its probe section is not found yet, so a second SetUp
        // in the same process does not register it twice.
        if (!storage::FindSection(kSecTrain)) storage::RegisterTrainSections();
        if (!storage::FindSection(kSecDiagram)) storage::RegisterTimetableSections();
        if (!storage::FindSection(kSecAccidentBetween)) storage::RegisterAccidentSections();
        if (!storage::FindSection(kSecCrewMsg)) storage::RegisterCrewSection();
        if (!storage::FindSection(kSecStack)) storage::RegisterStackSection();
        storage::InstallLoadChecks();
        g_messageList = &messages_;
        const std::string path = folder_ + "system_map\\" + sampleline::SampleFileName(sampleline::Language::Japanese);
        ASSERT_EQ(vm_.OpenDataFile(path.c_str(), nullptr, nullptr, nullptr), 1);
        g_simStarted = 0;
    }
    void TearDown() override {
        // The global points at a member of this fixture and would dangle once the fixture is
        // destroyed.
        g_messageList = nullptr;
        g_useUndo = 0;
        storage::g_diaTableHooks = storage::DiaTableHooks{};
        sampleline::FreeLine();
        StorageTest::TearDown();
    }
    // Selects dias with a route worth testing. The tests use the first event and the one after it
    // without a check of their own, so a dia without a list or with a single arrival must not
    // pass.
    static bool Ordinary(int d) {
        return g_diagrams[d].direction != 0 && g_diagrams[d].events && g_diagrams[d].patternTemplate == 0 &&
               !IsSingleArrival(&g_diagrams[d]);
    }

    std::string folder_;
    MessageList messages_;
    ViewManager vm_{nullptr, nullptr, nullptr};
    DiaEditController controller_{nullptr, nullptr};
};

TEST_F(SampleLine, EveryDiaIsRebuiltAlongTheRailsFromItsRouteStates) {
    int rebuilt = 0;
    ASSERT_GT(g_diagramCount, 10);
    for (int d = 1; d <= g_diagramCount; ++d) {
        if (!Ordinary(d)) continue;
        std::vector<DEvent> before = EventsOf(d);
        // A leading header is no place on the route. Without it, index 0 here matches index 0 of
        // the rebuilt list, which is trimmed by first below.
        if (before[0].kind == DEV_HEADER) before.erase(before.begin());
        // Time adjustments carry no route state: the route comes back without them.
        before.erase(std::remove_if(before.begin(), before.end(), [](const DEvent& e) { return e.kind == DEV_ADJUSTMENT; }),
                     before.end());
        // The states must be taken from the whole list, before it is cut down to its first place.
        controller_.ComputeRouteDisplayStates(d);
        // The route display next dia keeps the link checked as it was.
        const int first = static_cast<int>(FirstDEvent(g_diagrams[d].events) - g_diagrams[d].events);
        // Cuts the list to its first place and an end mark, so what follows can only come from the
        // route states. With a header in front, first is 1 and the end goes to index 2.
        g_diagrams[d].events[first + 1] = DEvent{before[0].rail, before[0].time, DEV_END};
        g_simStarted = 1;  // keep the times: only the route is compared
        ASSERT_EQ(controller_.BuildRouteEvents(d, &g_diagrams[d].events[first]), 1) << g_diagrams[d].trainNumber;
        g_simStarted = 0;
        std::vector<DEvent> after = EventsOf(d);
        after.erase(after.begin(), after.begin() + first);
        ASSERT_EQ(after.size(), before.size()) << g_diagrams[d].trainNumber << "\n" << Describe(before) << "\n" << Describe(after);
        // The last entry is the end mark and is left out of the comparison.
        for (size_t k = 0; k + 1 < after.size(); ++k) {
            EXPECT_EQ(after[k].rail, before[k].rail) << g_diagrams[d].trainNumber << " entry " << k;
            EXPECT_EQ(after[k].kind, before[k].kind) << g_diagrams[d].trainNumber << " entry " << k;
        }
        ++rebuilt;
    }
    // Without a minimum the test would pass even if Ordinary turned down every dia.
    EXPECT_GT(rebuilt, 10);
}

// The lists a load leaves hold what their dias hold and room to grow, not the whole map each:
// the timetable's memory grows with the timetable.
TEST_F(SampleLine, LoadedListsAreSizedByTheirDiasNotByTheMap) {
    const int most = MostDEventsOfDiagram(g_targetCount, g_pointCount);
    // The bound from the map must lie far above the room of a new list, or lists sized by the map
    // could slip through the checks below.
    ASSERT_GT(most, 4 * kNewDEventListRoom);
    long long held = 0, allocated = 0;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!dg.events) continue;
        const int length = DEventListLength(&dg);
        // A list of length n may have room for 2n entries, or for kNewDEventListRoom if that is
        // more.
        EXPECT_LE(dg.eventCapacity, std::max(2 * length, kNewDEventListRoom)) << "dia " << d;
        EXPECT_LE(dg.eventCapacity, std::max(most, length)) << "dia " << d;
        held += length;
        allocated += dg.eventCapacity;
    }
    ASSERT_GT(held, 0);
    // The floor for short lists lets a single one exceed twice its length; summed over the
    // timetable, the room must still stay within twice what is held.
    EXPECT_LE(allocated, 2 * held);
}

TEST_F(SampleLine, UndoAfterEditsRestoresEveryTableFieldByField) {
    g_useUndo = 1;
    int d = 0;
    // Takes the first dia that has a next dia and no coupling at either end; the loop stops as
    // soon as d is set.
    for (int i = 1; i <= g_diagramCount && !d; ++i)
        if (Ordinary(i) && g_diagrams[i].nextDiagram && g_diagrams[i].frontCoupled == 0 && g_diagrams[i].rearCoupled == 0) d = i;
    ASSERT_GT(d, 0);
    controller_.SetRouteDisplayDia(d);
    // Copied after the route display is set, so that nothing this call changes counts as an edit
    // to be undone.
    const TableCopy before = CopyTables();
    g_dataModified = 0;
    const int next = g_diagrams[d].nextDiagram;
    int window = 0;
    const PtrIntPair owner(&window, kKindDiagramWindow);
    boxes_.Answer(plat::IDNO);  // the old next operation stays as a temporary chain
    controller_.EndOperation(d, owner);
    ASSERT_EQ(g_diagrams[d].nextDiagram, 0);
    controller_.NewNextOperation(d, 0, 0, owner);
    ASSERT_NE(g_diagrams[d].nextDiagram, 0);
    controller_.RecomputeDiaTimes(next, 1);
    // Proves that the edits changed something; otherwise the equality after Undo would mean
    // nothing.
    ASSERT_FALSE(CopyTables() == before);
    // One call has to take back the ended operation, the new next operation and the recomputed
    // times together.
    controller_.Undo();
    EXPECT_TRUE(CopyTables() == before);
    EXPECT_EQ(g_dataModified, 1);
}

TEST_F(SampleLine, MeasuringDuringARunIsNotHeldByTheRoutesSetForTheRunsTrains) {
    const int useRandom = g_useRandom;
    g_useRandom = 0;  // the same run every time
    vm_.StartSimulation(nullptr);
    for (int k = 0; k < 1800; ++k) RunSimulatedSecond(&vm_);
    // Put back before the first ASSERT, so a failure further down cannot leave the setting changed
    // for later tests.
    g_useRandom = useRandom;
    ASSERT_EQ(g_simStarted, 1);
    bool routeSet = false;
    for (int l = 1; l <= g_routeLeverCount; ++l) routeSet = routeSet || g_routeLevers[l].setButton != 0;
    // The run must have left at least one lever with a set route, or the case named by the test
    // would not occur.
    ASSERT_TRUE(routeSet);
    int window = 0;
    const PtrIntPair owner(&window, kKindDiaEditWindow);
    boxes_.SetDefaultAnswer(plat::IDYES);
    int measured = 0;
    for (int d = 1; d <= g_diagramCount && measured < 40; ++d) {
        if (!Ordinary(d) || g_diagrams[d].appliedPattern) continue;
        // Everything after the first place is measured.
        const int first = static_cast<int>(FirstDEvent(g_diagrams[d].events) - g_diagrams[d].events);
        for (int k = first + 1; g_diagrams[d].events[k].kind != DEV_END; ++k) g_diagrams[d].events[k].time = 0;
        // Copied after the times were zeroed: AutoMeasure has to succeed and still leave the
        // tables as they are now, zeros included.
        const TableCopy tables = CopyTables();
        const int clock = g_simTime;
        ASSERT_EQ(controller_.AutoMeasure(d, nullptr, nullptr, owner), 1) << g_diagrams[d].trainNumber;
        // The streamed text is evaluated only when the check fails, so back() is not called on an
        // empty list.
        EXPECT_TRUE(boxes_.shown().empty()) << g_diagrams[d].trainNumber << ": " << boxes_.shown().back().text;
        boxes_.Clear();
        EXPECT_TRUE(CopyTables() == tables) << g_diagrams[d].trainNumber;
        EXPECT_EQ(g_simTime, clock);
        ++measured;
    }
    EXPECT_GT(measured, 10);
}

}  // namespace
}  // namespace ctltest
