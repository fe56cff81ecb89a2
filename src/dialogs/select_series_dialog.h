// The rolling-stock catalogue: the series information files of the series folder with the series
// the data holds; formations are introduced and disposed of here, and a held series' names and
// media are edited through SeriesInfoDialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"

struct Series;

class SelectSeriesDialog : public plat::Dialog {
public:
    // pattern: the folder search ("...\\series_data\\*.*"); reloadImages runs whenever the series
    // table changed (the parent reloads the series photos and icons).
    SelectSeriesDialog(plat::Window* parent, std::string pattern, std::function<void()> reloadImages);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;

    // Reads the shown file whole into s with its checks; a failed check is shown and gives 0.
    int ReadSeriesInfoFile(Series* s);

private:
    struct Entry {
        std::string text;
        std::string path;  // empty: a held series whose file was not found
        int series = 0;    // 0: not held
    };

    bool FillList();  // false when the dialog cancelled itself
    void ShowEntry();
    void DrawPictures();
    void OnIntroduce();
    void OnDispose();
    void OnSeriesInfo();
    void OnReload();
    Entry* Current();
    void SeriesChanged();
    int Box(const char* text, const char* caption);

    std::string pattern_;
    std::function<void()> reloadImages_;
    std::vector<Entry> entries_;
    std::string shown_;
    plat::Font font_;
};
