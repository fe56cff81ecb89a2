/*
 * Asks for a dia pattern and a departure time and keeps both for the caller. OnInitDialog takes
 * the place and time from an event of the dia and offers the patterns that start there. The
 * automatic button moves the time onto the pattern's series, next and previous shift it by one
 * interval, and both get their input through TimeStep. The chosen values change only in OnOK,
 * after the time has passed its check.
 */
#include "dialogs/apply_dia_pattern_dialog.h"

#include "dialogs/dia_pattern_dialog.h"
#include "dialogs/time_fields.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/pattern_dialog_ids.h"

namespace {

// 0 means the pattern has no valid template diagram to take a direction from.
int OwnDirection(int p) {
    const int d = g_dPatterns[p].templateDiagram;
    return IsDiagramIndex(d) ? g_diagrams[d].direction : 0;
}

}  // namespace

int NextPatternTime(int base, int interval, int t) {
    // Closed form of "back while above 0, then on while below t": a base or time far out in a
    // file costs no loop.
    long long b = base;
    const long long i = interval;
    // With base 100 and interval 30 this takes off 4 * 30 and leaves -20. For t = 75 the next line
    // adds 4 * 30 and gives 100, as 70 would be too early.
    if (b > 0) b -= (b + i - 1) / i * i;
    if (b < t) b += (t - b + i - 1) / i * i;
    return static_cast<int>(b);
}

// Modes other than 1 count as 0. pattern_ starts as the pattern already applied, which
// OnInitDialog uses for its proposal.
ApplyDiaPatternDialog::ApplyDiaPatternDialog(int dia, int mode, plat::Window* parent)
    : plat::Dialog(IDD_APPLY_DIA_PATTERN, parent),
      dia_(dia),
      mode_(mode == 1 ? 1 : 0),
      pattern_(IsDiagramIndex(dia) ? g_diagrams[dia].appliedPattern : 0) {}

bool ApplyDiaPatternDialog::OnInitDialog() {
    DEvent* list = IsDiagramIndex(dia_) ? g_diagrams[dia_].events : nullptr;
    DEvent* e = mode_ == 1 ? LastDEvent(list) : FirstDEvent(list);
    // If the last event is only the end mark, the first event serves instead. If that is missing
    // or an end mark too, there is no place to start from and the dialog closes as cancelled.
    if (e && e->kind == DEV_END) e = FirstDEvent(list);
    if (!e || e->kind == DEV_END) {
        EndDialog(plat::IDCANCEL);
        return true;
    }
    const int rail = IsRailIndex(e->rail) ? e->rail : 0;
    const int target = rail ? g_rails[rail].target : 0;
    int time = e->time;
    // The next operation leaves after the stop, so the stop time looked up for this rail is added.
    if (mode_ == 1) time += LookupStopTime(g_stopTimes, 0, rail, 1);
    SetDlgItemText(IDC_AP_START_LABEL, plat::Format("%s　発車時刻", IsTargetIndex(target) ? g_targets[target].name : ""));
    SetTimeFields(*this, IDC_PT_HOURS, IDC_PT_MINUTES, IDC_PT_SECONDS, time);

    const int current = pattern_;
    // For the next operation the successor of the applied pattern is proposed, if that pattern is
    // valid.
    const int proposed = mode_ == 1 && IsDiaPattern(current) ? g_dPatterns[current].nextPattern : current;
    // 0 switches the direction filter off, so the next operation may run either way.
    const int direction = mode_ == 0 ? g_diagrams[dia_].direction : 0;
    plat::ComboBox combo = GetComboBox(IDC_AP_PATTERNS);
    FillDiaPatternCombo(combo, &items_, proposed, [&](int p) {
        return target != 0 && DiaPatternStartTarget(p) == target && (!direction || OwnDirection(p) == direction);
    });
    // The interval is tested here because OnAutoTime would otherwise show its refusal while the
    // dialog is still opening.
    if (mode_ == 1 && combo.GetCurSel() > 0 && g_dPatterns[proposed].interval >= 1) OnAutoTime();
    return true;
}

bool ApplyDiaPatternDialog::EnteredTime(int* t) {
    return GetCheckedTimeFields(*this, IDC_PT_HOURS, IDC_PT_MINUTES, IDC_PT_SECONDS, 0, kLatestDialogTime, t);
}

void ApplyDiaPatternDialog::OnOK() {
    int t = 0;
    if (!EnteredTime(&t)) return;
    pattern_ = SelectedDiaPattern(GetComboBox(IDC_AP_PATTERNS), items_);
    time_ = t;
    EndDialog(plat::IDOK);
}

bool ApplyDiaPatternDialog::TimeStep(int* base, int* interval, int* t) {
    // The time is checked before the pattern, so a bad time is reported first.
    if (!EnteredTime(t)) return false;
    const int p = SelectedDiaPattern(GetComboBox(IDC_AP_PATTERNS), items_);
    // An interval below 1 (0, or negative from a file) gives no series.
    if (!IsDiaPattern(p) || g_dPatterns[p].interval < 1) {
        plat::MessageBox(this, "このダイヤパターンは、発駅時刻自動指定がされていません。\n", "自動設定不可",
                         plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return false;
    }
    *base = g_dPatterns[p].baseTime;
    *interval = g_dPatterns[p].interval;
    return true;
}

void ApplyDiaPatternDialog::OnAutoTime() {
    int base = 0, interval = 0, t = 0;
    if (TimeStep(&base, &interval, &t))
        SetTimeFields(*this, IDC_PT_HOURS, IDC_PT_MINUTES, IDC_PT_SECONDS, NextPatternTime(base, interval, t));
}

void ApplyDiaPatternDialog::OnStep(int sign) {
    int base = 0, interval = 0, t = 0;
    // Counts from the time as typed, without moving it onto the series first: 8:03 with an
    // interval of 600 seconds becomes 8:13 or 7:53.
    if (TimeStep(&base, &interval, &t)) SetTimeFields(*this, IDC_PT_HOURS, IDC_PT_MINUTES, IDC_PT_SECONDS, t + sign * interval);
}

bool ApplyDiaPatternDialog::OnCommand(unsigned id, int code) {
    switch (id) {
        case IDC_AP_AUTO_TIME: OnAutoTime(); return true;
        case IDC_AP_NEXT: OnStep(1); return true;
        case IDC_AP_PREVIOUS: OnStep(-1); return true;
        default: return plat::Dialog::OnCommand(id, code);
    }
}
