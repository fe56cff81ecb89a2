// A board window that only keeps the train it follows, for tests of what renumbers trains. Like
// the real board it reads a train past the table as none.
#pragma once

#include "model/train.h"
#include "services/child_windows.h"

namespace testing_windows {

class StandInBoard : public BoardWindowBase {
public:
    void* WindowHandle() override { return nullptr; }
    void Redraw() override {}
    int GetTrain() override { return train <= g_trainCount ? train : 0; }
    void SetTrain(int t) override { train = t; }
    void SetDiaEditLinks(DiaEditControllerBase*, DiaEditWindowBase*) override {}
    void SaveSettings() override {}
    void DeleteWindowRef() override {}
    int train = 0;
};

}  // namespace testing_windows
