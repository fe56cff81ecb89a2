/*
 * Holds each text as a Japanese and an English wording side by side, and Bi picks between them by
 * the interface language. The Japanese wording comes first in every call, so swapping the two
 * would show the wrong language. The functions keep no state, and callers must not write to or
 * free what they return.
 */
#include "services/texts.h"

// Both wordings need exactly one %s, because the caller passes the same argument whichever
// language is chosen.
const char* TextDiaChangedSave() {
    return Bi("%s\n現在のダイヤは変更されています。\n現在のデータを保存しますか？",
              "%s\nThe dia has been changed.\nDo you save the dia?");
}
const char* TextQuit() { return Bi("終了します。", "Quit."); }
const char* TextQuitTitle() { return Bi("終了確認", "Confirmation of Quiting"); }
const char* TextOpenMap() { return Bi("マップデータを開きます。", "Open map."); }
const char* TextOpenDia() { return Bi("ダイヤデータを開きます。", "Open dia."); }
const char* TextOpenTitle() { return Bi("読み込み確認", "Confirmation of Opening"); }
const char* TextSusp() { return Bi("抑止", "Susp"); }
// Two blanks bring "Wait" to six characters, as wide as the three double-byte characters (six
// bytes in CP932) of the Japanese text.
const char* TextWait() { return Bi("発車待", "Wait  "); }
const char* TextSignal() { return Bi("信号待", "Signal"); }
const char* TextRoute() { return Bi("進路待", "Route "); }
const char* TextElec() { return Bi("電化違", "Elec  "); }
const char* TextNoticeWait() { return Bi("通知待", "Notice"); }
const char* TextInBell() { return Bi("発車音", "InBell"); }
const char* TextClose() { return Bi("ドア閉", "Close "); }
const char* TextAccel() { return Bi("加速中", "Accel "); }
const char* TextRun() { return Bi("走行中", "Run   "); }
const char* TextDecel() { return Bi("減速中", "Decel "); }
const char* TextNormal() { return Bi("運用中", "Normal"); }
const char* TextInSusp() { return Bi("抑止中", "InSusp"); }
const char* TextNotice() { return Bi("通知中", "Notice"); }
const char* TextManual() { return Bi("手　動", "Manual"); }
const char* TextDepart() { return Bi("発　車", "Depart"); }
const char* TextDepartEarly() { return Bi("早発", "DepartEarly"); }
const char* TextDepartLate() { return Bi("延発", "DepartLate"); }
const char* TextDe() { return Bi("発", "De"); }
// English shows the same "De" as TextDe, so the two can be told apart only in Japanese.
const char* TextDeOperational() { return Bi("運", "De"); }
const char* TextAr() { return Bi("着", "Ar"); }
const char* TextOnTime() { return Bi("定時運転", "OnTime"); }
const char* TextDelay() { return Bi("遅", "Delay"); }
const char* TextEarly() { return Bi("早", "Early"); }
const char* TextNum() { return Bi("列番", "Num"); }
const char* TextPosi() { return Bi("位置", "Posi."); }
const char* TextDia() { return Bi("次駅", "Dia"); }
const char* TextDist() { return Bi("距離", "Dist"); }
const char* TextState() { return Bi("状態", "State"); }
const char* TextTurnState() { return Bi("折返", "State"); }
