// The timetable sections, and the whole dia text with every section filled: write -> read ->
// write gives the same bytes in the plain and the packed form; rows are written byte for byte;
// the reading rules of the event, running-time, stop-time and passenger sections; older rows
// take their defaults from the column tables; bad rows are reported and skipped.
#include <gtest/gtest.h>

#include "model/station.h"
#include "timetable_sections_fixture.h"

namespace {

using sections_test::Lf;
using sections_test::SectionedText;

// Checks that a filled timetable survives a trip through the dia text, and that odd rows change
// only what they should. Tests take one of three routes: fill memory, save, load and compare; take
// the written text as sections, edit some, join it and load it; or hand one section's rows
// straight to its reader with an older version number. Results are read from global tables, which
// the fixture's fill, free and clear calls set up or empty, so the order of these calls matters.
// Table indexes start at 1, while event, stop-time, passenger and running-time lists start at 0
// and stop at an end entry.
class Timetable : public sections_test::TimetableTest {};

// ---- the whole file --------------------------------------------------------------------------

TEST_F(Timetable, EveryFilledSectionWritesReadsAndWritesTheSameBytes) {
    FillEverything();
    const std::string first = Save("a.kqp");
    ASSERT_EQ(Load("a.kqp"), 1);
    // The streamed BoxTexts()[0] is evaluated only when the expectation fails, which means the
    // list has an entry, so the index is in range. The same pattern is used throughout.
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    // The first save came from the filled tables and this one from what the load stored, so a
    // field lost or altered by the reader shows up as a byte difference.
    EXPECT_EQ(Save("b.kqp"), first);

    // Every section of the file has rows (the empty tables of a series are the only exception).
    SectionedText s(Lf(first));
    for (const std::string& name : s.order) {
        // The second series has no acceleration rows on purpose, so a table with no content at all
        // also goes through the round trip.
        if (name != "table_acceleration_2.csv") {
            EXPECT_FALSE(s.content[name].empty()) << name;
        }
    }
}

TEST_F(Timetable, PackedFormWritesReadsAndWritesTheSameBytes) {
    FillEverything();
    Save("a.kqp");
    ASSERT_EQ(storage::PackNibbleText(Path("a.kqp").c_str(), Path("a.kqb").c_str(), nullptr), 1);
    ASSERT_EQ(storage::UnpackNibbleText(Path("a.kqb").c_str(), Path("t.kqp").c_str(), nullptr), 1);
    // Emptying memory here makes the load of t.kqp the only source for the next save; otherwise
    // values left from the fill could hide a field that the packed form lost.
    ClearTimetable();
    ASSERT_EQ(Load("t.kqp"), 1);
    Save("b.kqp");
    ASSERT_EQ(storage::PackNibbleText(Path("b.kqp").c_str(), Path("b.kqb").c_str(), nullptr), 1);
    const std::string a = ReadRaw("a.kqb");
    // Two failed or empty reads would compare equal below, so the first packed file must be shown
    // to have content.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, ReadRaw("b.kqb"));
}

TEST_F(Timetable, SectionsComeInFileOrderWithTheSeriesTables) {
    SectionedText s = Written();
    std::vector<std::string> mine;
    // rfind with start position 0 can match only at the beginning of the name, so it works as a
    // prefix test. The other names are compared whole, which keeps signal_set.csv out of the list.
    for (const std::string& n : s.order)
        if (n.rfind("table_", 0) == 0 || n == "series.csv" || n == "train.csv" || n == "signal.csv") mine.push_back(n);
    // The tables are grouped by kind and then by series number: both acceleration tables come
    // before the first curve limit table. The empty one still has its place in the order.
    const std::vector<std::string> expected = {"signal.csv",
                                               "series.csv",
                                               "table_acceleration_1.csv",
                                               "table_acceleration_2.csv",
                                               "table_curve_limit_1.csv",
                                               "table_curve_limit_2.csv",
                                               "train.csv"};
    EXPECT_EQ(mine, expected);
}

// The second write cannot be memory left unchanged: every table is read anew.
TEST_F(Timetable, ReadingFillsTheTimetable) {
    FillEverything();
    Save("a.kqp");
    ClearTimetable();
    ASSERT_EQ(Load("a.kqp"), 1);

    // The count is the highest index in use, not the number of rows: four rows are written, for 1,
    // 2, 4 and 5, and slot 3 stays unused with direction 0. It is asserted because the lines below
    // index up to 5.
    ASSERT_EQ(g_diagramCount, 5);
    EXPECT_EQ(g_diagrams[3].direction, 0);  // the working copy is not saved
    EXPECT_STREQ(g_diagrams[1].remarks, "備考，コンマ");
    // A negative target is a legal stored value here and must come back as -1, unlike the -9 of a
    // later test, which matches no target and becomes 0.
    EXPECT_EQ(g_diagrams[4].destTarget, -1);
    EXPECT_EQ(g_diagrams[2].frontCoupled, 1);
    EXPECT_EQ(g_diagrams[5].patternTemplate, 1);
    EXPECT_EQ(g_diagrams[1].editLink, 0);
    // The header entry is not stored; every list ends with End.
    const DEvent* e = g_diagrams[1].events;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[0].kind, DEV_DEPARTURE);
    EXPECT_EQ(e[5].kind, DEV_END);
    // The End entry repeats the rail and time of the event before it, so the sixth entry of
    // diagram 1 has rail 5 just like the fifth.
    EXPECT_EQ(e[5].rail, 5);
    // Times are seconds from midnight and run on past 24 hours: 25:00:00 is 25 * 3600 = 90000, and
    // it must not wrap to 3600.
    EXPECT_EQ(g_diagrams[4].events[0].time, 90000);

    EXPECT_EQ(g_dPatternCount, 2);
    EXPECT_STREQ(g_dPatterns[1].name, "日中パターン");
    EXPECT_EQ(g_dTypeLast, 3);
    // Red sits in the lowest byte: the row gives 10, 20, 30, which are 0x0A, 0x14 and 0x1E, and so
    // the value is 0x1E140A.
    EXPECT_EQ(g_dTypes[2].lineStyle.colour, 0x1E140Au);
    EXPECT_EQ(g_dTypes[2].lineStyle.nPointWidth, 500);
    EXPECT_STREQ(g_dTypes[1].extraName2, "各停");
    EXPECT_EQ(g_dModeCount, 2);
    EXPECT_STREQ(g_dModes[2].name, "東区間");
    EXPECT_EQ(g_velocityCount, 2);
    // The arguments are from rail, to rail, kind and velocity. This entry was written as 25,00,00
    // and comes back as 90000 seconds; the next one, 0,04,00 under velocity 2, gives 240.
    EXPECT_EQ(LookupRequireTime(5, 7, 3, 1), 90000);
    EXPECT_EQ(LookupRequireTime(1, 3, 2, 2), 240);
    ASSERT_NE(g_stopTimes, nullptr);
    EXPECT_EQ(g_stopTimeCapacity, 3);
    EXPECT_EQ(g_stopTimes[1].velocity, 2);
    // With three rows at indexes 0 to 2, index 3 is the entry that ends the list. The row at index
    // 1 also has target 0, but its rail is 3, so target 0 alone does not end the list.
    EXPECT_EQ(g_stopTimes[3].target, 0);
    ASSERT_EQ(g_passengerDemandCount, 3);
    EXPECT_EQ(g_passengerDemands[2].time, 90000);
    // The passenger list ends at the first entry whose fromStation is 0, here directly after the
    // three rows read.
    EXPECT_EQ(g_passengerDemands[3].fromStation, 0);
}

TEST_F(Timetable, RowsAreWrittenByteForByte) {
    SectionedText s = Written();
    // Numbers are padded to a column width and texts are not. Commas inside a text are full-width,
    // as in the remarks of diagram 1, so they do not split the field. Index 3 has no row.
    EXPECT_EQ(s.content["diagram.csv"],
              "  1,1, 2,0,0,  1,  4,1, 1, 0, 0,1, 1,1,1,  0,  2,  0,  0,101M,中,快速号,備考，コンマ,\n"
              "  2,1, 0,1,2,  0,  0,1, 1, 0, 0,1, 2,1,1,  1,  0,  7,  0,101M,,,,\n"
              "  4,2,-1,0,0,  2,  0,0, 2, 0, 1,1, 1,1,1,  0,  0,  0,  3,102M,東,,,\n"
              "  5,2, 0,0,0,  0,  0,1, 1, 1, 0,0, 1,1,1,  0,  0,  0,  0,P01,,,,\n");
    // The columns are diagram, rail, time and kind. Times are padded with zeros to five digits, so
    // a time of 0 becomes 00000, and kind 0 is the End row that closes each diagram's list.
    EXPECT_EQ(s.content["d_event.csv"],
              " 1,  1,21600,1,\n 1,  3,00000,5,\n 1,  3,21780,2,\n 1,  3,21840,1,\n 1,  5,22000,2,\n"
              " 1,  5,22000,0,\n 2,  1,21600,1,\n 2,  3,21800,3,\n 2,  5,22000,2,\n 2,  5,22000,0,\n"
              " 4,  6,90000,1,\n 4,  4,90300,7,\n 4,  2,90600,2,\n 4,  2,90600,0,\n"
              " 5,  2,30000,1,\n 5,  6,30600,8,\n 5,  6,30660,2,\n 5,  6,30660,0,\n");
    EXPECT_EQ(s.content["d_pattern.csv"], " 1,  5, 2,600,30000,P1,日中パターン,\n 2,  0, 0,  0,  0,P2,,\n");
    EXPECT_EQ(s.content["d_type.csv"],
              " 0,0,  0,  0,  0,  0,  0,,,,,,\n"
              " 1,1,  0,250,255,  0,  0,普,普通,普通列車,L,各停,\n"
              " 2,1,  1,500, 10, 20, 30,快,快速,快速列車,,,\n"
              " 3,0,  2,125,128,128,128,回,回送,回送列車,,,\n");
    EXPECT_EQ(s.content["d_mode.csv"], " 1,1,1,全線\n 2,0,0,東区間\n");
    EXPECT_EQ(s.content["velocity.csv"], " 1, 1,110,V10,V10 4両\n 2, 2, 95,V20,V20 6両\n");
    // Running times are split into hours, minutes and seconds, with the kind last: 0,03,20 stands
    // for 200 seconds. Only the minutes and seconds get a leading zero.
    EXPECT_EQ(s.content["require_time.csv"],
              " 1,  1,  3, 0,03,20,2,\n 1,  3,  5, 1,01,40,2,\n 1,  5,  7,25,00,00,3,\n 2,  1,  3, 0,04,00,2,\n");
    EXPECT_EQ(s.content["stop_time.csv"], "  1,  0,0,  30, 0, 0,\n  0,  3,1, 120, 1, 2,\n  2,  0,0,  45, 2, 0,\n");
    EXPECT_EQ(s.content["passenger.csv"], "  1,  2, 300, 6,00,00\n  1,  0, 120,10,00,00\n  2,  1,  50,25,00,00\n");
}

TEST_F(Timetable, EmptyTimetableWritesItsPlaceholderRows) {
    FillEverySection();
    SectionedText s(Lf(Save("a.kqp")));
    // With no diagram to write, the section gets one row of zeros instead of staying empty. Index
    // 0 is no real record, so reading the row back leaves the count at 0 and raises no message.
    EXPECT_EQ(s.content["diagram.csv"], "0,0,0,0,0,0,0\n");
    EXPECT_EQ(s.content["d_event.csv"], "0,0,0,0,0,0,0,\n");
    ASSERT_EQ(Load("a.kqp"), 1);
    EXPECT_EQ(g_diagramCount, 0);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
}

// ---- d_event ---------------------------------------------------------------------------------

TEST_F(Timetable, EventRowsFollowTheirDiagramRows) {
    SectionedText s = Written();
    // Diagram 2 has no rows and lies before diagram 4; diagram 1's rows come in two runs;
    // diagram 9 has no diagram row; diagram 5 has no rows and comes after the last one present.
    s.content["d_event.csv"] =
        " 1,  1,21600,1,\n 1,  3,21840,1,\n 4,  6,90000,1,\n 4,  2,90600,0,\n"
        " 1,  7,23000,2,\n 1,  7,23000,0,\n 9,  1,10000,1,\n";
    // The load still returns 1 although one row is refused: a bad row costs only itself and a line
    // in the warning text.
    ASSERT_EQ(LoadText(s.Join()), 1);

    EXPECT_EQ(g_diagrams[1].direction, 1);
    EXPECT_EQ(g_diagrams[2].direction, 0);  // freed: no events before an indexed diagram
    EXPECT_EQ(g_diagrams[5].direction, 2);  // after the last index present: kept
    EXPECT_EQ(g_diagrams[5].events[0].kind, DEV_END);
    const DEvent* e = g_diagrams[1].events;
    EXPECT_EQ(e[0].rail, 7);  // the second run restarted the list
    // The first run filled entries 0 and 1 with rails 1 and 3. The second run writes from entry 0
    // again, so its rail 7 event and its End replace both instead of being appended.
    EXPECT_EQ(e[1].kind, DEV_END);
    EXPECT_EQ(e[1].rail, 7);
    EXPECT_EQ(e[2].kind, DEV_END);  // the old third entry is gone from the list: the End comes first
    // Rows are counted from 1 within their section, and the row for diagram 9 is the seventh.
    EXPECT_NE(Warning().find("d_event.csv 7行目: ダイヤ9はdiagramにありません。"), std::string::npos) << Warning();
}

TEST_F(Timetable, EventListLongerThanTheMapSizeGrowsAndLosesNothing) {
    SectionedText s = Written();
    const int capacity = CurrentDEventListCapacity();
    std::string rows;
    // Only the first row has kind 1 and the others have 3. None has kind 0, which would end the
    // list early, and the rail cycles through 1 to 8 so that each row names an existing rail.
    for (int k = 0; k < 3 * capacity; ++k) rows += plat::Format(" 1,  %d,%05d,%d,\n", 1 + k % 8, 21600 + k, k ? 3 : 1);
    rows += " 1,  1,30000,0,\n";
    s.content["d_event.csv"] = rows;
    ASSERT_EQ(LoadText(s.Join()), 1);
    const Diagram& d = g_diagrams[1];
    ASSERT_GE(d.eventCapacity, 3 * capacity + 1);
    // The length counts the End entry, so 3 * capacity events plus the End row give 3 * capacity +
    // 1. The last real event is therefore at index 3 * capacity - 1.
    EXPECT_EQ(DEventListLength(&d), 3 * capacity + 1);
    EXPECT_EQ(d.events[3 * capacity - 1].time, 21600 + 3 * capacity - 1);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    // Saved again, every row is there.
    SectionedText again(Lf(Save("b.kqp")));
    // Only the front of the section is compared, because rows of later diagrams may follow those
    // of diagram 1.
    EXPECT_EQ(again.content["d_event.csv"].substr(0, rows.size()), rows);
}

// Every dia's list grows as its rows come; the trains (none of which runs on a list while a file
// loads) are looked over once for the whole section, not at every list that grows.
TEST_F(Timetable, GrowingListsReadTheTrainsOnce) {
    SectionedText s = Written();
    std::string rows;
    const int dias[] = {1, 2, 4, 5};  // the written ones
    std::string saved;  // with the End of each list, as a save writes it
    for (int d : dias) {
        for (int k = 0; k < 20; ++k) {
            const std::string row = plat::Format("%2d,  %d,%05d,%d,\n", d, 1 + k % 8, 21600 + 60 * k, k ? 3 : 1);
            rows += row;
            saved += row;
        }
        // The rows given to the reader have no End row. The list still ends properly, and a save
        // writes that End with rail 0 and time 00000, so the expected text differs from the input
        // by one row per dia.
        saved += plat::Format("%2d,  0,00000,0,\n", d);
    }
    s.content["d_event.csv"] = rows;
    const std::uint64_t before = DEventListTrainReads();
    ASSERT_EQ(LoadText(s.Join()), 1);
    // The counter is a running total, hence the difference. One pass over the trains fits within
    // the train count plus 1, while a pass for each of the four growing lists would need about
    // four times the train count.
    EXPECT_LE(DEventListTrainReads() - before, static_cast<std::uint64_t>(g_trainCount) + 1);
    for (int d : dias) {
        SCOPED_TRACE(d);
        // Twenty events plus the End entry make 21. The last event is at index 19, with time 21600
        // + 1140 = 22740.
        ASSERT_EQ(DEventListLength(&g_diagrams[d]), 21);
        EXPECT_EQ(g_diagrams[d].events[19].time, 21600 + 60 * 19);
    }
    SectionedText again(Lf(Save("b.kqp")));
    // All four written dias were given rows, so here the whole section can be compared and not
    // just its front.
    EXPECT_EQ(again.content["d_event.csv"], saved);
}

TEST_F(Timetable, EventRowsWithoutAListOrWithAMissingRailAreSkipped) {
    SectionedText s = Written();
    s.content["d_event.csv"] = " 0,  1,21600,1,\n 1,  1,21600,1,\n 1, 99,21700,3,\n 1, -2,21800,3,\n 1,  5,22000,0,\n"
                               "77,  1,21600,1,\n-3,  1,21600,1,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    // Of the five rows for diagrams 0 and 1, only the second and the fifth are stored. The End row
    // lands at index 1, which shows that refused rows leave no gap in the list.
    EXPECT_EQ(DEventListLength(&g_diagrams[1]), 2);
    EXPECT_EQ(g_diagrams[1].events[1].rail, 5);
    const std::string w = Warning();
    EXPECT_NE(w.find("d_event.csv 3行目: レール99はありません。"), std::string::npos) << w;
    EXPECT_NE(w.find("d_event.csv 4行目: レール-2はありません。"), std::string::npos) << w;
    EXPECT_NE(w.find("d_event.csv 6行目: ダイヤ77は"), std::string::npos) << w;
    EXPECT_NE(w.find("d_event.csv 7行目: ダイヤ-3は"), std::string::npos) << w;
    // The search leaves out the file name, so it also fails if a first row of any other section is
    // reported.
    EXPECT_EQ(w.find("1行目"), std::string::npos);  // index 0 is skipped quietly
}

// ---- the reference tables -------------------------------------------------------------------

TEST_F(Timetable, RunningTimesWithEqualRailsOrNoTimeEnterNothing) {
    SectionedText s = Written();
    s.content["require_time.csv"] = " 1,  3,  3, 0,01,00,2,\n 1,  1,  3, 0,00,00,2,\n 1,  1,  5, 0,01,00,7,\n"
                                    " 3,  1,  3, 0,01,00,2,\n 1,  1,300, 0,01,00,2,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    // A lookup returns 0 when there is no entry. That is why a row with no time can mean "no
    // entry" and need not be stored.
    EXPECT_EQ(LookupRequireTime(3, 3, 2, 1), 0);
    EXPECT_EQ(LookupRequireTime(1, 3, 2, 1), 0);
    EXPECT_EQ(LookupRequireTime(1, 5, 2, 1), 60);  // kind 7 is stored as 2
    const std::string w = Warning();
    EXPECT_NE(w.find("require_time.csv 4行目: 速度種別3はありません。"), std::string::npos) << w;
    EXPECT_NE(w.find("require_time.csv 5行目: レール1または300はありません。"), std::string::npos) << w;
}

// The rows of a large table cost what they are: each is stored without reading the entries
// before it. Updates, a removal (a row of no time) and a key stored again after it land as they
// would one by one.
TEST_F(Timetable, RunningTimeRowsAreStoredWithoutReadingTheTable) {
    SectionedText s = Written();
    std::string rows;
    int count = 0;
    // Four kinds times 8 * 7 pairs of different rails give 224 rows, each with its own key. The
    // seconds are 14, 21, 28 or 35, so no row has time 0 and each one is stored.
    for (int kind : {2, 3, 4, 5})
        for (int from = 1; from <= 8; ++from)
            for (int to = 1; to <= 8; ++to)
                if (from != to) {
                    rows += plat::Format(" 1,  %d,  %d, 0,%02d,%02d,%d,\n", from, to, (from + to) % 60, kind * 7 % 60, kind);
                    ++count;
                }
    // The extra rows act in order: 1 to 2 is changed to 9:09, 1 to 3 is removed, and 2 to 1 of
    // kind 3 is removed and then stored again with 8:00.
    rows += " 1,  1,  2, 0,09,09,2,\n 1,  1,  3, 0,00,00,2,\n 1,  2,  1, 0,00,00,3,\n 1,  2,  1, 0,08,00,3,\n";
    s.content["require_time.csv"] = rows;
    const std::uint64_t before = RequireTimeEntriesRead();
    ASSERT_EQ(LoadText(s.Join()), 1);
    const std::uint64_t read = RequireTimeEntriesRead() - before;
    // The bound is two reads per row, 2 * 228 = 456. Going through the earlier entries for each
    // row would take about 224 * 223 / 2, nearly 25000 reads.
    EXPECT_LE(read, 2u * static_cast<std::uint64_t>(count + 4));
    EXPECT_EQ(9 * 60 + 9, LookupRequireTime(1, 2, 2, 1));  // updated
    EXPECT_EQ(0, LookupRequireTime(1, 3, 2, 1));            // removed
    EXPECT_EQ(480, LookupRequireTime(2, 1, 3, 1));          // stored again, at the end
    // An entry none of the extra rows touch keeps its value: (5 + 4) minutes and 4 * 7 seconds, or
    // 540 + 28 = 568.
    EXPECT_EQ((5 + 4) % 60 * 60 + 4 * 7 % 60, LookupRequireTime(5, 4, 4, 1));
    const Velocity& vel = g_velocities[1];
    int n = 0;
    while (vel.requireTimes[n].kind != 0) ++n;
    // Two of the 224 entries were removed and one was stored again, which leaves 223. An entry
    // stored after its removal goes to the end and does not return to its old place, as the next
    // three checks show.
    EXPECT_EQ(count - 1, n);
    EXPECT_EQ(2, vel.requireTimes[n - 1].fromRail);
    EXPECT_EQ(1, vel.requireTimes[n - 1].toRail);
    EXPECT_EQ(3, vel.requireTimes[n - 1].kind);
}

TEST_F(Timetable, StopTimeAndPassengerRowsThatWouldEndTheirListAreSkipped) {
    SectionedText s = Written();
    s.content["stop_time.csv"] = "  1,  0,0,  30, 0, 0,\n  0,  0,0,  99, 0, 0,\n  2,  0,1,  40, 0, 0,\n"
                                 "  9,  0,0,  40, 0, 0,\n  1,  0,0,  40,400, 0,\n";
    s.content["passenger.csv"] = "  1,  2, 300, 6,00,00\n  0,  2, 300, 7,00,00\n  2,  0,  10, 8,00,00\n"
                                 "  5,  1,  10, 8,00,00\n  1,  2,  10,999999999,00,00\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    // Rows 1 and 3 are kept. Row 2 has neither target nor rail and would read as the end of the
    // list, hiding the rows after it; rows 4 and 5 name a target and a type that do not exist.
    ASSERT_EQ(g_stopTimeCapacity, 2);
    EXPECT_EQ(g_stopTimes[1].seconds, 40);
    EXPECT_EQ(g_stopTimes[2].target, 0);
    ASSERT_EQ(g_passengerDemandCount, 2);
    // The kept row 3 has toStation 0, which is allowed; only a fromStation of 0 would end the
    // list. It moves up to index 1, directly after row 1.
    EXPECT_EQ(g_passengerDemands[1].time, 8 * 3600);
    const std::string w = Warning();
    EXPECT_NE(w.find("stop_time.csv 2行目: ターゲットもレールも0です。"), std::string::npos) << w;
    EXPECT_NE(w.find("stop_time.csv 4行目: targetの9に当たるTargetがありません。"), std::string::npos) << w;
    EXPECT_NE(w.find("stop_time.csv 5行目: dTypeの400に当たるDTypeがありません。"), std::string::npos) << w;
    EXPECT_NE(w.find("passenger.csv 2行目: 発駅が0です。"), std::string::npos) << w;
    EXPECT_NE(w.find("passenger.csv 4行目: fromStationの5に当たるStationがありません。"), std::string::npos) << w;
    // 999999999 hours times 3600 does not fit in a 32-bit integer, so the row must be refused and
    // not stored with a wrapped time.
    EXPECT_NE(w.find("passenger.csv 5行目: 時刻が範囲外です。"), std::string::npos) << w;
}

TEST_F(Timetable, IndexesOutsideTheFixedArraysAreSkipped) {
    SectionedText s = Written();
    // The added rows are appended after the written ones, four in d_type and two in each of the
    // others, which gives the row numbers 5, 3, 3 and 3 expected in the warnings.
    s.content["d_type.csv"] += "128,1,  0,250,  1,  2,  3,X,X,X,,,\n";
    s.content["d_pattern.csv"] += "100,  0, 0,  0,  0,PX,,\n";
    s.content["d_mode.csv"] += "11,0,0,多すぎ\n";
    s.content["velocity.csv"] += "50, 1,100,VX,VX\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_dTypeLast, 3);
    EXPECT_EQ(g_dPatternCount, 2);
    EXPECT_EQ(g_dModeCount, 2);
    EXPECT_EQ(g_velocityCount, 2);
    const std::string w = Warning();
    for (const char* section : {"d_type.csv 5行目", "d_pattern.csv 3行目", "d_mode.csv 3行目", "velocity.csv 3行目"})
        EXPECT_NE(w.find(section), std::string::npos) << section << "\n" << w;
}

TEST_F(Timetable, ReferencesToMissingRecordsAreClearedAndReported) {
    SectionedText s = Written();
    // Four references of diagram 1 are changed in one row: destTarget to -9, nextDiagram to 44,
    // dType to 99 and velocity to 77. The row itself is kept, in contrast to stop_time, where a
    // bad reference drops the row.
    Replace(s.content["diagram.csv"], "  1,1, 2,0,0,  1,  4,1, 1, 0, 0,1, 1,", "  1,1,-9,0,0,  1, 44,1,99, 0, 0,1,77,");
    Replace(s.content["d_pattern.csv"], " 1,  5, 2,", " 1, 50, 2,");
    Replace(s.content["d_mode.csv"], " 1,1,1,全線", " 1,7,1,全線");
    ASSERT_EQ(LoadText(s.Join()), 1);
    const Diagram& d = g_diagrams[1];
    EXPECT_EQ(d.destTarget, 0);
    EXPECT_EQ(d.nextDiagram, 0);
    EXPECT_EQ(d.dType, 99);  // a slot of the fixed array: an empty train type, never out of bounds
    EXPECT_EQ(d.velocity, 0);
    EXPECT_EQ(g_dPatterns[1].templateDiagram, 0);
    EXPECT_EQ(g_dModes[1].crossSectionTarget, 0);
    const std::string w = Warning();
    // These messages name the record by its index, not by its row in the file as the messages for
    // skipped rows do.
    EXPECT_NE(w.find("diagram.csv レコード1: destTargetの-9に当たるTargetがないため0にしました。"), std::string::npos) << w;
    EXPECT_NE(w.find("diagram.csv レコード1: nextDiagramの44に当たるDiagram"), std::string::npos) << w;
    EXPECT_NE(w.find("diagram.csv レコード1: velocityの77に当たるVelocity"), std::string::npos) << w;
    EXPECT_NE(w.find("d_pattern.csv レコード1: templateDiagramの50"), std::string::npos) << w;
    EXPECT_NE(w.find("d_mode.csv レコード1: crossSectionTargetの7"), std::string::npos) << w;
}

TEST_F(Timetable, DiagramRowsBeyondStructSizeGrowTheTable) {
    SectionedText s = Written();
    s.content["diagram.csv"] += "600,1, 0,0,0,  0,  0,1, 1, 0, 0,1, 1,1,1,  0,  0,  0,  0,900M,,,,\n";
    s.content["d_event.csv"] += "600,  1,40000,1,\n600,  3,40100,0,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    // A single row with index 600 raises the count from 5 to 600. The slots in between must be
    // blank, with direction 0, so that they count as unused.
    ASSERT_EQ(g_diagramCount, 600);
    EXPECT_STREQ(g_diagrams[600].trainNumber, "900M");
    EXPECT_EQ(g_diagrams[600].events[1].rail, 3);
    for (int d = 6; d < 600; ++d) ASSERT_EQ(g_diagrams[d].direction, 0) << d;
}

// Rows no writer writes (extreme numbers, missing fields, an overlong line) in every section of
// these families: the read completes and stores nothing outside a table (the sanitizer build
// runs this too).
TEST_F(Timetable, HostileRowsInEverySectionAreContained) {
    // The rows cover both ends of the 32-bit range, numbers beyond it, a huge exponent, empty
    // fields, rows with too few or too many fields, and one line of 5000 digits.
    const std::string hostile = std::string("2147483647,2147483647,2147483647,2147483647,2147483647,2147483647,"
                                            "2147483647,2147483647,x,y,z,\n") +
                                "-2147483648,-2147483648,-2147483648,-2147483648,-2147483648,-2147483648,\n"
                                "99999999999999,-99999999999999,1e308,\n,\n,,,,,,,,\n-1,\n1,\n" +
                                std::string(5000, '7') + ",\n" + std::string(300, ',') + "\n";
    const char* sections[] = {"signal_set.csv", "signal.csv", "series.csv", "table_acceleration_1.csv",
                              "table_curve_limit_2.csv", "train.csv", "unit.csv", "diagram.csv", "d_event.csv",
                              "d_pattern.csv", "d_type.csv", "d_mode.csv", "velocity.csv", "require_time.csv",
                              "stop_time.csv", "passenger.csv", "accident_between.csv", "accident_rail.csv",
                              "accident_point.csv", "accident_unit.csv", "accident_station.csv"};
    for (const char* name : sections) {
        SCOPED_TRACE(name);
        SectionedText s = Written();
        // The bad rows stand on both sides of the valid ones: those in front must not stop the
        // reader, and those behind meet tables that already hold records.
        s.content[name] = hostile + s.content[name] + hostile;
        boxes_.Clear();
        // Any question the load raises is answered No, and the boxes of the previous section are
        // cleared first, so each pass starts from the same state.
        boxes_.SetDefaultAnswer(plat::IDNO);
        ASSERT_EQ(LoadText(s.Join()), 1);
        EXPECT_LE(g_signalColourCount, kSignalColourMax - 1);
        EXPECT_LE(g_seriesCount, kSeriesMax - 1);
        // Indexes start at 1, so the highest index equals the count and must stay below the
        // capacity for that slot to lie inside the table. The fixed arrays above have the same
        // limit, written as maximum minus 1.
        EXPECT_LT(g_trainCount, g_trainCapacity);
        EXPECT_LT(g_unitCount, g_unitCapacity);
        EXPECT_LT(g_diagramCount, g_diagramCapacity);
        for (int u = 1; u <= g_unitCount; ++u) ASSERT_TRUE(g_units[u].series >= 0 && g_units[u].series < kSeriesMax);
        // The valid rows after the bad ones are still read.
        EXPECT_GE(g_diagramCount, 5);
        // The tables are released before the next section is tried, so damage or growth from one
        // pass cannot affect the result of another.
        FreeTables();
        ClearTimetable();
    }
}

// ---- older data versions ---------------------------------------------------------------------

TEST_F(Timetable, OlderDiagramRowsTakeTheDefaultsOfTheirColumns) {
    FillEverySection();
    AllocDiagramTable(4);
    // The second argument is the data version the rows are read as. It decides which columns a row
    // has, so this short row of seven fields is complete for version 1000.
    ASSERT_TRUE(ReadSectionAt(kSecDiagram, 1000, "diagram.csv", "  1,2,  3,0,  4,101,東,\n"));
    const Diagram& d = g_diagrams[1];
    EXPECT_EQ(d.direction, 2);
    EXPECT_EQ(d.nextDiagram, 3);
    EXPECT_EQ(d.crew, 1);
    // The row holds 4 and the reader adds 1. At version 1120 below the number is taken as it
    // stands, so 3 stays 3.
    EXPECT_EQ(d.dType, 5);  // one lower in these rows
    EXPECT_EQ(d.patternChanged, 1);
    EXPECT_EQ(d.velocity, 1);
    EXPECT_EQ(d.reserved12, 1);
    EXPECT_EQ(d.coupledApplyAll, 1);
    EXPECT_EQ(d.destTarget, 0);
    EXPECT_STREQ(d.trainNumber, "101");
    EXPECT_STREQ(d.destText, "東");
    EXPECT_STREQ(d.nickname, "");

    // A new table is allocated so that values set by the first row cannot satisfy the checks on
    // the second.
    AllocDiagramTable(4);
    ASSERT_TRUE(ReadSectionAt(kSecDiagram, 1120, "diagram.csv", "  1,1,  2,1, 3, 4, 5,1, 6,1,  0,  0,202,行,\n"));
    EXPECT_EQ(g_diagrams[1].crew, 1);
    EXPECT_EQ(g_diagrams[1].dType, 3);
    EXPECT_EQ(g_diagrams[1].patternTemplate, 4);
    EXPECT_EQ(g_diagrams[1].velocity, 6);
    EXPECT_EQ(g_diagrams[1].reserved12, 1);
    EXPECT_EQ(g_diagrams[1].coupledApplyAll, 1);  // from 1130
    EXPECT_STREQ(g_diagrams[1].trainNumber, "202");
}

TEST_F(Timetable, OlderEventAndRunningTimeRowsGiveTheirTimesInParts) {
    FillEverySection();
    AllocDiagramTable(2);
    g_diagramCount = 1;
    // Reading one section alone skips the diagram rows, so the test must make diagram 1 exist by
    // hand: a count, a direction other than 0 and an event list. Without them the event rows would
    // have no list to go to.
    g_diagrams[1].direction = 1;
    AllocDEventList(&g_diagrams[1]);
    ASSERT_TRUE(ReadSectionAt(kSecDEvent, 1130, "d_event.csv", " 1,9,  3,25,01,02,1,\n 1,9,  3,25,01,02,0,\n"));
    EXPECT_EQ(g_diagrams[1].events[0].rail, 3);
    // Hours, minutes and seconds are separate fields here, and 25,01,02 becomes 90000 + 62 =
    // 90062. Current rows hold the time as one number.
    EXPECT_EQ(g_diagrams[1].events[0].time, 25 * 3600 + 62);

    g_velocityCount = 1;
    InitVelocity(&g_velocities[1]);
    ASSERT_TRUE(ReadSectionAt(kSecRequireTime, 1060, "require_time.csv", "  1,  3, 0,02,05,\n"));
    // The row has no column for velocity or kind, so it is stored under velocity 1 and kind 2;
    // 0,02,05 gives 125 seconds.
    EXPECT_EQ(LookupRequireTime(1, 3, 2, 1), 125);  // velocity 1, kind 2
}

TEST_F(Timetable, OlderTrainTypeRowsCopyTheLetterNameAndTakeTheDefaultPen) {
    ASSERT_TRUE(ReadSectionAt(kSecDType, 1140, "d_type.csv", " 1,1,255,  0,  0,普,普通列車,\n"));
    // The row goes from its second field straight to the colour, with no columns for pen style or
    // width, so the width comes from the default of 250. Red 255 alone gives 0x0000FF.
    EXPECT_EQ(g_dTypes[1].lineStyle.nPointWidth, 250);
    EXPECT_EQ(g_dTypes[1].lineStyle.colour, 0x0000FFu);
    // These rows have two texts where current ones start with three. The single letter fills
    // shortName as well, and the second text becomes the full name.
    EXPECT_STREQ(g_dTypes[1].shortName, "普");
    EXPECT_STREQ(g_dTypes[1].name, "普通列車");
    EXPECT_STREQ(g_dTypes[1].extraName1, "");
}

}  // namespace
