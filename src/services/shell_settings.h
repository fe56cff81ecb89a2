// What the record tables need of the application shell, the track-panel views and the dialogs:
// a few shared globals. The windows themselves live outside the core.
#pragma once

// Language of every composed text: non-zero = English.
extern int g_englishUi;

// The one choice of a text by that language: Bi("日本語", "English").
inline const char* Bi(const char* japanese, const char* english) { return g_englishUi ? english : japanese; }

// The data-folder table: 26 slots of full folder paths, slots 1..23 used.
constexpr int kFolderSlots = 26;
constexpr int kFolderPathSize = 256;
extern char g_folderTable[kFolderSlots][kFolderPathSize];

// The data folder (program form, no trailing '\'), set at start-up from Path.ini; empty while
// there is none (then nothing is imported into it or written there).
extern char g_dataFolder[kFolderPathSize];

enum FolderSlot {
    kFolderSystemMap = 1,
    kFolderDataKqb = 2,
    kFolderDataKqm = 3,
    kFolderDataKqw = 4,
    kFolderDataSeries = 5,  // ends with a backslash
    kFolderDataLog = 6,
    kFolderExportWdia = 7,
    kFolderSystemTemp = 8,
    kFolderImage = 9,
    kFolderImage16 = 10,
    kFolderSignalImage = 11,
    kFolderCrewMsg = 12,
    kFolderSound = 13,
    kFolderSoundOpen = 14,
    kFolderSoundClose = 15,
    kFolderSoundAtc = 16,
    kFolderSoundStation = 17,
    kFolderSoundPoint = 18,
    kFolderSoundWarning = 19,
    kFolderTable = 20,
    kFolderAcceleration = 21,  // no trailing backslash
    kFolderCurveLimit = 22,    // no trailing backslash
    kFolderExportHtml = 23,
};

// Edit mode of the track panel, shared by all its views: 0 normal, 1 row-pause editing (the
// display coordinates ignore the Row offsets).
extern int g_panelMode;
