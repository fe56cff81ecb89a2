#include "app/window/main_window.h"

#include "app/window/shared_keys.h"

#include "dialogs/data_folder_dialog.h"
#include "dialogs/startup_mode_dialog.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "resources/resource_ids.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "services/window_title.h"
#include "storage/imports.h"

namespace {

plat::Window* AsWindow(void* handle) { return static_cast<plat::Window*>(handle); }
plat::FrameWindow* AsFrame(void* handle) { return dynamic_cast<plat::FrameWindow*>(AsWindow(handle)); }

// The popup's items as the menu rules set them.
class PopupSink : public MenuStateSink {
public:
    explicit PopupSink(plat::Menu& menu) : menu_(menu) {}
    void Check(int command, bool checked) override {
        menu_.CheckMenuItem(static_cast<unsigned>(command), plat::MF_BYCOMMAND | (checked ? plat::MF_CHECKED : plat::MF_UNCHECKED));
    }
    void Enable(int command, bool enabled) override {
        menu_.EnableMenuItem(static_cast<unsigned>(command), plat::MF_BYCOMMAND | (enabled ? plat::MF_ENABLED : plat::MF_GRAYED));
    }

private:
    plat::Menu& menu_;
};

// Every command item of the popup (and its sub-menus) available: the frame's default, since the
// main window handles every command of its menu.
void EnableAll(plat::Menu& menu) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (plat::Menu* sub = menu.GetSubMenu(i)) {
            EnableAll(*sub);
            continue;
        }
        const int id = menu.GetMenuItemID(i);
        if (id > 0) menu.EnableMenuItem(static_cast<unsigned>(id), plat::MF_BYCOMMAND | plat::MF_ENABLED);
    }
}

// The picture of folder + name into the record's bitmap (a plat::Bitmap the layer owns), its
// path kept; a file that cannot be read empties the path and leaves a 0 x 0 picture.
void LoadPicture(const char* folder, const char* name, char (&path)[256], BitmapObject* bitmap, int* width,
                 int* height) {
    delete static_cast<plat::Bitmap*>(bitmap->handle);
    bitmap->handle = nullptr;
    *width = *height = 0;
    plat::CopyText(path, (std::string(folder) + name).c_str());
    plat::Bitmap picture;
    if (!name[0] || !picture.LoadFile(path)) {
        path[0] = '\0';
        return;
    }
    *width = picture.Width();
    *height = picture.Height();
    bitmap->handle = new plat::Bitmap(picture);
}

}  // namespace

void InstallLayerWindowOps() {
    WindowOps ops;
    ops.showNormal = [](void* w) { AsWindow(w)->ShowWindow(plat::SW_SHOWNORMAL); };
    ops.minimize = [](void* w) { AsWindow(w)->ShowWindow(plat::SW_MINIMIZE); };
    ops.setTopMost = [](void* w, bool on) {
        if (plat::FrameWindow* f = AsFrame(w)) f->SetTopMost(on);
    };
    ops.bringToTop = [](void* w) {
        if (plat::FrameWindow* f = AsFrame(w)) f->BringWindowToTop();
    };
    ops.setForeground = [](void* w) {
        if (plat::FrameWindow* f = AsFrame(w)) f->SetForegroundWindow();
    };
    ops.setToolWindow = [](void* w, bool on) {
        if (plat::FrameWindow* f = AsFrame(w)) f->SetToolWindow(on);
    };
    ops.setCaption = [](void* w, const char* text) { AsWindow(w)->SetWindowText(text ? text : ""); };
    ops.setMenuItem = [](void* w, int command, const char* text, bool checked, bool enabled) {
        plat::FrameWindow* f = AsFrame(w);
        plat::Menu* menu = f ? f->GetMenu() : nullptr;
        if (!menu) return;
        const unsigned id = static_cast<unsigned>(command);
        if (text) menu->SetMenuItemText(id, plat::MF_BYCOMMAND, text);
        menu->CheckMenuItem(id, plat::MF_BYCOMMAND | (checked ? plat::MF_CHECKED : plat::MF_UNCHECKED));
        menu->EnableMenuItem(id, plat::MF_BYCOMMAND | (enabled ? plat::MF_ENABLED : plat::MF_GRAYED));
    };
    ops.sendMessage = [](void* w, unsigned m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
        return AsWindow(w)->SendMessage(m, wp, lp);
    };
    ops.screenSize = [](int* width, int* height) {
        const plat::Size s = plat::GetScreenSize();
        *width = s.cx;
        *height = s.cy;
        return s.cx > 0 && s.cy > 0;
    };
    SetWindowOps(std::move(ops));
}

MainWindow::MainWindow(const std::string& commandLine) {
    SetCommandLineText(commandLine);
    const WindowRect r = ConstructCore();
    const std::string title = g_windowTitle ? g_windowTitle->GetProductTitle() : std::string();
    Create(title, plat::WS_OVERLAPPEDWINDOW | plat::WS_CLIPCHILDREN, plat::Rect{r.left, r.top, r.right, r.bottom}, nullptr,
           IDR_MAIN_MENU);
    EnableBackBuffer(plat::RGB(0, 0, 0));
    FrameRepaint();
    FrameCreated();
    DragAcceptFiles(true);
}

MainWindow::~MainWindow() {
    destroyed_ = true;
    if (!dataFreed()) FreeAllData();
}

void MainWindow::OnTimer(unsigned id) { OnSimTimer(id); }

bool MainWindow::OnCommand(unsigned id, int) { return OnMainCommand(static_cast<int>(id)); }

void MainWindow::OnInitMenuPopup(plat::Menu& popup, unsigned, bool systemMenu) {
    if (systemMenu || dataFreed()) return;
    EnableAll(popup);
    PopupSink sink(popup);
    ApplyMenuRules(sink);
}

void MainWindow::OnClose() { MainShell::OnClose(); }

void MainWindow::OnSize(unsigned, int, int) {
    // The layer recreated the back buffer at the new size; it is drawn again.
    FrameRepaint();
}

void MainWindow::OnActivate(unsigned state, plat::Window*, bool) {
    if (ViewManager* vm = viewManager()) vm->OnWindowActivate(state != plat::WA_INACTIVE, FrameHandle());
}

void MainWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    if (ViewManager* vm = viewManager()) ForwardSharedKey(*vm, vk, this);
}

void MainWindow::OnChar(unsigned, unsigned, unsigned) {}

void MainWindow::OnDropFiles(const std::vector<std::string>& paths) {
    if (ViewManager* vm = viewManager()) storage::ImportDroppedFiles(*vm, paths, FrameHandle());
}

plat::LRESULT MainWindow::OnMessage(unsigned message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message >= 0x500 && message <= 0x533) return OnPrivateMessage(message);
    return plat::FrameWindow::OnMessage(message, wParam, lParam);
}

bool MainWindow::FileDialog(const FileDialogRequest& r, std::string* path) {
    unsigned flags = 0;
    if (r.fileMustExist) flags |= plat::OFN_FILEMUSTEXIST;
    if (r.overwritePrompt) flags |= plat::OFN_OVERWRITEPROMPT;
    if (r.hideReadOnly) flags |= plat::OFN_HIDEREADONLY;
    plat::FileDialog dialog(r.open, r.defaultExtension, r.fileName, flags, r.filter,
                            r.owner ? AsWindow(r.owner) : static_cast<plat::Window*>(this));
    if (!r.initialFolder.empty()) dialog.SetInitialFolder(r.initialFolder);
    if (dialog.DoModal() != plat::IDOK) return false;
    *path = dialog.GetPathName();
    return true;
}

void MainWindow::FrameSetTimer(unsigned id, int ms) {
    if (IsWindow()) SetTimer(id, static_cast<unsigned>(ms < 1 ? 1 : ms));
}

void MainWindow::FrameKillTimer(unsigned id) {
    if (IsWindow()) KillTimer(id);
}

void MainWindow::FrameCheckMenu(int command, bool checked) {
    if (plat::Menu* menu = GetMenu())
        menu->CheckMenuItem(static_cast<unsigned>(command), plat::MF_BYCOMMAND | (checked ? plat::MF_CHECKED : plat::MF_UNCHECKED));
}

WindowRect MainWindow::FrameRect() {
    const plat::Rect r = GetWindowRect();
    return WindowRect{r.left, r.top, r.right, r.bottom};
}

void MainWindow::FrameDestroy() {
    if (!destroyed_ && IsWindow()) DestroyWindow();
}

void MainWindow::FrameRepaint() {
    if (!IsWindow()) return;
    plat::Bitmap& buffer = BackBuffer();
    if (!buffer.IsNull()) {
        plat::DC dc(buffer);
        dc.FillSolidRect(plat::Rect{0, 0, buffer.Width(), buffer.Height()}, plat::RGB(128, 128, 128));
    }
    Invalidate(false);
}

bool MainWindow::ShiftKeyDown() { return (plat::GetKeyState(plat::VK_SHIFT) & 0x8000) != 0; }

int MainWindow::RunDataFolderDialog() {
    DataFolderDialog dialog(this);
    return dialog.DoModal();
}

int MainWindow::RunStartupModeDialog(int preset, int* chosen) {
    StartupModeDialog dialog(this);
    dialog.SetMode(preset);
    const int answer = dialog.DoModal();
    dialog.GetMode(chosen);
    return answer;
}


void MainWindow::LoadImages() {
    for (int i = 1; i < kSeriesMax && i <= g_seriesCount; ++i) {
        Series& s = g_series[i];
        LoadPicture(g_folderTable[kFolderImage], s.image, s.imagePath, &s.photo, &s.photoWidth, &s.photoHeight);
        LoadPicture(g_folderTable[kFolderImage16], s.image16, s.image16Path, &s.icon, &s.iconWidth, &s.iconHeight);
    }
    for (int i = 1; i < kSignalImageMax && i <= g_signalImageCount; ++i) {
        SignalImage& si = g_signalImages[i];
        LoadPicture(g_folderTable[kFolderSignalImage], si.file, si.path, &si.bitmap, &si.width, &si.height);
    }
}
