// Reading the map sections: what the reader derives, the edge cases of the row forms, and the
// checks of every index a file gives (bad rows reported and skipped, references to missing
// records cleared), so nothing is written out of bounds.
#include <gtest/gtest.h>

#include "sections_fixture.h"
#include "shown_path.h"

namespace {

using sections_test::Lf;
using sections_test::SectionedText;

class MapSections : public sections_test::SectionsTest {
protected:
    // The text of the filled map, ready to be edited section by section.
    SectionedText Written() {
        FillEverySection();
        return SectionedText(Lf(Save("base.kqp")));
    }
    // The one warning box of a read, or "" when none was shown.
    std::string Warning() const {
        std::string text;
        for (const auto& b : Boxes())
            if (b.caption == "ファイル読み込み警告") text += b.text;
        return text;
    }
    static void Replace(std::string& s, const std::string& from, const std::string& to) {
        std::size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
    }
};

TEST_F(MapSections, HeaderWithoutStructSizeUsesTheFallbacks) {
    SectionedText s = Written();
    std::string& h = s.content["temp.kqd"];
    h.erase(h.find("[StructSize]"));
    ASSERT_EQ(LoadText(s.Join()), 1);

    EXPECT_EQ(g_railCapacity, 4096);
    EXPECT_EQ(g_pRailCapacity, 2048);
    EXPECT_EQ(g_pointCapacity, 256);
    EXPECT_EQ(g_targetCapacity, 256);
    EXPECT_EQ(g_stationCapacity, 128);
    EXPECT_EQ(g_stationDrawCapacity, 256);
    EXPECT_EQ(g_rowCapacity, 64);
    EXPECT_EQ(g_jumpCapacity, 256);
    EXPECT_EQ(g_trainCapacity, 256);
    EXPECT_EQ(g_unitCapacity, 1024);
    EXPECT_EQ(g_diagramCapacity, 8196);
    // Indexes that fit are read; details grow as they are appended.
    EXPECT_EQ(g_railCount, 8);
    EXPECT_EQ(g_pointCount, 2);
    EXPECT_EQ(g_detailTable->count, 3);
    // Route levers and buttons fall back to no records: their rows do not fit and are reported.
    EXPECT_EQ(g_routeLeverCapacity, 1);
    EXPECT_EQ(g_routeLeverCount, 0);
    EXPECT_EQ(g_routeButtonCount, 0);
    EXPECT_NE(Warning().find("route_lever.csv 1行目: レコード番号1は範囲外です（0～0）。"), std::string::npos) << Warning();
    EXPECT_NE(Warning().find("route_button.csv 2行目: レコード番号2は範囲外です（0～0）。"), std::string::npos);
}

TEST_F(MapSections, RowsOutsideTheAllocationAreReportedAndSkipped) {
    SectionedText s = Written();
    s.content["rail.csv"] += "  9,  0,  0,  0, 1,  0,  0,  0, 50, 100,   0,   0,   0,   0,   0, 0,   0,  0, 0,"
                             "   0,   0,   0,   0,外,外\n -1,  0,\n";
    s.content["station.csv"] += " 3,   0, 0, 1, 0, 0, 0, 0,   0,   0,X,X,X\n";
    ASSERT_EQ(LoadText(s.Join()), 1);

    EXPECT_EQ(g_railCount, 8);
    EXPECT_STRNE(g_rails[8].shortName, "外");
    EXPECT_EQ(g_stationCount, 2);
    ASSERT_EQ(Boxes().size(), 1u);  // one report for the whole read
    const std::string w = Warning();
    EXPECT_NE(w.find("rail.csv 10行目: レコード番号9は範囲外です（1～8）。この行は読み込みません。"), std::string::npos) << w;
    EXPECT_NE(w.find("rail.csv 11行目: レコード番号-1は範囲外です"), std::string::npos);
    EXPECT_NE(w.find("station.csv 4行目: レコード番号3は範囲外です（1～2）。"), std::string::npos);
}

// positions and rails index the fixed 20 x 20 matrices of a point.
TEST_F(MapSections, PointRowsThatDoNotFitTheMatricesAreSkipped) {
    struct Case {
        const char* row;
        const char* message;
    } cases[] = {
        {" 1, 0,21, 2,0, 0,1,   0,  0,P,", "positionsの値21は範囲外です（0～20）。"},
        {" 1, 0, 2,21,0, 0,1,   0,  0,P,", "railCountの値21は範囲外です（0～20）。"},
        {" 1, 0,-1, 2,0, 0,1,   0,  0,P,", "positionsの値-1は範囲外です（0～20）。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        boxes_.Clear();
        SectionedText s = Written();
        s.content["point1.csv"] = std::string(c.row) + "\n";
        s.content["point2.csv"] = "";
        ASSERT_EQ(LoadText(s.Join()), 1);
        EXPECT_EQ(g_pointCount, 0);
        EXPECT_EQ(g_points[1].positions, 0);
        EXPECT_NE(Warning().find(std::string("point1.csv 1行目: ") + c.message), std::string::npos) << Warning();
    }
}

TEST_F(MapSections, PointPositionOutsideItsPositionsBecomesZero) {
    SectionedText s = Written();
    s.content["point1.csv"] = " 1, 5, 2, 2,4, 3,1,  30, -4,A1,\n";
    s.content["point2.csv"] = "";
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_points[1].position, 0);
    EXPECT_EQ(g_points[1].normalPosition, 0);
    EXPECT_EQ(g_points[1].positions, 2);
    EXPECT_NE(Warning().find("positionの値5は範囲外のため0にしました（0～1）。"), std::string::npos) << Warning();
    EXPECT_NE(Warning().find("normalPositionの値3は範囲外のため0にしました（0～1）。"), std::string::npos);
}

TEST_F(MapSections, Point2FieldWithoutTrailingCommaIsLost) {
    SectionedText s = Written();
    std::string& p2 = s.content["point2.csv"];
    Replace(p2, "  -2,   2,\n", "  -2,   2\n");
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_points[1].nextLinks[1][1], -2);
    EXPECT_EQ(g_points[1].prevLinks[1][1], 0);  // "   2" had no comma
    EXPECT_EQ(g_points[2].rails[2], 6);          // the next line is read as usual
    EXPECT_TRUE(Warning().empty());
}

TEST_F(MapSections, Point2RowsAreBoundedByTheRailSlots) {
    SectionedText s = Written();
    // A point without positions: every field after the index is a rail.
    s.content["point1.csv"] = " 1, 0, 0, 2,0, 0,1,   0,  0,P,\n";
    std::string row = " 1,";
    for (int k = 1; k <= 25; ++k) row += " 1,";
    s.content["point2.csv"] = row + "\n 7,  1,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_points[1].rails[0], 1);
    EXPECT_EQ(g_points[1].rails[19], 1);
    const std::string w = Warning();
    EXPECT_NE(w.find("point2.csv 1行目: レールが20本を超えています。残りは読み込みません。"), std::string::npos) << w;
    EXPECT_NE(w.find("point2.csv 2行目: ポイント7はpoint1にありません。この行は読み込みません。"), std::string::npos);
}

TEST_F(MapSections, PlatformRowsAreCheckedAgainstTheirTarget) {
    SectionedText s = Written();
    // Target 1 has two platforms, target 2 one; target 2 gets no row of its own.
    s.content["platform.csv"] =
        " 1, 1,  2,  0,2,1,2番,２番線,\n"
        " 1, 2,  5,  6,1,1,3番,３番線,\n"
        " 9, 0,  5,  6,1,1,X,X,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    ASSERT_NE(g_targets[1].platforms, nullptr);
    EXPECT_EQ(g_targets[1].platforms[1].railA, 2);
    EXPECT_EQ(g_targets[1].platforms[0].railA, 0);  // no row: cleared
    EXPECT_STREQ(g_targets[1].platforms[0].name, "");
    ASSERT_NE(g_targets[2].platforms, nullptr);  // every target owns as many records as it counts
    EXPECT_EQ(g_targets[2].platformCount, 1);
    EXPECT_EQ(g_targets[2].platforms[0].railA, 0);
    const std::string w = Warning();
    EXPECT_NE(w.find("platform.csv 2行目: 番線の位置2はターゲット1の番線数2を超えています。"), std::string::npos) << w;
    EXPECT_NE(w.find("platform.csv 3行目: ターゲット9はありません。"), std::string::npos);
}

TEST_F(MapSections, PlatformCountBeyondTheRailsIsRefused) {
    SectionedText s = Written();
    Replace(s.content["target.csv"], " 2,20, 2, 1,246912,1,", " 2,20, 2, 1,246912,9,");
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_targetCount, 1);
    EXPECT_NE(Warning().find("target.csv 3行目: platformCountの値9は範囲外です（0～8）。"), std::string::npos) << Warning();
    // Its platform row no longer has a platform to fill.
    EXPECT_NE(Warning().find("platform.csv 3行目: ターゲット2はありません。"), std::string::npos);
}

TEST_F(MapSections, RowZeroKeepsItsDefaultWhenTheFileHasNone) {
    SectionedText s = Written();
    std::string& rows = s.content["row.csv"];
    rows.erase(0, rows.find('\n') + 1);
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_rows[0].originY, 100);
    EXPECT_EQ(g_rows[0].originX, 0);
    EXPECT_EQ(g_rowCount, 2);

    // A row 0 in the file is stored in record 0.
    s.content["row.csv"] = " 0,  7,  8,    9,   10\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_rows[0].originX, 7);
    EXPECT_EQ(g_rows[0].shiftY, 10);
    EXPECT_EQ(g_rowCount, 0);
}

TEST_F(MapSections, DetailsAreNumberedByTheirOrderInTheFile) {
    SectionedText s = Written();
    s.content["detail.csv"] = "40,  5, 30, 80, 45, -3,  0,\n 7,  3, 10, 60, 45, -1,  0,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    ASSERT_EQ(g_detailTable->count, 2);
    EXPECT_EQ(g_detailTable->records[1].rail, 5);
    EXPECT_EQ(g_detailTable->records[2].rail, 3);
}

TEST_F(MapSections, RailDirectionComesFromTheDrawing) {
    SectionedText s = Written();
    // Rail 1 drawn with both ends at x 10.
    Replace(s.content["rail.csv"], "  10,  20,  20,  20,東1", "  10,  10,  20,  20,東1");
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_rails[1].drawX1, g_rails[1].drawX2);
    EXPECT_EQ(g_rails[1].direction, 2);
    EXPECT_EQ(g_rails[3].direction, 1);
    EXPECT_EQ(g_rails[1].aspect, 0);
}

TEST_F(MapSections, StationsWithOneShortNameShareTheFirstMelody) {
    SectionedText s = Written();
    Replace(s.content["station.csv"], "C,中,中駅", "C,東,中駅");
    Replace(s.content["sound.ini"], "中=発車メロディ２.wav", "東=second.wav");
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_STREQ(g_stations[1].melodyFile, "east.wav");
    EXPECT_STREQ(g_stations[2].melodyFile, "east.wav");
}

TEST_F(MapSections, WithoutSoundSectionTheDefaultsApply) {
    SectionedText s = Written();
    s.Remove("sound.ini");
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_STREQ(g_stations[1].melodyFile, "station.wav");
    EXPECT_STREQ(g_stations[2].melodyFile, "station.wav");
    EXPECT_STREQ(storage::g_doorOpenSound, "open.wav");
    EXPECT_STREQ(storage::g_doorCloseSound, "close.wav");
}

TEST_F(MapSections, LastLineWithoutNewlineIsNotRead) {
    SectionedText s = Written();
    // route_button.csv last in the text, its last line cut off by the end of the text.
    s.Remove("route_button.csv");
    s.order.push_back("route_button.csv");
    s.content["route_button.csv"] = "  1,  1,0,2,1, 2,  71,  45,\n  2,  2,1,1,1, 2,  72,  45,";
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_routeButtonCount, 1);
    EXPECT_EQ(g_routeButtons[2].lever, 0);
}

TEST_F(MapSections, ReferencesToMissingRecordsAreClearedAndReported) {
    SectionedText s = Written();
    // Rail 3: next rail 99, twin 77 (no such rails); rail 4 keeps its link -2 (closed link to 2).
    Replace(s.content["rail.csv"], "  3,  2,  2,  2, 1,  0,  0,  1, 63, 300,   5,   1,   4,",
            "  3,  2,  2,  2, 1,  0,  0,  1, 63, 300,  99,   1,  77,");
    Replace(s.content["p_rail.csv"], "  4,1, 4,  7,  8,1,", "  4,1, 4,  7, 18,1,");
    Replace(s.content["detail.csv"], " 2,  4,", " 2, 40,");
    Replace(s.content["route_button.csv"], "  2,  2,1,", "  2,  9,1,");
    ASSERT_EQ(LoadText(s.Join()), 1);

    EXPECT_EQ(g_rails[3].nextRail, 0);
    EXPECT_EQ(g_rails[3].twinRail, 0);
    EXPECT_EQ(g_rails[3].prevRail, 1);
    EXPECT_EQ(g_rails[4].nextRail, -2);
    EXPECT_EQ(g_pRails[4].railB, 0);
    EXPECT_EQ(g_detailTable->records[2].rail, 0);
    EXPECT_EQ(g_routeButtons[2].lever, 0);
    const std::string w = Warning();
    EXPECT_NE(w.find("rail.csv レコード3: nextRailの99に当たるRailがないため0にしました。"), std::string::npos) << w;
    EXPECT_NE(w.find("rail.csv レコード3: twinRailの77に当たるRailがないため0にしました。"), std::string::npos);
    EXPECT_NE(w.find("p_rail.csv レコード4: railBの18に当たるRailがないため0にしました。"), std::string::npos);
    EXPECT_NE(w.find("detail.csv レコード2: railの40に当たるRailがないため0にしました。"), std::string::npos);
    EXPECT_NE(w.find("route_button.csv レコード2: leverの9に当たるRouteLeverがないため0にしました。"),
              std::string::npos);
}

TEST_F(MapSections, PointMatricesAreCheckedAgainstTheRails) {
    SectionedText s = Written();
    Replace(s.content["point2.csv"], " 1,  2,0,   3,", " 1, 12,0, -30,");
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_points[1].rails[0], 0);
    EXPECT_EQ(g_points[1].nextLinks[0][0], 0);
    EXPECT_EQ(g_pRails[1].point, 0);  // the cleared rail no longer gives PRail 1 the point
    const std::string w = Warning();
    EXPECT_NE(w.find("point2.csv レコード1: rails[0]の12に当たるRailがないため0にしました。"), std::string::npos) << w;
    EXPECT_NE(w.find("nextLinks[0]の-30に当たるRail"), std::string::npos);
}

TEST_F(MapSections, RailNamesAreCompletedAfterTheSignalSection) {
    SectionedText s = Written();
    // Rail 1 without a name, rail 3 with the short name 名無し (its twin is rail 4, 中2).
    Replace(s.content["rail.csv"], "東1,本線上り\n", "東1,\n");
    Replace(s.content["rail.csv"], "中1,本線上り\n", "名無し,本線上り\n");
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_STREQ(g_rails[1].name, "東1");
    EXPECT_STREQ(g_rails[1].displayName, "東1（上り）");
    EXPECT_STREQ(g_rails[3].shortName, "中2");
    EXPECT_STREQ(g_rails[3].name, "本線上り");
}

// The row form has no quoting: a text with the separator or a line break is written in a form
// that stays one field, and the file reads back to the same bytes.
TEST_F(MapSections, TextsWithSeparatorsOrLineBreaksStayInTheirField) {
    FillEverySection();
    SetText(g_stations[1].name, sizeof g_stations[1].name, "東,駅\n本\r館");
    SetText(g_rails[2].shortName, sizeof g_rails[2].shortName, "ab,cdefghijklmnopq,");  // 20 bytes
    SetText(g_targets[1].letterName, sizeof g_targets[1].letterName, "x\xE9");  // lone lead byte
    const std::string first = Save("a.kqp");
    SectionedText s(Lf(first));
    EXPECT_NE(s.content["station.csv"].find(",E,東,東，駅 本 館\n"), std::string::npos);
    // 20 bytes: the full-width commas take two, so the text is cut to what a record holds.
    EXPECT_NE(s.content["rail.csv"].find(",ab，cdefghijklmnopq,本線下り\n"), std::string::npos);
    EXPECT_NE(s.content["target.csv"].find(",x,東,東駅\n"), std::string::npos);

    ASSERT_EQ(LoadText(Lf(first)), 1);
    EXPECT_TRUE(Warning().empty()) << Warning();
    EXPECT_STREQ(g_stations[1].name, "東，駅 本 館");
    EXPECT_STREQ(g_rails[2].shortName, "ab，cdefghijklmnopq");
    EXPECT_STREQ(g_rails[2].name, "本線下り");
    EXPECT_EQ(g_rails[2].length, 200);
    EXPECT_EQ(Save("b.kqp"), first);
}

// sound.ini keys are the stations' short names: one that would start a section of the dia text
// gets a leading blank, one that cannot be an ini key is left out (its melody reads as the
// default), and neither disturbs the other lines.
TEST_F(MapSections, MelodyKeysThatCouldBreakTheTextAreKeptSafe) {
    FillEverySection();
    SetText(g_stations[1].shortName, sizeof g_stations[1].shortName, "#1");
    SetText(g_stations[1].melodyFile, sizeof g_stations[1].melodyFile, "one.wav");
    SetText(g_stations[2].shortName, sizeof g_stations[2].shortName, "a=b");
    const std::string first = Save("a.kqp");
    SectionedText s(Lf(first));
    EXPECT_EQ(s.content["sound.ini"].find("[発メロ]\n #1=one.wav\n\n[ドア開]\n"), 0u);
    EXPECT_EQ(s.content.count("1=one.wav"), 0u);

    ASSERT_EQ(LoadText(Lf(first)), 1);
    EXPECT_STREQ(g_stations[1].melodyFile, "one.wav");
    EXPECT_STREQ(g_stations[2].melodyFile, "station.wav");
    EXPECT_STREQ(storage::g_doorOpenSound, "dopen.wav");
}

TEST_F(MapSections, SoundKeys) {
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        {"東", "東"},     {"#1", " #1"},   {"[x]", ""},     {" [x", ""},      {";c", ""},
        {"a=b", ""},      {"", ""},        {"  ", ""},      {"a,b", "a，b"},  {"表示", "表示"},
    };
    for (const Case& c : cases) EXPECT_EQ(storage::SoundKey(c.name, 21), c.key) << c.name;
}

TEST_F(MapSections, BadStructSizeFailsTheRead) {
    SectionedText s = Written();
    Replace(s.content["temp.kqd"], "Rail=8\n", "Rail=-5\n");
    EXPECT_EQ(LoadText(s.Join()), 0);
    ASSERT_GE(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
    EXPECT_NE(Boxes()[0].text.find("[StructSize]のRail=-5"), std::string::npos) << Boxes()[0].text;
}

TEST_F(MapSections, MissingSectionFileFailsTheRead) {
    SectionedText s = Written();
    s.Remove("station.csv");
    EXPECT_EQ(LoadText(s.Join()), 0);
    ASSERT_GE(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "読み込みファイル'" + testpaths::Shown(Path("station.csv")) + "'は開けませんでした。\n");
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
    // What was read before stays, and points at nothing that was not read: the user may go on.
    EXPECT_EQ(g_railCount, 8);
    EXPECT_EQ(g_rails[1].station, 0);
    EXPECT_EQ(g_rails[1].target, 0);
    EXPECT_EQ(g_rails[1].twinRail, 2);
    EXPECT_EQ(g_points[1].labelRow, 0);
}

// A read that stops after the targets leaves every target with its platform records.
TEST_F(MapSections, TargetsOwnTheirPlatformsAsSoonAsTheyAreRead) {
    SectionedText s = Written();
    s.Remove("platform.csv");
    EXPECT_EQ(LoadText(s.Join()), 0);
    ASSERT_NE(g_targets[1].platforms, nullptr);
    EXPECT_EQ(g_targets[1].platformCount, 2);
    EXPECT_EQ(g_targets[1].platforms[1].railA, 0);
    ASSERT_NE(g_targets[2].platforms, nullptr);
}

TEST_F(MapSections, ARefusedStructSizeLeavesNoDisruptionCountBehind) {
    SectionedText s = Written();
    Replace(s.content["temp.kqd"], "Point=2\n", "Point=x\n");
    AllocAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 3);
    g_accidentRailCount = 3;
    EXPECT_EQ(LoadText(s.Join()), 0);
    EXPECT_EQ(g_accidentRails, nullptr);
    EXPECT_EQ(g_accidentRailCount, 0);
}

// The ini reader trims blanks and removes a pair of quotes: such values are written quoted.
TEST_F(MapSections, SoundValuesReadBackAsTheyWere) {
    FillEverySection();
    SetText(g_stations[1].melodyFile, sizeof g_stations[1].melodyFile, " a.wav ");
    SetText(g_stations[2].melodyFile, sizeof g_stations[2].melodyFile, "\"q.wav\"");
    SetText(storage::g_doorOpenSound, sizeof storage::g_doorOpenSound, "'x'");
    SetText(g_series[1].atcSound, sizeof g_series[1].atcSound, "a\nb");
    const std::string first = Save("a.kqp");
    SectionedText s(Lf(first));
    EXPECT_NE(s.content["sound.ini"].find("東=\" a.wav \"\n中=\"\"q.wav\"\"\n"), std::string::npos)
        << s.content["sound.ini"];
    EXPECT_NE(s.content["sound.ini"].find("series_1=a b\n"), std::string::npos);
    ASSERT_EQ(LoadText(Lf(first)), 1);
    EXPECT_STREQ(g_stations[1].melodyFile, " a.wav ");
    EXPECT_STREQ(g_stations[2].melodyFile, "\"q.wav\"");
    EXPECT_STREQ(storage::g_doorOpenSound, "'x'");
    EXPECT_EQ(Save("b.kqp"), first);
}

}  // namespace
