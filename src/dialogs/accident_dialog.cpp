/*
 * Lets the user set up one disruption and adds it to the model on OK. The checked kind radio
 * leads: the Update methods derive from it, and from the check boxes, which place combo is filled,
 * which options are forced and which announcement templates are offered. OnInitDialog and
 * OnCommand call them again after each change that matters to them. OnOK reads the controls
 * afresh, refuses bad input while the dialog stays open, then passes a schedule and the texts to
 * the AddAccident function of the kind. Two members carry state between calls: rails_ turns a rail
 * row into a rail index, edited_ marks texts the user typed.
 */
#include "dialogs/accident_dialog.h"

#include <climits>
#include <string>

#include "dialogs/dialog_numbers.h"
#include "model/accident.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "model/random.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "sim/disruption_generation.h"
#include "sim/rail_access.h"

namespace {

// Same order as AccidentDialog::Kind, because kind() casts the position in this array straight to
// the enum.
constexpr int kKindIds[5] = {IDC_ACC_KIND_BETWEEN, IDC_ACC_KIND_RAIL, IDC_ACC_KIND_POINT, IDC_ACC_KIND_UNIT,
                             IDC_ACC_KIND_STATION};
// Title, start, status, expected recovery and end: the order of the texts of a record.
constexpr int kMessageIds[5] = {IDC_ACC_TITLE, IDC_ACC_START_TEXT, IDC_ACC_STATUS_TEXT, IDC_ACC_EXPECTED_TEXT,
                                IDC_ACC_END_TEXT};

// The templates that fit a kind, with a stop or a speed limit.
std::vector<int> TemplatesFor(AccidentDialog::Kind kind, bool stop) {
    // The numbers index g_accidentTemplates. A point or a station has one list whatever stop says,
    // since UpdateOptionRules forces the stop for both.
    switch (kind) {
        case AccidentDialog::kBetween: return stop ? std::vector<int>{0, 1, 2} : std::vector<int>{3, 4, 5};
        case AccidentDialog::kRail: return stop ? std::vector<int>{24, 26} : std::vector<int>{27};
        case AccidentDialog::kPoint: return {28};
        case AccidentDialog::kUnit: return stop ? std::vector<int>{29} : std::vector<int>{30};
        case AccidentDialog::kStation: return {35};
    }
    return {};
}

// The rails of a section between two different places; a place with itself has none.
int RailsBetween(int from, int to, std::vector<int>* rails) {
    // Emptied before the checks, so that a refused pair leaves no rails of an earlier pair behind.
    rails->clear();
    if (from == to || !IsTargetIndex(from) || !IsTargetIndex(to)) return 0;
    return CollectRailsBetween(from, to, rails);
}

const char* RailText(int r) {
    const Rail& rail = g_rails[r];
    return rail.displayName ? rail.displayName : rail.name;
}

// A point without a key would read the same as every other such point: its number tells it apart.
std::string PointText(int p) {
    const char* key = g_points[p].key;
    return key[0] ? std::string(key) : plat::Format("（キーなし No.%d）", p);
}

}  // namespace

int RandomSurgeFactor() { return 2 + RandomBelow(18); }

AccidentDialog::AccidentDialog(plat::Window* parent, int origin, int start)
    : plat::Dialog(IDD_ACCIDENT, parent), origin_(origin), start_(start) {}

AccidentDialog::Kind AccidentDialog::kind() const {
    // The first checked radio wins; with none checked the kind falls back to kBetween, so callers
    // need no "no kind" case.
    for (int k = 0; k < 5; ++k)
        if (IsDlgButtonChecked(kKindIds[k])) return static_cast<Kind>(k);
    return kBetween;
}

bool AccidentDialog::OnInitDialog() {
    for (int id : {IDC_ACC_FROM, IDC_ACC_TO}) {
        plat::ComboBox combo = GetComboBox(id);
        combo.ResetContent();
        // Rows follow the target indices from 1, which is why the other methods read a place as
        // GetCurSel() + 1: row 0 is target 1, row 4 is target 5.
        for (int t = 1; IsTargetIndex(t); ++t) combo.AddString(g_targets[t].name);
        combo.SetCurSel(0);
    }
    // One less than the buffer, to leave room for the terminating zero when OnOK copies the text.
    for (int id : kMessageIds) LimitDlgItemText(id, kAccidentTextSize - 1);
    CheckRadioButton(IDC_ACC_KIND_BETWEEN, IDC_ACC_KIND_STATION, IDC_ACC_KIND_BETWEEN);
    CheckRadioButton(IDC_ACC_TIME_RANDOM, IDC_ACC_TIME_ENDLESS, IDC_ACC_TIME_RANDOM);
    SetDlgItemText(IDC_ACC_SPEED, plat::Format("%d", 25));
    SetDlgItemText(IDC_ACC_FACTOR, plat::Format("%d", 10));
    SetDlgItemText(IDC_ACC_PERCENT, "100");
    SetDlgItemText(IDC_ACC_MINUTES, "60");
    // UpdateMessages must come last: it reads the stop and show-expected boxes, which the two
    // calls before it may change.
    UpdateKindControls();
    UpdateOptionRules();
    UpdateExpectedRule();
    UpdateMessages();
    return true;
}

// Rebuilds the place combos from scratch, fills the one the kind needs and disables the others.
// The from and to combos are only read here, so their selection survives a change of kind.
void AccidentDialog::UpdateKindControls() {
    plat::ComboBox railCombo = GetComboBox(IDC_ACC_RAIL), pointCombo = GetComboBox(IDC_ACC_POINT),
                   unitCombo = GetComboBox(IDC_ACC_UNIT), stationCombo = GetComboBox(IDC_ACC_STATION);
    railCombo.ResetContent();
    pointCombo.ResetContent();
    unitCombo.ResetContent();
    stationCombo.ResetContent();
    rails_.clear();
    const Kind k = kind();
    // No selection is -1, so it becomes 0, which is no live place.
    const int from = GetComboBox(IDC_ACC_FROM).GetCurSel() + 1;
    const int to = GetComboBox(IDC_ACC_TO).GetCurSel() + 1;
    // OK passes only with a place of the kind to put the disruption on.
    bool placed = true;
    switch (k) {
        // Looks only at the two indices. A pair without rails, or one place chosen twice, still
        // leaves OK enabled and is refused in OnOK with a message.
        case kBetween: placed = IsTargetIndex(from) && IsTargetIndex(to); break;
        case kRail:
            // rails_ and the combo are filled in the same order, so a row number is also the
            // position in rails_.
            RailsBetween(from, to, &rails_);
            for (int r : rails_) railCombo.AddString(RailText(r));
            placed = !rails_.empty();
            break;
        case kPoint:
            for (int p = 1; IsPointIndex(p); ++p) {
                // The point's index travels with its row as item data, so OnOK reads it back from
                // there and does not rely on row + 1 as it does for units and stations.
                const int row = pointCombo.AddString(PointText(p));
                pointCombo.SetItemData(row, p);
            }
            placed = pointCombo.GetCount() > 0;
            break;
        case kUnit:
            // Added from index 1 without gaps, so that OnOK gets the unit as row + 1. The stations
            // below follow the same rule.
            for (int u = 1; IsUnitIndex(u); ++u) unitCombo.AddString(g_units[u].name);
            placed = unitCombo.GetCount() > 0;
            break;
        case kStation:
            for (int s = 1; IsStationIndex(s); ++s) stationCombo.AddString(g_stations[s].name);
            placed = stationCombo.GetCount() > 0;
            break;
    }
    for (plat::ComboBox* c : {&railCombo, &pointCombo, &unitCombo, &stationCombo}) c->SetCurSel(0);
    EnableDlgItem(IDC_ACC_FROM, k == kBetween || k == kRail);
    EnableDlgItem(IDC_ACC_TO, k == kBetween || k == kRail);
    EnableDlgItem(IDC_ACC_RAIL, k == kRail && placed);
    EnableDlgItem(IDC_ACC_POINT, k == kPoint && placed);
    EnableDlgItem(IDC_ACC_UNIT, k == kUnit && placed);
    EnableDlgItem(IDC_ACC_STATION, k == kStation && placed);
    // Id 1 is the OK button.
    EnableDlgItem(1, placed);
}

void AccidentDialog::UpdateOptionRules() {
    const Kind k = kind();
    // These kinds have no speed limit: the stop box is checked and locked. Going back to another
    // kind unlocks the box but leaves it checked until the user clears it.
    const bool forcedStop = k == kPoint || k == kStation;
    if (forcedStop) CheckDlgButton(IDC_ACC_STOP, plat::BST_CHECKED);
    EnableDlgItem(IDC_ACC_STOP, !forcedStop);
    // Reads the box after the forced check above, so a forced stop locks the speed field as well.
    SetDlgItemReadOnly(IDC_ACC_SPEED, IsDlgButtonChecked(IDC_ACC_STOP) != 0);
    // Only a station takes a surge factor. For the other kinds the random box is checked and
    // locked, which also makes the factor field read-only and keeps OnOK from reading it.
    if (k != kStation) CheckDlgButton(IDC_ACC_FACTOR_RANDOM, plat::BST_CHECKED);
    EnableDlgItem(IDC_ACC_FACTOR_RANDOM, k == kStation);
    SetDlgItemReadOnly(IDC_ACC_FACTOR, IsDlgButtonChecked(IDC_ACC_FACTOR_RANDOM) != 0);
}

void AccidentDialog::UpdateExpectedRule() {
    if (IsDlgButtonChecked(IDC_ACC_TIME_RANDOM)) {
        // A drawn duration announces its expected recovery unless the user unticks it.
        CheckDlgButton(IDC_ACC_SHOW_EXPECTED, plat::BST_CHECKED);
        EnableDlgItem(IDC_ACC_SHOW_EXPECTED, true);
    } else if (IsDlgButtonChecked(IDC_ACC_TIME_FIXED)) {
        // A fixed duration has a known end, so the expected recovery is shown and the user cannot
        // untick it.
        CheckDlgButton(IDC_ACC_SHOW_EXPECTED, plat::BST_CHECKED);
        EnableDlgItem(IDC_ACC_SHOW_EXPECTED, false);
    } else {
        // Without an end there is no recovery to expect, so the box is cleared and locked.
        CheckDlgButton(IDC_ACC_SHOW_EXPECTED, plat::BST_UNCHECKED);
        EnableDlgItem(IDC_ACC_SHOW_EXPECTED, false);
    }
}

// Refills the five text combos with the templates for the current kind and stop, keeping what the
// user typed. Call it after the rules that set those boxes.
void AccidentDialog::UpdateMessages() {
    const std::vector<int> templates = TemplatesFor(kind(), IsDlgButtonChecked(IDC_ACC_STOP) != 0);
    for (int i = 0; i < 5; ++i) {
        // Has to be read before ResetContent empties the combo. A text the user cleared counts as
        // not kept, so the first template takes its place.
        const std::string kept = edited_[i] ? GetDlgItemText(kMessageIds[i]) : std::string();
        plat::ComboBox combo = GetComboBox(kMessageIds[i]);
        combo.ResetContent();
        if (!kept.empty()) combo.AddString(kept);
        if (g_accidentTemplates)
            for (int t : templates) combo.AddString(g_accidentTemplates[t].text[i]);
        // Row 0 is the typed text if there is one, otherwise the first template.
        combo.SetCurSel(0);
    }
    EnableDlgItem(IDC_ACC_EXPECTED_TEXT, IsDlgButtonChecked(IDC_ACC_SHOW_EXPECTED) != 0);
}

bool AccidentDialog::OnCommand(unsigned id, int code) {
    const int cid = static_cast<int>(id);
    for (int i = 0; i < 5; ++i)
        if (cid == kMessageIds[i]) {
            // Typing sets the flag, picking a template from the list does not: after a mere pick
            // the next refill selects the first template again. The flag is not cleared while the
            // dialog lives.
            if (code == plat::CBN_EDITCHANGE) edited_[i] = true;
            return true;
        }
    switch (cid) {
        case IDC_ACC_FROM:
        case IDC_ACC_TO:
            // The places decide the rails on offer but not the templates, so the texts need no
            // refill here.
            if (code == plat::CBN_SELCHANGE) UpdateKindControls();
            return true;
        case IDC_ACC_KIND_BETWEEN:
        case IDC_ACC_KIND_RAIL:
        case IDC_ACC_KIND_POINT:
        case IDC_ACC_KIND_UNIT:
        case IDC_ACC_KIND_STATION:
            // The option rules may force the stop, which in turn chooses the templates, hence this
            // order.
            UpdateKindControls();
            UpdateOptionRules();
            UpdateMessages();
            return true;
        case IDC_ACC_STOP:
        case IDC_ACC_FACTOR_RANDOM:
            UpdateOptionRules();
            UpdateMessages();
            return true;
        case IDC_ACC_TIME_RANDOM:
        case IDC_ACC_TIME_FIXED:
        case IDC_ACC_TIME_ENDLESS:
            UpdateExpectedRule();
            UpdateMessages();
            return true;
        case IDC_ACC_SHOW_EXPECTED:
            // UpdateExpectedRule is left out on purpose: under a random duration it would check
            // the box again and undo the user's untick.
            UpdateMessages();
            return true;
        default: return false;
    }
}

// Checks the place first and the numbers next, and creates nothing until both have passed. Each
// refusal returns without EndDialog, so the entries stay for correction.
void AccidentDialog::OnOK() {
    const Kind k = kind();
    const int from = GetComboBox(IDC_ACC_FROM).GetCurSel() + 1;
    const int to = GetComboBox(IDC_ACC_TO).GetCurSel() + 1;
    const int railRow = GetComboBox(IDC_ACC_RAIL).GetCurSel();
    // No row, or one past the list, gives rail 0, which the check of the kind below turns down.
    const int rail = railRow >= 0 && railRow < static_cast<int>(rails_.size()) ? rails_[static_cast<std::size_t>(railRow)] : 0;
    plat::ComboBox pointCombo = GetComboBox(IDC_ACC_POINT);
    const int pointRow = pointCombo.GetCurSel();
    const int point = pointRow >= 0 ? static_cast<int>(pointCombo.GetItemData(pointRow)) : 0;
    const int unit = GetComboBox(IDC_ACC_UNIT).GetCurSel() + 1;
    const int station = GetComboBox(IDC_ACC_STATION).GetCurSel() + 1;

    // Never a record on index 0: the kind's place must be a live one.
    bool placed = false;
    switch (k) {
        case kBetween: {
            std::vector<int> between;
            // Collected again only to count them; zero also covers the same place chosen twice.
            placed = RailsBetween(from, to, &between) > 0;
            if (!placed) {
                plat::MessageBox(static_cast<plat::Window*>(this), "指定された駅間の指定はできません。", "入力データエラー",
                                 plat::MB_OK);
                return;
            }
            break;
        }
        case kRail: placed = IsRailIndex(rail); break;
        case kPoint: placed = IsPointIndex(point); break;
        case kUnit: placed = IsUnitIndex(unit); break;
        case kStation: placed = IsStationIndex(station); break;
    }
    // Leaves the dialog open without a message: UpdateKindControls already disables OK when the
    // kind has no place to offer.
    if (!placed) return;

    const int percent = dialogs::ReadNumber(*this, IDC_ACC_PERCENT);
    const int minutes = dialogs::ReadNumber(*this, IDC_ACC_MINUTES);
    const bool stop = IsDlgButtonChecked(IDC_ACC_STOP) != 0;
    // Under a stop the speed field is not read, so a negative number left in the locked field
    // cannot block OK.
    const int speed = stop ? 0 : dialogs::ReadNumber(*this, IDC_ACC_SPEED);
    // A negative limit stands the train still under a speed-limit text, a negative duration ends
    // the disruption before it starts: refused, as the frequency dialog refuses its negatives.
    const bool fixed = IsDlgButtonChecked(IDC_ACC_TIME_FIXED) != 0;
    // Whatever is neither fixed nor endless counts as random. The check below then looks only at
    // the number in use: the percentage for a random duration, the minutes for a fixed one.
    const bool random = !fixed && !IsDlgButtonChecked(IDC_ACC_TIME_ENDLESS);
    if (speed < 0 || (random && percent < 0) || (fixed && minutes < 0)) {
        plat::MessageBox(static_cast<plat::Window*>(this), "負の数は設定できません。\n再設定して下さい。\n", "入力データエラー",
                         plat::MB_OK);
        return;
    }
    const int factor = IsDlgButtonChecked(IDC_ACC_FACTOR_RANDOM) ? RandomSurgeFactor() : dialogs::ReadNumber(*this, IDC_ACC_FACTOR);

    AccidentSchedule schedule;
    InitAccidentSchedule(&schedule);
    schedule.start = start_;
    if (fixed) {
        // Start 36000 (10:00) with 60 minutes ends at 39600 (11:00). The sum is made in 64 bits
        // because minutes * 60 could overflow an int before the clamp sees it.
        schedule.intermediate = start_;
        // A duration beyond the last second there is ends never, as 無期限 does, instead of wrapping
        // round to an end long before the start.
        schedule.expected = schedule.end =
            simrail::ClampToInt(static_cast<std::int64_t>(start_) + static_cast<std::int64_t>(minutes) * 60);
    } else if (IsDlgButtonChecked(IDC_ACC_TIME_ENDLESS)) {
        // INT_MAX stands for a moment that does not come.
        schedule.intermediate = schedule.expected = schedule.end = INT_MAX;
    } else {
        ScheduleAccident(percent, start_, &schedule);
        // The drawn end stays as it is; only the two announcement times are moved out of reach.
        if (!IsDlgButtonChecked(IDC_ACC_SHOW_EXPECTED)) schedule.intermediate = schedule.expected = INT_MAX;
    }

    AccidentTexts texts;
    for (int i = 0; i < 5; ++i) plat::CopyText(texts.text[i], GetDlgItemText(kMessageIds[i]).c_str());

    // With a stop, speed is 0 here. AddAccidentUnit gets no separate stop flag, so for a unit that
    // 0 is all that tells a stop from a limit.
    switch (k) {
        case kBetween: AddAccidentBetween(from, to, stop ? 1 : 0, speed, 0, origin_, &schedule, &texts); break;
        case kRail: AddAccidentRail(rail, stop ? 1 : 0, speed, 0, 0, origin_, &schedule, &texts); break;
        case kPoint: AddAccidentPoint(point, 0, origin_, &schedule, &texts); break;
        case kUnit: AddAccidentUnit(unit, speed, 0, origin_, &schedule, &texts); break;
        case kStation: AddAccidentStation(station, factor, 0, origin_, &schedule, &texts); break;
    }
    MarkDataModified(0);  // before a start the disruption is part of the data saved with the dia
    EndDialog(1);
}
