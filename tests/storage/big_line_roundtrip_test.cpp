// A generated line far bigger than the hand-made fixtures, saved and opened through the view
// manager: writing, opening and writing again gives the same bytes, in the plain and in the
// packed form, and every diagram with every event comes back.
#include <gmock/gmock.h>

#include <string>

#include "dia_io_fixture.h"
#include "model/dia_type.h"
#include "model/detail.h"
#include "model/diagram.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "storage/packing.h"

// The line generator is compiled in: its library is linked into the benchmarks, not these tests.
#include "linegen.h"

namespace {

using diaio_test::DiaIoTest;
using ::testing::IsEmpty;

// Big enough for event lists of a hundred entries and a text of several megabytes, small enough
// for the sanitizer build.
constexpr int kStations = 50;
constexpr int kDias = 1200;
constexpr int kTrains = 40;

// The rows of one section of a text in the program's form.
int RowsOf(const std::string& text, const char* section) {
    sections_test::SectionedText s(text);
    auto it = s.content.find(section);
    if (it == s.content.end()) return -1;
    int rows = 0;
    for (char c : it->second) rows += c == '\n';
    return rows;
}

// "" when the texts are equal, else where they part (the whole texts are megabytes).
std::string FirstDifference(const std::string& a, const std::string& b) {
    if (a == b) return "";
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const std::size_t from = i < 80 ? 0 : i - 80;
    return plat::Format("sizes %zu and %zu, byte %zu:\n%s\n---\n%s", a.size(), b.size(), i,
                        a.substr(from, 160).c_str(), b.substr(from, 160).c_str());
}

class BigLineRoundTrip : public DiaIoTest {
protected:
    void TearDown() override {
        linegen::FreeLine();
        DiaIoTest::TearDown();
    }

    // The generated line, with trains of two units on the first diagrams and names that need
    // escaping in the packed form.
    void Build() {
        linegen::LinePlan plan;
        plan.stations = kStations;
        plan.dias = kDias;
        linegen::BuildLine(plan);
        // The generator builds each station's platforms after linking them to the line behind,
        // which clears those links; the rail check of the load would refuse the map.
        for (int k = 1; k < kStations; ++k) {
            g_rails[linegen::PlatformRail(k + 1, 1)].prevRail = linegen::LineRail(k, 1);
            g_rails[linegen::PlatformRail(k + 1, 2)].nextRail = linegen::LineRail(k, 2);
        }
        // The tables the generator leaves out, empty as a load leaves them (row 0 only).
        AllocPointTable(0);
        AllocStationDrawTable(0);
        AllocRowTable(0);
        AllocJumpTable(0);
        AllocRouteLeverTable(0);
        AllocRouteButtonTable(0);
        RecreateDetailTable(0);
        g_mapPosCheck = 0;
        g_startTime = 5 * 3600;
        plat::CopyText(g_mapName, "生成線");
        plat::CopyText(g_diaSetting.DiaTitle, "平日");

        AllocTrainTable(kTrains);
        g_trainCount = kTrains;
        AllocUnitTable(2 * kTrains);
        g_unitCount = 2 * kTrains;
        for (int t = 1; t <= kTrains; ++t) {
            Train& train = g_trains[t];
            train.diagram = t;
            train.firstUnit = 2 * t - 1;
            train.event = g_diagrams[t].events;
            train.headRail = train.event->rail;
            plat::CopyText(train.name, plat::Format("列車%d", t).c_str());
            for (int k = 0; k < 2; ++k) {
                Unit& u = g_units[2 * t - 1 + k];
                u.diagram = t;
                u.train = t;
                u.prevUnit = k ? 2 * t - 1 : 0;
                u.nextUnit = k ? 0 : 2 * t;
                plat::CopyText(u.name, plat::Format("%d編成", 2 * t - 1 + k).c_str());
            }
        }
    }

    // Every event of every diagram, as a text to compare.
    static std::string Timetable() {
        std::string out;
        for (int d = 1; d <= g_diagramCount; ++d) {
            const Diagram& dg = g_diagrams[d];
            out += plat::Format("%d:%d,%d,%s|", d, dg.direction, dg.dType, dg.trainNumber);
            for (int k = 0; k < DEventListLength(&dg); ++k)
                out += plat::Format("%d/%d/%d ", dg.events[k].rail, dg.events[k].time, dg.events[k].kind);
            out += '\n';
        }
        return out;
    }
};

TEST_F(BigLineRoundTrip, WriteOpenWriteGivesTheSameBytesPlainAndPacked) {
    Build();
    const std::string timetable = Timetable();
    ASSERT_EQ(1, SaveAs("line.kqp"));
    ASSERT_EQ(1, SaveAs("line.kqb"));
    const std::string plain = ReadRaw("line.kqp"), packed = ReadRaw("line.kqb");
    const std::string text = sections_test::Lf(plain);
    // The packed file holds the same text, at well under the plain size.
    EXPECT_EQ(text, storage::UnpackNibbles(packed));
    EXPECT_LT(packed.size(), plain.size() * 2 / 3);
    EXPECT_GT(plain.size(), 2u << 20);

    // Every table of the line is in the text, not just its header.
    EXPECT_EQ(kDias, RowsOf(text, "diagram.csv"));
    int events = 0;
    for (int d = 1; d <= kDias; ++d) events += DEventListLength(&g_diagrams[d]);
    EXPECT_EQ(events, RowsOf(text, "d_event.csv"));  // the end entries too
    EXPECT_EQ(4 * kStations - 2 + 1, RowsOf(text, "rail.csv"));
    EXPECT_EQ(kTrains + 1, RowsOf(text, "train.csv"));
    EXPECT_EQ(2 * kTrains + 1, RowsOf(text, "unit.csv"));

    const struct {
        const char* file;
        const char* again;
    } forms[] = {{"line.kqp", "again.kqp"}, {"line.kqb", "again.kqb"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.file);
        linegen::FreeLine();
        FreeTables();
        const int opened = Open(f.file);
        for (const auto& b : Boxes()) ADD_FAILURE() << b.caption << ": " << b.text;
        ASSERT_EQ(1, opened);
        EXPECT_EQ(kDias, g_diagramCount);
        EXPECT_EQ(4 * kStations - 2, g_railCount);
        EXPECT_EQ(kStations, g_stationCount);
        EXPECT_EQ(kTrains, g_trainCount);
        EXPECT_EQ(timetable, Timetable());
        ASSERT_EQ(1, SaveAs(f.again));
        EXPECT_EQ("", FirstDifference(ReadRaw(f.file), ReadRaw(f.again)));
    }
    EXPECT_THAT(Boxes(), IsEmpty());
}

}  // namespace
