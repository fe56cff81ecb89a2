/*
 * Lets the user pick one of three start-up modes from a combo box and shows the description of the
 * picked one. One table supplies both texts, and a mode is its row number there, which is also its
 * line in the combo box. SetMode has to be called before the dialog opens, because OnInitDialog
 * takes the first selection from mode_.
 */
#include "dialogs/startup_mode_dialog.h"

#include <iterator>

#include "app/app_strings.h"
#include "services/shell_settings.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"

namespace {

struct ModeLine {
    const char* line;
    const char* description;
};

const ModeLine kModes[] = {
    {"通常起動", "通常に起動します。"},
    {"ウインドウ位置設定初期化",
     "ウインドウ位置の設定を初期化します。なお、初期化をするとプログラムは自動的に終了します。"},
    {"全設定初期化",
     "ウインドウ位置を含む全ての設定を初期化します。なお、初期化をするとプログラムは自動的に終了します。"},
};
constexpr int kModeCount = static_cast<int>(std::size(kModes));

}  // namespace

StartupModeDialog::StartupModeDialog(plat::Window* parent) : plat::Dialog(IDD_STARTUP_MODE, parent) {}

bool StartupModeDialog::OnInitDialog() {
    // 3 (settings only) and anything unknown have no line: a normal start.
    if (mode_ < 0 || mode_ >= kModeCount) mode_ = 0;
    SetWindowText(plat::Format("%s　起動モード選択", AppStringText(kStringShortName, g_englishUi)));
    SetTopMost(true);
    plat::ComboBox list = GetComboBox(IDC_STARTUP_MODE_LIST);
    list.ResetContent();
    for (const ModeLine& m : kModes) list.AddString(m.line);
    list.SetCurSel(mode_);
    ShowDescription();
    return true;
}

bool StartupModeDialog::OnCommand(unsigned id, int code) {
    if (id == IDC_STARTUP_MODE_LIST && code == plat::CBN_SELCHANGE) {
        const int line = GetComboBox(IDC_STARTUP_MODE_LIST).GetCurSel();
        // A line outside the table leaves mode_ as it was, so mode_ stays a valid index for
        // ShowDescription.
        if (line >= 0 && line < kModeCount) mode_ = line;
        ShowDescription();
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}

void StartupModeDialog::ShowDescription() { SetDlgItemText(IDC_STARTUP_MODE_DESCRIPTION, kModes[mode_].description); }
