// The simulation control's surroundings for tests: the small line, a scratch data folder with
// its temp and log folders and a settings file, the busy lock, the rollback stack, the caption, a
// view manager whose main window answers the dialogs as the test says and whose private messages
// are recorded, and scripted boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_fakes.h"
#include "services/busy_lock.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "services/window_title.h"
#include "model/temp_folder.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "scripted_shell.h"
#include "sim/sim_line_fixture.h"
#include "storage/dia_io.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "storage/train_sections.h"
#include "velmora_source_paths.h"

namespace simtest {

constexpr int kDeparture = 6 * 3600;

class ControlTest : public SimTest {
protected:
    // A file below the source folder, opened as the program opens it.
    void OpenShipped(const char* file) {
        std::string path;
        ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/" + file, &path));
        ASSERT_EQ(1, vm_.OpenDataFile(path.c_str(), nullptr, nullptr, &owner_));
    }
    void SetUp() override {
        SimTest::SetUp();
        for (int i = 0; i < kFolderSlots; ++i) savedFolders_.push_back(g_folderTable[i]);
        plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, temp_.Path());
        plat::CopyText(g_folderTable[kFolderDataLog], kFolderPathSize, temp_.Path());
        ini_ = temp_.In("qvex.ini");
        storage::EnsureSectionsRegistered();
        if (!storage::FindSection(kSecStack)) storage::RegisterStackSection();

        InitRollbackStack(&stack_);
        stack_.MinAvailPageFile = 0;
        g_rollbackStack = &stack_;
        g_busyLock = &lock_;
        g_windowTitle = &title_;
        vm_.SetMainWindow(&shell_);
        g_viewManager = &vm_;
        WindowOps ops;
        ops.sendMessage = [this](void* w, unsigned m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
            posted_.push_back(plat::Format("%s 0x%x", log_.NameOf(w).c_str(), m));
            return 0;
        };
        savedOps_ = SetWindowOps(ops);
        log_.names[&owner_] = "owner";
        log_.names[&shellHandle_] = "main";
        InstallHeadlessSimulationHooks(vm_);
        shell_.timeDialog = [this](void*, const char* caption, int proposed, int* chosen) {
            dialogCaption_ = caption;
            proposedTime_ = proposed;
            if (targetTime_ <= 0) return 0;
            *chosen = targetTime_;
            return 1;
        };

        BuildLine();
        dia_ = AddDiagram("101", {{PlatformRail(1), kDeparture, DEV_DEPARTURE},
                                  {PlatformRail(2), kDeparture + 180, DEV_ARRIVAL},
                                  {PlatformRail(2), kDeparture + 240, DEV_DEPARTURE},
                                  {PlatformRail(3), kDeparture + 420, DEV_ARRIVAL}});
        train_ = AddTrain(dia_, PlatformRail(1));
        Settle();
        g_simTime = kDeparture - 120;
    }

    void TearDown() override {
        SetWindowOps(savedOps_);
        g_viewManager = nullptr;
        g_backupSettingsFileHook = nullptr;
        g_windowTitle = nullptr;
        g_busyLock = nullptr;
        g_rollbackStack = nullptr;
        FreeRollbackStack(&stack_);
        g_resetRunTotalsHook = nullptr;
        for (int i = 0; i < kFolderSlots; ++i) plat::CopyText(g_folderTable[i], kFolderPathSize, savedFolders_[i]);
        SimTest::TearDown();
    }

    // The backup option on, recorded in the scratch settings file.
    void BackupOn() {
        g_iniPath = ini_;
        g_backupSettingsFileHook = [] { return g_iniPath.c_str(); };
    }
    std::string Ini(const char* section, const char* key) {
        return plat::ReadProfileString(section, key, "<none>", ini_.c_str());
    }

    // Fires the timer until the clock reads t (or n firings); returns the periods it armed.
    std::vector<int> Fire(int n, SimTimerSettings settings = {}) {
        std::vector<int> periods;
        for (int k = 0; k < n; ++k) periods.push_back(SimulationTimerTick(vm_, settings));
        return periods;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (int back = kMessageLines - 1; back >= 0; --back)
            if (const char* m = messages_.GetMessage(back); m && *m && std::string(m) != "　") out.push_back(m);
        return out;
    }

    // The running state (or a snapshot) as text: what a snapshot file of it holds.
    static std::string Fingerprint(const Snapshot* of = nullptr) {
        Snapshot* s = nullptr;
        if (!of) {
            s = NewSnapshot(0);
            CaptureSnapshot(s);
        }
        std::FILE* f = std::tmpfile();
        WriteSnapshotFile(f, of ? of : s, true);
        DestroySnapshot(s);
        std::string text;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(f);
        return text;
    }

    Train& T() { return g_trains[train_]; }

    inline static std::string g_iniPath;
    TempFolder temp_;
    std::string ini_;
    apptest::CallLog log_;
    int shellHandle_ = 0;
    ScriptedShell shell_{&shellHandle_};
    int owner_ = 0;
    BusyLock lock_{&shellHandle_};
    RollbackStack stack_{};
    WindowTitle title_{nullptr};
    ViewManager vm_{&shellHandle_, nullptr, nullptr};
    plat::ScriptedMessageBoxes boxes_;
    std::vector<std::string> posted_;
    std::string dialogCaption_;
    int proposedTime_ = 0;
    int targetTime_ = 0;
    int dia_ = 0, train_ = 0;

private:
    std::vector<std::string> savedFolders_;
    WindowOps savedOps_;
};

}  // namespace simtest
