// The passenger count setting window (乗客数設定): the demand curve of one origin and destination
// pair against the time of day, with the reverse pair in grey, and the two per-station figures
// of the simple passenger simulation.
#pragma once

#include "views/common/child_window.h"

namespace views {

struct PassengerEditView {
    int leftTime = 21600;  // time of day at x = 0
    int hScale = 30;       // seconds per pixel
    int vScale = 10;       // passengers per hour per pixel
    int origin = 0;        // station, 0 while there are none
    int destination = 0;   // 0 = every other station
};

// Origin 1..stations (1 when it is none of them, 0 without stations), destination 0..stations.
void RepairPair(PassengerEditView& v);
// The point a click sets: the nearest 10-minute mark (at most 28:00) and a count not below 0.
struct DemandPoint {
    int time;
    int count;
};
DemandPoint PointAt(const PassengerEditView& v, int clientHeight, int x, int y);
int XOfTime(const PassengerEditView& v, int t);
int YOfCount(const PassengerEditView& v, int clientHeight, int count);

// 発駅 (skipping the destination, wrapping to 1) and 着駅 (0 .. stations, skipping the origin).
void NextOrigin(PassengerEditView& v);
void NextDestination(PassengerEditView& v);
// 逆方向: false (nothing changes) while the destination is every other station.
bool SwapPair(PassengerEditView& v);
// The view commands (←, →, zoom) and arrow keys; false for other ids.
bool ApplyViewCommand(PassengerEditView& v, int id);

// ＋: every count of the pair x 1.05, and at least one more; －: ÷ 1.05.
void GrowPairDemand(int from, int to);
void ShrinkPairDemand(int from, int to);
// A per-station figure changed by delta, never below 0.
void StepFigure(int* figure, int delta);
// Whether the pair has a curve of its own (a point with a non-zero count).
bool HasOwnCurve(int from, int to);

// The buttons drawn along the top (id, text, rectangle).
struct EditButton {
    int id;
    const char* text;
    plat::Rect rect;
};
const EditButton* EditButtonAt(plat::Point p);

class PassengerEditWindow : public OperationFrame<PassengerEditWindowBase> {
public:
    static constexpr IniRect kRect{"PassengerEditWindow", 0, 40, 700, 450};
    PassengerEditWindow(plat::Window* mainWindow, ViewManager* vm);
    // Its rectangle, unless minimised or maximised (the main window calls it as the window closes).
    void SaveSettings() { SaveWindowRect(kRect.section, *this); }

    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnLButtonDown(unsigned flags, plat::Point p) override;
    void OnLButtonDblClk(unsigned flags, plat::Point p) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    bool OnCommand(unsigned id, int code) override;

    const PassengerEditView& view() const { return view_; }
    PassengerEditView& view() { return view_; }

protected:
    void Draw(plat::DC& dc) override;

private:
    void Changed(bool tellGraph);
    void EnterDayTotal();
    void EnterFigure(int* figure);
    // The count dialog on *count under the busy lock; false on Cancel or a refused negative.
    bool AskCount(int* count);
    int Box(const char* text, const char* caption);

    PassengerEditView view_;
};

PassengerEditWindow* OpenPassengerEditWindow(plat::Window* mainWindow, ViewManager* vm);

}  // namespace views
