#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QDropEvent>
#include <QUrl>
#include <QWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sys/message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"
#include "wait_until.h"

namespace {

using namespace plat;

const MenuItemResource kMenuJa[] = {
    {MR_POPUP, 0, "ファイル(&F)"},
    {MR_ITEM, 40026, "ダイヤデータを開く(&O)"},
    {MR_SEPARATOR},
    {MR_POPUP, 0, "最近(&R)"},
    {MR_ITEM, 40100, "一つ目"},
    {MR_END},
    {MR_ITEM, 40073, "終了(&X)", MF_GRAYED},
    {MR_END},
    {MR_POPUP, 0, "表示(&V)"},
    {MR_ITEM, 40262, "簡易表示", MF_CHECKED},
    {MR_END},
};
const MenuItemResource kMenuEn[] = {
    {MR_POPUP, 0, "&File"},
    {MR_ITEM, 40026, "&Open User Dia"},
    {MR_ITEM, 40073, "&Quit"},
    {MR_END},
};
const MenuItemResource kPopupJa[] = {
    {MR_POPUP, 0, "指令"},
    {MR_ITEM, 40092, "抑止"},
    {MR_ITEM, 40093, "通知運転"},
    {MR_END},
};
const MenuResource kMenus[] = {
    {9101, LANG_ID_JAPANESE, kMenuJa, std::size(kMenuJa)},
    {9101, LANG_ID_ENGLISH, kMenuEn, std::size(kMenuEn)},
    {9132, LANG_ID_JAPANESE, kPopupJa, std::size(kPopupJa)},
};
const ToolbarButtonResource kButtons[] = {
    {40475, "開始", "シミュレート開始"}, {0}, {40477, "停止", nullptr},
};
const ToolbarResource kToolbars[] = {{9113, kButtons, std::size(kButtons)}};

struct Registered {
    Registered() {
        RegisterMenus(kMenus, std::size(kMenus));
        RegisterToolbars(kToolbars, std::size(kToolbars));
    }
};

// A frame that records what reaches its handlers.
class RecordingFrame : public FrameWindow {
public:
    std::vector<std::string> log;
    std::vector<unsigned> keys;
    std::vector<unsigned> commands;
    std::vector<unsigned> timers;
    std::vector<std::pair<int, int>> scrolls;
    int popups = 0;
    bool closeRefused = false;
    bool deleteSelfOnCommand = false;
    bool moveThumb = true;

    void OnKeyDown(unsigned vk, unsigned, unsigned) override { keys.push_back(vk); }
    bool OnCommand(unsigned id, int) override {
        commands.push_back(id);
        if (deleteSelfOnCommand) delete this;
        return true;
    }
    void OnTimer(unsigned id) override { timers.push_back(id); }
    void OnInitMenuPopup(Menu& popup, unsigned index, bool) override {
        ++popups;
        // The kind of change a program makes before a popup shows.
        if (index == 1) popup.CheckMenuItem(40262, MF_BYCOMMAND | MF_UNCHECKED);
    }
    void OnClose() override {
        log.push_back("close");
        if (!closeRefused) DestroyWindow();
    }
    void OnSize(unsigned type, int cx, int cy) override {
        log.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnVScroll(int code, int pos) override {
        scrolls.push_back({code, pos});
        if (!moveThumb) return;
        int p = GetScrollPos(SB_VERT);
        if (code == SB_LINEDOWN) SetScrollPos(SB_VERT, p + 1);
        if (code == SB_PAGEDOWN) SetScrollPos(SB_VERT, p + 10);
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        static Registered registered;
        EnsureApplication();
        SetResourceLanguage(LANG_ID_JAPANESE);
    }
    void TearDown() override {
        Menu::SetPopupResponder(nullptr);
        Application::ProcessEvents();
    }
};

QWidget* TopOf(Window& w) { return WidgetOf(&w); }

TEST_F(WindowTest, FrameWithMenuRoutesCommandsAndPopupHook) {
    RecordingFrame f;
    ASSERT_TRUE(f.Create("運行管理盤ウインドウ", WS_OVERLAPPEDWINDOW, Rect{10, 20, 410, 320}, nullptr, 9101));
    f.ShowWindow(SW_SHOWNORMAL);
    Application::ProcessEvents();
    EXPECT_EQ("運行管理盤ウインドウ", f.GetWindowText());
    EXPECT_EQ(QString::fromUtf8(u8"運行管理盤ウインドウ"), TopOf(f)->windowTitle());

    Menu* m = f.GetMenu();
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(2, m->GetMenuItemCount());
    EXPECT_EQ(-1, m->GetMenuItemID(0));
    Menu* file = m->GetSubMenu(0);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(4, file->GetMenuItemCount());
    EXPECT_EQ(40026, file->GetMenuItemID(0));
    EXPECT_EQ(0, file->GetMenuItemID(1));
    EXPECT_EQ(-1, file->GetMenuItemID(2));
    EXPECT_EQ("一つ目", m->GetMenuString(40100, MF_BYCOMMAND));
    EXPECT_EQ(static_cast<int>(MF_GRAYED), m->GetMenuState(40073, MF_BYCOMMAND));
    EXPECT_EQ(static_cast<int>(MF_CHECKED), m->GetMenuState(40262, MF_BYCOMMAND));

    // Every command action carries its id as objectName; triggering it reaches OnCommand.
    auto* bar = TopOf(f)->findChild<QMenuBar*>();
    ASSERT_NE(nullptr, bar);
    ASSERT_EQ(2, bar->actions().size());
    EXPECT_EQ(QString::fromUtf8(u8"ファイル(&F)"), bar->actions()[0]->text());
    QMenu* fileQ = bar->actions()[0]->menu();
    ASSERT_NE(nullptr, fileQ);
    QAction* open = fileQ->findChild<QAction*>("40026");
    ASSERT_NE(nullptr, open);
    open->trigger();
    ASSERT_EQ(1u, f.commands.size());
    EXPECT_EQ(40026u, f.commands[0]);

    // The popup hook runs before a popup shows and may change it.
    QMenu* viewQ = bar->actions()[1]->menu();
    QMetaObject::invokeMethod(viewQ, "aboutToShow");
    EXPECT_EQ(1, f.popups);
    EXPECT_EQ(0, m->GetMenuState(40262, MF_BYCOMMAND));

    // Changes by command reach the Qt actions.
    EXPECT_EQ(static_cast<int>(MF_GRAYED), m->EnableMenuItem(40073, MF_BYCOMMAND | MF_ENABLED));
    EXPECT_TRUE(fileQ->findChild<QAction*>("40073")->isEnabled());
    EXPECT_TRUE(m->SetMenuItemText(40026, MF_BYCOMMAND, "開く"));
    EXPECT_EQ(QString::fromUtf8(u8"開く"), open->text());
    EXPECT_TRUE(m->RemoveMenu(40100, MF_BYCOMMAND));
    EXPECT_EQ(-1, m->GetMenuState(40100, MF_BYCOMMAND));
    EXPECT_FALSE(m->RemoveMenu(40100, MF_BYCOMMAND));
}

// Choosing an item does not change its check: only the program does, so a command that was
// refused or did nothing leaves the tick as it stood.
TEST_F(WindowTest, ChoosingAnItemLeavesItsCheckToTheProgram) {
    RecordingFrame f;
    ASSERT_TRUE(f.Create("ticks", WS_OVERLAPPEDWINDOW, Rect{10, 20, 410, 320}, nullptr, 9101));
    Menu* m = f.GetMenu();
    ASSERT_NE(nullptr, m);
    auto* bar = TopOf(f)->findChild<QMenuBar*>();
    ASSERT_TRUE(bar && bar->actions().size() == 2);
    QAction* plain = bar->actions()[0]->menu()->findChild<QAction*>("40026");
    QAction* checked = bar->actions()[1]->menu()->findChild<QAction*>("40262");
    ASSERT_TRUE(checked && plain);
    m->CheckMenuItem(40026, MF_BYCOMMAND | MF_CHECKED);
    m->CheckMenuItem(40026, MF_BYCOMMAND | MF_UNCHECKED);
    checked->trigger();
    plain->trigger();
    ASSERT_EQ(2u, f.commands.size());
    EXPECT_EQ(static_cast<int>(MF_CHECKED), m->GetMenuState(40262, MF_BYCOMMAND));
    EXPECT_EQ(0, m->GetMenuState(40026, MF_BYCOMMAND));
}

// An item whose tick was taken off looks like one that never had it: no empty box beside it.
TEST_F(WindowTest, AnUntickedItemShowsNoCheckBox) {
    RecordingFrame f;
    ASSERT_TRUE(f.Create("ticks", WS_OVERLAPPEDWINDOW, Rect{10, 20, 410, 320}, nullptr, 9101));
    Menu* m = f.GetMenu();
    ASSERT_NE(nullptr, m);
    auto* bar = TopOf(f)->findChild<QMenuBar*>();
    ASSERT_TRUE(bar && bar->actions().size() == 2);
    QAction* item = bar->actions()[0]->menu()->findChild<QAction*>("40026");
    ASSERT_NE(nullptr, item);
    EXPECT_FALSE(item->isCheckable());
    m->CheckMenuItem(40026, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(static_cast<int>(MF_CHECKED), m->CheckMenuItem(40026, MF_BYCOMMAND | MF_UNCHECKED));
    EXPECT_FALSE(item->isCheckable());
    EXPECT_EQ(0, m->GetMenuState(40026, MF_BYCOMMAND));
    m->CheckMenuItem(40026, MF_BYCOMMAND | MF_UNCHECKED);  // never ticked: stays a plain item
    EXPECT_FALSE(item->isCheckable());
}

TEST_F(WindowTest, EnglishMenuVariantFollowsResourceLanguage) {
    SetResourceLanguage(LANG_ID_ENGLISH);
    auto m = Menu::LoadMenu(9101);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(1, m->GetMenuItemCount());
    EXPECT_EQ("&Open User Dia", m->GetMenuString(40026, MF_BYCOMMAND));
    // Only a Japanese variant: it is used in English too.
    auto p = Menu::LoadMenu(9132);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, Menu::LoadMenu(4242));
}

TEST_F(WindowTest, PopupBuiltAtRunTime) {
    RecordingFrame f;
    ASSERT_TRUE(f.Create("popup", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 200}));
    auto res = Menu::LoadMenu(9132);
    Menu* popup = res->GetSubMenu(0);
    ASSERT_NE(nullptr, popup);
    // Groups inserted at the top, each with a disabled caption and separators.
    popup->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR, 0, "");
    popup->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR, 0, "");
    popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, 128, "転換");
    popup->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR, 0, "");
    popup->InsertMenu(0, MF_BYPOSITION | MF_STRING | MF_DISABLED, 0, "ポイント 12");
    auto sub = Menu::CreatePopupMenu();
    sub->AppendMenu(MF_STRING, 40104, "20分");
    sub->AppendMenu(MF_STRING, 40105, "15分");
    popup->AppendPopup(std::move(sub), "延発");
    popup->CheckMenuItem(40105, MF_BYCOMMAND | MF_CHECKED);
    ASSERT_EQ(8, popup->GetMenuItemCount());
    EXPECT_EQ("ポイント 12", popup->GetMenuString(0, MF_BYPOSITION));
    EXPECT_EQ(static_cast<int>(MF_GRAYED), popup->GetMenuState(0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(128, popup->GetMenuItemID(2));
    EXPECT_EQ(40092, popup->GetMenuItemID(5));
    EXPECT_EQ(static_cast<int>(MF_CHECKED), popup->GetMenuState(40105, MF_BYCOMMAND));
    EXPECT_TRUE(popup->RemoveMenu(40093, MF_BYCOMMAND));

    // Scripted choice: the command is posted to the owner after the menu closes.
    Point seen{};
    Menu::SetPopupResponder([&](Menu& menu, Point at) {
        seen = at;
        return menu.GetMenuItemID(2);
    });
    EXPECT_EQ(1, popup->TrackPopupMenu(TPM_LEFTALIGN, 50, 60, &f));
    EXPECT_EQ(50, seen.x);
    EXPECT_TRUE(f.commands.empty());
    Application::ProcessEvents();
    ASSERT_EQ(1u, f.commands.size());
    EXPECT_EQ(128u, f.commands[0]);
    EXPECT_EQ(1, f.popups);
    EXPECT_EQ(128, popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &f));
    Application::ProcessEvents();
    EXPECT_EQ(1u, f.commands.size());

    // The real menu: choose an action of the shown QMenu.
    Menu::SetPopupResponder(nullptr);
    QTimer::singleShot(50, [] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!shown) return;
        QAction* a = shown->findChild<QAction*>("40092");
        if (a) {
            shown->setActiveAction(a);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(shown, &enter);
        } else {
            shown->close();
        }
    });
    EXPECT_EQ(40092, popup->TrackPopupMenu(TPM_RETURNCMD, 30, 30, &f));
}

TEST_F(WindowTest, ToolbarButtonsSendCommands) {
    RecordingFrame f;
    ASSERT_TRUE(f.Create("tb", WS_OVERLAPPEDWINDOW, Rect{0, 0, 300, 200}));
    ASSERT_TRUE(f.CreateToolBar(9113));
    EXPECT_FALSE(f.CreateToolBar(1));
    f.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    auto* tb = TopOf(f)->findChild<QToolBar*>();
    ASSERT_NE(nullptr, tb);
    EXPECT_TRUE(tb->isVisible());
    EXPECT_EQ(FrameWindow::ToolBarHeight(), tb->height());
    QAction* stop = tb->findChild<QAction*>("40477");
    ASSERT_NE(nullptr, stop);
    stop->trigger();
    ASSERT_EQ(1u, f.commands.size());
    EXPECT_EQ(40477u, f.commands[0]);
    f.CheckToolBarButton(40475, true);
    EXPECT_TRUE(tb->findChild<QAction*>("40475")->isChecked());
    f.ShowToolBar(false);
    EXPECT_FALSE(tb->isVisible());
    EXPECT_FALSE(f.IsToolBarVisible());
}

TEST_F(WindowTest, KeysReachOnKeyDownAsVirtualKeys) {
    RecordingFrame f;
    ASSERT_TRUE(f.Create("keys", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 100}));
    f.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    QWidget* client = f.Impl()->client;
    for (auto k : {Qt::Key_A, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Backslash}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    QKeyEvent pad(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5");
    QApplication::sendEvent(client, &pad);
    // Alt with a letter opens a menu; the window sees no key of it.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_W, Qt::AltModifier, "w");
    QApplication::sendEvent(client, &alt);
    std::vector<unsigned> expected{'A', VK_SPACE, VK_TAB, VK_OEM_5, VK_NUMPAD0 + 5};
    EXPECT_EQ(expected, f.keys);
}

// Shift and Ctrl as each handler reads them from the key state.
class ModifierFrame : public FrameWindow {
public:
    struct Seen {
        unsigned what;
        bool shift, ctrl;
    };
    std::vector<Seen> seen;
    std::function<void()> duringKey;

    void Note(unsigned what) {
        seen.push_back({what, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0});
    }
    void OnKeyDown(unsigned vk, unsigned, unsigned) override {
        Note(vk);
        if (duringKey) {
            auto inner = std::move(duringKey);
            inner();
            Note(vk);  // the key's own state again once the inner event is done
        }
    }
    void OnLButtonDown(unsigned, Point) override { Note(1); }
    bool OnMouseWheel(unsigned, short, Point) override {
        Note(2);
        return true;
    }
};

TEST_F(WindowTest, HandlersReadTheModifiersTheirEventHad) {
    ModifierFrame f;
    ASSERT_TRUE(f.Create("mods", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 100}));
    f.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    QWidget* client = f.Impl()->client;
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(client, &e);
    };
    key(Qt::Key_2, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    // A key typed ahead is read with its own state, not with that of the key before it.
    key(Qt::Key_V, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(client, &press);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(client, &wheel);
    // An event handled while a key's handler runs (a modal loop) has its own state.
    f.duringKey = [&] { key(Qt::Key_A, Qt::NoModifier); };
    key(Qt::Key_B, Qt::ShiftModifier);
    struct Want {
        unsigned what;
        bool shift, ctrl;
    } const want[] = {{'2', true, false}, {VK_RIGHT, true, true}, {'V', false, false}, {1, false, true},
                      {2, true, false},   {'B', true, false},     {'A', false, false}, {'B', true, false}};
    ASSERT_EQ(std::size(want), f.seen.size());
    for (std::size_t i = 0; i < f.seen.size(); ++i) {
        EXPECT_EQ(want[i].what, f.seen[i].what) << i;
        EXPECT_EQ(want[i].shift, f.seen[i].shift) << i;
        EXPECT_EQ(want[i].ctrl, f.seen[i].ctrl) << i;
    }
}

TEST(KeyTranslation, TableOfQtKeys) {
    struct Case {
        int key;
        bool keypad;
        unsigned scan;
        unsigned vk;
    } cases[] = {
        {Qt::Key_A, false, 0, 'A'},           {Qt::Key_Z, false, 0, 'Z'},
        {Qt::Key_0, false, 0, '0'},           {Qt::Key_9, false, 0, '9'},
        {Qt::Key_0, true, 0, VK_NUMPAD0},     {Qt::Key_9, true, 0, VK_NUMPAD9},
        {Qt::Key_Asterisk, true, 0, VK_MULTIPLY}, {Qt::Key_Plus, true, 0, VK_ADD},
        {Qt::Key_Minus, true, 0, VK_SUBTRACT},    {Qt::Key_Period, true, 0, VK_DECIMAL},
        {Qt::Key_Slash, true, 0, VK_DIVIDE},      {Qt::Key_Enter, true, 0, VK_RETURN},
        {Qt::Key_Return, false, 0, VK_RETURN},    {Qt::Key_Escape, false, 0, VK_ESCAPE},
        {Qt::Key_Backspace, false, 0, VK_BACK},   {Qt::Key_Delete, false, 0, VK_DELETE},
        {Qt::Key_Insert, false, 0, VK_INSERT},    {Qt::Key_Pause, false, 0, VK_PAUSE},
        {Qt::Key_Shift, false, 0, VK_SHIFT},      {Qt::Key_Control, false, 0, VK_CONTROL},
        {Qt::Key_Left, false, 0, VK_LEFT},        {Qt::Key_Down, false, 0, VK_DOWN},
        {Qt::Key_PageUp, false, 0, VK_PRIOR},     {Qt::Key_PageDown, false, 0, VK_NEXT},
        {Qt::Key_F1, false, 0, VK_F1},            {Qt::Key_F12, false, 0, VK_F12},
        // Punctuation of the Japanese keyboard, unshifted and shifted.
        {Qt::Key_Colon, false, 0, 0xBA},      {Qt::Key_Asterisk, false, 0, 0xBA},
        {Qt::Key_Semicolon, false, 0, 0xBB},  {Qt::Key_Plus, false, 0, 0xBB},
        {Qt::Key_Comma, false, 0, 0xBC},      {Qt::Key_Less, false, 0, 0xBC},
        {Qt::Key_Minus, false, 0, 0xBD},      {Qt::Key_Equal, false, 0, 0xBD},
        {Qt::Key_Period, false, 0, 0xBE},     {Qt::Key_Greater, false, 0, 0xBE},
        {Qt::Key_Slash, false, 0, 0xBF},      {Qt::Key_Question, false, 0, 0xBF},
        {Qt::Key_At, false, 0, 0xC0},         {Qt::Key_QuoteLeft, false, 0, 0xC0},
        {Qt::Key_BracketLeft, false, 0, 0xDB}, {Qt::Key_BraceLeft, false, 0, 0xDB},
        {Qt::Key_Backslash, false, 0, 0xDC},  {Qt::Key_Bar, false, 0, 0xDC},
        {Qt::Key_yen, false, 0, 0xDC},
        {Qt::Key_BracketRight, false, 0, 0xDD}, {Qt::Key_BraceRight, false, 0, 0xDD},
        {Qt::Key_AsciiCircum, false, 0, 0xDE}, {Qt::Key_AsciiTilde, false, 0, 0xDE},
        {Qt::Key_Underscore, false, 0, 0xE2},
        // The ro key gives a backslash too; its scan code tells it from the yen key.
        {Qt::Key_Backslash, false, 97, 0xE2}, {Qt::Key_Backslash, false, 132, 0xDC},
        // Shifted digits give the digit key.
        {Qt::Key_Exclam, false, 0, '1'},      {Qt::Key_ParenLeft, false, 0, '8'},
        // The top row by its key codes, whatever the layout's shifted characters are: Shift+2,
        // Shift+7 and Shift+0 of a US keyboard, Shift+2 of a Japanese one, and 1 unshifted.
        {Qt::Key_At, false, 11, '2'},         {Qt::Key_Ampersand, false, 16, '7'},
        {Qt::Key_ParenRight, false, 19, '0'}, {Qt::Key_QuoteDbl, false, 11, '2'},
        {Qt::Key_1, false, 10, '1'},
        // The keys elsewhere keep their meaning: "@" of a Japanese keyboard, keypad 2.
        {Qt::Key_At, false, 34, 0xC0},        {Qt::Key_2, true, 88, VK_NUMPAD0 + 2},
        // The quote key of a US keyboard is no digit, nor is the "#" key of a UK one; a key
        // without a key code still reads the Japanese shifted digits.
        {Qt::Key_Apostrophe, false, 48, 0},   {Qt::Key_QuoteDbl, false, 48, 0},
        {Qt::Key_NumberSign, false, 51, 0},   {Qt::Key_Apostrophe, false, 0, '7'},
        {Qt::Key_unknown, false, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.vk, VirtualKeyFromQt(c.key, c.keypad, c.scan)) << "key 0x" << std::hex << c.key;
}

// When a timer fires next, from the times its firings were due and the time it is armed.
TEST(TimerSchedule, EachPeriodCountsFromThePreviousFiring) {
    constexpr std::int64_t ms = 1000000;
    struct Case {
        std::int64_t now, period;
        bool fired;
        std::int64_t lastDue, due;
    } const cases[] = {
        {100 * ms, 4 * ms, false, 0, 104 * ms},       // not fired yet: a period from now
        {101 * ms, 4 * ms, true, 100 * ms, 104 * ms},  // re-armed 1 ms into the firing's work
        {103 * ms, 4 * ms, true, 100 * ms, 104 * ms},
        {104 * ms, 4 * ms, true, 100 * ms, 104 * ms},  // the work took the whole period: at once
        {109 * ms, 4 * ms, true, 100 * ms, 109 * ms},  // longer: at once, nothing made up
        {150 * ms, 1000 * ms, true, 100 * ms, 1100 * ms},  // another period, set between firings
        {150 * ms, 1 * ms, true, 100 * ms, 150 * ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.due, NextTimerDue(c.now, c.period, c.fired, c.lastDue)) << c.now / ms << " ms";
    // Waits are whole milliseconds, to the nearest.
    EXPECT_EQ(0, TimerWait(10 * ms, 9 * ms));
    EXPECT_EQ(0, TimerWait(10 * ms, 10 * ms + ms / 2 - 1));
    EXPECT_EQ(1, TimerWait(10 * ms, 10 * ms + ms / 2));
    EXPECT_EQ(4, TimerWait(10 * ms, 14 * ms));
    // A 4 ms timer whose every firing does 3 ms of work before it re-arms: a thousand firings
    // take 4 s, not the 7 s of periods that start after the work.
    std::int64_t due = NextTimerDue(0, 4 * ms, false, 0);
    for (int k = 1; k <= 1000; ++k) {
        const std::int64_t firedAt = due;
        due = NextTimerDue(firedAt + 3 * ms, 4 * ms, true, firedAt);
    }
    EXPECT_EQ(1001 * 4 * ms, due);
}

TEST_F(WindowTest, TimersFireReplaceAndStop) {
    // Driven by the timers' own firings, never by how long the loop ran: a timer of an hour
    // never fires here, and a timer that fires counts the loop's turns for the others.
    RecordingFrame f;
    ASSERT_TRUE(f.Create("timer", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}));
    auto fired = [&](unsigned id) { return size_t(std::count(f.timers.begin(), f.timers.end(), id)); };
    auto turn = [] { Application::ProcessEventsFor(5); };
    constexpr unsigned kHour = 3600 * 1000;
    ASSERT_TRUE(f.SetTimer(12, 1));
    ASSERT_TRUE(f.SetTimer(13, kHour));
    EXPECT_TRUE(testwait::WaitUntil([&] { return fired(12) >= 10; }, turn)) << "a timer repeats";
    EXPECT_EQ(0u, fired(13));
    // Setting id 12 again replaces it: a 1 ms timer left running would fire before timer 5 does.
    ASSERT_TRUE(f.SetTimer(12, kHour));
    f.timers.clear();
    ASSERT_TRUE(f.SetTimer(5, 10));
    EXPECT_TRUE(testwait::WaitUntil([&] { return fired(5) >= 3; }, turn));
    EXPECT_EQ(0u, fired(12));
    EXPECT_TRUE(f.KillTimer(12));
    EXPECT_FALSE(f.KillTimer(12));
    // A killed timer stops while one of the same period, started after it, goes on.
    EXPECT_TRUE(f.KillTimer(5));
    f.timers.clear();
    ASSERT_TRUE(f.SetTimer(6, 10));
    EXPECT_TRUE(testwait::WaitUntil([&] { return fired(6) >= 3; }, turn));
    EXPECT_EQ(0u, fired(5));
    EXPECT_TRUE(f.KillTimer(6));
}

// Each firing of a timer tells whether nothing but that firing ran since the mark the firing
// before took: whatever another window is sent or handles in between, it is not.
TEST_F(WindowTest, ATimerFiringTellsWhetherAnythingElseRanSinceTheFiringBefore) {
    struct Marking : FrameWindow {
        std::vector<bool> alone;
        bool marked = false;
        unsigned mark = 0;
        void OnTimer(unsigned) override {
            if (marked) alone.push_back(OnlyThisTimerFiringSince(mark));
            marked = true;
            mark = DeliverySerial();
        }
    } f;
    RecordingFrame other;
    // A window whose timer runs nothing while the marking one works.
    struct Idle : FrameWindow {
        void OnTimer(unsigned) override { ForgetIdleTimerFiring(); }
    } idle;
    ASSERT_TRUE(f.Create("marking", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}));
    ASSERT_TRUE(other.Create("other", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}));
    ASSERT_TRUE(idle.Create("idle", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}));
    f.ShowWindow(SW_SHOW);
    other.ShowWindow(SW_SHOW);
    auto turn = [] { Application::ProcessEvents(); };
    ASSERT_TRUE(f.SetTimer(1, 1));
    struct Case {
        const char* name;
        std::function<void()> run;
        bool alone;
    };
    QWidget* client = other.Impl()->client;
    const Case cases[] = {
        {"nothing", [] {}, true},
        // Before any case that leaves something behind for the loop to deliver.
        {"another timer that ran nothing", [&] { idle.SetTimer(3, 1); }, true},
        {"a key beside a timer that ran nothing",
         [&] {
             idle.SetTimer(3, 1);
             QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
             QApplication::sendEvent(client, &e);
         },
         false},
        {"a key",
         [&] {
             QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
             QApplication::sendEvent(client, &e);
         },
         false},
        {"a handler called", [&] { other.SendMessage(WM_USER + 1); }, false},
        {"a message posted", [&] { other.PostMessage(WM_USER + 1); }, false},
        {"a paint", [&] { other.Invalidate(); }, false},
        {"another timer", [&] { other.SetTimer(3, 1); }, false},
        {"a call of the layer's own", [] { QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection); }, false},
        {"nothing again", [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From a firing that saw nothing else; what the loop delivers may come before the next
        // firing or after it.
        ASSERT_TRUE(testwait::WaitUntil([&] { return !f.alone.empty() && f.alone.back(); }, turn));
        const std::size_t n = f.alone.size();
        c.run();
        ASSERT_TRUE(testwait::WaitUntil([&] { return f.alone.size() >= n + 2; }, turn));
        EXPECT_EQ(c.alone, f.alone[n] && f.alone[n + 1]);
        other.KillTimer(3);
        idle.KillTimer(3);
    }
    EXPECT_FALSE(OnlyThisTimerFiringSince(f.mark));  // outside a firing
    EXPECT_TRUE(f.KillTimer(1));
}

TEST_F(WindowTest, SendAndPostPrivateMessages) {
    struct Target : FrameWindow {
        std::vector<unsigned> got;
        LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM) override {
            got.push_back(msg);
            return static_cast<LRESULT>(w) + 1;
        }
    };
    Target t;
    ASSERT_TRUE(t.Create("t", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}));
    EXPECT_EQ(8, t.SendMessage(WM_USER + 0x124, 7));
    ASSERT_EQ(1u, t.got.size());
    t.PostMessage(WM_USER + 0x133);
    EXPECT_EQ(1u, t.got.size());
    Application::ProcessEvents();
    ASSERT_EQ(2u, t.got.size());
    EXPECT_EQ(WM_USER + 0x133, t.got[1]);
    // A message posted to a window that is gone by then is dropped.
    auto* gone = new Target;
    ASSERT_TRUE(gone->Create("g", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}));
    gone->PostMessage(WM_USER + 1);
    delete gone;
    Application::ProcessEvents();
}

TEST_F(WindowTest, CloseIsInterceptedAndWindowMayDeleteItselfInAHandler) {
    auto* f = new RecordingFrame;
    ASSERT_TRUE(f->Create("close", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}, nullptr, 9101));
    f->ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    f->closeRefused = true;
    TopOf(*f)->close();
    EXPECT_TRUE(f->IsWindow());
    ASSERT_EQ(1u, std::count(f->log.begin(), f->log.end(), "close"));
    // Deleted from inside its own menu command: the Qt side goes later, nothing touches f.
    f->deleteSelfOnCommand = true;
    QMenuBar* bar = TopOf(*f)->findChild<QMenuBar*>();
    QPointer<QMenuBar> guard(bar);
    // Qt goes on with the chosen menu after the command returns: it must outlive the handler.
    QPointer<QMenu> chosen(bar->actions()[0]->menu());
    chosen->findChild<QAction*>("40026")->trigger();
    EXPECT_FALSE(chosen.isNull());
    Application::ProcessEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(chosen.isNull());
}

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwner) {
    auto* owner = new RecordingFrame;
    RecordingFrame child;
    ASSERT_TRUE(owner->Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 300, 300}));
    ASSERT_TRUE(child.Create("child", WS_OVERLAPPEDWINDOW | WS_EX_TOOLWINDOW, Rect{10, 10, 200, 200}, owner, 0,
                             WS_EX_TOOLWINDOW));
    EXPECT_TRUE(child.IsToolWindow());
    EXPECT_EQ(WidgetOf(owner), WidgetOf(&child)->parentWidget());
    delete owner;
    Application::ProcessEvents();
    EXPECT_FALSE(child.IsWindow());
    child.SetWindowText("no window");  // harmless
    EXPECT_EQ("", child.GetWindowText());
}

// Raising the owner raises its shown windows after it, so they stay in front of it.
TEST_F(WindowTest, OwnedWindowsAreRaisedAfterTheirOwner) {
    RecordingFrame owner, first, hidden, second, ownedByFirst, minimised;
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 300, 300}));
    ASSERT_TRUE(first.Create("first", WS_OVERLAPPEDWINDOW, Rect{10, 10, 200, 200}, &owner));
    ASSERT_TRUE(hidden.Create("hidden", WS_OVERLAPPEDWINDOW, Rect{20, 20, 200, 200}, &owner));
    ASSERT_TRUE(second.Create("second", WS_OVERLAPPEDWINDOW, Rect{30, 30, 200, 200}, &owner));
    ASSERT_TRUE(ownedByFirst.Create("owned by first", WS_OVERLAPPEDWINDOW, Rect{40, 40, 200, 200}, &first));
    ASSERT_TRUE(minimised.Create("minimised", WS_OVERLAPPEDWINDOW, Rect{50, 50, 200, 200}, &owner));
    // The owned windows are shown first, as the main window opens its windows before it shows itself.
    for (RecordingFrame* w : {&first, &second, &ownedByFirst}) w->ShowWindow(SW_SHOW);
    minimised.ShowWindow(SW_SHOWMINIMIZED);
    owner.ShowWindow(SW_SHOWNORMAL);
    Application::ProcessEvents();
    EXPECT_EQ(std::vector<QWidget*>({TopOf(owner), TopOf(first), TopOf(second), TopOf(ownedByFirst)}),
              RaiseOrder(TopOf(owner)));
    EXPECT_EQ(std::vector<QWidget*>({TopOf(first), TopOf(ownedByFirst)}), RaiseOrder(TopOf(first)));
    EXPECT_TRUE(RaiseOrder(nullptr).empty());
}

// The top-most and tool-window flags change on the window as it is: a window made anew would come
// up in front of the windows it owns (an open dialog of it among them).
TEST_F(WindowTest, TopMostAndToolFlagsChangeTheShownWindowInPlace) {
    RecordingFrame owner, owned;
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 300, 300}));
    ASSERT_TRUE(owned.Create("owned", WS_OVERLAPPEDWINDOW, Rect{10, 10, 200, 200}, &owner));
    owner.ShowWindow(SW_SHOWNORMAL);
    owned.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    QWidget* top = TopOf(owner);
    const QWindow* native = top->windowHandle();
    ASSERT_NE(nullptr, native);
    const WId id = top->winId();
    // Making a window anew hides it on the way, whatever the platform.
    struct HideCount : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) ++hides;
            return false;
        }
    } hidden;
    top->installEventFilter(&hidden);
    const struct {
        bool topMost, tool;
    } kSteps[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (const auto& step : kSteps) {
        owner.SetTopMost(step.topMost);
        owner.SetToolWindow(step.tool);
        Application::ProcessEvents();
        EXPECT_EQ(native, top->windowHandle()) << step.topMost << step.tool;
        EXPECT_EQ(id, top->winId()) << step.topMost << step.tool;
        EXPECT_EQ(0, hidden.hides) << step.topMost << step.tool;
        EXPECT_TRUE(top->isVisible());
        EXPECT_TRUE(TopOf(owned)->isVisible());
        EXPECT_EQ(step.topMost, top->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(step.topMost, top->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(step.tool ? Qt::Tool : Qt::Window, top->windowType());
        EXPECT_EQ(step.tool ? Qt::Tool : Qt::Window, top->windowHandle()->type());
        EXPECT_EQ(step.topMost, owner.IsTopMost());
        EXPECT_EQ(step.tool, owner.IsToolWindow());
    }
    top->removeEventFilter(&hidden);
}

// An owned frame is of a kind the window system keeps in front of its owner, with the compact
// title bar and without it: as a plain window it was not tied to its owner, and clicking the
// owner (the main window's menu bar) brought the owner up over every window it owns.
TEST_F(WindowTest, AnOwnedFrameStaysTiedToItsOwnerWithAndWithoutTheToolStyle) {
    const struct {
        unsigned exStyle;
        bool toolAfter;
    } kCases[] = {{0, true}, {WS_EX_TOOLWINDOW, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.exStyle);
        RecordingFrame owner, owned;
        ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 300, 300}));
        ASSERT_TRUE(owned.Create("owned", WS_OVERLAPPEDWINDOW, Rect{10, 10, 200, 200}, &owner, 0, c.exStyle));
        owner.ShowWindow(SW_SHOWNORMAL);
        owned.ShowWindow(SW_SHOW);
        Application::ProcessEvents();
        QWidget* top = TopOf(owned);
        ASSERT_NE(nullptr, top->windowHandle());
        auto tied = [top](bool tool) {
            const Qt::WindowType kind = top->windowHandle()->type();
            return tool ? kind == Qt::Tool : kind == Qt::Dialog;
        };
        EXPECT_TRUE(tied(c.exStyle != 0));
        EXPECT_EQ(TopOf(owner)->windowHandle(), top->windowHandle()->transientParent());
        owned.SetToolWindow(c.toolAfter);
        Application::ProcessEvents();
        EXPECT_TRUE(tied(c.toolAfter));
        EXPECT_EQ(Qt::Window, TopOf(owner)->windowHandle()->type());
    }
}

TEST_F(WindowTest, EventLoopEndsWhenTheMainWindowIsDestroyed) {
    auto* main = new RecordingFrame;
    ASSERT_TRUE(main->Create("main", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}));
    Application::SetMainWindow(main);
    EXPECT_EQ(main, Application::GetMainWindow());
    // The close box destroys it (default OnClose), which ends the loop.
    QTimer::singleShot(10, [main]() { WidgetOf(main)->close(); });
    QTimer::singleShot(3000, []() { Application::Quit(99); });  // a guard against a hang
    EXPECT_EQ(0, Application::Run());
    EXPECT_FALSE(main->IsWindow());
    EXPECT_EQ(nullptr, Application::GetMainWindow());
    delete main;
}

TEST_F(WindowTest, DroppedFilesArriveAsProgramPaths) {
    struct Dropped : FrameWindow {
        std::vector<std::string> got;
        void OnDropFiles(const std::vector<std::string>& paths) override { got = paths; }
    } f;
    ASSERT_TRUE(f.Create("drop", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}, nullptr, 0, WS_EX_ACCEPTFILES));
    f.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    EXPECT_TRUE(WidgetOf(&f)->acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromUtf8(u8"/tmp/路線/池袋線.kqb")), QUrl("https://example.invalid/x")});
    // Qt delivers drops only after a drag of its own, so the drop goes to the window's handler.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(HandleTopLevelEvent(f.Impl(), WidgetOf(&f), &enter));
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(HandleTopLevelEvent(f.Impl(), WidgetOf(&f), &drop));
    ASSERT_EQ(1u, f.got.size());
    EXPECT_EQ("\\tmp\\路線\\池袋線.kqb", f.got[0]);
}

// A dropped file whose name the program cannot hold (CP932 has no é, no emoji; a backslash would
// split the name) is refused aloud, as the file dialogs refuse it; the others still arrive.
TEST_F(WindowTest, DroppedFilesOfNamesTheProgramCannotHoldAreRefusedAloud) {
    struct Dropped : FrameWindow {
        std::vector<std::string> got;
        int drops = 0;
        void OnDropFiles(const std::vector<std::string>& paths) override {
            got = paths;
            ++drops;
        }
    } f;
    ASSERT_TRUE(f.Create("drop", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 100}, nullptr, 0, WS_EX_ACCEPTFILES));
    f.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    const QString bad[] = {QString::fromUtf8(u8"/tmp/café.kqb"), QString::fromUtf8(u8"/tmp/line😀.kqb"),
                           QString::fromUtf8(u8"/tmp/a\\b.kqb")};
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        for (const bool withGood : {false, true}) {
            ScriptedMessageBoxes boxes;
            f.got.clear();
            f.drops = 0;
            QMimeData data;
            QList<QUrl> urls{QUrl::fromLocalFile(name)};
            if (withGood) urls << QUrl::fromLocalFile(QString::fromUtf8(u8"/tmp/池袋線.kqb"));
            data.setUrls(urls);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            EXPECT_TRUE(HandleTopLevelEvent(f.Impl(), WidgetOf(&f), &drop));
            ASSERT_EQ(1u, boxes.shown().size());
            EXPECT_EQ(GetThreadLanguage() == LANG_ID_ENGLISH ? std::string("This file name cannot be used by this program.")
                                                             : std::string("このファイル名はこのプログラムでは使えません。"),
                      boxes.shown()[0].text);
            EXPECT_EQ(withGood ? 1 : 0, f.drops);
            if (withGood) {
                ASSERT_EQ(1u, f.got.size());
                EXPECT_EQ("\\tmp\\池袋線.kqb", f.got[0]);
            }
        }
    }
}

TEST_F(WindowTest, ActivationReachesOnActivate) {
    struct Active : FrameWindow {
        std::vector<unsigned> states;
        void OnActivate(unsigned state, Window*, bool) override { states.push_back(state); }
    } a, b;
    ASSERT_TRUE(a.Create("a", WS_OVERLAPPEDWINDOW, Rect{0, 0, 100, 100}));
    ASSERT_TRUE(b.Create("b", WS_OVERLAPPEDWINDOW, Rect{100, 0, 200, 100}));
    a.ShowWindow(SW_SHOWNORMAL);
    Application::ProcessEvents();
    b.ShowWindow(SW_SHOWNORMAL);
    Application::ProcessEvents();
    a.SetForegroundWindow();
    Application::ProcessEvents();
    ASSERT_FALSE(a.states.empty());
    EXPECT_EQ(WA_ACTIVE, a.states.back());
    EXPECT_TRUE(a.IsActive());
    EXPECT_NE(b.states.end(), std::find(b.states.begin(), b.states.end(), WA_INACTIVE));
}

}  // namespace

// Qt's own key path: the shortcut override and then the shortcut map, as a typed key takes it
// (exported by QtGui for the test library).
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods, const QString& text,
                                  bool autorep, ushort count);

namespace {

// An owned tool window with a menu of its own: its access keys open its own menus every time, with
// the first item chosen.
// Qt lets an owned tool window use its owner's window shortcuts as well, so the owner's 「ファイル(&F)」
// competed with the tool window's and took every other Alt+F.
TEST_F(WindowTest, AToolWindowsMenuKeysOpenItsOwnMenu) {
    FrameWindow owner, tool;
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 300, 200}, nullptr, 9101));
    ASSERT_TRUE(tool.Create("tool", WS_OVERLAPPEDWINDOW, Rect{310, 0, 610, 200}, &owner, 9101, WS_EX_TOOLWINDOW));
    owner.ShowWindow(SW_SHOWNORMAL);
    tool.ShowWindow(SW_SHOWNORMAL);
    TopOf(tool)->activateWindow();
    Application::ProcessEvents();
    ASSERT_EQ(TopOf(tool), QApplication::activeWindow());
    QMenuBar* ownBar = TopOf(tool)->findChild<QMenuBar*>();
    QMenuBar* ownerBar = TopOf(owner)->findChild<QMenuBar*>();
    ASSERT_TRUE(ownBar && ownerBar);
    QMenu* own = ownBar->actions().at(0)->menu();
    for (int press = 0; press < 4; ++press) {
        SCOPED_TRACE(press);
        qt_sendShortcutOverrideEvent(tool.Impl()->client, 0, Qt::Key_F, Qt::AltModifier, QString(), false, 1);
        Application::ProcessEvents();
        EXPECT_EQ(static_cast<QWidget*>(own), QApplication::activePopupWidget());
        EXPECT_EQ(own->actions().at(0), own->activeAction());  // its first item chosen, as Down and Enter expect
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        ownBar->setActiveAction(nullptr);
        ownerBar->setActiveAction(nullptr);
        Application::ProcessEvents();
    }
    // The owner, active, keeps its own keys.
    TopOf(owner)->activateWindow();
    Application::ProcessEvents();
    ASSERT_EQ(TopOf(owner), QApplication::activeWindow());
    qt_sendShortcutOverrideEvent(owner.Impl()->client, 0, Qt::Key_F, Qt::AltModifier, QString(), false, 1);
    Application::ProcessEvents();
    EXPECT_EQ(static_cast<QWidget*>(ownerBar->actions().at(0)->menu()), QApplication::activePopupWidget());
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Application::ProcessEvents();
}

TEST_F(WindowTest, PlacementAndStates) {
    RecordingFrame f;
    ASSERT_TRUE(f.Create("place", WS_OVERLAPPEDWINDOW, Rect{30, 40, 330, 240}));
    f.ShowWindow(SW_SHOWNORMAL);
    Application::ProcessEvents();
    Rect r = f.GetWindowRect();
    EXPECT_EQ(30, r.left);
    EXPECT_EQ(40, r.top);
    EXPECT_EQ(300, r.Width());
    EXPECT_EQ(200, r.Height());
    f.MoveWindow(Rect{50, 60, 450, 360});
    Application::ProcessEvents();
    r = f.GetWindowRect();
    EXPECT_EQ(50, r.left);
    EXPECT_EQ(400, r.Width());
    EXPECT_EQ(300, r.Height());
    int frameExtra = WidgetOf(&f)->frameGeometry().width() - WidgetOf(&f)->width();
    EXPECT_EQ(400 - frameExtra, f.GetClientRect().Width());
    EXPECT_FALSE(f.IsIconic());
    f.ShowWindow(SW_MINIMIZE);
    Application::ProcessEvents();
    EXPECT_TRUE(f.IsIconic());
    EXPECT_EQ(1, std::count(f.log.begin(), f.log.end(), "size 1 0x0"));
    f.ShowWindow(SW_RESTORE);
    Application::ProcessEvents();
    EXPECT_FALSE(f.IsIconic());
    f.SetTopMost(true);
    EXPECT_TRUE(f.IsTopMost());
    EXPECT_TRUE(WidgetOf(&f)->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f.IsWindowVisible());
    Size s = GetScreenSize();
    EXPECT_GT(s.cx, 0);
    EXPECT_GT(s.cy, 0);
}

// A window rectangle meets a screen when one pixel of it lies on one; a rectangle of no size stands
// for its top-left pixel.
TEST_F(WindowTest, RectanglesMeetTheScreensTheyShareAPixelWith) {
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    const int l = g.left(), t = g.top(), r = g.left() + g.width(), b = g.top() + g.height();
    struct Case {
        Rect rect;
        bool meets;
    } cases[] = {
        {Rect{l + 10, t + 10, l + 300, t + 200}, true},
        {Rect{l - 5000, t - 5000, l + 1, t + 1}, true},
        {Rect{r - 1, b - 1, r + 900, b + 900}, true},
        {Rect{l - 400, t + 10, l, t + 200}, false},
        {Rect{l + 10, t - 300, l + 300, t}, false},
        {Rect{r, t + 10, r + 300, t + 200}, false},
        {Rect{l + 10, b, l + 300, b + 300}, false},
        {Rect{l + 40, t + 40, l + 40, t + 40}, true},
        {Rect{l - 40, t + 40, l - 400, t + 40}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectMeetsAnyScreen(c.rect), c.meets) << c.rect.left << "," << c.rect.top;
}

// A rectangle of no size or a negative one (as a damaged settings file gives) still makes a
// window with room to take hold of, at the place asked for; moving it to such a rectangle too.
TEST_F(WindowTest, FramesOfNoSizeKeepTheSmallestSizeOfAFramedWindow) {
    // 0: the smallest size, inside the frame the system draws around it.
    struct Case {
        Rect rect;
        int width, height;
    } cases[] = {
        {Rect{500, 300, -400, 2000}, 0, 1700},
        {Rect{40, 50, 40, 50}, 0, 0},
        {Rect{40, 50, 340, 45}, 300, 0},
        {Rect{40, 50, 41, 52}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
        RecordingFrame f;
        ASSERT_TRUE(f.Create("none", WS_OVERLAPPEDWINDOW, c.rect, nullptr, 9101));
        f.ShowWindow(SW_SHOWNORMAL);
        Application::ProcessEvents();
        const QSize frame = WidgetOf(&f)->frameGeometry().size() - WidgetOf(&f)->size();
        const int minW = FrameWindow::kMinTrackWidth + frame.width();
        const int minH = FrameWindow::kMinTrackHeight + frame.height();
        Rect r = f.GetWindowRect();
        EXPECT_EQ(c.rect.left, r.left);
        EXPECT_EQ(c.rect.top, r.top);
        EXPECT_EQ(c.width ? c.width : minW, r.Width());
        EXPECT_EQ(c.height ? c.height : minH, r.Height());
        f.MoveWindow(Rect{60, 70, 0, 0});
        Application::ProcessEvents();
        r = f.GetWindowRect();
        EXPECT_EQ(60, r.left);
        EXPECT_EQ(minW, r.Width());
        EXPECT_EQ(minH, r.Height());
        f.MoveWindow(Rect{60, 70, 60 + minW + 5, 70 + minH + 3});
        Application::ProcessEvents();
        EXPECT_EQ(minW + 5, f.GetWindowRect().Width());
        EXPECT_EQ(minH + 3, f.GetWindowRect().Height());
    }
}

TEST_F(WindowTest, ChildViewWithScrollBars) {
    RecordingFrame frame;
    ASSERT_TRUE(frame.Create("view", WS_OVERLAPPEDWINDOW, Rect{0, 0, 400, 300}));
    struct V : View {
        std::vector<std::pair<int, int>> v;
        void OnVScroll(int code, int pos) override {
            v.push_back({code, pos});
            if (code == SB_LINEDOWN) SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) + 1);
        }
    } view;
    ASSERT_TRUE(view.Create(&frame, Rect{0, 26, 400, 300}, WS_VSCROLL | WS_HSCROLL));
    frame.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    EXPECT_EQ(&frame, view.GetParent());
    ScrollInfo si;
    si.nMin = -1;
    si.nMax = 57;
    si.nPage = 30;
    si.nPos = 40;  // clamped to max - page + 1
    view.SetScrollInfo(SB_VERT, si);
    EXPECT_EQ(28, view.GetScrollPos(SB_VERT));
    QScrollBar* vbar = view.Impl()->bars[SB_VERT];
    ASSERT_NE(nullptr, vbar);
    EXPECT_TRUE(vbar->isVisible());
    EXPECT_EQ(28, vbar->maximum());
    // A range that fits in one page hides the bar.
    ScrollInfo fits;
    fits.nMax = 10;
    fits.nPage = 20;
    view.SetScrollInfo(SB_HORZ, fits);
    EXPECT_FALSE(view.Impl()->bars[SB_HORZ]->isVisible());
    view.SetScrollPos(SB_VERT, 0);
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(1u, view.v.size());
    EXPECT_EQ(SB_LINEDOWN, view.v[0].first);
    EXPECT_EQ(1, view.GetScrollPos(SB_VERT));
    EXPECT_EQ(1, vbar->value());
    // The program ignores the page request: the bar stays where the program put it.
    vbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(SB_PAGEDOWN, view.v[1].first);
    EXPECT_EQ(1, vbar->value());
}

TEST_F(WindowTest, BackBufferFollowsClientSizeAndIsPainted) {
    struct Painted : FrameWindow {
        int sizes = 0;
        void OnSize(unsigned, int cx, int cy) override {
            ++sizes;
            EXPECT_EQ(cx, BackBuffer().Width());
            EXPECT_EQ(cy, BackBuffer().Height());
            DC dc(BackBuffer());
            dc.FillSolidRect(Rect{0, 0, 10, 10}, RGB(255, 0, 0));
        }
    } f;
    ASSERT_TRUE(f.Create("bb", WS_OVERLAPPEDWINDOW, Rect{0, 0, 120, 90}));
    f.EnableBackBuffer(RGB(0, 0, 0));
    f.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    EXPECT_GE(f.sizes, 1);
    QImage shot = f.Impl()->client->grab().toImage();
    EXPECT_EQ(QColor(255, 0, 0), shot.pixelColor(5, 5));
    EXPECT_EQ(QColor(0, 0, 0), shot.pixelColor(50, 50));
}

}  // namespace
