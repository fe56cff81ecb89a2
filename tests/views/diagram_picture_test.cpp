// The train graph of the shipped lines drawn the fast way (each run of a dia's line in one painter
// call, texts shaped once) against the plain way (a painter call per segment, every text shaped
// anew): the pictures must be the same pixel for pixel. And the recorded dias of a run are built
// again only when what they are built from changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include <functional>

#include "app/line_style.h"
#include "model/operation.h"
#include "model/run_record.h"
#include "platform/ui/dc.h"
#include "sample_line_fixture.h"
#include "views/dia/diagram_drawing.h"

namespace {

class DiagramPicture : public viewstest::SampleLine {
protected:
    bool LoadLine(const char* relative) {
        std::string path;
        if (!plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/" + relative, &path)) return false;
        return vm_.OpenDataFile(path.c_str(), nullptr, nullptr, nullptr) == 1;
    }
    static views::DiagramView View(int start, int end) {
        views::DiagramView v;
        v.clientWidth = v.graphRight = 1200;
        v.clientHeight = v.graphBottom = 800;
        v.graphTop = 26;
        v.timeStart = start, v.timeEnd = end;
        return v;
    }
    // The picture, drawn twice on one surface (the second drawing reuses what the first kept);
    // *lineCalls: the painter calls of the second.
    static plat::Bitmap Draw(views::DiagramView& v, int diaEditDia, bool uncached, int* lineCalls) {
        plat::Bitmap b(1200, 800, plat::RGB(255, 255, 255));
        for (int pass = 0; pass < 2; ++pass) {
            b.Fill(plat::RGB(255, 255, 255));
            plat::DC dc(b);
            dc.SetUncachedDrawing(uncached);
            views::DiagramPicture pic;
            pic.font = DefaultFontSpec();
            pic.diaEditDia = diaEditDia;
            v.layoutDirty = 1;
            const int before = dc.LineCalls();
            views::DrawDiagram(v, dc, 0, 0, pic);
            *lineCalls = dc.LineCalls() - before;
        }
        return b;
    }
    static int DifferentPixels(const plat::Bitmap& a, const plat::Bitmap& b) {
        int n = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
        return n;
    }
};

TEST_F(DiagramPicture, TheFastDrawingPaintsThePixelsOfThePlainOne) {
    const char* const lines[] = {"data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb",
                                 "data/dia_data/VelmoraBenchmarkLine.kqb"};
    struct Case {
        const char* what;
        int start, end;
        int viewPass, viewConnection, viewType;
        bool emphasis;  // a dia open for editing: its chain drawn thick and dotted
    } cases[] = {
        {"whole day", 0, views::kDiagramDayEnd, 0, 1, 0, false},
        {"morning with passes and types", 5 * 3600, 9 * 3600, 1, 1, 2, false},
        {"one hour, emphasised chain", 7 * 3600, 8 * 3600, 0, 0, 3, true},
        {"two hours, passes, emphasised chain", 17 * 3600, 19 * 3600, 1, 1, 1, true},
    };
    for (const char* line : lines) {
        ASSERT_TRUE(LoadLine(line)) << line;
        ASSERT_GT(g_diagramCount, 20) << line;
        // A dia with a following one, so that the emphasis marks a chain.
        int chain = 1;
        for (int d = 1; d <= g_diagramCount; ++d)
            if (g_diagrams[d].direction && IsDiagramIndex(g_diagrams[d].nextDiagram)) {
                chain = d;
                break;
            }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(line) + ": " + c.what);
            views::DiagramView v = View(c.start, c.end);
            v.flags.ViewPass = c.viewPass;
            v.flags.ViewConnection = c.viewConnection;
            v.flags.ViewType = c.viewType;
            int fastCalls = 0, plainCalls = 0;
            const plat::Bitmap fast = Draw(v, c.emphasis ? chain : 0, false, &fastCalls);
            const plat::Bitmap plain = Draw(v, c.emphasis ? chain : 0, true, &plainCalls);
            ASSERT_GT(viewstest::SampleLine::NotWhite(plain), 10000);
            EXPECT_EQ(0, DifferentPixels(fast, plain));
            // A dia's line takes at most one painter call per run of its pen, not one per segment.
            EXPECT_LT(2 * fastCalls, plainCalls);
        }
    }
}

// Lines set straight into the pixels fall on the pixels the painter would set: every slope and
// length up to the picture's size, both ways, and lines running out of the picture.
TEST(DirectLines, SetThePixelsThePainterSets) {
    plat::EnsureApplication();
    unsigned seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<plat::Point> points;
        for (int i = 0; i < 60; ++i) {
            const int kind = next(4);
            const plat::Point last = points.empty() ? plat::Point{150, 150} : points.back();
            if (kind == 0)  // anywhere, sometimes outside
                points.push_back(plat::Point{next(340) - 20, next(340) - 20});
            else if (kind == 1)  // short steps
                points.push_back(plat::Point{std::clamp(last.x + next(9) - 4, 0, 299), std::clamp(last.y + next(9) - 4, 0, 299)});
            else if (kind == 2)  // steep
                points.push_back(plat::Point{std::clamp(last.x + next(5) - 2, 0, 299), next(300)});
            else  // flat
                points.push_back(plat::Point{next(300), std::clamp(last.y + next(5) - 2, 0, 299)});
        }
        plat::Bitmap direct(300, 300, plat::RGB(255, 255, 255)), painter(300, 300, plat::RGB(255, 255, 255));
        for (int k = 0; k < 2; ++k) {
            plat::DC dc(k == 0 ? direct : painter);
            dc.SetDirectLines(k == 0);
            dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, plat::RGB(200, 0, 100)));
            dc.Polyline(points.data(), static_cast<int>(points.size()));
        }
        int differ = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) differ += direct.GetPixel(x, y) != painter.GetPixel(x, y);
        EXPECT_EQ(0, differ);
    }
}

TEST_F(DiagramPicture, TheRecordedDiasAreBuiltAgainOnlyWhenTheirSourcesChanged) {
    ASSERT_TRUE(LoadLine("data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb"));
    int t = 0;
    for (int i = 1; IsTrainIndex(i) && !t; ++i)
        if (IsUnitIndex(g_trains[i].firstUnit) && IsDiagramIndex(std::abs(g_units[g_trains[i].firstUnit].diagram))) t = i;
    ASSERT_NE(0, t);
    const int unit = g_trains[t].firstUnit;
    const int dia = std::abs(g_units[unit].diagram);
    g_simStarted = 1;
    InitRunRecords();
    g_simTime = 6 * 3600;
    RecordTrainEvent(&g_trains[t], kRecordOffTimetableDeparture);
    views::DiagramView v = View(5 * 3600, 9 * 3600);
    v.flags.ViewResult = 1;
    auto draw = [&] {
        int calls = 0;
        Draw(v, 0, false, &calls);
    };
    draw();
    ASSERT_TRUE(g_recordedDiagrams);
    struct Case {
        const char* what;
        std::function<void()> change;
        int builds;  // by the next two drawings
    } cases[] = {
        {"nothing", [] {}, 0},
        {"a record added",
         [&] {
             g_simTime += 120;
             RecordTrainEvent(&g_trains[t], kRecordOffTimetableArrival);
         },
         1},
        {"the train number of the dia run", [&] { std::strcpy(g_diagrams[dia].trainNumber, "999X"); }, 1},
        {"the unit's records reset", [&] { ResetUnitRunRecords(&g_units[unit]); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const int before = views::RecordedDiagramBuilds();
        draw();
        draw();
        EXPECT_EQ(c.builds, views::RecordedDiagramBuilds() - before);
    }
    // What was kept is what a build makes now.
    const Diagram* kept = g_recordedDiagrams;
    const int keptCount = g_recordedDiagramCount;
    ASSERT_GE(keptCount, 1);
    std::string keptRuns;
    for (int d = 1; d <= keptCount; ++d)
        for (const DEvent* e = kept[d].events; e && e->kind != DEV_END; ++e)
            keptRuns += std::to_string(d) + ":" + std::to_string(e->rail) + "/" + std::to_string(e->time) + " ";
    BuildRecordedDiagrams();
    std::string built;
    for (int d = 1; d <= g_recordedDiagramCount; ++d)
        for (const DEvent* e = g_recordedDiagrams[d].events; e && e->kind != DEV_END; ++e)
            built += std::to_string(d) + ":" + std::to_string(e->rail) + "/" + std::to_string(e->time) + " ";
    EXPECT_EQ(built, keptRuns);
    FreeRecordedDiagrams();
}

}  // namespace
