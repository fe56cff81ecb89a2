// The checks and conversions that end every read of the table sections: the repair questions,
// the version branches and the steps handed to other owners, in their order.
#include <gtest/gtest.h>

#include "caption_recorder.h"

#include <string>
#include <vector>

#include "sections_fixture.h"

namespace {

using plat::IDNO;
using plat::IDYES;

// Asked both for a next diagram that names a free slot and for units standing on the wrong diagram
// of their chain.
const char kFixQuestion[] = "このダイヤデータは不具合があります。\n自動修正を試みますか？";

// Fills the global tables by hand, runs the checks for a chosen file version, and compares the
// tables, the message boxes and the recorded steps.
class PostRead : public sections_test::SectionsTest {
protected:
    void Run(int version) {
        storage::ReadContext ctx(nullptr, version);
        storage::RunPostReadChecks(ctx);
    }
    // Fills one slot of a table that must already be allocated. A direction of 0 leaves the slot
    // free, and a firstRail of 0 gives it no events.
    static void Dia(int d, int direction, int next, int firstRail = 0) {
        Diagram& g = g_diagrams[d];
        g.direction = direction;
        g.nextDiagram = next;
        if (firstRail) {
            DEvent* e = EnsureDEventList(&g, 4);
            e[0] = DEvent{firstRail, 36000, DEV_DEPARTURE};
            e[1] = DEvent{firstRail + 1, 36100, DEV_ARRIVAL};
            // The DEV_END entry closes the list, so the departure's rail is the diagram's starting
            // rail that the unit checks compare with a train's head rail.
            e[2] = DEvent{0, 0, DEV_END};
        }
    }
    // Every hook records its call.
    void RecordHooks() {
        // Hooks and window captions write into the same list, so one comparison covers their order
        // relative to each other. Posted messages are recorded with their number in hex, such as
        // "post 0x533".
        auto& h = storage::g_diaTableHooks;
        h.repairOldMap = [this](void*) { calls_.push_back("repairOldMap"); };
        h.mergeDuplicateSeries = [this] { calls_.push_back("mergeDuplicateSeries"); };
        h.initRunRecords = [this] { calls_.push_back("initRunRecords"); };
        h.postToMainWindow = [this](unsigned m) { calls_.push_back(plat::Format("post %#x", m)); };
        h.upgradeSeriesData = [this] { calls_.push_back("upgradeSeriesData"); };
        h.recalcTrainPerformance = [this] { calls_.push_back("recalcTrainPerformance"); };
        h.syncUnitDiagrams = [this] { calls_.push_back("syncUnitDiagrams"); };
        h.deleteTemporaryDias = [this](void*) { calls_.push_back("deleteTemporaryDias"); };
        h.fixDiagramRouteLists = [this] { calls_.push_back("fixDiagramRouteLists"); };
        h.autoMeasureAllDias = [this](void*) { calls_.push_back("autoMeasureAllDias"); };
        h.rebuildJumps = [this] { calls_.push_back("rebuildJumps"); };
        h.deriveJumpLabels = [this] { calls_.push_back("deriveJumpLabels"); };
    }
    std::vector<std::string> calls_;
    // Declared after calls_ because its callback appends there: members are built in order and
    // destroyed in reverse, so the list outlives the recorder.
    CaptionRecorder captions_{[this](const std::string& t) { calls_.push_back("caption " + t); }};
};

TEST_F(PostRead, NextDiagramsNamingFreeSlotsAreOfferedForClearing) {
    AllocDiagramTable(4);
    g_diagramCount = 4;
    Dia(1, 1, 2);  // 2 is free
    Dia(3, 2, 9);  // out of the table
    Dia(4, 1, 1);  // fine
    // Answers are used up in the order of the questions: Yes goes to diagram 1, whose link is
    // cleared, and No to diagram 3, whose 9 stays. Diagram 4 raises no question.
    boxes_.Answer(IDYES).Answer(IDNO);
    Run(1230);
    EXPECT_EQ(g_diagrams[1].nextDiagram, 0);
    EXPECT_EQ(g_diagrams[3].nextDiagram, 9);
    EXPECT_EQ(g_diagrams[4].nextDiagram, 1);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, kFixQuestion);
    EXPECT_EQ(Boxes()[0].caption, "修正確認");
}

TEST_F(PostRead, PatternsWithAFreeTemplateAreDeletedOneAfterAnother) {
    AllocDiagramTable(2);
    g_diagramCount = 2;
    Dia(1, 1, 0);
    g_dPatternCount = 4;
    // Entry 0 is padding, as patterns count from 1. Pattern 1 names the free diagram 2, pattern 3
    // names 7 in a table of 2, pattern 4 names the used diagram 1, and pattern 2 has no template,
    // which is accepted without a question.
    const int templates[5] = {0, 2, 0, 7, 1};
    for (int p = 1; p <= 4; ++p) {
        g_dPatterns[p] = DPattern{};
        g_dPatterns[p].templateDiagram = templates[p];
        // The name keeps the old number, so the survivors can be recognised after the deletions
        // shift them down.
        SetText(g_dPatterns[p].name, sizeof g_dPatterns[p].name, std::to_string(p).c_str());
    }
    // Pattern 1 goes; old pattern 3 takes place 2 and is asked about in turn.
    boxes_.Answer(IDYES).Answer(IDYES);
    Run(1230);
    ASSERT_EQ(g_dPatternCount, 2);
    EXPECT_STREQ(g_dPatterns[1].name, "2");
    EXPECT_STREQ(g_dPatterns[2].name, "4");
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "このダイヤパターンデータは不具合があります。\n自動修正を試みますか？");
}

TEST_F(PostRead, WhatNamedADeletedPatternNamesNoPatternAfterwards) {
    AllocDiagramTable(3);
    g_diagramCount = 3;
    Dia(1, 1, 0);
    Dia(2, 2, 0);  // diagram 3 stays free
    g_dPatternCount = 3;
    const int templates[4] = {0, 3, 1, 2};  // pattern 1's template is free
    // Pattern 1 will be deleted. Pattern 2 names it as its next, and pattern 3 names pattern 2, so
    // one link has to be cleared and the other renumbered.
    const int next[4] = {0, 2, 1, 2};
    for (int p = 1; p <= 3; ++p) {
        g_dPatterns[p] = DPattern{};
        g_dPatterns[p].templateDiagram = templates[p];
        g_dPatterns[p].nextPattern = next[p];
    }
    g_diagrams[1].appliedPattern = 1;
    g_diagrams[2].appliedPattern = 3;
    boxes_.Answer(IDYES);
    Run(1230);
    ASSERT_EQ(g_dPatternCount, 2);
    // Old patterns 2 and 3 are now 1 and 2; what named the deleted pattern names none.
    EXPECT_EQ(g_dPatterns[1].templateDiagram, 1);
    // Left as it was, this 1 would now name old pattern 2, which has moved into place 1.
    EXPECT_EQ(g_diagrams[1].appliedPattern, 0);
    // Old pattern 3 moved down by one, so the diagram that applied it has to follow from 3 to 2.
    EXPECT_EQ(g_diagrams[2].appliedPattern, 2);
    EXPECT_EQ(g_dPatterns[1].nextPattern, 0);
    EXPECT_EQ(g_dPatterns[2].nextPattern, 1);
}

TEST_F(PostRead, UnitsOfAn1110FileAreMovedToTheFirstDiagramOfTheirChain) {
    AllocDiagramTable(3);
    g_diagramCount = 3;
    Dia(1, 1, 2, 5);
    Dia(2, 2, 0, 7);
    AllocTrainTable(1);
    g_trainCount = 1;
    // The train's head is on rail 5, where diagram 1 starts, while the unit stands on diagram 2,
    // which starts at rail 7. That mismatch is what brings up the repair question.
    g_trains[1].headRail = 5;
    AllocUnitTable(1);
    g_unitCount = 1;
    g_units[1].diagram = 2;
    g_units[1].train = 1;
    boxes_.Answer(IDYES).Answer(plat::IDOK).Answer(IDNO);  // repair, its report, no destination setting
    Run(1110);
    EXPECT_EQ(g_units[1].diagram, 1);
    // Only a lower bound, because the destination question for data below 1150 may follow the two
    // repair boxes checked here.
    ASSERT_GE(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, kFixQuestion);
    EXPECT_EQ(Boxes()[1].caption, "修正完了");
    EXPECT_EQ(Boxes()[1].text, "ダイヤデータを自動修正しました。\nただし、不具合が残っている可能性もあります。");
}

// Thousands of units far down one long chain: each is moved to the chain's first diagram; the
// search back from every unit on its own took hours on this.
TEST_F(PostRead, ThousandsOfUnitsOfAn1110FileAreMovedToTheFirstDiagram) {
    const int n = 8000, units = 4000;
    AllocDiagramTable(n);
    g_diagramCount = n;
    // One chain through the whole table: diagram d leads to d + 1, and the last one ends it with
    // 0.
    for (int d = 1; d <= n; ++d) Dia(d, 1, d < n ? d + 1 : 0, 5);
    AllocTrainTable(units);
    g_trainCount = units;
    AllocUnitTable(units);
    g_unitCount = units;
    for (int u = 1; u <= units; ++u) {
        // Units 1 to 4000 stand on diagrams 4001 to 8000, so even the nearest is 4000 links away
        // from the chain's start.
        g_units[u].diagram = n - units + u;
        g_units[u].train = u;
        // Every diagram starts at rail 5 and every train's head is on rail 7, so no unit matches
        // its diagram and all of them need moving.
        g_trains[u].headRail = 7;
    }
    boxes_.Answer(IDYES).Answer(plat::IDOK).Answer(IDNO);  // repair, its report, no destination setting
    Run(1110);
    // ASSERT stops at the first wrong unit and prints its number, instead of reporting up to 4000
    // failures.
    for (int u = 1; u <= units; ++u) ASSERT_EQ(g_units[u].diagram, 1) << u;
    // The chain's last diagram carries unit 4000, the one the setup placed there, even though that
    // unit itself now points to diagram 1.
    EXPECT_EQ(g_diagrams[n].unit, units);
    ASSERT_GE(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].caption, "修正完了");
}

TEST_F(PostRead, UnitsWhoseDiagramStartsAtTheirTrainAreLeftAlone) {
    AllocDiagramTable(2);
    g_diagramCount = 2;
    Dia(1, 1, 2, 5);
    Dia(2, 2, 0, 7);
    AllocTrainTable(1);
    g_trainCount = 1;
    // The same chain as in the repair test above, but the head rail is 7, where diagram 2 starts.
    // The unit therefore stays there although diagram 2 is not the first of its chain.
    g_trains[1].headRail = 7;
    AllocUnitTable(1);
    g_unitCount = 1;
    g_units[1].diagram = 2;
    g_units[1].train = 1;
    boxes_.Answer(IDNO);
    Run(1110);
    EXPECT_EQ(g_units[1].diagram, 2);
    ASSERT_EQ(Boxes().size(), 1u);  // only the destination question of data below 1150
    EXPECT_EQ(Boxes()[0].caption, "修正確認");
    EXPECT_NE(Boxes()[0].text.find("行き先表示を自動設定します"), std::string::npos);
}

TEST_F(PostRead, DestinationsOfOlderTimetablesComeFromTheTargetsShortNames) {
    AllocTargetTable(3);
    g_targetCount = 3;
    // Targets 1 and 3 share a short name, so the result shows which of two matches is taken.
    SetText(g_targets[1].shortName, 21, "東");
    SetText(g_targets[2].shortName, 21, "西");
    SetText(g_targets[3].shortName, 21, "東");
    AllocDiagramTable(3);
    g_diagramCount = 3;
    Dia(1, 1, 0);
    Dia(2, 2, 0);
    Dia(3, 0, 0);
    SetText(g_diagrams[1].destText, 21, "東");
    SetText(g_diagrams[2].destText, 21, "北");
    SetText(g_diagrams[3].destText, 21, "西");
    // Set beforehand so that an unmatched text can be seen to keep its target; starting from 0,
    // keeping and clearing would look the same.
    g_diagrams[2].destTarget = 2;

    // No has to be tried first: both runs use the same tables, and after a Yes the target would no
    // longer be 0.
    boxes_.Answer(IDNO);
    Run(1140);
    EXPECT_EQ(g_diagrams[1].destTarget, 0);

    boxes_.Answer(IDYES);
    Run(1140);
    EXPECT_EQ(g_diagrams[1].destTarget, 3);  // the last matching target wins
    EXPECT_EQ(g_diagrams[2].destTarget, 2);  // no match: unchanged
    // Its text does match target 2, so only the direction of 0 keeps this slot from being filled.
    EXPECT_EQ(g_diagrams[3].destTarget, 0);  // a free slot is not in use

    boxes_.Clear();
    // 1150 is the first version that is not asked, so this pins the boundary itself.
    Run(1150);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PostRead, OldSignalVersionsAreOfferedTheConversion) {
    // One below 1042, the value used further down as current. The file version stays at 1230
    // throughout, so the boxes depend on the signal version alone.
    g_mapSetting.SignalVersion = 1041;
    int converted = 0, cleared = 0;
    auto& h = storage::g_diaTableHooks;
    // Counts the call and then returns 1, which the caller takes as a conversion that was done.
    h.convertSignalAspects = [&](void*) { return ++converted, 1; };
    h.clearCurrentFilePaths = [&] { ++cleared; };

    // Without the extension: a warning only.
    Run(1230);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "バージョン警告");
    EXPECT_EQ(converted, 0);

    // With the extension on, the same data brings up a question with another caption, and the
    // conversion runs only on Yes.
    h.extensionEnabled = [] { return true; };
    boxes_.Clear();
    boxes_.Answer(IDNO);
    Run(1230);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "バージョンエラー");
    EXPECT_EQ(converted, 0);

    boxes_.Answer(IDYES);
    Run(1230);
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(cleared, 1);  // the next save asks for a name

    // A conversion that was not done keeps the file paths.
    h.convertSignalAspects = [&](void*) { return ++converted, 0; };
    boxes_.Answer(IDYES);
    Run(1230);
    EXPECT_EQ(converted, 2);
    // The hook ran a second time but returned 0, so the count of cleared paths stays at 1.
    EXPECT_EQ(cleared, 1);

    // WinDIA time mode and current signal data ask nothing.
    boxes_.Clear();
    // The signal version is still 1041 here, so the time mode alone keeps the check quiet. The
    // second run turns the mode off and relies on 1042 instead.
    g_wdiaMode = 1;
    Run(1230);
    g_wdiaMode = 0;
    g_mapSetting.SignalVersion = 1042;
    Run(1230);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PostRead, StepsOfOtherOwnersRunInOrderForEachVersion) {
    RecordHooks();
    // These steps come first for every version; the cases add only what follows them and which
    // boxes appear.
    const std::vector<std::string> head = {
        "caption マップ自動修正中", "repairOldMap",      "caption 重複形式削除中", "mergeDuplicateSeries",
        "initRunRecords",           "post 0x533",        "post 0x529",            "upgradeSeriesData",
        "recalcTrainPerformance",
    };
    // The older the file, the longer the tail: 1110 adds only the destination question, 1100 also
    // the unit sync and the jump rebuild, and 1060 a whole conversion framed by a start and a
    // finish box.
    struct Case {
        int version;
        std::vector<std::string> tail;
        std::vector<std::string> boxes;
    } cases[] = {
        {1230, {"deriveJumpLabels"}, {}},
        {1110, {"deriveJumpLabels"}, {"修正確認"}},
        {1100, {"syncUnitDiagrams", "rebuildJumps", "deriveJumpLabels"}, {"修正確認"}},
        {1060,
         {"syncUnitDiagrams", "caption ダイヤデータ変換中", "deleteTemporaryDias", "fixDiagramRouteLists",
          "autoMeasureAllDias", "rebuildJumps", "deriveJumpLabels"},
         {"ダイヤデータ変換開始", "ダイヤデータ変換完了", "修正確認"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        calls_.clear();
        boxes_.Clear();
        // No to everything keeps the destination setting out of the way. The 1060 conversion runs
        // all the same, so its start box is not a question that No can stop.
        boxes_.SetDefaultAnswer(IDNO);
        Run(c.version);
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        // The whole list is compared, so an extra, missing or swapped step fails as well.
        EXPECT_EQ(calls_, expected);
        std::vector<std::string> captions;
        for (const auto& b : Boxes()) captions.push_back(b.caption);
        EXPECT_EQ(captions, c.boxes);
    }
}

TEST_F(PostRead, WithoutTheMainWindowNoCaptionIsShown) {
    RecordHooks();
    WindowTitle* const title = g_windowTitle;
    g_windowTitle = nullptr;  // no main window, so no caption
    Run(1230);
    // The title is a global, so it is put back as soon as the run is over.
    g_windowTitle = title;
    // The steps themselves still run, in their order.
    const std::vector<std::string> steps = {
        "repairOldMap", "mergeDuplicateSeries", "initRunRecords", "post 0x533", "post 0x529",
        "upgradeSeriesData", "recalcTrainPerformance", "deriveJumpLabels",
    };
    // The list for version 1230 without its two captions. Captions would be recorded in the same
    // list, so a stray one would show up here.
    EXPECT_EQ(calls_, steps);
}

}  // namespace
