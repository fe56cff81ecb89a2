// The application's start-up up to the main window: "Path.ini" (beside the program, through the
// registry stand-in, or in a new data folder of the documents), the data folder, the language;
// the Path section of "Path.ini"; and the copy and move of data files between data folders with
// their log lines.
//
// Paths are the program's form (CP932, '\'); folders without a trailing '\'.
#pragma once

#include <string>

#include "app/data_folders.h"

// The current-user key of the program and its value naming the user's "Path.ini".
extern const char kRegistryKey[];
constexpr const char* kRegistryDataPathValue = "DataPathInfo";

// The 23 keys of section Path, in the order of the folder table's entries.
void ReadPathSettings(FolderTable& table, const char* iniFile);
void WritePathSettings(const FolderTable& table, const char* iniFile);

// One file, or every plain file of a folder (not its sub-folders), copied without overwriting
// (copy non-zero) or moved, with log lines appended to logFile (null: no log).
void CopyOrMoveFile(const char* sourceFolder, const char* targetFolder, const char* fileName, int copy,
                    const char* logFile);
void CopyDataFile(const char* sourceFolder, const char* targetFolder, const char* fileName, const char* logFile);
void MoveDataFile(const char* sourceFolder, const char* targetFolder, const char* fileName, const char* logFile);
void CopyOrMoveFolder(const char* sourceFolder, const char* targetFolder, int copy, const char* logFile);
void CopyDataFolder(const char* sourceFolder, const char* targetFolder, const char* logFile);
void MoveDataFolder(const char* sourceFolder, const char* targetFolder, const char* logFile);

// The local help page beside the program in the desktop's browser. 1 when handed over.
int OpenLocalHelp();
// The web help address of a mode word ("help", "faq", "enquete", "top") at the endpoint.
std::string WebHelpAddress(const std::string& endpoint, const char* mode);

// The machine the program starts on, as the application object finds it.
struct StartupMachine {
    std::string programFolder;  // the running program's folder, no trailing '\'
    // False when the program's own file could not be named in the program's form (a folder name
    // with a character CP932 cannot hold): its folder, and so its Path.ini, are unknown.
    bool programFolderKnown = true;
    // The machine's program-files value; empty: the platform's (GetProgramFilesDir).
    std::string programFilesFolder;
    bool systemEnglish = false;  // the system locale is English (United States)
    std::string commandLine;
};

// What the start-up decided, besides the globals it set.
struct StartupOutcome {
    bool createdDataFolder = false;  // a new numbered data folder was made in the documents
    bool usedRegistry = false;       // g_pathIniFile came from, or was written to, the registry
    // The thread locale to switch to (1033 English, 1041 Japanese), 0 to keep the system's.
    unsigned threadLocale = 0;
    // The program's folder is unknown: nothing was read or written, and the program does not start.
    bool refused = false;
};

// Sets g_programFolder, g_commandLine, g_pathIniFile, g_dataFolder, g_languageIniFile,
// g_englishUi and g_systemEnglish, and clears g_newDataFolder. A data folder that cannot be made
// is reported by the first tick; only a program folder that is not known is refused here.
StartupOutcome RunApplicationStartup(const StartupMachine& machine);

// The language of the data folder's "Language.ini" over the system's: Japanese wins when both
// keys are set.
int ChooseEnglishUi(bool systemEnglish, const char* languageIniFile);

// What the program says before it ends when the start-up refused (in the system's language).
const char* StartupRefusedText();
