// Copying and deleting display targets, and the extraction filter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controller_fixture.h"
#include "model/dmode.h"

namespace ctltest {
namespace {

// Runs on three display targets whose axis positions tell where they came from: target t in
// display target k holds k * 10 + t, so a 31 found anywhere began in display target 3, target 1.
// Display targets are numbered from 1 while axisPosition is indexed from 0, hence the k - 1.
class DisplayTargets : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        ResetDModes();
        for (int k = 1; k <= 3; ++k) {
            plat::CopyText(g_dModes[k].name, sizeof g_dModes[k].name, ("対象" + std::to_string(k)).c_str());
            for (int t = 0; t <= g_targetCount; ++t) g_targets[t].axisPosition[k - 1] = k * 10 + t;
        }
        g_dModeCount = 3;
        controller_.SetWindows(nullptr, nullptr, &timetable_);
    }
    void TearDown() override {
        // The display targets are global tables, so they are reset here before the base fixture
        // takes down its own part.
        ResetDModes();
        ControllerTest::TearDown();
    }
    RecordingTimetable timetable_;
};

TEST_F(DisplayTargets, ACopyHasTheSourcesMembersIsUnprotectedAndBecomesCurrent) {
    // Both flags are set on the source, so the zeros checked on the copy show that they are not
    // carried over with the axis positions.
    g_dModes[2].editProtected = 1;
    g_dModes[2].crossSectionTarget = 1;
    // The index goes in as the source and comes out as the copy, here 2 in and 4 out.
    int index = 2;
    ASSERT_EQ(controller_.AddDisplayTargetCopy(&index, Owner()), 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(g_dModeCount, 4);
    EXPECT_STREQ(g_dModes[4].name, "対象2（コピー）");
    EXPECT_EQ(g_dModes[4].editProtected, 0);
    EXPECT_EQ(g_dModes[4].crossSectionTarget, 0);
    // Column 3 belongs to display target 4, the copy, and column 1 to display target 2, its
    // source.
    for (int t = 0; t <= g_targetCount; ++t) EXPECT_EQ(g_targets[t].axisPosition[3], g_targets[t].axisPosition[1]);
    EXPECT_EQ(timetable_.applied, 1);
}

TEST_F(DisplayTargets, CopyingIsRefusedAtTenAndAllowedAtNine) {
    // Raising the count alone is enough to reach the limit: the copy of target 1 fills place 10
    // and the next call finds no room.
    g_dModeCount = 9;
    int index = 1;
    EXPECT_EQ(controller_.AddDisplayTargetCopy(&index, Owner()), 1);
    EXPECT_EQ(g_dModeCount, 10);
    EXPECT_EQ(controller_.AddDisplayTargetCopy(&index, Owner()), 0);
    EXPECT_EQ(g_dModeCount, 10);
    // The refused call leaves the index on the copy made before it.
    EXPECT_EQ(index, 10);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "サイズエラー");
}

TEST_F(DisplayTargets, ALongNameIsCutOnACharacterBoundary) {
    // 254 bytes: a byte cut at 255 would keep half of the first character of the mark.
    std::string name = "aa";
    while (name.size() + 2 <= 254) name += "駅";
    plat::CopyText(g_dModes[1].name, sizeof g_dModes[1].name, name.c_str());
    int index = 1;
    ASSERT_EQ(controller_.AddDisplayTargetCopy(&index, Owner()), 1);
    const std::string copy = g_dModes[index].name;
    // With 254 bytes taken, the one byte left cannot hold the mark's first character, so the whole
    // mark drops off and the copy bears the source's name unchanged.
    EXPECT_EQ(copy, name);
}

TEST_F(DisplayTargets, DeletingMovesTheLaterOnesDownAndPicksTheSuccessor) {
    boxes_.Answer(plat::IDYES);
    int index = 2;
    ASSERT_EQ(controller_.DeleteDisplayTarget(&index, Owner()), 1);
    EXPECT_EQ(boxes_.shown()[0].text, "現在の表示対象「対象2」を削除します。よろしいですか？\n");
    EXPECT_EQ(g_dModeCount, 2);
    // The index keeps its value but now means the former third display target, which moved down
    // into place 2.
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(g_dModes[2].name, "対象3");
    // This place held 21 before; 31 shows that the axis positions moved down together with the
    // names.
    EXPECT_EQ(g_targets[1].axisPosition[1], 31);
    // The last one deleted: the first becomes current.
    boxes_.Answer(plat::IDYES);
    // Index 2 is now the last of two, so no successor moves into its place and the index goes back
    // to 1.
    ASSERT_EQ(controller_.DeleteDisplayTarget(&index, Owner()), 1);
    EXPECT_EQ(index, 1);
}

TEST_F(DisplayTargets, ProtectedAndOnlyTargetsAreNotDeleted) {
    g_dModes[1].editProtected = 1;
    int index = 1;
    EXPECT_EQ(controller_.DeleteDisplayTarget(&index, Owner()), 0);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "保護エラー");
    // The only one left: refused before the question, so no index without a target is made.
    g_dModes[1].editProtected = 0;
    g_dModeCount = 1;
    EXPECT_EQ(controller_.DeleteDisplayTarget(&index, Owner()), 0);
    EXPECT_EQ(g_dModeCount, 1);
    EXPECT_EQ(index, 1);
    // One box for the protected target and one for the only target; neither refusal needed a
    // scripted answer.
    EXPECT_EQ(boxes_.shown().size(), 2u);
}

TEST_F(DisplayTargets, NoGivesNoDeletion) {
    boxes_.Answer(plat::IDNO);
    int index = 1;
    EXPECT_EQ(controller_.DeleteDisplayTarget(&index, Owner()), 0);
    EXPECT_EQ(g_dModeCount, 3);
}

// Mode 1 shows the dias that stop or pass at the target and mode 2 those that do neither. Modes 3
// and 5 show only those stopping and only those passing; modes 4 and 6 are their opposites, so dia
// 3, which never gets there, appears in both.
TEST_F(DisplayTargets, ExtractionModesDecideByWhatTheDiaDoesAtTheTarget) {
    // Dia 1 stops at B1 (target 2), dia 2 passes it, dia 3 never reaches it.
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{B1, 3720, DEV_ARRIVAL}});
    SetEvents(2, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{B1, 3720, DEV_PASS}, DEvent{MA1, 3800, DEV_ARRIVAL}});
    SetEvents(3, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 3620, DEV_ARRIVAL}});
    const struct {
        int mode;
        bool shown[3];
    } cases[] = {{0, {true, true, true}},  {1, {true, true, false}}, {2, {false, false, true}}, {3, {true, false, false}},
                 {4, {false, true, true}}, {5, {false, true, false}}, {6, {true, false, true}}};
    for (const auto& c : cases) {
        controller_.SetExtraction(2, c.mode);
        // Mode 0 is the filter switched off, whatever target is set with it.
        EXPECT_EQ(controller_.IsExtractionOn(), c.mode != 0);
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(controller_.ExtractionShowsDia(d), c.shown[d - 1]) << "mode " << c.mode << " dia " << d;
    }
}

TEST_F(DisplayTargets, ExtractionDialogOkStoresTheFilter) {
    DiaEditDialogs dialogs;
    // The dialog gets the current filter through the pointers, target 1 and mode 0 at first, and
    // writes the new choice into the same places; the controller takes it over on IDOK.
    dialogs.extractDisplay = [](PtrIntPair, int* target, int* mode) {
        EXPECT_EQ(*target, 1);
        EXPECT_EQ(*mode, 0);
        *target = 2;
        *mode = 3;
        return plat::IDOK;
    };
    controller_.SetDialogs(dialogs);
    EXPECT_EQ(controller_.ShowExtraction(Owner()), plat::IDOK);
    EXPECT_EQ(controller_.extractionTarget(), 2);
    EXPECT_EQ(controller_.extractionMode(), 3);
}

}  // namespace
}  // namespace ctltest
