/*
 * Asks for the output folder and layout options of a station timetable export. OnInitDialog loads
 * the options from the ini file into the members and then into the controls; OnOK checks the
 * controls, and only when all is accepted updates the members and writes the options back. The
 * caller reads them through GetOptions after OK. With an empty ini name nothing is read or
 * written, and the options live only as long as the object.
 */
#include "dialogs/station_timetable_export_dialog.h"

#include <utility>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "platform/ui/common_dialogs.h"
#include "resources/timetable_dialog_ids.h"

namespace {

constexpr const char* kSection = "StationTimeTable";

// The radio buttons of one group, by position 0 none .. 4 right.
constexpr int kTypeButtons[5] = {IDC_STE_TYPE_NONE, IDC_STE_TYPE_ABOVE, IDC_STE_TYPE_BELOW, IDC_STE_TYPE_LEFT,
                                 IDC_STE_TYPE_RIGHT};
constexpr int kForButtons[5] = {IDC_STE_FOR_NONE, IDC_STE_FOR_ABOVE, IDC_STE_FOR_BELOW, IDC_STE_FOR_LEFT,
                                IDC_STE_FOR_RIGHT};

// Pairs an ini key with the member that holds its value, so OnOK can write all options in one
// loop.
struct Key {
    const char* name;
    int StationTimetableExportDialog::*member;
};

}  // namespace

StationTimetableExportDialog::StationTimetableExportDialog(plat::Window* parent, std::string iniFile)
    : plat::Dialog(IDD_STATION_TIMETABLE_EXPORT, parent), parent_(parent), ini_(std::move(iniFile)) {}

void StationTimetableExportDialog::GetOptions(int* doubleTable, int* smallFontType, int* smallFontFor, int* viewTypePos,
                                              int* viewForPos) const {
    *doubleTable = doubleTable_;
    *smallFontType = smallFontType_;
    *smallFontFor = smallFontFor_;
    *viewTypePos = viewTypePos_;
    *viewForPos = viewForPos_;
}

namespace {

// The default passed in is the member's present value, so a missing key or a missing ini name
// changes nothing.
int ReadKey(const std::string& ini, const char* key, int dflt) {
    return ini.empty() ? dflt : plat::GetPrivateProfileInt(kSection, key, dflt, ini.c_str());
}

void SelectRadio(plat::Dialog& d, const int (&buttons)[5], int pos) {
    // A stored position outside the group selects none.
    d.CheckRadioButton(buttons[0], buttons[4], pos >= 0 && pos <= 4 ? buttons[pos] : 0);
}

// Returns the position in the group, the same number that SelectRadio takes. With no button
// checked it gives 0, so a stored 7, which selects none, is read back as position 0 unless the
// user picks one.
int ReadRadio(const plat::Dialog& d, const int (&buttons)[5]) {
    for (int i = 0; i < 5; ++i)
        if (d.IsDlgButtonChecked(buttons[i]) == plat::BST_CHECKED) return i;
    return 0;
}

}  // namespace

bool StationTimetableExportDialog::OnInitDialog() {
    doubleTable_ = ReadKey(ini_, "DoubleTable", doubleTable_);
    smallFontType_ = ReadKey(ini_, "SmallFontType", smallFontType_);
    smallFontFor_ = ReadKey(ini_, "SmallFontFor", smallFontFor_);
    viewTypePos_ = ReadKey(ini_, "ViewTypePos", viewTypePos_);
    viewForPos_ = ReadKey(ini_, "ViewForPos", viewForPos_);
    LimitDlgItemText(IDC_STE_FOLDER, 255);
    SetDlgItemText(IDC_STE_FOLDER, plat::PathForDisplay(folder_));
    CheckDlgButton(IDC_STE_DOUBLE_TABLE, doubleTable_ ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    CheckDlgButton(IDC_STE_TYPE_SMALL, smallFontType_ ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    CheckDlgButton(IDC_STE_FOR_SMALL, smallFontFor_ ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    SelectRadio(*this, kTypeButtons, viewTypePos_);
    SelectRadio(*this, kForButtons, viewForPos_);
    return true;
}

bool StationTimetableExportDialog::OnCommand(unsigned id, int code) {
    if (id == IDC_STE_BROWSE) {
        // The browser starts from the last accepted folder, not from text typed since. The choice
        // goes only into the edit field; folder_ changes on OK.
        std::string start = folder_;
        if (plat::BrowseForFolder(parent_ ? parent_ : this, "フォルダの選択", &start))
            SetDlgItemText(IDC_STE_FOLDER, plat::PathForDisplay(start));
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}

void StationTimetableExportDialog::OnOK() {
    std::string folder = plat::PathFromDisplay(GetDlgItemText(IDC_STE_FOLDER));
    // A browsed folder is not held to the typing limit; the cut never splits a character.
    folder.resize(plat::TruncateLength(folder, 255));
    // Follows the cut, which could itself leave a backslash at the end.
    plat::StripTrailingBackslash(folder);
    plat::Window* self = this;
    if (!plat::PathExists(folder.c_str(), false, true)) {
        if (plat::MessageBox(self, "指定されたフォルダは存在しません。\n新規に作成します。\nよろしいですか？\n", "フォルダ作成確認",
                             plat::MB_YESNO) != plat::IDYES)
            return;
        plat::CreateFolder(folder.c_str());
        // Success is judged by looking for the folder again, not by a result of the call. On
        // failure the dialog stays open for another path.
        if (!plat::PathExists(folder.c_str(), false, true)) {
            plat::MessageBox(self, "フォルダが作成できませんでした。", "フォルダ作成失敗", plat::MB_OK);
            return;
        }
    }
    const int doubleTable = IsDlgButtonChecked(IDC_STE_DOUBLE_TABLE) == plat::BST_CHECKED;
    const int typePos = ReadRadio(*this, kTypeButtons), forPos = ReadRadio(*this, kForButtons);
    // Positions 1 and 2, above and below, need the detailed table. Type position 2 with the box
    // clear is refused, while 3 and 4, left and right, pass. The members are still unchanged at
    // this point.
    if (!doubleTable && (typePos == 1 || typePos == 2 || forPos == 1 || forPos == 2)) {
        plat::MessageBox(self, "上下に種別や行先を表示する場合は、詳細表示を選択する必要があります。", "選択不可", plat::MB_OK);
        return;
    }
    // Nothing below can refuse the input any more, so the members change together. They must be
    // set before the loop, which writes their values and not those of the controls.
    folder_ = folder;
    doubleTable_ = doubleTable;
    smallFontType_ = IsDlgButtonChecked(IDC_STE_TYPE_SMALL) == plat::BST_CHECKED;
    smallFontFor_ = IsDlgButtonChecked(IDC_STE_FOR_SMALL) == plat::BST_CHECKED;
    viewTypePos_ = typePos;
    viewForPos_ = forPos;
    if (!ini_.empty()) {
        // The key names have to match those read in OnInitDialog, or an option would not come back
        // the next time. The folder is not among them.
        const Key keys[] = {{"DoubleTable", &StationTimetableExportDialog::doubleTable_},
                            {"SmallFontType", &StationTimetableExportDialog::smallFontType_},
                            {"SmallFontFor", &StationTimetableExportDialog::smallFontFor_},
                            {"ViewTypePos", &StationTimetableExportDialog::viewTypePos_},
                            {"ViewForPos", &StationTimetableExportDialog::viewForPos_}};
        for (const Key& k : keys) plat::WritePrivateProfileString(kSection, k.name, plat::Format("%d", this->*k.member).c_str(), ini_.c_str());
    }
    EndDialog(plat::IDOK);
}
