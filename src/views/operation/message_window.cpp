/*
 * Shows the message list's lines and lets the mouse reach the train behind each one. Draw has the
 * list build its lines, prints them and records in rowMap_ which train owns each pixel row; the
 * mouse handlers look the train up there. The map is therefore only as fresh as the last paint,
 * and Resized empties it to zeros. A right click stores its train in popupTrain_, which OnCommand
 * resolves again when the menu's command arrives.
 */
#include "views/operation/message_window.h"

#include <algorithm>

#include "model/train.h"
#include "platform/text/cp932.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/main_window_messages.h"
#include "services/message_list.h"
#include "services/view_manager.h"
#include "sim/train_texts.h"
#include "views/operation/train_labels.h"

namespace views {

namespace {

// The message list hands the device context back as an untyped pointer, so these two must get the
// plat::DC that Draw passes to BuildTrainStatus. The text is taken by length, not up to a
// terminator.
int MeasureWidth(const void* dc, const char* text, int length) {
    return static_cast<const plat::DC*>(dc)->GetTextExtent(std::string(text, static_cast<std::size_t>(length))).cx;
}
int MeasureHeight(const void* dc) { return static_cast<const plat::DC*>(dc)->GetTextExtent("　").cy; }

}  // namespace

void MarkRows(std::vector<int>& map, int y, int h, int train) {
    if (map.empty()) return;
    const int last = static_cast<int>(map.size()) - 1;
    // Both ends are included: y 0 and h 16 mark rows 0 to 16, and the next line starts at 17. Rows
    // above the window are skipped.
    for (int row = y; row <= y + h; ++row)
        if (row >= 0) map[static_cast<std::size_t>(std::min(row, last))] = train;
}

int TrainAtRow(const std::vector<int>& map, int y) {
    return y >= 0 && y < static_cast<int>(map.size()) ? map[static_cast<std::size_t>(y)] : 0;
}

void FillTrainPopup(plat::Menu& menu, int train, bool board, bool trainInfo) {
    if (train == 0 || !(board || trainInfo)) return;
    char caption[256];
    TrainCaption(caption, sizeof caption, train);
    menu.AppendMenu(plat::MF_STRING | plat::MF_GRAYED, 0, caption);
    menu.AppendMenu(plat::MF_SEPARATOR, 0, "");
    if (board) menu.AppendMenu(plat::MF_STRING, ID_POPUP_BOARD_WINDOW, "乗車ウインドウ(&B)");
    if (trainInfo) menu.AppendMenu(plat::MF_STRING, ID_POPUP_TRAIN_INFO_WINDOW, "列車情報ウインドウ(&I)");
}

// The id counts as handled even if the target window has closed since the menu opened; the train
// then goes nowhere.
bool HandleTrainPopupCommand(ViewManager* vm, unsigned id, int train) {
    if (id == ID_POPUP_BOARD_WINDOW) {
        if (vm && vm->boardWindow()) vm->boardWindow()->SetTrain(train);
        return true;
    }
    if (id == ID_POPUP_TRAIN_INFO_WINDOW) {
        if (vm && vm->trainInfoWindow()) vm->trainInfoWindow()->AddTrain(train);
        return true;
    }
    return false;
}

void PopupTrain::Pick(int train) {
    train_ = train;
    unit_ = IsTrainIndex(train) ? g_trains[train].firstUnit : 0;
}

// If train 5 was picked and its first unit is in train 4 after a coupling, this gives 4, while
// picked() still gives 5.
int PopupTrain::Now() const {
    if (!IsUnitIndex(unit_)) return train_;
    const int t = g_units[unit_].train;
    return IsTrainIndex(t) ? t : 0;
}

MsgWindow::MsgWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    SetMessageMeasure({MeasureWidth, MeasureHeight});
    const plat::Rect r = ReadWindowRect(kRect);
    // A first size from the stored rectangle; Resized sets the real one from the client area once
    // the frame exists. The lower bound of 0 keeps a negative height from becoming a huge unsigned
    // size.
    rowMap_.assign(static_cast<std::size_t>(std::max(0, r.Height())) + 1, 0);
    CreateFrame(plat::LoadString(IDS_MESSAGE_WINDOW), plat::WS_OVERLAPPEDWINDOW, r);
    Resized();
    Redraw();
}

void MsgWindow::SaveSettings() { SaveWindowRect(kRect.section, *this); }

void MsgWindow::OnClose() { SendToMain(kMsgCloseMessageWindow); }

void MsgWindow::Resized() {
    rowMap_.assign(static_cast<std::size_t>(std::max(0, ClientHeight())) + 1, 0);
    if (g_messageList) g_messageList->SetViewExtent(ClientWidth(), ClientHeight());
}

void MsgWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    if (vk >= plat::VK_LEFT && vk <= plat::VK_DOWN) return;
    PassKey(vk);
}

void MsgWindow::OnLButtonDown(unsigned, plat::Point p) {
    const int train = TrainAtRow(rowMap_, p.y);
    if (train && vm_) vm_->FollowTrainInCurrentWindow(train);
}

void MsgWindow::OnLButtonDblClk(unsigned, plat::Point p) {
    const int train = TrainAtRow(rowMap_, p.y);
    if (train && vm_ && vm_->boardWindow()) vm_->boardWindow()->SetTrain(train);
}

void MsgWindow::OnRButtonDown(unsigned, plat::Point p) {
    // A click on an empty row picks 0, which replaces the earlier choice and leaves the menu
    // empty, so none is shown.
    popupTrain_.Pick(TrainAtRow(rowMap_, p.y));
    auto menu = plat::Menu::CreatePopupMenu();
    FillTrainPopup(*menu, popupTrain_.picked(), vm_ && vm_->boardWindow(), vm_ && vm_->trainInfoWindow());
    if (menu->GetMenuItemCount() == 0) return;
    const plat::Point s = ClientToScreen(p);
    menu->TrackPopupMenu(plat::TPM_RIGHTBUTTON, s.x, s.y, this);
}

bool MsgWindow::OnCommand(unsigned id, int) { return HandleTrainPopupCommand(vm_, id, popupTrain_.Now()); }

void MsgWindow::Draw(plat::DC& dc) {
    if (rowMap_.empty() || !g_messageList) return;
    const WindowTextScope scope(dc);
    // The lines and keys read below are filled here, measured with the font the scope has set.
    g_messageList->BuildTrainStatus(&dc);
    const int h = dc.GetTextExtent("　").cy;
    int y = 0;
    // Rows below the window are neither drawn nor mapped (the map's last row is the window's
    // bottom line, which belongs to the row drawn there).
    const int bottom = static_cast<int>(rowMap_.size());
    for (int i = 0; i < kMessageLines && y < bottom; ++i) {
        dc.TextOut(0, y, g_messageList->GetStatusLine(i));
        MarkRows(rowMap_, y, h, g_messageList->GetStatusKey(i));
        y += h + 1;
    }
    // Clears what an earlier, longer list left behind, so clicks below the last line find no
    // train.
    for (int row = std::max(0, y); row < static_cast<int>(rowMap_.size()); ++row) rowMap_[static_cast<std::size_t>(row)] = 0;
}

MsgWindow* OpenMessageWindow(plat::Window* mainWindow, ViewManager* vm) {
    auto* w = new MsgWindow(mainWindow, vm);
    if (vm) vm->SetMessageWindow(w);
    if (g_messageList) g_messageList->SetWindow(w);
    return w;
}

}  // namespace views
