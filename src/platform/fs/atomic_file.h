// Saving one file over and over (the rollback files, rewritten at every point of a run).
#pragma once
#include <cstdio>
#include <string>

#include "platform/fs/file.h"

namespace plat {

// Each save is written whole into a spare file beside the target (".<name>.spare", hidden), which
// then changes places with the target in one step, so a crash at any moment leaves the previous
// save whole. The file it replaced becomes the spare the next save writes over: the system keeps
// its pages instead of making a file and dropping one at every save. Binary, never synced (temp
// data). Where a spare cannot serve (the target or the spare name is no plain file of this user,
// the file system cannot swap names) the save goes through AtomicFile as any other.
class ReusedAtomicFile {
public:
    ReusedAtomicFile() = default;
    ~ReusedAtomicFile() { Abort(); }
    ReusedAtomicFile(const ReusedAtomicFile&) = delete;
    ReusedAtomicFile& operator=(const ReusedAtomicFile&) = delete;

    FILE* Open(const char* path);
    // The save takes the target's place; false (target untouched) after a write error.
    bool Commit();
    // Without Commit the target is left alone and the spare removed.
    void Abort();

    // Removes the spares every save of this process left (its saves are over).
    static void RemoveSpares();

private:
    AtomicFile plain_;
    FILE* file_ = nullptr;  // on the spare
    std::string spare_;
    std::string target_;
};

}  // namespace plat
