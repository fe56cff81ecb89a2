// Shared fixture of the table-section tests: a map that fills every map section and the sound
// groups, saving it as a dia text, loading a text back through the header reader, and editing
// single sections of a written text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/accident.h"
#include "model/detail.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "storage/container.h"
#include "storage/dia_header.h"
#include "storage/map_sections.h"
#include "storage/packing.h"
#include "storage/sections.h"
#include "storage_fixture.h"

namespace sections_test {

// "\r\n" -> "\n".
inline std::string Lf(const std::string& s) {
    // A '\r' is dropped only when a '\n' follows it. A lone '\r' stays, so "a\r\r\n" becomes
    // "a\r\n" and stray ones remain visible to a comparison.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// The sections of a text in the program's form ('\n'): name -> content, and the names in order.
struct SectionedText {
    // The two members go together: Join looks up each name of `order` in `content` with at(),
    // which throws if the name is missing. A test that adds a section has to put it in both.
    std::vector<std::string> order;
    std::map<std::string, std::string> content;

    explicit SectionedText(const std::string& text) {
        storage::SectionScan scan;
        storage::ScanSections(text.data(), text.size(), scan);
        for (const auto& s : scan.sections) {
            order.push_back(s.name);
            // Takes the bytes between the offsets the scan reports. Join writes the "#name" line
            // itself, so the content has to be without it.
            content[s.name] = text.substr(s.begin, s.end - s.begin);
        }
    }
    std::string Join() const {
        std::string out;
        // Follows `order`, not the map's alphabetical order, so a test can move sections by
        // rearranging `order` or change one through `content`.
        for (const auto& n : order) out += "#" + n + "\n" + content.at(n);
        return out;
    }
    void Remove(const std::string& name) {
        content.erase(name);
        for (auto it = order.begin(); it != order.end(); ++it)
            if (*it == name) {
                // erase() invalidates the iterator, so the loop has to stop here. A name that is
                // not present leaves both members unchanged.
                order.erase(it);
                break;
            }
    }
};

// Gives a test a temporary map in the program's global tables and a way to send it through a file
// and back. A typical test calls FillEverySection, then Save, edits the text with SectionedText if
// needed, and reads it with Load or LoadText. The tables and settings are process-wide, so SetUp
// records the settings before changing them, and TearDown empties the tables and puts the settings
// back.
class SectionsTest : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // Has to come before the section paths, map setting and mode flags are overwritten below,
        // or TearDown would restore the test's values. It also precedes the ASSERT, because
        // TearDown still runs when SetUp fails there.
        SaveGlobals();
        storage::EnsureSectionsRegistered();
        // The hooks are not part of `saved_`; they are reset to their default state here and again
        // in TearDown, so hooks set by one test do not reach the next.
        storage::g_diaTableHooks = storage::DiaTableHooks{};
        ASSERT_TRUE(SetSectionPathsForSave(dir_.c_str()));
        g_mapSetting = MapSetting{};
        DefaultMapSetting(&g_mapSetting);  // SignalVersion 1126: no question about old signals
        g_wdiaMode = 0;
        // Selects the Japanese messages that tests compare with; a test that wants the English
        // ones sets 1 itself, and RestoreGlobals undoes it.
        g_englishUi = 0;
    }
    void TearDown() override {
        FreeTables();
        storage::g_diaTableHooks = storage::DiaTableHooks{};
        RestoreGlobals();
        StorageTest::TearDown();
    }

    // ---- saving and loading ----

    std::string Save(const std::string& name, int log = 0) {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed write the test goes on and reads whatever is there.
        EXPECT_EQ(storage::WriteSectionedDiaFile(Path(name).c_str(), log, nullptr, nullptr), 1);
        // The raw bytes come back with their stored line ends; pass them through Lf before
        // comparing with '\n' texts.
        return ReadRaw(name);
    }

    // Splits the text file and reads it as a load does: header, then the table sections.
    int Load(const std::string& name) {
        char header[storage::kPathSize] = "";
        // The split hands back the path of the header part in `header`. A failed split gives 0
        // before any reader runs. The tables are not emptied here, so a test that must prove
        // values came from the file calls FreeTables first.
        if (!storage::SplitSectionedFile(Path(name).c_str(), header, "kqd", nullptr)) return 0;
        plat::CopyText(g_sectionPaths[kSecHeader], header);
        storage::DiaHeaderHooks hooks;
        // The header reader reaches the table sections through this hook; without it Load would
        // not ask for them.
        hooks.readTables = [] { return storage::ReadDiaTables(nullptr); };
        return storage::ReadDiaHeader(hooks);
    }

    // Writes a text in the program's form (stored with CR LF) and loads it.
    int LoadText(const std::string& text, const std::string& name = "in.kqp") {
        WriteRaw(name, storage_test::Crlf(text));
        return Load(name);
    }

    // ---- the map ----

    static void SetText(char* dst, std::size_t size, const char* text) { plat::CopyText(dst, size, text); }

    // Eight rails on four PRails, two points, two targets with three platforms, two stations,
    // three rows, two jumps, three details, two route levers and buttons, two series.
    void FillEverySection() {
        // Seconds since midnight: 5:30 is 19800. The values in this function differ from record to
        // record and mix signs, zeros and Japanese text, so that swapped columns or rows show up
        // in a comparison.
        g_startTime = 5 * 3600 + 30 * 60;
        SetText(g_mapName, sizeof g_mapName, "試験線");

        // Records are numbered from 1, and 0 in a reference field stands for none. The table has
        // to be allocated before the loop writes to it.
        AllocRailTable(8);
        g_railCount = 8;
        const char* shorts[8] = {"東1", "東2", "中1", "中2", "西1", "西2", "区1", "区2"};
        for (int i = 1; i <= 8; ++i) {
            Rail& r = g_rails[i];
            // (i + 1) / 2 is the number of the rail's pair: rails 1 and 2 give 1, 3 and 4 give 2.
            // Pairs 3 and 4 get 0, as there are only two stations and targets.
            r.station = (i + 1) / 2 <= 2 ? (i + 1) / 2 : 0;
            r.target = r.station;
            r.yardTarget = r.station;
            r.signalSet = 1 + i % 3;
            r.routeLever = i <= 2 ? i : 0;
            r.routeButton = i >= 7 ? i - 6 : 0;
            r.routeSetLever = i == 3 ? 1 : 0;
            r.speedLimit = 60 + i;
            r.length = 100 * i;
            // Odd rails link forward, 1 to 3 to 5 to 7, and 7 ends with 0. Even rails link back
            // with a negative number, so 8 has -6, 4 has -2 and 2 has 0. This puts both signs of a
            // link into the file.
            r.nextRail = i % 2 ? (i + 2 <= 8 ? i + 2 : 0) : -(i > 2 ? i - 2 : 0);
            r.prevRail = i % 2 ? (i > 2 ? i - 2 : 0) : 0;
            // Pairs are mutual: 1 with 2, 3 with 4 and so on.
            r.twinRail = i % 2 ? i + 1 : i - 1;
            r.pRail = (i + 1) / 2;
            r.stopPosition = r.station ? 90 + i : 0;
            r.gradient = i % 2 ? -5 : 5;
            r.curveRadius = i == 4 ? 600 : 0;
            r.claim = i == 5 ? 2 : 0;
            r.row = i <= 4 ? 1 : 2;
            // Even rails are drawn in the opposite direction: rail 3 runs from 30 to 40, rail 4
            // from 50 to 40. Both rails of a pair share one height.
            r.drawX1 = i % 2 ? 10 * i : 10 * i + 10;
            r.drawX2 = i % 2 ? 10 * i + 10 : 10 * i;
            r.drawY1 = r.drawY2 = 20 * ((i + 1) / 2);
            SetText(r.shortName, sizeof r.shortName, shorts[i - 1]);
            SetText(r.name, sizeof r.name, i % 2 ? "本線上り" : "本線下り");
        }
        BuildRailDirectionNames();

        AllocPRailTable(4);
        g_pRailCount = 4;
        for (int p = 1; p <= 4; ++p) {
            PRail& pr = g_pRails[p];
            pr.sectionKind = p == 4 ? 1 : 0;
            pr.electrification = p;
            // Matches `pRail` set in the rail loop: PRail 3 holds rails 5 and 6, and both name 3.
            // Change the two formulas together.
            pr.railA = 2 * p - 1;
            pr.railB = 2 * p;
            pr.open = p != 3;
        }

        AllocPointTable(2);
        g_pointCount = 2;
        for (int p = 1; p <= 2; ++p) {
            Point& pt = g_points[p];
            // Point 1 gets two positions and two rails, point 2 three of each, so rows of
            // different width are written.
            pt.positions = p + 1;
            pt.railCount = p + 1;
            pt.position = 1;
            pt.normalPosition = p - 1;
            pt.controlMode = p == 1 ? kPointOrder : kPointRequest;
            pt.labelRow = p;
            pt.labelX = 30 * p;
            pt.labelY = -4 * p;
            SetText(pt.key, sizeof pt.key, p == 1 ? "A1" : "ポ2");
            for (int j = 0; j < pt.railCount; ++j) {
                // Point 1 takes rails 2 and 3, point 2 takes 4, 5 and 6, all within the eight
                // rails.
                pt.rails[j] = 2 * p + j;
                for (int q = 0; q < pt.positions; ++q) {
                    pt.passable[j][q] = (j + q) % 2;
                    // Position 0 links to j + 3, the others to -(j + 1): for j = 1 that is 4, then
                    // -2. The previous links below run from 0 to 4, so every link stays within the
                    // rail table.
                    pt.nextLinks[j][q] = q ? -(j + 1) : j + 3;
                    pt.prevLinks[j][q] = q + j;
                }
            }
        }

        AllocTargetTable(2);
        g_targetCount = 2;
        const char* targetNames[2] = {"東駅", "中駅"};
        for (int t = 1; t <= 2; ++t) {
            Target& tg = g_targets[t];
            tg.key = 10 * t;
            tg.scale = t;
            tg.timeDisplay = 1;
            tg.reserved = 123456 * t;
            tg.trackNameDisplay = 1;
            tg.trackSeparator = t - 1;
            // Slot 2 is negative while the rest count up: target 1 has 100, 101, -1, 103 and on to
            // 109.
            for (int k = 0; k < 10; ++k) tg.axisPosition[k] = k == 2 ? -1 : 100 * t + k;
            SetText(tg.letterName, sizeof tg.letterName, t == 1 ? "E" : "C");
            SetText(tg.shortName, sizeof tg.shortName, t == 1 ? "東" : "中");
            SetText(tg.name, sizeof tg.name, targetNames[t - 1]);
            // Target 1 gets two platforms and target 2 one. The resize has to come first, because
            // the loop below runs to `platformCount` and writes into the resized list.
            ResizePlatforms(t, 3 - t);
            for (int i = 0; i < tg.platformCount; ++i) {
                Platform& pl = tg.platforms[i];
                pl.railA = 2 * t - 1 + i;
                // Only the first platform has a second rail: target 1 has rails 1 and 2, then 2
                // and 0; target 2 has 3 and 4.
                pl.railB = i ? 0 : 2 * t;
                pl.upOrder = i + 1;
                pl.downOrder = 2 - i;
                SetText(pl.shortName, sizeof pl.shortName, i ? "2番" : "1番");
                SetText(pl.name, sizeof pl.name, i ? "２番線" : "１番線");
            }
        }

        AllocStationTable(2);
        g_stationCount = 2;
        UseStationSlots(g_stationCount);
        for (int s = 1; s <= 2; ++s) {
            Station& st = g_stations[s];
            st.passengerBase = 1000 * s;
            st.crossSectionOrder = s - 1;
            st.scale = s + 1;
            st.melodyTime = 10 + s;
            st.doorCloseMin = 5;
            st.doorCloseMid = 7;
            st.doorCloseMax = 15;
            st.passengerParam1 = 300 * s;
            st.passengerParam2 = 40 * s;
            SetText(st.letterName, sizeof st.letterName, s == 1 ? "E" : "C");
            SetText(st.shortName, sizeof st.shortName, s == 1 ? "東" : "中");
            SetText(st.name, sizeof st.name, targetNames[s - 1]);
            SetText(st.melodyFile, sizeof st.melodyFile, s == 1 ? "east.wav" : "発車メロディ２.wav");
        }

        AllocStationDrawTable(2);
        g_stationDrawCount = 2;
        for (int d = 1; d <= 2; ++d) {
            StationDraw& sd = g_stationDraws[d];
            sd.station = d, sd.row = d, sd.drawX1 = 5 * d, sd.drawX2 = 5 * d + 40, sd.drawY1 = 8, sd.drawY2 = 18;
        }

        AllocRowTable(2);
        g_rowCount = 2;
        // Unlike the other tables, record 0 is given values here too, though `g_rowCount` counts
        // only rows 1 and 2.
        g_rows[0] = Row{0, 100, 0, 0};
        g_rows[1] = Row{0, 10, 0, 0};
        g_rows[2] = Row{-20, 200, 1500, -300};

        AllocJumpTable(2);
        g_jumpCount = 2;
        for (int j = 1; j <= 2; ++j) {
            Jump& jp = g_jumps[j];
            jp = Jump{};
            jp.generated = j - 1;
            jp.row1 = 1;
            jp.row2 = 2;
            jp.x1 = jp.x2 = 80 * j;
            jp.y1 = jp.y2 = 40;
            SetText(jp.name, sizeof jp.name, j == 1 ? "*A" : "ア");
        }

        RecreateDetailTable(3);
        // The record for k = 2 is {4, 20, 70, 45, -2, 300}, the only one whose last value is not
        // 0.
        for (int k = 1; k <= 3; ++k) g_detailTable->Put(Detail{k + 2, 10 * k, 10 * k + 50, 45, -k, k == 2 ? 300 : 0});

        AllocRouteLeverTable(2);
        g_routeLeverCount = 2;
        AllocRouteButtonTable(2);
        g_routeButtonCount = 2;
        for (int k = 1; k <= 2; ++k) {
            RouteLever& l = g_routeLevers[k];
            l.controlMode = k;
            // Levers and buttons are crossed: lever 1 targets button 2 and lever 2 button 1, while
            // each button names the lever of its own number. Mixing up the two references would
            // therefore show.
            l.targetButton = 3 - k;
            l.stationStop = k == 2;
            l.setButton = k == 1 ? 2 : 0;
            l.kindFlag = 1;
            l.direction = k;
            l.shown = 1;
            l.row = k;
            l.x = 15 * k;
            l.y = 25;
            l.labelShown = 1;
            l.labelRow = k;
            l.labelX = 15 * k + 3;
            l.labelY = 21;
            RouteButton& b = g_routeButtons[k];
            b.lever = k;
            b.kindFlag = k - 1;
            b.direction = 3 - k;
            b.shown = 1;
            b.row = 2;
            b.x = 70 + k;
            b.y = 45;
        }

        // The series sit in an array that needs no allocation here, so only the count is set. Some
        // sound names are left empty to put empty fields into the rows as well.
        g_seriesCount = 2;
        for (int i = 1; i <= 2; ++i) {
            Series& s = g_series[i];
            SetText(s.doorOpenSound, sizeof s.doorOpenSound, i == 1 ? "open_a.wav" : "");
            SetText(s.doorCloseSound, sizeof s.doorCloseSound, "close_b.wav");
            SetText(s.atcSound, sizeof s.atcSound, i == 2 ? "ベル.wav" : "");
            SetText(s.pointSound, sizeof s.pointSound, "pt.wav");
            SetText(s.runningSound, sizeof s.runningSound, "");
            SetText(s.bveSound, sizeof s.bveSound, i == 1 ? "train.dat" : "");
        }
        SetText(storage::g_doorOpenSound, sizeof storage::g_doorOpenSound, "dopen.wav");
        SetText(storage::g_doorCloseSound, sizeof storage::g_doorCloseSound, "ドア閉.wav");
    }

    static void FreeTables() {
        // Count and capacity are cleared along with each table, so no code goes on indexing freed
        // records and the next allocation starts from zero. The list also covers tables
        // FillEverySection leaves alone, such as trains, units and diagrams.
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
        FreeTrainTable(), g_trainCount = 0, g_trainCapacity = 0;
        FreeUnitTable(), g_unitCount = 0, g_unitCapacity = 0;
        FreeDiagramTable(), g_diagramCount = 0, g_diagramCapacity = 0;
        FreeAllAccidentLists();
        g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = 0;
        g_accidentUnitCount = g_accidentStationCount = 0;
        DestroyDetailTable();
        // The series array is not freed, so its records are initialised one by one from 1;
        // otherwise sound names would carry over into the next test.
        for (int i = 1; i < kSeriesMax; ++i) InitSeries(&g_series[i]);
        g_seriesCount = 0;
        g_dPatternCount = 0;
    }

    // ---- globals ----

    void SaveGlobals() {
        saved_.dataVersion = g_dataVersion, saved_.wdiaMode = g_wdiaMode, saved_.startTime = g_startTime;
        saved_.map = g_mapSetting, saved_.dia = g_diaSetting, saved_.mapName = g_mapName;
        saved_.english = g_englishUi;
        // Copies the paths as strings, because SetUp and Load overwrite the global buffers
        // afterwards.
        saved_.paths.assign(std::begin(g_sectionPaths), std::end(g_sectionPaths));
        saved_.doorOpen = storage::g_doorOpenSound, saved_.doorClose = storage::g_doorCloseSound;
    }
    void RestoreGlobals() {
        g_dataVersion = saved_.dataVersion, g_wdiaMode = saved_.wdiaMode, g_startTime = saved_.startTime;
        g_mapSetting = saved_.map, g_diaSetting = saved_.dia, g_englishUi = saved_.english;
        plat::CopyText(g_mapName, saved_.mapName.c_str());
        // Indexes `saved_.paths` up to kSectionCount, so SaveGlobals must have run before.
        for (int i = 0; i < kSectionCount; ++i) plat::CopyText(g_sectionPaths[i], saved_.paths[i].c_str());
        plat::CopyText(storage::g_doorOpenSound, saved_.doorOpen.c_str());
        plat::CopyText(storage::g_doorCloseSound, saved_.doorClose.c_str());
    }

    // A global that a test changes is restored only if it has a member here and a line in both
    // SaveGlobals and RestoreGlobals.
    struct Saved {
        int dataVersion, wdiaMode, startTime, english;
        MapSetting map;
        DiaSetting dia;
        std::string mapName, doorOpen, doorClose;
        std::vector<std::string> paths;
    } saved_;

    // Texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        // Keeps the message texts in the order of Boxes() and leaves out the captions; use Boxes()
        // itself to check those.
        for (const auto& b : Boxes()) out.push_back(b.text);
        return out;
    }
};

}  // namespace sections_test
