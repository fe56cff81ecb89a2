// The File, Simulation, Dia and Map commands of the main menu that open files, run the settings
// dialogs of those menus and renumber the timetable. The dialogs themselves are the frame's
// (FrameRunDialog); everything around them is here, without a display.
#include <string>

#include "app/key_handler.h"
#include "app/main_shell.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "model/shell_open.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "resources/command_ids.h"
#include "services/busy_lock.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/texts.h"
#include "services/view_manager.h"
#include "services/window_title.h"
#include "sim/passenger_routes.h"
#include "storage/crew_texts.h"
#include "storage/dia_io.h"
#include "storage/imports.h"
#include "storage/load_checks.h"
#include "storage/run_log.h"
#include "storage/snapshot.h"
#include "storage/windia.h"

namespace {

constexpr char kNumberingCaption[] = "列車番号自動設定確認";

}  // namespace

int MainShell::AskUnderLock(const char* text, const char* caption, unsigned type) {
    return MessageBoxUnderLock(kKindMainWindow, FrameHandle(), text, caption, type);
}

int MainShell::RunDialogUnderLock(int command, int* value, std::string* text) {
    BusyHold hold(g_busyLock, kKindMainWindow);
    return FrameRunDialog(command, value, text);
}

bool MainShell::ChooseFile(FileDialogRequest request, std::string* path) {
    request.owner = FrameHandle();
    BusyHold hold(g_busyLock, kKindMainWindow);
    return FileDialog(request, path);
}

bool MainShell::OnFileDiaMapCommand(int command) {
    void* handle = FrameHandle();
    ViewManager& vm = *viewManager_;
    switch (command) {
        case ID_FILE_IMPORT_WINDIA: ImportWinDiaCommand(); return true;
        case ID_FILE_SELECT_SYSTEM_MAP: SelectSystemMap(); return true;
        case ID_FILE_OPEN_USER_DIA: vm.OpenDiaData(0, handle); return true;
        case ID_FILE_OPEN_RUNNING_DATA: vm.OpenDiaData(1, handle); return true;
        case ID_FILE_WRITE_USER_DIA: WriteInPlace(false); return true;
        case ID_FILE_WRITE_RUNNING_DATA: WriteInPlace(true); return true;
        case ID_FILE_WRITE_AS_USER_DIA: vm.SaveDiaDataAs(nullptr, handle); return true;
        case ID_FILE_WRITE_AS_RUNNING_DATA: WriteRunningDataAs(); return true;
        case ID_FILE_IMPORT: {
            SteppingHold stepping;
            FileDialogRequest r;
            r.defaultExtension = "kqi";
            r.filter = "インポート情報データ(*.kqi)|*.kqi||";
            r.fileMustExist = true;
            std::string path;
            if (ChooseFile(r, &path)) storage::ImportFileList(vm, path.c_str(), handle);
            return true;
        }
        case ID_FILE_OPEN_CREW_MESSAGE: {
            SteppingHold stepping;
            FileDialogRequest r;
            r.defaultExtension = "kqc";
            r.fileName = plat::Format("%s.ini", g_folderTable[kFolderCrewMsg]);
            r.filter = "車内放送データ(*.kqc)|*.kqc|旧車内放送データ(*.ini)|*.ini||";
            r.fileMustExist = true;
            std::string path;
            if (ChooseFile(r, &path)) {
                // Read as a missing file, one that cannot be read would empty every text: the texts
                // stay as they are, and the failure is told instead of the setting.
                std::string bytes;
                if (!plat::ReadFileBytes(path.c_str(), &bytes)) {
                    AskUnderLock(plat::Format("読み込みファイル'%s'は開けませんでした。\n",
                                              plat::PathForDisplay(path).c_str()).c_str(),
                                 "ファイル読み込みエラー", plat::MB_OK);
                    return true;
                }
                storage::LoadCrewMessages(path.c_str(), handle);
                MarkDataModified(1);  // the crew texts are saved with the dia
                AskUnderLock("車内放送データが設定されました。", "設定完了", plat::MB_OK);
            }
            return true;
        }
        case ID_FILE_OUTPUT_TEXT_LOG_FILE: {
            SteppingHold stepping;
            FileDialogRequest r;
            r.open = false;
            r.defaultExtension = "log";
            r.initialFolder = g_folderTable[kFolderDataLog];
            r.overwritePrompt = true;
            r.filter = g_englishUi ? "Text Log File(*.log)|*.log|CSV Log File(*.csv)|*.csv||"
                                   : "テキスト形式ログファイル(*.log)|*.log|ＣＳＶ形式ログファイル(*.csv)|*.csv||";
            std::string path;
            if (ChooseFile(r, &path)) {
                if (plat::EqualNoCase(plat::PathExtension(path).c_str(), ".csv"))
                    WriteCsvRunLog(path.c_str(), handle);
                else
                    WriteTextRunLog(path.c_str(), handle);
            }
            return true;
        }
        case ID_FILE_OPEN_TEXT_LOG_FOLDER: ShellOpenFile(g_folderTable[kFolderDataLog]); return true;
        case ID_FILE_OUTPUT_DIA_LOG:
            if (g_simStarted) BuildRecordedDiagrams();
            vm.ChooseSaveFile(0, 1, nullptr, handle);
            return true;
        case ID_FILE_OPEN_DIA_LOG_FOLDER: ShellOpenFile(g_folderTable[kFolderDataKqw]); return true;
        case ID_FILE_CHANGE_DATA_FOLDER: {
            int answer = 0;
            {
                BusyHold hold(g_busyLock, kKindMainWindow);
                answer = RunDataFolderDialog();
            }
            if (answer == plat::IDOK) OnClose();
            return true;
        }
        case ID_SIMULATION_ROLLBACK: Rollback(); return true;
        case ID_DIA_ASSIGN_PER_UNIT: NumberTrainsPerUnit(); return true;
        case ID_DIA_ASSIGN_SERIAL: NumberTrainsSerially(); return true;
        case ID_DIA_AUTOMATIC_DESTINATION:
            if (AskUnderLock("全てのダイヤの行先表示を自動設定します。\nよろしいですか？", "行先表示自動設定確認",
                             plat::MB_YESNO) != plat::IDYES)
                return true;
            for (int d = 1; d <= g_diagramCount; ++d)
                if (IsDiagramIndex(d) && g_diagrams[d].direction != 0) AutoSetDestination(d);
            MarkDataModified(1);
            RefreshAfterOptions();
            return true;
        case ID_DIA_SIMULATION_START_TIME:
            // The start time is saved with the dia, and it sets the clock: the dia graph's clock line
            // and the board move with it, which before a start nothing else redraws.
            if (RunDialogUnderLock(command) == plat::IDOK) {
                MarkDataModified(1);
                RefreshAfterOptions();
            }
            RedrawBackBuffer();
            return true;
        case ID_DIA_DIA_TYPE:
            if (RunDialogUnderLock(command) == plat::IDOK) MarkDataModified(1);
            RefreshAfterOptions();
            return true;
        case ID_DIA_DIA_TIME_UNIT:  // the unit and standard times are saved with the dia
        case ID_DIA_STATION_STOP_TIME:
            if (RunDialogUnderLock(command) == plat::IDOK) MarkDataModified(1);
            return true;
        case ID_DIA_VELOCITY_TYPE:  // the dia edit window's caption names the type
        case ID_DIA_DIA_PROPERTY:   // the timetable and the dia graph head their pages with the title
            if (RunDialogUnderLock(command) != plat::IDOK) return true;
            MarkDataModified(1);
            RefreshAfterOptions();  // before a start nothing else redraws them
            return true;
        case ID_DIA_SAFETY_DEVICE:
            if (g_mapSetting.SignalVersion < 1042) {
                AskUnderLock("このマップは、バージョンが古いため、信号設定に対応していません。", "バージョンエラー", plat::MB_OK);
                return true;
            }
            if (RunDialogUnderLock(command) == plat::IDOK) MarkDataModified(1);
            return true;
        case ID_MAP_CHANGE_ELECTRIFICATION: {
            // A map without track connections has no first one to offer.
            int kind = IsPRailIndex(1) ? g_pRails[1].electrification : 0;
            if (RunDialogUnderLock(command, &kind, nullptr) != plat::IDOK) return true;
            for (int p = 1; p <= g_pRailCount; ++p) g_pRails[p].electrification = kind;
            MarkDataModified(1);
            RefreshAfterOptions();  // the dia edit window tells a dia that no longer fits its line
            return true;
        }
        case ID_MAP_SIGNAL_PROPERTY: return true;
        default: return false;
    }
}

void MainShell::ImportWinDiaCommand() {
    // The import replaces every table, as a load does: not under another window's dialog.
    if (g_busyLock && !g_busyLock->CheckNotBusy(FrameHandle())) return;
    // Nor beneath a run's open dia edit, as the greyed load items are.
    if (storage::RefusedDuringRunEdit(*viewManager_, FrameHandle())) return;
    // It leaves nothing of the data before: modified data are offered for saving first, as the
    // Open commands and a dropped dia file do.
    if (!storage::ConfirmSaveIfModified(*viewManager_, TextOpenDia(), TextOpenTitle(), FrameHandle())) return;
    SteppingHold stepping;
    g_timerEnabled = 0;
    char folder[kFolderPathSize] = "";
    plat::GetPrivateProfileString("Path", "LoadWdia", "", folder, sizeof folder, g_settingsIniFile);
    std::string start = folder;
    if (start.empty()) plat::GetDocumentsFolder(&start);
    FileDialogRequest r;
    r.defaultExtension = "dia";
    r.initialFolder = start;
    r.filter = "ダイヤデータファイル(*.dia)|*.dia||";
    r.fileMustExist = true;
    std::string path;
    if (ChooseFile(r, &path)) {
        plat::WritePrivateProfileString("Path", "LoadWdia", plat::PathFolder(path).c_str(), g_settingsIniFile);
        storage::ImportWinDiaFile(path.c_str(), FrameHandle());
    }
    g_timerEnabled = 1;
}

void MainShell::SelectSystemMap() {
    if (!storage::ConfirmSaveIfModified(*viewManager_, TextOpenMap(), TextOpenTitle(), FrameHandle())) return;
    SteppingHold stepping;
    std::string chosen;
    if (RunDialogUnderLock(ID_FILE_SELECT_SYSTEM_MAP, nullptr, &chosen) != plat::IDOK) return;
    if (viewManager_->OpenDataFile(chosen.c_str(), nullptr, nullptr, FrameHandle())) stepping.Keep();
    g_diaFilePath[0] = '\0';
    g_executedDataPath[0] = '\0';
}

void MainShell::WriteInPlace(bool executed) {
    const char* path = executed ? g_executedDataPath : g_diaFilePath;
    if (!path[0] || g_dataVersion != kCurrentDataVersion) {
        if (executed)
            WriteRunningDataAs();
        else
            viewManager_->SaveDiaDataAs(nullptr, FrameHandle());
        return;
    }
    Snapshot* snapshot = nullptr;
    if (executed) {
        snapshot = NewSnapshot(1);
        CaptureSnapshot(snapshot);
    }
    const std::string target = path;
    if (viewManager_->SaveDiaData(g_tempTextPath, target.c_str(), 0, snapshot, FrameHandle()) == 1) {
        if (g_messageList) {
            g_messageList->AddMessage(plat::Format("マップデータ「%s」を保存しました。", g_mapName).c_str());
            g_messageList->AddMessage("");
        }
        g_dataModified = 0;
        RedrawBackBuffer();
    }
    DestroySnapshot(snapshot);
}

void MainShell::WriteRunningDataAs() {
    Snapshot* snapshot = NewSnapshot(1);
    CaptureSnapshot(snapshot);
    viewManager_->SaveDiaDataAs(snapshot, FrameHandle());
    DestroySnapshot(snapshot);
}

void MainShell::Rollback() {
    // The rollback replaces the running tables: not beneath another window's dialog.
    if (g_busyLock && !g_busyLock->CheckNotBusy(FrameHandle())) return;
    g_fastSimTarget = 0;
    int answer = 0;
    const FollowedBeforeRollback before(*viewManager_);
    {
        SteppingHold stepping;
        answer = RunDialogUnderLock(ID_SIMULATION_ROLLBACK);
    }
    if (answer != plat::IDOK) return;
    ShowRestoredRollback(*viewManager_, before);
}

void MainShell::AfterRenumbering() {
    MarkDataModified(1);
    OnPrivateMessage(kMsgRedrawDiaEditWindow);
    OnPrivateMessage(kMsgShowEditedDia);
    // The timetable heads its columns and the status window its rows with the train numbers; the
    // command runs only before a start, when no tick redraws them.
    RefreshAfterOptions();
    RedrawBackBuffer();
}

void MainShell::NumberTrainsPerUnit() {
    if (AskUnderLock("全てのダイヤの列車番号を\n\n（編成名）＋（運用順）\n\nの形式で自動設定します。\nよろしいですか？",
                     kNumberingCaption, plat::MB_YESNO) != plat::IDYES)
        return;
    for (int u = 1; u <= g_unitCount; ++u) {
        if (!IsUnitIndex(u)) continue;
        int n = 0;
        // The chain may loop in damaged data: it is walked at most once per diagram.
        int steps = 0;
        for (int d = g_units[u].diagram; IsDiagramIndex(d) && steps <= g_diagramCount; d = g_diagrams[d].nextDiagram, ++steps) {
            Diagram& dg = g_diagrams[d];
            const int p = dg.direction == 1 ? 1 : 0;
            const int wanted = g_mapSetting.RightDown ? 1 - p : p;
            if ((n & 1) != wanted) ++n;
            plat::FormatText(dg.trainNumber, sizeof dg.trainNumber, "%s%02d", g_units[u].name, n);
        }
    }
    AfterRenumbering();
}

void MainShell::NumberTrainsSerially() {
    if (AskUnderLock("全てのダイヤの列車番号を通し番号で自動設定します。\nよろしいですか？", kNumberingCaption,
                     plat::MB_YESNO) != plat::IDYES)
        return;
    ComputeDiagramMeanTimes();
    AssignDiagramSerialOrder(g_diaSetting.base_target);
    int odd = 1, even = 2;
    for (int d : BuildSerialOrderIndex()) {
        if (!IsDiagramIndex(d)) continue;
        Diagram& dg = g_diagrams[d];
        if (dg.direction == 0 || dg.patternTemplate != 0) continue;
        const bool oddNumber = (dg.direction == 1) != (g_mapSetting.RightDown != 0);
        int& counter = oddNumber ? odd : even;
        plat::FormatText(dg.trainNumber, sizeof dg.trainNumber, "%d", counter);
        counter += 2;
    }
    AfterRenumbering();
}
