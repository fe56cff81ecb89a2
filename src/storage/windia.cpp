/*
 * Converts between WinDIA timetable text and the live global tables, and builds the default data
 * set an import starts from. An import resets the tables, parses the text into a ParsedFile,
 * checks the station limit and the memory needed, then copies the result into stations, kinds and
 * diagrams. A last pass derives rails, targets, running times and axis spacing, and refreshes the
 * windows. Imported tables share one numbering from 1: station s owns target s, rail pair s, up
 * rail 2s-1 and down rail 2s, and several steps compute indexes from that instead of looking them
 * up. Export goes the other way, building the whole text in memory from the diagrams before
 * writing it.
 */
#include "storage/windia.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "services/view_manager.h"
#include "model/accident.h"
#include "model/detail.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "model/sjis_text.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "storage/dia_io.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/table_alloc.h"

namespace storage {

namespace {

constexpr const char* kReadError = "ファイル読み込みエラー";
constexpr const char* kWriteError = "ファイル書き込みエラー";

constexpr int kDefaultTableSize = 128;
constexpr int kDefaultPRails = 256;
constexpr int kDefaultDiagrams = 8196;
constexpr int kImportMapCode = 99999;

void ShowBox(void* window, const std::string& text, const char* caption) {
    plat::MessageBox(window, text.c_str(), caption, plat::MB_OK);
}

// Red sits in the lowest byte, so (255, 0, 0) packs to 0x0000FF. CodeOfColour unpacks in the same
// order.
std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

// The code is kept as the bits sit in the file's value, unshifted, so it can be compared with a
// masked value and written out as it is.
struct KindColour {
    int code;
    int r, g, b;
};

// The colour codes of a train kind's line (bits 0x7C of its value).
constexpr KindColour kKindColours[] = {
    {0x40, 0, 0, 255},     {0x44, 0, 255, 0},     {0x48, 0, 0, 128},     {0x4C, 0, 128, 0},
    {0x50, 0, 255, 255},   {0x54, 255, 0, 0},     {0x58, 0, 128, 128},   {0x5C, 128, 0, 0},
    {0x60, 255, 0, 255},   {0x64, 255, 255, 0},   {0x68, 128, 0, 128},   {0x6C, 128, 128, 0},
    {0x70, 0, 0, 0},       {0x74, 128, 128, 128}, {0x78, 192, 192, 192}, {0x7C, 255, 255, 255},
};

// Masks out the pen style (low two bits) and the width bit 0x80 before the lookup: 0xD4 and 0x55
// both reduce to 0x54, which is red.
std::uint32_t ColourOfCode(int v) {
    for (const KindColour& c : kKindColours)
        if (c.code == (v & 0x7C)) return Rgb(c.r, c.g, c.b);
    // Each code in the table has bit 0x40 set, so a value without that bit, such as 0, ends here
    // and gives black.
    return Rgb(0, 0, 0);
}

// Maps a channel to the three levels 0, 128 and 255: 63 becomes 0, 64 and 191 become 128, 192
// becomes 255.
int Quantise(int channel) { return channel < 64 ? 0 : (channel < 192 ? 128 : 255); }

// The code of a colour after quantising its channels; 0 when the table has none.
int CodeOfColour(std::uint32_t colour) {
    int r = Quantise(static_cast<int>(colour & 0xFF));
    int g = Quantise(static_cast<int>((colour >> 8) & 0xFF));
    int b = Quantise(static_cast<int>((colour >> 16) & 0xFF));
    for (const KindColour& c : kKindColours)
        if (c.r == r && c.g == g && c.b == b) return c.code;
    // No table row has code 0, so the caller can take 0 as "no match" and choose a code from the
    // slot number instead.
    return 0;
}

// ---- reading ---------------------------------------------------------------------------------

// Commas and the other markers of the format are below 0x40, so they are never trail bytes and a
// byte split is safe; letters and '\' are searched with the character-aware helpers.
std::vector<std::string> SplitFields(const std::string& line, std::size_t from = 0) {
    // The result has at least one field, even for an empty line, which is why callers read f[0]
    // without a check. Empty fields are kept: "a,,b" gives three and a trailing comma adds an
    // empty last one, so field positions stay aligned with stations.
    std::vector<std::string> fields;
    // A start beyond the end is held at the end, because substr would throw on a larger position.
    std::size_t start = std::min(from, line.size());
    for (;;) {
        std::size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// Parsing stops at the first character that is not part of a number and text without a number
// gives 0, so an empty field counts as 0. Values outside int are held at its limits, so later
// arithmetic on the result has to allow for INT_MAX.
int ParseInt(const std::string& s) {
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool Contains(const std::string& text, const char* needle) {
    return FindSubstring(text.c_str(), needle) >= 0;
}

// hour x 100 + minute in seconds. A time beyond 9999:99 is held there, so the running-time and
// spacing sums that follow stay inside an int.
int TimeOfField(const std::string& s) {
    // Trailing text is ignored, so "830?" reads like "830": 8 x 60 + 30 = 510 minutes, or 30600
    // seconds. Negative numbers and text without digits become 0, which the running-time
    // measurement treats as no known time.
    long long x = std::strtoll(s.c_str(), nullptr, 10);
    x = std::max(0LL, std::min(x, 999999LL));
    return static_cast<int>(((x / 100) * 60 + x % 100) * 60);
}

// The flags combine. Pass with departure is a pass at a known time, pass alone is a pass without a
// time, and arrival with departure is a stop with both times. With no flag set the station
// produces no event.
struct StationValue {
    bool arrival = false;
    bool departure = false;
    bool pass = false;
    int arrivalTime = 0;
    int departureTime = 0;
};

// The scale is 2, or 3 for a station flagged 'p'. The time display is 0 to 3 and is handed on to
// the target of the same number after the import.
struct ParsedStation {
    int scale = 2;
    int timeDisplay = 0;
    std::string name;
};

// Direction is 2 for down and 1 for up. The kind is the file's own number counted from 0, one less
// than the slot in g_dTypes. The values reach only as far as the last station that had one, so
// readers must check the size.
struct ParsedTrain {
    int direction = 0;
    int kind = 0;
    int carNumber = 0;
    std::string number;
    std::string nickname;
    std::string remarks;
    std::vector<StationValue> values;  // one per station of the list, in its order
};

// Style and names come from different lines of the file and either may be missing. The two flags
// record which were given, so that the default kind keeps whatever the file left out.
struct ParsedKind {
    bool styled = false;
    int value = 0;
    bool named = false;
    std::string name;
    std::string shortName;
};

// Collects the whole file before any table grows, so the station limit and the memory demand can
// be judged first. The kinds are indexed from 1 like g_dTypes, and entry 0 stays unused.
struct ParsedFile {
    std::string title;
    std::vector<ParsedStation> stations;
    ParsedKind kinds[kWinDiaKinds + 1];
    std::vector<ParsedTrain> trains;
    bool tooManyStations = false;
};

enum class Section { None, Title, Stations, Kinds, Down, Up };

// The header flag is reported apart from the section, because Section::None alone can't tell an
// ordinary line from a header.
Section SectionOfHeader(const std::string& line, bool* isHeader) {
    static const std::pair<const char*, Section> kHeaders[] = {
        {"[WinDIA]", Section::Title}, {"[駅]", Section::Stations}, {"[線種]", Section::Kinds},
        {"[下り]", Section::Down},    {"[上り]", Section::Up},
    };
    for (const auto& h : kHeaders) {
        // The whole line must match, so a heading with a trailing blank or other text is treated
        // as data of the current section.
        if (line == h.first) {
            *isHeader = true;
            return h.second;
        }
    }
    *isHeader = false;
    return Section::None;
}

// None leaves the station without a value but still uses up its place in the line. Continues means
// the line breaks off here and the next one starts with this same station.
enum class FieldKind { None, Value, Continues };

// The order of the tests decides mixed fields: a "-" anywhere makes a pass without a time, then
// "?" makes a pass with one, then "/" separates arrival from departure. "825/830" sets both times,
// "825/" only the arrival and "/830" only the departure.
FieldKind ParseStationField(const std::string& f, StationValue* v) {
    if (f.empty() || f == "\t") return FieldKind::None;
    if (f == "\\") return FieldKind::Continues;
    if (Contains(f, "-")) {
        v->pass = true;
        return FieldKind::Value;
    }
    if (Contains(f, "?")) {
        v->pass = true;
        v->departure = true;
        v->departureTime = TimeOfField(f);
        return FieldKind::Value;
    }
    std::size_t slash = f.find('/');
    if (slash != std::string::npos) {
        std::string arrival = f.substr(0, slash);
        std::string departure = f.substr(slash + 1);
        // An empty side leaves its flag unset, so a missing time isn't confused with midnight,
        // which is also stored as 0.
        if (!arrival.empty()) {
            v->arrival = true;
            v->arrivalTime = TimeOfField(arrival);
        }
        if (!departure.empty()) {
            v->departure = true;
            v->departureTime = TimeOfField(departure);
        }
        return FieldKind::Value;
    }
    // A bare number is a departure time. This is also the fallback for any other text, which then
    // gives a departure at time 0.
    v->departure = true;
    v->departureTime = TimeOfField(f);
    return FieldKind::Value;
}

// A state machine fed one line at a time. The current section decides how a line is read, and
// current_ with continueAt_ carry a train over to its next line. The caller ends the input with
// End.
class Parser {
public:
    explicit Parser(ParsedFile* file) : file_(file) {}

    void Line(std::string line) {
        // Removes the carriage return of a CRLF line end. Otherwise a blank line would not look
        // empty and no header would match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A blank line closes the section, so lines after it are ignored until the next header. It
        // also ends a pending continuation.
        if (line.empty()) {
            EndTrain();
            section_ = Section::None;
            return;
        }
        bool header = false;
        Section s = SectionOfHeader(line, &header);
        if (header) {
            // A continuation must not cross a header, or the first train of the new section would
            // be added to the last one of the old section.
            EndTrain();
            section_ = s;
            return;
        }
        switch (section_) {
            case Section::None:
                break;
            case Section::Title:
                // Each further line of this section replaces the one before, so the last line
                // becomes the title.
                file_->title = line;
                break;
            case Section::Stations:
                StationLine(line);
                break;
            case Section::Kinds:
                KindLine(line);
                break;
            case Section::Down:
            case Section::Up:
                // The directions 2 (down) and 1 (up) are the ones BuildEvents uses to choose even
                // or odd rails.
                TrainLine(line, section_ == Section::Down ? 2 : 1);
                break;
        }
    }

    void End() { EndTrain(); }

private:
    void StationLine(const std::string& line) {
        // Stations beyond the limit are dropped here, but the flag makes ImportWinDia refuse the
        // whole file, so a shortened line is never applied.
        if (static_cast<int>(file_->stations.size()) >= kWinDiaMaxStations) {
            file_->tooManyStations = true;
            return;
        }
        std::vector<std::string> f = SplitFields(line);
        ParsedStation st;
        const char* flags = f[0].c_str();
        st.scale = plat::FindChar(flags, 'p') ? 3 : 2;
        // Only one display mode can hold, and when several letters are present 'b' wins over 'd',
        // and 'd' over 'u'. The 'p' above is independent of them.
        if (plat::FindChar(flags, 'b'))
            st.timeDisplay = 1;
        else if (plat::FindChar(flags, 'd'))
            st.timeDisplay = 2;
        else if (plat::FindChar(flags, 'u'))
            st.timeDisplay = 3;
        if (f.size() > 1) st.name = f[1];
        file_->stations.push_back(std::move(st));
    }

    // Both forms are searched for within the line, whatever stands before them. Only slots that
    // are found get their flags set.
    void KindLine(const std::string& line) {
        int at = FindSubstring(line.c_str(), "LINES=");
        if (at >= 0) {
            // The 6 is the length of "LINES=", so splitting starts right at the first value.
            std::vector<std::string> values = SplitFields(line, static_cast<std::size_t>(at) + 6);
            // The first value belongs to slot 1. Values beyond the last slot are ignored, and
            // slots without a value stay unstyled.
            for (int k = 0; k < kWinDiaKinds && k < static_cast<int>(values.size()); ++k) {
                file_->kinds[k + 1].styled = true;
                file_->kinds[k + 1].value = ParseInt(values[k]);
            }
        }
        for (int slot = 1; slot <= kWinDiaKinds; ++slot) {
            // The file counts kinds from 0 with two digits: "Train00=" names slot 1 and "Train16="
            // names slot 17.
            std::string key = plat::Format("Train%02d=", slot - 1);
            int pos = FindSubstring(line.c_str(), key.c_str());
            if (pos < 0) continue;
            std::vector<std::string> f = SplitFields(line, static_cast<std::size_t>(pos) + key.size());
            ParsedKind& kind = file_->kinds[slot];
            kind.named = true;
            kind.name = f[0];
            kind.shortName = f.size() > 1 ? f[1] : std::string();
        }
    }

    // Handles three forms: a remark line for the last train, a continuation of the current train,
    // or a new train with four leading fields (kind, number, nickname, car number) followed by one
    // field per station.
    void TrainLine(const std::string& line, int direction) {
        if (Contains(line, "\t%")) {
            // The remarks of the train read last; a continuation it interrupts ends here.
            continueAt_ = -1;
            // Drops the two bytes of the marker, the tab and the percent sign. A remark before the
            // first train has nowhere to go and is ignored.
            if (!file_->trains.empty()) file_->trains.back().remarks = line.substr(2);
            return;
        }
        std::vector<std::string> f = SplitFields(line);
        std::size_t first = 0;
        int station = 0;
        // A continuation line has no leading fields, so its field 0 is already a station value.
        // Both indexes must be valid, since EndTrain clears them together.
        if (continueAt_ >= 0 && current_ >= 0) {
            station = continueAt_;
        } else {
            ParsedTrain t;
            t.direction = direction;
            t.kind = ParseInt(f[0]);
            if (f.size() > 1) t.number = f[1];
            if (f.size() > 2) t.nickname = f[2];
            if (f.size() > 3) t.carNumber = ParseInt(f[3]);
            file_->trains.push_back(std::move(t));
            current_ = static_cast<int>(file_->trains.size()) - 1;
            // Station values start behind the four leading fields. A line with fewer fields leaves
            // the loop below nothing to read, and the train has no events.
            first = 4;
        }
        // Cleared before the fields are read, so the next line continues this train only if a mark
        // is found in this one.
        continueAt_ = -1;
        ParsedTrain& t = file_->trains[static_cast<std::size_t>(current_)];
        // The station limit also bounds how far the value list of one train can grow, however many
        // fields its lines have. Values beyond the listed stations are stored but never become
        // events.
        for (std::size_t i = first; i < f.size() && station < kWinDiaMaxStations; ++i, ++station) {
            StationValue v;
            std::string& field = f[i];
            // A line may also end in a field with the continuation mark behind it (the form the
            // export writes before a remark line): the next line starts with the next station.
            bool continues = field != "\\" && plat::EndsWithBackslash(field);
            // The mark is removed first so that the rest parses as an ordinary field. A field that
            // is only a backslash is left alone, because ParseStationField recognises it itself.
            if (continues) field.pop_back();
            FieldKind kind = ParseStationField(field, &v);
            if (kind == FieldKind::Continues) {
                // The mark stood in place of a value, so the next line starts with this same
                // station. After a first station field "830", the field "\" continues at index 1.
                continueAt_ = station;
                return;
            }
            if (kind == FieldKind::Value) {
                // Grows the list only when there is a value to store; the stations skipped over
                // get entries with no flag set.
                if (static_cast<int>(t.values.size()) <= station) t.values.resize(static_cast<std::size_t>(station) + 1);
                t.values[static_cast<std::size_t>(station)] = v;
            }
            if (continues) {
                // This field carried its own value, so the next line starts one station later.
                // "830\" as the first station field continues at index 1, the same place as
                // "830,\".
                continueAt_ = station + 1;
                return;
            }
        }
    }

    // Forgets the current train as well as the continuation, so the next train line has to begin a
    // new train.
    void EndTrain() {
        continueAt_ = -1;
        current_ = -1;
    }

    ParsedFile* file_;
    Section section_ = Section::None;
    int current_ = -1;     // train whose line may continue
    int continueAt_ = -1;  // station its next line starts with, -1 = none
};

// Reads every line (as plat::ForEachLine gives them). false on a read error.
bool ReadLines(FILE* f, Parser* parser) {
    const bool read = plat::ForEachLine(f, [parser](const std::string& line) { parser->Line(line); });
    parser->End();
    return read;
}

// Copies a text into a field, counting it when it had to be cut.
void PutText(char* dst, std::size_t size, const std::string& src, int* cuts) {
    // A copied length below the source length is the sign of a cut. The counter is shared by all
    // texts of an import and ends up in the report.
    std::size_t n = plat::CopyText(dst, size, std::string_view(src));
    if (n < src.size()) ++*cuts;
}

void AddEvent(std::vector<DEvent>* events, int rail, int time, int kind) {
    events->push_back(DEvent{rail, time, kind});
}

// Turns station values into events in the order of travel, which MeasureRunningTimes relies on
// when it compares each event with the departure before it. The End entry is added by the caller.
void BuildEvents(const ParsedTrain& t, int stations, std::vector<DEvent>* events) {
    auto place = [&](int i) {  // station i, 1-based
        // The value list stops at the last station with a value, so later stations have nothing to
        // add.
        if (i > static_cast<int>(t.values.size())) return;
        const StationValue& v = t.values[static_cast<std::size_t>(i) - 1];
        // Station 3 gives rail 6 for a down train and rail 5 for an up train.
        // ResetViewsAfterImport assigns directions and stations to the rails by the same rule.
        int rail = t.direction == 2 ? 2 * i : 2 * i - 1;
        if (v.arrival && v.departure) {
            AddEvent(events, rail, v.arrivalTime, DEV_ARRIVAL);
            AddEvent(events, rail, v.departureTime, DEV_DEPARTURE);
        } else if (v.departure) {
            AddEvent(events, rail, v.departureTime, v.pass ? DEV_PASS : DEV_DEPARTURE);
        } else if (v.arrival) {
            AddEvent(events, rail, v.arrivalTime, DEV_ARRIVAL);
        } else if (v.pass) {
            // No time is known, so 0 is stored; the running-time measurement skips events with
            // time 0.
            AddEvent(events, rail, 0, DEV_PASS);
        }
    };
    // Stations are listed in down order, so an up train is walked from the last station to the
    // first.
    if (t.direction == 2) {
        for (int i = 1; i <= stations; ++i) place(i);
    } else {
        for (int i = stations; i >= 1; --i) place(i);
    }
}

// What ApplyParsedFile allocates for the trains: the diagram table and one event list each.
std::uint64_t ImportedDiagramBytes(const ParsedFile& file) {
    // An allowance per allocation for the allocator's own bookkeeping. It makes the estimate
    // larger, not exact.
    constexpr std::uint64_t kBlockOverhead = 16;
    const std::uint64_t trains = file.trains.size();
    const int stations = static_cast<int>(file.stations.size());
    // The capacity is taken per train whatever number of values it has, because an almost empty
    // train line may still ask for a full list. The factors are 64 bits wide to keep the product
    // from overflowing int.
    const std::uint64_t list =
        static_cast<std::uint64_t>(DEventListCapacity(stations, g_pointCount)) * sizeof(DEvent) + kBlockOverhead;
    // The extra diagram is entry 0 of the table, which exists although diagrams are numbered from
    // 1.
    return (trains + 1) * sizeof(Diagram) + kBlockOverhead + trains * list;
}

// Expects the tables of CreateDefaultDataSet and a station count within the limit. Rails, targets
// and rail pairs only get their space and counts here; ResetViewsAfterImport fills them.
void ApplyParsedFile(const ParsedFile& file, WinDiaImportReport* report) {
    int& cuts = report->cutTexts;
    PutText(g_diaSetting.DiaTitle, sizeof g_diaSetting.DiaTitle, file.title, &cuts);

    const int n = static_cast<int>(file.stations.size());
    // The default tables hold 128 stations and 64 stations' rails; a longer line gets room.
    if (n + 1 > g_stationCapacity) AllocStationTable(n);
    // Tables are indexed from 1, so n entries need a capacity of n + 1. The rails need 2n + 1, as
    // each station has two.
    if (n + 1 > g_targetCapacity) AllocTargetTable(n);
    if (2 * n + 1 > g_railCapacity) GrowRailTable(2 * n);
    if (n + 1 > g_pRailCapacity) GrowPRailTable(n);
    for (int s = 1; s <= n; ++s) {
        const ParsedStation& p = file.stations[static_cast<std::size_t>(s) - 1];
        Station& st = g_stations[s];
        st.scale = p.scale;
        st.importTimeDisplay = p.timeDisplay;
        PutText(st.name, sizeof st.name, p.name, &cuts);
        // The file has one name per station, so it serves as the short name too. A cut here is not
        // counted, as only the full name shows whether text was lost.
        plat::CopyText(st.shortName, sizeof st.shortName, std::string_view(p.name));
        st.melodyFile[0] = '\0';
    }
    g_stationCount = n;
    UseStationSlots(n);
    g_targetCount = n;
    g_railCount = 2 * n;
    g_pRailCount = n;
    report->stations = n;

    // A kind missing from the file keeps the default name and style, since each part is copied
    // only when its flag is set.
    for (int slot = 1; slot <= kWinDiaKinds; ++slot) {
        const ParsedKind& k = file.kinds[slot];
        DType& type = g_dTypes[slot];
        if (k.styled) {
            type.lineStyle.colour = ColourOfCode(k.value);
            // The low two bits are the pen style and bit 0x80 doubles the width. The value 0xD5
            // gives the colour of 0x54, style 1 and width 500.
            type.lineStyle.nPenStyle = k.value & 3;
            type.lineStyle.nPointWidth = (k.value & 0x80) ? 500 : 250;
            g_dTypeLast = std::max(g_dTypeLast, slot);
        }
        if (k.named) {
            PutText(type.name, sizeof type.name, k.name, &cuts);
            PutText(type.shortName, sizeof type.shortName, k.shortName, &cuts);
        }
    }

    const int m = static_cast<int>(file.trains.size());
    if (m + 1 > g_diagramCapacity) GrowDiagramTable(m);
    std::vector<DEvent> events;
    for (int j = 0; j < m; ++j) {
        const ParsedTrain& t = file.trains[static_cast<std::size_t>(j)];
        const int d = j + 1;
        Diagram& dg = g_diagrams[d];
        InitDiagram(&dg);
        // Computed in 64 bits because ParseInt can return INT_MAX, and adding 1 to that would
        // overflow an int.
        long long type = static_cast<long long>(t.kind) + 1;
        if (type < 1 || type > g_dTypeLast || type >= kDTypeSlots) {
            // A train of an unknown kind is kept and becomes kind 1; the report only counts it.
            // File kind 0 maps to slot 1, while -1 would map to slot 0 and is counted here.
            ++report->badKinds;
            type = 1;
        }
        dg.dType = static_cast<int>(type);
        PutText(dg.trainNumber, sizeof dg.trainNumber, t.number, &cuts);
        dg.destText[0] = '\0';
        PutText(dg.nickname, sizeof dg.nickname, t.nickname, &cuts);
        PutText(dg.remarks, sizeof dg.remarks, t.remarks, &cuts);
        dg.reserved16 = 0;
        dg.carNumber = t.carNumber;
        dg.direction = t.direction;
        // Velocity 1 is the one entry the default data set creates, and the one
        // MeasureRunningTimes fills from these diagrams.
        dg.velocity = 1;
        g_diagramCount = d;

        events.clear();
        BuildEvents(t, n, &events);
        int count = static_cast<int>(events.size());
        // One entry more than the events, for the End mark that stops the loops over the list.
        DEvent* list = EnsureDEventList(&dg, count + 1);
        std::copy(events.begin(), events.end(), list);
        // End repeats the rail and time of the last event. A train without events gets a lone End
        // with zeros, so its list can still be walked.
        list[count] = count > 0 ? DEvent{events.back().rail, events.back().time, DEV_END}
                                : DEvent{0, 0, DEV_END};
    }
    report->trains = m;
}

// ---- running times and spacing ----------------------------------------------------------------

int RequireKindOf(int kind) {
    // A train that departs from or halts at a place has also stopped there, so these kinds share
    // the Arrival key. Passes keep a key of their own.
    return (kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP) ? DEV_ARRIVAL : kind;
}

// Narrows a 64-bit sum to int by holding it at the limits instead of letting it wrap.
int Saturate(long long v) {
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
}

// The smallest positive time from each departure to each later event, merged into velocity 1:
// an entry is replaced only by a smaller time, new entries follow in the order first met.
// One pass with an index, where storing entry by entry would search the array each time.
void MeasureRunningTimes() {
    // Departures at 8:00 from A, a pass of B at 8:03 and an arrival at C at 8:05 give A to B 180
    // seconds under the Pass key and A to C 300 seconds under Arrival.
    Velocity& vel = g_velocities[1];
    using Key = std::tuple<int, int, int>;
    std::vector<RequireTime> entries;
    std::map<Key, std::size_t> index;
    if (vel.requireTimes) {
        // A stored kind of 0 ends the list, in the same way as the entry written at the end of
        // this function.
        for (int i = 0; i < vel.requireTimeCapacity && vel.requireTimes[i].kind != 0; ++i) {
            const RequireTime& r = vel.requireTimes[i];
            // Of several stored entries with the same key only the first is kept, so that the
            // index and the list stay in step.
            if (index.emplace(Key{r.fromRail, r.toRail, r.kind}, entries.size()).second) entries.push_back(r);
        }
    }
    bool changed = false;
    for (int d = 1; d <= g_diagramCount && d < g_diagramCapacity; ++d) {
        Diagram& dg = g_diagrams[d];
        // A direction of 0 marks a diagram that takes no part; the export leaves it out by the
        // same test.
        if (dg.direction == 0 || !dg.events) continue;
        const DEvent* p = nullptr;
        int k = 0;
        for (; k < dg.eventCapacity && dg.events[k].kind != DEV_END; ++k) {
            DEvent& e = dg.events[k];
            if (p && e.time != 0) {
                long long diff = static_cast<long long>(e.time) - p->time;
                // A step back of more than 12 hours is taken as crossing midnight. Departing 23:50
                // (85800) and arriving 0:10 (600) differ by -85200, so the event moves to 87000
                // and the difference becomes 1200 seconds. The moved time is stored in the event
                // itself, so later events are compared with a departure already on the new day.
                if (diff < -43200) {
                    e.time = Saturate(static_cast<long long>(e.time) + 86400);
                    diff += 86400;
                }
                // Equal times and small steps backwards give no usable running time and are
                // dropped.
                if (diff > 0 && diff <= INT_MAX) {
                    Key key{p->rail, e.rail, RequireKindOf(e.kind)};
                    // A new key gets the position its entry is about to take; an existing key
                    // returns the position of the entry to compare with.
                    auto [it, fresh] = index.emplace(key, entries.size());
                    if (fresh) {
                        entries.push_back(RequireTime{p->rail, e.rail, static_cast<int>(diff), std::get<2>(key)});
                        changed = true;
                    } else if (entries[it->second].seconds > diff) {
                        entries[it->second].seconds = static_cast<int>(diff);
                        changed = true;
                    }
                }
            }
            // Only a departure with a known time becomes the new starting point, so passes and
            // arrivals after it are all measured from the same departure.
            if (e.kind == DEV_DEPARTURE && e.time != 0) p = &e;
        }
        // End repeats the last event, also after the day wrap moved it.
        if (k > 0 && k < dg.eventCapacity) {
            dg.events[k].rail = dg.events[k - 1].rail;
            dg.events[k].time = dg.events[k - 1].time;
        }
    }
    // Leaves the stored table alone when no time was new or smaller. Event times moved across
    // midnight stay moved even so.
    if (!changed) return;
    int total = static_cast<int>(entries.size());
    // Room is needed for the entries and the closing one, and growing by a further step leaves
    // space for later additions.
    if (!vel.requireTimes || vel.requireTimeCapacity < total + 2)
        GrowRequireTimes(&vel, total + 1 + kRequireTimeStep);
    std::copy(entries.begin(), entries.end(), vel.requireTimes);
    // The entry with kind 0 ends the list for every loop that reads it, and also hides old entries
    // left behind it.
    vel.requireTimes[total] = RequireTime{0, 0, 0, 0};
}

// Spaces the targets along the axis by the shortest running time from each of them (down rails,
// Arrival key, velocity 1): 1000 per minute.
void SpaceTargets() {
    // Needs rail directions, rail targets and starting positions to be set, and running times
    // measured. Targets without a running time keep their present gap.
    if (!g_targets || !g_rails) return;
    const int targets = std::min(g_targetCount, g_targetCapacity - 1);
    const int rails = std::min(g_railCount, g_railCapacity - 1);
    // Maps each down rail to its target and leaves 0 for up rails and targets out of range, so one
    // lookup rejects all unusable rails.
    std::vector<int> downTarget(static_cast<std::size_t>(std::max(rails, 0)) + 1, 0);
    for (int r = 1; r <= rails; ++r)
        if (g_rails[r].direction == 2 && g_rails[r].target >= 1 && g_rails[r].target <= targets)
            downTarget[static_cast<std::size_t>(r)] = g_rails[r].target;
    auto targetOf = [&](int rail) { return rail >= 1 && rail <= rails ? downTarget[static_cast<std::size_t>(rail)] : 0; };

    // best[a] = {time, b}: the smallest time, on ties the lowest b.
    std::vector<std::pair<int, int>> best(static_cast<std::size_t>(std::max(targets, 0)) + 1, {0, 0});
    const Velocity& vel = g_velocities[1];
    for (int i = 0; vel.requireTimes && i < vel.requireTimeCapacity && vel.requireTimes[i].kind != 0; ++i) {
        const RequireTime& r = vel.requireTimes[i];
        if (r.kind != DEV_ARRIVAL || r.seconds == 0) continue;
        int a = targetOf(r.fromRail), b = targetOf(r.toRail);
        if (a == 0 || b == 0) continue;
        auto& cur = best[static_cast<std::size_t>(a)];
        // A target number of 0 means nothing has been found yet, so the first usable time is
        // accepted whatever its size.
        if (cur.second == 0 || r.seconds < cur.first || (r.seconds == cur.first && b < cur.second))
            cur = {r.seconds, b};
    }
    // Targets are handled in ascending order, and each base is read after the earlier shifts have
    // been applied.
    for (int a = 1; a <= targets; ++a) {
        const auto& found = best[static_cast<std::size_t>(a)];
        if (found.second == 0) continue;
        const int base = g_targets[a].axisPosition[0];
        // The shift is the wanted distance less the present one. With targets at 2000, 4000 and
        // 6000 and 180 seconds from the first to the second, 3000 is wanted and 2000 present, so
        // the others move by 1000 to 5000 and 7000.
        long long shift = static_cast<long long>(found.first) * 1000 / 60 -
                          (static_cast<long long>(g_targets[found.second].axisPosition[0]) - base);
        for (int t = 1; t <= targets; ++t) {
            // Only targets beyond the base move, and all by the same amount, so the gaps among
            // them and everything up to the base stay as they are.
            if (g_targets[t].axisPosition[0] <= base) continue;
            for (int& x : g_targets[t].axisPosition) x = Saturate(x + shift);
        }
    }
}

// ---- writing ---------------------------------------------------------------------------------

// A text as one field: a line break ends it, and a comma or tab (which would move the fields
// after it, or make the line a remark line) becomes a full-width comma or a blank.
std::string FieldText(const char* s) {
    // Walks by character, not by byte, so the second byte of a two-byte character is never
    // mistaken for a separator.
    std::string out;
    for (const char* p = s; *p;) {
        std::size_t len = plat::CharLength(p);
        if (len == 1) {
            if (*p == '\n' || *p == '\r') break;
            if (*p == ',') {
                out += "，";
            } else if (*p == '\t') {
                out += ' ';
            } else {
                out += *p;
            }
        } else {
            out.append(p, len);
        }
        p += len;
    }
    return out;
}

// A whole line: only a line break ends it.
std::string LineText(const char* s) {
    // Commas and tabs are kept, which suits the title and the remarks because they are not split
    // into fields.
    std::string out;
    for (const char* p = s; *p;) {
        std::size_t len = plat::CharLength(p);
        if (len == 1 && (*p == '\n' || *p == '\r')) break;
        out.append(p, len);
        p += len;
    }
    return out;
}

// The caller passes the hour because it decides whether the day wraps. Seconds are dropped and
// minutes take two digits: 29100 seconds with hour 8 gives "805".
std::string HourMinute(int hour, int t) { return plat::Format("%d%02d", hour, (t / 60) % 60); }

// 0 stands for no target, and TrainText skips events on such rails.
int TargetOfRail(int rail) {
    if (!IsRailIndex(rail)) return 0;
    return g_rails[rail].target;
}

// The order found here is both the station list of the file and the order of the fields in every
// train line, so both must use the same result.
std::vector<int> ListedTargets() {
    std::vector<int> listed;
    for (int t = 1; g_targets && t <= g_targetCount && t < g_targetCapacity; ++t)
        if (g_targets[t].viewWords[0] != 0) listed.push_back(t);
    auto key = [](int t) { return std::make_pair(g_targets[t].viewWords[0], t); };
    // The target number breaks ties in the view order, which keeps the result the same from one
    // export to the next.
    if (g_mapSetting.RightDown)
        std::sort(listed.begin(), listed.end(), [&](int a, int b) { return key(a) < key(b); });
    else
        std::sort(listed.begin(), listed.end(), [&](int a, int b) { return key(b) < key(a); });
    return listed;
}

struct TrainLine {
    int serial;
    int diagram;
    std::string text;
};

// The line of diagram d, or "" when it has a Departure or Arrival at fewer than two listed
// stations; *down tells the section.
std::string TrainText(int d, const std::vector<int>& listed, const std::vector<int>& position,
                      const WinDiaExportOptions& options, bool* down) {
    Diagram& dg = g_diagrams[d];
    const std::size_t n = listed.size();
    std::vector<DEvent*> at(n, nullptr);  // the first event at each listed station
    // Stops at the End mark or at the capacity, whichever comes first, so a list without an End
    // mark isn't read past its storage.
    for (DEvent* e = FirstDEvent(dg.events); e && e - dg.events < dg.eventCapacity && e->kind != DEV_END; ++e) {
        int t = TargetOfRail(e->rail);
        if (t < 1 || t >= static_cast<int>(position.size())) continue;
        int pos = position[static_cast<std::size_t>(t)];
        // Later events at the same station, such as the departure after an arrival, do not replace
        // the first; the departure is looked up when the field is written.
        if (pos >= 0 && !at[static_cast<std::size_t>(pos)]) at[static_cast<std::size_t>(pos)] = e;
    }
    int firstPos = -1, lastPos = -1;
    DEvent* first = nullptr;
    DEvent* last = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        DEvent* e = at[i];
        if (!e || (e->kind != DEV_DEPARTURE && e->kind != DEV_ARRIVAL)) continue;
        // All the pointers lie in one event array, so comparing them compares the order of travel,
        // while the positions belong to the station list.
        if (!first || e < first) first = e, firstPos = static_cast<int>(i);
        if (!last || e > last) last = e, lastPos = static_cast<int>(i);
    }
    if (!first || first == last) return std::string();
    *down = dg.direction == DownDirection();
    // A train may run against the order of the list, so the two ends are sorted before testing
    // what lies between them.
    const int lo = std::min(firstPos, lastPos), hi = std::max(firstPos, lastPos);

    // Kinds are counted from 0 in the file, the reverse of the + 1 applied on import.
    std::string line = plat::Format("%d", dg.dType - 1);
    line += ",";
    line += FieldText(dg.trainNumber);
    line += ",";
    line += FieldText(dg.nickname);
    line += plat::Format(",%d", dg.carNumber);
    for (std::size_t i = 0; i < n; ++i) {
        // Each listed station gets its comma even if the field stays empty, since the reader finds
        // a station only by counting fields.
        line += ",";
        DEvent* e = at[i];
        int kind = e ? e->kind : DEV_END;
        if (kind == DEV_DEPARTURE) {
            line += HourMinute((e->time / 3600) % 24, e->time);
        } else if (kind == DEV_ARRIVAL) {
            int hour = e->time / 3600;
            // An arrival up to 24:01 keeps hour 24, so 86400 is written "2400", while 87000
            // becomes "010". Departures and passes always wrap.
            if (e->time > 86460) hour %= 24;
            line += HourMinute(hour, e->time);
            line += "/";
            // Without a departure the field ends in the slash, which the reader takes as an
            // arrival only.
            if (DEvent* dep = FindDepartureEvent(e, true)) line += HourMinute((dep->time / 3600) % 24, dep->time);
        } else if (kind == DEV_PASS) {
            line += options.showPasses ? HourMinute((e->time / 3600) % 24, e->time) + "?" : "-";
        } else if (static_cast<int>(i) > lo && static_cast<int>(i) < hi) {
            // A station between the first and last stop that has none of the event kinds above is
            // marked as passed. Outside that stretch the field stays empty, meaning the train does
            // not run there.
            line += "-";
        }
    }
    std::string remarks = LineText(dg.remarks);
    if (!remarks.empty()) {
        // The backslash announces a further line, and the tab and percent sign mark that line as
        // the remark of this train.
        line += "\\\n\t%";
        line += remarks;
    }
    line += "\n";
    return line;
}

std::string BuildWinDiaText(const WinDiaExportOptions& options) {
    std::vector<int> listed = ListedTargets();
    // Indexed by target number, with -1 for targets that are not listed, so TrainText can place an
    // event without searching the list.
    std::vector<int> position(static_cast<std::size_t>(std::max(g_targetCount, 0)) + 1, -1);
    for (std::size_t i = 0; i < listed.size(); ++i) position[static_cast<std::size_t>(listed[i])] = static_cast<int>(i);

    std::string out = "[WinDIA]\n";
    // The map name stands in when the timetable has no title.
    out += LineText(g_diaSetting.DiaTitle[0] ? g_diaSetting.DiaTitle : g_mapName);
    out += "\n\n[駅]\n";
    for (int t : listed) {
        out += g_targets[t].scale == 3 ? "p" : "";
        out += ",";
        out += FieldText(g_targets[t].name);
        out += "\n";
    }
    out += "\n[線種]\nLINES=";
    for (int s = 1; s <= kWinDiaKinds; ++s) {
        if (s > g_dTypeLast || s >= kDTypeSlots) {
            // An unused slot still writes a value, because the reader assigns values to slots by
            // their place in the line.
            out += "0,";
            continue;
        }
        const DType& type = g_dTypes[s];
        int code = CodeOfColour(type.lineStyle.colour);
        // A colour outside the table gets a code from its slot number, so that neighbouring kinds
        // still differ: slot 1 gives 4 x 17 = 68 and slot 2 gives 4 x 18 = 72.
        if (code == 0) code = 4 * (s | 16);
        // The low two bits of the code are still 0, so adding 2 sets only the pen style of kinds
        // without passenger service.
        if (type.passengerService == 0) code += 2;
        out += plat::Format("%d,", code);
    }
    out += "0,0,0,0,0,0,0\n";
    for (int s = 1; s <= std::min(g_dTypeLast, kWinDiaKinds); ++s) {
        out += plat::Format("Train%02d=", s - 1);
        out += FieldText(g_dTypes[s].name);
        out += ",";
        out += FieldText(g_dTypes[s].shortName);
        out += "\n";
    }
    out += "\n";

    std::vector<TrainLine> downs, ups;
    for (int d = 1; g_diagrams && d <= g_diagramCount && d < g_diagramCapacity; ++d) {
        const Diagram& dg = g_diagrams[d];
        // Template diagrams of patterns are not trains of their own, so they are left out along
        // with unused entries and those without events.
        if (dg.direction == 0 || dg.patternTemplate != 0 || !dg.events) continue;
        bool down = false;
        std::string text = TrainText(d, listed, position, options, &down);
        if (text.empty()) continue;
        (down ? downs : ups).push_back(TrainLine{dg.serialOrder, d, std::move(text)});
    }
    // The diagram number decides between equal serial numbers, which makes the order of the lines
    // fixed although std::sort isn't stable.
    auto bySerial = [](const TrainLine& a, const TrainLine& b) {
        return std::make_pair(a.serial, a.diagram) < std::make_pair(b.serial, b.diagram);
    };
    std::sort(downs.begin(), downs.end(), bySerial);
    std::sort(ups.begin(), ups.end(), bySerial);
    out += "[下り]\n";
    for (const TrainLine& l : downs) out += l.text;
    out += "\n[上り]\n";
    for (const TrainLine& l : ups) out += l.text;
    out += "\n";
    return out;
}

// ---- the default data set ---------------------------------------------------------------------

struct DefaultKind {
    int passengerService;
    const char* shortName;
    const char* name;
};

// Rows follow the slots: row 0 fills g_dTypes[1], and an imported train of kind 0 uses it unless
// the file renames it.
constexpr DefaultKind kDefaultKinds[kWinDiaKinds] = {
    {1, "普通", "普通"},     {1, "快速", "快速"},     {1, "特快", "特別快速"}, {1, "新快", "新快速"},
    {1, "通快", "通勤快速"}, {1, "準急", "準急"},     {1, "急行", "急行"},     {1, "快急", "快速急行"},
    {1, "特急", "特急"},     {1, "快特", "快速特急"}, {1, "通準", "通勤準急"}, {1, "通急", "通勤急行"},
    {1, "区快", "区間快速"}, {1, "区急", "区間急行"}, {0, "回送", "回送"},     {0, "貨物", "貨物"},
    {0, "急貨", "急行貨物"},
};

}  // namespace

// Replaces all loaded data and cannot be undone from here. The tables are allocated anew before
// their counts are cleared, and the default kinds and velocity 1 are filled in last, after the
// settings and old velocity entries are reset.
void CreateDefaultDataSet(const WinDiaHooks& hooks) {
    // Other data from here on: rollback points and snapshots of the data before are refused.
    DiscardRunStateOfOldData();
    g_diaSetting.DiaTitle[0] = '\0';
    if (hooks.discardInitialState) hooks.discardInitialState();

    // The old accident lists are released before the section, point and target lists are allocated
    // again for a count of 0.
    FreeAllAccidentLists();
    AllocAccidentSectionList(g_accidentBetweens, g_accidentBetweenCapacity, 0);
    AllocAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 0);
    AllocAccidentPointList(g_accidentPoints, g_accidentPointCapacity, 0);
    AllocAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 0);
    AllocAccidentTargetList(g_accidentStations, g_accidentStationCapacity, 0);
    g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = 0;
    g_accidentUnitCount = g_accidentStationCount = 0;

    // Trains first: their per-station arrays follow the station table.
    AllocTrainTable(1);
    AllocUnitTable(1);
    AllocRailTable(kDefaultTableSize);
    AllocPRailTable(kDefaultPRails);
    AllocPointTable(1);
    AllocTargetTable(kDefaultTableSize);
    g_stationCount = 0;  // the new table brings none of the old stations into use
    AllocStationTable(kDefaultTableSize);
    AllocStationDrawTable(kDefaultTableSize);
    AllocRowTable(1);
    AllocJumpTable(1);
    RecreateDetailTable(0);
    AllocRouteLeverTable(0);
    AllocRouteButtonTable(0);
    AllocDiagramTable(kDefaultDiagrams);

    // The tables now exist but hold nothing in use. Entries count as present only up to these
    // numbers.
    g_railCount = g_pRailCount = g_seriesCount = g_trainCount = g_unitCount = g_pointCount = 0;
    g_targetCount = g_stationCount = g_stationDrawCount = g_rowCount = g_jumpCount = 0;
    g_routeLeverCount = g_routeButtonCount = g_diagramCount = 0;
    g_dTypeLast = 0;
    ResetDModes();
    g_velocityCount = 0;
    g_stopTimeCapacity = 0;
    g_passengerDemandCount = 0;
    // Patterns name template diagrams by index: kept, they would point into the new diagrams.
    for (DPattern& p : g_dPatterns) p = DPattern{};
    g_dPatternCount = 0;

    DefaultMapSetting(&g_mapSetting);
    DefaultDiaSetting(&g_diaSetting);
    // Has to come before velocity 1 is set up below, as it clears the entries of every velocity.
    FreeAllVelocityEntries();

    for (int s = 1; s <= kWinDiaKinds; ++s) {
        DType& type = g_dTypes[s];
        const DefaultKind& k = kDefaultKinds[s - 1];
        type.passengerService = k.passengerService;
        type.letterName[0] = '\0';
        plat::CopyText(type.shortName, k.shortName);
        plat::CopyText(type.name, k.name);
        type.extraName1[0] = '\0';
        type.extraName2[0] = '\0';
    }
    g_dTypeLast = kWinDiaKinds;

    // Diagrams refer to velocities by number, and imported ones all name 1, so this entry must
    // exist before an import applies its trains.
    Velocity& v = g_velocities[1];
    InitVelocity(&v);
    v.measuringSeries = 1;
    v.maxSpeed = 0;
    plat::CopyText(v.name, "標準");
    plat::CopyText(v.shortName, "標準");
    g_velocityCount = 1;

    ResetStopTimes();
    ResetPassengerDemands();
}

// Returns 1 on success and 0 after showing a message. The data set is replaced before the file is
// opened, so a refusal leaves the empty default data and not the data from before.
int ImportWinDia(const char* path, void* window, const WinDiaHooks& hooks, WinDiaImportReport* report) {
    WinDiaImportReport local;
    WinDiaImportReport& rep = report ? *report : local;
    rep = WinDiaImportReport{};
    if (hooks.stopStepping) hooks.stopStepping();
    // The timer stays off when this function returns, whatever the result; ImportWinDiaFile turns
    // it on again.
    g_timerEnabled = 0;
    g_wdiaMode = 1;
    CreateDefaultDataSet(hooks);
    // A run of the data before ends with them, as at a load: the clock stands until the imported
    // timetable is started (else it ran on with none of its trains ever put on the line).
    g_simRunning = 0;
    g_fastSimTarget = 0;
    // A refusal ends the import before the imported data's refresh: the panels' clock buttons
    // are set before its box, as that refresh would have set them.
    auto refuse = [window](const std::string& text) {
        if (g_viewManager) g_viewManager->UpdateDisplayWindowStates();
        ShowBox(window, text, kReadError);
        return 0;
    };
    g_mapCode = kImportMapCode;
    // The data no longer come from the file opened last: Write User Dia (and Write Running
    // Data) must ask for a name instead of writing the imported set over that file.
    g_diaFilePath[0] = '\0';
    g_executedDataPath[0] = '\0';

    const std::string shownPath = plat::PathForDisplay(path ? path : "");
    const char* shown = shownPath.c_str();
    // A null path takes the same route as a file that cannot be opened, with an empty name in the
    // message.
    FILE* f = path ? plat::FOpen(path, "r") : nullptr;
    if (!f) return refuse(plat::Format("読み込みファイル'%s'は開けませんでした。\n", shown));
    ParsedFile file;
    Parser parser(&file);
    bool readOk = ReadLines(f, &parser);
    // The file is closed before either result is looked at, so a failed read does not leave it
    // open.
    bool closeOk = std::fclose(f) == 0;
    // A read error leaves the text incomplete: reported as the failure to finish the file.
    if (!readOk || !closeOk) return refuse(plat::Format("ファイル'%s'は閉じられませんでした。\n", shown));
    if (file.tooManyStations) {
        rep.tooManyStations = true;
        return refuse(plat::Format("読み込みファイル'%s'は駅が%d駅を超えているため読み込めません。\n", shown,
                                   kWinDiaMaxStations));
    }
    // Every train becomes a diagram with a list for every station: a few bytes of text per train
    // ask for kilobytes, so a file of many empty train lines must not run the machine out of memory.
    std::string figures;
    if (!storage::BytesFitInMemory(ImportedDiagramBytes(file), &figures))
        return refuse(plat::Format(Bi("読み込みファイル'%s'の列車を読み込むメモリがありません。\n",
                                      "There is not enough memory for the trains of the file '%s'.\n"),
                                   shown) +
                      figures);
    // From here on nothing refuses the import. The tables are filled first, because the next step
    // derives rails, targets and running times from them.
    ApplyParsedFile(file, &rep);
    ResetViewsAfterImport();
    // The imported set lives nowhere else yet: a quit must ask to save it.
    MarkDataModified(1);
    return 1;
}

// Wraps the import with the stepping held for its whole length and the application's own hook for
// dropping the initial data. The hold ends when the function returns.
int ImportWinDiaFile(const char* path, void* window, WinDiaImportReport* report) {
    SteppingHold stepping;  // in place of the import's stopStepping hook, its first step
    WinDiaHooks hooks;
    hooks.discardInitialState = [] {
        if (g_diaTableHooks.destroyInitialData) g_diaTableHooks.destroyInitialData();
    };
    const int result = ImportWinDia(path, window, hooks, report);
    // Reached after success and refusal alike, so a failed import doesn't leave the timer off.
    g_timerEnabled = 1;
    return result;
}

// Fills in what the file does not state, in an order that matters: rails, then targets, then
// running times, and spacing last because it needs all three. The windows are refreshed only after
// the data are complete.
void ResetViewsAfterImport() {
    // Held below the capacity because entries are numbered from 1 up to the count. A missing table
    // gives 0 and skips the loops.
    const int rails = g_rails ? std::min(g_railCount, g_railCapacity - 1) : 0;
    const int stations = g_stations ? std::min(g_stationCount, g_stationCapacity - 1) : 0;
    for (int i = 1; i <= rails; ++i) {
        Rail& r = g_rails[i];
        // Odd rails run up and even rails down; rails 5 and 6 both give (i + 1) / 2 = 3 as station
        // and target.
        r.direction = (i % 2) ? 1 : 2;
        r.station = r.target = (i + 1) / 2;
        r.stopPosition = 100;
        r.signalSet = 1;
        if (r.station <= stations) {
            plat::CopyText(r.shortName, g_stations[r.station].shortName);
            plat::CopyText(r.name, g_stations[r.station].name);
        }
    }
    for (int p = 1; g_pRails && p <= g_pRailCount && p < g_pRailCapacity; ++p) {
        // Pair 3 joins rails 5 and 6, the two rails of station 3. Each rail is then told of its
        // twin and of the pair.
        int a = 2 * p - 1, b = 2 * p;
        g_pRails[p].railA = a;
        g_pRails[p].railB = b;
        if (b <= rails) {
            g_rails[a].twinRail = b;
            g_rails[b].twinRail = a;
            g_rails[a].pRail = g_rails[b].pRail = p;
        }
    }
    BuildRailDirectionNames();
    for (int s = 1; s <= stations; ++s)
        if (g_stations[s].importTimeDisplay == 4 || g_stations[s].importTimeDisplay == 5)
            g_stations[s].importTimeDisplay = 0;

    for (int t = 1; g_targets && t <= g_targetCount && t < g_targetCapacity; ++t) {
        Target& tg = g_targets[t];
        tg.key = t;
        if (t <= stations) {
            tg.scale = g_stations[t].scale;
            tg.timeDisplay = g_stations[t].importTimeDisplay;
            plat::CopyText(tg.shortName, g_stations[t].shortName);
            plat::CopyText(tg.name, g_stations[t].name);
        }
        tg.reserved = 0;
        // Starts with even gaps of 2000, which equals two minutes at the scale of SpaceTargets.
        // That function needs ascending positions, and the gap remains wherever no running time
        // was found.
        for (int& x : tg.axisPosition) x = 2000 * t;
        BuildPlatforms(t);
    }
    // The platforms renamed the rails: their display names follow.
    BuildRailDirectionNames();

    ResetDModes();
    g_dModeCount = 1;
    g_dModes[1].editProtected = 1;
    plat::CopyText(g_dModes[1].name, "全駅");

    // Running times come first, because the spacing reads the table they produce.
    MeasureRunningTimes();
    SpaceTargets();

    // Without a view manager the data are complete already and only the window updates are
    // skipped.
    if (!g_viewManager) return;
    // Undo in the dia editing goes back to the imported data, as after a load: the copy it held
    // is of the data before, which no restore takes any more.
    if (DiaEditControllerBase* c = g_viewManager->diaEditController()) c->TakeUndoSnapshot();
    if (DiagramWindowBase* w = g_viewManager->diagramWindow()) {
        w->SelectDia(0);
        w->FollowCurrentTime(1);
        w->OnEditMode();
        w->Relayout();
    }
    if (TimetableWindowBase* w = g_viewManager->timetableWindow()) {
        w->ApplyDisplayTarget();
        w->Redraw();
    }
    // The passenger windows go on showing the stations and demand of the data before unless told,
    // as a load tells them.
    if (PassengerEditWindowBase* w = g_viewManager->passengerEditWindow()) w->Redraw();
    if (PassengerGraphWindowBase* w = g_viewManager->passengerGraphWindow()) {
        // The shares are rebuilt before the graph window checks its links and draws, so it does
        // not show figures of the old data.
        RebuildPassengerShares();
        w->CheckStationLinks();
        w->Redraw();
    }
    // The track panels lay themselves out on the new data, as after a load: a redraw alone leaves
    // their captions naming the stretch of the line before.
    g_viewManager->RefreshDisplayWindows();
    g_viewManager->RedrawAllViews();
    g_viewManager->UpdateDisplayWindowStates();  // their clock buttons: no run any more
}

// Returns 1 when the file is complete and 0 after showing a message. It also renews the mean times
// and serial numbers of the live diagrams, so an export is not purely a read.
int WriteWinDiaFile(const char* path, void* window, const WinDiaExportOptions& options) {
    ComputeDiagramMeanTimes();
    // BuildWinDiaText sorts the train lines by these numbers, so they have to be brought up to
    // date before the text is built.
    AssignDiagramSerialOrder(g_diaSetting.base_target);
    const std::string shownPath = plat::PathForDisplay(path ? path : "");
    const char* shown = shownPath.c_str();
    plat::AtomicFile out;
    FILE* f = path ? out.Open(path, true) : nullptr;
    if (!f) {
        ShowBox(window, plat::Format("書き込みファイル'%s'は開けませんでした。\n", shown), kWriteError);
        return 0;
    }
    std::string text = BuildWinDiaText(options);
    // A short write counts as a failure and aborts the output. The test below then stops at !ok,
    // so Commit is never called after Abort.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (!ok) out.Abort();
    if (!ok || !out.Commit()) {
        ShowBox(window, plat::Format("書き込みファイル'%s'は閉じられませんでした。\n", shown), kWriteError);
        return 0;
    }
    return 1;
}

}  // namespace storage
