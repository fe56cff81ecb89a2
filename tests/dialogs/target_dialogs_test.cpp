// The display target, extraction, first-arrival and base station dialogs through their control
// ids, alone and run by the dia-edit controller.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QListWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/dia_edit/dia_edit_controller.h"
#include "dialog_fixture.h"
#include "dialogs/dia_edit_dialogs.h"
#include "dialogs/display_target_dialogs.h"
#include "dialogs/target_choice_dialogs.h"
#include "model/dmode.h"
#include "model/operation.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"
#include "resources/target_dialog_ids.h"
#include "services/busy_lock.h"

namespace {

// Returns every line of a list box, so a test can compare order and text at once.
std::vector<std::string> Lines(plat::ListBox list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetText(i));
    return out;
}
// The same for the items of a combo box.
std::vector<std::string> Items(plat::ComboBox combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo.GetCount(); ++i) out.push_back(combo.GetLBText(i));
    return out;
}
// As a click on lines of a list: exactly these selected, then the notification.
void SelectLines(plat::Dialog& d, int id, std::initializer_list<int> lines) {
    plat::ListBox list = d.GetListBox(id);
    // Index -1 means every line, so this clears the old selection before the wanted lines are
    // added.
    list.SetSel(-1, false);
    for (int line : lines) list.SetSel(line, true);
    d.OnCommand(static_cast<unsigned>(id), plat::LBN_SELCHANGE);
}
// For lists with one current line. Setting it from code sends no notification, so the dialog would
// not update its buttons without the call that follows; line -1 clears the selection.
void SelectLine(plat::Dialog& d, int id, int line) {
    d.GetListBox(id).SetCurSel(line);
    d.OnCommand(static_cast<unsigned>(id), plat::LBN_SELCHANGE);
}
// The change notification is passed by hand as well, so the dialog takes over the text as it does
// while a user types.
void Type(plat::Dialog& d, int id, const std::string& text) {
    d.SetDlgItemText(id, text);
    d.OnCommand(static_cast<unsigned>(id), plat::EN_CHANGE);
}

// Three stations and three display targets: 全線 (for the passenger graph), 東側, 西側
// (protected, for the passenger graph).
class TargetDialogTest : public dialogtest::DialogTest {
protected:
    TargetDialogTest() {
        AllocTargetTable(3);
        g_targetCount = 3;
        const char* names[3] = {"東町駅", "中町駅", "西町駅"};
        // Row positions in display targets 1..3; the rest keep the 0 of a new record.
        const int positions[3][3] = {{0, 5, -1}, {7, -1, -1}, {-1, -1, -1}};
        // Row t - 1 of the table belongs to station t and column k to display target k + 1; -1
        // means not shown there. 中町 with {7, -1, -1}, for example, is at position 7 in 全線 and
        // hidden in the other two.
        for (int t = 1; t <= 3; ++t) {
            plat::CopyText(g_targets[t].name, sizeof g_targets[t].name, names[t - 1]);
            for (int k = 0; k < 3; ++k) g_targets[t].axisPosition[k] = positions[t - 1][k];
        }
        // Empties the display targets first, so entries left from elsewhere cannot mix with the
        // three set up here.
        ResetDModes();
        const struct {
            const char* name;
            int crossSection, protect;
        } modes[3] = {{"全線", 1, 0}, {"東側", 0, 0}, {"西側", 1, 1}};
        for (int k = 1; k <= 3; ++k) {
            plat::CopyText(g_dModes[k].name, sizeof g_dModes[k].name, modes[k - 1].name);
            g_dModes[k].crossSectionTarget = modes[k - 1].crossSection;
            g_dModes[k].editProtected = modes[k - 1].protect;
        }
        g_dModeCount = 3;
    }
    // The station table, the display targets and the modified mark are global, so they are put
    // back for the next test.
    ~TargetDialogTest() override {
        g_dataModified = 0;
        FreeTargetTable();
        g_targetCount = 0;
        ResetDModes();
    }
    // Takes display targets numbered from 1, as g_dModes is, and converts to the zero-based index
    // of axisPosition: Position(1, 2) reads axisPosition[1].
    static int Position(int target, int k) { return g_targets[target].axisPosition[k - 1]; }
};

// ---- 表示対象設定 ----

TEST_F(TargetDialogTest, SettingsMoveTargetsAndPositionsAndWriteThemBackOnOkOnly) {
    // Both passes do the same steps and differ only in the last button. All moves and typing work
    // on the dialog's own copy, so after Cancel every record, the name, the flag and the modified
    // mark must be unchanged.
    for (const bool ok : {false, true}) {  // Cancel first: it must leave the records as they were
        SCOPED_TRACE(ok);
        g_dataModified = 0;
        DisplayTargetDialog dialog(nullptr, 2);
        std::vector<std::string> shown0, hidden0, shownMoved, shownRetyped, hiddenAfter;
        std::string field0, fieldOne;
        bool fieldOn0 = true, fieldOnOne = false, fieldOnAfterHide = true;
        const int result = Run(dialog, [&](plat::Dialog& d) {
            shown0 = Lines(d.GetListBox(IDC_DT_SHOWN));
            hidden0 = Lines(d.GetListBox(IDC_DT_HIDDEN));
            field0 = d.GetDlgItemText(IDC_DT_POSITION);
            fieldOn0 = d.IsDlgItemEnabled(IDC_DT_POSITION);
            // Shows both hidden stations in one step; 東町 is the only one shown at the start.
            SelectLines(d, IDC_DT_HIDDEN, {0, 1});
            d.ClickDlgButton(IDC_DT_SHOW);
            shownMoved = Lines(d.GetListBox(IDC_DT_SHOWN));
            SelectLines(d, IDC_DT_SHOWN, {0});
            d.ClickDlgButton(IDC_DT_HIDE);
            fieldOnAfterHide = d.IsDlgItemEnabled(IDC_DT_POSITION);
            SelectLines(d, IDC_DT_SHOWN, {0});
            fieldOne = d.GetDlgItemText(IDC_DT_POSITION);
            fieldOnOne = d.IsDlgItemEnabled(IDC_DT_POSITION);
            // Typing changes the list line at once: 7 becomes 12 and 70 metres become 120.
            Type(d, IDC_DT_POSITION, "12");
            shownRetyped = Lines(d.GetListBox(IDC_DT_SHOWN));
            hiddenAfter = Lines(d.GetListBox(IDC_DT_HIDDEN));
            d.SetDlgItemText(IDC_DT_NAME, "東側改");
            // Switches the passenger graph flag of 東側 from 0 to 1.
            d.ClickDlgButton(IDC_DT_CROSS_SECTION);
            d.ClickDlgButton(ok ? plat::IDOK : plat::IDCANCEL);
        });
        EXPECT_EQ(ok ? plat::IDOK : plat::IDCANCEL, result);
        // A position counts in units of ten metres, so the stored 5 is shown as 50.
        EXPECT_EQ(std::vector<std::string>({"東町駅 (50[m])"}), shown0);
        EXPECT_EQ(std::vector<std::string>({"中町駅", "西町駅"}), hidden0);
        EXPECT_EQ("", field0);
        EXPECT_FALSE(fieldOn0);
        // 中町 comes back at its place in 全線; 西町, shown nowhere, at 0.
        EXPECT_EQ(std::vector<std::string>({"東町駅 (50[m])", "中町駅 (70[m])", "西町駅 (0[m])"}), shownMoved);
        EXPECT_FALSE(fieldOnAfterHide);
        EXPECT_EQ("7", fieldOne);
        EXPECT_TRUE(fieldOnOne);
        EXPECT_EQ(std::vector<std::string>({"中町駅 (120[m])", "西町駅 (0[m])"}), shownRetyped);
        EXPECT_EQ(std::vector<std::string>({"東町駅"}), hiddenAfter);
        // After OK the hidden 東町 gets -1 in place of 5, and the two newly shown stations get their
        // positions in display target 2 alone.
        EXPECT_EQ(ok ? -1 : 5, Position(1, 2));
        EXPECT_EQ(ok ? 12 : -1, Position(2, 2));
        EXPECT_EQ(ok ? 0 : -1, Position(3, 2));
        EXPECT_STREQ(ok ? "東側改" : "東側", g_dModes[2].name);
        EXPECT_EQ(ok ? 1 : 0, g_dModes[2].crossSectionTarget);
        EXPECT_EQ(ok ? 1 : 0, g_dataModified);  // saved with the dia: a quit asks about it
        // The other display targets keep their rows.
        EXPECT_EQ(7, Position(2, 1));
        EXPECT_EQ(-1, Position(1, 3));
    }
}

// Station names as long as the sample line's show whole in both lists, the shown one with its
// metres.
TEST_F(TargetDialogTest, LongStationNamesShowWholeInBothLists) {
    // Display target 1 then shows stations 1 and 2 and hides station 3. Position 2030 is written
    // as 20300 metres, which makes the first line longer still.
    plat::CopyText(g_targets[1].name, sizeof g_targets[1].name, "Tsukikagedai Depot");
    plat::CopyText(g_targets[3].name, sizeof g_targets[3].name, "Midorigaoka-Koen");
    g_targets[1].axisPosition[0] = 2030;
    g_targets[3].axisPosition[0] = -1;
    DisplayTargetDialog dialog(nullptr, 1);
    int lines = 0;
    Run(dialog, [&](plat::Dialog& d) {
        for (int id : {IDC_DT_SHOWN, IDC_DT_HIDDEN}) {
            // The test goes to the Qt widget below the list box, found by its control id as object
            // name, because text width and visible width can be measured only there.
            auto* list = plat::WidgetOf(&d)->findChild<QListWidget*>(QString::number(id));
            ASSERT_NE(nullptr, list) << id;
            for (int i = 0; i < list->count(); ++i) {
                const QString text = list->item(i)->text();
                // The item's own margins take a few pixels.
                EXPECT_LE(list->fontMetrics().horizontalAdvance(text) + 8, list->viewport()->width())
                    << id << " \"" << text.toStdString() << "\"";
                ++lines;
            }
        }
    });
    // Proves that lines were measured at all; with empty lists the loop would check nothing and
    // still pass.
    EXPECT_EQ(3, lines);
}

// Only digits are taken. A sign, a leading space, a letter, an empty text or a number too large
// for an int leaves the old 5 in the line and in the record. The largest int is accepted, and its
// line shows ten times the value, 21474836470, which no longer fits an int, so the metres need a
// wider type.
TEST_F(TargetDialogTest, OnlyAPlainNumberChangesThePosition) {
    const struct {
        const char* typed;
        const char* line;
        int stored;
    } cases[] = {
        {"40", "東町駅 (400[m])", 40},     {"-3", "東町駅 (50[m])", 5},  {"1a", "東町駅 (50[m])", 5},
        {"+4", "東町駅 (50[m])", 5},       {"", "東町駅 (50[m])", 5},    {" 6", "東町駅 (50[m])", 5},
        {"99999999999", "東町駅 (50[m])", 5},  // more than an int holds
        {"2147483647", "東町駅 (21474836470[m])", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Restores the 5 that the refused cases must keep, since an accepted case stores its own
        // number.
        g_targets[1].axisPosition[1] = 5;
        DisplayTargetDialog dialog(nullptr, 2);
        std::string line;
        Run(dialog, [&](plat::Dialog& d) {
            SelectLines(d, IDC_DT_SHOWN, {0});
            Type(d, IDC_DT_POSITION, c.typed);
            line = d.GetListBox(IDC_DT_SHOWN).GetText(0);
            d.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(c.line, line);
        EXPECT_EQ(c.stored, Position(1, 2));
    }
}

// Protection blocks the two move buttons and the position field, while name, flag and the
// protection box itself stay usable. The clicks on the blocked buttons are made on purpose: they
// must move nothing, so both lists still match the start.
TEST_F(TargetDialogTest, ProtectionLocksTheSplitButNotTheNameOrFlags) {
    g_targets[1].axisPosition[2] = 3;  // 東町 shown in 西側
    DisplayTargetDialog dialog(nullptr, 3);
    bool checked = false, showOn = true, hideOn = true, fieldOn = true, showOnAfter = false;
    std::vector<std::string> shownAfterClicks, hiddenAfterClicks;
    const int result = Run(dialog, [&](plat::Dialog& d) {
        checked = d.IsDlgButtonChecked(IDC_DT_PROTECTED) == plat::BST_CHECKED;
        showOn = d.IsDlgItemEnabled(IDC_DT_SHOW);
        hideOn = d.IsDlgItemEnabled(IDC_DT_HIDE);
        // One selected line would normally enable the position field, so if it is off here that is
        // due to the protection.
        SelectLines(d, IDC_DT_SHOWN, {0});
        fieldOn = d.IsDlgItemEnabled(IDC_DT_POSITION);
        d.ClickDlgButton(IDC_DT_HIDE);
        SelectLines(d, IDC_DT_HIDDEN, {0, 1});
        d.ClickDlgButton(IDC_DT_SHOW);
        shownAfterClicks = Lines(d.GetListBox(IDC_DT_SHOWN));
        hiddenAfterClicks = Lines(d.GetListBox(IDC_DT_HIDDEN));
        d.SetDlgItemText(IDC_DT_NAME, "西側（保護）");
        d.ClickDlgButton(IDC_DT_CROSS_SECTION);  // off
        d.ClickDlgButton(IDC_DT_PROTECTED);      // off again: the buttons come back
        showOnAfter = d.IsDlgItemEnabled(IDC_DT_SHOW);
        // The box has now been switched twice, so OK stores protection as 1 again.
        d.ClickDlgButton(IDC_DT_PROTECTED);  // and on, as stored
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(plat::IDOK, result);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(showOn);
    EXPECT_FALSE(hideOn);
    EXPECT_FALSE(fieldOn);
    EXPECT_TRUE(showOnAfter);
    EXPECT_EQ(std::vector<std::string>({"東町駅 (30[m])"}), shownAfterClicks);
    EXPECT_EQ(std::vector<std::string>({"中町駅", "西町駅"}), hiddenAfterClicks);
    EXPECT_STREQ("西側（保護）", g_dModes[3].name);
    // 西側 started with 1, and the single click turned it off even though the entry is protected.
    EXPECT_EQ(0, g_dModes[3].crossSectionTarget);
    EXPECT_EQ(1, g_dModes[3].editProtected);
    EXPECT_EQ(3, Position(1, 3));
    EXPECT_EQ(-1, Position(2, 3));
}

// The position field belongs to one selected line. With two it is emptied and disabled, and a
// change notification that still arrives must alter neither station: the positions stay 0 and 7.
TEST_F(TargetDialogTest, SeveralSelectedLinesLeaveNoPositionToEdit) {
    DisplayTargetDialog dialog(nullptr, 1);
    std::string field;
    bool fieldOn = true;
    Run(dialog, [&](plat::Dialog& d) {
        // Selects one line first, so the field is filled and enabled and the second selection has
        // something to clear.
        SelectLines(d, IDC_DT_SHOWN, {0});
        SelectLines(d, IDC_DT_SHOWN, {0, 1});
        field = d.GetDlgItemText(IDC_DT_POSITION);
        fieldOn = d.IsDlgItemEnabled(IDC_DT_POSITION);
        Type(d, IDC_DT_POSITION, "9");  // as if typed while disabled
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ("", field);
    EXPECT_FALSE(fieldOn);
    EXPECT_EQ(0, Position(1, 1));
    EXPECT_EQ(7, Position(2, 1));
}

// ---- 表示対象切替・編集, run by the controller ----

class SwitchDialogTest : public TargetDialogTest {
protected:
    // Installs the real dialogs in the controller, so Switch goes through the same path as the
    // program. The frame window serves as the owner passed with the window kind.
    SwitchDialogTest() {
        InstallDiaEditDialogs(controller_, "");
        owner_.Create("owner", plat::WS_OVERLAPPEDWINDOW, plat::Rect{0, 0, 200, 200});
    }
    ~SwitchDialogTest() override {
        // The hook set by Switch refers to arguments of that call, which are gone by now, so it is
        // removed before anything else.
        plat::Dialog::SetModalHook(nullptr);
        owner_.DestroyWindow();
    }
    // Runs the switch dialog for the window kind: drive acts on it; the settings dialog, when
    // the switch dialog opens it, is driven by edit. Boxes are answered from the script.
    int Switch(int* index, int kind, std::function<void(plat::Dialog&)> drive,
               std::function<void(plat::Dialog&)> edit = nullptr) {
        // One hook serves both dialogs. It is entered again for the settings dialog while drive is
        // still running on the switch dialog, so the template id has to decide which function gets
        // the dialog.
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            if (d.TemplateId() == IDD_DISPLAY_TARGET) {
                if (edit) edit(d);
            } else {
                // The box script is created at the first switch dialog and kept for the test, so
                // its list of shown boxes can still be read later. The answers are queued before
                // drive can cause a question.
                if (!script_) script_.emplace();
                for (int a : answers_) script_->Answer(a);
                drive(d);
            }
            // Ends a dialog that the driver left open, so the modal call returns; an open dialog
            // therefore counts as cancelled.
            if (d.IsWindowVisible()) d.EndDialog(plat::IDCANCEL);
        });
        // Returns 1 if a display target was chosen and 0 if not; only a choice changes index.
        return controller_.SwitchDisplayTarget(index, PtrIntPair(&owner_, kind));
    }
    DiaEditController controller_{nullptr, nullptr};
    plat::FrameWindow owner_;
    std::optional<plat::ScriptedMessageBoxes> script_;
    std::vector<int> answers_;
};

TEST_F(SwitchDialogTest, ChoosingADisplayTargetReturnsItOnlyOnSelect) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        int index = 2, selected = -1;
        std::vector<std::string> lines;
        const int result = Switch(&index, kKindDiagramWindow, [&](plat::Dialog& d) {
            lines = Lines(d.GetListBox(IDC_DTS_LIST));
            selected = d.GetListBox(IDC_DTS_LIST).GetCurSel();
            SelectLine(d, IDC_DTS_LIST, 2);
            d.ClickDlgButton(ok ? plat::IDOK : plat::IDCANCEL);
        });
        EXPECT_EQ(std::vector<std::string>({"全線", "東側", "西側"}), lines);
        EXPECT_EQ(1, selected);
        EXPECT_EQ(ok ? 1 : 0, result);
        EXPECT_EQ(ok ? 3 : 2, index);
    }
}

// 東側 has the passenger graph flag 0, so for that window kind it can be selected but not chosen:
// the button is off, and neither a double click nor Enter ends the dialog. 西側 has the flag and is
// taken instead, giving index 3. For the other kinds the first double click already returns index
// 2.
TEST_F(SwitchDialogTest, ThePassengerGraphChoosesOnlyItsDisplayTargets) {
    const struct {
        int kind;
        bool eastChoosable;
    } cases[] = {{kKindPassengerGraphWindow, false}, {kKindDiagramWindow, true}, {kKindTimetableWindow, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        int index = 1;
        // Each value starts as the opposite of what is expected or needed, so a driver that never
        // ran would fail the checks.
        bool eastOn = !c.eastChoosable, openAfterTries = false, westOn = false;
        const int result = Switch(&index, c.kind, [&](plat::Dialog& d) {
            SelectLine(d, IDC_DTS_LIST, 1);
            eastOn = d.IsDlgItemEnabled(plat::IDOK);
            d.OnCommand(IDC_DTS_LIST, plat::LBN_DBLCLK);
            // A successful double click has closed the dialog already; Enter is tried only if it
            // is still open.
            if (d.IsWindowVisible()) d.OnOK();  // Enter
            openAfterTries = d.IsWindowVisible();
            if (!openAfterTries) return;
            SelectLine(d, IDC_DTS_LIST, 2);
            westOn = d.IsDlgItemEnabled(plat::IDOK);
            d.OnCommand(IDC_DTS_LIST, plat::LBN_DBLCLK);
        });
        EXPECT_EQ(1, result);
        EXPECT_EQ(c.eastChoosable, eastOn);
        EXPECT_EQ(!c.eastChoosable, openAfterTries);
        // westOn is read only on the path where 東側 was refused; otherwise the driver has returned
        // before that.
        if (!c.eastChoosable) {
            EXPECT_TRUE(westOn);
        }
        EXPECT_EQ(c.eastChoosable ? 2 : 3, index);
    }
}

// Copy, delete and edit act on g_dModes directly and the list follows each time. The copy goes to
// the end and becomes current, so the next delete removes it without touching the original three.
// Index stays 1, as nothing was chosen.
TEST_F(SwitchDialogTest, CopyEditAndDeleteTakeEffectWhileTheListStaysOpen) {
    answers_ = {plat::IDYES};  // the one delete question; the protection error takes OK
    int index = 1;
    std::vector<std::string> afterCopy, afterDelete, afterEdit;
    int selectedAfterCopy = -1, selectedAfterDelete = -1;
    std::vector<std::string> boxCaptions;
    const int result = Switch(
        &index, kKindDiagramWindow,
        [&](plat::Dialog& d) {
            d.ClickDlgButton(IDC_DTS_COPY);
            afterCopy = Lines(d.GetListBox(IDC_DTS_LIST));
            selectedAfterCopy = d.GetListBox(IDC_DTS_LIST).GetCurSel();
            d.ClickDlgButton(IDC_DTS_DELETE);  // the copy, the last one
            afterDelete = Lines(d.GetListBox(IDC_DTS_LIST));
            selectedAfterDelete = d.GetListBox(IDC_DTS_LIST).GetCurSel();
            SelectLine(d, IDC_DTS_LIST, 2);
            // 西側 is refused with an error box and no question, so the single queued Yes is enough
            // for the whole test.
            d.ClickDlgButton(IDC_DTS_DELETE);  // protected
            SelectLine(d, IDC_DTS_LIST, 1);
            d.ClickDlgButton(IDC_DTS_EDIT);
            afterEdit = Lines(d.GetListBox(IDC_DTS_LIST));
            // The order of the captions shows that the question came from the first delete and the
            // error from the second.
            for (const auto& b : script_->shown()) boxCaptions.push_back(b.caption);
            d.ClickDlgButton(plat::IDCANCEL);
        },
        [](plat::Dialog& e) {
            e.SetDlgItemText(IDC_DT_NAME, "東側2");
            e.ClickDlgButton(plat::IDOK);
        });
    EXPECT_EQ(0, result);
    EXPECT_EQ(std::vector<std::string>({"全線", "東側", "西側", "全線（コピー）"}), afterCopy);
    EXPECT_EQ(3, selectedAfterCopy);
    EXPECT_EQ(std::vector<std::string>({"全線", "東側", "西側"}), afterDelete);
    EXPECT_EQ(0, selectedAfterDelete);  // the last one went: the first is current
    EXPECT_EQ(std::vector<std::string>({"全線", "東側2", "西側"}), afterEdit);
    EXPECT_EQ(std::vector<std::string>({"削除確認", "保護エラー"}), boxCaptions);
    // Changes stay although the list was closed with 終了.
    EXPECT_EQ(3, g_dModeCount);
    EXPECT_STREQ("東側2", g_dModes[2].name);
    EXPECT_EQ(1, index);
}

// With no current line, the button handlers, the double click and Enter must each do nothing: no
// settings dialog, no box, no new or missing entry, and the list stays open.
TEST_F(SwitchDialogTest, WithoutASelectedLineNothingIsEditedOrChosen) {
    int index = 1;
    bool okOn = true, open = false;
    bool editOpened = false;
    const int result = Switch(
        &index, kKindDiagramWindow,
        [&](plat::Dialog& d) {
            // The list starts with a selected line, so the selection has to be removed explicitly.
            SelectLine(d, IDC_DTS_LIST, -1);
            okOn = d.IsDlgItemEnabled(plat::IDOK);
            d.ClickDlgButton(IDC_DTS_EDIT);
            d.ClickDlgButton(IDC_DTS_COPY);
            d.ClickDlgButton(IDC_DTS_DELETE);
            d.OnCommand(IDC_DTS_LIST, plat::LBN_DBLCLK);
            d.OnOK();
            open = d.IsWindowVisible();
        },
        [&](plat::Dialog&) { editOpened = true; });
    EXPECT_EQ(0, result);
    EXPECT_FALSE(okOn);
    EXPECT_TRUE(open);
    EXPECT_FALSE(editOpened);
    EXPECT_EQ(3, g_dModeCount);
    EXPECT_TRUE(!script_ || script_->shown().empty());
    EXPECT_EQ(1, index);
}

// ---- 抽出設定 ----

TEST_F(TargetDialogTest, ExtractionChoosesTargetAndKind) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        ExtractDisplayDialog dialog(nullptr);
        dialog.SetTarget(2);
        dialog.SetExtractKind(3);
        std::vector<std::string> targets, kinds;
        int targetSel = -1, kindSel = -1;
        bool okOn = false;
        const int result = Run(dialog, [&](plat::Dialog& d) {
            targets = Items(d.GetComboBox(IDC_EX_TARGET));
            kinds = Items(d.GetComboBox(IDC_EX_KIND));
            targetSel = d.GetComboBox(IDC_EX_TARGET).GetCurSel();
            kindSel = d.GetComboBox(IDC_EX_KIND).GetCurSel();
            okOn = d.IsDlgItemEnabled(plat::IDOK);
            d.GetComboBox(IDC_EX_TARGET).SetCurSel(2);
            d.GetComboBox(IDC_EX_KIND).SetCurSel(6);
            d.ClickDlgButton(ok ? plat::IDOK : plat::IDCANCEL);
        });
        EXPECT_EQ(ok ? plat::IDOK : plat::IDCANCEL, result);
        EXPECT_EQ(std::vector<std::string>({"東町駅", "中町駅", "西町駅"}), targets);
        ASSERT_EQ(7u, kinds.size());
        EXPECT_EQ("抽出表示なし", kinds[0]);
        EXPECT_EQ("対象停車列車", kinds[3]);
        EXPECT_EQ("対象非通過列車", kinds[6]);
        EXPECT_EQ(1, targetSel);
        EXPECT_EQ(3, kindSel);
        EXPECT_TRUE(okOn);
        int target = 0, kind = -1;
        dialog.GetTarget(&target);
        dialog.GetExtractKind(&kind);
        EXPECT_EQ(ok ? 3 : 2, target);
        EXPECT_EQ(ok ? 6 : 3, kind);
    }
}

TEST_F(TargetDialogTest, ExtractionWithATargetOutOfRangeCanOnlyBeTurnedOff) {
    // A target kept from a larger file selects nothing: a filter on it would match no dia.
    for (const int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        ExtractDisplayDialog dialog(nullptr);
        // Only three targets exist, so the combo box selects none of them.
        dialog.SetTarget(5);
        dialog.SetExtractKind(2);
        int targetSel = 0;
        const int result = Run(dialog, [&](plat::Dialog& d) {
            targetSel = d.GetComboBox(IDC_EX_TARGET).GetCurSel();
            // With kind 1 OK is refused, the run ends as a cancel and the kind set before, 2,
            // remains. With kind 0 no target is needed, so OK goes through.
            d.GetComboBox(IDC_EX_KIND).SetCurSel(kind);
            d.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(-1, targetSel);
        EXPECT_EQ(kind == 0 ? plat::IDOK : plat::IDCANCEL, result);
        int out = 0;
        dialog.GetExtractKind(&out);
        EXPECT_EQ(kind == 0 ? 0 : 2, out);
    }
}

// A count of 0 leaves the combo boxes empty. In all three dialogs the OK button must be off, and
// Enter, which reaches OnOK without that button, must not end the dialog either. The targets were
// never set, so the getters return their initial 1.
TEST_F(TargetDialogTest, TargetChoicesWithoutTargetsCanOnlyBeCancelled) {
    g_targetCount = 0;
    ExtractDisplayDialog extract(nullptr);
    FirstArrivalExtractDialog firstArrival(nullptr);
    BaseStationDialog base(nullptr);
    for (plat::Dialog* dialog : {static_cast<plat::Dialog*>(&extract), static_cast<plat::Dialog*>(&firstArrival),
                                 static_cast<plat::Dialog*>(&base)}) {
        SCOPED_TRACE(dialog->TemplateId());
        bool okOn = true, open = false;
        const int result = Run(*dialog, [&](plat::Dialog& d) {
            okOn = d.IsDlgItemEnabled(plat::IDOK);
            d.OnOK();  // Enter
            open = d.IsWindowVisible();
        });
        EXPECT_FALSE(okOn);
        EXPECT_TRUE(open);
        EXPECT_EQ(plat::IDCANCEL, result);
    }
    int start = 0, end = 0;
    firstArrival.GetTargets(&start, &end);
    EXPECT_EQ(1, start);
    EXPECT_EQ(1, end);
    EXPECT_EQ(1, base.GetBaseTarget());
}

// The steps run on one controller and build on each other: OK with kind 4 turns the extraction on,
// Cancel with kind 0 selected leaves it on, and OK with kind 0 turns it off.
TEST_F(TargetDialogTest, TheControllerStoresTheChosenExtraction) {
    DiaEditController controller(nullptr, nullptr);
    InstallDiaEditDialogs(controller, "");
    EXPECT_FALSE(controller.IsExtractionOn());
    const struct {
        int button, kind;
        bool on;
    } steps[] = {{plat::IDOK, 4, true}, {plat::IDCANCEL, 0, true}, {plat::IDOK, 0, false}};
    for (const auto& s : steps) {
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            d.GetComboBox(IDC_EX_TARGET).SetCurSel(1);
            d.GetComboBox(IDC_EX_KIND).SetCurSel(s.kind);
            d.ClickDlgButton(s.button);
        });
        // The controller passes the dialog's result through, so the button pressed is also the
        // value returned.
        EXPECT_EQ(s.button, controller.ShowExtraction(PtrIntPair(nullptr, kKindDiagramWindow)));
        EXPECT_EQ(s.on, controller.IsExtractionOn());
    }
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    plat::Dialog::SetModalHook(nullptr);
}

// ---- 先着列車抽出 and 基準駅選択 ----

TEST_F(TargetDialogTest, FirstArrivalChoosesStartAndEndAlsoTheSame) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        FirstArrivalExtractDialog dialog(nullptr);
        dialog.SetTargets(2, 3);
        std::vector<std::string> starts, ends;
        int startSel = -1, endSel = -1;
        const int result = Run(dialog, [&](plat::Dialog& d) {
            starts = Items(d.GetComboBox(IDC_FA_START));
            ends = Items(d.GetComboBox(IDC_FA_END));
            startSel = d.GetComboBox(IDC_FA_START).GetCurSel();
            endSel = d.GetComboBox(IDC_FA_END).GetCurSel();
            d.GetComboBox(IDC_FA_START).SetCurSel(0);
            d.GetComboBox(IDC_FA_END).SetCurSel(0);
            d.ClickDlgButton(ok ? plat::IDOK : plat::IDCANCEL);
        });
        EXPECT_EQ(ok ? plat::IDOK : plat::IDCANCEL, result);
        EXPECT_EQ(std::vector<std::string>({"東町駅", "中町駅", "西町駅"}), starts);
        EXPECT_EQ(starts, ends);
        EXPECT_EQ(1, startSel);
        EXPECT_EQ(2, endSel);
        int start = 0, end = 0;
        dialog.GetTargets(&start, &end);
        EXPECT_EQ(ok ? 1 : 2, start);
        EXPECT_EQ(ok ? 1 : 3, end);
    }
}

// Target 7 does not exist here, so the end box has no selection and OK does not end the dialog,
// although the start is valid. Both numbers come back unchanged, the unknown 7 included.
TEST_F(TargetDialogTest, FirstArrivalNeedsBothEnds) {
    FirstArrivalExtractDialog dialog(nullptr);
    dialog.SetTargets(2, 7);  // the end from a larger file
    bool open = false;
    const int result = Run(dialog, [&](plat::Dialog& d) {
        d.ClickDlgButton(plat::IDOK);
        open = d.IsWindowVisible();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(plat::IDCANCEL, result);
    int start = 0, end = 0;
    dialog.GetTargets(&start, &end);
    EXPECT_EQ(2, start);
    EXPECT_EQ(7, end);
}

TEST_F(TargetDialogTest, BaseStationChoosesATargetAndKeepsNone) {
    const struct {
        int base, pick, button;
        int selected, result;
    } cases[] = {
        {2, 2, plat::IDOK, 1, 3},       // chosen
        {2, 0, plat::IDCANCEL, 1, 2},   // cancelled: unchanged
        {0, -2, plat::IDOK, -1, 0},     // none selected, OK without a choice keeps 0
        {0, 0, plat::IDOK, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base * 10 + c.pick);
        BaseStationDialog dialog(nullptr);
        dialog.SetBaseTarget(c.base);
        // The value -1 is a real answer here, meaning no selection, so the start value has to be a
        // different one.
        int selected = -5;
        std::vector<std::string> items;
        Run(dialog, [&](plat::Dialog& d) {
            items = Items(d.GetComboBox(IDC_BS_TARGET));
            selected = d.GetComboBox(IDC_BS_TARGET).GetCurSel();
            // A negative pick leaves the combo box alone, which is the case of OK without a
            // choice.
            if (c.pick >= 0) d.GetComboBox(IDC_BS_TARGET).SetCurSel(c.pick);
            d.ClickDlgButton(c.button);
        });
        EXPECT_EQ(std::vector<std::string>({"東町駅", "中町駅", "西町駅"}), items);
        EXPECT_EQ(c.selected, selected);
        EXPECT_EQ(c.result, dialog.GetBaseTarget());
    }
}

}  // namespace
