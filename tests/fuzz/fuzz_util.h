// Helpers shared by the fuzz harnesses: a private scratch folder per process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs/path.h"

namespace fuzz {

// OS path of a scratch folder made once per process (removed at exit).
inline const std::string& ScratchOs() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/velmora-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        std::string d = tmpl;
        static std::string cleanup = "rm -rf '" + d + "'";
        std::atexit([] { (void)!std::system(cleanup.c_str()); });
        return d;
    }();
    return dir;
}

// The same folder in the program's path form, ending with '\'.
inline const std::string& Scratch() {
    static std::string dir = [] {
        std::string d;
        if (!plat::FromOsPath(ScratchOs() + "/", &d)) std::abort();
        return d;
    }();
    return dir;
}

inline void WriteOsFile(const std::string& os, const unsigned char* data, size_t size) {
    std::FILE* f = std::fopen(os.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace fuzz
