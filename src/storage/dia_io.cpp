// The view manager's file operations: opening a dia data file in any of its forms, applying the
// running state an executed-data file holds, and saving as plain text, packed dia data, executed
// data or a dia-format log.
#include "storage/dia_io.h"

#include <string>

#include "services/busy_lock.h"
#include "services/child_windows.h"
#include "services/main_window_messages.h"
#include "services/texts.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "services/window_title.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "storage/container.h"
#include "storage/dia_header.h"
#include "storage/load_checks.h"
#include "storage/packing.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/snapshot.h"

char g_diaFilePath[kDiaPathSize] = "";
char g_executedDataPath[kDiaPathSize] = "";
char g_tempTextPath[kDiaPathSize] = "";
char g_diaName[kDiaPathSize] = "";
char g_systemMapIniFile[kDiaPathSize] = "";

namespace storage {

DiaFileHooks g_diaFileHooks;

const char* DiaOpenFilter() {
    return Bi("ダイヤデータ(*.kqb)|*.kqb|旧ダイヤデータ(*.kqp)|*.kqp|旧ダイヤデータ(*.kqd)|*.kqd||",
              "Dia Data(*.kqb)|*.kqb|Old Dia Data(*.kqp)|*.kqp|Old Dia Data(*.kqd)|*.kqd||");
}
const char* ExecutedDataFilter() { return Bi("実行中データ(*.kqe)|*.kqe||", "Executed Data(*.kqe)|*.kqe||"); }
const char* DiaSaveFilter() {
    return Bi("ダイヤデータ(*.kqb)|*.kqb|旧ダイヤデータ(*.kqp)|*.kqp||",
              "Dia Data(*.kqb)|*.kqb|Old Dia Data(*.kqp)|*.kqp||");
}
const char* DiaLogFilter() { return Bi("ダイヤデータ(*.kqw)|*.kqw||", "Dia Data(*.kqw)|*.kqw||"); }

bool RefusedDuringRunEdit(const ViewManager& vm, void* parent) {
    if (!g_simStarted || !vm.diaEditWindow()) return false;
    BusyHold hold(g_busyLock, vm.LockKind(parent));
    plat::MessageBox(parent, kRunEditFirstText, "操作順序エラー", plat::MB_OK);
    return true;
}

}  // namespace storage

namespace {

using storage::FileDialogRequest;
using storage::g_diaFileHooks;

const char kReadError[] = "ファイル読み込みエラー";
const char kWriteError[] = "ファイル書き込みエラー";

template <class F>
void Call(const std::function<F>& f) {
    if (f) f();
}

std::string TempText() { return std::string(g_folderTable[kFolderSystemTemp]) + "temp.kqp"; }

bool FitsPath(const std::string& path) { return path.size() < static_cast<std::size_t>(kDiaPathSize); }

bool ExtensionIs(const std::string& path, const char* ext) {
    return plat::EqualNoCase(plat::PathExtension(path).c_str(), ext);
}

void FileBox(void* parent, const char* format, const std::string& path, const char* caption) {
    plat::MessageBox(parent, plat::Format(format, plat::PathForDisplay(path).c_str()).c_str(), caption, plat::MB_OK);
}

void AddMessage(const std::string& text) {
    if (g_messageList) g_messageList->AddMessage(text.c_str());
}

// The file dialog inside the busy lock. False on Cancel, without a dialog, or for a path that
// does not fit the current-file state (reported).
bool RunFileDialog(const ViewManager& vm, const FileDialogRequest& request, std::string* path) {
    MainWindowBase* shell = vm.mainWindow();
    if (!shell) return false;
    bool chosen;
    {
        BusyHold hold(g_busyLock, vm.LockKind(request.owner));
        chosen = shell->FileDialog(request, path);
    }
    if (!chosen || path->empty()) return false;
    if (!FitsPath(*path)) {
        FileBox(request.owner,
                request.open ? "読み込みファイル'%s'は開けませんでした。\n" : "書き込みファイル'%s'は開けませんでした。\n",
                *path, request.open ? kReadError : kWriteError);
        return false;
    }
    return true;
}

// The stack section carries the running state of executed data; saves and loads need it
// whichever families the table driver has registered.
void EnsureStackSection() {
    storage::EnsureSectionsRegistered();
    if (!storage::FindSection(kSecStack)) storage::RegisterStackSection();
}

void DropPendingSnapshot(ViewManager& vm) { DestroySnapshot(vm.TakePendingSnapshot()); }

void EmptyCurrentPaths() {
    g_diaFilePath[0] = '\0';
    g_executedDataPath[0] = '\0';
}

// The opened file's entry in system_map.ini.
void RecordInSystemMap() {
    if (!g_systemMapIniFile[0] || !g_diaName[0]) return;
    const char* ini = g_systemMapIniFile;
    plat::WritePrivateProfileString(g_diaName, "map_name", g_mapName, ini);
    const char* device = g_mapSetting.SafetyDevice == 0   ? "保安装置：ＡＴＣ"
                         : g_mapSetting.SafetyDevice == 2 ? "保安装置：デジタルＡＴＣ"
                         : g_mapSetting.SafetyDevice == 1 ? "保安装置：ＡＴＳ"
                                                          : nullptr;
    if (device) plat::WritePrivateProfileString(g_diaName, "保安装置", device, ini);
    plat::WritePrivateProfileString(g_diaName, "DiaTitle", g_diaSetting.DiaTitle, ini);
    plat::WritePrivateProfileString(g_diaName, "dia_comment", g_diaSetting.dia_comment, ini);
}

// Every window shows the new data.
void RefreshViewsAfterLoad(ViewManager& vm) {
    Call(g_diaFileHooks.updateSignals);
    // Refresh, not only a redraw: the panels' point boxes follow the new point count.
    vm.RefreshDisplayWindows();
    vm.UpdateDisplayWindowStates();
    ShowCommandBuffer();
    if (DiaEditControllerBase* c = vm.diaEditController()) c->TakeUndoSnapshot();
    if (DiagramWindowBase* w = vm.diagramWindow()) {
        w->SelectDia(0);
        w->FollowCurrentTime(1);
        w->OnEditMode();
        w->Relayout();
    }
    if (TimetableWindowBase* w = vm.timetableWindow()) {
        w->ApplyDisplayTarget();
        w->Redraw();
    }
    if (PassengerEditWindowBase* w = vm.passengerEditWindow()) w->Redraw();
    if (PassengerGraphWindowBase* w = vm.passengerGraphWindow()) {
        RebuildPassengerShares();
        w->CheckStationLinks();
        w->Redraw();
    }
    if (BoardWindowBase* w = vm.boardWindow()) w->Redraw();
    // The load emptied the ring of latest events the log window lists.
    if (LogWindowBase* w = vm.logWindow()) w->Redraw();
    if (TrainInfoWindowBase* w = vm.trainInfoWindow()) w->ClearTrains();
    if (RankingWindowBase* w = vm.rankingWindow()) w->Refresh();
    for (int i = 0; i < kDisplayWindowSlots; ++i)
        if (DisplayWindowBase* w = vm.displayWindow(i)) w->ResumeRowEdit();
}

// A name that leads out of its folder is never read for the picture, so it is not found either.
bool PictureMissing(const char* name, int folderSlot) {
    if (!name[0]) return false;
    return !plat::IsPlainRelativePath(name) || !plat::IsFile((std::string(g_folderTable[folderSlot]) + name).c_str());
}

// At most one box per load: the first series whose photo, or else whose icon, is named but
// not there.
void ReportMissingSeriesPictures(const ViewManager& vm, void* parent) {
    const int last = g_seriesCount < kSeriesMax ? g_seriesCount : kSeriesMax - 1;
    for (int i = 1; i <= last; ++i) {
        const Series& s = g_series[i];
        const char* text = nullptr;
        const char* caption = nullptr;
        if (PictureMissing(s.image, kFolderImage)) {
            text = "%sの形式写真が見つかりません。\n表示させるには、別途用意してインポートする必要があります。";
            caption = "形式写真エラー";
        } else if (PictureMissing(s.image16, kFolderImage16)) {
            text = "%sの形式アイコンが見つかりません。\n表示させるには、別途用意してインポートする必要があります。";
            caption = "形式アイコンエラー";
        }
        if (!text) continue;
        BusyHold hold(g_busyLock, vm.LockKind(parent));
        plat::MessageBox(parent, plat::Format(text, s.name).c_str(), caption, plat::MB_OK);
        return;
    }
}

// The load closes the dia edit and the passenger graph window (and the track panels the file
// lists as closed, below). A file dropped on one of them came with that window as the parent:
// from there on the load's boxes, and the open dialog of a Retry, go to the main window, since
// the closed window's handle is gone.
void* ParentOutlivingTheLoad(ViewManager& vm, void* parent) {
    ViewWindow* closing[] = {vm.diaEditWindow(), vm.passengerGraphWindow()};
    for (ViewWindow* w : closing)
        if (w && parent && w->WindowHandle() == parent) return vm.owner();
    return parent;
}

// One load of one file, without the Retry of the header reader: that only sets *retry, and the
// caller runs the open command again once this load has ended (with *parentSlot, which the load may
// have moved to the main window).
int LoadDataFile(ViewManager& vm, const char* path, const char* defaultExtension, const char* filter,
                 void** parentSlot, bool* retry) {
    void* parent = *parentSlot;
    if (g_busyLock && !g_busyLock->CheckNotBusy(parent)) return 0;

    std::string file = path ? path : "";
    if (defaultExtension && *defaultExtension) {
        FileDialogRequest request;
        request.open = true;
        request.defaultExtension = defaultExtension;
        request.initialFolder = file;
        request.filter = filter ? filter : "";
        request.fileMustExist = true;
        request.owner = parent;
        std::string chosen;
        if (!RunFileDialog(vm, request, &chosen)) return 0;
        file = chosen;
    }
    if (!FitsPath(file)) {
        FileBox(parent, "読み込みファイル'%s'は開けませんでした。\n", file, kReadError);
        return 0;
    }

    parent = *parentSlot = ParentOutlivingTheLoad(vm, parent);
    if (vm.diaEditWindow()) SendWindowMessage(vm.owner(), kMsgCloseDiaEditWindow);
    if (vm.passengerGraphWindow()) SendWindowMessage(vm.owner(), kMsgClosePassengerGraphWindow);
    if (MainWindowBase* shell = vm.mainWindow()) shell->CloseWarningPopup();
    FreeRecordedDiagrams();
    vm.SetRunFlags(1, 0);

    // The state the load ends in; nothing of it is in force before the load succeeded.
    std::string diaPath, executedPath, textPath;
    char header[storage::kPathSize] = "";
    bool unpacked = true;
    // The sections as the split wrote them, for the readers of this load.
    storage::KeptSections kept;
    if (ExtensionIs(file, ".kqb") || ExtensionIs(file, ".kqw") || ExtensionIs(file, ".kqe")) {
        // Executed data leaves no dia file to write back to: its dia came from elsewhere.
        (ExtensionIs(file, ".kqe") ? executedPath : diaPath) = file;
        textPath = TempText();
        std::string text;
        bool ended = false;
        unpacked = storage::UnpackNibbleText(file.c_str(), textPath.c_str(), parent, &text, &ended);
        if (unpacked && !ended) {
            // Every packed file is written with its end code: one without it was cut short, and
            // what its lost end held (the crew texts come last) would go unseen and be saved away.
            FileBox(parent,
                    Bi("読み込みファイル'%s'は、途中で切れているため、読み込めませんでした。\n",
                       "The file '%s' is cut short and could not be read.\n"),
                    file, kReadError);
            unpacked = false;
        }
        unpacked = unpacked && storage::SplitSectionedText(std::move(text), textPath.c_str(), file.c_str(), header,
                                                           "kqd", parent);
    } else if (ExtensionIs(file, ".kqp")) {
        textPath = file;
        unpacked = storage::SplitSectionedFile(textPath.c_str(), header, "kqd", parent) != 0;
    } else {
        // The old header with separate table files.
        textPath = TempText();
        plat::CopyText(header, file.c_str());
    }
    if (!unpacked) {
        EmptyCurrentPaths();
        return 0;
    }
    plat::CopyText(g_sectionPaths[kSecHeader], header);

    EnsureStackSection();
    storage::DiaHeaderHooks hooks;
    hooks.parent = parent;
    hooks.displayWindow = [&vm, &parent, &hooks, parentSlot](int i, bool open, const char* section,
                                                             const char* headerPath) {
        if (!open) {
            // The file may list as closed the track panel it was dropped on: the rest of the
            // load asks on the main window.
            DisplayWindowBase* w = vm.displayWindow(i);
            if (w && parent && w->WindowHandle() == parent) parent = hooks.parent = *parentSlot = vm.owner();
            vm.CloseDisplayWindow(i);
            return;
        }
        if (DisplayWindowBase* w = vm.OpenDisplayWindow(i)) w->LoadViewState(section, headerPath);
    };
    hooks.openDiaData = [retry] {
        *retry = true;
        return 0;
    };
    hooks.readTables = [&vm, &parent, &diaPath, &executedPath] {
        // The old data go from here. A load refused before keeps them, and a run started on
        // them stays started: else a save would write the running state as the timetable.
        g_simStarted = 0;
        DiscardRunStateOfOldData();  // rollback points and snapshots of the old data
        DropPendingSnapshot(vm);
        // The clock of the new data (the header gave its start time): the trains are made and
        // put on their first stops as standing since then, not since the time the old data's
        // run had reached, which held a train told to leave late until that time.
        g_simTime = g_startTime;
        // A conversion of the read data leaves no file to write back to: the load then ends
        // without current paths, so that the next save asks for a name.
        storage::DiaTableHooks& tableHooks = storage::g_diaTableHooks;
        const std::function<void()> outer = tableHooks.clearCurrentFilePaths;
        tableHooks.clearCurrentFilePaths = [&diaPath, &executedPath, &outer] {
            diaPath.clear();
            executedPath.clear();
            Call(outer);
        };
        const int read = storage::ReadDiaTables(parent);
        tableHooks.clearCurrentFilePaths = outer;
        vm.SetPendingSnapshot(storage::TakeLoadedSnapshot());
        return read;
    };
    hooks.requestFreeAll = [&vm] { vm.RequestFreeAll(); };
    hooks.loadWarningSettings = g_diaFileHooks.loadWarningSettings;
    hooks.checkRailData = [&vm, &parent] { return storage::CheckRailData(vm, parent); };
    hooks.setTimerEnabled = [](bool on) { g_timerEnabled = on ? 1 : 0; };
    if (!storage::ReadDiaHeader(hooks)) {
        DropPendingSnapshot(vm);
        EmptyCurrentPaths();
        return 0;
    }

    plat::CopyText(g_diaFilePath, diaPath.c_str());
    plat::CopyText(g_executedDataPath, executedPath.c_str());
    plat::CopyText(g_tempTextPath, textPath.c_str());
    plat::CopyText(g_diaName, plat::PathStem(file).c_str());
    g_dataModified = 0;
    RecordInSystemMap();
    g_simTime = g_startTime;

    RefreshViewsAfterLoad(vm);
    if (g_messageList) {
        g_messageList->Clear();
        AddMessage(plat::Format("マップデータ「%s」を開きました。", g_mapName));
        AddMessage("");
    }
    ReportMissingSeriesPictures(vm, parent);

    vm.RestoreRollback(vm.TakePendingSnapshot(), parent);
    return 1;
}

// The Open command once, without the Retry (see LoadDataFile).
int OpenCommand(ViewManager& vm, int executed, void** parent, bool* retry) {
    if (!storage::ConfirmSaveIfModified(vm, TextOpenDia(), TextOpenTitle(), *parent)) return 0;
    SteppingHold stepping;
    const int result = LoadDataFile(vm, g_folderTable[kFolderDataKqb], executed ? "kqe" : "kqb",
                                    executed ? storage::ExecutedDataFilter() : storage::DiaOpenFilter(), parent,
                                    retry);
    if (result) stepping.Keep();
    return result;
}

// The header reader's Retry: the open command again, after the failed load has ended.
int RetryOpen(ViewManager& vm, int result, bool retry, void* parent) {
    while (retry) {
        retry = false;
        result = OpenCommand(vm, 0, &parent, &retry);
    }
    return result;
}

}  // namespace

int ViewManager::OpenDiaData(int executed, void* parent) {
    if (storage::RefusedDuringRunEdit(*this, parent)) return 0;
    bool retry = false;
    const int result = OpenCommand(*this, executed, &parent, &retry);
    return RetryOpen(*this, result, retry, parent);
}

int ViewManager::OpenDataFile(const char* path, const char* defaultExtension, const char* filter, void* parent) {
    if (storage::RefusedDuringRunEdit(*this, parent)) return 0;
    bool retry = false;
    const int result = LoadDataFile(*this, path, defaultExtension, filter, &parent, &retry);
    return RetryOpen(*this, result, retry, parent);
}

void ViewManager::RestoreRollback(Snapshot* snapshot, void* parent) {
    if (!snapshot) return;
    if (g_diaFileHooks.startSimulation) g_diaFileHooks.startSimulation(parent);
    if (g_diaFileHooks.stopSimulation) g_diaFileHooks.stopSimulation(parent);
    const int restored = RestoreSnapshot(snapshot, parent);
    DestroySnapshot(snapshot);
    if (!restored) {
        plat::MessageBox(parent, "このロールバックデータは現在のデータのものではないため、復元できませんでした。\n",
                         "データエラー", plat::MB_OK);
        return;
    }
    Call(g_diaFileHooks.searchPassengerRoutes);
    AddManualRollbackPoint(g_rollbackStack);
    AddMessage("ロールバックデータを復元しました。");
    RedrawAllViews();
    ShowCommandBuffer();
}

int ViewManager::SaveDiaDataAs(Snapshot* snapshot, void* parent) {
    const int result = ChooseSaveFile(1, 0, snapshot, parent);
    if (result == 1) {
        AddMessage(plat::Format("マップデータ「%s」を保存しました。", g_mapName));
        AddMessage("");
        g_dataModified = 0;
        RedrawDisplayWindows();
        ShowCommandBuffer();
    }
    return result;
}

int ViewManager::ChooseSaveFile(int dia, int log, Snapshot* snapshot, void* parent) {
    SteppingHold stepping;
    g_timerEnabled = 0;

    FileDialogRequest request;
    request.open = false;
    request.overwritePrompt = true;
    request.owner = parent;
    if (snapshot) {
        request.defaultExtension = "kqe";
        request.filter = storage::ExecutedDataFilter();
        request.fileName = g_executedDataPath;
    } else if (dia) {
        request.defaultExtension = "kqb";
        request.filter = storage::DiaSaveFilter();
        request.fileName = g_diaFilePath;
    } else {
        request.defaultExtension = "kqw";
        request.filter = storage::DiaLogFilter();
    }
    if (request.fileName.empty())
        request.initialFolder = g_folderTable[!snapshot && !dia ? kFolderDataKqw : kFolderDataKqb];

    int result = 0;
    std::string chosen;
    if (RunFileDialog(*this, request, &chosen)) {
        std::string diaPath = g_diaFilePath, executedPath = g_executedDataPath, textPath, packedPath;
        if (ExtensionIs(chosen, ".kqb") || ExtensionIs(chosen, ".kqw")) {
            textPath = TempText();
            packedPath = diaPath = chosen;
            executedPath.clear();
        } else if (ExtensionIs(chosen, ".kqe")) {
            textPath = TempText();
            packedPath = executedPath = chosen;
        } else {
            textPath = chosen;
            diaPath.clear();
            executedPath.clear();
        }
        result = SaveDiaData(textPath.c_str(), packedPath.empty() ? nullptr : packedPath.c_str(), log, snapshot,
                             parent);
        // The current file changes only with a save that succeeded, and never to a log: a later
        // Write User Dia would write the timetable over the recorded runs.
        if (result == 1 && !log) {
            plat::CopyText(g_diaFilePath, diaPath.c_str());
            plat::CopyText(g_executedDataPath, executedPath.c_str());
            plat::CopyText(g_tempTextPath, textPath.c_str());
            plat::CopyText(g_diaName, plat::PathStem(chosen).c_str());
        }
    }

    g_timerEnabled = 1;
    return result;
}

int ViewManager::SaveDiaData(const char* textPath, const char* packedPath, int log, Snapshot* snapshot,
                             void* parent) {
    SteppingHold stepping;
    g_timerEnabled = 0;

    int result = 0;
    if (!SetSectionPathsForSave(g_folderTable[kFolderSystemTemp])) {
        FileBox(parent, "書き込みファイル'%s'は開けませんでした。\n", g_folderTable[kFolderSystemTemp], kWriteError);
    } else {
        EnsureStackSection();
        // With a packed file the text is a temporary: packed from memory, not flushed to the disk.
        const bool packed = packedPath && *packedPath;
        std::string text;
        result = storage::WriteSectionedDiaFile(textPath, log, snapshot, parent, packed ? &text : nullptr, !packed);
        if (result && packed) result = storage::PackNibbleText(textPath, packedPath, parent, &text);
    }

    g_timerEnabled = 1;
    return result ? 1 : 0;
}
