/*
 * Checks how MessageList keeps its newest messages and how it lays out the block of train and
 * disruption rows beneath them. Stub hooks supply the trains' names and the text sizes, so that
 * every expected row can be written out exactly. A test first fills the global tables, clock and
 * settings, then calls Build, which makes the rows from them, and reads the rows back by text and
 * by key. Those globals outlive a test, so SetUp puts them into a known state and TearDown frees
 * the tables and zeroes their counts.
 */
#include "services/message_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/accident.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/train.h"
#include "services/child_windows.h"
#include "services/run_state.h"

namespace {

// Puts "T" and the train's index where a train's description goes, so an expected row such as
// "T5が…" names the record it came from.
void WhereHook(char* out, std::size_t size, int train) { std::snprintf(out, size, "T%d", train); }
// The answer ReachableHook gives for whichever train is asked about; a test sets it before Build.
int g_reachable = 0;
int ReachableHook(int) { return g_reachable; }
int g_redraws = 0;
// Stands in for the window of the list: its handle is just its own address, and each Redraw is
// counted in g_redraws.
class CountingWindow : public MessageWindowBase {
public:
    void* WindowHandle() override { return this; }
    void Redraw() override { ++g_redraws; }
};

// Only the address matters: Build hands it over as the device context, and Width counts every call
// that arrives with another pointer.
int g_dcMarker = 0;
int g_badDc = 0;
// One unit per byte, so a double-byte character is 2 units wide and the widths in the wrapping
// cases can be read as byte counts.
int Width(const void* dc, const char*, int length) {
    if (dc != &g_dcMarker) ++g_badDc;
    return length;
}
int Height(const void*) { return 1; }

class MessageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 10:00:00 in seconds of the day; the schedules in the disruption and vehicle failure
        // tests lie around this moment.
        g_simTime = 36000;
        g_fastSimTarget = 0;
        g_mapSetting = MapSetting{};
        // The limit that the "no route" and "far" cases straddle: a stop 1999 away is reported,
        // one 2000 away is not.
        g_mapSetting.RouteWarningDist = 2000;
        SetMessageListHooks({WhereHook, ReachableHook});
        SetMessageMeasure({Width, Height});
        g_reachable = g_redraws = g_badDc = 0;
        AllocStationTable(3);
        g_stationCount = 3;
        UseStationSlots(g_stationCount);
        AllocTrainTable(0);
        g_trainCount = 0;
        // 40 units of height at 2 units a row give 20 visible rows.
        list_.SetViewExtent(100, 40);
    }
    void TearDown() override {
        FreeTrainTable();
        FreeStationTable();
        FreeAllAccidentLists();
        FreeRailTable();
        FreeDiagramTable();
        g_trainCount = g_stationCount = g_railCount = g_diagramCount = 0;
        g_accidentRailCount = g_accidentPointCount = g_accidentUnitCount = g_accidentStationCount = 0;
        SetMessageListHooks({});
        SetMessageMeasure({nullptr, nullptr});
        g_mapSetting = MapSetting{};
        g_simTime = 0;
        g_fastSimTarget = 0;
    }

    void Build() { list_.BuildTrainStatus(&g_dcMarker); }

    // Rows of the status block: from the first row after the blank separator that has a key.
    std::vector<std::string> StatusRows() {
        // A row's key is the index of the train it speaks of, and 0 on the separator and on blank
        // rows, so this collects the train rows in the order shown.
        std::vector<std::string> out;
        for (int i = 0; i < kMessageLines; ++i)
            if (list_.GetStatusKey(i) != 0) out.push_back(list_.GetStatusLine(i));
        return out;
    }

    // Returns the new train's index. Trains count from 1, so the raised count is that index; the
    // table grows first, so that the count does not run ahead of it.
    int AddTrain() {
        GrowTrainTable(g_trainCount + 1);
        return ++g_trainCount;
    }

    // The braces empty all the other texts, so a record built from this carries only the status
    // and the expected recovery.
    static AccidentTexts Texts(const char* status, const char* expected) {
        AccidentTexts t{};
        std::strcpy(t.text[kAccidentStatusText], status);
        std::strcpy(t.text[kAccidentExpectedText], expected);
        return t;
    }

    MessageList list_;
};

TEST_F(MessageListTest, FastSimulationAddsNothing) {
    // The target lies ahead of the clock at 36000, so the run counts as fast. The message is
    // dropped, not held back: the list is still empty until the same text is added again below.
    g_fastSimTarget = 40000;
    list_.AddMessage("走行中");
    EXPECT_STREQ("", list_.GetMessage(0));
    g_fastSimTarget = 0;
    list_.AddMessage("走行中");
    EXPECT_STREQ("走行中", list_.GetMessage(0));
}

TEST_F(MessageListTest, RingKeepsTheNewest256) {
    CountingWindow window;
    list_.SetWindow(&window);
    // 257 messages, one more than the ring holds, each with its own redraw. Index 0 is the newest;
    // index 256 comes round to it again.
    for (int i = 0; i <= 256; ++i) list_.AddMessage(("m" + std::to_string(i)).c_str());
    EXPECT_EQ(257, g_redraws);
    EXPECT_STREQ("m256", list_.GetMessage(0));
    EXPECT_STREQ("m1", list_.GetMessage(255));  // m0 was overwritten
    EXPECT_STREQ("m256", list_.GetMessage(256));
    // Detached before the local window goes out of scope, as list_ outlives it; the count staying
    // at 257 shows that the next message no longer reaches it.
    list_.SetWindow(nullptr);
    list_.AddMessage("");
    EXPECT_STREQ("　", list_.GetMessage(0));  // an empty text shows as a full-width blank
    EXPECT_EQ(257, g_redraws);
    // A cleared slot reads as "", unlike an added empty text, which reads as the full-width blank.
    list_.Clear();
    EXPECT_STREQ("", list_.GetMessage(0));
}

TEST_F(MessageListTest, LongMessagesWrapOnCharacterBoundaries) {
    struct Case {
        int width;
        const char* text;
        // The rows expected from the top. At width 10, "abcdefghi" takes 9 units and 日 would make
        // 11, so the break falls before it; at width 3 a second 日 would need 4, so each stands
        // alone.
        std::vector<std::string> rows;
    };
    // 日 is 0x93 0xFA: its trail byte lies in the lead-byte range.
    const Case cases[] = {
        {10, "abcdefghi日a", {"abcdefghi", "日a"}},
        {4, "日日日", {"日日", "日"}},
        {3, "日日日", {"日", "日", "日"}},
        {1, "日a", {"日", "a"}},  // narrower than one character: one per row all the same
        {100, "短い", {"短い"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        list_.Clear();
        // The older message must follow directly after the last wrapped row, which proves both the
        // number of rows and that the newest message stands on top.
        list_.AddMessage("o");
        list_.AddMessage(c.text);
        // Set after the message was added: the wrapping goes by the extent in force when the rows
        // are built, not by the one at the time of adding.
        list_.SetViewExtent(c.width, 40);
        Build();
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(c.rows[i], list_.GetStatusLine(static_cast<int>(i)));
        EXPECT_STREQ("o", list_.GetStatusLine(static_cast<int>(c.rows.size())));
    }
    EXPECT_EQ(0, g_badDc);
}

TEST_F(MessageListTest, StatusBlockLayout) {
    struct Case {
        int height;   // 2 units per row with the one-unit font
        int trains;   // each gives one status row
        // With trains to show, the block starts at the visible rows less its own, 20 - 2 = 18, but
        // not above row 3. Without any it starts past the separator, which then lies just below
        // the visible rows: 20 + 1 = 21.
        int start;    // first status row
    };
    const Case cases[] = {
        {40, 2, 18},   // 20 rows visible (0..19): the block ends on the last one
        {40, 1, 19},   // a single status row is the last visible row
        {41, 1, 19},   // a part row at the bottom is not a visible one
        {40, 0, 21},   // no status rows: every visible row shows messages
        {2, 5, 3},     // a short window still keeps rows 0..2
        {2, 300, 3},   // rows beyond 255 are dropped
        {2000, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        FreeTrainTable();
        AllocTrainTable(c.trains);
        g_trainCount = c.trains;
        // State 6 gives every train the same sort key, so the checks below also show that equal
        // keys stay in the order of the trains' indexes.
        for (int t = 1; t <= c.trains; ++t) g_trains[t].state = 6;
        list_.Clear();
        list_.AddMessage("new");
        // Wide enough that no row wraps, which would shift the rows counted here.
        list_.SetViewExtent(1000, c.height);
        Build();
        const int start = c.start;
        EXPECT_STREQ("new", list_.GetStatusLine(0));
        EXPECT_STREQ("　", list_.GetStatusLine(start - 1));
        EXPECT_EQ(0, list_.GetStatusKey(start - 1));
        // With 300 trains the block is cut to 256 rows, and from row 3 only 253 of those fit the
        // list.
        const int shown = std::min(std::min(c.trains, 256), kMessageLines - start);
        for (int k = 0; k < shown; ++k) {
            const int t = k + 1;
            ASSERT_EQ(t, list_.GetStatusKey(start + k)) << k;
            EXPECT_EQ("T" + std::to_string(t) + "が信号待ちです。", list_.GetStatusLine(start + k));
        }
        // Rows after the block must be blank with key 0, so nothing of a longer block built before
        // remains.
        for (int row = start + shown; row < kMessageLines; ++row) {
            EXPECT_STREQ("　", list_.GetStatusLine(row)) << row;
            EXPECT_EQ(0, list_.GetStatusKey(row));
        }
        // Counts the rows of the block, including those that fell off the end of the list: 256 for
        // 300 trains, not 253.
        EXPECT_EQ(std::min(c.trains, 256), list_.StatusLineCount());
    }
}

TEST_F(MessageListTest, TrainLinesByStateSignalAndRoute) {
    AllocRailTable(2);
    g_railCount = 2;
    std::strcpy(g_rails[2].name, "出発1番");
    // Ties the rail's name to lever 4, which the "lever" case asks for; the row built there must
    // name this rail's signal.
    g_rails[2].routeLever = 4;
    BuildRailDirectionNames();

    struct Case {
        const char* name;
        // As the case names tell, safety 0 is ATC, 1 ATS and 2 digital. Under ATS the stop signal
        // row needs signalFine below stopFine: 100 against 200 shows it, 300 does not. A needed
        // lever is named only with interlocking on; otherwise the row falls back to the
        // undetermined route.
        int safety, interlocking, state, cabSpeed, signalFine, stopFine, stopRail, stopDistance, lever, reachable;
        const char* line;  // null: no line
    };
    const Case cases[] = {
        {"signal wait", 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, "T1が信号待ちです。"},
        {"route wait", 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, "T1が進路待ちです。"},
        {"power", 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, "T1の電化方式が違います。"},
        {"notice", 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, "T1が通知待ちです。"},
        {"standing", 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {"atc stop", 0, 0, 15, 0, 0, 0, 3, 5000, 0, 0, "T1が停止信号です。"},
        {"atc partner", 0, 0, 15, 0, 0, 0, 0, 500, 0, 1, "T1が進路不定です。"},
        {"ats short", 1, 0, 15, 0, 100, 200, 3, 5000, 0, 0, "T1が停止信号です。"},
        {"ats long", 1, 0, 15, 0, 300, 200, 3, 5000, 0, 0, nullptr},
        {"digital", 2, 0, 15, 0, 0, 0, 3, 5000, 0, 0, nullptr},
        {"no route", 1, 0, 15, 40, 300, 200, 0, 1999, 0, 0, "T1が進路不定です。"},
        {"far", 1, 0, 15, 40, 300, 200, 0, 2000, 0, 0, nullptr},
        {"lever", 1, 1, 15, 40, 300, 200, 0, 10, 4,
         0, "T1が進路未構成です。出発1番の発点てこの進路を構成してください。"},
        {"lever without interlocking", 1, 0, 15, 40, 300, 200, 0, 10, 4, 0, "T1が進路不定です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so the fields not set below hold their initial values and
        // nothing carries over.
        FreeTrainTable();
        AllocTrainTable(1);
        g_trainCount = 1;
        Train& t = g_trains[1];
        g_mapSetting.SafetyDevice = c.safety;
        g_mapSetting.UseInterlocking = c.interlocking;
        t.state = c.state;
        t.cabSpeed = c.cabSpeed;
        t.signalDistanceFine = c.signalFine;
        t.stopDistanceFine = c.stopFine;
        t.stopRail = c.stopRail;
        t.stopDistance = c.stopDistance;
        t.neededLever = c.lever;
        g_reachable = c.reachable;
        Build();
        if (c.line) {
            ASSERT_EQ(1, list_.StatusLineCount());
            EXPECT_EQ(std::vector<std::string>{c.line}, StatusRows());
        } else {
            EXPECT_EQ(0, list_.StatusLineCount());
        }
    }
}

TEST_F(MessageListTest, DelayAndLoadLinesAndTheirOrder) {
    // A delay is reported when it exceeds the mean by more than 60 seconds. For 121 the mean is
    // about 60, so it just passes, and 121 / 60 shows as 2 minutes.
    struct Case {
        int delay, load, maxLoad;
        const char* line;
    };
    // The mean delay over the two trains is half of train 1's; train 2 stands on time, empty.
    const Case cases[] = {
        {300, 0, 100, "T1が5分遅れです。"},
        {300, 90, 100, "T1が5分遅れで乗車率90%です。"},
        {100, 90, 100, "T1が乗車率90%です。"},   // 100 is not above 50 + 60
        {100, 80, 100, nullptr},                 // 80 % is not above 80 %
        {121, 81, 100, "T1が2分遅れで乗車率81%です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        FreeTrainTable();
        // The second train is needed: a single train's delay would equal the mean and could not
        // exceed it.
        AllocTrainTable(2);
        g_trainCount = 2;
        g_trains[1].delay = c.delay;
        g_trains[1].loadPercent = c.load;
        g_trains[1].maxLoadPercent = c.maxLoad;
        Build();
        if (c.line)
            EXPECT_EQ(std::vector<std::string>{c.line}, StatusRows());
        else
            EXPECT_TRUE(StatusRows().empty());
    }

    // Several trains: the block lists the smallest keys first.
    FreeTrainTable();
    AllocTrainTable(6);
    g_trainCount = 6;
    g_trains[1].loadPercent = 95;  // key 10000 - 95
    g_trains[1].maxLoadPercent = 100;
    g_trains[2].state = 6;         // key 2000
    // The mean over six trains is 200, so 1200 is well above 260 and is reported as 20 minutes.
    g_trains[3].delay = 1200;      // key 7200 - 1200
    g_trains[4].state = 15;        // key 0: stop signal under ATC
    g_trains[4].diagram = -3;      // ... but taken off its diagram: skipped
    g_trains[5].state = 15;        // key 0
    g_trains[6].state = 15;        // key 1500 + 1000
    g_trains[6].cabSpeed = 40;
    // The distance counts in the key: 1500 + 1000 = 2500 places train 6 just after the signal wait
    // at 2000.
    g_trains[6].stopDistance = 1500;
    Build();
    EXPECT_EQ((std::vector<std::string>{"T5が停止信号です。", "T2が信号待ちです。", "T6が進路不定です。",
                                        "T3が20分遅れです。", "T1が乗車率95%です。"}),
              StatusRows());
}

// The key of a disruption is the clock minus its expected end, which is negative while that end
// lies ahead. The latest expected end therefore comes first, and all of these precede the trains'
// keys from 0 up.
TEST_F(MessageListTest, DisruptionLinesComeFirstByExpectedRecovery) {
    AllocAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 3);
    g_accidentRailCount = 3;
    AllocAccidentPointList(g_accidentPoints, g_accidentPointCapacity, 1);
    g_accidentPointCount = 1;
    AllocAccidentTargetList(g_accidentStations, g_accidentStationCapacity, 1);
    g_accidentStationCount = 1;
    const AccidentTexts rail = Texts("A線が線路破断です。", "11:00の復旧見込です。");
    const AccidentTexts point = Texts("P1がポイント故障です。", "");
    const AccidentTexts station = Texts("東駅が旅客急増です。", "10:30の終了見込です。");
    // Fills the record's first schedule, in seconds of the day. The expected text joins the row
    // once the clock reaches the intermediate time: rail 1 has it at exactly 36000, while the
    // station, at 36500, shows its status alone.
    auto set = [](AccidentSchedule* s, int start, int intermediate, int expected, int end) {
        *s = AccidentSchedule{start, intermediate, expected, end};
    };
    SetAccidentTexts(&g_accidentRails[1].texts, &rail);
    set(g_accidentRails[1].schedule, 35000, 36000, 39600, 40000);  // intermediate now: with expected text
    SetAccidentTexts(&g_accidentRails[2].texts, &rail);
    g_accidentRails[2].groupLink = 1;                                // linked: not listed
    set(g_accidentRails[2].schedule, 35000, 36000, 39600, 40000);
    SetAccidentTexts(&g_accidentRails[3].texts, &rail);
    set(g_accidentRails[3].schedule, 36001, 36001, 39600, 40000);  // not begun
    SetAccidentTexts(&g_accidentPoints[1].texts, &point);
    set(g_accidentPoints[1].schedule, 30000, 36001, 37000, 36001);
    SetAccidentTexts(&g_accidentStations[1].texts, &station);
    set(g_accidentStations[1].schedule, 30000, 36500, 2147483647, 2147483647);  // endless

    AddTrain();
    g_trains[1].state = 6;
    Build();
    EXPECT_EQ(4, list_.StatusLineCount());
    // Keys: station 36000 - INT_MAX, rail 36000 - 39600, point 36000 - 37000, train 2000.
    std::vector<std::string> rows;
    // Reads the rows by their text instead of through StatusRows, so that a row would be seen
    // whatever its key; empty rows and the full-width blanks are left out.
    for (int i = 0; i < kMessageLines; ++i) {
        const std::string row = list_.GetStatusLine(i);
        if (row != "" && row != "　") rows.push_back(row);
    }
    EXPECT_EQ((std::vector<std::string>{"東駅が旅客急増です。", "A線が線路破断です。11:00の復旧見込です。",
                                        "P1がポイント故障です。", "T1が信号待ちです。"}),
              rows);
}

TEST_F(MessageListTest, VehicleFailureNamesItsTrain) {
    AllocAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 1);
    g_accidentUnitCount = 1;
    // The tag in angle brackets is replaced by the train's description from WhereHook. The
    // intermediate time below is 40000, still ahead of the clock, so the recovery text does not
    // appear.
    const AccidentTexts texts = Texts("<編成情報>が車両故障です。", "12:00の復旧見込です。");
    SetAccidentTexts(&g_accidentUnits[1].texts, &texts);
    *g_accidentUnits[1].schedule = AccidentSchedule{30000, 40000, 43200, 50000};
    // Diagram 1 ends the operation; diagram 2 is followed by diagram 1.
    AllocDiagramTable(2);
    g_diagramCount = 2;
    for (int d = 1; d <= 2; ++d) {
        g_diagrams[d].direction = 1;
        EnsureDEventList(&g_diagrams[d], 3);
        g_diagrams[d].events[0] = DEvent{1, 100, DEV_ARRIVAL};
        g_diagrams[d].events[1] = DEvent{1, 100, DEV_END};
    }
    // Diagram 1 keeps no successor, so its end event is the end of the work, while the same event
    // of diagram 2 is not.
    g_diagrams[2].nextDiagram = 1;
    AddTrain();
    g_trains[1].unitAccident = 1;

    struct Case {
        int speedLimit, diagram, event;
        bool shown;
    };
    const Case cases[] = {
        {0, 1, 1, true},    // must stop: always reported
        {30, 1, 1, false},  // may run and has reached the end of its work
        {30, 1, 0, true},   // still running its diagram
        {30, 2, 1, true},   // another diagram follows
        {30, 0, -1, true},  // off the timetable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedLimit * 100 + c.diagram * 10 + c.event);
        g_accidentUnits[1].speedLimit = c.speedLimit;
        g_trains[1].diagram = c.diagram;
        // Points into the diagram's own event list; -1 stands for no event, as for a train off the
        // timetable.
        g_trains[1].event = c.event < 0 ? nullptr : &g_diagrams[c.diagram].events[c.event];
        Build();
        if (c.shown)
            EXPECT_EQ(std::vector<std::string>{"T1が車両故障です。"}, StatusRows());
        else
            EXPECT_TRUE(StatusRows().empty());
    }
    g_accidentUnits[1].groupLink = 1;  // a linked record is never listed on its own
    // A limit of 0 was always reported above, so the empty result can only come from the link.
    g_accidentUnits[1].speedLimit = 0;
    Build();
    EXPECT_TRUE(StatusRows().empty());
}

}  // namespace
