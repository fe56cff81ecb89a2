/*
 * Lists warnings in a popup and stops the simulation clock while the dispatcher reads them. A new
 * warning first empties the list if g_simTime has moved on, then adds its text, stops the clock
 * and adjusts the scroll width. OnOK toggles the clock with the popup left open, OnCancel closes
 * it and gives back the saved run state; in test mode both just close. Open creates the object on
 * the heap and PostNcDestroy deletes it, so nothing may use it after its window is destroyed.
 */
#include "dialogs/popup_warning_dialog.h"

#include <algorithm>

#include "app/line_style.h"
#include "dialogs/warning_settings_dialog.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/train_warnings.h"
#include "views/common/line_style_ui.h"

namespace {

constexpr char kReleaseCaption[] = "解除確認";
constexpr char kReleaseExceptAccidents[] =
    "現在「ポップアップ警告」に設定されている警告条件のうち運転支障以外を全て「Windows 一般の警告音」の設定に変更します。\n"
    "よろしいですか？\n\nこの変更はダイヤデータ読み込み時まで有効です。\n";
constexpr char kReleaseAllText[] =
    "現在「ポップアップ警告」に設定されている警告条件を全て「Windows 一般の警告音」の設定に変更します。\n"
    "ただし、運転支障の発生や復旧が気づきにくくなる可能性があります。\nよろしいですか？\n\n"
    "この変更はダイヤデータ読み込み時まで有効です。\n";

// The panels' clock buttons show the clock as the popup leaves it, not as simulation control
// last set it.
void ClockChanged() {
    if (g_viewManager) g_viewManager->UpdateDisplayWindowStates();
}

}  // namespace

void ReleasePopupWarnings(bool withAccidents) {
    // Both bounds are needed: the first covers the settings present, the second the known events.
    // Settings of a type other than popup are left alone.
    for (int e = WE_NONE + 1; e <= g_warningSettingCount && e < kWarningEventCount; ++e) {
        if (!withAccidents && (e == WE_ACC_ON || e == WE_ACC_OFF)) continue;
        if (g_warningSettings[e].type == kWarnPopup) g_warningSettings[e].type = kWarnBeep;
    }
}

PopupWarningDialog::PopupWarningDialog(plat::Window* owner, WarningManager* holder, int testMode)
    : plat::Dialog(IDD_POPUP_WARNING, owner), owner_(owner), holder_(holder), testMode_(testMode) {}

PopupWarningDialog* PopupWarningDialog::Open(void* owner, WarningManager* holder, int testMode) {
    plat::Window* parent = static_cast<plat::Window*>(owner);
    auto* popup = new PopupWarningDialog(parent, holder, testMode);
    // Ownership splits here: if the window cannot be created the object is deleted and the caller
    // gets null, otherwise the popup deletes itself and the caller must not.
    if (!popup->Create(parent)) {
        delete popup;
        return nullptr;
    }
    return popup;
}

bool PopupWarningDialog::OnInitDialog() { return true; }

// Warnings raised at the same g_simTime gather in one list; the first one at another time clears
// it.
void PopupWarningDialog::ClearOnNewSecond() {
    if (g_simTime == lastClearTime_) return;
    GetListBox(IDC_POPUPWARN_LIST).ResetContent();
    lastClearTime_ = g_simTime;
}

void PopupWarningDialog::PauseClock() {
    // Further warnings before the dispatcher answers find the clock the first one stopped: the
    // clock to give back is still the one from before it, or resume would leave it standing.
    if (!holdingClock_ || g_simRunning) savedRunFlag_ = g_simRunning;
    holdingClock_ = true;
    g_simRunning = 0;
    ClockChanged();
}

void PopupWarningDialog::AddWarning(const char* text) {
    ClearOnNewSecond();
    if (testMode_)
        if (plat::Menu* menu = GetDialogMenu())
            for (int id : {ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS, ID_POPUPWARN_RELEASE_ALL, ID_POPUPWARN_WARNING_SETTINGS})
                menu->EnableMenuItem(static_cast<unsigned>(id), plat::MF_BYCOMMAND | plat::MF_GRAYED);
    GetListBox(IDC_POPUPWARN_LIST).AddString(text ? text : "");
    PauseClock();
    UpdateExtent();
}

// Adds the text of each train that has one, in train order, and stops the clock once for them all.
void PopupWarningDialog::ShowTrainWarnings() {
    ClearOnNewSecond();
    plat::ListBox list = GetListBox(IDC_POPUPWARN_LIST);
    for (int t = 1; IsTrainIndex(t); ++t)
        if (g_trains[t].warningText[0]) list.AddString(g_trains[t].warningText);
    PauseClock();
    UpdateExtent();
}

void PopupWarningDialog::UpdateExtent() {
    // The bitmap is never shown; it only provides a device context to measure text in.
    plat::Bitmap scratch(1, 1, plat::RGB(255, 255, 255));
    plat::DC dc(scratch);
    plat::Font font;
    // A 9 point font: at 96 dpi MulDiv gives 12, and the negative height asks for character height
    // without internal leading.
    CreateFontFromSpec(&font, g_defaultFont, false, -plat::MulDiv(9, dc.GetDeviceCaps(plat::LOGPIXELSY), 72), 0, 0);
    dc.SelectFont(font);
    plat::ListBox list = GetListBox(IDC_POPUPWARN_LIST);
    int widest = 0;
    for (int i = 0; i < list.GetCount(); ++i) widest = std::max(widest, dc.GetTextExtent(list.GetText(i)).cx);
    list.SetHorizontalExtent(widest);
}

WindowRect PopupWarningDialog::GetRect() {
    const plat::Rect r = GetWindowRect();
    return WindowRect{r.left, r.top, r.right, r.bottom};
}

void PopupWarningDialog::MoveTo(const WindowRect& r) { MoveWindow(plat::Rect{r.left, r.top, r.right, r.bottom}); }

void PopupWarningDialog::Destroy() { DestroyWindow(); }

void PopupWarningDialog::PostNcDestroy() { delete this; }

// With a holder the closing goes through it instead of destroying the window directly. Callers
// must treat the object as gone afterwards.
void PopupWarningDialog::CloseByHolder() {
    if (holder_) holder_->Close();
    else Destroy();
}

void PopupWarningDialog::OnOK() {
    if (testMode_) return CloseByHolder();
    // Clearing holdingClock_ makes the next warning save the state set here, even a stopped one.
    g_simRunning = !g_simRunning;
    holdingClock_ = false;  // the clock is now as the dispatcher set it
    ClockChanged();
}

void PopupWarningDialog::OnCancel() {
    if (testMode_) return CloseByHolder();
    // Copied to a local because the member must not be read once the popup is closed.
    const int resume = savedRunFlag_;
    CloseByHolder();  // this object is gone once the layer returns from the handler
    g_simRunning = resume;
    ClockChanged();
}

void PopupWarningDialog::Release(bool withAccidents) {
    if (testMode_) return;
    // The release changes settings only after a Yes; any other answer leaves them as they are.
    if (plat::MessageBox(static_cast<plat::Window*>(this), withAccidents ? kReleaseAllText : kReleaseExceptAccidents,
                         kReleaseCaption, plat::MB_YESNO) == plat::IDYES)
        ReleasePopupWarnings(withAccidents);
}

bool PopupWarningDialog::OnCommand(unsigned id, int) {
    switch (static_cast<int>(id)) {
        // Closes without the step in OnCancel that restores savedRunFlag_.
        case IDC_POPUPWARN_CLOSE: CloseByHolder(); return true;
        case ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS: Release(false); return true;
        case ID_POPUPWARN_RELEASE_ALL: Release(true); return true;
        case ID_POPUPWARN_WARNING_SETTINGS:
            if (!testMode_) {
                WarningSettingsDialog dialog(this);
                dialog.DoModal();
            }
            return true;
        default: return false;
    }
}
