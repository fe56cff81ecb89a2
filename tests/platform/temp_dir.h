// A fresh folder per test, removed with everything in it afterwards.
#pragma once
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fs/path.h"

namespace plat_test {

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/plat_test.XXXXXX";
        if (char* made = mkdtemp(&tmpl[0])) os_ = made;
        plat::FromOsPath(os_, &path_);
    }
    ~TempDir() {
        if (!os_.empty())
            nftw(os_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); },
                 16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Internal path (CP932, '\') and OS path of the folder itself.
    const std::string& path() const { return path_; }
    const std::string& os() const { return os_; }
    // Internal path of a CP932 relative name ("sub\\表.txt").
    std::string In(const std::string& rel) const { return path_ + "\\" + rel; }
    // OS path of a UTF-8 relative name ("sub/表.txt").
    std::string Os(const std::string& rel) const { return os_ + "/" + rel; }

    // Direct OS access, so tests check the layer against the real file system.
    void Write(const std::string& relUtf8, const std::string& bytes) const {
        std::ofstream(Os(relUtf8), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relUtf8) const {
        std::ifstream in(Os(relUtf8), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Exists(const std::string& relUtf8) const {
        struct stat st;
        return lstat(Os(relUtf8).c_str(), &st) == 0;
    }
    void MakeFolder(const std::string& relUtf8) const { mkdir(Os(relUtf8).c_str(), 0777); }

private:
    std::string os_;
    std::string path_;
};

}  // namespace plat_test
