// Fuzz target: import lists (.kqi). The list lies in a folder beside the data folder with a few
// files it may name, and the data folder holds a symbolic link to a folder outside it. Whatever
// the list names, nothing may be written outside the data folder: the folder outside stays
// empty, the list's folder keeps exactly its files, and the data folder holds plain files and
// its own folders only. Every replacement asked about is confirmed.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_util.h"
#include "platform/sys/message_box.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "storage/imports.h"

namespace {

const std::string& Root() { return fuzz::ScratchOs(); }

std::set<std::string> Tree(const std::string& os) {
    std::set<std::string> out;
    std::error_code e;
    for (auto it = std::filesystem::recursive_directory_iterator(os, e);
         !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e))
        out.insert(it->path().string().substr(os.size()));
    if (e) std::abort();
    return out;
}

void Write(const std::string& os, const char* text) {
    fuzz::WriteOsFile(os, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// The data folder as every input starts with it.
void MakeData() {
    std::error_code e;
    std::filesystem::remove_all(Root() + "/data", e);
    if (e) std::abort();
    for (const char* sub : {"/data", "/data/sound", "/data/image"})
        if (mkdir((Root() + sub).c_str(), 0700) != 0) std::abort();
    Write(Root() + "/data/image/c.bmp", "old");
    if (symlink("../outside", (Root() + "/data/out").c_str()) != 0) std::abort();
}

int g_owner;  // stands for the window the boxes are shown on

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::set<std::string> lists;
    static bool ready = [] {
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned type) {
            return (type & plat::MB_TYPEMASK) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
        });
        for (const char* sub : {"/outside", "/lists", "/lists/sound", "/lists/image"})
            if (mkdir((Root() + sub).c_str(), 0700) != 0) return false;
        Write(Root() + "/lists/a.wav", "wave");
        Write(Root() + "/lists/sound/b.wav", "wave");
        Write(Root() + "/lists/image/c.bmp", "picture");
        Write(Root() + "/lists/in.kqi", "");
        std::strcpy(g_dataFolder, (fuzz::Scratch() + "data").c_str());
        lists = Tree(Root() + "/lists");
        return true;
    }();
    if (!ready) std::abort();
    MakeData();

    fuzz::WriteOsFile(Root() + "/lists/in.kqi", data, size);
    static ViewManager vm(&g_owner, nullptr, nullptr);
    storage::ImportFileList(vm, (fuzz::Scratch() + "lists\\in.kqi").c_str(), &g_owner);

    if (!Tree(Root() + "/outside").empty() || Tree(Root() + "/lists") != lists) std::abort();
    for (const std::string& name : Tree(Root() + "/data")) {
        if (name == "/out") continue;
        struct stat st;
        if (lstat((Root() + "/data" + name).c_str(), &st) != 0) std::abort();
        if (!S_ISREG(st.st_mode) && name != "/sound" && name != "/image") std::abort();
    }
    return 0;
}
