/*
 * Runs the station timetable export dialog against a qvex.ini in the test's own folder. Options
 * are read from its StationTimeTable section when the dialog starts and written back on OK, so the
 * runs of one test see what earlier ones saved. The folder text is checked on OK: a missing folder
 * is created only after a question, and the accepted path comes back from GetFolder in backslash
 * form. Message box answers are queued with each run.
 */
#include "dialogs/station_timetable_export_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "dialog_fixture.h"
#include "platform/fs/file.h"
#include "platform/sys/profile.h"
#include "platform/ui/dialog.h"
#include "resources/timetable_dialog_ids.h"

namespace {

// A path without double-byte characters as the system writes it.
std::string Slashed(std::string p) {
    // Works byte by byte, so it would also change a 0x5C trail byte. The slash test therefore
    // appends 表 only after the conversion.
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

class StationTimetableExportDialogTest : public dialogtest::DialogTest {
protected:
    std::string Ini() const { return In("qvex.ini"); }
    // Every option starts at -1, so one that GetOptions leaves unset shows up in a comparison.
    struct Options {
        int dbl = -1, smallType = -1, smallFor = -1, typePos = -1, forPos = -1;
    };
    static Options Read(const StationTimetableExportDialog& d) {
        Options o;
        d.GetOptions(&o.dbl, &o.smallType, &o.smallFor, &o.typePos, &o.forPos);
        return o;
    }
};

// The ini entries are written before the dialog is made. Position 2 checks the "below" button, a
// missing entry takes its default, and position 7 matches no button and leaves the whole group
// unchecked, which the sum over its five buttons shows as 0.
TEST_F(StationTimetableExportDialogTest, StartsFromTheRememberedOptionsAndTheGivenFolder) {
    plat::WritePrivateProfileString("StationTimeTable", "DoubleTable", "1", Ini().c_str());
    plat::WritePrivateProfileString("StationTimeTable", "ViewTypePos", "2", Ini().c_str());
    plat::WritePrivateProfileString("StationTimeTable", "ViewForPos", "7", Ini().c_str());  // no button
    StationTimetableExportDialog dialog(nullptr, Ini());
    dialog.SetFolder(In("Documents"));
    std::string folder;
    int dbl = -1, below = -1, smallType = -1, forChecked = 0;
    Run(dialog, [&](plat::Dialog& d) {
        folder = d.GetDlgItemText(IDC_STE_FOLDER);
        dbl = d.IsDlgButtonChecked(IDC_STE_DOUBLE_TABLE);
        below = d.IsDlgButtonChecked(IDC_STE_TYPE_BELOW);
        smallType = d.IsDlgButtonChecked(IDC_STE_TYPE_SMALL);
        for (int id : {IDC_STE_FOR_NONE, IDC_STE_FOR_ABOVE, IDC_STE_FOR_BELOW, IDC_STE_FOR_LEFT, IDC_STE_FOR_RIGHT})
            forChecked += d.IsDlgButtonChecked(id);
        d.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ(Slashed(In("Documents")), folder);
    EXPECT_EQ(plat::BST_CHECKED, dbl);
    EXPECT_EQ(plat::BST_CHECKED, below);
    EXPECT_EQ(plat::BST_CHECKED, smallType);  // default 1
    EXPECT_EQ(0, forChecked);
}

// A refusal or a No leaves the dialog open, so the run ends as a cancel. The order of the cases
// matters: "declined" must not create the folder, or "created" would get no question.
TEST_F(StationTimetableExportDialogTest, OkChecksTheFolderAndTheLayout) {
    const std::string fresh = In("Documents\\html");
    struct Case {
        const char* name;
        std::string typed;
        int typeButton, detailed;
        std::deque<int> answers;
        int result;
        const char* firstBox;
    } cases[] = {
        // Above without the detailed layout is refused.
        {"above", In("Documents") + "\\", IDC_STE_TYPE_ABOVE, 0, {}, plat::IDCANCEL, "選択不可"},
        // A missing folder: No keeps the dialog open.
        {"declined", fresh, IDC_STE_TYPE_LEFT, 0, {plat::IDNO}, plat::IDCANCEL, "フォルダ作成確認"},
        {"created", fresh + "\\", IDC_STE_TYPE_RIGHT, 0, {plat::IDYES}, plat::IDOK, "フォルダ作成確認"},
        {"below", In("Documents"), IDC_STE_TYPE_BELOW, 1, {}, plat::IDOK, nullptr},
    };
    // The boxes looked at after a run are those of that run alone; the last case expects none
    // although the earlier ones had some.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationTimetableExportDialog dialog(nullptr, Ini());
        const int result = Run(dialog, [&](plat::Dialog& d) {
            d.SetDlgItemText(IDC_STE_FOLDER, c.typed);
            d.CheckDlgButton(IDC_STE_DOUBLE_TABLE, c.detailed);
            d.CheckRadioButton(IDC_STE_TYPE_NONE, IDC_STE_TYPE_RIGHT, c.typeButton);
            d.ClickDlgButton(plat::IDOK);
        }, c.answers);
        EXPECT_EQ(c.result, result);
        if (c.firstBox) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(c.firstBox, boxes[0].caption);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // Folder and options are checked only for an accepted dialog.
        if (result != plat::IDOK) continue;
        std::string folder;
        dialog.GetFolder(&folder);
        // One backslash at the end is dropped from the typed text: "Documents\\html\\" comes back
        // as "Documents\\html".
        EXPECT_EQ(c.typed.back() == '\\' ? c.typed.substr(0, c.typed.size() - 1) : c.typed, folder);
        EXPECT_TRUE(plat::PathExists(folder.c_str(), false, true));
        // Turns the button id into the stored position. "Below" is position 2, its distance from
        // the "none" button; for "left" and "right" 2 has to be taken off that distance.
        EXPECT_EQ(c.typeButton - IDC_STE_TYPE_NONE - (c.typeButton >= IDC_STE_TYPE_LEFT ? 2 : 0), Read(dialog).typePos);
        EXPECT_EQ(std::to_string(Read(dialog).typePos),
                  plat::ReadProfileString("StationTimeTable", "ViewTypePos", "", Ini().c_str()));
    }
    // Left by the last case, the only one that checks the detailed layout.
    EXPECT_EQ("1", plat::ReadProfileString("StationTimeTable", "DoubleTable", "", Ini().c_str()));
}

// A folder typed as the system writes paths is kept in the program's form; the trail byte 0x5C
// of 表 stays inside its name.
TEST_F(StationTimetableExportDialogTest, AFolderTypedWithSlashesIsKeptInTheProgramsForm) {
    StationTimetableExportDialog dialog(nullptr, Ini());
    const int result = Run(dialog, [&](plat::Dialog& d) {
        // The folder 表 does not exist yet, so the queued Yes answers the question about creating
        // it. The slash at the end is dropped like a backslash.
        d.SetDlgItemText(IDC_STE_FOLDER, Slashed(In("Documents")) + "/表/");
        d.CheckDlgButton(IDC_STE_DOUBLE_TABLE, 1);
        d.ClickDlgButton(plat::IDOK);
    }, {plat::IDYES});
    ASSERT_EQ(plat::IDOK, result);
    std::string folder;
    dialog.GetFolder(&folder);
    EXPECT_EQ(In("Documents") + "\\表", folder);
    EXPECT_TRUE(plat::IsFolder(folder.c_str()));
}

// A folder text longer than 255 bytes (a browsed folder is not held to the typing limit) is cut
// before the character that would cross the limit, not between its two bytes.
TEST_F(StationTimetableExportDialogTest, ALongFolderIsCutOnACharacterBoundary) {
    std::string typed = In("Documents") + "\\";
    // Pads the path to exactly 254 bytes. The test folder's own path has to be shorter than that,
    // because the subtraction is unsigned. With 表 the text would reach 256 bytes, one over the
    // limit, so the whole character goes and 254 bytes remain.
    typed.append(254 - typed.size(), 'a');
    typed += "表x";  // 表 takes bytes 254 and 255
    StationTimetableExportDialog dialog(nullptr, Ini());
    const int result = Run(dialog, [&](plat::Dialog& d) {
        d.SetDlgItemText(IDC_STE_FOLDER, typed);
        d.ClickDlgButton(plat::IDOK);
    }, {plat::IDYES});
    ASSERT_EQ(plat::IDOK, result);
    // The one box is the question about the missing folder; the cut itself is made without a
    // message.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("フォルダ作成確認", boxes[0].caption);
    std::string folder;
    dialog.GetFolder(&folder);
    EXPECT_EQ(typed.substr(0, 254), folder);
    EXPECT_TRUE(plat::PathExists(folder.c_str(), false, true));
}

}  // namespace
