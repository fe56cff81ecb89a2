// The disruptions of the data with their origin and state: add one (its time asked first), delete
// one not started yet, or end an active one.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

struct AccidentSchedule;

class AccidentListDialog : public plat::Dialog {
public:
    explicit AccidentListDialog(plat::Window* parent);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;

    // The state column of a row: origin 2 manual, 3 initial, others automatic; now is g_simTime.
    static std::string StateText(int origin, const AccidentSchedule& schedule);

private:
    // One row: the list it comes from (0 rail, 1 point, 2 unit, 3 station) and its index there.
    struct Row {
        int list;
        int index;
    };
    void FillList();
    void UpdateButtons();
    const Row* Selected() const;
    void Add();
    void Delete();
    void Recover();

    std::vector<Row> rows_;
};
