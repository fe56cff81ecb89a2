/*
 * Lets the user pick the display target of a window and edit what one display target contains. The
 * switch dialog lists the live records of g_dModes in index order, so a list line is the 1-based
 * index less one, and it hands editing, copying and deleting to the controller. The edit dialog
 * loads one record into working vectors indexed by target, rebuilds both lists from them after a
 * change, and writes to g_dModes and g_targets only in OnOK, so a cancel leaves the model as it
 * was.
 */
#include "dialogs/display_target_dialogs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "app/dia_edit/dia_edit_common.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "model/dmode.h"
#include "model/operation.h"
#include "model/target.h"
#include "platform/text/cp932.h"
#include "platform/sys/message_box.h"
#include "platform/ui/ui_types.h"
#include "resources/target_dialog_ids.h"

// ---- 表示対象切替・編集 ----

DisplayTargetSwitchDialog::DisplayTargetSwitchDialog(plat::Window* parent, int passengerGraph,
                                                     DiaEditController* controller, PtrIntPair owner)
    : plat::Dialog(IDD_DISPLAY_TARGET_SWITCH, parent), controller_(controller), owner_(owner),
      passengerGraph_(passengerGraph) {}

bool DisplayTargetSwitchDialog::OnInitDialog() {
    Fill();
    return true;
}

void DisplayTargetSwitchDialog::Fill() {
    plat::ListBox list = GetListBox(IDC_DTS_LIST);
    list.ResetContent();
    for (int i = 1; IsLiveDModeIndex(i); ++i) list.AddString(g_dModes[i].name);
    list.SetCurSel(current_ - 1);
    SelectionChanged();
}

int DisplayTargetSwitchDialog::Selection() {
    const int line = GetListBox(IDC_DTS_LIST).GetCurSel();
    return line >= 0 ? line + 1 : 0;
}

// With passengerGraph_ zero a live index is enough; otherwise the record's crossSectionTarget must
// be set too, the flag that DisplayTargetDialog edits.
bool DisplayTargetSwitchDialog::Choosable(int index) const {
    if (!IsLiveDModeIndex(index)) return false;
    return !passengerGraph_ || g_dModes[index].crossSectionTarget != 0;
}

// With no line selected current_ keeps its earlier value, so the button test has to ask
// Selection() again instead of relying on current_ alone.
void DisplayTargetSwitchDialog::SelectionChanged() {
    if (const int s = Selection()) current_ = s;
    // Nothing selected is no choice either: the window would get index 0.
    EnableDlgItem(plat::IDOK, Selection() != 0 && Choosable(current_));
}

void DisplayTargetSwitchDialog::OnOK() {
    // Enter reaches here with 選択 disabled.
    const int s = Selection();
    if (!Choosable(s)) return;
    current_ = s;
    EndDialog(plat::IDOK);
}

bool DisplayTargetSwitchDialog::OnCommand(unsigned id, int code) {
    switch (static_cast<int>(id)) {
        case IDC_DTS_LIST:
            if (code == plat::LBN_SELCHANGE) SelectionChanged();
            // A double click on a line that cannot be chosen still moves current_, but leaves the
            // dialog open.
            if (code == plat::LBN_DBLCLK && Selection()) {
                current_ = Selection();
                if (Choosable(current_)) OnOK();
            }
            return true;
        case IDC_DTS_EDIT:
        case IDC_DTS_COPY:
        case IDC_DTS_DELETE: {
            // The controller's operations index the records with it: no line, no operation.
            const int s = Selection();
            if (!s || !controller_) return true;
            // The controller gets the address of current_, so the selected index must be in it
            // before the call; Fill then selects whatever index it holds afterwards.
            current_ = s;
            if (static_cast<int>(id) == IDC_DTS_EDIT) controller_->EditDisplayTarget(&current_, owner_);
            else if (static_cast<int>(id) == IDC_DTS_COPY) controller_->AddDisplayTargetCopy(&current_, owner_);
            else controller_->DeleteDisplayTarget(&current_, owner_);
            Fill();
            return true;
        }
        default: return plat::Dialog::OnCommand(id, code);
    }
}

// ---- 表示対象設定 ----

namespace {
// Both indexes are 1-based, but axisPosition is 0-based by display target, hence the minus one. A
// negative value means that the target is not shown there. The reference lets OnOK store through
// the same function.
int& PositionIn(int target, int index) { return g_targets[target].axisPosition[index - 1]; }
}  // namespace

DisplayTargetDialog::DisplayTargetDialog(plat::Window* parent, int index)
    : plat::Dialog(IDD_DISPLAY_TARGET, parent), index_(index) {
    // One slot more than there are targets, as target numbers start at 1 and slot 0 stays unused:
    // three targets give four slots. Without targets the size is 1 and the loops from 1 do
    // nothing.
    const std::size_t n = static_cast<std::size_t>(g_targets && g_targetCount > 0 ? g_targetCount : 0) + 1;
    shown_.assign(n, 0);
    shownMap_.assign(n, 0);
    hiddenMap_.assign(n, 0);
    position_.assign(n, 0);
}

bool DisplayTargetDialog::OnInitDialog() {
    if (!Valid()) return true;
    const DMode& m = g_dModes[index_];
    LimitDlgItemText(IDC_DT_NAME, kDModeNameSize - 1);
    SetDlgItemText(IDC_DT_NAME, m.name);
    CheckDlgButton(IDC_DT_CROSS_SECTION, m.crossSectionTarget ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    CheckDlgButton(IDC_DT_PROTECTED, m.editProtected ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    for (std::size_t t = 1; t < shown_.size(); ++t) {
        position_[t] = PositionIn(static_cast<int>(t), index_);
        // The sign of the stored position decides which list the target starts in; 0 is a valid
        // row and counts as shown.
        shown_[t] = position_[t] >= 0;
    }
    FillLists();
    ApplyProtection();
    return true;
}

// The maps are filled in step with the lines, so they fit only while the list boxes keep insertion
// order. Entries past the current line count are left from earlier fills, which is why users of
// the maps compare a line with GetCount() first.
void DisplayTargetDialog::FillLists() {
    plat::ListBox shownList = GetListBox(IDC_DT_SHOWN), hiddenList = GetListBox(IDC_DT_HIDDEN);
    shownList.ResetContent();
    hiddenList.ResetContent();
    std::size_t shownLines = 0, hiddenLines = 0;
    for (std::size_t t = 1; t < shown_.size(); ++t) {
        const Target& target = g_targets[t];
        if (shown_[t]) {
            // Shown in metres; long long so a large position cannot overflow the text.
            const int line = shownList.AddString(
                plat::Format("%s (%lld[m])", target.name, static_cast<long long>(position_[t]) * 10));
            shownMap_[shownLines++] = static_cast<int>(t);
            // ResetContent dropped the selection; restoring it keeps the edited target marked
            // while its position is being typed.
            if (static_cast<int>(t) == selected_) shownList.SetSel(line, true);
        } else {
            hiddenList.AddString(target.name);
            hiddenMap_[hiddenLines++] = static_cast<int>(t);
        }
    }
}

// The field can be edited only with exactly one shown line selected and protection unchecked. It
// holds the raw position, a tenth of the metres in the list: 25 here is 250[m] there.
void DisplayTargetDialog::UpdatePositionField() {
    plat::ListBox list = GetListBox(IDC_DT_SHOWN);
    const std::vector<int> lines = list.GetSelItems();
    // Setting the text can raise EN_CHANGE, which would enter PositionTyped and rebuild the lists
    // in the middle of this update.
    filling_ = true;
    if (lines.size() == 1 && lines[0] >= 0 && lines[0] < list.GetCount()) {
        selected_ = shownMap_[static_cast<std::size_t>(lines[0])];
        SetDlgItemText(IDC_DT_POSITION, plat::Format("%d", position_[static_cast<std::size_t>(selected_)]));
        EnableDlgItem(IDC_DT_POSITION, IsDlgButtonChecked(IDC_DT_PROTECTED) != plat::BST_CHECKED);
    } else {
        selected_ = 0;
        SetDlgItemText(IDC_DT_POSITION, "");
        EnableDlgItem(IDC_DT_POSITION, false);
    }
    filling_ = false;
}

void DisplayTargetDialog::PositionTyped() {
    if (filling_ || selected_ == 0) return;
    const std::string text = GetDlgItemText(IDC_DT_POSITION);
    // Digits only, so "-5" is ignored: a negative position would read as hidden once saved. An
    // emptied field keeps the last position.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return;
    // More digits than an int holds would read as garbage: such a text changes nothing.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX) return;
    position_[static_cast<std::size_t>(selected_)] = static_cast<int>(value);
    // Only the lists are rebuilt; writing the field again here would disturb the text being typed.
    FillLists();
}

// Flags of all selected lines are changed before FillLists runs, because map refers to the very
// vector that FillLists overwrites.
void DisplayTargetDialog::Move(int fromList, bool show) {
    const std::vector<int>& map = show ? hiddenMap_ : shownMap_;
    plat::ListBox list = GetListBox(fromList);
    const int count = list.GetCount();
    for (int line : list.GetSelItems()) {
        if (line < 0 || line >= count) continue;
        const std::size_t t = static_cast<std::size_t>(map[static_cast<std::size_t>(line)]);
        shown_[t] = show;
        if (!show) continue;
        // Where another display target already has it, else at the top.
        position_[t] = 0;
        // The lowest index with a stored position wins, and index_ itself takes part, as g_targets
        // is not written before OnOK. With -1 at display target 1 and 40 at 2 the target gets 40.
        for (int k = 1; IsLiveDModeIndex(k); ++k)
            if (PositionIn(static_cast<int>(t), k) >= 0) {
                position_[t] = PositionIn(static_cast<int>(t), k);
                break;
            }
    }
    FillLists();
    UpdatePositionField();
}

// Follows the check box rather than the stored flag, so protection takes effect in the dialog as
// soon as it is ticked.
void DisplayTargetDialog::ApplyProtection() {
    const bool locked = IsDlgButtonChecked(IDC_DT_PROTECTED) == plat::BST_CHECKED;
    EnableDlgItem(IDC_DT_SHOW, !locked);
    EnableDlgItem(IDC_DT_HIDE, !locked);
    UpdatePositionField();
}

bool DisplayTargetDialog::OnCommand(unsigned id, int code) {
    switch (static_cast<int>(id)) {
        case IDC_DT_SHOWN:
            if (code == plat::LBN_SELCHANGE) UpdatePositionField();
            return true;
        case IDC_DT_SHOW:
            // The button state is tested here as well, so a command that arrives while protection
            // is on moves nothing.
            if (IsDlgItemEnabled(IDC_DT_SHOW)) Move(IDC_DT_HIDDEN, true);
            return true;
        case IDC_DT_HIDE:
            if (IsDlgItemEnabled(IDC_DT_HIDE)) Move(IDC_DT_SHOWN, false);
            return true;
        case IDC_DT_POSITION:
            if (code == plat::EN_CHANGE) PositionTyped();
            return true;
        case IDC_DT_PROTECTED: ApplyProtection(); return true;
        default: return plat::Dialog::OnCommand(id, code);
    }
}

bool DisplayTargetDialog::Valid() const { return IsLiveDModeIndex(index_); }

void DisplayTargetDialog::OnOK() {
    // Without a live record nothing was loaded, so nothing may be stored and the dialog ends as a
    // cancel.
    if (!Valid()) {
        EndDialog(plat::IDCANCEL);
        return;
    }
    DMode& m = g_dModes[index_];
    diaedit::CopyField(m.name, sizeof m.name, GetDlgItemText(IDC_DT_NAME).c_str());
    m.crossSectionTarget = IsDlgButtonChecked(IDC_DT_CROSS_SECTION) == plat::BST_CHECKED;
    m.editProtected = IsDlgButtonChecked(IDC_DT_PROTECTED) == plat::BST_CHECKED;
    // Hidden targets get -1 whatever working position they still carry.
    for (std::size_t t = 1; t < shown_.size(); ++t)
        PositionIn(static_cast<int>(t), index_) = shown_[t] ? position_[t] : -1;
    // The display targets are saved with the dia, as after a copy or a deletion.
    MarkDataModified(0);
    EndDialog(plat::IDOK);
}
