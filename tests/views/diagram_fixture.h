// A three-station line for the diagram tests: stations A, B, C, each a target with one platform
// rail per direction (rails 1/2 at A, 3/4 at B, 5/6 at C), rows 0, 10 and 20 of one display target.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "model/dia_type.h"
#include "model/dia_fixture.h"
#include "model/dmode.h"
#include "model/map_setting.h"
#include "model/station.h"
#include "model/target.h"
#include "views/dia/diagram_view.h"

namespace diagramtest {

// Records the pen: every MoveTo and LineTo in order.
struct Recorder : views::LineSink {
    struct Step {
        bool draw;
        int x, y;
    };
    std::vector<Step> steps;
    void MoveTo(int x, int y) override { steps.push_back({false, x, y}); }
    void LineTo(int x, int y) override { steps.push_back({true, x, y}); }
    // The distinct points the line passes through, in order.
    std::vector<std::pair<int, int>> Vertices() const {
        std::vector<std::pair<int, int>> v;
        for (const Step& s : steps)
            if (v.empty() || v.back() != std::make_pair(s.x, s.y)) v.emplace_back(s.x, s.y);
        return v;
    }
};

class DiagramLine : public diatest::DiaTest {
protected:
    void SetUp() override {
        DiaTest::SetUp();
        g_mapSetting.RightDown = 0;  // direction 1 is down, whatever an earlier test left
        AllocStationTable(3);
        g_stationCount = 3;
        UseStationSlots(g_stationCount);
        AllocTargetTable(3);
        g_targetCount = 3;
        const char* names[3] = {"Ａ駅", "Ｂ駅", "Ｃ駅"};
        for (int t = 1; t <= 3; ++t) {
            Target& tg = g_targets[t];
            tg.key = t;
            for (int& p : tg.axisPosition) p = -1;
            tg.axisPosition[0] = (t - 1) * 10;
            std::strcpy(tg.shortName, names[t - 1]);
            g_stations[t].scale = t == 2 ? 3 : 1;
        }
        diatest::MakeRails(6);
        for (int r = 1; r <= 6; ++r) g_rails[r].target = (r + 1) / 2;
        g_dModeCount = 1;
        std::strcpy(g_dModes[1].name, "本線");
        diatest::DiaTest::MakeTable(8);
        view.graphLeft = 0, view.graphTop = 0, view.graphRight = 1000, view.graphBottom = 600;
        view.clientWidth = 1000, view.clientHeight = 600;
        view.timeStart = 6 * 3600, view.timeEnd = 7 * 3600;
        Layout();
    }
    void TearDown() override {
        FreeTargetTable();
        g_targetCount = 0;
        FreeStationTable();
        g_stationCount = 0;
        g_dModeCount = 0;
        DiaTest::TearDown();
    }
    // The layout with a 12-pixel "0", no title and 10 pixels per byte of a name.
    void Layout() {
        view.flags.ViewTitle = 0;
        view.layoutDirty = 1;
        view.ComputeRows(12, 12, [](const char* s) { return 10 * static_cast<int>(std::strlen(s)); });
        view.ComputeRows(12, 12, [](const char* s) { return 10 * static_cast<int>(std::strlen(s)); });
    }
    static int Hm(int h, int m) { return h * 3600 + m * 60; }
    // A down dia A -> B -> C.
    int Dia(int d, int depA, int arrB, int depB, int arrC) {
        diatest::SetEvents(d, 1, {{1, depA, DEV_DEPARTURE}, {3, arrB, DEV_ARRIVAL}, {3, depB, DEV_DEPARTURE}, {5, arrC, DEV_ARRIVAL}});
        return d;
    }
    views::DiagramView view;
};

}  // namespace diagramtest
