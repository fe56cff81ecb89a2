// Which data sub-folder a dropped bitmap or wave file goes to: one radio per sub-folder, none
// checked at first; OK without a choice counts as a cancel.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class ImportKindDialog : public plat::Dialog {
public:
    void OnOK() override;
    // The chosen sub-folder; empty until OK with a choice.
    const std::string& GetSubfolder() const { return subfolder_; }

protected:
    struct Choice {
        int radio;
        const char* subfolder;
    };
    ImportKindDialog(int templateId, plat::Window* parent, const Choice* choices, int count);

private:
    const Choice* choices_;
    int count_;
    std::string subfolder_;
};

class ImportSoundKindDialog : public ImportKindDialog {
public:
    explicit ImportSoundKindDialog(plat::Window* parent);

private:
    static const Choice kChoices[5];
};

class ImportImageKindDialog : public ImportKindDialog {
public:
    explicit ImportImageKindDialog(plat::Window* parent);

private:
    static const Choice kChoices[2];
};
