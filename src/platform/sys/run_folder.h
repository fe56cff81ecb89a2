// Private scratch folders of the tools (velmora-dia, the fuzz harnesses, the sample-line builder)
// in the system temp folder. A run that is killed cannot remove its folder, so every run marks
// its own as in use and clears the ones earlier runs left behind.
//
// The mark is a lock: the folder holds the file ".lock", locked (flock) by the run that made the
// folder for as long as that run, or a process forked from it, is alive; the system drops the lock
// when the last of them ends, however it ends. Only a folder of this user, of the same prefix,
// whose lock file is a plain file that nobody holds locked, is stale. A folder without a lock
// file (made some other way) and anything that is not a folder are never touched.
#pragma once
#include <sys/types.h>

#include <string>

namespace plat {

// $TMPDIR when it names a folder, else /tmp (OS path, no trailing '/').
std::string SystemTempFolder();

// Removes the stale folders "<prefix>-*" of the OS folder base; returns how many it removed.
int RemoveStaleRunFolders(const std::string& base, const char* prefix);

class RunFolder {
public:
    // Clears the stale folders of prefix in base (default: the system temp folder), then makes
    // "<base>/<prefix>-XXXXXX" and takes its lock. ok() is false when that failed.
    explicit RunFolder(const char* prefix, const std::string& base = SystemTempFolder());
    // Removes the folder with everything in it; in a forked child it does nothing, the folder
    // belongs to the process that made it.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool ok() const { return !internal_.empty(); }
    const std::string& os() const { return os_; }              // no trailing '/'
    const std::string& internal() const { return internal_; }  // program form, ends with '\'

private:
    std::string os_, internal_;
    int lock_ = -1;
    pid_t owner_ = 0;
};

}  // namespace plat
