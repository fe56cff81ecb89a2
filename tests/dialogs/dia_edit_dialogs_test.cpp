// The controller's commands running the installed dialogs, driven through their control ids.
#include <gtest/gtest.h>

#include "app/dia_edit/dia_edit_controller.h"
#include "dialogs/dia_edit_dialogs.h"
#include "model/routing_fixture.h"
#include "platform/sys/message_box.h"
#include "platform/ui/dialog.h"
#include "resources/dia_edit_dialog_ids.h"

namespace {

using namespace routetest;

class InstalledDialogs : public PointMapTest {
protected:
    void SetUp() override {
        PointMapTest::SetUp();
        InitVelocity(&g_velocities[1]);
        g_velocityCount = 1;
        plat::CopyText(g_dTypes[1].name, sizeof g_dTypes[1].name, "普通");
        g_dTypeLast = 1;
        InstallDiaEditDialogs(controller_, "");
    }
    void TearDown() override {
        plat::Dialog::SetModalHook(nullptr);
        PointMapTest::TearDown();
    }
    plat::ScriptedMessageBoxes boxes_;
    DiaEditController controller_{nullptr, nullptr};
};

TEST_F(InstalledDialogs, NewOperationCreatesTheDiaAtThePositionChosenInTheSettingsDialog) {
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        plat::ComboBox position = d.GetComboBox(IDC_DS_START_RAIL);
        ASSERT_EQ(position.GetCount(), 4);
        d.SetDlgItemText(IDC_DS_TRAIN_NUMBER, "501");
        d.SetDlgItemText(IDC_TIME_HOURS, "6");
        d.SetDlgItemText(IDC_TIME_MINUTES, "10");
        d.SetDlgItemText(IDC_TIME_SECONDS, "00");
        position.SetCurSel(0);
        d.ClickDlgButton(1);
    });
    // The owner would be the calling window; here the dialogs have no parent.
    controller_.NewOperation(PtrIntPair(nullptr, 4));
    ASSERT_EQ(g_diagramCount, 1);
    EXPECT_STREQ(g_diagrams[1].trainNumber, "501");
    const std::vector<DEvent> ev = EventsOf(1);
    EXPECT_EQ(ev[0].time, 6 * 3600 + 600);
    EXPECT_EQ(ev.back().kind, DEV_END);
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(InstalledDialogs, CancelledSettingsCreateNothing) {
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.ClickDlgButton(2); });
    controller_.NewOperation(PtrIntPair(nullptr, 4));
    EXPECT_EQ(g_diagramCount, 0);
}

}  // namespace
