/*
 * Carries the data from g_dataFolder to another folder and makes Path.ini, the registry value and
 * the global paths agree with the result. ChangeDataFolder takes one of four ways: record only,
 * refuse, move the folder whole, or transfer it slot by slot. Wherever the registry value has to
 * change, that happens before the settings are written, because the writers use whatever
 * g_pathIniFile names at that moment. SwitchTo runs last in each way that succeeds, and
 * g_folderTable keeps the old paths as the source of the transfers.
 */
#include "app/data_folder_change.h"

#include <cerrno>
#include <cstring>

#include "app/app_startup.h"
#include "app/main_settings.h"
#include "model/csv.h"
#include "model/file_exists.h"
#include "model/shell_open.h"
#include "platform/fs/file.h"
#include "platform/sys/profile.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "services/window_title.h"
#include "storage/dia_io.h"
#include "storage/imports.h"

namespace {

bool StartsWith(const std::string& text, const std::string& head) {
    // An empty head counts as no match; the comparison alone would accept every text.
    return !head.empty() && text.compare(0, head.size(), head) == 0;
}

bool RegistryPointsToPathIni() {
    // Compares with the current g_pathIniFile, so the answer holds only until that buffer is
    // changed.
    std::string value;
    return plat::RegReadString(plat::RegistryRoot::kCurrentUser, kRegistryKey, kRegistryDataPathValue, &value) &&
           value == g_pathIniFile;
}

void PointRegistryTo(const std::string& pathIni) {
    // The registry gets the text from the buffer, not from pathIni, so the two stay equal even if
    // the copy was cut to the buffer's size.
    plat::CopyText(g_pathIniFile, sizeof g_pathIniFile, pathIni);
    plat::RegWriteString(plat::RegistryRoot::kCurrentUser, kRegistryKey, kRegistryDataPathValue, g_pathIniFile);
}

void RecordNewFolder(const std::string& folder, const FolderTable& table) {
    plat::WritePrivateProfileString("Qvex", "DataPath", folder.c_str(), g_pathIniFile);
    WritePathSettings(table, g_pathIniFile);
}

// The program works on the new folder from here on (the settings reset among it).
void SwitchTo(const std::string& folder) {
    plat::CopyText(g_dataFolder, sizeof g_dataFolder, folder);
    plat::FormatText(g_settingsIniFile, sizeof g_settingsIniFile, "%s\\qvex.ini", folder.c_str());
    plat::FormatText(g_systemMapIniFile, sizeof g_systemMapIniFile, "%s\\system_map.ini", folder.c_str());
}

}  // namespace

DataFolderChange ChangeDataFolder(const char* newFolderText, const plat::LocalTime& t, bool openLog) {
    // Copied because SwitchTo overwrites g_dataFolder, while the old path is still needed for
    // comparisons and log lines.
    const std::string oldFolder = g_dataFolder, newFolder = newFolderText ? newFolderText : "";
    DataFolderChange out{kFolderChangeRecorded, "", false};
    const std::string logName = plat::Format("データフォルダ変更記録%04d%02d%02d%02d%02d%02d.txt", t.year, t.month, t.day,
                                             t.hour, t.minute, t.second);
    const bool oldExists = !oldFolder.empty() && DirExists(oldFolder.c_str());
    // The log starts in the old folder when there is one, so a whole-folder move carries it along.
    // The lambda below holds a reference to out, so once logFile is changed after the move, later
    // lines go on in the moved file.
    out.logFile = (oldExists ? oldFolder : newFolder) + "\\" + logName;
    auto log = [&out](const std::string& text) { AppendTextToFile(out.logFile.c_str(), text.c_str()); };
    const std::string title = g_windowTitle ? g_windowTitle->GetProductTitle() : std::string();
    log(plat::Format("%s　データフォルダ変更記録　%04d/%02d/%02d %02d:%02d:%02d\n", title.c_str(), t.year, t.month, t.day,
                     t.hour, t.minute, t.second));
    log("\n");
    const bool registryPoints = RegistryPointsToPathIni();
    FolderTable table = {};  // the slots the settings file does not name read as empty

    if (!oldExists) {
        if (registryPoints) PointRegistryTo(newFolder + "\\Path.ini");
        BuildDataFolderTable(table, newFolder.c_str());
        RecordNewFolder(newFolder, table);
        log("データフォルダの設定を変更しました。\n");
        log(plat::Format("　変更元：%s\n", oldFolder.c_str()));
        log(plat::Format("　変更先：%s\n", newFolder.c_str()));
        SwitchTo(newFolder);
        out.switched = true;
    } else if (FileExists(newFolder.c_str())) {
        out.result = kFolderChangeFileInWay;
        log("指定されたフォルダ名と重複するファイル名のファイルが存在します。\n");
    } else if (!StartsWith(oldFolder, g_programFolder) && !DirExists(newFolder.c_str())) {
        if (plat::MoveFile(oldFolder.c_str(), newFolder.c_str())) {
            out.result = kFolderChangeMoved;
            out.logFile = newFolder + "\\" + logName;
            log("全てのフォルダ・ファイルを移動しました。\n");
            const std::string pathIni = g_pathIniFile;
            // A Path.ini inside the old folder has moved with it, so its path must be corrected
            // before the settings are written. One kept elsewhere, such as beside the program,
            // stays in use.
            if (StartsWith(pathIni, oldFolder)) {
                const std::string moved = newFolder + "\\Path.ini";
                if (registryPoints) PointRegistryTo(moved);
                else plat::CopyText(g_pathIniFile, sizeof g_pathIniFile, moved);
            }
            plat::WritePrivateProfileString("Qvex", "DataPath", newFolder.c_str(), g_pathIniFile);
            ReadPathSettings(table, g_pathIniFile);
            for (int slot = 1; slot < kFolderSlots; ++slot) {
                const std::string path = table[slot];
                // Only paths under the old folder are rebased. From "D:\a" to "E:\b", the slot
                // "D:\a\temp\" keeps its tail "\temp\" and becomes "E:\b\temp\"; a folder the user
                // placed elsewhere is left as it is.
                if (StartsWith(path, oldFolder)) plat::CopyText(table[slot], sizeof table[slot], newFolder + path.substr(oldFolder.size()));
            }
            WritePathSettings(table, g_pathIniFile);
            SwitchTo(newFolder);
            out.switched = true;
        } else {
            // Saved first, because the file work of the log calls may change errno.
            const int code = errno;
            out.result = kFolderChangeMoveFailed;
            log("全てのフォルダ・ファイルの移動に失敗しました。\n");
            log(plat::Format("　Windowsエラーコード：%d\n", code));
            log("　Windowsエラーメッセージ：\n");
            log(plat::Format("　　%s\n", plat::LastError().c_str()));
        }
        log(plat::Format("　移動元：%s\n", oldFolder.c_str()));
        log(plat::Format("　移動先：%s\n", newFolder.c_str()));
        log("\n");
    } else {
        BuildDataFolderTable(table, newFolder.c_str());
        log("下記のファイル・フォルダのコピー・移動をしました。\n");
        log(plat::Format("　変更元：%s\n", oldFolder.c_str()));
        log(plat::Format("　変更先：%s\n", newFolder.c_str()));
        log("\n");
        // Recorded only when the new folder is there to hold the data.
        if (!plat::CreateFolders(newFolder.c_str())) {
            out.result = kFolderChangeNotCreated;
            log(plat::Format("　%s　の作成に失敗しました。\n", newFolder.c_str()));
        } else {
            out.result = kFolderChangeCopied;
            for (int slot = 1; slot < kFolderSlots; ++slot) {
                // Slots that no entry forms are empty in the new table and are skipped.
                if (!table[slot][0]) continue;
                plat::CreateFolders(table[slot]);
                // User data is moved and shipped content copied, so the old folder keeps its
                // shipped files. The temp slot matches neither branch: its folder is created but
                // its files stay behind.
                if (IsUserDataFolderIndex(slot)) MoveDataFolder(g_folderTable[slot], table[slot], out.logFile.c_str());
                else if (!IsTempFolderIndex(slot)) CopyDataFolder(g_folderTable[slot], table[slot], out.logFile.c_str());
            }
            MoveDataFile(oldFolder.c_str(), newFolder.c_str(), "qvex.ini", out.logFile.c_str());
            CopyDataFile(oldFolder.c_str(), newFolder.c_str(), "system_map.ini", out.logFile.c_str());
            CopyDataFile(oldFolder.c_str(), newFolder.c_str(), "Language.ini", out.logFile.c_str());
            if (registryPoints) {
                // The copy comes before the registry is pointed at the new file, so
                // RecordNewFolder then updates a Path.ini that already has the old one's other
                // settings. If the registry does not point to Path.ini, the file stays in place
                // and is only rewritten.
                CopyDataFile(oldFolder.c_str(), newFolder.c_str(), "Path.ini", out.logFile.c_str());
                PointRegistryTo(newFolder + "\\Path.ini");
            }
            RecordNewFolder(newFolder, table);
            SwitchTo(newFolder);
            out.switched = true;
        }
    }
    // The log is opened after failures too, as it holds the reasons.
    if (openLog) ShellOpenFile(out.logFile.c_str());
    return out;
}
