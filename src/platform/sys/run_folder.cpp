#include "platform/sys/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/fs/path.h"

namespace plat {
namespace {

const char kLockName[] = ".lock";

void RemoveTree(const std::string& os) {
    std::error_code ignored;
    std::filesystem::remove_all(os, ignored);  // removes links, never follows them
}

// Takes the lock of a stale folder (one of ours, already checked to be a real folder): its lock
// file is a plain file of this user that nobody holds. The lock is kept in *fd while the folder
// is removed, so that two runs never clear the same folder.
bool TakeStaleLock(const std::string& os, int* fd) {
    const std::string lock = os + "/" + kLockName;
    const int f = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (f < 0) return false;
    struct stat st;
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || flock(f, LOCK_EX | LOCK_NB) != 0) {
        close(f);
        return false;
    }
    *fd = f;
    return true;
}

}  // namespace

std::string SystemTempFolder() {
    const char* env = std::getenv("TMPDIR");
    struct stat st;
    if (env && env[0] == '/' && stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string t = env;
        while (t.size() > 1 && t.back() == '/') t.pop_back();
        return t;
    }
    return "/tmp";
}

int RemoveStaleRunFolders(const std::string& base, const char* prefix) {
    const std::string start = std::string(prefix) + "-";
    std::vector<std::string> names;
    if (DIR* d = opendir(base.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strncmp(e->d_name, start.c_str(), start.size()) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    int removed = 0;
    for (const std::string& name : names) {
        const std::string os = base + "/" + name;
        struct stat st;
        if (lstat(os.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
        int lock;
        if (!TakeStaleLock(os, &lock)) continue;
        RemoveTree(os);
        close(lock);
        ++removed;
    }
    return removed;
}

RunFolder::RunFolder(const char* prefix, const std::string& base) {
    RemoveStaleRunFolders(base, prefix);
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return;
    const std::string os = buf.data();
    // The lock file is locked before it gets its name: no other run ever finds it free while this
    // one lives. Until then the folder has no lock file and is left alone.
    const std::string fresh = os + "/.lock-new";
    const int fd = open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::string internal;
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || rename(fresh.c_str(), (os + "/" + kLockName).c_str()) != 0 ||
        !FromOsPath(os + "/", &internal)) {
        if (fd >= 0) close(fd);
        RemoveTree(os);
        return;
    }
    os_ = os;
    internal_ = internal;
    lock_ = fd;
    owner_ = getpid();
}

RunFolder::~RunFolder() {
    if (internal_.empty() || getpid() != owner_) return;
    RemoveTree(os_);
    close(lock_);
}

}  // namespace plat
