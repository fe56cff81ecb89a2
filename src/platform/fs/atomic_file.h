// Saving files over and over (the rollback files, rewritten at every point of a run).
#pragma once
#include <cstdio>
#include <string>

#include "platform/fs/file.h"

namespace plat {

// Each save is written whole into a spare file in the target's folder, which then changes places
// with the target in one step, so a crash at any moment leaves the previous save whole. The file
// it replaced becomes the spare the next save in that folder writes over, whichever file it saves:
// the system keeps the pages of one file instead of making a file and dropping one at every save,
// and the folder holds one file more. Binary, never synced (temp data). Where the spare cannot
// serve (the target or the spare is no plain file of this user, the file system cannot swap
// names) the save goes through AtomicFile as any other. One save at a time in a folder.
class ReusedAtomicFile {
public:
    // spareName: the spare's name in the folder (a plain name, hidden by a leading '.').
    explicit ReusedAtomicFile(const char* spareName) : spareName_(spareName) {}
    ~ReusedAtomicFile() { Abort(); }
    ReusedAtomicFile(const ReusedAtomicFile&) = delete;
    ReusedAtomicFile& operator=(const ReusedAtomicFile&) = delete;

    FILE* Open(const char* path);
    // The save takes the target's place; false (target untouched) after a write error.
    bool Commit();
    // The file the last Commit put in the target's place, as it was written: the file found
    // under that name later differs from it when anything else wrote there since.
    const FileStamp& committed() const { return committed_; }
    // Without Commit the target is left alone and the spare removed.
    void Abort();

    // Removes the spares every save of this process left (its saves are over).
    static void RemoveSpares();

private:
    const char* const spareName_;
    AtomicFile plain_;
    FILE* file_ = nullptr;  // on the spare
    std::string spare_;
    std::string target_;
    FileStamp committed_;
};

// The file at existing gets path as a second name in one step (the file path named before, if
// any, stays whole until then). stamp: the file's, as its new name shows it. False, path
// untouched, where the file system has no second names or either name is no plain file of this
// user. A file with two names is never written over as a spare (its other name would change).
bool LinkAtomically(const char* existing, const char* path, FileStamp* stamp);

}  // namespace plat
