// A temporary folder for tests, addressed both by its OS path and by the program's own path
// form (CP932, '\' separators, trailing '\').
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/path.h"

class TempFolder {
public:
    TempFolder() {
        char tmpl[] = "/tmp/velmora-model-XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (d) os_ = d;
        std::string p;
        if (d && plat::FromOsPath(os_, &p)) program_ = p + "\\";
    }
    ~TempFolder() {
        if (!os_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(os_, ignored);
        }
    }
    const std::string& Os() const { return os_; }
    // The folder in the program's form, ending in '\'.
    const std::string& Path() const { return program_; }
    // name is CP932 (a plain literal); the result is the program path of the entry.
    std::string In(const char* name) const { return program_ + name; }
    // Writes bytes into a file given by its OS-relative UTF-8 name (u8 literal).
    void Write(const std::string& utf8Name, const std::string& bytes) const {
        FILE* f = std::fopen((os_ + "/" + utf8Name).c_str(), "wb");
        ASSERT_NE(nullptr, f) << utf8Name;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string Read(const std::string& utf8Name) const {
        std::string s;
        FILE* f = std::fopen((os_ + "/" + utf8Name).c_str(), "rb");
        if (!f) return "<missing>";
        int c;
        while ((c = std::getc(f)) != EOF) s.push_back(static_cast<char>(c));
        std::fclose(f);
        return s;
    }

private:
    std::string os_;
    std::string program_;
};
