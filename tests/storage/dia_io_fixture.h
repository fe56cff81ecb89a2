// Fixture of the open and save tests: the full data set of the section tests, a data folder with
// its dia, log and picture folders in the scratch folder, a scripted file dialog, the message
// list, the busy lock, the rollback stack and a view manager without windows.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "services/busy_lock.h"
#include "services/view_manager.h"
#include "platform/fs/file.h"
#include "platform/sys/profile.h"
#include "run_state_fixture.h"
#include "scripted_shell.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "storage/dia_io.h"
#include "storage/rollback.h"
#include "storage/snapshot.h"
#include "timetable_sections_fixture.h"

namespace diaio_test {

class DiaIoTest : public sections_test::TimetableTest {
protected:
    void SetUp() override {
        TimetableTest::SetUp();
        stackRegistered_ = storage::FindSection(kSecStack) != nullptr;
        storage::RegisterStackSection();

        for (int i = 0; i < kFolderSlots; ++i) savedFolders_.push_back(g_folderTable[i]);
        SetFolder(kFolderDataKqb, "dia_data\\");
        SetFolder(kFolderDataKqw, "kqw_data\\");
        SetFolder(kFolderImage, "image\\");
        SetFolder(kFolderImage16, "image16\\");

        saved_ = Globals::Take();
        g_diaFilePath[0] = g_executedDataPath[0] = g_tempTextPath[0] = g_diaName[0] = '\0';
        plat::CopyText(g_systemMapIniFile, Path("system_map.ini").c_str());
        g_simActive = 1, g_simRunning = 0, g_simStarted = 0, g_timerEnabled = 1, g_dataModified = 0;
        g_simTime = 0;
        g_mapPosCheck = 0;  // the fixture's drawing coordinates do not join up

        g_messageList = &messages_;
        g_busyLock = &lock_;
        InitRollbackStack(&stack_);
        stack_.MinAvailPageFile = 0;
        g_rollbackStack = &stack_;

        storage::g_diaFileHooks = storage::DiaFileHooks{};
        shell_.fileDialog = [this](const FileDialogRequest& r, std::string* path) {
            requests_.push_back(Request{r, g_simActive, g_timerEnabled, lock_.IsBusy()});
            if (answers_.empty()) return false;
            *path = answers_.front();
            answers_.pop_front();
            return !path->empty();
        };
        shell_.closeWarningPopup = [this] { shellCalls_.push_back("closeWarningPopup"); };
        vm_.SetMainWindow(&shell_);
    }
    void TearDown() override {
        storage::g_diaFileHooks = storage::DiaFileHooks{};
        DestroySnapshot(vm_.TakePendingSnapshot());
        FreeRollbackStack(&stack_);
        g_rollbackStack = nullptr;
        g_resetRunTotalsHook = nullptr;
        g_busyLock = nullptr;
        g_messageList = nullptr;
        saved_.Put();
        for (int i = 0; i < kFolderSlots; ++i) plat::CopyText(g_folderTable[i], kFolderPathSize, savedFolders_[i]);
        if (!stackRegistered_) storage::UnregisterSection(kSecStack);
        TimetableTest::TearDown();
    }

    void SetFolder(int slot, const std::string& name) {
        ASSERT_TRUE(plat::CreateFolders(Path(name).c_str()));
        plat::CopyText(g_folderTable[slot], kFolderPathSize, Path(name));
    }

    // ---- the file dialog ----

    struct Request {
        storage::FileDialogRequest request;
        int simActive;     // the flags and the lock while the dialog was up
        int timerEnabled;
        bool busy;
    };
    // The dialog's next answer: a path, or "" for Cancel.
    void Choose(const std::string& path) { answers_.push_back(path); }



    // ---- the data ----

    // The full data set, with twin rails of one length (the rail check's condition) and no
    // pictures named.
    void FillLine() {
        FillEverything();
        for (int i = 1; i <= g_railCount; ++i) g_rails[i].length = 100 * ((i + 1) / 2);
        for (int i = 1; i <= g_seriesCount; ++i) g_series[i].image[0] = g_series[i].image16[0] = '\0';
    }

    // ---- saving and opening by hand ----

    // Saves the live data under a name of the scratch folder through the Save As command.
    int SaveAs(const std::string& name, Snapshot* snapshot = nullptr) {
        Choose(Path(name));
        return vm_.SaveDiaDataAs(snapshot, &main_);
    }
    int Open(const std::string& name) { return vm_.OpenDataFile(Path(name).c_str(), nullptr, nullptr, &main_); }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (int back = kMessageLines - 1; back >= 0; --back)
            if (const char* m = messages_.GetMessage(back); m && *m) out.push_back(m);
        return out;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& b : Boxes()) out.push_back(b.caption);
        return out;
    }
    std::string Ini(const char* section, const char* key) const {
        return plat::ReadProfileString(section, key, "<none>", g_systemMapIniFile);
    }

    // The globals a test changes.
    struct Globals {
        std::string dia, executed, text, name, systemMap;
        int active, running, started, timer, modified, time, posCheck;
        static Globals Take() {
            return Globals{g_diaFilePath, g_executedDataPath, g_tempTextPath, g_diaName, g_systemMapIniFile,
                           g_simActive,   g_simRunning,       g_simStarted,   g_timerEnabled, g_dataModified,
                           g_simTime,     g_mapPosCheck};
        }
        void Put() const {
            plat::CopyText(g_diaFilePath, dia.c_str());
            plat::CopyText(g_executedDataPath, executed.c_str());
            plat::CopyText(g_tempTextPath, text.c_str());
            plat::CopyText(g_diaName, name.c_str());
            plat::CopyText(g_systemMapIniFile, systemMap.c_str());
            g_simActive = active, g_simRunning = running, g_simStarted = started, g_timerEnabled = timer;
            g_dataModified = modified, g_simTime = time, g_mapPosCheck = posCheck;
        }
    };

    int main_ = 0;  // the owner window handle the commands are given
    std::vector<std::string> shellCalls_;
    ScriptedShell shell_{&main_};
    MessageList messages_;
    BusyLock lock_{&main_};
    RollbackStack stack_{};
    ViewManager vm_{&main_, nullptr, nullptr};
    std::deque<std::string> answers_;
    std::vector<Request> requests_;

private:
    std::vector<std::string> savedFolders_;
    Globals saved_{};
    bool stackRegistered_ = false;
};

}  // namespace diaio_test
