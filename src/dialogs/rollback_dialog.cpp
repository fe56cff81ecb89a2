#include "dialogs/rollback_dialog.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "model/passenger_setting.h"
#include "model/time_texts.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_dialog_ids.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/passenger_routes.h"
#include "storage/dia_io.h"
#include "storage/rollback.h"

namespace {

bool IsStored(const RollbackEntry& e) { return e.snapshot || e.fileName[0] != '\0'; }

}  // namespace

RollbackDialog::RollbackDialog(plat::Window* parent, RollbackStack* stack, ViewManager* viewManager)
    : plat::Dialog(IDD_ROLLBACK, parent), stack_(stack), viewManager_(viewManager) {}

bool RollbackDialog::OnInitDialog() {
    CheckRadioButton(IDC_ROLLBACK_IN_MEMORY, IDC_ROLLBACK_ON_DISK,
                     stack_->RollBackFile ? IDC_ROLLBACK_ON_DISK : IDC_ROLLBACK_IN_MEMORY);
    CheckDlgButton(IDC_ROLLBACK_AT_TERMINAL, stack_->RollBackTrain ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    CheckDlgButton(IDC_ROLLBACK_AT_FAST, stack_->RollBackFast ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    FillList();
    return true;
}

void RollbackDialog::FillList() {
    SettleRollbackWrites();  // the list shows where each point is kept
    plat::ListBox list = GetListBox(IDC_ROLLBACK_LIST);
    list.ResetContent();
    int n = stack_->count;
    if (!g_simStarted) n = 0;
    EnableDlgItem(IDC_ROLLBACK_STORE_NOW, g_simStarted != 0);
    // Earliest first; points with nothing stored sort last and are not listed. Each place takes
    // the first smallest key of the rest by a swap, so points of the same time come in the order
    // the swaps leave them, not necessarily in stack order.
    std::vector<int> entries(static_cast<std::size_t>(std::max(n, 0)));
    std::vector<int> keys(entries.size());
    for (int i = 0; i < n; ++i) {
        entries[i] = i;
        keys[i] = IsStored(stack_->entries[i]) ? stack_->entries[i].time : INT_MAX;
    }
    for (int p = 0; p < n; ++p) {
        int least = p;
        for (int q = p + 1; q < n; ++q)
            if (keys[q] < keys[least]) least = q;
        std::swap(keys[p], keys[least]);
        std::swap(entries[p], entries[least]);
    }
    order_.clear();
    for (int i : entries) {
        const RollbackEntry& e = stack_->entries[i];
        if (!IsStored(e)) continue;
        const std::string clock = FormatClock(e.time, 1);
        list.AddString(e.rollbacksSince == 0 ? plat::Format("（最新）%s %s", clock.c_str(), e.label)
                                             : plat::Format("（%d回前）%s %s", e.rollbacksSince, clock.c_str(), e.label));
        order_.push_back(i);
    }
    const bool any = !order_.empty();
    if (any) list.SetCurSel(0);
    EnableDlgItem(plat::IDOK, any);
    EnableDlgItem(IDC_ROLLBACK_SAVE_EXECUTED, any);
}

void RollbackDialog::StoreOptions() {
    stack_->RollBackFile = IsDlgButtonChecked(IDC_ROLLBACK_ON_DISK) == plat::BST_CHECKED ? 1 : 0;
    stack_->RollBackTrain = IsDlgButtonChecked(IDC_ROLLBACK_AT_TERMINAL) == plat::BST_CHECKED ? 1 : 0;
    stack_->RollBackFast = IsDlgButtonChecked(IDC_ROLLBACK_AT_FAST) == plat::BST_CHECKED ? 1 : 0;
}

int RollbackDialog::SelectedEntry() const {
    const int line = const_cast<RollbackDialog*>(this)->GetListBox(IDC_ROLLBACK_LIST).GetCurSel();
    return line >= 0 && line < static_cast<int>(order_.size()) ? order_[line] : -1;
}

bool RollbackDialog::OnCommand(unsigned id, int code) {
    switch (id) {
        case IDC_ROLLBACK_LIST:
            if (code == plat::LBN_DBLCLK && SelectedEntry() >= 0) OnOK();
            return true;
        case IDC_ROLLBACK_STORE_NOW:
            if (code == plat::BN_CLICKED) OnStoreCurrentTime();
            return true;
        case IDC_ROLLBACK_SAVE_EXECUTED:
            if (code == plat::BN_CLICKED) OnSaveAsExecutedData();
            return true;
        default:
            return plat::Dialog::OnCommand(id, code);
    }
}

void RollbackDialog::OnOK() {
    StoreOptions();
    const int entry = SelectedEntry();
    if (entry < 0) return;
    // The stack reports a failed read or a snapshot of other data itself.
    if (!RollBackToEntry(stack_, entry, this)) {
        FillList();
        return;
    }
    SearchCurrentPassengerRoutes(viewManager_);
    // The route-search model's planned routes are not part of a point (the conventional ones
    // are): searched again from its time, as opening executed data does, instead of keeping
    // those of the later state the run had reached.
    if (g_passengerSetting.model != 0) SearchInitialPassengerRoutes();
    EndDialog(plat::IDOK);
}

void RollbackDialog::OnCancel() {
    StoreOptions();
    EndDialog(plat::IDCANCEL);
}

void RollbackDialog::OnStoreCurrentTime() {
    StoreOptions();
    AddManualRollbackPoint(stack_);
    FillList();
}

void RollbackDialog::OnSaveAsExecutedData() {
    const int entry = SelectedEntry();
    if (entry < 0 || !viewManager_) return;
    if (!LoadRollbackEntry(stack_, entry, this)) return;
    RollbackEntry& e = stack_->entries[entry];
    if (!e.snapshot) return;
    viewManager_->ChooseSaveFile(0, 0, e.snapshot, this);
    g_executedDataPath[0] = '\0';
}
