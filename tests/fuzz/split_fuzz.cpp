// Fuzz target: splitting a sectioned text file into a folder. Whatever the section names, every
// file written must stay inside that folder.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/sys/message_box.h"
#include "storage/container.h"

namespace {

// The harness works in its own sub-folder of the scratch folder, beside the scratch folder's lock.
std::string WorkOs() { return fuzz::ScratchOs() + "/work"; }
std::string Work() { return fuzz::Scratch() + "work\\"; }

// Names of an OS folder other than "." and "..".
std::vector<std::string> Entries(const std::string& os) {
    std::vector<std::string> names;
    DIR* d = opendir(os.c_str());
    if (!d) std::abort();
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
}

// Only the input file and the split folder may be in the work folder (and nothing new beside
// it), and the split folder holds plain files only.
void CheckNothingEscaped() {
    for (const std::string& n : Entries(fuzz::ScratchOs()))
        if (n != ".lock" && n != "work") std::abort();
    for (const std::string& n : Entries(WorkOs()))
        if (n != "in.kqp" && n != "split") std::abort();
    const std::string split = WorkOs() + "/split";
    for (const std::string& n : Entries(split)) {
        struct stat st;
        if (lstat((split + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        return mkdir(WorkOs().c_str(), 0700) == 0 && mkdir((WorkOs() + "/split").c_str(), 0700) == 0;
    }();
    if (!ready) std::abort();
    fuzz::WriteOsFile(WorkOs() + "/in.kqp", data, size);
    char header[storage::kPathSize];
    std::string folder = Work() + "split\\";
    int ok = storage::SplitSectionedFileInto(folder.c_str(), (Work() + "in.kqp").c_str(), header,
                                             "kqd", nullptr);
    if (ok && std::string(header).compare(0, folder.size(), folder) != 0) std::abort();
    CheckNothingEscaped();
    return 0;
}
