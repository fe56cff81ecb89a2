/*
 * Drives RecordTrainEvent on the fixture's train and reads the result back from two places: each
 * unit's own run buffer through UnitRunRecords, and the log ring shared by all trains through
 * RecentLogEntries. The clock, the train's event and the measuring flag are shared state that a
 * call reads when it is made, so a test sets them first and records afterwards. InitRunRecords
 * empties both places and comes before the recording in all tests but the last, which shows what
 * happens without it.
 */
#include "model/run_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caption_recorder.h"
#include "run_record_fixture.h"

namespace {

int g_totalsCleared = 0;
void TotalsHook() { ++g_totalsCleared; }

// The order compared here is also the order of the braces in the tests: diagram, kind, rail, load,
// scheduled, actual.
bool Same(const RunRecord& a, const RunRecord& b) {
    return a.diagram == b.diagram && a.kind == b.kind && a.rail == b.rail && a.load == b.load &&
           a.scheduled == b.scheduled && a.actual == b.actual;
}

// Copies the records out, so a later write to the buffer does not change what a test holds. With a
// count of 0 the range is empty and so is the vector.
std::vector<RunRecord> Records(int unit) {
    const RunRecord* begin = nullptr;
    int n = UnitRunRecords(g_units[unit], &begin);
    return std::vector<RunRecord>(begin, begin + n);
}

class RunRecordTest : public runtest::RunLine {
protected:
    void SetUp() override {
        RunLine::SetUp();
        // The base fixture knows nothing of this counter; without the reset a count from an
        // earlier test would carry over.
        g_totalsCleared = 0;
    }
};

TEST_F(RunRecordTest, InitGivesEveryUnitAFreshBufferAndEmptiesTheLogRing) {
    ResetUnitRunRecords(&g_units[2]);
    Put(2, RunRecord{1, 1, 1, 10, 21600, 21660});
    // Every slot is filled and the write position stands mid-ring, so an init that only moved the
    // pointer back would leave units behind and fail below.
    for (LogEntry& e : g_logEntries) e = LogEntry{7, 1, 1, 1, 1, 1, 1};
    g_logWritePos = &g_logEntries[17];
    g_resetRunTotalsHook = TotalsHook;
    // The caption of the main window, as the program has it.
    CaptionRecorder captions;

    InitRunRecords();

    for (int u = 1; u <= 3; ++u) {
        ASSERT_NE(nullptr, g_units[u].runBuffer) << u;
        EXPECT_EQ(g_units[u].runBuffer, g_units[u].runWrite) << u;
        EXPECT_EQ(0, UnitRunRecords(g_units[u], nullptr)) << u;
        bool zero = true;
        // Compares the whole buffer, not just the part before runWrite: unit 2's old record in
        // slot 0 must be gone, not merely out of the count.
        for (int i = 0; i < kRunBufferRecords; ++i) zero = zero && Same(g_units[u].runBuffer[i], RunRecord{});
        EXPECT_TRUE(zero) << u;
    }
    EXPECT_EQ(&g_logEntries[0], g_logWritePos);
    for (const LogEntry& e : g_logEntries) EXPECT_EQ(0, e.unit);
    EXPECT_EQ(0, RecentLogEntries(nullptr, kLogEntrySlots));
    EXPECT_EQ(1, g_totalsCleared);
    EXPECT_EQ(std::vector<std::string>{"ログ初期化中"}, captions.captions);
}

// Each way of recording gives its kind and scheduled time; the rest comes from the train and the
// clock.
TEST_F(RunRecordTest, EachWayOfRecordingGivesItsKindAndScheduledTime) {
    struct Case {
        int how;
        int kind;
        int scheduled;
    };
    const Case cases[] = {
        {kRecordCurrentEvent, DEV_ARRIVAL, 21900},  // the current event: arrival 中町 6:05:00
        {kRecordArrivalAtDeparture, 9, 21960},
        {kRecordOffTimetableDeparture, DEV_DEPARTURE, 21960},
        {kRecordOffTimetableArrival, DEV_ARRIVAL, 21960},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty buffer and ring, so exactly one record and one entry can
        // be expected.
        InitRunRecords();
        // Event 1 is due at 21900 and the clock stands at 21960, 60 s late. Only
        // kRecordCurrentEvent keeps the 21900; the other ways give the clock time as the scheduled
        // one too.
        At(1, 21960);
        train_->loadPercent = 73;
        RecordTrainEvent(train_, c.how);
        std::vector<RunRecord> r = Records(1);
        ASSERT_EQ(1u, r.size()) << c.how;
        EXPECT_TRUE(Same(RunRecord{1, c.kind, 3, 73, c.scheduled, 21960}, r[0]))
            << "how " << c.how << ": kind " << r[0].kind << " scheduled " << r[0].scheduled;
        const LogEntry* e = nullptr;
        ASSERT_EQ(1, RecentLogEntries(&e, 1)) << c.how;
        EXPECT_EQ(1, e->unit);
        EXPECT_EQ(c.kind, e->kind);
        EXPECT_EQ(c.scheduled, e->scheduled);
        EXPECT_EQ(21960, e->actual);
    }
}

TEST_F(RunRecordTest, ATrainOfThreeUnitsWritesOneRecordPerUnitAndOneLogEntry) {
    diatest::Consist({1, 2, 3});
    for (int u : {2, 3}) g_units[u].train = 1;
    // Coupled units run diagrams of their own; each record names its unit's one.
    g_units[2].diagram = 3;
    g_units[3].diagram = 4;
    InitRunRecords();
    At(2, 21930);
    RecordTrainEvent(train_, kRecordCurrentEvent);

    // Indexed by unit number; entry 0 only fills the place, as units count from 1.
    const int diagrams[] = {0, 1, 3, 4};
    for (int u = 1; u <= 3; ++u) {
        std::vector<RunRecord> r = Records(u);
        ASSERT_EQ(1u, r.size()) << u;
        EXPECT_TRUE(Same(RunRecord{diagrams[u], DEV_DEPARTURE, 3, 42, 21930, 21930}, r[0])) << u;
    }
    const LogEntry* e[kLogEntrySlots];
    ASSERT_EQ(1, RecentLogEntries(e, kLogEntrySlots));
    // The single entry stands for the whole train and carries its first unit with that unit's
    // diagram, not those of units 2 and 3.
    EXPECT_EQ(1, e[0]->unit);
    EXPECT_EQ(1, e[0]->diagram);
    EXPECT_EQ(&g_logEntries[1], g_logWritePos);
}

TEST_F(RunRecordTest, AFullBufferStartsOverwritingItsOldestRecords) {
    InitRunRecords();
    for (int i = 0; i < kRunBufferRecords; ++i) {
        g_simTime = 30000 + i;
        RecordTrainEvent(train_, kRecordOffTimetableArrival);
    }
    const Unit& u = g_units[1];
    // A full buffer has its write pointer where an empty one has it, so the slots themselves are
    // read here.
    EXPECT_EQ(u.runBuffer, u.runWrite);  // back at the start after the 3000th
    EXPECT_EQ(30000, u.runBuffer[0].actual);
    EXPECT_EQ(30000 + kRunBufferRecords - 1, u.runBuffer[kRunBufferRecords - 1].actual);

    g_simTime = 40000;
    RecordTrainEvent(train_, kRecordOffTimetableDeparture);
    EXPECT_EQ(u.runBuffer + 1, u.runWrite);
    EXPECT_EQ(40000, u.runBuffer[0].actual);
    EXPECT_EQ(DEV_DEPARTURE, u.runBuffer[0].kind);
    EXPECT_EQ(30001, u.runBuffer[1].actual);  // the next oldest is still there
}

TEST_F(RunRecordTest, NothingIsRecordedDuringRunningTimeMeasurement) {
    InitRunRecords();
    g_autoMeasuring = 1;
    for (int how = 0; how <= 3; ++how) RecordTrainEvent(train_, how);
    EXPECT_EQ(0, UnitRunRecords(g_units[1], nullptr));
    EXPECT_EQ(&g_logEntries[0], g_logWritePos);
    // Unit 0 marks a log slot as empty.
    EXPECT_EQ(0, g_logEntries[0].unit);

    g_autoMeasuring = 0;
    RecordTrainEvent(train_, kRecordCurrentEvent);
    EXPECT_EQ(1, UnitRunRecords(g_units[1], nullptr));
}

// The ring of 50 slots keeps the latest 49 events, newest first, and the slot under the write
// position always ends the list.
TEST_F(RunRecordTest, LogRingKeepsTheLatestFortyNineEvents) {
    InitRunRecords();
    // 120 events take the ring round twice and 20 slots further.
    for (int i = 1; i <= 120; ++i) {
        g_simTime = i;
        RecordTrainEvent(train_, kRecordOffTimetableArrival);
        ASSERT_EQ(0, g_logWritePos->unit) << i;
        const LogEntry* e[kLogEntrySlots];
        const int n = RecentLogEntries(e, kLogEntrySlots);
        // At i = 49 all 49 events are listed; at i = 50 the count stays 49, because the slot about
        // to be written is kept empty.
        ASSERT_EQ(i < kLogEntrySlots ? i : kLogEntrySlots - 1, n) << i;
        for (int k = 0; k < n; ++k) ASSERT_EQ(i - k, e[k]->actual) << i << " " << k;
    }
    EXPECT_EQ(&g_logEntries[120 % kLogEntrySlots], g_logWritePos);
    const LogEntry* e[3];
    EXPECT_EQ(3, RecentLogEntries(e, 3));
    // Newest first: 120, 119, 118.
    EXPECT_EQ(118, e[2]->actual);
}

// Consists and buffers as damaged data or later edits leave them: every unit is written once, a
// link out of the table ends the consist, a unit added after the start gets a buffer of its own.
TEST_F(RunRecordTest, DamagedConsistsAndLateUnitsAreHandledSafely) {
    InitRunRecords();
    diatest::Consist({1, 2, 3});
    g_units[3].nextUnit = 1;  // a loop
    RecordTrainEvent(train_, kRecordCurrentEvent);
    for (int u = 1; u <= 3; ++u) EXPECT_EQ(1, UnitRunRecords(g_units[u], nullptr)) << u;

    // The consist is now 1, 2 and then nothing, so unit 3 stays at one record while the others
    // reach two.
    g_units[2].nextUnit = 99;  // out of the table
    RecordTrainEvent(train_, kRecordCurrentEvent);
    EXPECT_EQ(2, UnitRunRecords(g_units[1], nullptr));
    EXPECT_EQ(2, UnitRunRecords(g_units[2], nullptr));
    EXPECT_EQ(1, UnitRunRecords(g_units[3], nullptr));

    GrowUnitTable(4);
    g_unitCount = 4;
    ASSERT_EQ(nullptr, g_units[4].runBuffer);
    g_units[2].nextUnit = 4;
    RecordTrainEvent(train_, kRecordCurrentEvent);
    ASSERT_NE(nullptr, g_units[4].runBuffer);
    EXPECT_EQ(1, UnitRunRecords(g_units[4], nullptr));

    // A write pointer that left its buffer starts again at the buffer start.
    g_units[1].runWrite = g_units[1].runBuffer + kRunBufferRecords + 5;
    // Unit 1 held three records; with the pointer outside the buffer none of them count, and the
    // next record is the first again.
    EXPECT_EQ(0, UnitRunRecords(g_units[1], nullptr));
    RecordTrainEvent(train_, kRecordCurrentEvent);
    EXPECT_EQ(1, UnitRunRecords(g_units[1], nullptr));
}

TEST_F(RunRecordTest, TrainsWithoutUnitOrEventRecordNothing) {
    InitRunRecords();
    train_->firstUnit = 0;
    RecordTrainEvent(train_, kRecordOffTimetableArrival);
    // The table holds units 1 to 3, so 9 points outside it, while 0 means no unit at all.
    train_->firstUnit = 9;
    RecordTrainEvent(train_, kRecordOffTimetableArrival);
    train_->firstUnit = 1;
    // kRecordCurrentEvent takes kind and scheduled time from the event, so without one it has
    // nothing to write.
    train_->event = nullptr;
    RecordTrainEvent(train_, kRecordCurrentEvent);
    RecordTrainEvent(nullptr, kRecordOffTimetableArrival);
    EXPECT_EQ(0, UnitRunRecords(g_units[1], nullptr));
    EXPECT_EQ(0, RecentLogEntries(nullptr, kLogEntrySlots));

    // Without an event the off-timetable ways still record.
    RecordTrainEvent(train_, kRecordOffTimetableDeparture);
    EXPECT_EQ(1, UnitRunRecords(g_units[1], nullptr));
}

TEST_F(RunRecordTest, RecordingBeforeTheFirstInitStartsTheRingAtItsFirstSlot) {
    // Relies on TearDown setting the pointer back to null after each earlier test.
    ASSERT_EQ(nullptr, g_logWritePos);
    EXPECT_EQ(0, RecentLogEntries(nullptr, kLogEntrySlots));
    RecordTrainEvent(train_, kRecordCurrentEvent);
    EXPECT_EQ(&g_logEntries[1], g_logWritePos);
    EXPECT_EQ(1, g_logEntries[0].unit);
    EXPECT_EQ(1, UnitRunRecords(g_units[1], nullptr));
}

}  // namespace
