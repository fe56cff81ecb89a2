// A headless setting for the benchmarks that load a shipped line: a scratch temp folder, the
// message list, the rollback stack and a view manager without windows; every box takes its
// default answer and randomness is off.
#pragma once

#include <string>

#include "model/random.h"
#include "scratch_folder.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "sim/simulation_control.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "velmora_source_paths.h"

namespace bench {

struct HeadlessEnv {
    HeadlessEnv() {
        if (!scratch_.Ok()) error = "no temp folder";
        scratch_.UseAsTempFolder();
        g_systemMapIniFile[0] = '\0';
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned type) {
            return plat::DefaultMessageBoxResult(type);
        });
        storage::EnsureSectionsRegistered();
        storage::InstallLoadChecks();
        g_messageList = &messages;
        InitRollbackStack(&stack);
        g_rollbackStack = &stack;
        InstallHeadlessSimulationHooks(vm);
        g_useRandom = 0;
    }
    ~HeadlessEnv() {
        RemoveHeadlessSimulationHooks();
        g_messageList = nullptr;
        g_rollbackStack = nullptr;
        FreeRollbackStack(&stack);
        plat::SetMessageBoxHandler(nullptr);
    }
    static HeadlessEnv& Get() {
        static HeadlessEnv env;
        return env;
    }
    // A file of the source tree, by its path from the top.
    bool Load(const char* relative) {
        std::string path;
        if (!plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/" + relative, &path)) return false;
        return vm.OpenDataFile(path.c_str(), nullptr, nullptr, nullptr) == 1;
    }

    ScratchFolder scratch_{"bench"};  // made first, removed last
    std::string error;
    MessageList messages;
    RollbackStack stack{};
    ViewManager vm{nullptr, nullptr, nullptr};
};

}  // namespace bench
