#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/sys/message_box.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"
#include "wait_until.h"

namespace {

using namespace plat;

const ControlResource kControls[] = {
    {CR_GROUPBOX, 1000, "線種", 5, 5, 120, 70},
    {CR_RADIO, 1268, "実線(&1)", 12, 17, 50, 10, CS_GROUP},
    {CR_RADIO, 1269, "破線(&2)", 12, 29, 50, 10},
    {CR_RADIO, 1270, "点線(&3)", 12, 41, 50, 10},
    {CR_RADIO, 1309, "メモリ格納型", 70, 17, 50, 10, CS_GROUP},
    {CR_RADIO, 1310, "ディスク格納型", 70, 29, 50, 10},
    {CR_STATIC, -1, "名称(&N)", 5, 82, 40, 8},
    {CR_EDIT, 1091, "", 50, 80, 80, 12},
    {CR_EDIT, 1007, "", 140, 80, 24, 12, CS_NUMBER},
    {CR_EDIT, 1349, "", 5, 96, 160, 30, CS_MULTILINE | CS_READONLY},
    {CR_CHECKBOX, 1311, "終着駅到着時(&T)", 5, 130, 80, 10},
    {CR_DROPLIST, 1124, "", 130, 5, 80, 60},
    {CR_COMBO, 1103, "", 130, 25, 80, 60},
    {CR_COMBO, 1133, "", 130, 45, 80, 60, CS_SORT},
    {CR_LISTBOX, 1266, "", 220, 5, 80, 60, CS_HSCROLL},
    {CR_LISTBOX, 1088, "", 220, 70, 80, 60, CS_MULTISEL},
    {CR_LISTCTRL, 1302, "", 310, 5, 120, 70},
    {CR_BITMAP, 157, "", 310, 80, 40, 30, CS_SUNKEN},
    {CR_OWNERDRAW, 1282, "", 360, 80, 70, 30, CS_SUNKEN},
    {CR_STATIC, 1139, "未導入", 180, 130, 60, 8, CS_CENTER},
    {CR_DEFPUSHBUTTON, 1, "OK", 380, 120, 50, 14},
    {CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 380, 136, 50, 14},
    {CR_PUSHBUTTON, 1267, "色の変更(&C)", 300, 136, 70, 14},
};
// No default button, and a push button first in the tab order.
const ControlResource kPlainControls[] = {
    {CR_PUSHBUTTON, 1143, "追加", 5, 5, 50, 14},
    {CR_EDIT, 1042, "", 5, 25, 80, 12},
    {CR_PUSHBUTTON, 2, "終了", 90, 25, 50, 14},
};
const DialogResource kDialogs[] = {
    {181, LANG_ID_JAPANESE, "線種・配色設定", 440, 155, kControls, std::size(kControls), 9178},
    {182, LANG_ID_JAPANESE, "編成", 150, 45, kPlainControls, std::size(kPlainControls)},
};
const MenuItemResource kDialogMenu[] = {
    {MR_POPUP, 0, "警告設定(&W)"},
    {MR_ITEM, 40372, "詳細設定(&S)"},
    {MR_END},
};
const MenuResource kMenus[] = {{9178, LANG_ID_JAPANESE, kDialogMenu, std::size(kDialogMenu)}};

class TestDialog : public Dialog {
public:
    explicit TestDialog(Window* parent = nullptr) : Dialog(181, parent) {}
    std::vector<std::pair<unsigned, int>> notes;
    int drawn = 0;
    bool refuseOk = false;
    bool OnInitDialog() override {
        SetDlgItemText(1091, "ポイント－手動制御");
        SetDlgItemInt(1007, 42);
        CheckRadioButton(1268, 1270, 1269);
        GetComboBox(1124).AddString("交流");
        GetComboBox(1124).AddString("直流");
        GetComboBox(1124).SetItemData(1, 77);
        GetComboBox(1124).SetCurSel(0);
        for (const char* s : {"3編成", "1編成", "2編成"}) GetComboBox(1133).AddString(s);
        ListBox lb = GetListBox(1266);
        lb.AddString("ジャンプ文字");
        lb.AddString("駅描画－文字色");
        lb.SetItemData(1, 19);
        lb.SetCurSel(0);
        ListCtrl lc = GetListCtrl(1302);
        lc.InsertColumn(0, "名称", LVCFMT_LEFT, 60);
        lc.InsertColumn(1, "駅数", LVCFMT_RIGHT, 40);
        lc.InsertItem(0, "標準");
        lc.SetItemText(0, 1, "12");
        lc.SetItemData(0, 5);
        Bitmap b(20, 10, RGB(255, 0, 0));
        SetDlgItemBitmap(157, b);
        return true;
    }
    bool OnCommand(unsigned id, int code) override {
        notes.push_back({id, code});
        return false;
    }
    void OnOK() override {
        if (refuseOk) return;
        Dialog::OnOK();
    }
    void OnDrawItem(int id, DC& dc, const Rect& r) override {
        if (id != 1282) return;
        ++drawn;
        dc.FillSolidRect(r, RGB(0, 0, 255));
    }
    bool Noted(unsigned id, int code) const {
        for (auto& n : notes)
            if (n.first == id && n.second == code) return true;
        return false;
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDialogs(kDialogs, std::size(kDialogs));
            RegisterMenus(kMenus, std::size(kMenus));
            registered = true;
        }
        EnsureApplication();
        SetResourceLanguage(LANG_ID_JAPANESE);
    }
    void TearDown() override {
        Dialog::SetModalHook(nullptr);
        Application::ProcessEvents();
    }
};

template <class T>
T* Ctl(Dialog& d, int id) {
    return WidgetOf(&d)->findChild<T*>(QString::number(id));
}

TEST_F(DialogTest, EveryControlKindDrivenThroughItsId) {
    TestDialog dlg;
    int checks = 0;
    Dialog::SetModalHook([&](Dialog& base) {
        auto& d = static_cast<TestDialog&>(base);
        ++checks;
        // Values set in OnInitDialog, read back by id and seen in the Qt controls.
        EXPECT_EQ("ポイント－手動制御", d.GetDlgItemText(1091));
        EXPECT_EQ(QString::fromUtf8(u8"ポイント－手動制御"), Ctl<QLineEdit>(d, 1091)->text());
        bool ok = false;
        EXPECT_EQ(42, d.GetDlgItemInt(1007, &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(BST_CHECKED, d.IsDlgButtonChecked(1269));
        EXPECT_EQ(BST_UNCHECKED, d.IsDlgButtonChecked(1268));
        EXPECT_EQ(QString::fromUtf8(u8"線種・配色設定"), WidgetOf(&d)->windowTitle());
        // A label shows its text without the access-key mark; the id gives it back whole.
        EXPECT_EQ(QString::fromUtf8(u8"未導入"), Ctl<QLabel>(d, 1139)->text());

        // Radio groups: a click clears the others of its group only; none checked is allowed.
        EXPECT_EQ(BST_UNCHECKED, d.IsDlgButtonChecked(1309));
        EXPECT_EQ(BST_UNCHECKED, d.IsDlgButtonChecked(1310));
        d.ClickDlgButton(1270);
        EXPECT_EQ(BST_CHECKED, d.IsDlgButtonChecked(1270));
        EXPECT_EQ(BST_UNCHECKED, d.IsDlgButtonChecked(1269));
        d.ClickDlgButton(1270);  // a checked radio stays checked
        EXPECT_EQ(BST_CHECKED, d.IsDlgButtonChecked(1270));
        d.ClickDlgButton(1310);
        EXPECT_EQ(BST_CHECKED, d.IsDlgButtonChecked(1270));
        EXPECT_TRUE(d.Noted(1310, BN_CLICKED));
        d.CheckRadioButton(1268, 1270, 0);
        EXPECT_EQ(BST_UNCHECKED, d.IsDlgButtonChecked(1270));

        // Check box: program changes send nothing, a click sends BN_CLICKED.
        d.notes.clear();
        d.CheckDlgButton(1311, BST_CHECKED);
        EXPECT_TRUE(d.notes.empty());
        d.ClickDlgButton(1311);
        EXPECT_EQ(BST_UNCHECKED, d.IsDlgButtonChecked(1311));
        EXPECT_TRUE(d.Noted(1311, BN_CLICKED));

        // Edit: limit in CP932 bytes for typed text, change notification, read-only toggle.
        d.notes.clear();
        d.LimitDlgItemText(1091, 6);
        auto* edit = Ctl<QLineEdit>(d, 1091);
        edit->clear();
        EXPECT_TRUE(d.Noted(1091, EN_CHANGE));
        edit->setFocus();
        for (const char* t : {u8"運", u8"行", u8"表", u8"示"}) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(t));
            QApplication::sendEvent(edit, &k);
        }
        EXPECT_EQ("運行表", d.GetDlgItemText(1091));
        EXPECT_TRUE(d.IsDlgItemReadOnly(1349));
        d.SetDlgItemReadOnly(1349, false);
        EXPECT_FALSE(d.IsDlgItemReadOnly(1349));
        d.SetDlgItemText(1349, "一行目\r\n二行目");
        EXPECT_EQ(QString::fromUtf8(u8"一行目\n二行目"), Ctl<QPlainTextEdit>(d, 1349)->toPlainText());
        EXPECT_EQ("一行目\r\n二行目", d.GetDlgItemText(1349));
        d.SetDlgItemReadOnly(1349, true);
        EXPECT_TRUE(d.IsDlgItemReadOnly(1349));
        // Numbers only: letters are refused.
        auto* num = Ctl<QLineEdit>(d, 1007);
        num->clear();
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(num, &letter);
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
        QApplication::sendEvent(num, &digit);
        EXPECT_EQ("7", d.GetDlgItemText(1007));
        d.SetDlgItemText(1007, "-12");
        EXPECT_EQ(-12, d.GetDlgItemInt(1007, &ok));
        d.SetDlgItemText(1091, "12a");
        EXPECT_EQ(0, d.GetDlgItemInt(1091, &ok));
        EXPECT_FALSE(ok);

        // Drop-down list with item data; a user choice sends CBN_SELCHANGE.
        ComboBox dl = d.GetComboBox(1124);
        EXPECT_EQ(2, dl.GetCount());
        EXPECT_EQ(0, dl.GetCurSel());
        EXPECT_EQ(77, dl.GetItemData(1));
        d.notes.clear();
        dl.SetCurSel(1);
        EXPECT_TRUE(d.notes.empty());
        Ctl<QComboBox>(d, 1124)->activated(0);
        EXPECT_TRUE(d.Noted(1124, CBN_SELCHANGE));
        EXPECT_EQ("直流", d.GetDlgItemText(1124));
        // Editable combo: typing sends CBN_EDITCHANGE; the text is the edit's.
        auto* combo = Ctl<QComboBox>(d, 1103);
        combo->lineEdit()->setFocus();
        QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
        QApplication::sendEvent(combo->lineEdit(), &five);
        EXPECT_TRUE(d.Noted(1103, CBN_EDITCHANGE));
        EXPECT_EQ("5", d.GetDlgItemText(1103));
        EXPECT_EQ(CB_ERR, d.GetComboBox(1103).GetCurSel());
        // Sorted combo.
        ComboBox sorted = d.GetComboBox(1133);
        EXPECT_EQ("1編成", sorted.GetLBText(0));
        EXPECT_EQ("3編成", sorted.GetLBText(2));
        EXPECT_EQ(1, sorted.FindStringExact(-1, "2編成"));
        EXPECT_EQ(CB_ERR, sorted.GetCurSel());

        // List box: single selection, item data, double click, horizontal extent.
        ListBox lb = d.GetListBox(1266);
        EXPECT_EQ(0, lb.GetCurSel());
        EXPECT_EQ(19, lb.GetItemData(1));
        EXPECT_EQ("駅描画－文字色", lb.GetText(1));
        d.notes.clear();
        auto* list = Ctl<QListWidget>(d, 1266);
        list->setCurrentRow(1);
        EXPECT_TRUE(d.Noted(1266, LBN_SELCHANGE));
        EXPECT_EQ(1, lb.GetCurSel());
        list->itemDoubleClicked(list->item(1));
        EXPECT_TRUE(d.Noted(1266, LBN_DBLCLK));
        lb.SetHorizontalExtent(500);
        EXPECT_EQ(500, lb.GetHorizontalExtent());
        EXPECT_EQ(1, lb.DeleteString(0));
        lb.ResetContent();
        EXPECT_EQ(0, lb.GetCount());
        EXPECT_EQ(LB_ERR, lb.GetCurSel());
        // Multiple selection.
        ListBox multi = d.GetListBox(1088);
        for (const char* s : {"池袋", "椎名町", "東長崎"}) multi.AddString(s);
        multi.SetSel(0);
        multi.SetSel(2);
        EXPECT_EQ(2, multi.GetSelCount());
        EXPECT_EQ((std::vector<int>{0, 2}), multi.GetSelItems());
        multi.SetSel(-1, false);
        EXPECT_EQ(0, multi.GetSelCount());

        // List control with columns and full-row selection.
        ListCtrl lc = d.GetListCtrl(1302);
        EXPECT_EQ(2, lc.GetColumnCount());
        EXPECT_EQ("12", lc.GetItemText(0, 1));
        EXPECT_EQ(5, lc.GetItemData(0));
        EXPECT_EQ(-1, lc.GetSelectedItem());
        lc.InsertItem(1, "快速");
        EXPECT_TRUE(lc.SetSelectedItem(1));
        EXPECT_EQ(1, lc.GetSelectedItem());
        auto* tree = Ctl<QTreeWidget>(d, 1302);
        EXPECT_EQ(QAbstractItemView::SelectRows, tree->selectionBehavior());
        tree->itemDoubleClicked(tree->topLevelItem(1), 0);
        EXPECT_TRUE(d.Noted(1302, NM_DBLCLK));

        // Bitmap static and owner-painted preview.
        EXPECT_FALSE(Ctl<QLabel>(d, 157)->pixmap().isNull());
        QImage preview = Ctl<QWidget>(d, 1282)->grab().toImage();
        EXPECT_GT(d.drawn, 0);
        EXPECT_EQ(QColor(0, 0, 255), preview.pixelColor(10, 10));
        d.InvalidateDlgItem(1282);

        // Enable, show, run-time caption, default button.
        d.EnableDlgItem(1267, false);
        EXPECT_FALSE(d.IsDlgItemEnabled(1267));
        d.notes.clear();
        d.ClickDlgButton(1267);
        EXPECT_TRUE(d.notes.empty());
        d.ShowDlgItem(1139, false);
        EXPECT_FALSE(d.IsDlgItemVisible(1139));
        d.SetDlgItemText(2, "終了(&Q)");
        EXPECT_EQ(QString::fromUtf8(u8"終了(&Q)"), Ctl<QAbstractButton>(d, 2)->text());
        EXPECT_TRUE(d.HasDlgItem(1091));
        EXPECT_FALSE(d.HasDlgItem(4242));
        Rect r = d.GetDlgItemRect(1);
        EXPECT_EQ(570, r.left);  // 380 dialog units

        // The dialog's menu reaches OnCommand.
        ASSERT_NE(nullptr, d.GetDialogMenu());
        QMenuBar* bar = WidgetOf(&d)->findChild<QMenuBar*>();
        ASSERT_NE(nullptr, bar);
        QAction* item = bar->actions()[0]->menu()->findChild<QAction*>("40372");
        ASSERT_NE(nullptr, item);
        item->trigger();
        EXPECT_TRUE(d.Noted(40372, 0));

        // OK refused by the dialog keeps it open; Enter presses the default button.
        d.refuseOk = true;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(WidgetOf(&d), &enter);
        EXPECT_TRUE(d.Noted(1, BN_CLICKED));
        EXPECT_TRUE(d.IsWindowVisible());
        d.refuseOk = false;
        d.ClickDlgButton(1);
    });
    EXPECT_EQ(1, dlg.DoModal());
    EXPECT_EQ(1, checks);
    EXPECT_FALSE(dlg.IsWindow());
}

// A long text set into a narrow edit (or the edit of a combo) shows from its start, as names in
// the program's fields must: the caret Qt leaves at the end would scroll the start out of view.
// A handler that refuses a row chosen with the arrow key sets the old row back from inside its
// notification: the list stays on it and tells the handler once, also when the handler ran a
// modal loop (a message box) first or chose another row on the way.
TEST_F(DialogTest, ARowSetBackByTheSelectionHandlerStandsAndIsNotifiedOnce) {
    struct Refusing : TestDialog {
        bool loop = false;
        std::vector<int> rows;
        int calls = 0;
        bool OnCommand(unsigned id, int code) override {
            if (id != 1266 || code != LBN_SELCHANGE) return false;
            ++calls;
            if (loop) Application::ProcessEvents();
            for (int r : rows) GetListBox(1266).SetCurSel(r);
            if (loop) Application::ProcessEvents();
            return true;
        }
    };
    const struct {
        bool loop;
        std::vector<int> rows;
    } kCases[] = {{false, {0}}, {true, {0}}, {false, {1, 0}}, {true, {1, 0}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.loop * 10 + static_cast<int>(c.rows.size()));
        Refusing d;
        ASSERT_TRUE(d.Create(nullptr));
        d.loop = c.loop;
        d.rows = c.rows;
        auto* list = Ctl<QListWidget>(d, 1266);
        ASSERT_NE(nullptr, list);
        list->setFocus();
        ASSERT_EQ(0, d.GetListBox(1266).GetCurSel());
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(list, &down);
        Application::ProcessEvents();
        EXPECT_EQ(1, d.calls);
        EXPECT_EQ(0, d.GetListBox(1266).GetCurSel());
        EXPECT_EQ(0, list->currentRow());
        // A row the program sets afterwards is not overridden.
        d.GetListBox(1266).SetCurSel(1);
        Application::ProcessEvents();
        EXPECT_EQ(1, d.GetListBox(1266).GetCurSel());
        d.DestroyWindow();
    }
}

TEST_F(DialogTest, ATextSetIntoAnEditShowsFromItsStart) {
    TestDialog dlg;
    const std::string name = "Ikebukuro==Midorigaoka Up Main, a name far wider than the field";
    int checked = 0;
    Dialog::SetModalHook([&](Dialog& d) {
        Ctl<QWidget>(d, 1266)->setFocus();
        for (int id : {1091, 1103}) {
            SCOPED_TRACE(id);
            d.SetDlgItemText(id, name);
            EXPECT_EQ(name, d.GetDlgItemText(id));
            QLineEdit* e = Ctl<QLineEdit>(d, id);
            if (!e)
                if (auto* combo = Ctl<QComboBox>(d, id)) e = combo->lineEdit();
            ASSERT_NE(e, nullptr);
            EXPECT_GT(e->fontMetrics().horizontalAdvance(e->text()), e->width());
            EXPECT_EQ(0, e->cursorPosition());
            ++checked;
        }
        d.EndDialog(2);
    });
    dlg.DoModal();
    EXPECT_EQ(2, checked);
}

// Text pasted into a one-line edit (or the edit of a combo) is taken up to its first line break,
// so that a path or name copied with its line end stays one line: a line break in such a field
// cannot be written to a settings file, and the folder or key it names could not be found again.
// The lines of a multi-line edit are kept.
TEST_F(DialogTest, PastedTextStopsAtItsFirstLineBreakInAOneLineEdit) {
    TestDialog dlg;
    struct Case {
        const char* before;
        int caret;
        const char* pasted;  // UTF-8, as the clipboard holds it
        const char* after;
    };
    const Case cases[] = {
        {"", 0, u8"/home/me/データ\n", "/home/me/データ"},
        {"", 0, u8"A1\r\nB2", "A1"},
        {"東京", 1, u8"中\n央", "東中京"},
        {"ab", 2, u8"c\td", "abc\td"},
    };
    int checked = 0;
    Dialog::SetModalHook([&](Dialog& d) {
        for (int id : {1091, 1103}) {
            QLineEdit* e = Ctl<QLineEdit>(d, id);
            if (!e)
                if (auto* combo = Ctl<QComboBox>(d, id)) e = combo->lineEdit();
            ASSERT_NE(e, nullptr);
            e->setFocus();
            for (const Case& c : cases) {
                SCOPED_TRACE(std::to_string(&c - cases) + " into " + std::to_string(id));
                d.SetDlgItemText(id, c.before);
                e->setCursorPosition(c.caret);
                QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
                e->paste();
                EXPECT_EQ(c.after, d.GetDlgItemText(id));
                ++checked;
            }
        }
        d.SetDlgItemReadOnly(1349, false);
        auto* multi = Ctl<QPlainTextEdit>(d, 1349);
        multi->clear();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(u8"一行目\n二行目"));
        multi->paste();
        EXPECT_EQ("一行目\r\n二行目", d.GetDlgItemText(1349));
        d.EndDialog(2);
    });
    dlg.DoModal();
    EXPECT_EQ(8, checked);
}

// The limit of a multi-line edit counts each line break as the CR LF the text is read back with,
// so that what the field shows fits the record it is read into: counted as one byte, a text typed
// to the limit lost its last characters, one for every line break, when the dialog stored it.
TEST_F(DialogTest, AMultiLineLimitCountsEachLineBreakAsTwoBytes) {
    TestDialog dlg;
    int checked = 0;
    Dialog::SetModalHook([&](Dialog& d) {
        d.SetDlgItemReadOnly(1349, false);
        d.LimitDlgItemText(1349, 10);
        auto* multi = Ctl<QPlainTextEdit>(d, 1349);
        struct Case {
            const char* typed;  // UTF-8
            const char* kept;
        };
        for (const Case& c : {Case{u8"abcd\nefgh\nij", "abcd\r\nefgh"}, Case{u8"abcdefgh\nij", "abcdefgh\r\n"},
                              Case{u8"abcdefghi\nj", "abcdefghi"}, Case{u8"一二三\n四五", "一二三\r\n四"}}) {
            SCOPED_TRACE(c.kept);
            multi->clear();
            multi->setFocus();
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.typed));
            multi->paste();
            EXPECT_EQ(c.kept, d.GetDlgItemText(1349));
            EXPECT_LE(d.GetDlgItemText(1349).size(), 10u);
            ++checked;
        }
        d.EndDialog(2);
    });
    dlg.DoModal();
    EXPECT_EQ(4, checked);
}

TEST_F(DialogTest, EscapeAndCloseBoxCancel) {
    // Enter and Escape typed into a control that leaves them alone go on to the dialog, through
    // the client the controls lie on: Enter presses the default button, Escape cancels.
    for (int id : {1091, 1103, 1124, 1266}) {  // edit, combo with edit, drop list, list box
        SCOPED_TRACE(id);
        TestDialog dlg;
        Dialog::SetModalHook([id](Dialog& d) {
            auto& t = static_cast<TestDialog&>(d);
            QWidget* control = Ctl<QWidget>(d, id);
            if (!control) {
                ADD_FAILURE() << "no control " << id;
                d.EndDialog(99);
                return;
            }
            t.refuseOk = true;
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(control, &enter);
            EXPECT_TRUE(t.Noted(1, BN_CLICKED));
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(control, &esc);
            if (d.IsWindowVisible()) d.EndDialog(99);  // the key was lost: end with a result that fails
        });
        EXPECT_EQ(2, dlg.DoModal());
    }
    TestDialog again;
    Dialog::SetModalHook([](Dialog& d) { WidgetOf(&d)->close(); });
    EXPECT_EQ(2, again.DoModal());
    TestDialog ended;
    Dialog::SetModalHook([](Dialog& d) { d.EndDialog(7); });
    EXPECT_EQ(7, ended.DoModal());
    Dialog missing(4242, nullptr);
    EXPECT_EQ(-1, missing.DoModal());
}

// In a dialog without a default button Enter typed into an edit means OK, as on the original
// platform, not the first push button of the tab order nor one focused before; a focused push
// button takes Enter itself.
TEST_F(DialogTest, WithoutADefaultButtonEnterInAnEditMeansOk) {
    struct PlainDialog : Dialog {
        PlainDialog() : Dialog(182, nullptr) {}
        std::vector<unsigned> clicked;
        bool OnCommand(unsigned id, int code) override {
            if (code == BN_CLICKED) clicked.push_back(id);
            return false;
        }
    };
    const struct {
        std::vector<int> focus;  // in turn; Enter goes to the last
        std::vector<unsigned> clicked;
        int result;
    } cases[] = {{{1042}, {1}, 1}, {{1143}, {1143}, 99}, {{1143, 1042}, {1}, 1}, {{2, 1143}, {1143}, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus.size());
        SCOPED_TRACE(c.focus.back());
        PlainDialog dlg;
        Dialog::SetModalHook([&c](Dialog& d) {
            QWidget* w = nullptr;
            for (int id : c.focus) {
                w = Ctl<QWidget>(d, id);
                if (!w) break;
                w->setFocus();
                Application::ProcessEvents();
            }
            if (!w) {
                ADD_FAILURE() << "no control";
                d.EndDialog(98);
                return;
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(w, &enter);
            if (d.IsWindowVisible()) d.EndDialog(99);
        });
        EXPECT_EQ(c.result, dlg.DoModal());
        EXPECT_EQ(c.clicked, dlg.clicked);
    }
}

// A read-only edit shows the dialog's face colour instead of the white of a field that takes
// typing, from the template and when switched at run time, and white again when made editable.
TEST_F(DialogTest, ReadOnlyEditsShowTheFaceColour) {
    TestDialog dlg;
    int checked = 0;
    Dialog::SetModalHook([&](Dialog& d) {
        auto base = [&d](int id) { return Ctl<QWidget>(d, id)->palette().color(QPalette::Active, QPalette::Base); };
        const QPalette app = QApplication::palette(Ctl<QWidget>(d, 1091));
        const QColor face = app.color(QPalette::Active, QPalette::Window);
        const QColor white = app.color(QPalette::Active, QPalette::Base);
        if (face == white) {
            ADD_FAILURE() << "the style gives edits the face colour";
            d.EndDialog(2);
            return;
        }
        EXPECT_EQ(base(1349), face);  // multiline, read-only in the template
        EXPECT_EQ(base(1091), white);
        d.SetDlgItemReadOnly(1091, true);
        EXPECT_EQ(base(1091), face);
        d.SetDlgItemReadOnly(1091, false);
        EXPECT_EQ(base(1091), white);
        d.SetDlgItemReadOnly(1349, false);
        EXPECT_EQ(base(1349), white);
        // Disabled, an edit keeps the style's disabled colour.
        EXPECT_EQ(Ctl<QWidget>(d, 1091)->palette().color(QPalette::Disabled, QPalette::Base),
                  app.color(QPalette::Disabled, QPalette::Base));
        ++checked;
        d.EndDialog(2);
    });
    dlg.DoModal();
    EXPECT_EQ(checked, 1);
}

// Top-most from OnInitDialog: the dialog shows in front of every window and still runs to its end.
TEST_F(DialogTest, TopMostDialogStaysADialog) {
    struct TopDialog : TestDialog {
        bool OnInitDialog() override {
            SetTopMost(true);
            return TestDialog::OnInitDialog();
        }
    } dlg;
    Qt::WindowFlags flags;
    bool visible = false;
    Dialog::SetModalHook([&](Dialog& d) {
        flags = WidgetOf(&d)->windowFlags();
        visible = WidgetOf(&d)->isVisible();
        d.ClickDlgButton(1);
    });
    EXPECT_EQ(1, dlg.DoModal());
    EXPECT_TRUE(visible);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Qt::Dialog, flags & Qt::WindowType_Mask);
    EXPECT_TRUE(dlg.IsTopMost());
}

// A dialog made top-most before it shows is placed as any other: centred on its owner, not at the
// screen's corner over the owner's menu.
TEST_F(DialogTest, ATopMostDialogIsCentredOnItsOwnerAsAnyOther) {
    FrameWindow owner;
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{200, 150, 700, 550}));
    owner.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    const QPoint ownerCentre = TopWidgetOf(&owner)->frameGeometry().center();
    struct TopDialog : Dialog {
        explicit TopDialog(Window* parent) : Dialog(182, parent) {}
        bool topMost = false;
        bool OnInitDialog() override {
            if (topMost) SetTopMost(true);
            return true;
        }
    };
    for (bool topMost : {false, true}) {
        SCOPED_TRACE(topMost ? "top-most" : "plain");
        TopDialog dlg(&owner);
        dlg.topMost = topMost;
        QRect shown;
        Dialog::SetModalHook([&](Dialog& d) {
            shown = WidgetOf(&d)->frameGeometry();
            d.EndDialog(2);
        });
        EXPECT_EQ(2, dlg.DoModal());
        EXPECT_LE(std::abs(shown.center().x() - ownerCentre.x()), 2) << shown.x() << "," << shown.y();
        EXPECT_LE(std::abs(shown.center().y() - ownerCentre.y()), 2) << shown.x() << "," << shown.y();
    }
}

TEST_F(DialogTest, OwnerModalBlocksOnlyTheOwner) {
    struct Frame : FrameWindow {
        int clicks = 0;
        void OnLButtonDown(unsigned, Point) override { ++clicks; }
    };
    Frame owner, other;
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 200}));
    ASSERT_TRUE(other.Create("other", WS_OVERLAPPEDWINDOW, Rect{210, 0, 410, 200}, &owner));
    owner.ShowWindow(SW_SHOW);
    other.ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    auto click = [](Window& w) {
        QWidget* c = w.Impl()->client;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), c->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &press);
    };
    int timerTicks = 0;
    struct Ticker : FrameWindow {
        int* ticks;
        void OnTimer(unsigned) override { ++*ticks; }
    } ticker;
    ticker.ticks = &timerTicks;
    ASSERT_TRUE(ticker.Create("tick", WS_OVERLAPPEDWINDOW, Rect{0, 0, 50, 50}));
    ticker.SetTimer(1, 5);
    TestDialog dlg(&owner);
    Dialog::SetModalHook([&](Dialog& d) {
        click(owner);
        click(other);
        EXPECT_FALSE(owner.IsWindowEnabled());
        EXPECT_TRUE(other.IsWindowEnabled());
        // The program keeps running meanwhile: the timer fires inside the dialog's loop.
        EXPECT_TRUE(testwait::WaitUntil([&] { return timerTicks > 0; }, [] { Application::ProcessEventsFor(5); }));
        d.EndDialog(2);
    });
    EXPECT_EQ(2, dlg.DoModal());
    EXPECT_EQ(0, owner.clicks);
    EXPECT_EQ(1, other.clicks);
    click(owner);
    EXPECT_EQ(1, owner.clicks);
}

// As on the original platform, the owner is the active window again once its modal dialog has
// closed: the keys typed next go to it, also where no window manager hands the focus back. A
// dialog run from a dialog gives the focus back to that dialog.
TEST_F(DialogTest, TheOwnerIsActiveAgainAfterItsModalDialog) {
    FrameWindow owner, other;
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 200}));
    ASSERT_TRUE(other.Create("other", WS_OVERLAPPEDWINDOW, Rect{210, 0, 410, 200}));
    owner.ShowWindow(SW_SHOW);
    other.ShowWindow(SW_SHOW);
    TopWidgetOf(&owner)->activateWindow();
    Application::ProcessEvents();
    ASSERT_EQ(TopWidgetOf(&owner), QApplication::activeWindow());
    TestDialog outer(&owner);
    QWidget* afterInner = nullptr;
    QWidget* outerTop = nullptr;
    int innerRuns = 0;
    Dialog::SetModalHook([&](Dialog& d) {
        if (&d == &outer) {
            outerTop = TopWidgetOf(&d);
            TestDialog inner(&outer);
            inner.DoModal();
            Application::ProcessEvents();
            afterInner = QApplication::activeWindow();
            d.EndDialog(2);
        } else {
            ++innerRuns;
            d.EndDialog(2);
        }
    });
    EXPECT_EQ(2, outer.DoModal());
    Application::ProcessEvents();
    EXPECT_EQ(1, innerRuns);
    EXPECT_NE(outerTop, nullptr);
    EXPECT_EQ(outerTop, afterInner);
    EXPECT_EQ(TopWidgetOf(&owner), QApplication::activeWindow());
}

// A modeless window that goes while it is the active one, hidden or destroyed, hands the
// activation to its owner, as on the original platform: the keys go on to a window of the program.
TEST_F(DialogTest, AModelessDialogLeavingHandsTheActivationToItsOwner) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        FrameWindow owner;
        ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 200}));
        owner.ShowWindow(SW_SHOW);
        TestDialog popup(&owner);
        ASSERT_TRUE(popup.Create(&owner));
        TopWidgetOf(&popup)->activateWindow();
        Application::ProcessEvents();
        ASSERT_EQ(TopWidgetOf(&popup), QApplication::activeWindow());
        if (destroy)
            popup.DestroyWindow();
        else
            popup.EndDialog(2);
        Application::ProcessEvents();
        EXPECT_EQ(TopWidgetOf(&owner), QApplication::activeWindow());
        popup.DestroyWindow();
        owner.DestroyWindow();
        Application::ProcessEvents();
    }
}

TEST_F(DialogTest, ModelessDialogStaysUntilDestroyed) {
    struct Popup : TestDialog {
        bool destroyed = false;
        void OnCancel() override { DestroyWindow(); }
        void OnDestroy() override { destroyed = true; }
    };
    Popup p;
    ASSERT_TRUE(p.Create());
    EXPECT_TRUE(p.IsWindowVisible());
    EXPECT_EQ("ポイント－手動制御", p.GetDlgItemText(1091));
    p.GetListBox(1266).AddString("警告");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(WidgetOf(&p), &esc);
    EXPECT_TRUE(p.destroyed);
    EXPECT_FALSE(p.IsWindow());
    EXPECT_EQ("", p.GetDlgItemText(1091));
    EXPECT_EQ(LB_ERR, p.GetListBox(1266).GetCount());
}

}  // namespace

// A child window's own common dialog or box is modal to that window only: the main window can
// close the window meanwhile (Window menu), which takes the Qt dialog with it. The dialog then
// answers as cancelled, and nothing frees it twice.
TEST_F(DialogTest, ACommonDialogGoesWithItsOwnerClosedWhileItIsUp) {
    const std::vector<std::pair<const char*, std::function<bool(Window*)>>> cases = {
        {"colour", [](Window* w) { COLORREF c = RGB(1, 2, 3); return ChooseColor(w, &c) || c != RGB(1, 2, 3); }},
        {"font", [](Window* w) { FontChoice f; f.faceName = "MS Gothic"; f.pointSizeTenths = 90; return ChooseFont(w, &f); }},
        {"folder", [](Window* w) { std::string f = "/tmp"; return BrowseForFolder(w, "folder", &f); }},
        {"file", [](Window* w) { FileDialog d(true, "kqb", "", OFN_HIDEREADONLY, "*.kqb|*.kqb||", w); return d.DoModal() == IDOK; }},
        {"box", [](Window* w) { return ShowMessageBoxQt(w, "x", "y", MB_YESNOCANCEL) != IDCANCEL; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        auto* owner = new FrameWindow;
        ASSERT_TRUE(owner->Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 200}));
        owner->ShowWindow(SW_SHOW);
        Application::ProcessEvents();
        QPointer<QWidget> top(WidgetOf(owner));
        // The owner goes once its dialog is up, as from a command of the main window.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (owner && top && OwnerDisable::IsBlocked(top->window())) {
                delete owner;
                owner = nullptr;
            }
        });
        closer.start(1);
        EXPECT_FALSE(c.second(owner));
        closer.stop();
        EXPECT_EQ(owner, nullptr);
        Application::ProcessEvents();
        EXPECT_TRUE(top.isNull());
    }
}

// A command may close the window it was started from and go on asking with its pointer (a load
// typed in the timetable window starts the run, which closes that window): its boxes and dialogs
// then go with the main window, and nothing reads the window that is gone.
TEST_F(DialogTest, ABoxOrDialogAskedForByAWindowGoneGoesWithTheMainWindow) {
    const std::vector<std::pair<const char*, std::function<void(Window*)>>> cases = {
        {"box", [](Window* w) { ShowMessageBoxQt(w, "x", "y", MB_OK); }},
        {"dialog", [](Window* w) { TestDialog(w).DoModal(); }},
        {"colour", [](Window* w) { COLORREF c = RGB(1, 2, 3); ChooseColor(w, &c); }},
        {"file", [](Window* w) { FileDialog(true, "kqb", "", OFN_HIDEREADONLY, "*.kqb|*.kqb||", w).DoModal(); }},
    };
    FrameWindow main;
    ASSERT_TRUE(main.Create("main", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 200}));
    main.ShowWindow(SW_SHOW);
    Application::SetMainWindow(&main);
    // The closed window's storage stays the test's, cleared as freed memory reused would be.
    alignas(FrameWindow) unsigned char place[sizeof(FrameWindow)];
    auto* gone = new (place) FrameWindow;
    ASSERT_TRUE(gone->Create("gone", WS_OVERLAPPEDWINDOW, Rect{300, 0, 200, 200}, &main));
    gone->~FrameWindow();
    std::fill(std::begin(place), std::end(place), 0);
    Application::ProcessEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        QWidget* parent = nullptr;
        bool seen = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && !seen) {
                    seen = true;
                    parent = d->parentWidget();
                    d->reject();
                }
        });
        answer.start(1);
        c.second(gone);
        answer.stop();
        EXPECT_TRUE(seen);
        EXPECT_EQ(WidgetOf(&main), parent);
    }
    Application::SetMainWindow(nullptr);
}

namespace {

// A dialog whose handler closes the dialog's owner (a child window the main window closes on the
// handler's message): the dialog goes with its owner, the handler's further calls on it are
// harmless, and the modal loop ends.
class ClosingOwnerDialog : public TestDialog {
public:
    using TestDialog::TestDialog;
    std::function<void()> onButton;
    bool OnCommand(unsigned id, int code) override {
        if (id == 1267 && onButton) {
            onButton();
            SetDlgItemText(1091, "after");
            return true;
        }
        return TestDialog::OnCommand(id, code);
    }
};

TEST_F(DialogTest, ADialogGoesWithItsOwnerClosedFromTheDialogsOwnHandler) {
    auto* owner = new FrameWindow;
    ASSERT_TRUE(owner->Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 200}));
    owner->ShowWindow(SW_SHOW);
    Application::ProcessEvents();
    ClosingOwnerDialog d(owner);
    d.onButton = [&] {
        delete owner;
        owner = nullptr;
    };
    bool visible = true;
    Dialog::SetModalHook([&](Dialog& up) {
        Ctl<QAbstractButton>(up, 1267)->click();
        Application::ProcessEvents();
        visible = up.IsWindowVisible();
        EXPECT_EQ("", up.GetDlgItemText(1091));
        up.EndDialog(IDOK);
    });
    d.DoModal();
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(visible);
    EXPECT_FALSE(d.IsWindow());
}

}  // namespace
