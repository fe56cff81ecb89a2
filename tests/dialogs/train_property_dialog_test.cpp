// The trainset and duty dialog driven through its control ids on the straight line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>

#include "app/dia_edit/dia_edit_controller.h"
#include "dialogs/train_property_dialog.h"
#include "platform/sys/message_box.h"
#include "platform/ui/ui_private.h"
#include "resources/dia_edit_dialog_ids.h"
#include "services/child_windows.h"
#include "services/view_manager.h"
#include "sim/sim_line_fixture.h"
#include "stand_in_board.h"

namespace {

using namespace simtest;

class TrainProperty : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        BuildLine();
        // Series 2 is too long for a platform without a rail behind it.
        InitSeries(&g_series[2]);
        CopySeries(&g_series[2], &g_series[1]);
        plat::CopyText(g_series[2].name, sizeof g_series[2].name, "長編成");
        g_series[2].length = 400;
        g_series[2].cars = 20;
        g_series[1].keepCount = g_series[2].keepCount = 5;
        g_seriesCount = 2;
        dia_ = AddDiagram("101", {DEvent{PlatformRail(1), 3600, DEV_DEPARTURE}, DEvent{PlatformRail(3), 4000, DEV_ARRIVAL}});
        train_ = AddTrain(dia_, PlatformRail(1));
        other_ = AddTrain(0, PlatformRail(2));
        Settle();
    }
    void TearDown() override {
        plat::Dialog::SetModalHook(nullptr);
        InitSeries(&g_series[2]);
        SimTest::TearDown();
    }
    // A dialog that never comes up fails the test: the checks in the drive would not have been made.
    int Run(TrainPropertyDialog& dialog, std::function<void(TrainPropertyDialog&)> drive) {
        bool driven = false;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            driven = true;
            drive(static_cast<TrainPropertyDialog&>(d));
        });
        const int r = dialog.DoModal();
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_TRUE(driven) << "the dialog never came up";
        return r;
    }
    static void Choose(TrainPropertyDialog& d, int series, const char* name) {
        d.chooseUnit = [series, name](int, int* s, std::string* n) {
            *s = series;
            *n = name;
            return series ? 1 : 0;
        };
    }
    int dia_ = 0, train_ = 0, other_ = 0;
    plat::ScriptedMessageBoxes boxes_;
    DiaEditController controller_{nullptr, nullptr};
};

TEST_F(TrainProperty, DuringARunOnlyTheDutiesAreShown) {
    g_simStarted = 1;
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    Run(dialog, [](TrainPropertyDialog& d) {
        EXPECT_TRUE(d.IsDlgItemEnabled(IDC_TP_DUTIES));
        EXPECT_TRUE(d.IsDlgItemEnabled(2));
        for (int id : {IDC_TP_ADD_DUTY, IDC_TP_DELETE_DUTY, IDC_TP_EDIT_BEGIN, IDC_TP_NEW_DIA, IDC_TP_ADD_UNIT, IDC_TP_EDIT_UNIT})
            EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        EXPECT_EQ(d.GetComboBox(IDC_TP_DUTIES).GetCount(), 2);
        EXPECT_EQ(d.GetDlgItemText(IDC_TP_INITIAL_DIA), "101 普通 終点");
        EXPECT_EQ(d.GetListBox(IDC_TP_UNITS).GetText(0), "01編成 1000系通勤形電車 8両");
        d.ClickDlgButton(2);
    });
    EXPECT_EQ(dialog.changed(), 0);
    // Nor can a duty be added to a run that has none.
    const int trains = g_trainCount;
    g_trainCount = 0;
    TrainPropertyDialog none(nullptr, &controller_, 0);
    Run(none, [](TrainPropertyDialog& d) {
        EXPECT_EQ(d.GetComboBox(IDC_TP_DUTIES).GetLBText(0), "未設定");
        EXPECT_FALSE(d.IsDlgItemEnabled(IDC_TP_ADD_DUTY));
        EXPECT_TRUE(d.IsDlgItemEnabled(2));
        d.ClickDlgButton(2);
    });
    g_trainCount = trains;
}

TEST_F(TrainProperty, WhileADutyIsEditedOnlyItsPositionControlsAreEnabled) {
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    Run(dialog, [](TrainPropertyDialog& d) {
        d.ClickDlgButton(IDC_TP_EDIT_BEGIN);
        for (int id : {IDC_TP_EDIT_APPLY, IDC_TP_EDIT_CANCEL, IDC_TP_POSITION, IDC_TP_TARGET_FILTER, IDC_TP_DIRECTION_FILTER})
            EXPECT_TRUE(d.IsDlgItemEnabled(id)) << id;
        for (int id : {2, IDC_TP_DUTIES, IDC_TP_ADD_DUTY, IDC_TP_EDIT_BEGIN, IDC_TP_NEW_DIA, IDC_TP_ADD_UNIT})
            EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        d.ClickDlgButton(IDC_TP_EDIT_CANCEL);
        EXPECT_TRUE(d.IsDlgItemEnabled(2));
        d.ClickDlgButton(2);
    });
}

// The position list opens on the duty's own rail, also when a filter offers others before it:
// applying it as it stands moves nothing.
TEST_F(TrainProperty, ThePositionListOpensOnTheDutysOwnRail) {
    TrainPropertyDialog dialog(nullptr, &controller_, other_);
    std::string before, every, shown;
    int count = 0;
    Run(dialog, [&](TrainPropertyDialog& d) {
        before = d.GetDlgItemText(IDC_TP_POSITION);
        d.ClickDlgButton(IDC_TP_EDIT_BEGIN);
        d.GetComboBox(IDC_TP_TARGET_FILTER).SetCurSel(0);  // every target
        d.OnCommand(IDC_TP_TARGET_FILTER, plat::CBN_SELCHANGE);
        plat::ComboBox list = d.GetComboBox(IDC_TP_POSITION);
        count = list.GetCount();
        every = list.GetLBText(0);
        shown = list.GetLBText(list.GetCurSel());
        if (shown == before) {  // another rail would move the duty and open its new dia
            d.ClickDlgButton(IDC_TP_EDIT_APPLY);
            EXPECT_TRUE(d.IsWindowVisible());  // not moved: the dialog stays
        }
        d.ClickDlgButton(IDC_TP_EDIT_CANCEL);
        d.ClickDlgButton(2);
    });
    ASSERT_GT(count, 1);
    EXPECT_NE(every, before);  // another rail comes first in the list
    EXPECT_EQ(shown, before);
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(g_trains[other_].headRail, PlatformRail(2));
}

TEST_F(TrainProperty, AnotherTrainsRailOrItsTwinIsRefused) {
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    Run(dialog, [](TrainPropertyDialog& d) {
        d.ClickDlgButton(IDC_TP_EDIT_BEGIN);
        EXPECT_TRUE(d.IsDlgItemEnabled(IDC_TP_EDIT_APPLY));
        // Every target, both directions: the candidate at station 2 is where the other train stands.
        d.GetComboBox(IDC_TP_TARGET_FILTER).SetCurSel(2);
        d.OnCommand(IDC_TP_TARGET_FILTER, plat::CBN_SELCHANGE);
        ASSERT_EQ(d.GetComboBox(IDC_TP_POSITION).GetCount(), 1);
        d.ClickDlgButton(IDC_TP_EDIT_APPLY);
        d.ClickDlgButton(IDC_TP_EDIT_CANCEL);
        d.ClickDlgButton(2);
    });
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "配置エラー");
    EXPECT_EQ(g_trains[train_].headRail, PlatformRail(1));
}

TEST_F(TrainProperty, TheLastDutyCannotBeDeletedAndADeletedDutyTakesAllItsUnits) {
    // Three units coupled in the second duty (at station 2, with the line behind it).
    TrainPropertyDialog dialog(nullptr, &controller_, other_);
    Run(dialog, [](TrainPropertyDialog& d) {
        Choose(d, 1, "02");
        d.ClickDlgButton(IDC_TP_ADD_UNIT);
        Choose(d, 1, "03");
        d.ClickDlgButton(IDC_TP_ADD_UNIT);
        EXPECT_EQ(d.GetListBox(IDC_TP_UNITS).GetCount(), 3);
        d.ClickDlgButton(IDC_TP_DELETE_DUTY);
        d.ClickDlgButton(2);
    });
    EXPECT_EQ(g_trainCount, 1);
    EXPECT_EQ(g_unitCount, 1);
    EXPECT_STREQ(g_units[1].name, "01");
    boxes_.Clear();
    TrainPropertyDialog again(nullptr, &controller_, 1);
    Run(again, [](TrainPropertyDialog& d) {
        d.ClickDlgButton(IDC_TP_DELETE_DUTY);
        d.ClickDlgButton(2);
    });
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "これ以上は削除できません。");
}

// The board follows the third duty; deleting the first leaves it on that duty (now second),
// deleting the duty it follows leaves it on none, never on the duty that takes the number.
TEST_F(TrainProperty, DeletingADutyKeepsTheBoardOnItsDutyOrOnNone) {
    using testing_windows::StandInBoard;
    struct Case {
        int deleted, followed, after;
    };
    for (const Case c : {Case{1, 3, 2}, Case{2, 2, 0}, Case{3, 1, 1}}) {
        SCOPED_TRACE(c.deleted);
        TearDown();
        SetUp();
        AddTrain(0, PlatformRail(3));
        StandInBoard* board = nullptr;
        ViewManager vm(nullptr, nullptr, nullptr);
        ViewManager::Factories f;
        f.boardWindow = [&board](void*, ViewManager*) -> BoardWindowBase* { return board = new StandInBoard; };
        vm.SetFactories(f);
        vm.OpenBoardWindow();
        g_viewManager = &vm;
        board->train = c.followed;
        TrainPropertyDialog dialog(nullptr, &controller_, c.deleted);
        Run(dialog, [](TrainPropertyDialog& d) {
            d.ClickDlgButton(IDC_TP_DELETE_DUTY);
            d.ClickDlgButton(2);
        });
        g_viewManager = nullptr;
        ASSERT_EQ(2, g_trainCount);
        EXPECT_EQ(c.after, board->GetTrain());
    }
}

// An undo of the dia editing brings a deleted duty back and the duties behind it move up again:
// the board and the train information window stay on the trains they showed, never on the
// ones that take their numbers back.
TEST_F(TrainProperty, AnUndoAfterDeletingADutyKeepsTheBoardAndTheTrainInformationOnTheirTrains) {
    using testing_windows::StandInBoard;
    struct Info : TrainInfoWindowBase {
        void* WindowHandle() override { return this; }
        void Redraw() override {}
        void AddTrain(int t) override { trains.push_back(t); }
        void ClearTrains() override { trains.clear(); }
        void RenumberTrains(int deleted, int keeper) override {
            MapTrains([&](int t) { return TrainAfterDeletion(t, deleted, keeper); });
        }
        void MapTrains(const std::function<int(int)>& now) override {
            std::vector<int> kept;
            for (int t : trains)
                if (now(t) > 0) kept.push_back(now(t));
            trains.swap(kept);
        }
        void SetBoardWindow(BoardWindowBase*) override {}
        void SaveSettings() override {}
        void FreeRowMap() override {}
        std::vector<int> trains;
    };
    AddTrain(0, PlatformRail(3));
    const int third = g_trains[3].firstUnit;
    ASSERT_NE(third, 0);
    StandInBoard* board = nullptr;
    Info* info = nullptr;
    ViewManager vm(nullptr, nullptr, nullptr);
    ViewManager::Factories f;
    f.boardWindow = [&board](void*, ViewManager*) -> BoardWindowBase* { return board = new StandInBoard; };
    f.trainInfoWindow = [&info](void*, ViewManager*) -> TrainInfoWindowBase* { return info = new Info; };
    vm.SetFactories(f);
    vm.OpenBoardWindow();
    vm.OpenTrainInfoWindow();
    ASSERT_TRUE(board && info);
    DiaEditController controller(nullptr, &vm);
    vm.SetDiaEditController(&controller);
    g_viewManager = &vm;
    const int useUndo = g_useUndo;
    g_useUndo = 1;
    controller.TakeUndoSnapshot();
    board->train = 3;
    info->trains = {3, 1, 2};
    TrainPropertyDialog dialog(nullptr, &controller, 1);
    Run(dialog, [](TrainPropertyDialog& d) {
        d.ClickDlgButton(IDC_TP_DELETE_DUTY);
        d.ClickDlgButton(2);
    });
    ASSERT_EQ(2, g_trainCount);
    EXPECT_EQ(2, board->GetTrain());
    EXPECT_EQ((std::vector<int>{2, 1}), info->trains);
    controller.Undo();
    ASSERT_EQ(3, g_trainCount);
    EXPECT_EQ(third, g_trains[board->GetTrain()].firstUnit);
    EXPECT_EQ((std::vector<int>{3, 2}), info->trains);
    g_viewManager = nullptr;
    g_useUndo = useUndo;
    vm.CloseBoardWindow();
    vm.CloseTrainInfoWindow();
}

// The duty name only shows. Enter typed into it (or into the consist field) adds no duty, as
// the first button would: it closes the dialog as 終了 does, except while a position is edited.
TEST_F(TrainProperty, EnterInTheNameFieldAddsNoDuty) {
    const struct {
        int field;
        bool editing;
    } cases[] = {{IDC_TP_NAME, false}, {IDC_TP_CONSIST, false}, {IDC_TP_NAME, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        SCOPED_TRACE(c.editing);
        TrainPropertyDialog dialog(nullptr, &controller_, train_);
        int asked = 0;
        bool open = false;
        int edited = -1;
        const int result = Run(dialog, [&](TrainPropertyDialog& d) {
            d.chooseUnit = [&asked](int, int* s, std::string* n) {
                ++asked;
                *s = 1;
                *n = "N1";
                return 1;
            };
            if (c.editing) d.ClickDlgButton(IDC_TP_EDIT_BEGIN);
            // A button that had the focus once is not what Enter presses either.
            QWidget* add = plat::WidgetOf(&d)->findChild<QWidget*>(QString::number(IDC_TP_ADD_DUTY));
            if (add) add->setFocus();
            QWidget* field = plat::WidgetOf(&d)->findChild<QWidget*>(QString::number(c.field));
            if (!field) {
                ADD_FAILURE() << "no control";
                d.ClickDlgButton(IDC_TP_EDIT_CANCEL);
                d.ClickDlgButton(2);
                return;
            }
            field->setFocus();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            edited = d.editedDuty();
            open = d.IsWindowVisible();
            if (open) {
                d.ClickDlgButton(IDC_TP_EDIT_CANCEL);
                d.ClickDlgButton(2);
            }
        });
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(open, c.editing);
        EXPECT_EQ(edited, c.editing ? train_ : 0);
        EXPECT_EQ(result, plat::IDCANCEL);
        EXPECT_EQ(g_trainCount, 2);
        EXPECT_EQ(g_unitCount, 2);
    }
}

// A duty chosen with the arrow keys keeps the focus on the duty list, so that the next key
// goes on down the list instead of into another field.
TEST_F(TrainProperty, TheDutyListKeepsTheFocusWhileDutiesAreChosenWithTheKeys) {
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    QWidget* focused = nullptr;
    QWidget* list = nullptr;
    int selected = 0;
    Run(dialog, [&](TrainPropertyDialog& d) {
        list = plat::WidgetOf(&d)->findChild<QWidget*>(QString::number(IDC_TP_DUTIES));
        if (list) {
            list->setFocus();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(list, &down);
            focused = plat::WidgetOf(&d)->focusWidget();
            selected = d.selectedDuty();
        }
        d.ClickDlgButton(2);
    });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(selected, other_);
    EXPECT_EQ(focused, list);
}

TEST_F(TrainProperty, CancellingTheCouplingDialogAddsNoUnit) {
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    Run(dialog, [](TrainPropertyDialog& d) {
        Choose(d, 0, "");
        d.ClickDlgButton(IDC_TP_ADD_UNIT);
        EXPECT_EQ(d.GetListBox(IDC_TP_UNITS).GetCount(), 1);
        d.ClickDlgButton(2);
    });
    EXPECT_EQ(g_unitCount, 2);
    EXPECT_EQ(g_units[g_trains[train_].firstUnit].nextUnit, 0);
}

TEST_F(TrainProperty, EditingAUnitChecksTheLengthAsApplyingAPositionDoes) {
    const int unit = g_trains[train_].firstUnit;
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    Run(dialog, [](TrainPropertyDialog& d) {
        d.GetListBox(IDC_TP_UNITS).SetCurSel(0);
        Choose(d, 2, "長");
        d.ClickDlgButton(IDC_TP_EDIT_UNIT);
        d.ClickDlgButton(2);
    });
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "編成長エラー");
    EXPECT_EQ(g_units[unit].series, 1);
    EXPECT_STREQ(g_units[unit].name, "01");
    // A series that fits is taken, with its name.
    TrainPropertyDialog again(nullptr, &controller_, train_);
    Run(again, [](TrainPropertyDialog& d) {
        d.GetListBox(IDC_TP_UNITS).SetCurSel(0);
        Choose(d, 1, "新01");
        d.ClickDlgButton(IDC_TP_EDIT_UNIT);
        d.ClickDlgButton(2);
    });
    EXPECT_STREQ(g_units[unit].name, "新01");
}

TEST_F(TrainProperty, ANewDutyCountsOnlyOnceItsPositionIsApplied) {
    PlaceTrainOnRail(&g_trains[other_], PlatformRail(3));
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    const int result = Run(dialog, [](TrainPropertyDialog& d) {
        Choose(d, 1, "N1");
        d.ClickDlgButton(IDC_TP_ADD_DUTY);
        EXPECT_EQ(g_trainCount, 2);  // not yet
        EXPECT_EQ(d.editedDuty(), 3);
        plat::ComboBox position = d.GetComboBox(IDC_TP_POSITION);
        // Every position: station 1 and 2; station 1 is taken.
        ASSERT_EQ(position.GetCount(), 2);
        position.SetCurSel(0);
        d.ClickDlgButton(IDC_TP_EDIT_APPLY);
        position.SetCurSel(1);
        d.ClickDlgButton(IDC_TP_EDIT_APPLY);
        if (d.IsWindowVisible()) d.ClickDlgButton(2);
    });
    EXPECT_EQ(result, plat::IDOK);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "配置エラー");
    ASSERT_EQ(g_trainCount, 3);
    EXPECT_EQ(g_unitCount, 3);
    EXPECT_EQ(g_trains[3].headRail, PlatformRail(2));
    EXPECT_STREQ(g_units[g_trains[3].firstUnit].name, "N1");
    EXPECT_TRUE(IsSingleArrival(&g_diagrams[g_trains[3].diagram]));
}

TEST_F(TrainProperty, CancellingTheNewDutysUnitAddsNoDuty) {
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    Run(dialog, [](TrainPropertyDialog& d) {
        Choose(d, 0, "");
        d.ClickDlgButton(IDC_TP_ADD_DUTY);
        EXPECT_EQ(d.editedDuty(), 0);
        EXPECT_EQ(d.GetComboBox(IDC_TP_DUTIES).GetCurSel(), 0);
        d.ClickDlgButton(2);
    });
    EXPECT_EQ(g_trainCount, 2);
    EXPECT_EQ(g_unitCount, 2);
}

TEST_F(TrainProperty, MovingADutyClosesTheDialogWithANewDia) {
    g_trains[train_].diagram = 0;  // no dia to ask about
    PlaceTrainOnRail(&g_trains[other_], PlatformRail(3));
    TrainPropertyDialog dialog(nullptr, &controller_, train_);
    const int result = Run(dialog, [](TrainPropertyDialog& d) {
        d.ClickDlgButton(IDC_TP_EDIT_BEGIN);
        d.GetComboBox(IDC_TP_TARGET_FILTER).SetCurSel(2);
        d.OnCommand(IDC_TP_TARGET_FILTER, plat::CBN_SELCHANGE);
        ASSERT_EQ(d.GetComboBox(IDC_TP_POSITION).GetCount(), 1);
        d.ClickDlgButton(IDC_TP_EDIT_APPLY);
        if (d.IsWindowVisible()) d.ClickDlgButton(2);  // the test fails below, not by hanging
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(g_trains[train_].headRail, PlatformRail(2));
    const int d = g_trains[train_].diagram;
    ASSERT_GT(d, 0);
    EXPECT_TRUE(IsSingleArrival(&g_diagrams[d]));  // no settings dialog here: a temporary dia
    EXPECT_EQ(dialog.changed(), 1);
}

}  // namespace
