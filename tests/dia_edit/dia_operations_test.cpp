// Creating, assigning, copying and replacing the dias of trains and operations.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/dia_edit/stop_list_edits.h"
#include "controller_fixture.h"
#include "model/operation.h"
#include "services/window_title.h"
#include "sim/simulation_control.h"

namespace ctltest {
namespace {

class DiaOperations : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        StoreLineTimes();
        AllocUnitTable(4);
        g_unitCount = 0;
        AllocTrainTable(4);
        g_trainCount = 0;
    }
    void TearDown() override {
        g_initialDiagrams = nullptr;
        g_initialDiagramCount = 0;
        ControllerTest::TearDown();
    }
    // One dia, as the run began with it too, and a train on it at A1.
    int OneTrainOnALineDia() {
        AddLineDia(1, 3600);
        const int t = AddTrain(A1, 1);
        initialDias_.assign(2, Diagram{});
        initialDias_[1] = g_diagrams[1];
        g_initialDiagrams = initialDias_.data();
        g_initialDiagramCount = 1;
        return t;
    }
    std::vector<Diagram> initialDias_;
    // A train of one unit standing on the rail.
    int AddTrain(int rail, int dia = 0) {
        const int u = ++g_unitCount;
        InitUnit(&g_units[u]);
        const int t = ++g_trainCount;
        InitTrain(&g_trains[t]);
        g_trains[t].firstUnit = u;
        g_units[u].train = t;
        PlaceTrainOnRail(&g_trains[t], rail);
        if (dia) {
            g_trains[t].diagram = dia;
            g_trains[t].event = FirstDEvent(g_diagrams[dia].events);
            g_units[u].diagram = dia;
        }
        return t;
    }
    void ChooseInSelection(int dia) {
        DiaEditDialogs dialogs = controller_.dialogs();
        dialogs.diaSelect = [dia, this](PtrIntPair, DiaEditDialogs::Select& r) {
            lastSelect = r;
            r.chosen = dia;
            return plat::IDOK;
        };
        controller_.SetDialogs(dialogs);
    }
    DiaEditDialogs::Select lastSelect;
};

TEST_F(DiaOperations, CreateDiaBuildsTheRouteAndGivesItToTheTrain) {
    const int t = AddTrain(A1);
    const int d = controller_.CreateDia(0, 3600, t, nullptr, 1, 0, Owner());
    ASSERT_GT(d, 0);
    EXPECT_EQ(g_diagrams[d].direction, 1);
    EXPECT_STREQ(g_diagrams[d].trainNumber, "NONE");
    EXPECT_STREQ(g_diagrams[d].destText, "西");  // the last stop's station
    EXPECT_EQ(g_diagrams[d].dType, 1);
    const std::vector<DEvent> ev = EventsOf(d);
    EXPECT_EQ(ev[0].rail, A1);
    EXPECT_EQ(ev[ev.size() - 2].kind, DEV_ARRIVAL);
    EXPECT_EQ(ev[ev.size() - 2].time, 3720);
    EXPECT_EQ(g_trains[t].diagram, d);
    EXPECT_EQ(g_units[g_trains[t].firstUnit].diagram, d);
    EXPECT_EQ(g_trains[t].event, FirstDEvent(g_diagrams[d].events));
}

TEST_F(DiaOperations, CreateDiaTurnsTheTrainWhenOnlyTheTwinLeadsOn) {
    const int t = AddTrain(B1);  // the line ends ahead of B1
    const int d = controller_.CreateDia(0, 3600, t, nullptr, 1, 0, Owner());
    ASSERT_GT(d, 0);
    EXPECT_EQ(g_trains[t].headRail, Twin(B1));
    EXPECT_EQ(EventsOf(d)[0].rail, Twin(B1));
    EXPECT_EQ(g_diagrams[d].direction, 2);
}

TEST_F(DiaOperations, CreateDiaFailsWhenTheTwinLeadsNowhereEither) {
    Next(Twin(B1), 0);
    const int t = AddTrain(B1);
    const int before = g_trains[t].headRail;
    EXPECT_EQ(controller_.CreateDia(0, 3600, t, nullptr, 1, 0, Owner()), 0);
    // A lone departure is no dia: the slot stays free and the train where it stood.
    EXPECT_EQ(g_diagramCount, 0);
    EXPECT_EQ(g_trains[t].headRail, before);
    EXPECT_EQ(g_trains[t].diagram, 0);
    // Without turning the first failure is final.
    Next(Twin(B1), Twin(DB1));
    EXPECT_EQ(controller_.CreateDia(0, 3600, t, nullptr, 0, 0, Owner()), 0);
}

TEST_F(DiaOperations, ATemporaryDiaIsOneArrival) {
    const int t = AddTrain(B1);
    const int d = controller_.CreateDia(0, 0, t, nullptr, 1, 1, Owner());
    ASSERT_GT(d, 0);
    EXPECT_TRUE(IsSingleArrival(&g_diagrams[d]));
    EXPECT_STREQ(g_diagrams[d].destText, "臨時");
    EXPECT_EQ(g_diagrams[d].dType, 0);
}

TEST_F(DiaOperations, CopyingACircularChainCopiesItOnce) {
    AddLineDia(1, 3600);
    AddLineDia(2, 7200);
    g_diagrams[1].nextDiagram = 2;
    g_diagrams[2].nextDiagram = 1;  // A -> B -> A, as pure editing can make it
    const int first = controller_.CopyOperationChain(g_diagrams, g_diagramCount, 1);
    ASSERT_GT(first, 0);
    EXPECT_EQ(g_diagramCount, 4);
    const int second = g_diagrams[first].nextDiagram;
    ASSERT_GT(second, 0);
    EXPECT_EQ(g_diagrams[second].nextDiagram, 0);
    EXPECT_EQ(g_diagrams[first].editLink, 1);
    EXPECT_EQ(g_diagrams[second].editLink, 2);
}

TEST_F(DiaOperations, FixAndReplaceRefuseWhileADiaEditRuns) {
    RecordingDiaEdit diaEdit;
    controller_.SetWindows(nullptr, &diaEdit, nullptr);
    AddLineDia(1, 3600);
    const int t = AddTrain(A1, 1);
    const TableCopy before = CopyTables();
    // As the track panels and the board window call them, through the core's face of it.
    DiaEditControllerBase* base = &controller_;
    base->FixCurrentDiagram(t, Owner());
    base->ReplaceCurrentDiagram(t, Owner());
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].caption, "操作順序エラー");
    EXPECT_EQ(boxes_.shown()[1].caption, "操作順序エラー");
    EXPECT_EQ(diaEdit.editedTrain, 0);
    EXPECT_TRUE(CopyTables() == before);
    g_trains[t].state = 15;
    controller_.ReplaceCurrentDiagram(t, Owner());
    EXPECT_EQ(boxes_.shown()[2].caption, "運用変更不能");
}

TEST_F(DiaOperations, FixOpensTheDiaEditWindowAndSaysWhatToDo) {
    RecordingDiaEdit diaEdit;
    AddLineDia(1, 3600);
    const int t = AddTrain(A1, 1);
    WindowOps ops;
    DiaEditController controller(&ownerWindow_, nullptr);
    void* target = nullptr;
    ops.sendMessage = [&](void* window, unsigned message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        target = window;
        if (message == kMsgOpenDiaEditWindow) controller.SetWindows(nullptr, &diaEdit, nullptr);
        return 0;
    };
    WindowOps previous = SetWindowOps(ops);
    controller.FixCurrentDiagram(t, Owner());
    SetWindowOps(previous);
    EXPECT_EQ(target, &ownerWindow_);
    EXPECT_EQ(diaEdit.editedTrain, t);
    const std::vector<std::string> m = messages_.Messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], "変更が完了したら、変更決定をして下さい");
    EXPECT_EQ(m[1], "T1のダイヤを変更して下さい");
}

TEST_F(DiaOperations, ConfirmDeleteAsksOnlyForARealOperationAndNeverAnswersItself) {
    const int t = AddTrain(A1);
    EXPECT_EQ(controller_.ConfirmDeleteFollowingDias(t, Owner()), 0);
    SetEvents(1, 1, {DEvent{A1, 0, DEV_ARRIVAL}});
    g_trains[t].diagram = 1;
    EXPECT_EQ(controller_.ConfirmDeleteFollowingDias(t, Owner()), 1);  // temporary: no question
    EXPECT_TRUE(boxes_.shown().empty());
    AddLineDia(2, 3600);
    g_trains[t].diagram = 2;
    boxes_.Answer(plat::IDYES).Answer(plat::IDNO).Answer(plat::IDCANCEL);
    EXPECT_EQ(controller_.ConfirmDeleteFollowingDias(t, Owner()), 2);
    EXPECT_EQ(controller_.ConfirmDeleteFollowingDias(t, Owner()), 0);
    EXPECT_EQ(controller_.ConfirmDeleteFollowingDias(t, Owner()), -1);
    EXPECT_EQ(controller_.ConfirmDeleteFollowingDias(t, PtrIntPair()), -1);
}

TEST_F(DiaOperations, ReplaceRunsTheSelectionOnTheInitialDiasWithTheClockHeld) {
    const int t = OneTrainOnALineDia();
    RecordingDiaEdit diaEdit;
    DiaEditController controller(&ownerWindow_, nullptr);
    std::vector<unsigned> sent;
    WindowOps ops;
    ops.sendMessage = [&](void*, unsigned message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        sent.push_back(message);
        if (message == kMsgOpenDiaEditWindow) controller.SetWindows(nullptr, &diaEdit, nullptr);
        return 0;
    };
    WindowOps previous = SetWindowOps(ops);
    DiaEditDialogs dialogs;
    int activeDuringDialog = -1;
    dialogs.diaSelect = [&](PtrIntPair, DiaEditDialogs::Select& r) {
        activeDuringDialog = g_simActive;
        EXPECT_EQ(r.table, g_initialDiagrams);
        EXPECT_EQ(r.mode, 5);
        r.chosen = 1;
        return plat::IDOK;
    };
    controller.SetDialogs(dialogs);
    g_simActive = 1;
    controller.ReplaceCurrentDiagram(t, Owner());
    EXPECT_EQ(activeDuringDialog, 0);
    EXPECT_EQ(g_simActive, 1);
    EXPECT_EQ(diaEdit.replaced, 1);
    EXPECT_EQ(diaEdit.replacedTrain, t);
    EXPECT_EQ(diaEdit.redraws, 1);
    EXPECT_EQ(sent, (std::vector<unsigned>{kMsgOpenDiaEditWindow, kMsgShowEditedDia}));
    // No route for the replacement: the window is closed again with the route error.
    diaEdit.replaceResult = 0;
    controller.SetWindows(nullptr, nullptr, nullptr);
    sent.clear();
    controller.ReplaceCurrentDiagram(t, Owner());
    EXPECT_EQ(sent, (std::vector<unsigned>{kMsgOpenDiaEditWindow, kMsgCloseDiaEditWindow}));
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "進路エラー");
    // A window that refuses the edit has told why: it is closed without the route error.
    diaEdit.replaceResult = -1;
    controller.SetWindows(nullptr, nullptr, nullptr);
    sent.clear();
    boxes_.Clear();
    controller.ReplaceCurrentDiagram(t, Owner());
    SetWindowOps(previous);
    EXPECT_EQ(sent, (std::vector<unsigned>{kMsgOpenDiaEditWindow, kMsgCloseDiaEditWindow}));
    EXPECT_TRUE(boxes_.shown().empty());
}

// The selection lists the initial dias of the run. Another window's command meanwhile (a load,
// Initialize State then Start, a rollback) would replace the tables the open dialog shows and
// the choice it returns indexes: those commands are refused until it has closed.
TEST_F(DiaOperations, ReplaceKeepsOtherWindowsFromReplacingTheDataUnderItsSelection) {
    const int t = OneTrainOnALineDia();
    bool otherWindowRefused = false;
    DiaEditDialogs dialogs;
    dialogs.diaSelect = [&](PtrIntPair, DiaEditDialogs::Select&) {
        otherWindowRefused = !g_busyLock->CheckNotBusy(nullptr);  // what every other command asks first
        return plat::IDCANCEL;
    };
    controller_.SetDialogs(dialogs);
    g_simActive = 1;
    controller_.ReplaceCurrentDiagram(t, Owner());
    EXPECT_TRUE(otherWindowRefused);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "ダイヤグラムウインドウが作業中です。\n");
    EXPECT_EQ(boxes_.shown()[0].caption, "操作エラー");
    EXPECT_FALSE(g_busyLock->IsBusy());
    EXPECT_EQ(g_simActive, 1);
}

TEST_F(DiaOperations, NewInitialDiaOnATemporaryDiaAsksNothing) {
    SetEvents(1, 1, {DEvent{A1, 0, DEV_ARRIVAL}});
    const int t = AddTrain(A1, 1);
    DiaEditDialogs dialogs;
    dialogs.diaSettings = [](PtrIntPair, DiaEditDialogs::Settings& r) {
        r.chosenTime = 3600;
        return plat::IDOK;
    };
    controller_.SetDialogs(dialogs);
    const int d = controller_.NewInitialDia(t, Owner());
    ASSERT_GT(d, 0);
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(g_trains[t].diagram, d);
    EXPECT_EQ(EventsOf(d)[0].time, 3600);
}

// The train's current dia was deleted under it; its freed record still names a next dia. A new
// dia for the train deletes nothing of what that stale record names.
TEST_F(DiaOperations, ANewDiaForATrainWhoseDiaWasDeletedDeletesNoOtherDia) {
    AddLineDia(2, 3600);
    AddLineDia(3, 7200);
    g_diagrams[3].nextDiagram = 2;
    const int t = AddTrain(A1, 3);
    ClearDiagram(3);  // slot 1 stays free below it
    ASSERT_EQ(g_diagrams[3].nextDiagram, 2);
    const int d = controller_.NewTemporaryOperation(t, Owner());
    ASSERT_EQ(d, 1);
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_NE(g_diagrams[2].events, nullptr);
    EXPECT_EQ(g_diagrams[2].direction, 1);
}

TEST_F(DiaOperations, NewInitialDiaCancelledCreatesNothing) {
    AddLineDia(1, 3600);
    const int t = AddTrain(A1, 1);
    const TableCopy before = CopyTables();
    boxes_.Answer(plat::IDCANCEL);
    EXPECT_EQ(controller_.NewInitialDia(t, Owner()), 0);
    EXPECT_TRUE(CopyTables() == before);
}

TEST_F(DiaOperations, SelectedInitialDiaInsideTheOldOperationIsNotDeleted) {
    AddLineDia(1, 3600);
    SetEvents(2, 1, {DEvent{A1, 7200, DEV_DEPARTURE}, DEvent{MA1, 7230, DEV_POINT_PASSAGE},
                     DEvent{DB1, 7290, DEV_POINT_BRANCH}, DEvent{B1, 7320, DEV_ARRIVAL}});
    g_diagrams[1].nextDiagram = 2;
    const int t = AddTrain(A1, 1);
    ChooseInSelection(2);
    boxes_.Answer(plat::IDYES);  // delete the old operation
    ASSERT_EQ(controller_.SelectInitialDia(t, Owner()), 2);
    EXPECT_EQ(g_trains[t].diagram, 2);
    EXPECT_NE(g_diagrams[2].direction, 0);
    EXPECT_NE(g_diagrams[2].events, nullptr);
    EXPECT_EQ(lastSelect.mode, 3);
}

TEST_F(DiaOperations, SelectedInitialDiaOutsideTheOldOperationDeletesIt) {
    AddLineDia(1, 3600);
    SetEvents(2, 1, {DEvent{A1, 7200, DEV_DEPARTURE}, DEvent{MA1, 7230, DEV_POINT_PASSAGE},
                     DEvent{DB1, 7290, DEV_POINT_BRANCH}, DEvent{B1, 7320, DEV_ARRIVAL}});
    const int t = AddTrain(A1, 1);
    ChooseInSelection(2);
    boxes_.Answer(plat::IDYES);
    ASSERT_EQ(controller_.SelectInitialDia(t, Owner()), 2);
    EXPECT_EQ(g_diagrams[1].events, nullptr);
}

TEST_F(DiaOperations, ChoosingTheCurrentNextDiaAgainAsksNothing) {
    AddLineDia(1, 3600);
    SetEvents(2, 2, {DEvent{Twin(B1), 4000, DEV_DEPARTURE}, DEvent{Twin(DB1), 4030, DEV_POINT_PASSAGE},
                     DEvent{Twin(MA1), 4090, DEV_POINT_BRANCH}, DEvent{Twin(A1), 4120, DEV_ARRIVAL}});
    g_diagrams[1].nextDiagram = 2;
    ChooseInSelection(2);
    controller_.SelectNextOperation(1, 0, Owner());
    EXPECT_TRUE(boxes_.shown().empty()) << boxes_.shown()[0].text;
    EXPECT_EQ(g_diagrams[1].nextDiagram, 2);
    EXPECT_NE(g_diagrams[2].events, nullptr);
    EXPECT_EQ(lastSelect.mode, 6);
    EXPECT_EQ(lastSelect.direction, 2);
}

TEST_F(DiaOperations, AChosenCoupledDiaIsReplacedByTheFrontOfItsGroup) {
    AddLineDia(1, 3600);
    for (int d : {2, 3})
        SetEvents(d, 2, {DEvent{Twin(B1), 4000, DEV_DEPARTURE}, DEvent{Twin(DB1), 4030, DEV_POINT_PASSAGE},
                         DEvent{Twin(MA1), 4090, DEV_POINT_BRANCH}, DEvent{Twin(A1), 4120, DEV_ARRIVAL}});
    g_diagrams[2].rearCoupled = 3;
    g_diagrams[3].frontCoupled = 2;
    ChooseInSelection(3);  // the one behind
    controller_.SelectNextOperation(1, 0, Owner());
    EXPECT_EQ(g_diagrams[1].nextDiagram, 2);
    EXPECT_EQ(g_diagrams[2].rearCoupled, 0);
    EXPECT_EQ(g_diagrams[3].events, nullptr);
}

TEST_F(DiaOperations, NextOperationDuringARunCopiesTheCoupledDiaOfTheInitialTable) {
    // Live: dia 1 with dia 3 coupled behind it, both ending at B1. Initial: dia 2 with dia 4
    // coupled behind it, both starting at B1's twin; the live record of 2 lost that link. In the
    // reverse direction the rearmost dia (3) gets the chosen one, the one in front of it the dia
    // coupled behind the chosen one.
    AddLineDia(1, 3600);
    AddLineDia(3, 3600);
    for (int d : {2, 4})
        SetEvents(d, 2, {DEvent{Twin(B1), 4000, DEV_DEPARTURE}, DEvent{Twin(DB1), 4030, DEV_POINT_PASSAGE},
                         DEvent{Twin(MA1), 4090, DEV_POINT_BRANCH}, DEvent{Twin(A1), 4120, DEV_ARRIVAL}});
    g_diagrams[1].rearCoupled = 3;
    g_diagrams[3].frontCoupled = 1;
    std::vector<Diagram> initial(5);
    for (int d = 1; d <= 4; ++d) {
        initial[d] = g_diagrams[d];
        initial[d].events = nullptr;
        initial[d].eventCapacity = 0;
        CopyDEventList(&initial[d], &g_diagrams[d]);
    }
    initial[2].rearCoupled = 4;
    initial[4].frontCoupled = 2;
    g_initialDiagrams = initial.data();
    g_initialDiagramCount = 4;
    g_simStarted = 1;
    ChooseInSelection(2);
    controller_.SelectNextOperation(1, 0, Owner());
    const int n1 = g_diagrams[1].nextDiagram;
    const int n3 = g_diagrams[3].nextDiagram;
    ASSERT_GT(n1, 4);
    ASSERT_GT(n3, 4);
    EXPECT_EQ(g_diagrams[n3].editLink, 2);
    EXPECT_EQ(g_diagrams[n1].editLink, 4);
    for (int d = 1; d <= 4; ++d) FreeDEventList(&initial[d]);
}

TEST_F(DiaOperations, NextOperationDuringARunGivesEveryCoupledDiaACopyOfALoneChosenDia) {
    // Live: dia 1 with dia 3 coupled behind it, both ending at B1. Initial: dia 2 alone. Both
    // coupled dias run on with their own copy of 2, the two copies coupled in turn.
    AddLineDia(1, 3600);
    AddLineDia(3, 3600);
    SetEvents(2, 2, {DEvent{Twin(B1), 4000, DEV_DEPARTURE}, DEvent{Twin(DB1), 4030, DEV_POINT_PASSAGE},
                     DEvent{Twin(MA1), 4090, DEV_POINT_BRANCH}, DEvent{Twin(A1), 4120, DEV_ARRIVAL}});
    g_diagrams[1].rearCoupled = 3;
    g_diagrams[3].frontCoupled = 1;
    std::vector<Diagram> initial(4);
    for (int d = 1; d <= 3; ++d) {
        initial[d] = g_diagrams[d];
        initial[d].events = nullptr;
        initial[d].eventCapacity = 0;
        CopyDEventList(&initial[d], &g_diagrams[d]);
    }
    g_initialDiagrams = initial.data();
    g_initialDiagramCount = 3;
    g_simStarted = 1;
    ChooseInSelection(2);
    controller_.SelectNextOperation(1, 0, Owner());
    EXPECT_TRUE(boxes_.shown().empty()) << boxes_.shown()[0].text;
    const int n1 = g_diagrams[1].nextDiagram;
    const int n3 = g_diagrams[3].nextDiagram;
    ASSERT_GT(n1, 3);
    ASSERT_GT(n3, 3);
    EXPECT_NE(n1, n3);
    EXPECT_EQ(g_diagrams[n1].editLink, 2);
    EXPECT_EQ(g_diagrams[n3].editLink, 2);
    EXPECT_EQ(g_diagrams[n3].rearCoupled, n1);
    EXPECT_EQ(g_diagrams[n1].frontCoupled, n3);
    for (int d = 1; d <= 3; ++d) FreeDEventList(&initial[d]);
}

TEST_F(DiaOperations, EndOperationDuringARunKeepsTheFollowingDiasOfAnOriginal) {
    AddLineDia(1, 3600);
    AddLineDia(2, 7200);
    g_diagrams[1].nextDiagram = 2;
    g_simStarted = 1;
    controller_.EndOperation(1, Owner());
    EXPECT_EQ(g_diagrams[1].nextDiagram, 0);
    EXPECT_NE(g_diagrams[2].events, nullptr);
    // A copy's following dias go.
    g_diagrams[1].nextDiagram = 2;
    g_diagrams[1].editLink = 7;
    controller_.EndOperation(1, Owner());
    EXPECT_EQ(g_diagrams[2].events, nullptr);
    EXPECT_TRUE(boxes_.shown().empty());
}

// The deleted chain runs on coupled with another operation's dia further down: that dia, and a
// dia whose next dia was in the chain, keep no link to the freed slots.
TEST_F(DiaOperations, DeletedFollowingDiasLeaveNoLinkToThemBehind) {
    AddLineDia(1, 3600);
    AddLineDia(2, 7200);  // 1 -> 2 -> 3
    AddLineDia(3, 9000);
    AddLineDia(4, 9000);  // another operation's dia, coupled behind 3
    AddLineDia(5, 5000);  // a dia that leads on to 3
    g_diagrams[1].nextDiagram = 2;
    g_diagrams[2].nextDiagram = 3;
    g_diagrams[5].nextDiagram = 3;
    LinkCoupledDiagrams(3, 4);
    boxes_.Answer(plat::IDYES);
    controller_.EndOperation(1, Owner());
    EXPECT_EQ(g_diagrams[2].events, nullptr);
    EXPECT_EQ(g_diagrams[3].events, nullptr);
    ASSERT_NE(g_diagrams[4].events, nullptr);
    EXPECT_EQ(g_diagrams[4].frontCoupled, 0);
    EXPECT_EQ(g_diagrams[5].nextDiagram, 0);
}

// Dia 1's unit runs on into dia 2, coupled behind dia 4 of the unit that ran dia 3: dia 1 ends by
// coupling onto dia 3. Once dia 1 has no next operation (the old one kept as a temporary chain or
// deleted), neither end couples any more: dia 1 can be ended at its first place, and dia 3 no
// longer waits for it.
TEST_F(DiaOperations, EndingAnOperationThatJoinedAnotherTakesItsCouplingOffBothEnds) {
    // Dias 1 to 4 for No (the old next operation stays as a temporary chain), 5 to 8 for Yes.
    for (const int answer : {plat::IDNO, plat::IDYES}) {
        const int b = answer == plat::IDNO ? 0 : 4;
        AddLineDia(b + 1, 3600);
        AddLineDia(b + 2, 7200);
        AddLineDia(b + 3, 3500);
        AddLineDia(b + 4, 7100);
        g_diagrams[b + 1].nextDiagram = b + 2;
        g_diagrams[b + 3].nextDiagram = b + 4;
        AddTrain(A1, b + 1);
        AddTrain(A2, b + 3);
        RecomputeDiagramUnits();
        LinkCoupledDiagrams(b + 4, b + 2);
        DeriveCouplingMarks();
        ASSERT_EQ(g_diagrams[b + 1].coupleOnto, b + 3) << answer;
        ASSERT_EQ(g_diagrams[b + 3].coupleRear, b + 1) << answer;
        boxes_.Answer(answer);
        controller_.EndOperation(b + 1, Owner());
        ASSERT_EQ(g_diagrams[b + 1].nextDiagram, 0) << answer;
        EXPECT_EQ(g_diagrams[b + 2].events != nullptr, answer == plat::IDNO);
        EXPECT_EQ(g_diagrams[b + 1].coupleOnto, 0) << answer;
        EXPECT_EQ(g_diagrams[b + 3].coupleRear, 0) << answer;
        controller_.SetRouteDisplayDia(b + 1);
        boxes_.Clear();
        EXPECT_EQ(diaedit::MakeTerminal(controller_, b + 1, FirstDEvent(g_diagrams[b + 1].events), Owner()), 1) << answer;
        for (const auto& box : boxes_.shown()) EXPECT_NE(box.caption, "併結エラー") << answer;
    }
}

// The dia shown for editing was deleted; a new dia takes its slot. Showing the new one sets the
// point Undo returns to, as for any other dia.
TEST_F(DiaOperations, ANewDiaInTheSlotOfTheDeletedShownDiaSetsItsOwnUndoPoint) {
    g_useUndo = 1;
    AddLineDia(1, 3600);
    controller_.SetRouteDisplayDia(1);
    ClearDiagram(1);
    const int d = controller_.CreateDia(A1, 5000, 0, nullptr, 0, 0, Owner());
    ASSERT_EQ(d, 1);
    controller_.SetRouteDisplayDia(d);
    plat::CopyText(g_diagrams[d].trainNumber, sizeof g_diagrams[d].trainNumber, "X");
    controller_.Undo();
    EXPECT_STREQ(g_diagrams[d].trainNumber, "NONE");
    ASSERT_NE(g_diagrams[d].events, nullptr);
    EXPECT_EQ(FirstDEvent(g_diagrams[d].events)->time, 5000);
}

// A dia edited before the run and given to a train during it is selected anew: Undo returns to
// where it was given to the train, not to the tables from before the run.
TEST_F(DiaOperations, ADiaChosenForATrainDuringTheRunSetsItsOwnUndoPoint) {
    g_useUndo = 1;
    AddLineDia(1, 3600);
    AddLineDia(2, 7200);
    const int t = AddTrain(A1, 1);
    controller_.SetRouteDisplayDia(2);  // edited before the run
    g_simStarted = 1;
    const int runTime = g_simTime + 900;
    g_simTime = runTime;
    ChooseInSelection(2);
    boxes_.Answer(plat::IDNO);  // the old operation stays
    ASSERT_EQ(controller_.SelectInitialDia(t, Owner()), 2);
    plat::CopyText(g_diagrams[2].trainNumber, sizeof g_diagrams[2].trainNumber, "X");
    controller_.Undo();
    EXPECT_STREQ(g_diagrams[2].trainNumber, "T2");
    EXPECT_EQ(g_simTime, runTime);
    EXPECT_EQ(g_trains[t].diagram, 2);
}

TEST_F(DiaOperations, EditDiaSettingsMovesTheStartAndRecomputesTheTimes) {
    AddLineDia(1, 3600);
    controller_.RecomputeDiaTimes(1, 0);
    DiaEditDialogs dialogs;
    dialogs.diaSettings = [](PtrIntPair, DiaEditDialogs::Settings& r) {
        EXPECT_EQ(r.dia, 1);
        g_diagrams[1].dType = 2;  // the dialog writes the live dia
        r.chosenTime = 7200;
        r.changeStopPass = 1;
        return plat::IDOK;
    };
    controller_.SetDialogs(dialogs);
    g_dataModified = 0;
    EXPECT_EQ(controller_.EditDiaSettings(1, Owner()), plat::IDOK);
    const std::vector<DEvent> ev = EventsOf(1);
    EXPECT_EQ(ev[0].time, 7200);
    EXPECT_EQ(ev[3].time, 7320);
    EXPECT_EQ(g_dataModified, 1);
}

// OK on the settings with the start and the velocity type where they were keeps the times, also
// where the velocity type holds no running time for them; a velocity type changed times the dia
// again by its running times.
TEST_F(DiaOperations, EditDiaSettingsWithTheSameStartKeepsTheTimes) {
    InitVelocity(&g_velocities[2]);  // no running times
    g_velocityCount = 2;
    struct Case {
        const char* name;
        int velocityBefore, velocityChosen;
        bool retimed;
    };
    for (const Case& c : {Case{"velocity type changed", 1, 2, true}, Case{"hand times, only the nickname", 2, 2, false},
                          Case{"only the nickname", 1, 1, false}}) {
        SCOPED_TRACE(c.name);
        AddLineDia(1, 3600);
        controller_.RecomputeDiaTimes(1, 0);
        g_diagrams[1].velocity = c.velocityBefore;
        const std::vector<DEvent> before = EventsOf(1);
        ASSERT_EQ(before[3].time, 3720);
        DiaEditDialogs dialogs;
        dialogs.diaSettings = [&c](PtrIntPair, DiaEditDialogs::Settings& r) {
            g_diagrams[1].velocity = c.velocityChosen;
            plat::CopyText(g_diagrams[1].nickname, sizeof g_diagrams[1].nickname, "N");
            r.chosenTime = r.startTime;
            return plat::IDOK;
        };
        controller_.SetDialogs(dialogs);
        EXPECT_EQ(controller_.EditDiaSettings(1, Owner()), plat::IDOK);
        const std::vector<DEvent> after = EventsOf(1);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[0].time, 3600);
        if (c.retimed)
            EXPECT_EQ(after[3].time, 0);  // the new type holds no running time: unset, to be measured
        else
            for (size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k].time, before[k].time) << k;
        EXPECT_EQ(g_diagrams[1].velocity, c.velocityChosen);
    }
}

TEST_F(DiaOperations, NewNextOperationStartsWhereTheDiaEnds) {
    AddLineDia(1, 3600);
    controller_.RecomputeDiaTimes(1, 0);
    StoreRequireTime(Twin(B1), Twin(A1), DEV_ARRIVAL, 1, 130);
    controller_.NewNextOperation(1, 0, 0, Owner());
    const int n = g_diagrams[1].nextDiagram;
    ASSERT_GT(n, 1);
    const std::vector<DEvent> ev = EventsOf(n);
    EXPECT_EQ(ev[0].rail, Twin(B1));
    EXPECT_EQ(ev[0].time, 3720 + 120);  // the turnaround stop time
    EXPECT_EQ(g_diagrams[n].direction, 2);
}

// The new next operation with a pattern, cancelled at the deletion question or refused when no
// dia can be made where the dia ends: the pattern goes to no dia, not to the old next one.
TEST_F(DiaOperations, APatternForANextOperationThatWasNotMadeChangesNothing) {
    AddLineDia(1, 3600);
    AddLineDia(3, 3600);  // the pattern's model dia, in the same direction: it would start at B1
    g_diagrams[3].patternTemplate = 1;
    g_dPatternCount = 1;
    g_dPatterns[1].templateDiagram = 3;
    g_diagrams[1].nextDiagram = 2;
    DiaEditDialogs dialogs;
    dialogs.applyPattern = [](PtrIntPair, DiaEditDialogs::ApplyPattern& r) {
        r.pattern = 1;
        r.startTime = 9000;
        return plat::IDOK;
    };
    controller_.SetDialogs(dialogs);
    for (const int answer : {plat::IDCANCEL, plat::IDNO}) {
        AddLineDia(2, 7200);  // the old next operation
        const TableCopy before = CopyTables();
        boxes_.Clear();
        boxes_.Answer(answer);
        controller_.NewNextOperationWithPattern(1, Owner());
        EXPECT_TRUE(CopyTables() == before) << answer;
        EXPECT_EQ(g_diagrams[2].appliedPattern, 0) << answer;
    }
    EXPECT_EQ(boxes_.shown().back().text, "次運用のダイヤを作成できません");
    g_dPatternCount = 0;
    g_dPatterns[1] = DPattern{};
}

TEST_F(DiaOperations, TrainUnitEditShowsTheChangeInTheMainCaption) {
    int mainWindow = 0;
    WindowTitle title(&mainWindow);
    g_windowTitle = &title;
    std::string caption;
    WindowOps ops;
    ops.setCaption = [&](void* window, const char* text) {
        if (window == &mainWindow) caption = text;
    };
    WindowOps previous = SetWindowOps(ops);
    DiaEditDialogs dialogs;
    int shownFor = -1;
    dialogs.trainProperty = [&](PtrIntPair, int train, DiaEditController*) {
        shownFor = train;
        return 1;  // a duty was changed
    };
    controller_.SetDialogs(dialogs);
    g_dataModified = 0;
    controller_.EditTrainUnit(2, Owner());
    SetWindowOps(previous);
    g_windowTitle = nullptr;
    EXPECT_EQ(shownFor, 2);
    EXPECT_EQ(g_dataModified, 1);
    EXPECT_NE(caption.find("（更新）"), std::string::npos) << caption;
}

// A duty added or deleted changes the trains before any tick: the status window rows (and the
// trains its clicks pick) are drawn again from the new table, not only the track panels.
TEST_F(DiaOperations, TrainUnitEditRedrawsTheStatusWindow) {
    struct Ranking : RankingWindowBase {
        void* WindowHandle() override { return this; }
        void Redraw() override { drawnWith.push_back(g_trainCount); }
        void Refresh() override {}
        std::vector<int> drawnWith;
    } ranking;
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetRankingWindow(&ranking);
    DiaEditController controller(nullptr, &vm);
    DiaEditDialogs dialogs;
    int before = 0;
    dialogs.trainProperty = [&](PtrIntPair, int, DiaEditController*) {
        before = g_trainCount;
        ++g_trainCount;  // the count only: the stand-in reads no record
        return 1;
    };
    controller.SetDialogs(dialogs);
    controller.EditTrainUnit(0, Owner());
    ASSERT_FALSE(ranking.drawnWith.empty());
    EXPECT_EQ(ranking.drawnWith.back(), before + 1);
    g_trainCount = before;
}

}  // namespace
}  // namespace ctltest
