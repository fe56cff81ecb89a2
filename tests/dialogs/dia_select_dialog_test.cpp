// The dia selection dialog driven through its control ids.
#include <gtest/gtest.h>

#include <functional>

#include "dialogs/dia_select_dialog.h"
#include "model/operation.h"
#include "model/routing_fixture.h"
#include "platform/sys/message_box.h"
#include "resources/dia_edit_dialog_ids.h"

namespace {

using namespace routetest;

// Puts three dias on the point map and lets the tests drive the selection dialog over them. A test
// builds the dialog, installs a hook that plays the user and calls DoModal; afterwards it reads
// the result, GetSelectedDia, the boxes shown or the global dia table. The hook has to be set
// before DoModal, which runs it. The fourth constructor argument picks the mode, such as 1 for
// editing, 2 for deleting temporary dias and 6 for the next operation. Lists in the dialog count
// from 0, dias from 1.
class DiaSelect : public PointMapTest {
protected:
    void SetUp() override {
        PointMapTest::SetUp();
        // Entry 0 is unused because dias count from 1. 101M is contained in 1101M but not in 201M,
        // which the search test relies on.
        const char* numbers[] = {"", "101M", "1101M", "201M"};
        for (int d = 1; d <= 3; ++d) {
            // The first times rise with the dia number, 3100, 3200 and 3300 s, so sorting by first
            // time also gives 1, 2, 3.
            SetEvents(d, 1, {DEvent{A1, 3000 + 100 * d, DEV_DEPARTURE}, DEvent{B1, 3300 + 100 * d, DEV_ARRIVAL}});
            plat::CopyText(g_diagrams[d].trainNumber, sizeof g_diagrams[d].trainNumber, numbers[d]);
        }
    }
    void TearDown() override {
        // The hook is static and outlives the test; left in place, it could run in a later test
        // with a reference to a dialog that is gone.
        plat::Dialog::SetModalHook(nullptr);
        PointMapTest::TearDown();
    }
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(DiaSelect, EditModeSearchesAndReturnsTheChosenDia) {
    DiaSelectDialog dialog(nullptr, g_diagrams, g_diagramCount, 1, 0, 0, 0, nullptr);
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(1), "編集");
        EXPECT_EQ(d.GetDlgItemText(2), "終了");
        EXPECT_TRUE(d.IsDlgItemEnabled(IDC_SEL_UNIT_FILTER));
        EXPECT_FALSE(d.IsDlgItemEnabled(IDC_SEL_FIRST_TRAINS));
        plat::ComboBox dias = d.GetComboBox(IDC_SEL_DIAS);
        EXPECT_EQ(dias.GetCount(), 3);
        // The stops of the selected dia.
        EXPECT_EQ(d.GetListBox(IDC_SEL_STOPS).GetText(1), "A1  0:51:40発");
        d.SetDlgItemText(IDC_SEL_SEARCH, "101M");  // EN_CHANGE follows
        // The search matches inside the number, so 101M and 1101M stay and 201M drops out.
        ASSERT_EQ(dias.GetCount(), 2);
        EXPECT_EQ(dias.GetLBText(0).substr(0, 4), "101M");
        // Index 1 is now 1101M, dia 2. Its notification is sent by hand on the next line so that
        // the stop list follows.
        dias.SetCurSel(1);
        d.OnCommand(IDC_SEL_DIAS, plat::CBN_SELCHANGE);
        EXPECT_EQ(d.GetListBox(IDC_SEL_STOPS).GetText(1), "A1  0:53:20発");
        d.ClickDlgButton(1);
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    // The dia number comes back, not the list index 1 that was chosen.
    EXPECT_EQ(dialog.GetSelectedDia(), 2);
}

TEST_F(DiaSelect, TheFirstDiaButtonAndADoubleClickSelectAmongTheShownDias) {
    AllocUnitTable(2);
    g_unitCount = 1;
    plat::CopyText(g_units[1].name, sizeof g_units[1].name, "A01");
    g_units[1].diagram = 1;
    // Trainset 1 runs dia 1 and then dia 3. Dia 2 keeps no trainset, for the message at the end.
    g_diagrams[1].nextDiagram = 3;
    g_diagrams[1].unit = g_diagrams[3].unit = 1;
    DiaSelectDialog dialog(nullptr, g_diagrams, g_diagramCount, 4, 0, 0, 0, nullptr);
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        plat::ComboBox dias = d.GetComboBox(IDC_SEL_DIAS);
        EXPECT_EQ(dias.GetLBText(0), "101M   (A01編成)");
        // From dia 3 the button goes to the trainset's first dia, 1.
        dias.SetCurSel(2);
        d.OnCommand(IDC_SEL_DIAS, plat::CBN_SELCHANGE);
        d.ClickDlgButton(IDC_SEL_FIRST_DIA);
        EXPECT_EQ(dias.GetCurSel(), 0);
        // The stop list holds dia 1 and then 3; a double click on a row of 3 selects it.
        plat::ListBox stops = d.GetListBox(IDC_SEL_STOPS);
        ASSERT_EQ(stops.GetCount(), 8);
        // Two dias of two stops each fill the eight rows, four to a dia, so row 5 falls in the
        // second block, rows 4 to 7.
        stops.SetCurSel(5);
        d.OnCommand(IDC_SEL_STOPS, plat::LBN_DBLCLK);
        EXPECT_EQ(dias.GetCurSel(), 2);
        // A dia without a trainset: the button says so.
        dias.SetCurSel(1);
        d.OnCommand(IDC_SEL_DIAS, plat::CBN_SELCHANGE);
        d.ClickDlgButton(IDC_SEL_FIRST_DIA);
        d.ClickDlgButton(1);
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    // The message left the selection where it was, on dia 2.
    EXPECT_EQ(dialog.GetSelectedDia(), 2);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "このダイヤは、運用が設定されていません。");
}

TEST_F(DiaSelect, DeletingTemporaryDiasGoesOnUntilTheEnd) {
    // Cleared first, so that the 1 found at the end can only come from the deletions.
    g_dataModified = 0;
    DiaSelectDialog dialog(nullptr, g_diagrams, g_diagramCount, 2, 0, 0, 0, nullptr);
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(1), "削除");
        // OK deletes the selected dia and keeps the dialog open, so two clicks take dias 1 and 2.
        d.ClickDlgButton(1);
        d.ClickDlgButton(1);
        EXPECT_EQ(d.GetComboBox(IDC_SEL_DIAS).GetCount(), 1);
        d.ClickDlgButton(2);
    });
    // Closing gives IDCANCEL, yet the deletions made before it stand.
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(g_diagrams[1].events, nullptr);
    EXPECT_EQ(g_diagrams[2].events, nullptr);
    EXPECT_NE(g_diagrams[3].events, nullptr);
    EXPECT_EQ(g_dataModified, 1);
}

TEST_F(DiaSelect, AfterADeletionTheTemporaryDiasAreListedInTableOrder) {
    // The first times run against the numbers: 2 at 3100, 3 at 3200, 1 at 3300. Order by time and
    // order by table can thus be told apart.
    const int starts[] = {0, 3300, 3100, 3200};
    for (int d = 1; d <= 3; ++d)
        SetEvents(d, 1, {DEvent{A1, starts[d], DEV_DEPARTURE}, DEvent{B1, starts[d] + 300, DEV_ARRIVAL}});
    DiaSelectDialog dialog(nullptr, g_diagrams, g_diagramCount, 2, 0, 0, 0, nullptr);
    plat::Dialog::SetModalHook([&dialog](plat::Dialog& d) {
        EXPECT_EQ(dialog.shown(), (std::vector<int>{2, 3, 1}));  // by first time on opening
        d.ClickDlgButton(1);                                      // deletes 2
        // Order by time would give 3, 1 here.
        EXPECT_EQ(dialog.shown(), (std::vector<int>{1, 3}));
        EXPECT_EQ(d.GetComboBox(IDC_SEL_DIAS).GetLBText(0).substr(0, 4), "101M");
        d.ClickDlgButton(1);  // deletes the first one listed, 1
        d.ClickDlgButton(2);
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(g_diagrams[1].events, nullptr);
    EXPECT_EQ(g_diagrams[2].events, nullptr);
    EXPECT_NE(g_diagrams[3].events, nullptr);
}

TEST_F(DiaSelect, DeletingACoupledTemporaryDiaLeavesItsPartnersNoLinkToTheSlot) {
    // 1, 2 and 3 run coupled in that order, and no trainset runs them.
    g_diagrams[1].rearCoupled = 2;
    g_diagrams[2].frontCoupled = 1;
    g_diagrams[2].rearCoupled = 3;
    g_diagrams[3].frontCoupled = 2;
    DiaSelectDialog dialog(nullptr, g_diagrams, g_diagramCount, 2, 0, 0, 0, nullptr);
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        plat::ComboBox dias = d.GetComboBox(IDC_SEL_DIAS);
        // Index 1 is dia 2, the middle one, which has a partner on both sides.
        dias.SetCurSel(1);
        d.OnCommand(IDC_SEL_DIAS, plat::CBN_SELCHANGE);
        d.ClickDlgButton(1);
        d.ClickDlgButton(2);
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    ASSERT_EQ(g_diagrams[2].events, nullptr);
    // Both links to the slot are cleared; 1 and 3 are not joined to each other instead.
    EXPECT_EQ(g_diagrams[1].rearCoupled, 0);
    EXPECT_EQ(g_diagrams[3].frontCoupled, 0);
    // A new dia in the freed slot is not taken for their partner: handing their edits on leaves it.
    ASSERT_EQ(AllocDiagramSlot(), 2);
    SetEvents(2, 1, {DEvent{B1, 5000, DEV_DEPARTURE}, DEvent{A1, 5300, DEV_ARRIVAL}});
    SyncCoupledDiagrams(1);
    SyncCoupledDiagrams(3);
    EXPECT_EQ(FirstDEvent(g_diagrams[2].events)->time, 5000);
}

TEST_F(DiaSelect, NextOperationWithoutAFirstTrainThereClearsTheFirstTrainsBox) {
    // Dia 4 departs at B only after starting at A; dia 5, when there, starts at B.
    SetEvents(4, 2, {DEvent{Twin(A2), 3000, DEV_DEPARTURE}, DEvent{Twin(B1), 3700, DEV_DEPARTURE}, DEvent{Twin(A1), 4000, DEV_ARRIVAL}});
    // The pass without dia 5 has to come first, since the second pass adds it to the table.
    for (const bool firstTrainThere : {false, true}) {
        SCOPED_TRACE(firstTrainThere);
        if (firstTrainThere) SetEvents(5, 2, {DEvent{Twin(B2), 3800, DEV_DEPARTURE}, DEvent{Twin(A2), 4100, DEV_ARRIVAL}});
        DiaSelectDialog dialog(nullptr, g_diagrams, g_diagramCount, 6, 0, 1, 2, g_diagrams[1].events);
        plat::Dialog::SetModalHook([firstTrainThere](plat::Dialog& d) {
            EXPECT_TRUE(d.IsDlgItemEnabled(IDC_SEL_FIRST_TRAINS));
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_SEL_FIRST_TRAINS) == plat::BST_CHECKED, firstTrainThere);
            // One dia is listed in both passes: dia 4 with the box cleared, dia 5 with it checked.
            EXPECT_EQ(d.GetComboBox(IDC_SEL_DIAS).GetCount(), 1);
            EXPECT_EQ(d.GetComboBox(IDC_SEL_DIAS).GetCurSel(), 0);
            // Checking it again finds no first train once more.
            if (!firstTrainThere) {
                d.CheckDlgButton(IDC_SEL_FIRST_TRAINS, plat::BST_CHECKED);
                d.OnCommand(IDC_SEL_FIRST_TRAINS, plat::BN_CLICKED);
                EXPECT_EQ(d.IsDlgButtonChecked(IDC_SEL_FIRST_TRAINS), plat::BST_UNCHECKED);
            }
            d.ClickDlgButton(1);
        });
        EXPECT_EQ(dialog.DoModal(), plat::IDOK);
        EXPECT_EQ(dialog.GetSelectedDia(), firstTrainThere ? 5 : 4);
    }
}

TEST_F(DiaSelect, NoCandidateSaysSoAndCancels) {
    for (int d = 1; d <= 3; ++d) g_diagrams[d].unit = 1;  // mode 2 lists dias no trainset runs
    DiaSelectDialog dialog(nullptr, g_diagrams, g_diagramCount, 2, 0, 0, 0, nullptr);
    // If the dialog came up after all, this would end it with IDOK and the check for IDCANCEL
    // would fail.
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.EndDialog(plat::IDOK); });
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "該当なし");
}

}  // namespace
