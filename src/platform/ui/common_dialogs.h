// The standard dialogs: file open and save, folder browse, colour and font. Qt-free.
// Paths are program paths (CP932, '\' separators). Each dialog runs owner-modally and returns
// IDOK (1) or IDCANCEL (2); tests install a responder that answers instead of a dialog.
#pragma once
#include <functional>
#include <string>

#include "platform/ui/ui_types.h"

namespace plat {

class Window;

constexpr unsigned OFN_READONLY = 0x00000001;
constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
constexpr unsigned OFN_NOCHANGEDIR = 0x00000008;
constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;

class FileDialog {
public:
    // filter: "ＷＡＶファイル(*.wav)|*.wav|全て(*.*)|*.*||" (description|patterns pairs).
    FileDialog(bool open, const std::string& defaultExtension = "", const std::string& fileName = "",
               unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const std::string& filter = "",
               Window* owner = nullptr);
    void SetInitialFolder(const std::string& folder) { initialFolder_ = folder; }
    void SetTitle(const std::string& title) { title_ = title; }
    // The chosen file's folder becomes the working folder unless OFN_NOCHANGEDIR, as on the
    // original platform.
    int DoModal();

    std::string GetPathName() const { return path_; }
    std::string GetFileName() const;   // name with extension
    std::string GetFileTitle() const;  // name without extension
    std::string GetFileExt() const;    // extension without the dot
    std::string GetFolderPath() const;  // folder without a trailing '\'
    int GetFilterIndex() const { return filterIndex_; }  // 1-based

    bool IsOpen() const { return open_; }
    const std::string& DefaultExtension() const { return defExt_; }
    const std::string& InitialFileName() const { return fileName_; }
    const std::string& InitialFolder() const { return initialFolder_; }
    const std::string& Filter() const { return filter_; }
    unsigned Flags() const { return flags_; }

    // Tests: the responder answers IDOK with SetResult or IDCANCEL. Null clears it.
    static void SetTestResponder(std::function<int(FileDialog&)> responder);
    void SetResult(const std::string& path, int filterIndex = 1);

private:
    bool open_;
    std::string defExt_, fileName_, filter_, initialFolder_, title_, path_;
    unsigned flags_;
    Window* owner_;
    int filterIndex_ = 1;
};

// The folder chooser: true with *folder set (program path, no trailing '\') on OK; *folder also
// gives the folder shown first.
bool BrowseForFolder(Window* owner, const std::string& title, std::string* folder);
void SetFolderDialogResponder(std::function<bool(const std::string& title, std::string* folder)> responder);

// The colour chooser: true with *colour replaced on OK.
bool ChooseColor(Window* owner, COLORREF* colour);
void SetColorDialogResponder(std::function<bool(COLORREF* colour)> responder);

// The font chooser, offering fixed-pitch fonts only. Face names of the original platform
// ("ＭＳ ゴシック") are shown as the installed font they map to and given back as asked.
struct FontChoice {
    std::string faceName;  // CP932
    int pointSizeTenths = 90;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};
bool ChooseFont(Window* owner, FontChoice* font);
void SetFontDialogResponder(std::function<bool(FontChoice* font)> responder);

}  // namespace plat
