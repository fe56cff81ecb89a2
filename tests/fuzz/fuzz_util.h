// Helpers shared by the fuzz harnesses: a private scratch folder per process.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/run_folder.h"

namespace fuzz {

// The scratch folder, made at the first use in a process and removed at its exit; a run that is
// killed (a crash, a time-out under the fuzzer) leaves it to the next run to clear.
inline const plat::RunFolder& Folder() {
    static plat::RunFolder folder("velmora-fuzz");
    if (!folder.ok()) std::abort();
    return folder;
}

// Its OS path (no trailing '/') and the same folder in the program's path form, ending with '\'.
inline const std::string& ScratchOs() { return Folder().os(); }
inline const std::string& Scratch() { return Folder().internal(); }

inline void WriteOsFile(const std::string& os, const unsigned char* data, size_t size) {
    std::FILE* f = std::fopen(os.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

inline std::string ReadOsFile(const std::string& os) {
    std::string out;
    std::FILE* f = std::fopen(os.c_str(), "rb");
    if (!f) std::abort();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// Names of an OS folder other than "." and "..".
inline std::vector<std::string> Entries(const std::string& os) {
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

}  // namespace fuzz
