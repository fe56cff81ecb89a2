// Fuzz target: splitting a sectioned text file into a folder. Whatever the section names, every
// file written must stay inside that folder.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "platform/sys/message_box.h"
#include "storage/container.h"

namespace {

// Only the input file and the split folder may be in the scratch folder, and the split folder
// holds plain files only.
void CheckNothingEscaped() {
    DIR* d = opendir(fuzz::ScratchOs().c_str());
    if (!d) std::abort();
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == ".." || n == "in.kqp" || n == "split") continue;
        std::abort();
    }
    closedir(d);
    std::string split = fuzz::ScratchOs() + "/split";
    d = opendir(split.c_str());
    if (!d) std::abort();
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (lstat((split + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
    }
    closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        std::string split = fuzz::ScratchOs() + "/split";
        return mkdir(split.c_str(), 0700) == 0;
    }();
    if (!ready) std::abort();
    fuzz::WriteOsFile(fuzz::ScratchOs() + "/in.kqp", data, size);
    char header[storage::kPathSize];
    std::string folder = fuzz::Scratch() + "split\\";
    int ok = storage::SplitSectionedFileInto(folder.c_str(), (fuzz::Scratch() + "in.kqp").c_str(), header,
                                             "kqd", nullptr);
    if (ok && std::string(header).compare(0, folder.size(), folder) != 0) std::abort();
    CheckNothingEscaped();
    return 0;
}
