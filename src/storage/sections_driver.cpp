// The two drivers of the table sections: writing a whole dia text and reading its sections back,
// with the allocation from [StructSize] and the checks that end every read.
#include <cstring>

#include "model/accident.h"
#include "model/detail.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "services/main_window_messages.h"
#include "services/window_title.h"
#include "services/shell_settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "storage/accident_sections.h"
#include "storage/crew_texts.h"
#include "storage/data_versions.h"
#include "storage/map_sections.h"
#include "storage/old_versions.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "storage/table_alloc.h"
#include "storage/timetable_sections.h"
#include "storage/train_sections.h"
#include "services/run_state.h"

namespace storage {

DiaTableHooks g_diaTableHooks;

namespace {

const char kReadError[] = "ファイル読み込みエラー";
const char kWriteError[] = "ファイル書き込みエラー";

// Every section family, once. A new family adds its one call here.
void RegisterSectionFamilies() {
    RegisterMapSections();
    RegisterTrainSections();
    RegisterTimetableSections();
    RegisterAccidentSections();
    RegisterSoundSection();
    RegisterCrewSection();
    RegisterStackSection();
    RegisterOldVersionConversions();
}

// The order of the file.
const int kWriteOrder[] = {
    kSecRail,        kSecPRail,       kSecPoint1,          kSecPoint2,
    kSecTarget,      kSecStation,     kSecStationDraw,     kSecPlatform,
    kSecRow,         kSecJump,        kSecDetail,          kSecSignalSet,
    kSecSignal,      kSecSeries,      kSlotSeriesAccelerationTables, kSlotSeriesCurveLimitTables,
    kSecTrain,       kSecUnit,        kSecDiagram,         kSecDEvent,
    kSecDPattern,    kSecDType,       kSecDMode,           kSecVelocity,
    kSecRequireTime, kSecStopTime,    kSecPassenger,       kSecRouteLever,
    kSecRouteButton, kSecAccidentBetween, kSecAccidentRail, kSecAccidentPoint,
    kSecAccidentUnit, kSecAccidentStation, kSecSound,      kSecCrewMsg,
    kSecStack,
};

// The order of reading: the station before the target (targets of old data are built from the
// stations), the train types before the display targets and patterns, and the read steps.
const int kReadOrder[] = {
    kSecRail,        kSecPRail,       kSecPoint1,          kSecPoint2,
    kSecStation,     kSecTarget,      kSecStationDraw,     kSecPlatform,
    kSecRow,         kSecJump,        kSecDetail,          kSlotDoorSounds,
    kSecSignalSet,   kSecSignal,      kSlotRailNames,      kSecSeries,
    kSlotSeriesAccelerationTables, kSlotSeriesCurveLimitTables, kSecTrain, kSecUnit,
    kSecDiagram,     kSecDEvent,      kSecDType,           kSecDMode,
    kSecDPattern,    kSecVelocity,    kSecRequireTime,     kSecStopTime,
    kSecPassenger,   kSecRouteLever,  kSecRouteButton,     kSecAccidentBetween,
    kSecAccidentRail, kSecAccidentPoint, kSecAccidentUnit, kSecAccidentStation,
    kSecCrewMsg,     kSecStack,
};

Snapshot* g_pendingSnapshot = nullptr;

void DropPendingSnapshot() {
    if (g_pendingSnapshot) DestroySnapshot(g_pendingSnapshot);
    g_pendingSnapshot = nullptr;
}

// Records a table can write: 0..count within the allocation.
template <class K>
int Live(const K* base, int count, int capacity) {
    if (!base || capacity < 1) return 0;
    return count < capacity ? (count > 0 ? count : 0) : capacity - 1;
}

TimetableSource ChooseTimetable(bool log) {
    TimetableSource s;
    s.trains = g_trains;
    s.units = g_units;
    s.patternCount = g_dPatternCount;
    s.accidentBetweens = g_accidentBetweens;
    s.accidentBetweenCount = Live(g_accidentBetweens, g_accidentBetweenCount, g_accidentBetweenCapacity);
    s.accidentRails = g_accidentRails;
    s.accidentRailCount = Live(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity);
    s.accidentPoints = g_accidentPoints;
    s.accidentPointCount = Live(g_accidentPoints, g_accidentPointCount, g_accidentPointCapacity);
    s.accidentUnits = g_accidentUnits;
    s.accidentUnitCount = Live(g_accidentUnits, g_accidentUnitCount, g_accidentUnitCapacity);
    s.accidentStations = g_accidentStations;
    s.accidentStationCount = Live(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity);
    if (log) {
        // Row 0 only of the trains and units, and the recorded runs as the diagrams.
        s.diagrams = g_recordedDiagrams;
        s.diagramCount = g_recordedDiagrams ? g_recordedDiagramCount : 0;
        s.patternCount = 0;
        return s;
    }
    s.trainCount = Live(g_trains, g_trainCount, g_trainCapacity);
    s.unitCount = Live(g_units, g_unitCount, g_unitCapacity);
    s.diagrams = g_diagrams;
    s.diagramCount = Live(g_diagrams, g_diagramCount, g_diagramCapacity);
    // A saved file always holds the timetable as it was before the start.
    bool started = g_simStarted != 0;
    if (started && g_diaTableHooks.initialTimetable) {
        TimetableSource initial = s;
        if (g_diaTableHooks.initialTimetable(&initial)) s = initial;
    }
    return s;
}

StructSizes CountsForHeader(const TimetableSource& t) {
    StructSizes c;
    c.Rail = Live(g_rails, g_railCount, g_railCapacity);
    c.PRail = Live(g_pRails, g_pRailCount, g_pRailCapacity);
    c.Point = Live(g_points, g_pointCount, g_pointCapacity);
    c.Target = Live(g_targets, g_targetCount, g_targetCapacity);
    c.Station = Live(g_stations, g_stationCount, g_stationCapacity);
    c.StationDraw = Live(g_stationDraws, g_stationDrawCount, g_stationDrawCapacity);
    c.Row = Live(g_rows, g_rowCount, g_rowCapacity);
    c.Jump = Live(g_jumps, g_jumpCount, g_jumpCapacity);
    c.Detail = g_detailTable ? Live(g_detailTable->records, g_detailTable->count, g_detailTable->capacity) : 0;
    c.RouteLever = Live(g_routeLevers, g_routeLeverCount, g_routeLeverCapacity);
    c.RouteButton = Live(g_routeButtons, g_routeButtonCount, g_routeButtonCapacity);
    c.AccidentBetween = t.accidentBetweenCount;
    c.AccidentRail = t.accidentRailCount;
    c.AccidentPoint = t.accidentPointCount;
    c.AccidentUnit = t.accidentUnitCount;
    c.AccidentStation = t.accidentStationCount;
    c.Diagram = t.diagramCount;
    c.Train = t.trainCount;
    c.Unit = t.unitCount;
    return c;
}


void Caption(const char* text) {
    if (g_windowTitle) g_windowTitle->SetCaption(text);  // there is a caption once the main window exists
}

int Ask(void* window, const char* text, const char* caption) {
    return plat::MessageBox(window, text, caption, plat::MB_YESNO | plat::MB_ICONQUESTION);
}

void Tell(void* window, const char* text, const char* caption) {
    plat::MessageBox(window, text, caption, plat::MB_OK | plat::MB_ICONINFORMATION);
}

template <class F>
void Call(const std::function<F>& f) {
    if (f) f();
}

// A diagram index that names no diagram in use.
bool IsFreeDiagram(int d) { return !IsDiagramIndex(d) || g_diagrams[d].direction == 0; }

}  // namespace

void EnsureSectionsRegistered() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterSectionFamilies();
}

void RegisterMissingSections() {
    EnsureSectionsRegistered();
    if (!FindSection(kSecTrain)) RegisterTrainSections();
    if (!FindSection(kSecDiagram)) RegisterTimetableSections();
    if (!FindSection(kSecAccidentBetween)) RegisterAccidentSections();
    if (!FindSection(kSecCrewMsg)) RegisterCrewSection();
    if (!FindSection(kSecStack)) RegisterStackSection();
}

Snapshot* TakeLoadedSnapshot() {
    Snapshot* s = g_pendingSnapshot;
    g_pendingSnapshot = nullptr;
    return s;
}

// ---- writing ---------------------------------------------------------------------------------

int WriteSectionedDiaFile(const char* path, int logFlag, const Snapshot* snapshot, void* window) {
    return WriteSectionedDiaFile(path, logFlag, snapshot, window, nullptr, true);
}

int WriteSectionedDiaFile(const char* path, int logFlag, const Snapshot* snapshot, void* window,
                          std::string* keptText, bool durable) {
    EnsureSectionsRegistered();
    plat::AtomicFile out;
    std::FILE* file = out.Open(path, true);
    if (!file) {
        plat::MessageBox(window, plat::Format("ファイル'%s'は開けませんでした。\n",
                                              plat::PathForDisplay(path).c_str()).c_str(), kWriteError,
                         plat::MB_OK);
        return 0;
    }
    // The text is made in memory and written in one piece; the caller may pack it from there.
    // Room for about as much as the last save wrote, so that a large text is not copied as it grows.
    static std::size_t lastSize = 0;
    std::string text;
    text.reserve(lastSize + lastSize / 8);
    std::FILE* f = plat::OpenStringWriter(&text);
    if (!f) {
        plat::MessageBox(window, plat::Format("ファイル'%s'は開けませんでした。\n",
                                              plat::PathForDisplay(path).c_str()).c_str(), kWriteError,
                         plat::MB_OK);
        return 0;
    }
    bool written = true;
    {
        WriteContext ctx(f, window, logFlag != 0, snapshot);
        ctx.timetable = ChooseTimetable(logFlag != 0);

        ctx.Marker(kSecHeader);
        WriteDiaHeader(f, CountsForHeader(ctx.timetable), snapshot != nullptr, ViewManagerDisplayWindows());

        for (int slot : kWriteOrder) {
            if (slot == kSecStack && !snapshot) continue;
            const SectionDef* def = FindSection(slot);
            if (def) {
                if (def->write && !def->write(ctx)) {
                    written = false;
                    break;
                }
            } else if (slot < kSectionCount && !ctx.Written(slot)) {
                // The header names every section; one no family writes yet is there, empty.
                ctx.Marker(slot);
            }
        }
    }
    std::fclose(f);  // appending to a string does not fail
    lastSize = text.size();
    if (!written) {
        out.Abort();
        return 0;
    }
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || !out.Commit(durable)) {
        plat::MessageBox(window, plat::Format("ファイル'%s'は閉じられませんでした。\n",
                                              plat::PathForDisplay(path).c_str()).c_str(), kWriteError,
                         plat::MB_OK);
        return 0;
    }
    if (keptText) *keptText = std::move(text);
    return 1;
}

// ---- reading ---------------------------------------------------------------------------------

void ReportReadProblems(const ReadContext& ctx) {
    if (ctx.ProblemCount() == 0) return;
    std::string text = Bi("ダイヤデータに不正な値がありました。範囲外の行は読み込まず、"
                          "存在しないデータへの参照は0（なし）にしました。\n\n",
                          "The dia data holds invalid values. Rows out of range were not read, and "
                          "references to records that do not exist were set to 0 (none).\n\n");
    for (const std::string& p : ctx.Problems()) text += p + "\n";
    int more = ctx.ProblemCount() - static_cast<int>(ctx.Problems().size());
    if (more > 0) text += plat::Format(Bi("ほか%d件\n", "and %d more\n"), more);
    plat::MessageBox(ctx.window, text.c_str(), Bi("ファイル読み込み警告", "File Read Warning"),
                     plat::MB_OK | plat::MB_ICONWARNING);
}

namespace {

// The line of a key in a group of the header, 0 when it is not there.
int HeaderLine(ReadContext& ctx, const char* group, const char* key) {
    if (!ctx.OpenPath(g_sectionPaths[kSecHeader], "temp.kqd")) return 0;
    const std::string_view text = ctx.Content();
    const std::string groupLine = std::string("[") + group + "]";
    const std::size_t keyLength = std::strlen(key);
    bool inGroup = false;
    int line = 0, found = 0;
    for (std::size_t at = 0; at < text.size() && !found;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        ++line;
        if (!l.empty() && l.front() == '[') inGroup = l == groupLine;
        else if (inGroup && l.size() > keyLength && l.compare(0, keyLength, key) == 0 && l[keyLength] == '=') found = line;
        at = end + 1;
    }
    ctx.Close();
    return found;
}

// The header's start time is read as it stands, but the clock cannot start before 0:00: the
// run would be refused later without a reason.
void CheckStartTime(ReadContext& ctx) {
    if (g_startTime >= 0) return;
    ctx.LineProblem("temp.kqd", HeaderLine(ctx, "開始時刻", "hour"),
                    plat::Format(Bi("開始時刻（%d秒）が0:00より前です。シミュレーションを開始できません。",
                                    "the start time (%d s) lies before 0:00; the simulation cannot start."),
                                 g_startTime));
}

// Sizes far beyond what a file uses ask the memory check for room that nothing needs (the
// station arrays may grow with the square of the station table): allowed, but not without a word.
constexpr std::uint64_t kUnusedTableReport = std::uint64_t{64} << 20;

void CheckUnusedTables(ReadContext& ctx) {
    UnusedTable t;
    if (!LargestUnusedTable(&t) || t.bytes < kUnusedTableReport) return;
    ctx.LineProblem("temp.kqd", HeaderLine(ctx, "StructSize", t.key),
                    plat::Format(Bi("[StructSize] %s=%dのうち使われているのは%d件で、残りが約%lluMBのメモリを求めています。",
                                    "[StructSize] %s=%d holds %d records in use; the rest ask for about %llu MB of memory."),
                                 t.key, t.size, t.used, static_cast<unsigned long long>(t.bytes >> 20)));
}

}  // namespace

int ReadDiaTables(void* window) {
    EnsureSectionsRegistered();
    Call(g_diaTableHooks.destroyInitialData);
    FreeAllAccidentLists();
    // The lists are gone: no count may outlive them if the allocation below is refused.
    g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = 0;
    g_accidentUnitCount = g_accidentStationCount = 0;
    DropPendingSnapshot();

    if (!AllocateTablesFromStructSize(g_sectionPaths[kSecHeader], window)) return 0;

    ReadContext ctx(window, g_dataVersion);
    bool read = true;
    for (int slot : kReadOrder) {
        if (slot == kSecStack && !g_sectionPaths[kSecStack][0]) continue;
        const SectionDef* def = FindSection(slot);
        if (OlderReader older = OlderReaderFor(slot, ctx.version)) {
            read = older(ctx);
        } else if (def && def->read && ctx.version >= def->readFrom) {
            read = def->read(ctx);
        }
        if (!read) break;
        RunSectionFixups(ctx, slot);
    }

    // Every index is checked against its table once the tables are there, also after a failed
    // read: the user may go on with what was read, and nothing may point past a table.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (const SectionDef* def = FindSection(slot))
            if (def->validate) def->validate(ctx);
    CheckStartTime(ctx);
    CheckUnusedTables(ctx);
    ReportReadProblems(ctx);
    if (!read) {
        if (ctx.loadedSnapshot) DestroySnapshot(ctx.loadedSnapshot);
        return 0;
    }
    CountSeriesUseOfRead(ctx);
    g_pendingSnapshot = ctx.loadedSnapshot;
    ctx.loadedSnapshot = nullptr;

    RunPostReadChecks(ctx);
    return 1;
}

void RunPostReadChecks(ReadContext& ctx) {
    void* w = ctx.window;
    const int version = ctx.version;
    const char* kFixQuestion = "このダイヤデータは不具合があります。\n自動修正を試みますか？";
    const char* kFixCaption = "修正確認";
    const int diagramLast = Live(g_diagrams, g_diagramCount, g_diagramCapacity);

    // 1. Units of a 1110 file whose diagram does not start where their train stands.
    if (version == kVersionCoupling && g_units) {
        int wrong = 0;
        for (int u = 1; u <= Live(g_units, g_unitCount, g_unitCapacity); ++u) {
            const Unit& unit = g_units[u];
            if (!IsDiagramIndex(unit.diagram) || !g_diagrams[unit.diagram].events) continue;
            const DEvent* first = FirstDEvent(g_diagrams[unit.diagram].events);
            int rail = IsTrainIndex(unit.train) ? g_trains[unit.train].headRail : 0;
            if (first && first->kind != DEV_END && first->rail != rail) ++wrong;
        }
        if (wrong > 0 && Ask(w, kFixQuestion, kFixCaption) == plat::IDYES) {
            const ChainStarts starts;  // the loop moves units, never chains
            for (int u = 1; u <= Live(g_units, g_unitCount, g_unitCapacity); ++u) {
                int first = IsDiagramIndex(g_units[u].diagram) ? starts.FirstOf(g_units[u].diagram) : 0;
                if (first) g_units[u].diagram = first;
            }
            Tell(w, "ダイヤデータを自動修正しました。\nただし、不具合が残っている可能性もあります。", "修正完了");
        }
    }

    // 2. Next diagrams that name a free slot.
    for (int d = 1; d <= diagramLast; ++d) {
        int next = g_diagrams[d].nextDiagram;
        if (next != 0 && IsFreeDiagram(next) && Ask(w, kFixQuestion, kFixCaption) == plat::IDYES)
            g_diagrams[d].nextDiagram = 0;
    }

    // 3. Patterns whose template diagram is free.
    for (int p = 1; IsDPatternIndex(p);) {
        int tmpl = g_dPatterns[p].templateDiagram;
        if (tmpl != 0 && IsFreeDiagram(tmpl) &&
            Ask(w, "このダイヤパターンデータは不具合があります。\n自動修正を試みますか？", kFixCaption) == plat::IDYES) {
            // The running state of executed data names the patterns by their places too.
            const int last = g_dPatternCount;
            ClearDPatternReferences(p);
            DeleteDPatternAt(p);  // the pattern that takes its place is checked next
            RenumberSnapshotPatterns(g_pendingSnapshot, p, last);
            continue;
        }
        ++p;
    }

    // 4. The points' track pieces.
    LinkPointsToPRails();

    // 5. Repairs of older maps, duplicate series.
    Caption("マップ自動修正中");
    if (g_diaTableHooks.repairOldMap) g_diaTableHooks.repairOldMap(w);
    Caption("重複形式削除中");
    FollowSeriesOfRead(g_pendingSnapshot, g_diaTableHooks.mergeDuplicateSeries);

    // 6. Run records, then data initialisation and images in the main window.
    Call(g_diaTableHooks.initRunRecords);
    if (g_diaTableHooks.postToMainWindow) {
        g_diaTableHooks.postToMainWindow(kMsgDataInit);
        g_diaTableHooks.postToMainWindow(kMsgLoadImages);
    }

    // 7. Series of older versions, consist data.
    Call(g_diaTableHooks.upgradeSeriesData);
    Call(g_diaTableHooks.recalcTrainPerformance);

    // 8. Signal aspects of older maps.
    if (g_wdiaMode == 0 && g_mapSetting.SignalVersion < 1042) {
        if (g_diaTableHooks.extensionEnabled && g_diaTableHooks.extensionEnabled()) {
            int answer = Ask(w,
                             "このマップは、バージョンが古いため、信号の現示などに一部不具合が出る可能性があります。\n"
                             "信号現示変換処理を行いますか？\n\n"
                             "信号現示変換処理を実行すると、列車性能に適した信号現示となりますが、運転時分が変わるため"
                             "ダイヤの作成をし直す必要が発生する場合があります。",
                             "バージョンエラー");
            if (answer == plat::IDYES && g_diaTableHooks.convertSignalAspects &&
                g_diaTableHooks.convertSignalAspects(w))
                Call(g_diaTableHooks.clearCurrentFilePaths);  // the next save asks for a name
        } else {
            plat::MessageBox(w,
                             "このマップは、バージョンが古いため、信号の現示などに一部不具合が出る可能性があります。\n"
                             "なお、拡張機能を使用する場合、信号現示変換処理が使用できます。",
                             "バージョン警告", plat::MB_OK | plat::MB_ICONWARNING);
        }
    }

    // 9. Units and coupling by version.
    if (version >= kVersionCoupling) {
        RecomputeDiagramUnits();
        DeriveCouplingMarks();
    } else if (version >= kVersionUnits) {
        Call(g_diaTableHooks.syncUnitDiagrams);
    } else {
        Call(g_diaTableHooks.syncUnitDiagrams);
        Tell(w,
             "このダイヤデータは、バージョンが古いため変換処理を行います。\n処理に時間がかかります。しばらくお待ち下さい。",
             "ダイヤデータ変換開始");
        Caption("ダイヤデータ変換中");
        if (g_diaTableHooks.deleteTemporaryDias) g_diaTableHooks.deleteTemporaryDias(w);
        Call(g_diaTableHooks.fixDiagramRouteLists);
        if (g_diaTableHooks.autoMeasureAllDias) g_diaTableHooks.autoMeasureAllDias(w);
        Tell(w, "変換処理が完了しました。このダイヤデータを保存すれば、次回からは変換処理は行われません。",
             "ダイヤデータ変換完了");
    }

    // 10. Jumps of older maps.
    if (version < kVersionCoupling) Call(g_diaTableHooks.rebuildJumps);

    // 11. Destination targets of older timetables.
    if (version < kVersionShortNames &&
        Ask(w,
            "ダイヤデータの行き先表示を自動設定します。\nよろしいですか？\n\n"
            "この処理を行うと、行き先表示の文字数切り替えができるようになります。",
            kFixCaption) == plat::IDYES) {
        const int targets = Live(g_targets, g_targetCount, g_targetCapacity);
        for (int d = 1; d <= Live(g_diagrams, g_diagramCount, g_diagramCapacity); ++d) {
            Diagram& dia = g_diagrams[d];
            if (dia.direction == 0) continue;
            for (int t = 1; t <= targets; ++t)
                if (std::strcmp(g_targets[t].shortName, dia.destText) == 0) dia.destTarget = t;
        }
    }

    // 12. Names shown for the trains and the jumps.
    UpdateAllTrainDisplayNames();
    Call(g_diaTableHooks.deriveJumpLabels);
}

}  // namespace storage
