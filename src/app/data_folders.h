// The data folder and its 23 sub-folders, and the program's global paths.
//
// The folder table (g_folderTable, services/shell_settings.h) holds one full folder path per
// slot 1..23; slots 0, 24 and 25 stay empty. Slots 13, 20, 21, 22 and 23 end without a '\', all
// the others with one; users of the table append file names accordingly.
#pragma once
#include <cstddef>

#include "services/shell_settings.h"

using FolderTable = char[kFolderSlots][kFolderPathSize];

// The global paths (program form, CP932), each cut at 255 bytes. g_dataFolder is in
// services/shell_settings.h, since storage writes into it.
extern char g_programFolder[kFolderPathSize];   // folder of the program file, no trailing '\'
extern char g_pathIniFile[kFolderPathSize];     // the Path.ini in use
extern char g_languageIniFile[kFolderPathSize]; // "<data folder>\Language.ini"
extern char g_commandLine[kFolderPathSize];     // the command-line text
// The data folder chosen by the data-folder dialog; empty until then, consumed at shut-down.
extern char g_newDataFolder[kFolderPathSize];

// One sub-folder of the data folder: the slot, the pattern formed with the base ("%s\\temp\\"),
// the base (0 the data folder, else the slot whose path it is formed with) and its key in
// section Path of Path.ini.
struct DataFolderEntry {
    int slot;
    const char* pattern;
    int baseSlot;
    const char* key;
};
constexpr std::size_t kDataFolderCount = 23;
// The entries in the order they are built, and the order of the keys in Path.ini: slots 1-6, 8-19,
// 23, 7, 20-22 (a base slot always comes before the slots formed with it).
extern const DataFolderEntry kDataFolderEntries[kDataFolderCount];

// Clears all 26 slots, then forms slots 1..23 from the base folder (given without a trailing '\').
void BuildDataFolderTable(FolderTable& table, const char* baseFolder);
// Forms the slots of 1..23 that are empty as BuildDataFolderTable would from dataFolder (a slot
// formed with another, with that slot as it stands); the others keep their folders.
void FillEmptyDataFolders(FolderTable& table, const char* dataFolder);

// User-data slots (2, 3, 4, 6, 7, 23) move with the user to another data folder.
bool IsUserDataFolderIndex(int slot);
// Slot 8, the temp folder.
bool IsTempFolderIndex(int slot);
// Shipped-content slots (1, 5, 9..22) are filled from the program folder's sub-folders of the same
// names when they are first made.
bool IsShippedContentFolderIndex(int slot);
