/*
 * Runs the startup mode dialog on a pending mode, acts on its list and buttons from inside the
 * modal run, and compares the texts seen there and the mode handed back afterwards. SetMode comes
 * before the run and GetMode after it. What the controls show is copied to locals during the run
 * and checked once the dialog has ended. The interface language is a global flag, so the test that
 * changes it also puts it back.
 */
#include "dialogs/startup_mode_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "dialog_fixture.h"
#include "services/shell_settings.h"
#include "platform/ui/dialog.h"
#include "resources/resource_ids.h"

namespace {

using StartupModeDialogTest = dialogtest::DialogTest;

TEST_F(StartupModeDialogTest, PendingModeIsSelectedWithItsDescription) {
    struct Case {
        int pending;
        int shown;
        std::string description;
    } cases[] = {
        {0, 0, "通常に起動します。"},
        {1, 1, "ウインドウ位置の設定を初期化します。なお、初期化をするとプログラムは自動的に終了します。"},
        {2, 2, ""},
        {3, 0, "通常に起動します。"},  // settings only: no line of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        StartupModeDialog dialog(nullptr);
        dialog.SetMode(c.pending);
        int line = -1, count = 0;
        std::string description, title;
        bool topMost = false;
        const int result = Run(dialog, [&](plat::Dialog& d) {
            line = d.GetComboBox(IDC_STARTUP_MODE_LIST).GetCurSel();
            count = d.GetComboBox(IDC_STARTUP_MODE_LIST).GetCount();
            description = d.GetDlgItemText(IDC_STARTUP_MODE_DESCRIPTION);
            title = d.GetWindowText();
            topMost = static_cast<StartupModeDialog&>(d).IsTopMost();
            d.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(plat::IDOK, result);
        EXPECT_EQ(c.shown, line);
        EXPECT_EQ(3, count);
        // An empty description in a case stands for a text checked only for the phrase about
        // ending automatically.
        if (c.description.empty())
            EXPECT_NE(std::string::npos, description.find("自動的に終了します")) << description;
        else
            EXPECT_EQ(c.description, description);
        EXPECT_EQ("「ヴェルモラ」　起動モード選択", title);
        EXPECT_TRUE(topMost);
        int mode = -1;
        dialog.GetMode(&mode);
        EXPECT_EQ(c.shown, mode);
    }
}

TEST_F(StartupModeDialogTest, ChosenLineIsTheModeAndTheTitleFollowsTheLanguage) {
    // Must be set before the dialog runs, because the title is built from it. It is reset before
    // the checks, so a failing one cannot leave it on for later tests.
    g_englishUi = 1;
    StartupModeDialog dialog(nullptr);
    std::string description, title;
    const int result = Run(dialog, [&](plat::Dialog& d) {
        title = d.GetWindowText();
        d.GetComboBox(IDC_STARTUP_MODE_LIST).SetCurSel(1);
        // Selecting a line from code sends no notification, so the one a user's choice would cause
        // is passed by hand; the description is refreshed by it.
        d.OnCommand(IDC_STARTUP_MODE_LIST, plat::CBN_SELCHANGE);
        description = d.GetDlgItemText(IDC_STARTUP_MODE_DESCRIPTION);
        d.ClickDlgButton(plat::IDOK);
    });
    g_englishUi = 0;
    EXPECT_EQ(plat::IDOK, result);
    EXPECT_EQ("\"Velmora\"　起動モード選択", title);
    EXPECT_NE(std::string::npos, description.find("ウインドウ位置の設定を初期化します。"));
    int mode = -1;
    dialog.GetMode(&mode);
    EXPECT_EQ(1, mode);
}

TEST_F(StartupModeDialogTest, CancelIsReported) {
    StartupModeDialog dialog(nullptr);
    dialog.SetMode(2);
    EXPECT_EQ(plat::IDCANCEL, Run(dialog, [](plat::Dialog& d) { d.ClickDlgButton(plat::IDCANCEL); }));
}

}  // namespace
