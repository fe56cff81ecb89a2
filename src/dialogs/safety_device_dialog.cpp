/*
 * Loads the signalling settings of one MapSetting record into a form and writes them back when OK
 * passes its checks. OnInitDialog fills the controls, and ApplyDependentStates then keeps the
 * editable fields in step with two check boxes. OnOK reads the numbers into locals and refuses bad
 * ones before it touches the record, so a refused form leaves the record as it was. The
 * deceleration goes through ParseHundredths to keep its exact decimal digits; the whole numbers go
 * through ReadInt.
 */
#include "dialogs/safety_device_dialog.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "model/map_setting.h"
#include "model/series.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_dialog_ids.h"
#include "sim/consist.h"

namespace {

// The combo lines are added in this order, so OnOK can use the selected line as an index into this
// table. Values are thousandths: 1042 is listed as 1.042.
const int kSignalVersions[] = {1042, 1110, 1114, 1121, 1122, 1126};
constexpr int kVersionCount = static_cast<int>(sizeof kSignalVersions / sizeof kSignalVersions[0]);
constexpr int kFieldBytes = 20;

const char kNote[] =
    "信号設定を変更すると、運転時分が変わってくる場合があります。所要時分やダイヤを設定し直す必要があります。"
    "また、距離と減速の余裕を大きく設定すると、常に停止現示となり進入不能になる場合があります。";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Keeps the significant digits as text and the place of the point as a power of ten, then pads or
// cuts the text. "2.30" gives digits "230" and power -2; adding 2 for hundredths gives 0, so the
// result is 230.
int ParseHundredths(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The significant digits and the power of ten they stand at, so that an exponent ("25e-1")
    // moves the point as strtod would, still without rounding through a double.
    std::string digits;
    long long power = 0;
    bool any = false;
    for (; i < text.size() && IsDigit(text[i]); ++i, any = true)
        if (!digits.empty() || text[i] != '0') digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i, any = true) {
            // A leading zero after the point adds no digit but still lowers the power: "0.05"
            // becomes digits "5" with power -2, which ends as 5.
            if (!digits.empty() || text[i] != '0') digits += text[i];
            --power;
        }
    if (!any) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool down = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) down = text[j++] == '-';
        long long exponent = 0;
        // The exponent stops growing at six digits, so a long run of digits cannot overflow it.
        for (; j < text.size() && IsDigit(text[j]); ++j)
            if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
        // An "e" without digits after it is ignored, so "25e-" is read as 25.
        if (j > i + 1 && IsDigit(text[j - 1])) power += down ? -exponent : exponent;
    }
    power += 2;  // hundredths
    if (power < 0) {
        const std::size_t drop = static_cast<std::size_t>(-power);
        // "1.239" has digits "1239" and power -1 here, so one digit is cut and 123 remains.
        // Cutting as many digits as there are, or more, gives 0.
        digits.resize(drop >= digits.size() ? 0 : digits.size() - drop);  // truncated toward zero
    } else if (!digits.empty()) {
        // Tested before the zeros are appended, so a huge exponent does not build a huge string.
        // Eighteen digits still fit a long long.
        if (digits.size() + static_cast<std::size_t>(power) > 18) return negative ? INT_MIN : INT_MAX;
        digits.append(static_cast<std::size_t>(power), '0');
    }
    // The cutting branch can also leave more than 18 digits, so the length is tested again before
    // the sum.
    if (digits.size() > 18) return negative ? INT_MIN : INT_MAX;
    long long value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

SafetyDeviceDialog::SafetyDeviceDialog(plat::Window* parent, MapSetting* setting)
    : plat::Dialog(IDD_SAFETY_DEVICE, parent), setting_(setting) {}

bool SafetyDeviceDialog::OnInitDialog() {
    const MapSetting& s = *setting_;
    SetDlgItemText(IDC_SAFETY_NOTE, kNote);

    plat::ComboBox device = GetComboBox(IDC_SAFETY_DEVICE);
    device.ResetContent();
    // The device is shown as a single disabled line; OnOK does not write it back.
    device.AddString(s.SafetyDevice == 0 ? "ＡＴＣ" : "ＡＴＳ");
    device.SetCurSel(0);
    EnableDlgItem(IDC_SAFETY_DEVICE, false);

    plat::ComboBox versions = GetComboBox(IDC_SAFETY_SIGNAL_VERSION);
    versions.ResetContent();
    // A version missing from the table selects the last line, and OK then stores that last
    // version.
    int selected = kVersionCount - 1;
    for (int k = 0; k < kVersionCount; ++k) {
        versions.AddString(plat::Format("%1.3lf", kSignalVersions[k] * 0.001));
        if (kSignalVersions[k] == s.SignalVersion) selected = k;
    }
    versions.SetCurSel(selected);

    SetDlgItemText(IDC_SAFETY_MARGIN, plat::Format("%d", s.BreakSpareDist));
    // HandleATC is held in hundredths: 230 is shown as 2.30, and OnOK reads it back as 230.
    SetDlgItemText(IDC_SAFETY_DECELERATION, plat::Format("%0.2lf", s.HandleATC * 0.01));
    SetDlgItemText(IDC_SAFETY_ARRIVAL_DISTANCE, plat::Format("%d", s.RouteWarningDist));
    SetDlgItemText(IDC_SAFETY_DEPARTURE_DISTANCE, plat::Format("%d", s.RouteCheckDist));
    SetDlgItemText(IDC_SAFETY_REACCEL_SPEED, plat::Format("%d", s.ReAccelSpeed));
    CheckDlgButton(IDC_SAFETY_YARD, s.UseArea ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    CheckDlgButton(IDC_SAFETY_STATION_ORDER, s.AreaOrder ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    CheckDlgButton(IDC_SAFETY_CHARACTERISTIC, s.UseCharacteristic ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    // The radio buttons may be absent from the dialog. OnOK makes the same test, so ElectriType
    // then keeps its value.
    if (HasDlgItem(IDC_SAFETY_ELECTRI_NONE)) {
        const int radios[] = {IDC_SAFETY_ELECTRI_NONE, IDC_SAFETY_ELECTRI_STATION, IDC_SAFETY_ELECTRI_TRACK};
        for (int k = 0; k < 3; ++k)
            CheckDlgButton(radios[k], s.ElectriType == k ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    }
    // Must follow the check box calls above, because it reads the state from the controls and not
    // from the record.
    ApplyDependentStates();
    return true;
}

// Changes only what can be edited. The greyed or read-only controls keep their contents, and OnOK
// still reads, checks and stores them.
void SafetyDeviceDialog::ApplyDependentStates() {
    const bool yard = IsDlgButtonChecked(IDC_SAFETY_YARD) == plat::BST_CHECKED;
    SetDlgItemReadOnly(IDC_SAFETY_DEPARTURE_DISTANCE, yard);
    EnableDlgItem(IDC_SAFETY_STATION_ORDER, yard);
    SetDlgItemReadOnly(IDC_SAFETY_REACCEL_SPEED, IsDlgButtonChecked(IDC_SAFETY_CHARACTERISTIC) != plat::BST_CHECKED);
}

bool SafetyDeviceDialog::OnCommand(unsigned id, int code) {
    if ((id == IDC_SAFETY_YARD || id == IDC_SAFETY_CHARACTERISTIC) && code == plat::BN_CLICKED) {
        ApplyDependentStates();
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}

// Reads the leading whole number as strtol does: "12.7" gives 12, and empty text gives 0. The
// clamp matters where long is wider than int.
int SafetyDeviceDialog::ReadInt(int id) const {
    std::string text = GetDlgItemText(id);
    text.resize(plat::TruncateLength(text, kFieldBytes));
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

void SafetyDeviceDialog::Refuse(const char* text) { plat::MessageBox(this, text, "入力データエラー", plat::MB_OK); }

void SafetyDeviceDialog::OnOK() {
    const int margin = ReadInt(IDC_SAFETY_MARGIN);
    std::string decelText = GetDlgItemText(IDC_SAFETY_DECELERATION);
    decelText.resize(plat::TruncateLength(decelText, kFieldBytes));
    const int d = ParseHundredths(decelText);
    const int arrival = ReadInt(IDC_SAFETY_ARRIVAL_DISTANCE);
    const int departure = ReadInt(IDC_SAFETY_DEPARTURE_DISTANCE);
    const int reaccel = ReadInt(IDC_SAFETY_REACCEL_SPEED);
    // The first failed check shows its message and returns without EndDialog, so the form stays
    // open with the user's input.
    if (margin < 5) return Refuse("信号余裕距離は5[m]以上確保しなければなりません。\n再設定して下さい。\n");
    // The deceleration is already truncated here, so 0.009 has become 0 and is refused.
    if (d < 1 || arrival < 1 || departure < 1)
        return Refuse("信号現示計算減速度は正の値でなければなりません。\n再設定して下さい。\n");
    if (reaccel < 0) return Refuse("再力行速度は正の値でなければなりません。\n再設定して下さい。\n");
    // Brings the hundredths to the scale of g_defaultBrakeRate and keeps 98 units in reserve. For
    // 2.30, 230 * 1024 / 100 is 2355, so the brake rate must be at least 2453. The product is
    // taken in long long because d can be as large as INT_MAX.
    if (static_cast<long long>(d) * 1024 / 100 > g_defaultBrakeRate - 98)
        return Refuse("信号現示計算減速度が列車性能を上回っています。\n余裕を持たせて再設定して下さい。\n");

    MapSetting& s = *setting_;
    s.BreakSpareDist = margin;
    s.HandleATC = d;
    s.RouteWarningDist = arrival;
    s.RouteCheckDist = departure;
    s.ReAccelSpeed = reaccel;
    const int version = GetComboBox(IDC_SAFETY_SIGNAL_VERSION).GetCurSel();
    // With no line selected the index is negative and the stored version stays.
    if (version >= 0 && version < kVersionCount) s.SignalVersion = kSignalVersions[version];
    s.UseArea = IsDlgButtonChecked(IDC_SAFETY_YARD) == plat::BST_CHECKED ? 1 : 0;
    if (HasDlgItem(IDC_SAFETY_ELECTRI_NONE)) {
        // If none of the three buttons is checked, ElectriType keeps its former value.
        if (IsDlgButtonChecked(IDC_SAFETY_ELECTRI_NONE) == plat::BST_CHECKED) s.ElectriType = 0;
        if (IsDlgButtonChecked(IDC_SAFETY_ELECTRI_STATION) == plat::BST_CHECKED) s.ElectriType = 1;
        if (IsDlgButtonChecked(IDC_SAFETY_ELECTRI_TRACK) == plat::BST_CHECKED) s.ElectriType = 2;
    }
    s.AreaOrder = IsDlgButtonChecked(IDC_SAFETY_STATION_ORDER) == plat::BST_CHECKED ? 1 : 0;
    s.UseCharacteristic = IsDlgButtonChecked(IDC_SAFETY_CHARACTERISTIC) == plat::BST_CHECKED ? 1 : 0;
    if (s.UseCharacteristic) {
        // The settings are already stored, so this is a notice and not a refusal. It stops at the
        // first series without the characteristic data, which gives one message however many there
        // are.
        for (int k = 1; IsSeriesIndex(k); ++k)
            if (!g_series[k].useCharacteristic) {
                plat::MessageBox(this,
                                 "走行特性シミュレートに対応させるには、対応した形式データが必要です。\n"
                                 "走行特性シミュレートに非対応の形式は、従来の走行シミュレートになります。\n",
                                 "設定警告", plat::MB_OK);
                break;
            }
    }
    EndDialog(plat::IDOK);
}
