/*
 * Merges the series files of a folder with the series held in g_series into one catalogue, and
 * adds or removes held formations. FillList builds entries_ in list box order; ShowEntry sets
 * shown_ from the current line, and the introduction, file check and picture code work on shown_.
 * Changes go into g_series at once, not on OK, and are followed by SeriesChanged and
 * MarkDataModified. Entries carry g_series indices, so the catalogue has to be filled again once a
 * series has been removed.
 */
#include "dialogs/select_series_dialog.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "app/line_style.h"
#include "dialogs/series_info_dialog.h"
#include "model/dia_type.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/series.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "resources/series_dialog_ids.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "sim/consist.h"
#include "views/common/line_style_ui.h"

namespace {

constexpr std::size_t kMaxEntries = 255;
const char kInfo[] = "形式情報";
const char kGuide[] = "形式案内";
const char kDataError[] = "データエラー";
const char kOperationError[] = "操作エラー";
const char kNotOwned[] = "この形式は所有されていません。";
const char kFileMissing[] = "形式情報ファイルが見つかりません。";

std::string ReadText(const char* section, const char* key, const std::string& path) {
    char text[256] = "";
    plat::GetPrivateProfileString(section, key, "", text, sizeof text, path.c_str());
    return text;
}

int ReadInt(const char* key, const std::string& path) {
    return plat::GetPrivateProfileInt(kInfo, key, 0, path.c_str());
}

// The six rates, in hundredths of km/h/s in the file.
const char* const kRates[6] = {"加速度", "常用ブレーキ１段", "常用ブレーキ２段", "常用ブレーキ３段", "ＡＴＣブレーキ",
                               "非常ブレーキ"};

void FillCounts(plat::ComboBox combo, int count) {
    combo.ResetContent();
    for (int i = 1; i <= count; ++i) combo.AddString(plat::Format("%d編成", i));
}

// Cuts at the last dot only: "a.b.txt" becomes "a.b". A name without a dot is kept whole.
std::string FileTitle(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

SelectSeriesDialog::SelectSeriesDialog(plat::Window* parent, std::string pattern, std::function<void()> reloadImages)
    : plat::Dialog(IDD_SELECT_SERIES, parent), pattern_(std::move(pattern)), reloadImages_(std::move(reloadImages)) {}

int SelectSeriesDialog::Box(const char* text, const char* caption) {
    return plat::MessageBox(static_cast<plat::Window*>(this), text, caption, plat::MB_OK);
}

bool SelectSeriesDialog::OnInitDialog() {
    CreateFontFromSpec(&font_, g_defaultFont, false, 12, 0, 0);
    SetDialogFont(font_);
    // FillList has already told the user what is wrong, so no further message is needed.
    if (!FillList()) EndDialog(plat::IDCANCEL);
    return true;
}

bool SelectSeriesDialog::FillList() {
    plat::ListBox list = GetListBox(IDC_SELSERIES_LIST);
    list.ResetContent();
    entries_.clear();
    // Marks the g_series slots for which a file was found; the unmarked ones are added after the
    // files.
    std::vector<int> matched(kSeriesMax, 0);
    const std::size_t slash = pattern_.find_last_of('\\');
    // The trailing backslash is kept for joining names. A pattern without a backslash means the
    // current folder, which is tested as ".".
    const std::string folder = slash == std::string::npos ? std::string() : pattern_.substr(0, slash + 1);
    if (!plat::IsFolder(folder.empty() ? "." : folder.c_str())) {
        Box(plat::Format("形式データのフォルダ\n%s\nが開けませんでした。",
                         plat::PathForDisplay(pattern_).c_str()).c_str(), kDataError);
        return false;
    }
    for (const plat::FileEntry& e : plat::FindFiles(pattern_.c_str())) {
        if (entries_.size() >= kMaxEntries) break;
        if (e.isFolder || e.name == "." || e.name == "..") continue;
        Entry entry{FileTitle(e.name), folder + e.name, 0};
        // The result is used as an index into g_series. A value that IsSeriesIndex rejects means
        // the file's series is not held.
        entry.series = MatchSeriesFile(entry.path.c_str(), 1);
        if (IsSeriesIndex(entry.series)) matched[entry.series] = 1;
        entries_.push_back(std::move(entry));
    }
    // Held series without a file get an empty path, which ShowEntry reports as a missing file.
    // They come after the files and share the same limit of entries.
    for (int s = 1; IsSeriesIndex(s) && entries_.size() < kMaxEntries; ++s)
        if (!matched[s]) entries_.push_back({g_series[s].name, std::string(), s});
    if (entries_.empty()) {
        Box("形式データが見つかりませんでした。", kDataError);
        return false;
    }
    for (const Entry& e : entries_) list.AddString(e.text);
    list.SetCurSel(0);
    ShowEntry();
    return true;
}

// The pointer leads into entries_ and is valid until FillList fills that vector again. Null means
// that no line is selected.
SelectSeriesDialog::Entry* SelectSeriesDialog::Current() {
    const int i = GetListBox(IDC_SELSERIES_LIST).GetCurSel();
    return i >= 0 && static_cast<std::size_t>(i) < entries_.size() ? &entries_[i] : nullptr;
}

// Rebuilds the details, counts, button states and pictures from the current line. Call it after a
// change of the list, the selection or the held counts, or shown_ and the offered counts go stale.
void SelectSeriesDialog::ShowEntry() {
    Entry* e = Current();
    shown_ = e ? e->path : std::string();
    plat::ListBox lines = GetListBox(IDC_SELSERIES_LINES);
    lines.ResetContent();
    plat::ComboBox buy = GetComboBox(IDC_SELSERIES_BUY_COUNT);
    plat::ComboBox sell = GetComboBox(IDC_SELSERIES_SELL_COUNT);
    buy.ResetContent();
    sell.ResetContent();
    if (shown_.empty()) {
        lines.AddString("＜システムエラー＞");
        lines.AddString("形式情報ファイル不明");
        SetDlgItemText(IDC_SELSERIES_COMMENT, "形式情報ファイルが見つかりません。再読込を行って下さい。");
        EnableDlgItem(IDC_SELSERIES_BUY_COUNT, false);
        EnableDlgItem(IDC_SELSERIES_BUY, false);
    } else {
        const std::string& p = shown_;
        // The file holds whole hundredths: 250 is shown as 2.50.
        auto rate = [&](const char* key) { return ReadInt(key, p) * 0.01; };
        const std::string texts[] = {
            plat::Format("形式：%s", ReadText(kInfo, "形式名", p).c_str()),
            plat::Format("用途：%s", ReadText(kGuide, "用途", p).c_str()),
            plat::Format("客室：%s", ReadText(kGuide, "客室", p).c_str()),
            plat::Format("制御方式：%s", ReadText(kGuide, "制御方式", p).c_str()),
            plat::Format("両数：%s両", ReadText(kInfo, "両数", p).c_str()),
            plat::Format("定員：%s人", ReadText(kInfo, "定員", p).c_str()),
            plat::Format("最大乗車率：%s％", ReadText(kInfo, "最大乗車率", p).c_str()),
            plat::Format("最高速：%skm/h", ReadText(kInfo, "最高速度", p).c_str()),
            plat::Format("加速度：%0.2fkm/h/s", rate(kRates[0])),
            plat::Format("常用ブレーキ１段：%0.2fkm/h/s", rate(kRates[1])),
            plat::Format("常用ブレーキ２段：%0.2fkm/h/s", rate(kRates[2])),
            plat::Format("常用ブレーキ３段：%0.2fkm/h/s", rate(kRates[3])),
            plat::Format("ＡＴＣブレーキ：%0.2fkm/h/s", rate(kRates[4])),
            plat::Format("非常ブレーキ：%0.2fkm/h/s", rate(kRates[5])),
            ReadInt("走行特性", p) ? "走行特性シミュレート：対応" : "走行特性シミュレート：非対応",
        };
        for (const std::string& t : texts) lines.AddString(t);
        SetDlgItemText(IDC_SELSERIES_COMMENT, ReadText(kGuide, "コメント", p));
        // Once the simulation has started the combo stays empty and disabled, so no formations can
        // be introduced.
        if (!g_simStarted) FillCounts(buy, 10);
        EnableDlgItem(IDC_SELSERIES_BUY_COUNT, !g_simStarted);
        EnableDlgItem(IDC_SELSERIES_BUY, !g_simStarted);
    }
    // Reloading is offered where it can help: a held series whose file was not found.
    EnableDlgItem(IDC_SELSERIES_RELOAD, e && shown_.empty());
    // Disposal starts out disabled and is enabled below for a held series with unused formations
    // while the simulation has not started.
    EnableDlgItem(IDC_SELSERIES_SELL_COUNT, false);
    EnableDlgItem(IDC_SELSERIES_SELL, false);
    if (e && IsSeriesIndex(e->series)) {
        const Series& s = g_series[e->series];
        // The owned figure is raised to the used one where it is lower: 3 used and 2 kept is shown
        // as 3 and 3.
        SetDlgItemText(IDC_SELSERIES_HOLDING,
                       plat::Format("使用：%d／所有：%d", s.useCount, std::max(s.keepCount, s.useCount)));
        // Formations in use cannot be disposed of. With 5 kept and 3 used, the combo offers 1 and
        // 2.
        const int spare = s.keepCount - s.useCount;
        if (!g_simStarted && spare >= 1) {
            FillCounts(sell, spare);
            EnableDlgItem(IDC_SELSERIES_SELL_COUNT, true);
            EnableDlgItem(IDC_SELSERIES_SELL, true);
        }
    } else {
        SetDlgItemText(IDC_SELSERIES_HOLDING, "未導入");
    }
    buy.SetCurSel(0);
    sell.SetCurSel(0);
    EnableDlgItem(IDC_SELSERIES_INFO, !g_simStarted);
    DrawPictures();
}

void SelectSeriesDialog::DrawPictures() {
    const std::string photo = shown_.empty() ? std::string() : ReadText(kInfo, "画像", shown_);
    const std::string icon = shown_.empty() ? std::string() : ReadText(kInfo, "画像16", shown_);
    const std::string photos = g_folderTable[kFolderImage];
    // The names come from the series file: one that would lead out of its folder is not loaded.
    auto load = [](const std::string& folder, const std::string& name, const std::string& fallback) {
        plat::Bitmap b;
        if (!plat::IsPlainRelativePath(name) || !b.LoadFile(folder + name)) b.LoadFile(fallback);
        return b;
    };
    // Both fallback pictures come from the photo folder, the icon's black.bmp included.
    SetDlgItemBitmap(IDC_SELSERIES_PHOTO, load(photos, photo, photos + "white.bmp"));
    SetDlgItemBitmap(IDC_SELSERIES_ICON, load(g_folderTable[kFolderImage16], icon, photos + "black.bmp"));
}

bool SelectSeriesDialog::OnCommand(unsigned id, int code) {
    switch (id) {
        case IDC_SELSERIES_LIST:
            if (code == plat::LBN_SELCHANGE) ShowEntry();
            return true;
        case IDC_SELSERIES_BUY: OnIntroduce(); return true;
        case IDC_SELSERIES_SELL: OnDispose(); return true;
        case IDC_SELSERIES_INFO: OnSeriesInfo(); return true;
        case IDC_SELSERIES_RELOAD: OnReload(); return true;
        default: return false;
    }
}

void SelectSeriesDialog::OnOK() {
    ShowEntry();
    EndDialog(plat::IDOK);
}

// Brings the data that depends on g_series up to date after a count has changed. The use counts
// are taken before the caller's reload runs, and ShowEntry should follow so that the new counts
// are shown.
void SelectSeriesDialog::SeriesChanged() {
    RecalcTrainPerformance();
    CountSeriesUse();
    if (reloadImages_) reloadImages_();
}

void SelectSeriesDialog::OnIntroduce() {
    Entry* e = Current();
    // A held series without a file is refused too, although its count could be raised without
    // reading anything.
    if (!e || shown_.empty()) {
        Box(kFileMissing, kOperationError);
        return;
    }
    const int n = GetComboBox(IDC_SELSERIES_BUY_COUNT).GetCurSel() + 1;
    if (n < 1) return;
    if (IsSeriesIndex(e->series)) {
        // A series already held needs no new slot; only its count grows.
        g_series[e->series].keepCount += n;
    } else {
        // Slots run from 1 to g_seriesCount, so the next one is g_seriesCount + 1 and must stay
        // below kSeriesMax.
        if (g_seriesCount + 1 >= kSeriesMax) {
            Box("これ以上は追加できません。", kOperationError);
            return;
        }
        // The file is read into a scratch record first, so a failed check leaves g_series and
        // g_seriesCount unchanged.
        Series scratch;
        if (!ReadSeriesInfoFile(&scratch)) return;
        const int slot = g_seriesCount + 1;
        CopySeries(&g_series[slot], &scratch);
        g_seriesCount = slot;
        e->series = slot;
        // ReadSeriesInfoFile sets keepCount to 0, so the number introduced is stored after the
        // copy.
        g_series[slot].keepCount = n;
    }
    const int index = e->series;
    SeriesChanged();
    if (IsSeriesIndex(index)) {
        const Series& s = g_series[index];
        // Reading a new series clears its resolved paths, so this test has to wait until
        // SeriesChanged has run the image reload. A name that still has no path is reported; the
        // series stays introduced.
        if (s.image[0] && !s.imagePath[0])
            Box("形式写真が見つかりません。\n表示させるには、別途用意してインポートする必要があります。", "形式写真エラー");
        if (s.image16[0] && !s.image16Path[0])
            Box("形式アイコンが見つかりません。\n表示させるには、別途用意してインポートする必要があります。",
                "形式アイコンエラー");
    }
    ShowEntry();
    MarkDataModified(1);
}

void SelectSeriesDialog::OnDispose() {
    Entry* e = Current();
    if (!e || !IsSeriesIndex(e->series)) {
        Box(kNotOwned, kOperationError);
        return;
    }
    Series& s = g_series[e->series];
    // At least one unused formation is needed; the combo offers no more than the unused ones.
    if (s.keepCount <= s.useCount) {
        Box("この形式は列車に使用されているため、処分できません。", "処分不可能データ");
        return;
    }
    const int n = GetComboBox(IDC_SELSERIES_SELL_COUNT).GetCurSel() + 1;
    if (n < 1) return;
    const int remaining = s.keepCount - n;
    // Matters only when the last formation goes: a speed type measured with this series would then
    // refer to a series no longer held. Nothing has been changed yet when this returns.
    if (remaining <= 0)
        for (int v = 1; v <= g_velocityCount && v < kVelocitySlots; ++v)
            if (g_velocities[v].measuringSeries == e->series) {
                Box(plat::Format("この形式は速度種別%sの計測用形式データに指定されているため、処分できません。\n",
                                 g_velocities[v].name)
                        .c_str(),
                    "処分不可能データ");
                return;
            }
    s.keepCount = std::max(remaining, 0);
    const bool lost = s.keepCount == 0;
    // Cleared before SeriesChanged, since the entry's old slot number no longer stands for this
    // series.
    if (lost) e->series = 0;
    SeriesChanged();
    // Marked before the catalogue is filled again, which closes it when nothing is left to list.
    MarkDataModified(1);
    // A removed series moves the later ones down: the catalogue's indices are read again.
    if (lost) {
        const int at = GetListBox(IDC_SELSERIES_LIST).GetCurSel();
        if (!FillList()) {
            EndDialog(plat::IDCANCEL);
            return;
        }
        GetListBox(IDC_SELSERIES_LIST).SetCurSel(std::min<int>(at, static_cast<int>(entries_.size()) - 1));
    }
    ShowEntry();
}

void SelectSeriesDialog::OnSeriesInfo() {
    Entry* e = Current();
    if (!e || !IsSeriesIndex(e->series)) {
        Box(kNotOwned, kOperationError);
        return;
    }
    SeriesInfoDialog dialog(this);
    dialog.SetSeries(e->series);
    if (dialog.DoModal() != plat::IDOK) return;
    // SeriesInfoDialog edits names and media files only, so the images are reloaded without the
    // performance and use counts of SeriesChanged.
    if (reloadImages_) reloadImages_();
    ShowEntry();
    MarkDataModified(1);
}

void SelectSeriesDialog::OnReload() {
    const std::string text = GetListBox(IDC_SELSERIES_LIST).GetText(GetListBox(IDC_SELSERIES_LIST).GetCurSel());
    if (!FillList()) {
        EndDialog(plat::IDCANCEL);
        return;
    }
    const int again = GetListBox(IDC_SELSERIES_LIST).FindStringExact(-1, text);
    if (again >= 0) GetListBox(IDC_SELSERIES_LIST).SetCurSel(again);
    ShowEntry();
}

// The global function of the same name fills the record, and this method then checks the values by
// reading the file again. A failed check can leave s already filled, so callers should pass a
// record they can throw away.
int SelectSeriesDialog::ReadSeriesInfoFile(Series* s) {
    if (!::ReadSeriesInfoFile(s, shown_.c_str(), this)) {
        Box(kFileMissing, kOperationError);
        return 0;
    }
    const std::string& p = shown_;
    auto fail = [&](const std::string& text) {
        Box(text.c_str(), kDataError);
        return 0;
    };
    const char* const required[] = {"両数", "編成長", "ドア総数", "ドア幅", "定員", "最大乗車率", "最高速度", "軌間"};
    // ReadInt gives 0 for a missing key as well as for a written 0, so both are refused, with the
    // key named in the message.
    for (const char* key : required)
        if (!ReadInt(key, p)) return fail(plat::Format("%sが正しく設定されていません。", key));
    for (const char* key : kRates)
        if (!ReadInt(key, p)) return fail(plat::Format("%sが正しく設定されていません。", key));
    // Catches rates written in km/h/s instead of hundredths: "2.5" is read as 2 and refused, while
    // 250 passes.
    for (const char* key : kRates)
        if (ReadInt(key, p) < 10)
            return fail("加速度・減速度の中に小さ過ぎるものがあります。\n単位km/h/sを１００倍して整数で設定して下さい。");
    if (g_mapSetting.SignalVersion >= 1042) {
        const long long atc = ReadInt(kRates[4], p);
        // The same comparison as the signal settings make, here with the file's own brake rate. A
        // rate of 250 gives 2560 - 98 = 2462; a signal deceleration of 240 gives 2457 and passes,
        // 241 gives 2467 and is refused.
        const long long a = atc * 1024 / 100 - 98;
        const long long signal = static_cast<long long>(g_mapSetting.HandleATC) * 1024 / 100;
        if (signal > a)
            return fail(plat::Format("この形式の減速度（%0.2f[km/h/s]）は信号設定に対して余裕が足りません。\n"
                                     "信号設定を変更してから形式読み込みを行って下さい。",
                                     atc * 0.01));
    }
    // Mass and motor count are required just for series that declare running characteristics;
    // others may leave them out.
    if (ReadInt("走行特性", p)) {
        if (!ReadInt("列車質量", p)) return fail("列車質量が正しく設定されていません。");
        if (!ReadInt("モータ個数", p)) return fail("モータ個数が正しく設定されていません。");
    }
    // A series read from a file is not yet owned, so the caller sets the count. The empty paths
    // mark the pictures as not yet found.
    s->keepCount = 0;
    s->imagePath[0] = s->image16Path[0] = '\0';
    return 1;
}
