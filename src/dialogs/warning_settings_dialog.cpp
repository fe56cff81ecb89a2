/*
 * Edits the warning settings in memory, one event at a time. current_ names the event whose values
 * are in the controls, 0 for none. Before another event is shown, StoreEvent writes the controls
 * back to the record of current_, and ShowEvent then loads the new one; a refused value stops the
 * change. Both ways of closing store the shown event first and end in Finish, but only OnOK writes
 * to the ini. The test button works on a temporary record and leaves the table alone.
 */
#include "dialogs/warning_settings_dialog.h"

#include <string>

#include "app/main_settings.h"
#include "dialogs/dialog_numbers.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "sim/sound_output.h"
#include "sim/train_warnings.h"
#include "storage/dia_header.h"

namespace {

// The position in this array is the type value: the combo index is stored directly in
// WarningSetting::type, so the order must agree with the kWarn constants.
const char* const kTypeTexts[8] = {
    "警告なし",
    "ポップアップ警告",
    "Windows 一般の警告音",
    "Windows システムエラー",
    "Windows メッセージ (問い合わせ) ",
    "Windows メッセージ (警告) ",
    "Windows メッセージ (情報) ",
    "ユーザ設定警告音",
};

constexpr char kReleaseAllQuestion[] =
    "現在「ポップアップ警告」に設定されている警告条件を全て「Windows 一般の警告音」の設定に変更します。\n"
    "ただし、運転支障の発生や復旧が気づきにくくなる可能性があります。\nよろしいですか？\n";

// Events are numbered from 1, so the last usable index is one below the table size. The smaller of
// that and the loaded count bounds every access here.
int ListedEvents() { return g_warningSettingCount < kWarningEventCount ? g_warningSettingCount : kWarningEventCount - 1; }

}  // namespace

WarningSettingsDialog::WarningSettingsDialog(plat::Window* parent)
    : plat::Dialog(IDD_WARNING_SETTINGS, parent),
      holder_(std::make_unique<WarningManager>(static_cast<plat::Window*>(this), 1)) {}

// Finish has already closed and dropped the holder in the usual case; this covers a dialog
// destroyed without passing through it.
WarningSettingsDialog::~WarningSettingsDialog() {
    if (holder_) holder_->Close();
}

bool WarningSettingsDialog::OnInitDialog() {
    plat::ListBox list = GetListBox(IDC_WARNSET_EVENTS);
    list.ResetContent();
    for (int e = 1; e <= ListedEvents(); ++e) list.AddString(g_warningSettings[e].name);
    // Must be 0 before OnEventChange, or the still empty controls would be stored into a record.
    current_ = 0;
    LimitDlgItemText(IDC_WARNSET_WAVE, 255);
    list.SetCurSel(0);
    OnEventChange();
    return true;
}

// Returns false only for a negative delay, after telling the user. That check comes before the
// first write, so a refused event keeps its old record whole. With no event shown there is nothing
// to store and callers may go on.
bool WarningSettingsDialog::StoreEvent() {
    if (current_ < 1 || current_ > ListedEvents()) return true;
    const int delay = dialogs::ReadNumber(*this, IDC_WARNSET_DELAY);
    if (delay < 0) {
        plat::MessageBox(static_cast<plat::Window*>(this), "時間は正の値しか指定できません。", "データエラー", plat::MB_OK);
        return false;
    }
    WarningSetting& s = g_warningSettings[current_];
    const int type = GetComboBox(IDC_WARNSET_TYPE).GetCurSel();
    // No selection, as ShowEvent leaves for a type outside 0..7, keeps the stored type.
    if (type >= 0) s.type = type;
    plat::CopyText(s.wav_file, plat::PathFromDisplay(GetDlgItemText(IDC_WARNSET_WAVE)).c_str());
    s.delay = delay;
    return true;
}

void WarningSettingsDialog::OnEventChange() {
    if (current_ != 0 && !StoreEvent()) {
        // The list has already moved to the new row, so it is set back to the event still in the
        // controls: event 3 is row 2.
        GetListBox(IDC_WARNSET_EVENTS).SetCurSel(current_ - 1);
        return;
    }
    ShowEvent(GetListBox(IDC_WARNSET_EVENTS).GetCurSel());
}

// Overwrites the controls without storing them, so callers store first. A row of -1 gives current_
// 0, which StoreEvent takes as nothing to store.
void WarningSettingsDialog::ShowEvent(int row) {
    plat::ComboBox types = GetComboBox(IDC_WARNSET_TYPE);
    types.ResetContent();
    for (const char* t : kTypeTexts) types.AddString(t);
    current_ = row + 1;
    if (current_ < 1 || current_ > ListedEvents()) {
        current_ = 0;
        return;
    }
    const WarningSetting& s = g_warningSettings[current_];
    types.SetCurSel(s.type >= 0 && s.type < 8 ? s.type : -1);
    SetDlgItemText(IDC_WARNSET_WAVE, plat::PathForDisplay(s.wav_file));
    SetDlgItemText(IDC_WARNSET_DELAY, plat::Format("%d", s.delay));
    ApplyFieldRule();
}

// Reads the combo and not the record, so the read-only states follow a choice that has not been
// stored yet.
void WarningSettingsDialog::ApplyFieldRule() {
    const int type = GetComboBox(IDC_WARNSET_TYPE).GetCurSel();
    SetDlgItemReadOnly(IDC_WARNSET_DELAY, type == kWarnOff);
    SetDlgItemReadOnly(IDC_WARNSET_WAVE, type != kWarnWave);
}

void WarningSettingsDialog::Browse() {
    MainWindowBase* shell = ShellWindow();
    if (!shell) return;
    FileDialogRequest request;
    request.open = true;
    request.defaultExtension = "wav";
    request.fileName = plat::PathFromDisplay(GetDlgItemText(IDC_WARNSET_WAVE));
    if (request.fileName.empty()) request.fileName = plat::Format("%s.wav", g_folderTable[kFolderSoundWarning]);
    request.filter = "ＷＡＶファイル(*.wav)|*.wav||";
    request.fileMustExist = true;
    request.hideReadOnly = true;
    request.owner = static_cast<plat::Window*>(this);
    std::string path;
    if (!shell->FileDialog(request, &path)) return;
    SetDlgItemText(IDC_WARNSET_WAVE, plat::PathForDisplay(path));
    // Choosing a file also selects the user sound. Only the controls change; the record follows at
    // the next StoreEvent.
    GetComboBox(IDC_WARNSET_TYPE).SetCurSel(kWarnWave);
    ApplyFieldRule();
}

void WarningSettingsDialog::Test() {
    WarningSetting s{};
    s.type = GetComboBox(IDC_WARNSET_TYPE).GetCurSel();
    // No delay, so the test does not wait for the time set for the event.
    s.delay = 0;
    plat::CopyText(s.wav_file, plat::PathFromDisplay(GetDlgItemText(IDC_WARNSET_WAVE)).c_str());
    plat::CopyText(s.name, "警告テスト");
    holder_->Raise(s, "ここに警告内容が表示されます。");
}

void WarningSettingsDialog::ReleaseAll() {
    if (plat::MessageBox(static_cast<plat::Window*>(this), kReleaseAllQuestion, "解除確認", plat::MB_YESNO) != plat::IDYES)
        return;
    // Storing comes before the loop so that a popup type chosen but not yet stored is converted
    // too.
    if (!StoreEvent()) return;
    for (int e = 1; e <= ListedEvents(); ++e)
        if (g_warningSettings[e].type == kWarnPopup) g_warningSettings[e].type = kWarnBeep;
    current_ = 0;
    // The combo has to be reloaded: if it still showed the popup type, the next StoreEvent would
    // write that back over the converted record.
    ShowEvent(GetListBox(IDC_WARNSET_EVENTS).GetCurSel());
}

void WarningSettingsDialog::Finish(int result) {
    // A test wave still playing stops with the dialog.
    if (g_soundManager) g_soundManager->StopWaveFile();
    if (holder_) {
        holder_->Close();
        holder_.reset();
    }
    EndDialog(result);
}

void WarningSettingsDialog::OnOK() {
    if (!StoreEvent()) return;
    // Only the event shown is saved; the others changed here hold in memory until the next load.
    if (current_ >= 1 && current_ <= ListedEvents()) {
        const WarningSetting& s = g_warningSettings[current_];
        storage::WriteWarningSetting(current_, g_settingsIniFile, s.type, s.delay, s.wav_file);
    }
    Finish(1);
}

// Keeps the shown event's values in memory as OnOK does, and a negative delay holds the dialog
// open here too; only the ini is left alone.
void WarningSettingsDialog::OnCancel() {
    if (!StoreEvent()) return;
    Finish(2);
}

bool WarningSettingsDialog::OnCommand(unsigned id, int code) {
    switch (static_cast<int>(id)) {
        case IDC_WARNSET_EVENTS:
            if (code == plat::LBN_SELCHANGE) OnEventChange();
            return true;
        case IDC_WARNSET_TYPE:
            if (code == plat::CBN_SELCHANGE) ApplyFieldRule();
            return true;
        case IDC_WARNSET_BROWSE: Browse(); return true;
        case IDC_WARNSET_TEST: Test(); return true;
        case IDC_WARNSET_RELEASE_ALL: ReleaseAll(); return true;
        default: return false;
    }
}
