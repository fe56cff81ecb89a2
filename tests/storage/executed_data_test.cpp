// Executed data: a dia text saved with the running state in its stack section opens again with
// that running state, in the plain and in the packed form.
#include <gtest/gtest.h>

#include <string>

#include "model/diagram.h"
#include "model/train.h"
#include "run_state_fixture.h"
#include "sections_fixture.h"
#include "storage/accident_sections.h"
#include "storage/packing.h"
#include "storage/snapshot.h"
#include "storage/timetable_sections.h"
#include "storage/train_sections.h"

namespace {

// Fixture that puts a small line in mid-run into the global model tables and checks that saving
// and loading bring that run back. FillRunningData sets the tables, CaptureSnapshot takes their
// state for the writer, and RunOn then changes part of it. After Load, the test takes the loaded
// snapshot, restores it and destroys it, and compares snaptest::StateText with the text from
// before the save.
class ExecutedData : public sections_test::SectionsTest {
protected:
    // The timetable, train and disruption families are registered here as long as the driver
    // does not list them itself; whatever this adds is taken out again afterwards.
    void SetUp() override {
        SectionsTest::SetUp();
        // Must come before the Register calls: noted afterwards, their slots would count as filled
        // from the start and TearDown would leave them registered.
        for (int slot = 0; slot < storage::kSlotCount; ++slot) had_[slot] = storage::FindSection(slot) != nullptr;
        storage::RegisterTrainSections();
        storage::RegisterTimetableSections();
        storage::RegisterAccidentSections();
        storage::RegisterStackSection();
    }
    void TearDown() override {
        // A slot that was filled before SetUp keeps its section, so the driver's own list is the
        // same for the next test.
        for (int slot = 0; slot < storage::kSlotCount; ++slot)
            if (!had_[slot]) storage::UnregisterSection(slot);
        SectionsTest::TearDown();
    }
    bool had_[storage::kSlotCount] = {};

    // The map of the sections fixture with a timetable in the middle of its run.
    void FillRunningData() {
        FillEverySection();
        AllocDiagramTable(4);
        // Two of the four allocated diagrams are in use, numbered 1 and 2; units and trains below
        // are counted from 1 as well.
        g_diagramCount = 2;
        // Each triple begins with the rail and ends with the kind of event.
        snaptest::SetEvents(1, 1, {{1, 20000, DEV_DEPARTURE}, {3, 20200, DEV_ARRIVAL}, {3, 20230, DEV_DEPARTURE},
                                   {5, 20500, DEV_ARRIVAL}});
        snaptest::SetEvents(2, 2, {{6, 21000, DEV_DEPARTURE}, {2, 21400, DEV_ARRIVAL}});
        g_diagrams[1].velocity = g_diagrams[2].velocity = 1;
        g_diagrams[1].unit = 1;
        g_diagrams[2].unit = 2;
        AllocUnitTable(2);
        g_unitCount = 2;
        for (int u = 1; u <= 2; ++u) {
            g_units[u].diagram = u;
            g_units[u].train = u;
            g_units[u].series = u;
            plat::FormatText(g_units[u].name, sizeof g_units[u].name, "%d編成", u);
        }
        AllocTrainTable(2);
        g_trainCount = 2;
        for (int t = 1; t <= 2; ++t) {
            g_trains[t].diagram = t;
            g_trains[t].firstUnit = t;
            g_trains[t].headRail = t == 1 ? 3 : 6;
        }

        // The run so far.
        g_simTime = 20210;
        // Events are counted from 0, so this is the second one of diagram 1, {3, 20200,
        // DEV_ARRIVAL}. It agrees with the head rail and the occupied rail of train 1, both 3.
        g_trains[1].event = g_diagrams[1].events + 1;
        g_trains[1].state = 9;
        g_trains[1].delay = 12;
        g_trains[1].stationPassengers[2] = 33;
        g_trains[2].event = g_diagrams[2].events;
        // Two records for unit 1 put its write position at runBuffer + 2, which the first test
        // checks after the restore.
        snaptest::AddRunRecord(g_units[1], 1, DEV_DEPARTURE, 1, 20000, 20004);
        snaptest::AddRunRecord(g_units[1], 1, DEV_ARRIVAL, 3, 20200, 20210);
        g_rails[3].occupant = 1;
        g_rails[3].aspect = 2;
        g_pRails[2].routeLock = 1;
        g_points[1].holder = 1;
        g_routeLevers[1].setButton = 1;
        g_stations[1].waiting[2] = 14;
        // Has to precede the entry below, whose schedule is written through a pointer.
        AllocAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 1);
        g_accidentUnitCount = 1;
        g_accidentUnits[1].unit = 2;
        *g_accidentUnits[1].schedule = AccidentSchedule{20100, 0, 22000, 23000};
    }

    // Changes of the running state after the save.
    void RunOn() {
        // Each value set here differs from FillRunningData: the time goes from 20210 to 22000, the
        // event from 1 to 3, the delay from 12 to 0. A restore that did nothing would therefore
        // fail the comparison.
        g_simTime = 22000;
        g_trains[1].event = g_diagrams[1].events + 3;
        g_trains[1].delay = 0;
        g_rails[3].occupant = 0;
        g_accidentUnitCount = 0;
    }
};

TEST_F(ExecutedData, OpensAgainWithTheRunningStateItWasSavedWith) {
    FillRunningData();
    // Serves twice: as the expected body of the stack section and as the expected state after the
    // restore.
    const std::string running = snaptest::StateText();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    ASSERT_EQ(1, storage::WriteSectionedDiaFile(Path("run.kqp").c_str(), 0, s, nullptr));
    DestroySnapshot(s);
    const std::string saved = ReadRaw("run.kqp");
    // The line break in front of the name makes sure that it is found as a section line of its
    // own, followed directly by the state text.
    EXPECT_NE(std::string::npos, saved.find("\r\n#stack.csv\r\n" + storage_test::Crlf(running)));

    RunOn();
    ASSERT_EQ(1, Load("run.kqp"));
    // The streamed text is evaluated only on failure, so element 0 is not touched when the list is
    // empty.
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    Snapshot* loaded = storage::TakeLoadedSnapshot();
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(1, RestoreSnapshot(loaded));
    DestroySnapshot(loaded);
    EXPECT_EQ(running, snaptest::StateText());
    EXPECT_EQ(20210, g_simTime);
    // The pointer is judged by the event it leads to, not by its address, which loading may
    // change.
    ASSERT_NE(nullptr, g_trains[1].event);
    EXPECT_EQ(3, g_trains[1].event->rail);
    EXPECT_EQ(DEV_ARRIVAL, g_trains[1].event->kind);
    EXPECT_EQ(g_units[1].runBuffer + 2, g_units[1].runWrite);
    EXPECT_EQ(1, g_accidentUnitCount);

    // Saved again with the restored state: the same file.
    Snapshot* again = NewSnapshot(1);
    CaptureSnapshot(again);
    ASSERT_EQ(1, storage::WriteSectionedDiaFile(Path("run2.kqp").c_str(), 0, again, nullptr));
    DestroySnapshot(again);
    // Compares whole files byte for byte, so a value that changed on its way through load and
    // restore would show even where StateText does not list it.
    EXPECT_EQ(saved, ReadRaw("run2.kqp"));
}

TEST_F(ExecutedData, PackedFormCarriesTheRunningStateToo) {
    FillRunningData();
    const std::string running = snaptest::StateText();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    ASSERT_EQ(1, storage::WriteSectionedDiaFile(Path("run.kqp").c_str(), 0, s, nullptr));
    DestroySnapshot(s);
    // Unpacked to a third name, so that what Load reads has been through the packed form and is
    // not the text first written.
    ASSERT_EQ(1, storage::PackNibbleText(Path("run.kqp").c_str(), Path("run.kqe").c_str(), nullptr));
    ASSERT_EQ(1, storage::UnpackNibbleText(Path("run.kqe").c_str(), Path("temp.kqp").c_str(), nullptr));

    RunOn();
    ASSERT_EQ(1, Load("temp.kqp"));
    Snapshot* loaded = storage::TakeLoadedSnapshot();
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(1, RestoreSnapshot(loaded));
    DestroySnapshot(loaded);
    EXPECT_EQ(running, snaptest::StateText());
}

TEST_F(ExecutedData, DiaDataWithoutRunningStateLeavesNone) {
    FillRunningData();
    // The tables still hold a running state here; it is the null snapshot that keeps the stack
    // section out of the file.
    ASSERT_EQ(1, storage::WriteSectionedDiaFile(Path("dia.kqp").c_str(), 0, nullptr, nullptr));
    EXPECT_EQ(std::string::npos, ReadRaw("dia.kqp").find("#stack.csv"));
    ASSERT_EQ(1, Load("dia.kqp"));
    EXPECT_EQ(nullptr, storage::TakeLoadedSnapshot());
}

}  // namespace
