// The change of the data folder chosen while the program ran, carried out at shut-down: the
// whole folder moved in one step where it can be, else the shipped content copied and the user's
// files moved folder by folder; "Path.ini" (and the registry stand-in pointing to it) made to name
// the new folder; every step written to a change log, which is opened at the end.
#pragma once

#include <string>

#include "platform/sys/time.h"

enum DataFolderChangeResult {
    kFolderChangeRecorded,   // the old folder was missing: only the settings name the new one
    kFolderChangeFileInWay,  // a plain file has the new folder's name: nothing changed
    kFolderChangeMoved,      // the whole folder moved
    kFolderChangeMoveFailed,
    kFolderChangeCopied,     // copied and moved folder by folder
    kFolderChangeNotCreated, // the new folder could not be made: nothing recorded
};

struct DataFolderChange {
    DataFolderChangeResult result;
    std::string logFile;
    // The data are in the new folder now; g_dataFolder, g_settingsIniFile and g_pathIniFile were
    // set to it.
    bool switched;
};

// From g_dataFolder to newFolder; opening the log with the desktop only when openLog.
DataFolderChange ChangeDataFolder(const char* newFolder, const plat::LocalTime& now, bool openLog);
