// The log window: the latest train events, newest first, one line each.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "views/common/child_window.h"

struct LogEntry;

namespace views {

// The six pieces of one log line: consist, train number, place, scheduled time with its mark,
// delay, load, already padded.
using LogLine = std::array<std::string, 6>;
LogLine FormatLogLine(const LogEntry& e);
// The lines of the ring, newest first (at most the 49 it keeps).
std::vector<LogLine> LogLines();
// Where each piece of a line starts, measured by width: each after the one before it, with one
// blank between two pieces that would touch (a name longer than its column ends in no blank).
std::array<int, 6> LogPieceLefts(const LogLine& line, const std::function<int(const std::string&)>& width);

class LogWindow : public OperationFrame<LogWindowBase> {
public:
    static constexpr IniRect kRect{"LogWindow", 0, 450, 380, 580};
    // The English track names and late mark make a late train's line longer.
    static constexpr int kEnglishRight = 410;
    // The default rectangle in the interface's language.
    static IniRect DefaultRect();
    LogWindow(plat::Window* mainWindow, ViewManager* vm);
    // Its rectangle, unless minimised or maximised (the main window calls it as the window closes).
    void SaveSettings() { SaveWindowRect(kRect.section, *this); }
    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;

protected:
    void Draw(plat::DC& dc) override;
};

// Opens the log window (the main window keeps it in the view manager's slot).
LogWindow* OpenLogWindow(plat::Window* mainWindow, ViewManager* vm);

}  // namespace views
