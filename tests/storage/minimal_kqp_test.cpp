// The least a plain dia text needs (tests/data/minimal.kqp, written by hand): the header section
// with the data version, a section name for every table the reader reads at that version, a
// signal version new enough to need no conversion and the table sizes; then one empty section per
// table. It opens through the program's open operation without a box, and every line of it
// except the table sizes is needed.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dia_io_fixture.h"
#include "model/dia_type.h"
#include "model/dmode.h"
#include "model/kinds.h"
#include "model/passenger.h"
#include "model/signal_set.h"
#include "storage/crew_texts.h"
#include "storage/packing.h"
#include "velmora_source_paths.h"
#include "shown_path.h"

namespace {

using diaio_test::DiaIoTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string Fixture() {
    std::ifstream f(std::string(VELMORA_TEST_DATA) + "/minimal.kqp", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The lines of a CR LF text, without their line breaks.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

std::string Join(const std::vector<std::string>& lines, std::size_t without) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != without) out += lines[i] + "\r\n";
    return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

class MinimalKqp : public DiaIoTest {
protected:
    void SetUp() override {
        DiaIoTest::SetUp();
        text_ = Fixture();
        ASSERT_FALSE(text_.empty()) << "tests/data/minimal.kqp";
    }

    int OpenText(const std::string& bytes, const std::string& name = "minimal.kqp") {
        WriteRaw(name, bytes);
        return Open(name);
    }

    // Every table as the open left it: (name, count, capacity).
    struct Table {
        const char* name;
        int count;
        int capacity;
    };
    static std::vector<Table> Tables() {
        return {
            {"Rail", g_railCount, g_railCapacity},
            {"PRail", g_pRailCount, g_pRailCapacity},
            {"Point", g_pointCount, g_pointCapacity},
            {"Target", g_targetCount, g_targetCapacity},
            {"Station", g_stationCount, g_stationCapacity},
            {"StationDraw", g_stationDrawCount, g_stationDrawCapacity},
            {"Row", g_rowCount, g_rowCapacity},
            {"Jump", g_jumpCount, g_jumpCapacity},
            {"Detail", g_detailTable ? g_detailTable->count : -1, g_detailTable ? g_detailTable->capacity : -1},
            {"RouteLever", g_routeLeverCount, g_routeLeverCapacity},
            {"RouteButton", g_routeButtonCount, g_routeButtonCapacity},
            {"AccidentBetween", g_accidentBetweenCount, g_accidentBetweenCapacity},
            {"AccidentRail", g_accidentRailCount, g_accidentRailCapacity},
            {"AccidentPoint", g_accidentPointCount, g_accidentPointCapacity},
            {"AccidentUnit", g_accidentUnitCount, g_accidentUnitCapacity},
            {"AccidentStation", g_accidentStationCount, g_accidentStationCapacity},
            {"Diagram", g_diagramCount, g_diagramCapacity},
            {"Train", g_trainCount, g_trainCapacity},
            {"Unit", g_unitCount, g_unitCapacity},
        };
    }

    std::string text_;
};

TEST_F(MinimalKqp, TheFileIsCp932WithCrLf) {
    EXPECT_EQ(std::string::npos, sections_test::Lf(text_).find('\r')) << "a CR outside a line break";
    std::size_t lf = 0;
    for (std::size_t i = 0; i < text_.size(); ++i)
        if (text_[i] == '\n') {
            ++lf;
            EXPECT_TRUE(i > 0 && text_[i - 1] == '\r') << "a line break without CR at byte " << i;
        }
    EXPECT_GT(lf, 30u);
    EXPECT_EQ('\n', text_.back());
    // The two Japanese group names, in CP932 (the literals are compiled as CP932).
    EXPECT_THAT(text_, HasSubstr("\r\n[ファイル]\r\n"));
    EXPECT_THAT(text_, HasSubstr("\r\n[マップ]\r\n"));
    EXPECT_EQ(0u, text_.find("#temp.kqd\r\n[Q-VEX]\r\nversion=1230\r\n"));
}

TEST_F(MinimalKqp, OpensWithoutABoxIntoEmptyTables) {
    // Data of another file, which the open must replace entirely.
    FillLine();
    plat::CopyText(g_diaFilePath, "old.kqb");
    plat::CopyText(storage::g_doorOpenSound, "other.wav");
    g_startTime = 1;

    ASSERT_EQ(1, OpenText(text_));
    EXPECT_THAT(Boxes(), IsEmpty());

    // [StructSize] sizes every table to 0 records: record 0 alone, nothing in use.
    for (const Table& t : Tables()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(0, t.count);
        EXPECT_EQ(1, t.capacity);
    }
    EXPECT_EQ(0, g_signalSetCount);
    EXPECT_EQ(0, g_seriesCount);
    EXPECT_EQ(0, g_dTypeLast);
    EXPECT_EQ(0, g_dPatternCount);
    EXPECT_EQ(0, g_dModeCount);
    EXPECT_EQ(0, g_velocityCount);
    ASSERT_NE(nullptr, g_stopTimes);
    EXPECT_EQ(0, g_stopTimes[0].target + g_stopTimes[0].rail);  // the terminator first
    EXPECT_EQ(0, g_passengerDemandCount);
    for (int i = 0; i < storage::kCrewMessageCount; ++i) EXPECT_STREQ("", g_crewMessages[i]) << i;

    // Whatever the header leaves out takes the reader's defaults.
    EXPECT_EQ(1230, g_dataVersion);
    EXPECT_EQ(0, g_wdiaMode);
    EXPECT_EQ(6 * 3600, g_startTime);
    EXPECT_EQ(6 * 3600, g_simTime);
    EXPECT_EQ(15, g_diaSetting.unit);
    EXPECT_EQ(45, g_diaSetting.standard);
    EXPECT_EQ(120, g_diaSetting.reverse);
    EXPECT_STREQ("", g_diaSetting.DiaTitle);
    EXPECT_EQ(1, g_mapCode);
    EXPECT_STREQ("", g_mapName);
    EXPECT_EQ(1, g_mapPosCheck);
    EXPECT_EQ(1126, g_mapSetting.SignalVersion);
    EXPECT_EQ(1, g_mapSetting.UseATC);
    EXPECT_EQ(0, g_mapSetting.SafetyDevice);
    EXPECT_EQ(1, g_mapSetting.RightDown);  // the default map code 1 fixes it whatever the file says
    EXPECT_EQ(360, g_mapSetting.HandleATC);
    EXPECT_EQ(120, g_mapSetting.MaxSpeed);
    EXPECT_EQ(1, g_spGraph);
    EXPECT_EQ(0, g_passengerOff);
    // No sound section: the door defaults.
    EXPECT_STREQ("open.wav", storage::g_doorOpenSound);
    EXPECT_STREQ("close.wav", storage::g_doorCloseSound);
    EXPECT_EQ("", std::string(g_sectionPaths[kSecStack]));

    // The current-file state of a plain text.
    EXPECT_STREQ("", g_diaFilePath);
    EXPECT_STREQ("", g_executedDataPath);
    EXPECT_EQ(Path("minimal.kqp"), g_tempTextPath);
    EXPECT_STREQ("minimal", g_diaName);
    EXPECT_EQ(0, g_dataModified);
    EXPECT_EQ(1, g_simActive);
    EXPECT_EQ(1, g_timerEnabled);
    EXPECT_THAT(Messages(), ElementsAre("マップデータ「」を開きました。", "　"));
    EXPECT_EQ("保安装置：ＡＴＣ", Ini("minimal", "保安装置"));
}

// Every line but the table sizes is needed: without it the open fails, or it shows a box.
TEST_F(MinimalKqp, EveryLineButTheTableSizesIsNeeded) {
    const std::vector<std::string> lines = Lines(text_);
    bool inSizes = false;
    int sections = 0, keys = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (StartsWith(line, "[")) inSizes = line == "[StructSize]";
        if (StartsWith(line, "#")) inSizes = false;
        if (line.empty() || inSizes) continue;
        // The ini sections are looked up, never read as files; the reader's own rule that their
        // names be given is not what this file is about.
        if (StartsWith(line, "sound=") || StartsWith(line, "crew_msg=")) continue;
        SCOPED_TRACE(line);

        FreeTables();
        boxes_.Clear();
        boxes_.SetDefaultAnswer(plat::IDABORT);
        const int opened = OpenText(Join(lines, i), "dropped.kqp");
        ASSERT_FALSE(Boxes().empty());
        const std::string first = Boxes().front().text, caption = Boxes().front().caption;

        if (line == "#temp.kqd") {
            // A read failure, told as one, naming the file.
            EXPECT_EQ(0, opened);
            EXPECT_EQ("ファイル読み込みエラー", caption);
            EXPECT_EQ("読み込みファイル'" + testpaths::Shown(Path("dropped.kqp")) + "'には、ヘッダー（拡張子がkqdのセクション）がありません。\n",
                      first);
            EXPECT_EQ(1u, Boxes().size());
        } else if (StartsWith(line, "#")) {
            // A table section: its file is not there when the table is read.
            ++sections;
            EXPECT_EQ(0, opened);
            EXPECT_EQ("ファイル読み込みエラー", caption);
            EXPECT_EQ("読み込みファイル'" + testpaths::Shown(Path(line.substr(1))) + "'は開けませんでした。\n", first);
            EXPECT_EQ("ファイル読み込み警告", Boxes().back().caption);
            EXPECT_EQ(2u, Boxes().size());
        } else if (line == "[Q-VEX]" || line == "version=1230") {
            // Version 0: the fixed files of the oldest data would be needed.
            EXPECT_EQ(0, opened);
            EXPECT_EQ("ファイル読み込みエラー", caption);
            EXPECT_THAT(first, HasSubstr("（バージョン0）"));
        } else if (line == "[マップ]" || line == "SignalVersion=1126") {
            // Opens, but with the warning about the signals of an old map.
            EXPECT_EQ(1, opened);
            EXPECT_EQ("バージョン警告", caption);
            EXPECT_EQ(1u, Boxes().size());
        } else {
            // The group [ファイル] or one of its names.
            const std::string key = line == "[ファイル]" ? "rail" : line.substr(0, line.find('='));
            if (line != "[ファイル]") ++keys;
            EXPECT_EQ(0, opened);
            EXPECT_EQ("ファイル読み込みエラー", caption);
            EXPECT_EQ("ダイヤデータのヘッダーの[ファイル]に'" + key + "'のファイル名がありません。\n", first);
        }
    }
    EXPECT_EQ(32, sections);
    EXPECT_EQ(32, keys);
}

// Forms of the same least file that open into the same empty tables, without a box.
TEST_F(MinimalKqp, OtherFormsOfTheLeastFileOpenTheSame) {
    std::string noSizes = text_;
    const std::size_t from = noSizes.find("[StructSize]\r\n"), to = noSizes.find("#rail.csv");
    ASSERT_NE(std::string::npos, from);
    noSizes.erase(from, to - from);
    std::string withIni = text_ + "#sound.ini\r\n#crew_msg.ini\r\n";

    const struct {
        const char* name;
        std::string bytes;
        bool fallbackSizes;  // no [StructSize]: every table takes its fallback size
    } cases[] = {
        {"lf.kqp", sections_test::Lf(text_), false},
        {"ini.kqp", withIni, false},
        {"sizes.kqp", noSizes, true},
        {"packed.kqb", storage::PackNibbles(sections_test::Lf(text_)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeTables();
        boxes_.Clear();
        ASSERT_EQ(1, OpenText(c.bytes, c.name));
        EXPECT_THAT(Boxes(), IsEmpty());
        for (const Table& t : Tables()) {
            SCOPED_TRACE(t.name);
            EXPECT_EQ(0, t.count);
            EXPECT_EQ(c.fallbackSizes ? model::StructSizeFallback(t.name) + 1 : 1, t.capacity);
        }
        EXPECT_EQ(1126, g_mapSetting.SignalVersion);
        EXPECT_STREQ("open.wav", storage::g_doorOpenSound);
    }
    EXPECT_EQ(Path("packed.kqb"), g_diaFilePath);
}

}  // namespace
