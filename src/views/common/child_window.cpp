/*
 * Gives the child windows their common base: ini access, saved positions, text setup and the
 * member functions of the OperationFrame template. One settings object serves them all, supplying
 * the ini path and the shared key handler, so it has to be filled before a window reads its
 * position or passes on a key. A frame is created with its back buffer enabled first, then hands
 * activation, dropped files and keys to the view manager, the import and the key handler.
 */
#include "views/common/child_window.h"

#include "app/draw_values.h"
#include "app/line_style.h"
#include "app/main_settings.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "storage/imports.h"
#include "views/common/line_style_ui.h"

namespace views {

// Reads g_toolWindowStyle at each call, so a changed value reaches only windows created
// afterwards.
unsigned ChildWindowExStyle() { return static_cast<unsigned>(g_toolWindowStyle) | plat::WS_EX_ACCEPTFILES; }

namespace {
OperationWindowSettings& Settings() {
    static OperationWindowSettings s;
    return s;
}
}  // namespace

// Replaces the whole object: a field the caller leaves unset does not keep its earlier value.
void SetOperationWindowSettings(OperationWindowSettings settings) { Settings() = std::move(settings); }
const OperationWindowSettings& GetOperationWindowSettings() { return Settings(); }

namespace {

// Without an ini path the default comes back and no profile is read; WriteInt likewise drops the
// value silently.
int ReadInt(const char* ini, const char* section, const char* key, int dflt) {
    return !ini || !ini[0] ? dflt : plat::GetPrivateProfileInt(section, key, dflt, ini);
}

void WriteInt(const char* ini, const char* section, const char* key, int value) {
    if (!ini || !ini[0]) return;
    plat::WritePrivateProfileString(section, key, plat::Format("%d", value).c_str(), ini);
}

}  // namespace

int ReadIniInt(const char* section, const char* key, int dflt) {
    return ReadInt(Settings().iniFile.c_str(), section, key, dflt);
}

void WriteIniInt(const char* section, const char* key, int value) {
    WriteInt(Settings().iniFile.c_str(), section, key, value);
}

plat::Rect ReadWindowRect(const IniRect& r) { return ReadWindowRect(r, Settings().iniFile.c_str()); }

// Each edge falls back to its own default, so a partly filled section mixes stored and default
// edges; the result therefore goes through MakeWindowRectUsable together with the full default.
plat::Rect ReadWindowRect(const IniRect& r, const char* ini) {
    int left = ReadInt(ini, r.section, "PosLeft", r.left);
    int top = ReadInt(ini, r.section, "PosTop", r.top);
    int right = ReadInt(ini, r.section, "PosRight", r.right);
    int bottom = ReadInt(ini, r.section, "PosBottom", r.bottom);
    MakeWindowRectUsable(left, top, right, bottom, WindowRect{r.left, r.top, r.right, r.bottom});
    return plat::Rect{left, top, right, bottom};
}

void SaveWindowRect(const char* section, const plat::Window& w) {
    SaveWindowRect(section, w, Settings().iniFile.c_str());
}

void SaveWindowRect(const char* section, const plat::Window& w, const char* ini) {
    // A minimised or maximised window does not have its normal rectangle, so the position stored
    // earlier stays.
    if (!w.IsWindow() || w.IsIconic() || w.IsZoomed()) return;
    const plat::Rect r = w.GetWindowRect();
    WriteInt(ini, section, "PosLeft", r.left);
    WriteInt(ini, section, "PosTop", r.top);
    WriteInt(ini, section, "PosRight", r.right);
    WriteInt(ini, section, "PosBottom", r.bottom);
}

void MakeWindowFont(plat::Font* font, const plat::DC& dc, int height) {
    FontSpec spec = g_defaultFont;
    // Points become pixels at the DC's resolution: 9 points at 96 dpi give 9 * 96 / 72 = 12,
    // stored as -12, since a negative height means character height rather than cell height.
    spec.Height = -plat::MulDiv(spec.PointSize, dc.GetDeviceCaps(plat::LOGPIXELSY), 72);
    CreateFontFromSpec(font, spec, false, height, 0, 0);
}

WindowTextScope::WindowTextScope(plat::DC& dc, int height) : dc_(dc) {
    MakeWindowFont(&font_, dc, height);
    old_ = dc.SelectFont(font_);
    dc.SetTextAlign(plat::TA_LEFT | plat::TA_TOP);
    dc.SetTextColor(kBlack);
    dc.SetBkMode(plat::TRANSPARENT);
}

// Runs before font_ is destroyed, so the font is no longer selected when it goes. Alignment,
// colour and background mode are not restored.
WindowTextScope::~WindowTextScope() { dc_.SelectFont(old_); }

template <class Base>
void OperationFrame<Base>::OnActivate(unsigned state, plat::Window*, bool) {
    if (vm_) vm_->OnWindowActivate(state != plat::WA_INACTIVE, WindowHandle());
}

template <class Base>
void OperationFrame<Base>::OnDropFiles(const std::vector<std::string>& paths) {
    if (vm_) storage::ImportDroppedFiles(*vm_, paths, WindowHandle());
}

// The size members hold the outer size during creation, for handlers that already run then, and
// the client size afterwards. On failure they keep the outer size.
template <class Base>
bool OperationFrame<Base>::CreateFrame(const std::string& title, unsigned style, const plat::Rect& rect,
                                       int menuId) {
    width_ = rect.Width();
    height_ = rect.Height();
    EnableBackBuffer(plat::RGB(255, 255, 255));
    if (!CreateFrameWindow(title, style, rect, menuId)) return false;
    const plat::Rect client = GetClientRect();
    width_ = client.Width();
    height_ = client.Height();
    Redraw();
    return true;
}

template <class Base>
bool OperationFrame<Base>::CreateFrameWindow(const std::string& title, unsigned style, const plat::Rect& rect,
                                             int menuId) {
    if (!Create(title, style, rect, main_, menuId, ChildWindowExStyle())) return false;
    // Needs the window handle, hence after Create.
    DragAcceptFiles(true);
    return true;
}

template <class Base>
void OperationFrame<Base>::SendToMain(unsigned message) {
    SendWindowMessage(static_cast<plat::Window*>(main_), message);
}

template <class Base>
void OperationFrame<Base>::PassKey(unsigned vk) {
    if (Settings().sharedKey) Settings().sharedKey(vk, WindowHandle());
}

// The template bodies are in this source file, so a new base class needs its own line here or its
// frame will not link.
template class OperationFrame<LogWindowBase>;
template class OperationFrame<MessageWindowBase>;
template class OperationFrame<TrainInfoWindowBase>;
template class OperationFrame<RankingWindowBase>;
template class OperationFrame<BoardWindowBase>;
template class OperationFrame<PassengerEditWindowBase>;
template class OperationFrame<PassengerGraphWindowBase>;
template class OperationFrame<DiagramWindowBase>;
template class OperationFrame<TimetableWindowBase>;
template class OperationFrame<DiaEditWindowBase>;
template class OperationFrame<DisplayWindowBase>;

}  // namespace views
