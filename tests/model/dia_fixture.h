// Small timetables built in code for the diagram, operation and type tests: a few rails, a few
// diagrams with their event lists, units and trains.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/target.h"
#include "model/train.h"
#include "services/run_state.h"

namespace diatest {

inline DEvent Ev(int rail, int time, int kind) { return DEvent{rail, time, kind}; }

// Gives diagram d (direction dir) exactly these entries followed by End repeating the last one.
inline void SetEvents(int d, int dir, std::initializer_list<DEvent> events) {
    Diagram& dg = g_diagrams[d];
    EnsureDEventList(&dg, static_cast<int>(events.size()) + 8);
    int k = 0;
    for (const DEvent& e : events) dg.events[k++] = e;
    dg.events[k] = k > 0 ? DEvent{dg.events[k - 1].rail, dg.events[k - 1].time, DEV_END} : DEvent{0, 0, DEV_END};
    dg.direction = dir;
    if (d > g_diagramCount) g_diagramCount = d;
}

inline std::vector<int> Kinds(const Diagram& d) {
    std::vector<int> v;
    for (int k = 0; k < d.eventCapacity; ++k) {
        v.push_back(d.events[k].kind);
        if (d.events[k].kind == DEV_END) break;
    }
    return v;
}

inline std::vector<int> Rails(const Diagram& d) {
    std::vector<int> v;
    for (int k = 0; k < d.eventCapacity; ++k) {
        v.push_back(d.events[k].rail);
        if (d.events[k].kind == DEV_END) break;
    }
    return v;
}

// Rails 1..n, direction 1 for odd and 2 for even indices, twins 2k-1 <-> 2k, no targets.
inline void MakeRails(int n) {
    AllocRailTable(n);
    g_railCount = n;
    for (int i = 1; i <= n; ++i) {
        g_rails[i].direction = (i % 2) ? 1 : 2;
        int twin = (i % 2) ? i + 1 : i - 1;
        if (twin >= 1 && twin <= n) g_rails[i].twinRail = twin;
    }
}

// Units 1..n, each named, none in a train yet.
inline void MakeUnits(int n, std::initializer_list<const char*> names = {}) {
    AllocUnitTable(n);
    g_unitCount = n;
    int k = 1;
    for (const char* name : names) {
        if (k > n) break;
        std::strncpy(g_units[k].name, name, sizeof g_units[k].name - 1);
        ++k;
    }
}

// Chains units into one consist front to rear.
inline void Consist(std::initializer_list<int> units) {
    int prev = 0;
    for (int u : units) {
        g_units[u].prevUnit = prev;
        if (prev) g_units[prev].nextUnit = u;
        prev = u;
    }
}

inline void Chain(std::initializer_list<int> diagrams) {
    int prev = 0;
    for (int d : diagrams) {
        if (prev) g_diagrams[prev].nextDiagram = d;
        prev = d;
    }
}

class DiaTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        FreeDiagramTable();
        g_diagramCount = 0;
        g_diagramCapacity = 0;
        FreeRecordedDiagrams();
        FreeTrainTable();
        g_trainCount = 0;
        g_trainCapacity = 0;
        FreeUnitTable();
        g_unitCount = 0;
        g_unitCapacity = 0;
        FreeRailTable();
        g_railCount = 0;
        g_railCapacity = 0;
        FreeStopTimes();
        FreeAllVelocityEntries();
        g_velocityCount = 0;
        g_dPatternCount = 0;
        g_targetCount = 0;
        g_pointCount = 0;
        g_wdiaMode = 0;
        DefaultDiaSetting(&g_diaSetting);
        g_diagramLinkFaultCount = 0;
        g_diagramLinkFaultDiagram = 0;
        g_simStarted = 0;
        g_resetRunTotalsHook = nullptr;
        g_dataModified = 0;
    }

    // A table with room for n diagrams, count 0.
    static void MakeTable(int n) {
        AllocDiagramTable(n);
        g_diagramCount = 0;
    }
};

}  // namespace diatest
