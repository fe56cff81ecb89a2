/*
 * Edits the names and the five media file names of one g_series entry. The kMedia table ties each
 * edit control to its buttons, Series member and folder, so filling, browsing, playing and storing
 * loop over the same rows. The series index must be set before the dialog opens; with an invalid
 * one the fields stay blank and OK stores nothing. Both ways out stop a sound that may still be
 * playing.
 */
#include "dialogs/series_info_dialog.h"

#include "dialogs/media_file_browse.h"
#include "model/series.h"
#include "platform/fs/path.h"
#include "platform/sound/sound.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "services/shell_settings.h"

namespace {

// One media file of the series: its edit, buttons, field and folder.
struct MediaField {
    int edit, browse, play;  // play 0: a picture
    // A pointer to member, so one row works for whichever series is edited. The array size is part
    // of the type: a field of another length would not compile here.
    char (Series::*field)[256];
    int folder;
    const char* extension;
    const char* warning;
};

const MediaField kMedia[5] = {
    {IDC_SERIES_OPEN_SOUND, IDC_SERIES_OPEN_BROWSE, IDC_SERIES_OPEN_PLAY, &Series::doorOpenSound, kFolderSoundOpen, "wav",
     dialogs::kSoundNotInFolder},
    {IDC_SERIES_CLOSE_SOUND, IDC_SERIES_CLOSE_BROWSE, IDC_SERIES_CLOSE_PLAY, &Series::doorCloseSound, kFolderSoundClose,
     "wav", dialogs::kSoundNotInFolder},
    {IDC_SERIES_ATC_SOUND, IDC_SERIES_ATC_BROWSE, IDC_SERIES_ATC_PLAY, &Series::atcSound, kFolderSoundAtc, "wav",
     dialogs::kSoundNotInFolder},
    {IDC_SERIES_PHOTO, IDC_SERIES_PHOTO_BROWSE, 0, &Series::image, kFolderImage, "bmp",
     "形式写真用のパスにファイルがありません。\n正しく表示できない可能性があります。"},
    {IDC_SERIES_ICON, IDC_SERIES_ICON_BROWSE, 0, &Series::image16, kFolderImage16, "bmp",
     "形式アイコン用のパスにファイルがありません。\n正しく表示できない可能性があります。"},
};

}  // namespace

SeriesInfoDialog::SeriesInfoDialog(plat::Window* parent) : plat::Dialog(IDD_SERIES_INFO, parent) {}

bool SeriesInfoDialog::OnInitDialog() {
    LimitDlgItemText(IDC_SERIES_SHORT_NAME, 20);
    LimitDlgItemText(IDC_SERIES_NAME, 255);
    // 255 characters and the terminator fill the 256-byte fields.
    for (const MediaField& m : kMedia) LimitDlgItemText(m.edit, 255);
    if (!IsSeriesIndex(series_)) return true;
    const Series& s = g_series[series_];
    SetDlgItemText(IDC_SERIES_SHORT_NAME, s.shortName);
    SetDlgItemText(IDC_SERIES_NAME, s.name);
    // The path is converted for display here and converted back in OnOK; the two calls belong
    // together, or the stored form would change with each edit.
    for (const MediaField& m : kMedia) SetDlgItemText(m.edit, plat::PathForDisplay(s.*m.field));
    return true;
}

bool SeriesInfoDialog::OnCommand(unsigned id, int) {
    for (const MediaField& m : kMedia) {
        if (static_cast<int>(id) == m.browse) {
            dialogs::BrowseMediaFile(*this, m.edit, {g_folderTable[m.folder], m.extension, m.warning}, true);
            return true;
        }
        // Pictures have 0 as their play id, and the first test keeps such a row from matching a
        // command with id 0.
        if (m.play && static_cast<int>(id) == m.play) {
            dialogs::PlayMediaFile(*this, m.edit, g_folderTable[m.folder]);
            return true;
        }
    }
    return false;
}

void SeriesInfoDialog::OnOK() {
    // A null sound name stops the sound being played.
    plat::sndPlaySound(nullptr, 0);
    if (IsSeriesIndex(series_)) {
        Series& s = g_series[series_];
        // Writes straight into g_series; reloading the images and marking the data as modified is
        // left to the caller.
        plat::CopyText(s.shortName, GetDlgItemText(IDC_SERIES_SHORT_NAME).c_str());
        plat::CopyText(s.name, GetDlgItemText(IDC_SERIES_NAME).c_str());
        for (const MediaField& m : kMedia)
            plat::CopyText(s.*m.field, plat::PathFromDisplay(GetDlgItemText(m.edit)).c_str());
    }
    // 1 is the value of IDOK, which the caller compares with before it takes up the changes.
    EndDialog(1);
}

void SeriesInfoDialog::OnCancel() {
    plat::sndPlaySound(nullptr, 0);
    EndDialog(2);
}
