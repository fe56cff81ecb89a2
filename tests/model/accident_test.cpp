/*
 * Builds, fills, copies and deletes accident records held in global lists, and checks what becomes
 * of the memory and links they carry. Records live at 1 up to the count and index 0 is a blank
 * spare, so the rail list for 2 records has capacity 3. A record owns its schedule and, once set,
 * its text block, while its links are plain indices that deletion has to renumber. The tests
 * allocate a list, set its count by hand where deletion needs it, change it, then read records and
 * links back. All of this is global state, so the fixture clears it after each test.
 */
#include "model/accident.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// There is no SetUp: each test starts from what the previous TearDown left, which is no lists, no
// templates and zero counts.
class AccidentTest : public ::testing::Test {
protected:
    void TearDown() override {
        FreeAllAccidentLists();
        FreeAccidentTemplates();
        // The tests set these counts themselves, so they are zeroed here too; a count left above
        // zero would describe records whose list is already freed.
        g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = 0;
        g_accidentUnitCount = g_accidentStationCount = 0;
    }

    // Gives every slot its own value, the prefix and the slot number ("t" gives t0, t1 and so on),
    // so a text copied to the wrong slot shows up in a comparison.
    static AccidentTexts MakeTexts(const char* prefix) {
        AccidentTexts t{};
        for (int i = 0; i < kAccidentTextCount; ++i)
            std::snprintf(t.text[i], sizeof t.text[i], "%s%d", prefix, i);
        return t;
    }
};

// The first 24 templates are four groups of six kinds: i % 6 is the kind and i / 6 the group.
// Template 15, for example, is kind 3 in group 2, so it is compared with template 3, must have an
// empty end text, and needs a start text that differs from its status text.
TEST_F(AccidentTest, TemplatesFollowTheirGroups) {
    BuildAccidentTemplates();
    ASSERT_NE(nullptr, g_accidentTemplates);
    const std::string recovery = "<見込時刻>の復旧見込です。";
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const AccidentTexts& t = g_accidentTemplates[i];
        const AccidentTexts& base = g_accidentTemplates[i % 6];
        // Title and status text depend only on the kind; the group decides start and end.
        EXPECT_STREQ(base.text[kAccidentTitle], t.text[kAccidentTitle]);
        EXPECT_STREQ(base.text[kAccidentStatusText], t.text[kAccidentStatusText]);
        EXPECT_EQ(recovery, t.text[kAccidentExpectedText]);
        const int group = i / 6;
        if (group == 2)
            EXPECT_STRNE(t.text[kAccidentStatusText], t.text[kAccidentStartText]);
        else
            EXPECT_STREQ(t.text[kAccidentStatusText], t.text[kAccidentStartText]);
        if (group == 1 || group == 2)
            EXPECT_STREQ("", t.text[kAccidentEndText]);
        else
            EXPECT_STREQ(base.text[kAccidentEndText], t.text[kAccidentEndText]);
    }
    // From 24 on no group rule applies, so the loop checks only the expected text: 31 has none,
    // and 35 announces an end instead of a recovery.
    for (int i = 24; i < kAccidentTemplateCount; ++i) {
        SCOPED_TRACE(i);
        const char* expected = g_accidentTemplates[i].text[kAccidentExpectedText];
        if (i == 31)
            EXPECT_STREQ("", expected);
        else if (i == 35)
            EXPECT_STREQ("<見込時刻>の終了見込です。", expected);
        else
            EXPECT_EQ(recovery, expected);
    }

    struct Sample {
        int index;
        int text;
        const char* value;
    };
    // Literal samples are needed besides the loops: for group 0 the template and its base are the
    // same entry, so those comparisons would accept any wording.
    const Sample samples[] = {
        {0, kAccidentTitle, "運転見合わせ　<駅間>"},
        {5, kAccidentTitle, "速度規制　強風　<制限速度>km/h　<駅間>"},
        {4, kAccidentEndText, "<駅間>間で大雨による速度規制が解除されました。"},
        {15, kAccidentStartText, "<駅間>間は<制限速度>km/hの速度規制に変わりました。"},
        {21, kAccidentEndText, "<駅間>間で速度規制が解除されました。"},
        {25, kAccidentStatusText, "<駅名>（<区画名称>）で非常停止です。"},
        {30, kAccidentStatusText, "<編成情報>が車両故障です。<制限速度>km/hまでしか出せません。車庫に収容して下さい。"},
        {31, kAccidentEndText, ""},
        {32, kAccidentStartText, "<編成情報>の異音の原因を確認しました。当該編成は車両故障です"},
        {35, kAccidentEndText, "<駅名>の旅客急増が終了しました。"},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.index);
        EXPECT_STREQ(s.value, g_accidentTemplates[s.index].text[s.text]);
    }
    // The blanks of the titles are ideographic spaces.
    EXPECT_NE(nullptr, std::strstr(g_accidentTemplates[0].text[kAccidentTitle], "\x81\x40"));
}

// SetAccidentTexts takes the address of the owner's pointer because it may allocate the block,
// reuse it or free it.
TEST_F(AccidentTest, SetTextsCopiesDeepAndFreesWithoutSource) {
    const AccidentTexts src = MakeTexts("t");
    AccidentTexts* dst = nullptr;
    SetAccidentTexts(&dst, &src);
    ASSERT_NE(nullptr, dst);
    EXPECT_NE(&src, dst);
    EXPECT_STREQ("t4", dst->text[4]);
    AccidentTexts* kept = dst;
    const AccidentTexts other = MakeTexts("u");
    SetAccidentTexts(&dst, &other);  // an existing block is reused
    EXPECT_EQ(kept, dst);
    EXPECT_STREQ("u0", dst->text[0]);
    // A null source means "no texts": the block is freed and the caller's pointer becomes null, so
    // the test has nothing left to release.
    SetAccidentTexts(&dst, nullptr);
    EXPECT_EQ(nullptr, dst);
    ClearAccidentTexts(nullptr);  // no block: nothing
}

// A trail byte can equal an ASCII character, so the search must step by whole characters. ソA is
// the bytes 83 5C 41: a plain byte search would find "\A" at the second byte and destroy the
// character.
TEST_F(AccidentTest, FillReplacesAtCharacterBoundariesOnly) {
    struct Case {
        const char* text;
        const char* placeholder;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"<駅名>で<駅名>", "<駅名>", "東口", "東口で東口"},
        {"<駅名>", "<駅名>", "<駅名>", "<駅名>"},  // the value is not scanned again
        {"ソA", "\\A", "x", "ソA"},                  // 0x5C is the trail byte of ソ
        {"表\\A", "\\A", "x", "表x"},
        {"なし", "<駅名>", "x", "なし"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Rebuilt for each case because filling changes the block in place. Every slot gets the
        // same text, which shows that one fill covers the whole block.
        AccidentTexts block{};
        for (int i = 0; i < kAccidentTextCount; ++i) std::strcpy(block.text[i], c.text);
        FillAccidentTexts(&block, c.placeholder, c.value);
        for (int i = 0; i < kAccidentTextCount; ++i) EXPECT_STREQ(c.expected, block.text[i]);
    }
}

TEST_F(AccidentTest, FillCutsLongResultsOnACharacterBoundary) {
    char text[kAccidentTextSize];
    std::strcpy(text, "a<X>");
    std::string value;
    for (int i = 0; i < 200; ++i) value += "駅";  // 400 bytes
    // The value alone is longer than the buffer, so the result has to be cut during the insertion;
    // the size passed includes the terminator.
    ReplaceAccidentPlaceholder(text, sizeof text, "<X>", value.c_str());
    // 'a' plus whole characters: 1 + 2 * 127 = 255 bytes.
    EXPECT_EQ(255u, std::strlen(text));
    EXPECT_EQ('a', text[0]);
    // The last whole character starts at 1 + 2 * 126 = 253, so a cut through the middle of one
    // would fail here.
    EXPECT_EQ(0, std::strncmp(text + 253, "駅", 2));
}

TEST_F(AccidentTest, GrowKeepsRecordsWithTheirOwnBlocks) {
    // Each entry, the spare included, gets its schedule at once, while the text block stays null
    // until texts are set.
    AllocAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 2);
    EXPECT_EQ(3, g_accidentRailCapacity);
    for (int i = 0; i < g_accidentRailCapacity; ++i) {
        ASSERT_NE(nullptr, g_accidentRails[i].schedule);
        EXPECT_EQ(nullptr, g_accidentRails[i].texts);
    }
    const AccidentTexts t = MakeTexts("r");
    g_accidentRails[2].rail = 7;
    g_accidentRails[2].schedule->end = 99;
    SetAccidentTexts(&g_accidentRails[2].texts, &t);
    // Marks the spare record, to see below that growth does not carry index 0 over.
    g_accidentRails[0].rail = 5;
    AccidentSchedule* oldSchedule = g_accidentRails[2].schedule;

    // Capacity 3 already serves 2 records, so the schedule must keep its address. After the real
    // growth the checks go through the list again and not through oldSchedule.
    GrowAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 2);  // room already there
    EXPECT_EQ(oldSchedule, g_accidentRails[2].schedule);
    GrowAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 5);
    EXPECT_EQ(6, g_accidentRailCapacity);
    EXPECT_EQ(0, g_accidentRails[0].rail);  // record 0 is fresh
    EXPECT_EQ(7, g_accidentRails[2].rail);
    EXPECT_EQ(99, g_accidentRails[2].schedule->end);
    ASSERT_NE(nullptr, g_accidentRails[2].texts);
    EXPECT_STREQ("r3", g_accidentRails[2].texts->text[3]);
    for (int i = 3; i < 6; ++i) EXPECT_NE(nullptr, g_accidentRails[i].schedule);
}

TEST_F(AccidentTest, CopyFromRecordWithoutTextsFreesTheBlock) {
    AllocAccidentPointList(g_accidentPoints, g_accidentPointCapacity, 2);
    const AccidentTexts t = MakeTexts("p");
    SetAccidentTexts(&g_accidentPoints[1].texts, &t);
    g_accidentPoints[1].point = 4;
    g_accidentPoints[2].point = 9;
    g_accidentPoints[2].schedule->start = 100;

    // The destination comes first. The start of 100 turning into 0 shows that the schedule's
    // contents are copied, while the pointers stay distinct: two records sharing a block would
    // each release it.
    CopyAccidentPoint(&g_accidentPoints[2], &g_accidentPoints[1]);
    EXPECT_EQ(4, g_accidentPoints[2].point);
    ASSERT_NE(nullptr, g_accidentPoints[2].texts);
    EXPECT_NE(g_accidentPoints[1].texts, g_accidentPoints[2].texts);  // its own block
    EXPECT_NE(g_accidentPoints[1].schedule, g_accidentPoints[2].schedule);
    EXPECT_EQ(0, g_accidentPoints[2].schedule->start);

    // Record 0 has no texts, so the copy must free the block the destination had, or old texts
    // would stay with a record that should have none.
    CopyAccidentPoint(&g_accidentPoints[1], &g_accidentPoints[0]);
    EXPECT_EQ(nullptr, g_accidentPoints[1].texts);

    // Unlike a copy from a blank record, initialising keeps an existing text block and only
    // empties it.
    InitAccidentPoint(&g_accidentPoints[2]);
    EXPECT_EQ(0, g_accidentPoints[2].point);
    ASSERT_NE(nullptr, g_accidentPoints[2].texts);  // kept, emptied
    EXPECT_STREQ("", g_accidentPoints[2].texts->text[2]);
}

// A between disruption: one AccidentBetween and its rails, all linked to it.
TEST_F(AccidentTest, DeletingARailDeletesItsBetweenOnce) {
    AllocAccidentSectionList(g_accidentBetweens, g_accidentBetweenCapacity, 3);
    AllocAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 5);
    g_accidentBetweenCount = 3;
    g_accidentRailCount = 5;
    for (int b = 1; b <= 3; ++b) g_accidentBetweens[b].targetA = 10 * b;
    // rails 1, 2 -> between 1; rails 3, 4 -> between 2 (4 linked to 3); rail 5 -> between 3.
    const int between[6] = {0, 1, 1, 2, 2, 3};
    const int group[6] = {0, 0, 1, 0, 3, 0};
    for (int r = 1; r <= 5; ++r) {
        g_accidentRails[r].rail = 100 + r;
        g_accidentRails[r].betweenLink = between[r];
        g_accidentRails[r].groupLink = group[r];
    }

    // Rail 3 takes between 2 with it. Between 3 moves down to slot 2, so the rail that named 3
    // must now name 2. Rail 4 moves to slot 3 and its between link becomes 0; without that reset
    // it would name the unrelated between that has taken slot 2.
    DeleteAccidentRailAt(3);
    ASSERT_EQ(2, g_accidentBetweenCount);
    EXPECT_EQ(10, g_accidentBetweens[1].targetA);
    EXPECT_EQ(30, g_accidentBetweens[2].targetA);
    ASSERT_EQ(4, g_accidentRailCount);
    const int railsAfter[5] = {0, 101, 102, 104, 105};
    const int betweenAfter[5] = {0, 1, 1, 0, 2};  // the partner rail no longer names a between
    // The 3 that rail 104 keeps is, after the shift, that rail's own slot number.
    const int groupAfter[5] = {0, 0, 1, 3, 0};    // a link to the deleted record is the caller's
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(railsAfter[r], g_accidentRails[r].rail);
        EXPECT_EQ(betweenAfter[r], g_accidentRails[r].betweenLink);
        EXPECT_EQ(groupAfter[r], g_accidentRails[r].groupLink);
    }

    // The partner now deletes no other disruption's between record.
    DeleteAccidentRailAt(3);
    EXPECT_EQ(2, g_accidentBetweenCount);
    EXPECT_EQ(3, g_accidentRailCount);
    // Rail 105 has moved to slot 3 and still names between 2, because the rail just deleted had
    // link 0.
    EXPECT_EQ(2, g_accidentRails[3].betweenLink);
}

TEST_F(AccidentTest, DeleteRenumbersGroupLinksInEachList) {
    AllocAccidentPointList(g_accidentPoints, g_accidentPointCapacity, 4);
    AllocAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 4);
    AllocAccidentTargetList(g_accidentStations, g_accidentStationCapacity, 4);
    g_accidentPointCount = g_accidentUnitCount = g_accidentStationCount = 4;
    // Record 2 links to 1 and record 4 to 3. Once record 2 is gone, old 3 and 4 sit at 2 and 3, so
    // a link above the deleted index drops by one (3 becomes 2) to follow its record.
    const int links[5] = {0, 0, 1, 0, 3};
    for (int i = 1; i <= 4; ++i) {
        // All three lists get the same links because each has its own delete function, and these
        // must renumber alike.
        g_accidentPoints[i].groupLink = g_accidentUnits[i].groupLink = g_accidentStations[i].groupLink = links[i];
        g_accidentPoints[i].point = g_accidentUnits[i].unit = g_accidentStations[i].station = i;
    }
    const AccidentTexts t = MakeTexts("s");
    SetAccidentTexts(&g_accidentStations[3].texts, &t);

    DeleteAccidentPointAt(2);
    DeleteAccidentUnitAt(2);
    DeleteAccidentStationAt(2);
    const int subjectAfter[4] = {0, 1, 3, 4};
    const int linkAfter[4] = {0, 0, 0, 2};
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(subjectAfter[i], g_accidentPoints[i].point);
        EXPECT_EQ(subjectAfter[i], g_accidentUnits[i].unit);
        EXPECT_EQ(subjectAfter[i], g_accidentStations[i].station);
        EXPECT_EQ(linkAfter[i], g_accidentPoints[i].groupLink);
        EXPECT_EQ(linkAfter[i], g_accidentUnits[i].groupLink);
        EXPECT_EQ(linkAfter[i], g_accidentStations[i].groupLink);
    }
    ASSERT_NE(nullptr, g_accidentStations[2].texts);  // the texts moved with their record
    EXPECT_STREQ("s1", g_accidentStations[2].texts->text[1]);
    EXPECT_EQ(nullptr, g_accidentStations[4].texts);

    // Deleting the last record only lowers the count; an index past it changes nothing.
    DeleteAccidentUnitAt(3);
    EXPECT_EQ(2, g_accidentUnitCount);
    // The slot past the new count still reads 4: it is not cleared, so only entries up to the
    // count may be taken as live.
    EXPECT_EQ(4, g_accidentUnits[3].unit);
    // Index 7 is past the four records allocated, so the range has to be checked before a record
    // is touched.
    DeleteAccidentUnitAt(7);
    EXPECT_EQ(2, g_accidentUnitCount);
}

}  // namespace
