/*
 * Writes the ini header of a dia data file and reads it back in stages, so that a refused header
 * leaves the loaded data alone. WriteDiaHeader prints the settings globals and the caller's record
 * counts. In the other direction ParseDiaHeader fills a DiaHeaderData without changing a global,
 * and ApplyDiaHeader then stores it. ReadDiaHeader runs both and drives the load through its
 * hooks: windows, tables, warning settings, rail check, in that order. kSectionRules picks the
 * section paths by data version, and kSizeFields ties the [StructSize] keys to their counts for
 * both directions. While the table hook runs, HeaderInRead lends it the sizes already parsed.
 */
#include "storage/dia_header.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "services/view_manager.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "storage/container.h"
#include "storage/data_versions.h"
#include "storage/table_alloc.h"

namespace storage {

namespace {

const char kReadError[] = "ファイル読み込みエラー";
const char kReadWarning[] = "ファイル読み込み警告";

// Group names are part of the file format. A changed name no longer matches saved headers, and the
// reads fall back to their defaults without an error; for this group the version would then read
// as 0.
const char kGroupVersion[] = "Q-VEX";
const char kGroupFiles[] = "ファイル";
const char kGroupStart[] = "開始時刻";
const char kGroupDia[] = "ダイヤ設定";
const char kGroupMap[] = "マップ";
const char kGroupDisplay[] = "表示設定";
const char kGroupPassenger[] = "乗客数";
const char kGroupStructSize[] = "StructSize";

// [ファイル] keys as written, with the section each names.
struct FileKey {
    const char* key;
    SectionId id;
};
// The writer derives the file name from the key, so "rail" gives rail.csv; only sound and crew_msg
// get an .ini name. A key written here must match the one kSectionRules looks up for the current
// version.
const FileKey kWrittenFileKeys[] = {
    {"rail", kSecRail},
    {"p_rail", kSecPRail},
    {"point1", kSecPoint1},
    {"point2", kSecPoint2},
    {"target", kSecTarget},
    {"station", kSecStation},
    {"station_draw", kSecStationDraw},
    {"platform", kSecPlatform},
    {"row", kSecRow},
    {"jump", kSecJump},
    {"detail", kSecDetail},
    {"signal_set", kSecSignalSet},
    {"signal", kSecSignal},
    {"series", kSecSeries},
    {"train", kSecTrain},
    {"unit", kSecUnit},
    {"diagram", kSecDiagram},
    {"d_event", kSecDEvent},
    {"d_type", kSecDType},
    {"d_mode", kSecDMode},
    {"d_pattern", kSecDPattern},
    {"velocity", kSecVelocity},
    {"require_time", kSecRequireTime},
    {"stop_time", kSecStopTime},
    {"passenger", kSecPassenger},
    {"route_lever", kSecRouteLever},
    {"route_button", kSecRouteButton},
    {"accident_between", kSecAccidentBetween},
    {"accident_rail", kSecAccidentRail},
    {"accident_point", kSecAccidentPoint},
    {"accident_unit", kSecAccidentUnit},
    {"accident_station", kSecAccidentStation},
    {"sound", kSecSound},
    {"crew_msg", kSecCrewMsg},
};

// Where a version finds each section. From `keyFrom` on the key names it; below that the older
// key (from `olderKeyFrom`) or the fixed file of the old_map folder, else the path is kept. The
// table reader reads the section from `readFrom` on, so from there on it must be named.
struct SectionRule {
    // Index into sectionPaths and sectionNamed of DiaHeaderData, and through them into
    // g_sectionPaths.
    SectionId id;
    const char* key;
    int keyFrom;
    const char* olderKey;
    int olderKeyFrom;
    const char* oldMapFile;  // below the key versions
    // INT_MIN makes the name mandatory for every version, since no int is below it. In keyFrom it
    // likewise means that the key is looked up whatever the version.
    int readFrom;
};
// Three cases show the use. "series" goes by that key from kVersionStationDraw on, by "train_type"
// from kVersionTableKeys on, and is train_type.csv of the old map folder before that. "detail" has
// no older source, so an older file leaves its path as it was. "unit" is looked up in every
// version, but an empty name is an error only from kVersionUnits on.
const SectionRule kSectionRules[] = {
    {kSecRail, "rail", kVersionTableKeys, nullptr, 0, "rail.csv", 0},
    {kSecPRail, "p_rail", kVersionTableKeys, nullptr, 0, "p_rail.csv", 0},
    {kSecPoint1, "point1", kVersionTableKeys, nullptr, 0, "point1.csv", 0},
    {kSecPoint2, "point2", kVersionTableKeys, nullptr, 0, "point2.csv", 0},
    {kSecStation, "station", kVersionTableKeys, nullptr, 0, "station.csv", 0},
    {kSecSignal, "signal", kVersionTableKeys, nullptr, 0, "signal.csv", 0},
    {kSecSound, "sound", kVersionTableKeys, nullptr, 0, "sound.ini", 0},
    {kSecSeries, "series", kVersionStationDraw, "train_type", kVersionTableKeys, "train_type.csv", 0},
    {kSecDetail, "detail", kVersionShortNames, nullptr, 0, nullptr, kVersionShortNames},
    {kSecTarget, "target", kVersionTargets, nullptr, 0, nullptr, kVersionTargets},
    {kSecRow, "row", kVersionTargets, nullptr, 0, nullptr, kVersionTargets},
    {kSecStationDraw, "station_draw", kVersionStationDraw, nullptr, 0, nullptr, kVersionStationDraw},
    {kSecPlatform, "platform", kVersionPlatforms, nullptr, 0, nullptr, kVersionPlatforms},
    {kSecJump, "jump", kVersionCoupling, nullptr, 0, nullptr, kVersionCoupling},
    {kSecSignalSet, "signal_set", kVersionSignalSets, nullptr, 0, nullptr, kVersionSignalSets},
    {kSecTrain, "train", INT_MIN, nullptr, 0, nullptr, INT_MIN},
    {kSecUnit, "unit", INT_MIN, nullptr, 0, nullptr, kVersionUnits},
    {kSecDiagram, "diagram", INT_MIN, nullptr, 0, nullptr, INT_MIN},
    {kSecDEvent, "d_event", INT_MIN, nullptr, 0, nullptr, INT_MIN},
    {kSecVelocity, "velocity", INT_MIN, nullptr, 0, nullptr, kVersionUnits},
    {kSecStopTime, "stop_time", INT_MIN, nullptr, 0, nullptr, kVersionStopTimes},
    {kSecPassenger, "passenger", INT_MIN, nullptr, 0, nullptr, kVersionPassengers},
    {kSecRouteLever, "route_lever", INT_MIN, nullptr, 0, nullptr, kVersionRouteLevers},
    {kSecRouteButton, "route_button", INT_MIN, nullptr, 0, nullptr, kVersionRouteLevers},
    {kSecAccidentBetween, "accident_between", INT_MIN, nullptr, 0, nullptr, kVersionDisruptions},
    {kSecAccidentRail, "accident_rail", INT_MIN, nullptr, 0, nullptr, kVersionDisruptions},
    {kSecAccidentPoint, "accident_point", INT_MIN, nullptr, 0, nullptr, kVersionDisruptions},
    {kSecAccidentUnit, "accident_unit", INT_MIN, nullptr, 0, nullptr, kVersionDisruptions},
    {kSecAccidentStation, "accident_station", INT_MIN, nullptr, 0, nullptr, kVersionDisruptions},
    {kSecRequireTime, "require_time", kVersionStationDraw, "s_time", INT_MIN, nullptr, INT_MIN},
    {kSecDType, "d_type", kVersionTargets, nullptr, 0, "d_type.csv", INT_MIN},
    {kSecDMode, "d_mode", kVersionTargets, nullptr, 0, "d_mode.csv", INT_MIN},
    {kSecDPattern, "d_pattern", kVersionPatterns, nullptr, 0, "d_pattern.csv", INT_MIN},
    {kSecCrewMsg, "crew_msg", kVersionTargets, nullptr, 0, "crew_msg.ini", INT_MIN},
};

// Map codes whose direction rule is fixed whatever the file says.
const int kRightDownOff[] = {0, 101, 102, 103, 104, 201, 301, 401, 501, 502, 601};
// A header without map_code is read as code 1, which is in this list, so it ends up with RightDown
// 1 even if it says RightDown=0.
const int kRightDownOn[] = {1, 701, 702, 801, 1101};

// Event names and display names of the warning entries 1..10.
const char* const kWarningSections[11] = {"WE_NONE",   "WE_ACC_ON", "WE_ACC_OFF", "WE_REP",
                                          "WE_ROUTE",  "WE_NOTICE", "WE_ATC",     "WE_TARGET",
                                          "WE_LEVER",  "WE_DEAD",   "WE_REPEAT"};
// Runs parallel to kWarningSections, so both must keep the same order and length. Entry 0 is blank
// because ReadWarningSetting refuses event 0.
const char* const kWarningNames[11] = {"",         "運転支障発生時", "運転支障復旧時", "信号待ち",
                                       "進路待ち", "通知待ち",       "停止信号",       "進路不定",
                                       "進路未構成", "デッドセクション", "番線重複"};

// A value must stay on its key line: its line breaks (the dia comment is typed in a box of
// several lines) are written as spaces, as the crew texts' are, so no line of it is lost. Blanks
// at its ends and quotes around it are kept as the settings files keep them.
std::string OneLine(const char* s) {
    std::string v = s;
    // Working byte by byte cannot split a two-byte cp932 character, because trail bytes start at
    // 0x40, above both line-break codes. A CR LF pair becomes two spaces.
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return plat::StoredValue(v.c_str());
}

// Brings any nonzero flag to 1, on writing as well as on reading, so a hand-edited SPGraph=5 is
// stored as 1.
int Bit(int v) { return v ? 1 : 0; }

// Thin reader over a profile that is already loaded. It keeps only a reference, so the ProfileFile
// must outlive it.
class HeaderFile {
public:
    explicit HeaderFile(const plat::ProfileFile& file) : file_(file) {}
    int Int(const char* group, const char* key, int dflt) const { return file_.GetInt(group, key, dflt); }
    void Text(const char* group, const char* key, const char* dflt, char* out, unsigned size) const {
        file_.GetString(group, key, dflt, out, size);
    }
    // A missing key and an empty value both come back as an empty string; ReadSectionPaths treats
    // the two alike.
    std::string Text(const char* group, const char* key) const {
        char buf[kSettingTextSize];
        Text(group, key, "", buf, sizeof buf);
        return buf;
    }

private:
    const plat::ProfileFile& file_;
};

// The [StructSize] keys in the order they are written, with the count each carries.
struct SizeField {
    const char* key;
    // Pointer to member: the writer and the reader both reach the count through it, so one table
    // entry covers both directions.
    int StructSizes::*count;
};
// The key is also the name handed to model::StructSizeFallback, so it has to be spelled as the
// model spells it.
const SizeField kSizeFields[] = {
    {"Rail", &StructSizes::Rail},
    {"PRail", &StructSizes::PRail},
    {"Point", &StructSizes::Point},
    {"Target", &StructSizes::Target},
    {"Station", &StructSizes::Station},
    {"StationDraw", &StructSizes::StationDraw},
    {"Row", &StructSizes::Row},
    {"Jump", &StructSizes::Jump},
    {"Detail", &StructSizes::Detail},
    {"RouteLever", &StructSizes::RouteLever},
    {"RouteButton", &StructSizes::RouteButton},
    {"AccidentBetween", &StructSizes::AccidentBetween},
    {"AccidentRail", &StructSizes::AccidentRail},
    {"AccidentPoint", &StructSizes::AccidentPoint},
    {"AccidentUnit", &StructSizes::AccidentUnit},
    {"AccidentStation", &StructSizes::AccidentStation},
    {"Diagram", &StructSizes::Diagram},
    {"Train", &StructSizes::Train},
    {"Unit", &StructSizes::Unit},
};

// Stops at the first bad value. The counts before it are then already stored and the later ones
// are left as they were, so *sizes may be used only after true.
bool ReadTableSizes(const plat::ProfileFile& header, StructSizes* sizes, std::string* error) {
    for (const SizeField& f : kSizeFields) {
        int v = 0;
        switch (LookupStructSize(header, f.key, &v, error)) {
        case StructSizeStatus::Bad: return false;
        // A missing key is normal and not an error: the table is sized with the fallback the model
        // gives for that name.
        case StructSizeStatus::Missing: v = model::StructSizeFallback(f.key); break;
        case StructSizeStatus::Ok: break;
        }
        sizes->*f.count = v;
    }
    return true;
}

// The header ReadDiaHeader is reading, for the table reader it runs: the sizes are asked for by
// path and come from what was read.
class HeaderInRead {
public:
    // Pushes itself on a chain of reads in progress. It holds the path pointer and a reference to
    // the data without copying, so both must outlive it; ReadDiaHeader keeps them as locals around
    // the hook call.
    HeaderInRead(const char* path, const DiaHeaderData& data) : path_(path), data_(data), outer_(current_) {
        current_ = this;
    }
    // Restores the read that was current before, so a load started inside a table hook gives the
    // outer one back when it ends. This needs the objects to be destroyed in reverse order of
    // creation.
    ~HeaderInRead() { current_ = outer_; }
    // A copy's destructor would reset the chain a second time, so copying is ruled out.
    HeaderInRead(const HeaderInRead&) = delete;
    HeaderInRead& operator=(const HeaderInRead&) = delete;

    // Walks from the innermost read outwards. The paths are compared byte for byte, so another
    // spelling of the same file is not found and the caller reads the file itself.
    static const DiaHeaderData* Find(const char* path) {
        for (const HeaderInRead* h = current_; h; h = h->outer_)
            if (std::strcmp(h->path_, path) == 0) return &h->data_;
        return nullptr;
    }

private:
    // Head of the chain, null when no table hook is running.
    static const HeaderInRead* current_;
    const char* path_;
    const DiaHeaderData& data_;
    const HeaderInRead* outer_;
};
const HeaderInRead* HeaderInRead::current_ = nullptr;

// Two digits, 00 to 15 for the sixteen windows. The writer, the parser and the window hook share
// this name, so a window finds its keys again.
std::string DisplaySection(int i) { return plat::Format("DisplayWindow%02d", i); }

void ErrorBox(void* parent, const std::string& text) {
    plat::MessageBox(parent, text.c_str(), kReadError, plat::MB_OK);
}

// Sets one section path to folder + name, checking the name. False with *error.
bool NameSection(const std::string& folder, const std::string& name, const char* what,
                 char* path, std::string* error) {
    const char* why = nullptr;
    // The folder length goes into the check because the name must also fit the path buffer
    // together with its folder.
    if (!IsPlainSectionName(name, folder.size(), &why)) {
        std::string shown = name.substr(0, plat::TruncateLength(name, 64));
        *error = "ダイヤデータのヘッダーにある" + std::string(what) + "のファイル名'" + shown +
                 "'は使用できません（" + why + "）。\n";
        return false;
    }
    // Folder and name are joined without a separator, so the folder has to come with its own.
    plat::CopyText(path, kSettingTextSize, folder + name);
    return true;
}

// Works only on *d; the globals stay untouched even when a later rule fails. On false, the rules
// before the failing one have already filled their paths, so the caller has to drop the data.
bool ReadSectionPaths(const HeaderFile& h, const std::string& folder, int version, DiaHeaderData* d,
                      std::string* error) {
    for (const SectionRule& r : kSectionRules) {
        char* path = d->sectionPaths[r.id];
        const char* key = nullptr;
        // The newest key is tried first and the older one only below its range. With neither, key
        // stays null and the old map folder is the next choice.
        if (version >= r.keyFrom) key = r.key;
        else if (r.olderKey && version >= r.olderKeyFrom) key = r.olderKey;
        if (key) {
            std::string value = h.Text(kGroupFiles, key);
            // Set before the value is checked, so that an emptied path is applied too and replaces
            // the one from an earlier load.
            d->sectionNamed[r.id] = true;
            if (value.empty()) {
                // An empty name is refused only if the table reader will ask for the section in
                // this version. Otherwise the header is accepted and the path is cleared.
                if (version >= r.readFrom) {
                    *error = plat::Format("ダイヤデータのヘッダーの[%s]に'%s'のファイル名がありません。\n",
                                          kGroupFiles, key);
                    return false;
                }
                path[0] = '\0';  // not read for this version; never the folder itself
                continue;
            }
            if (!NameSection(folder, value, key, path, error)) return false;
        } else if (r.oldMapFile) {
            d->sectionNamed[r.id] = true;
            std::string oldMap = g_oldMapFolder;
            std::string full = oldMap + r.oldMapFile;
            // With no folder set, the bare file name would be searched in the current directory,
            // so that case is refused first. The length test uses >= because the copy needs one
            // more byte for the terminating zero.
            if (oldMap.empty() || full.size() >= static_cast<std::size_t>(kSettingTextSize) ||
                !plat::IsFile(full.c_str())) {
                *error = plat::Format(
                    "このダイヤデータ（バージョン%d）の読み込みには旧形式の固定データ'%s'が必要ですが、"
                    "見つかりません。\n",
                    version, plat::PathForDisplay(oldMap.empty() ? r.oldMapFile : full).c_str());
                return false;
            }
            plat::CopyText(path, kSettingTextSize, full);
        }
        // otherwise the section is not named for this version and keeps its path
    }
    // A stack section only when the header names one.
    std::string stack = h.Text(kGroupFiles, "stack");
    // Marked as named even when the key is absent: the cleared path is then applied, and a stack
    // section from an earlier load cannot linger.
    d->sectionNamed[kSecStack] = true;
    d->sectionPaths[kSecStack][0] = '\0';
    if (!stack.empty() && !NameSection(folder, stack, "stack", d->sectionPaths[kSecStack], error))
        return false;
    return true;
}

}  // namespace

// The lambdas look up g_viewManager at each call and not when the writer is made, so they follow a
// manager that is created or destroyed in between. Without one every window counts as closed.
DisplayWindowWriter ViewManagerDisplayWindows() {
    DisplayWindowWriter w;
    w.isOpen = [](int i) { return g_viewManager && g_viewManager->displayWindow(i); };
    w.writeViewState = [](std::FILE* f, int i) {
        if (DisplayWindowBase* d = g_viewManager ? g_viewManager->displayWindow(i) : nullptr) d->WriteViewState(f);
    };
    return w;
}

// The settings come from the globals, but the record counts come from the caller, who must pass
// those of the tables being saved. Key and group names have to match what ParseDiaHeader looks up,
// since a misspelled one would only show as a default value on the next load.
void WriteDiaHeader(std::FILE* f, const StructSizes& c, bool snapshot, const DisplayWindowWriter& windows) {
    g_dataVersion = kCurrentDataVersion;
    std::fprintf(f, "[%s]\n", kGroupVersion);
    std::fprintf(f, "version=%d\n", kCurrentDataVersion);
    std::fprintf(f, "WdiaMode=%d\n", g_wdiaMode);
    std::fprintf(f, "\n");

    std::fprintf(f, "[%s]\n", kGroupFiles);
    for (const FileKey& k : kWrittenFileKeys) {
        if (k.id == kSecSound) std::fprintf(f, "%s=sound.ini\n", k.key);
        else if (k.id == kSecCrewMsg) std::fprintf(f, "%s=crew_msg.ini\n", k.key);
        else std::fprintf(f, "%s=%s.csv\n", k.key, k.key);
    }
    // Only a snapshot names a stack section; a header without the key makes the reader clear that
    // path.
    if (snapshot) std::fprintf(f, "stack=stack.csv\n");
    std::fprintf(f, "\n");

    std::fprintf(f, "[%s]\n", kGroupStart);
    // g_startTime is in seconds from midnight: 23405 gives hour 06, minute 390 % 60 = 30 and
    // second 05, and the reader adds up 21600 + 1800 + 5 again.
    std::fprintf(f, "hour=%02d\n", g_startTime / 3600);
    std::fprintf(f, "minute=%02d\n", g_startTime / 60 % 60);
    std::fprintf(f, "second=%02d\n", g_startTime % 60);
    std::fprintf(f, "\n");

    const DiaSetting& d = g_diaSetting;
    std::fprintf(f, "[%s]\n", kGroupDia);
    std::fprintf(f, "unit=%02d\n", d.unit);
    std::fprintf(f, "standard=%02d\n", d.standard);
    std::fprintf(f, "reverse=%02d\n", d.reverse);
    std::fprintf(f, "base_target=%02d\n", d.base_target);
    std::fprintf(f, "stop_time_velocity=%02d\n", d.stop_time_velocity);
    // Free text goes through OneLine, because a line break inside it would end the value and let
    // the rest be read as further keys or a group.
    std::fprintf(f, "DiaTitle=%s\n", OneLine(d.DiaTitle).c_str());
    std::fprintf(f, "dia_comment=%s\n", OneLine(d.dia_comment).c_str());
    std::fprintf(f, "\n");

    const MapSetting& m = g_mapSetting;
    std::fprintf(f, "[%s]\n", kGroupMap);
    // The same value is written under two keys. The reader prefers SignalVersion and turns to
    // signal_version when the first is missing or 0.
    std::fprintf(f, "signal_version=%d\n", m.SignalVersion);
    std::fprintf(f, "map_code=%d\n", g_mapCode);
    std::fprintf(f, "map_name=%s\n", OneLine(g_mapName).c_str());
    std::fputs(g_mapPosCheck ? "MapPosCheck=1\n" : "MapPosCheck=0\n", f);
    std::fprintf(f, "SignalVersion=%d\n", m.SignalVersion);
    std::fprintf(f, "UseATC=%d\n", m.UseATC);
    std::fprintf(f, "UseATS=%d\n", m.UseATS);
    std::fprintf(f, "UseInterlocking=%d\n", m.UseInterlocking);
    std::fprintf(f, "UseArea=%d\n", m.UseArea);
    std::fprintf(f, "ElectriType=%d\n", m.ElectriType);
    std::fprintf(f, "UseCharacteristic=%d\n", m.UseCharacteristic);
    std::fprintf(f, "RightDown=%d\n", m.RightDown);
    std::fprintf(f, "ViewDirec=%d\n", m.ViewDirec);
    std::fprintf(f, "AreaOrder=%d\n", m.AreaOrder);
    std::fprintf(f, "RouteWarningDist=%d\n", m.RouteWarningDist);
    std::fprintf(f, "RouteCheckDist=%d\n", m.RouteCheckDist);
    std::fprintf(f, "BreakSpareDist=%d\n", m.BreakSpareDist);
    std::fprintf(f, "LimitSpareDist=%d\n", m.LimitSpareDist);
    std::fprintf(f, "StopSpareDist=%d\n", m.StopSpareDist);
    std::fprintf(f, "SignalFindDist=%d\n", m.SignalFindDist);
    std::fprintf(f, "MaxSpeed=%d\n", m.MaxSpeed);
    std::fprintf(f, "ReAccelSpeed=%d\n", m.ReAccelSpeed);
    std::fprintf(f, "GuidanceSpeed=%d\n", m.GuidanceSpeed);
    std::fprintf(f, "HandleATC=%d\n", m.HandleATC);
    std::fprintf(f, "\n");

    std::fprintf(f, "[%s]\n", kGroupDisplay);
    std::fprintf(f, "font_size_mode=%d\n", g_fontSizeMode);
    std::fprintf(f, "scale_x=%d\n", g_displayScaleX);
    std::fprintf(f, "scale_y=%d\n", g_displayScaleY);
    std::fprintf(f, "\n");

    for (int i = 0; i < kDisplayWindowCount; ++i) {
        std::fprintf(f, "[%s]\n", DisplaySection(i).c_str());
        // An empty function means closed, so the default argument of WriteDiaHeader yields sixteen
        // Open=0 groups.
        if (windows.isOpen && windows.isOpen(i)) {
            std::fprintf(f, "Open=1\n");
            if (windows.writeViewState) windows.writeViewState(f, i);
            std::fprintf(f, "\n");
        } else {
            std::fprintf(f, "Open=0\n");
        }
    }

    std::fprintf(f, "[%s]\n", kGroupPassenger);
    std::fprintf(f, "SPAvoid=%d\n", Bit(g_passengerOff));
    std::fprintf(f, "SPGraph=%d\n", Bit(g_spGraph));
    std::fprintf(f, "SPHour=%d\n", Bit(g_spHour));
    std::fprintf(f, "SPTrain=%d\n", Bit(g_spTrain));
    std::fprintf(f, "\n");

    std::fprintf(f, "[%s]\n", kGroupStructSize);
    // The keys come out in table order, the pointer to member picking each count from c.
    for (const SizeField& s : kSizeFields) std::fprintf(f, "%s=%d\n", s.key, c.*s.count);
    std::fprintf(f, "\n");
}

bool ParseDiaHeader(const char* headerPath, DiaHeaderData* d, std::string* error) {
    return ParseDiaHeader(plat::ProfileFile(headerPath), headerPath, d, error);
}

// The order of the steps matters: map_code and RightDown are read before the fixed direction rule
// overrides them, UseATC before SafetyDevice, and the version before the section paths. On false
// *d is partly filled and must not be applied.
bool ParseDiaHeader(const plat::ProfileFile& header, const char* headerPath, DiaHeaderData* d,
                    std::string* error) {
    *d = DiaHeaderData{};
    HeaderFile h(header);

    d->version = h.Int(kGroupVersion, "version", 0);
    d->wdiaMode = h.Int(kGroupVersion, "WdiaMode", 0);

    int hour = h.Int(kGroupStart, "hour", 6), minute = h.Int(kGroupStart, "minute", 0),
        second = h.Int(kGroupStart, "second", 0);
    // Added up in 64 bits, so large values cannot overflow before the range test: hour=600000
    // gives 2160000000, above INT_MAX, and is refused. The parts are not limited one by one;
    // hour=6 with minute=90 is taken as 27000, that is 7:30.
    std::int64_t start = std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
    if (start < INT_MIN || start > INT_MAX) {
        *error = plat::Format("ダイヤデータのヘッダーの開始時刻（%d時%d分%d秒）が範囲外です。\n", hour, minute, second);
        return false;
    }
    d->startTime = static_cast<int>(start);

    DiaSetting& dia = d->dia;
    dia.unit = h.Int(kGroupDia, "unit", 15);
    dia.standard = h.Int(kGroupDia, "standard", 45);
    dia.reverse = h.Int(kGroupDia, "reverse", 120);
    dia.base_target = h.Int(kGroupDia, "base_target", 0);
    dia.stop_time_velocity = h.Int(kGroupDia, "stop_time_velocity", 0);
    h.Text(kGroupDia, "DiaTitle", "", dia.DiaTitle, sizeof dia.DiaTitle);
    h.Text(kGroupDia, "dia_comment", "", dia.dia_comment, sizeof dia.dia_comment);

    d->mapCode = h.Int(kGroupMap, "map_code", 1);
    h.Text(kGroupMap, "map_name", "", d->mapName, sizeof d->mapName);
    d->mapPosCheck = Bit(h.Int(kGroupMap, "MapPosCheck", 1));

    MapSetting& m = d->map;
    m.SignalVersion = h.Int(kGroupMap, "SignalVersion", 0);
    // A header that has only the lower-case key still gets its value this way.
    if (m.SignalVersion == 0) m.SignalVersion = h.Int(kGroupMap, "signal_version", 0);
    m.UseATC = h.Int(kGroupMap, "UseATC", 1);
    m.UseATS = h.Int(kGroupMap, "UseATS", 0);
    m.UseInterlocking = h.Int(kGroupMap, "UseInterlocking", 0);
    m.UseArea = h.Int(kGroupMap, "UseArea", 0);
    // UseElectri serves only as the default: without ElectriType, a nonzero UseElectri gives 1 and
    // otherwise 0. An ElectriType in the file wins.
    m.ElectriType = h.Int(kGroupMap, "ElectriType", h.Int(kGroupMap, "UseElectri", 0) ? 1 : 0);
    m.UseCharacteristic = h.Int(kGroupMap, "UseCharacteristic", 0);
    m.RightDown = h.Int(kGroupMap, "RightDown", 0);
    m.ViewDirec = h.Int(kGroupMap, "ViewDirec", 0);
    m.AreaOrder = h.Int(kGroupMap, "AreaOrder", 0);
    m.RouteWarningDist = h.Int(kGroupMap, "RouteWarningDist", 2000);
    m.RouteCheckDist = h.Int(kGroupMap, "RouteCheckDist", 400);
    m.BreakSpareDist = h.Int(kGroupMap, "BreakSpareDist", 10);
    m.LimitSpareDist = h.Int(kGroupMap, "LimitSpareDist", 50);
    m.StopSpareDist = h.Int(kGroupMap, "StopSpareDist", 15);
    m.SignalFindDist = h.Int(kGroupMap, "SignalFindDist", 600);
    m.MaxSpeed = h.Int(kGroupMap, "MaxSpeed", 120);
    m.ReAccelSpeed = h.Int(kGroupMap, "ReAccelSpeed", 5);
    m.GuidanceSpeed = h.Int(kGroupMap, "GuidanceSpeed", 15);
    m.HandleATC = h.Int(kGroupMap, "HandleATC", 360);
    // Derived from UseATC and not a key of its own, so any nonzero UseATC gives 0 and zero gives
    // 1.
    m.SafetyDevice = m.UseATC ? 0 : 1;
    // The two lists overrule what the file says: code 701 ends with 1 and code 101 with 0. A code
    // in neither list, such as 999, keeps the value read above.
    for (int code : kRightDownOff)
        if (d->mapCode == code) m.RightDown = 0;
    for (int code : kRightDownOn)
        if (d->mapCode == code) m.RightDown = 1;

    // Window 0 is open whatever its Open key says, which is why the loop starts at 1.
    d->displayOpen[0] = true;
    for (int i = 1; i < kDisplayWindowCount; ++i)
        d->displayOpen[i] = h.Int(DisplaySection(i).c_str(), "Open", 0) != 0;

    d->passengerOff = Bit(h.Int(kGroupPassenger, "SPAvoid", 0));
    d->spGraph = Bit(h.Int(kGroupPassenger, "SPGraph", 1));
    d->spHour = Bit(h.Int(kGroupPassenger, "SPHour", 0));
    d->spTrain = Bit(h.Int(kGroupPassenger, "SPTrain", 0));

    // The result is dropped on purpose: a bad size does not fail the parse. Its message stays in
    // tableSizesError, and HeaderTableSizes hands it to the table reader.
    ReadTableSizes(header, &d->tableSizes, &d->tableSizesError);
    return ReadSectionPaths(h, plat::PathFolder(headerPath), d->version, d, error);
}

// Cannot fail, so it must be called only with data from a successful parse.
void ApplyDiaHeader(const DiaHeaderData& d) {
    g_dataVersion = d.version;
    g_wdiaMode = d.wdiaMode;
    g_startTime = d.startTime;
    g_diaSetting = d.dia;
    g_mapCode = d.mapCode;
    plat::CopyText(g_mapName, d.mapName);
    g_mapPosCheck = d.mapPosCheck;
    g_mapSetting = d.map;
    g_passengerOff = d.passengerOff;
    g_spGraph = d.spGraph;
    g_spHour = d.spHour;
    g_spTrain = d.spTrain;
    // A section the header's version does not name keeps its current global path. Index 0 is never
    // written here.
    for (int i = 1; i < kSectionCount; ++i)
        if (d.sectionNamed[i]) plat::CopyText(g_sectionPaths[i], d.sectionPaths[i]);
}

int ReadDiaHeader(const DiaHeaderHooks& hooks) {
    char headerPath[kSettingTextSize];
    // Worked on as a copy, so the windows, the hooks and HeaderInRead see one fixed path even if
    // g_sectionPaths changes during the load.
    plat::CopyText(headerPath, g_sectionPaths[kSecHeader]);
    if (!plat::IsFile(headerPath)) {
        ErrorBox(hooks.parent, plat::Format("読み込みファイル'%s'は開けませんでした。\n",
                                            plat::PathForDisplay(headerPath).c_str()));
        return 0;
    }

    const plat::ProfileFile header(headerPath);
    int version = header.GetInt(kGroupVersion, "version", 0);
    // Asked before the full parse, so the user hears of a newer version first and not of some name
    // or value in it that is refused. Only Ignore goes on; the other answers leave with nothing
    // applied.
    if (version > kCurrentDataVersion) {
        int answer = plat::MessageBox(
            hooks.parent,
            "このデータは、現在お使いの当ソフトウェアよりも新しいバージョンで作られています。\n"
            "当ソフトウェアのバージョンアップをおすすめします。\n"
            "読み込みを続けた場合、正しく動作しない可能性があります。\n",
            kReadWarning, plat::MB_ABORTRETRYIGNORE);
        if (answer == plat::IDRETRY) {
            if (hooks.openDiaData) hooks.openDiaData();
            return 0;
        }
        if (answer != plat::IDIGNORE) return 0;
    }

    // The memory check is skipped when a size was bad, because the sizes are incomplete then; the
    // table reader reports that case itself.
    DiaHeaderData data;
    std::string error;
    // Tables that cannot be had are refused while the data loaded before is still whole.
    if (!ParseDiaHeader(header, headerPath, &data, &error) ||
        (data.tableSizesError.empty() && !TablesFitInMemory(data.tableSizes, &error))) {
        ErrorBox(hooks.parent, error);
        return 0;
    }
    // From here on the old settings are replaced, so a later failure no longer leaves the previous
    // state.
    ApplyDiaHeader(data);

    // Every window is told, the closed ones too, so that those left open from the earlier data can
    // be closed. The section name is a temporary that lives only for the call; a hook that needs
    // it later must copy it.
    if (hooks.displayWindow)
        for (int i = 0; i < kDisplayWindowCount; ++i)
            hooks.displayWindow(i, data.displayOpen[i], DisplaySection(i).c_str(), headerPath);

    auto timer = [&hooks](bool on) {
        if (hooks.setTimerEnabled) hooks.setTimerEnabled(on);
    };
    // Timer processing is held off while the tables are being replaced.
    timer(false);
    // Without a table hook the tables count as read, so the header can be loaded on its own.
    int tables = 1;
    if (hooks.readTables) {
        // Lives just for this block, so the sizes are lent only while the hook runs. Afterwards
        // HeaderTableSizes reads the file again.
        const HeaderInRead inRead(headerPath, data);
        tables = hooks.readTables();
    }
    if (!tables) {
        timer(true);
        int answer = plat::MessageBox(hooks.parent,
                                      "データの読み込みに失敗しました。\n"
                                      "このまま続けた場合、正しく動作しない可能性があります。\n",
                                      kReadWarning, plat::MB_ABORTRETRYIGNORE);
        // Retry hands over to the Open command and returns its result. Abort asks for everything
        // to be freed, and Ignore falls through to the remaining steps with the tables as they
        // are.
        if (answer == plat::IDRETRY) return hooks.openDiaData ? hooks.openDiaData() : 0;
        if (answer != plat::IDIGNORE) {
            if (hooks.requestFreeAll) hooks.requestFreeAll();
            return 0;
        }
    }

    if (hooks.loadWarningSettings) hooks.loadWarningSettings();
    if (hooks.checkRailData && !hooks.checkRailData()) return 0;  // the timer stays suspended
    timer(true);
    return 1;
}

// Loads the file anew for each call. For several keys of one header, load a ProfileFile once and
// use the other overload.
StructSizeStatus LookupStructSize(const char* headerPath, const char* key, int* value, std::string* error) {
    return LookupStructSize(plat::ProfileFile(headerPath), key, value, error);
}

// Parses by hand to be strict: "+120" gives 120 and "007" gives 7, while "12a", "-1" and a lone
// "+" are Bad. *value is written only for Ok, so the caller sets the fallback itself.
StructSizeStatus LookupStructSize(const plat::ProfileFile& header, const char* key, int* value,
                                  std::string* error) {
    char buf[64];
    header.GetString(kGroupStructSize, key, "", buf, sizeof buf);
    // A key with nothing after the equals sign is treated like an absent one, not as a bad number.
    if (!buf[0]) return StructSizeStatus::Missing;
    const char* p = buf;
    if (*p == '+') ++p;
    std::int64_t n = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        digits = true;
        // Stopping once the limit is passed keeps n small however many digits follow; it is at
        // most 262143 * 10 + 9 here.
        if (n > kMaxStructSize) break;
    }
    // The limit is tested again because "262144" leaves the loop with p at the end of the text,
    // and the first two tests would let it pass.
    if (!digits || *p != '\0' || n > kMaxStructSize) {
        if (error)
            *error = plat::Format("ダイヤデータのヘッダーの[StructSize]の%s=%sは、0から%dまでの数ではありません。\n",
                                  key, buf, kMaxStructSize);
        return StructSizeStatus::Bad;
    }
    *value = static_cast<int>(n);
    return StructSizeStatus::Ok;
}

bool HeaderTableSizes(const char* headerPath, StructSizes* sizes, std::string* error) {
    // During a load the answer comes from the parsed data, including the message of a bad value,
    // so the table reader sees the same header that was checked for memory.
    if (const DiaHeaderData* d = HeaderInRead::Find(headerPath)) {
        *sizes = d->tableSizes;
        if (d->tableSizesError.empty()) return true;
        *error = d->tableSizesError;
        return false;
    }
    return ReadTableSizes(plat::ProfileFile(headerPath), sizes, error);
}

// *size is set only when true is returned. A kind without a [StructSize] key is refused before the
// file is opened.
bool StructSizeFor(const char* headerPath, model::Kind k, int* size, std::string* error) {
    const model::KindInfo& info = model::KindOf(k);
    if (!info.hasStructSize) {
        if (error) *error = plat::Format("%sの大きさはヘッダーにありません。\n", info.name);
        return false;
    }
    int value = 0;
    switch (LookupStructSize(headerPath, info.name, &value, error)) {
        case StructSizeStatus::Missing: *size = info.fallback; return true;
        case StructSizeStatus::Ok: *size = value; return true;
        case StructSizeStatus::Bad: break;
    }
    return false;
}

// Type, delay and sound file come from the ini; the display name comes from the fixed table
// whatever the ini holds.
void ReadWarningSetting(int e, const char* iniPath, int* type, int* delay, char* wavFile, unsigned wavSize,
                        char* name, unsigned nameSize) {
    // Outside 1..10 the outputs stay as they were, so the caller must not rely on them being set.
    if (e < 1 || e > 10) return;
    const char* section = kWarningSections[e];
    *type = plat::GetPrivateProfileInt(section, "type", 1, iniPath);
    // Events 1, 2 and 10 (WE_ACC_ON, WE_ACC_OFF and WE_REPEAT) default to no delay, the others to
    // 10. A delay key in the ini replaces either.
    int defaultDelay = (e == 1 || e == 2 || e == 10) ? 0 : 10;
    *delay = plat::GetPrivateProfileInt(section, "delay", defaultDelay, iniPath);
    plat::GetPrivateProfileString(section, "wav_file", "", wavFile, wavSize, iniPath);
    plat::CopyText(name, nameSize, kWarningNames[e]);
}

void WriteWarningSetting(int e, const char* iniPath, int type, int delay, const char* wavFile) {
    // Entry 0 may be written here, under WE_NONE, although ReadWarningSetting does not read it
    // back.
    if (e < 0 || e > 10 || !iniPath || !iniPath[0]) return;
    const char* section = kWarningSections[e];
    plat::WritePrivateProfileString(section, "type", plat::Format("%d", type).c_str(), iniPath);
    plat::WritePrivateProfileString(section, "delay", plat::Format("%d", delay).c_str(), iniPath);
    // A null becomes an empty text, because in the Windows call of this name a null value deletes
    // the key.
    plat::WritePrivateProfileString(section, "wav_file", wavFile ? wavFile : "", iniPath);
}

}  // namespace storage
