/*
 * Edits one target of the map together with its station, and offers a list from which targets can
 * be opened one after another. The constructor settles which station and target belong together,
 * Fill loads the controls from the global records, and OnOK checks the typed values and writes
 * them back. Changes to the tracks and their names go straight into the global records instead, so
 * Cancel cannot undo them and its button is disabled after the first one. rowRails_ ties the rows
 * of the track list to rails and has to be rebuilt whenever the list is.
 */
#include "dialogs/station_dialog.h"

#include <string>

#include "app/main_settings.h"
#include "dialogs/dialog_numbers.h"
#include "dialogs/media_file_browse.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/fs/path.h"
#include "platform/sound/sound.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "services/child_windows.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"

namespace {

const char* const kScales[3] = {"無人駅", "有人駅", "主要駅"};
const char* const kTimeDisplays[4] = {"上下発時刻", "発着時刻", "下り着時刻", "上り着時刻"};
const char* const kTrackNames[3] = {"表示なし", "本線以外表示", "全番線表示"};
constexpr int kMelodyIds[7] = {IDC_STATION_MELODY_TIME, IDC_STATION_MELODY_FILE, IDC_STATION_BROWSE, IDC_STATION_PLAY,
                               IDC_STATION_DOOR_MIN,    IDC_STATION_DOOR_MID,    IDC_STATION_DOOR_MAX};
constexpr char kDataError[] = "データエラー";

// Returns a reference, so MoveTrack can change whichever order belongs to the direction. A
// platform holds one order per direction, and mixing them up would renumber the wrong list.
int& OrderOf(Platform& p, int direction) { return IsDownDirection(direction) ? p.downOrder : p.upOrder; }

// A value outside 0 to n - 1 selects nothing, so an unexpected record shows as an empty choice
// instead of a wrong one.
void FillCombo(plat::ComboBox combo, const char* const* texts, int n, int value) {
    combo.ResetContent();
    for (int i = 0; i < n; ++i) combo.AddString(texts[i]);
    combo.SetCurSel(value >= 0 && value < n ? value : -1);
}

}  // namespace

// ---- station dialog --------------------------------------------------------------------------------

StationDialog::StationDialog(plat::Window* parent, int station, int target, ViewManager* viewManager)
    : plat::Dialog(IDD_STATION, parent), station_(station), target_(target), viewManager_(viewManager) {
    // The steps depend on their order. With a valid station and no valid target, the target is
    // looked up from the station. With a target and station 0, the key of the target is taken as
    // the station. The last line turns a key that is no station index into 0, which the rest of
    // the dialog treats as a stop section.
    if (IsStationIndex(station_) && !IsTargetIndex(target_)) target_ = FindTargetByKey(station_);
    if (IsTargetIndex(target_) && station_ == 0) station_ = g_targets[target_].key;
    if (!IsStationIndex(station_)) station_ = 0;
}

// Decides both whether the melody and door controls are enabled in Fill and whether OnOK reads
// them. The two have to agree, or OnOK would check fields that were never filled.
bool StationDialog::HasMelody() const { return station_ != 0 && !g_wdiaMode; }

bool StationDialog::OnInitDialog() {
    plat::ListCtrl list = GetListCtrl(IDC_STATION_TRACKS);
    if (g_wdiaMode) {
        list.InsertColumn(0, "番線名称", plat::LVCFMT_LEFT, 120);
        list.InsertColumn(1, "番線略称", plat::LVCFMT_LEFT, 60);
    } else {
        list.InsertColumn(0, "番線順序", plat::LVCFMT_LEFT, 60);
        list.InsertColumn(1, "番線名称", plat::LVCFMT_LEFT, 60);
        list.InsertColumn(2, "線路名称", plat::LVCFMT_LEFT, 120);
        list.InsertColumn(3, "有効長", plat::LVCFMT_LEFT, 50);
        SetDlgItemText(IDC_STATION_TRACK_UP, "上位へ");
        SetDlgItemText(IDC_STATION_TRACK_DOWN, "下位へ");
    }
    LimitDlgItemText(IDC_STATION_LETTER_NAME, 20);
    LimitDlgItemText(IDC_STATION_SHORT_NAME, 20);
    LimitDlgItemText(IDC_STATION_NAME, 255);
    LimitDlgItemText(IDC_STATION_MELODY_FILE, 255);
    Fill(0);
    return true;
}

// Reloads every control from the records, with select as the track row to mark afterwards. Names
// come from the station when there is one and otherwise from the target.
void StationDialog::Fill(int select) {
    if (!IsTargetIndex(target_)) return;
    const Target& t = g_targets[target_];
    const Station* s = station_ ? &g_stations[station_] : nullptr;
    SetDlgItemText(IDC_STATION_LETTER_NAME, s ? s->letterName : t.letterName);
    SetDlgItemText(IDC_STATION_SHORT_NAME, s ? s->shortName : t.shortName);
    SetDlgItemText(IDC_STATION_NAME, s ? s->name : t.name);
    for (int id : {IDC_STATION_LETTER_NAME, IDC_STATION_SHORT_NAME, IDC_STATION_NAME}) EnableDlgItem(id, g_extensionEnabled != 0);
    if (s) {
        FillCombo(GetComboBox(IDC_STATION_SCALE), kScales, 3, s->scale - 1);
        EnableDlgItem(IDC_STATION_SCALE, true);
        if (!g_wdiaMode) {
            SetDlgItemText(IDC_STATION_MELODY_FILE, plat::PathForDisplay(s->melodyFile));
            SetDlgItemText(IDC_STATION_MELODY_TIME, plat::Format("%d", s->melodyTime));
            SetDlgItemText(IDC_STATION_DOOR_MIN, plat::Format("%d", s->doorCloseMin));
            SetDlgItemText(IDC_STATION_DOOR_MID, plat::Format("%d", s->doorCloseMid));
            SetDlgItemText(IDC_STATION_DOOR_MAX, plat::Format("%d", s->doorCloseMax));
        }
    } else {
        static const char* const kStop[1] = {"停車区画"};
        FillCombo(GetComboBox(IDC_STATION_SCALE), kStop, 1, 0);
        EnableDlgItem(IDC_STATION_SCALE, false);
    }
    for (int id : kMelodyIds) EnableDlgItem(id, HasMelody());
    FillCombo(GetComboBox(IDC_STATION_TIME_DISPLAY), kTimeDisplays, 4, t.timeDisplay);
    FillCombo(GetComboBox(IDC_STATION_TRACK_NAMES), kTrackNames, 3, t.trackNameDisplay);
    FillTracks();
    CheckDlgButton(IDC_STATION_TRACK_SEPARATOR, t.trackSeparator ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    plat::ListCtrl list = GetListCtrl(IDC_STATION_TRACKS);
    // The wanted row may be gone after a removal; the first row is then selected, or none when the
    // list is empty.
    list.SetSelectedItem(select >= 0 && select < list.GetItemCount() ? select : (list.GetItemCount() > 0 ? 0 : -1));
}

// In WinDIA mode each platform gives one row, so the row number is the platform index. Otherwise a
// platform gives a row for each of its valid rails, up to two, and rowRails_ records the rail of
// each row in the same sequence. Rows and rowRails_ must be added together, since the other
// methods index one by the other.
void StationDialog::FillTracks() {
    plat::ListCtrl list = GetListCtrl(IDC_STATION_TRACKS);
    list.DeleteAllItems();
    rowRails_.clear();
    Target& t = g_targets[target_];
    for (int i = 0; i < t.platformCount && t.platforms; ++i) {
        Platform& p = t.platforms[i];
        if (g_wdiaMode) {
            const int row = list.InsertItem(list.GetItemCount(), p.name);
            list.SetItemText(row, 1, p.shortName);
            continue;
        }
        for (int r : {p.railA, p.railB}) {
            if (!IsRailIndex(r)) continue;
            const Rail& rail = g_rails[r];
            const bool down = IsDownDirection(rail.direction) != 0;
            const int order = down ? p.downOrder : p.upOrder;
            // Order 0 is the main line of its direction; the others are numbered from 2, so order
            // 1 shows as 02番.
            const std::string place = order == 0 ? std::string(down ? "下り本線" : "上り本線")
                                                 : plat::Format(down ? "下り%02d番" : "上り%02d番", order + 1);
            const int row = list.InsertItem(list.GetItemCount(), place);
            list.SetItemText(row, 1, p.name);
            list.SetItemText(row, 2, rail.name);
            // The length shown is 10 less than the stored position: 210 appears as 200[m]. A
            // stored 0 means there is no length to show and gives a dash.
            list.SetItemText(row, 3, rail.stopPosition ? plat::Format("%d[m]", rail.stopPosition - 10) : std::string("－"));
            rowRails_.push_back(r);
        }
    }
    // Outside the other mode this button removes a platform, and it is enabled only while more
    // than one is left.
    if (g_wdiaMode) EnableDlgItem(IDC_STATION_TRACK_DOWN, t.platformCount > 1);
}

int StationDialog::SelectedRow() const { return const_cast<StationDialog*>(this)->GetListCtrl(IDC_STATION_TRACKS).GetSelectedItem(); }

// Moves the selected track by exchanging order numbers with its neighbour; step is -1 for up and 1
// for down. The neighbour must lie on the same target, run in the same direction and hold exactly
// the wanted number. If there is none, as at either end of the sequence, nothing changes.
void StationDialog::MoveTrack(int step) {
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(rowRails_.size())) return;
    const int r = rowRails_[static_cast<std::size_t>(row)];
    Platform* p = FindPlatformOfRail(r);
    if (!p) return;
    const int d = g_rails[r].direction;
    int& mine = OrderOf(*p, d);
    const int wanted = mine + step;
    if (wanted < 0) return;
    for (int other = 1; IsRailIndex(other); ++other) {
        const Rail& o = g_rails[other];
        if (o.target != target_ || o.direction != d) continue;
        Platform* q = FindPlatformOfRail(other);
        if (!q || q == p || OrderOf(*q, d) != wanted) continue;
        // The neighbour takes the opposite step, so the two numbers are swapped and stay unique.
        // Moving order 2 up (step -1) wants 1: the neighbour goes from 1 to 2 and this track from
        // 2 to 1.
        OrderOf(*q, d) -= step;
        mine += step;
        return;
    }
}

// The row means a platform index in WinDIA mode and an index into rowRails_ otherwise, so the
// platform is found in two ways. Both end in a pointer into the global records, which the name
// dialog's result overwrites at once.
void StationDialog::EditTrackName() {
    const int row = SelectedRow();
    if (row < 0) return;
    Platform* p = nullptr;
    if (g_wdiaMode) {
        Target& t = g_targets[target_];
        if (row < t.platformCount && t.platforms) p = &t.platforms[row];
    } else if (row < static_cast<int>(rowRails_.size())) {
        p = FindPlatformOfRail(rowRails_[static_cast<std::size_t>(row)]);
    }
    if (!p) return;
    PlatformNameDialog names(this);
    names.SetNames(p->shortName, p->name);
    if (names.DoModal() != 1) return;
    names.GetNames(p->shortName, p->name);
    MarkDataModified(1);
    // Control 2 is the Cancel button. OnCancel later reads its disabled state as the sign that
    // records were changed.
    EnableDlgItem(2, false);
    Fill(row);
}

void StationDialog::Browse() {
    dialogs::BrowseMediaFile(*this, IDC_STATION_MELODY_FILE,
                             {g_folderTable[kFolderSoundStation], "wav", dialogs::kSoundNotInFolder}, false);
}

void StationDialog::Play() { dialogs::PlayMediaFile(*this, IDC_STATION_MELODY_FILE, g_folderTable[kFolderSoundStation]); }

bool StationDialog::OnCommand(unsigned id, int code) {
    switch (static_cast<int>(id)) {
        case IDC_STATION_TRACKS:
            // The list also reports changes while it is being filled, so the row is checked
            // against rowRails_, which may not have caught up with it yet.
            if (code == plat::LVN_ITEMCHANGED && !g_wdiaMode && viewManager_) {
                const int row = SelectedRow();
                if (row >= 0 && row < static_cast<int>(rowRails_.size()))
                    viewManager_->SetStationHighlightAll(station_, rowRails_[static_cast<std::size_t>(row)]);
            }
            return true;
        case IDC_STATION_TRACK_UP:
        case IDC_STATION_TRACK_DOWN: {
            const int row = SelectedRow();
            if (row < 0) return true;
            const bool up = static_cast<int>(id) == IDC_STATION_TRACK_UP;
            if (g_wdiaMode) {
                // In WinDIA mode the two buttons do not move anything: the upper one adds a
                // platform track to the target and the lower one removes the selected one.
                if (up) AddPlatformTrack(target_);
                else RemovePlatformTrack(target_, row);
            } else {
                MoveTrack(up ? -1 : 1);
            }
            MarkDataModified(1);
            EnableDlgItem(2, false);  // the records are changed already
            Fill(row);
            return true;
        }
        case IDC_STATION_TRACK_NAME: EditTrackName(); return true;
        case IDC_STATION_BROWSE: Browse(); return true;
        case IDC_STATION_PLAY: Play(); return true;
        default: return false;
    }
}

// Common way out for OK and Cancel. The highlight set by selecting a track is taken off the views
// here, so an exit that went round this method would leave it on.
void StationDialog::Finish(int result) {
    if (viewManager_) viewManager_->SetStationHighlightAll(0, 0);
    rowRails_.clear();
    EndDialog(result);
}

// All number checks come before the first write, so a refused value leaves the dialog open and the
// records untouched. A null sound stops one still playing from the play button.
void StationDialog::OnOK() {
    plat::sndPlaySound(nullptr, 0);
    if (!IsTargetIndex(target_)) return Finish(2);
    Target& t = g_targets[target_];
    if (HasMelody()) {
        const int melody = dialogs::ReadNumber(*this, IDC_STATION_MELODY_TIME);
        const int lo = dialogs::ReadNumber(*this, IDC_STATION_DOOR_MIN);
        const int mid = dialogs::ReadNumber(*this, IDC_STATION_DOOR_MID);
        const int hi = dialogs::ReadNumber(*this, IDC_STATION_DOOR_MAX);
        if (melody < 0 || lo <= 0 || mid <= 0 || hi <= 0) {
            plat::MessageBox(static_cast<plat::Window*>(this), "時間は正の値しか指定できません。", kDataError, plat::MB_OK);
            return;
        }
        // The three times must rise strictly: 5, 10, 15 passes, while 5, 5, 10 is refused.
        if (!(lo < mid && mid < hi)) {
            plat::MessageBox(static_cast<plat::Window*>(this), "時間の大小関係が不正です。", kDataError, plat::MB_OK);
            return;
        }
        Station& s = g_stations[station_];
        plat::CopyText(s.melodyFile, plat::PathFromDisplay(GetDlgItemText(IDC_STATION_MELODY_FILE)).c_str());
        s.melodyTime = melody;
        s.doorCloseMin = lo;
        s.doorCloseMid = mid;
        s.doorCloseMax = hi;
    }
    const std::string letter = GetDlgItemText(IDC_STATION_LETTER_NAME);
    const std::string shortName = GetDlgItemText(IDC_STATION_SHORT_NAME);
    const std::string name = GetDlgItemText(IDC_STATION_NAME);
    // The names go to the station and to the target as well, and the scale is copied across, so
    // the two records stay alike. A stop section has only the target and keeps its scale.
    if (station_) {
        Station& s = g_stations[station_];
        plat::CopyText(s.letterName, letter.c_str());
        plat::CopyText(s.shortName, shortName.c_str());
        plat::CopyText(s.name, name.c_str());
        s.scale = GetComboBox(IDC_STATION_SCALE).GetCurSel() + 1;
        t.scale = s.scale;
    }
    const int time = GetComboBox(IDC_STATION_TIME_DISPLAY).GetCurSel();
    const int tracks = GetComboBox(IDC_STATION_TRACK_NAMES).GetCurSel();
    // A combo box with no selection keeps the stored value instead of writing -1.
    if (time >= 0) t.timeDisplay = time;
    if (tracks >= 0) t.trackNameDisplay = tracks;
    plat::CopyText(t.letterName, letter.c_str());
    plat::CopyText(t.shortName, shortName.c_str());
    plat::CopyText(t.name, name.c_str());
    t.trackSeparator = IsDlgButtonChecked(IDC_STATION_TRACK_SEPARATOR) ? 1 : 0;
    // The stations and targets are saved with the map: a quit must ask about them.
    MarkDataModified(1);
    RedrawPassengerWindows();
    Finish(1);
}

void StationDialog::RedrawPassengerWindows() {
    // The passenger windows name their rows by the stations and colour them by a station's
    // size, and the redraw of all views the callers make leaves them out.
    if (!viewManager_) return;
    if (PassengerGraphWindowBase* g = viewManager_->passengerGraphWindow()) g->Redraw();
    if (PassengerEditWindowBase* e = viewManager_->passengerEditWindow()) e->Redraw();
}

void StationDialog::OnCancel() {
    plat::sndPlaySound(nullptr, 0);
    // Esc and the close box end the dialog as Cancel also after the list buttons, which have
    // changed the tracks already (and disabled Cancel): the callers redraw only after OK, so the
    // views are shown the changed tracks here.
    if (!IsDlgItemEnabled(plat::IDCANCEL) && viewManager_) {
        viewManager_->RedrawAllViews();
        RedrawPassengerWindows();
    }
    Finish(2);
}

// ---- platform name ---------------------------------------------------------------------------------

PlatformNameDialog::PlatformNameDialog(plat::Window* parent) : plat::Dialog(IDD_PLATFORM_NAME, parent) {}

// A null name is taken as empty text.
void PlatformNameDialog::SetNames(const char* shortName, const char* name) {
    plat::CopyText(shortName_, shortName ? shortName : "");
    plat::CopyText(name_, name ? name : "");
}

// The buffer sizes are part of the parameter types, so a caller with another size does not
// compile. They hold the 20 and 255 bytes allowed by the edit limits plus the closing zero.
void PlatformNameDialog::GetNames(char (&shortName)[21], char (&name)[256]) const {
    plat::CopyText(shortName, shortName_);
    plat::CopyText(name, name_);
}

bool PlatformNameDialog::OnInitDialog() {
    LimitDlgItemText(IDC_PLATFORM_SHORT_NAME, 20);
    LimitDlgItemText(IDC_PLATFORM_NAME, 255);
    SetDlgItemText(IDC_PLATFORM_SHORT_NAME, shortName_);
    SetDlgItemText(IDC_PLATFORM_NAME, name_);
    return true;
}

void PlatformNameDialog::OnOK() {
    plat::CopyText(shortName_, GetDlgItemText(IDC_PLATFORM_SHORT_NAME).c_str());
    plat::CopyText(name_, GetDlgItemText(IDC_PLATFORM_NAME).c_str());
    EndDialog(1);
}

// ---- station select --------------------------------------------------------------------------------

StationSelectDialog::StationSelectDialog(plat::Window* parent, ViewManager* viewManager)
    : plat::Dialog(IDD_STATION_SELECT, parent), viewManager_(viewManager) {}

bool StationSelectDialog::OnInitDialog() {
    plat::ComboBox combo = GetComboBox(IDC_STATION_SELECT_LIST);
    combo.ResetContent();
    for (int t = 1; IsTargetIndex(t); ++t) combo.AddString(g_targets[t].name);
    combo.SetCurSel(0);
    EnableDlgItem(1, combo.GetCount() > 0);
    return true;
}

// Does not end the dialog, so after one target is edited another can be chosen. Station 0 is
// passed so that the constructor of StationDialog finds the station from the target.
void StationSelectDialog::OnOK() {
    const int target = GetComboBox(IDC_STATION_SELECT_LIST).GetCurSel() + 1;
    if (!IsTargetIndex(target)) return;
    StationDialog dialog(this, 0, target, viewManager_);
    dialog.DoModal();
}
