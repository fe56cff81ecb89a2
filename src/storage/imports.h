// Material added to the data folder: files dropped on a window of the program (import lists,
// sounds, pictures, dia data) and import lists (.kqi), ini files whose section ファイルリスト
// names the files to copy by keys "00" to "99".
//
// Nothing is ever written outside the data folder: a name from a list must be a plain relative
// path (no root, drive, "." or ".." part) of at most 255 characters, a dropped file keeps only its
// own name, the chosen sub-folders are the fixed ones of the kind dialogs, and no symbolic link
// that leads out of the destination folder is written through. Folders are never created. Only
// plain files are read: a pipe or device would hold the import for ever.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/shell_settings.h"  // g_dataFolder

class ViewManager;

namespace storage {

// The kind dialogs of a drop are the main window's (services/child_windows.h).

// One drop: the files in drop order (program paths). Import lists run after a question, wave and
// bitmap files are copied into the sub-folder chosen once per kind, a dia data file is opened
// after a question (and the save prompt for modified data) and ends the drop.
void ImportDroppedFiles(ViewManager& vm, const std::vector<std::string>& paths, void* parent);

// What an import list did; the closing box shows the same counts.
struct ImportCounts {
    int copied = 0;
    int failed = 0;   // missing, refused, not overwritten or not copied
    int present = 0;  // the same file (size and time) was there already
};

// Copies each file the list names (relative to the list's folder) to the same relative path in
// the data folder, asking before it replaces a different file.
ImportCounts ImportFileList(ViewManager& vm, const char* listPath, void* parent);

}  // namespace storage
