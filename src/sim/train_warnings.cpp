/*
 * Finds out once per check what each train is waiting for or running into, words it in Japanese
 * and sends it out by the setting of that event. CheckTrainWarnings asks TrainWarningEvent for the
 * one event of a train, counts in the train's warningSeconds how long there has been one, and acts
 * when the count meets the delay. LeverRailNames and TrainWarningMessage supply the text; the log,
 * the popup and Emit carry it out. Raise is the second way in, for texts made elsewhere, and
 * shares the popup and Emit with the check.
 */
#include "sim/train_warnings.h"

#include <climits>
#include <cstdio>
#include <string>

#include "model/map_setting.h"
#include "model/time_texts.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/diagram_end.h"
#include "sim/sim_records.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"
#include "sim/train_texts.h"
#include "storage/dia_header.h"

// Zeroed entries mean kWarnOff with delay 0: until settings are loaded, a condition goes to the
// log on its first check but gives no sound, popup or message line.
WarningSetting g_warningSettings[kWarningEventCount] = {};
int g_warningSettingCount = 8;

namespace {

constexpr int kDeadSection = 6;  // electrification of a dead section

// The electrification is kept on the pRail, so the rail serves only to find it; both indexes are
// checked before their tables are read.
bool InDeadSection(int rail) {
    const int p = IsRailIndex(rail) ? g_rails[rail].pRail : 0;
    return IsPRailIndex(p) && g_pRails[p].electrification == kDeadSection;
}

}  // namespace

void LoadWarningSettings(const char* iniPath) { storage::ReadWarningSettings(g_warningSettings, iniPath); }

// The lever table is filled on the first call and kept, so one holder does not see levers that are
// reassigned later. The result points at the rail's own text and must not outlive it.
const char* LeverRailNames::NameOf(int lever) {
    if (!built_) {
        built_ = true;
        // If rails 4 and 9 both carry lever 3, rail 9 is stored first and rail 4 then replaces it.
        for (int r = g_railCount; r >= 1; --r) {
            if (!IsRailIndex(r)) continue;
            const int l = g_rails[r].routeLever;
            if (l <= 0) continue;
            // Lever 12 on an empty table makes 13 entries, 0 to 12. Entries no rail claims stay 0,
            // which stands for no rail.
            if (static_cast<std::size_t>(l) >= rails_.size()) rails_.resize(static_cast<std::size_t>(l) + 1, 0);
            rails_[static_cast<std::size_t>(l)] = r;  // downwards, so the first rail stays
        }
    }
    const int r = lever > 0 && static_cast<std::size_t>(lever) < rails_.size() ? rails_[static_cast<std::size_t>(lever)] : 0;
    if (!IsRailIndex(r)) return "";
    const Rail& rail = g_rails[r];
    return rail.displayName ? rail.displayName : rail.name;
}

// The buffer is emptied first, so an event without a case leaves "". Only WE_ROUTE and WE_LEVER
// look at the train itself; the other texts need nothing but where.
void TrainWarningMessage(char* out, std::size_t size, int event, int train, const char* where,
                         LeverRailNames& levers) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!where) where = "";
    switch (event) {
        case WE_REP: plat::FormatText(out, size, "%sが信号待ちです。", where); break;
        case WE_ROUTE:
            if (IsTrainIndex(train) && g_trains[train].state == kStateWrongElectric)
                plat::FormatText(out, size, "%sの電化方式が違います。", where);
            else
                plat::FormatText(out, size, "%sが進路待ちです。", where);
            break;
        case WE_NOTICE: plat::FormatText(out, size, "%sが通知待ちです。", where); break;
        case WE_ATC: plat::FormatText(out, size, "%sが停止信号です。", where); break;
        case WE_TARGET: plat::FormatText(out, size, "%sが進路不定です。", where); break;
        case WE_LEVER:
            plat::FormatText(out, size, "%sが進路未構成です。%sの発点てこの進路を構成してください。", where,
                             levers.NameOf(IsTrainIndex(train) ? g_trains[train].neededLever : 0));
            break;
        case WE_DEAD:
            plat::FormatText(out, size,
                             "%sがデッドセクション中で停止してしまいました。このままではシミュレーションを続けることは出来"
                             "ません。信号設定から電化方式管理を解除してください。",
                             where);
            break;
        default: break;
    }
}

bool StopSignalAhead(int train, int (*reachable)(int)) {
    if (!IsTrainIndex(train)) return false;
    const Train& t = g_trains[train];
    if (!IsMovingState(t.state) || t.cabSpeed != 0) return false;
    const MapSetting& m = g_mapSetting;
    // Device 0 asks for no more than the cab speed of 0. Device 1 also compares distances: signal
    // at 300 and stop point at 500 counts, equal distances do not. Other values never warn here.
    const bool device = m.SafetyDevice == 0 || (m.SafetyDevice == 1 && t.signalDistanceFine < t.stopDistanceFine);
    if (!device) return false;
    // The partner search comes last, so it runs only for a train that would otherwise get the
    // warning; a train about to couple is let off.
    return (reachable ? reachable(train) : CouplingPartnerReachable(train)) == 0;
}

// The waiting states settle the event by themselves. The distance, lever and dead section tests
// apply only to a moving state.
int TrainWarningEvent(int train) {
    if (!IsTrainIndex(train)) return WE_NONE;
    const Train& t = g_trains[train];
    switch (t.state) {
        case kStateSignalWait: return WE_REP;
        case kStateRouteWait:
        case kStateWrongElectric: return WE_ROUTE;
        case kStateNoticeWait: return WE_NOTICE;
        default: break;
    }
    if (!IsMovingState(t.state)) return WE_NONE;
    if (StopSignalAhead(train)) return WE_ATC;
    const MapSetting& m = g_mapSetting;
    // Later tests overwrite earlier ones, so their order is the priority. With no stop rail, 400
    // left and a RouteWarningDist of 500 the event is WE_TARGET; a needed lever under interlocking
    // turns it into WE_LEVER, and standing in a dead section into WE_DEAD. A stop aspect has
    // already returned above and beats all three.
    int event = WE_NONE;
    if (t.stopRail == 0 && t.stopDistance < m.RouteWarningDist) event = WE_TARGET;
    if (m.UseInterlocking && t.neededLever != 0) event = WE_LEVER;
    if (m.ElectriType && InDeadSection(t.headRail) && t.speed == 0) event = WE_DEAD;
    return event;
}

// ---- the holder ----------------------------------------------------------------------------------

WarningManager::WarningManager(void* owner, int testMode) : owner_(owner), testMode_(testMode) {}

// The popup was given a pointer to this manager, so it has to go before the manager does.
WarningManager::~WarningManager() { Close(); }

void WarningManager::Show() {
    if (!popup_) {
        popup_ = g_viewManager ? g_viewManager->CreatePopupWarning(owner_, this, testMode_) : nullptr;
        if (!popup_) return;
        // Moved before it is shown, so the window comes up in its old place. Before the first
        // Close there is no rectangle to restore.
        if (!rectUnset_) popup_->MoveTo(rect_);
    }
    ShowWindowNormal(popup_->WindowHandle());
}

void WarningManager::Close() {
    if (!popup_) return;
    PopupWarningWindowBase* popup = popup_;
    // Cleared before Destroy, so a call that comes back here while the window goes down finds no
    // popup and cannot destroy it twice.
    popup_ = nullptr;
    rect_ = popup->GetRect();
    rectUnset_ = false;
    popup->Destroy();
}

void WarningManager::SetTopMost(bool on) {
    if (popup_) SetWindowTopMost(popup_->WindowHandle(), on);
}

void WarningManager::Raise(const WarningSetting& s, const char* text) {
    // A fast simulation runs without popups and sounds, as the train warnings do: a disruption
    // starting on the way must neither beep nor stop the clock short of the target (its caller
    // has written the warning log). The settings dialog's test holder shows at any time.
    if (!testMode_ && IsFastSimulating()) return;
    if (s.type != kWarnPopup) {
        Emit(s, text);
        return;
    }
    Show();
    plat::MessageBeep(0);
    // Show may have made no popup; the beep has sounded all the same.
    if (popup_) popup_->AddWarning(text ? text : "");
}

void WarningManager::Emit(const WarningSetting& s, const char* text) {
    switch (s.type) {
        case kWarnBeep: plat::MessageBeep(0); break;
        case kWarnBeepHand: plat::MessageBeep(plat::MB_ICONHAND); break;
        case kWarnBeepQuestion: plat::MessageBeep(plat::MB_ICONQUESTION); break;
        case kWarnBeepExclamation: plat::MessageBeep(plat::MB_ICONEXCLAMATION); break;
        case kWarnBeepAsterisk: plat::MessageBeep(plat::MB_ICONASTERISK); break;
        case kWarnWave:
            if (g_soundManager) g_soundManager->PlayWaveFile(s.wav_file);
            break;
        // Off, popup and unknown types leave here and so add no message line either.
        default: return;
    }
    if (g_messageList) g_messageList->AddMessage(text ? text : "");
}

void WarningManager::CheckTrainWarnings(int allow) {
    LeverRailNames levers;
    const char* log = nullptr;
    bool popupShown = false, popupDue = false;
    for (int i = 1; IsTrainIndex(i); ++i) {
        Train& t = g_trains[i];
        // Emptied at every check, so a condition that has ended drops out of the popup's texts.
        t.warningText[0] = '\0';
        const int event = TrainWarningEvent(i);
        if (event == WE_NONE) {
            t.warningSeconds = 0;
            continue;
        }
        const WarningSetting& s = g_warningSettings[event];
        // The popup's texts are read only by a check that may show it: a fast simulation,
        // which never does, composes the log's lines alone.
        const bool shown = allow == 1 && t.warningSeconds >= s.delay && s.type == kWarnPopup;
        // The count is raised after this test. With delay 3 the checks see 0, 1, 2, 3, so the
        // fourth one in a row is due; it is due once, while shown stays true for as long as the
        // condition lasts.
        const bool due = t.warningSeconds == s.delay;
        if (shown || due) {
            char where[kMessageTextSize], message[kMessageTextSize];
            TrainWhereText(where, sizeof where, i);
            TrainWarningMessage(message, sizeof message, event, i, where, levers);
            if (shown) {
                plat::CopyText(t.warningText, message);
                popupShown = true;
            }
            if (due) {
                if (!log) log = WarningLogPath();
                WriteWarningLog(log, message, 1, 0);
                if (s.type == kWarnPopup) popupDue = true;
                else if (allow == 1) Emit(s, message);
            }
        }
        // Stops at INT_MAX, since a signed overflow would be undefined and could make the warning
        // due again.
        if (t.warningSeconds < INT_MAX) ++t.warningSeconds;
    }
    // The window is brought up only in a check where some popup warning has just become due, not
    // every second a condition lasts. It then lists the older ones too, as their texts are still
    // set.
    if (popupShown && popupDue && allow == 1) {
        Show();
        plat::MessageBeep(0);
        if (popup_) popup_->ShowTrainWarnings();
    }
}

// ---- the warning log -----------------------------------------------------------------------------

const char* WarningLogPath() {
    // Rebuilt at each call, so the returned pointer is good until the next one. The file name is
    // joined on as it is: the folder entry must already end in its separator.
    static std::string path;
    const char* temp = g_folderTable[kFolderSystemTemp];
    path = temp[0] ? std::string(temp) + "warning.log" : std::string();
    return path.c_str();
}

void WriteWarningLog(const char* path, const char* text, int withTime, int newFile) {
    // An empty path is what WarningLogPath gives for an unknown folder; the line is then dropped.
    if (!path || !*path) return;
    std::FILE* f = plat::FOpen(path, newFile ? "w" : "a");
    if (!f) return;
    if (withTime) std::fprintf(f, "%s ", FormatClock(g_simTime, 1).c_str());
    std::fprintf(f, "%s\n", text ? text : "");
    std::fclose(f);
}
