// The series information dialog on one held series: names and media file names, the file
// dialog answered by a script.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/series_info_dialog.h"
#include "model/series.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "scripted_shell.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "run_modal.h"

namespace {

using dialogtest::RunModal;

// Series g_series[1] is the one record under test: the table is used from index 1, so a count of 1
// makes that entry the held series. The globals outlive a test, so SetUp fills them and TearDown
// blanks the same fields and restores the saved count.
class SeriesInfoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCount_ = g_seriesCount;
        g_seriesCount = 1;
        Series& s = g_series[1];
        plat::CopyText(s.shortName, "E1");
        plat::CopyText(s.name, "一形");
        plat::CopyText(s.doorOpenSound, "open1.wav");
        plat::CopyText(s.image, "e1.bmp");
        // Both folder entries end in a backslash. The browse test compares the chosen file's
        // folder with them, and "\\data\\sound\\OPEN\\" counts as the same folder as this one, so
        // letter case must not matter.
        plat::CopyText(g_folderTable[kFolderSoundOpen], kFolderPathSize, "\\data\\Sound\\open\\");
        plat::CopyText(g_folderTable[kFolderImage], kFolderPathSize, "\\data\\image\\");
        g_viewManager = &vm_;
        vm_.SetMainWindow(&shell_);
    }
    void TearDown() override {
        // The hook is static state of plat::Dialog and would otherwise carry over into the next
        // test.
        plat::Dialog::SetModalHook(nullptr);
        g_viewManager = nullptr;
        g_series[1].shortName[0] = g_series[1].name[0] = g_series[1].doorOpenSound[0] = g_series[1].image[0] = '\0';
        g_folderTable[kFolderSoundOpen][0] = g_folderTable[kFolderImage][0] = '\0';
        g_seriesCount = savedCount_;
    }

    int savedCount_ = 0;
    ScriptedShell shell_;
    ViewManager vm_{nullptr, nullptr, nullptr};
    plat::ScriptedMessageBoxes boxes_;
};

// Each case presses a browse button, reads the field it fills and ends with OK. Only the part
// after the last backslash may reach the field: "\\tmp\\p.bmp" gives "p.bmp". The cases share one
// series record, so a later one starts from what an earlier one stored.
TEST_F(SeriesInfoDialogTest, BrowseKeepsTheBareNameAndWarnsOnlyForAnotherFolder) {
    struct Case {
        int browse, edit;
        const char* chosen;
        const char* name;
        const char* warning;  // null: none
    } const cases[] = {
        {IDC_SERIES_OPEN_BROWSE, IDC_SERIES_OPEN_SOUND, "\\data\\sound\\OPEN\\chime.wav", "chime.wav", nullptr},
        {IDC_SERIES_OPEN_BROWSE, IDC_SERIES_OPEN_SOUND, "\\home\\me\\表.wav", "表.wav",
         "音楽用のパスにファイルがありません。\n正しく再生できない可能性があります。"},
        {IDC_SERIES_PHOTO_BROWSE, IDC_SERIES_PHOTO, "\\tmp\\p.bmp", "p.bmp",
         "形式写真用のパスにファイルがありません。\n正しく表示できない可能性があります。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        boxes_.Clear();
        FileDialogRequest asked;
        // The scripted answer stands in for the user's choice and keeps a copy of the request, so
        // that its flags and initial name can be checked after the run. It refers to locals of
        // this pass and is replaced in the next.
        shell_.fileDialog = [&](const FileDialogRequest& r, std::string* path) {
            asked = r;
            *path = c.chosen;
            return true;
        };
        std::string shown;
        SeriesInfoDialog d(nullptr);
        d.SetSeries(1);
        RunModal(d, [&](plat::Dialog& dlg) {
            dlg.ClickDlgButton(c.browse);
            shown = dlg.GetDlgItemText(c.edit);
            dlg.ClickDlgButton(1);
        });
        EXPECT_EQ(shown, c.name);
        EXPECT_TRUE(asked.fileMustExist);
        if (c.warning) {
            ASSERT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(boxes_.shown()[0].text, c.warning);
            EXPECT_EQ(boxes_.shown()[0].caption, "ファイルエラー");
        } else {
            EXPECT_TRUE(boxes_.shown().empty());
            // Only the first case has no warning, so the initial name is checked there: the sound
            // folder followed directly by ".wav", although the series already holds open1.wav.
            EXPECT_EQ(asked.fileName, "\\data\\Sound\\open\\.wav");
        }
    }
    // The second case has overwritten the chime.wav of the first; the photo comes from the third.
    EXPECT_STREQ(g_series[1].doorOpenSound, "表.wav");
    EXPECT_STREQ(g_series[1].image, "p.bmp");
}

// A media name with a folder in it is shown as the system writes paths and kept in the program's
// form; the 0x5C trail bytes of 表 and ソ stay.
TEST_F(SeriesInfoDialogTest, MediaNamesWithAFolderAreShownWithSlashes) {
    plat::CopyText(g_series[1].doorOpenSound, "sub\\表.wav");
    SeriesInfoDialog d(nullptr);
    d.SetSeries(1);
    std::string shown;
    RunModal(d, [&](plat::Dialog& dlg) {
        shown = dlg.GetDlgItemText(IDC_SERIES_OPEN_SOUND);
        // The photo name goes the opposite way to the sound: typed with a slash, it must be stored
        // with a backslash.
        dlg.SetDlgItemText(IDC_SERIES_PHOTO, "pics/ソ.bmp");
        dlg.ClickDlgButton(1);
    });
    EXPECT_EQ(shown, "sub/表.wav");
    EXPECT_STREQ(g_series[1].doorOpenSound, "sub\\表.wav");
    EXPECT_STREQ(g_series[1].image, "pics\\ソ.bmp");
}

// Button 2 (Cancel) runs first, while the record still holds the values of SetUp; button 1 (OK)
// then changes it. In the other order the Cancel pass would find the new names.
TEST_F(SeriesInfoDialogTest, OkCutsTheShortNameAndCancelChangesNothing) {
    for (int button : {2, 1}) {
        SeriesInfoDialog d(nullptr);
        d.SetSeries(1);
        std::string shown;
        RunModal(d, [&](plat::Dialog& dlg) {
            shown = dlg.GetDlgItemText(IDC_SERIES_NAME);
            // Takes the typing limit off the field, so the cut must come from the dialog when it
            // stores: of 26 letters the first 20, A to T, remain.
            dlg.LimitDlgItemText(IDC_SERIES_SHORT_NAME, 0);
            dlg.SetDlgItemText(IDC_SERIES_SHORT_NAME, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            dlg.SetDlgItemText(IDC_SERIES_NAME, "二形");
            dlg.ClickDlgButton(button);
        });
        EXPECT_EQ(shown, "一形");
        EXPECT_STREQ(g_series[1].shortName, button == 1 ? "ABCDEFGHIJKLMNOPQRST" : "E1");
        EXPECT_STREQ(g_series[1].name, button == 1 ? "二形" : "一形");
    }
}

}  // namespace
