/*
 * Checks the texts shown for a train (caption, place, dispatch order, departure mode) and the menu
 * that offers the stops where it can be suspended. The fixture puts one train at the first of
 * seven stations; the tests change that train's fields directly and compare strings, colours and
 * menu calls literally. The functions under test take a train number and work on the global
 * tables, and the menu builder also fills g_suspendAtTargets, the stations behind the menu slots.
 * The UI language is global too, so it is put back after each test.
 */
#include "sim/train_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "resources/command_ids.h"
#include "sim/sim_line_fixture.h"
#include "sim/train_state.h"

namespace simtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Records what the builder does to the menu, one line per call.
class RecordingMenu : public MenuHolder {
public:
    void CheckItem(int command, bool checked) override { calls.push_back((checked ? "check " : "uncheck ") + Id(command)); }
    void GreyItem(int command) override { calls.push_back("grey " + Id(command)); }
    void RemoveItem(int command) override { calls.push_back("remove " + Id(command)); }
    void SetItemText(int command, const char* text) override { calls.push_back("text " + Id(command) + " " + text); }
    // Kept in call order, because the tests compare the whole list: an extra, missing or moved
    // call fails as well as a wrong one.
    std::vector<std::string> calls;

private:
    static std::string Id(int command) { return std::to_string(command); }
};

// Diagram 1 has seven stops, more than the five menu slots, so a full and a partly filled menu can
// both be had by moving the train's event along it.
class TrainTextsTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        LinePlan plan;
        plan.stations = 7;
        BuildLine(plan);
        AddDiagram("101", {{PlatformRail(1), 21900, DEV_DEPARTURE},
                           {PlatformRail(2), 22200, DEV_DEPARTURE},
                           {PlatformRail(3), 22500, DEV_DEPARTURE},
                           {PlatformRail(4), 22800, DEV_DEPARTURE},
                           {PlatformRail(5), 23100, DEV_DEPARTURE},
                           {PlatformRail(6), 23400, DEV_DEPARTURE},
                           {PlatformRail(7), 24000, DEV_ARRIVAL}});
        AddTrain(1, PlatformRail(1));
        Settle();
    }
    void TearDown() override {
        // The English case is the last of its table and leaves the flag at 1; the other tests
        // expect Japanese texts.
        g_englishUi = 0;
        SimTest::TearDown();
    }
    Train& T() { return g_trains[1]; }
    static std::string Caption(int train) {
        char out[256];
        TrainCaption(out, sizeof out, train);
        return out;
    }
    static std::string Where(int train) {
        char out[256];
        TrainWhereText(out, sizeof out, train);
        return out;
    }
};

// With a diagram, both texts carry its number; with diagram -1 both fall back to the name of the
// units. The place follows headRail and the state. Numbers without a train, here 2 and 0, give an
// empty text.
TEST_F(TrainTextsTest, ATrainIsNamedByItsDiagramOrItsUnits) {
    EXPECT_EQ("101 普通 終点", Caption(1));
    EXPECT_EQ("線路1停車中の101（普通 終点）", Where(1));
    T().state = kStateRunning;
    T().headRail = 2;
    EXPECT_EQ("線路2走行中の101（普通 終点）", Where(1));
    T().diagram = -1;  // taken off its timetable
    EXPECT_EQ("01編成", Caption(1));
    EXPECT_EQ("01編成", Where(1));
    EXPECT_EQ("", Caption(2));
    EXPECT_EQ("", Where(0));
    // The text is double-byte: 2 + 2 + 1 + 2 = 7 bytes and the terminator. The ninth byte stays
    // unused, since filling the room would cut the next character in half.
    char small[9];
    T().diagram = 1;
    TrainWhereText(small, sizeof small, 1);
    EXPECT_STREQ("線路2走", small);  // room for 8 bytes: the next character would need 9
}

// Offsets are shown in whole minutes without their sign: -90 s gives 90 / 60 = 01 early, 150 s
// gives 02 late, and 0 counts as early. INT_MIN gives 2147483648 / 60 = 35791394; that magnitude
// does not fit an int, so a plain negation before the division would overflow.
TEST_F(TrainTextsTest, OrderAndModeTextsWithTheirColours) {
    struct Case {
        const char* name;
        std::function<void(Train&)> setup;
        const char* order;
        std::uint32_t orderColour;
        const char* mode;
        std::uint32_t modeColour;
    };
    // In the suspended and notice cases the mode repeats the order's text and colour. Under a
    // normal order a departure order replaces it in green, except for a train without a diagram,
    // which reads as manual in black even with kDepartNow set.
    const Case cases[] = {
        {"normal", [](Train&) {}, "運用中", kTextBlack, "運用中", kTextBlack},
        {"suspended", [](Train& t) { t.order = kOrderSuspend; }, "抑止中", kTextRed, "抑止中", kTextRed},
        {"suspended at", [](Train& t) { t.order = kOrderSuspend; t.suspendTarget = 3; }, "駅3抑止", kTextRed, "駅3抑止",
         kTextRed},
        {"notice", [](Train& t) { t.order = kOrderNotice; }, "通知中", kTextBlue, "通知中", kTextBlue},
        {"depart now", [](Train& t) { t.departureOrder = kDepartNow; }, "運用中", kTextBlack, "発　車", kTextGreen},
        {"early", [](Train& t) { t.departureOrder = kDepartWithOffset; t.departureOffset = -90; }, "運用中", kTextBlack,
         "01早発", kTextGreen},
        {"late", [](Train& t) { t.departureOrder = kDepartWithOffset; t.departureOffset = 150; }, "運用中", kTextBlack,
         "02延発", kTextGreen},
        {"offset 0", [](Train& t) { t.departureOrder = kDepartWithOffset; t.departureOffset = 0; }, "運用中", kTextBlack,
         "00早発", kTextGreen},
        {"farthest early",
         [](Train& t) { t.departureOrder = kDepartWithOffset; t.departureOffset = INT_MIN; }, "運用中", kTextBlack,
         "35791394早発", kTextGreen},
        {"off the timetable", [](Train& t) { t.diagram = -1; t.departureOrder = kDepartNow; }, "運用中", kTextBlack,
         "手　動", kTextBlack},
        {"English", [](Train& t) { g_englishUi = 1; t.order = kOrderSuspend; }, "InSusp", kTextRed, "InSusp", kTextRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one train, so the fields they set go back first; otherwise the English
        // case would inherit diagram -1 from the case before it.
        T().diagram = 1;
        T().order = kOrderNormal;
        T().suspendTarget = 0;
        T().departureOrder = kDepartByTimetable;
        T().departureOffset = 0;
        g_englishUi = 0;
        c.setup(T());
        char text[64];
        // The colour is the return value and the text goes into the buffer, which the second call
        // overwrites; each text has to be compared before the next call.
        EXPECT_EQ(c.orderColour, DispatchOrderText(text, sizeof text, 1));
        EXPECT_STREQ(c.order, text);
        EXPECT_EQ(c.modeColour, TrainModeText(text, sizeof text, 1));
        EXPECT_STREQ(c.mode, text);
    }
}

TEST_F(TrainTextsTest, SuspendAtItemsUseTheMenuIdsOfThePopup) {
    for (int slot = 0; slot < kSuspendAtSlots; ++slot) EXPECT_EQ(kSuspendAtCommandIds[slot], MapSuspendAtCommand(slot));
    // A slot just below or above the valid range maps to command 0 instead of reading outside the
    // id table.
    EXPECT_EQ(0, MapSuspendAtCommand(-1));
    EXPECT_EQ(0, MapSuspendAtCommand(kSuspendAtSlots));
    EXPECT_EQ(ID_TRAIN_SUSPEND, kCmdTrainSuspend);
    EXPECT_EQ(ID_TRAIN_NOTICE, kCmdTrainNotice);
    EXPECT_EQ(ID_TRAIN_RESUME, kCmdTrainResume);
}

TEST_F(TrainTextsTest, TheFirstFiveStopsAheadAreOffered) {
    RecordingMenu menu;
    // All seven stops are ahead, but only five fit. The ids of the last two slots run backwards,
    // 40429 before 40428, so a slot's command has to be looked up and cannot be counted on from
    // the first id.
    BuildSuspendAtMenu(menu, 1, 0);
    EXPECT_THAT(menu.calls, ElementsAre("uncheck 40092", "uncheck 40093", "grey 40094", "text 40425 駅1 (&0)",
                                        "text 40426 駅2 (&1)", "text 40427 駅3 (&2)", "text 40429 駅4 (&3)",
                                        "text 40428 駅5 (&4)"));
    EXPECT_THAT(g_suspendAtTargets, ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(TrainTextsTest, LeftOverSlotsAreRemovedAndTheOrderChecked) {
    struct Case {
        int order, target, eventsLeft, remove;
        std::vector<std::string> calls;
        std::vector<int> targets;
    };
    // Item 40094 is greyed or removed under the normal order, depending on the last argument (0
    // greys, 1 removes); the suspend and notice cases leave it untouched. A suspend target also
    // puts the station's name into the text of item 40092.
    const Case cases[] = {
        {kOrderNormal, 0, 2, 1,
         {"uncheck 40092", "uncheck 40093", "remove 40094", "text 40425 駅6 (&0)", "text 40426 駅7 (&1)", "remove 40427",
          "remove 40429", "remove 40428"},
         {6, 7, 0, 0, 0}},
        {kOrderSuspend, 7, 1, 0,
         {"text 40092 駅7（抑止） (&S)", "check 40092", "uncheck 40093", "text 40425 駅7 (&0)", "remove 40426",
          "remove 40427", "remove 40429", "remove 40428"},
         {7, 0, 0, 0, 0}},
        {kOrderNotice, 0, 0, 0,
         {"uncheck 40092", "check 40093", "remove 40425", "remove 40426", "remove 40427", "remove 40429", "remove 40428"},
         {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // 99 is no station here, so a slot the builder forgets to clear differs from the expected
        // 0.
        for (int& t : g_suspendAtTargets) t = 99;
        T().order = c.order;
        T().suspendTarget = c.target;
        // With 2 events left the index is 7 - 2 = 5, the stop at station 6, so stations 6 and 7
        // fill the first two slots.
        T().event = g_diagrams[1].events + (7 - c.eventsLeft);  // the End when none is left
        RecordingMenu menu;
        BuildSuspendAtMenu(menu, 1, c.remove);
        EXPECT_EQ(c.calls, menu.calls);
        EXPECT_THAT(g_suspendAtTargets, ElementsAreArray(c.targets));
    }
}

TEST_F(TrainTextsTest, TheMessageListsStatusBlockNamesTrainsByTheirPlace) {
    T().state = kStateSignalWait;
    messages_.SetViewExtent(1000, 1000);
    messages_.BuildTrainStatus(nullptr);
    std::vector<std::string> lines;
    // Key 0 marks a line without a status entry, so only the lines in use are compared.
    for (int i = 0; i < kMessageLines; ++i)
        if (messages_.GetStatusKey(i) != 0) lines.push_back(messages_.GetStatusLine(i));
    EXPECT_THAT(lines, ElementsAre("線路1停車中の101（普通 終点）が信号待ちです。"));
}

}  // namespace
}  // namespace simtest
