/*
 * Turns the checked radio into a sub-folder name: OnOK walks the table handed over by the derived
 * class, takes the first checked entry and closes with 1, or with 2 when there is none. The
 * derived classes differ in their template and table.
 */
#include "dialogs/import_kind_dialog.h"

#include <iterator>

#include "resources/resource_ids.h"

// The table is kept by pointer, so it must outlive the dialog, as the static kChoices arrays do.
ImportKindDialog::ImportKindDialog(int templateId, plat::Window* parent, const Choice* choices, int count)
    : plat::Dialog(templateId, parent), choices_(choices), count_(count) {}

void ImportKindDialog::OnOK() {
    subfolder_.clear();
    for (int i = 0; i < count_; ++i)
        if (IsDlgButtonChecked(choices_[i].radio)) {
            subfolder_ = choices_[i].subfolder;
            break;
        }
    EndDialog(subfolder_.empty() ? 2 : 1);
}

ImportSoundKindDialog::ImportSoundKindDialog(plat::Window* parent)
    : ImportKindDialog(IDD_IMPORT_SOUND_KIND, parent, kChoices, static_cast<int>(std::size(kChoices))) {}

ImportImageKindDialog::ImportImageKindDialog(plat::Window* parent)
    : ImportKindDialog(IDD_IMPORT_IMAGE_KIND, parent, kChoices, static_cast<int>(std::size(kChoices))) {}

const ImportKindDialog::Choice ImportSoundKindDialog::kChoices[5] = {
    {IDC_IMPORT_SOUND_STATION, "station"}, {IDC_IMPORT_SOUND_OPEN, "open"}, {IDC_IMPORT_SOUND_CLOSE, "close"},
    {IDC_IMPORT_SOUND_ATC, "atc"},         {IDC_IMPORT_SOUND_WARNING, "warning"},
};

const ImportKindDialog::Choice ImportImageKindDialog::kChoices[2] = {
    {IDC_IMPORT_IMAGE_PHOTO, "image"},
    {IDC_IMPORT_IMAGE_ICON, "image16"},
};
