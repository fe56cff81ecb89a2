// The controller's commands running the installed dialogs, driven through their control ids.
#include <gtest/gtest.h>

#include "app/dia_edit/dia_edit_controller.h"
#include "dialogs/dia_edit_dialogs.h"
#include "model/routing_fixture.h"
#include "platform/sys/message_box.h"
#include "platform/ui/dialog.h"
#include "resources/dia_edit_dialog_ids.h"
#include "resources/pattern_dialog_ids.h"

namespace {

using namespace routetest;

// Runs the controller's commands through the real dialogs with nobody at the screen. Each test
// installs a modal hook that stands in for the user: it receives the dialog, fills controls by id
// and clicks a button, and the test then checks the global tables or the values handed back.
class InstalledDialogs : public PointMapTest {
protected:
    void SetUp() override {
        PointMapTest::SetUp();
        // Slot 1 is the first one used in these tables, so a count or last index of 1 means
        // exactly this entry is filled.
        InitVelocity(&g_velocities[1]);
        g_velocityCount = 1;
        plat::CopyText(g_dTypes[1].name, sizeof g_dTypes[1].name, "普通");
        g_dTypeLast = 1;
        InstallDiaEditDialogs(controller_, "");
    }
    void TearDown() override {
        // The hook is static and outlives a test, while some hooks capture test locals by
        // reference. Clearing it keeps a later dialog from calling into a dead stack frame.
        plat::Dialog::SetModalHook(nullptr);
        PointMapTest::TearDown();
    }
    plat::ScriptedMessageBoxes boxes_;
    DiaEditController controller_{nullptr, nullptr};
};

TEST_F(InstalledDialogs, NewOperationCreatesTheDiaAtThePositionChosenInTheSettingsDialog) {
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        plat::ComboBox position = d.GetComboBox(IDC_DS_START_RAIL);
        // A failed ASSERT inside the lambda leaves only the hook, not the test, so the checks
        // after NewOperation still run.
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
    // Must stop the test on failure, since the lines below read dia 1.
    ASSERT_EQ(g_diagramCount, 1);
    EXPECT_STREQ(g_diagrams[1].trainNumber, "501");
    const std::vector<DEvent> ev = EventsOf(1);
    // 6:10:00 in seconds after midnight, 21600 + 600 = 22200.
    EXPECT_EQ(ev[0].time, 6 * 3600 + 600);
    EXPECT_EQ(ev.back().kind, DEV_END);
    EXPECT_TRUE(boxes_.shown().empty());
}

// A new dia starts at the time typed: 0:10 is 0:10, the night after 24:00 is typed as 24:10.
TEST_F(InstalledDialogs, ANewDiaStartsAtTheTimeTyped) {
    // Times are not wrapped at midnight: 0:10 gives 600 while 24:10 gives 87000, exactly one day
    // of 86400 seconds later.
    struct Case {
        const char *hours, *minutes;
        int start;
    } const cases[] = {{"23", "50", 23 * 3600 + 50 * 60}, {"0", "10", 600}, {"24", "10", 24 * 3600 + 600},
                       {"2", "59", 2 * 3600 + 59 * 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        // Dias from earlier passes stay in the table, so the new one is expected at before + 1
        // rather than at a fixed index.
        const int before = g_diagramCount;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            d.SetDlgItemText(IDC_TIME_HOURS, c.hours);
            d.SetDlgItemText(IDC_TIME_MINUTES, c.minutes);
            d.SetDlgItemText(IDC_TIME_SECONDS, "00");
            d.GetComboBox(IDC_DS_START_RAIL).SetCurSel(0);
            d.ClickDlgButton(1);
        });
        controller_.NewOperation(PtrIntPair(nullptr, 4));
        ASSERT_EQ(g_diagramCount, before + 1);
        EXPECT_EQ(EventsOf(before + 1)[0].time, c.start);
    }
}

TEST_F(InstalledDialogs, CancelledSettingsCreateNothing) {
    // Button 2 cancels, where button 1 in the tests above accepts.
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.ClickDlgButton(2); });
    controller_.NewOperation(PtrIntPair(nullptr, 4));
    EXPECT_EQ(g_diagramCount, 0);
}

TEST_F(InstalledDialogs, ThePatternAndRunningTimeSlotsRunTheirDialogsAndReportTheChoice) {
    // Dia 1 runs from 6:00:00 to 6:05:00. Dia 2 takes 400 seconds instead of 300 and serves as the
    // pattern's template.
    SetEvents(1, 1, {DEvent{A1, 0, DEV_HEADER}, DEvent{A1, 21600, DEV_DEPARTURE}, DEvent{B1, 21900, DEV_ARRIVAL}});
    g_diagrams[1].velocity = 1;
    SetEvents(2, 1, {DEvent{A1, 0, DEV_HEADER}, DEvent{A1, 21600, DEV_DEPARTURE}, DEvent{B1, 22000, DEV_ARRIVAL}});
    g_dPatterns[1] = DPattern{};
    // The link is held on both sides: the pattern names dia 2, and dia 2 names pattern 1.
    g_dPatterns[1].templateDiagram = 2;
    g_diagrams[2].patternTemplate = 1;
    plat::CopyText(g_dPatterns[1].name, sizeof g_dPatterns[1].name, "各停");
    const int patternsBefore = g_dPatternCount;
    g_dPatternCount = 1;
    const DiaEditDialogs& slots = controller_.dialogs();
    ASSERT_TRUE(slots.applyPattern && slots.requireTime && slots.diaPattern && slots.diaPatternList);
    std::vector<int> templates;
    // One hook serves all four dialogs, telling them apart by template id and recording each id so
    // the order can be checked at the end.
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        templates.push_back(d.TemplateId());
        switch (d.TemplateId()) {
            case IDD_APPLY_DIA_PATTERN:
                d.GetComboBox(IDC_AP_PATTERNS).SetCurSel(1);
                // Only the minutes are typed. The hour of 6 expected below has to be in the dialog
                // already, matching dia 1's departure at 21600, which gives 21900.
                d.SetDlgItemText(IDC_PT_MINUTES, "05");
                d.ClickDlgButton(plat::IDOK);
                break;
            case IDD_REQUIRE_TIME: d.ClickDlgButton(IDC_RT_AUTO_MEASURE); break;
            case IDD_DIA_PATTERN:
                d.SetDlgItemText(IDC_DP_SHORT_NAME, "各");
                d.ClickDlgButton(plat::IDOK);
                break;
            case IDD_DIA_PATTERN_LIST:
                d.GetComboBox(IDC_DP_PATTERNS).SetCurSel(1);
                d.ClickDlgButton(plat::IDOK);
                break;
            default: break;
        }
    });
    const PtrIntPair owner(nullptr, 3);
    DiaEditDialogs::ApplyPattern apply;
    apply.dia = 1;
    EXPECT_EQ(slots.applyPattern(owner, apply), plat::IDOK);
    EXPECT_EQ(apply.pattern, 1);
    EXPECT_EQ(apply.startTime, 6 * 3600 + 300);
    DiaEditDialogs::RequireTime require;
    require.dia = 1;
    // Index 2 is the arrival at B1, after the header and the departure.
    require.event = &g_diagrams[1].events[2];
    EXPECT_EQ(slots.requireTime(owner, require), plat::IDOK);
    EXPECT_EQ(require.measure, 1);
    EXPECT_EQ(slots.diaPattern(owner, 1), plat::IDOK);
    EXPECT_STREQ(g_dPatterns[1].shortName, "各");
    // Starts at 0 so that a 1 afterwards can only have come from the dialog.
    int chosen = 0;
    EXPECT_EQ(slots.diaPatternList(owner, 1, &controller_, &chosen), plat::IDOK);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(templates, (std::vector<int>{IDD_APPLY_DIA_PATTERN, IDD_REQUIRE_TIME, IDD_DIA_PATTERN, IDD_DIA_PATTERN_LIST}));
    g_dPatterns[1] = DPattern{};
    g_dPatternCount = patternsBefore;
}

}  // namespace
