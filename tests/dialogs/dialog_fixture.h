// A home of its own for dialog tests (HOME and XDG_CONFIG_HOME in a temp folder, with Documents
// and Desktop), the program's resources registered, and a runner that drives a modal dialog
// through its control ids while the message boxes it shows are answered from a script.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "platform/sys/message_box.h"
#include "platform/ui/dialog.h"
#include "resources/resources.h"

namespace dialogtest {

class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// One box as the dialog showed it, with the text of a control of the dialog at that moment.
struct Box {
    std::string text;
    std::string caption;
    unsigned type;
    std::string control;
};

class DialogTest : public ::testing::Test {
protected:
    DialogTest()
        : home_("HOME", tmp_.os()), config_("XDG_CONFIG_HOME", tmp_.Os(".config")) {
        tmp_.MakeFolder(".config");
        tmp_.MakeFolder("Documents");
        tmp_.MakeFolder("Desktop");
        plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
        res::RegisterResources();
    }
    ~DialogTest() override {
        plat::Dialog::SetModalHook(nullptr);
    }

    // Runs the dialog modally: drive acts on it once it is up (and must end it, or the runner
    // cancels it). Each box is answered from answers (then No for Yes/No, OK otherwise) and
    // recorded with the text of control watch.
    int Run(plat::Dialog& dialog, std::function<void(plat::Dialog&)> drive, std::deque<int> answers = {},
            int watch = 0) {
        boxes.clear();
        plat::Dialog* shown = &dialog;
        plat::MessageBoxHandler previous;
        // Installed once the dialog is up: the window layer puts its own boxes in place when
        // it starts.
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            previous = plat::SetMessageBoxHandler([&](void*, const char* text, const char* caption, unsigned type) {
                boxes.push_back({text, caption, type, watch ? shown->GetDlgItemText(watch) : ""});
                int answer = (type & plat::MB_TYPEMASK) == plat::MB_YESNO ? plat::IDNO : plat::IDOK;
                if (!answers.empty()) {
                    answer = answers.front();
                    answers.pop_front();
                }
                return answer;
            });
            drive(d);
            if (d.IsWindowVisible()) d.EndDialog(plat::IDCANCEL);
            plat::SetMessageBoxHandler(std::move(previous));
        });
        const int result = dialog.DoModal();
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_TRUE(answers.empty()) << answers.size() << " answers left over";
        return result;
    }

    // Internal path of a folder of the temp home ("Documents", "data\\temp").
    std::string In(const std::string& rel) const { return tmp_.In(rel); }

    plat_test::TempDir tmp_;
    std::vector<Box> boxes;

private:
    EnvVar home_, config_;
};

}  // namespace dialogtest
