// The three dialogs a track panel opens, on small tables, driven through their control ids.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/point_init_dialog.h"
#include "dialogs/rail_info_dialog.h"
#include "dialogs/route_order_dialog.h"
#include "model/detail.h"
#include "model/point.h"
#include "model/rail.h"
#include "services/message_list.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/ui_private.h"

namespace {

class PanelDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plat::EnsureApplication();
        res::RegisterResources();
    }
    void TearDown() override {
        plat::Dialog::SetModalHook(nullptr);
        FreePointTable();
        g_pointCount = 0;
        FreeRailTable();
        g_railCount = 0;
    }
    // Runs the dialog with the hook driving it; returns DoModal's result. A dialog that never
    // comes up fails the test: the checks in the hook would not have been made.
    int Run(plat::Dialog& d, std::function<void(plat::Dialog&)> hook) {
        bool driven = false;
        plat::Dialog::SetModalHook([&](plat::Dialog& up) {
            driven = true;
            hook(up);
        });
        int r = d.DoModal();
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_TRUE(driven) << "the dialog never came up";
        return r;
    }
    void Points(std::initializer_list<const char*> keys) {
        AllocPointTable(static_cast<int>(keys.size()) + 1);
        int i = 0;
        for (const char* k : keys) plat::CopyText(g_points[++i].key, k);
        g_pointCount = i;
    }
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(PanelDialogTest, PointKeysMayNeitherRepeatNorOverlapAnother) {
    Points({"A1", "B7"});
    struct Case {
        const char* key;
        bool accepted;
        const char* text;
    } const cases[] = {
        {"a1", false, "このポイントキーは、既に設定されているため使用できません。\n"},
        {"A12", false, "このポイントキーは、既に設定されているA1と重複するため使用できません。\n"},
        {"A", false, "このポイントキーは、既に設定されているA1と重複するため使用できません。\n"},
        {"B7", true, nullptr},  // the point's own key
        {"C2", true, nullptr},
    };
    for (const Case& c : cases) {
        plat::CopyText(g_points[2].key, "B7");
        boxes_.Clear();
        PointInitDialog d(nullptr);
        d.SetPoint(2);
        std::string shown;
        int r = Run(d, [&](plat::Dialog& dlg) {
            shown = dlg.GetDlgItemText(IDC_POINT_KEY);
            dlg.SetDlgItemText(IDC_POINT_KEY, c.key);
            dlg.ClickDlgButton(1);
            if (!c.accepted) dlg.EndDialog(2);  // a refusal leaves the dialog open
        });
        EXPECT_EQ(shown, "B7");
        EXPECT_EQ(r, c.accepted ? 1 : 2) << c.key;
        EXPECT_EQ(std::string(g_points[2].key), c.accepted ? c.key : "B7") << c.key;
        if (!c.accepted) {
            ASSERT_EQ(boxes_.shown().size(), 1u) << c.key;
            EXPECT_EQ(boxes_.shown()[0].text, c.text);
            EXPECT_EQ(boxes_.shown()[0].caption, "ポイントキー設定エラー");
        }
    }
    PointInitDialog d(nullptr);
    d.SetPoint(1);
    Run(d, [](plat::Dialog& dlg) {
        dlg.SetDlgItemText(IDC_POINT_KEY, "ZYXWVUTSRQPONMLKJIHGF");  // 21 characters
        dlg.ClickDlgButton(1);
    });
    EXPECT_EQ(std::string(g_points[1].key), "ZYXWVUTSRQPONMLKJIHG");
}

class RouteOrderTest : public PanelDialogTest {
protected:
    void SetUp() override {
        Points({"P"});
        AllocPointOrderList(1, 8);
        Point& p = g_points[1];
        const PointOrder list[] = {{5, 0, 3600}, {6, 0, 3700}, {7, 0, 3800}, {0, 0, 0}};
        for (int i = 0; i < 4; ++i) p.orderList[i] = list[i];
        p.orderCursor = p.orderList + 1;  // 5 has passed, 6 is next
        p.requestDiagram[0] = 7;
        p.requestState[0] = 1;
    }
    static std::string Line(plat::Dialog& d, int i) { return d.GetListBox(IDC_ORDER_LIST).GetText(i); }
};

TEST_F(RouteOrderTest, AComingEntryBecomesCurrentAndOkInstallsTheOrder) {
    RouteOrderDialog d(nullptr, 1);
    int r = Run(d, [](plat::Dialog& dlg) {
        EXPECT_NE(Line(dlg, 0).find("＜完了＞"), std::string::npos);
        EXPECT_NE(Line(dlg, 1).find("＜現状＞"), std::string::npos);
        EXPECT_EQ(Line(dlg, 1).substr(0, 8), " 1:01:40");
        dlg.GetListBox(IDC_ORDER_LIST).SetCurSel(2);
        dlg.SendMessage(plat::WM_COMMAND, IDC_ORDER_LIST | (plat::LBN_SELCHANGE << 16));
        dlg.ClickDlgButton(IDC_ORDER_DONE);  // 7 moves to the cursor
        EXPECT_NE(Line(dlg, 1).find("＜現状＞"), std::string::npos);
        EXPECT_NE(Line(dlg, 2).find("＜未了＞"), std::string::npos);
        EXPECT_EQ(Line(dlg, 1).substr(0, 8), " 1:03:20");
        dlg.GetListBox(IDC_ORDER_LIST).SetCurSel(0);
        dlg.SendMessage(plat::WM_COMMAND, IDC_ORDER_LIST | (plat::LBN_SELCHANGE << 16));
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_ORDER_UP));
        dlg.ClickDlgButton(1);
    });
    ASSERT_EQ(r, 1);
    const Point& p = g_points[1];
    EXPECT_EQ(p.orderList[0].diagram, 5);
    EXPECT_EQ(p.orderList[1].diagram, 7);
    EXPECT_EQ(p.orderList[2].diagram, 6);
    EXPECT_EQ(p.orderList[3].diagram, 0);
    EXPECT_EQ(p.orderCursor - p.orderList, 1);
    for (int s = 0; s < kPointRequestSlots; ++s) EXPECT_EQ(p.requestState[s], 0);
}

TEST_F(RouteOrderTest, MarkingTheCurrentDoneAdvancesAndCancelKeepsThePoint) {
    RouteOrderDialog d(nullptr, 1);
    Run(d, [&](plat::Dialog& dlg) {
        dlg.GetListBox(IDC_ORDER_LIST).SetCurSel(1);
        dlg.ClickDlgButton(IDC_ORDER_DONE);
        EXPECT_NE(Line(dlg, 1).find("＜完了＞"), std::string::npos);
        EXPECT_NE(Line(dlg, 2).find("＜現状＞"), std::string::npos);
        // The waiting request of dia 7 goes to the cursor.
        dlg.ClickDlgButton(IDC_ORDER_INSERT);
        dlg.ClickDlgButton(2);
    });
    EXPECT_EQ(d.cursor(), 2);
    ASSERT_EQ(d.entries().size(), 3u);
    const Point& p = g_points[1];
    EXPECT_EQ(p.orderCursor - p.orderList, 1);
    EXPECT_EQ(p.orderList[1].diagram, 6);
    EXPECT_EQ(p.requestState[0], 1);
}

class RailInfoTest : public PanelDialogTest {
protected:
    void SetUp() override {
        AllocRailTable(3);
        g_railCount = 2;
        g_rails[1].direction = 1;
        g_rails[1].twinRail = 2;
        g_rails[1].length = 100;
        plat::CopyText(g_rails[1].name, "上り本線");
        g_rails[2].direction = 2;
        g_rails[2].twinRail = 1;
        g_rails[2].length = 100;
        table_.Put(Detail{1, 0, 50, 45, 3, 400});
    }
    DetailTable table_{1};
};

TEST_F(RailInfoTest, ShowsTheRailReadOnlyAndDropsItsOwnEditsOnCancel) {
    RailInfoDialog d(nullptr, 1);
    d.SetDetails(table_);
    int r = Run(d, [&](plat::Dialog& dlg) {
        EXPECT_EQ(dlg.GetWindowText(), "線路情報表示（変更はできません）");
        EXPECT_FALSE(dlg.IsDlgItemEnabled(1));
        EXPECT_EQ(dlg.GetDlgItemText(IDC_RAIL_LEFT_NAME), "上り本線");
        plat::ListBox list = dlg.GetListBox(IDC_RAIL_DETAIL_LIST);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetText(0), "0m-50m: 45km/h 3‰ 400m");
        auto add = [&](int start, int end) {
            dlg.SetDlgItemInt(IDC_RAIL_DETAIL_START, start);
            dlg.SetDlgItemInt(IDC_RAIL_DETAIL_END, end);
            dlg.ClickDlgButton(IDC_RAIL_DETAIL_ADD);
        };
        add(0, 100);  // the whole rail is accepted
        EXPECT_EQ(list.GetCount(), 2);
        add(0, 101);
        EXPECT_EQ(list.GetCount(), 2);
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].text, "終了位置は、区間長より小さくしてください。\n");
        EXPECT_EQ(boxes_.shown()[0].caption, "入力データエラー");
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_RAIL_DETAIL_DELETE));  // nothing selected
        dlg.ClickDlgButton(2);
    });
    EXPECT_EQ(r, 2);
    EXPECT_EQ(d.details().Count(), 2);
    EXPECT_EQ(table_.Count(), 1);
}

// OK is never offered: Enter, typed after a sub-section was added, neither closes the dialog
// nor hands its edits back (the track panel copies them into the map's table only after OK).
TEST_F(RailInfoTest, EnterDoesNotStandInForTheDisabledOk) {
    RailInfoDialog d(nullptr, 1);
    d.SetDetails(table_);
    bool open = false;
    const int r = Run(d, [&](plat::Dialog& dlg) {
        dlg.SetDlgItemInt(IDC_RAIL_DETAIL_START, 60);
        dlg.SetDlgItemInt(IDC_RAIL_DETAIL_END, 80);
        dlg.ClickDlgButton(IDC_RAIL_DETAIL_ADD);
        for (int id : {IDC_RAIL_DETAIL_END, IDC_RAIL_DETAIL_LIST}) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(plat::WidgetOf(&dlg)->findChild<QWidget*>(QString::number(id)), &enter);
        }
        open = dlg.IsWindowVisible();
        if (open) dlg.ClickDlgButton(2);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(d.details().Count(), 2);
}

// The sub-section limit is typed only while its box is checked, also when a selected line or a
// click sets the box.
TEST_F(RailInfoTest, TheSubSectionLimitIsEditableOnlyWhileChecked) {
    RailInfoDialog d(nullptr, 1);
    d.SetDetails(table_);
    Run(d, [](plat::Dialog& dlg) {
        auto select = [&](int line) {
            dlg.GetListBox(IDC_RAIL_DETAIL_LIST).SetCurSel(line);
            dlg.SendMessage(plat::WM_COMMAND, IDC_RAIL_DETAIL_LIST | (plat::LBN_SELCHANGE << 16));
        };
        auto editable = [&] { return !dlg.IsDlgItemReadOnly(IDC_RAIL_DETAIL_LIMIT); };
        EXPECT_FALSE(dlg.IsDlgButtonChecked(IDC_RAIL_DETAIL_LIMIT_CHECK));
        EXPECT_FALSE(editable());
        select(0);  // 45 km/h
        EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_RAIL_DETAIL_LIMIT_CHECK));
        EXPECT_TRUE(editable());
        dlg.ClickDlgButton(IDC_RAIL_DETAIL_LIMIT_CHECK);
        EXPECT_FALSE(editable());
        select(0);
        EXPECT_TRUE(editable());
        dlg.ClickDlgButton(2);
    });
}

// The rail's own limit follows its box the same way.
TEST_F(RailInfoTest, TheRailLimitIsEditableOnlyWhileChecked) {
    g_rails[1].speedLimit = 60;
    RailInfoDialog d(nullptr, 1);
    Run(d, [](plat::Dialog& dlg) {
        EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_RAIL_LIMIT_CHECK));
        EXPECT_FALSE(dlg.IsDlgItemReadOnly(IDC_RAIL_LIMIT));
        dlg.ClickDlgButton(IDC_RAIL_LIMIT_CHECK);
        EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_RAIL_LIMIT));
        dlg.ClickDlgButton(IDC_RAIL_LIMIT_CHECK);
        EXPECT_FALSE(dlg.IsDlgItemReadOnly(IDC_RAIL_LIMIT));
        dlg.ClickDlgButton(2);
    });
}

// Whether the stop-target distances can be typed follows the station and target of the rail the
// dialog was opened for, on both sides, whatever its twin holds.
TEST_F(RailInfoTest, TheRailsOwnStationOrTargetOpensBothStopDistances) {
    struct Case {
        int station, target, twinStation, twinTarget;
        bool readOnly;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},
        {0, 0, 3, 3, true},
        {2, 0, 0, 0, false},
        {0, 4, 0, 0, false},
    };
    for (const Case& c : cases) {
        g_rails[1].station = c.station;
        g_rails[1].target = c.target;
        g_rails[2].station = c.twinStation;
        g_rails[2].target = c.twinTarget;
        RailInfoDialog d(nullptr, 1);
        bool left = !c.readOnly, right = !c.readOnly;
        Run(d, [&](plat::Dialog& dlg) {
            left = dlg.IsDlgItemReadOnly(IDC_RAIL_LEFT_STOP);
            right = dlg.IsDlgItemReadOnly(IDC_RAIL_RIGHT_STOP);
            dlg.ClickDlgButton(2);
        });
        EXPECT_EQ(left, c.readOnly) << c.station << " " << c.target << " " << c.twinStation << " " << c.twinTarget;
        EXPECT_EQ(right, c.readOnly) << c.station << " " << c.target << " " << c.twinStation << " " << c.twinTarget;
    }
}

TEST_F(RailInfoTest, ARailWithoutTwinShowsTheMissingSideReadOnly) {
    g_rails[1].twinRail = 0;
    RailInfoDialog d(nullptr, 1);
    Run(d, [](plat::Dialog& dlg) {
        EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_RAIL_RIGHT_NAME));
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_RAIL_RIGHT_SIGNAL));
        EXPECT_FALSE(dlg.IsDlgItemReadOnly(IDC_RAIL_LEFT_NAME));
        // The → side has no rail: its sub-section list is closed.
        dlg.GetComboBox(IDC_RAIL_DETAIL_SIDE).SetCurSel(1);
        dlg.SendMessage(plat::WM_COMMAND, IDC_RAIL_DETAIL_SIDE | (plat::CBN_SELCHANGE << 16));
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_RAIL_DETAIL_ADD));
        dlg.ClickDlgButton(2);
    });
}

}  // namespace

namespace {

// An entry done long ago is made current again: it moves to just before the cursor, which steps
// back onto it.
TEST_F(RouteOrderTest, ADoneEntryBecomesCurrentAgain) {
    Point& p = g_points[1];
    p.orderCursor = p.orderList + 2;  // 5 and 6 passed, 7 next
    RouteOrderDialog d(nullptr, 1);
    Run(d, [](plat::Dialog& dlg) {
        dlg.GetListBox(IDC_ORDER_LIST).SetCurSel(0);
        dlg.ClickDlgButton(IDC_ORDER_DONE);
        EXPECT_EQ(dlg.GetListBox(IDC_ORDER_LIST).GetCurSel(), 1);
        EXPECT_NE(Line(dlg, 1).find("＜現状＞"), std::string::npos);
        EXPECT_EQ(Line(dlg, 1).substr(0, 8), " 1:00:00");
        dlg.ClickDlgButton(1);
    });
    EXPECT_EQ(p.orderList[0].diagram, 6);
    EXPECT_EQ(p.orderList[1].diagram, 5);
    EXPECT_EQ(p.orderCursor - p.orderList, 1);
}

// A request is let out of turn unless a train claims the points: a set route that no train claims
// yet does not lock the order, as the panel's own menu lets such a request through.
TEST_F(RouteOrderTest, InsertingARequestIsRefusedOnlyWhileATrainClaimsThePoints) {
    AllocRailTable(2);
    g_railCount = 1;
    AllocPRailTable(2);
    g_pRailCount = 1;
    g_rails[1].pRail = 1;
    Point& p = g_points[1];
    p.rails[0] = 1;
    p.railCount = 1;
    MessageList messages;
    g_messageList = &messages;
    struct Case {
        int claim, routeLock;
        bool inserted;
    } const cases[] = {{4, 0, false}, {0, 3, true}, {0, 0, true}};
    for (const Case& c : cases) {
        g_rails[1].claim = c.claim;
        g_pRails[1].routeLock = c.routeLock;
        const std::string before = messages.GetMessage(0) ? messages.GetMessage(0) : "";
        RouteOrderDialog d(nullptr, 1);
        Run(d, [](plat::Dialog& dlg) {
            dlg.ClickDlgButton(IDC_ORDER_INSERT);
            dlg.ClickDlgButton(2);
        });
        ASSERT_EQ(d.entries().size(), 3u);
        EXPECT_EQ(d.entries()[1].diagram, c.inserted ? 7 : 6) << c.claim << " " << c.routeLock;
        const std::string after = messages.GetMessage(0) ? messages.GetMessage(0) : "";
        EXPECT_EQ(after == "指定されたポイントは鎖錠中です。" && after != before, !c.inserted) << c.claim;
    }
    g_messageList = nullptr;
    FreePRailTable();
    g_pRailCount = 0;
}

// A dia that passes the points twice has two entries: the dialog keeps the points' cursor on the
// coming one, instead of taking the dia's first, long done entry for the current one.
TEST_F(RouteOrderTest, TheCursorStaysOnTheComingPassageOfADiaThatPassesTwice) {
    Point& p = g_points[1];
    const PointOrder list[] = {{5, 0, 3600}, {6, 0, 3700}, {5, 0, 5400}, {7, 0, 5500}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) p.orderList[i] = list[i];
    p.orderCursor = p.orderList + 2;  // 5 and 6 passed, 5 comes back next
    RouteOrderDialog d(nullptr, 1);
    Run(d, [](plat::Dialog& dlg) {
        EXPECT_NE(Line(dlg, 0).find("＜完了＞"), std::string::npos);
        EXPECT_NE(Line(dlg, 1).find("＜完了＞"), std::string::npos);
        EXPECT_NE(Line(dlg, 2).find("＜現状＞"), std::string::npos);
        EXPECT_EQ(Line(dlg, 2).substr(0, 8), " 1:30:00");
        EXPECT_EQ(dlg.GetListBox(IDC_ORDER_LIST).GetCurSel(), 2);
        dlg.ClickDlgButton(1);
    });
    EXPECT_EQ(d.cursor(), 2);
    EXPECT_EQ(p.orderCursor - p.orderList, 2);
    EXPECT_EQ(p.orderCursor->time, 5400);
    EXPECT_EQ(p.orderList[1].diagram, 6);
}

}  // namespace
