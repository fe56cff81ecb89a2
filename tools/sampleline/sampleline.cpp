// The two lines and everything around their map and timetable: settings, signal sets, series,
// passenger demand, crew texts, and the writing of the dia file.
#include "sampleline.h"

#include <cstring>
#include <deque>

#include "line.h"
#include "series_file_time.h"
#include "model/accident.h"
#include "model/detail.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/passenger.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/fs/file.h"
#include "platform/text/cp932.h"
#include "storage/accident_sections.h"
#include "storage/crew_texts.h"
#include "storage/packing.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "storage/timetable_sections.h"
#include "storage/train_sections.h"

namespace sampleline {

namespace {

std::string g_dataFolder;

std::string FullWidthNumber(int n) {
    static const char* const kDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out;
    for (const char c : std::to_string(n)) out += kDigits[c - '0'];
    return out;
}

// ---- the sample line ----------------------------------------------------------------------

LineDef SampleLine() {
    LineDef line;
    using K = StationKind;
    line.stations = {
        {{"池袋", "Ikebukuro"}, {"池袋", "Ikebukuro"}, {"池", "I"}, 0, K::TerminusLeft, 3, true, false, 4},
        {{"緑ヶ丘公園", "Midorigaoka-Koen"}, {"緑ヶ丘", "Midorigaoka"}, {"緑", "M"}, 2000, K::Simple, 2, false, false, 0},
        {{"白樺町", "Shirakaba-cho"}, {"白樺町", "Shirakaba"}, {"白", "S"}, 3900, K::Simple, 2, false, false, 0},
        {{"星見台", "Hoshimidai"}, {"星見台", "Hoshimidai"}, {"星", "H"}, 6200, K::Passing, 3, true, false, 0},
        {{"風見坂", "Kazamizaka"}, {"風見坂", "Kazamizaka"}, {"風", "K"}, 8400, K::Simple, 2, false, false, 0},
        {{"柳沢", "Yanagisawa"}, {"柳沢", "Yanagisawa"}, {"柳", "Y"}, 10300, K::Simple, 2, false, false, 0},
        {{"ヴェルモラ中央", "Velmora-Chuo"}, {"中央", "Velmora-Chuo"}, {"央", "V"}, 12800, K::Passing, 3, true, true, 0},
        {{"鳴沢", "Narusawa"}, {"鳴沢", "Narusawa"}, {"鳴", "N"}, 15000, K::Simple, 2, false, false, 0},
        {{"葵原", "Aoihara"}, {"葵原", "Aoihara"}, {"葵", "A"}, 17100, K::Simple, 1, false, false, 0},
        {{"月影台", "Tsukikagedai"}, {"月影台", "Tsukikagedai"}, {"月", "T"}, 19500, K::TerminusRight, 3, true, false, 3},
    };
    line.depot = {{"月影台車両基地", "Tsukikagedai Depot"}, {"車両基地", "Depot"}, {"基", "D"}, 0, K::TerminusRight, 1, false, false, 0};
    line.depotTracks = 8;
    // Curves and gradients of the line.
    line.stretches = {
        {2600, 3200, 85, 0, 600},    // the curve past Midorigaoka-Koen
        {4500, 5600, 0, 10, 0},      // the climb to Hoshimidai
        {9100, 9900, 0, -12, 0},     // down into the Yanagisawa valley
        {11200, 11900, 90, 8, 700},  // the curve up to Velmora-Chuo
        {15600, 16400, 0, 6, 0},
        {18300, 18900, 70, 0, 400},  // the curve into Tsukikagedai
    };
    ServiceDef& s = line.service;
    s.firstLocal = 5 * 3600;
    s.lastLocal = 24 * 3600;
    s.firstRapid = 6 * 3600;
    s.lastRapid = 22 * 3600 + 30 * 60;
    s.offPeak = 20 * 60;
    s.peak = 10 * 60;
    s.rapidLag = 5 * 60 + 30;
    // The extra locals of a peak: the up peak at the outer terminus starts and ends a run and a
    // turnaround before the down peak at the city, so that the extra sets are where they are
    // needed. Windows begin on the off-peak grid.
    s.peaksUp = {{6 * 3600 + 40 * 60, 8 * 3600 + 40 * 60}, {16 * 3600 + 20 * 60, 18 * 3600 + 40 * 60}};
    s.peaksDown = {{7 * 3600 + 20 * 60, 9 * 3600 + 20 * 60}, {17 * 3600, 19 * 3600 + 20 * 60}};
    s.turnaround = 4 * 60;
    s.idleToDepot = 30 * 60;
    line.maxBlock = 850;
    line.mapName[0] = "ヴェルモラ鉄道池袋線";
    line.mapName[1] = "Velmora Railway Ikebukuro Line";
    line.title[0] = "２系統ダイヤ（平日）";
    line.title[1] = "Two-service timetable (weekdays)";
    line.comment[0] = "各駅停車と快速の２系統。快速は星見台・ヴェルモラ中央で各駅停車を追い越します。";
    line.comment[1] = "Locals and rapids; rapids overtake locals at Hoshimidai and Velmora-Chuo.";
    line.mapCode = 2301;
    line.startTime = 4 * 3600 + 50 * 60;
    line.benchmark = false;
    return line;
}

// ---- the benchmark line ----------------------------------------------------------------------

// Lines of the sample's track (four in the shipped file), each with its own termini and depot,
// cut into short track circuits, with dense timetables: every other line with a local and a rapid
// every ten minutes all day, the others with locals only, every four minutes and every two and a
// half in the peaks (the most trains these lines carry with two minutes between them). More
// lines make a larger line of the same kind, for measuring how the cost grows with it.
LineDef BenchmarkLine(int lines) {
    static std::deque<std::string> pool;  // the generated names live as long as the program
    auto keep = [](std::string s) {
        pool.push_back(std::move(s));
        return pool.back().c_str();
    };
    LineDef line = SampleLine();
    const char* lineJp[4] = {"北", "南", "東", "西"};
    const char* lineEn[4] = {"North", "South", "East", "West"};
    const char* letterJp[10] = {"Ａ", "Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ", "Ｇ", "Ｈ", "Ｉ", "Ｊ"};
    const char* letterEn[10] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    // Lines past the fourth take the four names again with a number: 北２, North-2, ...
    auto lineName = [&](int c, int lang) {
        const char* base = lang ? lineEn[c % 4] : lineJp[c % 4];
        if (c < 4) return std::string(base);
        return lang ? plat::Format("%s-%d", base, c / 4 + 1) : std::string(base) + FullWidthNumber(c / 4 + 1);
    };
    auto stations = [&](int c) {
        std::vector<StationDef> defs = line.stations;
        const std::string jp = lineName(c, 0), en = lineName(c, 1);
        for (int k = 0; k < static_cast<int>(defs.size()); ++k) {
            StationDef& s = defs[k];
            s.name[0] = keep(plat::Format("%s線第%d駅", jp.c_str(), k + 1));
            s.name[1] = keep(plat::Format("%s %d", en.c_str(), k + 1));
            s.shortName[0] = keep(plat::Format("%s%d", jp.c_str(), k + 1));
            s.shortName[1] = s.name[1];
            s.letter[0] = letterJp[k];
            s.letter[1] = letterEn[k];
        }
        return defs;
    };
    auto depot = [&](int c) {
        StationDef d = line.depot;
        const std::string jp = lineName(c, 0), en = lineName(c, 1);
        d.name[0] = keep(plat::Format("%s線車両基地", jp.c_str()));
        d.name[1] = keep(plat::Format("%s Depot", en.c_str()));
        d.shortName[0] = keep(plat::Format("%s基地", jp.c_str()));
        d.shortName[1] = d.name[1];
        return d;
    };

    ServiceDef two = line.service;
    two.offPeak = two.peak = 10 * 60;
    two.peaksUp.clear();
    two.peaksDown.clear();
    // The first rapids from the city wait for the first sets that come up from the depot, and
    // the last ones to the city turn back once more, so that no rapid stays there overnight.
    two.firstRapidDown = 6 * 3600 + 30 * 60;
    two.lastRapidUp = 22 * 3600;

    ServiceDef dense = line.service;
    dense.offPeak = 4 * 60;
    dense.peak = 150;
    dense.firstRapid = dense.lastRapid = 0;
    // A peak at the city begins a run and a turnaround after the one at the outer end.
    dense.peaksUp = {{6 * 3600 + 40 * 60, 8 * 3600 + 40 * 60}, {16 * 3600 + 32 * 60, 18 * 3600 + 52 * 60}};
    dense.peaksDown = {{7 * 3600 + 8 * 60, 9 * 3600 + 8 * 60}, {17 * 3600, 19 * 3600 + 20 * 60}};
    // The city terminus holds four sets for the night: its first locals leave when the first
    // sets from the other end are near, its last arrivals are no more than it holds.
    dense.firstLocalDown = 5 * 3600 + 16 * 60;
    dense.lastLocalUp = 23 * 3600 + 44 * 60;
    dense.idleToDepot = 8 * 60;

    line.stations = stations(0);
    line.depot = depot(0);
    line.service = two;
    for (int c = 1; c < lines; ++c) line.copies.push_back(LineDef::Copy{stations(c), depot(c), c % 2 ? dense : two});
    line.depotTracks = 24;
    // The blocks of the sample's track, each cut into eight circuits. A signal of the five-aspect
    // set counts the block without its last circuit when it steps up behind the signal ahead:
    // from 75 km/h to the clear aspect that takes 502 m at the line's braking, so blocks shorter
    // than about 575 m would hold every signal behind a train at 75 km/h.
    line.maxBlock = 850;
    line.circuits = 8;
    line.rowHeight = 640;
    line.mapName[0] = "ヴェルモラ鉄道ベンチマーク線区";
    line.mapName[1] = "Velmora Railway benchmark lines";
    line.title[0] = "高密度ダイヤ（性能測定用）";
    line.title[1] = "Dense timetables (for measurements)";
    line.comment[0] = "池袋線と同じ線路の４線区。北線・東線は各駅停車と快速が終日１０分間隔、南線・西線は各駅停車のみ４分間隔（朝夕２分３０秒間隔）。";
    line.comment[1] = "Four lines of the Ikebukuro Line's track; North and East: a local and a rapid every ten minutes, South and West: locals every four minutes, every two and a half in the peaks.";
    if (lines != kBenchmarkLines) {
        line.comment[0] = keep(plat::Format("池袋線と同じ線路の%d線区。奇数番目の線区は各駅停車と快速が終日１０分間隔、"
                                            "偶数番目の線区は各駅停車のみ４分間隔（朝夕２分３０秒間隔）。", lines));
        line.comment[1] = keep(plat::Format("%d lines of the Ikebukuro Line's track; every other one with a local and a rapid "
                                            "every ten minutes, the others with locals every four minutes, every two and a half "
                                            "in the peaks.", lines));
    }
    line.mapCode = 2302;
    line.benchmark = true;
    return line;
}

// ---- settings -------------------------------------------------------------------------------

void Settings(const LineDef& line, int lang) {
    DefaultMapSetting(&g_mapSetting);
    MapSetting& m = g_mapSetting;
    m.SafetyDevice = 1;  // ATS, wayside signals
    m.UseATC = 0;
    m.UseATS = 1;
    m.UseInterlocking = 1;
    m.UseArea = 1;
    m.ElectriType = 1;
    m.UseCharacteristic = 0;
    m.RightDown = 1;  // up trains run leftwards, to the city terminus
    m.ViewDirec = 1;
    m.AreaOrder = 1;
    m.MaxSpeed = 120;
    DefaultDiaSetting(&g_diaSetting);
    g_diaSetting.unit = 15;
    g_diaSetting.standard = 30;
    g_diaSetting.reverse = line.service.turnaround;
    g_diaSetting.base_target = 1;
    plat::CopyText(g_diaSetting.DiaTitle, sizeof g_diaSetting.DiaTitle, line.title[lang]);
    plat::CopyText(g_diaSetting.dia_comment, sizeof g_diaSetting.dia_comment, line.comment[lang]);
    g_wdiaMode = 0;
    g_startTime = line.startTime;
    g_mapCode = line.mapCode;
    plat::CopyText(g_mapName, sizeof g_mapName, line.mapName[lang]);
    g_mapPosCheck = 1;
    g_passengerOff = 0;
    g_spGraph = 1;
    g_spHour = 0;
    g_spTrain = 0;
}

// Five-aspect block signals, three-aspect station signals and two-aspect depot signals. Rows
// from the highest aspect down: the aspect, the most a signal behind may show, colour, picture.
void Signals(int lang) {
    ResetSignalSets();
    struct Aspect {
        const char* name[2];
        const char* file;
        int r, g, b;
    };
    const Aspect stop{{"停止", "Stop"}, "Signal__R__.bmp", 255, 0, 0};
    const Aspect restricted{{"警戒", "Restricted"}, "SignalY__Y_.bmp", 255, 160, 0};
    const Aspect caution{{"注意", "Caution"}, "Signal___Y_.bmp", 255, 255, 0};
    const Aspect reduce{{"減速", "Reduce"}, "Signal_Y__G.bmp", 160, 255, 0};
    const Aspect proceed{{"進行", "Proceed"}, "Signal____G.bmp", 0, 255, 0};
    struct Run {
        int set, speed, behind;
        const Aspect* aspect;
    };
    const Run runs[] = {
        {1, 120, 120, &proceed}, {1, 75, 120, &reduce}, {1, 45, 75, &caution}, {1, 25, 45, &restricted}, {1, 0, 45, &stop},
        {2, 120, 120, &proceed}, {2, 45, 120, &caution}, {2, 0, 45, &stop},
        {3, 25, 25, &proceed},   {3, 0, 25, &stop},
    };
    SignalSetFiller f;
    f.Begin();
    for (const Run& r : runs) f.Row(r.set, r.speed, r.behind, r.aspect->r, r.aspect->g, r.aspect->b, r.aspect->name[lang], r.aspect->file);
    const char* names[3][2][2] = {
        {{"５現示", "5 Aspect"}, {"５現示信号機", "5-Aspect Signal"}},
        {{"３現示", "3 Aspect"}, {"３現示信号機", "3-Aspect Signal"}},
        {{"２現示", "2 Aspect"}, {"２現示信号機", "2-Aspect Signal"}},
    };
    g_signalSetCount = 3;
    for (int k = 1; k <= 3; ++k) {
        SignalSet& s = g_signalSets[k];
        s.code = k;
        plat::CopyText(s.name, sizeof s.name, names[k - 1][0][lang]);
        plat::CopyText(s.secondName, sizeof s.secondName, names[k - 1][1][lang]);
    }
}

// The shipped series of the locals (8 cars) and the rapids (6 cars), read from their files.
std::string ReadSeries() {
    const char* files[2] = {"VM1000.ini", "VM3000.ini"};
    for (int i = 1; i < kSeriesMax; ++i) InitSeries(&g_series[i]);
    FreeAllSeriesTables();
    g_seriesCount = 0;
    for (int i = 0; i < 2; ++i) {
        const std::string path = std::string(g_folderTable[kFolderDataSeries]) + files[i];
        Series& s = g_series[i + 1];
        if (!ReadSeriesInfoFile(&s, path.c_str(), nullptr)) return "no series information file " + plat::Cp932ToUtf8(path);
        if (!s.accelerationTable || !s.curveLimitTable) return "the tables of " + plat::Cp932ToUtf8(path) + " are missing";
        // The file's time would make the output depend on when the data were copied.
        std::memcpy(s.fileTime, assets::kSeriesFileTime, sizeof assets::kSeriesFileTime);
    }
    g_seriesCount = 2;
    return "";
}

// Demand between the main stations, heavier towards the city in the morning and back in the
// evening, and each other station's demand to anywhere. The flows to and from the city terminus
// are a commuter line's: in their peaks they pass 1800 an hour, so that without randomness (where
// a pair makes a passenger a second only above that rate) the peaks still bring passengers.
void Passengers(const LineDef& line) {
    ResetPassengerDemands();
    const int n = static_cast<int>(line.stations.size());
    struct Point {
        int time;
        int permille;
    };
    auto curve = [](int from, int to, int peak, int towardsCity) {
        // (time, share of the peak); the morning peak is for trips towards the city.
        const Point morning[] = {{5 * 3600, 150}, {7 * 3600 + 45 * 60, 1000}, {10 * 3600, 350}, {13 * 3600, 300},
                                 {18 * 3600, 550}, {21 * 3600, 250}, {24 * 3600, 60}};
        const Point evening[] = {{5 * 3600, 80}, {7 * 3600 + 45 * 60, 400}, {10 * 3600, 300}, {13 * 3600, 300},
                                 {18 * 3600, 900}, {21 * 3600, 400}, {24 * 3600, 120}};
        const Point* pts = towardsCity ? morning : evening;
        for (int k = 0; k < 7; ++k) SetPassengerDemand(from, to, pts[k].time, peak * pts[k].permille / 1000);
    };
    std::vector<int> main;
    for (int t = 1; t <= n; ++t)
        if (line.stations[t - 1].scale >= 3) main.push_back(t);
    for (int a : main)
        for (int b : main) {
            if (a == b) continue;
            curve(a, b, (a == 1 || b == 1) ? 2400 : 480, b < a);
        }
    for (int t = 1; t <= n; ++t) {
        const StationDef& s = line.stations[t - 1];
        if (s.scale >= 3) continue;
        curve(t, 0, s.scale == 2 ? 360 : 120, 1);
    }
    RebuildPassengerShares();
}

void DisplayTargets(int lang) {
    ResetDModes();
    g_dModeCount = 1;
    g_dModes[1].crossSectionTarget = 1;
    g_dModes[1].editProtected = 1;
    plat::CopyText(g_dModes[1].name, sizeof g_dModes[1].name, lang ? "Whole line" : "全線");
}

std::string CrewTexts(int lang) {
    const std::string path = std::string(g_folderTable[kFolderCrewMsg]) + (lang ? "english.kqc" : "standard.kqc");
    if (!plat::IsFile(path.c_str())) return "no crew text file " + plat::Cp932ToUtf8(path);
    storage::LoadCrewMessages(path.c_str(), nullptr);
    return "";
}

std::string BuildLine(const LineDef& line, Language language, Summary* summary) {
    FreeLine();
    *summary = Summary{};
    const int lang = language == Language::English ? 1 : 0;
    Settings(line, lang);
    Signals(lang);
    std::string problem = ReadSeries();
    if (problem.empty()) problem = CrewTexts(lang);
    if (!problem.empty()) return problem;
    for (DPattern& p : g_dPatterns) p = DPattern{};
    g_dPatternCount = 0;
    DisplayTargets(lang);
    FreeAllAccidentLists();
    g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = 0;
    g_accidentUnitCount = g_accidentStationCount = 0;

    Layout layout;
    problem = BuildLayout(line, lang, &layout);
    if (!problem.empty()) return "layout: " + problem;
    Passengers(line);
    problem = BuildTimetable(line, layout, lang, summary);
    if (!problem.empty()) return "timetable: " + problem;

    summary->stations = 0;
    for (const LineLayout& l : layout.lines) summary->stations += l.stations;
    summary->rails = g_railCount;
    summary->points = g_pointCount;
    summary->levers = g_routeLeverCount;
    summary->buttons = g_routeButtonCount;
    return "";
}

void SetFolder(int slot, const std::string& path) { plat::CopyText(g_folderTable[slot], kFolderPathSize, path); }

}  // namespace

void UseDataFolder(const std::string& folder) {
    g_dataFolder = folder;
    SetFolder(kFolderDataSeries, folder + "series_data\\");
    SetFolder(kFolderTable, folder + "table");
    SetFolder(kFolderAcceleration, folder + "table\\acceleration");
    SetFolder(kFolderCurveLimit, folder + "table\\curve_limit");
    SetFolder(kFolderCrewMsg, folder + "crew_msg\\");
    SetFolder(kFolderImage, folder + "image\\");
    SetFolder(kFolderImage16, folder + "image16\\");
    SetFolder(kFolderSignalImage, folder + "signal_image\\");
}

std::string BuildSampleLine(Language language, Summary* summary) { return BuildLine(SampleLine(), language, summary); }

std::string BuildBenchmarkLine(Summary* summary) { return BuildBenchmarkLine(kBenchmarkLines, summary); }

std::string BuildBenchmarkLine(int lines, Summary* summary) {
    if (lines < 1 || lines > kBenchmarkLinesMax) {
        *summary = Summary{};
        return plat::Format("%d lines: from 1 to %d", lines, kBenchmarkLinesMax);
    }
    return BuildLine(BenchmarkLine(lines), Language::Japanese, summary);
}

void FreeLine() {
    FreeDiagramTable(), g_diagramCount = 0, g_diagramCapacity = 0;
    FreeTrainTable(), g_trainCount = 0, g_trainCapacity = 0;
    FreeUnitTable(), g_unitCount = 0, g_unitCapacity = 0;
    FreeRailTable(), g_railCount = 0, g_railCapacity = 0;
    FreePRailTable(), g_pRailCount = 0, g_pRailCapacity = 0;
    FreePointTable(), g_pointCount = 0, g_pointCapacity = 0;
    FreeTargetTable(), g_targetCount = 0, g_targetCapacity = 0;
    FreeStationTable(), g_stationCount = 0, g_stationCapacity = 0;
    FreeStationDrawTable(), g_stationDrawCount = 0, g_stationDrawCapacity = 0;
    FreeRowTable(), g_rowCount = 0, g_rowCapacity = 0;
    FreeJumpTable(), g_jumpCount = 0, g_jumpCapacity = 0;
    FreeRouteLeverTable(), g_routeLeverCount = 0, g_routeLeverCapacity = 0;
    FreeRouteButtonTable(), g_routeButtonCount = 0, g_routeButtonCapacity = 0;
    FreeAllAccidentLists();
    g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = 0;
    g_accidentUnitCount = g_accidentStationCount = 0;
    DestroyDetailTable();
    FreeAllSeriesTables();
    for (int i = 1; i < kSeriesMax; ++i) InitSeries(&g_series[i]);
    g_seriesCount = 0;
    FreeAllVelocityEntries();
    for (Velocity& v : g_velocities) v = Velocity{};
    g_velocityCount = 0;
    for (DType& d : g_dTypes) d = DType{};
    g_dTypeLast = 0;
    for (DPattern& p : g_dPatterns) p = DPattern{};
    g_dPatternCount = 0;
    ResetDModes();
    FreeStopTimes();
    FreePassengerDemands();
    ResetSignalSets();
    std::memset(g_crewMessages, 0, sizeof g_crewMessages);
}

std::string SavePackedDiaFile(const std::string& path, const std::string& tempFolder) {
    storage::EnsureSectionsRegistered();
    if (!storage::FindSection(kSecTrain)) storage::RegisterTrainSections();
    if (!storage::FindSection(kSecDiagram)) storage::RegisterTimetableSections();
    if (!storage::FindSection(kSecAccidentBetween)) storage::RegisterAccidentSections();
    if (!storage::FindSection(kSecCrewMsg)) storage::RegisterCrewSection();
    if (!SetSectionPathsForSave(tempFolder.c_str())) return "the temp folder's name is too long";
    const std::string text = tempFolder + "sampleline.kqp";
    if (!storage::WriteSectionedDiaFile(text.c_str(), 0, nullptr, nullptr)) return "cannot write " + plat::Cp932ToUtf8(text);
    if (!storage::PackNibbleText(text.c_str(), path.c_str(), nullptr)) return "cannot write " + plat::Cp932ToUtf8(path);
    plat::DeleteFile(text.c_str());
    return "";
}

const char* SampleFileName(Language language) {
    return language == Language::English ? "VelmoraIkebukuroLine_TwoTypeDia.kqb" : "ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb";
}

const char* BenchmarkFileName() { return "VelmoraBenchmarkLine.kqb"; }

std::string BenchmarkFileName(int lines) {
    return lines == kBenchmarkLines ? BenchmarkFileName() : plat::Format("VelmoraBenchmarkLine_%dlines.kqb", lines);
}

std::string TargetTranslationTable() {
    const LineDef line = SampleLine();
    std::string out;
    auto row = [&](const char* jp, const char* letter, const char* shortName, const char* name) {
        out += std::string(jp) + "," + letter + "," + shortName + "," + name + "\r\n";
    };
    for (const StationDef& s : line.stations) row(s.name[0], s.letter[1], s.shortName[1], s.name[1]);
    row(line.depot.name[0], line.depot.letter[1], line.depot.shortName[1], line.depot.name[1]);
    return out;
}

}  // namespace sampleline
