// The controller's shared box, undo, focus, automatic time correction, time recomputation and
// dia patterns on the two-station point map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "controller_fixture.h"
#include "model/dmode.h"

namespace ctltest {
namespace {

using ::testing::HasSubstr;

TEST_F(ControllerTest, BoxWithoutOwnerGoesToTheMessageListAndQuestionsStayUnanswered) {
    // With no owner there is no box to show, so the text goes to the message list as one line,
    // caption first. The line break inside it becomes a blank and the one at the end is dropped.
    // The result 0 says that no button was pressed.
    EXPECT_EQ(MessageBoxUnderBusyLock("経路が\nありません。\n", "経路エラー", plat::MB_OK, PtrIntPair()), 0);
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0], "経路エラー: 経路が ありません。");
    EXPECT_TRUE(boxes_.shown().empty());

    // A question nobody can answer takes no path of its own: nothing is deleted.
    g_dModeCount = 2;
    plat::CopyText(g_dModes[1].name, sizeof g_dModes[1].name, "全線");
    plat::CopyText(g_dModes[2].name, sizeof g_dModes[2].name, "支線");
    // Passed by pointer, so a deletion that does not take place must leave the caller's index
    // alone as well.
    int index = 1;
    EXPECT_EQ(controller_.DeleteDisplayTarget(&index, PtrIntPair()), 0);
    EXPECT_EQ(g_dModeCount, 2);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(AskYes("よろしいですか？", "確認", PtrIntPair()));
    EXPECT_EQ(messages_.Messages().size(), 1u);  // questions are not posted
    // The display targets are global; clearing them keeps these two out of later tests.
    ResetDModes();
}

TEST_F(ControllerTest, BoxWithOwnerHoldsTheBusyLockOfItsKindWhileShown) {
    int seenOwnerKind = -1;
    // The handler runs in place of the box, which is the moment the lock must be held, so the
    // owner is noted here and checked afterwards.
    plat::SetMessageBoxHandler([&](void*, const char*, const char*, unsigned) {
        seenOwnerKind = lock_.owner();
        return plat::IDYES;
    });
    EXPECT_TRUE(AskYes("よろしいですか？", "確認", Owner()));
    EXPECT_EQ(seenOwnerKind, kKindDiagramWindow);
    EXPECT_FALSE(lock_.IsBusy());
    // The handler refers to a local of this test and must not outlive it.
    plat::SetMessageBoxHandler({});
}

TEST_F(ControllerTest, UndoRestoresTheTablesFieldByFieldAndMarksTheDataModified) {
    g_useUndo = 1;
    StoreLineTimes();
    AddLineDia(1, 3600);
    AddLineDia(2, 7200);
    g_diagrams[1].nextDiagram = 0;
    const TableCopy before = CopyTables();
    controller_.SetRouteDisplayDia(1);  // the point Undo returns to
    ASSERT_NE(controller_.undoSnapshot(), nullptr);

    // Commands of the controller are mixed with direct writes to the tables, because Undo puts
    // back the saved tables and does not replay commands backwards.
    controller_.RecomputeDiaTimes(1, 0);
    controller_.EndOperation(2, Owner());
    g_diagrams[2].velocity = 5;
    plat::CopyText(g_diagrams[1].trainNumber, sizeof g_diagrams[1].trainNumber, "変更");
    // Without a real difference here the comparison after Undo would prove nothing.
    ASSERT_FALSE(CopyTables() == before);

    // Cleared so that the mark checked below can come only from Undo itself.
    g_dataModified = 0;
    controller_.Undo();
    EXPECT_TRUE(CopyTables() == before);
    EXPECT_EQ(g_dataModified, 1);
    // The snapshot stays: a second Undo returns to the same state.
    plat::CopyText(g_diagrams[2].trainNumber, sizeof g_diagrams[2].trainNumber, "再変更");
    controller_.Undo();
    EXPECT_TRUE(CopyTables() == before);
}

// Each command changes the tables and marks the data modified; Undo brings back every field.
TEST_F(ControllerTest, EveryCommandIsUndoneExactly) {
    const struct {
        const char* what;
        std::function<void(DiaEditController&, PtrIntPair)> edit;
    } edits[] = {
        {"end operation", [](DiaEditController& c, PtrIntPair o) { c.EndOperation(1, o); }},
        {"new next operation", [](DiaEditController& c, PtrIntPair o) { c.NewNextOperation(2, 0, 0, o); }},
        {"extend at the end", [](DiaEditController& c, PtrIntPair o) { c.ExtendRouteAtEnd(&g_diagrams[3].events[0], o); }},
        {"start time", [](DiaEditController& c, PtrIntPair o) { c.SetDiaStartTime(1, 5000, o); }},
        {"automatic correction on", [](DiaEditController& c, PtrIntPair) { c.ToggleAutoFixTimes(1); }},
    };
    for (const auto& e : edits) {
        // Each command gets a freshly allocated table, so the dias the command before it changed
        // or added do not reach it.
        FreeDiagramTable();
        g_diagramCount = g_diagramCapacity = 0;
        AllocDiagramTable(8);
        StoreLineTimes();
        AddLineDia(1, 3600);
        // Dia 2 is the way back on the twin rails in direction 2, and becomes the next operation
        // of dia 1 below. Dia 3 is a lone arrival at A1 for the command that extends a route.
        SetEvents(2, 2, {DEvent{Twin(B1), 4000, DEV_DEPARTURE}, DEvent{Twin(DB1), 4030, DEV_POINT_PASSAGE},
                         DEvent{Twin(MA1), 4090, DEV_POINT_BRANCH}, DEvent{Twin(A1), 4120, DEV_ARRIVAL}});
        SetEvents(3, 1, {DEvent{A1, 3500, DEV_ARRIVAL}});
        g_diagrams[1].nextDiagram = 2;
        g_useUndo = 1;
        // A controller for each command, so the snapshot and the automatic correction setting do
        // not carry over from the one before.
        DiaEditController controller(nullptr, nullptr);
        // Tells the commands apart by their first two letters: "extend at the end" works on dia 3,
        // while "end operation" and the rest select dia 1. The selection has to come before the
        // edit, because it takes the snapshot that Undo returns to.
        controller.SetRouteDisplayDia(e.what[0] == 'e' && e.what[1] == 'x' ? 3 : 1);
        const TableCopy before = CopyTables();
        g_dataModified = 0;
        boxes_.Answer(plat::IDNO);  // keep the old next operation where asked
        e.edit(controller, Owner());
        EXPECT_FALSE(CopyTables() == before) << e.what;
        EXPECT_EQ(g_dataModified, 1) << e.what;
        // Reset after the command has set it, so that Undo has to mark the data again.
        g_dataModified = 0;
        controller.Undo();
        EXPECT_TRUE(CopyTables() == before) << e.what;
        EXPECT_EQ(g_dataModified, 1) << e.what;
        boxes_.Clear();
    }
}

TEST_F(ControllerTest, UndoOffKeepsNoSnapshotAndChangesNothing) {
    AddLineDia(1, 3600);
    // g_useUndo is 0 from SetUp, so this selection takes no snapshot and the Undo below has
    // nothing to return to.
    controller_.SetRouteDisplayDia(1);
    EXPECT_EQ(controller_.undoSnapshot(), nullptr);
    plat::CopyText(g_diagrams[1].trainNumber, sizeof g_diagrams[1].trainNumber, "X");
    controller_.Undo();
    EXPECT_STREQ(g_diagrams[1].trainNumber, "X");
}

TEST_F(ControllerTest, SelectingTheSameDiaAgainTakesNoNewSnapshot) {
    g_useUndo = 1;
    AddLineDia(1, 3600);
    controller_.SetRouteDisplayDia(1);
    const Snapshot* first = controller_.undoSnapshot();
    g_diagrams[1].velocity = 3;
    // A new snapshot at this point would hold velocity 3, and Undo could no longer bring back 1.
    controller_.SetRouteDisplayDia(1);
    EXPECT_EQ(controller_.undoSnapshot(), first);
    controller_.Undo();
    EXPECT_EQ(g_diagrams[1].velocity, 1);
}

TEST_F(ControllerTest, FocusAndShowReachTheLinkedWindows) {
    RecordingDiagram diagram;
    RecordingDiaEdit diaEdit;
    RecordingTimetable timetable;
    controller_.SetWindows(&diagram, &diaEdit, &timetable);
    // Despite the method's name the number is that of a dia: focusedDia and both windows get it as
    // it is.
    controller_.FocusTrain(3);
    EXPECT_EQ(controller_.focusedDia(), 3);
    EXPECT_EQ(diagram.focused, 3);
    EXPECT_EQ(timetable.scrolled, 3);
    // The edit window opens the dia, while the diagram window is only told to mark it.
    controller_.ShowDiaForEdit(2);
    EXPECT_EQ(diaEdit.opened, 2);
    EXPECT_EQ(diagram.marked, 2);
    EXPECT_EQ(diagram.selected, 0);  // the mark only, not the diagram's own selection
}

TEST_F(ControllerTest, RecomputeTimesFollowsTheRunningTimes) {
    StoreLineTimes();
    AddLineDia(1, 3600);
    // 0 means that no running time was missing; the run with a missing one returns 1.
    EXPECT_EQ(controller_.RecomputeDiaTimes(1, 0), 0);
    const std::vector<DEvent> ev = EventsOf(1);
    // The stored 30, 90 and 120 s are each added to the departure at 3600.
    EXPECT_EQ(ev[1].time, 3630);
    EXPECT_EQ(ev[2].time, 3690);
    EXPECT_EQ(ev[3].time, 3720);
}

// A departure moved by hand (an adjustment before it) keeps its move when the times are
// recomputed: the adjustment takes the time the running time gives.
TEST_F(ControllerTest, RecomputeTimesKeepsADepartureMovedByHand) {
    StoreLineTimes();
    const DEvent plain[] = {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 0, DEV_POINT_PASSAGE},
                            DEvent{DB1, 0, DEV_POINT_BRANCH}, DEvent{B1, 0, DEV_DEPARTURE}};
    // Dia 2 is the yardstick: the same run without an adjustment shows which time the running
    // times give for B1.
    SetEvents(2, 1, {plain[0], plain[1], plain[2], plain[3]});
    g_diagrams[2].velocity = 1;
    controller_.RecomputeDiaTimes(2, 0);
    // Read back rather than written as a number, since the run ends in a departure at B1 and the
    // table holds only an arrival time there.
    const int given = g_diagrams[2].events[3].time;
    // The event began at 0, so this shows that a time was really computed.
    ASSERT_GT(given, 3600);
    // The same run with B1's departure moved 20 s later, its adjustment on a time that is stale now.
    SetEvents(1, 1, {plain[0], plain[1], plain[2], DEvent{B1, 3700, DEV_ADJUSTMENT}, DEvent{B1, 3720, DEV_DEPARTURE}});
    g_diagrams[1].velocity = 1;
    controller_.RecomputeDiaTimes(1, 0);
    EXPECT_EQ(g_diagrams[1].events[3].time, given);
    // The move is the distance from the adjustment to the departure, 3720 - 3700 = 20 s. Both old
    // times are replaced, but the distance is kept.
    EXPECT_EQ(g_diagrams[1].events[4].time, given + 20);
}

TEST_F(ControllerTest, MissingRunningTimeKeepsAHandEnteredTimeAndSaysSo) {
    // Both points on the way have a running time, but A1 to B1 has none.
    StoreRequireTime(A1, MA1, DEV_POINT_PASSAGE, 1, 30);
    StoreRequireTime(A1, DB1, DEV_POINT_BRANCH, 1, 90);
    AddLineDia(1, 3600);
    g_diagrams[1].events[3].time = 4000;  // the arrival, by hand
    // The 1 reports the missing time to the caller. The arrival keeps its 4000, since there is
    // nothing to compute a better time from.
    EXPECT_EQ(controller_.RecomputeDiaTimes(1, 0), 1);
    EXPECT_EQ(g_diagrams[1].events[3].time, 4000);
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_THAT(messages_.Messages()[0], HasSubstr("所要時分が未設定"));

    // An unset time stays unset and needs no word.
    messages_.Clear();
    g_diagrams[1].events[3].time = 0;
    controller_.RecomputeDiaTimes(1, 0);
    EXPECT_EQ(g_diagrams[1].events[3].time, 0);
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ControllerTest, StandardStopsTurnStopsWithoutStopTimeIntoPasses) {
    AddLineDia(1, 3600);
    // Replaces the events AddLineDia has just set with a run that stops at B1 from 3700 to 3745.
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 0, DEV_POINT_PASSAGE}, DEvent{DB1, 0, DEV_POINT_BRANCH},
                     DEvent{B1, 3700, DEV_ARRIVAL}, DEvent{B1, 3745, DEV_DEPARTURE}});
    g_diagrams[1].dType = 1;
    g_diagrams[1].velocity = 1;
    // Stop time 0 at B1 marks a pass for train type 1.
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 0, B1, 0, 1, 0, 0);
    // The second argument 1 has the standard stops applied; the other calls here pass 0.
    controller_.RecomputeDiaTimes(1, 1);
    const std::vector<DEvent> ev = EventsOf(1);
    // Arrival and departure at B1 become one pass, so the end marker is expected at index 4. The
    // check also keeps the reads below within the list.
    ASSERT_GE(ev.size(), 5u);
    EXPECT_EQ(ev[3].rail, B1);
    EXPECT_EQ(ev[3].kind, DEV_PASS);
    EXPECT_EQ(ev[4].kind, DEV_END);
}

TEST_F(ControllerTest, AutoFixQuestionIsAskedOnceAndYesRecomputes) {
    StoreLineTimes();
    AddLineDia(1, 3600);
    boxes_.Answer(plat::IDYES);
    // Yes does two things at once: it switches the automatic correction on and recomputes the dia,
    // so the arrival becomes 3600 + 120 = 3720.
    controller_.ConfirmAutoFixTimes(1, &g_diagrams[1].events[0], Owner());
    EXPECT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "時刻自動設定確認");
    EXPECT_TRUE(controller_.IsAutoFixTimes());
    EXPECT_EQ(g_diagrams[1].events[3].time, 3720);
    // No second answer is prepared, and none is needed: the number of boxes stays at 1.
    controller_.ConfirmAutoFixTimes(1, &g_diagrams[1].events[0], Owner());
    EXPECT_EQ(boxes_.shown().size(), 1u);
}

TEST_F(ControllerTest, AutoFixWithoutOwnerNeitherAnswersNorCountsAsAsked) {
    StoreLineTimes();
    AddLineDia(1, 3600);
    // The question cannot be shown without an owner. As it does not count as asked, a later call
    // that has an owner can still ask it.
    controller_.ConfirmAutoFixTimes(1, &g_diagrams[1].events[0], PtrIntPair());
    EXPECT_FALSE(controller_.IsAutoFixTimes());
    EXPECT_EQ(controller_.autoFixAsked(), 0);
    EXPECT_EQ(g_diagrams[1].events[3].time, 0);
}

TEST_F(ControllerTest, ToggleAutoFixRecomputesOnlyWhenSwitchedOn) {
    StoreLineTimes();
    AddLineDia(1, 3600);
    controller_.ToggleAutoFixTimes(1);
    EXPECT_TRUE(controller_.IsAutoFixTimes());
    EXPECT_EQ(g_diagrams[1].events[3].time, 3720);
    // A recomputation would turn this back into 3720, so the 5000 that remains shows that
    // switching off leaves the times alone.
    g_diagrams[1].events[3].time = 5000;
    controller_.ToggleAutoFixTimes(1);
    EXPECT_FALSE(controller_.IsAutoFixTimes());
    EXPECT_EQ(g_diagrams[1].events[3].time, 5000);
}

TEST_F(ControllerTest, AutoFixFollowingTimesDuringARunNeedsTheFlag) {
    StoreLineTimes();
    AddLineDia(1, 3600);
    // Once a run has started, the following times are corrected only while the flag is on: the
    // first call leaves the arrival unset and the second gives 3720.
    g_simStarted = 1;
    controller_.AutoFixFollowingTimes(1, &g_diagrams[1].events[0]);
    EXPECT_EQ(g_diagrams[1].events[3].time, 0);
    controller_.SetAutoFixTimes(1);
    controller_.AutoFixFollowingTimes(1, &g_diagrams[1].events[0]);
    EXPECT_EQ(g_diagrams[1].events[3].time, 3720);
}

// Adds one pattern with dia 1 as its model, and dia 2 as the dia it is applied to.
class PatternTest : public ControllerTest {
protected:
    void SetUp() override {
        // Has to come first, because it frees and rebuilds the tables that the lines below fill.
        ControllerTest::SetUp();
        StoreLineTimes();
        AddLineDia(1, 3600);  // the pattern's model dia
        g_diagrams[1].patternTemplate = 1;
        // The type and the destination text differ from what dia 2 gets, so a test can see that
        // they were taken from the model.
        g_diagrams[1].dType = 2;
        plat::CopyText(g_diagrams[1].destText, sizeof g_diagrams[1].destText, "西駅");
        // The model needs times of its own, 3600 to 3720, before a pattern can shift them to
        // another start.
        controller_.RecomputeDiaTimes(1, 0);
        g_dPatternCount = 1;
        g_dPatterns[1].templateDiagram = 1;
        plat::CopyText(g_dPatterns[1].name, sizeof g_dPatterns[1].name, "快速");
        AddLineDia(2, 9000);
    }
    void TearDown() override {
        g_dPatternCount = 0;
        // The pattern table is global and outlives the fixture, so its entry is emptied for the
        // tests that follow.
        g_dPatterns[1] = DPattern{};
        ControllerTest::TearDown();
    }
};

TEST_F(PatternTest, ApplyShiftsTheModelsTimesAndTakesItsSettings) {
    // The start moves from 3600 to 10000, a shift of 6400 s, which takes the model's arrival from
    // 3720 to 10120.
    controller_.ApplyDiaPattern(2, 1, 10000, Owner());
    const std::vector<DEvent> ev = EventsOf(2);
    // The list begins with a header once a pattern is applied, so the departure is at index 1 and
    // the last real event just before the end marker.
    ASSERT_EQ(ev[0].kind, DEV_HEADER);
    EXPECT_EQ(ev[1].time, 10000);
    EXPECT_EQ(ev.back().kind, DEV_END);
    EXPECT_EQ(ev[ev.size() - 2].time, 10120);
    EXPECT_EQ(g_diagrams[2].appliedPattern, 1);
    EXPECT_EQ(g_diagrams[2].dType, 2);
    EXPECT_STREQ(g_diagrams[2].destText, "西駅");
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(PatternTest, ApplyingAndRemovingAPatternMarkTheDataModified) {
    for (const int pattern : {1, 0}) {  // applied, then removed ("パターンなし")
        SCOPED_TRACE(pattern);
        // Cleared in each round, so that removing the pattern has to set the mark itself.
        g_dataModified = 0;
        controller_.ApplyDiaPattern(2, pattern, 10000, Owner());
        EXPECT_EQ(g_diagrams[2].appliedPattern, pattern);
        EXPECT_EQ(g_dataModified, 1);
    }
    g_dataModified = 0;
}

TEST_F(PatternTest, WrongDirectionAndWrongFirstStationChangeNothing) {
    const TableCopy before = CopyTables();
    // Turns only the model round, so that its direction no longer matches that of dia 2.
    g_diagrams[1].direction = 2;
    controller_.ApplyDiaPattern(2, 1, 10000, Owner());
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "方向エラー");
    // The test's own change is taken back before the comparison, so a difference could come only
    // from the controller.
    g_diagrams[1].direction = 1;
    EXPECT_TRUE(CopyTables() == before);

    // Dia 2 now starts at station B, while the pattern starts at station A.
    SetEvents(2, 1, {DEvent{B1, 9000, DEV_DEPARTURE}});
    const TableCopy other = CopyTables();
    controller_.ApplyDiaPattern(2, 1, 10000, Owner());
    EXPECT_EQ(boxes_.shown().back().text, "始発駅が違います。");
    // Only the header the search needs was added.
    EXPECT_EQ(EventsOf(2)[1].rail, B1);
    // words[9] is appliedPattern in the order CopyOf uses. Only this field is compared, because
    // the added header makes the event lists differ.
    EXPECT_EQ(g_diagrams[2].appliedPattern, other.dias[1].words[9]);
}

TEST_F(PatternTest, TheFirstStationDecidesWhateverTheFirstPlaceHolds) {
    // The pattern starts with a departure at station A; the dia starts at A too, once with an
    // arrival before its departure and once on the other track.
    const std::vector<std::vector<DEvent>> starts = {
        {DEvent{A1, 8900, DEV_ARRIVAL}, DEvent{A1, 9000, DEV_DEPARTURE}},
        {DEvent{A2, 9000, DEV_DEPARTURE}},
    };
    for (const std::vector<DEvent>& start : starts) {
        std::vector<DEvent> events = start;
        for (DEvent e : {DEvent{MA1, 0, DEV_POINT_PASSAGE}, DEvent{DB1, 0, DEV_POINT_BRANCH}, DEvent{B1, 0, DEV_ARRIVAL}})
            events.push_back(e);
        // Cleared so that the second round does not count as applying the same pattern again.
        g_diagrams[2].appliedPattern = 0;
        // The list the round before left is freed before the dia gets a new one for this round's
        // events.
        FreeDEventList(&g_diagrams[2]);
        g_diagrams[2].direction = 1;
        AllocDEventList(&g_diagrams[2]);
        CopyDEventList(&g_diagrams[2], events.data(), static_cast<int>(events.size()));
        boxes_.Clear();
        controller_.ApplyDiaPattern(2, 1, 10000, Owner());
        // The text after the check is evaluated only when it fails, and then there is a box at
        // index 0 to read.
        EXPECT_TRUE(boxes_.shown().empty()) << start[0].rail << ": " << boxes_.shown()[0].text;
        EXPECT_EQ(g_diagrams[2].appliedPattern, 1);
        const std::vector<DEvent> ev = EventsOf(2);
        EXPECT_EQ(ev[1].kind, DEV_DEPARTURE);
        // The dia keeps the track it departs from: A1 in the first round and A2 in the second,
        // although the model leaves from A1.
        EXPECT_EQ(ev[1].rail, start.back().rail);
        EXPECT_EQ(ev[1].time, 10000);
    }
}

TEST_F(PatternTest, ReapplyingAChangedPatternAsksAndNoOrNoAnswerKeepsTheDia) {
    controller_.ApplyDiaPattern(2, 1, 10000, Owner());
    // Marks the pattern as changed since dia 2 took it, the state in which applying it again has
    // to ask first.
    g_diagrams[2].patternChanged = 1;
    const TableCopy before = CopyTables();
    boxes_.Answer(plat::IDNO);
    controller_.ApplyDiaPattern(2, 1, 20000, Owner());
    EXPECT_EQ(boxes_.shown().back().caption, "ダイヤパターン適用確認");
    EXPECT_TRUE(CopyTables() == before);
    // An empty owner leaves the question unanswered, which has to count as No, not as consent.
    controller_.ApplyDiaPattern(2, 1, 20000, PtrIntPair());
    EXPECT_TRUE(CopyTables() == before);
    boxes_.Answer(plat::IDYES);
    controller_.ApplyDiaPattern(2, 1, 20000, Owner());
    EXPECT_EQ(EventsOf(2)[1].time, 20000);
}

TEST_F(PatternTest, AnEditOfTheModelMarksTheDiasThatApplyIt) {
    controller_.ApplyDiaPattern(2, 1, 10000, Owner());
    // Applying leaves the mark at 0, so the 1 seen below comes from MarkPatternChanged.
    EXPECT_EQ(g_diagrams[2].patternChanged, 0);
    controller_.MarkPatternChanged(1);
    EXPECT_EQ(g_diagrams[2].patternChanged, 1);
    // Before a run starts, the edited model dia itself gets no edit mark.
    EXPECT_EQ(g_diagrams[1].editMark, 0);
    g_simStarted = 1;
    // During a run the edited dia gets its own edit mark, even dia 2, which is not the model of a
    // pattern.
    controller_.MarkPatternChanged(2);
    EXPECT_EQ(g_diagrams[2].editMark, 1);
}

}  // namespace
}  // namespace ctltest
