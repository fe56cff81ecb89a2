// The stations of the map: one target (and its station, when it has one) with its names, scale,
// melody, door-close times, time and track display and its platform tracks; the name of one
// platform track; and the choice of a target to edit, one after another.
#pragma once

#include <vector>

#include "platform/ui/dialog.h"

class ViewManager;

class StationDialog : public plat::Dialog {
public:
    // A station without a target edits the station's first target; a target without a station
    // edits the target's station (none for a stop section).
    StationDialog(plat::Window* parent, int station, int target, ViewManager* viewManager);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;
    void OnCancel() override;

    int station() const { return station_; }
    int target() const { return target_; }

private:
    void Fill(int select);
    void FillTracks();
    int SelectedRow() const;
    void MoveTrack(int step);
    void EditTrackName();
    void Browse();
    void Play();
    void Finish(int result);
    void RedrawPassengerWindows();
    bool HasMelody() const;

    int station_;
    int target_;
    std::vector<int> rowRails_;  // the rail of each list row outside WinDIA mode
    ViewManager* viewManager_;
};

class PlatformNameDialog : public plat::Dialog {
public:
    explicit PlatformNameDialog(plat::Window* parent);
    void SetNames(const char* shortName, const char* name);
    void GetNames(char (&shortName)[21], char (&name)[256]) const;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    char shortName_[21] = "";
    char name_[256] = "";
};

class StationSelectDialog : public plat::Dialog {
public:
    StationSelectDialog(plat::Window* parent, ViewManager* viewManager);
    bool OnInitDialog() override;
    void OnOK() override;

private:
    ViewManager* viewManager_;
};
