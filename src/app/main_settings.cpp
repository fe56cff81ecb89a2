/*
 * Turns the settings ini into the state of the main window and back, mends saved window rectangles
 * and makes missing data sub-folders. ReadMainSettings puts some keys into MainSettings and others
 * straight into globals of other modules; WriteMainSettings collects them again, with the values
 * of the run coming from ShutdownValues. Nothing but equal section and key names ties the two
 * together, so a key renamed in one must be renamed in the other. Rectangles are widened to
 * Rect64, given a usable size first and a usable place second, and narrowed at the end.
 */
#include "app/main_settings.h"

#include <cstdint>
#include <string>

#include "app/app_startup.h"
#include "app/line_style.h"
#include "model/accident.h"
#include "model/passenger_setting.h"
#include "model/track_conflict.h"
#include "model/file_exists.h"
#include "platform/fs/file.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/disruption_generation.h"
#include "storage/rollback.h"

char g_settingsIniFile[256] = "";
int g_useUndo = 1;
int g_backupEnabled = 1;
int g_extensionEnabled = 0;
int g_toolWindowStyle = 0;
int g_mainWindowCreated = 0;

namespace {

// Indexed by NamedWindow, so the order must follow that enum; two swapped names would make the
// windows trade their saved state.
constexpr const char* kSections[kNamedWindowCount] = {
    "DiaGramWindow", "TimeTableWindow",      "LogWindow", "BoardWindow",     "RankingWindow",
    "PassengerEditWindow", "PassengerGraphWindow", "MsgWindow", "TrainInfoWindow", "DiaEditWindow",
};

struct StyleDefault {
    int id, forLine, penStyle, width, r, g, b;
    const char* name;
};
// The position here becomes the index in the style array, while the id in the first column names
// the ini section: the first entry has index 0 but is saved under MainWindowLine17.
constexpr StyleDefault kStyles[kMainLineStyleCount] = {
    {17, 0, 0, 250, 255, 255, 255, "ジャンプ文字"},
    {18, 0, 0, 250, 0, 0, 0, "駅描画－文字色"},
    {19, 0, 0, 250, 128, 128, 128, "駅描画－背景色"},
    {20, 1, 2, 250, 255, 255, 255, "列番強調表示－乗車列車"},
    {21, 1, 2, 250, 128, 128, 128, "列番強調表示－追従列車"},
    {0, 0, 0, 250, 255, 255, 255, "ポイント－手動制御"},
    {1, 0, 0, 250, 0, 0, 255, "ポイント－復位制御－定位"},
    {2, 0, 0, 250, 255, 0, 255, "ポイント－復位制御－反位"},
    {3, 0, 0, 250, 0, 255, 0, "ポイント－要求制御"},
    {4, 0, 0, 250, 255, 255, 0, "ポイント－通知制御"},
    {5, 0, 0, 250, 0, 128, 0, "ポイント－順序制御"},
    {6, 0, 0, 250, 128, 0, 0, "ポイント－併用制御"},
    {7, 0, 0, 250, 255, 0, 0, "発点てこ－選択－選択"},
    {8, 0, 0, 250, 255, 255, 255, "発点てこ－選択－非選択"},
    {9, 0, 0, 250, 255, 0, 0, "発点てこ－手動制御"},
    {10, 0, 0, 250, 0, 0, 255, "発点てこ－復位制御－定位"},
    {11, 0, 0, 250, 255, 0, 255, "発点てこ－復位制御－反位"},
    {12, 0, 0, 250, 0, 255, 0, "発点てこ－要求制御"},
    {13, 0, 0, 250, 255, 255, 0, "着点ボタン－選択－候補"},
    {14, 0, 0, 250, 255, 255, 255, "着点ボタン－選択－候補外"},
    {15, 0, 0, 250, 0, 255, 255, "着点ボタン－進路構成－あり"},
    {16, 0, 0, 250, 255, 255, 0, "着点ボタン－進路構成－なし"},
};

constexpr int kFrequencyDefaults[4] = {0, 3600, 1800, 900};
constexpr int kRepairDefaults[4] = {0, 600, 1800, 7200};

int Int(const char* section, const char* key, int dflt, const char* ini) {
    return plat::GetPrivateProfileInt(section, key, dflt, ini);
}
// A nonzero number of whatever size counts as set: a stored 5 or -1 is read as 1.
int Flag(const char* key, int dflt, const char* ini) { return Int("Setting", key, dflt, ini) != 0 ? 1 : 0; }

void Write(const char* section, const char* key, long long value, const char* ini) {
    plat::WritePrivateProfileString(section, key, std::to_string(value).c_str(), ini);
}
void WriteFlag(const char* key, int value, const char* ini) { Write("Setting", key, value ? 1 : 0, ini); }

std::string TypeSection(int n) { return plat::Format("PassengerType%02d", n); }

// Saved values can be anything from -2147483648 to 2147483647: sums and differences in 64 bits.
struct Rect64 {
    std::int64_t left, top, right, bottom;
    std::int64_t Width() const { return right - left; }
    std::int64_t Height() const { return bottom - top; }
};
constexpr std::int64_t kOnScreen = 100;  // the top-left part of a window kept on the screen

Rect64 Wide(const WindowRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Clamps instead of wrapping: 3000000000 becomes 2147483647, so an edge far to the right stays on
// the right.
int Narrow(std::int64_t v) {
    return static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

WindowRect Narrow(const Rect64& r) {
    return WindowRect{Narrow(r.left), Narrow(r.top), Narrow(r.right), Narrow(r.bottom)};
}

// The far edges are shifted first, while left and top still hold the old place to measure from.
// The size stays the same.
void MoveTo(Rect64& r, std::int64_t left, std::int64_t top) {
    r.right += left - r.left;
    r.bottom += top - r.top;
    r.left = left;
    r.top = top;
}

// The width of the caption that must lie on the screen.
std::int64_t CaptionReach(const Rect64& r) { return r.Width() < kOnScreen ? r.Width() : kOnScreen; }

// Whether the top edge and enough of the caption lie on the screen, and not less than 100
// pixels of the top-left part past the right or bottom edge.
bool CaptionReachable(const Rect64& r, const Rect64& s) {
    // For a screen from 0,0 to 1920,1040 and a window 800 wide, left may run from -700 to 1820 and
    // top from 0 to 940.
    return r.top >= s.top && r.top + kOnScreen <= s.bottom && r.left + kOnScreen <= s.right &&
           r.right >= s.left + CaptionReach(r);
}

// An empty, inverted or (with a screen) too large rectangle gets the default's size.
Rect64 SizeMended(const WindowRect& saved, const WindowRect& dflt, const Rect64* screen) {
    Rect64 r = Wide(saved);
    const bool tooLarge = screen && (r.Width() > screen->Width() || r.Height() > screen->Height());
    // Size alone is judged here. A rectangle of good size that lies far off the screen is returned
    // unchanged, and the caller places it.
    if (r.Width() > 0 && r.Height() > 0 && !tooLarge) return r;
    const Rect64 d = Wide(dflt);
    // The saved corner is kept if possible: a saved 300,200,300,200 with a default of 1000 by 750
    // becomes 300,200,1300,950.
    Rect64 atSaved{r.left, r.top, r.left + d.Width(), r.top + d.Height()};
    // Without a known screen the far edges just have to fit an int, since Narrow would otherwise
    // clamp them and change the size.
    const bool placeUsable = screen ? CaptionReachable(atSaved, *screen)
                                    : atSaved.right <= INT32_MAX && atSaved.bottom <= INT32_MAX;
    return placeUsable ? atSaved : d;
}

void PullPastFarEdges(Rect64& r, const Rect64& s) {
    // With a right edge of 1920, a left of 1900 is pulled back to 1820, which leaves 100 pixels in
    // view.
    MoveTo(r, r.left + kOnScreen > s.right ? s.right - kOnScreen : r.left,
           r.top + kOnScreen > s.bottom ? s.bottom - kOnScreen : r.top);
}

void PullCaptionDown(Rect64& r, const Rect64& s) { MoveTo(r, r.left, r.top < s.top ? s.top : r.top); }

void PullCaptionRight(Rect64& r, const Rect64& s) {
    // With the screen starting at 0, a window 800 wide at left -750 shows 50 pixels and moves to
    // 0; at -650 it shows 150 and stays.
    MoveTo(r, r.right < s.left + CaptionReach(r) ? s.left : r.left, r.top);
}

}  // namespace

const char* NamedWindowSection(int window) {
    // An index outside the table gives an empty name instead of a read past its end.
    return window >= 0 && window < kNamedWindowCount ? kSections[window] : "";
}

void DefaultMainLineStyles(LineStyle* styles) {
    for (int i = 0; i < kMainLineStyleCount; ++i) {
        const StyleDefault& d = kStyles[i];
        LineStyle& s = styles[i];
        s.id = d.id;
        s.ForLine = d.forLine;
        s.nPenStyle = d.penStyle;
        s.nPointWidth = d.width;
        // The same layout as in the line-style records, red in the lowest byte: 255, 255, 0
        // becomes 0x0000FFFF.
        s.colour = static_cast<std::uint32_t>(d.r | (d.g << 8) | (d.b << 16));
        plat::CopyText(s.ItemName, d.name);
    }
}

void ReadMainSettings(MainSettings* s, LineStyle* lineStyles, const char* ini) {
    // Some hundred keys: a large file would otherwise be read again for each.
    const plat::ProfileReadPass pass(ini);
    // The steps below lean on what the caller has prepared: the line styles with their ids and
    // defaults, the passenger defaults and g_rollbackStack must be in place, because values
    // already held serve as the fallback for missing keys.
    LoadFontSpec("DefaultFont", &g_defaultFont, ini);
    s->mainRect.left = Int("QVEXMainWindow", "PosLeft", 0, ini);
    s->mainRect.top = Int("QVEXMainWindow", "PosTop", 0, ini);
    s->mainRect.right = Int("QVEXMainWindow", "PosRight", 1000, ini);
    s->mainRect.bottom = Int("QVEXMainWindow", "PosBottom", 750, ini);

    s->accTime = Int("Setting", "AccTime", 1, ini);
    s->callSpeed = Int("Setting", "CallSpeed", 4, ini);
    s->viewSpeed = Int("Setting", "ViewSpeed", 1, ini);
    g_accidentMax = Int("Setting", "AccidentSize", 10, ini);
    for (int i = 0; i < 4; ++i) {
        g_accidentFrequency[i] = Int("Setting", plat::Format("AccidentFrequency%02d", i).c_str(), kFrequencyDefaults[i], ini);
        g_accidentRepair[i] = Int("Setting", plat::Format("AccidentRepair%02d", i).c_str(), kRepairDefaults[i], ini);
    }
    s->sound = Int("Setting", "Sound", 1, ini);
    s->directSound = Int("Setting", "DirectSound", 0, ini);
    s->viewType = Int("Setting", "ViewType", 2, ini);
    s->viewFor = Int("Setting", "ViewFor", 2, ini);
    s->smartView = Flag("SmartView", 0, ini);
    s->trackView = Flag("TrackView", 0, ini);
    s->routeView = Flag("RouteView", 1, ini);
    s->interView = Int("Setting", "InterView", 1, ini);
    s->viewImage16 = Flag("ViewImage16", 1, ini);
    s->toolWindow = Flag("ToolWindow", 1, ini);
    // Derived at once, so that child windows opened after the settings are read are created with
    // the right style.
    g_toolWindowStyle = s->toolWindow ? 0x80 : 0;
    s->inetCheck = Flag("InetCheck", 1, ini);
    {
        char url[512] = "";
        plat::GetPrivateProfileString("Setting", "HelpUrl", kDefaultHelpUrl, url, sizeof url, ini);
        s->helpUrl = url;
    }
    // The rollback options and the memory minimums (megabytes, kept in 64-bit bytes).
    ReadRollbackSettings(g_rollbackStack, ini);
    g_passengerSetting.model = Int("Setting", "UseDijkstra", 0, ini) != 0 ? 1 : 0;
    g_passengerSetting.debugRouteSearch = Flag("DebugDijkstra", 0, ini);
    for (int n = 0; n < kPassengerGroups; ++n) {
        const std::string sec = TypeSection(n);
        PassengerSetting& p = g_passengerSetting;
        p.transferCost[n] = Int(sec.c_str(), "TransferCost", p.transferCost[n], ini);
        p.reverseCost[n] = Int(sec.c_str(), "ReverseCost", p.reverseCost[n], ini);
        p.behaviorRate[n] = Int(sec.c_str(), "BehaviorRate", p.behaviorRate[n], ini);
        // A copy, because the buffer that holds the default is also the one being filled.
        const std::string name = p.behaviorName[n];
        plat::GetPrivateProfileString(sec.c_str(), "BehaviorName", name.c_str(), p.behaviorName[n], 256, ini);
    }
    g_useUndo = Flag("UseUndo", 1, ini);
    g_useDuplicateCheck = Flag("UseDuplicate", 1, ini);
    g_backupEnabled = Flag("BackupFile", 1, ini);
    g_extensionEnabled = Flag("Extention", 0, ini);
    LoadLineStyles("MainWindow", lineStyles, kMainLineStyleCount, ini);

    // Used when a window's open key is absent. Keep it equal to the initialiser of
    // MainSettings::open, and in the order of NamedWindow.
    static constexpr int kOpenDefaults[kNamedWindowCount] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0};
    for (int w = 0; w < kNamedWindowCount; ++w) s->open[w] = Int(kSections[w], "open", kOpenDefaults[w], ini);
    for (int n = 1; n < 16; ++n) s->displayOpen[n] = Int(plat::Format("DisplayWindow%02d", n).c_str(), "open", 0, ini);
}

// Speed, drawing frequency, disruption duration and the two sound values are taken from v, because
// the copies in s still hold what was read at the start. The open keys and the main window's
// rectangle are not written here; MainShell::FinishClose does that.
void WriteMainSettings(const MainSettings& s, const ShutdownValues& v, const LineStyle* lineStyles, const char* ini) {
    Write("Setting", "AccTime", v.accTime, ini);
    Write("Setting", "CallSpeed", v.callSpeed, ini);
    Write("Setting", "ViewSpeed", v.viewSpeed, ini);
    Write("Setting", "AccidentSize", g_accidentMax, ini);
    for (int i = 0; i < 4; ++i) {
        Write("Setting", plat::Format("AccidentFrequency%02d", i).c_str(), g_accidentFrequency[i], ini);
        Write("Setting", plat::Format("AccidentRepair%02d", i).c_str(), g_accidentRepair[i], ini);
    }
    WriteFlag("Sound", v.soundOn, ini);
    WriteFlag("DirectSound", v.directSound, ini);
    Write("Setting", "ViewType", s.viewType, ini);
    Write("Setting", "ViewFor", s.viewFor, ini);
    WriteFlag("SmartView", s.smartView, ini);
    WriteFlag("TrackView", s.trackView, ini);
    WriteFlag("RouteView", s.routeView, ini);
    Write("Setting", "InterView", s.interView, ini);
    WriteFlag("ViewImage16", s.viewImage16, ini);
    WriteFlag("ToolWindow", s.toolWindow, ini);
    WriteFlag("InetCheck", s.inetCheck, ini);
    WriteRollbackSettings(g_rollbackStack, ini);
    WriteFlag("UseDijkstra", g_passengerSetting.model, ini);
    WriteFlag("DebugDijkstra", g_passengerSetting.debugRouteSearch, ini);
    for (int n = 0; n < kPassengerGroups; ++n) {
        const std::string sec = TypeSection(n);
        Write(sec.c_str(), "TransferCost", g_passengerSetting.transferCost[n], ini);
        Write(sec.c_str(), "ReverseCost", g_passengerSetting.reverseCost[n], ini);
        Write(sec.c_str(), "BehaviorRate", g_passengerSetting.behaviorRate[n], ini);
        plat::WritePrivateProfileString(sec.c_str(), "BehaviorName", g_passengerSetting.behaviorName[n], ini);
    }
    WriteFlag("UseUndo", g_useUndo, ini);
    WriteFlag("UseDuplicate", g_useDuplicateCheck, ini);
    WriteFlag("BackupFile", g_backupEnabled, ini);
    WriteFlag("Extention", g_extensionEnabled, ini);
    SaveLineStyles("MainWindow", lineStyles, kMainLineStyleCount, ini);
    SaveFontSpec("DefaultFont", g_defaultFont, ini);
}

WindowRect UsableWindowRect(const WindowRect& saved, const WindowRect& dflt, const WindowRect& screen) {
    const Rect64 s = Wide(screen);
    // The size comes first, since the steps that follow measure with the width and move the
    // rectangle as a whole.
    Rect64 r = SizeMended(saved, dflt, &s);
    // The far edges come before the near ones so that the near ones win: on a screen lower than
    // 100 pixels this step lifts the window above the top edge, and PullCaptionDown brings it
    // back.
    PullPastFarEdges(r, s);
    PullCaptionDown(r, s);
    PullCaptionRight(r, s);
    return Narrow(r);
}

void MakeWindowRectUsable(int& left, int& top, int& right, int& bottom, const WindowRect& dflt) {
    const WindowRect saved{left, top, right, bottom};
    int width = 0, height = 0;
    // When the size of the screen is unknown, SizeMended gets no screen and the placing below is
    // left out.
    const bool known = ScreenSize(&width, &height);
    const Rect64 screen{0, 0, width, height};
    Rect64 r = SizeMended(saved, dflt, known ? &screen : nullptr);
    WindowRect n = Narrow(r);
    if (known) {
        // A place on another screen stays; a window whose caption lies on none comes onto this one.
        ClampWindowToScreen(n.left, n.top, n.right, n.bottom);
        // The caption's top edge, less the part that must lie on the screen.
        const auto captionMeetsAScreen = [](const Rect64& w) {
            // The strip tested is one pixel high. For a window 800 wide at left -700 it ends at 1
            // and still reaches a screen starting at 0; at -701 it ends at 0 and does not, so 100
            // pixels of the caption are asked for.
            return RectMeetsAnyScreen(Narrow(w.left), Narrow(w.top), Narrow(w.right - CaptionReach(w) + 1),
                                      Narrow(w.top + 1));
        };
        // Widened again from n, which the clamp above worked on.
        r = Wide(n);
        // The test is repeated after the first move: a window that was merely too high is on the
        // screen by then and keeps its left edge.
        if (!captionMeetsAScreen(r)) PullCaptionDown(r, screen);
        if (!captionMeetsAScreen(r)) PullCaptionRight(r, screen);
        n = Narrow(r);
    }
    left = n.left;
    top = n.top;
    right = n.right;
    bottom = n.bottom;
}

int SeedDataSubFolders(const char* dataFolder, const char* programFolder) {
    if (!dataFolder || !DirExists(dataFolder)) return 0;
    FolderTable shipped;
    // A second table with the same slot numbers, for the program folder: shipped[slot] is the
    // source for g_folderTable[slot].
    BuildDataFolderTable(shipped, programFolder);
    int made = 0;
    for (int slot = 1; slot < kFolderSlots; ++slot) {
        const char* folder = g_folderTable[slot];
        // A folder that exists is left alone even when it is empty, so files the user deleted from
        // it do not come back.
        if (!folder[0] || DirExists(folder)) continue;
        if (!plat::CreateFolders(folder)) continue;
        ++made;
        // User and temp folders are made but stay empty. The result of the copy does not affect
        // the count, which is of folders made.
        if (!IsUserDataFolderIndex(slot) && !IsTempFolderIndex(slot)) CopyDataFolder(shipped[slot], folder, nullptr);
    }
    return made;
}
