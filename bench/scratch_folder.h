// A scratch folder under /tmp for a benchmark's files, removed with all it holds when it goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"

namespace bench {

class ScratchFolder {
public:
    // tag: a plain name, part of the folder's name.
    explicit ScratchFolder(const char* tag) {
        std::string pattern = std::string("/tmp/velmora-") + tag + "-XXXXXX";
        if (mkdtemp(pattern.data())) os_ = pattern;
        std::string path;
        if (!os_.empty() && plat::FromOsPath(os_ + "/", &path)) path_ = path;
    }
    ~ScratchFolder() {
        if (os_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(os_, ignored);  // removes links, never follows them
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Made, and named in the program's form.
    bool Ok() const { return !path_.empty(); }
    // The folder in the program's form, ending in '\' (empty when not made).
    const std::string& Path() const { return path_; }
    std::string In(const char* name) const { return path_ + name; }
    // Once made, it becomes the program's temp folder (rollback files and other temp data).
    void UseAsTempFolder() const {
        if (Ok()) plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, path_.c_str());
    }

private:
    std::string os_, path_;
};

}  // namespace bench
