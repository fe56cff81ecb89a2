// A demo frame and dialog, checked in their pictures; set VELMORA_SCREENSHOT_DIR to keep the
// pictures as PNG files.
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace {

using namespace plat;

// Builds a demo frame and a demo dialog from resource tables held here, grabs each window into an
// image and judges the pixels. The tables are registered under the ids with which the windows are
// then created, so registration and the language setting come first. The frame draws fixed shapes
// at known client coordinates, and its test maps those coordinates into the picture to tell
// expected ink from stray ink. The dialog is filled, grabbed and closed from inside a modal hook,
// and its label is then checked against cells worked out from font metrics.
const MenuItemResource kDemoMenu[] = {
    {MR_POPUP, 0, "ファイル(&F)"}, {MR_ITEM, 40026, "ダイヤデータを開く(&O)"}, {MR_END},
    {MR_POPUP, 0, "シミュレート(&S)"}, {MR_ITEM, 40031, "スタート"}, {MR_END},
    {MR_POPUP, 0, "ウインドウ(&W)"}, {MR_ITEM, 40035, "ダイヤグラムウインドウ"}, {MR_END},
};
const MenuResource kDemoMenus[] = {{9501, LANG_ID_JAPANESE, kDemoMenu, std::size(kDemoMenu)}};
const ToolbarButtonResource kDemoButtons[] = {{40475, "開始"}, {40477, "停止"}, {0}, {40465, "横拡大"}};
const ToolbarResource kDemoToolbars[] = {{9513, kDemoButtons, std::size(kDemoButtons)}};
// The dialog test's hook addresses 1309, 1310, 1091, 1266 and 1124 by number, so those ids must
// stay in step with it. The label "名称(&N)" has id -1 and is found by its text instead.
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

// The frame's text, one character a piece, so that each character's cell can be found from the
// extents of the pieces before it. Three of them are ideographic spaces.
const char* const kTextPieces[] = {"池", "袋", "　", "椎", "名", "町", "　", "東", "長", "崎",
                                   "　", "列", "車", "番", "号", " ",  "1",  "2",  "3",  "4"};
// Client coordinates of the text's top left corner, used both for drawing and for placing the
// measured cells.
constexpr int kTextX = 20, kTextY = 40;
const Rect kLine{20, 78, -20, 83};  // right: from the client's right edge (3-pixel pen at y 80)
// Right and bottom are exclusive: the box covers x 60 to 89 and y 74 to 85, which is 30 by 12, or
// 360 pixels.
const Rect kBox{60, 74, 90, 86};

// Shared by the drawing and the measuring code, so that the extents belong to the font that was
// drawn. A change here moves both together.
void SelectDemoFont(DC& dc, Font& f) {
    f.CreateFont(-16, 0, 0, 0, FW_NORMAL, false, false, false, SHIFTJIS_CHARSET, FIXED_PITCH, "ＭＳ ゴシック");
    dc.SelectFont(f);
}

// Joins the first pieces of the text. 0 gives an empty string, the start of the first cell, and
// the count must not exceed the size of kTextPieces.
std::string DemoText(size_t pieces = std::size(kTextPieces)) {
    std::string s;
    for (size_t i = 0; i < pieces; ++i) s += kTextPieces[i];
    return s;
}

class DemoFrame : public FrameWindow {
public:
    // Redraws the whole picture into the back buffer for the new size. The black fill comes first
    // to clear what was there, and the box comes last because it crosses the line at y 80 and must
    // stay pure red.
    void OnSize(unsigned, int cx, int cy) override {
        DC dc(BackBuffer());
        dc.FillSolidRect(Rect{0, 0, cx, cy}, RGB(0, 0, 0));
        dc.SelectPen(Pen(PS_SOLID, 3, RGB(255, 255, 0)));
        dc.MoveTo(20, 80);
        dc.LineTo(cx - 20, 80);
        Font f;
        SelectDemoFont(dc, f);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.TextOut(kTextX, kTextY, DemoText());
        dc.SelectBrush(Brush(RGB(255, 0, 0)));
        dc.SelectPen(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
        dc.Rectangle(kBox.left, kBox.top, kBox.right, kBox.bottom);
    }
};

// True when the channels sum to more than 384: white (765) and yellow (510) are lit, pure red
// (255) is not.
bool Lit(QColor c) { return c.red() + c.green() + c.blue() > 3 * 128; }
bool Black(QColor c) { return c.red() == 0 && c.green() == 0 && c.blue() == 0; }

// Counts the pixels that satisfy the predicate. QRect's right and bottom are inclusive, hence the
// <= in both loops. The predicate is a plain function pointer, so a lambda passed here cannot
// capture.
int CountIn(const QImage& img, const QRect& r, bool (*is)(QColor)) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += is(img.pixelColor(x, y));
    return n;
}

TEST(Screenshot, FrameDrawsItsJapaneseTextInsideTheTextExtentOnly) {
    EnsureApplication();
    SetResourceLanguage(LANG_ID_JAPANESE);
    RegisterMenus(kDemoMenus, std::size(kDemoMenus));
    RegisterToolbars(kDemoToolbars, std::size(kDemoToolbars));
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    DemoFrame frame;
    ASSERT_TRUE(frame.Create("運行管理盤ウインドウ No.0 池袋－東長崎", WS_OVERLAPPEDWINDOW, Rect{0, 0, 420, 160},
                             nullptr, 9501));
    frame.EnableBackBuffer(RGB(0, 0, 0));
    ASSERT_TRUE(frame.CreateToolBar(9513));
    frame.ShowWindow(SW_SHOW);
    // Lets the pending show, layout and size events run before the picture is taken.
    Application::ProcessEvents();
    QImage shot = WidgetOf(&frame)->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    if (dir) shot.save(QString::fromUtf8(dir) + "/frame.png");

    // Where the client area shows in the picture: the toolbar covers its top with its own
    // background, so it is no part of what the frame drew.
    QWidget* top = WidgetOf(&frame);
    QWidget* client = frame.Impl()->client;
    // Offset from client coordinates to picture coordinates; whatever the frame drew is looked up
    // with it added. This takes one picture pixel per widget unit.
    const QPoint origin = client->mapTo(top, QPoint(0, 0));
    const QRect clientArea(origin, client->size());
    auto* toolbar = top->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    const QRect toolbarArea(toolbar->mapTo(top, QPoint(0, 0)), toolbar->size());
    // The box is the lowest shape, ending at client y 86, so 90 rows below the toolbar's bottom
    // leave room for it.
    ASSERT_GT(clientArea.bottom(), toolbarArea.bottom() + 90) << "the drawing is visible";
    EXPECT_FALSE(Black(shot.pixelColor(clientArea.right() - 5, clientArea.top() + 5)))
        << "the toolbar over the client";

    // Each character's cell, from the extents the drawing surface measures.
    std::vector<QRect> cells;
    {
        DC dc(frame.BackBuffer());
        Font f;
        SelectDemoFont(dc, f);
        const int height = dc.GetTextExtent(DemoText()).cy;
        ASSERT_GE(height, 16);
        for (size_t i = 0; i < std::size(kTextPieces); ++i) {
            // Cell edges come from the widths of growing prefixes, not from single characters, so
            // rounding does not add up. With 16-pixel characters, piece 2 runs from 32 to 48 and
            // its cell starts at client x 52.
            const int x0 = dc.GetTextExtent(DemoText(i)).cx;
            const int x1 = dc.GetTextExtent(DemoText(i + 1)).cx;
            ASSERT_LT(x0, x1) << i;
            cells.push_back(QRect(origin + QPoint(kTextX + x0, kTextY), QSize(x1 - x0, height)));
        }
    }
    const QRect text = cells.front().united(cells.back());
    // The 15 full-width pieces at 16 pixels and the 5 half-width ones at 8 make at least 280.
    EXPECT_GE(text.width(), 15 * 16 + 5 * 8) << "full-width characters and half-width digits";

    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        const bool space = std::string(kTextPieces[i]) == "　" || std::string(kTextPieces[i]) == " ";
        // Away from the cell's edges, which a neighbour's anti-aliasing may touch.
        const int lit = CountIn(shot, cells[i].adjusted(1, 0, -1, 0), Lit);
        if (space) EXPECT_EQ(lit, 0) << "a space has no ink";
        else EXPECT_GE(lit, 6) << "each character has ink of its own";
    }
    // Different characters are different pictures (a font without them shows one box for all).
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j)
            if (std::string(kTextPieces[i]) != kTextPieces[j] && cells[i].size() == cells[j].size()) {
                // Pairs of unequal size are skipped because images of different sizes differ
                // anyway, which would prove nothing about the glyphs.
                EXPECT_TRUE(shot.copy(cells[i]) != shot.copy(cells[j])) << i << " and " << j;
            }

    // Outside the text, the line and the box the client area stays as filled: black.
    const QRect line(origin + QPoint(kLine.left - 2, kLine.top),
                     origin + QPoint(client->width() + kLine.right + 1, kLine.bottom));
    // QRect built from two points includes both, so 1 is taken off the exclusive right and bottom.
    const QRect box(origin + QPoint(kBox.left, kBox.top),
                    origin + QPoint(kBox.right - 1, kBox.bottom - 1));
    int stray = 0;
    for (int y = clientArea.top(); y <= clientArea.bottom(); ++y)
        for (int x = clientArea.left(); x <= clientArea.right(); ++x) {
            const QPoint p(x, y);
            // These areas may hold any colour; each remaining client pixel must be exactly black,
            // so even a faint grey counts as stray.
            if (toolbarArea.contains(p) || text.contains(p) || line.contains(p) || box.contains(p)) continue;
            stray += !Black(shot.pixelColor(p));
        }
    EXPECT_EQ(stray, 0) << "pixels drawn where nothing was";
    EXPECT_GT(CountIn(shot, box, [](QColor c) { return c == QColor(255, 0, 0); }), 200) << "the box is drawn";
}

TEST(Screenshot, DialogShowsItsJapaneseTexts) {
    EnsureApplication();
    SetResourceLanguage(LANG_ID_JAPANESE);
    RegisterDialogs(kDemoDialogs, std::size(kDemoDialogs));
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    Dialog dlg(9502, nullptr);
    QImage dialogShot;
    std::vector<QRect> cells;  // the label "名称(&N)": its two ideographs, then the rest
    QRect label;
    // The hook works on the live dialog and hands its results out through captured locals, which
    // must therefore outlive DoModal.
    Dialog::SetModalHook([&](Dialog& d) {
        d.CheckRadioButton(1309, 1310, 1310);
        d.SetDlgItemText(1091, "手動ロールバック");
        d.GetListBox(1266).AddString("06:00:00　初期状態");
        d.GetListBox(1266).AddString("06:12:30　手動ロールバック");
        d.GetComboBox(1124).AddString("全て");
        d.GetComboBox(1124).SetCurSel(0);
        Application::ProcessEvents();
        QWidget* w = WidgetOf(&d);
        dialogShot = w->grab().toImage();
        for (QLabel* l : w->findChildren<QLabel*>()) {
            // The shown text has lost the template's ampersand, so the comparison is with "名称(N)".
            if (l->text() != QString::fromUtf8(u8"名称(N)")) continue;
            // Left and top aligned: the characters follow each other from the contents' corner.
            const QRect c = l->contentsRect().translated(l->mapTo(w, QPoint(0, 0)));
            const QFontMetrics m(l->font());
            int x = c.left();
            for (const char* piece : {u8"名", u8"称", u8"(N)"}) {
                // Advances from the label's own font place the pieces side by side: each cell
                // starts where the previous one ended.
                const int adv = m.horizontalAdvance(QString::fromUtf8(piece));
                cells.push_back(QRect(x, c.top(), adv, m.height()));
                x += adv;
            }
            label = QRect(l->mapTo(w, QPoint(0, 0)), l->size());
        }
        // The hook's 2 must come back from DoModal, which shows that the dialog was closed from
        // here.
        d.EndDialog(2);
    });
    EXPECT_EQ(2, dlg.DoModal());
    // Removes the hook, since it refers to this test's locals and must not be called after they
    // are gone.
    Dialog::SetModalHook(nullptr);
    ASSERT_FALSE(dialogShot.isNull());
    if (dir) dialogShot.save(QString::fromUtf8(dir) + "/dialog.png");
    // One matching label adds three cells. None would leave 0 and two would give 6, so this also
    // guards the indexing of cells below.
    ASSERT_EQ(cells.size(), 3u) << "the static text is there, as its template has it";
    auto dark = [](QColor c) { return c.red() + c.green() + c.blue() < 3 * 128; };
    int inLabel = 0, inText = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) {
            const bool d = dark(dialogShot.pixelColor(x, y));
            inLabel += d;
            // Counts the dark pixels that also lie within the three cells. Equal totals mean that
            // the rest of the label, whose widget may be larger than its text, has no ink.
            inText += d && cells[0].united(cells[2]).contains(QPoint(x, y));
        }
    EXPECT_EQ(inText, inLabel) << "ink only where the text is";
    for (const QRect& c : cells) {
        int ink = 0;
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left() + 1; x < c.right(); ++x) ink += dark(dialogShot.pixelColor(x, y));
        EXPECT_GE(ink, 6) << "each part of the text has ink";
    }
    EXPECT_TRUE(dialogShot.copy(cells[0]) != dialogShot.copy(cells[1])) << "two characters, not two boxes";
}

}  // namespace
