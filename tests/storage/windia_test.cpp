// WinDIA text import and export, driven through files in a scratch folder with scripted boxes.
#include "storage/windia.h"

#include <gtest/gtest.h>

#include "app/app_fakes.h"
#include "services/view_manager.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "model/passenger_setting.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "model/random.h"
#include "sim/passenger_flow.h"
#include "sim/train_state.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"
#include "storage/dia_io.h"
#include "storage/sections.h"
#include "storage/rollback.h"
#include "storage/snapshot.h"
#include "fake_memory.h"
#include "storage_fixture.h"
#include "shown_path.h"

namespace {

using storage_test::Crlf;
using Ev = std::tuple<int, int, int>;  // rail, time, kind

// Seconds since midnight. Hours from 24 on are meant for the next day: 10:30 is 37800 and 25:05 is
// 90300.
int Hm(int h, int m) { return (h * 60 + m) * 60; }

// Copies the event list of a dia up to and including its end mark, so slots after the mark are not
// compared. A dia without a list gives an empty vector, and the capacity bounds the walk if the
// mark is missing.
std::vector<Ev> Events(int d) {
    std::vector<Ev> v;
    const Diagram& dg = g_diagrams[d];
    for (int k = 0; dg.events && k < dg.eventCapacity; ++k) {
        v.emplace_back(dg.events[k].rail, dg.events[k].time, dg.events[k].kind);
        if (dg.events[k].kind == DEV_END) break;
    }
    return v;
}

// Splits at line feeds. Empty lines are kept, but a line end at the very end adds no further line:
// "a\n\n" gives "a" and one empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

// A count of 0 or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Three stations; one down and one up train.
const char* const kSmallLine =
    "[WinDIA]\n"
    "テスト線\n"
    "\n"
    "[駅]\n"
    "p,東京\n"
    "b,新橋\n"
    "pu,品川\n"
    "\n"
    "[線種]\n"
    "LINES=84,64,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "Train00=各駅停車,各停\n"
    "Train01=快速列車,快速\n"
    "\n"
    "[下り]\n"
    "0,101M,あさひ,5,1000,1030/1032,1045\n"
    "\n"
    "[上り]\n"
    "1,102M,,0,1100/,-,1030\n"
    "\n";

// Each test goes through real files: Import writes a text to in.dia and reads it, Export writes
// out.dia and returns its bytes. The fixture passes itself as the owner of the message boxes,
// which lets a test check that the owner is handed on.
class WinDiaTest : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // The export falls back to the map name when the dia has no title, so a name left by
        // another test would show up in the text.
        g_mapName[0] = '\0';
    }
    void TearDown() override {
        // Other tests of this program expect the ordinary time mode.
        g_wdiaMode = 0;
        StorageTest::TearDown();
    }

    int Import(const std::string& text, storage::WinDiaImportReport* report = nullptr,
               const storage::WinDiaHooks& hooks = {}) {
        // The tests write their texts with plain line feeds, and the file gets CR LF. Texts that
        // came from an export already have CR LF and are written without this helper.
        WriteRaw("in.dia", Crlf(text));
        return storage::ImportWinDia(Path("in.dia").c_str(), this, hooks, report);
    }

    // Every station of the data shown in the diagram window, in index order.
    void ShowAllTargets() {
        // The first view word decides both whether the export lists a station, with 0 leaving it
        // out, and in which order. Setting it to the index gives all stations in the order of the
        // table.
        for (int t = 1; t <= g_targetCount; ++t) g_targets[t].viewWords[0] = t;
    }

    std::string Export(const storage::WinDiaExportOptions& options = {}) {
        // EXPECT and not ASSERT, because a fatal check returns without a value and so works only
        // in functions that return void.
        EXPECT_EQ(1, storage::WriteWinDiaFile(Path("out.dia").c_str(), this, options));
        return ReadRaw("out.dia");
    }

    // The exported text with LF line ends; the file itself must use CR LF throughout.
    std::string ExportText(const storage::WinDiaExportOptions& options = {}) {
        std::string raw = Export(options);
        std::string lf;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Only a full CR LF pair is turned into one line feed, and the index steps over its
            // second byte. A lone line feed is reported as a failure but still copied, so the rest
            // of the text can be compared.
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
                lf += '\n';
                ++i;
                continue;
            }
            if (raw[i] == '\n') ADD_FAILURE() << "bare LF at " << i;
            lf += raw[i];
        }
        return lf;
    }

    // Returns the lines between a header and the next empty line or the end of the text. The
    // header must match the whole line; if it is missing the result is empty, the same as for a
    // section without rows.
    std::vector<std::string> SectionLines(const std::string& text, const std::string& header) {
        std::vector<std::string> all = Lines(text), out;
        bool in = false;
        for (const std::string& l : all) {
            if (l == header) {
                in = true;
                continue;
            }
            if (!in) continue;
            if (l.empty()) break;
            out.push_back(l);
        }
        return out;
    }
};

TEST_F(WinDiaTest, ImportBuildsStationsRailsTargetsAndDiagrams) {
    g_diagramCount = 0;
    ASSERT_EQ(1, Import(kSmallLine));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(1, g_wdiaMode);
    EXPECT_EQ(99999, g_mapCode);
    EXPECT_STREQ("テスト線", g_diaSetting.DiaTitle);

    ASSERT_EQ(3, g_stationCount);
    EXPECT_EQ(3, g_targetCount);
    // Each station gets two rails, so 3 stations make 6: station s has rail 2s - 1 for direction 1
    // and rail 2s for direction 2. The event lists in these tests follow from that.
    EXPECT_EQ(6, g_railCount);
    EXPECT_EQ(3, g_pRailCount);
    // The flag p before the name gives scale 3, as 東京 and 品川 show; 新橋 with only b has 2.
    EXPECT_EQ(3, g_stations[1].scale);
    EXPECT_EQ(2, g_stations[2].scale);
    EXPECT_EQ(1, g_targets[2].timeDisplay);  // "b"
    EXPECT_EQ(3, g_targets[3].timeDisplay);  // "u"
    EXPECT_EQ(3, g_targets[3].scale);
    EXPECT_STREQ("新橋", g_stations[2].name);
    EXPECT_STREQ("新橋", g_targets[2].shortName);

    // Traced for rail 5: it is odd, so its direction is 1; (5 + 1) / 2 gives station 3 and its
    // twin is rail 6. Rail 6 gives station 3 as well, since 7 / 2 is cut to 3, and its twin is 5.
    for (int r = 1; r <= 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(r % 2 ? 1 : 2, g_rails[r].direction);
        EXPECT_EQ((r + 1) / 2, g_rails[r].target);
        EXPECT_EQ((r + 1) / 2, g_rails[r].station);
        EXPECT_EQ(100, g_rails[r].stopPosition);
        EXPECT_EQ(1, g_rails[r].signalSet);
        EXPECT_EQ(r % 2 ? r + 1 : r - 1, g_rails[r].twinRail);
        EXPECT_EQ((r + 1) / 2, g_rails[r].pRail);
    }
    // One platform per station; in WinDIA mode it names its rails.
    ASSERT_EQ(1, g_targets[1].platformCount);
    EXPECT_EQ(1, g_targets[1].platforms[0].railA);
    EXPECT_EQ(2, g_targets[1].platforms[0].railB);
    EXPECT_STREQ("東京01番線", g_rails[2].name);
    ASSERT_NE(nullptr, g_rails[2].displayName);
    // Only the beginning is compared, so text after the platform name does not matter here.
    EXPECT_EQ(0, std::strncmp(g_rails[2].displayName, "東京01番線", std::strlen("東京01番線")));

    EXPECT_EQ(1, g_dModeCount);
    EXPECT_EQ(1, g_dModes[1].editProtected);
    EXPECT_STREQ("全駅", g_dModes[1].name);

    EXPECT_STREQ("各駅停車", g_dTypes[1].name);
    EXPECT_STREQ("各停", g_dTypes[1].shortName);
    // The colour has red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFF0000
    // is blue.
    EXPECT_EQ(0x0000FFu, g_dTypes[1].lineStyle.colour);  // 84 = 0x54 red
    EXPECT_EQ(0, g_dTypes[1].lineStyle.nPenStyle);
    EXPECT_EQ(250, g_dTypes[1].lineStyle.nPointWidth);
    EXPECT_EQ(0xFF0000u, g_dTypes[2].lineStyle.colour);  // 64 = 0x40 blue
    EXPECT_STREQ("特別快速", g_dTypes[3].name);            // not named in the file

    ASSERT_EQ(2, g_diagramCount);
    const Diagram& down = g_diagrams[1];
    EXPECT_EQ(2, down.direction);
    EXPECT_EQ(1, down.dType);
    EXPECT_STREQ("101M", down.trainNumber);
    EXPECT_STREQ("あさひ", down.nickname);
    EXPECT_EQ(5, down.carNumber);
    EXPECT_EQ(1, down.velocity);
    // The fields 1000, 1030/1032 and 1045 become one, two and one events on the even rails. The
    // end mark repeats the rail and time of the last event.
    EXPECT_EQ((std::vector<Ev>{{2, Hm(10, 0), DEV_DEPARTURE},
                               {4, Hm(10, 30), DEV_ARRIVAL},
                               {4, Hm(10, 32), DEV_DEPARTURE},
                               {6, Hm(10, 45), DEV_DEPARTURE},
                               {6, Hm(10, 45), DEV_END}}),
              Events(1));
    // The up train's first field belongs to the first listed station, which it reaches last.
    EXPECT_EQ(1, g_diagrams[2].direction);
    EXPECT_EQ(2, g_diagrams[2].dType);
    // The fields 1100/, - and 1030 are in the order of the station list, but the events are in
    // running order, so they are taken from the last field to the first. A pass given as - has no
    // time and gets 0.
    EXPECT_EQ((std::vector<Ev>{{5, Hm(10, 30), DEV_DEPARTURE},
                               {3, 0, DEV_PASS},
                               {1, Hm(11, 0), DEV_ARRIVAL},
                               {1, Hm(11, 0), DEV_END}}),
              Events(2));
}

TEST_F(WinDiaTest, StationFieldsGiveTheirEvents) {
    struct Case {
        const char* field;
        std::vector<Ev> events;
    };
    // A slash separates arrival from departure, and either side may be empty. A bare time is a
    // departure, one with a question mark is a timed pass, and - is a pass without a time. The
    // last two digits are the minutes, so 905 is 9:05, and 2505 stays at 25:05. A blank field or a
    // tab gives no event, just the end mark with rail 0.
    const Case cases[] = {
        {"1030/1032", {{2, Hm(10, 30), DEV_ARRIVAL}, {2, Hm(10, 32), DEV_DEPARTURE}, {2, Hm(10, 32), DEV_END}}},
        {"1030/", {{2, Hm(10, 30), DEV_ARRIVAL}, {2, Hm(10, 30), DEV_END}}},
        {"/1032", {{2, Hm(10, 32), DEV_DEPARTURE}, {2, Hm(10, 32), DEV_END}}},
        {"-", {{2, 0, DEV_PASS}, {2, 0, DEV_END}}},
        {"0945?", {{2, Hm(9, 45), DEV_PASS}, {2, Hm(9, 45), DEV_END}}},
        {"905", {{2, Hm(9, 5), DEV_DEPARTURE}, {2, Hm(9, 5), DEV_END}}},
        {"2505", {{2, Hm(25, 5), DEV_DEPARTURE}, {2, Hm(25, 5), DEV_END}}},
        {"", {{0, 0, DEV_END}}},
        {"\t", {{0, 0, DEV_END}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // With a single station a down train can only use rail 2, which is why the expected lists
        // name it.
        std::string text = std::string("[駅]\n,甲\n\n[下り]\n0,1,,0,") + c.field + "\n";
        ASSERT_EQ(1, Import(text));
        ASSERT_EQ(1, g_diagramCount);
        EXPECT_EQ(c.events, Events(1));
    }
}

TEST_F(WinDiaTest, ContinuationAndRemarkLines) {
    // A backslash at the end of a line joins the next line to it, so the first train has four
    // times for four stations. The line that starts with a tab and a percent sign is the remark of
    // the train above it.
    const std::string text =
        "[駅]\n,甲\n,乙\n,丙\n,丁\n\n"
        "[下り]\n"
        "0,1,,0,1000,\\\n"
        "1010,1020,1030\n"
        "\t%各駅に停車します\n"
        "0,3,,0,1100,1110\n"
        "\n";
    ASSERT_EQ(1, Import(text));
    ASSERT_EQ(2, g_diagramCount);
    EXPECT_EQ((std::vector<Ev>{{2, Hm(10, 0), DEV_DEPARTURE},
                               {4, Hm(10, 10), DEV_DEPARTURE},
                               {6, Hm(10, 20), DEV_DEPARTURE},
                               {8, Hm(10, 30), DEV_DEPARTURE},
                               {8, Hm(10, 30), DEV_END}}),
              Events(1));
    EXPECT_STREQ("各駅に停車します", g_diagrams[1].remarks);
    // The remark belongs to one train only; the next one must not inherit it.
    EXPECT_STREQ("", g_diagrams[2].remarks);
    EXPECT_STREQ("3", g_diagrams[2].trainNumber);
}

TEST_F(WinDiaTest, ANulByteEndsOnlyTheTextOfItsLine) {
    // The up header follows the damaged line directly: joined to it, the up train would be
    // read as a second down train.
    const std::string text = std::string("[駅]\n,甲\n,乙\n\n[下り]\n0,1,,0,1000,1010") + '\0' +
                             "x,junk\n[上り]\n0,2,,0,1030,1020\n\n";
    // The NUL is added as a single char, since a literal would be cut there. What follows it on
    // the line, x,junk, is dropped, while the time 1010 before it is complete and must still be
    // read.
    ASSERT_EQ(1, Import(text));
    ASSERT_EQ(2, g_diagramCount);
    EXPECT_EQ(2, g_diagrams[1].direction);
    EXPECT_EQ((std::vector<Ev>{{2, Hm(10, 0), DEV_DEPARTURE}, {4, Hm(10, 10), DEV_DEPARTURE}, {4, Hm(10, 10), DEV_END}}),
              Events(1));
    EXPECT_EQ(1, g_diagrams[2].direction);
    EXPECT_STREQ("2", g_diagrams[2].trainNumber);
    EXPECT_EQ((std::vector<Ev>{{3, Hm(10, 20), DEV_DEPARTURE}, {1, Hm(10, 30), DEV_DEPARTURE}, {1, Hm(10, 30), DEV_END}}),
              Events(2));
}

TEST_F(WinDiaTest, FlagLettersAreNotFoundInTrailBytes) {
    // The trail bytes of パ ッ ヅ ブ are the letters p, b, d, u.
    ASSERT_EQ(1, Import("[駅]\nパッヅブ,甲\nd,乙\n\n"));
    // Without a real flag the station gets the ordinary scale 2 and display 0. The second station
    // has a true d and gets display 2, so the flags are still found where they are meant.
    EXPECT_EQ(2, g_stations[1].scale);
    EXPECT_EQ(0, g_targets[1].timeDisplay);
    EXPECT_EQ(2, g_targets[2].timeDisplay);
}

TEST_F(WinDiaTest, OverlongTextsAreCutOnCharacterBoundaries) {
    // Each of these characters takes two bytes in CP932. The single letter in front of the number
    // and the remark makes their character boundaries fall on odd lengths.
    const std::string longName = Repeat("駅", 130);                 // 260 bytes
    const std::string longNumber = "a" + Repeat("列", 12);           // 25 bytes
    const std::string longNick = Repeat("愛", 40);                   // 80 bytes
    const std::string longRemark = "x" + Repeat("注", 140);          // 281 bytes
    const std::string longTitle = Repeat("題", 200);                 // 400 bytes
    std::string text = "[WinDIA]\n" + longTitle + "\n\n[駅]\n," + longName + "\n,乙\n\n[下り]\n0," + longNumber +
                       "," + longNick + ",0,1000,1010\n\t%" + longRemark + "\n\n";
    storage::WinDiaImportReport report;
    ASSERT_EQ(1, Import(text, &report));
    struct Field {
        const char* what;
        const char* text;
        std::size_t bytes;
    };
    // The expected lengths are whole characters: the number is 1 + 9 x 2 = 19 bytes and the remark
    // 1 + 128 x 2 = 257, while the names and the title end on the even length 254.
    const Field fields[] = {
        {"station name", g_stations[1].name, 254},  {"station short name", g_stations[1].shortName, 20},
        {"target name", g_targets[1].name, 254},    {"target short name", g_targets[1].shortName, 20},
        {"train number", g_diagrams[1].trainNumber, 19}, {"nickname", g_diagrams[1].nickname, 62},
        {"remarks", g_diagrams[1].remarks, 257},    {"title", g_diaSetting.DiaTitle, 254},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(f.bytes, std::strlen(f.text));
        EXPECT_TRUE(plat::IsValidCp932(f.text));
    }
    // Each text in the file counts once. The target names and the short names are cut as well, but
    // they are made from the station name and add nothing to the count.
    EXPECT_EQ(5, report.cutTexts);  // name, number, nickname, remarks, title
    // Cutting a text must not move the fields after it, so the times are still found.
    EXPECT_EQ((std::vector<Ev>{{2, Hm(10, 0), DEV_DEPARTURE}, {4, Hm(10, 10), DEV_DEPARTURE}, {4, Hm(10, 10), DEV_END}}),
              Events(1));
}

TEST_F(WinDiaTest, TablesGrowForLongLinesAndManyTrains) {
    const int stations = 150;   // more than the 128 default stations and their 64 stations' rails
    const int trains = 8300;    // more than the 8196 default diagrams
    std::string text = "[駅]\n";
    for (int s = 1; s <= stations; ++s) text += plat::Format(",駅%d\n", s);
    text += "\n[下り]\n";
    // 148 commas here and one before 1200 make 149 between the first and the last time. That puts
    // 1200 in field 150, which is rail 300.
    std::string empty = Repeat(",", stations - 2);
    for (int t = 1; t <= trains; ++t) text += plat::Format("0,%d,,0,1000", t) + empty + ",1200\n";
    text += "\n";
    storage::WinDiaImportReport report;
    ASSERT_EQ(1, Import(text, &report));
    EXPECT_EQ(stations, report.stations);
    EXPECT_EQ(trains, report.trains);
    ASSERT_EQ(stations, g_stationCount);
    // Strictly less, because records count from 1: the last index equals the count and must still
    // lie inside the table. The same holds for the rails, targets, platform rails and dias below.
    ASSERT_LT(g_stationCount, g_stationCapacity);
    ASSERT_EQ(2 * stations, g_railCount);
    ASSERT_LT(g_railCount, g_railCapacity);
    ASSERT_LT(g_targetCount, g_targetCapacity);
    ASSERT_LT(g_pRailCount, g_pRailCapacity);
    ASSERT_EQ(trains, g_diagramCount);
    ASSERT_LT(g_diagramCount, g_diagramCapacity);
    EXPECT_STREQ("駅150", g_stations[150].name);
    EXPECT_EQ(150, g_rails[300].target);
    EXPECT_EQ(299, g_rails[300].twinRail);
    EXPECT_EQ((std::vector<Ev>{{2, Hm(10, 0), DEV_DEPARTURE}, {300, Hm(12, 0), DEV_DEPARTURE}, {300, Hm(12, 0), DEV_END}}),
              Events(trains));
    EXPECT_STREQ("8300", g_diagrams[trains].trainNumber);
}

// The stations an import brings into use get their passenger arrays, as long as the station table
// (the default one, or the one a longer line makes), and take passengers; the slots above hold
// none.
TEST_F(WinDiaTest, ImportedStationsGetWorkingPassengerArraysAndNoSlotAboveThem) {
    // The arrays of a station have an entry for each slot of the station table, and one entry
    // takes 12 ints and 8 route records.
    constexpr std::uint64_t kPerEntry = 12 * sizeof(int) + 8 * sizeof(PassengerRouteEntry);
    // 3 stations fit in the default table, while 150 need a larger one. The arrays must match the
    // table's size in both cases.
    for (int stations : {3, 150}) {
        SCOPED_TRACE(stations);
        std::string text = "[駅]\n";
        for (int s = 1; s <= stations; ++s) text += plat::Format(",駅%d\n", s);
        text += "\n[下り]\n0,1,,0,1000" + Repeat(",", stations - 2) + ",1200\n\n";
        ASSERT_EQ(1, Import(text));
        ASSERT_EQ(stations, g_stationCount);
        const int slots = g_stationCapacity;
        ASSERT_GT(slots, stations);
        for (int i = 0; i <= stations; ++i) {
            ASSERT_TRUE(HasStationArrays(g_stations[i])) << i;
            // Reading the last entry shows that the array reaches the full number of slots, not
            // just the stations in use, and that it was initialised up to its end.
            EXPECT_EQ(INT_MAX, g_stations[i].bestArrival[slots - 1]) << i;
        }
        for (int i = stations + 1; i < slots; ++i) ASSERT_FALSE(HasStationArrays(g_stations[i])) << i;
        // Slot 0 has arrays too, hence one more than the station count. The first factor is
        // widened to 64 bits so that the product is not formed in int.
        EXPECT_EQ(StationArrayBytes(), static_cast<std::uint64_t>(stations + 1) * slots * kPerEntry);

        // The train of the imported dia, at its first station, boards those waiting for its last.
        const int at = 1, to = stations;
        ASSERT_TRUE(IsDiagramIndex(1));
        // The import brings dias but no trains or units, so one of each is made by hand and tied
        // to dia 1.
        AllocUnitTable(1);
        AllocTrainTable(1);
        g_unitCount = g_trainCount = 1;
        g_units[1].train = 1;
        g_diagrams[1].unit = 1;
        Train& t = g_trains[1];
        ASSERT_EQ(slots, t.stationSlots);
        t.diagram = 1;
        // The train stands at its first event, the departure at 10:00, and its head rail is taken
        // from there. The check after it confirms that this rail belongs to the boarding station.
        t.event = &g_diagrams[1].events[0];
        t.headRail = t.event->rail;
        ASSERT_EQ(at, g_rails[t.headRail].station);
        t.state = kStateReady;
        t.doorCount = 4;
        t.doorWidth = 1300;
        t.capacity = 1000;
        t.maxLoadPercent = 200;
        // Three passengers wait for the last station and dia 1 is the next to take them there. The
        // total is kept by hand beside the entry, since the two have to agree.
        g_stations[at].nextDiagram[to] = 1;
        g_stations[at].waiting[to] = 3;
        g_stations[at].waitingTotal = 3;
        // These settings are global. They are saved, set so that the exchange runs without random
        // numbers, and put back before the checks, because a failing ASSERT would leave the
        // function at once.
        const int off = g_passengerOff, model = g_passengerSetting.model, useRandom = g_useRandom;
        g_passengerOff = 0;
        g_passengerSetting.model = 0;
        g_useRandom = 0;
        ExchangePassengers(1);
        g_passengerOff = off;
        g_passengerSetting.model = model;
        g_useRandom = useRandom;
        // All three move from the station to the train, so the number of people stays the same.
        EXPECT_EQ(3, t.stationPassengers[to]);
        EXPECT_EQ(0, g_stations[at].waiting[to]);
        EXPECT_EQ(3, t.onBoard);
        FreeTrainTable();
        FreeUnitTable();
        g_unitCount = g_trainCount = 0;
    }
}

TEST_F(WinDiaTest, TooManyStationsIsRefusedAndLeavesTheEmptiedSet) {
    std::string text = "[駅]\n";
    // One station more than the limit, the smallest file that must be refused.
    for (int s = 1; s <= storage::kWinDiaMaxStations + 1; ++s) text += plat::Format(",駅%d\n", s);
    text += "\n[下り]\n0,1,,0,1000\n\n";
    storage::WinDiaImportReport report;
    EXPECT_EQ(0, Import(text, &report));
    EXPECT_TRUE(report.tooManyStations);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_NE(std::string::npos, Boxes()[0].text.find(testpaths::Shown(Path("in.dia"))));
    // A refusal does not bring the old data back: the import has emptied them by then, and the
    // default set with its 17 train types stays.
    EXPECT_EQ(0, g_stationCount);
    EXPECT_EQ(0, g_diagramCount);
    EXPECT_EQ(17, g_dTypeLast);
}

// A train line of a few bytes becomes a diagram with an event list for every station: a file of
// many empty train lines on a long line asks for far more memory than its size.
TEST_F(WinDiaTest, TrainsThatDoNotFitInMemoryAreRefusedAndLeaveTheEmptiedSet) {
    std::string text = "[駅]\n";
    for (int s = 1; s <= storage::kWinDiaMaxStations; ++s) text += plat::Format(",駅%d\n", s);
    // A line with nothing but the kind is still a train, so 400 lines of two bytes ask for 400
    // full lists.
    text += "\n[下り]\n" + Repeat("0\n", 400) + "\n";
    // 400 lists of 2003 events: about 9.6 MB.
    {
        // 400 x 2003 events are 801200, and at 12 bytes each they need 9614400 bytes, more than
        // the 8 MB offered here. The block ends this limit before the second import sets its own.
        storage_test::FakeMemory memory(8u << 20);
        EXPECT_EQ(0, Import(text));
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
        EXPECT_EQ(0u, Boxes()[0].text.find("読み込みファイル'" + testpaths::Shown(Path("in.dia")) + "'の列車を読み込むメモリがありません。\n"))
            << Boxes()[0].text;
        EXPECT_NE(std::string::npos, Boxes()[0].text.find("空きメモリ：約8MB"));
        EXPECT_EQ(0, g_stationCount);
        EXPECT_EQ(0, g_diagramCount);
    }
    // With room the same file imports.
    boxes_.Clear();
    // The same text with 64 MB available shows that the refusal came from the memory and not from
    // the file's content.
    storage_test::FakeMemory memory(64u << 20);
    EXPECT_EQ(1, Import(text));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(storage::kWinDiaMaxStations, g_stationCount);
    EXPECT_EQ(400, g_diagramCount);
}

TEST_F(WinDiaTest, KindNumbersOutsideTheTrainTypesGetTheFirstType) {
    const std::string text =
        "[駅]\n,甲\n\n[下り]\n"
        "-5,a,,0,1000\n"
        "17,b,,0,1000\n"
        "99999999999,c,,0,1000\n"
        "16,d,,0,1000\n"
        "0,e,,0,1000\n"
        "\n";
    storage::WinDiaImportReport report;
    ASSERT_EQ(1, Import(text, &report));
    ASSERT_EQ(5, g_diagramCount);
    // Valid kinds are 0 to 16 and become types 1 to 17. The numbers -5, 17 and 99999999999 fall
    // outside, the last one even beyond a 32-bit int; they are counted and get type 1. The 16 is
    // the upper edge and must give 17.
    EXPECT_EQ(3, report.badKinds);
    EXPECT_EQ(1, g_diagrams[1].dType);
    EXPECT_EQ(1, g_diagrams[2].dType);
    EXPECT_EQ(1, g_diagrams[3].dType);
    EXPECT_EQ(17, g_diagrams[4].dType);
    EXPECT_EQ(1, g_diagrams[5].dType);
}

TEST_F(WinDiaTest, MissingFileShowsTheOpenErrorAndLeavesTheEmptiedSet) {
    // A good import comes first, so that the empty tables after the failed one prove that it
    // emptied them.
    ASSERT_EQ(1, Import(kSmallLine));
    ASSERT_EQ(3, g_stationCount);
    // Set back by hand to show that an import that cannot open its file still switches the mode
    // on.
    g_wdiaMode = 0;
    EXPECT_EQ(0, storage::ImportWinDia(Path("none.dia").c_str(), this));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(this, Boxes()[0].owner);
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_EQ("読み込みファイル'" + testpaths::Shown(Path("none.dia")) + "'は開けませんでした。\n", Boxes()[0].text);
    EXPECT_EQ(0, g_stationCount);
    EXPECT_EQ(0, g_diagramCount);
    EXPECT_EQ(1, g_wdiaMode);
    EXPECT_EQ(99999, g_mapCode);
}

// The imported set is saved nowhere yet: the quit must ask to save it even when the data before
// it were unchanged.
TEST_F(WinDiaTest, ImportMarksTheDataModified) {
    g_dataModified = 0;
    ASSERT_EQ(1, Import(kSmallLine));
    EXPECT_EQ(1, g_dataModified);
}

// The imported set (or the set an import emptied) must not go over the file opened before it.
TEST_F(WinDiaTest, ImportLeavesNoFileForWriteInPlace) {
    for (const char* file : {"in.dia", "none.dia"}) {
        SCOPED_TRACE(file);
        // Set again in each round, because the import before has cleared both paths. none.dia is
        // never written and covers the import that fails.
        plat::CopyText(g_diaFilePath, Path("own.kqb").c_str());
        plat::CopyText(g_executedDataPath, Path("own.kqe").c_str());
        WriteRaw("in.dia", Crlf(kSmallLine));
        storage::ImportWinDia(Path(file).c_str(), this);
        EXPECT_STREQ("", g_diaFilePath);
        EXPECT_STREQ("", g_executedDataPath);
    }
}

TEST_F(WinDiaTest, HooksRunAroundTheImportInOrder) {
    apptest::CallLog log;
    std::vector<std::string>& calls = log.calls;
    apptest::FakeDiagram diagram(&log);
    apptest::FakeTimetable timetable(&log);
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetDiagramWindow(&diagram);
    vm.SetTimetableWindow(&timetable);
    g_viewManager = &vm;
    storage::WinDiaHooks hooks;
    // Both hooks note the timer at the time of the call: stepping is stopped with the timer still
    // on, and the initial state is discarded after it went off.
    hooks.stopStepping = [&] { calls.push_back(plat::Format("stop %d", g_timerEnabled)); };
    hooks.discardInitialState = [&] { calls.push_back(plat::Format("discard %d", g_timerEnabled)); };
    g_timerEnabled = 1;
    ASSERT_EQ(1, Import(kSmallLine, nullptr, hooks));
    // The manager is a local object, so the global pointer is cleared before it goes out of scope.
    g_viewManager = nullptr;
    // The diagram window is reset on the imported data, then the timetable, then every view.
    EXPECT_EQ((std::vector<std::string>{"stop 1", "discard 0", "diagram.SelectDia(0)", "diagram.FollowCurrentTime(1)",
                                        "diagram.OnEditMode", "diagram.Relayout", "timetable.ApplyDisplayTarget",
                                        "timetable.Redraw", "diagram.Relayout", "timetable.Redraw"}),
              calls);
    EXPECT_EQ(2, g_diagramCount);
    EXPECT_EQ(0, g_timerEnabled);  // the caller turns the timer on again

    calls.clear();
    g_timerEnabled = 1;
    EXPECT_EQ(0, storage::ImportWinDia(Path("none.dia").c_str(), this, hooks));
    // On a failed open both hooks have run already, but no window is called, since there are no
    // new data to show.
    EXPECT_EQ((std::vector<std::string>{"stop 1", "discard 0"}), calls);
    EXPECT_EQ(0, g_timerEnabled);
    // The import leaves the timer off, so it is turned on again here for the tests that follow.
    g_timerEnabled = 1;
}

// The track panels are laid out again on the imported data, not only redrawn: their captions
// name the stretch they show.
TEST_F(WinDiaTest, ImportRefreshesTheTrackPanels) {
    apptest::CallLog log;
    ViewManager vm(nullptr, nullptr, nullptr);
    ViewManager::Factories f;
    f.displayWindow = [&log](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        // The manager keeps the panel it gets from this factory, which is why the windows are
        // closed before the test ends.
        return new apptest::FakeDisplay(&log, n);
    };
    vm.SetFactories(f);
    ASSERT_NE(nullptr, vm.OpenDisplayWindow(0));
    g_viewManager = &vm;
    // Opening the panel makes calls of its own. They are dropped, so the counts below are those of
    // the import.
    log.Clear();
    ASSERT_EQ(1, Import(kSmallLine));
    g_viewManager = nullptr;
    EXPECT_EQ(1u, log.With("panel0.Refresh").size());
    EXPECT_EQ(1u, log.With("panel0.UpdateToolbarChecks").size());  // the clock buttons follow the stop
    vm.CloseAllDisplayWindows();
}

// The run of the data before ends with them: the clock does not run on over the imported
// timetable, whose trains only a start puts on the line.
TEST_F(WinDiaTest, ImportStopsTheClock) {
    // The time is global and changed in each round; it is put back at the end.
    const int time = g_simTime;
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "imported" : "missing file");
        g_simRunning = 1;
        // A fast run towards 20:00 is set up as well, because stopping the clock must also drop
        // its target.
        g_fastSimTarget = 20 * 3600;
        g_simTime = 10 * 3600;
        if (succeeds)
            ASSERT_EQ(1, Import(kSmallLine));
        else
            ASSERT_EQ(0, storage::ImportWinDia(Path("none.dia").c_str(), this));
        EXPECT_EQ(0, g_simRunning);
        EXPECT_EQ(0, g_fastSimTarget);
    }
    g_simTime = time;
}

// The import as the menu and the tool run it holds the stepping while the tables are rebuilt and
// gives it back however the import ends, with the timer on again.
TEST_F(WinDiaTest, TheFileImportHoldsTheSteppingAndGivesItBack) {
    // The hook is called from inside the import, which makes it a place to look at the state while
    // the tables are rebuilt. The one in place before is kept and put back at the end.
    const std::function<void()> destroy = storage::g_diaTableHooks.destroyInitialData;
    int activeInside = -1;
    storage::g_diaTableHooks.destroyInitialData = [&] { activeInside = g_simActive; };
    WriteRaw("in.dia", Crlf(kSmallLine));
    for (const char* file : {"in.dia", "none.dia"}) {
        SCOPED_TRACE(file);
        g_simActive = 1;
        // -1 stands for a hook that was not called. The 0 expected below therefore proves both
        // that it ran and that stepping was held at that time.
        activeInside = -1;
        storage::ImportWinDiaFile(Path(file).c_str(), this);
        EXPECT_EQ(0, activeInside);
        EXPECT_EQ(1, g_simActive);
        EXPECT_EQ(1, g_timerEnabled);
    }
    storage::g_diaTableHooks.destroyInitialData = destroy;
}

// However the import ends, the panels' clock buttons show the clock it stopped, not a run of the
// data before.
TEST_F(WinDiaTest, ThePanelsClockButtonsFollowTheStopAlsoWhenTheImportIsRefused) {
    apptest::CallLog log;
    apptest::ClockButtonsPanel* panel = nullptr;
    ViewManager vm(nullptr, nullptr, nullptr);
    ViewManager::Factories f;
    f.displayWindow = [&](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        // The new panel is also kept in a local pointer, so the test can read what its clock
        // buttons show.
        return panel = new apptest::ClockButtonsPanel(&log, n);
    };
    vm.SetFactories(f);
    ASSERT_NE(nullptr, vm.OpenDisplayWindow(0));
    g_viewManager = &vm;
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "imported" : "missing file");
        g_simRunning = 1;
        // Neither on nor off, so a 0 afterwards must come from an update during this import and
        // not from the round before.
        panel->running = -1;
        if (succeeds)
            ASSERT_EQ(1, Import(kSmallLine));
        else
            ASSERT_EQ(0, storage::ImportWinDia(Path("none.dia").c_str(), this));
        EXPECT_EQ(0, panel->running);
    }
    g_viewManager = nullptr;
    vm.CloseAllDisplayWindows();
}

// The passenger windows show the imported stations at once, as after a load.
TEST_F(WinDiaTest, ImportRedrawsThePassengerWindows) {
    apptest::CallLog log;
    apptest::FakePassengerEdit passengerEdit(&log, "passengerEdit");
    apptest::FakePassengerGraph passengerGraph(&log);
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetPassengerEditWindow(&passengerEdit);
    vm.SetPassengerGraphWindow(&passengerGraph);
    g_viewManager = &vm;
    ASSERT_EQ(1, Import(kSmallLine));
    g_viewManager = nullptr;
    // The full list of calls is compared, so a second redraw would fail too.
    EXPECT_EQ((std::vector<std::string>{"passengerEdit.Redraw"}), log.With("passengerEdit"));
    EXPECT_EQ((std::vector<std::string>{"passengerGraph.CheckStationLinks", "passengerGraph.Redraw"}),
              log.With("passengerGraph"));
}

// The dia editing's undo copy is taken of the imported data, as after a load; the one it held
// is of the data before and can no longer be restored.
TEST_F(WinDiaTest, ImportTakesTheUndoCopyOfTheImportedData) {
    // Records the number of dias each time a copy is taken, which tells how often it happened and
    // on which data.
    struct UndoRecorder : DiaEditControllerBase {
        std::vector<int> diagramsAtCopy;
        void TakeUndoSnapshot() override { diagramsAtCopy.push_back(g_diagramCount); }
        void AutoMeasureAllDias(PtrIntPair) override {}
    } controller;
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetDiaEditController(&controller);
    g_viewManager = &vm;
    ASSERT_EQ(1, Import(kSmallLine));
    g_viewManager = nullptr;
    // One entry with the value 2: a single copy, taken when the two imported trains were already
    // there.
    EXPECT_EQ(std::vector<int>{2}, controller.diagramsAtCopy);
}

TEST_F(WinDiaTest, RunningTimesAreMeasuredAndStationsSpacedByThem) {
    const std::string text =
        "[駅]\n,甲\n,乙\n,丙\n\n[下り]\n"
        "0,1,,0,1000,1005/1006,1010/\n"
        "0,3,,0,1100,1103?,1107/\n"
        "\n";
    ASSERT_EQ(1, Import(text));
    // From the departure at 10:00 to the arrival at 10:05 is 300 s; the departure at 10:06 would
    // give 360. The second train passes 乙 and adds no arrival there.
    EXPECT_EQ(300, LookupRequireTime(2, 4, DEV_ARRIVAL, 1));  // the arrival, not the departure after it
    // The first train takes 600 s and the second 420 s, and the shorter time is kept.
    EXPECT_EQ(420, LookupRequireTime(2, 6, DEV_ARRIVAL, 1));  // the faster train
    // Measured from the departure at 10:06 and not from the arrival at 10:05, so the stop at 乙 is
    // not part of the running time.
    EXPECT_EQ(240, LookupRequireTime(4, 6, DEV_ARRIVAL, 1));
    EXPECT_EQ(180, LookupRequireTime(2, 4, DEV_PASS, 1));
    // No train runs from 乙 back to 甲, and a time that was not measured reads as 0.
    EXPECT_EQ(0, LookupRequireTime(4, 2, DEV_ARRIVAL, 1));
    // 300 s from 甲 to 乙 puts 乙 5000 on; 240 s from 乙 to 丙 puts 丙 4000 after 乙.
    const int expected[] = {0, 2000, 7000, 11000};
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        // The positions are written to each of the ten axes, not just to the one in use.
        for (int k = 0; k < 10; ++k) EXPECT_EQ(expected[t], g_targets[t].axisPosition[k]);
    }
}

TEST_F(WinDiaTest, RunningTimeOverMidnightMovesTheLaterEventToTheNextDay) {
    ASSERT_EQ(1, Import("[駅]\n,甲\n,乙\n\n[下り]\n0,1,,0,2350,010/\n\n"));
    // The field 010/ would be 600 s and lie before the departure at 23:50. A day is added, which
    // makes it 24:10 and the running time 87000 - 85800 = 1200 s.
    EXPECT_EQ((std::vector<Ev>{{2, Hm(23, 50), DEV_DEPARTURE}, {4, Hm(24, 10), DEV_ARRIVAL}, {4, Hm(24, 10), DEV_END}}),
              Events(1));
    EXPECT_EQ(1200, LookupRequireTime(2, 4, DEV_ARRIVAL, 1));
}

TEST_F(WinDiaTest, DefaultDataSetEmptiesEverything) {
    ASSERT_EQ(1, Import(kSmallLine));
    // The data are made dirty beyond what the import fills, with patterns, a passenger demand and
    // a letter name, so that a part that is not emptied would show.
    g_dPatternCount = 3;
    g_dPatterns[1].templateDiagram = 2;
    SetPassengerDemand(1, 2, 3600, 10);
    plat::CopyText(g_dTypes[5].letterName, "通");
    storage::CreateDefaultDataSet();
    EXPECT_STREQ("", g_diaSetting.DiaTitle);
    EXPECT_EQ(0, g_stationCount);
    EXPECT_EQ(0, g_railCount);
    EXPECT_EQ(0, g_diagramCount);
    EXPECT_EQ(0, g_dPatternCount);
    EXPECT_EQ(0, g_dPatterns[1].templateDiagram);
    EXPECT_EQ(0, g_passengerDemandCount);
    EXPECT_EQ(0, StopTimeListLength(g_stopTimes));
    EXPECT_EQ(0, g_dModeCount);
    // 8196 dias and 128 stations, each with slot 0 in addition.
    EXPECT_GE(g_diagramCapacity, 8197);
    EXPECT_GE(g_stationCapacity, 129);
    EXPECT_EQ(17, g_dTypeLast);
    EXPECT_STREQ("普通", g_dTypes[1].name);
    EXPECT_STREQ("特快", g_dTypes[3].shortName);
    EXPECT_STREQ("特別快速", g_dTypes[3].name);
    EXPECT_STREQ("急行貨物", g_dTypes[17].name);
    EXPECT_STREQ("", g_dTypes[5].letterName);
    // Type 14 still carries passengers and type 15 does not, which checks both sides of the
    // boundary.
    EXPECT_EQ(1, g_dTypes[14].passengerService);
    EXPECT_EQ(0, g_dTypes[15].passengerService);
    EXPECT_EQ(0, g_dTypes[17].passengerService);
    EXPECT_EQ(1, g_velocityCount);
    EXPECT_STREQ("標準", g_velocities[1].name);
    EXPECT_STREQ("標準", g_velocities[1].shortName);
    EXPECT_EQ(0, g_velocities[1].maxSpeed);
    EXPECT_EQ(1, g_velocities[1].measuringSeries);
    // The running times measured by the import above are gone as well.
    EXPECT_EQ(0, LookupRequireTime(2, 4, DEV_ARRIVAL, 1));
}

// A running state taken on one data set must not come back into the data that replaced it: the
// snapshot is refused and the rollback points of the old data are gone.
TEST_F(WinDiaTest, ImportAndDefaultDataSetRefuseSnapshotsOfTheDataBefore) {
    // Seven stations against the three of the small line, so data that came back from the old
    // snapshot would be seen in the counts.
    std::string seven = "[駅]\n";
    for (int s = 1; s <= 7; ++s) seven += plat::Format(",駅%d\n", s);
    seven += "\n[下り]\n0,1,,0,1000,1010,1020,1030,1040,1050,1100\n0,2,,0,1100,1110\n\n";
    struct Case {
        const char* what;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"import", [&] { ASSERT_EQ(1, Import(seven)); }},
        {"default data set", [] { storage::CreateDefaultDataSet(); }},
    };
    RollbackStack stack{};
    InitRollbackStack(&stack);
    stack.MinAvailPageFile = 0;
    stack.RollBackFile = 0;
    // The global points to a local stack. It has to be cleared at the end of the test, after the
    // last import that uses it.
    g_rollbackStack = &stack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1, Import(kSmallLine));
        ResetRollbackStack(&stack, 1);
        // Here 0 means that the point was added, while RestoreSnapshot below uses 0 for a refusal.
        ASSERT_EQ(0, AddManualRollbackPoint(&stack));
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);

        c.replace();
        // Noted after the replacement: a refused restore must leave these counts as they are.
        const int stations = g_stationCount, diagrams = g_diagramCount;
        EXPECT_EQ(0, stack.count);
        EXPECT_EQ(0, RestoreSnapshot(s));
        EXPECT_EQ(stations, g_stationCount);
        EXPECT_EQ(diagrams, g_diagramCount);
        DestroySnapshot(s);
    }
    // After the refusals an import still works, and the counts are those of its file.
    ASSERT_EQ(1, Import(seven));
    EXPECT_EQ(7, g_stationCount);
    EXPECT_EQ(2, g_diagramCount);
    FreeRollbackStack(&stack);
    g_rollbackStack = nullptr;
}

// ---- export ----

TEST_F(WinDiaTest, ExportWritesTheSectionsOfTheShownStations) {
    ASSERT_EQ(1, Import(kSmallLine));
    ShowAllTargets();
    // A hidden station vanishes from the station list and from the train lines alike. The down
    // train loses its field 1030/1032 and the two others move together.
    g_targets[2].viewWords[0] = 0;  // 新橋 is not shown
    std::string text = ExportText();
    std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ("[WinDIA]", lines[0]);
    EXPECT_EQ("テスト線", lines[1]);
    EXPECT_EQ("", lines[2]);
    EXPECT_EQ((std::vector<std::string>{"p,東京", "p,品川"}), SectionLines(text, "[駅]"));
    std::vector<std::string> kinds = SectionLines(text, "[線種]");
    // The LINES row and one name for each of the 17 types. The file counts from 0, so Train16 is
    // type 17.
    ASSERT_EQ(18u, kinds.size());
    EXPECT_EQ("Train00=各駅停車,各停", kinds[1]);
    EXPECT_EQ("Train16=急行貨物,急貨", kinds[17]);
    EXPECT_EQ((std::vector<std::string>{"0,101M,あさひ,5,1000,1045"}), SectionLines(text, "[下り]"));
    // The field for 東京 comes first although the train gets there last, since the fields keep the
    // order of the station list.
    EXPECT_EQ((std::vector<std::string>{"1,102M,,0,1100/,1030"}), SectionLines(text, "[上り]"));
    // The file ends with the empty line after the up trains.
    EXPECT_EQ("\n[上り]\n1,102M,,0,1100/,1030\n\n", text.substr(text.size() - std::strlen("\n[上り]\n1,102M,,0,1100/,1030\n\n")));
}

TEST_F(WinDiaTest, ExportTitleFallsBackToTheMapName) {
    // This text has no title section, so the title is empty and the export has to use the map
    // name.
    ASSERT_EQ(1, Import("[駅]\n,甲\n\n"));
    plat::CopyText(g_mapName, "地図名");
    ShowAllTargets();
    EXPECT_EQ("地図名", Lines(ExportText())[1]);
}

TEST_F(WinDiaTest, ExportKindCodesFollowTheQuantisedColour) {
    storage::CreateDefaultDataSet();
    struct Case {
        int slot;
        int r, g, b;
        int passenger;
        int code;
    };
    // Colours are first rounded to coarse steps, so 200,30,30 still counts as red. A colour
    // without a code of its own takes 4 x (slot | 16): slot 5 gives 4 x 21 = 84, and slot 16 gives
    // 64 because that bit is already set. Types without passengers get 2 more.
    const Case cases[] = {
        {1, 127, 127, 127, 1, 0x74},   // grey
        {2, 63, 63, 63, 1, 0x70},      // black
        {3, 200, 30, 30, 1, 0x54},     // red
        {4, 0, 0, 192, 1, 0x40},       // blue
        {5, 255, 128, 0, 1, 4 * (16 + 5)},    // not in the table
        {6, 255, 255, 255, 0, 0x7C + 2},      // white, no passengers
        {16, 10, 250, 130, 1, 64},            // not in the table: 4 x (16 | 16)
        {17, 10, 250, 130, 0, 68 + 2},        // 4 x (17 | 16), no passengers
    };
    for (const Case& c : cases) {
        // Packed with red in the lowest byte, the order in which the import test reads the colours
        // too.
        g_dTypes[c.slot].lineStyle.colour = static_cast<std::uint32_t>(c.r | (c.g << 8) | (c.b << 16));
        g_dTypes[c.slot].passengerService = c.passenger;
    }
    std::vector<std::string> kinds = SectionLines(ExportText(), "[線種]");
    ASSERT_FALSE(kinds.empty());
    ASSERT_EQ(0u, kinds[0].find("LINES="));
    std::vector<std::string> values;
    std::string rest = kinds[0].substr(6);
    for (std::size_t start = 0;;) {
        // The last value has no comma after it; substr then takes the rest of the string and the
        // loop ends.
        std::size_t comma = rest.find(',', start);
        values.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The row has a fixed 24 values. The 17 types fill the first ones in slot order and the other
    // seven are 0.
    ASSERT_EQ(24u, values.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(std::to_string(c.code), values[static_cast<std::size_t>(c.slot) - 1]);
    }
    for (std::size_t i = 17; i < 24; ++i) EXPECT_EQ("0", values[i]);

    g_dTypeLast = 2;
    kinds = SectionLines(ExportText(), "[線種]");
    ASSERT_EQ(3u, kinds.size());  // LINES= and two names
    // The row keeps its length with fewer types: 2 codes, 15 zeros for the missing types and the 7
    // that are always there.
    EXPECT_EQ("LINES=116,112," + Repeat("0,", 15) + "0,0,0,0,0,0,0", kinds[0]);
}

TEST_F(WinDiaTest, ExportTimesPassesAndGaps) {
    const std::string text =
        "[駅]\n,甲\n,乙\n,丙\n,丁\n,戊\n\n[下り]\n"
        "0,1,,0,2350,,2355?,2505,\n"
        "0,2,,0,,1000,,,\n"
        "0,3,,0,2350,,2400/2403,,\n"
        "0,4,,0,2350,,2401/2403,,\n"
        "\n";
    ASSERT_EQ(1, Import(text));
    ASSERT_EQ(4, g_diagramCount);
    // Arrivals just after midnight: 24:00:30 keeps the hour 24, 24:01:10 is written as 0:01.
    ASSERT_EQ(DEV_ARRIVAL, g_diagrams[3].events[1].kind);
    // The import knows whole minutes only, so the seconds are put in by hand. Event 1 is the
    // arrival, because the blank field of 乙 gives no event.
    g_diagrams[3].events[1].time = 86430;
    ASSERT_EQ(DEV_ARRIVAL, g_diagrams[4].events[1].kind);
    g_diagrams[4].events[1].time = 86470;
    ShowAllTargets();
    // The test does not fix the order of the trains in the file, so both sides are sorted before
    // they are compared.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Train 2 has a listed event at one station only; 乙 lies inside the others' runs, 戊 outside.
    EXPECT_EQ(sorted({"0,1,,0,2350,-,-,105,", "0,3,,0,2350,-,2400/003,,", "0,4,,0,2350,-,001/003,,"}),
              sorted(SectionLines(ExportText(), "[下り]")));
    storage::WinDiaExportOptions passes;
    // With this option the timed pass is written as 2355? and without it as -. The untimed gaps
    // stay - in both. The 2505 of the file comes out as 105 either way.
    passes.showPasses = true;
    EXPECT_EQ(sorted({"0,1,,0,2350,-,2355?,105,", "0,3,,0,2350,-,2400/003,,", "0,4,,0,2350,-,001/003,,"}),
              sorted(SectionLines(ExportText(passes), "[下り]")));
    EXPECT_TRUE(SectionLines(ExportText(), "[上り]").empty());
}

TEST_F(WinDiaTest, ExportOrderFollowsTheViewWordsAndTheLineDirection) {
    ASSERT_EQ(1, Import(kSmallLine));
    // The words 5, 1 and 5 put 新橋 first; 東京 and 品川 tie and follow in index order.
    g_targets[1].viewWords[0] = 5;
    g_targets[2].viewWords[0] = 1;
    g_targets[3].viewWords[0] = 5;  // ties go by index
    std::string text = ExportText();
    EXPECT_EQ((std::vector<std::string>{",新橋", "p,東京", "p,品川"}), SectionLines(text, "[駅]"));

    // With RightDown 0 the order is reversed and direction 1 is the down direction.
    g_mapSetting.RightDown = 0;
    text = ExportText();
    EXPECT_EQ((std::vector<std::string>{"p,品川", "p,東京", ",新橋"}), SectionLines(text, "[駅]"));
    EXPECT_EQ((std::vector<std::string>{"1,102M,,0,1030,1100/,-"}), SectionLines(text, "[下り]"));
    EXPECT_EQ((std::vector<std::string>{"0,101M,あさひ,5,1045,1000,1030/1032"}), SectionLines(text, "[上り]"));
}

TEST_F(WinDiaTest, ExportKeepsFieldsInTheirColumns) {
    ASSERT_EQ(1, Import("[駅]\n,甲\n,乙\n\n[下り]\n0,1,,0,1000,1010\n\t%備考\n\n"));
    // These texts hold the characters that the format itself uses: a comma, a tab and a line
    // break. Written as they are, they would split a field or a line.
    plat::CopyText(g_diagrams[1].trainNumber, "1,2");
    plat::CopyText(g_diagrams[1].nickname, "a\tb");
    plat::CopyText(g_targets[1].name, "甲,乙");
    plat::CopyText(g_diagrams[1].remarks, "一行目\n二行目");
    ShowAllTargets();
    std::string text = ExportText();
    EXPECT_EQ((std::vector<std::string>{",甲，乙", ",乙"}), SectionLines(text, "[駅]"));
    // The comma becomes a full-width one, the tab a space, and the remark ends at its first line
    // break. The backslash after the last time joins the remark line to the train.
    EXPECT_EQ((std::vector<std::string>{"0,1，2,a b,0,1000,1010\\", "\t%一行目"}), SectionLines(text, "[下り]"));

    WriteRaw("in.dia", ReadRaw("out.dia"));
    ASSERT_EQ(1, storage::ImportWinDia(Path("in.dia").c_str(), this));
    // Read back, the number keeps the full-width comma; the original character is not restored.
    // What matters is that the times are still in their columns.
    EXPECT_STREQ("1，2", g_diagrams[1].trainNumber);
    EXPECT_STREQ("一行目", g_diagrams[1].remarks);
    EXPECT_EQ((std::vector<Ev>{{2, Hm(10, 0), DEV_DEPARTURE}, {4, Hm(10, 10), DEV_DEPARTURE}, {4, Hm(10, 10), DEV_END}}),
              Events(1));
}

TEST_F(WinDiaTest, RoundTripKeepsStationsKindsAndTrains) {
    const std::string text =
        "[WinDIA]\n往復線\n\n"
        "[駅]\np,表町\n,十条\nb,予科\n,能登\n\n"
        "[線種]\nLINES=84,64,68,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\nTrain00=普通,普\nTrain01=快速,快\n\n"
        "[下り]\n"
        "0,101,一号,4,600,610/611,620?,630/\n"
        "1,103,,6,700,-,-,720/\n"
        "\t%快速です\n"
        "\n[上り]\n"
        "0,102,,4,930/,920/921,910,900\n"
        "\n";
    ASSERT_EQ(1, Import(text));
    ShowAllTargets();
    storage::WinDiaExportOptions passes;
    passes.showPasses = true;
    const std::string first = Export(passes);

    // Gathers as text what must survive the trip: title, stations with their scale, types, and
    // dias with their events. Comparing strings shows at once which item differs.
    auto snapshot = [&] {
        std::vector<std::string> s;
        s.push_back(g_diaSetting.DiaTitle);
        for (int i = 1; i <= g_stationCount; ++i)
            s.push_back(plat::Format("%s %d", g_stations[i].name, g_stations[i].scale));
        for (int k = 1; k <= 17; ++k) s.push_back(plat::Format("%s %s %d", g_dTypes[k].name, g_dTypes[k].shortName, g_dTypes[k].passengerService));
        for (int d = 1; d <= g_diagramCount; ++d) {
            const Diagram& dg = g_diagrams[d];
            std::string line = plat::Format("%d %d %s %s %d %s:", dg.direction, dg.dType, dg.trainNumber, dg.nickname,
                                            dg.carNumber, dg.remarks);
            for (const Ev& e : Events(d))
                line += plat::Format(" %d/%d/%d", std::get<0>(e), std::get<1>(e), std::get<2>(e));
            s.push_back(line);
        }
        return s;
    };
    const std::vector<std::string> before = snapshot();
    // The export already has CR LF line ends, so it is written as it is, without the conversion in
    // Import.
    WriteRaw("in.dia", first);
    ASSERT_EQ(1, storage::ImportWinDia(Path("in.dia").c_str(), this));
    EXPECT_EQ(before, snapshot());
    // The second import made the targets anew, so they are put into the diagram window again
    // before the export.
    ShowAllTargets();
    // The second export must equal the first byte for byte. This also covers the colour codes,
    // which the list above does not hold.
    EXPECT_EQ(first, Export(passes));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WinDiaTest, ExportFailureShowsItsBoxAndKeepsTheOldFile) {
    ASSERT_EQ(1, Import(kSmallLine));
    ShowAllTargets();
    // The folder does not exist, so the file cannot be opened and the call returns 0 with one box.
    EXPECT_EQ(0, storage::WriteWinDiaFile(Path("missing\\out.dia").c_str(), this));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル書き込みエラー", Boxes()[0].caption);
    EXPECT_EQ("書き込みファイル'" + testpaths::Shown(Path("missing\\out.dia")) + "'は開けませんでした。\n", Boxes()[0].text);

    // An existing file is replaced by a successful export: the header, with its CR LF, stands at
    // byte 0.
    WriteRaw("out.dia", "old");
    ASSERT_EQ(1, storage::WriteWinDiaFile(Path("out.dia").c_str(), this));
    EXPECT_EQ(0u, ReadRaw("out.dia").find("[WinDIA]\r\n"));
}

}  // namespace
