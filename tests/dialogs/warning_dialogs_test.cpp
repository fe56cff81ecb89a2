// The popup warning window as the warning holder makes it, the warning settings dialog, the
// passenger option dialog and the import kind dialogs, driven through their control ids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_fakes.h"
#include "app/main_settings.h"
#include "app/window/main_window.h"
#include "dialogs/import_kind_dialog.h"
#include "dialogs/passenger_option_dialog.h"
#include "dialogs/popup_warning_dialog.h"
#include "dialogs/warning_settings_dialog.h"
#include "model/settings.h"
#include "platform/sys/profile.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "scripted_shell.h"
#include "sim/disruption_fixture.h"
#include "sim/sound_output.h"
#include "run_modal.h"

namespace {

using dialogtest::RunModal;

// The fixture points the program's globals (event count, ini path, main window) at test values and
// puts them back afterwards. Tests raise warnings through warnings_ or run a dialog with RunModal,
// then read the outcome from the controls, the global settings, the ini file and the message boxes
// recorded in boxes_.
class WarningDialogTest : public simtest::DisruptionTest {
protected:
    static void SetUpTestSuite() {
        plat::EnsureApplication();
        res::RegisterResources();
    }
    // The base set-up has to run first, because vm_ and temp_ come from it. The old ini path is
    // copied out before the global is overwritten, and the new one lies in the temporary folder,
    // so saving a setting writes there. The count of 8 matches the eight event labels the settings
    // dialog is expected to list.
    void SetUp() override {
        DisruptionTest::SetUp();
        ViewManager::Factories f;
        AddDialogFactories(&f);
        vm_.SetFactories(std::move(f));
        vm_.SetMainWindow(&shell_);
        savedCount_ = g_warningSettingCount;
        g_warningSettingCount = 8;
        plat::CopyText(savedIni_, g_settingsIniFile);
        plat::CopyText(g_settingsIniFile, (temp_.Path() + "setting.ini").c_str());
        g_simTime = 9 * 3600;
    }
    // Undoes SetUp in roughly reverse order. The modal hook goes first, a popup that a test left
    // open is closed while the main window is still set, and the base comes last because vm_ and
    // warnings_ belong to it.
    void TearDown() override {
        plat::Dialog::SetModalHook(nullptr);
        warnings_.Close();
        vm_.SetMainWindow(nullptr);
        g_warningSettingCount = savedCount_;
        plat::CopyText(g_settingsIniFile, savedIni_);
        DisruptionTest::TearDown();
    }
    // Gives null both when no popup is open and when the open one is of another class, so tests
    // check the result before they rely on it.
    PopupWarningDialog* Popup() { return dynamic_cast<PopupWarningDialog*>(warnings_.popup()); }
    static std::vector<std::string> Lines(PopupWarningDialog* p) {
        std::vector<std::string> out;
        plat::ListBox list = p->GetListBox(IDC_POPUPWARN_LIST);
        for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetText(i));
        return out;
    }
    // Passed straight to Raise, so the popup tests do not depend on what g_warningSettings holds
    // at the time.
    static WarningSetting PopupSetting() { return WarningSetting{kWarnPopup, 0, "", ""}; }
    // Sets the row first and then delivers the change notification by hand, so the dialog's
    // handler runs with the new row already current. A handler that refuses the change can move
    // the row back, which callers see through GetCurSel.
    static void SelectEvent(plat::Dialog& d, int row) {
        d.GetListBox(IDC_WARNSET_EVENTS).SetCurSel(row);
        d.OnCommand(IDC_WARNSET_EVENTS, plat::LBN_SELCHANGE);
    }
    static void SelectType(plat::Dialog& d, int type) {
        d.GetComboBox(IDC_WARNSET_TYPE).SetCurSel(type);
        d.OnCommand(IDC_WARNSET_TYPE, plat::CBN_SELCHANGE);
    }
    // The default of -1 stands for "not in the file". It lets a test tell an event that was not
    // written from one written with a type, and it also comes back while the ini file does not
    // exist yet.
    int IniType(const char* section) const { return plat::GetPrivateProfileInt(section, "type", -1, g_settingsIniFile); }

    ScriptedShell shell_;
    int savedCount_ = 0;
    char savedIni_[256] = "";
};

// ---- popup warning --------------------------------------------------------------------------------

TEST_F(WarningDialogTest, PopupCollectsTheLinesOfOneSecondAndStopsTheClock) {
    // Starts from a running clock; otherwise the 0 expected further down would prove nothing about
    // the popup.
    g_simRunning = 1;
    warnings_.Raise(PopupSetting(), "一つ目");
    warnings_.Raise(PopupSetting(), "二つ目");
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Popup()->IsWindowVisible());
    EXPECT_EQ(Lines(Popup()), (std::vector<std::string>{"一つ目", "二つ目"}));
    EXPECT_EQ(g_simRunning, 0);
    // One second later the next warning replaces the list instead of adding to it: two lines
    // before, one after.
    ++g_simTime;
    warnings_.Raise(PopupSetting(), "次の秒");
    EXPECT_EQ(Lines(Popup()), (std::vector<std::string>{"次の秒"}));
    // A list box scrolls sideways only as far as its horizontal extent, so an extent of 0 would
    // leave the end of a long warning out of reach.
    EXPECT_GT(Popup()->GetListBox(IDC_POPUPWARN_LIST).GetHorizontalExtent(), 0);
}

// Each row raises its warnings, clicks its buttons in turn and compares the clock and the popup.
// For the clicks {1, 1} the clock goes 1, then 0 at the warning, 1 at the first click and 0 at the
// second, with the popup still open.
TEST_F(WarningDialogTest, PopupButtonsResumeStopOrCloseAsTheyShould) {
    struct Case {
        const char* what;
        int runningBefore;
        std::vector<int> clicks;
        int runningAfter;
        bool closed;
        int raised = 1;  // warnings of the same second before the clicks
    } const cases[] = {
        {"resume and close after a running clock", 1, {2}, 1, true},
        {"resume and close after a stopped clock", 0, {2}, 0, true},
        {"close keeps the clock stopped", 1, {IDC_POPUPWARN_CLOSE}, 0, true},
        {"resume/stop once runs the clock", 1, {1}, 1, false},
        {"resume/stop twice stops it again", 1, {1, 1}, 0, false},
        // The second warning finds the clock the first one stopped: it is still the running clock
        // that resume and close gives back.
        {"resume and close after two warnings of a running clock", 1, {2}, 1, true, 2},
        {"resume and close after three warnings of a stopped clock", 0, {2}, 0, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_simRunning = c.runningBefore;
        // The simulated time does not move in this loop, so a row with several warnings has them
        // all in the same second.
        for (int k = 0; k < c.raised; ++k) warnings_.Raise(PopupSetting(), "警告");
        ASSERT_NE(Popup(), nullptr);
        // Popup() is looked up again for each click and is null once a button has closed the
        // window, so a closing button has to be the last in a row's clicks.
        for (int id : c.clicks) Popup()->ClickDlgButton(id);
        EXPECT_EQ(g_simRunning, c.runningAfter);
        EXPECT_EQ(warnings_.popup() == nullptr, c.closed);
        // The resume/stop rows leave their popup open. Closing it here gives the next row a new
        // one; for the other rows there is nothing left to close.
        warnings_.Close();
    }
}

// The panels' clock buttons show the clock as the popup stops it and as its buttons set it again.
TEST_F(WarningDialogTest, PopupSetsThePanelsClockButtonsWithTheClock) {
    apptest::CallLog log;
    apptest::ClockButtonsPanel* panel = nullptr;
    // The factories are built anew for this test, so the dialog ones have to be added again next
    // to the display window; the popup is still needed here.
    ViewManager::Factories f;
    AddDialogFactories(&f);
    // Keeps a pointer to the panel handed to the view manager, so that the test can read what the
    // panel was last told. The pointer is good until the display windows are closed at the end.
    f.displayWindow = [&](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        return panel = new apptest::ClockButtonsPanel(&log, n);
    };
    vm_.SetFactories(std::move(f));
    ASSERT_NE(vm_.OpenDisplayWindow(0), nullptr);
    g_simStarted = 1;
    g_simRunning = 1;
    // Neither 0 nor 1, so the check in the loop passes only if the panel was really told the new
    // state. The loop sets it back after each step for the same reason.
    panel->running = -1;
    struct Step {
        const char* what;
        int button;  // 0: a warning comes
        int running;
    } const steps[] = {
        {"a warning stops the clock", 0, 0},
        {"resume/stop runs it", 1, 1},
        {"resume/stop stops it", 1, 0},
        {"resume and close gives back the clock from before the warning", 2, 1},
    };
    // The steps build on each other with one popup: the clock goes 1, 0, 1, 0, 1. In the last step
    // it stands at 0 just before the click, yet comes back as 1, the state the warning found.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.button == 0) warnings_.Raise(PopupSetting(), "警告");
        else Popup()->ClickDlgButton(step.button);
        ASSERT_EQ(g_simRunning, step.running);
        EXPECT_EQ(panel->running, step.running);
        panel->running = -1;
    }
    EXPECT_EQ(warnings_.popup(), nullptr);
    // The panel holds a pointer to the local log, while vm_ outlives this function, so the windows
    // are closed before the log goes out of scope.
    vm_.CloseAllDisplayWindows();
    g_simStarted = 0;
    g_simRunning = 0;
}

// What the dispatcher did with the clock between two warnings is what resume and close gives back.
TEST_F(WarningDialogTest, PopupResumesTheClockAsTheDispatcherLastLeftIt) {
    g_simRunning = 1;
    warnings_.Raise(PopupSetting(), "一つ目");
    ASSERT_NE(Popup(), nullptr);
    Popup()->ClickDlgButton(1);  // runs it again
    ASSERT_EQ(g_simRunning, 1);
    ++g_simTime;
    // The first of these two finds the clock running, the second finds it stopped by the first.
    // The second must not replace the remembered 1 with 0, or resume and close would leave the
    // clock standing.
    warnings_.Raise(PopupSetting(), "二つ目");
    warnings_.Raise(PopupSetting(), "三つ目");
    EXPECT_EQ(g_simRunning, 0);
    Popup()->ClickDlgButton(2);
    EXPECT_EQ(g_simRunning, 1);

    g_simRunning = 1;
    warnings_.Raise(PopupSetting(), "一つ目");
    Popup()->ClickDlgButton(1);
    Popup()->ClickDlgButton(1);  // the dispatcher stops it
    ASSERT_EQ(g_simRunning, 0);
    // Here the clock was stopped by a button, not by a warning, so the new warning takes 0 as the
    // state to give back. Without this warning the same click would bring back 1, as in the panel
    // test above.
    warnings_.Raise(PopupSetting(), "二つ目");
    Popup()->ClickDlgButton(2);
    EXPECT_EQ(g_simRunning, 0);
}

TEST_F(WarningDialogTest, TestModePopupOnlyClosesAndGreysItsMenu) {
    for (int id : {1, 2, IDC_POPUPWARN_CLOSE}) {
        SCOPED_TRACE(id);
        // A holder of its own, separate from warnings_; the 1 puts it in test mode. It is made
        // anew for each button, since every one of them is expected to close the popup.
        WarningManager test(nullptr, 1);
        g_simRunning = 1;
        test.Raise(PopupSetting(), "テスト");
        auto* popup = dynamic_cast<PopupWarningDialog*>(test.popup());
        ASSERT_NE(popup, nullptr);
        plat::Menu* menu = popup->GetDialogMenu();
        ASSERT_NE(menu, nullptr);
        for (int item : {ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS, ID_POPUPWARN_RELEASE_ALL, ID_POPUPWARN_WARNING_SETTINGS})
            EXPECT_TRUE(menu->GetMenuState(static_cast<unsigned>(item), plat::MF_BYCOMMAND) & plat::MF_GRAYED) << item;
        // Button 1 leaves an ordinary popup open and toggles the clock; in test mode it closes the
        // window like the other two.
        popup->ClickDlgButton(id);
        EXPECT_EQ(test.popup(), nullptr);
        EXPECT_EQ(g_simRunning, 0);  // the test popup paused; closing it resumes nothing
    }
}

TEST_F(WarningDialogTest, PopupReleasesTurnPopupSettingsIntoBeepsUntilTheNextLoad) {
    struct Case {
        int command;
        int answer;
        bool accidentsReleased, othersReleased;
    } const cases[] = {
        {ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS, plat::IDYES, false, true},
        {ID_POPUPWARN_RELEASE_ALL, plat::IDYES, true, true},
        {ID_POPUPWARN_RELEASE_ALL, plat::IDNO, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command * 10 + c.answer);
        // Every entry is made a popup, also those past the eight listed events, so that the checks
        // on WE_DEAD and WE_REPEAT show where the release ends. WE_REP then becomes a wave, to
        // show that other types are left alone.
        for (WarningSetting& s : g_warningSettings) s.type = kWarnPopup;
        g_warningSettings[WE_REP].type = kWarnWave;
        warnings_.Raise(PopupSetting(), "警告");
        // Messages from the previous case are dropped so that the count of 1 below holds, and the
        // answer is set before the command because the question is asked while the command runs.
        boxes_.Clear();
        boxes_.Answer(c.answer);
        Popup()->OnCommand(static_cast<unsigned>(c.command), 0);
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].caption, "解除確認");
        // Works out the expected types. With the command that spares accidents and the answer yes,
        // accident events stay at kWarnPopup and the others become kWarnBeep; with the answer no,
        // both stay popups.
        const int accident = c.accidentsReleased ? kWarnBeep : kWarnPopup;
        const int other = c.othersReleased ? kWarnBeep : kWarnPopup;
        EXPECT_EQ(g_warningSettings[WE_ACC_ON].type, accident);
        EXPECT_EQ(g_warningSettings[WE_ACC_OFF].type, accident);
        EXPECT_EQ(g_warningSettings[WE_ROUTE].type, other);
        EXPECT_EQ(g_warningSettings[WE_LEVER].type, other);
        EXPECT_EQ(g_warningSettings[WE_REP].type, kWarnWave);     // not a popup setting
        EXPECT_EQ(g_warningSettings[WE_DEAD].type, kWarnPopup);   // beyond the listed events
        EXPECT_EQ(g_warningSettings[WE_REPEAT].type, kWarnPopup);
        warnings_.Close();
    }
}

// ---- warning settings -----------------------------------------------------------------------------

// 設定保存 writes only the event shown: 信号待ち changed before 進路待ち was shown holds in memory
// until the next dia data load and then reads its ini value again; 一時変更 writes nothing.
TEST_F(WarningDialogTest, SaveWritesOnlyTheShownEventAndTemporaryWritesNone) {
    for (int result : {1, 2}) {
        SCOPED_TRACE(result);
        LoadWarningSettings(g_settingsIniFile);
        const int iniRep = g_warningSettings[WE_REP].type, iniRoute = g_warningSettings[WE_ROUTE].type;
        // The later check that a reload brings back the ini value would prove nothing if that
        // value were already kWarnOff.
        ASSERT_NE(iniRep, kWarnOff);
        std::vector<std::string> labels;
        WarningSettingsDialog d(nullptr);
        const int r = RunModal(d, [&](plat::Dialog& dlg) {
            plat::ListBox list = dlg.GetListBox(IDC_WARNSET_EVENTS);
            for (int i = 0; i < list.GetCount(); ++i) labels.push_back(list.GetText(i));
            // Rows count from 0, so row 2 is WE_REP and row 3 is WE_ROUTE. Moving on to row 3 is
            // what takes the change made on row 2 into memory.
            SelectEvent(dlg, 2);  // 信号待ち
            SelectType(dlg, kWarnOff);
            SelectEvent(dlg, 3);  // 進路待ち
            SelectType(dlg, kWarnBeep);
            dlg.ClickDlgButton(result);
        });
        EXPECT_EQ(r, result);
        EXPECT_EQ(labels, (std::vector<std::string>{"運転支障発生時", "運転支障復旧時", "信号待ち", "進路待ち", "通知待ち",
                                                    "停止信号", "進路不定", "進路未構成"}));
        EXPECT_EQ(g_warningSettings[WE_REP].type, kWarnOff);
        EXPECT_EQ(g_warningSettings[WE_ROUTE].type, kWarnBeep);
        EXPECT_EQ(IniType("WE_REP"), -1);
        // Button 1 saves, so the shown event reads back as kWarnBeep; button 2 leaves the section
        // out and the default of -1 comes back.
        EXPECT_EQ(IniType("WE_ROUTE"), result == 1 ? kWarnBeep : -1);
        EXPECT_EQ(IniType("WE_NOTICE"), -1);  // never touched
        LoadWarningSettings(g_settingsIniFile);  // as a dia data load reads them
        EXPECT_EQ(g_warningSettings[WE_REP].type, iniRep);
        EXPECT_EQ(g_warningSettings[WE_ROUTE].type, result == 1 ? kWarnBeep : iniRoute);
        // The first pass leaves a saved WE_ROUTE section. If the file stayed, the second pass
        // would find it and its check for -1 would fail.
        std::remove((temp_.Os() + "/setting.ini").c_str());
    }
}

TEST_F(WarningDialogTest, NegativeDelayIsRefusedAndTheListStaysOnTheEvent) {
    LoadWarningSettings(g_settingsIniFile);
    // Start values that no outcome of the script can be mistaken for: -2 differs from the refused
    // -1 as well as from the accepted 0.
    int row = -1, delay = -2;
    WarningSettingsDialog d(nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        dlg.SetDlgItemText(IDC_WARNSET_DELAY, "-1");
        // The helper moves the list to row 4 before the dialog hears of it, so reading row 0
        // afterwards shows that the refusal moved the selection back.
        SelectEvent(dlg, 4);
        row = dlg.GetListBox(IDC_WARNSET_EVENTS).GetCurSel();
        dlg.ClickDlgButton(1);  // refused as well
        EXPECT_TRUE(dlg.IsWindowVisible());
        // Zero is the lower limit and is accepted, although the message speaks of positive values.
        dlg.SetDlgItemText(IDC_WARNSET_DELAY, "0");
        dlg.ClickDlgButton(1);
        delay = g_warningSettings[WE_ACC_ON].delay;
    });
    EXPECT_EQ(row, 0);
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].text, "時間は正の値しか指定できません。");
    EXPECT_EQ(boxes_.shown()[0].caption, "データエラー");
    EXPECT_EQ(delay, 0);
}

// The same refusal when the next event is chosen with the arrow key: one message, and the list
// stays on the event, so that the next key, once the delay is mended, moves on from it.
TEST_F(WarningDialogTest, NegativeDelayRefusesAnArrowKeyOnceAndTheListStaysOnTheEvent) {
    LoadWarningSettings(g_settingsIniFile);
    int refusedRow = -1, nextRow = -1;
    WarningSettingsDialog d(nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        // The control is looked up by its id as a decimal object name, so that a real key event
        // can go to the Qt list. The SelectEvent helper would bypass the widget's own handling of
        // the key, which is what this test is about.
        QWidget* list = plat::WidgetOf(&dlg)->findChild<QWidget*>(QString::number(IDC_WARNSET_EVENTS));
        // A failed ASSERT inside the lambda leaves only the lambda; the checks after RunModal
        // still run.
        ASSERT_NE(list, nullptr);
        list->setFocus();
        auto down = [list]() {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(list, &key);
            // Lets queued events run before the row is read, so that work put off by the key
            // handler is included.
            QApplication::processEvents();
        };
        dlg.SetDlgItemText(IDC_WARNSET_DELAY, "-1");
        down();
        refusedRow = dlg.GetListBox(IDC_WARNSET_EVENTS).GetCurSel();
        dlg.SetDlgItemText(IDC_WARNSET_DELAY, "3");
        // Expected to go from row 0 to row 1. Had the list widget secretly kept row 1 as its
        // current item after the refusal, this key would land on row 2.
        down();
        nextRow = dlg.GetListBox(IDC_WARNSET_EVENTS).GetCurSel();
    });
    EXPECT_EQ(refusedRow, 0);
    EXPECT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(nextRow, 1);
    EXPECT_EQ(g_warningSettings[WE_ACC_ON].delay, 3);
}

TEST_F(WarningDialogTest, FieldRuleAndBrowseChooseAUserSound) {
    LoadWarningSettings(g_settingsIniFile);
    plat::CopyText(g_folderTable[kFolderSoundWarning], kFolderPathSize, "\\data\\sound\\warning");
    FileDialogRequest asked;
    // Stands in for the file dialog: it keeps the request for the checks at the end and answers
    // with a fixed file in the program's backslash form.
    shell_.fileDialog = [&](const FileDialogRequest& r, std::string* path) {
        asked = r;
        *path = "\\data\\sound\\warning\\bell.wav";
        return true;
    };
    WarningSettingsDialog d(nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        // With the warning off, neither the delay nor the wave can be edited; with a beep, only
        // the delay can. The wave field opens up once the type is kWarnWave, which browsing brings
        // about below.
        SelectType(dlg, kWarnOff);
        EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_WARNSET_DELAY));
        EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_WARNSET_WAVE));
        SelectType(dlg, kWarnBeepHand);
        EXPECT_FALSE(dlg.IsDlgItemReadOnly(IDC_WARNSET_DELAY));
        EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_WARNSET_WAVE));
        // Emptied so that the path found after browsing can only come from the chosen file.
        dlg.SetDlgItemText(IDC_WARNSET_WAVE, "");
        dlg.ClickDlgButton(IDC_WARNSET_BROWSE);
        EXPECT_EQ(dlg.GetComboBox(IDC_WARNSET_TYPE).GetCurSel(), kWarnWave);
        EXPECT_FALSE(dlg.IsDlgItemReadOnly(IDC_WARNSET_WAVE));
        EXPECT_EQ(dlg.GetDlgItemText(IDC_WARNSET_WAVE), "/data/sound/warning/bell.wav");  // as the system writes it
        dlg.ClickDlgButton(1);
    });
    EXPECT_EQ(asked.fileName, "\\data\\sound\\warning.wav");
    EXPECT_EQ(asked.defaultExtension, "wav");
    EXPECT_TRUE(asked.fileMustExist);
    EXPECT_EQ(g_warningSettings[WE_ACC_ON].type, kWarnWave);
    // The field shows the path with slashes, but the setting keeps backslashes, so the path is
    // converted on the way in and on the way out.
    EXPECT_STREQ(g_warningSettings[WE_ACC_ON].wav_file, "\\data\\sound\\warning\\bell.wav");
    // The fixture's TearDown does not reset the folder table, so the test empties the entry
    // itself.
    g_folderTable[kFolderSoundWarning][0] = '\0';
}

TEST_F(WarningDialogTest, TestButtonOpensTheTestPopupAndReleaseAllClearsPopups) {
    LoadWarningSettings(g_settingsIniFile);  // every listed event defaults to the popup
    bool testPopup = false, closesOnOk = false;
    int typeShown = -1;
    WarningSettingsDialog d(nullptr);
    RunModal(d, [&](plat::Dialog& dlg) {
        // The script gets the base class; the cast is valid because the dialog run here is d, a
        // WarningSettingsDialog.
        auto& settings = static_cast<WarningSettingsDialog&>(dlg);
        SelectType(dlg, kWarnPopup);
        dlg.ClickDlgButton(IDC_WARNSET_TEST);
        auto* popup = dynamic_cast<PopupWarningDialog*>(settings.testHolder()->popup());
        testPopup = popup && popup->GetListBox(IDC_POPUPWARN_LIST).GetText(0) == "ここに警告内容が表示されます。";
        if (popup) popup->ClickDlgButton(1);
        closesOnOk = settings.testHolder()->popup() == nullptr;
        // Set before the click, because the release asks for confirmation while the button is
        // being handled.
        boxes_.Answer(plat::IDYES);
        dlg.ClickDlgButton(IDC_WARNSET_RELEASE_ALL);
        // Read after the release, to show that the type box follows the changed setting and does
        // not keep showing the popup.
        typeShown = dlg.GetComboBox(IDC_WARNSET_TYPE).GetCurSel();
        dlg.ClickDlgButton(2);
    });
    EXPECT_TRUE(testPopup);
    EXPECT_TRUE(closesOnOk);
    EXPECT_EQ(typeShown, kWarnBeep);
    // The listed events take the entries 1 to 8. They stay beeps although the dialog was left by
    // button 2, which keeps changes in memory.
    for (int e = 1; e <= 8; ++e) EXPECT_EQ(g_warningSettings[e].type, kWarnBeep) << e;
    EXPECT_EQ(g_warningSettings[WE_DEAD].type, kWarnPopup);
}

// A test wave still playing stops when the dialog closes, by OK as by Cancel.
std::vector<std::pair<std::string, unsigned>> g_plainPlayed;

TEST_F(WarningDialogTest, ATestWaveStopsWhenTheDialogCloses) {
    LoadWarningSettings(g_settingsIniFile);
    SoundPlatform hooks;
    // The hook captures nothing and records into a list at namespace scope. A null path is kept as
    // an empty string, so that the call can be compared like any other.
    hooks.playPlain = [](const char* path, unsigned flags) {
        g_plainPlayed.emplace_back(path ? path : "", flags);
        return true;
    };
    const SoundPlatform savedHooks = SetSoundPlatform(hooks);
    SoundManager sound;  // no kit: waves go through the plain player
    sound.SetSound(1);
    SoundManager* const savedSound = g_soundManager;
    // The global now points at a local object, so the old pointer has to be put back before this
    // function ends.
    g_soundManager = &sound;
    for (int button : {plat::IDOK, plat::IDCANCEL}) {
        g_plainPlayed.clear();
        WarningSettingsDialog d(nullptr);
        RunModal(d, [&](plat::Dialog& dlg) {
            SelectType(dlg, kWarnWave);
            dlg.SetDlgItemText(IDC_WARNSET_WAVE, "/w/warn.wav");  // typed as the system writes paths
            dlg.ClickDlgButton(IDC_WARNSET_TEST);
            dlg.ClickDlgButton(button);
        });
        // Exactly two calls are expected: the test wave, typed with slashes and played with
        // backslashes, and then the call with no path and no flags that stops it on closing.
        const std::vector<std::pair<std::string, unsigned>> expected = {{"\\w\\warn.wav", kPlainAsync}, {"", 0u}};
        EXPECT_EQ(g_plainPlayed, expected) << button;
    }
    g_soundManager = savedSound;
    SetSoundPlatform(savedHooks);
}

// ---- passenger option and import kind -------------------------------------------------------------

TEST_F(WarningDialogTest, PassengerOptionGreysTheSourcesWhileOffAndStoresAll) {
    // The order of this array matters, since the values are put back by index at the end.
    const int saved[4] = {g_spGraph, g_spHour, g_spTrain, g_passengerOff};
    g_spGraph = 1;
    g_spHour = 0;
    g_spTrain = 1;
    g_passengerOff = 1;
    bool greyed = false, enabledAfter = false;
    PassengerOptionDialog d(nullptr);
    const int r = RunModal(d, [&](plat::Dialog& dlg) {
        // Greyed boxes must keep their ticks: all three are disabled while graph and train still
        // show as checked.
        greyed = !dlg.IsDlgItemEnabled(IDC_PSIM_GRAPH) && !dlg.IsDlgItemEnabled(IDC_PSIM_HOUR) &&
                 !dlg.IsDlgItemEnabled(IDC_PSIM_TRAIN) && dlg.IsDlgButtonChecked(IDC_PSIM_GRAPH) &&
                 dlg.IsDlgButtonChecked(IDC_PSIM_TRAIN);
        dlg.ClickDlgButton(IDC_PSIM_OFF);
        enabledAfter = dlg.IsDlgItemEnabled(IDC_PSIM_HOUR);
        dlg.ClickDlgButton(IDC_PSIM_HOUR);
        // The off box goes from on to off and back on, and the hour box from 0 to 1 in between.
        // The hour is therefore greyed but ticked at OK, and a 1 in g_spHour shows that disabled
        // boxes are read too.
        dlg.ClickDlgButton(IDC_PSIM_OFF);  // greyed again; OK still stores them
        dlg.ClickDlgButton(1);
    });
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(g_spGraph, 1);
    EXPECT_EQ(g_spHour, 1);
    EXPECT_EQ(g_spTrain, 1);
    EXPECT_EQ(g_passengerOff, 1);
    g_spGraph = saved[0];
    g_spHour = saved[1];
    g_spTrain = saved[2];
    g_passengerOff = saved[3];
}

// Covers both dialogs through their common base. A row with radio 0 clicks OK with nothing chosen
// and expects 2, the cancel result, and an empty subfolder.
TEST_F(WarningDialogTest, ImportKindDialogsGiveTheChosenSubfolderAndCancelWithoutAChoice) {
    struct Case {
        bool sound;
        int radio;  // 0: none chosen
        int result;
        const char* subfolder;
    } const cases[] = {
        {true, IDC_IMPORT_SOUND_STATION, 1, "station"}, {true, IDC_IMPORT_SOUND_WARNING, 1, "warning"},
        {true, 0, 2, ""},                               {false, IDC_IMPORT_IMAGE_ICON, 1, "image16"},
        {false, IDC_IMPORT_IMAGE_PHOTO, 1, "image"},    {false, 0, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subfolder);
        ImportSoundKindDialog sound(nullptr);
        ImportImageKindDialog image(nullptr);
        // The two dialogs have different types, so one side is cast to the base to give the
        // conditional a common type. The result refers to the object itself, not to a copy.
        ImportKindDialog& d = c.sound ? static_cast<ImportKindDialog&>(sound) : image;
        const int r = RunModal(d, [&](plat::Dialog& dlg) {
            if (c.radio) dlg.ClickDlgButton(c.radio);
            dlg.ClickDlgButton(1);
        });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(d.GetSubfolder(), c.subfolder);
    }
}

}  // namespace
