/*
 * Moves the crew texts between g_crewMessages and their ini form. One key table drives loading,
 * writing and the check for missing keys, and its order ties each key to a slot of the array. As a
 * section of the dia file, the texts are written straight into the open stream but read back by
 * path through the ini reader, after which a second pass looks for keys that were lost.
 */
#include "storage/crew_texts.h"

#include <cstring>
#include <string>

#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "storage/data_versions.h"
#include "storage/sections.h"

char g_crewMessages[storage::kCrewMessageCount][storage::kCrewMessageSize];

namespace storage {

namespace {

// Each section name is one array that all its table entries share, because WriteCrewMessages tells
// sections apart by address.
const char kArriving[] = "走行中・到着";
const char kDeparting[] = "走行中・発車";
const char kBetween[] = "走行中・駅間";
const char kRunningState[] = "走行中・状態";
const char kStandingArrived[] = "停車中・到着";
const char kStandingOrder[] = "停車中・一時指令";
const char kStandingDeparture[] = "停車中・発車";
const char kStandingState[] = "停車中・状態";

// Twelve keys: three station kinds, each with two timings, each with two crew forms. The crew form
// changes fastest, then the timing, then the station kind.
#define CREW_STATION_KEYS(section)                                                              \
    {section, "主要駅・車掌乗務・定時"}, {section, "主要駅・ワンマン・定時"},                   \
        {section, "主要駅・車掌乗務・遅延"}, {section, "主要駅・ワンマン・遅延"},               \
        {section, "有人駅・車掌乗務・定時"}, {section, "有人駅・ワンマン・定時"},               \
        {section, "有人駅・車掌乗務・遅延"}, {section, "有人駅・ワンマン・遅延"},               \
        {section, "無人駅・車掌乗務・定時"}, {section, "無人駅・ワンマン・定時"},               \
        {section, "無人駅・車掌乗務・遅延"}, {section, "無人駅・ワンマン・遅延"}

// The position here is the index into g_crewMessages, so inserting or moving an entry shifts the
// texts after it. The blocks hold 12, 12, 4, 1, 12, 3, 2 and 6 entries, 52 in all; the 当駅発車 key,
// for example, has index 41.
const CrewMessageKey kCrewKeys[kCrewMessageCount] = {
    CREW_STATION_KEYS(kArriving),
    CREW_STATION_KEYS(kDeparting),
    {kBetween, "車掌乗務・定時"},
    {kBetween, "ワンマン・定時"},
    {kBetween, "車掌乗務・遅延"},
    {kBetween, "ワンマン・遅延"},
    {kRunningState, "ＡＴＣ"},
    CREW_STATION_KEYS(kStandingArrived),
    {kStandingOrder, "当駅発車"},
    {kStandingOrder, "延発"},
    {kStandingOrder, "早発"},
    {kStandingDeparture, "余裕"},
    {kStandingDeparture, "間際"},
    {kStandingState, "発車音"},
    {kStandingState, "ドア閉"},
    {kStandingState, "信号待"},
    {kStandingState, "進路待"},
    {kStandingState, "抑止中"},
    {kStandingState, "通知待"},
};

#undef CREW_STATION_KEYS

bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The value as it goes on its key line: line breaks become blanks (as in every ini value of the
// dia text), and the value is quoted when the ini reader would otherwise trim it or take off its
// own quotes.
std::string IniValue(const char* text) {
    std::string v = SafeFieldText(text, kCrewMessageSize, kCrewMessageSize - 1, true);
    // front() and back() below need at least one character.
    if (v.empty()) return v;
    bool blankEdge = IsIniBlank(v.front()) || IsIniBlank(v.back());
    // A lone quote mark is not a pair, hence the minimum of two. A text "abc" that has its own
    // quotes is written as ""abc"", and the reader takes off only the outer pair.
    bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    if (blankEdge || quoted) return '"' + v + '"';
    return v;
}

}  // namespace

const CrewMessageKey& CrewMessageKeyAt(int index) {
    // An index out of range gives the first entry, so the returned reference is always valid.
    if (index < 0 || index >= kCrewMessageCount) index = 0;
    return kCrewKeys[index];
}

void LoadCrewMessages(const char* path, void* /*parent*/) {
    for (int i = 0; i < kCrewMessageCount; ++i)
        plat::GetPrivateProfileString(kCrewKeys[i].section, kCrewKeys[i].key, "", g_crewMessages[i],
                                      kCrewMessageSize, path);
}

void WriteCrewMessages(std::FILE* file) {
    const char* open = nullptr;
    for (int i = 0; i < kCrewMessageCount; ++i) {
        const char* section = kCrewKeys[i].section;
        // Compares addresses, not characters. The entries of a section must stand together in the
        // table, or its heading would be written twice.
        if (section != open) {
            if (open) std::fputs("\n", file);
            std::fprintf(file, "[%s]\n", section);
            open = section;
        }
        std::fprintf(file, "%s=%s\n", kCrewKeys[i].key, IniValue(g_crewMessages[i]).c_str());
    }
    if (open) std::fputs("\n", file);
}

namespace {

bool WriteCrewSection(WriteContext& ctx) {
    ctx.Marker(kSecCrewMsg);
    WriteCrewMessages(ctx.file);
    return true;
}

// Loads the texts first and only then looks for gaps. A gap is reported but the section still
// counts as read; only a failing Close returns false.
bool ReadCrewSection(ReadContext& ctx) {
    const char* path = g_sectionPaths[kSecCrewMsg];
    LoadCrewMessages(path, ctx.window);
    // The writer writes every key: some texts without the others were lost (a file cut inside
    // the section). A section with none is a file made without crew texts.
    if (ctx.version < kVersionTargets) return true;
    const plat::ProfileFile ini(path);
    // Comes back as the default when a key is absent, which tells a missing key from one whose
    // text is empty.
    const char kAbsent[] = "\x01";
    int missing = 0, first = -1;
    char value[kCrewMessageSize];
    for (int i = 0; i < kCrewMessageCount; ++i) {
        ini.GetString(kCrewKeys[i].section, kCrewKeys[i].key, kAbsent, value, sizeof value);
        if (std::strcmp(value, kAbsent) != 0) continue;
        if (first < 0) first = i;
        ++missing;
    }
    // None missing is a whole section and all 52 missing is one without crew texts; anything from
    // 1 to 51 is reported.
    if (missing == 0 || missing == kCrewMessageCount) return true;
    // The texts end where the section's lines do.
    int lines = 0;
    if (ctx.OpenPath(path, "crew_msg.ini")) {
        for (char c : ctx.Content()) lines += c == '\n';
        if (!ctx.Close()) return false;
    }
    ctx.LineProblem("crew_msg.ini", lines + 1,
                    plat::Format(Bi("乗務員案内文のうち%d件（全%d件中）がありません（最初は[%s] %s）。空の文として読み込みます。",
                                    "%d of the %d crew texts are missing (the first is [%s] %s); they are read as empty."),
                                 missing, kCrewMessageCount, kCrewKeys[first].section, kCrewKeys[first].key));
    return true;
}

}  // namespace

void RegisterCrewSection() {
    SectionDef s;
    s.slot = kSecCrewMsg;
    s.write = &WriteCrewSection;
    s.read = &ReadCrewSection;
    RegisterSection(s);
}

}  // namespace storage
