// Trains at the end of their diagrams on the double-track line of line_fixture.h: diagrams of
// one departure and End at a rail, unit chains built by hand, coupled groups linked as the dia
// editing links them, and a check of every train's unit chain.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "model/operation.h"
#include "model/random.h"
#include "sim/line_fixture.h"
#include "services/run_state.h"

namespace diaendtest {

class DiagramEndLine : public linetest::Line {
protected:
    void SetUp() override {
        g_useRandom = 0;
        Build(4, 500);
        MakeSeries(1, 100);
        MakeSeries(2, 60);
        MakeSeries(3, 40);
        Figures(1, 4, 120, 30);
        Figures(2, 3, 100, 50);
        Figures(3, 2, 110, 40);
        AllocDiagramTable(16);
        g_diagramCount = 0;
        AllocUnitTable(8);
        g_unitCount = 0;
        AllocTrainTable(8);
        g_trainCount = 0;
        g_simTime = 36000;
    }
    void TearDown() override {
        g_useRandom = 1;
        Line::TearDown();
    }

    static void Figures(int s, int cars, int maxSpeed, int couple) {
        g_series[s].cars = cars;
        g_series[s].maxSpeed = maxSpeed;
        for (int k = 0; k < 3; ++k) g_series[s].couplingTime[k] = couple;
    }

    // A diagram in direction dir: a departure at rail, then End.
    static int Dia(int dir, int rail) {
        const int d = ++g_diagramCount;
        Diagram& x = g_diagrams[d];
        InitDiagram(&x);
        EnsureDEventList(&x, 4);
        x.events[0] = DEvent{rail, 1000 * d, DEV_DEPARTURE};
        x.events[1] = DEvent{rail, 1000 * d, DEV_END};
        x.direction = dir;
        return d;
    }
    static void Next(int d, int next) { g_diagrams[d].nextDiagram = next; }
    // Coupled front to rear, as listed.
    static void Coupled(std::initializer_list<int> group) {
        int front = 0;
        for (int d : group) {
            if (front) {
                g_diagrams[front].rearCoupled = d;
                g_diagrams[d].frontCoupled = front;
            }
            front = d;
        }
    }

    // A unit of series s running diagram d.
    static int NewUnit(int s, int d) {
        const int u = ++g_unitCount;
        InitUnit(&g_units[u]);
        g_units[u].series = s;
        g_units[u].diagram = d;
        g_units[u].name[0] = static_cast<char>('A' + u - 1);
        g_units[u].name[1] = '\0';
        return u;
    }

    // A train of the units, front to rear, its head `position` metres into rail, waiting to leave.
    static int NewTrain(std::initializer_list<int> units, int rail, int position) {
        const int t = ++g_trainCount;
        Train& x = g_trains[t];
        InitTrain(&x);
        int prev = 0;
        for (int u : units) {
            g_units[u].train = t;
            g_units[u].prevUnit = prev;
            if (prev) g_units[prev].nextUnit = u;
            else x.firstUnit = u;
            prev = u;
        }
        x.diagram = g_units[x.firstUnit].diagram;
        x.direction = g_rails[rail].direction;
        Place(t, rail, position);
        x.event = FirstDEvent(g_diagrams[x.diagram].events) + 1;  // at its End
        return t;
    }

    // What a load derives: the diagrams' units, the coupling marks, the consist figures.
    static void Settle() {
        RecomputeDiagramUnits();
        DeriveCouplingMarks();
        RecalcTrainPerformance();
    }

    // The units of train t from its first unit along the next links (at most every unit once).
    static std::vector<int> Chain(int t) {
        std::vector<int> out;
        for (int u = g_trains[t].firstUnit; IsUnitIndex(u) && static_cast<int>(out.size()) < g_unitCount;
             u = g_units[u].nextUnit)
            out.push_back(u);
        return out;
    }

    // Every train's chain starts at its first unit, its links agree both ways, its units name it,
    // the train runs the first unit's diagram and is as long as its units; every unit is in
    // exactly one train.
    static void ExpectConsistentChains() {
        std::vector<int> seen(static_cast<std::size_t>(g_unitCount) + 1, 0);
        for (int t = 1; t <= g_trainCount; ++t) {
            SCOPED_TRACE(::testing::Message() << "train " << t);
            const std::vector<int> chain = Chain(t);
            ASSERT_FALSE(chain.empty());
            int prev = 0, length = 0, cars = 0;
            for (int u : chain) {
                EXPECT_EQ(t, g_units[u].train) << "unit " << u;
                EXPECT_EQ(prev, g_units[u].prevUnit) << "unit " << u;
                ++seen[static_cast<std::size_t>(u)];
                length += g_series[g_units[u].series].length;
                cars += g_series[g_units[u].series].cars;
                prev = u;
            }
            EXPECT_EQ(0, g_units[chain.back()].nextUnit);
            EXPECT_EQ(g_units[chain.front()].diagram, g_trains[t].diagram);
            EXPECT_EQ(length, g_trains[t].consistLength);
            EXPECT_EQ(cars, g_trains[t].carCount);
        }
        for (int u = 1; u <= g_unitCount; ++u) EXPECT_EQ(1, seen[static_cast<std::size_t>(u)]) << "unit " << u;
    }
};

}  // namespace diaendtest
