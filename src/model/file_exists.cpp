#include "model/file_exists.h"

#include <string>

#include "platform/fs/file.h"
#include "platform/text/cp932.h"

int PathExists(const char* pattern, int wantFile, int wantDir) {
    if (!pattern || !*pattern) return 0;
    return plat::PathExists(pattern, wantFile != 0, wantDir != 0) ? 1 : 0;
}

int DirExists(const char* path) {
    if (!path || !*path) return 0;
    // The whole path (a fixed 255-byte copy would test a cut one), less one '\' that is a
    // character of its own: the last byte of 表 or ソ is 0x5C too.
    std::string copy = path;
    plat::StripTrailingBackslash(copy);
    return PathExists(copy.c_str(), 0, 1);
}

int FileExists(const char* path) { return PathExists(path, 1, 0); }

int FileExistsIn(const char* folder, const char* name) {
    std::string p = std::string(folder ? folder : "") + (name ? name : "");
    return FileExists(p.c_str());
}
