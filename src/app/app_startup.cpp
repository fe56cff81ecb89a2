/*
 * Settles where the program keeps its data and which language it uses, and leaves the answers in
 * global buffers. RunApplicationStartup picks the Path.ini to use, makes or chooses a data folder
 * when none is recorded, writes that choice to the file and then reads DataPath back from it, so
 * new and existing set-ups go through the same last steps. The language comes after that, because
 * Language.ini lies in the data folder. The copy and move functions share the same helpers and
 * report failures through the log alone, returning nothing to the caller.
 */
#include "app/app_startup.h"

#include <cstdio>
#include <cstring>

#include "app/line_style.h"  // g_systemEnglish
#include "model/csv.h"
#include "model/file_exists.h"
#include "model/shell_folders.h"
#include "model/shell_open.h"
#include "platform/fs/file.h"
#include "platform/sys/profile.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "storage/imports.h"  // g_dataFolder

const char kRegistryKey[] = "Software\\Nuvark\\鉄道運行管理シミュレータ「ヴェルモラ」";

namespace {

void Log(const char* logFile, const std::string& text) {
    if (logFile) AppendTextToFile(logFile, text.c_str());
}

// Both folders without one trailing backslash; false when either is empty.
bool TrimFolders(const char* source, const char* target, std::string* s, std::string* t) {
    // A null or empty folder makes the callers return before any log line is written, with s and t
    // untouched. Some folder-table paths end with a backslash and some do not; after trimming,
    // "D:\data\temp\" and "D:\data\temp" are the same, and TransferOne can add its own separator.
    if (!source || !target || !source[0] || !target[0]) return false;
    *s = source;
    *t = target;
    plat::StripTrailingBackslash(*s);
    plat::StripTrailingBackslash(*t);
    return true;
}

void LogHead(const char* logFile, const std::string& source, const std::string& target, int copy) {
    Log(logFile, plat::Format(copy ? "コピー元：%s\n" : "移動元：%s\n", source.c_str()));
    Log(logFile, plat::Format(copy ? "コピー先：%s\n" : "移動先：%s\n", target.c_str()));
}

// The file copied (never over an existing one) or moved, and its success or failure line.
void TransferOne(const std::string& source, const std::string& target, const char* name, int copy,
                 const char* logFile) {
    const std::string from = source + "\\" + name, to = target + "\\" + name;
    const bool ok = copy ? plat::CopyFile(from.c_str(), to.c_str(), true) : plat::MoveFile(from.c_str(), to.c_str());
    const char* format = copy ? (ok ? "　%s　をコピーしました。\n" : "　%s　のコピーに失敗しました。\n")
                              : (ok ? "　%s　を移動しました。\n" : "　%s　の移動に失敗しました。\n");
    Log(logFile, plat::Format(format, name));
}

// The destination must hold at least kFolderPathSize bytes, since the bare pointer carries no
// size.
void SetText(char* out, const std::string& text) { plat::CopyText(out, kFolderPathSize, text); }

}  // namespace

// A key missing from the file leaves its slot empty. Slots that have no entry are not touched, so
// a caller that walks all slots must clear the table first.
void ReadPathSettings(FolderTable& table, const char* iniFile) {
    for (const DataFolderEntry& e : kDataFolderEntries)
        plat::GetPrivateProfileString("Path", e.key, "", table[e.slot], kFolderPathSize, iniFile);
}

void WritePathSettings(const FolderTable& table, const char* iniFile) {
    for (const DataFolderEntry& e : kDataFolderEntries)
        plat::WritePrivateProfileString("Path", e.key, table[e.slot], iniFile);
}

void CopyOrMoveFile(const char* sourceFolder, const char* targetFolder, const char* fileName, int copy,
                    const char* logFile) {
    std::string s, t;
    if (!TrimFolders(sourceFolder, targetFolder, &s, &t)) return;
    LogHead(logFile, s, t, copy);
    TransferOne(s, t, fileName, copy, logFile);
    Log(logFile, "\n");
}

void CopyDataFile(const char* s, const char* t, const char* name, const char* log) { CopyOrMoveFile(s, t, name, 1, log); }
void MoveDataFile(const char* s, const char* t, const char* name, const char* log) { CopyOrMoveFile(s, t, name, 0, log); }

void CopyOrMoveFolder(const char* sourceFolder, const char* targetFolder, int copy, const char* logFile) {
    std::string s, t;
    if (!TrimFolders(sourceFolder, targetFolder, &s, &t)) return;
    LogHead(logFile, s, t, copy);
    // The whole listing is taken before the first transfer, so moving files out cannot disturb the
    // walk. A file that fails gets its own log line and the loop goes on.
    const std::vector<plat::FileEntry> entries = plat::FindFiles((s + "\\*.*").c_str());
    if (entries.empty()) {
        Log(logFile, "　対象となるファイルはありませんでした。\n");
        Log(logFile, "\n");
        return;
    }
    for (const plat::FileEntry& e : entries)
        if (!e.isFolder) TransferOne(s, t, e.name.c_str(), copy, logFile);
    Log(logFile, "\n");
}

void CopyDataFolder(const char* s, const char* t, const char* log) { CopyOrMoveFolder(s, t, 1, log); }
void MoveDataFolder(const char* s, const char* t, const char* log) { CopyOrMoveFolder(s, t, 0, log); }

int OpenLocalHelp() { return ShellOpenPath(g_programFolder, "\\qvex_help.htm"); }

std::string WebHelpAddress(const std::string& endpoint, const char* mode) {
    // With mode "faq" the part after the endpoint is
    // "?app=qvex1230&from=soft&soft=qvex&beta=0003&mode=faq"; a null mode leaves "mode=" with
    // nothing after it.
    return plat::Format("%s?app=%s&from=soft&soft=%s&beta=%04d&mode=%s", endpoint.c_str(), "qvex1230", "qvex", 3,
                        mode ? mode : "");
}

const char* StartupRefusedText() {
    // Depends on g_englishUi, so it is to be called after RunApplicationStartup, which sets that
    // flag even when it refuses.
    return g_englishUi ? "The program cannot start: the name of the folder it is in cannot be used.\n"
                         "Place it in a folder whose path holds only characters of Shift-JIS (CP932).\n"
                       : "プログラムのあるフォルダの名前を扱えないため、起動できません。\n"
                         "シフトJIS（CP932）で表せる文字だけの名前のフォルダに置いてください。\n";
}

int ChooseEnglishUi(bool systemEnglish, const char* languageIniFile) {
    int english = systemEnglish ? 1 : 0;
    // Both keys default to 0, so an absent key keeps the system's choice. The order of the two
    // tests is the rule: with both keys at 1, english becomes 1 here and 0 in the next test.
    if (plat::GetPrivateProfileInt("SystemLanguage", "English", 0, languageIniFile) != 0) english = 1;
    if (plat::GetPrivateProfileInt("SystemLanguage", "Japanese", 0, languageIniFile) != 0) english = 0;
    return english;
}

StartupOutcome RunApplicationStartup(const StartupMachine& machine) {
    StartupOutcome out;
    SetText(g_programFolder, machine.programFolder);
    SetText(g_commandLine, machine.commandLine);
    g_newDataFolder[0] = '\0';
    g_systemEnglish = machine.systemEnglish ? 1 : 0;
    if (!machine.programFolderKnown) {
        // Without its own folder the program would take "\Path.ini" at the root of the file
        // system for its Path.ini and write the data-folder table there.
        g_programFolder[0] = g_pathIniFile[0] = g_dataFolder[0] = g_languageIniFile[0] = '\0';
        // Without a data folder there is no Language.ini to ask, so the system's language decides
        // the refusal text.
        g_englishUi = g_systemEnglish;
        out.refused = true;
        return out;
    }
    const std::string program = g_programFolder;
    SetText(g_pathIniFile, program + "\\Path.ini");
    // Must be taken before the append test below, which can create Path.ini itself. Asked
    // afterwards, a first start in a writable program-files folder would look like an existing
    // set-up and skip making the data folder.
    const bool pathIniPresent = FileExists(g_pathIniFile) != 0;

    std::string programFiles = machine.programFilesFolder;
    if (programFiles.empty()) {
        char pf[260];
        if (GetProgramFilesDir(pf, sizeof pf)) programFiles = pf;
    }
    // The emptiness test is needed because comparing zero characters with an empty string would
    // match every program folder.
    const bool inProgramFiles = !programFiles.empty() && program.compare(0, programFiles.size(), programFiles) == 0;
    bool pathIniReadOnly = false;
    if (inProgramFiles) {
        // Opening for appending both tests the folder and leaves an empty Path.ini behind.
        if (FILE* f = plat::FOpen(g_pathIniFile, "a")) std::fclose(f);
        else pathIniReadOnly = true;
    }
    const bool programSettingsPresent = FileExists((program + "\\qvex.ini").c_str()) != 0;

    enum { kMakeFolder, kProgramFolder, kRead } next;
    // Path.ini cannot be written beside the program, so the user's own one is looked up in the
    // registry. If no value is recorded, this user has no set-up yet and a folder is to be made.
    if (inProgramFiles && pathIniReadOnly) {
        std::string userPathIni;
        if (plat::RegReadString(plat::RegistryRoot::kCurrentUser, kRegistryKey, kRegistryDataPathValue, &userPathIni)) {
            SetText(g_pathIniFile, userPathIni);
            out.usedRegistry = true;
            next = kRead;
        } else {
            next = kMakeFolder;
        }
    } else {
        next = pathIniPresent ? kRead : kMakeFolder;
    }
    if (next == kMakeFolder) {
        // Reached only when no set-up was found. A qvex.ini beside the program keeps the data
        // there unless Path.ini could not be opened for writing; without one, a program under
        // program files gets a documents folder, and a program elsewhere uses its own folder.
        const bool makeFolder = programSettingsPresent ? (inProgramFiles && pathIniReadOnly) : inProgramFiles;
        if (!makeFolder) next = kProgramFolder;
    }

    FolderTable table;
    if (next == kMakeFolder) {
        char documents[260];
        if (GetMyDocumentsDir(documents, sizeof documents)) {
            // The plain name is tried first, then 01, 02 and so on: if the plain folder and 01
            // exist, the loop stops at 02.
            std::string folder = plat::Format("%s\\ヴェルモラ", documents);
            // A bound, so a folder that names itself endlessly cannot hold the start.
            for (int n = 1; DirExists(folder.c_str()) && n < 10000; ++n)
                folder = plat::Format("%s\\ヴェルモラ%02d", documents, n);
            // Tested again because the loop may also have ended at its bound, with a name that is
            // still taken.
            if (!DirExists(folder.c_str()) && plat::CreateFolder(folder.c_str())) {
                out.createdDataFolder = true;
                // g_pathIniFile is redirected into the new folder before the writes below, so that
                // they land in the writable file. The registry value is what lets the next start
                // find it again.
                if (pathIniReadOnly) {
                    SetText(g_pathIniFile, folder + "\\Path.ini");
                    plat::RegWriteString(plat::RegistryRoot::kCurrentUser, kRegistryKey, kRegistryDataPathValue,
                                         g_pathIniFile);
                    out.usedRegistry = true;
                }
                plat::WritePrivateProfileString("Qvex", "DataPath", folder.c_str(), g_pathIniFile);
                BuildDataFolderTable(table, folder.c_str());
                WritePathSettings(table, g_pathIniFile);
            }
        }
    } else if (next == kProgramFolder) {
        plat::WritePrivateProfileString("Qvex", "DataPath", g_programFolder, g_pathIniFile);
        BuildDataFolderTable(table, g_programFolder);
        WritePathSettings(table, g_pathIniFile);
    }

    // Runs for all three choices. When no folder could be made, nothing was written above, and an
    // absent DataPath leaves g_dataFolder empty.
    plat::GetPrivateProfileString("Qvex", "DataPath", "", g_dataFolder, kFolderPathSize, g_pathIniFile);

    plat::FormatText(g_languageIniFile, kFolderPathSize, "%s\\Language.ini", g_dataFolder);
    g_englishUi = ChooseEnglishUi(machine.systemEnglish, g_languageIniFile);
    // A locale is set only where the chosen language differs from the system's: an English system
    // with Japanese=1 gives 1041, while an English system with neither key set keeps 0.
    if (machine.systemEnglish && !g_englishUi) out.threadLocale = 1041;
    if (!machine.systemEnglish && g_englishUi) out.threadLocale = 1033;
    return out;
}
