// The message window: the message list's display lines; a click on a line leads to its train.
#pragma once

#include <vector>

#include "views/common/child_window.h"

namespace plat {
class Menu;
}

namespace views {

// Marks h + 1 pixel rows from y with the train (rows past the map's end go to its last entry).
void MarkRows(std::vector<int>& map, int y, int h, int train);
// The train of pixel row y, 0 outside the map.
int TrainAtRow(const std::vector<int>& map, int y);

// The popup of a train line: its caption (disabled) and a separator, then 乗車ウインドウ when the
// board window is open and 列車情報ウインドウ when the train information window is; empty
// without a train or without either window.
void FillTrainPopup(plat::Menu& menu, int train, bool board, bool trainInfo);
// The two items of that popup: the train to the open board or train information window. False
// for other ids.
bool HandleTrainPopupCommand(ViewManager* vm, unsigned id, int train);

// The train a popup menu was opened on. Its command comes after the menu has closed, and the clock
// runs on meanwhile: a coupling then deletes a train and moves the ones behind it down a number.
// The train is found again by the unit that led it.
class PopupTrain {
public:
    void Pick(int train);
    int picked() const { return train_; }
    // The train that unit is in now (0 when in none); the picked number for a train without units.
    int Now() const;

private:
    int train_ = 0;
    int unit_ = 0;
};

class MsgWindow : public OperationFrame<MessageWindowBase> {
public:
    static constexpr IniRect kRect{"QVEXMsgWindow", 0, 580, 380, 750};
    MsgWindow(plat::Window* mainWindow, ViewManager* vm);
    void SaveSettings();
    void FreeRowMap() { rowMap_.clear(); }

    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnLButtonDown(unsigned flags, plat::Point p) override;
    void OnLButtonDblClk(unsigned flags, plat::Point p) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    bool OnCommand(unsigned id, int code) override;

    const std::vector<int>& rowMap() const { return rowMap_; }

protected:
    void Draw(plat::DC& dc) override;
    void Resized() override;

private:
    std::vector<int> rowMap_;
    PopupTrain popupTrain_;
};

MsgWindow* OpenMessageWindow(plat::Window* mainWindow, ViewManager* vm);

}  // namespace views
