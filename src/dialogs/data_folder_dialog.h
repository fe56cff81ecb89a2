// ファイル > データフォルダ変更, and the start-up recovery when the recorded data folder is gone:
// chooses a new data folder, checks it against the user's special folders and the data-folder
// layout, asks for the move and leaves the choice in g_newDataFolder (app/data_folders.h). It
// creates, copies and writes nothing: the program ends after OK and the close handler moves the
// data.
#pragma once
#include <string>

#include "platform/ui/dialog.h"

class DataFolderDialog : public plat::Dialog {
public:
    explicit DataFolderDialog(plat::Window* parent);

    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    // Checks the path of the edit box; sets g_newDataFolder and ends with IDOK only when every
    // question was answered Yes. A refusal or a No keeps the dialog open.
    void OnOK() override;
    // The folder browser, starting at the edit box's folder (the documents folder for an empty
    // path or one inside the program-files folder).
    void OnBrowse();

private:
    int Ask(const char* text, const char* caption);
    void Refuse(const char* text);
    // Steps of OnOK; false stops there with the dialog left open.
    bool CheckSpecialFolder(std::string* path, const std::string& special, const char* refusal,
                            const char* question);
    bool CheckRecoveryTarget(const std::string& path);
    bool CheckMoveTarget(const std::string& path);

    plat::Window* parent_;
};
