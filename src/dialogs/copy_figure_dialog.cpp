/*
 * Keeps one kind's layout settings in memory, fills them from an ini section, lets the user edit
 * them and stores them back. The constructor reads everything but the size; LoadSize has to follow
 * it, before the dialog runs, because the size defaults come from the caller. OnInitDialog shows
 * the members in the controls, and OnOK parses the controls into locals, checks them and only then
 * updates the members and the ini. Callers take the outcome through the getters, which also serve
 * without the dialog being shown.
 */
#include "dialogs/copy_figure_dialog.h"

#include <algorithm>
#include <cstdlib>

#include "dialogs/dialog_numbers.h"
#include "model/time_texts.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "services/run_state.h"

namespace {

constexpr int kDayEnd = 100800;  // 28:00
// Left, right, top, bottom: the margin arrays in OnInitDialog and OnOK are built in this same
// order, so a change of order has to be made in all of them.
const int kMarginIds[4] = {IDC_CF_MARGIN_LEFT, IDC_CF_MARGIN_RIGHT, IDC_CF_MARGIN_TOP, IDC_CF_MARGIN_BOTTOM};
const int kMarginUnitIds[4] = {IDC_CF_MARGIN_LEFT_UNIT, IDC_CF_MARGIN_RIGHT_UNIT, IDC_CF_MARGIN_TOP_UNIT,
                               IDC_CF_MARGIN_BOTTOM_UNIT};

// Decimal digits after leading blanks (the hours are shown space-padded); anything else ends the
// number.
int LeadingDigits(const std::string& text) {
    long long v = 0;
    // For an empty or all-blank text this is npos, which is not below size(), so the loop is
    // skipped and the result is 0.
    std::size_t i = text.find_first_not_of(' ');
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') break;
        // Capping at every digit keeps v * 10 small however long the text is: "99999999" reaches
        // 999999, then 1000000, and stays there.
        v = std::min<long long>(v * 10 + (c - '0'), 1000000);
    }
    return static_cast<int>(v);
}

}  // namespace

const char* CopyFigureDialog::SectionOf(int kind) {
    // The display section's name is spelt so in the settings files.
    static const char* const kSections[3] = {"DiaGramCopyFigureDisply", "DiaGramCopyFigureClip", "DiaGramCopyFigurePrint"};
    // Null doubles as the mark of a kind without settings; Read and Write both test for it.
    return kind >= 0 && kind < 3 ? kSections[kind] : nullptr;
}

CopyFigureDialog::CopyFigureDialog(plat::Window* parent, int kind, const std::string& iniFile)
    : plat::Dialog(IDD_COPY_FIGURE, parent), kind_(kind), ini_(iniFile) {
    // The hour from the current simulation time is the fallback range. It is set before the kind
    // is tested, so an unknown kind has it too.
    timeLeft_ = g_simTime;
    timeRight_ = g_simTime + 3600;
    // Must come before the margin defaults: kMargins has three entries and is indexed by kind.
    if (!SectionOf(kind)) return;
    static const int kMargins[3] = {4, 10, 25};
    marginLeft_ = Read("MarginLeft", kMargins[kind]);
    marginRight_ = Read("MarginRight", kMargins[kind]);
    marginTop_ = Read("MarginTop", kMargins[kind]);
    marginBottom_ = Read("MarginBottom", kMargins[kind]);
    type_ = Read("Type", 0);
    // The fallback here is the member itself, so the assignments from g_simTime have to come
    // first.
    timeLeft_ = Read("TimeLeft", timeLeft_);
    timeRight_ = Read("TimeRight", timeRight_);
    pages_ = Read("PageSize", 1);
}

int CopyFigureDialog::Read(const char* key, int dflt) const {
    const char* section = SectionOf(kind_);
    // An empty ini path or an unknown kind gives the default without touching the profile
    // functions.
    return ini_.empty() || !section ? dflt : plat::GetPrivateProfileInt(section, key, dflt, ini_.c_str());
}

void CopyFigureDialog::Write(const char* key, int value) const {
    const char* section = SectionOf(kind_);
    // Without a path or a section the value is dropped silently; it then lives only in this
    // object.
    if (ini_.empty() || !section) return;
    plat::WritePrivateProfileString(section, key, plat::Format("%d", value).c_str(), ini_.c_str());
}

// Until this call both sizes are 0. Call it before the dialog runs, since OnOK writes both sizes
// back whatever the kind.
void CopyFigureDialog::LoadSize(int defaultWidth, int defaultHeight) {
    sizeX_ = Read("SizeX", defaultWidth);
    sizeY_ = Read("SizeY", defaultHeight);
}

void CopyFigureDialog::GetLayout(int* sizeX, int* sizeY, int* left, int* right, int* top, int* bottom, int* type) const {
    // Each out pointer may be null, so a caller can ask for just the values it needs.
    if (sizeX) *sizeX = sizeX_;
    if (sizeY) *sizeY = sizeY_;
    if (left) *left = marginLeft_;
    if (right) *right = marginRight_;
    if (top) *top = marginTop_;
    if (bottom) *bottom = marginBottom_;
    if (type) *type = type_;
}

void CopyFigureDialog::GetTimeRange(int* left, int* right) const {
    if (left) *left = timeLeft_;
    if (right) *right = timeRight_;
}

void CopyFigureDialog::GetPageCount(int* pages) const {
    if (pages) *pages = pages_;
}

bool CopyFigureDialog::OnInitDialog() {
    static const char* const kTimeGroups[3] = {"表示時刻範囲", "コピー時刻範囲", "印刷時刻範囲"};
    if (kind_ >= 0 && kind_ < 3) SetDlgItemText(IDC_CF_TIME_GROUP, kTimeGroups[kind_]);
    // Only kind 1 lets the size and the type be edited. For the others the size fields get no text
    // here and are read-only, and both type buttons are disabled.
    if (kind_ != 1) {
        SetDlgItemText(IDC_CF_SIZE_GROUP, "");
        SetDlgItemText(IDC_CF_SIZE_X_UNIT, "");
        SetDlgItemText(IDC_CF_SIZE_Y_UNIT, "");
        SetDlgItemReadOnly(IDC_CF_SIZE_X, true);
        SetDlgItemReadOnly(IDC_CF_SIZE_Y, true);
        SetDlgItemText(IDC_CF_TYPE_GROUP, "");
        EnableDlgItem(IDC_CF_TYPE_METAFILE, false);
        EnableDlgItem(IDC_CF_TYPE_BITMAP, false);
    } else {
        SetDlgItemText(IDC_CF_SIZE_X, plat::Format("%d", sizeX_));
        SetDlgItemText(IDC_CF_SIZE_Y, plat::Format("%d", sizeY_));
        // A type other than 0 means metafile, 0 means bitmap; OnOK turns the buttons back into 1
        // or 0.
        CheckDlgButton(type_ ? IDC_CF_TYPE_METAFILE : IDC_CF_TYPE_BITMAP, plat::BST_CHECKED);
    }
    if (kind_ == 2) {
        for (int id : kMarginUnitIds) SetDlgItemText(id, "[mm]");
        SetDlgItemText(IDC_CF_PAGES, plat::Format("%d", pages_));
    } else {
        SetDlgItemReadOnly(IDC_CF_PAGES, true);
    }
    const int margins[4] = {marginLeft_, marginRight_, marginTop_, marginBottom_};
    for (int i = 0; i < 4; ++i) SetDlgItemText(kMarginIds[i], plat::Format("%d", margins[i]));
    SetDlgItemText(IDC_CF_TIME_LEFT_HOUR, FormatHoursWide(timeLeft_));
    SetDlgItemText(IDC_CF_TIME_LEFT_MINUTE, FormatMinutes(timeLeft_));
    SetDlgItemText(IDC_CF_TIME_RIGHT_HOUR, FormatHoursWide(timeRight_));
    SetDlgItemText(IDC_CF_TIME_RIGHT_MINUTE, FormatMinutes(timeRight_));
    return true;
}

void CopyFigureDialog::OnOK() {
    // Work on copies: a rejected entry returns early and must leave the members as they were.
    int sizeX = sizeX_, sizeY = sizeY_;
    int margins[4] = {marginLeft_, marginRight_, marginTop_, marginBottom_};
    // As "%d" reads them: a field that does not start with a number keeps the value.
    dialogs::ScanNumber(GetDlgItemText(IDC_CF_SIZE_X), &sizeX);
    dialogs::ScanNumber(GetDlgItemText(IDC_CF_SIZE_Y), &sizeY);
    for (int i = 0; i < 4; ++i) dialogs::ScanNumber(GetDlgItemText(kMarginIds[i]), &margins[i]);
    const int type = IsDlgButtonChecked(IDC_CF_TYPE_METAFILE) == plat::BST_CHECKED ? 1 : 0;
    // In 64 bits: a million hours is more seconds than an int holds.
    auto number = [&](int id) { return static_cast<long long>(LeadingDigits(GetDlgItemText(id))); };
    // Minutes are not held below 60, only the total counts: 25 and 30 give 91800, while 1 and 90
    // give 9000, the same as 2:30.
    const long long t1 = number(IDC_CF_TIME_LEFT_HOUR) * 3600 + number(IDC_CF_TIME_LEFT_MINUTE) * 60;
    const long long t2 = number(IDC_CF_TIME_RIGHT_HOUR) * 3600 + number(IDC_CF_TIME_RIGHT_MINUTE) * 60;
    // Starts at 0 instead of pages_, so a field without a number fails the print check below
    // rather than keeping the old count.
    int pages = 0;
    dialogs::ScanNumber(GetDlgItemText(IDC_CF_PAGES), &pages);
    // The limit itself is allowed: 28:00 is 100800 and passes, 28:01 is 100860 and is refused.
    if (t1 < 0 || t1 > kDayEnd || t2 < 0 || t2 > kDayEnd) {
        plat::MessageBox(this, "時刻が不正です。再設定して下さい。\n", "入力データエラー", plat::MB_OK);
        return;
    }
    // Only kind 2 has an editable page field, so the other kinds are not held to this check.
    if (kind_ == 2 && pages < 1) {
        plat::MessageBox(this, "分割数が不正です。再設定して下さい。\n", "入力データエラー", plat::MB_OK);
        return;
    }
    sizeX_ = sizeX, sizeY_ = sizeY;
    marginLeft_ = margins[0], marginRight_ = margins[1], marginTop_ = margins[2], marginBottom_ = margins[3];
    type_ = type;
    // The two times may be entered in either order: 10:00 and 9:00 are stored as 32400 and 36000.
    // The casts cannot lose anything, as both values were held to kDayEnd above.
    timeLeft_ = static_cast<int>(std::min(t1, t2));
    timeRight_ = static_cast<int>(std::max(t1, t2));
    pages_ = pages;
    Write("SizeX", sizeX_);
    Write("SizeY", sizeY_);
    Write("MarginLeft", marginLeft_);
    Write("MarginRight", marginRight_);
    Write("MarginTop", marginTop_);
    Write("MarginBottom", marginBottom_);
    Write("Type", type_);
    Write("TimeLeft", timeLeft_);
    Write("TimeRight", timeRight_);
    Write("PageSize", pages_);
    EndDialog(plat::IDOK);
}
