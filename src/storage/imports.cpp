#include "storage/imports.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "services/busy_lock.h"
#include "services/texts.h"
#include "services/view_manager.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"

namespace storage {


namespace {

const char kDropCaption[] = "ファイル受付確認";
const char kReadError[] = "ファイル読み込みエラー";
constexpr std::size_t kDroppedPathMax = 255;
constexpr std::size_t kListValueMax = 255;

// A window the manager does not know asks for the main window, so that the lock is really held.
WindowKind KindFor(const ViewManager& vm, void* parent) {
    WindowKind k = vm.WindowKind(parent);
    return k == kKindNone ? kKindMainWindow : k;
}

int Box(const ViewManager& vm, void* parent, const std::string& text, const char* caption, unsigned type) {
    BusyHold hold(g_busyLock, KindFor(vm, parent));
    return plat::MessageBox(parent, text.c_str(), caption, type);
}

bool IsOneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

bool HasExtension(const std::string& ext, std::initializer_list<const char*> wanted) {
    for (const char* w : wanted)
        if (plat::EqualNoCase(ext.c_str(), w)) return true;
    return false;
}

// The sub-folder of a kind, asked once per drop. False when the drop ends: not OK, or an answer
// that is none of the kind's folders.
bool ChooseSubfolder(const ViewManager& vm, void* parent, bool sound, std::string* sub) {
    if (!sub->empty()) return true;
    MainWindowBase* shell = vm.mainWindow();
    if (!shell) return false;
    std::string chosen;
    int ok;
    {
        BusyHold hold(g_busyLock, KindFor(vm, parent));
        ok = sound ? shell->ChooseSoundKind(parent, &chosen) : shell->ChooseImageKind(parent, &chosen);
    }
    const bool known = sound ? IsOneOf(chosen, {"station", "open", "close", "atc", "warning"})
                             : IsOneOf(chosen, {"image", "image16"});
    if (ok != 1 || !known) return false;
    *sub = chosen;
    return true;
}

// Copies a dropped file under its own name into folder\sub, replacing a file there; a failure
// is silent, as the drop has no report of its own. A link there that leads out of folder is not
// written through.
void CopyDropped(const std::string& path, const char* folder, const std::string& sub) {
    const std::string name = plat::PathName(path);
    if (!folder[0] || !plat::IsPlainRelativePath(name)) return;
    const std::string target = plat::JoinPath(plat::JoinPath(folder, sub), name);
    if (plat::WriteLeavesFolder(target.c_str(), folder)) return;
    plat::CopyFile(path.c_str(), target.c_str(), false);
}

// Opens a dropped dia data file after the question; modified data are offered for saving first,
// as the Open command does.
void OpenDropped(ViewManager& vm, const std::string& path, void* parent) {
    if (RefusedDuringRunEdit(vm, parent)) return;
    if (Box(vm, parent, "ダイヤデータを読み込みます。よろしいですか？", kDropCaption,
            plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;
    if (!ConfirmSaveIfModified(vm, TextOpenDia(), TextOpenTitle(), parent)) return;
    SteppingHold stepping;
    if (vm.OpenDataFile(path.c_str(), nullptr, nullptr, parent)) stepping.Keep();
}

// Only plain files are taken: opening a pipe would wait for a writer for ever.
bool IsPlainFile(const std::string& path, plat::FileEntry* entry) {
    return plat::GetFileEntry(path.c_str(), entry) && entry->isRegular;
}

bool IsReadableFile(const std::string& path, plat::FileEntry* entry) {
    if (!IsPlainFile(path, entry)) return false;
    FILE* f = plat::FOpen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

void ImportDroppedFiles(ViewManager& vm, const std::vector<std::string>& paths, void* parent) {
    if (g_busyLock && !g_busyLock->CheckNotBusy(parent)) return;
    std::string soundSub, imageSub;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // A longer path cannot be taken whole; a cut one would name another file. A folder, pipe
        // or device is of no form this takes (a missing file fails where it is used, as before).
        plat::FileEntry entry;
        const bool taken = path.size() <= kDroppedPathMax &&
                           (!plat::GetFileEntry(path.c_str(), &entry) || entry.isRegular);
        const std::string ext = taken ? plat::PathExtension(path) : "";
        if (HasExtension(ext, {".kqi"})) {
            int answer = Box(vm, parent, "データ自動インポートを行います。よろしいですか？", kDropCaption,
                             plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
            if (answer == plat::IDYES) ImportFileList(vm, path.c_str(), parent);
            else if (answer != plat::IDNO) return;
        } else if (HasExtension(ext, {".wav"})) {
            if (!ChooseSubfolder(vm, parent, true, &soundSub)) return;
            CopyDropped(path, g_folderTable[kFolderSound], soundSub);
        } else if (HasExtension(ext, {".bmp"})) {
            if (!ChooseSubfolder(vm, parent, false, &imageSub)) return;
            CopyDropped(path, g_dataFolder, imageSub);
        } else if (HasExtension(ext, {".kqb", ".kqp", ".kqd"})) {
            OpenDropped(vm, path, parent);
            return;
        } else if (i + 1 < paths.size()) {
            if (Box(vm, parent, "この形式は受付できません。続けますか？", kDropCaption,
                    plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
                return;
        } else {
            Box(vm, parent, "この形式は受付できません。", kDropCaption, plat::MB_OK | plat::MB_ICONWARNING);
        }
    }
}

ImportCounts ImportFileList(ViewManager& vm, const char* listPath, void* parent) {
    ImportCounts counts;
    const std::string list = listPath ? listPath : "";
    if (!g_dataFolder[0]) {
        Box(vm, parent,
            Bi("データフォルダが設定されていないため、インポートできません。\n",
               "There is no data folder to import into.\n"),
            kReadError, plat::MB_OK | plat::MB_ICONWARNING);
        return counts;
    }
    const std::string listFolder = plat::PathFolder(list);
    // A list that is no plain file names nothing (and is never opened).
    plat::FileEntry listEntry;
    const bool listReadable = IsPlainFile(list, &listEntry);
    bool presentShown = false;
    for (int k = 0; k <= 99 && listReadable; ++k) {
        char key[8];
        std::snprintf(key, sizeof key, "%02d", k);
        const std::string value = plat::ReadProfileString("ファイルリスト", key, "", list.c_str());
        if (value.empty()) continue;
        // A name is taken whole or not at all: cut, it would name another file.
        if (value.size() > kListValueMax) {
            Box(vm, parent,
                plat::Format(Bi("キー%sのファイル名が長すぎるため、インポートできません。\n",
                                "The file name under key %s is too long to be imported.\n"),
                             key),
                kReadError, plat::MB_OK | plat::MB_ICONWARNING);
            ++counts.failed;
            continue;
        }
        const std::string target = plat::JoinPath(g_dataFolder, value);
        if (!plat::IsPlainRelativePath(value) || plat::WriteLeavesFolder(target.c_str(), g_dataFolder)) {
            Box(vm, parent,
                plat::Format(Bi("ファイル'%s'は、データフォルダの外を指しているため、インポートできません。\n",
                                "The file '%s' is not inside the data folder and cannot be imported.\n"),
                             plat::PathForDisplay(value).c_str()),
                kReadError, plat::MB_OK | plat::MB_ICONWARNING);
            ++counts.failed;
            continue;
        }
        const std::string source = listFolder + value;
        plat::FileEntry from;
        if (!IsReadableFile(source, &from)) {
            Box(vm, parent, plat::Format("ファイル'%s'が見つかりません。\n",
                                         plat::PathForDisplay(source).c_str()), kReadError,
                plat::MB_OK | plat::MB_ICONWARNING);
            ++counts.failed;
            continue;
        }
        plat::FileEntry to;
        if (plat::GetFileEntry(target.c_str(), &to)) {
            if (!to.isFolder && to.size == from.size && to.writeTime == from.writeTime) {
                ++counts.present;
                if (!presentShown)
                    Box(vm, parent, plat::Format("ファイル'%s'は、既に存在します。\n",
                                                 plat::PathForDisplay(target).c_str()),
                        "ファイル存在エラー", plat::MB_OK | plat::MB_ICONINFORMATION);
                presentShown = true;
                continue;
            }
            if (Box(vm, parent, plat::Format("ファイル'%s'を上書きします。\nよろしいですか？\n",
                                             plat::PathForDisplay(target).c_str()),
                    "ファイル上書き確認", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) {
                ++counts.failed;
                continue;
            }
        }
        if (plat::CopyFile(source.c_str(), target.c_str(), false))
            ++counts.copied;
        else
            ++counts.failed;
    }
    Box(vm, parent,
        plat::Format("インポートが終了しました。\n\nインポートに成功したファイル数：%d\n"
                     "インポートに失敗・中止したファイル数：%d\nインポートの前から存在したファイル数：%d\n",
                     counts.copied, counts.failed, counts.present),
        "インポート終了", plat::MB_OK | plat::MB_ICONINFORMATION);
    return counts;
}

}  // namespace storage
