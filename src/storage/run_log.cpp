/*
 * Turns the run records held by each unit into two logs, one for reading and one as CSV, and
 * writes them to files. Both formatters walk the units through ForEachUnit and resolve a record's
 * diagram, rail and station through the small lookup helpers, which answer an index outside its
 * table with null or empty text. The finished text is built in memory first and then goes to
 * WriteLogFile, which replaces the file and reports failures. The automatic log takes the same way
 * with a fixed file name and without the durable commit.
 */
#include "storage/run_log.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "services/shell_settings.h"
#include "model/target.h"
#include "model/train.h"
#include "model/time_texts.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "model/run_record.h"

namespace {

constexpr int kKindArrivalAtDeparture = kRunKindArrivalAtDeparture;

// Record texts are fixed arrays; one that lost its terminator is read to its end, whole
// characters only.
template <size_t N>
std::string Text(const char (&a)[N]) {
    std::string_view v(a, strnlen(a, N));
    return std::string(v.substr(0, plat::TruncateLength(v, v.size())));
}

// The diagram a record names, when it is one of the table; off the timetable (0 or negative) and
// indices the table no longer holds give none.
const Diagram* RecordDiagram(const RunRecord& r) {
    return r.diagram > 0 && IsDiagramIndex(r.diagram) ? &g_diagrams[r.diagram] : nullptr;
}

const char* DirectionWord(const Diagram& d) { return IsUpDirection(d.direction) ? "上り" : "下り"; }

std::string TypeName(const Diagram& d) {
    // A type number outside the table gives an empty name, so the log line is still written with
    // that place blank.
    return d.dType >= 0 && d.dType < kDTypeSlots ? Text(g_dTypes[d.dType].name) : std::string();
}

const Rail* RecordRail(const RunRecord& r) {
    return IsRailIndex(r.rail) ? &g_rails[r.rail] : nullptr;
}

std::string RailShortName(const RunRecord& r) {
    const Rail* rail = RecordRail(r);
    return rail ? Text(rail->shortName) : std::string();
}

std::string StationName(const RunRecord& r) {
    const Rail* rail = RecordRail(r);
    // The station is reached in two steps, record to rail and rail to target, and each index is
    // checked before it is used.
    if (!rail || !IsTargetIndex(rail->target)) return std::string();
    return Text(g_targets[rail->target].shortName);
}

// 64 bits: times read back from a file may be anything.
long long Delay(const RunRecord& r) {
    // A scheduled time of 0 counts as no schedule and gives no delay. Scheduled 36000 and actual
    // 36075 give 75, which the logs print as 01:15. The cast comes before the subtraction so that
    // it is done in 64 bits.
    return r.scheduled != 0 ? static_cast<long long>(r.actual) - r.scheduled : 0;
}

// The kind mark of a record; null for kinds the logs show no scheduled time for.
const char* KindMark(int kind) {
    switch (kind) {
    case DEV_DEPARTURE: return "発";
    case DEV_OPERATIONAL_STOP: return "運";
    case DEV_ARRIVAL: return "着";
    case DEV_PASS: return "通";
    case kKindArrivalAtDeparture: return "着";
    default: return nullptr;
    }
}

// For these kinds the logs leave the delay blank, and the text log labels the scheduled time 時刻
// instead of 定刻.
bool WithoutDelay(int kind) { return kind == DEV_PASS || kind == kKindArrivalAtDeparture; }

// A CSV field quoted when a comma, quote or line end in a name would split it or the row. These
// bytes are below 0x40, so they are never the trail byte of a character.
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        // A quote inside a quoted field is doubled: A"B becomes "A""B".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Units 1..count, each with the records it has written.
template <class Visit>
void ForEachUnit(Visit visit) {
    // Entry 0 is not visited. A null table gives no units, and the capacity test keeps the loop
    // inside the table when the count is larger.
    for (int u = 1; g_units && u <= g_unitCount && u < g_unitCapacity; ++u) {
        const RunRecord* begin = nullptr;
        // A unit without records is visited too, with n = 0, so the text log still shows its
        // heading.
        const int n = UnitRunRecords(g_units[u], &begin);
        visit(g_units[u], begin, n);
    }
}

void ReportWriteError(const char* format, const char* path, void* owner) {
    const std::string text = plat::Format(format, plat::PathForDisplay(path).c_str());
    plat::MessageBox(owner, text.c_str(), "ファイル書き込みエラー", plat::MB_OK);
}

bool WriteLogFile(const char* path, const std::string& text, void* owner, bool durable) {
    // Both the open and the error text need a real string, so null is turned into an empty path.
    if (!path) path = "";
    plat::AtomicFile file;
    FILE* f = file.Open(path, true);
    if (!f) {
        ReportWriteError("書き込みファイル'%s'は開けませんでした。\n", path, owner);
        return false;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    // The new text takes the place of the old file at the commit; returning earlier leaves the old
    // log as it was.
    if (!file.Commit(durable)) {
        ReportWriteError("書き込みファイル'%s'は閉じられませんでした。\n", path, owner);
        return false;
    }
    return true;
}

}  // namespace

std::string FormatTextRunLog() {
    std::string out;
    ForEachUnit([&out](const Unit& unit, const RunRecord* records, int n) {
        out += plat::Format("　＜　%s　編成　＞　\n", Text(unit.name).c_str());
        for (int i = 0; i < n; ++i) {
            const RunRecord& r = records[i];
            // A heading comes before the first record and wherever the diagram differs from the
            // one before: diagrams 5, 5, 7, 5 give three headings. Testing i == 0 first keeps
            // records[i - 1] inside the buffer.
            if (i == 0 || r.diagram != records[i - 1].diagram) {
                if (const Diagram* d = RecordDiagram(r)) {
                    out += DirectionWord(*d);
                    out += "　";
                    out += plat::Format("%s　%s　%s\n", Text(d->trainNumber).c_str(), TypeName(*d).c_str(),
                                        Text(d->destText).c_str());
                } else {
                    out += "ダイヤ外\n";
                }
            }
            out += plat::Format("　　%s　", RailShortName(r).c_str());
            // A kind without a mark leaves out the whole scheduled part, and its line goes on with
            // the actual time.
            if (const char* mark = KindMark(r.kind)) {
                out += WithoutDelay(r.kind) ? "時刻：" : "定刻：";
                out += FormatClock(r.scheduled, 1);
                out += mark;
                out += "　";
            }
            out += FormatClock(r.actual, 1) + "　";
            // Running early counts as on time, since anything below 1 prints 定刻. Minutes are not
            // carried into hours: a delay of 3725 prints 62:05.
            const long long delay = Delay(r);
            if (WithoutDelay(r.kind))
                out += "　　　　 　　";
            else if (delay < 1)
                out += "定刻　　 　　";
            else
                out += plat::Format("遅延：%02lld:%02lld　", delay / 60, delay % 60);
            out += plat::Format("乗車率：%3d%%", r.load);
            out += "\n";
        }
        out += "\n";
    });
    return out;
}

std::string FormatCsvRunLog() {
    std::string out = "編成,上下,列番,種別,行先,駅名,線路名,着発,定刻,時刻,遅延,乗車率\n";
    ForEachUnit([&out](const Unit& unit, const RunRecord* records, int n) {
        // The suffix is added before quoting so that it ends up inside the quotes. The field is
        // the same for all rows of the unit, so it is built once.
        const std::string unitField = CsvField(Text(unit.name) + "編成") + ",";
        for (int i = 0; i < n; ++i) {
            const RunRecord& r = records[i];
            out += unitField;
            if (const Diagram* d = RecordDiagram(r)) {
                out += DirectionWord(*d);
                out += ",";
                out += CsvField(Text(d->trainNumber)) + "," + CsvField(TypeName(*d)) + "," +
                       CsvField(Text(d->destText)) + ",";
            } else {
                // Fills the same four columns as the branch above: the word stands under the
                // direction, and train number, type and destination stay empty.
                out += "ダイヤ外,,,,";
            }
            out += CsvField(StationName(r)) + "," + CsvField(RailShortName(r)) + ",";
            // A kind without a mark keeps its two columns empty, so the later ones stay in place.
            if (const char* mark = KindMark(r.kind))
                out += std::string(mark) + "," + FormatHms(r.scheduled, 1, 0, 0) + ",";
            else
                out += ",,";
            out += FormatHms(r.actual, 1, 0, 0) + ",";
            const long long delay = Delay(r);
            if (WithoutDelay(r.kind))
                out += "     ,";
            else if (delay < 1)
                out += "00:00,";
            else
                out += plat::Format("%02lld:%02lld,", delay / 60, delay % 60);
            out += plat::Format("%3d%%,", r.load);
            out += "\n";
        }
    });
    return out;
}

bool WriteTextRunLog(const char* path, void* owner) { return WriteLogFile(path, FormatTextRunLog(), owner, true); }

bool WriteCsvRunLog(const char* path, void* owner) { return WriteLogFile(path, FormatCsvRunLog(), owner, true); }

std::string AutoRunLogPath() {
    const char* folder = g_folderTable[kFolderDataLog];
    if (!folder[0]) return std::string();
    // The name is joined on directly, so the folder entry has to end with its own separator.
    return std::string(folder) + "auto.log";
}

bool WriteAutoRunLog(void* owner) {
    const std::string path = AutoRunLogPath();
    if (path.empty()) return false;
    return WriteLogFile(path.c_str(), FormatTextRunLog(), owner, false);
}
