/*
 * Shows the train duties with their units and, until the simulation has started, lets the user
 * add, delete, place and recouple them directly in the global train and unit tables. ShowState
 * rebuilds the controls from those tables and from selected_, editing_ and the two filters, so the
 * handlers change the state first and call it afterwards. A new duty is built one slot past the
 * counted trains and units, and ApplyPosition counts it in once a position has been accepted.
 * After a change the derived data are recomputed, changed_ is set and the main window is told by
 * message unless the dialog closes at once.
 */
#include "dialogs/train_property_dialog.h"

#include <algorithm>
#include <cstdlib>

#include "app/dia_edit/dia_edit_common.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "dialogs/coupling_dialog.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/target.h"
#include "model/train.h"
#include "model/time_texts.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_edit_dialog_ids.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/consist.h"
#include "sim/diagram_end.h"

namespace {

// ShowState switches exactly these controls, so a control whose state depends on editing or on the
// simulation has to be listed here as well as in the set built there.
const int kAllControls[] = {IDC_TP_DUTIES,       IDC_TP_ADD_DUTY,      IDC_TP_DELETE_DUTY,  IDC_TP_EDIT_BEGIN,
                            IDC_TP_EDIT_APPLY,   IDC_TP_EDIT_CANCEL,   IDC_TP_POSITION,     IDC_TP_TARGET_FILTER,
                            IDC_TP_DIRECTION_FILTER, IDC_TP_NEW_DIA,   IDC_TP_SELECT_DIA,   IDC_TP_TEMPORARY_DIA,
                            IDC_TP_UNITS,        IDC_TP_ADD_UNIT,      IDC_TP_REMOVE_UNIT,  IDC_TP_EDIT_UNIT};

// An index of no series gives an empty name, and 0 cars below, so messages and list rows can be
// formatted without a test at each use.
const char* SeriesName(int s) { return IsSeriesIndex(s) ? g_series[s].name : ""; }
int SeriesCars(int s) { return IsSeriesIndex(s) ? g_series[s].cars : 0; }

}  // namespace

TrainPropertyDialog::TrainPropertyDialog(plat::Window* parent, DiaEditController* controller, int train)
    : plat::Dialog(IDD_TRAIN_PROPERTY, parent), controller_(controller), choices_(g_railCount) {
    // Only the lower bound is settled here. OnInitDialog checks the number against the train table
    // when the dialog opens.
    selected_ = train > 0 ? train : 1;
    // The unit chooser is held as a callable, which AddUnitBehind and EditUnit go through. It
    // returns 0 on cancel and then leaves both outputs untouched, so callers use the series and
    // name only after a nonzero result.
    chooseUnit = [this](int unit, int* series, std::string* name) {
        CouplingDialog dialog(this, unit);
        if (dialog.DoModal() != plat::IDOK) return 0;
        *series = dialog.GetSeries();
        *name = dialog.name();
        return 1;
    };
}

// True only for OK. The plain notices ignore the result, while DeleteDuty relies on it as the
// answer to its question.
bool TrainPropertyDialog::Box(const std::string& text, const char* caption, unsigned type) {
    return plat::MessageBox(this, text.c_str(), caption, type) == plat::IDOK;
}

// Returns true when the series is refused, after telling the user why. The caller measures the
// length and passes the outcome in fits, because a duty still being added is measured differently
// from a counted one. Length comes first, so a series failing both tests gives one message.
bool TrainPropertyDialog::RefusePlace(int series, int rail, bool fits) {
    if (!fits) {
        Box(plat::Format("指定された形式(%s %d両)は、編成長が長すぎるため、初期位置のレールに入れません。", SeriesName(series),
                         SeriesCars(series)),
            "編成長エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return true;
    }
    if (!SeriesFitsElectrification(series, rail)) {
        const int p = g_rails[rail].pRail;
        Box(plat::Format("%sは、%s(%s)に入れません。", SeriesName(series),
                         g_rails[rail].displayName ? g_rails[rail].displayName : g_rails[rail].name,
                         ElectrificationName(IsPRailIndex(p) ? g_pRails[p].electrification : 0)),
            "電化方式エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return true;
    }
    return false;
}

// Informs but never blocks: callers go on whatever the user presses. Nothing is shown when either
// index is no series or when the two specifications are equal.
void TrainPropertyDialog::WarnPerformance(int a, int b, const char* caption) {
    if (IsSeriesIndex(a) && IsSeriesIndex(b) && !SeriesSpecEquals(&g_series[a], &g_series[b]))
        Box(plat::Format("%s %d両と%s %d両は列車性能が違うため、併結後は低い方が適用されます。", SeriesName(a), SeriesCars(a),
                         SeriesName(b), SeriesCars(b)),
            caption, plat::MB_OK | plat::MB_ICONINFORMATION);
}

void TrainPropertyDialog::SendMain(unsigned message) {
    if (g_viewManager) SendWindowMessage(g_viewManager->owner(), message);
}

// Follows nextUnit from the front of the train and returns 0 when it has no valid first unit. The
// guard ends the walk after about g_unitCount steps, so a chain linked into a ring cannot hang the
// dialog.
int TrainPropertyDialog::LastUnit(int train) const {
    int u = g_trains[train].firstUnit;
    for (int guard = 0; IsUnitIndex(u) && IsUnitIndex(g_units[u].nextUnit) && guard <= g_unitCount; ++guard)
        u = g_units[u].nextUnit;
    return IsUnitIndex(u) ? u : 0;
}

// Brings the data derived from trains and units up to date after a duty is placed or a unit
// coupled. The table counts must already include the new entries when this is called.
void TrainPropertyDialog::Recount() {
    RecalcTrainPerformance();
    CountSeriesUse();
    RecomputeDiagramUnits();
    DeriveCouplingMarks();
    UpdateAllTrainDisplayNames();
    changed_ = 1;
}

bool TrainPropertyDialog::OnInitDialog() {
    // A number outside the table falls back to the first train, or to 0 with no trains at all.
    if (!IsTrainIndex(selected_)) selected_ = g_trainCount > 0 ? 1 : 0;
    ShowState();
    return true;
}

// Refills the position list from the filters. Row i of the combo is entry i of choices_, which is
// how ApplyPosition turns the chosen row back into a rail, so both must be filled together and in
// the same order.
void TrainPropertyDialog::FillPositions() {
    plat::ComboBox list = GetComboBox(IDC_TP_POSITION);
    list.ResetContent();
    choices_.CollectStartRails(targetFilter_, directionFilter_);
    // The duty's own position is chosen while it is offered, so that applying the list as it
    // opens leaves the duty where it stands.
    const int here = IsTrainIndex(editing_) ? g_trains[editing_].headRail : 0;
    int chosen = 0;
    for (int i = 0; i < choices_.count(); ++i) {
        const int r = choices_.at(i);
        list.AddString(g_rails[r].name);
        // Without a match the first row stays chosen, for instance when a filter hides the present
        // position.
        if (here && r == here && chosen == 0) chosen = i;
    }
    if (choices_.count() == 0) list.AddString("配置可能位置なし");
    list.SetCurSel(chosen);
    // The row saying that no position is available stands for no rail, so it must not be applied.
    EnableDlgItem(IDC_TP_EDIT_APPLY, choices_.count() > 0);
}

void TrainPropertyDialog::ShowState() {
    // Each control is switched once to its state: a control disabled on the way, even for a
    // moment, loses the focus, and the duty list would lose it at every choice made with the keys.
    std::vector<int> on;
    // A duty's position is applied or its editing stopped before the dialog closes.
    EnableDlgItem(2, !editing_);
    plat::ComboBox duties = GetComboBox(IDC_TP_DUTIES);
    plat::ComboBox targets = GetComboBox(IDC_TP_TARGET_FILTER);
    plat::ComboBox dirs = GetComboBox(IDC_TP_DIRECTION_FILTER);
    plat::ComboBox position = GetComboBox(IDC_TP_POSITION);
    duties.ResetContent();
    targets.ResetContent();
    dirs.ResetContent();
    targets.AddString("駅限定");
    dirs.AddString("方向限定");
    // While a duty is edited it is the one described, whatever selected_ says. For a new duty the
    // two differ.
    const int duty = editing_ ? editing_ : selected_;
    if (editing_) {
        duties.AddString(plat::Format("%s編成", g_trains[editing_].displayName));
        duties.SetCurSel(0);
        for (int t = 1; t <= g_targetCount; ++t) targets.AddString(g_targets[t].name);
        targets.SetCurSel(targetFilter_);
        dirs.AddString("上り限定");
        dirs.AddString("下り限定");
        // Row 0 is no limit, row 1 up and row 2 down. OnCommand maps the rows back in the same
        // order.
        dirs.SetCurSel(directionFilter_ == 0 ? 0 : (IsUpDirection(directionFilter_) ? 1 : 2));
        on = {IDC_TP_EDIT_CANCEL, IDC_TP_POSITION, IDC_TP_TARGET_FILTER, IDC_TP_DIRECTION_FILTER};
    } else {
        targets.SetCurSel(0);
        dirs.SetCurSel(0);
        position.ResetContent();
        if (g_trainCount == 0) {
            duties.AddString("未設定");
            duties.SetCurSel(0);
            position.AddString("");
            if (!g_simStarted) on = {IDC_TP_ADD_DUTY};
        } else {
            for (int t = 1; t <= g_trainCount; ++t) duties.AddString(plat::Format("%s編成", g_trains[t].displayName));
            // Duties are numbered from 1 and rows from 0: duty 3 is row 2. The selection handler
            // adds the 1 back.
            duties.SetCurSel(selected_ - 1);
            on = {IDC_TP_DUTIES};
            const int rail = g_trains[selected_].headRail;
            position.AddString(IsRailIndex(rail) ? g_rails[rail].name : "");
            position.SetCurSel(0);
            // Once the simulation has started only the duty list stays enabled, so duties can be
            // looked at but not changed.
            if (!g_simStarted)
                on.insert(on.end(), {IDC_TP_ADD_DUTY, IDC_TP_DELETE_DUTY, IDC_TP_EDIT_BEGIN, IDC_TP_NEW_DIA, IDC_TP_SELECT_DIA,
                                     IDC_TP_TEMPORARY_DIA, IDC_TP_UNITS, IDC_TP_ADD_UNIT, IDC_TP_REMOVE_UNIT, IDC_TP_EDIT_UNIT});
        }
    }
    // The apply button is in none of the sets built above, so this loop turns it off.
    // FillPositions must therefore come after it, to turn the button on again when there are
    // positions to apply.
    for (int id : kAllControls) EnableDlgItem(id, std::find(on.begin(), on.end(), id) != on.end());
    if (editing_) FillPositions();

    // Texts of the duty shown.
    const bool shown = duty >= 1 && duty < g_trainCapacity && (duty <= g_trainCount || editing_);
    // A duty being added has a number above g_trainCount and counts as shown only because it is
    // being edited. With no duty to show, the texts below are blanked.
    const Train* t = shown ? &g_trains[duty] : nullptr;
    SetDlgItemText(IDC_TP_NAME, t ? t->name : "");
    std::string dia, final;
    if (t && g_trainCount > 0) {
        // The stored number can be negative, and its absolute value is the index into the diagram
        // table.
        const int d = std::abs(t->diagram);
        if (diaedit::InUse(d)) {
            const Diagram& dg = g_diagrams[d];
            dia = plat::Format("%s %s %s", dg.trainNumber, dg.dType >= 0 && dg.dType < kDTypeSlots ? g_dTypes[dg.dType].shortName : "",
                               dg.destText);
            int last = d;
            // Follows the chain of next diagrams and keeps the last one in use, so the final
            // position comes from the end of the whole chain rather than from the first diagram.
            WalkDiagramLinks(d, &Diagram::nextDiagram, [&](int i) {
                if (diaedit::InUse(i)) last = i;
                return true;
            });
            const DEvent* e = LastDEvent(g_diagrams[last].events);
            final = plat::Format("%s %s", IsRailIndex(e->rail) ? g_rails[e->rail].name : "", FormatClock(e->time, 1).c_str());
        }
    }
    SetDlgItemText(IDC_TP_INITIAL_DIA, dia);
    SetDlgItemText(IDC_TP_FINAL_POSITION, final);
    plat::ListBox units = GetListBox(IDC_TP_UNITS);
    units.ResetContent();
    unitRows_.clear();
    if (t) {
        // The walk is bounded by the capacity and not by the count, because the unit of a duty
        // being added lies just past g_unitCount. The marks stop it if the chain returns to a unit
        // already listed.
        std::vector<char> seen(static_cast<size_t>(g_unitCapacity) + 1, 0);
        for (int u = t->firstUnit; u >= 1 && u < g_unitCapacity && !seen[u]; u = g_units[u].nextUnit) {
            seen[u] = 1;
            units.AddString(plat::Format("%s編成 %s %d両", g_units[u].name, SeriesName(g_units[u].series), SeriesCars(g_units[u].series)));
            unitRows_.push_back(u);
        }
        // The rail under the head decides the direction, and the train's own value serves only
        // when it stands on no rail. Direction 1 puts the arrow on the left.
        const int dir = IsRailIndex(t->headRail) ? g_rails[t->headRail].direction : t->direction;
        SetDlgItemText(IDC_TP_CONSIST, dir == 1 ? plat::Format("← %s", t->displayName) : plat::Format("%s →", t->displayName));
    } else {
        SetDlgItemText(IDC_TP_CONSIST, "");
    }
}

// Enters the editing state for a counted duty or a new one. A filter of 0 sets no limit.
void TrainPropertyDialog::BeginEdit(int duty, int target, int direction) {
    editing_ = duty;
    targetFilter_ = target;
    directionFilter_ = direction;
    ShowState();
}

bool TrainPropertyDialog::OnCommand(unsigned id, int code) {
    switch (id) {
    case IDC_TP_DUTIES:
        if (code == plat::CBN_SELCHANGE && !editing_) {
            selected_ = GetComboBox(IDC_TP_DUTIES).GetCurSel() + 1;
            ShowState();
        }
        return true;
    case IDC_TP_EDIT_BEGIN:
        if (code == plat::BN_CLICKED && IsTrainIndex(selected_)) {
            const int rail = g_trains[selected_].headRail;
            // The filters open on the station and direction of the present rail, which narrows the
            // list to positions near where the duty stands.
            BeginEdit(selected_, diaedit::RailTarget(rail), IsRailIndex(rail) ? g_rails[rail].direction : 0);
        }
        return true;
    case IDC_TP_TARGET_FILTER:
        if (code == plat::CBN_SELCHANGE) {
            const int sel = GetComboBox(IDC_TP_TARGET_FILTER).GetCurSel();
            // Row 0 is the unlimited entry and targets follow from 1, so the row number is the
            // target number.
            targetFilter_ = sel > 0 ? sel : 0;
            FillPositions();
        }
        return true;
    case IDC_TP_DIRECTION_FILTER:
        if (code == plat::CBN_SELCHANGE) {
            const int sel = GetComboBox(IDC_TP_DIRECTION_FILTER).GetCurSel();
            directionFilter_ = sel == 1 ? UpDirection() : sel == 2 ? DownDirection() : 0;
            FillPositions();
        }
        return true;
    case IDC_TP_EDIT_CANCEL:
        if (code == plat::BN_CLICKED) {
            // Leaving a new duty needs no cleanup: its train and unit were never counted, and the
            // next addition initialises the same slots again.
            editing_ = 0;
            newDuty_ = false;
            ShowState();
        }
        return true;
    case IDC_TP_EDIT_APPLY:
        if (code == plat::BN_CLICKED) ApplyPosition();
        return true;
    case IDC_TP_ADD_DUTY:
        if (code == plat::BN_CLICKED) AddDuty();
        return true;
    case IDC_TP_DELETE_DUTY:
        if (code == plat::BN_CLICKED) DeleteDuty();
        return true;
    case IDC_TP_NEW_DIA:
    case IDC_TP_SELECT_DIA:
    case IDC_TP_TEMPORARY_DIA:
        if (code == plat::BN_CLICKED && controller_ && IsTrainIndex(selected_)) {
            const int d = id == IDC_TP_NEW_DIA      ? controller_->NewInitialDia(selected_, Owner())
                          : id == IDC_TP_SELECT_DIA ? controller_->SelectInitialDia(selected_, Owner())
                                                    : controller_->NewTemporaryOperation(selected_, Owner());
            // The controller returns 0 when no diagram came of it. The dialog then stays open with
            // nothing marked as changed.
            if (d) {
                changed_ = 1;
                EndDialog(plat::IDOK);
            }
        }
        return true;
    case IDC_TP_ADD_UNIT:
        if (code == plat::BN_CLICKED && IsTrainIndex(selected_)) {
            if (AddUnitBehind(LastUnit(selected_))) {
                // AddUnitBehind fills and links the slot but leaves the counting to its caller.
                // The count must rise before Recount, or the new unit would be left out.
                ++g_unitCount;
                Recount();
                ShowState();
                SendMain(kMsgShowEditedDia);
                SendMain(kMsgRedrawDiaEditWindow);
            }
        }
        return true;
    case IDC_TP_REMOVE_UNIT:
        if (code == plat::BN_CLICKED) RemoveLastUnit();
        return true;
    case IDC_TP_EDIT_UNIT:
        if (code == plat::BN_CLICKED) EditUnit(GetListBox(IDC_TP_UNITS).GetCurSel());
        return true;
    case IDC_TP_UNITS:
        if (code == plat::LBN_DBLCLK) EditUnit(GetListBox(IDC_TP_UNITS).GetCurSel());
        return true;
    default: break;
    }
    return plat::Dialog::OnCommand(id, code);
}

// Checks the chosen rail and then commits the position. Every refusal returns with editing still
// on, so the user can pick another rail, and a new duty stays uncounted until all checks have
// passed.
void TrainPropertyDialog::ApplyPosition() {
    const int duty = editing_;
    const int r = choices_.at(GetComboBox(IDC_TP_POSITION).GetCurSel());
    if (!duty || !IsRailIndex(r)) return;
    // A rail and its twin count as one place here: a train on either of them blocks the position.
    const int twin = diaedit::Twin(r);
    for (int i = 1; i <= g_trainCount; ++i)
        if (i != duty && (g_trains[i].headRail == r || (twin && g_trains[i].headRail == twin))) {
            Box("指定された初期位置には、既に列車が存在します。\n", "配置エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
            return;
        }
    Train& train = g_trains[duty];
    const int first = train.firstUnit;
    // Tested against the capacity because the unit of a new duty is not counted yet.
    const int series = first >= 1 && first < g_unitCapacity ? g_units[first].series : 0;
    if (newDuty_) {
        train.carCount = SeriesCars(series);
        train.consistLength = IsSeriesIndex(series) ? g_series[series].length : 0;
    }
    // A duty not counted yet is measured by its one series.
    const bool fits = newDuty_ ? CheckConsistFitsTrack(0, r, series) : CheckConsistFitsTrack(duty, r, 0);
    if (RefusePlace(series, r, fits)) return;
    if (newDuty_) {
        // With 3 trains and 8 units, the new duty is train 4 with unit 9, and the counts become 4
        // and 9. From here on it is an ordinary duty.
        g_unitCount = std::max(g_unitCount, first);
        g_trainCount = duty;
        newDuty_ = false;
    }
    const bool moved = r != train.headRail;
    if (moved) {
        PlaceTrainOnRail(&g_trains[duty], r);
        // A new position calls for a new initial diagram. When none is made, a temporary operation
        // is offered instead, and the dialog closes below whatever comes of that.
        if (controller_ && !controller_->NewInitialDia(duty, Owner())) controller_->NewTemporaryOperation(duty, Owner());
    }
    editing_ = 0;
    selected_ = duty;
    Recount();
    if (moved) {
        EndDialog(plat::IDOK);
        return;
    }
    ShowState();
    SendMain(kMsgShowEditedDia);
}

// Prepares train g_trainCount + 1 with one unit and opens it for editing. If the unit is
// cancelled, the earlier selection returns and no count has changed.
void TrainPropertyDialog::AddDuty() {
    const int duty = g_trainCount + 1;
    // Keeps at least one entry beyond the new one: duty 10 makes the table grow when its capacity
    // is 11 or less.
    if (!g_trains || g_trainCapacity <= duty + 1) GrowTrainTable(duty + 1);
    InitTrain(&g_trains[duty]);
    const int previous = selected_;
    editing_ = duty;  // the unit is added to it
    if (!AddUnitBehind(0)) {
        editing_ = 0;
        selected_ = previous;
        ShowState();
        return;
    }
    newDuty_ = true;
    BeginEdit(duty, 0, 0);
}

// Fills unit slot g_unitCount + 1 and links it behind unit f, or as the first unit of the edited
// duty when f is 0. False means the choice was cancelled or the longer train does not fit. Both
// exits come before any link is made, so the existing chain is unchanged.
bool TrainPropertyDialog::AddUnitBehind(int f) {
    const int u = g_unitCount + 1;
    if (!g_units || g_unitCapacity <= u + 1) GrowUnitTable(u + 1);
    InitUnit(&g_units[u]);
    int series = 0;
    std::string name;
    if (!chooseUnit || !chooseUnit(u, &series, &name)) return false;
    const int duty = f ? g_units[f].train : editing_;
    if (f) {
        // The present consist is measured with the additional series on the rail where the duty
        // stands.
        if (!CheckConsistFitsTrack(duty, g_trains[duty].headRail, series)) {
            Box(plat::Format("%s %d両を併結後は、編成長が長すぎるため、初期位置のレールに入れません。", SeriesName(series), SeriesCars(series)),
                "編成長エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
            return false;
        }
        WarnPerformance(g_units[f].series, series, "列車性能確認");
    }
    Unit& unit = g_units[u];
    unit.train = duty;
    if (!f) {
        g_trains[duty].firstUnit = u;
    } else {
        // The diagram edit window is closed before the coupling changes the diagrams.
        SendMain(kMsgCloseDiaEditWindow);
        unit.prevUnit = f;
        g_units[f].nextUnit = u;
        // The coupled unit gets its own copy of the diagram of the unit ahead, or 0 when that one
        // has no positive diagram number.
        unit.diagram = g_units[f].diagram > 0 ? DuplicateCoupledDiagram(g_units[f].diagram) : 0;
    }
    unit.series = series;
    diaedit::CopyField(unit.name, sizeof unit.name, name.c_str());
    return true;
}

void TrainPropertyDialog::DeleteDuty() {
    if (g_trainCount <= 1) {
        Box("これ以上は削除できません。", "操作エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    if (!IsTrainIndex(selected_)) return;
    if (!Box(plat::Format("現在のデータ（%s編成）を削除します。\nよろしいですか？", g_trains[selected_].displayName), "操作確認",
             plat::MB_OKCANCEL | plat::MB_ICONQUESTION))
        return;
    // Units from the last: each delete renumbers the ones after it.
    std::vector<int> units;
    std::vector<char> seen(static_cast<size_t>(g_unitCount) + 1, 0);
    for (int u = g_trains[selected_].firstUnit; IsUnitIndex(u) && !seen[u]; u = g_units[u].nextUnit) {
        seen[u] = 1;
        units.push_back(u);
    }
    std::sort(units.begin(), units.end());
    // The board, the sound output and the train information window drop the deleted train and
    // keep the others, instead of taking the train that moves into its number.
    const FollowedTrains followed(g_viewManager);
    // The units go before their train, and followed must be built before the first deletion so
    // that it records the trains under their old numbers.
    for (auto it = units.rbegin(); it != units.rend(); ++it) DeleteUnitAt(*it);
    DeleteTrainAt(selected_);
    followed.Restore(selected_, 0);
    // At least two duties existed before the deletion, so number 1 is still valid.
    selected_ = 1;
    editing_ = 0;
    CountSeriesUse();
    changed_ = 1;
    ShowState();
    SendMain(kMsgShowEditedDia);
}

// Takes the rearmost unit off a coupled train. A train with a single unit is refused, since a duty
// keeps at least one; DeleteDuty removes the whole train instead.
void TrainPropertyDialog::RemoveLastUnit() {
    if (!IsTrainIndex(selected_)) return;
    const int first = g_trains[selected_].firstUnit;
    if (!IsUnitIndex(first) || !IsUnitIndex(g_units[first].nextUnit)) {
        Box("この編成は併結していないため、これ以上削除できません。", "操作エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    const int l = LastUnit(selected_);
    const int p = g_units[l].prevUnit;
    // The diagrams are uncoupled before the question, so this happens with either answer. The
    // answer decides only whether the removed unit's own chain of diagrams is cleared or kept.
    if (IsUnitIndex(p) && g_units[p].diagram > 0) UnlinkCoupledDiagrams(g_units[p].diagram);
    const int answer = plat::MessageBox(this, "削除する編成のダイヤを削除しますか？\n「いいえ」を選ぶと、臨時のダイヤとして保存されます。",
                                        "削除確認", plat::MB_YESNO | plat::MB_ICONQUESTION);
    if (answer == plat::IDYES) {
        SendMain(kMsgCloseDiaEditWindow);
        if (g_units[l].diagram > 0) ClearDiagramChain(g_units[l].diagram);
    }
    // The link from the unit ahead is cut first, so it does not point at a slot that is deleted
    // next.
    if (IsUnitIndex(p)) g_units[p].nextUnit = 0;
    DeleteUnitAt(l);
    RecalcTrainPerformance();
    CountSeriesUse();
    UpdateAllTrainDisplayNames();
    changed_ = 1;
    ShowState();
    SendMain(kMsgShowEditedDia);
    SendMain(kMsgRedrawDiaEditWindow);
}

void TrainPropertyDialog::EditUnit(int row) {
    // With no row chosen the list gives a negative index, which ends here.
    if (row < 0 || row >= static_cast<int>(unitRows_.size())) return;
    const int u = unitRows_[row];
    int series = 0;
    std::string name;
    if (!chooseUnit || !chooseUnit(u, &series, &name)) return;
    const int duty = g_units[u].train;
    const int oldSeries = g_units[u].series;
    // The changed consist must stand where it stands, as when a position is applied.
    if (IsTrainIndex(duty) && series != oldSeries) {
        const int rail = g_trains[duty].headRail;
        // The new series is entered on trial so that the fit is measured on the train as it would
        // become. Going from 4 to 6 cars, the check sees the longer train; on refusal the old
        // series and the figures derived from it are put back.
        g_units[u].series = series;
        RecalcTrainPerformance();
        if (RefusePlace(series, rail, CheckConsistFitsTrack(duty, rail, 0))) {
            g_units[u].series = oldSeries;
            RecalcTrainPerformance();
            return;
        }
    }
    // The unit ahead is compared first, and the one behind only when the unit leads the train. A
    // single unit has no neighbour and gives no warning.
    const int neighbour = IsUnitIndex(g_units[u].prevUnit) ? g_units[u].prevUnit : g_units[u].nextUnit;
    if (IsUnitIndex(neighbour)) WarnPerformance(g_units[neighbour].series, series, "列車性能警告");
    g_units[u].series = series;
    diaedit::CopyField(g_units[u].name, sizeof g_units[u].name, name.c_str());
    RecalcTrainPerformance();
    CountSeriesUse();
    UpdateAllTrainDisplayNames();
    changed_ = 1;
    ShowState();
    SendMain(kMsgRedrawDiaEditWindow);
}

// Enter closes the dialog like the close button, except while a position is being edited. The
// result is then IDCANCEL even if data changed, so changed_ is what records a change.
void TrainPropertyDialog::OnOK() {
    if (!editing_) OnCancel();
}

void TrainPropertyDialog::OnCancel() {
    choices_.Free();
    EndDialog(plat::IDCANCEL);
}
