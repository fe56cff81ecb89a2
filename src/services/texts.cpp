#include "services/texts.h"

namespace {

const char* Pick(const char* english, const char* japanese) { return g_englishUi ? english : japanese; }

}  // namespace

const char* TextDiaChangedSave() {
    return Pick("%s\nThe dia has been changed.\nDo you save the dia?",
                "%s\n現在のダイヤは変更されています。\n現在のデータを保存しますか？");
}
const char* TextQuit() { return Pick("Quit.", "終了します。"); }
const char* TextQuitTitle() { return Pick("Confirmation of Quiting", "終了確認"); }
const char* TextOpenMap() { return Pick("Open map.", "マップデータを開きます。"); }
const char* TextOpenDia() { return Pick("Open dia.", "ダイヤデータを開きます。"); }
const char* TextOpenTitle() { return Pick("Confirmation of Opening", "読み込み確認"); }
const char* TextSusp() { return Pick("Susp", "抑止"); }
const char* TextWait() { return Pick("Wait  ", "発車待"); }
const char* TextSignal() { return Pick("Signal", "信号待"); }
const char* TextRoute() { return Pick("Route ", "進路待"); }
const char* TextElec() { return Pick("Elec  ", "電化違"); }
const char* TextNoticeWait() { return Pick("Notice", "通知待"); }
const char* TextInBell() { return Pick("InBell", "発車音"); }
const char* TextClose() { return Pick("Close ", "ドア閉"); }
const char* TextAccel() { return Pick("Accel ", "加速中"); }
const char* TextRun() { return Pick("Run   ", "走行中"); }
const char* TextDecel() { return Pick("Decel ", "減速中"); }
const char* TextNormal() { return Pick("Normal", "運用中"); }
const char* TextInSusp() { return Pick("InSusp", "抑止中"); }
const char* TextNotice() { return Pick("Notice", "通知中"); }
const char* TextManual() { return Pick("Manual", "手　動"); }
const char* TextDepart() { return Pick("Depart", "発　車"); }
const char* TextDepartEarly() { return Pick("DepartEarly", "早発"); }
const char* TextDepartLate() { return Pick("DepartLate", "延発"); }
const char* TextDe() { return Pick("De", "発"); }
const char* TextDeOperational() { return Pick("De", "運"); }
const char* TextAr() { return Pick("Ar", "着"); }
const char* TextOnTime() { return Pick("OnTime", "定時運転"); }
const char* TextDelay() { return Pick("Delay", "遅"); }
const char* TextEarly() { return Pick("Early", "早"); }
const char* TextNum() { return Pick("Num", "列番"); }
const char* TextPosi() { return Pick("Posi.", "位置"); }
const char* TextDia() { return Pick("Dia", "次駅"); }
const char* TextDist() { return Pick("Dist", "距離"); }
const char* TextState() { return Pick("State", "状態"); }
const char* TextTurnState() { return Pick("State", "折返"); }
