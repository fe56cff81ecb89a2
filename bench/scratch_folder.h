// A scratch folder for a benchmark's files: a run folder of the system temp folder, removed with
// all it holds when it goes (and cleared by the next run when a run is killed).
#pragma once

#include <string>

#include "platform/sys/run_folder.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"

namespace bench {

class ScratchFolder {
public:
    // tag: a plain name, part of the folder's name.
    explicit ScratchFolder(const char* tag) : folder_((std::string("velmora-") + tag).c_str()) {}

    // Made, and named in the program's form.
    bool Ok() const { return folder_.ok(); }
    // The folder in the program's form, ending in '\' (empty when not made).
    const std::string& Path() const { return folder_.internal(); }
    std::string In(const char* name) const { return Path() + name; }
    // Once made, it becomes the program's temp folder (rollback files and other temp data).
    void UseAsTempFolder() const {
        if (Ok()) plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, Path().c_str());
    }

private:
    plat::RunFolder folder_;
};

}  // namespace bench
