#include "dialogs/time_fields.h"

#include <cstdlib>

#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/dialog.h"

void SetTimeFields(plat::Dialog& dialog, int hoursId, int minutesId, int secondsId, int seconds) {
    dialog.SetDlgItemText(hoursId, plat::Format("%02d", seconds / 3600));
    dialog.SetDlgItemText(minutesId, plat::Format("%02d", seconds / 60 % 60));
    dialog.SetDlgItemText(secondsId, plat::Format("%02d", seconds % 60));
}

namespace {

// A field as the C library reads a decimal: leading digits count, no number is 0.
long long FieldValue(const plat::Dialog& dialog, int id) {
    std::string text = dialog.GetDlgItemText(id);
    text.resize(plat::TruncateLength(text, 256));
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

int GetTimeFields(const plat::Dialog& dialog, int hoursId, int minutesId, int secondsId) {
    // A field past the C library's range reads as its largest (or smallest) number: its product
    // would pass a long long and wrap, so the sum is taken wide enough to hold it.
    const __int128 t = static_cast<__int128>(FieldValue(dialog, hoursId)) * 3600 +
                       static_cast<__int128>(FieldValue(dialog, minutesId)) * 60 + FieldValue(dialog, secondsId);
    return t > 0x7fffffff ? 0x7fffffff : (t < -0x7fffffff ? -0x7fffffff : static_cast<int>(t));
}

void ReportBadTime(plat::Dialog& dialog) {
    plat::MessageBox(&dialog, "時刻が不正です。再設定して下さい。\n", "入力データエラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

bool GetCheckedTimeFields(plat::Dialog& dialog, int hoursId, int minutesId, int secondsId, int low, int high,
                          int* seconds) {
    const int t = GetTimeFields(dialog, hoursId, minutesId, secondsId);
    if (t < low || t > high) {
        ReportBadTime(dialog);
        return false;
    }
    *seconds = t;
    return true;
}
