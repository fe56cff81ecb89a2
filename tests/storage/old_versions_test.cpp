// Reading dia data of older versions: hand-written files in the row forms of their versions go
// through the header and table readers, and the converted tables are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "services/view_manager.h"
#include "model/dia_type.h"
#include "model/passenger.h"
#include "model/signal_set.h"
#include "storage/old_versions.h"
#include "timetable_sections_fixture.h"

namespace {

using Sections = std::map<std::string, std::string>;

// Header key and file name of every section a header may name.
struct Key {
    const char* key;
    const char* file;
};
const Key kKeys[] = {
    {"rail", "rail.csv"},
    {"p_rail", "p_rail.csv"},
    {"point1", "point1.csv"},
    {"point2", "point2.csv"},
    {"target", "target.csv"},
    {"station", "station.csv"},
    {"station_draw", "station_draw.csv"},
    {"platform", "platform.csv"},
    {"row", "row.csv"},
    {"jump", "jump.csv"},
    {"detail", "detail.csv"},
    {"signal_set", "signal_set.csv"},
    {"signal", "signal.csv"},
    {"series", "series.csv"},
    {"train_type", "train_type.csv"},
    {"train", "train.csv"},
    {"unit", "unit.csv"},
    {"diagram", "diagram.csv"},
    {"d_event", "d_event.csv"},
    {"d_type", "d_type.csv"},
    {"d_mode", "d_mode.csv"},
    {"d_pattern", "d_pattern.csv"},
    {"velocity", "velocity.csv"},
    {"require_time", "require_time.csv"},
    {"s_time", "s_time.csv"},
    {"stop_time", "stop_time.csv"},
    {"passenger", "passenger.csv"},
    {"route_lever", "route_lever.csv"},
    {"route_button", "route_button.csv"},
    {"accident_between", "accident_between.csv"},
    {"accident_rail", "accident_rail.csv"},
    {"accident_point", "accident_point.csv"},
    {"accident_unit", "accident_unit.csv"},
    {"accident_station", "accident_station.csv"},
    {"sound", "sound.ini"},
    {"crew_msg", "crew_msg.ini"},
};

class OldVersions : public sections_test::TimetableTest {
protected:
    void SetUp() override {
        TimetableTest::SetUp();
        storage::RegisterOldVersionConversions();
        oldMap_ = g_oldMapFolder;
        ASSERT_EQ(std::system(("mkdir '" + OsPath("old_map") + "'").c_str()), 0);
        plat::CopyText(g_oldMapFolder, (dir_ + "old_map\\").c_str());
    }
    void TearDown() override {
        plat::CopyText(g_oldMapFolder, oldMap_.c_str());
        g_viewManager = nullptr;
        TimetableTest::TearDown();
    }

    // Reads a file of `version` made of the sections given (file name -> rows, in the form of
    // that version); every other section is there and empty. The series rows serve under both
    // of their names, the running times likewise, and every section is also one of the fixed
    // files the oldest versions take from the program's folder.
    int LoadOld(int version, Sections sections, const std::string& moreHeader = "") {
        if (sections.count("series.csv")) sections["train_type.csv"] = sections["series.csv"];
        if (sections.count("require_time.csv")) sections["s_time.csv"] = sections["require_time.csv"];
        std::string header = plat::Format("[Q-VEX]\nversion=%d\n\n[ファイル]\n", version);
        for (const Key& k : kKeys) {
            header += std::string(k.key) + "=" + k.file + "\n";
            const std::string rows = storage_test::Crlf(sections[k.file]);
            WriteRaw(k.file, rows);
            WriteRaw(std::string("old_map/") + k.file, rows);
        }
        header += "\n[マップ]\nSignalVersion=1126\n\n" + moreHeader;
        WriteRaw("temp.kqd", storage_test::Crlf(header));
        plat::CopyText(g_sectionPaths[kSecHeader], Path("temp.kqd").c_str());
        storage::DiaHeaderHooks hooks;
        hooks.readTables = [] { return storage::ReadDiaTables(nullptr); };
        return storage::ReadDiaHeader(hooks);
    }

    std::string oldMap_;
};

std::string Str(const char* s) { return s; }

// ---- map: stations, targets, platforms ----------------------------------------------------------

// Two stations and a stopping place of a version-1000 map (station rows: index, passengerBase,
// name), with a siding of its own; the rails' target column is ignored in this version.
const char kRails1000[] =
    // idx,station,target,speed,length,next,prev,twin,pRail,stop,claim,x1,x2,y1,y2,short,name
    "1,1,9,60,100,3,0,2,1,90,0,10,20,30,30,東駅1,東駅上\n"
    "2,1,9,60,100,0,4,1,1,90,0,20,10,34,34,東駅2,東駅下\n"
    "3,0,9,80,500,5,1,4,2,0,0,20,40,30,30,東中間,本線\n"
    "4,0,9,80,500,2,6,3,2,0,0,40,20,34,34,東中間,本線\n"
    "5,0,9,60,100,7,3,6,3,50,0,40,50,30,30,信1,信号場上\n"
    "6,0,9,60,100,4,0,5,3,50,0,50,40,34,34,信2,信号場下\n"
    "7,2,9,60,100,0,5,0,4,80,0,50,60,30,30,中駅1,中駅\n"
    "8,0,9,25,80,0,0,0,5,40,0,60,70,40,40,中引上,引上線\n";
// idx, sectionKind, electrification (ignored before 1110), railA, railB, open
const char kPRails1000[] = "1,0,3,1,2,1\n2,0,3,3,4,1\n3,1,3,5,6,1\n4,0,3,7,0,1\n5,0,3,8,0,1\n";

TEST_F(OldVersions, Version1000BuildsTargetsFromStationsAndStoppingRails) {
    ASSERT_EQ(LoadOld(1000, {{"rail.csv", kRails1000},
                             {"p_rail.csv", kPRails1000},
                             {"station.csv", " 1, 500,東駅\n 2, 300,中駅\n"},
                             // idx, station, x1, x2, y1, y2: no row column yet
                             {"station_draw.csv", " 1, 1,  10,  60,   5,  15\n 2, 2,  70,  90,   5,  15\n"},
                             {"sound.ini", "[発メロ]\n中駅=naka.wav\n"},
                             // crossSectionTarget, name: taken from the program's fixed file
                             {"d_mode.csv", " 1,2,全線\n"}}),
              1);

    // Stations of the old layout, with the fixed values of that version.
    ASSERT_EQ(g_stationCount, 2);
    const Station& east = g_stations[1];
    EXPECT_EQ(east.passengerBase, 500);
    EXPECT_EQ(east.crossSectionOrder, 0);
    EXPECT_EQ(g_stations[2].crossSectionOrder, 1);
    EXPECT_EQ(east.scale, 2);
    EXPECT_EQ(east.melodyTime, 10);
    EXPECT_EQ(east.doorCloseMin, 5);
    EXPECT_EQ(east.doorCloseMid, 7);
    EXPECT_EQ(east.doorCloseMax, 15);
    EXPECT_EQ(east.passengerParam1, 0);
    EXPECT_EQ(Str(east.letterName), "東駅");
    EXPECT_EQ(Str(east.shortName), "東駅");
    EXPECT_EQ(Str(east.name), "東駅");
    EXPECT_EQ(Str(east.melodyFile), "station.wav");
    EXPECT_EQ(Str(g_stations[2].melodyFile), "naka.wav");

    // One target per station, then one per stopping place without a station (twins share it).
    ASSERT_EQ(g_targetCount, 4);
    for (int t = 1; t <= 2; ++t) {
        SCOPED_TRACE(t);
        const Target& tg = g_targets[t];
        EXPECT_EQ(tg.key, t);
        for (int a : tg.axisPosition) EXPECT_EQ(a, g_stations[t].passengerBase);
        EXPECT_EQ(Str(tg.letterName), Str(g_stations[t].name));
        EXPECT_EQ(Str(tg.shortName), Str(g_stations[t].name));
        EXPECT_EQ(Str(tg.name), Str(g_stations[t].name));
    }
    const Target& signalBox = g_targets[3];
    EXPECT_EQ(signalBox.key, 0);
    EXPECT_EQ(signalBox.trackNameDisplay, 1);
    for (int a : signalBox.axisPosition) EXPECT_EQ(a, -1);
    EXPECT_EQ(Str(signalBox.letterName), "信1");
    EXPECT_EQ(Str(signalBox.shortName), "信1");
    EXPECT_EQ(Str(signalBox.name), "信号場上");
    EXPECT_EQ(Str(g_targets[4].name), "引上線");

    const int targets[9] = {0, 1, 1, 0, 0, 3, 3, 2, 4};
    for (int r = 1; r <= 8; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(g_rails[r].target, targets[r]);
        EXPECT_EQ(g_rails[r].yardTarget, 0);  // before 1010 no rail has a yard target
        EXPECT_EQ(g_rails[r].signalSet, 1);
        EXPECT_EQ(g_rails[r].row, 0);
    }
    EXPECT_EQ(g_pRails[3].sectionKind, 1);
    EXPECT_EQ(g_pRails[3].electrification, 0);

    // Platforms from the track pieces of each target's stopping rails, named by their rails.
    ASSERT_EQ(g_targets[1].platformCount, 1);
    EXPECT_EQ(g_targets[1].platforms[0].railA, 1);
    EXPECT_EQ(g_targets[1].platforms[0].railB, 2);
    ASSERT_EQ(g_targets[3].platformCount, 1);
    EXPECT_EQ(g_targets[3].platforms[0].railA, 5);
    ASSERT_EQ(g_targets[4].platformCount, 1);
    EXPECT_EQ(Str(g_targets[4].platforms[0].name), "引上");

    // Boxes of the stations from their own section; no rows, jumps, levers or details.
    ASSERT_EQ(g_stationDrawCount, 2);
    EXPECT_EQ(g_stationDraws[2].station, 2);
    EXPECT_EQ(g_stationDraws[2].row, 0);
    EXPECT_EQ(g_stationDraws[2].drawX1, 70);
    EXPECT_EQ(g_stationDraws[2].drawY2, 15);
    EXPECT_EQ(g_rowCount, 0);
    EXPECT_EQ(g_jumpCount, 0);
    EXPECT_EQ(g_routeLeverCount, 0);
    EXPECT_EQ(g_routeButtonCount, 0);
    EXPECT_EQ(g_detailTable->count, 0);

    ASSERT_EQ(g_dModeCount, 1);
    EXPECT_EQ(g_dModes[1].crossSectionTarget, 2);
    EXPECT_EQ(g_dModes[1].editProtected, 1);
    EXPECT_EQ(Str(g_dModes[1].name), "全線");
}

TEST_F(OldVersions, BeforeVersion1000TheStationRowsHoldTheDrawingBoxes) {
    // idx, station (0: a station of its own), x1, x2, y1, y2, passengerBase, name. Row 3 draws
    // station 1 a second time; row 4 is a station with a box of its own again.
    const char stations[] =
        " 1, 0,  10,  40,   5,  15, 500,東駅\n"
        " 2, 0,  50,  80,   5,  15, 300,中駅\n"
        " 3, 1,  90, 120,   5,  15, 999,無視\n"
        " 4, 0, 130, 160,   5,  15, 200,西駅\n"
        " 0, 0,   1,   1,   1,   1,   1,零\n";
    ASSERT_EQ(LoadOld(999, {{"rail.csv", kRails1000}, {"p_rail.csv", kPRails1000}, {"station.csv", stations}}), 1);

    ASSERT_EQ(g_stationDrawCount, 4);
    const int drawn[5] = {0, 1, 2, 1, 4};
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(g_stationDraws[d].station, drawn[d]);
        EXPECT_EQ(g_stationDraws[d].row, 0);
        EXPECT_EQ(g_stationDraws[d].drawX1, 40 * d - 30);
        EXPECT_EQ(g_stationDraws[d].drawY1, 5);
    }
    // Only rows of stations of their own make stations (and their targets).
    ASSERT_EQ(g_stationCount, 4);
    EXPECT_EQ(Str(g_stations[3].name), "");
    EXPECT_EQ(g_stations[3].passengerBase, 0);
    EXPECT_EQ(Str(g_stations[4].name), "西駅");
    EXPECT_EQ(g_stations[4].passengerBase, 200);
    EXPECT_EQ(g_stations[4].crossSectionOrder, 3);
    EXPECT_EQ(g_targets[4].key, 4);
    EXPECT_EQ(g_targets[4].axisPosition[9], 200);
    EXPECT_EQ(Str(g_targets[4].name), "西駅");
    EXPECT_EQ(g_targets[3].key, 0);  // no station, no target made with it
    // The stopping place without a station comes after all four.
    EXPECT_EQ(g_targetCount, 6);
    EXPECT_EQ(g_rails[5].target, 5);
    EXPECT_EQ(g_rails[8].target, 6);
}

TEST_F(OldVersions, OldStationRowsOutsideTheTablesAreReportedAndSkipped) {
    // Four stations and targets fit; the fifth station still gets no target.
    const std::string header = "[StructSize]\nStation=5\nTarget=3\nStationDraw=2\n";
    ASSERT_EQ(LoadOld(1000, {{"station.csv", " 1,1,A\n 4,4,D\n 6,6,F\n-1,1,M\n"}}, header), 1);
    EXPECT_EQ(g_stationCount, 4);
    EXPECT_EQ(g_targets[1].key, 1);
    EXPECT_EQ(g_targetCount, 3);  // the stations' targets that fit
    const std::string w = Warning();
    EXPECT_NE(w.find("station.csv 2行目: 駅4のターゲットを作る場所がありません"), std::string::npos) << w;
    EXPECT_NE(w.find("station.csv 3行目: Stationの番号6は範囲外です"), std::string::npos) << w;
    EXPECT_NE(w.find("station.csv 4行目: Stationの番号-1は範囲外です"), std::string::npos) << w;

    boxes_.Clear();
    ASSERT_EQ(LoadOld(999, {{"station.csv", " 3, 0, 1, 2, 3, 4, 5,C\n"}}, header), 1);
    EXPECT_EQ(g_stationCount, 0);
    EXPECT_NE(Warning().find("StationDrawの番号3は範囲外です（1～2）"), std::string::npos) << Warning();
}

TEST_F(OldVersions, StoppingPlacesBeyondTheTargetTableAreReportedOnce) {
    const std::string header = "[StructSize]\nTarget=3\n";
    ASSERT_EQ(LoadOld(1000, {{"rail.csv", kRails1000}, {"p_rail.csv", kPRails1000},
                             {"station.csv", " 1, 500,東駅\n 2, 300,中駅\n"}},
                      header),
              1);
    EXPECT_EQ(g_targetCount, 3);
    EXPECT_EQ(g_rails[5].target, 3);
    EXPECT_EQ(g_rails[8].target, 0);
    const std::string w = Warning();
    EXPECT_NE(w.find("rail.csv レコード8: 停車位置のターゲットを作る場所がありません（ターゲットは3個まで）。"),
              std::string::npos)
        << w;
}

// ---- map: values derived per row ----------------------------------------------------------------

// A rail row of the given version: the columns the version has, in order.
std::string RailRow(int version, int i, int target, int yard, int x1, int x2, int y) {
    std::string row = plat::Format("%d,0,%d,", i, target);
    if (version >= 1060) row += plat::Format("%d,2,", yard);  // yardTarget, signalSet
    if (version >= 1130) row += "0,0,0,";
    row += "60,100,0,0,0,0,90,";
    if (version >= 1150) row += "5,300,";
    row += "0,";
    if (version >= 1010) row += "0,";
    row += plat::Format("%d,%d,%d,%d,R%d,レール%d\n", x1, x2, y, y, i, i);
    return row;
}

TEST_F(OldVersions, RailYardTargetsAndDrawingByVersion) {
    struct Case {
        int version;
        int yard;  // yard target of a rail with target 1
        int set;
        int lowered;  // how far rails of direction 1 moved
    };
    const Case cases[] = {
        {1010, 1, 1, 2}, {1059, 1, 1, 2}, {1060, 2, 2, 2}, {1129, 2, 2, 2}, {1130, 2, 2, 0}, {1150, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string rails = RailRow(c.version, 1, 1, 2, 10, 20, 50) + RailRow(c.version, 2, 1, 2, 20, 10, 50);
        ASSERT_EQ(LoadOld(c.version, {{"rail.csv", rails}, {"target.csv", "1,1,\n2,2,\n"}}), 1);
        ASSERT_EQ(g_railCount, 2);
        EXPECT_EQ(g_rails[1].target, 1);
        EXPECT_EQ(g_rails[1].yardTarget, c.yard);
        EXPECT_EQ(g_rails[1].signalSet, c.set);
        ASSERT_EQ(g_rails[1].direction, 1);
        EXPECT_EQ(g_rails[1].drawY1, 50 - c.lowered);
        EXPECT_EQ(g_rails[1].drawY2, 50 - c.lowered);
        ASSERT_EQ(g_rails[2].direction, 2);
        EXPECT_EQ(g_rails[2].drawY1, 50);
        EXPECT_EQ(Str(g_rails[2].shortName), "R2");
        EXPECT_EQ(g_rails[1].gradient, c.version >= 1150 ? 5 : 0);
    }
}

TEST_F(OldVersions, TargetShortNamesBefore1150AreTheLetterNames) {
    // key; [1140] scale, timeDisplay, reserved; axis x10; letterName, [1150] shortName, name.
    const char targets1100[] = " 1, 7,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,東,東駅\n";
    const char targets1140[] = " 1, 7, 2, 1,     5,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,東,東駅\n";
    const char targets1150[] = " 1, 7, 2, 1,     5,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,E,東,東駅\n";
    struct Case {
        int version;
        const char* rows;
        const char* shortName;
        int scale;
    };
    const Case cases[] = {{1100, targets1100, "東", 0}, {1140, targets1140, "東", 2}, {1150, targets1150, "東", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_EQ(LoadOld(c.version, {{"target.csv", c.rows}}), 1);
        ASSERT_EQ(g_targetCount, 1);
        const Target& t = g_targets[1];
        EXPECT_EQ(t.key, 7);
        EXPECT_EQ(t.scale, c.scale);
        EXPECT_EQ(t.axisPosition[9], 9);
        EXPECT_EQ(Str(t.shortName), c.shortName);
        EXPECT_EQ(Str(t.name), "東駅");
        EXPECT_EQ(t.trackNameDisplay, 1);
        EXPECT_EQ(t.platformCount, 0);  // no stopping rail: no platform is built
    }
}

TEST_F(OldVersions, StationShortNamesBefore1150AreTheLetterNames) {
    // passengerBase .. doorCloseMax, [1030] the two passenger figures, letterName, [1150]
    // shortName, name. The melody is looked up under the short name the station ends up with.
    const char sound[] = "[発メロ]\n東=east.wav\nE=e.wav\n";
    struct Case {
        int version;
        const char* rows;
        const char* shortName;
        const char* melody;
        int param1;
    };
    const Case cases[] = {
        {1020, " 1, 500, 0, 3,12, 5, 7,15,東,東駅\n", "東", "east.wav", 0},
        {1149, " 1, 500, 0, 3,12, 5, 7,15, 300,  40,東,東駅\n", "東", "east.wav", 300},
        {1150, " 1, 500, 0, 3,12, 5, 7,15, 300,  40,E,東,東駅\n", "東", "east.wav", 300},
        {1150, " 1, 500, 0, 3,12, 5, 7,15, 300,  40,東,E,東駅\n", "E", "e.wav", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_EQ(LoadOld(c.version, {{"station.csv", c.rows}, {"sound.ini", sound}}), 1);
        ASSERT_EQ(g_stationCount, 1);
        const Station& s = g_stations[1];
        EXPECT_EQ(s.scale, 3);
        EXPECT_EQ(s.melodyTime, 12);
        EXPECT_EQ(s.passengerParam1, c.param1);
        EXPECT_EQ(Str(s.shortName), c.shortName);
        EXPECT_EQ(Str(s.name), "東駅");
        EXPECT_EQ(Str(s.melodyFile), c.melody);
    }
}

// ---- signals ----------------------------------------------------------------------------------

TEST_F(OldVersions, SignalsBefore1060FormOneSetWithTheFixedAspectImages) {
    // lowest speed, red, green, blue: no set, no aspect behind, no texts yet.
    ASSERT_EQ(LoadOld(1050, {{"signal.csv", " 70,  0,255,  0\n 20,255,255,  0\n  0,255,  0,  0\n"}}), 1);

    ASSERT_EQ(g_signalSetCount, 1);
    EXPECT_EQ(g_signalSets[1].code, 0);
    EXPECT_EQ(Str(g_signalSets[1].name), "５現示信号機");
    EXPECT_EQ(Str(g_signalSets[1].secondName), "５現示信号機");

    struct Speed {
        int speed;
        int aspect;
        int behind;
        int image;
        int red, green;
    };
    const Speed speeds[] = {{1023, 70, 1023, 4, 0, 255}, {70, 70, 1023, 4, 0, 255}, {69, 20, 70, 2, 255, 255},
                            {20, 20, 70, 2, 255, 255},   {19, 0, 20, 1, 255, 0},    {0, 0, 20, 1, 255, 0}};
    for (const Speed& s : speeds) {
        SCOPED_TRACE(s.speed);
        EXPECT_EQ(SignalAspect(1, s.speed), s.aspect);
        EXPECT_EQ(SignalAspectBehind(1, s.speed), s.behind);
        EXPECT_EQ(SignalImageAt(1, s.speed), s.image);
        EXPECT_EQ(SignalColourAt(1, s.speed).red, s.red);
        EXPECT_EQ(SignalColourAt(1, s.speed).green, s.green);
    }
    // The five fixed images; the count is the largest one used.
    EXPECT_EQ(g_signalImageCount, 4);
    const char* names[6] = {"", "停止", "警戒", "注意", "減速", "進行"};
    const char* files[6] = {"", "Signal__R__.bmp", "SignalY__Y_.bmp", "Signal___Y_.bmp", "Signal_Y__G.bmp",
                            "Signal____G.bmp"};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(Str(g_signalImages[i].name), names[i]);
        EXPECT_EQ(Str(g_signalImages[i].file), files[i]);
    }
    EXPECT_EQ(Str(g_signalImages[6].name), "");
}

TEST_F(OldVersions, SignalImagesByLowestSpeed) {
    const int bounds[][2] = {{0, 1}, {1, 2}, {25, 2}, {26, 3}, {45, 3}, {46, 4}, {75, 4}, {76, 5}, {1023, 5}};
    for (const auto& b : bounds) EXPECT_EQ(storage::OldSignalImage(b[0]), b[1]) << b[0];
}

TEST_F(OldVersions, FromVersion1060TheSignalRowsNameTheirImages) {
    ASSERT_EQ(LoadOld(1060, {{"signal_set.csv", "  1, 10,自動,自動信号機\n"},
                             {"signal.csv", "  1, 30,  0,255,  0,青,blue.bmp\n  1,  0,255,  0,  0,赤,red.bmp\n"}}),
              1);
    EXPECT_EQ(g_signalSets[1].code, 10);
    EXPECT_EQ(g_signalImageCount, 2);
    EXPECT_EQ(Str(g_signalImages[SignalImageAt(1, 500)].name), "青");
    EXPECT_EQ(Str(g_signalImages[SignalImageAt(1, 0)].file), "red.bmp");
    EXPECT_EQ(SignalAspectBehind(1, 0), 30);  // before 1110: the speed of the row before
}

// ---- timetable: units and velocity types --------------------------------------------------------

// Series rows before 1040: cars .. maxSpeed, acceleration, five brakes, short name, name, image.
const char kSeries1000[] =
    " 1, 4, 80, 3,1300, 560,250,110,2867,1024,2048,3584,3072,4608,V10,V10形,v10.bmp\n"
    " 2, 6,120, 3,1300, 840,250, 95,2560,1024,2048,3584,3072,4608,V20,V20形,v20.bmp\n";

TEST_F(OldVersions, Before1070EveryTrainIsOneUnitAndEverySeriesAVelocityType) {
    struct Case {
        int version;
        const char* trains;  // idx, diagram, headRail, [35..1069] unit series / [<35] 3 ignored, name
        int series1, series2;
        const char* doorOpen;  // of series 1: its own from 1010, the default before
        const char* doorClose;
        const char* atc;
    };
    const Case cases[] = {
        {1000, " 1,  0,  1,  2,1列車\n 3,  0,  2,  1,回送\n", 2, 1, "o.wav", "close.wav", ""},
        {1069, " 1,  0,  1,  2,1列車\n 3,  0,  2,  1,回送\n", 2, 1, "x.wav", "", "atc.wav"},
        {30, " 1,  0,  1,  2,  2,  2,1列車\n 3,  0,  2,  2,  2,  2,回送\n", 1, 1, "o.wav", "close.wav", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_EQ(LoadOld(c.version, {{"rail.csv", kRails1000},
                                      {"series.csv", kSeries1000},
                                      {"train.csv", c.trains},
                                      {"sound.ini", "[ドア開]\nopen=o.wav\nseries_1=x.wav\n\n[ＡＴＣ]\nseries_1=atc.wav\n"}}),
                  1);
        ASSERT_EQ(g_trainCount, 3);
        ASSERT_EQ(g_unitCount, 3);
        EXPECT_EQ(Str(g_trains[3].name), "回送");
        EXPECT_EQ(g_trains[1].firstUnit, 1);
        EXPECT_EQ(g_trains[3].firstUnit, 3);
        const Unit& u1 = g_units[1];
        EXPECT_EQ(u1.train, 1);
        EXPECT_EQ(u1.diagram, 0);
        EXPECT_EQ(u1.prevUnit, 0);
        EXPECT_EQ(u1.nextUnit, 0);
        EXPECT_EQ(u1.series, c.series1);
        EXPECT_EQ(Str(u1.name), "1列車");
        EXPECT_EQ(g_units[3].train, 3);
        EXPECT_EQ(g_units[3].series, c.series2);
        EXPECT_EQ(g_units[2].train, 0);  // a train number not in the file makes no unit

        // One velocity type per series, measured with it.
        ASSERT_EQ(g_seriesCount, 2);
        ASSERT_EQ(g_velocityCount, 2);
        for (int v = 1; v <= 2; ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(g_velocities[v].measuringSeries, v);
            EXPECT_EQ(g_velocities[v].maxSpeed, g_series[v].maxSpeed);
            EXPECT_EQ(Str(g_velocities[v].name), Str(g_series[v].shortName));
            EXPECT_NE(g_velocities[v].requireTimes, nullptr);
        }
        EXPECT_EQ(Str(g_velocities[1].shortName), "V10形 4両");
        EXPECT_EQ(Str(g_velocities[2].shortName), "V20形 6両");
        EXPECT_EQ(g_series[1].maxSpeed, 110);
        EXPECT_EQ(g_series[1].turnaroundTime[2], 75);
        EXPECT_EQ(g_series[1].runningSoundSpeed, 90);
        EXPECT_EQ(Str(g_series[1].doorOpenSound), c.doorOpen);
        EXPECT_EQ(Str(g_series[1].doorCloseSound), c.doorClose);
        EXPECT_EQ(Str(g_series[1].atcSound), c.atc);
    }
}

TEST_F(OldVersions, UnitsMadeFromTrainsHaveTheirSeriesChecked) {
    // Train 1 names series 3 of two, train 2 one far outside the series array.
    boxes_.Answer(plat::IDYES).Answer(plat::IDNO);
    ASSERT_EQ(LoadOld(1000, {{"rail.csv", kRails1000},
                             {"series.csv", kSeries1000},
                             {"train.csv", " 1,  0,  1,  3,上り\n 2,  0,  2,500,下り\n"}}),
              1);
    ASSERT_EQ(g_unitCount, 2);
    EXPECT_EQ(g_units[1].series, 2);  // Yes: the last series
    EXPECT_EQ(g_units[2].series, 2);  // No, but the index would leave the array
    int asked = 0;
    for (const auto& b : Boxes()) asked += b.text.find("編成データが不正です。\n上り編成") == 0 ||
                                           b.text.find("編成データが不正です。\n下り編成") == 0;
    EXPECT_EQ(asked, 2);
    EXPECT_NE(Warning().find("形式500は範囲外のため2にしました。"), std::string::npos) << Warning();
}

TEST_F(OldVersions, RunningTimesBefore1070BelongToTheFirstVelocityType) {
    // fromRail, toRail, hours, minutes, seconds: velocity 1, kind 2.
    ASSERT_EQ(LoadOld(1060, {{"rail.csv", RailRow(1060, 1, 0, 0, 0, 1, 0) + RailRow(1060, 2, 0, 0, 0, 1, 0)},
                             {"series.csv", kSeries1000},
                             {"require_time.csv", "  1,  2, 0,03,20\n"}}),
              1);
    EXPECT_EQ(LookupRequireTime(1, 2, 2, 1), 200);
    EXPECT_EQ(Warning(), "");
}

TEST_F(OldVersions, VelocityNamesAreCutAtAWholeCharacter) {
    // "%s %d両" of a long series name: the velocity type's short name holds 20 bytes.
    ASSERT_EQ(LoadOld(1000, {{"series.csv", " 1,12, 80, 3,1300, 560,250,110,2867,1024,2048,3584,3072,4608,"
                                            "長い,とても長い形式名,a.bmp\n"}}),
              1);
    EXPECT_EQ(Str(g_velocities[1].shortName), "とても長い形式名 12");
    EXPECT_EQ(g_velocities[1].maxSpeed, 110);
}

// ---- timetable: running-time measurement --------------------------------------------------------

class RecordingController : public DiaEditControllerBase {
public:
    void TakeUndoSnapshot() override {}
    void AutoMeasureAllDias(PtrIntPair owner) override { calls.push_back(owner); }
    std::vector<PtrIntPair> calls;
};

TEST_F(OldVersions, OldTimetablesAreMeasuredByTheDiaEditController) {
    RecordingController controller;
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetDiaEditController(&controller);
    g_viewManager = &vm;
    storage::g_diaTableHooks = storage::DiaTableHooks{};
    storage::RegisterOldVersionConversions();  // installs the measurement into the empty hook

    ASSERT_EQ(LoadOld(1069, {{"series.csv", kSeries1000}}), 1);
    ASSERT_EQ(controller.calls.size(), 1u);
    EXPECT_EQ(controller.calls[0].first, nullptr);
    EXPECT_EQ(controller.calls[0].second, 0);
    const auto texts = BoxTexts();
    bool started = false, finished = false;
    for (const std::string& t : texts) {
        started |= t.find("バージョンが古いため変換処理を行います") != std::string::npos;
        finished |= t.find("変換処理が完了しました") != std::string::npos;
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(finished);

    ASSERT_EQ(LoadOld(1070, {{"series.csv", ""}}), 1);
    EXPECT_EQ(controller.calls.size(), 1u);  // only older timetables are measured

    // A hook the program installed stays.
    int own = 0;
    storage::g_diaTableHooks.autoMeasureAllDias = [&own](void*) { ++own; };
    storage::RegisterOldVersionConversions();
    ASSERT_EQ(LoadOld(1000, {}), 1);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(controller.calls.size(), 1u);

    // Without a controller, or without a view manager, the step is left out.
    storage::g_diaTableHooks = storage::DiaTableHooks{};
    storage::RegisterOldVersionConversions();
    vm.SetDiaEditController(nullptr);
    EXPECT_EQ(LoadOld(1000, {}), 1);
    g_viewManager = nullptr;
    EXPECT_EQ(LoadOld(1000, {}), 1);
    EXPECT_EQ(controller.calls.size(), 1u);
}



// ---- series tables ----------------------------------------------------------------------------

TEST_F(OldVersions, SeriesTablesBefore1150GiveTheirLineCountsButNoTable) {
    WriteRaw("table_acceleration_1.csv", " 10240,300\r\n 51200,200\r\n");
    WriteRaw("table_curve_limit_2.csv", " 400, 70\r\n");
    // cars .. maxSpeed, [1110] dataVersion first, electrification, gauge, times; [1070] keep, times.
    const char series1140[] =
        " 1,1110, 4, 80, 3,1300, 560,250,110,0,0,0,1,0,0,1067,30,60,75,40,60,80,40,60,80,"
        "2867,1024,2048,3584,3072,4608, 1,2023,4,1,9,5,30, 80,V10,V10形,v10.bmp,v10s.bmp\n"
        " 2,1110, 6,120, 3,1300, 840,250, 95,0,0,0,1,0,0,1067,30,60,75,40,60,80,40,60,80,"
        "2560,1024,2048,3584,3072,4608, 0,2023,4,1,9,5,30, 90,V20,V20形,v20.bmp,\n";
    ASSERT_EQ(LoadOld(1140, {{"series.csv", series1140}}), 1);
    ASSERT_EQ(g_seriesCount, 2);
    EXPECT_EQ(g_series[1].accelerationCount, 2);
    EXPECT_EQ(g_series[1].accelerationTable, nullptr);
    EXPECT_EQ(g_series[1].curveLimitCount, 0);
    EXPECT_EQ(g_series[2].accelerationCount, 0);
    EXPECT_EQ(g_series[2].curveLimitCount, 1);
    EXPECT_EQ(g_series[2].curveLimitTable, nullptr);
    EXPECT_EQ(g_series[1].keepCount, 1);
    EXPECT_EQ(g_series[1].runningSoundSpeed, 80);
    EXPECT_EQ(Str(g_series[1].image16), "v10s.bmp");
    EXPECT_EQ(g_series[1].gauge, 1067);

    // From 1150 the same sections are the tables.
    const char series1150[] =
        " 1,1150, 4, 80, 3,1300, 560,250,110,0,0,0,1,0,0,1067,30,60,75,40,60,80,40,60,80,"
        "2867,1024,2048,3584,3072,4608,0,   9,140,  8,0.090,1.320,0.0164,0.0280,0.0078,800.0,"
        " 1,2023,4,1,9,5,30, 80,V10,V10形,v10.bmp,v10s.bmp\n";
    ASSERT_EQ(LoadOld(1150, {{"series.csv", series1150}}), 1);
    EXPECT_EQ(g_series[1].accelerationCount, 2);
    ASSERT_NE(g_series[1].accelerationTable, nullptr);
    EXPECT_EQ(g_series[1].accelerationTable[1].x, 51200);
}

// ---- the lists of the first versions ------------------------------------------------------------

TEST_F(OldVersions, FirstVersionsHaveNoStopTimesAndNoPassengerDemand) {
    struct Case {
        int version;
        int stopTimes;
        int demands;
    };
    const Case cases[] = {{30, 0, 0}, {34, 0, 1}, {40, 0, 1}, {41, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Leftovers of an earlier load must not survive a file without the sections.
        delete[] g_stopTimes;
        g_stopTimes = new StopTime[2]{{1, 0, 0, 30, 0, 0}, {}};
        g_stopTimeCapacity = 1;
        ResetPassengerDemands();
        AppendPassengerEntry(Passenger{1, 2, 21600, 300});
        ASSERT_EQ(LoadOld(c.version, {{"station.csv", " 1,0,0,0,0,0,500,東\n 2,0,0,0,0,0,300,中\n"},
                                      {"rail.csv", kRails1000},
                                      // target, rail, turnaround, seconds
                                      {"stop_time.csv", "  0,  1,0,  40\n"},
                                      {"passenger.csv", "  1,  2, 120, 7,00,00\n"}}),
                  1);
        ASSERT_NE(g_stopTimes, nullptr);
        EXPECT_EQ(StopTimeListLength(g_stopTimes), c.stopTimes);
        if (c.stopTimes) {
            EXPECT_EQ(g_stopTimes[0].seconds, 40);
        }
        ASSERT_NE(g_passengerDemands, nullptr);
        ASSERT_EQ(g_passengerDemandCount, c.demands);
        EXPECT_EQ(g_passengerDemands[c.demands].fromStation, 0);  // the terminator
        if (c.demands) {
            EXPECT_EQ(g_passengerDemands[0].count, 120);
        }
    }
}

TEST_F(OldVersions, OldestPointRowsHaveNoControlModeOrLabelKind) {
    // Before 41: position, positions, rail count, label x, label y, key.
    ASSERT_EQ(LoadOld(40, {{"point1.csv", " 1, 1, 2, 2, 30, 40,P1\n"}}), 1);
    ASSERT_EQ(g_pointCount, 1);
    EXPECT_EQ(g_points[1].position, 1);
    EXPECT_EQ(g_points[1].positions, 2);
    EXPECT_EQ(g_points[1].controlMode, 0);
    EXPECT_EQ(g_points[1].normalPosition, 0);
    EXPECT_EQ(g_points[1].labelRow, 0);
    EXPECT_EQ(g_points[1].labelX, 30);
    EXPECT_EQ(g_points[1].labelY, 40);
    EXPECT_EQ(Str(g_points[1].key), "P1");
    // 41..1009: control mode and normal position follow the rail count.
    ASSERT_EQ(LoadOld(1000, {{"point1.csv", " 1, 1, 2, 2,4, 1, 30, 40,P1\n"}}), 1);
    EXPECT_EQ(g_points[1].controlMode, 4);
    EXPECT_EQ(g_points[1].normalPosition, 1);
    EXPECT_EQ(g_points[1].labelX, 30);
    EXPECT_EQ(g_points[1].labelRow, 0);
}

}  // namespace
