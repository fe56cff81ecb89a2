#include "platform/fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/fs/path.h"

namespace plat {
namespace {

// The spares made so far, by OS path. Never destroyed: a stack freed by another static object's
// destructor at exit still removes its spares.
std::set<std::string>& Spares() {
    static std::set<std::string>* const spares = new std::set<std::string>;
    return *spares;
}

// The spare in the folder of the OS path os.
std::string SpareOf(const std::string& os, const char* spareName) {
    const std::size_t slash = os.rfind('/');
    return (slash == std::string::npos ? std::string(".") : os.substr(0, slash)) + "/" + spareName;
}

bool Fail(const char* what, const std::string& path, int err) {
    SetLastError(std::string(what) + ": " + path + " (" + std::strerror(err) + ")");
    return false;
}

}  // namespace

FILE* ReusedAtomicFile::Open(const char* path) {
    Abort();
    std::string os;
    if (!ResolveForWrite(path, &os)) return nullptr;
    struct stat target;
    const bool exists = lstat(os.c_str(), &target) == 0;
    // A link or a folder: AtomicFile follows the one and refuses the other.
    if (exists && !S_ISREG(target.st_mode)) return plain_.Open(path, false);
    const std::string spare = SpareOf(os, spareName_);
    // The spare is never the target itself.
    if (spare == os) return plain_.Open(path, false);
    int fd = open(spare.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return plain_.Open(path, false);
    struct stat st;
    const bool stated = fstat(fd, &st) == 0;
    bool ours = stated && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
    if (stated && !ours && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink > 1) {
        // The file swapped out had a second name (LinkAtomically): that name keeps it, and the
        // spare starts anew.
        close(fd);
        fd = unlink(spare.c_str()) == 0
                 ? open(spare.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)
                 : -1;
        if (fd < 0) return plain_.Open(path, false);
        ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
    }
    // The save takes the mode the target has.
    const bool moded = ours && (!exists || (st.st_mode & 07777) == (target.st_mode & 07777) ||
                                fchmod(fd, target.st_mode & 07777) == 0);
    FILE* f = moded ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        close(fd);
        return plain_.Open(path, false);
    }
    Spares().insert(spare);
    file_ = f;
    spare_ = spare;
    target_ = os;
    return file_;
}

bool ReusedAtomicFile::Commit() {
    committed_ = FileStamp();
    if (!file_) {
        // Taken of the written file itself (its temporary name is its own until the rename).
        FILE* f = plain_.file();
        if (f && (fflush(f) != 0 || !GetFileStamp(f, &committed_))) committed_ = FileStamp();
        const bool ok = plain_.Commit(false);
        if (!ok) committed_ = FileStamp();
        return ok;
    }
    // What this save wrote ends the file: a spare longer than the save is cut after it.
    bool ok = fflush(file_) == 0 && !ferror(file_);
    const off_t end = ok ? ftello(file_) : -1;
    ok = ok && end >= 0 && ftruncate(fileno(file_), end) == 0;
    // Of the file this save wrote, not of whatever the spare's name holds when it is swapped.
    ok = ok && GetFileStamp(file_, &committed_);
    int err = errno;
    if (fclose(file_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    file_ = nullptr;
    if (ok && renameat2(AT_FDCWD, spare_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
        // No target yet, or a file system that cannot swap: the save takes the name, no spare stays.
        ok = (errno == ENOENT || errno == EINVAL || errno == ENOSYS) && rename(spare_.c_str(), target_.c_str()) == 0;
        err = errno;
        if (ok) Spares().erase(spare_);
    }
    if (!ok) {
        unlink(spare_.c_str());
        Spares().erase(spare_);
        Fail("cannot write", target_, err);
        committed_ = FileStamp();
    }
    spare_.clear();
    target_.clear();
    return ok;
}

void ReusedAtomicFile::Abort() {
    plain_.Abort();
    if (!file_) return;
    fclose(file_);
    file_ = nullptr;
    unlink(spare_.c_str());
    Spares().erase(spare_);
    spare_.clear();
    target_.clear();
}

void ReusedAtomicFile::RemoveSpares() {
    for (const std::string& spare : Spares()) unlink(spare.c_str());
    Spares().clear();
}

bool LinkAtomically(const char* existing, const char* path, FileStamp* stamp) {
    std::string from, to;
    if (!ResolveExisting(existing, &from) || !ResolveForWrite(path, &to)) return false;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    struct stat target;
    if (lstat(to.c_str(), &target) == 0 && (!S_ISREG(target.st_mode) || target.st_uid != geteuid())) return false;
    const std::size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : to.substr(0, slash);
    const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    const std::string temp = folder + "/." + name + "." + std::to_string(getpid()) + ".link";
    unlink(temp.c_str());  // left by a killed run of this process id
    if (link(from.c_str(), temp.c_str()) != 0) return false;
    // Swapped with the file named before, which then goes with the temporary name. A rename over
    // it would do the same in one step, but some file systems then write the new file out to disk
    // at once, and the rollback files are rewritten many times a minute.
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        unlink(temp.c_str());  // the file named before
    } else {
        // No file named before, or a file system that cannot swap: the link takes the name.
        const bool renamed = (errno == ENOENT || errno == EINVAL || errno == ENOSYS) && rename(temp.c_str(), to.c_str()) == 0;
        if (!renamed) {
            unlink(temp.c_str());
            return false;
        }
    }
    return !stamp || GetFileStamp(path, stamp);
}

}  // namespace plat
