// The small line with the disruption lists, the text templates, a warning holder whose popup is
// scripted, warning settings that put every warning on the message list, and a scratch temp
// folder for the warning log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/accident.h"
#include "model/temp_folder.h"
#include "platform/sys/message_box.h"
#include "services/view_manager.h"
#include "sim/disruption_generation.h"
#include "sim/disruption_tick.h"
#include "sim/sim_line_fixture.h"
#include "sim/train_warnings.h"

namespace simtest {

// The popup as the dialog behaves towards the core: a line list emptied when the clock has moved
// since the last clearing, and the clock paused by every addition.
class ScriptedPopup : public PopupWarningWindowBase {
public:
    void* WindowHandle() override { return this; }
    void AddWarning(const char* text) override {
        ClearWhenMoved();
        lines.push_back(text);
        Pause();
    }
    void ShowTrainWarnings() override {
        ClearWhenMoved();
        for (int t = 1; IsTrainIndex(t); ++t)
            if (g_trains[t].warningText[0]) lines.push_back(g_trains[t].warningText);
        Pause();
        ++trainShows;
    }
    WindowRect GetRect() override { return rect; }
    void MoveTo(const WindowRect& r) override {
        rect = r;
        ++moves;
    }
    void Destroy() override { destroyed = true; }

    std::vector<std::string> lines;
    WindowRect rect;
    int moves = 0;
    int trainShows = 0;
    int savedRunning = 0;
    bool destroyed = false;

private:
    void ClearWhenMoved() {
        if (g_simTime == lastClear_) return;
        lines.clear();
        lastClear_ = g_simTime;
    }
    void Pause() {
        savedRunning = g_simRunning;
        g_simRunning = 0;
    }
    int lastClear_ = 0;
};

class DisruptionTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        savedTemp_ = g_folderTable[kFolderSystemTemp];
        plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, temp_.Path());
        BuildLine();
        BuildAccidentTemplates();
        for (WarningSetting& s : g_warningSettings) s = WarningSetting{kWarnBeep, 0, "", ""};
        g_accidentRepairLevel = 1;
        g_accidentFrequencyLevel = 0;
        g_accidentMax = 10;
        ViewManager::Factories f;
        f.popupWarning = [this](void*, WarningManager*, int testMode) -> PopupWarningWindowBase* {
            popupModes_.push_back(testMode);
            popups_.push_back(std::make_unique<ScriptedPopup>());
            return popups_.back().get();
        };
        vm_.SetFactories(std::move(f));
        g_viewManager = &vm_;
    }
    void TearDown() override {
        warnings_.Close();
        g_viewManager = nullptr;
        FreeAllAccidentLists();
        g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = g_accidentUnitCount =
            g_accidentStationCount = 0;
        g_accidentBetweenCapacity = g_accidentRailCapacity = g_accidentPointCapacity = g_accidentUnitCapacity =
            g_accidentStationCapacity = 0;
        FreeAccidentTemplates();
        for (WarningSetting& s : g_warningSettings) s = WarningSetting{};
        g_accidentRepairLevel = 1;
        g_accidentFrequencyLevel = 0;
        g_accidentMax = 10;
        plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, savedTemp_);
        SimTest::TearDown();
    }

    // One phase 1 of a simulated second at the clock's next second.
    void Tick() {
        ++g_simTime;
        AccidentTick(&warnings_);
    }
    // Seconds through every phase, the warning check after each as the timer runs it.
    void RunWithWarnings(int n) {
        for (int k = 0; k < n && !g_simError; ++k) {
            RunSimulatedSecond(&vm_);
            warnings_.CheckTrainWarnings(1);
        }
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (int back = kMessageLines - 1; back >= 0; --back)
            if (const char* m = messages_.GetMessage(back); m && *m && std::string(m) != "　") out.push_back(m);
        return out;
    }
    // Lines of the warning log without their line ends.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> out;
        std::string all = temp_.Read("warning.log"), line;
        if (all == "<missing>") return out;
        for (char c : all) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line.push_back(c);
            }
        }
        return out;
    }

    static AccidentSchedule Schedule(int start, int end, int expected = 0, int intermediate = 0) {
        return AccidentSchedule{start, intermediate ? intermediate : start, expected ? expected : end, end};
    }
    static AccidentTexts Texts(const char* start, const char* end, const char* status = "") {
        AccidentTexts t{};
        plat::CopyText(t.text[kAccidentStartText], start);
        plat::CopyText(t.text[kAccidentStatusText], status);
        plat::CopyText(t.text[kAccidentEndText], end);
        return t;
    }

    TempFolder temp_;
    // The popups outlive the holder that destroys them.
    std::vector<std::unique_ptr<ScriptedPopup>> popups_;
    std::vector<int> popupModes_;
    WarningManager warnings_{nullptr, 0};
    ViewManager vm_{nullptr, &warnings_, nullptr};
    plat::ScriptedMessageBoxes boxes_;

private:
    std::string savedTemp_;
};

}  // namespace simtest
