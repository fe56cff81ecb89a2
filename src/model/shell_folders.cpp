/*
 * Fetches a folder from the platform layer as a string and hands it to the caller's fixed buffer
 * through one shared helper, which makes the size check and the result the same for all three
 * folders.
 */
#include "model/shell_folders.h"

#include <cstring>
#include <string>

#include "platform/sys/system.h"

namespace {

// A folder for the callers' buffers; refused rather than cut when it does not fit.
int FolderOut(bool ok, const std::string& folder, char* out, int outSize) {
    if (!out || outSize <= 0) return 0;
    // Emptied before the checks, so a failed call leaves an empty string, not old content.
    out[0] = '\0';
    // One byte is kept for the terminator: a buffer of 260 takes at most 259 bytes.
    if (!ok || static_cast<int>(folder.size()) > outSize - 1) return 0;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return 1;
}

}  // namespace

int GetProgramFilesDir(char* out, int outSize) {
    std::string folder;
    bool ok = plat::GetProgramFilesFolder(&folder);
    return FolderOut(ok, folder, out, outSize);
}

int GetMyDocumentsDir(char* out, int outSize) {
    std::string folder;
    bool ok = plat::GetDocumentsFolder(&folder);
    return FolderOut(ok, folder, out, outSize);
}

int GetDesktopDir(char* out, int outSize) {
    std::string folder;
    bool ok = plat::GetDesktopFolder(&folder);
    return FolderOut(ok, folder, out, outSize);
}
