/*
 * Lists the files that match a search pattern and hands the path of the selected one to the
 * caller. OnInitDialog fills entries_ and the list box in the same order, so a list line serves as
 * an index into entries_. ShowDetails turns that line into chosen_ and the descriptive texts;
 * selection changes, the default button and OK all go through it. When the folder cannot be opened
 * or holds no file, the dialog cancels itself and chosen_ stays empty.
 */
#include "dialogs/select_map_dialog.h"

#include "app/line_style.h"
#include "app/main_settings.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "resources/dia_dialog_ids.h"
#include "storage/dia_io.h"
#include "views/common/line_style_ui.h"

namespace {

constexpr unsigned kTextSize = 256;

// An absent or empty path gives an empty text without asking for a profile. Values are cut to what
// the buffer holds, 255 bytes and the terminator.
std::string Profile(const char* section, const char* key, const char* path) {
    char text[kTextSize] = "";
    if (path && path[0]) plat::GetPrivateProfileString(section, key, "", text, sizeof text, path);
    return text;
}

}  // namespace

SelectMapDialog::SelectMapDialog(plat::Window* parent, std::string pattern)
    : plat::Dialog(IDD_SELECT_MAP, parent), pattern_(std::move(pattern)) {}

bool SelectMapDialog::OnInitDialog() {
    CreateFontFromSpec(&font_, g_defaultFont, false, 12, 0, 0);
    for (int id : {IDC_MAP_LIST, IDC_MAP_DETAILS, IDC_MAP_DIA_COMMENT, IDC_MAP_DIA_TITLE}) SetDlgItemFont(id, font_);

    const std::string folder = plat::PathFolder(pattern_);
    std::string bare = folder;
    // The folder test gets the name without its last backslash; folder itself keeps it, because
    // file names are appended to it below.
    plat::StripTrailingBackslash(bare);
    if (bare.empty() || !plat::IsFolder(bare.c_str())) {
        plat::MessageBox(this, plat::Format("マップデータのフォルダ\n%s\nが開けませんでした。",
                                            plat::PathForDisplay(pattern_).c_str()).c_str(),
                         "データエラー", plat::MB_OK);
        EndDialog(plat::IDCANCEL);
        return true;
    }
    plat::ListBox list = GetListBox(IDC_MAP_LIST);
    list.ResetContent();
    entries_.clear();
    for (const plat::FileEntry& f : plat::FindFiles(pattern_.c_str())) {
        if (f.isFolder) continue;
        if (static_cast<int>(entries_.size()) >= kMaxMaps) break;
        entries_.push_back({plat::PathStem(f.name), f.name, folder + f.name});
        list.AddString(entries_.back().title);
    }
    if (entries_.empty()) {
        plat::MessageBox(this, "マップデータが見つかりませんでした。", "データエラー", plat::MB_OK);
        EndDialog(plat::IDCANCEL);
        return true;
    }
    // In Windows, selecting a line from code sends no LBN_SELCHANGE, so the details are filled by
    // a direct call.
    list.SetCurSel(0);
    ShowDetails();
    return true;
}

void SelectMapDialog::ShowDetails() {
    const int line = GetListBox(IDC_MAP_LIST).GetCurSel();
    // Without a valid line chosen_ keeps its last value.
    if (line < 0 || line >= static_cast<int>(entries_.size())) return;
    const Entry& e = entries_[static_cast<std::size_t>(line)];
    chosen_ = e.path;
    plat::ListBox details = GetListBox(IDC_MAP_DETAILS);
    details.ResetContent();
    // The file's title is the section name, so each map has its own section.
    for (const char* key : {"map_name", "保安装置", "旧版"})
        details.AddString(Profile(e.title.c_str(), key, g_systemMapIniFile));
    SetDlgItemText(IDC_MAP_DIA_TITLE, Profile(e.title.c_str(), "DiaTitle", g_systemMapIniFile));
    SetDlgItemText(IDC_MAP_DIA_COMMENT, Profile(e.title.c_str(), "dia_comment", g_systemMapIniFile));
    // The setting holds a file name with extension and no folder, hence the comparison with file
    // and not with path or title.
    if (Profile("Path", "DefaultKqb", g_settingsIniFile) == e.file) details.AddString("起動時のマップです");
}

void SelectMapDialog::SetDefaultMap() {
    const int line = GetListBox(IDC_MAP_LIST).GetCurSel();
    if (line < 0 || line >= static_cast<int>(entries_.size())) return;
    if (g_settingsIniFile[0])
        plat::WritePrivateProfileString("Path", "DefaultKqb", entries_[static_cast<std::size_t>(line)].file.c_str(),
                                        g_settingsIniFile);
    // Reads the setting back, so the start-up mark appears in the details at once.
    ShowDetails();
}

bool SelectMapDialog::OnCommand(unsigned id, int code) {
    if (id == IDC_MAP_LIST) {
        if (code == plat::LBN_SELCHANGE) ShowDetails();
        // A double click counts as OK only when a line is selected.
        if (code == plat::LBN_DBLCLK && GetListBox(IDC_MAP_LIST).GetCurSel() >= 0) OnOK();
        return true;
    }
    if (id == IDC_MAP_SET_DEFAULT && code == plat::BN_CLICKED) {
        SetDefaultMap();
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}

void SelectMapDialog::OnOK() {
    // Takes chosen_ from the current line once more before the caller reads it.
    ShowDetails();
    EndDialog(plat::IDOK);
}
