// The dia file header: its written layout, reading it back, the version gates of the section
// names, and the load steps around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fake_memory.h"
#include "model/settings.h"
#include "platform/fs/file.h"
#include "platform/sys/profile.h"
#include "storage/dia_header.h"
#include "storage/table_alloc.h"
#include "storage_fixture.h"
#include "shown_path.h"

namespace {

using storage_test::Crlf;

// Every global the header reads or writes, saved and restored around each test.
struct HeaderGlobals {
    // The numbers are kept under the names of their globals without the g_ prefix. The texts and
    // section paths are fixed character arrays as globals, so they are held here as strings.
    int dataVersion, wdiaMode, startTime, mapCode, mapPosCheck, passengerOff, spGraph, spHour, spTrain,
        fontSizeMode, scaleX, scaleY;
    DiaSetting dia;
    MapSetting map;
    std::string mapName, oldMap;
    std::vector<std::string> paths;

    // Must run before Restore: paths is empty until this fills it with one string for each entry
    // of g_sectionPaths, and Restore indexes it up to kSectionCount.
    void Save() {
        dataVersion = g_dataVersion, wdiaMode = g_wdiaMode, startTime = g_startTime, mapCode = g_mapCode;
        mapPosCheck = g_mapPosCheck, passengerOff = g_passengerOff, spGraph = g_spGraph, spHour = g_spHour;
        spTrain = g_spTrain, fontSizeMode = g_fontSizeMode, scaleX = g_displayScaleX, scaleY = g_displayScaleY;
        dia = g_diaSetting, map = g_mapSetting, mapName = g_mapName, oldMap = g_oldMapFolder;
        paths.assign(std::begin(g_sectionPaths), std::end(g_sectionPaths));
    }
    // Structures and numbers are assigned back, but the map name, the old map folder and the
    // section paths go through CopyText, because an array cannot be assigned. A global that a new
    // header key reads or writes needs a line in Save and one here, or its value leaks into the
    // next test.
    void Restore() const {
        g_dataVersion = dataVersion, g_wdiaMode = wdiaMode, g_startTime = startTime, g_mapCode = mapCode;
        g_mapPosCheck = mapPosCheck, g_passengerOff = passengerOff, g_spGraph = spGraph, g_spHour = spHour;
        g_spTrain = spTrain, g_fontSizeMode = fontSizeMode, g_displayScaleX = scaleX, g_displayScaleY = scaleY;
        g_diaSetting = dia, g_mapSetting = map;
        plat::CopyText(g_mapName, mapName.c_str());
        plat::CopyText(g_oldMapFolder, oldMap.c_str());
        for (int i = 0; i < kSectionCount; ++i) plat::CopyText(g_sectionPaths[i], paths[i].c_str());
    }
};

// The [ファイル] lines a current file has.
const char kFileKeys[] =
    "rail=rail.csv\np_rail=p_rail.csv\npoint1=point1.csv\npoint2=point2.csv\ntarget=target.csv\n"
    "station=station.csv\nstation_draw=station_draw.csv\nplatform=platform.csv\nrow=row.csv\n"
    "jump=jump.csv\ndetail=detail.csv\nsignal_set=signal_set.csv\nsignal=signal.csv\n"
    "series=series.csv\ntrain=train.csv\nunit=unit.csv\ndiagram=diagram.csv\nd_event=d_event.csv\n"
    "d_type=d_type.csv\nd_mode=d_mode.csv\nd_pattern=d_pattern.csv\nvelocity=velocity.csv\n"
    "require_time=require_time.csv\nstop_time=stop_time.csv\npassenger=passenger.csv\n"
    "route_lever=route_lever.csv\nroute_button=route_button.csv\n"
    "accident_between=accident_between.csv\naccident_rail=accident_rail.csv\n"
    "accident_point=accident_point.csv\naccident_unit=accident_unit.csv\n"
    "accident_station=accident_station.csv\nsound=sound.ini\ncrew_msg=crew_msg.ini\n";

// Gives the header tests a folder, saved globals and two ways in: WriteHeader turns the globals
// into text, and Parse turns a text into a DiaHeaderData without touching the globals.
// ApplyDiaHeader is the separate step that moves parsed values into the globals, so a test that
// wants the whole circle calls it itself.
class HeaderTest : public storage_test::StorageTest {
protected:
    // The globals are saved once the base fixture is set up and restored before it is torn down,
    // so the two nest like brackets. A test may then change the header globals freely, even when
    // an ASSERT leaves it early.
    void SetUp() override {
        StorageTest::SetUp();
        saved_.Save();
    }
    void TearDown() override {
        saved_.Restore();
        StorageTest::TearDown();
    }

    // The text stays in out.kqd, which several tests parse afterwards, and the next call
    // overwrites it. The checks are EXPECT and not ASSERT because a gtest ASSERT can stand only in
    // a function that returns void.
    std::string WriteHeader(const storage::StructSizes& sizes, bool snapshot,
                            const storage::DisplayWindowWriter& windows = {}) {
        std::FILE* f = plat::FOpen(Path("out.kqd").c_str(), "w");
        EXPECT_NE(f, nullptr);
        storage::WriteDiaHeader(f, sizes, snapshot, windows);
        EXPECT_EQ(std::fclose(f), 0);
        return ReadRaw("out.kqd");
    }

    // Writes a header text (LF form, stored with CR LF) and parses it.
    bool Parse(const std::string& text, storage::DiaHeaderData* d, std::string* error = nullptr) {
        // The file is h.kqd, apart from the out.kqd of WriteHeader, so parsing a text does not
        // disturb a written header. A caller that does not care about the message may leave out
        // error; the local string then takes it.
        WriteRaw("h.kqd", Crlf(text));
        std::string e;
        bool ok = storage::ParseDiaHeader(Path("h.kqd").c_str(), d, error ? error : &e);
        return ok;
    }
    // Builds the smallest header a version 1230 file may have, with the given groups after it.
    // There is no stack key, as that one is optional. The blank line closes the file group, so
    // groups must begin with its own bracketed name.
    static std::string Current(const std::string& groups) {
        return "[Q-VEX]\nversion=1230\n\n[ファイル]\n" + std::string(kFileKeys) + "\n" + groups;
    }

    HeaderGlobals saved_;
};

// The distances and speeds lie a little beside the defaults of new data, as 2100 against 2000 or
// 601 against 600, so a key that is dropped or swapped shows in the round trip instead of being
// hidden by a default.
void SetUnusualSettings() {
    g_wdiaMode = 1;
    // 91800 seconds, past midnight of the operating day. The header has to hold this as hour=25
    // and minute=30; wrapping it to 01:30 would lose a day.
    g_startTime = 25 * 3600 + 30 * 60;
    // The values stand in the order unit, standard, reverse, base_target, stop_time_velocity,
    // title, comment. The base_target of 3 is written with two digits, as 03.
    g_diaSetting = DiaSetting{15, 45, 120, 3, 0, "平日ダイヤ", ""};
    // The round trip expects RightDown to come back as 1 with this code. Codes 0 and 101 would
    // force it to 0, whatever the file says.
    g_mapCode = 55;
    plat::CopyText(g_mapName, "表示線");
    g_mapPosCheck = 0;
    MapSetting m{};
    m.SignalVersion = 1126;
    m.SafetyDevice = 2;  // never stored: comes back from UseATC
    m.UseATC = 2, m.UseATS = 1, m.UseInterlocking = 1, m.UseArea = 1, m.ElectriType = 2;
    m.UseCharacteristic = 1, m.RightDown = 1, m.ViewDirec = 1, m.AreaOrder = 1;
    m.RouteWarningDist = 2100, m.RouteCheckDist = 410, m.BreakSpareDist = 11, m.LimitSpareDist = 51;
    m.StopSpareDist = 16, m.SignalFindDist = 601, m.MaxSpeed = 130, m.ReAccelSpeed = 6;
    m.GuidanceSpeed = 16, m.HandleATC = 280;
    g_mapSetting = m;
    g_fontSizeMode = 0, g_displayScaleX = 4096, g_displayScaleY = 2048;
    g_passengerOff = 1, g_spGraph = 0, g_spHour = 1, g_spTrain = 5;  // any non-zero is written as 1
}

// Keys that follow each other in the file get different numbers, so two lines in the wrong order
// would fail the layout test. AccidentBetween is 0 to show that an empty table still gets its
// line.
storage::StructSizes SomeSizes() {
    storage::StructSizes s;
    s.Rail = 120, s.PRail = 60, s.Point = 8, s.Target = 9, s.Station = 5, s.StationDraw = 6, s.Row = 2;
    s.Jump = 1, s.Detail = 3, s.RouteLever = 4, s.RouteButton = 7, s.AccidentBetween = 0;
    s.AccidentRail = 1, s.AccidentPoint = 2, s.AccidentUnit = 3, s.AccidentStation = 4;
    s.Diagram = 300, s.Train = 20, s.Unit = 40;
    return s;
}

// Windows 0 and 3 are open, with a gap between them, and each writes its own index plus one:
// window 3 gives ViewType=4. A writer that counted open windows instead of passing the index would
// give 2.
storage::DisplayWindowWriter TwoWindows() {
    storage::DisplayWindowWriter w;
    w.isOpen = [](int i) { return i == 0 || i == 3; };
    w.writeViewState = [](std::FILE* f, int i) { std::fprintf(f, "ViewType=%d\n", i + 1); };
    return w;
}

TEST_F(HeaderTest, WritesTheLayoutByteForByte) {
    SetUnusualSettings();
    // An older version is set first so that the check below can tell that writing a header itself
    // moves g_dataVersion to 1230.
    g_dataVersion = 1000;
    std::string written = WriteHeader(SomeSizes(), true, TwoWindows());
    EXPECT_EQ(g_dataVersion, 1230);

    std::string windows;
    // A closed window takes two lines with no blank line after them, while an open one has its
    // view state and then a blank line. All 16 groups are written, whether open or not.
    for (int i = 0; i < 16; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "[DisplayWindow%02d]\n", i);
        windows += buf;
        if (i == 0 || i == 3) windows += "Open=1\nViewType=" + std::to_string(i + 1) + "\n\n";
        else windows += "Open=0\n";
    }
    // The text is put together with plain line ends and turned into CR LF only for the comparison.
    // The signal version appears twice, as signal_version and as SignalVersion, and SafetyDevice
    // has no line. The spTrain value of 5 comes out as SPTrain=1.
    const std::string expected =
        "[Q-VEX]\nversion=1230\nWdiaMode=1\n\n"
        "[ファイル]\n" + std::string(kFileKeys) + "stack=stack.csv\n\n"
        "[開始時刻]\nhour=25\nminute=30\nsecond=00\n\n"
        "[ダイヤ設定]\nunit=15\nstandard=45\nreverse=120\nbase_target=03\nstop_time_velocity=00\n"
        "DiaTitle=平日ダイヤ\ndia_comment=\n\n"
        "[マップ]\nsignal_version=1126\nmap_code=55\nmap_name=表示線\nMapPosCheck=0\nSignalVersion=1126\n"
        "UseATC=2\nUseATS=1\nUseInterlocking=1\nUseArea=1\nElectriType=2\nUseCharacteristic=1\n"
        "RightDown=1\nViewDirec=1\nAreaOrder=1\nRouteWarningDist=2100\nRouteCheckDist=410\n"
        "BreakSpareDist=11\nLimitSpareDist=51\nStopSpareDist=16\nSignalFindDist=601\nMaxSpeed=130\n"
        "ReAccelSpeed=6\nGuidanceSpeed=16\nHandleATC=280\n\n"
        "[表示設定]\nfont_size_mode=0\nscale_x=4096\nscale_y=2048\n\n" +
        windows +
        "[乗客数]\nSPAvoid=1\nSPGraph=0\nSPHour=1\nSPTrain=1\n\n"
        "[StructSize]\nRail=120\nPRail=60\nPoint=8\nTarget=9\nStation=5\nStationDraw=6\nRow=2\nJump=1\n"
        "Detail=3\nRouteLever=4\nRouteButton=7\nAccidentBetween=0\nAccidentRail=1\nAccidentPoint=2\n"
        "AccidentUnit=3\nAccidentStation=4\nDiagram=300\nTrain=20\nUnit=40\n\n";
    EXPECT_EQ(written, Crlf(expected));
}

TEST_F(HeaderTest, WithoutSnapshotThereIsNoStackKey) {
    std::string written = WriteHeader(SomeSizes(), false);
    EXPECT_EQ(written.find("stack="), std::string::npos);
    // The search takes in the blank line and the next group, so it also shows that crew_msg is the
    // last key of its group when the stack key is left out.
    EXPECT_NE(written.find("crew_msg=crew_msg.ini\r\n\r\n[開始時刻]"), std::string::npos);
    // Without window hooks every track-panel group is a closed one.
    EXPECT_NE(written.find("[DisplayWindow00]\r\nOpen=0\r\n[DisplayWindow01]"), std::string::npos);
}

// A line break in a text would start a line of the header (or a section of the dia text); written
// as a space it keeps the text, and the comment typed on several lines reads back whole.
TEST_F(HeaderTest, TextsWithLineBreaksCannotInjectLines) {
    // Unchanged, the middle line of this title would read as the marker that starts the rail
    // section of a dia text, and the last one as a row of it.
    plat::CopyText(g_diaSetting.DiaTitle, "title\n#rail.csv\n1,2,");
    plat::CopyText(g_diaSetting.dia_comment, "一行目\r\n二行目");
    plat::CopyText(g_mapName, "name\r\n[StructSize]");
    std::string written = WriteHeader(SomeSizes(), false);
    // Each character of a line break becomes a blank of its own: the LF in the title leaves one
    // blank, the CR LF in the comment and in the map name leaves two.
    EXPECT_NE(written.find("DiaTitle=title #rail.csv 1,2,\r\ndia_comment=一行目  二行目\r\n"), std::string::npos);
    EXPECT_NE(written.find("map_name=name  [StructSize]\r\nMapPosCheck"), std::string::npos);
    EXPECT_EQ(written.find("\n#rail"), std::string::npos);
    // The header has a real [StructSize] group further down, so looking for the name alone would
    // always find one. The MapPosCheck line after it is what would follow an injected group.
    EXPECT_EQ(written.find("\n[StructSize]\r\nMapPosCheck"), std::string::npos);

    // Clears the title and the comment, so the texts checked below can come only from the file.
    g_diaSetting = DiaSetting{};
    storage::DiaHeaderData d;
    std::string error;
    ASSERT_TRUE(storage::ParseDiaHeader(Path("out.kqd").c_str(), &d, &error)) << error;
    storage::ApplyDiaHeader(d);
    EXPECT_STREQ(g_diaSetting.dia_comment, "一行目  二行目");
    EXPECT_STREQ(g_diaSetting.DiaTitle, "title #rail.csv 1,2,");
}

// The texts read back as they were typed: the reading of a key trims the blanks at the ends of a
// value and takes a pair of quotes off it, so such a text is written inside a pair of quotes.
TEST_F(HeaderTest, TextsInQuotesOrWithBlanksAtTheirEndsReadBackAsTyped) {
    // Two texts in a pair of quotes, blanks in front, a blank behind, nothing but two quotes, a
    // quote on one side only, and quotes that do not enclose the whole text. The third and fourth
    // would lose their blanks if written bare, the first two their quotes.
    const char* const texts[] = {"\"快速\"", "'各停'", "  平日ダイヤ", "末尾 ", "\"\"", "\"片側", "a \"b\" c"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        plat::CopyText(g_diaSetting.DiaTitle, text);
        plat::CopyText(g_diaSetting.dia_comment, text);
        plat::CopyText(g_mapName, text);
        const std::string first = WriteHeader(SomeSizes(), false);
        // Without this, a text that the parse dropped would still be in its global and the
        // comparison would pass.
        g_diaSetting = DiaSetting{};
        g_mapName[0] = '\0';
        storage::DiaHeaderData d;
        std::string error;
        ASSERT_TRUE(storage::ParseDiaHeader(Path("out.kqd").c_str(), &d, &error)) << error;
        storage::ApplyDiaHeader(d);
        EXPECT_STREQ(g_diaSetting.DiaTitle, text);
        EXPECT_STREQ(g_diaSetting.dia_comment, text);
        EXPECT_STREQ(g_mapName, text);
        // Written again, the texts' lines are the same.
        const std::string second = WriteHeader(SomeSizes(), false);
        // The newline in front ties each key to the start of a line. It is also why the end is
        // searched from a + 1: from a itself, the search would find that same newline and compare
        // two empty strings.
        for (const char* key : {"\nDiaTitle=", "\ndia_comment=", "\nmap_name="}) {
            const std::size_t a = first.find(key), b = second.find(key);
            ASSERT_NE(a, std::string::npos);
            ASSERT_NE(b, std::string::npos);
            EXPECT_EQ(first.substr(a, first.find('\n', a + 1) - a), second.substr(b, second.find('\n', b + 1) - b));
        }
    }
}

// Saving and reading again keeps every setting (SafetyDevice is derived from UseATC), and
// writing what was read gives the same bytes.
TEST_F(HeaderTest, WriteReadWriteIsByteExact) {
    SetUnusualSettings();
    // A copy, not a reference: the global is overwritten before the comparison and is needed again
    // as it was written.
    const MapSetting before = g_mapSetting;
    std::string first = WriteHeader(SomeSizes(), true, TwoWindows());

    // Each value is set to something the file does not hold, so one left unread shows. That is why
    // g_mapPosCheck and g_spGraph become 1 here while the others become 0: those two were written
    // as 0.
    g_mapSetting = MapSetting{};
    g_diaSetting = DiaSetting{};
    g_startTime = 0, g_mapCode = 0, g_mapName[0] = 0, g_wdiaMode = 0, g_mapPosCheck = 1;
    g_passengerOff = 0, g_spGraph = 1, g_spHour = 0, g_spTrain = 0;
    storage::DiaHeaderData d;
    std::string error;
    ASSERT_TRUE(storage::ParseDiaHeader(Path("out.kqd").c_str(), &d, &error)) << error;
    storage::ApplyDiaHeader(d);

    const MapSetting& m = g_mapSetting;
    EXPECT_EQ(m.SafetyDevice, 0);  // UseATC 2 reads as ATC; digital ATC never comes from a file
    // Both lists must keep the same order, since a failure names only the position: field 10 is
    // RouteWarningDist. SafetyDevice is in neither, because it is not stored and comes back as 0
    // where 2 was set.
    const int got[] = {m.SignalVersion, m.UseATC, m.UseATS, m.UseInterlocking, m.UseArea, m.ElectriType,
                       m.UseCharacteristic, m.RightDown, m.ViewDirec, m.AreaOrder, m.RouteWarningDist,
                       m.RouteCheckDist, m.BreakSpareDist, m.LimitSpareDist, m.StopSpareDist,
                       m.SignalFindDist, m.MaxSpeed, m.ReAccelSpeed, m.GuidanceSpeed, m.HandleATC};
    const int want[] = {before.SignalVersion, before.UseATC, before.UseATS, before.UseInterlocking,
                        before.UseArea, before.ElectriType, before.UseCharacteristic, before.RightDown,
                        before.ViewDirec, before.AreaOrder, before.RouteWarningDist, before.RouteCheckDist,
                        before.BreakSpareDist, before.LimitSpareDist, before.StopSpareDist,
                        before.SignalFindDist, before.MaxSpeed, before.ReAccelSpeed, before.GuidanceSpeed,
                        before.HandleATC};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
    EXPECT_EQ(g_startTime, 25 * 3600 + 30 * 60);
    EXPECT_STREQ(g_diaSetting.DiaTitle, "平日ダイヤ");
    EXPECT_EQ(g_diaSetting.base_target, 3);
    EXPECT_STREQ(g_mapName, "表示線");
    EXPECT_EQ(g_mapCode, 55);
    EXPECT_EQ(g_mapPosCheck, 0);
    EXPECT_EQ(g_wdiaMode, 1);
    EXPECT_EQ(g_dataVersion, 1230);
    // The weights put four flags into one number: 1 for passengerOff, 4 for spHour and 8 for
    // spTrain make 13, and spGraph adds nothing. The 5 set for spTrain comes back as 1, since only
    // zero or not zero is stored.
    EXPECT_EQ(g_passengerOff + g_spGraph * 2 + g_spHour * 4 + g_spTrain * 8, 1 + 4 + 8);
    EXPECT_TRUE(d.displayOpen[0] && d.displayOpen[3] && !d.displayOpen[1]);
    // The file holds bare names; reading puts the folder of the header in front of them.
    EXPECT_EQ(std::string(g_sectionPaths[kSecRail]), Path("rail.csv"));
    EXPECT_EQ(std::string(g_sectionPaths[kSecStack]), Path("stack.csv"));
    EXPECT_EQ(std::string(g_sectionPaths[kSecCrewMsg]), Path("crew_msg.ini"));

    std::string second = WriteHeader(SomeSizes(), true, TwoWindows());
    EXPECT_EQ(second, first);
}

// What a key missing from a file means is not what new data gets. HandleATC reads as 360 here but
// is 280 in NewDataDefaults, and UseATC reads as 1 here but is 0 there. Making the two agree would
// change how files without these keys load.
TEST_F(HeaderTest, MissingKeysReadTheirDefaults) {
    storage::DiaHeaderData d;
    std::string error;
    ASSERT_TRUE(Parse(Current(""), &d, &error)) << error;
    EXPECT_EQ(d.startTime, 6 * 3600);
    EXPECT_EQ(d.dia.unit, 15);
    EXPECT_EQ(d.dia.standard, 45);
    EXPECT_EQ(d.dia.reverse, 120);
    EXPECT_EQ(d.mapCode, 1);
    EXPECT_EQ(d.mapPosCheck, 1);
    EXPECT_EQ(d.map.UseATC, 1);
    EXPECT_EQ(d.map.SafetyDevice, 0);
    EXPECT_EQ(d.map.UseATS, 0);
    EXPECT_EQ(d.map.HandleATC, 360);
    EXPECT_EQ(d.map.RouteWarningDist, 2000);
    EXPECT_EQ(d.map.SignalFindDist, 600);
    EXPECT_EQ(d.map.GuidanceSpeed, 15);
    EXPECT_EQ(d.map.RightDown, 1);  // map code 1 forces it
    EXPECT_EQ(d.spGraph, 1);
    EXPECT_EQ(d.spHour + d.spTrain + d.passengerOff, 0);
    // An empty path is how a header without a stack key is told from one that has a snapshot.
    EXPECT_EQ(std::string(d.sectionPaths[kSecStack]), "");
}

// One [マップ] group and what four settings come to. The map text holds complete lines, each with its
// line end, because the test puts it straight after the group name.
struct MapCase {
    const char* what;
    std::string map;
    int signalVersion, safety, electri, rightDown;
};

// Each case gives a map_code, because a missing one reads as 1 and would force RightDown to 1. A
// setting that a case does not mention is checked as well: without UseATC the expected
// SafetyDevice is 0, as a missing UseATC reads as 1.
TEST_F(HeaderTest, MapSettingRules) {
    const std::vector<MapCase> cases = {
        {"SignalVersion 0 falls back to signal_version", "SignalVersion=0\nsignal_version=1126\nmap_code=5\n", 1126, 0, 0, 0},
        {"SignalVersion wins when set", "SignalVersion=1042\nsignal_version=1126\nmap_code=5\n", 1042, 0, 0, 0},
        {"UseATC 2 is ATC", "UseATC=2\nmap_code=5\n", 0, 0, 0, 0},
        {"UseATC 0 is ATS", "UseATC=0\nmap_code=5\n", 0, 1, 0, 0},
        {"UseElectri without ElectriType", "UseElectri=1\nmap_code=5\n", 0, 0, 1, 0},
        {"ElectriType 0 present", "UseElectri=1\nElectriType=0\nmap_code=5\n", 0, 0, 0, 0},
        {"map code 701 forces RightDown 1", "map_code=701\nRightDown=0\n", 0, 0, 0, 1},
        {"map code 101 forces RightDown 0", "map_code=101\nRightDown=1\n", 0, 0, 0, 0},
        {"map code 0 forces RightDown 0", "map_code=0\nRightDown=1\n", 0, 0, 0, 0},
        {"map code 702 forces RightDown 1", "map_code=702\nRightDown=0\n", 0, 0, 0, 1},
        {"other codes keep RightDown", "map_code=703\nRightDown=1\n", 0, 0, 0, 1},
        {"other codes keep RightDown 0", "map_code=703\n", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        storage::DiaHeaderData d;
        ASSERT_TRUE(Parse(Current("[マップ]\n" + c.map + "\n"), &d)) << c.what;
        EXPECT_EQ(d.map.SignalVersion, c.signalVersion) << c.what;
        EXPECT_EQ(d.map.SafetyDevice, c.safety) << c.what;
        // UseElectri counts only while there is no ElectriType key. With UseElectri=1 alone the
        // type is 1, but ElectriType=0 beside it gives 0, so the reader has to tell a key with the
        // value 0 from a missing one.
        EXPECT_EQ(d.map.ElectriType, c.electri) << c.what;
        EXPECT_EQ(d.map.RightDown, c.rightDown) << c.what;
    }
}

// 999999 hours are 3599996400 seconds, more than a 32-bit int holds, so the reader has to refuse
// them rather than let the sum overflow. A negative hour is accepted: -3600 + 1800 + 5 gives
// -1795.
TEST_F(HeaderTest, StartTimeOutOfRangeIsRefused) {
    storage::DiaHeaderData d;
    std::string error;
    EXPECT_FALSE(Parse(Current("[開始時刻]\nhour=999999\nminute=0\nsecond=0\n\n"), &d, &error));
    EXPECT_NE(error.find("開始時刻"), std::string::npos);
    ASSERT_TRUE(Parse(Current("[開始時刻]\nhour=-1\nminute=30\nsecond=5\n\n"), &d, &error));
    EXPECT_EQ(d.startTime, -3600 + 1800 + 5);
}

// A version-1150 header: detail is named, platform is not (it keeps its path), units and
// velocities are read.
TEST_F(HeaderTest, SectionNamesFollowTheVersion) {
    // A path is put in beforehand so that the end of the test can see whether ApplyDiaHeader left
    // it alone.
    plat::CopyText(g_sectionPaths[kSecPlatform], "\\kept\\platform.csv");
    std::string keys = kFileKeys;
    // The 22 characters are the whole line with its line end, so no empty line stays behind in the
    // group.
    keys.replace(keys.find("platform=platform.csv\n"), 22, "");
    storage::DiaHeaderData d;
    std::string error;
    ASSERT_TRUE(Parse("[Q-VEX]\nversion=1150\n[ファイル]\n" + keys, &d, &error)) << error;
    EXPECT_TRUE(d.sectionNamed[kSecDetail]);
    EXPECT_FALSE(d.sectionNamed[kSecPlatform]);
    // Sections not marked in sectionNamed are passed over here. Copying their empty parsed path
    // would wipe the platform path set above.
    storage::ApplyDiaHeader(d);
    EXPECT_EQ(std::string(g_sectionPaths[kSecDetail]), Path("detail.csv"));
    EXPECT_EQ(std::string(g_sectionPaths[kSecPlatform]), "\\kept\\platform.csv");
}

TEST_F(HeaderTest, OlderKeyNamesBelowTheirVersions) {
    // Version 999: series under train_type, running times under s_time; d_type, d_mode, d_pattern
    // and crew_msg come from the program's fixed files.
    ASSERT_EQ(std::system(("mkdir '" + OsPath("old_map") + "'").c_str()), 0);
    // Empty files are enough, since parsing the header asks only whether they are there and does
    // not read them.
    for (const char* f : {"d_type.csv", "d_mode.csv", "d_pattern.csv", "crew_msg.ini"}) WriteRaw(std::string("old_map/") + f, "");
    plat::CopyText(g_oldMapFolder, (dir_ + "old_map\\").c_str());
    // The file also has series and require_time, the newer names of train_type and s_time, each
    // pointing to never.csv. Reading either of them at this version would show up in the paths
    // checked below.
    const std::string text =
        "[Q-VEX]\nversion=999\n[ファイル]\nrail=r.csv\np_rail=p.csv\npoint1=a.csv\npoint2=b.csv\n"
        "station=s.csv\nsignal=g.csv\nsound=snd.ini\ntrain_type=tt.csv\nseries=never.csv\ntrain=t.csv\n"
        "diagram=d.csv\nd_event=e.csv\ns_time=st.csv\nrequire_time=never.csv\nstop_time=stop.csv\n"
        "passenger=pa.csv\n";
    storage::DiaHeaderData d;
    std::string error;
    ASSERT_TRUE(Parse(text, &d, &error)) << error;
    EXPECT_EQ(std::string(d.sectionPaths[kSecSeries]), Path("tt.csv"));
    EXPECT_EQ(std::string(d.sectionPaths[kSecRequireTime]), Path("st.csv"));
    EXPECT_EQ(std::string(d.sectionPaths[kSecDType]), dir_ + "old_map\\d_type.csv");
    EXPECT_EQ(std::string(d.sectionPaths[kSecCrewMsg]), dir_ + "old_map\\crew_msg.ini");
    EXPECT_EQ(std::string(d.sectionPaths[kSecUnit]), "");  // not in the file and not read before 1070
    EXPECT_FALSE(d.sectionNamed[kSecStationDraw]);
}

// Below the versions that name their tables, a header lists only a few files and the rest must lie
// in g_oldMapFolder. The test begins with no such folder, then adds one file at a time until the
// header is accepted.
TEST_F(HeaderTest, OldestVersionsNeedTheFixedTableFiles) {
    const std::string text = "[ファイル]\ntrain=t.csv\ndiagram=d.csv\nd_event=e.csv\ns_time=st.csv\n";
    storage::DiaHeaderData d;
    std::string error;
    g_oldMapFolder[0] = 0;
    EXPECT_FALSE(Parse(text, &d, &error));  // no version: 0
    EXPECT_NE(error.find("rail.csv"), std::string::npos);
    EXPECT_NE(error.find("バージョン0"), std::string::npos);

    ASSERT_EQ(std::system(("mkdir '" + OsPath("old_map") + "'").c_str()), 0);
    plat::CopyText(g_oldMapFolder, (dir_ + "old_map\\").c_str());
    // The order matters: it is the order in which the reader looks for the files. Each round
    // expects the message to name the first file still missing and then creates it, so the next
    // round moves on by one.
    const char* fixed[] = {"rail.csv", "p_rail.csv", "point1.csv", "point2.csv", "station.csv", "signal.csv",
                           "sound.ini", "train_type.csv", "d_type.csv", "d_mode.csv", "d_pattern.csv",
                           "crew_msg.ini"};
    for (const char* f : fixed) {
        EXPECT_FALSE(Parse(text, &d, &error)) << f;
        // The message shows the path with forward slashes, while the section paths keep their
        // backslashes. The closing quote makes the match end with the file name.
        EXPECT_NE(error.find(std::string("old_map/") + f + "'"), std::string::npos) << error;
        WriteRaw(std::string("old_map/") + f, "");
    }
    // With all twelve files there the same text passes. The tables it does not name come from the
    // old map folder, and the train table it names still lies beside the header.
    ASSERT_TRUE(Parse(text, &d, &error)) << error;
    EXPECT_EQ(std::string(d.sectionPaths[kSecRail]), dir_ + "old_map\\rail.csv");
    EXPECT_EQ(std::string(d.sectionPaths[kSecSeries]), dir_ + "old_map\\train_type.csv");
    EXPECT_EQ(std::string(d.sectionPaths[kSecTrain]), Path("t.csv"));
}

TEST_F(HeaderTest, SectionsTheVersionReadsMustBeNamed) {
    // The key is looked for in the message inside quotes, so an error about p_rail cannot pass for
    // one about rail.
    struct Case {
        const char* what;
        std::string text;
        const char* key;  // expected in the message, null when the header is fine
    } cases[] = {
        {"current file without rail", "[Q-VEX]\nversion=1230\n[ファイル]\np_rail=p.csv\n", "rail"},
        {"empty value", Current("").replace(Current("").find("rail=rail.csv"), 13, "rail="), "rail"},
        {"current file without stack is fine", Current(""), nullptr},
    };
    for (const auto& c : cases) {
        storage::DiaHeaderData d;
        std::string error;
        bool ok = Parse(c.text, &d, &error);
        if (!c.key) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(error.find(std::string("'") + c.key + "'"), std::string::npos) << error;
    }
    // Each key of a current file is needed on its own.
    std::string keys = kFileKeys;
    // Takes one line out of the full list in each round and leaves the others as they are. The
    // first round drops rail=rail.csv and goes on at 14, just behind its line end. A key added to
    // kFileKeys is covered without a change here, provided its line ends with a newline.
    for (std::size_t pos = 0; pos < keys.size();) {
        std::size_t end = keys.find('\n', pos);
        std::string line = keys.substr(pos, end - pos), key = line.substr(0, line.find('='));
        std::string without = keys.substr(0, pos) + keys.substr(end + 1);
        storage::DiaHeaderData d;
        std::string error;
        EXPECT_FALSE(Parse("[Q-VEX]\nversion=1230\n[ファイル]\n" + without, &d, &error)) << key;
        pos = end + 1;
    }
}

// The names come from a file that may have been made elsewhere, and each becomes a path in the
// folder of the header. A parent folder, a subfolder, an absolute path, a drive, a colon inside
// the name and a name too long are all refused with the same message.
TEST_F(HeaderTest, SectionNamesMustStayBesideTheHeader) {
    const std::vector<std::string> bad = {"..\\rail.csv", "..", "sub\\rail.csv", "/etc/passwd", "C:\\x.csv",
                                          "rail.csv:x", std::string(250, 'r')};
    for (const auto& name : bad) {
        std::string text = Current("");
        text.replace(text.find("rail=rail.csv"), 13, "rail=" + name);
        storage::DiaHeaderData d;
        std::string error;
        EXPECT_FALSE(Parse(text, &d, &error)) << name;
        EXPECT_NE(error.find("使用できません"), std::string::npos) << name;
    }
    std::string text = Current("");
    // The same rule on the last key of the group, to show that the check does not stop at the
    // first one.
    text.replace(text.find("crew_msg=crew_msg.ini"), 21, "crew_msg=..\\..\\x.ini");
    text += "[ファイル]\nstack=stack.csv\n";  // a second group of the same name is never read
    storage::DiaHeaderData d;
    EXPECT_FALSE(Parse(text, &d));
}

// The stack key may be missing, but once it is there its name is held to the same rule as the
// others.
TEST_F(HeaderTest, StackPathOnlyWhenNamed) {
    storage::DiaHeaderData d;
    std::string keys = Current("");
    keys.insert(keys.find("crew_msg="), "stack=stack.csv\n");
    ASSERT_TRUE(Parse(keys, &d));
    EXPECT_EQ(std::string(d.sectionPaths[kSecStack]), Path("stack.csv"));
    keys.replace(keys.find("stack=stack.csv"), 15, "stack=..\\s.csv");
    EXPECT_FALSE(Parse(keys, &d));
}

// value is put into the file as it stands, blanks and signs included. parsed means something only
// when the status is Ok.
struct SizeCase {
    const char* value;  // null: no key
    storage::StructSizeStatus status;
    int parsed;
};

// The accepted range is 0 to 262143. Blanks around the number and a plus sign are allowed;
// hexadecimal, trailing letters and a number too large for an int are not. A key without a value
// counts as Missing and not as Bad, which lets the caller use its fallback.
TEST_F(HeaderTest, StructSizeLookupChecksTheValue) {
    using S = storage::StructSizeStatus;
    const SizeCase cases[] = {
        {nullptr, S::Missing, 0}, {"", S::Missing, 0},        {"4095", S::Ok, 4095},
        {" 7 ", S::Ok, 7},        {"+12", S::Ok, 12},         {"0", S::Ok, 0},
        {"262143", S::Ok, 262143}, {"262144", S::Bad, 0},     {"-1", S::Bad, 0},
        {"abc", S::Bad, 0},       {"12abc", S::Bad, 0},       {"99999999999999999999", S::Bad, 0},
        {"0x10", S::Bad, 0},
    };
    for (const auto& c : cases) {
        // PRail stands first so that a search for Rail by part of a name would find 5. In the case
        // without a Rail key, that would give Ok instead of Missing.
        std::string text = "[StructSize]\nPRail=5\n";
        if (c.value) text += std::string("Rail=") + c.value + "\n";
        WriteRaw("s.kqd", Crlf(text));
        // A value the lookup does not return by itself. It must still be there unless the status
        // is Ok, so a caller may keep its own number in v across a failed lookup.
        int v = -99;
        std::string error;
        EXPECT_EQ(storage::LookupStructSize(Path("s.kqd").c_str(), "Rail", &v, &error), c.status)
            << (c.value ? c.value : "(none)");
        if (c.status == S::Ok) {
            EXPECT_EQ(v, c.parsed);
        } else {
            EXPECT_EQ(v, -99);
        }
        if (c.status == S::Bad) {
            EXPECT_NE(error.find("Rail"), std::string::npos);
        }
    }
}

// A missing size and a wrong one are treated differently: Diagram and PRail are not in the file
// and get 8195 and 2047, while Train=-3 is an error and is not replaced by a fallback. Series has
// no key among those written to [StructSize], so asking for it fails as well.
TEST_F(HeaderTest, StructSizeForUsesTheKindsFallback) {
    WriteRaw("s.kqd", Crlf("[StructSize]\nRail=10\nTrain=-3\n"));
    const std::string path = Path("s.kqd");
    int size = -1;
    std::string error;
    ASSERT_TRUE(storage::StructSizeFor(path.c_str(), model::Kind::Rail, &size, &error));
    EXPECT_EQ(size, 10);
    ASSERT_TRUE(storage::StructSizeFor(path.c_str(), model::Kind::Diagram, &size, &error));
    EXPECT_EQ(size, 8195);
    ASSERT_TRUE(storage::StructSizeFor(path.c_str(), model::Kind::PRail, &size, &error));
    EXPECT_EQ(size, 2047);
    EXPECT_FALSE(storage::StructSizeFor(path.c_str(), model::Kind::Train, &size, &error));
    EXPECT_NE(error.find("Train=-3"), std::string::npos);
    EXPECT_FALSE(storage::StructSizeFor(path.c_str(), model::Kind::Series, &size, &error));
}

// The members start with -1 and x, which are neither defaults nor values in the ini text, so an
// entry that the reader did not touch can be recognised.
struct Warning {
    int type = -1;
    int delay = -1;
    char wav_file[256] = "x";
    char name[24] = "x";
};

// Entry 0 stays as it was even though the ini has a [WE_NONE] group. Entry 4 takes its numbers and
// sound from [WE_ROUTE] but its name from the program.
TEST_F(HeaderTest, WarningSettingsComeFromTheSettingsIni) {
    WriteRaw("qvex.ini", Crlf("[WE_ROUTE]\ntype=7\ndelay=30\nwav_file=route.wav\n[WE_NONE]\ntype=3\n"));
    Warning w[11];
    storage::ReadWarningSettings(w, Path("qvex.ini").c_str());
    EXPECT_EQ(w[0].type, -1);  // WE_NONE is not touched
    EXPECT_STREQ(w[0].name, "x");
    EXPECT_EQ(w[4].type, 7);
    EXPECT_EQ(w[4].delay, 30);
    EXPECT_STREQ(w[4].wav_file, "route.wav");
    EXPECT_STREQ(w[4].name, "進路待ち");
    // Both tables are indexed by the entry number, with a filler at 0. Entry 4 has its default
    // delay of 10 here too, but the loop skips it because the ini sets it to 30.
    const int delays[11] = {0, 0, 0, 10, 10, 10, 10, 10, 10, 10, 0};
    const char* names[11] = {"", "運転支障発生時", "運転支障復旧時", "信号待ち", "進路待ち", "通知待ち",
                             "停止信号", "進路不定", "進路未構成", "デッドセクション", "番線重複"};
    for (int e = 1; e <= 10; ++e) {
        if (e == 4) continue;
        EXPECT_EQ(w[e].type, 1) << e;
        EXPECT_EQ(w[e].delay, delays[e]) << e;
        EXPECT_STREQ(w[e].wav_file, "") << e;
        EXPECT_STREQ(w[e].name, names[e]) << e;
    }
}

// ---- the load steps around the header ----

class ReadHeaderTest : public HeaderTest {
protected:
    void SetUp() override {
        HeaderTest::SetUp();
        // The hooks only note what they were called with and return a result the test has chosen.
        // A window is noted as its index and a sign, as 5+ for open and 6- for closed.
        hooks_.displayWindow = [this](int i, bool open, const char* section, const char* path) {
            windows_.push_back(std::to_string(i) + (open ? "+" : "-"));
            if (open) {
                EXPECT_EQ(std::string(path), Path("temp.kqd")) << section;
            }
        };
        hooks_.openDiaData = [this] {
            calls_ += "open;";
            return openResult_;
        };
        // The timer must be off while the tables are replaced, so the check sits inside the hook;
        // after the load it would be too late to see it.
        hooks_.readTables = [this] {
            calls_ += "tables;";
            EXPECT_FALSE(timer_);
            return tablesResult_;
        };
        hooks_.requestFreeAll = [this] { calls_ += "free;"; };
        hooks_.loadWarningSettings = [this] { calls_ += "warnings;"; };
        hooks_.checkRailData = [this] {
            calls_ += "rails;";
            return railResult_;
        };
        hooks_.setTimerEnabled = [this](bool on) { timer_ = on; };
        // ReadDiaHeader takes no path: it reads the file named in the header entry of
        // g_sectionPaths, so this must match the name that Read writes to.
        plat::CopyText(g_sectionPaths[kSecHeader], Path("temp.kqd").c_str());
    }
    int Read(const std::string& header) {
        WriteRaw("temp.kqd", Crlf(header));
        return storage::ReadDiaHeader(hooks_);
    }

    storage::DiaHeaderHooks hooks_;
    std::vector<std::string> windows_;
    // The calls in the order they came, each name closed by a semicolon. One comparison then
    // checks which steps ran, how often and in what order.
    std::string calls_;
    bool timer_ = true;
    // What the three hooks answer: 1 lets the load go on, 0 makes that step fail.
    int openResult_ = 1, tablesResult_ = 1, railResult_ = 1;
};

// The hook is called for all 16 windows, also for those the file has no group for, so that a
// window left open by the file before can be closed.
TEST_F(ReadHeaderTest, ReadsThenDrivesTheRestOfTheLoad) {
    ASSERT_EQ(Read(Current("[DisplayWindow00]\nOpen=0\n[DisplayWindow05]\nOpen=1\n")), 1);
    EXPECT_EQ(calls_, "tables;warnings;rails;");
    EXPECT_TRUE(timer_);
    ASSERT_EQ(windows_.size(), 16u);
    EXPECT_EQ(windows_[0], "0+");  // window 0 is always opened
    EXPECT_EQ(windows_[5], "5+");
    EXPECT_EQ(windows_[6], "6-");
    EXPECT_EQ(g_dataVersion, 1230);
    EXPECT_TRUE(Boxes().empty());
}

// Abort leaves the version and the tables alone. Retry hands over to openDiaData and returns 0
// even though that returned 1, so the caller does not go on with a load already done. Ignore loads
// the file and takes over its version, 1300.
TEST_F(ReadHeaderTest, NewerVersionAsksFirst) {
    const std::string newer = "[Q-VEX]\nversion=1300\n[ファイル]\n" + std::string(kFileKeys);
    g_dataVersion = 1110;
    boxes_.Answer(plat::IDABORT);
    EXPECT_EQ(Read(newer), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込み警告");
    EXPECT_EQ(Boxes()[0].type & plat::MB_TYPEMASK, plat::MB_ABORTRETRYIGNORE);
    EXPECT_EQ(g_dataVersion, 1110);
    EXPECT_EQ(calls_, "");

    boxes_.Answer(plat::IDRETRY);
    openResult_ = 1;
    EXPECT_EQ(Read(newer), 0);  // the new open has done its own load
    EXPECT_EQ(calls_, "open;");
    EXPECT_EQ(g_dataVersion, 1110);

    calls_.clear();
    boxes_.Answer(plat::IDIGNORE);
    EXPECT_EQ(Read(newer), 1);
    EXPECT_EQ(g_dataVersion, 1300);
    EXPECT_EQ(calls_, "tables;warnings;rails;");
}

// By the time this box appears the old tables may be gone, so Abort also asks for everything to be
// freed. Retry differs from the one in the version box: it returns what the new open returned,
// here 1. Ignore goes on with warnings and rails as if the read had succeeded.
TEST_F(ReadHeaderTest, FailedTableReadAsks) {
    tablesResult_ = 0;
    boxes_.Answer(plat::IDABORT);
    EXPECT_EQ(Read(Current("")), 0);
    EXPECT_EQ(calls_, "tables;free;");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "データの読み込みに失敗しました。\nこのまま続けた場合、正しく動作しない可能性があります。\n");
    EXPECT_TRUE(timer_);

    calls_.clear();
    openResult_ = 1;
    boxes_.Answer(plat::IDRETRY);
    EXPECT_EQ(Read(Current("")), 1);  // the result of the new open
    EXPECT_EQ(calls_, "tables;open;");

    calls_.clear();
    boxes_.Answer(plat::IDIGNORE);
    EXPECT_EQ(Read(Current("")), 1);
    EXPECT_EQ(calls_, "tables;warnings;rails;");
}

// This failure comes last, after the tables and the warnings, and returns 0 with the timer still
// off. Code that calls ReadDiaHeader cannot count on a running timer after a 0: the aborted table
// read above does turn it back on.
TEST_F(ReadHeaderTest, FailedRailCheckLeavesTheTimerSuspended) {
    railResult_ = 0;
    EXPECT_EQ(Read(Current("")), 0);
    EXPECT_EQ(calls_, "tables;warnings;rails;");
    EXPECT_FALSE(timer_);
}

// There is no file group, so the missing rail key fails the parse. The whole header is parsed
// before anything is applied, which is why the version and map name stay and no window or table
// hook is called.
TEST_F(ReadHeaderTest, BadHeaderIsReportedAndNothingApplied) {
    g_dataVersion = 1110;
    plat::CopyText(g_mapName, "before");
    EXPECT_EQ(Read("[Q-VEX]\nversion=1230\n[マップ]\nmap_name=after\n"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
    EXPECT_NE(Boxes()[0].text.find("'rail'"), std::string::npos);
    EXPECT_EQ(g_dataVersion, 1110);
    EXPECT_STREQ(g_mapName, "before");
    EXPECT_TRUE(windows_.empty());
    EXPECT_EQ(calls_, "");
}

// The header is read from disk once for the whole load, the table sizes included, however many
// values and windows it holds.
TEST_F(ReadHeaderTest, ReadsTheHeaderFileOnce) {
    std::string windows;
    for (int w = 0; w < storage::kDisplayWindowCount; ++w) {
        // 16 windows with 300 lines each make 4800 values, so a reader that opened the file for
        // each lookup would be far off the count below.
        windows += plat::Format("[DisplayWindow%02d]\nOpen=1\n", w);
        for (int k = 0; k < 300; ++k) windows += plat::Format("View%d=%d\n", k, k * w);
    }
    const std::string header = Current("[マップ]\nmap_name=一度だけ\n" + windows +
                                       "[StructSize]\nRail=12\nStation=3\nTrain=-1\n");
    storage::StructSizes sizes;
    std::string sizesError;
    // Replaces the hook of the fixture with one that asks for the sizes as the table reader does,
    // in the middle of the load. Train=-1 makes it return 0, and the box answered with Ignore lets
    // the load go on.
    hooks_.readTables = [&] {
        calls_ += "tables;";
        return storage::HeaderTableSizes(g_sectionPaths[kSecHeader], &sizes, &sizesError) ? 1 : 0;
    };
    boxes_.Answer(plat::IDIGNORE);  // the table reader refuses Train=-1
    const unsigned long long reads = plat::ProfileFileReads();
    ASSERT_EQ(Read(header), 1);
    EXPECT_EQ(plat::ProfileFileReads(), reads + 1);
    EXPECT_STREQ(g_mapName, "一度だけ");
    EXPECT_EQ(windows_[15], "15+");
    EXPECT_EQ(calls_, "tables;warnings;rails;");
    // The sizes are filled in even though the call failed because of Train, so sizes alone do not
    // tell whether it succeeded.
    EXPECT_EQ(sizes.Rail, 12);
    EXPECT_EQ(sizes.Station, 3);
    EXPECT_EQ(sizes.Diagram, 8195);  // missing: the kind's fallback
    EXPECT_NE(sizesError.find("Train=-1"), std::string::npos) << sizesError;

    // Outside a load the sizes come from the file itself.
    WriteRaw("other.kqd", Crlf("[StructSize]\nrail=7\n"));
    // The key is written as rail here and still found, so case does not matter in key names. This
    // path is not the header being loaded, so it costs a read of its own, which makes two in all.
    ASSERT_TRUE(storage::HeaderTableSizes(Path("other.kqd").c_str(), &sizes, &sizesError));
    EXPECT_EQ(sizes.Rail, 7);
    EXPECT_EQ(sizes.Station, 127);
    EXPECT_EQ(plat::ProfileFileReads(), reads + 2);
}

// Tables the machine has no room for are refused before anything of the header is applied and
// before the table reader frees the data already there.
TEST_F(ReadHeaderTest, TablesThatDoNotFitAreRefusedFirst) {
    g_dataVersion = 1110;
    plat::CopyText(g_mapName, "before");
    const std::string header = Current("[マップ]\nmap_name=after\n[StructSize]\nStation=5000\nTrain=5000\n");
    WriteRaw("sizes.kqd", Crlf(header));
    storage::StructSizes sizes;
    std::string error;
    ASSERT_TRUE(storage::HeaderTableSizes(Path("sizes.kqd").c_str(), &sizes, &error));
    const std::uint64_t total = storage::TableBytes(sizes), held = storage::TableBytes(storage::HeldTableSizes());
    // Both numbers are unsigned, so without this check a total smaller than what is held would
    // wrap to a huge need below.
    ASSERT_GT(total, held);
    const std::uint64_t need = total - held;  // what freeing the tables held gives back counts as free
    // One byte less than needed, to meet the limit exactly: this load is refused, and the one
    // further down, with need bytes free, goes through.
    storage_test::FakeMemory memory(need - 1);
    EXPECT_EQ(Read(header), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
    // Only the beginning is compared, as the message goes on after this line.
    EXPECT_EQ(Boxes()[0].text.rfind("ダイヤデータの[StructSize]の大きさのテーブルを確保するメモリがありません。\n", 0), 0u)
        << Boxes()[0].text;
    EXPECT_EQ(g_dataVersion, 1110);
    EXPECT_STREQ(g_mapName, "before");
    EXPECT_TRUE(windows_.empty());
    EXPECT_EQ(calls_, "");

    // The same header again, now with just enough memory. Since it loads, the refusal above came
    // from the size and not from something else in the file.
    memory.SetAvailPhys(need);
    EXPECT_EQ(Read(header), 1);
    EXPECT_STREQ(g_mapName, "after");
    EXPECT_EQ(calls_, "tables;warnings;rails;");
}

// The whole text is compared, so the path has to appear in its shown form and not as it is kept in
// g_sectionPaths.
TEST_F(ReadHeaderTest, MissingHeaderFileIsReported) {
    plat::CopyText(g_sectionPaths[kSecHeader], Path("none.kqd").c_str());
    EXPECT_EQ(storage::ReadDiaHeader(hooks_), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "読み込みファイル'" + testpaths::Shown(Path("none.kqd")) + "'は開けませんでした。\n");
}

// SafetyDevice 1 goes with UseATC 0, the same pairing that a file with UseATC=0 gives. Both lists
// must stay in the same order, as a failure names only the position.
TEST(HeaderDefaults, NewDataDefaults) {
    MapSetting m;
    DefaultMapSetting(&m);
    const int want[] = {1126, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 2000, 400, 10, 50, 15, 600, 120, 5, 15, 280};
    const int got[] = {m.SignalVersion, m.SafetyDevice, m.UseATC, m.UseATS, m.UseInterlocking, m.UseArea,
                       m.ElectriType, m.UseCharacteristic, m.RightDown, m.ViewDirec, m.AreaOrder,
                       m.RouteWarningDist, m.RouteCheckDist, m.BreakSpareDist, m.LimitSpareDist,
                       m.StopSpareDist, m.SignalFindDist, m.MaxSpeed, m.ReAccelSpeed, m.GuidanceSpeed,
                       m.HandleATC};
    for (int i = 0; i < 21; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
    DiaSetting d;
    // A title is put in first to show that the defaults clear a text that is already there.
    plat::CopyText(d.DiaTitle, "old");
    DefaultDiaSetting(&d);
    EXPECT_EQ(d.unit, 15);
    EXPECT_EQ(d.standard, 45);
    EXPECT_EQ(d.reverse, 120);
    EXPECT_EQ(d.base_target + d.stop_time_velocity, 0);
    EXPECT_STREQ(d.DiaTitle, "");
    EXPECT_STREQ(d.dia_comment, "");
}

TEST(SectionPathsForSave, FolderPlusFixedNames) {
    ASSERT_TRUE(SetSectionPathsForSave("\\tmp\\t\\"));
    EXPECT_STREQ(g_sectionPaths[kSecHeader], "\\tmp\\t\\temp.kqd");
    EXPECT_STREQ(g_sectionPaths[kSecDPattern], "\\tmp\\t\\d_pattern.csv");
    EXPECT_STREQ(g_sectionPaths[kSecStack], "\\tmp\\t\\stack.csv");
    std::string longFolder(240, 'f');
    EXPECT_FALSE(SetSectionPathsForSave(longFolder.c_str()));
    EXPECT_STREQ(g_sectionPaths[kSecAccidentStation], "");
    EXPECT_EQ(std::string(g_sectionPaths[kSecRail]), longFolder + "rail.csv");
}

}  // namespace
