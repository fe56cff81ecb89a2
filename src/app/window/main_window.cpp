/*
 * Joins the window layer to the application core. Events reaching the frame go to MainShell or the
 * view manager, and the core's requests come back through overrides and the WindowOps callbacks,
 * which act on real windows, menus, timers and dialogs. The core knows windows as untyped handles
 * that are cast back here. Construction builds the core first, then the frame, then the factories
 * and hooks, and reopens child windows last; at the end the hooks and pictures are let go before
 * the window is destroyed.
 */
#include "app/window/main_window.h"

#include "app/dia_edit/dia_edit_controller.h"
#include "app/key_handler.h"
#include "app/main_settings.h"
#include "views/common/shared_keys.h"
#include "dialogs/dia_edit_dialogs.h"
#include "views/dia/dia_edit_window.h"
#include "views/dia/timetable_window.h"
#include "views/operation/operation_windows.h"
#include "views/dia/diagram_window.h"
#include "views/operation/track_panel_window.h"

#include "dialogs/data_folder_dialog.h"
#include "dialogs/startup_mode_dialog.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/fs/path.h"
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

// The handle must have been made from a plat::Window pointer. A class with several bases, such as
// MainWindow, has to be cast to plat::Window before it becomes void*, as FrameHandle does, or the
// address could point at the wrong base.
plat::Window* AsWindow(void* handle) { return static_cast<plat::Window*>(handle); }
// Gives null for a null handle and for a window that is not a frame, such as a dialog, so callers
// test the result instead of the handle.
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

// The picture of folder + name into the record's bitmap (a plat::Bitmap the layer owns), its
// path kept; a file that cannot be read, or a name leading out of the folder, empties the path
// and leaves a 0 x 0 picture.
void LoadPicture(const char* folder, const char* name, char (&path)[256], BitmapObject* bitmap, int* width,
                 int* height) {
    // The old picture goes first and the handle is cleared at once, so the early return below
    // leaves no pointer to a deleted bitmap. This also lets the same record be loaded again.
    delete static_cast<plat::Bitmap*>(bitmap->handle);
    bitmap->handle = nullptr;
    *width = *height = 0;
    // Folder and name are joined as they stand, so the folder has to bring its own trailing
    // separator.
    plat::CopyText(path, (std::string(folder) + name).c_str());
    plat::Bitmap picture;
    // The name comes from the dia or series data: one that would lead out of its folder is not read.
    if (!plat::IsPlainRelativePath(name) || !picture.LoadFile(path)) {
        path[0] = '\0';
        return;
    }
    *width = picture.Width();
    *height = picture.Height();
    // The record gets its own heap copy, since the local picture ends with this call. It lives
    // until the next load into the same record or until ReleasePictures.
    bitmap->handle = new plat::Bitmap(picture);
}

// The program's icon (the design of packaging/velmora.svg at 64 x 64): a train front beside a
// signal at proceed on the track panel's dark ground.
plat::Bitmap DrawProgramIcon() {
    plat::Bitmap icon(64, 64, plat::RGB(0x1b, 0x23, 0x30));
    plat::DC dc(icon);
    // Without a pen the shapes have no outline, so the small parts keep their fill colour up to
    // the edge.
    dc.SelectPen(plat::Pen::Null());
    auto box = [&dc](int l, int t, int r, int b, plat::COLORREF c) {
        dc.SelectBrush(plat::Brush(c));
        dc.Rectangle(l, t, r, b);
    };
    // Takes a centre and a radius: dot(46, 28, 3) fills the ellipse bounded by 43, 25, 49, 31.
    auto dot = [&dc](int x, int y, int radius, plat::COLORREF c) {
        dc.SelectBrush(plat::Brush(c));
        dc.Ellipse(x - radius, y - radius, x + radius, y + radius);
    };
    // Later shapes cover earlier ones, so the order matters: the window and stripe come after the
    // train body, and the signal head at 7 to 33 covers the top of its post, which starts at 30.
    box(7, 51, 57, 53, plat::RGB(0xe8, 0xe8, 0xe8));
    box(7, 55, 57, 57, plat::RGB(0x5f, 0x6b, 0x7a));
    box(9, 18, 37, 49, plat::RGB(0x3b, 0x7d, 0xd8));
    box(9, 38, 37, 42, plat::RGB(0xf2, 0xb7, 0x05));
    box(13, 22, 33, 33, plat::RGB(0xcf, 0xe6, 0xff));
    dot(15, 45, 2, plat::RGB(0xff, 0xf7, 0xc2));
    dot(31, 45, 2, plat::RGB(0xff, 0xf7, 0xc2));
    box(45, 30, 47, 52, plat::RGB(0x9a, 0xa4, 0xb1));
    box(41, 7, 51, 33, plat::RGB(0x0d, 0x11, 0x17));
    // The upper two lamps are near-black tints and read as unlit; the third is larger and bright.
    dot(46, 12, 2, plat::RGB(0x3a, 0x1a, 0x1a));
    dot(46, 20, 2, plat::RGB(0x3a, 0x33, 0x1a));
    dot(46, 28, 3, plat::RGB(0x35, 0xe0, 0x6a));
    return icon;
}

// Every picture the records hold, released (the program's end).
void ReleasePictures() {
    // Clearing the handle makes a second release harmless, because deleting a null pointer does
    // nothing.
    auto release = [](BitmapObject& b) {
        delete static_cast<plat::Bitmap*>(b.handle);
        b.handle = nullptr;
    };
    // Both tables are walked from end to end instead of by the counts in use, so a picture left in
    // an entry beyond the current count is freed too.
    for (Series& s : g_series) {
        release(s.photo);
        release(s.icon);
    }
    for (SignalImage& si : g_signalImages) release(si.bitmap);
}

}  // namespace

// Fills a WindowOps with callbacks and installs it for the core. Callbacks that use AsFrame skip
// windows of another kind, while those that call through AsWindow directly need a valid, non-null
// handle.
void InstallLayerWindowOps() {
    WindowOps ops;
    ops.showNormal = [](void* w) { AsWindow(w)->ShowWindow(plat::SW_SHOWNORMAL); };
    ops.minimize = [](void* w) {
        // An owned window is taken off the screen instead of iconified: window managers that
        // iconify a transient window together with its owner would take the main window, and
        // the dialog it is busy with, away with it. Showing it normally brings it back.
        plat::Window* window = AsWindow(w);
        window->ShowWindow(window->GetParent() ? plat::SW_HIDE : plat::SW_MINIMIZE);
    };
    ops.setTopMost = [](void* w, bool on) {
        // The popup warning is a modeless dialog, not a frame.
        if (plat::FrameWindow* f = AsFrame(w)) f->SetTopMost(on);
        else if (auto* d = dynamic_cast<plat::Dialog*>(AsWindow(w))) d->SetTopMost(on);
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
    // A null caption becomes an empty one, as the layer is given a string here.
    ops.setCaption = [](void* w, const char* text) { AsWindow(w)->SetWindowText(text ? text : ""); };
    ops.setMenuItem = [](void* w, int command, const char* text, bool checked, bool enabled) {
        plat::FrameWindow* f = AsFrame(w);
        plat::Menu* menu = f ? f->GetMenu() : nullptr;
        if (!menu) return;
        const unsigned id = static_cast<unsigned>(command);
        // A null text keeps the item's present wording. The check and enabled states have no such
        // way out and are both overwritten on each call, so the caller must pass the full state.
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
        // The sizes are written in either case; false tells the caller that they are not usable.
        return s.cx > 0 && s.cy > 0;
    };
    ops.meetsAnyScreen = [](int left, int top, int right, int bottom) {
        return plat::RectMeetsAnyScreen(plat::Rect{left, top, right, bottom});
    };
    SetWindowOps(std::move(ops));
}

// Brings up the core, the frame and the child windows in a fixed order. The command line is stored
// before the core is built, and the frame takes its rectangle from ConstructCore. The title is
// read after that call too, and stays empty when there is no title object.
MainWindow::MainWindow(const std::string& commandLine) {
    SetCommandLineText(commandLine);
    const WindowRect r = ConstructCore();
    const std::string title = g_windowTitle ? g_windowTitle->GetProductTitle() : std::string();
    Create(title, plat::WS_OVERLAPPEDWINDOW | plat::WS_CLIPCHILDREN, plat::Rect{r.left, r.top, r.right, r.bottom}, nullptr,
           IDR_MAIN_MENU);
    SetIcon(DrawProgramIcon());
    // The windows of the operation views: where their settings are, their frame style, the keys
    // they pass on; the board and train information windows come from the view manager.
    views::OperationWindowSettings operation;
    operation.iniFile = g_settingsIniFile;
    // The view manager is looked up at each key press instead of being captured, so a key that
    // arrives while there is none is ignored.
    operation.sharedKey = [](unsigned vk, void* window) {
        if (g_viewManager) ForwardSharedKey(*g_viewManager, vk, AsWindow(window));
    };
    // The passenger graph window's 表示対象切替・編集; the controller's dialog restricts the
    // choice by the owner's kind.
    operation.switchDisplayTarget = [this](int current, int, PtrIntPair owner, int* chosen) {
        // The controller edits a local copy of the index, and *chosen is written only on success,
        // so a refused or cancelled choice leaves the caller's value alone.
        DiaEditController* c = diaEditController();
        int index = current;
        if (!c || !c->SwitchDisplayTarget(&index, owner)) return false;
        *chosen = index;
        return true;
    };
    views::SetOperationWindowSettings(std::move(operation));
    // The factories are collected in one object and handed over together. This has to happen
    // before FrameCreated, because reopening windows depends on them.
    ViewManager::Factories factories;
    views::AddOperationWindowFactories(&factories);
    factories.displayWindow = &MakeTrackPanel;
    AddDialogFactories(&factories);
    if (DiaEditController* c = diaEditController()) InstallDiaEditDialogs(*c, g_settingsIniFile);
    viewManager()->SetFactories(std::move(factories));
    // This hook captures the main window, so it must not outlive it; FrameDestroy resets the hooks
    // for that reason.
    g_keyCommandHooks.rollbackDialog = [this](void* window) { return RunRollbackDialog(window); };
    // The back buffer is enabled before FrameRepaint so that there is a surface to paint grey
    // before the frame is first shown.
    EnableBackBuffer(plat::RGB(0, 0, 0));
    FrameRepaint();
    // On screen before the windows it reopens: a window manager keeps a window above its owner
    // only when the owner was already there as it came up, and otherwise leaves them all below it.
    ShowWindow(plat::SW_SHOWNORMAL);
    FrameCreated();
    DragAcceptFiles(true);
}

MainWindow::~MainWindow() {
    // Set before the data are freed: a FrameDestroy that runs from here on then skips
    // DestroyWindow on a window already being destroyed.
    destroyed_ = true;
    if (!dataFreed()) FreeAllData();
}

void MainWindow::OnTimer(unsigned id) { OnSimTimer(id); }

bool MainWindow::OnCommand(unsigned id, int) { return OnMainCommand(static_cast<int>(id)); }

void MainWindow::OnInitMenuPopup(plat::Menu& popup, unsigned, bool systemMenu) {
    // The system menu has none of the program's commands, and once the data are freed the menu
    // rules are no longer applied.
    if (systemMenu || dataFreed()) return;
    // Every item available first, since the main window handles every command of its menu.
    popup.EnableAllCommands();
    // The sink lets the core's menu rules set check marks and grey out items without knowing the
    // layer's menu class.
    PopupSink sink(popup);
    ApplyMenuRules(sink);
}

// The qualified name is needed: a plain OnClose() would call this override again without end.
void MainWindow::OnClose() { MainShell::OnClose(); }

void MainWindow::OnSize(unsigned, int, int) {
    // The layer recreated the back buffer at the new size; it is drawn again.
    FrameRepaint();
}

void MainWindow::OnActivate(unsigned state, plat::Window*, bool) {
    // Anything but WA_INACTIVE counts as active, so activation by a mouse click and by other means
    // are treated alike.
    if (ViewManager* vm = viewManager()) vm->OnWindowActivate(state != plat::WA_INACTIVE, FrameHandle());
}

void MainWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    if (ViewManager* vm = viewManager()) ForwardSharedKey(*vm, vk, this);
}

// Typed characters end here, because the base class handler is not called.
void MainWindow::OnChar(unsigned, unsigned, unsigned) {}

void MainWindow::OnDropFiles(const std::vector<std::string>& paths) {
    if (ViewManager* vm = viewManager()) storage::ImportDroppedFiles(*vm, paths, FrameHandle());
}

plat::LRESULT MainWindow::OnMessage(unsigned message, plat::WPARAM wParam, plat::LPARAM lParam) {
    // The core's own messages are recognised by number alone and their parameters are not passed
    // on; the rest get the frame's default handling.
    if (IsMainWindowMessage(message)) return OnPrivateMessage(message);
    return plat::FrameWindow::OnMessage(message, wParam, lParam);
}

// Turns the core's request into the layer's file dialog. It returns true and writes *path only
// when the user confirms; on cancel the caller's string is unchanged.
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
    // The period is raised to at least 1 before the cast. Without that, a negative value such as
    // -5 would turn into a huge unsigned period and the timer would seem dead.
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
    // The hooks go first, since the rollback hook holds a pointer to this window. The window
    // itself is destroyed last, and only if the destructor has not begun.
    g_keyCommandHooks = KeyCommandHooks{};
    ReleasePictures();
    if (!destroyed_ && IsWindow()) DestroyWindow();
}

// Repaints the grey client area by filling the back buffer and then asking for a redraw. It does
// nothing before the window exists, and with a null buffer it still requests the redraw.
void MainWindow::FrameRepaint() {
    if (!IsWindow()) return;
    plat::Bitmap& buffer = BackBuffer();
    if (!buffer.IsNull()) {
        plat::DC dc(buffer);
        dc.FillSolidRect(plat::Rect{0, 0, buffer.Width(), buffer.Height()}, plat::RGB(128, 128, 128));
    }
    // No background erase is requested, which avoids a flash before the picture is drawn.
    Invalidate(false);
}

bool MainWindow::ShiftKeyDown() { return ReadHeldKeys().shift; }

// A window that owns a running modal dialog or box is disabled by it.
bool MainWindow::WindowHasModal(void* window) {
    const auto* w = static_cast<plat::Window*>(window);
    // A null handle or a window that no longer exists counts as having no modal dialog.
    return w && w->IsWindow() && !w->IsWindowEnabled();
}

// This pair works on the whole application, unlike WindowHasModal, which looks at one window.
bool MainWindow::FrameModalRunning() { return plat::Application::ModalRunning(); }
void MainWindow::FrameEndModals() { plat::Application::EndModals(); }

int MainWindow::RunDataFolderDialog() {
    DataFolderDialog dialog(this);
    return dialog.DoModal();
}

int MainWindow::RunStartupModeDialog(int preset, int* chosen) {
    StartupModeDialog dialog(this);
    dialog.SetMode(preset);
    const int answer = dialog.DoModal();
    // The mode is written whatever the answer was, so the caller has to check the returned answer
    // before using it.
    dialog.GetMode(chosen);
    return answer;
}


// Opens the window of the given kind with this frame as its parent argument and the view manager
// beside it. An unknown kind yields null, so callers must allow for that. A new kind needs a case
// here and, if it has settings or buffers, one in BeforeNamedWindowCloses.
ViewWindow* MainWindow::CreateNamedWindow(int window) {
    ViewManager* vm = viewManager();
    switch (window) {
        case kWinLog: return views::OpenLogWindow(this, vm);
        case kWinMessage: return views::OpenMessageWindow(this, vm);
        case kWinRanking: return views::OpenRankingWindow(this, vm);
        case kWinPassengerEdit: return views::OpenPassengerEditWindow(this, vm);
        case kWinPassengerGraph: return views::OpenPassengerGraphWindow(this, vm);
        case kWinDiagram: return views::OpenDiagramWindow(this, vm);
        case kWinTimetable: return views::OpenTimetableWindow(this, vm);
        case kWinDiaEdit: return views::OpenDiaEditWindow(this, vm);
        default: return nullptr;
    }
}

// Lets a named window save its settings and give up its buffers while it still exists. Each case
// checks the real class by dynamic_cast, so a null pointer or a window of another class is passed
// over. Where there is something to free, saving comes first, so that it sees the window's data
// intact.
void MainWindow::BeforeNamedWindowCloses(int window, ViewWindow* w) {
    switch (window) {
        case kWinLog:
            if (auto* log = dynamic_cast<views::LogWindow*>(w)) log->SaveSettings();
            break;
        case kWinMessage:
            if (auto* m = dynamic_cast<views::MsgWindow*>(w)) {
                m->SaveSettings();
                m->FreeRowMap();
            }
            break;
        case kWinRanking:
            if (auto* r = dynamic_cast<views::RankingWindow*>(w)) {
                r->SaveSettings();
                r->FreeRowMaps();
            }
            break;
        case kWinPassengerEdit:
            if (auto* e = dynamic_cast<views::PassengerEditWindow*>(w)) e->SaveSettings();
            break;
        case kWinDiagram:
            if (auto* d = dynamic_cast<views::DiaGramWindow*>(w)) {
                d->SaveSettings();
                d->ReleaseBuffers();
            }
            break;
        case kWinPassengerGraph:
            if (auto* g = dynamic_cast<views::PassengerGraphWindow*>(w)) {
                g->SaveSettings();
                g->FreeArrays();
            }
            break;
        case kWinDiaEdit:
            if (auto* e = dynamic_cast<views::DiaEditWindow*>(w)) {
                e->SaveSettings();
                e->ReleaseBuffers();
            }
            break;
        case kWinTimetable:
            if (auto* t = dynamic_cast<views::TimeTableWindow*>(w)) {
                t->SaveSettings();
                t->ReleaseBuffers();
            }
            break;
        default: break;
    }
}

// Loads the pictures of the series and signal images in use. It can be called repeatedly, because
// LoadPicture drops the old bitmap of each record first; the series selection dialog is given it
// as a callback.
void MainWindow::LoadImages() {
    // Entries count from 1, and the loop ends at the first index that IsSeriesIndex refuses.
    for (int i = 1; IsSeriesIndex(i); ++i) {
        Series& s = g_series[i];
        LoadPicture(g_folderTable[kFolderImage], s.image, s.imagePath, &s.photo, &s.photoWidth, &s.photoHeight);
        LoadPicture(g_folderTable[kFolderImage16], s.image16, s.image16Path, &s.icon, &s.iconWidth, &s.iconHeight);
    }
    // The table limit is exclusive and the count inclusive: with a count of 3 the entries 1, 2 and
    // 3 are loaded, and a count beyond the table cannot run past its end.
    for (int i = 1; i < kSignalImageMax && i <= g_signalImageCount; ++i) {
        SignalImage& si = g_signalImages[i];
        LoadPicture(g_folderTable[kFolderSignalImage], si.file, si.path, &si.bitmap, &si.width, &si.height);
    }
}
