// What the first tick of the main window finishes start-up with: the command line, the choice of
// the start-up dia file, the greeting of the message list; and the settings reset that a reset
// switch or the start-up mode dialog asks for, carried out at shut-down.
#pragma once

#include <string>

#include "platform/sys/time.h"

class MessageList;

// Settings reset modes.
enum ResetMode {
    kResetNone = 0,
    kResetWindowPos = 1,
    kResetAllSetting = 2,
    kResetSetting = 3,  // backed up and written again unchanged
};

struct CommandLine {
    std::string file;            // the dia file to open (at most 255 bytes)
    bool noFile = true;          // no file was given
    int resetMode = kResetNone;
};

// Tokens split at blanks outside double quotes; "/x" makes x the switch letter of the tokens
// that follow (the character after the letter is skipped); '=' is dropped. A token under no
// switch or "/f" is the file; under "/m" or "/M" "ResetSetting", "ResetAllSetting" and
// "ResetWindowPos" set the reset mode; "/v" takes a token that is not used. Parsing stops at the
// end of the text or a line feed, also where a switch would skip past the end.
void ParseCommandLine(const char* text, CommandLine* out);

// What the start-up does with a file given on the command line.
enum StartupFileKind { kStartupOpen, kStartupImportList, kStartupUnknown };
StartupFileKind ClassifyStartupFile(const char* path);

// The sample dia files of the system-map folder.
extern const char kSampleDiaEnglish[];
extern const char kSampleDiaJapanese[];
// The start-up dia file when none was given: key DefaultKqb of section Path of the settings ini
// (default: the sample of the system's language); when that file is missing from the system-map
// folder, the English sample if it is there, then the Japanese sample if it is there instead.
std::string DefaultStartupFile(const char* settingsIni, bool systemEnglish, const char* systemMapFolder);

// The greeting lines, after clearing the list.
void AddGreeting(MessageList* list, const std::string& productTitle);
extern const char kVersionText[];

// The backup name of the settings file for a moment.
std::string SettingsBackupName(const plat::LocalTime& now);
// Rewrites "qvex.ini" of the data folder by the mode after renaming it to its backup. False
// (and nothing more done) at the first file operation that fails, and for mode 0.
bool ResetSettingsFile(int mode, const char* dataFolder, const plat::LocalTime& now);
