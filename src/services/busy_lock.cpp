/*
 * Counts nested holds of one lock and remembers who took it first, so that other work can be
 * refused until the count is back at zero. Callers ask CheckNotBusy before Begin, because Begin
 * itself refuses nobody. Windows listed during the hold are shown again by the last End.
 */
#include "services/busy_lock.h"

#include "services/window_ops.h"
#include "platform/sys/message_box.h"

BusyLock* g_busyLock = nullptr;

BusyLock::BusyLock(void* mainWindow) : mainWindow_(mainWindow) {}

bool BusyLock::Begin(WindowKind kind) {
    // Only the outermost Begin names the owner: Begin(1) followed by Begin(3) leaves owner 1 at
    // depth 2, and two End calls are needed to free the lock.
    if (depth_ == 0) {
        hiddenCount_ = 0;
        owner_ = kind;
    }
    ++depth_;
    return true;
}

bool BusyLock::End() {
    // An unmatched End would leave the depth below zero and the next Begin would then not take
    // the lock at all.
    if (depth_ <= 0) return true;
    if (--depth_ != 0) return true;
    // Cleared before the windows are shown, so code that runs while they appear finds the lock
    // free.
    owner_ = kKindNone;
    for (int i = hiddenCount_ - 1; i >= 0; --i) ShowWindowNormal(hidden_[i]);
    hiddenCount_ = 0;
    return true;
}

const char* BusyLock::BusyText(WindowKind kind) {
    switch (kind) {
    case kKindMainWindow: return "メインウインドウが作業中です。\n";
    case kKindDisplayWindow: return "運行管理盤ウインドウが作業中です。\n";
    case kKindDiaEditWindow: return "ダイヤ編集ウインドウが作業中です。\n";
    case kKindDiagramWindow: return "ダイヤグラムウインドウが作業中です。\n";
    case kKindTimetableWindow: return "時刻表ウインドウが作業中です。\n";
    case kKindPassengerEditWindow: return "乗客数設定ウインドウが作業中です。\n";
    case kKindPassengerGraphWindow: return "輸送断面ウインドウが作業中です。\n";
    case kKindTrainUnitDialog: return "編成・仕業設定ダイアログが作業中です。\n";
    default: return nullptr;
    }
}

bool BusyLock::CheckNotBusy(void* parent) const {
    if (owner_ == kKindNone) return true;
    // A kind without a text skips the box, but the call still refuses.
    if (const char* text = BusyText(owner_))
        plat::MessageBox(parent ? parent : mainWindow_, text, "操作エラー", plat::MB_OK);
    return false;
}

void BusyLock::AddHiddenWindow(void* window) {
    if (!window || IsHiddenWindow(window) || hiddenCount_ >= kHiddenCapacity) return;
    hidden_[hiddenCount_++] = window;
}

bool BusyLock::IsHiddenWindow(void* window) const {
    for (int i = 0; i < hiddenCount_; ++i)
        if (hidden_[i] == window) return true;
    return false;
}

int MessageBoxUnderLock(WindowKind kind, void* owner, const char* text, const char* caption, unsigned type) {
    // Released only after the box has closed and its answer is taken.
    BusyHold hold(g_busyLock, kind);
    return plat::MessageBox(owner, text, caption, type);
}
