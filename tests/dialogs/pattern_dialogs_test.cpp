// The reference running time, dia pattern, pattern list and apply pattern dialogs driven through
// their control ids on the small point map.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "dialogs/apply_dia_pattern_dialog.h"
#include "dialogs/dia_pattern_dialog.h"
#include "dialogs/require_time_dialog.h"
#include "model/dia_type.h"
#include "model/operation.h"
#include "model/routing_fixture.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/pattern_dialog_ids.h"
#include "resources/resources.h"
#include "run_modal.h"

namespace {

using dialogtest::RunModal;

using namespace routetest;

// The tests put event lists, patterns and running times into the global tables, run a modal dialog
// with a callback that types and clicks, and then check the dialog's results and the tables. Times
// go in through the hour, minute and second fields that the dialogs have in common and are read
// back from them as text. The fixture adds a speed class and a first dia to the point map and
// starts each test with no patterns; message boxes are answered from a script and recorded. The
// callback checks what is shown while the dialog is up, the code after it what was stored.
void Time(plat::Dialog& d, int h, int m, int s) {
    d.SetDlgItemText(IDC_PT_HOURS, std::to_string(h));
    d.SetDlgItemText(IDC_PT_MINUTES, std::to_string(m));
    d.SetDlgItemText(IDC_PT_SECONDS, std::to_string(s));
}
// The field texts are joined as they stand, which tells who wrote them: the dialogs write two
// digits, as in 06:30:00, while Time leaves 0:10:0.
std::string Shown(plat::Dialog& d) {
    return d.GetDlgItemText(IDC_PT_HOURS) + ":" + d.GetDlgItemText(IDC_PT_MINUTES) + ":" + d.GetDlgItemText(IDC_PT_SECONDS);
}

class PatternDialogs : public PointMapTest {
protected:
    void SetUp() override {
        PointMapTest::SetUp();
        plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
        res::RegisterResources();
        // The one speed class sits in slot 1, the number that dia 1 carries as its velocity and
        // that the running times below are stored under.
        g_velocityCount = 1;
        InitVelocity(&g_velocities[1]);
        plat::CopyText(g_velocities[1].name, sizeof g_velocities[1].name, "普通");
        plat::CopyText(g_velocities[1].shortName, sizeof g_velocities[1].shortName, "普");
        // Dia 1: A -> B with a stop in between at L.
        SetEvents(1, 1,
                  {DEvent{A1, 0, DEV_HEADER}, DEvent{A1, 21600, DEV_DEPARTURE}, DEvent{L, 21700, DEV_PASS},
                   DEvent{B1, 21900, DEV_ARRIVAL}, DEvent{B1, 22000, DEV_DEPARTURE}, DEvent{Twin(B1), 22100, DEV_ARRIVAL}});
        g_diagrams[1].velocity = 1;
        // The count is kept for TearDown and set to 0, so that a test's patterns are just the ones
        // it adds.
        g_patternsBefore = g_dPatternCount;
        g_dPatternCount = 0;
    }
    void TearDown() override {
        // A hook may hold references to locals of the test that set it, and one test installs its
        // hook directly and leaves it in place; it must be gone before another dialog runs.
        plat::Dialog::SetModalHook(nullptr);
        for (DPattern& p : g_dPatterns) p = DPattern{};
        g_dPatternCount = g_patternsBefore;
        PointMapTest::TearDown();
    }
    // Pattern p with its own dia d starting on rail start (direction dir).
    static void AddPattern(int p, int d, int dir, int start, int end, const char* shortName, const char* name) {
        SetEvents(d, dir, {DEvent{start, 0, DEV_HEADER}, DEvent{start, 21600, DEV_DEPARTURE}, DEvent{end, 22000, DEV_ARRIVAL}});
        // Dia and pattern point at each other: the dia names the pattern it is the template of,
        // the pattern names its dia. Deleting a pattern relies on both links, so a test that sets
        // up only one of them would describe a state the dialogs do not expect.
        g_diagrams[d].patternTemplate = p;
        g_dPatterns[p] = DPattern{};
        g_dPatterns[p].templateDiagram = d;
        plat::CopyText(g_dPatterns[p].shortName, sizeof g_dPatterns[p].shortName, shortName);
        plat::CopyText(g_dPatterns[p].name, sizeof g_dPatterns[p].name, name);
        // The count only grows here, so slots can be filled in any order. A test that needs a
        // filled but uncounted slot lowers the count afterwards.
        if (p > g_dPatternCount) g_dPatternCount = p;
    }
    // Gives an empty text when no box has come up, so a check for a message fails plainly instead
    // of reading past an empty list.
    std::string LastBox() const { return boxes_.shown().empty() ? "" : boxes_.shown().back().text; }

    // Holds the answers for coming boxes and a record of those shown. Loops over several buttons
    // clear it first, so that a message left by one button cannot pass for that of the next.
    plat::ScriptedMessageBoxes boxes_;
    int g_patternsBefore = 0;
};

// ---- 基準運転時分の設定 ----

TEST_F(PatternDialogs, RequireTimeShowsTheRunAndStoresATimeWithinItsRange) {
    // The stored 95 seconds differ from the 100 between the two events (21600 to 21700), so
    // 00:01:35 can only come from the stored time, not from the timetable.
    StoreRequireTime(A1, L, DEV_PASS, 1, 95);
    RequireTimeDialog dialog(nullptr, 1, &g_diagrams[1].events[2]);
    EXPECT_EQ(RunModal(dialog,
                  [&](plat::Dialog& d) {
                      EXPECT_EQ(d.GetWindowText(), "基準運転時分の設定　速度種別：普");
                      EXPECT_EQ(d.GetDlgItemText(IDC_RT_FROM), std::string(RailDisplayName(A1)) + "　発車");
                      EXPECT_EQ(d.GetDlgItemText(IDC_RT_TO), std::string(RailDisplayName(L)) + "　通過");
                      EXPECT_EQ(Shown(d), "00:01:35");
                      // 0:00:00 and 28:00:01 are refused and the dialog stays; 28:00:00 is taken.
                      const int kRefused[][3] = {{0, 0, 0}, {28, 0, 1}};
                      for (const auto& t : kRefused) {
                          Time(d, t[0], t[1], t[2]);
                          d.ClickDlgButton(plat::IDOK);
                          EXPECT_TRUE(d.IsWindowVisible()) << t[0] << ":" << t[1] << ":" << t[2];
                          EXPECT_EQ(LastBox(), "時刻が不正です。再設定して下さい。\n");
                      }
                      // Both refused times have left the stored 95 alone; the table changes only
                      // with the accepted OK.
                      EXPECT_EQ(LookupRequireTime(A1, L, DEV_PASS, 1), 95);
                      Time(d, 28, 0, 0);
                      d.ClickDlgButton(plat::IDOK);
                  }),
              plat::IDOK);
    // 28 hours are 28 * 3600 = 100800 seconds, the last value of the range, and are stored in
    // full.
    EXPECT_EQ(LookupRequireTime(A1, L, DEV_PASS, 1), 100800);
    EXPECT_FALSE(dialog.measureChosen());
}

TEST_F(PatternDialogs, RequireTimeOpensOnlyForARowWithAnEarlierDeparture) {
    // Right after an arrival (B1's departure), and the header row itself: both end at once.
    for (int row : {4, 0}) {
        RequireTimeDialog dialog(nullptr, 1, &g_diagrams[1].events[row]);
        // The result alone would not tell a dialog that closed at once from one that was cancelled
        // later, so the flag records whether the callback ran. RunModal gets false in the runs
        // where the dialog is not expected to come up.
        bool driven = false;
        EXPECT_EQ(RunModal(dialog, [&](plat::Dialog&) { driven = true; }, false), plat::IDCANCEL) << row;
        EXPECT_FALSE(driven) << row;
    }
    // No departure before the row: a list that starts with a pass.
    SetEvents(2, 1, {DEvent{A1, 0, DEV_HEADER}, DEvent{L, 21700, DEV_PASS}, DEvent{B1, 21900, DEV_ARRIVAL}});
    // Row 2 is an arrival, as in a normal run, but only a header and a pass stand before it, so
    // there is no departure to count from.
    RequireTimeDialog none(nullptr, 2, &g_diagrams[2].events[2]);
    bool driven = false;
    EXPECT_EQ(RunModal(none, [&](plat::Dialog&) { driven = true; }, false), plat::IDCANCEL);
    EXPECT_FALSE(driven);
    // An adjustment entry (a departure time moved by hand at L): its time is not a running time.
    SetEvents(3, 1, {DEvent{A1, 0, DEV_HEADER}, DEvent{A1, 21600, DEV_DEPARTURE}, DEvent{L, 21700, DEV_ADJUSTMENT},
                     DEvent{L, 21760, DEV_DEPARTURE}, DEvent{B1, 21900, DEV_ARRIVAL}});
    g_diagrams[3].velocity = 1;
    // Row 2 directly follows a departure, so it is the kind of the entry, not a missing departure,
    // that keeps the dialog shut.
    RequireTimeDialog adjustment(nullptr, 3, &g_diagrams[3].events[2]);
    driven = false;
    EXPECT_EQ(RunModal(adjustment,
                       [&](plat::Dialog& d) {
                           driven = true;
                           // Two minutes is a valid time: had the dialog opened, it would have
                           // been stored and the last check of this test would fail.
                           Time(d, 0, 2, 0);
                           d.ClickDlgButton(plat::IDOK);
                       },
                       false),
              plat::IDCANCEL);
    EXPECT_FALSE(driven);
    EXPECT_EQ(g_velocities[1].requireTimes[0].kind, 0);  // nothing stored
}

TEST_F(PatternDialogs, AutoMeasureIsAResultOfItsOwnAndOkOnAnUntimedRowIsNot) {
    StoreRequireTime(A1, B1, DEV_ARRIVAL, 1, 300);
    // Row 3 is the arrival at B1. Its run starts at the departure from A1 and goes on through the
    // pass at L, which is why the time is stored for A1 to B1 and not for L to B1.
    DEvent* arrival = &g_diagrams[1].events[3];
    // A live row whose time is 0 already: a typed time and OK is a plain OK.
    arrival->time = 0;
    RequireTimeDialog typed(nullptr, 1, arrival);
    EXPECT_EQ(RunModal(typed,
                  [](plat::Dialog& d) {
                      Time(d, 0, 4, 0);
                      d.ClickDlgButton(plat::IDOK);
                  }),
              plat::IDOK);
    // The row's time is 0 here without any measuring, so a caller cannot take a zero time as the
    // sign that measuring was chosen; it has to ask measureChosen().
    EXPECT_FALSE(typed.measureChosen());
    EXPECT_EQ(LookupRequireTime(A1, B1, DEV_ARRIVAL, 1), 240);
    // 自動計測 removes the stored time and clears the row's time.
    arrival->time = 21900;
    RequireTimeDialog measured(nullptr, 1, arrival);
    // Measuring also ends the dialog with IDOK, so the result code does not separate it from a
    // typed time.
    EXPECT_EQ(RunModal(measured, [](plat::Dialog& d) { d.ClickDlgButton(IDC_RT_AUTO_MEASURE); }), plat::IDOK);
    EXPECT_TRUE(measured.measureChosen());
    EXPECT_EQ(arrival->time, 0);
    // A lookup that finds nothing gives 0, which is no valid running time since 0:00:00 is refused
    // on input.
    EXPECT_EQ(LookupRequireTime(A1, B1, DEV_ARRIVAL, 1), 0);
}

TEST_F(PatternDialogs, AnArrivalAfterTheCouplingPartnerIsACouplingAndMeasuresThePlainArrival) {
    // The partner, dia 2, reaches B1 at 21800, before dia 1 at 21900. Dia 1's row is stored as a
    // plain DEV_ARRIVAL, yet the dialog has to treat it as a coupling because of coupleOnto and
    // this order of arrival.
    SetEvents(2, 1, {DEvent{A2, 0, DEV_HEADER}, DEvent{A2, 21000, DEV_DEPARTURE}, DEvent{B1, 21800, DEV_ARRIVAL}});
    SetEvents(1, 1, {DEvent{A1, 0, DEV_HEADER}, DEvent{A1, 21600, DEV_DEPARTURE}, DEvent{B1, 21900, DEV_ARRIVAL}});
    g_diagrams[1].velocity = 1;
    g_diagrams[1].coupleOnto = 2;
    // The two kinds get different times for the same run, 280 and 330, so each check below shows
    // which of them was read or written.
    StoreRequireTime(A1, B1, DEV_ARRIVAL, 1, 280);
    StoreRequireTime(A1, B1, DEV_COUPLING_ARRIVAL, 1, 330);
    RequireTimeDialog dialog(nullptr, 1, &g_diagrams[1].events[2]);
    // No to the warning: nothing changes and the dialog stays; Yes stores the plain arrival time.
    boxes_.Answer(plat::IDNO).Answer(plat::IDYES);
    EXPECT_EQ(RunModal(dialog,
                  [&](plat::Dialog& d) {
                      EXPECT_EQ(d.GetDlgItemText(IDC_RT_TO), std::string(RailDisplayName(B1)) + "　併合");
                      EXPECT_EQ(Shown(d), "00:05:30");
                      d.ClickDlgButton(IDC_RT_AUTO_MEASURE);
                      EXPECT_TRUE(d.IsWindowVisible());
                      EXPECT_EQ(LookupRequireTime(A1, B1, DEV_COUPLING_ARRIVAL, 1), 330);
                      d.ClickDlgButton(IDC_RT_AUTO_MEASURE);
                  }),
              plat::IDOK);
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].caption, "計測不能");
    EXPECT_EQ(dialog.kind(), DEV_COUPLING_ARRIVAL);
    // The coupling entry is not removed as a plain arrival's would be: it goes from 330 to the 280
    // of the plain arrival. The choice still counts as measuring.
    EXPECT_EQ(LookupRequireTime(A1, B1, DEV_COUPLING_ARRIVAL, 1), 280);
    EXPECT_TRUE(dialog.measureChosen());
}

// ---- ダイヤパターン設定 ----

TEST_F(PatternDialogs, PatternDialogOpensOnTheSlotARegistrationFills) {
    AddPattern(1, 3, 1, A1, B1, "普東", "普通 東駅→西駅");
    AddPattern(2, 4, 2, Twin(B1), Twin(A1), "普西", "普通 西駅→東駅");
    // Registration fills pattern 3 and counts it only after OK.
    AddPattern(3, 5, 1, A1, B1, "新", "普通 東駅→西駅 新");
    // AddPattern has raised the count to 3; setting it back gives the state during a registration,
    // with slot 3 filled but not yet counted.
    g_dPatternCount = 2;
    std::string shortName;
    int listed = 0;
    DiaPatternDialog dialog(3, nullptr);
    EXPECT_EQ(RunModal(dialog,
                       [&](plat::Dialog& d) {
                           shortName = d.GetDlgItemText(IDC_DP_SHORT_NAME);
                           // Pattern 3 ends at 西駅, and of the counted patterns only the second
                           // starts there, which with the empty choice makes two lines.
                           listed = d.GetComboBox(IDC_DP_PATTERNS).GetCount();  // パターンなし and 普西
                           d.SetDlgItemText(IDC_DP_NAME, "登録");
                           d.ClickDlgButton(plat::IDOK);
                       }),
              plat::IDOK);
    EXPECT_EQ(shortName, "新");
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(std::string(g_dPatterns[3].name), "登録");
    // A slot further on is no pattern and no registration's.
    DiaPatternDialog beyond(4, nullptr);
    EXPECT_EQ(RunModal(beyond, [](plat::Dialog& d) { d.ClickDlgButton(plat::IDOK); }, false), plat::IDCANCEL);
}

TEST_F(PatternDialogs, PatternDialogShowsAndWritesItsFieldsAndProposesOnlyFollowOnPatterns) {
    AddPattern(1, 3, 1, A1, B1, "普東", "普通 東駅→西駅");
    AddPattern(2, 4, 2, Twin(B1), Twin(A1), "普西", "普通 西駅→東駅");
    AddPattern(3, 5, 1, A2, B2, "快東", "快速 東駅→西駅");
    // This pattern starts on B2 while pattern 1 ends on B1. It still follows on, since the match
    // is by station and not by track, and its direction does not matter either.
    AddPattern(4, 6, 1, B2, B1, "回", "回送");
    g_dPatterns[1].interval = 600;
    g_dPatterns[1].baseTime = 21600;
    g_dPatterns[1].nextPattern = 4;
    g_dataModified = 0;
    DiaPatternDialog dialog(1, nullptr);
    EXPECT_EQ(RunModal(dialog,
                  [&](plat::Dialog& d) {
                      EXPECT_EQ(d.GetDlgItemText(IDC_DP_SHORT_NAME), "普東");
                      EXPECT_EQ(d.GetDlgItemText(IDC_DP_NAME), "普通 東駅→西駅");
                      EXPECT_EQ(d.GetDlgItemText(IDC_DP_INTERVAL_MINUTES), "10");
                      EXPECT_EQ(d.GetDlgItemText(IDC_DP_INTERVAL_SECONDS), "00");
                      EXPECT_EQ(Shown(d), "06:00:00");
                      // Pattern 1 ends at 西駅: patterns 2 and 4 start there, 1 and 3 do not.
                      plat::ComboBox next = d.GetComboBox(IDC_DP_PATTERNS);
                      ASSERT_EQ(next.GetCount(), 3);
                      EXPECT_EQ(next.GetLBText(0), "パターンなし");
                      EXPECT_EQ(next.GetLBText(1), "<普西> 普通 西駅→東駅");
                      EXPECT_EQ(next.GetLBText(2), "<回> 回送");
                      // A line's place is not its pattern number: pattern 1 is linked to pattern
                      // 4, which stands at index 2 because patterns 1 and 3 are left out. Choosing
                      // index 1 further down stores pattern 2.
                      EXPECT_EQ(next.GetCurSel(), 2);
                      // An interval above 28 hours is refused; 0:00 (no automatic time) is taken.
                      d.SetDlgItemText(IDC_DP_INTERVAL_MINUTES, "1681");
                      d.ClickDlgButton(plat::IDOK);
                      EXPECT_TRUE(d.IsWindowVisible());
                      EXPECT_EQ(LastBox(), "時刻が不正です。再設定して下さい。\n");
                      // A refused OK has to leave everything alone, the mark for unsaved changes
                      // included.
                      EXPECT_EQ(g_dataModified, 0);
                      d.SetDlgItemText(IDC_DP_INTERVAL_MINUTES, "0");
                      d.SetDlgItemText(IDC_DP_INTERVAL_SECONDS, "0");
                      // The interval is valid now, so this refusal comes from the base time, which
                      // has the same limit of 28 hours.
                      Time(d, 29, 0, 0);
                      d.ClickDlgButton(plat::IDOK);
                      EXPECT_TRUE(d.IsWindowVisible());
                      Time(d, 7, 5, 30);
                      // 22 bytes: the name is cut to 20 on a character boundary.
                      d.SetDlgItemText(IDC_DP_SHORT_NAME, "普通普通普通普通普通X");
                      next.SetCurSel(1);
                      d.ClickDlgButton(plat::IDOK);
                  }),
              plat::IDOK);
    const DPattern& p = g_dPatterns[1];
    EXPECT_EQ(p.interval, 0);
    EXPECT_EQ(p.baseTime, 7 * 3600 + 5 * 60 + 30);
    EXPECT_EQ(std::string(p.shortName), "普通普通普通普通普通");
    EXPECT_EQ(p.nextPattern, 2);
    EXPECT_EQ(g_dataModified, 1);  // the patterns are saved with the dia
}

// The base time is stored as typed: 0:10 is 0:10 and the night's series is typed from 24:10; with a
// 7-minute interval, which does not divide the day, the two give different series.
TEST_F(PatternDialogs, ABaseTimeIsStoredAsTyped) {
    AddPattern(1, 3, 1, A1, B1, "普東", "普通");
    struct Case {
        int before, typed, stored;  // typed -1: left as shown
        int autoFrom2405;           // 時刻自動 from 24:05 on the stored series
    } const cases[] = {
        {87000, 600, 600, 86700}, {21600, 87000, 87000, 87000}, {87000, 21600, 21600, 86700}, {1800, -1, 1800, 87060}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_dPatterns[1].interval = 420;
        g_dPatterns[1].baseTime = c.before;
        DiaPatternDialog dialog(1, nullptr);
        EXPECT_EQ(RunModal(dialog,
                      [&](plat::Dialog& d) {
                          // A typed time is split without wrapping at midnight: 87000 becomes 24,
                          // 10 and 0, so the day it belongs to survives the fields.
                          if (c.typed >= 0) Time(d, c.typed / 3600, c.typed / 60 % 60, c.typed % 60);
                          d.ClickDlgButton(plat::IDOK);
                      }),
                  plat::IDOK);
        EXPECT_EQ(g_dPatterns[1].baseTime, c.stored);
        // 600 and 87000 are both ten past midnight, a day apart. From 600, 205 steps of 420 lead
        // exactly to 86700; from 87000 the step before is 86580, too early, so the answer is
        // 87000. A base time moved by a day would therefore show here.
        EXPECT_EQ(NextPatternTime(g_dPatterns[1].baseTime, 420, 86700), c.autoFrom2405);
    }
}

// Minutes whose seconds pass the range of a number are refused, not taken for the few seconds
// they would wrap to.
TEST_F(PatternDialogs, AnIntervalTooLongToCountIsRefused) {
    AddPattern(1, 3, 1, A1, B1, "普東", "普通 東駅→西駅");
    g_dPatterns[1].interval = 600;
    // The first number times 60 is 44 more than 2 to the power of 64, so unsigned 64-bit
    // arithmetic would turn it into 44 seconds, a valid interval. The second does not fit into 64
    // bits even before it is multiplied.
    for (const char* minutes : {"307445734561825861", "99999999999999999999"}) {
        SCOPED_TRACE(minutes);
        DiaPatternDialog dialog(1, nullptr);
        bool open = false;
        RunModal(dialog, [&](plat::Dialog& d) {
            d.SetDlgItemText(IDC_DP_INTERVAL_MINUTES, minutes);
            d.SetDlgItemText(IDC_DP_INTERVAL_SECONDS, "0");
            d.ClickDlgButton(plat::IDOK);
            // Read inside the callback, while the refused OK should still have left the dialog up.
            open = d.IsWindowVisible();
        });
        EXPECT_TRUE(open);
        EXPECT_EQ(LastBox(), "時刻が不正です。再設定して下さい。\n");
        EXPECT_EQ(g_dPatterns[1].interval, 600);
    }
}

TEST_F(PatternDialogs, PatternListEditsShowsInformationAndRefusesWithoutAChoice) {
    AddPattern(1, 3, 1, A1, B1, "普東", "普通");
    AddPattern(2, 4, 2, Twin(B1), Twin(A1), "普西", "普通西");
    g_diagrams[1].appliedPattern = 2;
    DiaPatternListDialog dialog(1, nullptr, nullptr);
    int infoShown = 0;
    // The information button opens a second modal dialog from within the first, and this one hook
    // is called for both. The template id tells them apart; the inner call edits, confirms and
    // returns, and the outer one then goes on after its click.
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (d.TemplateId() == IDD_DIA_PATTERN) {
            ++infoShown;
            EXPECT_EQ(d.GetDlgItemText(IDC_DP_SHORT_NAME), "普西");
            d.SetDlgItemText(IDC_DP_SHORT_NAME, "各西");
            d.ClickDlgButton(plat::IDOK);
            return;
        }
        plat::ComboBox list = d.GetComboBox(IDC_DP_PATTERNS);
        ASSERT_EQ(list.GetCount(), 3);
        EXPECT_EQ(list.GetCurSel(), 2);  // the pattern the dia follows
        d.ClickDlgButton(IDC_DPL_INFO);
        EXPECT_EQ(list.GetLBText(2), "<各西> 普通西");  // the list is filled again
        list.SetCurSel(0);
        for (int button : {plat::IDOK, IDC_DPL_INFO, IDC_DPL_DELETE}) {
            boxes_.Clear();
            d.ClickDlgButton(button);
            EXPECT_TRUE(d.IsWindowVisible()) << button;
            EXPECT_EQ(LastBox(), "情報を設定するパターンが選択されていません。\n") << button;
        }
        list.SetCurSel(1);
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    // The click on the information button with no pattern chosen was refused before a second
    // dialog opened, so only the first click counts.
    EXPECT_EQ(infoShown, 1);
    EXPECT_EQ(dialog.selectedPattern(), 1);
}

TEST_F(PatternDialogs, DeletingAPatternFreesItsDiaUnlinksFollowersAndRenumbers) {
    AddPattern(1, 3, 1, A1, B1, "一", "一");
    AddPattern(2, 4, 2, Twin(B1), Twin(A1), "二", "二");
    AddPattern(3, 5, 1, A2, B2, "三", "三");
    g_diagrams[1].appliedPattern = 2;
    // Together with the lines around it this makes one link of each sort: dia 1 follows the
    // pattern to be deleted, dia 2 follows a later one, pattern 1 leads to the later one, and the
    // later one leads to the deleted one.
    g_diagrams[2].appliedPattern = 3;
    SetEvents(2, 1, {DEvent{A2, 0, DEV_HEADER}, DEvent{A2, 21000, DEV_DEPARTURE}, DEvent{B2, 21800, DEV_ARRIVAL}});
    g_dPatterns[1].nextPattern = 3;
    g_dPatterns[3].nextPattern = 2;  // followed by the one deleted below
    // From the pattern's own dia (dia 4), pattern 2 cannot go.
    {
        // Dia 4 is the template of pattern 2, so deleting the pattern from here would take away
        // the dia being edited.
        DiaPatternListDialog own(4, nullptr, nullptr);
        RunModal(own, [](plat::Dialog& d) {
            d.GetComboBox(IDC_DP_PATTERNS).SetCurSel(2);
            d.ClickDlgButton(IDC_DPL_DELETE);
        });
        EXPECT_EQ(LastBox(), "このパターンは現在編集中のため削除できません。\n");
        EXPECT_EQ(g_dPatternCount, 3);
    }
    // Taken before the deletion, to show later that losing its pattern does not cost dia 1 its
    // events.
    const int length = DEventListLength(&g_diagrams[1]);
    boxes_.Clear();
    DiaPatternListDialog dialog(1, nullptr, nullptr);
    boxes_.Answer(plat::IDNO).Answer(plat::IDYES);
    RunModal(dialog, [&](plat::Dialog& d) {
        d.GetComboBox(IDC_DP_PATTERNS).SetCurSel(2);
        // Cleared just before the clicks, so that No can be seen to leave it at 0 and Yes to set
        // it.
        g_dataModified = 0;
        d.ClickDlgButton(IDC_DPL_DELETE);  // No
        EXPECT_EQ(g_dPatternCount, 3);
        EXPECT_EQ(g_dataModified, 0);
        d.ClickDlgButton(IDC_DPL_DELETE);  // Yes
        EXPECT_EQ(g_dataModified, 1);
        EXPECT_EQ(d.GetComboBox(IDC_DP_PATTERNS).GetCount(), 3);
        EXPECT_EQ(d.GetComboBox(IDC_DP_PATTERNS).GetLBText(2), "<三> 三");
    });
    ASSERT_GE(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].text, "ダイヤパターン：<二> 二を削除します。よろしいですか？");
    EXPECT_EQ(g_dPatternCount, 2);
    // No events and direction 0 are the marks of a free dia slot; the template dia goes together
    // with its pattern.
    EXPECT_EQ(g_diagrams[4].events, nullptr);
    EXPECT_EQ(g_diagrams[4].direction, 0);
    EXPECT_EQ(g_diagrams[1].appliedPattern, 0);
    EXPECT_EQ(DEventListLength(&g_diagrams[1]), length);  // the follower keeps its stops
    EXPECT_EQ(g_diagrams[2].appliedPattern, 2);           // 3 moved down
    // Pattern 3 now lives in slot 2, so what named 3 must name 2, here and in pattern 1's link,
    // while what named the old 2 becomes 0. The two steps must not be confused: a link to the
    // deleted 2 left as it was would now mean the moved pattern.
    EXPECT_EQ(g_diagrams[5].patternTemplate, 2);
    EXPECT_EQ(g_dPatterns[1].nextPattern, 2);
    EXPECT_EQ(g_dPatterns[2].nextPattern, 0);  // not itself: the pattern it followed is gone
}

// ---- 適用するダイヤパターン ----

TEST(PatternTimes, TheAutomaticTimeIsTheFirstOfTheSeriesNotBeforeTheTime) {
    // A slow but plain model to compare with: it steps back from the base time to 0 or below, then
    // forward to the first value not before t. It counts in long long, so the steps cannot
    // overflow.
    auto Loop = [](long long b, long long i, long long t) {
        while (b > 0) b -= i;
        while (b < t) b += i;
        return b;
    };
    // The cases cover a time between two steps, one exactly on a step, which is kept, zero, a base
    // time far after the time asked for, and one a second before the base time.
    const int kCases[][3] = {{21600, 600, 23100}, {21600, 600, 23400}, {21600, 600, 0},   {0, 600, 1},
                             {100800, 7, 50},     {5, 1, 100800},      {21600, 3600, 21599}};
    for (const auto& c : kCases) EXPECT_EQ(NextPatternTime(c[0], c[1], c[2]), Loop(c[0], c[1], c[2])) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_EQ(NextPatternTime(21600, 600, 23100), 23400);
    // A base time far out in a file costs no loop.
    EXPECT_EQ(NextPatternTime(INT_MAX, 1, 100), 100);
}

TEST_F(PatternDialogs, ApplyModeZeroListsTheDirectionAndStepsTheTimeBySeries) {
    AddPattern(1, 3, 1, A1, B1, "普東", "普通");
    AddPattern(2, 4, 2, Twin(A1), Twin(B1), "逆", "逆向き");
    // It runs in the dia's direction but starts at B1, so it is left out by its station, as the
    // second pattern is by its direction.
    AddPattern(3, 5, 1, B1, B2, "西", "西発");
    g_dPatterns[1].interval = 600;
    g_dPatterns[1].baseTime = 21600;
    g_diagrams[1].appliedPattern = 1;
    ApplyDiaPatternDialog dialog(1, 0, nullptr);
    EXPECT_EQ(RunModal(dialog,
                  [&](plat::Dialog& d) {
                      EXPECT_EQ(d.GetDlgItemText(IDC_AP_START_LABEL), "東駅　発車時刻");
                      EXPECT_EQ(Shown(d), "06:00:00");
                      plat::ComboBox list = d.GetComboBox(IDC_AP_PATTERNS);
                      ASSERT_EQ(list.GetCount(), 2);  // not the other direction, not 西駅
                      EXPECT_EQ(list.GetCurSel(), 1);
                      // 6:25 lies between two departures of the series 6:00, 6:10 and so on:
                      // automatic time moves up to 6:30, next adds 10 minutes, and two steps back
                      // from 6:40 give 6:20.
                      Time(d, 6, 25, 0);
                      d.ClickDlgButton(IDC_AP_AUTO_TIME);
                      EXPECT_EQ(Shown(d), "06:30:00");
                      d.ClickDlgButton(IDC_AP_NEXT);
                      EXPECT_EQ(Shown(d), "06:40:00");
                      d.ClickDlgButton(IDC_AP_PREVIOUS);
                      d.ClickDlgButton(IDC_AP_PREVIOUS);
                      EXPECT_EQ(Shown(d), "06:20:00");
                      // 次 may pass 28:00:00; OK refuses the time then.
                      Time(d, 27, 55, 0);
                      d.ClickDlgButton(IDC_AP_NEXT);
                      d.ClickDlgButton(plat::IDOK);
                      EXPECT_TRUE(d.IsWindowVisible());
                      EXPECT_EQ(LastBox(), "時刻が不正です。再設定して下さい。\n");
                      // パターンなし has no series.
                      Time(d, 7, 0, 0);
                      list.SetCurSel(0);
                      for (int button : {IDC_AP_AUTO_TIME, IDC_AP_NEXT, IDC_AP_PREVIOUS}) {
                          boxes_.Clear();
                          d.ClickDlgButton(button);
                          EXPECT_EQ(LastBox(), "このダイヤパターンは、発駅時刻自動指定がされていません。\n") << button;
                      }
                      list.SetCurSel(1);
                      Time(d, 7, 10, 0);
                      d.ClickDlgButton(plat::IDOK);
                  }),
              plat::IDOK);
    EXPECT_EQ(dialog.chosenPattern(), 1);
    EXPECT_EQ(dialog.chosenTime(), 7 * 3600 + 600);
}

// The first-station time is taken as typed, also as the start of 時刻自動, 次 and 前: 0:10 is 0:10
// and the night is typed past 24:00.
TEST_F(PatternDialogs, ApplyTimesAreTakenAsTyped) {
    AddPattern(1, 3, 1, A1, B1, "普東", "普通");
    g_dPatterns[1].interval = 600;
    g_dPatterns[1].baseTime = 21600;
    g_diagrams[1].appliedPattern = 1;
    struct Case {
        int start;        // the dia's first-station time, shown when the dialog opens
        int typed;        // -1: the fields are left as shown
        int button;       // 0: OK at once
        const char* shown;  // the fields before OK (as typed when no button wrote them)
        int chosen;
    } const cases[] = {
        {85800, 600, 0, "0:10:0", 600},
        {85800, 87000, 0, "24:10:0", 87000},
        {85800, 10799, 0, "2:59:59", 10799},
        {85800, 86100, 0, "23:55:0", 86100},
        {85800, 300, IDC_AP_AUTO_TIME, "00:10:00", 600},
        {85800, 86700, IDC_AP_AUTO_TIME, "24:10:00", 87000},
        {85800, 2 * 3600 + 55 * 60, IDC_AP_NEXT, "03:05:00", 11100},
        {85800, 3 * 3600 + 5 * 60, IDC_AP_PREVIOUS, "02:55:00", 10500},
        {1800, -1, 0, "00:30:00", 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Row 1 is the dia's first departure, from which the dialog fills its fields. Most cases
        // start at 23:50, so a typed 0:10 that was moved to the nearest day would come out as
        // 87000 instead of 600.
        g_diagrams[1].events[1].time = c.start;
        ApplyDiaPatternDialog dialog(1, 0, nullptr);
        EXPECT_EQ(RunModal(dialog,
                      [&](plat::Dialog& d) {
                          if (c.typed >= 0) Time(d, c.typed / 3600, c.typed / 60 % 60, c.typed % 60);
                          if (c.button) d.ClickDlgButton(c.button);
                          // Without a button the fields hold only what the test typed, so there is
                          // nothing of the dialog's to compare; the shown text of such a case then
                          // serves just as its label in a failure.
                          if (c.button || c.typed < 0) {
                              EXPECT_EQ(Shown(d), c.shown);
                          }
                          d.ClickDlgButton(plat::IDOK);
                      }),
                  plat::IDOK);
        EXPECT_EQ(dialog.chosenTime(), c.chosen);
    }
}

TEST_F(PatternDialogs, ANegativeIntervalFromAFileGivesNoSeries) {
    AddPattern(1, 3, 1, A1, B1, "普東", "普通");
    // Steps of a negative interval would lead away from the time looked for, so it has to count as
    // no series, like 0.
    g_dPatterns[1].interval = -600;
    g_dPatterns[1].baseTime = 21600;
    g_diagrams[1].appliedPattern = 1;
    ApplyDiaPatternDialog dialog(1, 0, nullptr);
    RunModal(dialog, [&](plat::Dialog& d) {
        Time(d, 6, 25, 0);
        // The text is 6:25:0 as typed. A dialog that wrote the same time back would make it
        // 06:25:00, so the comparison below also catches a rewrite that leaves the value
        // unchanged.
        const std::string entered = Shown(d);
        for (int button : {IDC_AP_AUTO_TIME, IDC_AP_NEXT, IDC_AP_PREVIOUS}) {
            boxes_.Clear();
            d.ClickDlgButton(button);
            EXPECT_EQ(LastBox(), "このダイヤパターンは、発駅時刻自動指定がされていません。\n") << button;
            EXPECT_EQ(Shown(d), entered) << button;
        }
    });
}

TEST_F(PatternDialogs, ApplyModeOneProposesTheNextPatternOfBothDirectionsAtItsTime) {
    // Dia 1 ends at 西駅 (Twin(B1)) at 6:08:20; the turnaround stop time there is 5 minutes.
    SetEvents(1, 1, {DEvent{A1, 0, DEV_HEADER}, DEvent{A1, 21600, DEV_DEPARTURE}, DEvent{B1, 22100, DEV_ARRIVAL}});
    // The call takes the capacity by address and returns the table, so its result has to be
    // assigned back.
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 2, 0, 1, 0, 0, 300);
    AddPattern(1, 3, 1, A1, B1, "普東", "普通");
    AddPattern(2, 4, 2, Twin(B1), Twin(A1), "普西", "普通西");
    AddPattern(3, 5, 1, B2, B1, "回", "回送");
    g_dPatterns[1].nextPattern = 2;
    g_dPatterns[2].interval = 900;
    g_dPatterns[2].baseTime = 0;
    g_diagrams[1].appliedPattern = 1;
    // Checks the setup itself: if the stop time were not found for B1, the proposed time below
    // would be wrong for a reason outside the dialog.
    ASSERT_EQ(LookupStopTime(g_stopTimes, 0, B1, 1), 300);
    ApplyDiaPatternDialog dialog(1, 1, nullptr);
    EXPECT_EQ(RunModal(dialog,
                  [&](plat::Dialog& d) {
                      EXPECT_EQ(d.GetDlgItemText(IDC_AP_START_LABEL), "西駅　発車時刻");
                      plat::ComboBox list = d.GetComboBox(IDC_AP_PATTERNS);
                      // The empty choice and patterns 2 and 3, which both start at 西駅 but run in
                      // opposite directions; pattern 1 starts at 東駅 and is left out.
                      ASSERT_EQ(list.GetCount(), 3);
                      EXPECT_EQ(list.GetCurSel(), 1);
                      // 6:08:20 + 5:00 = 6:13:20, on to the series of every 15 minutes.
                      EXPECT_EQ(Shown(d), "06:15:00");
                      d.ClickDlgButton(plat::IDOK);
                  }),
              plat::IDOK);
    EXPECT_EQ(dialog.chosenPattern(), 2);
    EXPECT_EQ(dialog.chosenTime(), 6 * 3600 + 900);
}

}  // namespace
