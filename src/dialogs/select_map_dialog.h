// ファイル > マップ選択: the map files of the system map folder with what system_map.ini says of
// each, the start-up map mark and its setting; returns the chosen file's path.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"

class SelectMapDialog : public plat::Dialog {
public:
    // pattern: the system map folder followed by "*.*".
    SelectMapDialog(plat::Window* parent, std::string pattern);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;
    const std::string& GetMapName() const { return chosen_; }

    static constexpr int kMaxMaps = 255;

private:
    struct Entry {
        std::string title;  // name without extension: the map's section of system_map.ini
        std::string file;   // name with extension
        std::string path;
    };
    void ShowDetails();
    void SetDefaultMap();

    std::string pattern_;
    std::vector<Entry> entries_;
    std::string chosen_;
    plat::Font font_;
};
