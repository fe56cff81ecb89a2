// A demo frame and dialog; set VELMORA_SCREENSHOT_DIR to keep their pictures as PNG files.
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace {

using namespace plat;

const MenuItemResource kDemoMenu[] = {
    {MR_POPUP, 0, "ファイル(&F)"}, {MR_ITEM, 40026, "ダイヤデータを開く(&O)"}, {MR_END},
    {MR_POPUP, 0, "シミュレート(&S)"}, {MR_ITEM, 40031, "スタート"}, {MR_END},
    {MR_POPUP, 0, "ウインドウ(&W)"}, {MR_ITEM, 40035, "ダイヤグラムウインドウ"}, {MR_END},
};
const MenuResource kDemoMenus[] = {{9501, LANG_ID_JAPANESE, kDemoMenu, std::size(kDemoMenu)}};
const ToolbarButtonResource kDemoButtons[] = {{40475, "開始"}, {40477, "停止"}, {0}, {40465, "横拡大"}};
const ToolbarResource kDemoToolbars[] = {{9513, kDemoButtons, std::size(kDemoButtons)}};
const ControlResource kDemoControls[] = {
    {CR_GROUPBOX, -1, "ロールバック格納方式", 7, 7, 160, 40},
    {CR_RADIO, 1309, "メモリ格納型（高速・メモリ浪費）", 14, 19, 150, 10, CS_GROUP},
    {CR_RADIO, 1310, "ディスク格納型（低速・メモリ節約）", 14, 31, 150, 10},
    {CR_CHECKBOX, 1311, "終着駅到着時(&T)", 14, 52, 100, 10},
    {CR_STATIC, -1, "名称(&N)", 7, 70, 30, 8},
    {CR_EDIT, 1091, "", 40, 68, 127, 12},
    {CR_LISTBOX, 1266, "", 7, 86, 160, 50},
    {CR_DROPLIST, 1124, "", 175, 7, 80, 60},
    {CR_DEFPUSHBUTTON, 1, "OK", 205, 100, 50, 14},
    {CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 205, 120, 50, 14},
};
const DialogResource kDemoDialogs[] = {
    {9502, LANG_ID_JAPANESE, "ロールバック", 262, 142, kDemoControls, std::size(kDemoControls)},
};

class DemoFrame : public FrameWindow {
public:
    void OnSize(unsigned, int cx, int cy) override {
        DC dc(BackBuffer());
        dc.FillSolidRect(Rect{0, 0, cx, cy}, RGB(0, 0, 0));
        dc.SelectPen(Pen(PS_SOLID, 3, RGB(255, 255, 0)));
        dc.MoveTo(20, 80);
        dc.LineTo(cx - 20, 80);
        Font f;
        f.CreateFont(-16, 0, 0, 0, FW_NORMAL, false, false, false, SHIFTJIS_CHARSET, FIXED_PITCH, "ＭＳ ゴシック");
        dc.SelectFont(f);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.TextOut(20, 40, "池袋　椎名町　東長崎　列車番号 1234");
        dc.SelectBrush(Brush(RGB(255, 0, 0)));
        dc.SelectPen(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
        dc.Rectangle(60, 74, 90, 86);
    }
};

TEST(Screenshot, DemoFrameAndDialogRenderJapaneseText) {
    EnsureApplication();
    SetResourceLanguage(LANG_ID_JAPANESE);
    RegisterMenus(kDemoMenus, std::size(kDemoMenus));
    RegisterToolbars(kDemoToolbars, std::size(kDemoToolbars));
    RegisterDialogs(kDemoDialogs, std::size(kDemoDialogs));
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    DemoFrame frame;
    ASSERT_TRUE(frame.Create("運行管理盤ウインドウ No.0 池袋－東長崎", WS_OVERLAPPEDWINDOW, Rect{0, 0, 420, 160},
                             nullptr, 9501));
    frame.EnableBackBuffer(RGB(0, 0, 0));
    ASSERT_TRUE(frame.CreateToolBar(9513));
    frame.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    QImage shot = WidgetOf(&frame)->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The toolbar covers the top of the black client area with its own background.
    QWidget* client = frame.Impl()->client;
    QPoint top = client->mapTo(WidgetOf(&frame), QPoint(client->width() - 5, 5));
    EXPECT_NE(QColor(0, 0, 0), shot.pixelColor(top));
    if (dir) shot.save(QString::fromUtf8(dir) + "/frame.png");

    Dialog dlg(9502, &frame);
    QImage dialogShot;
    Dialog::SetModalHook([&](Dialog& d) {
        d.CheckRadioButton(1309, 1310, 1310);
        d.SetDlgItemText(1091, "手動ロールバック");
        d.GetListBox(1266).AddString("06:00:00　初期状態");
        d.GetListBox(1266).AddString("06:12:30　手動ロールバック");
        d.GetComboBox(1124).AddString("全て");
        d.GetComboBox(1124).SetCurSel(0);
        Application::ProcessEvents();
        dialogShot = WidgetOf(&d)->grab().toImage();
        d.EndDialog(2);
    });
    EXPECT_EQ(2, dlg.DoModal());
    Dialog::SetModalHook(nullptr);
    ASSERT_FALSE(dialogShot.isNull());
    if (dir) dialogShot.save(QString::fromUtf8(dir) + "/dialog.png");
}

}  // namespace
