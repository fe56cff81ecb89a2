// The dia settings dialog driven through its control ids on the two-station point map.
#include <gtest/gtest.h>

#include <functional>

#include "dialogs/dia_settings_dialog.h"
#include "model/operation.h"
#include "model/routing_fixture.h"
#include "platform/sys/message_box.h"
#include "resources/dia_edit_dialog_ids.h"

namespace {

using namespace routetest;

// Prepares two dia types, one velocity and dia 1, then drives the settings dialog over them. A
// test hands the dialog a dia with SetDiagram, or a separate one with SetWorkDiagram, and passes
// Run the user's actions. Run installs them as the modal hook, calls DoModal and returns its
// result. What OK stored is then read from the dia itself, while the start time and start rail are
// read from the dialog's getters. Button 1 is OK and button 2 is cancel.
class DiaSettings : public PointMapTest {
protected:
    void SetUp() override {
        PointMapTest::SetUp();
        // Types are stored from slot 1, while the combo box counts from 0: type 2 shows as entry
        // 1.
        for (int t = 1; t <= 2; ++t) plat::CopyText(g_dTypes[t].name, sizeof g_dTypes[t].name, t == 1 ? "普通" : "快速");
        g_dTypeLast = 2;
        InitVelocity(&g_velocities[1]);
        // The name is written after InitVelocity, so that the initialization cannot overwrite it.
        plat::CopyText(g_velocities[1].name, sizeof g_velocities[1].name, "標準");
        g_velocityCount = 1;
        // 3600 s is 01:00:00, the time the dialog's fields start from.
        SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{B1, 3720, DEV_ARRIVAL}});
        Diagram& d = g_diagrams[1];
        d.dType = 2;
        d.velocity = 1;
        d.crew = 0;
        d.destTarget = 2;
        plat::CopyText(d.trainNumber, sizeof d.trainNumber, "101M");
        // This equals the short name of target 2, so the dia starts out with its destination shown
        // as a station, not as free text.
        plat::CopyText(d.destText, sizeof d.destText, "西");
    }
    void TearDown() override {
        plat::Dialog::SetModalHook(nullptr);
        PointMapTest::TearDown();
    }
    // A dialog that never comes up fails the test: the checks in the drive would not have been made.
    int Run(DiaSettingsDialog& dialog, std::function<void(plat::Dialog&)> drive) {
        bool driven = false;
        // The lambda holds references to locals of Run. That is sound because DoModal returns
        // before they go, and the hook is cleared right after it.
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            driven = true;
            drive(d);
        });
        const int r = dialog.DoModal();
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_TRUE(driven) << "the dialog never came up";
        return r;
    }
    // Sets the entry and then sends the notification by hand, so that the dialog reacts as it
    // would to a user's choice.
    static void Select(plat::Dialog& d, int id, int index) {
        d.GetComboBox(id).SetCurSel(index);
        d.OnCommand(id, plat::CBN_SELCHANGE);
    }
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(DiaSettings, AnExistingDiaIsShownAndWrittenBack) {
    DiaSettingsDialog dialog(nullptr);
    dialog.SetDiagram(1);
    const int result = Run(dialog, [](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_DS_TRAIN_NUMBER), "101M");
        EXPECT_EQ(d.GetComboBox(IDC_DS_TRAIN_TYPE).GetCurSel(), 1);
        EXPECT_EQ(d.GetComboBox(IDC_DS_CREW).GetLBText(0), "ワンマン");
        EXPECT_EQ(d.GetComboBox(IDC_DS_CREW).GetCurSel(), 0);
        // The text equals the target's short name: the first entry is empty, the station chosen.
        EXPECT_EQ(d.GetComboBox(IDC_DS_DESTINATION).GetLBText(0), "");
        // Entry 0 stands for free text, so station 2 is found at index 2.
        EXPECT_EQ(d.GetComboBox(IDC_DS_DESTINATION).GetCurSel(), 2);
        EXPECT_EQ(d.GetDlgItemText(IDC_TIME_HOURS), "01");
        EXPECT_EQ(d.GetDlgItemText(IDC_TIME_MINUTES), "00");
        EXPECT_FALSE(d.IsDlgItemEnabled(IDC_DS_START_RAIL));  // its own start rail
        d.SetDlgItemText(IDC_DS_TRAIN_NUMBER, "103M");
        d.GetComboBox(IDC_DS_CREW).SetCurSel(3);
        // One digit is enough. Minutes and seconds stay 00, so the start becomes 2 * 3600 = 7200
        // s.
        d.SetDlgItemText(IDC_TIME_HOURS, "2");
        d.ClickDlgButton(1);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_STREQ(g_diagrams[1].trainNumber, "103M");
    EXPECT_EQ(g_diagrams[1].crew, 3);
    EXPECT_EQ(dialog.GetStartTime(), 7200);
    EXPECT_EQ(dialog.GetStartRail(), A1);
}

// The nickname's number is read as "%d" reads it; one too long for an int keeps to the nearest
// limit instead of wrapping to an unrelated number.
TEST_F(DiaSettings, TheNicknameNumberIsReadWithoutWrapping) {
    const struct {
        const char* typed;
        // The lowest int is written as a subtraction because 2147483648 does not fit an int
        // literal.
        int stored;
    } kCases[] = {{"", 0}, {"7", 7}, {"12345678901", 2147483647}, {"-12345678901", -2147483647 - 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        // Set anew in each pass: a dia left untouched would show 5, which no case expects.
        g_diagrams[1].carNumber = 5;
        DiaSettingsDialog dialog(nullptr);
        dialog.SetDiagram(1);
        Run(dialog, [&](plat::Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_DS_NICKNAME_NUMBER), "5");
            d.SetDlgItemText(IDC_DS_NICKNAME_NUMBER, c.typed);
            d.ClickDlgButton(1);
        });
        EXPECT_EQ(g_diagrams[1].carNumber, c.stored);
    }
}

TEST_F(DiaSettings, TheStartTimeMayBe28HoursAndNoMore) {
    // 28:00:01 is 100801 s and is refused; 28:00:00 is 100800 s and is accepted.
    for (const char* seconds : {"01", "00"}) {
        DiaSettingsDialog dialog(nullptr);
        dialog.SetDiagram(1);
        bool stayed = false;
        const int result = Run(dialog, [&](plat::Dialog& d) {
            d.SetDlgItemText(IDC_TIME_HOURS, "28");
            d.SetDlgItemText(IDC_TIME_MINUTES, "00");
            d.SetDlgItemText(IDC_TIME_SECONDS, seconds);
            d.ClickDlgButton(1);
            if (std::string(seconds) == "01") {
                stayed = true;  // still open after the refusal
                // The refused OK did not end the dialog, so this pass has to cancel it.
                d.ClickDlgButton(2);
            }
        });
        if (std::string(seconds) == "01") {
            EXPECT_EQ(result, plat::IDCANCEL);
            // The refusal comes in the first pass, so exactly one box has been shown by now.
            ASSERT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(boxes_.shown()[0].caption, "入力データエラー");
            EXPECT_TRUE(stayed);
        } else {
            EXPECT_EQ(result, plat::IDOK);
            EXPECT_EQ(dialog.GetStartTime(), 100800);
        }
    }
}

TEST_F(DiaSettings, FiltersWithoutACandidateDisableOk) {
    // This dia is not in the global table; OK writes the train number straight into it.
    Diagram work{};
    InitDiagram(&work);
    DiaSettingsDialog dialog(nullptr);
    dialog.SetWorkDiagram(&work);
    const int result = Run(dialog, [](plat::Dialog& d) {
        plat::ComboBox list = d.GetComboBox(IDC_DS_START_RAIL);
        EXPECT_EQ(list.GetCount(), 4);  // A1, A2 and the twins of B1, B2; the line ends behind B1
        Select(d, IDC_DS_TARGET_FILTER, 1);
        Select(d, IDC_DS_DIRECTION_FILTER, 2);  // 下り限定: direction 2 at 東駅 leads nowhere
        // The one row left is a notice, not a rail. A count of 1 therefore does not mean there is
        // a candidate, and OK is disabled.
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetLBText(0), "配置可能位置なし");
        EXPECT_FALSE(d.IsDlgItemEnabled(1));
        Select(d, IDC_DS_DIRECTION_FILTER, 1);  // 上り限定
        // Changing the filter back to a direction with candidates has to enable OK again.
        EXPECT_TRUE(d.IsDlgItemEnabled(1));
        ASSERT_EQ(list.GetCount(), 2);
        // The second of the two rails is A2, which GetStartRail returns below.
        list.SetCurSel(1);
        d.SetDlgItemText(IDC_DS_TRAIN_NUMBER, "900");
        d.ClickDlgButton(1);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(dialog.GetStartRail(), A2);
    EXPECT_STREQ(work.trainNumber, "900");
}

TEST_F(DiaSettings, APatternModelKeepsItsNumberAndDestination) {
    // The flag that makes dia 1 a pattern model; its number and destination are still stored.
    g_diagrams[1].patternTemplate = 1;
    DiaSettingsDialog dialog(nullptr);
    dialog.SetDiagram(1);
    Run(dialog, [](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_DS_TRAIN_NUMBER), "");
        EXPECT_TRUE(d.IsDlgItemReadOnly(IDC_DS_TRAIN_NUMBER));
        EXPECT_EQ(d.GetComboBox(IDC_DS_DESTINATION).GetCount(), 1);
        d.ClickDlgButton(1);
    });
    // The number field was shown empty, so writing it back on OK would have erased 101M.
    EXPECT_STREQ(g_diagrams[1].trainNumber, "101M");
    EXPECT_STREQ(g_diagrams[1].destText, "西");
    EXPECT_EQ(g_diagrams[1].destTarget, 2);
}

TEST_F(DiaSettings, ANegativeDestinationStaysNegative) {
    g_diagrams[1].destTarget = -2;  // no stop with a station was found
    plat::CopyText(g_diagrams[1].destText, sizeof g_diagrams[1].destText, "回送");
    DiaSettingsDialog dialog(nullptr);
    dialog.SetDiagram(1);
    Run(dialog, [](plat::Dialog& d) {
        // A negative target selects no station; entry 0 is chosen and the text 回送 is kept.
        EXPECT_EQ(d.GetComboBox(IDC_DS_DESTINATION).GetCurSel(), 0);
        d.ClickDlgButton(1);
    });
    // Taking the target from the chosen index would have stored 0 here.
    EXPECT_EQ(g_diagrams[1].destTarget, -2);
    EXPECT_STREQ(g_diagrams[1].destText, "回送");
}

TEST_F(DiaSettings, AutomaticDestinationRewritesAtOnceEvenWhenCancelled) {
    // No target and a text of its own, so the automatic box comes up unchecked.
    g_diagrams[1].destTarget = 0;
    plat::CopyText(g_diagrams[1].destText, sizeof g_diagrams[1].destText, "貸切");
    g_simStarted = 0;
    g_dataModified = 0;
    DiaSettingsDialog dialog(nullptr);
    dialog.SetDiagram(1);
    const int result = Run(dialog, [](plat::Dialog& d) {
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_DS_DESTINATION_AUTO));
        // Checking the box writes target 2 and 西 into the dia right away, so the cancel below does
        // not bring 貸切 back.
        d.ClickDlgButton(IDC_DS_DESTINATION_AUTO);
        EXPECT_EQ(d.GetComboBox(IDC_DS_DESTINATION).GetCurSel(), 2);
        d.ClickDlgButton(2);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(g_diagrams[1].destTarget, 2);
    EXPECT_STREQ(g_diagrams[1].destText, "西");
    // The rewritten destination is saved with the dia: a quit asks about it.
    EXPECT_EQ(g_dataModified, 1);
    // The flag is global, so it is cleared again and not left raised.
    g_dataModified = 0;
}

TEST_F(DiaSettings, AutomaticDestinationThatChangesNothingLeavesTheDataUnmodified) {
    g_diagrams[1].destTarget = 2;
    // Already what the automatic choice yields, so checking the box again has nothing to change.
    plat::CopyText(g_diagrams[1].destText, sizeof g_diagrams[1].destText, "西");
    g_simStarted = 0;
    g_dataModified = 0;
    DiaSettingsDialog dialog(nullptr);
    dialog.SetDiagram(1);
    Run(dialog, [](plat::Dialog& d) {
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_DS_DESTINATION_AUTO));
        d.ClickDlgButton(IDC_DS_DESTINATION_AUTO);  // off
        d.ClickDlgButton(IDC_DS_DESTINATION_AUTO);  // on again: the same destination
        d.ClickDlgButton(2);
    });
    EXPECT_EQ(g_diagrams[1].destTarget, 2);
    // The flag follows a changed destination, not the clicks: off and on again ends at the same
    // target and text.
    EXPECT_EQ(g_dataModified, 0);
}

}  // namespace
