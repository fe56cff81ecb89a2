// The train information window: a column of live facts for each picked train, the latest first.
#pragma once

#include <functional>
#include <vector>

#include "views/common/child_window.h"
#include "views/operation/message_window.h"

namespace views {

// The picked trains, most recent first.
class PickedTrains {
public:
    // To the head: a listed train moves there keeping the order of the others.
    void Add(int train);
    void Clear() { trains_.clear(); }
    // Train `deleted` went into `keeper` (0: into none, it leaves the list); the trains behind it
    // move down one place. A train listed twice afterwards stays at its first place.
    void Renumber(int deleted, int keeper);
    // Each train t becomes now(t) (0: it leaves the list), the same way.
    void Map(const std::function<int(int)>& now);
    const std::vector<int>& trains() const { return trains_; }

private:
    std::vector<int> trains_;
};

// The texts of a train column (row 0 .. 5) that need no drawing surface.
struct TrainInfoTexts {
    bool parked = false;       // current diagram negative
    bool onDiagram = false;    // current diagram positive
    bool listEnded = false;    // on its diagram with the stop list at its end
    bool hasStopRail = false;
    std::string stopRailName;  // the next stop rail (parked trains)
    std::string distance;      // "%dm" / "%dcm"
};
TrainInfoTexts TrainInfoTextsOf(int train);

class TrainInfoWindow : public OperationFrame<TrainInfoWindowBase> {
public:
    static constexpr IniRect kRect{"TrainInfoWindow", 0, 450, 380, 580};
    TrainInfoWindow(plat::Window* mainWindow, ViewManager* vm);

    void AddTrain(int train) override;
    void ClearTrains() override;
    void RenumberTrains(int deleted, int keeper) override { picked_.Renumber(deleted, keeper); }
    void MapTrains(const std::function<int(int)>& now) override { picked_.Map(now); }
    void SetBoardWindow(BoardWindowBase* board) override { board_ = board; }
    void SaveSettings() override;
    void FreeRowMap() override { columnMap_.clear(); }

    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnLButtonDown(unsigned flags, plat::Point p) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    bool OnCommand(unsigned id, int code) override;

    const PickedTrains& picked() const { return picked_; }
    const std::vector<int>& columnMap() const { return columnMap_; }
    bool hourDraw() const { return hourDraw_; }

protected:
    void Draw(plat::DC& dc) override;
    void Resized() override;

private:
    int TrainAt(int x) const;

    PickedTrains picked_;
    BoardWindowBase* board_ = nullptr;
    std::vector<int> columnMap_;
    PopupTrain popupTrain_;
    bool hourDraw_ = false;
};

// The factory of the view manager (ViewManager::Factories::trainInfoWindow).
TrainInfoWindowBase* CreateTrainInfoWindow(void* mainWindow, ViewManager* vm);

}  // namespace views
