/*
 * Turns the command line into a file and a reset mode, picks a start-up file when none was given,
 * fills the message list with its greeting, and rewrites the settings file on a reset. The parser
 * collects bytes into a token and hands it to EndToken, which files it under the switch in force.
 * The reset mode found there is one that ResetSettingsFile understands; that function works from
 * the renamed backup, not from the original name.
 */
#include "app/startup_data.h"

#include <cstring>
#include <vector>

#include "model/file_exists.h"
#include "platform/fs/file.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/shell_settings.h"

const char kSampleDiaEnglish[] = "VelmoraIkebukuroLine_TwoTypeDia.kqb";
const char kSampleDiaJapanese[] = "ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb";
const char kVersionText[] = "version 1.230 (beta version 03)";

namespace {

constexpr std::size_t kTokenSize = 255;  // the scratch buffer's room

// The whole characters of the token that fit the buffer.
std::size_t WholeCharacters(const std::string& token) {
    // Moves on only past a character that fits whole. With 254 single bytes and then the first
    // byte of a double-byte character, the token has 255 bytes and 254 are kept.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < token.size();) {
        const std::size_t n = plat::IsLeadByte(static_cast<unsigned char>(token[i])) ? 2 : 1;
        if (i + n > token.size() || i + n > kTokenSize) break;
        keep = i += n;
    }
    return keep;
}

// The switch stays in force after the token, so a later file token replaces an earlier one. Empty
// tokens, as from two blanks in a row, leave the file alone, and an unknown word under "/m" leaves
// the mode as it was.
void EndToken(std::string* token, char sw, CommandLine* out) {
    if ((sw == '\0' || sw == 'f') && !token->empty()) {
        out->file = token->substr(0, WholeCharacters(*token));
        out->noFile = false;
    } else if (sw == 'm' || sw == 'M') {
        if (*token == "ResetSetting") out->resetMode = kResetSetting;
        else if (*token == "ResetAllSetting") out->resetMode = kResetAllSetting;
        else if (*token == "ResetWindowPos") out->resetMode = kResetWindowPos;
    }
    token->clear();
}

}  // namespace

void ParseCommandLine(const char* text, CommandLine* out) {
    if (!text || !*text) return;
    std::string token;
    bool quoted = false;
    char sw = '\0';
    for (const char* p = text;; ++p) {
        // Going byte by byte works for CP932 text because the second byte of a double-byte
        // character is 0x40 or above, so it cannot be taken for a blank, quote, slash or equals
        // sign.
        const char c = *p;
        if (c == '\0' || c == '\n') {
            // A token whose quote is still open at the end is dropped.
            if (!quoted) EndToken(&token, sw, out);
            return;
        }
        if (c == ' ' && !quoted) {
            EndToken(&token, sw, out);
        } else if (c == '"') {
            // The quote mark neither enters nor ends the token: a"b c"d gives the single token ab
            // cd.
            quoted = !quoted;
        } else if (c == '/' && !quoted) {
            // The letter, then the character after it is skipped; neither is read past the end.
            if (p[1] == '\0') {
                EndToken(&token, sw, out);
                return;
            }
            sw = *++p;
            EndToken(&token, sw, out);
            if (p[1] == '\0') return;
            // Together with the loop's own step this passes the separator: in "/m ResetSetting"
            // the next byte read is the R.
            ++p;
        } else if (c != '=') {
            // Cut, not overflowed; a double-byte character is never split.
            if (token.size() < kTokenSize) token += c;
        }
    }
}

// A null path counts as one without an extension and is unknown; case does not matter.
StartupFileKind ClassifyStartupFile(const char* path) {
    const std::string ext = plat::PathExtension(path ? path : "");
    if (plat::EqualNoCase(ext.c_str(), ".kqb") || plat::EqualNoCase(ext.c_str(), ".kqp") ||
        plat::EqualNoCase(ext.c_str(), ".kqd"))
        return kStartupOpen;
    if (plat::EqualNoCase(ext.c_str(), ".kqi")) return kStartupImportList;
    return kStartupUnknown;
}

std::string DefaultStartupFile(const char* settingsIni, bool systemEnglish, const char* systemMapFolder) {
    const std::string name =
        plat::ReadProfileString("Path", "DefaultKqb", systemEnglish ? kSampleDiaEnglish : kSampleDiaJapanese,
                                settingsIni ? settingsIni : "");
    const std::string folder = systemMapFolder ? systemMapFolder : "";
    std::string chosen = name;
    // The Japanese sample is tested last and so wins when both are there. With neither there, the
    // configured name stays although its file is missing.
    if (!FileExistsIn(folder.c_str(), name.c_str())) {
        if (FileExistsIn(folder.c_str(), kSampleDiaEnglish)) chosen = kSampleDiaEnglish;
        if (FileExistsIn(folder.c_str(), kSampleDiaJapanese)) chosen = kSampleDiaJapanese;
    }
    // Joined as they are, so the folder must bring its own trailing separator.
    return folder + chosen;
}

void AddGreeting(MessageList* list, const std::string& productTitle) {
    if (!list) return;
    list->Clear();
    list->AddMessage("");
    list->AddMessage(Bi("シミュレート開始は、シミュレート→スタートです。", "Please select 'Simulation' -> 'Start'"));
    list->AddMessage("");
    list->AddMessage(Bi("ご利用ありがとうございます。", "Thank you for the use"));
    list->AddMessage("");
    list->AddMessage("");
    list->AddMessage(plat::Format("%s %s", productTitle.c_str(), kVersionText).c_str());
    list->AddMessage("");
}

// Padded to fixed widths so that the names sort by time; two calls within the same second give the
// same name.
std::string SettingsBackupName(const plat::LocalTime& t) {
    return plat::Format("設定ファイルバックアップ%04d%02d%02d%02d%02d%02d.ini", t.year, t.month, t.day, t.hour, t.minute,
                        t.second);
}

bool ResetSettingsFile(int mode, const char* dataFolder, const plat::LocalTime& now) {
    if (mode == kResetNone || !dataFolder || !dataFolder[0]) return false;
    const std::string settings = plat::Format("%s\\qvex.ini", dataFolder);
    const std::string backup = plat::Format("%s\\%s", dataFolder, SettingsBackupName(now).c_str());
    // Renaming comes first so that the old settings survive in the backup if reading or writing
    // fails later.
    if (!plat::MoveFile(settings.c_str(), backup.c_str())) return false;
    plat::LineReader reader;
    if (!reader.Open(backup.c_str())) return false;
    std::vector<std::string> kept;
    bool keepSection = true;  // lines before the first section stay
    std::string line;
    while (reader.ReadLine(&line)) {
        if (mode == kResetAllSetting) {
            // Each section header decides for itself and the lines up to the next one; only a line
            // that is exactly [Path] keeps its section.
            if (!line.empty() && line[0] == '[') keepSection = line == "[Path]";
            if (keepSection) kept.push_back(line);
        } else if (mode == kResetWindowPos) {
            // Blanks the value but keeps the key, in whichever section it stands: "PosLeft=120"
            // becomes "PosLeft=". The key must start the line.
            for (const char* key : {"PosLeft=", "PosTop=", "PosRight=", "PosBottom="}) {
                if (line.compare(0, std::strlen(key), key) == 0) {
                    line = key;
                    break;
                }
            }
            kept.push_back(line);
        } else {
            kept.push_back(line);
        }
    }
    reader.Close();
    return plat::AtomicWriteLines(settings.c_str(), kept);
}
