// シミュレート > ロールバック and "/stack": lists the rollback points, restores one, stores one for
// now, saves one as executed data and keeps the storage options. The result is OK only when a
// point was really restored.
#pragma once
#include <vector>

#include "platform/ui/dialog.h"

struct RollbackStack;
class ViewManager;

class RollbackDialog : public plat::Dialog {
public:
    RollbackDialog(plat::Window* parent, RollbackStack* stack, ViewManager* viewManager);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    // A point whose snapshot cannot be read or does not fit the data is not restored: the dialog
    // stays open, and no entry counts a rollback.
    void OnOK() override;
    void OnCancel() override;
    void OnStoreCurrentTime();
    void OnSaveAsExecutedData();

private:
    void FillList();
    void StoreOptions();
    int SelectedEntry() const;  // -1 when no line is selected

    RollbackStack* stack_;
    ViewManager* viewManager_;
    std::vector<int> order_;  // entry index per listed line
};
