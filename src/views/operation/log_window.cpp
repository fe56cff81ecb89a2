/*
 * Turns recorded train events into rows of six padded text pieces and paints them. Draw gets its
 * rows from LogLines, which passes each entry through FormatLogLine; LogPieceLefts then places the
 * pieces by measured width. The text is built again at each paint from the shared unit, diagram
 * and rail tables, so a row shows the names those tables hold now. Closing only sends a message to
 * the main window.
 */
#include "views/operation/log_window.h"

#include <algorithm>
#include <cstring>

#include "model/diagram.h"
#include "model/rail.h"
#include "model/run_record.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "platform/ui/resource.h"
#include "resources/resource_ids.h"
#include "services/main_window_messages.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "views/operation/train_labels.h"

namespace views {

LogLine FormatLogLine(const LogEntry& e) {
    LogLine l;
    const char* unit = IsUnitIndex(e.unit) ? g_units[e.unit].name : "";
    l[0] = PaddedString(plat::Format("%s編成　", unit), 6, 2);
    const char* number = e.diagram > 0 ? (IsDiagramIndex(e.diagram) ? g_diagrams[e.diagram].trainNumber : "")
                                       : "ダイヤ外";
    l[1] = PaddedString(number, 6, 1);
    l[2] = PaddedString(IsRailIndex(e.rail) ? g_rails[e.rail].name : "", 9, 1);
    // A kind without a mark leaves the time piece empty. Times are seconds of the day: 36754 gives
    // 10:12:34.
    const char* mark = e.kind == 1   ? "発 "
                       : e.kind == 7 ? "運 "
                       : e.kind == 2 ? "着 "
                       : e.kind == 3 ? "通 "
                       : e.kind == 9 ? "着 "
                                     : nullptr;
    if (mark)
        l[3] = plat::Format("%02d:%02d:%02d", e.scheduled / 3600, e.scheduled / 60 % 60, e.scheduled % 60) + mark;
    std::string delay;
    // Kinds 3 and 9 leave the delay blank. Elsewhere a scheduled time of 0 counts as no delay, and
    // early trains also read 定刻.
    if (e.kind != 3 && e.kind != 9) {
        const int d = e.scheduled != 0 ? e.actual - e.scheduled : 0;
        delay = d > 0 ? DelayText(d) : std::string("定刻");
    }
    l[4] = PaddedString(delay, 7, 2);
    l[5] = plat::Format("%3d%%", e.load);
    return l;
}

std::vector<LogLine> LogLines() {
    const LogEntry* entries[kLogEntrySlots];
    const int n = RecentLogEntries(entries, kLogEntrySlots);
    std::vector<LogLine> lines;
    for (int i = 0; i < n; ++i) lines.push_back(FormatLogLine(*entries[i]));
    return lines;
}

namespace {

bool IsBlank(const char* c) { return *c == ' ' || std::strncmp(c, "　", 2) == 0; }

bool StartsWithBlank(const std::string& s) { return s.empty() || IsBlank(s.c_str()); }

// Walks whole characters from the front, because the second byte of a CP932 character can look
// like the start of another. An empty piece counts as blank, so it adds no gap.
bool EndsWithBlank(const std::string& s) {
    const char* last = nullptr;
    for (const char* c = s.c_str(); *c; c += plat::CharLength(c)) last = c;
    return !last || IsBlank(last);
}

}  // namespace

std::array<int, 6> LogPieceLefts(const LogLine& line, const std::function<int(const std::string&)>& width) {
    std::array<int, 6> lefts{};
    int x = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
        lefts[k] = x;
        x += width(line[k]);
        // With widths 40 and 50 and a blank of 5, the second piece starts at 40 if either side has
        // a blank, otherwise at 45.
        if (k + 1 < line.size() && !EndsWithBlank(line[k]) && !StartsWithBlank(line[k + 1])) x += width(" ");
    }
    return lefts;
}

IniRect LogWindow::DefaultRect() {
    IniRect r = kRect;
    if (g_englishUi) r.right = kEnglishRight;
    return r;
}

LogWindow::LogWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    CreateFrame(plat::LoadString(IDS_LOG_WINDOW), plat::WS_OVERLAPPEDWINDOW, ReadWindowRect(DefaultRect()));
}

void LogWindow::OnClose() { SendToMain(kMsgCloseLogWindow); }

void LogWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    if (vk == plat::VK_UP || vk == plat::VK_DOWN) return;
    PassKey(vk);
}

void LogWindow::Draw(plat::DC& dc) {
    if (!g_logWritePos) return;
    const WindowTextScope scope(dc);
    int y = 0;
    for (const LogLine& line : LogLines()) {
        // A row that starts inside the window is still drawn when its lower part is cut off.
        if (y >= ClientHeight()) break;
        const std::array<int, 6> lefts =
            LogPieceLefts(line, [&dc](const std::string& text) { return dc.GetTextExtent(text).cx; });
        int h = 0;
        for (std::size_t k = 0; k < line.size(); ++k) {
            dc.TextOut(lefts[k], y, line[k]);
            h = std::max(h, dc.GetTextExtent(line[k]).cy);
        }
        y += h;
    }
}

LogWindow* OpenLogWindow(plat::Window* mainWindow, ViewManager* vm) {
    auto* w = new LogWindow(mainWindow, vm);
    if (vm) vm->SetLogWindow(w);
    return w;
}

}  // namespace views
