// A media file chosen for a record that keeps only its name: the file dialog opens in the kind's
// folder, the edit gets the bare name, and a file from another folder is kept with a warning
// (it may not play or show, since the program looks for it in that folder).
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace dialogs {

struct MediaKind {
    const char* folder;     // the kind's folder, ending in '\'
    const char* extension;  // "wav" or "bmp"
    const char* warning;    // told when the chosen file is elsewhere
};

// nameInFolder: the dialog starts on "<folder>.<extension>" (else it only opens in the folder).
// True when a file was chosen.
bool BrowseMediaFile(plat::Dialog& dialog, int edit, const MediaKind& kind, bool nameInFolder);

// The text of the edit played from the kind's folder, asynchronously.
void PlayMediaFile(const plat::Dialog& dialog, int edit, const char* folder);

extern const char kSoundNotInFolder[];

}  // namespace dialogs
