/*
 * Takes the typed or browsed path through a chain of checks and, if all pass, hands it on in
 * g_newDataFolder. OnOK trims the path, compares it with the current folder, then tests it against
 * the documents, desktop and program-files folders. CheckSpecialFolder may replace the path on the
 * way, so the later steps work on the replaced one. The last check depends on whether the current
 * data folder still exists: CheckMoveTarget if it does, CheckRecoveryTarget if not.
 */
#include "dialogs/data_folder_dialog.h"

#include "app/data_folders.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "platform/ui/common_dialogs.h"
#include "resources/resource_ids.h"

namespace {

const char kRefusalCaption[] = "変更不可";
const char kCreateCaption[] = "フォルダ作成確認";
const char kFolderName[] = "ヴェルモラ";

// The path as the dialog compares it: at most 255 bytes, in the program's form, one trailing '\'
// removed.
std::string TrimmedPath(const std::string& typed) {
    std::string path = plat::PathFromDisplay(typed);
    // The cut comes after the conversion, because the limit applies to the program's form of the
    // path, and before the strip, so a backslash left at the cut is removed as well.
    path.resize(plat::TruncateLength(path, kFolderPathSize - 1));
    plat::StripTrailingBackslash(path);
    return path;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // Comparing zero characters succeeds, so without the first test an empty prefix would match
    // every path.
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

bool FolderExists(const std::string& path) {
    std::string p = path;
    plat::StripTrailingBackslash(p);
    return !p.empty() && plat::IsFolder(p.c_str());
}

// Tells a move from a recovery: with no current folder there is no data to move.
bool CurrentDataFolderExists() { return g_dataFolder[0] && FolderExists(g_dataFolder); }

// Present and missing sub-folders of a data folder at path.
struct SubFolderCount {
    int present = 0;
    int missing = 0;
};

SubFolderCount CountSubFolders(const std::string& path) {
    // One table serves all calls and is rebuilt for each path, so its contents hold only until the
    // next call.
    static FolderTable table;
    BuildDataFolderTable(table, path.c_str());
    SubFolderCount n;
    // The conditional picks which of the two counters to raise, so present + missing is the number
    // of entries looked at.
    for (const DataFolderEntry& e : kDataFolderEntries) ++(FolderExists(table[e.slot]) ? n.present : n.missing);
    return n;
}

// "<folder>\ヴェルモラ", or "...ヴェルモラNN" with the first number whose folder is free.
std::string FreeFolderIn(const std::string& folder) {
    std::string path = plat::JoinPath(folder, kFolderName);
    // If the plain name is taken, 01 is tried, then 02 and so on; the two digits are a minimum, so
    // 99 is followed by 100. Only folders count as taken here; a file of that name is caught later
    // by CheckMoveTarget.
    for (int n = 1; FolderExists(path); ++n) path = plat::JoinPath(folder, plat::Format("%s%02d", kFolderName, n));
    return path;
}

}  // namespace

DataFolderDialog::DataFolderDialog(plat::Window* parent) : plat::Dialog(IDD_DATA_FOLDER, parent), parent_(parent) {}

bool DataFolderDialog::OnInitDialog() {
    SetDlgItemText(IDC_DATA_FOLDER_PATH, plat::PathForDisplay(g_dataFolder));
    return true;
}

bool DataFolderDialog::OnCommand(unsigned id, int code) {
    if (id == IDC_DATA_FOLDER_BROWSE && code == plat::BN_CLICKED) {
        OnBrowse();
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}

void DataFolderDialog::OnBrowse() {
    std::string start = plat::PathFromDisplay(GetDlgItemText(IDC_DATA_FOLDER_PATH));
    plat::StripTrailingBackslash(start);
    std::string documents, programFiles;
    if (plat::GetDocumentsFolder(&documents)) {
        // The start folder is replaced only when the documents folder is known; otherwise the
        // browser gets the typed path as it is, even if empty.
        if (start.empty() || (plat::GetProgramFilesFolder(&programFiles) && StartsWith(start, programFiles)))
            start = documents;
    }
    // The edit box changes only when the browser reports a choice.
    if (plat::BrowseForFolder(parent_ ? parent_ : this, "フォルダの選択", &start))
        SetDlgItemText(IDC_DATA_FOLDER_PATH, plat::PathForDisplay(start));
}

int DataFolderDialog::Ask(const char* text, const char* caption) {
    return plat::MessageBox(static_cast<plat::Window*>(this), text, caption, plat::MB_YESNO);
}

void DataFolderDialog::Refuse(const char* text) {
    plat::MessageBox(static_cast<plat::Window*>(this), text, kRefusalCaption, plat::MB_OK);
}

bool DataFolderDialog::CheckSpecialFolder(std::string* path, const std::string& special, const char* refusal,
                                          const char* question) {
    // Only the special folder itself is caught; a folder inside it passes, as does everything when
    // the special folder is empty.
    if (special.empty() || *path != special) return true;
    // The offer to use a new sub-folder makes sense only for a move. In a recovery the target has
    // to exist already, so the path is refused outright.
    if (!CurrentDataFolderExists()) {
        Refuse(refusal);
        return false;
    }
    if (Ask(question, kRefusalCaption) != plat::IDYES) return false;
    *path = FreeFolderIn(special);
    SetDlgItemText(IDC_DATA_FOLDER_PATH, plat::PathForDisplay(*path));
    return true;
}

bool DataFolderDialog::CheckRecoveryTarget(const std::string& path) {
    // A recovery moves nothing, so the folder has to be there already; missing sub-folders are
    // only asked about.
    if (!FolderExists(path)) {
        Refuse("指定されたフォルダ名は存在しません。\n");
        return false;
    }
    const SubFolderCount n = CountSubFolders(path);
    if (n.missing == 0) return true;
    const std::string text = plat::Format(
        "指定されたフォルダはデータフォルダとして必要なフォルダが不足しています。\n"
        "必要フォルダ数：%d　不足フォルダ数：%d\n\n"
        "指定されたフォルダはデータフォルダとして推奨されません。\nデータフォルダに指定しますか？\n",
        n.present + n.missing, n.missing);
    return Ask(text.c_str(), kCreateCaption) == plat::IDYES;
}

bool DataFolderDialog::CheckMoveTarget(const std::string& path) {
    const char* question;
    // A file of this name would stand in the way of the folder, so it is ruled out before the
    // folder tests.
    if (plat::IsFile(path.c_str())) {
        Refuse("指定されたフォルダ名と重複するファイル名のファイルが存在します。\n");
        return false;
    } else if (FolderExists(path)) {
        if (plat::PathExists(plat::JoinPath(path, "*.*").c_str(), true, false)) {
            // One sub-folder with a data folder's name is enough to refuse, since the move would
            // collide with it. Other contents only change the question.
            if (CountSubFolders(path).present > 0) {
                Refuse("指定されたフォルダは既に存在し、その中に重複するフォルダ名が存在します。\n"
                       "データフォルダを移行できません。\n");
                return false;
            }
            question = "指定されたフォルダは既に存在し、ファイルが含まれています。\n"
                       "現在のデータは、指定されたフォルダに移行します。\nよろしいですか？\n";
        } else {
            question = "指定されたフォルダは既に存在します。\n現在のデータは、指定されたフォルダに移行します。\n"
                       "よろしいですか？\n";
        }
    } else {
        question = "指定されたフォルダは存在しません。\nフォルダを新規に作成し、現在のデータを移動します。\n"
                   "よろしいですか？\n";
    }
    return Ask(question, kCreateCaption) == plat::IDYES;
}

void DataFolderDialog::OnOK() {
    std::string path = TrimmedPath(GetDlgItemText(IDC_DATA_FOLDER_PATH));
    // An empty path names no folder: the program would end for a change that then does nothing.
    if (path.empty()) {
        Refuse("指定されたフォルダ名は存在しません。\n");
        return;
    }
    if (path == g_dataFolder) {
        Refuse("データフォルダが現在の設定と変わっていません。");
        return;
    }
    std::string documents, desktop, programFiles;
    // If the folder lookup fails, the check is skipped rather than treated as a refusal.
    if (plat::GetDocumentsFolder(&documents) &&
        !CheckSpecialFolder(&path, documents,
                            "データフォルダをマイドキュメント（My Documents）自体に設定することはできません。\n"
                            "既に存在するデータフォルダを指定してください。\n",
                            "データフォルダをマイドキュメント（My Documents）自体に設定することはできません。\n"
                            "マイドキュメント内に「ヴェルモラ」フォルダを作成します。\nよろしいですか？\n"))
        return;
    if (plat::GetDesktopFolder(&desktop) &&
        !CheckSpecialFolder(&path, desktop,
                            "データフォルダをデスクトップ自体に設定することはできません。\n"
                            "既に存在するデータフォルダを指定してください。\n",
                            "データフォルダをデスクトップ自体に設定することはできません。\n"
                            "デスクトップ内に「ヴェルモラ」フォルダを作成します。\nよろしいですか？\n"))
        return;
    // Unlike the two checks above, this covers everything below the folder and never changes the
    // path; a Yes lets it through.
    if (plat::GetProgramFilesFolder(&programFiles) && StartsWith(path, programFiles) &&
        Ask("指定されたフォルダはプログラムフォルダ（Program Files）内となっています。\n"
            "プログラムフォルダ内のデータフォルダは推奨されません。\nプログラムフォルダ内に指定しますか？\n",
            kCreateCaption) != plat::IDYES)
        return;
    if (!(CurrentDataFolderExists() ? CheckMoveTarget(path) : CheckRecoveryTarget(path))) return;
    if (Ask("プログラムを自動的に終了して、データフォルダ変更を実行します。\n"
            "次回のプログラム時から新しいデータフォルダが使用されます。\nよろしいですか？\n",
            "終了確認") != plat::IDYES)
        return;
    // The dialog's only result. It is set after the last question, so every earlier return leaves
    // g_newDataFolder untouched.
    plat::CopyText(g_newDataFolder, path.c_str());
    EndDialog(plat::IDOK);
}
