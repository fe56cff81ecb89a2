// The load cross-section window (輸送断面): for one display target, the stations from top to
// bottom and, on each link of the station tree, the day's passengers travelling over it in
// each direction as horizontal bars.
#pragma once

#include <string>
#include <vector>

#include "services/ptr_int_pair.h"
#include "views/common/child_window.h"

namespace views {

// The station tree rooted at station 1 (Station::crossSectionOrder is each station's link
// station), found along the rails and through the points. Every rail's link is followed once
// per expanded station, so loops of rails end.
void RebuildStationLinks();

struct LinkLoads {
    std::vector<long long> away;    // per station: from the link station into its subtree
    std::vector<long long> toward;  // per station: from its subtree to the link station
    long long largest = 1;
    int scale = 20;      // passengers per pixel, at least 5
    bool cycle = false;  // a chain of link stations did not end
};
// The loads of every ordered station pair's day demand over the links of the tree; the arrays
// hold an entry for every station of the data.
LinkLoads ComputeLinkLoads(int clientWidth);

// The y of every target (index 1..targets; 0 = not shown) on display target k (1-based). When
// all shown targets share one position they stand at y 20.
std::vector<int> TargetRowY(int k, int clientHeight);

// The next (step 1) or previous (-1) display target offered to this window from index
// (0-based); 0 when none is.
int NextGraphTarget(int index, int step);
// The index kept when it names an offered display target, else 0.
int CheckedGraphTarget(int index);

// The scale grid: n (the largest load cut to its leading digit), the line step and the label
// interval.
struct GraphGrid {
    long long n, step, interval;
};
GraphGrid GridOf(long long largest);

class PassengerGraphWindow : public OperationFrame<PassengerGraphWindowBase> {
public:
    // Wide enough for its title with the display target's name beside the caption's buttons.
    static constexpr IniRect kRect{"PassengerGraphWindow", 700, 40, 1090, 450};
    PassengerGraphWindow(plat::Window* mainWindow, ViewManager* vm);
    // Its rectangle, unless minimised or maximised (the main window calls it as the window closes).
    void SaveSettings() { SaveWindowRect(kRect.section, *this); }
    ~PassengerGraphWindow() override;

    void CheckStationLinks() override;
    void FreeArrays();

    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    bool OnMouseWheel(unsigned flags, short delta, plat::Point p) override;
    bool OnCommand(unsigned id, int code) override;

    const LinkLoads& loads() const { return loads_; }
    int targetIndex() const { return index_; }
    int scale() const { return loads_.scale; }

protected:
    void Draw(plat::DC& dc) override;

private:
    PtrIntPair* ref_ = nullptr;
    LinkLoads loads_;
    int index_ = 0;
};

PassengerGraphWindow* OpenPassengerGraphWindow(plat::Window* mainWindow, ViewManager* vm);

}  // namespace views
