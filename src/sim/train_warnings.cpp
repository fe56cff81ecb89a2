#include "sim/train_warnings.h"

#include <cstdio>
#include <string>

#include "services/shell_settings.h"
#include "model/utility.h"
#include "platform/fs/file.h"
#include "services/run_state.h"

// Not built yet: no popup, no check.
void WarningManager::Close() {}
void WarningManager::CheckTrainWarnings(int) {}

const char* WarningLogPath() {
    static std::string path;
    const char* temp = g_folderTable[kFolderSystemTemp];
    path = temp[0] ? std::string(temp) + "warning.log" : std::string();
    return path.c_str();
}

void WriteWarningLog(const char* path, const char* text, int withTime, int newFile) {
    if (!path || !*path) return;
    std::FILE* f = plat::FOpen(path, newFile ? "w" : "a");
    if (!f) return;
    if (withTime) std::fprintf(f, "%s ", FormatClock(g_simTime, 1).c_str());
    std::fprintf(f, "%s\n", text ? text : "");
    std::fclose(f);
}
