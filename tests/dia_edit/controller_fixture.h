// The dia-edit controller on the two-station point map (tests/model/routing_fixture.h), with
// recording windows, scripted boxes, a message list and a copy of the tables to compare with.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/dia_edit/dia_edit_controller.h"
#include "model/routing_fixture.h"
#include "platform/sys/message_box.h"
#include "services/busy_lock.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "storage/snapshot.h"

namespace ctltest {

using namespace routetest;

// A dia edit window as the controller sees it.
class RecordingDiaEdit : public DiaEditWindowBase {
public:
    void* WindowHandle() override { return this; }
    void Redraw() override { ++redraws; }
    int GetDia() override { return opened; }
    void AutoMeasureAndSet() override {}
    void SwitchPoint(int) override {}
    void ShowDia(int dia) override { opened = dia; }
    int BeginEdit(int train) override {
        editedTrain = train;
        return 1;
    }
    // Notes the request and returns replaceResult, which a test can set beforehand to choose the
    // outcome.
    int BeginReplace(Diagram*, int, int index, int train) override {
        replaced = index;
        replacedTrain = train;
        return replaceResult;
    }
    int opened = 0, editedTrain = 0, replaced = 0, replacedTrain = 0, replaceResult = 1, redraws = 0;
};

// Each way of pointing at a dia has its own field, so a test can tell a mere mark from a
// selection, a focus or a scroll.
class RecordingDiagram : public DiagramWindowBase {
public:
    void* WindowHandle() override { return this; }
    void Redraw() override {}
    void Relayout() override {}
    void SelectDia(int dia) override { selected = dia; }
    void FollowCurrentTime(int) override {}
    void OnPlayMode() override {}
    void OnEditMode() override {}
    void FocusDia(int dia) override { focused = dia; }
    void SetSelectedDia(int dia) override { marked = dia; }
    void ScrollToDia(int dia) override { scrolled = dia; }
    int selected = 0, focused = 0, marked = 0, scrolled = 0;
};

class RecordingTimetable : public TimetableWindowBase {
public:
    void* WindowHandle() override { return this; }
    void Redraw() override {}
    void ApplyDisplayTarget() override { ++applied; }
    void ScrollToDia(int dia) override { scrolled = dia; }
    int applied = 0, scrolled = 0;
};

// Every field of a dia that an edit can change, with its events.
struct DiaCopy {
    std::vector<int> words;
    std::string texts;
    std::vector<DEvent> events;
    // The sizes have to be compared before std::equal, which gets no end for the second list and
    // would read past it if that list were shorter. Two events are equal when rail, time and kind
    // agree.
    bool operator==(const DiaCopy& o) const {
        return words == o.words && texts == o.texts && events.size() == o.events.size() &&
               std::equal(events.begin(), events.end(), o.events.begin(), [](const DEvent& a, const DEvent& b) {
                   return a.rail == b.rail && a.time == b.time && a.kind == b.kind;
               });
    }
};

// Takes everything by value, so the copy stays valid when an edit or an undo changes or frees the
// dia's event list.
inline DiaCopy CopyOf(const Diagram& d) {
    DiaCopy c;
    // The order matters to tests that read words by index: appliedPattern is words[9].
    c.words = {d.direction,   d.destTarget,   d.reserved2,  d.reserved3,      d.serialOrder,  d.nextDiagram,
               d.crew,        d.dType,        d.patternTemplate, d.appliedPattern, d.patternChanged, d.velocity,
               d.reserved12,  d.coupledApplyAll, d.frontCoupled, d.rearCoupled, d.reserved16, d.carNumber,
               d.unit,        d.editLink,     d.editMark,   d.sourceDiagram,  d.editSpare,    d.splitFrom,
               d.splitRear,   d.coupleOnto,   d.coupleRear};
    // The separators keep neighbouring texts apart: without them "ab" and "c" would equal "a" and
    // "bc".
    c.texts = std::string(d.trainNumber) + "|" + d.destText + "|" + d.nickname + "|" + d.remarks;
    // The end marker is copied too, then the loop stops. The capacity bounds a list that has no
    // marker, and a dia without a list gives no events.
    for (int k = 0; d.events && k < d.eventCapacity; ++k) {
        c.events.push_back(d.events[k]);
        if (d.events[k].kind == DEV_END) break;
    }
    return c;
}

// The diagram, train and unit tables as they stand, field by field.
struct TableCopy {
    int diagramCount = 0;
    std::vector<DiaCopy> dias;
    std::vector<std::vector<int>> trains;
    std::vector<std::vector<int>> units;
    bool operator==(const TableCopy& o) const {
        return diagramCount == o.diagramCount && dias == o.dias && trains == o.trains && units == o.units;
    }
};

inline TableCopy CopyTables() {
    TableCopy t;
    t.diagramCount = g_diagramCount;
    // These tables are read from index 1 up to and including their count; entry 0 is not copied.
    for (int i = 1; i <= g_diagramCount; ++i) t.dias.push_back(CopyOf(g_diagrams[i]));
    for (int i = 1; i <= g_trainCount; ++i) {
        const Train& r = g_trains[i];
        // The event pointer becomes an index into its dia's list, so copies can still be compared
        // after the list has moved. A pointer to events[2] gives 2; a train without an event or a
        // dia gives -1.
        const int ev = r.event && r.diagram > 0 ? static_cast<int>(r.event - g_diagrams[r.diagram].events) : -1;
        t.trains.push_back({r.diagram, r.headRail, r.startRail, r.firstUnit, r.direction, r.headPosition, r.state, ev});
    }
    for (int i = 1; i <= g_unitCount; ++i) {
        const Unit& u = g_units[i];
        t.units.push_back({u.diagram, u.train, u.prevUnit, u.nextUnit, u.series});
    }
    return t;
}

// The point map with velocity type 1, a running-time table for A1 -> B1 and one train type.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAll();
        BuildPointMap();
        AllocDiagramTable(8);
        g_diagramCount = 0;
        InitVelocity(&g_velocities[1]);
        g_velocityCount = 1;
        g_dTypeLast = 1;
        ResetStopTimes();
        g_simStarted = 0;
        g_simTime = 3 * 3600;
        // Undo starts switched off, so a test that needs a snapshot has to set this before it
        // selects a dia.
        g_useUndo = 0;
        g_dataModified = 0;
        g_railLoopFaultCount = 0;
        // The lock is found through a global, so the one set before is kept and comes back in
        // TearDown.
        previousLock_ = g_busyLock;
        g_busyLock = &lock_;
        // No windows are linked at first; a test that wants to watch them passes its recording
        // windows here.
        controller_.SetWindows(nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // lock_ dies with the fixture, so the global must stop pointing at it before that.
        g_busyLock = previousLock_;
        g_useUndo = 0;
        g_simStarted = 0;
        FreeAll();
    }

    // A1 -> B1 in 120 s (arrival), passing the points 30 and 90 s after the departure.
    static void StoreLineTimes() {
        // Each time counts from the departure at A1, not from the point before: a departure at
        // 3600 gives 3630, 3690 and 3720.
        StoreRequireTime(A1, MA1, DEV_POINT_PASSAGE, 1, 30);
        StoreRequireTime(A1, DB1, DEV_POINT_BRANCH, 1, 90);
        StoreRequireTime(A1, B1, DEV_ARRIVAL, 1, 120);
    }
    // Dia d: A1 departure at t, the two points, arrival at B1 (times unset).
    static void AddLineDia(int d, int t) {
        // A time of 0 means unset; RecomputeDiaTimes fills these in from the stored running times.
        SetEvents(d, 1, {DEvent{A1, t, DEV_DEPARTURE}, DEvent{MA1, 0, DEV_POINT_PASSAGE}, DEvent{DB1, 0, DEV_POINT_BRANCH},
                         DEvent{B1, 0, DEV_ARRIVAL}});
        g_diagrams[d].velocity = 1;
        g_diagrams[d].dType = 1;
        plat::CopyText(g_diagrams[d].trainNumber, sizeof g_diagrams[d].trainNumber, ("T" + std::to_string(d)).c_str());
    }

    // An owner for whose window a box can be shown and answered. An empty PtrIntPair has no
    // window, so its questions stay unanswered.
    PtrIntPair Owner() { return PtrIntPair(&ownerWindow_, kKindDiagramWindow); }

    int ownerWindow_ = 0;
    BusyLock lock_{nullptr};
    BusyLock* previousLock_ = nullptr;
    MessageCapture messages_;
    plat::ScriptedMessageBoxes boxes_;
    // Declared last and so destroyed first, while the lock, the message list and the scripted
    // boxes still exist.
    DiaEditController controller_{nullptr, nullptr};
};

}  // namespace ctltest
