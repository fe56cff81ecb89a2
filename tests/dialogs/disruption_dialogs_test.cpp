// The disruption frequency, list and set-up dialogs on the small line, driven through their
// control ids with scripted message boxes and time dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/accident_dialog.h"
#include "dialogs/accident_list_dialog.h"
#include "dialogs/accident_property_dialog.h"
#include "dialogs/dialog_numbers.h"
#include "model/operation.h"
#include "model/random.h"
#include "platform/ui/application.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "scripted_shell.h"
#include "sim/disruption_fixture.h"
#include "sim/disruption_generation.h"
#include "sim/disruption_tick.h"
#include "run_modal.h"

namespace {

using dialogtest::RunModal;

using simtest::PlatformRail;

// Drives the disruption dialogs by control id against the simulation's global tables, then checks
// the controls, message boxes and resulting records. A test builds its records or settings, hands
// a script to RunModal, and the script reads and clicks while the dialog is open; the assertions
// follow once it has returned. Button 1 confirms and button 2 closes, and RunModal gives 1 for an
// accepted dialog and 2 otherwise. The tables, clock and flags are globals, so a test that loops
// over cases resets what it changes. Times are seconds since midnight, with the clock set to
// 8:00:00 before a test begins.
constexpr int kNow = 8 * 3600;

// Adds a main window and a fixed clock to the simulation fixture. The helpers below are static
// because they work on the dialog passed in and on global tables, not on fixture members.
class DisruptionDialogTest : public simtest::DisruptionTest {
protected:
    // Runs once, before the first test of the suite, so that the application and the dialog
    // templates are there when the first dialog is constructed.
    static void SetUpTestSuite() {
        plat::EnsureApplication();
        res::RegisterResources();
    }
    // The base set-up comes first, so whatever it does to the clock, the test body begins at kNow.
    // The scripted shell is attached last, once the base is ready.
    void SetUp() override {
        DisruptionTest::SetUp();
        g_simTime = kNow;
        vm_.SetMainWindow(&shell_);
    }
    // Undoes SetUp in reverse. The hook is cleared so that no script reaches the next test, and
    // the main window is detached while shell_ is still alive, since the member is destroyed after
    // this returns.
    void TearDown() override {
        plat::Dialog::SetModalHook(nullptr);
        vm_.SetMainWindow(nullptr);
        DisruptionTest::TearDown();
    }
    // Copies the list rows into strings, top to bottom, so a test can compare them after the
    // dialog has closed or after a button has changed the list.
    static std::vector<std::string> Rows(plat::Dialog& d) {
        plat::ListBox list = d.GetListBox(IDC_ACCLIST_LIST);
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetCount(); ++i) rows.push_back(list.GetText(i));
        return rows;
    }
    // Puts a station disruption straight into the tables, without a dialog. The origins used here
    // are 1 for automatic, 2 for manual and 3 for initial, as the state texts show. Texts other
    // than the title stay empty because t is zeroed.
    static int AddStation(int station, int origin, AccidentSchedule s, const char* title) {
        AccidentTexts t{};
        plat::CopyText(t.text[kAccidentTitle], title);
        return AddAccidentStation(station, 3, 0, origin, &s, &t);
    }
    // Chooses a kind as the user does.
    static void Kind(plat::Dialog& d, int radio) { d.ClickDlgButton(radio); }
    // The disruption dialog the list opens makes a station disruption as it stands; false for the
    // list itself.
    static bool MadeStationDisruption(plat::Dialog& d) {
        // The same script is run for the list and for the dialog opened from it, so the template
        // id tells which of the two is asking.
        if (d.TemplateId() != IDD_ACCIDENT) return false;
        Kind(d, IDC_ACC_KIND_STATION);
        d.ClickDlgButton(1);
        return true;
    }
    // Setting the selection from code does not count as a user's choice, so the change
    // notification is delivered by hand. Without it the dialog would not update what depends on
    // the combo, such as the rails between two stations.
    static void Select(plat::Dialog& d, int combo, int row) {
        d.GetComboBox(combo).SetCurSel(row);
        d.OnCommand(static_cast<unsigned>(combo), plat::CBN_SELCHANGE);
    }

    // Fills the point table from index 1, because the count is raised before it is used as the
    // index: {"", "", "B"} gives points 1, 2 and 3. The count is set to 0 after the allocation so
    // that numbering starts there.
    static void MakePoints(std::initializer_list<const char*> keys) {
        AllocPointTable(static_cast<int>(keys.size()));
        g_pointCount = 0;
        for (const char* k : keys) plat::CopyText(g_points[++g_pointCount].key, k);
    }

    // A new shell comes with each test, as gtest builds a fresh fixture object, so a timeDialog
    // script set by one test does not reach the next.
    ScriptedShell shell_;
};

// ---- frequency dialog ----------------------------------------------------------------------------

TEST_F(DisruptionDialogTest, FrequencyDialogShowsMinutesAndStoresOnlyAcceptedValues) {
    // One row per pair of inputs. The count has the limits 0 to 100, while the repair time only
    // has a lower limit; a null message goes with an accepted row.
    struct Case {
        const char* count;
        const char* shortRepair;
        bool accepted;
        const char* message;
        int storedRepair;  // seconds, when accepted
    } const cases[] = {
        {"100", "2", true, nullptr, 120},
        {"0", "0", true, nullptr, 0},
        {"101", "2", false, "最大設定数は100です。\n再設定して下さい。\n", 0},
        {"-1", "2", false, "負の数は設定できません。\n再設定して下さい。\n", 0},
        {"5", "-3", false, "負の数は設定できません。\n再設定して下さい。\n", 0},
        {"x", "abc", true, nullptr, 0},  // no number reads 0
        // Numbers beyond an int stay beyond the limits instead of wrapping round into them.
        {"4294967297", "2", false, "最大設定数は100です。\n再設定して下さい。\n", 0},
        {"2147483648", "2", false, "最大設定数は100です。\n再設定して下さい。\n", 0},
        {"5", "-4294967295", false, "負の数は設定できません。\n再設定して下さい。\n", 0},
        // Minutes whose seconds overflow an int keep the longest time.
        {"5", "40000000", true, nullptr, INT_MAX},
    };
    // These two settings are globals that outlive the test, so they are kept here and put back at
    // the end.
    const int savedRepair = g_accidentRepair[1], savedFrequency = g_accidentFrequency[3];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The starting values are set again for each case, and 10 and 90 differ from what the
        // accepted cases store, so a refused case can prove that nothing was written.
        g_accidentMax = 10;
        g_accidentRepair[1] = 90;  // shows as 1 minute
        g_accidentFrequency[3] = 1800;
        boxes_.Clear();
        std::string shownRepair, shownFrequency;
        AccidentPropertyDialog d(nullptr);
        // The shown texts are read before the script types over them. A refused OK leaves the
        // dialog open, the script then ends, and the result is 2.
        const int r = RunModal(d, [&](plat::Dialog& dlg) {
            shownRepair = dlg.GetDlgItemText(IDC_ACCPROP_REPAIR_SHORT);
            shownFrequency = dlg.GetDlgItemText(IDC_ACCPROP_FREQ_HIGH);
            dlg.SetDlgItemText(IDC_ACCPROP_MAX, c.count);
            dlg.SetDlgItemText(IDC_ACCPROP_REPAIR_SHORT, c.shortRepair);
            dlg.ClickDlgButton(1);
        });
        // Seconds are shown as whole minutes, rounded down: 90 / 60 gives 1 and 1800 / 60 gives
        // 30.
        EXPECT_EQ(shownRepair, "1");
        EXPECT_EQ(shownFrequency, "30");
        EXPECT_EQ(r, c.accepted ? 1 : 2);
        if (c.accepted) {
            EXPECT_TRUE(boxes_.shown().empty());
            // The expected count goes through ScanNumber, so the text "x" is compared as 0.
            EXPECT_EQ(g_accidentMax, dialogs::ScanNumber(c.count));
            // Minutes are stored as seconds: 2 becomes 120, while 40000000 would be 2400000000,
            // above INT_MAX, and is held at INT_MAX.
            EXPECT_EQ(g_accidentRepair[1], c.storedRepair);
            // A field the user left alone survives the trip through minutes: 1800 is shown as 30
            // and stored as 1800 again.
            EXPECT_EQ(g_accidentFrequency[3], 1800);
        } else {
            // ASSERT leaves the test here if no box was shown, before the lines below index the
            // first one.
            ASSERT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(boxes_.shown()[0].text, c.message);
            EXPECT_EQ(boxes_.shown()[0].caption, "入力データエラー");
            // Nothing is stored unless all fields pass. With "5" and "-3" the count alone would be
            // valid, yet it stays 10.
            EXPECT_EQ(g_accidentMax, 10);
            EXPECT_EQ(g_accidentRepair[1], 90);
        }
    }
    g_accidentRepair[1] = savedRepair;  // the durations drawn by the tests after this one
    g_accidentFrequency[3] = savedFrequency;
}

// ---- list dialog ---------------------------------------------------------------------------------

TEST_F(DisruptionDialogTest, StateTextsByOriginAndSchedule) {
    // The schedule is compared with the clock at kNow. An end at kNow + 1 is the recovery mark and
    // wins over a start still to come. For origin 1 that mark is the one distinction made: a past
    // end or a future start both read as active.
    struct Case {
        int origin;
        AccidentSchedule s;
        const char* text;
    } const cases[] = {
        {2, Schedule(kNow - 100, kNow - 1), "手動設定　復帰済"},
        {2, Schedule(kNow - 100, kNow + 1), "手動設定　復帰扱"},
        {2, Schedule(kNow + 10, kNow + 100), "手動設定　予定扱"},
        {2, Schedule(kNow - 10, kNow + 100), "手動設定　支障中"},
        {3, Schedule(kNow - 100, kNow - 1), "初期設定　復帰済"},
        {3, Schedule(kNow + 10, kNow + 1), "初期設定　復帰扱"},  // the recovery mark before the start
        {1, Schedule(kNow - 100, kNow - 1), "自動設定　支障中"},
        {1, Schedule(kNow - 100, kNow + 1), "自動設定　復帰扱"},
        {1, Schedule(kNow + 10, kNow + 100), "自動設定　支障中"},
    };
    // StateText is called without a dialog, but it still depends on the global clock, which SetUp
    // has put at kNow.
    for (const Case& c : cases) EXPECT_EQ(AccidentListDialog::StateText(c.origin, c.s), c.text) << c.text;
}

// Four records give three rows: the automatic one that is already over is left out, while the
// manual one with the same schedule stays. Rows follow the order in which the records were added,
// not the station numbers.
TEST_F(DisruptionDialogTest, ListShowsManualAndInitialAlwaysAndAutomaticOnlyWhileActive) {
    AddStation(1, 2, Schedule(kNow - 600, kNow - 60), "手動済");
    AddStation(2, 1, Schedule(kNow - 600, kNow - 60), "自動済");
    AddStation(3, 1, Schedule(kNow - 600, kNow + 600), "自動中");
    AddStation(1, 3, Schedule(kNow + 600, kNow + 1200), "初期予定");
    std::vector<std::string> rows;
    AccidentListDialog d(nullptr);
    RunModal(d, [&](plat::Dialog& dlg) { rows = Rows(dlg); });
    // A row is the state, the start time and the title. The start kNow - 600 reads 7:50:00 and
    // kNow + 600 reads 8:10:00; a one-digit hour is padded with a space, hence the two spaces
    // before it.
    EXPECT_EQ(rows, (std::vector<std::string>{"手動設定　復帰済  7:50:00 手動済", "自動設定　支障中  7:50:00 自動中",
                                              "初期設定　予定扱  8:10:00 初期予定"}));
}

// A disruption between stations makes one record for the pair and further records for its rails.
// The list must fold them into one row, and recovery must reach them all.
TEST_F(DisruptionDialogTest, ABetweenStationsDisruptionIsOneRowAndRecoversWhole) {
    AccidentSchedule s = Schedule(kNow - 60, kNow + 3600);
    AccidentTexts t{};
    plat::CopyText(t.text[kAccidentTitle], "見合わせ");
    AddAccidentBetween(1, 2, 1, 0, 0, 2, &s, &t);
    // With a single rail the test could not tell folding and whole recovery from the handling of
    // one record.
    ASSERT_GT(g_accidentRailCount, 1);
    std::vector<std::string> before, after;
    AccidentListDialog d(nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        before = Rows(dlg);
        EXPECT_TRUE(dlg.IsDlgItemEnabled(IDC_ACCLIST_RECOVER));
        // No row is chosen first: the dialog opens with its first row selected, so the button
        // already has a target.
        dlg.ClickDlgButton(IDC_ACCLIST_RECOVER);
        after = Rows(dlg);
    });
    EXPECT_EQ(before, (std::vector<std::string>{"手動設定　支障中  7:59:00 見合わせ"}));
    EXPECT_EQ(after, (std::vector<std::string>{"手動設定　復帰扱  7:59:00 見合わせ"}));
    // Recovery moves the end to the next second, kNow + 1, which the list shows as 復帰扱. A rail
    // that kept its old end would stay blocked for the rest of the hour.
    for (int r = 1; r <= g_accidentRailCount; ++r) EXPECT_EQ(g_accidentRails[r].schedule->end, kNow + 1) << r;
    EXPECT_EQ(g_accidentBetweens[1].schedule->end, kNow + 1);
}

// A weather of several phases is listed by its phase in force; 復帰 there ends the weather: the end
// is told in the words of that phase, and no later phase starts.
TEST_F(DisruptionDialogTest, RecoveringThePhaseOfAWeatherEndsTheWeatherAndSaysSo) {
    g_simStarted = 1;
    GenerateWeatherAccident(1);  // without randomness six phases, the first a restriction
    ASSERT_EQ(6, g_accidentBetweenCount);
    // The end of the last phase is read before the recovery, which may change the schedules, so
    // that the second loop still runs past the whole weather as first planned.
    const int weatherEnd = g_accidentBetweens[6].schedule->end;
    while (g_simTime < g_accidentBetweens[1].schedule->start + 5) Tick();
    std::vector<std::string> rows;
    AccidentListDialog d(nullptr);
    // The clock is five seconds into the first phase here, so the list holds that phase's row and
    // the button acts on it.
    RunModal(d, [&](plat::Dialog& dlg) {
        rows = Rows(dlg);
        dlg.ClickDlgButton(IDC_ACCLIST_RECOVER);
    });
    // Six records are in the table, yet there is one row, as the later phases have not begun.
    ASSERT_EQ(1u, rows.size());
    // The messages so far are kept, so that the comparison below shows exactly what the recovery
    // added.
    const std::vector<std::string> before = Messages();
    while (g_simTime < weatherEnd + 5) Tick();
    std::vector<std::string> expected = before;
    // The single new message lifts a speed restriction, the first phase's kind. A message from a
    // later phase would make the lists differ.
    expected.push_back("第2駅－第3駅間で大雨による速度規制が解除されました。");
    EXPECT_EQ(expected, Messages());
    EXPECT_EQ(0, CountActiveAccidents());
    g_simStarted = 0;
}

// Delete is for what has not begun, recovery for what is in force. An initial disruption can be
// deleted before the run starts but not during it.
TEST_F(DisruptionDialogTest, ButtonsFollowTheScheduleAndRecoverOnlyWhatIsInForce) {
    // The end is exclusive: with the end at kNow the disruption counts as over, so neither button
    // is enabled.
    struct Case {
        int origin;
        AccidentSchedule s;
        int started;
        bool canDelete, canRecover;
        const char* what;
    } const cases[] = {
        {2, Schedule(kNow + 60, kNow + 600), 1, true, false, "pending"},
        {2, Schedule(kNow - 60, kNow + 600), 1, false, true, "active"},
        {2, Schedule(kNow - 600, kNow - 60), 1, false, false, "already recovered: never revived"},
        {2, Schedule(kNow - 600, kNow), 1, false, false, "ends this second"},
        {3, Schedule(kNow + 60, kNow + 600), 1, false, false, "initial once a run started"},
        {3, Schedule(kNow + 60, kNow + 600), 0, true, false, "initial before the start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllAccidentLists();
        // Count and capacity go back to 0 along with the freed lists, so the record of the next
        // case lands at index 1, where the checks look for it.
        g_accidentStationCount = g_accidentStationCapacity = 0;
        g_simStarted = c.started;
        AddStation(1, c.origin, c.s, "x");
        bool canDelete = false, canRecover = false;
        AccidentListDialog d(nullptr);
        RunModal(d, [&](plat::Dialog& dlg) {
            canDelete = dlg.IsDlgItemEnabled(IDC_ACCLIST_DELETE);
            canRecover = dlg.IsDlgItemEnabled(IDC_ACCLIST_RECOVER);
            // The click is made in every case, so the end time checked below also shows that a
            // disabled button has no effect.
            dlg.ClickDlgButton(IDC_ACCLIST_RECOVER);  // does nothing while disabled
        });
        EXPECT_EQ(canDelete, c.canDelete);
        EXPECT_EQ(canRecover, c.canRecover);
        // A recovered record ends at kNow + 1; otherwise the end is untouched, so the one that
        // ended at kNow - 60 is not brought back to life.
        EXPECT_EQ(g_accidentStations[1].schedule->end, c.canRecover ? kNow + 1 : c.s.end);
    }
    g_simStarted = 0;
}

// The pending disruption is the first row and so the one selected on opening. After the deletion
// the list is refilled in the same dialog and the selection moves to the remaining row.
TEST_F(DisruptionDialogTest, DeleteRemovesAPendingDisruption) {
    AddStation(1, 2, Schedule(kNow + 60, kNow + 600), "予定");
    AddStation(2, 2, Schedule(kNow - 60, kNow + 600), "中");
    std::vector<std::string> after;
    AccidentListDialog d(nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        dlg.ClickDlgButton(IDC_ACCLIST_DELETE);
        after = Rows(dlg);
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_ACCLIST_DELETE));  // the active one is left selected
    });
    EXPECT_EQ(after, (std::vector<std::string>{"手動設定　支障中  7:59:00 中"}));
    ASSERT_EQ(g_accidentStationCount, 1);
    // The remaining record moves down to index 1, so indexes kept from before a deletion no longer
    // fit.
    EXPECT_EQ(g_accidentStations[1].station, 2);
}

TEST_F(DisruptionDialogTest, ChangesBeforeAStartMarkTheDataModified) {
    // Before a start the lists are the initial data, saved with the dia: a quit must ask about them.
    struct Case {
        // Button 2 closes the list, which makes it the case in which nothing is changed.
        int button;
        AccidentSchedule s;
        int started;
        int modified;
        const char* what;
    } const cases[] = {
        {IDC_ACCLIST_ADD, Schedule(kNow + 60, kNow + 600), 0, 1, "added"},
        {IDC_ACCLIST_DELETE, Schedule(kNow + 60, kNow + 600), 0, 1, "deleted"},
        {IDC_ACCLIST_RECOVER, Schedule(kNow - 60, kNow + 600), 0, 1, "recovered"},
        {IDC_ACCLIST_ADD, Schedule(kNow + 60, kNow + 600), 1, 0, "added during a run"},
        {IDC_ACCLIST_RECOVER, Schedule(kNow - 60, kNow + 600), 1, 0, "recovered during a run"},
        {2, Schedule(kNow + 60, kNow + 600), 0, 0, "nothing changed"},
    };
    // Stands in for the time prompt when a disruption is added: it chooses 8:30:00 and returns 1,
    // the answer for OK.
    shell_.timeDialog = [](void*, const char*, int, int* chosen) {
        *chosen = kNow + 1800;
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllAccidentLists();
        g_accidentStationCount = g_accidentStationCapacity = 0;
        g_simStarted = c.started;
        // The origin fits the state of the run: manual during one, initial before it.
        AddStation(1, c.started ? 2 : 3, c.s, "x");
        // Cleared after AddStation, so that the flag can come only from what the dialog does.
        g_dataModified = 0;
        bool enabled = false;
        AccidentListDialog d(nullptr);
        RunModal(d, [&](plat::Dialog& dlg) {
            // Clicking Add runs this script again for the inner dialog. That pass must stop here,
            // or it would look for the list's buttons in the wrong dialog.
            if (MadeStationDisruption(dlg)) return;
            enabled = dlg.IsDlgItemEnabled(c.button);
            dlg.ClickDlgButton(c.button);
            // The list stays open after its other buttons, so it is closed here; button 2 has
            // already closed it.
            if (c.button != 2) dlg.ClickDlgButton(2);
        });
        EXPECT_TRUE(enabled);
        EXPECT_EQ(g_dataModified, c.modified);
    }
    // Both flags are globals and would otherwise carry over into later tests.
    g_simStarted = 0;
    g_dataModified = 0;
}

TEST_F(DisruptionDialogTest, AddAsksTheTimeAndMakesAnInitialOrManualDisruption) {
    struct Case {
        int started;
        int timeAnswer;
        // The origin follows from the run: 3 for initial before it starts, 2 for manual during it.
        int origin;  // 0: nothing made
    } const cases[] = {{0, 1, 3}, {1, 1, 2}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started * 10 + c.timeAnswer);
        FreeAllAccidentLists();
        g_accidentStationCount = g_accidentStationCapacity = 0;
        g_simStarted = c.started;
        int proposed = 0;
        std::string caption;
        // Records what the list passes to the prompt. A time is written even when the answer is 0,
        // so the case of a cancelled prompt shows that the return value decides, not the time.
        shell_.timeDialog = [&](void*, const char* cap, int p, int* chosen) {
            proposed = p;
            caption = cap;
            *chosen = kNow + 1800;
            return c.timeAnswer;
        };
        std::vector<std::string> rows;
        AccidentListDialog d(nullptr);
        RunModal(d, [&](plat::Dialog& dlg) {
            if (MadeStationDisruption(dlg)) return;
            dlg.ClickDlgButton(IDC_ACCLIST_ADD);
            rows = Rows(dlg);
        });
        // The proposal is one hour after the clock, 9:00:00 here, and it is made whether or not
        // the user goes on to accept a time.
        EXPECT_EQ(proposed, kNow + 3600);
        EXPECT_EQ(caption, "発生時刻入力");
        ASSERT_EQ(g_accidentStationCount, c.origin ? 1 : 0);
        // After a cancelled prompt there is no record and no row, so the checks below would have
        // nothing to read.
        if (!c.origin) continue;
        EXPECT_EQ(g_accidentStations[1].origin, c.origin);
        EXPECT_EQ(g_accidentStations[1].schedule->start, kNow + 1800);
        ASSERT_EQ(rows.size(), 1u);
        // substr counts bytes: two characters take four in a double-byte encoding such as
        // Shift_JIS, which this comparison relies on. In UTF-8 they would take six.
        EXPECT_EQ(rows[0].substr(0, 4), c.origin == 2 ? "手動" : "初期");
    }
    g_simStarted = 0;
}

// The start is taken as typed: late in the evening 0:30 is this morning's, already over, and the
// coming night is typed as 24:30, as the proposed time is shown; the disruption then waits for it.
TEST_F(DisruptionDialogTest, AStartIsTakenAsTyped) {
    // Clock times may pass 24 hours and are not wrapped: 0:30 is 1800 seconds, 24:30 is 88200.
    struct Case {
        int typed;
        const char* row;  // the beginning of the list row
        bool waits;       // begins at the typed time
    } const cases[] = {
        {30 * 60, "手動設定　復帰済  0:30:00 ", false},
        {24 * 3600 + 30 * 60, "手動設定　予定扱 24:30:00 ", true},
    };
    g_simStarted = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        FreeAllAccidentLists();
        g_accidentStationCount = g_accidentStationCapacity = 0;
        // The clock is set to 23:50 inside the loop, because the ticks of a waiting case move it.
        g_simTime = 23 * 3600 + 50 * 60;
        int proposed = 0;
        shell_.timeDialog = [&](void*, const char*, int shown, int* chosen) {
            proposed = shown;
            *chosen = c.typed;
            return 1;
        };
        std::vector<std::string> rows;
        AccidentListDialog d(nullptr);
        RunModal(d, [&](plat::Dialog& dlg) {
            if (MadeStationDisruption(dlg)) return;
            dlg.ClickDlgButton(IDC_ACCLIST_ADD);
            rows = Rows(dlg);
        });
        // One hour after 23:50 is proposed as 24:50, or 89400 seconds, and not as 0:50, which
        // would lie in the past.
        EXPECT_EQ(proposed, 24 * 3600 + 50 * 60);
        ASSERT_EQ(g_accidentStationCount, 1);
        EXPECT_EQ(g_accidentStations[1].schedule->start, c.typed);
        ASSERT_EQ(rows.size(), 1u);
        // rfind with position 0 can match only at the beginning, so this is a prefix test; the
        // title after the time is left open.
        EXPECT_EQ(rows[0].rfind(c.row, 0), 0u) << rows[0];
        if (!c.waits) continue;
        // The loop stops one second short of the start, at 88199. The count of started disruptions
        // must be unchanged there and rise by one with the next tick, which pins the start to the
        // exact second.
        const long long before = AccidentTallies().started;
        while (g_simTime < c.typed - 1) Tick();
        EXPECT_EQ(AccidentTallies().started, before);
        Tick();
        EXPECT_EQ(AccidentTallies().started, before + 1);
    }
    g_simStarted = 0;
}

// ---- set-up dialog -------------------------------------------------------------------------------

TEST_F(DisruptionDialogTest, OkFollowsEveryKindAndNeverPassesAnEmptyPlace) {
    // No points, no units: only the between-stations, section and station kinds have a place.
    struct Case {
        // The row says whether the kind has a place to choose, and with it whether OK is enabled.
        int radio;
        bool enabled;
    } const cases[] = {
        {IDC_ACC_KIND_BETWEEN, true}, {IDC_ACC_KIND_RAIL, true}, {IDC_ACC_KIND_POINT, false},
        {IDC_ACC_KIND_UNIT, false},   {IDC_ACC_KIND_STATION, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        bool enabled = false;
        AccidentDialog d(nullptr, 2, kNow + 1);
        const int r = RunModal(d, [&](plat::Dialog& dlg) {
            // Row 1 is station 2, while the first station keeps its default, station 1. Without
            // this choice both would be the same and the first two kinds would have no rails.
            Select(dlg, IDC_ACC_TO, 1);
            Kind(dlg, c.radio);
            enabled = dlg.IsDlgItemEnabled(1);
            // On a disabled OK the click does nothing, the dialog is not accepted and the result
            // is 2.
            dlg.ClickDlgButton(1);
        });
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(r, c.enabled ? 1 : 2);
    }
    EXPECT_EQ(g_accidentPointCount, 0);
    EXPECT_EQ(g_accidentUnitCount, 0);
    // The records of all the cases are still in the tables here. A rail number of 0 would mean a
    // disruption was made without a place.
    for (int i = 1; i <= g_accidentRailCount; ++i) EXPECT_NE(g_accidentRails[i].rail, 0);
}

TEST_F(DisruptionDialogTest, SectionKindWithTheSamePlaceTwiceHasNoRailAndNoOk) {
    // The starting values are the opposite of what is expected, so the test fails if the script
    // does not run.
    bool enabled = true, railEnabled = true;
    int rails = -1;
    AccidentDialog d(nullptr, 2, kNow + 1);
    // Neither station is changed, so both combos name the same one; no rail lies between them, and
    // the rail combo is empty and disabled.
    RunModal(d, [&](plat::Dialog& dlg) {
        Kind(dlg, IDC_ACC_KIND_RAIL);
        enabled = dlg.IsDlgItemEnabled(1);
        railEnabled = dlg.IsDlgItemEnabled(IDC_ACC_RAIL);
        rails = dlg.GetComboBox(IDC_ACC_RAIL).GetCount();
    });
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(railEnabled);
    EXPECT_EQ(rails, 0);
}

// The between-stations kind must look up its rails for the stations chosen when OK is pressed.
// Rails left from the section kind could belong to another pair, and relying on them would accept
// or refuse wrongly.
TEST_F(DisruptionDialogTest, BetweenStationsChecksItsOwnRailsWhateverTheSectionKindCollected) {
    struct Case {
        const char* what;
        bool visitSection;  // the section kind shown first with stations 1 and 2
        int to;             // row of the second station when OK is pressed
        bool accepted;
    } const cases[] = {
        {"a pair with rails, the section kind never shown", false, 1, true},
        {"the same station twice after the section kind had rails", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllAccidentLists();
        g_accidentBetweenCount = g_accidentBetweenCapacity = g_accidentRailCount = g_accidentRailCapacity = 0;
        boxes_.Clear();
        AccidentDialog d(nullptr, 2, kNow + 1);
        const int r = RunModal(d, [&](plat::Dialog& dlg) {
            if (c.visitSection) {
                Select(dlg, IDC_ACC_TO, 1);
                // Collects the rails between stations 1 and 2 under the section kind, then goes
                // back. The second station is changed afterwards, so those rails no longer match
                // the choice.
                Kind(dlg, IDC_ACC_KIND_RAIL);
                EXPECT_GT(dlg.GetComboBox(IDC_ACC_RAIL).GetCount(), 0);
                Kind(dlg, IDC_ACC_KIND_BETWEEN);
            }
            Select(dlg, IDC_ACC_TO, c.to);
            dlg.ClickDlgButton(1);
        });
        EXPECT_EQ(r, c.accepted ? 1 : 2);
        EXPECT_EQ(g_accidentBetweenCount, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_TRUE(boxes_.shown().empty());
            EXPECT_EQ(g_accidentBetweens[1].targetB, 2);
        } else {
            // OK stays enabled for this kind even for an impossible pair; the refusal comes as a
            // message box and the dialog stays open.
            ASSERT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(boxes_.shown()[0].text, "指定された駅間の指定はできません。");
        }
    }
}

// Two points without a key must still get different row texts, or the user could not tell which
// one is chosen.
TEST_F(DisruptionDialogTest, KeylessPointsAreToldApart) {
    MakePoints({"", "", "B"});
    std::vector<std::string> rows;
    AccidentDialog d(nullptr, 2, kNow + 1);
    const int r = RunModal(d, [&](plat::Dialog& dlg) {
        Kind(dlg, IDC_ACC_KIND_POINT);
        // A row's item data holds the point number. The script finds point 2 through it instead of
        // counting rows, so it does not depend on the order of the combo.
        plat::ComboBox points = dlg.GetComboBox(IDC_ACC_POINT);
        for (int i = 0; i < points.GetCount(); ++i) rows.push_back(points.GetLBText(i));
        // The second keyless point.
        for (int i = 0; i < points.GetCount(); ++i)
            if (points.GetItemData(i) == 2) points.SetCurSel(i);
        dlg.ClickDlgButton(1);
    });
    EXPECT_EQ(r, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0], rows[1]);
    ASSERT_EQ(g_accidentPointCount, 1);
    EXPECT_EQ(g_accidentPoints[1].point, 2);
}

TEST_F(DisruptionDialogTest, DurationKindsGiveTheirSchedules) {
    // Fifteen minutes are 900 seconds after the start. 40000000 minutes overflow once turned into
    // seconds and 99999999999 does not even fit an int; both become INT_MAX, the value for no end.
    struct Case {
        int radio;
        const char* minutes;
        bool showExpected;
        AccidentSchedule expected;  // start, intermediate, expected, end
        bool expectedCombo;
    } const cases[] = {
        {IDC_ACC_TIME_FIXED, "15", true, {kNow + 1, kNow + 1, kNow + 1 + 900, kNow + 1 + 900}, true},
        // More minutes than the clock can count end never rather than before the start.
        {IDC_ACC_TIME_FIXED, "40000000", true, {kNow + 1, kNow + 1, INT_MAX, INT_MAX}, true},
        {IDC_ACC_TIME_FIXED, "99999999999", true, {kNow + 1, kNow + 1, INT_MAX, INT_MAX}, true},
        {IDC_ACC_TIME_ENDLESS, "15", false, {kNow + 1, INT_MAX, INT_MAX, INT_MAX}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        SCOPED_TRACE(c.radio);
        FreeAllAccidentLists();
        g_accidentStationCount = g_accidentStationCapacity = 0;
        bool showExpected = false, combo = false;
        AccidentDialog d(nullptr, 2, kNow + 1);
        RunModal(d, [&](plat::Dialog& dlg) {
            Kind(dlg, IDC_ACC_KIND_STATION);
            dlg.SetDlgItemText(IDC_ACC_MINUTES, c.minutes);
            dlg.ClickDlgButton(c.radio);
            showExpected = dlg.IsDlgButtonChecked(IDC_ACC_SHOW_EXPECTED) != 0;
            combo = dlg.IsDlgItemEnabled(IDC_ACC_EXPECTED_TEXT);
            // For a fixed or endless duration the checkbox follows from the choice and cannot be
            // changed: ticked for fixed, unticked for endless.
            EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_ACC_SHOW_EXPECTED));
            dlg.ClickDlgButton(1);
        });
        EXPECT_EQ(showExpected, c.showExpected);
        EXPECT_EQ(combo, c.expectedCombo);
        ASSERT_EQ(g_accidentStationCount, 1);
        const AccidentSchedule& s = *g_accidentStations[1].schedule;
        EXPECT_EQ(s.start, c.expected.start);
        EXPECT_EQ(s.intermediate, c.expected.intermediate);
        EXPECT_EQ(s.expected, c.expected.expected);
        EXPECT_EQ(s.end, c.expected.end);
    }
}

// A negative speed limit, percent or minutes is refused with the input error box and nothing is
// made; the dialog stays open. Only the fields in use count: 停止 ignores the speed, 設定値 the
// percent, ランダム the minutes.
TEST_F(DisruptionDialogTest, NegativeLimitPercentAndMinutesAreRefused) {
    struct Case {
        const char* what;
        int kind;
        // The wanted state of the stop checkbox, not a click: the script compares it with the
        // current state first.
        bool stop;
        const char *speed, *percent, *minutes;
        int duration;
        bool accepted;
    } const cases[] = {
        {"speed limit between stations", IDC_ACC_KIND_BETWEEN, false, "-1", "100", "60", IDC_ACC_TIME_RANDOM, false},
        {"speed limit of a section", IDC_ACC_KIND_RAIL, false, "-25", "100", "60", IDC_ACC_TIME_RANDOM, false},
        {"random percent", IDC_ACC_KIND_BETWEEN, false, "25", "-50", "60", IDC_ACC_TIME_RANDOM, false},
        {"fixed minutes", IDC_ACC_KIND_BETWEEN, false, "25", "100", "-10", IDC_ACC_TIME_FIXED, false},
        {"zero everywhere", IDC_ACC_KIND_BETWEEN, false, "0", "0", "0", IDC_ACC_TIME_FIXED, true},
        {"a stop ignores the speed", IDC_ACC_KIND_BETWEEN, true, "-1", "100", "60", IDC_ACC_TIME_RANDOM, true},
        {"fixed ignores the percent", IDC_ACC_KIND_BETWEEN, false, "25", "-50", "60", IDC_ACC_TIME_FIXED, true},
        {"random ignores the minutes", IDC_ACC_KIND_BETWEEN, false, "25", "100", "-10", IDC_ACC_TIME_RANDOM, true},
        {"no end ignores both", IDC_ACC_KIND_BETWEEN, false, "25", "-50", "-10", IDC_ACC_TIME_ENDLESS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllAccidentLists();
        // A disruption between stations fills both the pair and the rail table, so both are
        // emptied for the next case.
        g_accidentBetweenCount = g_accidentBetweenCapacity = g_accidentRailCount = g_accidentRailCapacity = 0;
        boxes_.Clear();
        bool open = false;
        AccidentDialog d(nullptr, 2, kNow + 1);
        const int r = RunModal(d, [&](plat::Dialog& dlg) {
            Select(dlg, IDC_ACC_TO, 1);
            Kind(dlg, c.kind);
            // A click toggles the checkbox, so it is made only when the current state differs from
            // the wanted one.
            if (dlg.IsDlgButtonChecked(IDC_ACC_STOP) != static_cast<int>(c.stop)) dlg.ClickDlgButton(IDC_ACC_STOP);
            dlg.SetDlgItemText(IDC_ACC_SPEED, c.speed);
            dlg.SetDlgItemText(IDC_ACC_PERCENT, c.percent);
            dlg.SetDlgItemText(IDC_ACC_MINUTES, c.minutes);
            dlg.ClickDlgButton(c.duration);
            dlg.ClickDlgButton(1);
            // Read after OK has been pressed: a refused dialog is still visible, an accepted one
            // has closed.
            open = dlg.IsWindowVisible();
        });
        EXPECT_EQ(r, c.accepted ? 1 : 2);
        EXPECT_EQ(open, !c.accepted);
        // Both tables are added up because a section disruption would show in the rail count
        // alone.
        const int made = g_accidentBetweenCount + g_accidentRailCount;
        if (!c.accepted) {
            EXPECT_EQ(made, 0);
            ASSERT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(boxes_.shown()[0].text, "負の数は設定できません。\n再設定して下さい。\n");
            EXPECT_EQ(boxes_.shown()[0].caption, "入力データエラー");
            continue;
        }
        EXPECT_TRUE(boxes_.shown().empty());
        ASSERT_EQ(g_accidentBetweenCount, 1);
        const AccidentBetween& b = g_accidentBetweens[1];
        // A stop is stored as a speed limit of 0, so the ignored -1 does not reach the record.
        EXPECT_EQ(b.speedLimit, c.stop ? 0 : std::atoi(c.speed));
        // Zero minutes is allowed and may give an end equal to the start, but an end before the
        // start is not.
        EXPECT_GE(b.schedule->end, b.schedule->start);
    }
}

TEST_F(DisruptionDialogTest, RandomDurationAnnouncesItsExpectedRecoveryUnlessUnticked) {
    struct Case {
        const char* what;
        // The clicks matter in their order: choosing the random duration ticks the checkbox again,
        // so unticking has to come last.
        std::vector<int> clicks;  // duration radios and the checkbox, in order
        bool shown;
    } const cases[] = {
        {"as opened", {}, true},
        {"back from no end", {IDC_ACC_TIME_ENDLESS, IDC_ACC_TIME_RANDOM}, true},
        {"back from a fixed time, then unticked", {IDC_ACC_TIME_FIXED, IDC_ACC_TIME_RANDOM, IDC_ACC_SHOW_EXPECTED}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllAccidentLists();
        g_accidentStationCount = g_accidentStationCapacity = 0;
        // The starting values are the opposite of the expected ones, so a script that does not run
        // cannot pass by chance.
        bool ticked = !c.shown, enabled = false, combo = !c.shown;
        AccidentDialog d(nullptr, 2, kNow + 1);
        RunModal(d, [&](plat::Dialog& dlg) {
            Kind(dlg, IDC_ACC_KIND_STATION);
            for (int id : c.clicks) dlg.ClickDlgButton(id);
            ticked = dlg.IsDlgButtonChecked(IDC_ACC_SHOW_EXPECTED) != 0;
            enabled = dlg.IsDlgItemEnabled(IDC_ACC_SHOW_EXPECTED);
            combo = dlg.IsDlgItemEnabled(IDC_ACC_EXPECTED_TEXT);
            dlg.ClickDlgButton(1);
        });
        EXPECT_EQ(ticked, c.shown);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(combo, c.shown);
        ASSERT_EQ(g_accidentStationCount, 1);
        const AccidentSchedule& s = *g_accidentStations[1].schedule;
        EXPECT_EQ(s.start, kNow + 1);
        EXPECT_LT(s.end, INT_MAX);
        if (c.shown) {
            // The announced recovery lies after the real one, so a random disruption ends before
            // the time the passengers were told.
            EXPECT_GT(s.expected, s.end);
            EXPECT_LT(s.expected, INT_MAX);
            EXPECT_LT(s.intermediate, INT_MAX);
        } else {
            // With the box unticked both times are INT_MAX, so neither is reached and no expected
            // recovery is announced, though the disruption still has a real end.
            EXPECT_EQ(s.expected, INT_MAX);
            EXPECT_EQ(s.intermediate, INT_MAX);
        }
    }
}

TEST_F(DisruptionDialogTest, RandomSurgeFactorRunsFromTwoToNineteen) {
    // Without randomness the middle value 2 + 9 reaches the record.
    g_useRandom = 0;
    AccidentDialog d(nullptr, 2, kNow + 1);
    RunModal(d, [&](plat::Dialog& dlg) {
        Kind(dlg, IDC_ACC_KIND_STATION);
        dlg.ClickDlgButton(IDC_ACC_FACTOR_RANDOM);
        dlg.ClickDlgButton(IDC_ACC_FACTOR_RANDOM);  // off and on again: random
        dlg.ClickDlgButton(1);
    });
    ASSERT_EQ(g_accidentStationCount, 1);
    EXPECT_EQ(g_accidentStations[1].surgeFactor, 11);
    g_useRandom = 1;
    // Both start outside the range 2 to 19, on the far side, so the first draw replaces them.
    int low = 100, high = 0;
    // If the eighteen values are about equally likely, 4000 draws will practically always include
    // both ends, so the exact comparisons below are stable.
    for (int k = 0; k < 4000; ++k) {
        const int f = RandomSurgeFactor();
        low = std::min(low, f);
        high = std::max(high, f);
    }
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 19);
}

// A station disruption has no stop or speed but does have a surge factor; between stations it is
// the other way round, and a point has neither. A disabled random factor still shows as ticked,
// with the number field read-only.
TEST_F(DisruptionDialogTest, KindRulesForStopAndFactor) {
    struct Case {
        int radio;
        bool stopEnabled, speedReadOnly, factorRandomEnabled;
    } const cases[] = {
        {IDC_ACC_KIND_BETWEEN, true, false, false},
        {IDC_ACC_KIND_POINT, false, true, false},
        {IDC_ACC_KIND_STATION, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        AccidentDialog d(nullptr, 2, kNow + 1);
        RunModal(d, [&](plat::Dialog& dlg) {
            Kind(dlg, c.radio);
            EXPECT_EQ(dlg.IsDlgItemEnabled(IDC_ACC_STOP), c.stopEnabled);
            EXPECT_EQ(dlg.IsDlgItemReadOnly(IDC_ACC_SPEED), c.speedReadOnly);
            EXPECT_EQ(dlg.IsDlgItemEnabled(IDC_ACC_FACTOR_RANDOM), c.factorRandomEnabled);
            EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_ACC_FACTOR_RANDOM));
            EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_ACC_FACTOR));
        });
    }
}

TEST_F(DisruptionDialogTest, TypedTextStaysFirstAcrossKindChangesAndOthersShowTemplates) {
    std::vector<std::string> status, titles;
    AccidentDialog d(nullptr, 2, kNow + 1);
    RunModal(d, [&](plat::Dialog& dlg) {
        // Setting the text from code does not tell the dialog that the user typed, so the edit
        // notification follows by hand. It is what makes the dialog keep this text.
        dlg.SetDlgItemText(IDC_ACC_STATUS_TEXT, "自分の文");
        dlg.OnCommand(IDC_ACC_STATUS_TEXT, plat::CBN_EDITCHANGE);  // as typing reports it
        // Changes the set of templates that fits, which refills the combos. The typed text must
        // survive as the first entry and in the edit field.
        dlg.ClickDlgButton(IDC_ACC_STOP);
        plat::ComboBox s = dlg.GetComboBox(IDC_ACC_STATUS_TEXT), t = dlg.GetComboBox(IDC_ACC_TITLE);
        for (int i = 0; i < s.GetCount(); ++i) status.push_back(s.GetLBText(i));
        for (int i = 0; i < t.GetCount(); ++i) titles.push_back(t.GetLBText(i));
        EXPECT_EQ(dlg.GetDlgItemText(IDC_ACC_STATUS_TEXT), "自分の文");
    });
    ASSERT_EQ(status.size(), 4u);  // the typed text, then templates 0, 1, 2 of a stop between stations
    EXPECT_EQ(status[0], "自分の文");
    EXPECT_EQ(status[1], g_accidentTemplates[0].text[kAccidentStatusText]);
    // The title was not typed in, so its combo holds just the three templates, with no extra entry
    // at the top.
    EXPECT_EQ(titles, (std::vector<std::string>{g_accidentTemplates[0].text[0], g_accidentTemplates[1].text[0],
                                                g_accidentTemplates[2].text[0]}));
}

}  // namespace
