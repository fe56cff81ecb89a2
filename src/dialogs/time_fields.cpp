#include "dialogs/time_fields.h"

#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/dialog.h"

void SetTimeFields(plat::Dialog& dialog, int hoursId, int minutesId, int secondsId, int seconds) {
    dialog.SetDlgItemText(hoursId, plat::Format("%d", seconds / 3600));
    dialog.SetDlgItemText(minutesId, plat::Format("%02d", seconds / 60 % 60));
    dialog.SetDlgItemText(secondsId, plat::Format("%02d", seconds % 60));
}

int GetTimeFields(const plat::Dialog& dialog, int hoursId, int minutesId, int secondsId) {
    const long long h = dialog.GetDlgItemInt(hoursId), m = dialog.GetDlgItemInt(minutesId), s = dialog.GetDlgItemInt(secondsId);
    const long long t = h * 3600 + m * 60 + s;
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
