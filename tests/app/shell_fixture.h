// A temporary home with XDG folders and a program folder, and a main shell with a recording
// frame, for the start-up and shut-down tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_startup.h"
#include "app/main_settings.h"
#include "app/main_shell.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "storage/dia_io.h"
#include "storage/imports.h"
#include "velmora_source_paths.h"

namespace shelltest {

namespace fs = std::filesystem;

inline std::string Internal(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(plat::FromOsPath(p.string(), &s)) << p;
    return s;
}
inline fs::path Os(const std::string& internal) {
    std::string s;
    EXPECT_TRUE(plat::ToOsPath(internal, &s)) << internal;
    return s;
}
inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// HOME, XDG_CONFIG_HOME (the registry stand-in) and the documents folder in a fresh folder, the
// program folder "prog" inside "programs" beside them; every global path of the start-up empty.
class TempMachine : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmora_shell_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        home_ = root_ / "home";
        documents_ = home_ / "Documents";
        programs_ = root_ / "programs";
        program_ = programs_ / "prog";
        fs::create_directories(documents_);
        fs::create_directories(home_ / ".config");
        fs::create_directories(program_);
        Save("HOME");
        Save("XDG_CONFIG_HOME");
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        ClearGlobals();
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value.first) setenv(name.c_str(), value.second.c_str(), 1);
            else unsetenv(name.c_str());
        }
        ClearGlobals();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void ClearGlobals() {
        g_dataFolder[0] = g_programFolder[0] = g_pathIniFile[0] = g_languageIniFile[0] = '\0';
        g_newDataFolder[0] = g_settingsIniFile[0] = g_systemMapIniFile[0] = '\0';
        for (auto& slot : g_folderTable) slot[0] = '\0';
        g_englishUi = 0;
    }
    void Save(const char* name) {
        const char* v = std::getenv(name);
        saved_[name] = {v != nullptr, v ? v : ""};
    }
    // The shipped sub-folders of the source tree's data linked into the program folder.
    void ShipData() {
        for (const char* sub : {"system_map", "series_data", "image", "image16", "signal_image", "crew_msg", "sound",
                                "table"})
            fs::create_directory_symlink(fs::path(VELMORA_SOURCE_DIR) / "data" / sub, program_ / sub);
    }
    // Start-up with the program folder, its parent as the program-files folder when asked.
    StartupOutcome Start(bool inProgramFiles) {
        StartupMachine m;
        m.programFolder = Internal(program_);
        m.programFilesFolder = inProgramFiles ? Internal(programs_) : Internal(root_ / "elsewhere");
        return RunApplicationStartup(m);
    }

    fs::path root_, home_, documents_, programs_, program_;
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

// The frame of a main shell, recording what is asked of it.
class RecordingShell : public MainShell {
public:
    ~RecordingShell() override {
        if (!dataFreed()) FreeAllData();
    }
    struct TimerSet {
        unsigned id;
        int ms;
    };
    std::vector<TimerSet> timers;
    std::vector<unsigned> killed;
    std::map<int, bool> checks;
    int destroyed = 0;
    WindowRect rect{10, 20, 810, 620};
    bool iconic = false;
    int dataFolderDialogs = 0;
    std::string chosenDataFolder;  // the data-folder dialog's choice (program form); empty: Cancel
    int startupModeAnswer = plat::IDOK;
    int startupModeChoice = 0;
    int startupModePreset = -1;
    bool shift = false;
    // The named windows the test can open (by NamedWindow), made by this maker.
    std::function<ViewWindow*(int)> makeWindow;

    int LastTimer() const { return timers.empty() ? -1 : timers.back().ms; }

protected:
    void* FrameHandle() override { return this; }
    void FrameSetTimer(unsigned id, int ms) override { timers.push_back({id, ms}); }
    void FrameKillTimer(unsigned id) override { killed.push_back(id); }
    void FrameCheckMenu(int command, bool checked) override { checks[command] = checked; }
    WindowRect FrameRect() override { return rect; }
    bool FrameIconic() override { return iconic; }
    bool FrameZoomed() override { return false; }
    void FrameDestroy() override { ++destroyed; }
    bool ShiftKeyDown() override { return shift; }
    int RunDataFolderDialog() override {
        ++dataFolderDialogs;
        if (chosenDataFolder.empty()) return plat::IDCANCEL;
        plat::CopyText(g_newDataFolder, sizeof g_newDataFolder, chosenDataFolder);
        return plat::IDOK;
    }
    int RunStartupModeDialog(int preset, int* chosen) override {
        startupModePreset = preset;
        *chosen = startupModeChoice;
        return startupModeAnswer;
    }
    ViewWindow* CreateNamedWindow(int window) override { return makeWindow ? makeWindow(window) : nullptr; }
    void BeforeNamedWindowCloses(int window, ViewWindow*) override { closing.push_back(window); }

public:
    std::vector<int> closing;
};

}  // namespace shelltest
