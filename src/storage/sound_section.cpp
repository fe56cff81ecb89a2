// The sound.ini section: the departure melody of every station, the default door sounds and the
// sounds of every series. It is written as a whole and looked up key by key while reading.
#include <cstring>

#include "model/csv.h"
#include "model/series.h"
#include "model/station.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "storage/sections.h"

namespace storage {

char g_doorOpenSound[kSoundNameSize] = "open.wav";
char g_doorCloseSound[kSoundNameSize] = "close.wav";

std::string SoundKey(const char* name, std::size_t size) {
    // The key is the name as the CSV row stores it, so the reloaded record finds its entry.
    std::size_t keep = (size < static_cast<std::size_t>(kCsvFieldSize) ? size : kCsvFieldSize);
    std::string key = SafeFieldText(name, size, keep ? keep - 1 : 0);
    std::size_t first = key.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    // '=' is never a trail byte, so a byte search is exact.
    if (key[first] == '[' || key[first] == ';' || key.find('=') != std::string::npos) return "";
    if (key[0] == '#') key.insert(key.begin(), ' ');
    return key;
}

void ReadSoundEntry(const char* group, const char* key, const char* dflt, char* out, unsigned size) {
    const char* path = g_sectionPaths[kSecSound];
    if (!path[0]) {
        plat::CopyText(out, size, dflt);
        return;
    }
    plat::GetPrivateProfileString(group, key, dflt, out, size, path);
}

namespace {

bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A value stays on its key line, and one the ini reader would change (blanks at its ends, or a
// pair of quotes around it, which the reader trims and removes) is written inside quotes, so it
// reads back as it was.
std::string Value(const char* text, std::size_t size) {
    std::string v = SafeFieldText(text, size, size - 1, true);
    if (v.empty()) return v;
    const char a = v.front(), b = v.back();
    const bool quoted = v.size() >= 2 && (a == '"' || a == '\'') && b == a;
    if (IsIniBlank(a) || IsIniBlank(b) || quoted) v = '"' + v + '"';
    return v;
}

void Entry(WriteContext& ctx, const std::string& key, const char* value, std::size_t size) {
    if (key.empty()) return;  // a name that cannot be a key keeps the default on reading
    ctx.Printf("%s=%s\n", key.c_str(), Value(value, size).c_str());
}

int LiveSeries() { return g_seriesCount < kSeriesMax ? g_seriesCount : kSeriesMax - 1; }

void SeriesGroup(WriteContext& ctx, const char* group, const char* defaultKey, const char* defaultValue,
                 char (Series::*sound)[256]) {
    ctx.Printf("[%s]\n", group);
    if (defaultKey) Entry(ctx, defaultKey, defaultValue, kSoundNameSize);
    for (int i = 1; i <= LiveSeries(); ++i)
        Entry(ctx, plat::Format("series_%d", i), g_series[i].*sound, sizeof(g_series[i].*sound));
    ctx.Printf("\n");
}

bool WriteSoundSection(WriteContext& ctx) {
    ctx.Marker(kSecSound);
    ctx.Printf("[%s]\n", "発メロ");
    const int last = g_stations ? (g_stationCount < g_stationCapacity ? g_stationCount : g_stationCapacity - 1) : 0;
    for (int i = 1; i <= last; ++i) {
        const Station& s = g_stations[i];
        Entry(ctx, SoundKey(s.shortName, sizeof s.shortName), s.melodyFile, sizeof s.melodyFile);
    }
    ctx.Printf("\n");
    SeriesGroup(ctx, "ドア開", "open", g_doorOpenSound, &Series::doorOpenSound);
    SeriesGroup(ctx, "ドア閉", "close", g_doorCloseSound, &Series::doorCloseSound);
    SeriesGroup(ctx, "ＡＴＣ", nullptr, nullptr, &Series::atcSound);
    SeriesGroup(ctx, "ポイント", nullptr, nullptr, &Series::pointSound);
    SeriesGroup(ctx, "走行音", nullptr, nullptr, &Series::runningSound);
    SeriesGroup(ctx, "ＢＶＥ", nullptr, nullptr, &Series::bveSound);
    return true;
}

bool ReadDoorSounds(ReadContext&) {
    ReadSoundEntry("ドア開", "open", "open.wav", g_doorOpenSound, sizeof g_doorOpenSound);
    ReadSoundEntry("ドア閉", "close", "close.wav", g_doorCloseSound, sizeof g_doorCloseSound);
    return true;
}

}  // namespace

void RegisterSoundSection() {
    SectionDef sound;
    sound.slot = kSecSound;
    sound.write = &WriteSoundSection;  // read key by key by the station and series readers
    RegisterSection(sound);

    SectionDef doors;
    doors.slot = kSlotDoorSounds;
    doors.read = &ReadDoorSounds;
    RegisterSection(doors);
}

}  // namespace storage
