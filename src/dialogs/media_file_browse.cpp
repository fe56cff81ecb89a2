/*
 * Picks a media file for a dialog's edit through the shell's file dialog, and plays the file named
 * in an edit. Both join folder and name by plain concatenation, so the folder must end in a
 * backslash.
 */
#include "dialogs/media_file_browse.h"

#include "platform/fs/path.h"
#include "platform/sound/sound.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/child_windows.h"
#include "services/view_manager.h"

namespace dialogs {

const char kSoundNotInFolder[] = "音楽用のパスにファイルがありません。\n正しく再生できない可能性があります。";

bool BrowseMediaFile(plat::Dialog& dialog, int edit, const MediaKind& kind, bool nameInFolder) {
    MainWindowBase* shell = ShellWindow();
    // Without a main window no file dialog can open, and the edit stays unchanged.
    if (!shell) return false;
    const std::string folder = kind.folder ? kind.folder : "";
    const std::string ext = kind.extension;
    FileDialogRequest request;
    request.open = true;
    request.defaultExtension = ext;
    if (nameInFolder) request.fileName = plat::Format("%s.%s", folder.c_str(), ext.c_str());
    else request.initialFolder = folder;
    request.filter = ext == "bmp" ? "ＢＭＰファイル(*.bmp)|*.bmp||" : "ＷＡＶファイル(*.wav)|*.wav||";
    request.fileMustExist = true;
    request.hideReadOnly = true;
    request.owner = static_cast<plat::Window*>(&dialog);
    std::string path;
    if (!shell->FileDialog(request, &path)) return false;
    const char* slash = plat::FindLastBackslash(path.c_str());
    const std::string name = slash ? std::string(slash + 1) : path;
    dialog.SetDlgItemText(edit, plat::PathForDisplay(name));
    // Case is ignored, so BELL.WAV matches bell.wav in the same folder. The name is already in the
    // edit by now, and a mismatch still returns true.
    if (!plat::EqualNoCase(path.c_str(), (folder + name).c_str()))
        plat::MessageBox(static_cast<plat::Window*>(&dialog), kind.warning, "ファイルエラー", plat::MB_OK);
    return true;
}

void PlayMediaFile(const plat::Dialog& dialog, int edit, const char* folder) {
    // Undoes the PathForDisplay conversion made when the name was put in the edit.
    const std::string name = plat::PathFromDisplay(dialog.GetDlgItemText(edit).substr(0, 255));
    const std::string file = std::string(folder ? folder : "") + name;
    plat::sndPlaySound(file.c_str(), plat::SND_ASYNC);
}

}  // namespace dialogs
