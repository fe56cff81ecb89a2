// The main window's settings ini ("qvex.ini" of the data folder): the keys read at construction
// and written back at shut-down, the 22 default line styles of the track panels, the passenger
// types, and the data sub-folders seeded from the program folder.
#pragma once

#include <string>

#include "model/line_style.h"
#include "services/child_windows.h"  // WindowRect

constexpr int kMainLineStyleCount = 22;

extern char g_settingsIniFile[256];
// Options of the Option menu (0/1).
extern int g_useUndo;
extern int g_backupEnabled;
extern int g_extensionEnabled;
// The web help endpoint a fresh settings file starts with (host and scheme are the build's).
constexpr char kDefaultHelpUrl[] = "https://help.velmora.example/cgi-bin/help_receive.cgi";

// The extended style every child window is created with: 0x80 (tool window) or 0.
extern int g_toolWindowStyle;
// 1 once the main window exists: progress captions are shown only then.
extern int g_mainWindowCreated;

// The named windows the main window reopens, in the order it reopens them.
enum NamedWindow {
    kWinDiagram,
    kWinTimetable,
    kWinLog,
    kWinBoard,
    kWinRanking,
    kWinPassengerEdit,
    kWinPassengerGraph,
    kWinMessage,
    kWinTrainInfo,
    kWinDiaEdit,  // its open key is written, never used at start
    kNamedWindowCount
};
// The window's settings section ("DiaGramWindow", ...).
const char* NamedWindowSection(int window);

// The keys of section Setting and their kin that the main window keeps itself; the rest go
// straight to their owners' globals.
struct MainSettings {
    int accTime = 1;    // disruption duration level
    int callSpeed = 4;  // speed-ratio index
    int viewSpeed = 1;  // drawing-frequency index
    int sound = 1;
    int directSound = 0;
    int viewType = 2;
    int viewFor = 2;
    int smartView = 0;
    int trackView = 0;
    int routeView = 1;
    int interView = 1;
    int viewImage16 = 1;
    int toolWindow = 1;
    int inetCheck = 1;
    // The endpoint of the web help (key HelpUrl); the query is added by WebHelpAddress.
    std::string helpUrl = kDefaultHelpUrl;
    WindowRect mainRect{0, 0, 1000, 750};
    int open[kNamedWindowCount] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0};
    int displayOpen[16] = {};  // 1..15 from "DisplayWindow%02d"; 0 always opens
};

// The 22 styles of the main window with their defaults.
void DefaultMainLineStyles(LineStyle* styles);

// Reads the settings ini as the constructor does: the default font, the main window's rectangle
// (not clamped here), [Setting] into settings and into the globals it feeds (disruptions,
// rollback options and memory minimums, passenger types, options), the line styles, the open
// keys. The rollback options go to g_rollbackStack when there is one.
void ReadMainSettings(MainSettings* settings, LineStyle* lineStyles, const char* iniFile);

// What shut-down writes of the run: the values the main window holds now.
struct ShutdownValues {
    int accTime;
    int callSpeed;
    int viewSpeed;
    int soundOn;
    int directSound;
};
// Section Setting in its order, the passenger types, the line styles and the default font.
void WriteMainSettings(const MainSettings& settings, const ShutdownValues& values, const LineStyle* lineStyles,
                       const char* iniFile);

// A window rectangle read from the settings made usable on a screen (left, top, right, bottom
// of its work area): one that is empty, inverted or larger than the screen takes the default's
// size, at its own place when the window's caption could be reached there, else at the default's
// place; then a window past the right or bottom edge is pulled back until 100 pixels of its
// top-left part lie on the screen, one above the screen is brought down to its top edge and one
// with less than 100 pixels (or its whole width) left of the screen's left edge to that edge.
// A rectangle that already fits is returned as it is.
WindowRect UsableWindowRect(const WindowRect& saved, const WindowRect& dflt, const WindowRect& screen);
// The same on the program's screens: the size as above against the primary screen, the place as
// ClampWindowToScreen keeps it, and a window whose caption then lies on no screen brought onto
// the primary one. Without a known screen only an empty or inverted size is mended.
void MakeWindowRectUsable(int& left, int& top, int& right, int& bottom, const WindowRect& dflt);

// For every slot of the data-folder table whose folder is missing: the folder made and, for
// shipped content, filled with the plain files of the program folder's sub-folder of that slot.
// Nothing when the data folder does not exist. Returns the folders made.
int SeedDataSubFolders(const char* dataFolder, const char* programFolder);
