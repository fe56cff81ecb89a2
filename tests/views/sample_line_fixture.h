// The shipped sample line loaded for the window tests, with the folders, sections, message list
// and rollback stack a load needs. With VELMORA_SCREENSHOT_DIR set, Keep saves a window's
// picture there as a PNG.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "model/accident.h"
#include "model/passenger.h"
#include "model/settings.h"
#include "model/temp_folder.h"
#include "model/train.h"
#include "model/random.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_private.h"
#include "resources/resources.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "sim/day_run.h"
#include "sim/simulation_control.h"
#include "sim/simulation_tick.h"
#include "sim/train_state.h"
#include "storage/accident_sections.h"
#include "storage/crew_texts.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/train_sections.h"
#include "storage/timetable_sections.h"
#include "velmora_source_paths.h"

namespace viewstest {

// The members are what the program's globals point at during a test: SetUp sets the pointers, and
// TearDown clears them before the members are destroyed. SetUp only prepares; a test loads the
// line itself by passing file_ to vm_.
class SampleLine : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnsureApplication();
        plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
        res::RegisterResources();
        std::string data;
        ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/", &data));
        // The folder table is global, so its entries are copied in slot order before the lines
        // below write to it. TearDown puts them back by the same index.
        for (int i = 0; i < kFolderSlots; ++i) saved_.push_back(g_folderTable[i]);
        const struct {
            int slot;
            const char* sub;
        } kSlots[] = {{kFolderSystemMap, "system_map\\"}, {kFolderDataSeries, "series_data\\"},
                     {kFolderImage, "image\\"},          {kFolderImage16, "image16\\"},
                     {kFolderSignalImage, "signal_image\\"}, {kFolderCrewMsg, "crew_msg\\"},
                     {kFolderSound, "sound"},            {kFolderTable, "table"},
                     {kFolderAcceleration, "table\\acceleration"}, {kFolderCurveLimit, "table\\curve_limit"}};
        // data already ends in a separator, so each subfolder name is simply appended to it.
        for (const auto& s : kSlots) plat::CopyText(g_folderTable[s.slot], kFolderPathSize, data + s.sub);
        plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, temp_.Path());
        plat::CopyText(g_folderTable[kFolderDataLog], kFolderPathSize, temp_.Path());
        storage::RegisterMissingSections();
        storage::InstallLoadChecks();
        g_messageList = &messages_;
        BuildAccidentTemplates();
        InitRollbackStack(&stack_);
        // Points are taken whatever memory the machine has free just now.
        stack_.MinAvailPhys = stack_.MinAvailPageFile = 0;
        g_rollbackStack = &stack_;
        g_viewManager = &vm_;
        InstallHeadlessSimulationHooks(vm_);
        g_useRandom = 0;
        file_ = data + "system_map\\ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb";
    }
    void TearDown() override {
        // Events still queued are delivered first, while the view manager, message list and hooks
        // are in place for their handlers.
        plat::Application::ProcessEvents();
        RemoveHeadlessSimulationHooks();
        g_viewManager = nullptr;
        g_messageList = nullptr;
        FreeAccidentTemplates();
        // The global is cleared before the stack is freed, so it never points at a freed stack.
        g_rollbackStack = nullptr;
        FreeRollbackStack(&stack_);
        for (int i = 0; i < kFolderSlots; ++i) plat::CopyText(g_folderTable[i], kFolderPathSize, saved_[i]);
        g_useRandom = 1;
        // A day run in the test can leave the simulation started; the next test must find it
        // stopped.
        g_simStarted = g_simRunning = 0;
    }

    // The frame as it stands on the screen (menus included), and its back buffer.
    static void Keep(plat::FrameWindow& w, const char* name) {
        // Without the variable no picture is taken. The results of the saves are not checked, so a
        // failed write does not fail a test.
        const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
        if (!dir) return;
        plat::Application::ProcessEvents();
        if (QWidget* top = plat::TopWidgetOf(&w)) top->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
        std::string path;
        // The back buffer gets a file of its own beside the grabbed frame: the name "log" gives
        // log.png and log_buffer.png.
        if (plat::FromOsPath(std::string(dir) + "/" + name + "_buffer.png", &path)) w.BackBuffer().SaveFile(path);
    }
    // Counts the pixels whose low 24 bits differ from white. The top byte is masked off, so
    // 0xFFFFFFFF counts as white too. Tests compare the count with a minimum to see that something
    // was drawn.
    static int NotWhite(const plat::Bitmap& b) {
        int n = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) n += (b.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }

    TempFolder temp_;
    MessageList messages_;
    RollbackStack stack_;
    ViewManager vm_{nullptr, nullptr, nullptr};
    // One entry for each folder slot, at the slot's own index.
    std::vector<std::string> saved_;
    std::string file_;
};

}  // namespace viewstest
