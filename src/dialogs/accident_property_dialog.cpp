/*
 * Edits the settings for automatic disruptions in place. One table ties each minute field to the
 * global it shows, and both OnInitDialog and OnOK walk it, converting between the seconds stored
 * and the minutes shown. The globals are written only after all input has been accepted.
 */
#include "dialogs/accident_property_dialog.h"

#include <climits>

#include "dialogs/dialog_numbers.h"
#include "model/accident.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "sim/disruption_generation.h"

namespace {

constexpr int kMaxAccidents = 100;
constexpr char kInputError[] = "入力データエラー";

// Field and the seconds it shows, in the order of the table.
struct MinuteField {
    int id;
    int* seconds;
};

// Mind the index order: the frequencies run from 3 down to 1, the repair times from 1 up to 3.
const MinuteField* MinuteFields() {
    static const MinuteField fields[6] = {
        {IDC_ACCPROP_FREQ_HIGH, &g_accidentFrequency[3]},  {IDC_ACCPROP_FREQ_MIDDLE, &g_accidentFrequency[2]},
        {IDC_ACCPROP_FREQ_LOW, &g_accidentFrequency[1]},   {IDC_ACCPROP_REPAIR_SHORT, &g_accidentRepair[1]},
        {IDC_ACCPROP_REPAIR_MIDDLE, &g_accidentRepair[2]}, {IDC_ACCPROP_REPAIR_LONG, &g_accidentRepair[3]},
    };
    return fields;
}

}  // namespace

AccidentPropertyDialog::AccidentPropertyDialog(plat::Window* parent) : plat::Dialog(IDD_ACCIDENT_PROPERTY, parent) {}

bool AccidentPropertyDialog::OnInitDialog() {
    const MinuteField* fields = MinuteFields();
    // Whole minutes only: 150 seconds show as 2.
    for (int i = 0; i < 6; ++i) SetDlgItemText(fields[i].id, plat::Format("%d", *fields[i].seconds / 60));
    SetDlgItemText(IDC_ACCPROP_MAX, plat::Format("%d", g_accidentMax));
    return true;
}

void AccidentPropertyDialog::OnOK() {
    const MinuteField* fields = MinuteFields();
    int minutes[6];
    // Read into a local array first, so that a refusal leaves the settings untouched.
    for (int i = 0; i < 6; ++i) minutes[i] = dialogs::ReadNumber(*this, fields[i].id);
    const int count = dialogs::ReadNumber(*this, IDC_ACCPROP_MAX);
    // A negative count skips the maximum check and shares the message for negative minutes below.
    bool negative = count < 0;
    if (!negative && count > kMaxAccidents) {
        plat::MessageBox(static_cast<plat::Window*>(this), plat::Format("最大設定数は%dです。\n再設定して下さい。\n", kMaxAccidents).c_str(), kInputError,
                         plat::MB_OK);
        return;
    }
    for (int m : minutes) negative = negative || m < 0;
    if (negative) {
        plat::MessageBox(static_cast<plat::Window*>(this), "負の数は設定できません。\n再設定して下さい。\n", kInputError, plat::MB_OK);
        return;
    }
    g_accidentMax = count;
    // More minutes than an int holds in seconds keep the longest time there is, not a wrapped one.
    for (int i = 0; i < 6; ++i) *fields[i].seconds = minutes[i] > INT_MAX / 60 ? INT_MAX : minutes[i] * 60;
    EndDialog(1);
}
