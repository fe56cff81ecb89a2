/*
 * Checks the search for trains that share a station track, the reminder about changed patterns,
 * the setting of destinations and the naming of train types and destinations. A fixture on the
 * three-station map allocates the global diagram and unit tables and a conflict list; the tests
 * fill diagrams and then call the functions by diagram number. The conflict cases keep diagram 1
 * fixed and vary the diagrams around it, comparing the list, the return value and the messages.
 * Since the tables are globals, they are freed and their counts cleared after each test.
 */
#include "model/track_conflict.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "map_fixture.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/settings.h"
#include "model/train.h"
#include "routing_fixture.h"

namespace {

using routetest::MessageCapture;

// Seconds since midnight: H(10, 1, 1) is 36061.
int H(int h, int m, int s = 0) { return h * 3600 + m * 60 + s; }

// On the three-station map each station is one track for both directions (rails 2k-1 and 2k on
// PRail k), so trains of the two directions meet there.
class ConflictTest : public maptest::ThreeStationMap {
public:
    // Public and static because ExaminedDiagram, Opposite and the lambdas of the case table call
    // it from outside the class. It uses type 1, the one SetUp gives names to, and picks the
    // destination text by direction: 西町 for 1, 東町 otherwise.
    static void Dia(int d, int dir, int unit, const char* number, std::initializer_list<DEvent> events) {
        routetest::SetEvents(d, dir, events);
        Diagram& dg = g_diagrams[d];
        dg.unit = unit;
        dg.dType = 1;
        plat::CopyText(dg.trainNumber, number);
        plat::CopyText(dg.destText, dir == 1 ? "西町" : "東町");
    }

protected:
    // The base fixture comes first here and last in TearDown, so the map exists for as long as the
    // tables built on it. Four units cover the numbers 1 to 3 that the cases use.
    void SetUp() override {
        ThreeStationMap::SetUp();
        DefaultDiaSetting(&g_diaSetting);
        g_diaSetting.standard = 30;
        AllocDiagramTable(8);
        g_diagramCount = 0;
        AllocUnitTable(4);
        g_unitCount = 4;
        // The three names differ so that a name test can tell which field a mode has picked.
        plat::CopyText(g_dTypes[1].letterName, "普");
        plat::CopyText(g_dTypes[1].shortName, "普通");
        plat::CopyText(g_dTypes[1].name, "普通列車");
        g_useDuplicateCheck = 1;
        list_ = TrackConflictList::Init();
    }
    // Capacities are cleared together with the counts, so no old bound outlives the freed tables.
    // The check switch goes back to 1 because one test turns it off.
    void TearDown() override {
        TrackConflictList::Destroy(list_);
        FreeDiagramTable();
        g_diagramCount = g_diagramCapacity = 0;
        FreeUnitTable();
        g_unitCount = g_unitCapacity = 0;
        g_dTypes[1] = DType{};
        g_useDuplicateCheck = 1;
        ThreeStationMap::TearDown();
    }

    // Head node of the list: conflicts begin at its next, so the pointer is passed to the check
    // even when nothing has been found.
    TrackConflictList* list_ = nullptr;
};

// d: 東町 9:50 -> 中町 10:00/10:01 -> 西町 10:10, ending there.
void ExaminedDiagram() {
    // This gives the cases two stays to hit: 中町 from 10:00:00 to 10:01:00, and 西町 from 10:10 on.
    ConflictTest::Dia(1, 1, 1, "101", {{1, H(9, 50), DEV_DEPARTURE}, {3, H(10, 0), DEV_ARRIVAL},
                                       {3, H(10, 1), DEV_DEPARTURE}, {5, H(10, 10), DEV_ARRIVAL}});
}

// o: 西町 9:40 -> 中町 (arrival, departure) -> 東町 10:20.
void Opposite(int d, int unit, int arrive, int depart) {
    // Uses rails 6, 4 and 2, the twins of 5, 3 and 1. It leaves 西町 at 9:40, before diagram 1 gets
    // there, and reaches 東町 at 10:20, after diagram 1 has left at 9:50, so the two can meet just
    // at 中町.
    ConflictTest::Dia(d, 2, unit, "202", {{6, H(9, 40), DEV_DEPARTURE}, {4, arrive, DEV_ARRIVAL},
                                          {4, depart, DEV_DEPARTURE}, {2, H(10, 20), DEV_ARRIVAL}});
}

struct ConflictCase {
    const char* name;
    // Runs after diagram 1 is written, so a case may change that one too, as
    // NextDiagramEndsTheStay does with its nextDiagram.
    std::function<void()> build;  // diagrams 2.. around the examined diagram 1
    // Compared in list order. The rail is the other diagram's: a clash at 中町 is {4, 2}, although
    // diagram 1 itself stands on rail 3.
    std::vector<std::pair<int, int>> found;  // {rail, diagram}
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the one of the fixture.
class ConflictCaseTest : public ConflictTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(ConflictCaseTest, FindsTheSharedTracks) {
    const ConflictCase& c = GetParam();
    MessageCapture messages;
    ExaminedDiagram();
    c.build();
    const int result = CheckTrackConflicts(1, list_);
    std::vector<std::pair<int, int>> found;
    for (TrackConflictList* p = list_->next; p; p = p->next) found.emplace_back(p->rail, p->diagram);
    EXPECT_EQ(found, c.found);
    // The result is 1 for no conflict and 0 for at least one, so it must not be read as a count.
    EXPECT_EQ(result, c.found.empty() ? 1 : 0);
    auto lines = messages.Messages();
    // An empty result still posts one line, so the number of lines equals the length of the list
    // just when something was found.
    if (c.found.empty()) {
        EXPECT_EQ(lines, std::vector<std::string>{"番線重複はありません。"});
    } else {
        EXPECT_EQ(lines.size(), c.found.size());
    }
}

// The first two rows fix the boundary: diagram 1 leaves at 10:01:00, an arrival in that same
// second clashes, and one at 10:01:01 does not. The lambda at the end turns the row names into
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConflictCaseTest,
    ::testing::Values(
        ConflictCase{"TouchingAtTheSameSecond", [] { Opposite(2, 2, H(10, 1), H(10, 2)); }, {{4, 2}}},
        ConflictCase{"OneSecondApart", [] { Opposite(2, 2, H(10, 1, 1), H(10, 2)); }, {}},
        ConflictCase{"DepartureOnlyCountsItsStopTime",
                     [] {
                         // Rail 4 has a departure but no arrival. 10:00:20 lies inside diagram 1's
                         // stay of 10:00:00 to 10:01:00, which makes it a clash.
                         ConflictTest::Dia(2, 2, 2, "202", {{6, H(9, 40), DEV_DEPARTURE}, {4, H(10, 0, 20), DEV_DEPARTURE},
                                                            {2, H(10, 20), DEV_ARRIVAL}});
                     },
                     {{4, 2}}},
        ConflictCase{"DepartureOnlyBeforeTheArrival",
                     [] {
                         // Gone at 9:59:50, ten seconds before diagram 1 arrives; stop time
                         // counted before that departure lies earlier still.
                         ConflictTest::Dia(2, 2, 2, "202", {{6, H(9, 40), DEV_DEPARTURE}, {4, H(9, 59, 50), DEV_DEPARTURE},
                                                            {2, H(10, 20), DEV_ARRIVAL}});
                     },
                     {}},
        // d ends at 西町 without a next diagram: it stays until 28:00.
        ConflictCase{"LastArrivalOccupiesToTheEndOfTheDay",
                     [] {
                         // The clash is at 西町 at 20:00, nearly ten hours after diagram 1 arrived.
                         // The stop at 中町 from 20:10 comes long after diagram 1 has left there.
                         ConflictTest::Dia(2, 2, 2, "202", {{6, H(20, 0), DEV_DEPARTURE}, {4, H(20, 10), DEV_ARRIVAL},
                                                            {4, H(20, 11), DEV_DEPARTURE}, {2, H(20, 20), DEV_ARRIVAL}});
                     },
                     {{6, 2}}},
        ConflictCase{"NextDiagramEndsTheStay",
                     [] {
                         ConflictTest::Dia(3, 2, 1, "102", {{6, H(10, 30), DEV_DEPARTURE}, {2, H(10, 50), DEV_ARRIVAL}});
                         // Diagram 3 takes unit 1 out of 西町 at 10:30, which ends the stay before
                         // diagram 2 needs the track at 11:00. Without this link the stay would
                         // run on to 28:00 and include it.
                         g_diagrams[1].nextDiagram = 3;
                         ConflictTest::Dia(2, 2, 2, "202", {{6, H(11, 0), DEV_DEPARTURE}, {2, H(11, 20), DEV_ARRIVAL}});
                     },
                     {}},
        // An other diagram whose next diagram does not leave from its last place stays only at its
        // arrival; without a next diagram it stays to the end of the day.
        ConflictCase{"OtherEndsAtItsOwnArrival",
                     [] {
                         ConflictTest::Dia(2, 2, 2, "202", {{6, H(9, 30), DEV_DEPARTURE}, {4, H(9, 59), DEV_ARRIVAL}});
                         // The next diagram begins by passing rail 4 at 11:00 and does not depart
                         // from it. Diagram 2 therefore counts at 9:59 alone, a minute before
                         // diagram 1 arrives; the case after this one drops the link and clashes.
                         ConflictTest::Dia(3, 2, 2, "204", {{4, H(11, 0), DEV_PASS}, {2, H(11, 10), DEV_ARRIVAL}});
                         g_diagrams[2].nextDiagram = 3;
                     },
                     {}},
        ConflictCase{"OtherWithoutNextStays",
                     [] { ConflictTest::Dia(2, 2, 2, "202", {{6, H(9, 30), DEV_DEPARTURE}, {4, H(9, 59), DEV_ARRIVAL}}); },
                     {{4, 2}}},
        ConflictCase{"SameUnitIsNoConflict", [] { Opposite(2, 1, H(10, 1), H(10, 2)); }, {}},
        ConflictCase{"WithoutUnitIsNoConflict", [] { Opposite(2, 0, H(10, 1), H(10, 2)); }, {}},
        ConflictCase{"PatternTemplateIsNoConflict",
                     [] {
                         Opposite(2, 2, H(10, 1), H(10, 2));
                         // The times alone would clash, as in the first case, so the empty result
                         // rests on this flag. The coupling cases below use the same times for the
                         // same reason.
                         g_diagrams[2].patternTemplate = 1;
                     },
                     {}},
        ConflictCase{"CoupledFollowerIsNoConflict",
                     [] {
                         Opposite(2, 2, H(10, 1), H(10, 2));
                         // Diagram 3 stops at 中町 at 10:30, well after diagram 1 has left, so it
                         // adds no clash of its own and serves as the front partner.
                         Opposite(3, 3, H(10, 30), H(10, 31));
                         g_diagrams[2].frontCoupled = 3;
                     },
                     {}},
        ConflictCase{"JoiningDIsNoConflict",
                     [] {
                         Opposite(2, 2, H(10, 1), H(10, 2));
                         g_diagrams[2].coupleOnto = 1;
                     },
                     {}},
        ConflictCase{"JoiningTheDiagramBeforeDIsNoConflict",
                     [] {
                         Opposite(2, 2, H(10, 1), H(10, 2));
                         // Diagram 3 runs before diagram 1 and ends at 東町 at 9:10. The coupling
                         // names 3, not 1, so the check has to connect the two through
                         // nextDiagram.
                         ConflictTest::Dia(3, 1, 1, "100", {{1, H(9, 0), DEV_DEPARTURE}, {1, H(9, 10), DEV_ARRIVAL}});
                         g_diagrams[3].nextDiagram = 1;
                         g_diagrams[2].coupleRear = 3;
                     },
                     {}},
        ConflictCase{"LeavingDsGroupIsNoConflict",
                     [] {
                         Opposite(2, 2, H(10, 1), H(10, 2));
                         ConflictTest::Dia(3, 1, 3, "100", {{1, H(9, 0), DEV_DEPARTURE}, {1, H(9, 10), DEV_ARRIVAL}});
                         // Diagram 3 continues as 2, and diagram 1 is split from 3, so both come
                         // out of the same train although their units are 1 and 2.
                         g_diagrams[3].nextDiagram = 2;
                         g_diagrams[1].splitFrom = 3;
                     },
                     {}},
        ConflictCase{"RearPartnerInDsUnitIsNoConflict",
                     [] {
                         Opposite(2, 2, H(10, 1), H(10, 2));
                         Opposite(3, 1, H(10, 1), H(10, 2));
                         // Diagram 2 has unit 2, but its rear partner carries unit 1 like diagram
                         // 1. The link is entered on both sides.
                         g_diagrams[2].rearCoupled = 3;
                         g_diagrams[3].frontCoupled = 2;
                     },
                     {}},
        ConflictCase{"LaterDiagramWithANextOneIsLeftOut",
                     [] {
                         // Leaves 西町 at 20:00, the very time that clashes in
                         // LastArrivalOccupiesToTheEndOfTheDay; the difference is that diagram 2
                         // has a next diagram here.
                         ConflictTest::Dia(2, 2, 2, "202", {{6, H(20, 0), DEV_DEPARTURE}, {2, H(20, 20), DEV_ARRIVAL}});
                         ConflictTest::Dia(3, 1, 2, "203", {{1, H(21, 0), DEV_DEPARTURE}, {3, H(21, 10), DEV_ARRIVAL}});
                         g_diagrams[2].nextDiagram = 3;
                     },
                     {}},
        ConflictCase{"EveryConflictIsListed",
                     [] {
                         // One clash at either end of the stay: diagram 2 arrives as diagram 1
                         // leaves at 10:01, and diagram 3 leaves as it arrives at 10:00.
                         Opposite(2, 2, H(10, 1), H(10, 2));
                         Opposite(3, 3, H(9, 59), H(10, 0));
                     },
                     {{4, 2}, {4, 3}}}),
    [](const ::testing::TestParamInfo<ConflictCase>& info) { return std::string(info.param.name); });

TEST_F(ConflictTest, TextsForTheMessageListAndTheBox) {
    MessageCapture messages;
    ExaminedDiagram();
    Opposite(2, 2, H(10, 1), H(10, 2));
    EXPECT_EQ(CheckTrackConflicts(1, list_), 0);
    // Made from the other train's number, the short name of its type and its destination text,
    // followed by the station where the two meet.
    const std::string one = "202（普通 東町）と中町で番線重複しています。";
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{one});
    EXPECT_EQ(std::string(g_checkText), one);

    Opposite(3, 3, H(9, 59), H(10, 0));
    // Opposite numbers its trains 202, so a number of its own is needed to see which conflict the
    // box shows.
    plat::CopyText(g_diagrams[3].trainNumber, "302");
    messages.Clear();
    EXPECT_EQ(CheckTrackConflicts(1, list_), 0);
    EXPECT_EQ(TrackConflictList::Count(list_), 2);  // refilled, not appended to
    const std::string last = "302（普通 東町）と中町で番線重複しています。";
    // With several conflicts the box names the last one found, here diagram 3, and refers to the
    // message window for the rest.
    EXPECT_EQ(std::string(g_checkText),
              last + "\n\n複数の番線重複がありました。\nこれ以外はメッセージウインドウで確認できます。");
}

TEST_F(ConflictTest, CheckOffOrTemplateFindsNothing) {
    MessageCapture messages;
    ExaminedDiagram();
    Opposite(2, 2, H(10, 1), H(10, 2));
    // A leftover entry: the count of 0 below proves that the list is emptied even when the check
    // is switched off.
    TrackConflictList::Append(9, 9, list_);
    g_useDuplicateCheck = 0;
    EXPECT_EQ(CheckTrackConflicts(1, list_), 1);
    EXPECT_EQ(TrackConflictList::Count(list_), 0);
    g_useDuplicateCheck = 1;
    g_diagrams[1].patternTemplate = 1;
    EXPECT_EQ(CheckTrackConflicts(1, list_), 1);
    // Neither early return posts a line, not even the one that reports no conflict.
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ConflictTest, PatternChangedReminder) {
    MessageCapture messages;
    // Number 0 returns 1 and posts nothing; the exact message list below would show an extra line.
    EXPECT_EQ(WarnPatternChanged(0, list_), 1);
    ExaminedDiagram();
    g_diagrams[1].appliedPattern = 1;
    g_diagrams[1].patternChanged = 1;
    EXPECT_EQ(WarnPatternChanged(1, list_), 1);
    // The conflict check runs as part of the call and its line comes first. Clearing
    // patternChanged leaves that one line.
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{
                                       "番線重複はありません。",
                                       "ダイヤパターンが変更されています。TABキーを押して、再適用を行って下さい。"}));
    messages.Clear();
    g_diagrams[1].patternChanged = 0;
    WarnPatternChanged(1, list_);
    EXPECT_EQ(messages.Messages().size(), 1u);
}

// ---- destinations ----

struct DestinationCase {
    const char* name;
    std::vector<DEvent> events;
    int destTarget;
    const char* destText;
    // 1 when a stop supplied the destination, 0 when none did.
    int result;
    // A negative number keeps the target but marks it unused: with no stop found, 3 becomes -3 and
    // the text stays.
    int expectedTarget;
    const char* expectedText;
};

class DestinationTest : public ConflictTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(DestinationTest, FromTheLastStationStop) {
    const DestinationCase& c = GetParam();
    Diagram& d = g_diagrams[1];
    EnsureDEventList(&d, static_cast<int>(c.events.size()) + 1);
    for (std::size_t k = 0; k < c.events.size(); ++k) d.events[k] = c.events[k];
    // The end marker takes the extra place reserved above and repeats the last rail and time, so a
    // case needs at least one event.
    d.events[c.events.size()] = DEvent{c.events.back().rail, c.events.back().time, DEV_END};
    d.direction = 1;
    g_diagramCount = 1;
    d.destTarget = c.destTarget;
    plat::CopyText(d.destText, c.destText);
    EXPECT_EQ(UpdateDestination(1), c.result);
    EXPECT_EQ(d.destTarget, c.expectedTarget);
    EXPECT_STREQ(d.destText, c.expectedText);
}

const int DEP = DEV_DEPARTURE, ARR = DEV_ARRIVAL, PASS = DEV_PASS;

// Rails 1, 3 and 5 belong to targets 1, 2 and 3, while 7 and 9 are off the stations. In
// LastStopBeforeTheLine the final rail 9 is skipped and the stop on rail 3 gives target 2. The
// departure from rail 1 is ignored as the first entry, but behind a header it is the second and
// gives target 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DestinationTest,
    ::testing::Values(
        DestinationCase{"LastStop", {{1, 100, DEP}, {3, 200, ARR}, {3, 210, DEP}, {5, 300, ARR}}, 1, "", 1, 3, "西町"},
        DestinationCase{"LastStopBeforeTheLine", {{1, 100, DEP}, {3, 200, ARR}, {3, 210, DEP}, {9, 300, ARR}}, 3,
                        "西町", 1, 2, "中町"},
        DestinationCase{"PassIsNoStop", {{1, 100, DEP}, {3, 200, PASS}, {9, 300, ARR}}, 3, "西町", 0, -3, "西町"},
        DestinationCase{"FirstEntryIsNotExamined", {{1, 100, DEP}, {7, 300, ARR}}, -2, "中町", 0, -2, "中町"},
        DestinationCase{"FirstEventAfterTheHeaderIs",
                        {{1, 100, DEV_HEADER}, {1, 100, DEP}, {7, 300, ARR}}, 3, "西町", 1, 1, "東町"},
        DestinationCase{"TextEnteredByHand", {{1, 100, DEP}, {5, 300, ARR}}, 0, "回送", 0, 0, "回送"},
        DestinationCase{"SingleArrival", {{3, 100, ARR}}, 2, "中町", 0, 0, "臨時"}),
    [](const ::testing::TestParamInfo<DestinationCase>& info) { return std::string(info.param.name); });

TEST_F(ConflictTest, DestinationWithoutStopStaysMarkedUnusedOnEveryCall) {
    Dia(1, 1, 1, "101", {{1, 100, DEV_DEPARTURE}, {7, 200, DEV_ARRIVAL}});
    g_diagrams[1].destTarget = 3;
    // Plain negation would swing from -3 back to 3 on the second run, which a single call could
    // not reveal.
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(AutoSetDestination(1), 0);
        EXPECT_EQ(g_diagrams[1].destTarget, -3) << run;
    }
}

// ---- names ----

struct NameCase {
    int destTarget;
    const char* destText;
    // Modes 1, 2 and 3 pick the letter, short and full name; 0 and 4 give an empty type name.
    int mode;
    // 1 appends a space, but not to an empty name.
    int blank;
    const char* type;
    const char* destination;
};

class NameTest : public ConflictTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, ByMode) {
    const NameCase& c = GetParam();
    plat::CopyText(g_targets[3].letterName, "西");
    Dia(1, 1, 1, "101", {{1, 100, DEV_DEPARTURE}, {5, 200, DEV_ARRIVAL}});
    g_diagrams[1].destTarget = c.destTarget;
    plat::CopyText(g_diagrams[1].destText, c.destText);
    // The old content shows that an empty result is really written to the buffer.
    char out[64] = "junk";
    FormatTrainTypeName(out, sizeof out, 1, c.mode, c.blank);
    EXPECT_STREQ(out, c.type);
    FormatDestinationName(out, sizeof out, 1, c.mode, c.blank);
    EXPECT_STREQ(out, c.destination);
}

// 西町 is the short name of target 3, so it follows the mode, while 西町行 differs from it. Targets -3
// and 7 name no usable station, and the stored text appears unchanged.
INSTANTIATE_TEST_SUITE_P(Modes, NameTest,
                         ::testing::Values(NameCase{3, "西町", 0, 1, "", ""}, NameCase{3, "西町", 1, 0, "普", "西"},
                                           NameCase{3, "西町", 2, 1, "普通 ", "西町 "},
                                           NameCase{3, "西町", 3, 0, "普通列車", "西町駅"},
                                           NameCase{3, "西町", 4, 0, "", ""},
                                           // edited by hand: shown as typed in every mode but 0
                                           NameCase{3, "西町行", 0, 0, "", ""}, NameCase{3, "西町行", 1, 1, "普 ", "西町行 "},
                                           NameCase{3, "西町行", 4, 0, "", "西町行"},
                                           NameCase{-3, "西町", 3, 0, "普通列車", "西町"},
                                           NameCase{7, "西町", 2, 0, "普通", "西町"}));

TEST_F(ConflictTest, NamesOfNoDiagramAreEmpty) {
    char out[8] = "junk";
    FormatTrainTypeName(out, sizeof out, 5, 2, 0);
    EXPECT_STREQ(out, "");
    Dia(1, 1, 1, "101", {{1, 100, DEV_DEPARTURE}, {5, 200, DEV_ARRIVAL}});
    g_diagrams[1].dType = 500;  // out of the table
    FormatTrainTypeName(out, sizeof out, 1, 2, 0);
    EXPECT_STREQ(out, "");
    g_diagrams[1].dType = 1;
    // Four bytes hold 普 and the terminator with one to spare; 通 needs two more, so it is dropped
    // whole along with the blank.
    FormatTrainTypeName(out, 4, 1, 3, 1);  // cut on a character boundary
    EXPECT_STREQ(out, "普");
}

}  // namespace
