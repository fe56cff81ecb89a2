#include "dialogs/dia_type_dialog.h"

#include <iterator>

#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/common_dialogs.h"
#include "resources/dia_dialog_ids.h"

namespace {

// In thousandths of the width shown: 1250 is listed as 1.25. The stored nPointWidth is the raw
// number.
const int kWidths[] = {100, 250, 500, 750, 1000, 1250, 1500, 1750, 2000, 3000, 4000, 5000};
// The position is the nPenStyle value, so the order matters: a click on the third button stores 2.
const int kStyleButtons[] = {IDC_TYPE_SOLID, IDC_TYPE_DASHED, IDC_TYPE_DOTTED, IDC_TYPE_DASH_DOT};
// Controls that need a selected type. The list and the add button are left out, so a first type
// can still be added.
const int kEditControls[] = {IDC_TYPE_LETTER_NAME, IDC_TYPE_SHORT_NAME, IDC_TYPE_NAME,    IDC_TYPE_PASSENGER,
                             IDC_TYPE_COLOUR,      IDC_TYPE_SOLID,      IDC_TYPE_DASHED,  IDC_TYPE_DOTTED,
                             IDC_TYPE_DASH_DOT,    IDC_TYPE_WIDTH};

// The field behind a name edit, and the bytes it holds (its terminator excluded).
char* NameField(DType& t, int id, int* bytes) {
    switch (id) {
        case IDC_TYPE_LETTER_NAME: *bytes = sizeof t.letterName - 1; return t.letterName;
        case IDC_TYPE_SHORT_NAME: *bytes = sizeof t.shortName - 1; return t.shortName;
        // Any other id ends up at the name, so callers pass only the three name edits.
        default: *bytes = sizeof t.name - 1; return t.name;
    }
}

}  // namespace

DiaTypeDialog::DiaTypeDialog(DType* types, int* count, plat::Window* parent)
    : plat::Dialog(IDD_DIA_TYPE, parent), types_(types), count_(count) {}

bool DiaTypeDialog::OnInitDialog() {
    copy_.assign(kDTypeSlots, DType{});
    for (int k = 0; k < kDTypeSlots; ++k) CopyDType(&copy_[k], &types_[k]);
    // Limited to 0 .. kDTypeSlots - 1: as types start at 1, the last one sits in the last slot and
    // copy_[copyCount_] stays in range.
    copyCount_ = *count_ < 0 ? 0 : *count_ >= kDTypeSlots ? kDTypeSlots - 1 : *count_;
    if (copyCount_ == 0) {
        GetListBox(IDC_TYPE_LIST).ResetContent();
        // Stays this way until OnAddType creates a type and enables the controls again.
        EnableEditing(false);
        return true;
    }
    FillList(1);
    ShowType();
    return true;
}

void DiaTypeDialog::EnableEditing(bool enable) {
    for (int id : kEditControls) EnableDlgItem(id, enable);
}

void DiaTypeDialog::FillList(int select) {
    plat::ListBox list = GetListBox(IDC_TYPE_LIST);
    list.ResetContent();
    for (int k = 1; k <= copyCount_; ++k) list.AddString(copy_[k].name);
    list.SetCurSel(select - 1);
}

int DiaTypeDialog::SelectedType() const {
    const int line = const_cast<DiaTypeDialog*>(this)->GetListBox(IDC_TYPE_LIST).GetCurSel();
    return line >= 0 && line < copyCount_ ? line + 1 : 0;
}

void DiaTypeDialog::ShowType() {
    const int k = SelectedType();
    if (k == 0) return;
    DType& t = copy_[k];
    // Filling an edit can raise EN_CHANGE like typing does. Without the flag, OnCommand would call
    // StoreName and refill the list halfway through.
    showing_ = true;
    for (int id : {IDC_TYPE_LETTER_NAME, IDC_TYPE_SHORT_NAME, IDC_TYPE_NAME}) {
        int bytes = 0;
        const char* field = NameField(t, id, &bytes);
        LimitDlgItemText(id, bytes);
        SetDlgItemText(id, field);
    }
    CheckDlgButton(IDC_TYPE_PASSENGER, t.passengerService ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    for (int s = 0; s < 4; ++s)
        CheckDlgButton(kStyleButtons[s], t.lineStyle.nPenStyle == s ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    plat::ComboBox widths = GetComboBox(IDC_TYPE_WIDTH);
    widths.ResetContent();
    // A width that isn't in kWidths leaves no line selected, and the stored value stays until
    // another is picked.
    int selected = -1;
    for (int w = 0; w < static_cast<int>(std::size(kWidths)); ++w) {
        widths.AddString(plat::Format("%4.2lf", kWidths[w] * 0.001));
        if (kWidths[w] == t.lineStyle.nPointWidth) selected = w;
    }
    widths.SetCurSel(selected);
    showing_ = false;
}

void DiaTypeDialog::StoreName(int id) {
    const int k = SelectedType();
    if (k == 0) return;
    int bytes = 0;
    char* field = NameField(copy_[k], id, &bytes);
    // NameField leaves the terminator out, so 1 is added to give the full size of the field.
    plat::CopyText(field, bytes + 1, GetDlgItemText(id));  // cut on a character boundary
    // The list shows the names, so it is refilled with the same type selected. ShowType isn't
    // called, which leaves the edit being typed in alone.
    FillList(k);
}

bool DiaTypeDialog::OnCommand(unsigned id, int code) {
    // 0 when no line is selected; the handlers below then change nothing.
    const int k = SelectedType();
    switch (id) {
        case IDC_TYPE_LIST:
            if (code == plat::LBN_SELCHANGE) ShowType();
            return true;
        case IDC_TYPE_LETTER_NAME:
        case IDC_TYPE_SHORT_NAME:
        case IDC_TYPE_NAME:
            if (code == plat::EN_CHANGE && !showing_) StoreName(static_cast<int>(id));
            return true;
        case IDC_TYPE_PASSENGER:
            if (code == plat::BN_CLICKED && k)
                copy_[k].passengerService = IsDlgButtonChecked(IDC_TYPE_PASSENGER) == plat::BST_CHECKED ? 1 : 0;
            return true;
        case IDC_TYPE_COLOUR:
            if (code == plat::BN_CLICKED && k) {
                plat::COLORREF colour = copy_[k].lineStyle.colour;
                // A local colour is passed, so a cancelled choice leaves the type unchanged.
                if (plat::ChooseColor(this, &colour)) copy_[k].lineStyle.colour = colour;
            }
            return true;
        case IDC_TYPE_WIDTH:
            if (code == plat::CBN_SELCHANGE && k) {
                const int w = GetComboBox(IDC_TYPE_WIDTH).GetCurSel();
                if (w >= 0 && w < static_cast<int>(std::size(kWidths))) copy_[k].lineStyle.nPointWidth = kWidths[w];
            }
            return true;
        case IDC_TYPE_ADD:
            if (code == plat::BN_CLICKED) OnAddType();
            return true;
        default:
            break;
    }
    for (int s = 0; s < 4; ++s)
        if (static_cast<int>(id) == kStyleButtons[s]) {
            if (code == plat::BN_CLICKED && k) copy_[k].lineStyle.nPenStyle = s;
            return true;
        }
    return plat::Dialog::OnCommand(id, code);
}

void DiaTypeDialog::OnAddType() {
    const int n = copyCount_ + 1;
    // Slot 0 holds no type, so at most kDTypeSlots - 1 types fit.
    if (n >= kDTypeSlots) {
        plat::MessageBox(this, "これ以上増やせません。", "制限オーバー", plat::MB_OK);
        return;
    }
    DType& t = copy_[n];
    // The slot was copied from the caller and may hold old values, so the fields are set afresh.
    // The width of 500 shows as 0.50.
    t.passengerService = 1;
    t.lineStyle.nPenStyle = 0;
    t.lineStyle.nPointWidth = 500;
    t.lineStyle.colour = 0;
    plat::CopyText(t.letterName, "新");
    plat::CopyText(t.shortName, "新規");
    // The seventh type is named 新規種別07.
    plat::FormatText(t.name, sizeof t.name, "新規種別%02d", n);
    t.extraName1[0] = '\0';
    t.extraName2[0] = '\0';
    copyCount_ = n;
    EnableEditing(true);
    // Selects the new line first, because ShowType displays whichever type is selected.
    FillList(n);
    ShowType();
}

void DiaTypeDialog::OnOK() {
    // All slots go back, not just those in use, so the caller's array matches the copy beyond the
    // count as well.
    for (int k = 0; k < kDTypeSlots; ++k) CopyDType(&types_[k], &copy_[k]);
    *count_ = copyCount_;
    EndDialog(plat::IDOK);
}
