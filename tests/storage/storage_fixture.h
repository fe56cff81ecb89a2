// Shared fixture of the storage tests: a scratch folder used as the temp folder, raw file access
// in OS terms, and a recorder of the message boxes with scripted answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services/shell_settings.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "platform/sys/message_box.h"

namespace storage_test {

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmora-storage-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        osDir_ = tmpl;
        ASSERT_TRUE(plat::FromOsPath(osDir_ + "/", &dir_));
        plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, dir_);
    }
    void TearDown() override {
        std::error_code failed;
        std::filesystem::remove_all(osDir_, failed);
        ASSERT_FALSE(failed) << failed.message();
    }

    // Internal path (CP932, '\') of a name in the scratch folder.
    std::string Path(const std::string& name) const { return dir_ + name; }
    std::string OsPath(const std::string& name) const { return osDir_ + "/" + name; }

    void WriteRaw(const std::string& name, const std::string& bytes) const {
        std::ofstream f(OsPath(name), std::ios::binary);
        f << bytes;
    }
    std::string ReadRaw(const std::string& name) const {
        std::ifstream f(OsPath(name), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool Exists(const std::string& name) const {
        std::ifstream f(OsPath(name), std::ios::binary);
        return f.good();
    }

    const std::vector<plat::ScriptedMessageBoxes::Shown>& Boxes() const { return boxes_.shown(); }

    plat::ScriptedMessageBoxes boxes_;
    std::string dir_;    // internal form, ends with '\'
    std::string osDir_;  // OS form, no trailing '/'
};

// "\n" -> "\r\n", the on-disk form of a text.
inline std::string Crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace storage_test
