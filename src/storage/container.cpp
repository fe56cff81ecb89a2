/*
 * Splits one sectioned text into a file per section and keeps the same sections in memory for the
 * readers that follow. The split entry points differ in where the text comes from and which folder
 * it goes to, and all end in SplitText, which scans the text, checks every name, deletes stale
 * files, writes the new ones and last returns the header's path. Two things outlive a split: the
 * names it wrote, per header kind, and the text held by the innermost KeptSections. That object
 * must exist before the split, or Find has nothing to give.
 */
#include "storage/container.h"

#include <cstring>
#include <map>
#include <set>

#include "services/window_title.h"
#include "services/shell_settings.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "platform/sys/message_box.h"

namespace storage {

namespace {


const char kReadError[] = "ファイル読み込みエラー";

const char kWriteError[] = "ファイル書き込みエラー";

void Box(void* parent, const std::string& text, const char* caption) {
    plat::MessageBox(parent, text.c_str(), caption, plat::MB_OK);
}

// Names (ASCII lower case) the last split of each header kind wrote, so the next split of that kind removes them.
std::map<std::string, std::set<std::string>>& LastSplitNames() {
    // Built on first use and kept until the program ends. It knows nothing of files left by an
    // earlier run, which is why kKnownSectionNames is consulted as well.
    static std::map<std::string, std::set<std::string>> names;
    return names;
}

// Names dia files and train sound files have used for their sections (ASCII, case ignored).
const char* const kKnownSectionNames[] = {
    "temp.kqd", "rail.csv", "p_rail.csv", "point1.csv", "point2.csv", "target.csv", "station.csv",
    "station_draw.csv", "platform.csv", "row.csv", "jump.csv", "detail.csv", "signal_set.csv",
    "signal.csv", "series.csv", "train.csv", "unit.csv", "diagram.csv", "d_event.csv",
    "d_type.csv", "d_pattern.csv", "d_mode.csv", "velocity.csv", "require_time.csv",
    "stop_time.csv", "passenger.csv", "route_lever.csv", "route_button.csv",
    "accident_between.csv", "accident_rail.csv", "accident_point.csv", "accident_unit.csv",
    "accident_station.csv", "crew_msg.ini", "sound.ini", "stack.csv", "train_type.csv",
    "s_time.csv", "MOTOR_P1", "MOTOR_P2", "MOTOR_B1", "MOTOR_B2",
};

bool HasPrefixNoCase(const std::string& s, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    return s.size() >= n && plat::CompareNoCaseN(s.c_str(), prefix, n) == 0;
}

// "<prefix><digits>.csv"
bool IsNumberedTable(const std::string& name, const char* prefix) {
    if (!HasPrefixNoCase(name, prefix)) return false;
    std::size_t i = std::strlen(prefix), digits = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i, ++digits;
    // "table_curve_limit_12.csv" passes; "table_curve_limit_.csv" has no digit and
    // "table_curve_limit_12a.csv" has something between the digits and the extension, so both
    // fail.
    return digits > 0 && plat::EqualNoCase(name.c_str() + i, ".csv");
}

bool IsKnownSectionName(const std::string& name) {
    for (const char* k : kKnownSectionNames)
        if (plat::EqualNoCase(name.c_str(), k)) return true;
    if (plat::EqualNoCase(SectionExtension(name).c_str(), "kqd")) return true;
    return IsNumberedTable(name, "table_acceleration_") || IsNumberedTable(name, "table_curve_limit_");
}

// Removes the section files an earlier split may have left in folder, except the source.
void RemoveStaleSections(const std::string& folder, const std::string& kind, const char* sourcePath) {
    // The source and each candidate are compared in the form ResolveExisting gives, so the file
    // the text came from is spared when it lies in the same folder under a stale name.
    std::string source;
    plat::ResolveExisting(sourcePath, &source);
    const auto& written = LastSplitNames()[kind];
    for (const auto& e : plat::FindFiles((folder + "*").c_str())) {
        if (e.isFolder) continue;
        std::string lower = e.name;
        plat::ToLowerAscii(lower);
        // A name the last split of this kind wrote is stale whatever it looks like. Otherwise the
        // known names are divided by kind: "kqd" takes all but the MOTOR_ names, and another kind
        // takes only those. So a split for another extension leaves a known "rail.csv" alone
        // unless its own last split wrote it.
        bool stale = written.count(lower) > 0;
        if (!stale) {
            if (kind == "kqd") stale = IsKnownSectionName(e.name) && !HasPrefixNoCase(e.name, "MOTOR_");
            else stale = HasPrefixNoCase(e.name, "MOTOR_") && IsKnownSectionName(e.name);
        }
        if (!stale) continue;
        std::string path = folder + e.name, os;
        if (plat::ResolveExisting(path, &os) && os == source) continue;
        plat::DeleteFile(path.c_str());
    }
}

}  // namespace


// Spans are offsets into text, not copies. For "#a\nx\n#b\n" section a gets begin 3 and end 5, the
// line "x\n"; section b gets begin and end 8, an empty section that is still listed.
void ScanSections(const char* text, std::size_t size, SectionScan& out) {
    out.sections.clear();
    out.endedByEmptyName = false;
    std::size_t pos = 0;  // always at a line start
    bool open = false;
    while (pos < size) {
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', size - pos));
        std::size_t lineEnd = nl ? static_cast<std::size_t>(nl - text) : size;
        // Only a '#' in the first column starts a section; one further along a line is content.
        if (text[pos] == '#') {
            if (open) out.sections.back().end = pos;
            open = false;
            if (!nl) return;  // name cut off by the end of the text: no section
            if (lineEnd == pos + 1) {
                out.endedByEmptyName = true;
                return;
            }
            SectionSpan s;
            // Only the '\n' is taken off. A '\r' before it would stay in the name, and
            // IsPlainSectionName refuses it as a control byte.
            s.name.assign(text + pos + 1, lineEnd - pos - 1);
            s.begin = s.end = lineEnd + 1;
            out.sections.push_back(std::move(s));
            open = true;
        }
        pos = nl ? lineEnd + 1 : size;
        // The end moves on with each line, so a last line without a line break still belongs to
        // its section.
        if (open) out.sections.back().end = pos;
    }
}

// "a.b.csv" gives "csv". A name ending in a dot gives "", the same as a name with no dot.
std::string SectionExtension(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool IsPlainSectionName(const std::string& name, std::size_t folderLength, const char** why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (name.empty()) return refuse("名前が空です");
    // The sum may reach 255, which leaves one byte of kPathSize for the terminator: with a folder
    // of 20 bytes, a name of 235 passes and one of 236 is refused.
    if (folderLength + name.size() > static_cast<std::size_t>(kPathSize - 1))
        return refuse("パスが長すぎます");
    // This comes before the loop because the loop steps over the byte after a lead byte without
    // looking at it; in well-formed text that byte is there.
    if (!plat::IsValidCp932(name)) return refuse("文字コードが正しくありません");
    bool onlyDots = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (plat::IsLeadByte(c)) {  // its trail byte may be 0x5C and is not a separator
            ++i;
            onlyDots = false;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return refuse("制御文字を含みます");
        if (c == '\\' || c == '/') return refuse("フォルダの区切りを含みます");
        if (c == ':') return refuse("ドライブ名を含みます");
        if (c != '.') onlyDots = false;
    }
    // "." and ".." mean folders to the file system and cannot be created as files.
    if (onlyDots) return refuse("ドットだけの名前です");
    return true;
}

int WriteSectionMarker(std::FILE* file, const char* sectionPath) {
    const char* slash = plat::FindLastBackslash(sectionPath);
    const char* name = slash ? slash + 1 : sectionPath;
    std::fprintf(file, "#%s\n", name);
    // The caption is only progress display. Without a title object the marker line is still
    // written.
    if (g_windowTitle) g_windowTitle->SetCaption(name);
    return 1;
}

namespace {

// The split of a text in memory that was read from, or written to, textPath (never removed as a
// stale section); the messages name shownPath.
int SplitText(const char* folder, std::string text, const char* textPath, const char* shownPath, char* headerPath,
              const char* headerExt, void* parent) {
    // Emptied first and filled only after every file is written, so each failure below leaves the
    // caller an empty path.
    headerPath[0] = '\0';
    // A null extension counts as "". The header is then the last section whose extension is empty,
    // such as MOTOR_P1, and having none is not an error.
    const std::string ext = headerExt ? headerExt : "";
    SectionScan scan;
    ScanSections(text.data(), text.size(), scan);
    const std::string dir = folder;
    // Every name is checked before anything is written, so a refused file changes nothing.
    std::map<std::string, std::size_t> names;  // ASCII lower case -> first section of that name
    for (std::size_t i = 0; i < scan.sections.size(); ++i) {
        const std::string& name = scan.sections[i].name;
        const char* why = nullptr;
        if (!IsPlainSectionName(name, dir.size(), &why)) {
            std::string msg = "セクション名'" + ShownName(name) + "'はファイル名として使えません（" + why + "）。\n";
            Box(parent, msg, kReadError);
            return 0;
        }
        // Files are found without regard to case: a second section of the same name would
        // overwrite the first one's file, and the first one's rows would be lost unseen.
        std::string lower = name;
        plat::ToLowerAscii(lower);
        // When the lower-case name is already there, emplace changes nothing and returns the
        // existing entry, whose value is the index of the earlier section. "Rail.csv" after
        // "rail.csv" is caught this way, and the message shows both spellings.
        const auto seen = names.emplace(std::move(lower), i);
        if (!seen.second) {
            const std::string& earlier = scan.sections[seen.first->second].name;
            Box(parent,
                plat::Format(Bi("読み込みファイル'%s'には、同じファイル名になるセクション'%s'と'%s'があります。\n"
                                "セクション名は、大文字と小文字を区別せずに、互いに違っていなければなりません。\n",
                                "The file '%s' has two sections with the same file name, '%s' and '%s'.\n"
                                "Section names must differ from each other, letter case aside.\n"),
                             plat::PathForDisplay(shownPath).c_str(), ShownName(earlier).c_str(),
                             ShownName(name).c_str()),
                kReadError);
            return 0;
        }
    }
    // The files change from here: what a split kept before is no longer what they hold.
    KeptSections::Keep(dir, std::string(), SectionScan());
    // Must run before the list is cleared below, since it reads the names the previous split wrote
    // from that same list.
    RemoveStaleSections(dir, ext, textPath);
    auto& written = LastSplitNames()[ext];
    written.clear();

    std::string header;
    for (const auto& s : scan.sections) {
        std::string path = dir + s.name;
        if (SectionExtension(s.name) == ext) header = path;
        std::FILE* f = plat::FOpen(path.c_str(), "w");
        if (!f) {
            Box(parent, plat::Format("書き込みファイル'%s'は開けませんでした。\n",
                                     plat::PathForDisplay(path).c_str()), kWriteError);
            return 0;
        }
        std::string lower = s.name;
        plat::ToLowerAscii(lower);
        // Recorded as soon as the file exists, before its content is written, so a file left
        // incomplete by a failure below is still removed by the next split of this kind.
        written.insert(lower);
        std::size_t n = s.end - s.begin;
        bool bad = n > 0 && std::fwrite(text.data() + s.begin, 1, n, f) != n;
        // Buffered bytes may reach the disk only at the close, so a full disk can show up here
        // after fwrite has reported success. The close also runs when fwrite failed, so the handle
        // is not leaked.
        if (std::fclose(f) != 0) bad = true;
        if (bad) {
            // The box names the file only for the last section, as it always has.
            if (&s == &scan.sections.back())
                Box(parent, plat::Format("書き込みファイル'%s'は閉じられませんでした。\n",
                                         plat::PathForDisplay(path).c_str()), kWriteError);
            else
                Box(parent, "書き込みファイルは閉じられませんでした。\n", kWriteError);
            return 0;
        }
    }
    // The files written above stay on disk, but nothing is kept for the readers and headerPath is
    // still empty. Their names are in the list, so the next split of this kind removes them.
    if (header.empty() && !ext.empty()) {
        // A read failure: the file is not what a dia file is, whatever was written of it.
        Box(parent,
            plat::Format(Bi("読み込みファイル'%s'には、ヘッダー（拡張子が%sのセクション）がありません。\n",
                            "The file '%s' has no header section (extension %s).\n"),
                         plat::PathForDisplay(shownPath).c_str(), ext.c_str()),
            kReadError);
        return 0;
    }
    plat::CopyText(headerPath, kPathSize, header);
    // The text can be moved because the spans are offsets, not pointers. It comes last so that a
    // split that failed keeps nothing.
    KeptSections::Keep(dir, std::move(text), scan);
    return 1;
}

}  // namespace

int SplitSectionedFile(const char* sourcePath, char* headerPath, const char* headerExt, void* parent) {
    return SplitSectionedFileInto(g_folderTable[kFolderSystemTemp], sourcePath, headerPath, headerExt,
                                  parent);
}

int SplitSectionedFileInto(const char* folder, const char* sourcePath, char* headerPath,
                           const char* headerExt, void* parent) {
    headerPath[0] = '\0';
    std::string text;
    switch (plat::ReadTextFile(sourcePath, &text)) {
    case plat::kTextNotOpened:
        Box(parent, plat::Format("読み込みファイル'%s'は開けませんでした。\n",
                                 plat::PathForDisplay(sourcePath).c_str()), kReadError);
        return 0;
    case plat::kTextNotRead:
        Box(parent, plat::Format("読み込みファイル'%s'は閉じられませんでした。\n",
                                 plat::PathForDisplay(sourcePath).c_str()), kReadError);
        return 0;
    case plat::kTextRead:
        break;
    }
    // The file read is also the one the messages name, so the same path serves for both.
    return SplitText(folder, std::move(text), sourcePath, sourcePath, headerPath, headerExt, parent);
}

int SplitSectionedText(std::string text, const char* textPath, const char* shownPath, char* headerPath,
                       const char* headerExt, void* parent) {
    return SplitText(g_folderTable[kFolderSystemTemp], std::move(text), textPath, shownPath, headerPath, headerExt,
                     parent);
}

// ---- sections kept for the readers -----------------------------------------------------------

KeptSections* KeptSections::current_ = nullptr;

// The objects form a stack through previous_, and the destructor puts back the one before without
// checking. They must therefore end in the reverse order of their creation, as local variables do.
KeptSections::KeptSections() : previous_(current_) { current_ = this; }

KeptSections::~KeptSections() { current_ = previous_; }

// Replaces text and entries together, because the offsets have meaning only for the text they were
// scanned from. An empty text with an empty scan forgets everything kept so far.
void KeptSections::Keep(const std::string& folder, std::string text, const SectionScan& scan) {
    KeptSections* kept = current_;
    if (!kept) return;
    kept->text_ = std::move(text);
    kept->sections_.clear();
    for (const auto& s : scan.sections) kept->sections_.push_back({folder + s.name, s.begin, s.end});
}

// Searches the innermost object only, not the ones it hides. The view points into that object's
// text, so it must not be used after the next split or after the object is gone. An empty section
// is found and gives an empty view with true, unlike a path that is not kept.
bool KeptSections::Find(const char* path, std::string_view* text) {
    if (!current_ || !path) return false;
    for (const Entry& e : current_->sections_) {
        if (!plat::EqualNoCase(e.path.c_str(), path)) continue;
        *text = std::string_view(current_->text_).substr(e.begin, e.end - e.begin);
        return true;
    }
    return false;
}

std::string ShownName(const std::string& name) {
    std::string s = name.substr(0, plat::TruncateLength(name, 64));
    // Going byte by byte does not damage double-byte characters: a CP932 trail byte is 0x40 or
    // higher and never 0x7F.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return s;
}

}  // namespace storage
