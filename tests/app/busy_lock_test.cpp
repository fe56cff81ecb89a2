/*
 * Checks the lock with which one window's work keeps other work from starting, and BusyHold, which
 * takes it for a scope. Begin() and End() count a depth; the first kind to begin stays owner until
 * the depth is back at 0, when the windows hidden meanwhile are shown again. CheckNotBusy()
 * refuses while the lock is held and may name the owner in a box. Boxes are caught by
 * ScriptedMessageBoxes and window operations by RecordingWindowOps, so these are set up before the
 * lock is used. The locks are local to their tests, so no busy state carries over.
 */
#include "services/busy_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app_fakes.h"
#include "platform/sys/message_box.h"

using apptest::CallLog;
using apptest::RecordingWindowOps;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Just their addresses serve, as two distinct window handles; the values are not read.
int g_mainWindow, g_parent;
void* const kMain = &g_mainWindow;
void* const kParent = &g_parent;

TEST(BusyLock, AFreeLockLetsWorkStartWithoutABox) {
    plat::ScriptedMessageBoxes boxes;
    BusyLock lock(kMain);
    EXPECT_FALSE(lock.IsBusy());
    EXPECT_TRUE(lock.CheckNotBusy(kParent));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(BusyLock, NestedBeginsKeepTheFirstOwnerUntilTheLastEnd) {
    BusyLock lock(kMain);
    struct Step {
        int begin;  // kind to Begin with, or -1 for End
        int owner, depth;
    };
    // The second Begin, by the main window, raises the depth to 2 but leaves the diagram window as
    // owner. Two Ends bring it to 0 and clear the owner, and only then can the main window become
    // owner.
    const Step steps[] = {
        {kKindDiagramWindow, kKindDiagramWindow, 1}, {kKindMainWindow, kKindDiagramWindow, 2},
        {-1, kKindDiagramWindow, 1},                 {-1, kKindNone, 0},
        {kKindMainWindow, kKindMainWindow, 1},       {-1, kKindNone, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        EXPECT_TRUE(s.begin >= 0 ? lock.Begin(s.begin) : lock.End());
        EXPECT_EQ(lock.owner(), s.owner) << "step " << n;
        EXPECT_EQ(lock.depth(), s.depth) << "step " << n;
        EXPECT_EQ(lock.IsBusy(), s.owner != kKindNone) << "step " << n;
        ++n;
    }
}

TEST(BusyLock, RefusalNamesTheOwnerAndBoardWorkRefusesSilently) {
    struct Case {
        int owner;
        const char* text;  // null: no box
    };
    // The board's kind and the unknown kinds 42 and -3 have no text: work is still refused, but
    // without a box.
    const Case cases[] = {
        {kKindMainWindow, "メインウインドウが作業中です。\n"},
        {kKindDisplayWindow, "運行管理盤ウインドウが作業中です。\n"},
        {kKindDiaEditWindow, "ダイヤ編集ウインドウが作業中です。\n"},
        {kKindDiagramWindow, "ダイヤグラムウインドウが作業中です。\n"},
        {kKindTimetableWindow, "時刻表ウインドウが作業中です。\n"},
        {kKindBoardWindow, nullptr},
        {kKindPassengerEditWindow, "乗客数設定ウインドウが作業中です。\n"},
        {kKindPassengerGraphWindow, "輸送断面ウインドウが作業中です。\n"},
        {kKindTrainUnitDialog, "編成・仕業設定ダイアログが作業中です。\n"},
        {42, nullptr},
        {-3, nullptr},
    };
    for (const Case& c : cases) {
        // New for each case, so the count of one box below belongs to this owner alone.
        plat::ScriptedMessageBoxes boxes;
        BusyLock lock(kMain);
        lock.Begin(c.owner);
        EXPECT_FALSE(lock.CheckNotBusy(kParent)) << c.owner;
        if (!c.text) {
            EXPECT_TRUE(boxes.shown().empty()) << c.owner;
            continue;
        }
        // An ASSERT, since shown()[0] is read next and must exist.
        ASSERT_EQ(boxes.shown().size(), 1u) << c.owner;
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_EQ(boxes.shown()[0].caption, "操作エラー");
        EXPECT_EQ(boxes.shown()[0].type, plat::MB_OK);
        EXPECT_EQ(boxes.shown()[0].owner, kParent);
    }
}

TEST(BusyLock, TheMainWindowOwnsTheBoxWhenNoParentIsGiven) {
    plat::ScriptedMessageBoxes boxes;
    BusyLock lock(kMain);
    lock.Begin(kKindDiaEditWindow);
    // With no parent, the box falls back to the window given to the lock's constructor.
    EXPECT_FALSE(lock.CheckNotBusy(nullptr));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].owner, kMain);
}

TEST(BusyLock, HiddenWindowsComeBackLastFirstAtTheFinalEnd) {
    CallLog log;
    RecordingWindowOps ops(&log);
    int a, b, c;
    // Replaces the whole map. This may come after the recorder is made, as it looks names up when
    // an operation runs.
    log.names = {{&a, "a"}, {&b, "b"}, {&c, "c"}};
    BusyLock lock(kMain);
    lock.Begin(kKindMainWindow);
    lock.Begin(kKindTimetableWindow);
    lock.AddHiddenWindow(&a);
    lock.AddHiddenWindow(&b);
    lock.AddHiddenWindow(&a);  // activated again: listed once
    lock.AddHiddenWindow(nullptr);
    EXPECT_EQ(lock.hiddenCount(), 2);
    EXPECT_TRUE(lock.IsHiddenWindow(&a));
    EXPECT_TRUE(lock.IsHiddenWindow(&b));
    EXPECT_FALSE(lock.IsHiddenWindow(&c));
    EXPECT_FALSE(lock.IsHiddenWindow(nullptr));
    // Depth goes from 2 to 1, so nothing may be shown yet.
    lock.End();
    EXPECT_THAT(log.calls, IsEmpty());  // still held
    EXPECT_TRUE(lock.IsHiddenWindow(&a));
    lock.End();
    // a was listed first and so comes back last; its second AddHiddenWindow() neither moved it nor
    // gave it a second showNormal.
    EXPECT_THAT(log.calls, ElementsAre("showNormal b", "showNormal a"));
    EXPECT_FALSE(lock.IsHiddenWindow(&a));
    EXPECT_EQ(lock.hiddenCount(), 0);
}

TEST(BusyLock, AFullListIgnoresFurtherWindowsAndStillRestoresEveryListedOne) {
    CallLog log;
    RecordingWindowOps ops(&log);
    // Three more than fit, so the last three must be dropped and not written past the list.
    int windows[BusyLock::kHiddenCapacity + 3];
    BusyLock lock(kMain);
    lock.Begin(kKindMainWindow);
    for (int& w : windows) lock.AddHiddenWindow(&w);
    EXPECT_EQ(lock.hiddenCount(), BusyLock::kHiddenCapacity);
    EXPECT_TRUE(lock.IsHiddenWindow(&windows[BusyLock::kHiddenCapacity - 1]));
    EXPECT_FALSE(lock.IsHiddenWindow(&windows[BusyLock::kHiddenCapacity]));
    lock.End();
    // names is empty here, so the entries read "showNormal ?"; their number is what counts.
    EXPECT_EQ(log.calls.size(), static_cast<size_t>(BusyLock::kHiddenCapacity));
}

TEST(BusyLock, ListFromAnEarlierBusyPeriodIsForgotten) {
    CallLog log;
    RecordingWindowOps ops(&log);
    int a;
    BusyLock lock(kMain);
    lock.Begin(kKindMainWindow);
    lock.AddHiddenWindow(&a);
    lock.End();
    // Drops the showNormal of the first period, so the empty log below speaks for the second one.
    log.Clear();
    lock.Begin(kKindMainWindow);
    EXPECT_FALSE(lock.IsHiddenWindow(&a));
    lock.End();
    EXPECT_THAT(log.calls, IsEmpty());
}

TEST(BusyLock, AnUnmatchedEndDoesNotBreakTheNextBegin) {
    BusyLock lock(kMain);
    // The depth must stop at 0: at -1 the next Begin would only bring it back to 0 and the lock
    // would look free during work.
    EXPECT_TRUE(lock.End());
    EXPECT_EQ(lock.depth(), 0);
    lock.Begin(kKindDiaEditWindow);
    EXPECT_TRUE(lock.IsBusy());
    EXPECT_EQ(lock.owner(), kKindDiaEditWindow);
    lock.End();
    EXPECT_FALSE(lock.IsBusy());
}

TEST(BusyHold, HoldsForItsScopeAndToleratesNoLock) {
    BusyLock lock(kMain);
    {
        BusyHold outer(&lock, kKindTimetableWindow);
        {
            BusyHold inner(&lock, kKindMainWindow);
            EXPECT_EQ(lock.depth(), 2);
        }
        // The inner hold has ended and lowered the depth to 1, so the outer kind still owns the
        // lock.
        EXPECT_EQ(lock.owner(), kKindTimetableWindow);
    }
    EXPECT_FALSE(lock.IsBusy());
    BusyHold none(nullptr, kKindMainWindow);  // before the main window exists
}

}  // namespace
