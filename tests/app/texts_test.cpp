/*
 * Checks the program's short interface texts against a table holding both languages. Each text is
 * a function that reads g_englishUi when called, so the tests set that global and call the
 * functions again instead of keeping their results. A second test checks the width of the train
 * state texts, which have to fill the same six bytes in either language.
 */
#include "services/texts.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/text/cp932.h"

namespace {

struct Text {
    const char* name;
    const char* (*get)();
    const char* english;
    const char* japanese;
};

const Text kTexts[] = {
    {"DiaChangedSave", TextDiaChangedSave, "%s\nThe dia has been changed.\nDo you save the dia?",
     "%s\n現在のダイヤは変更されています。\n現在のデータを保存しますか？"},
    {"Quit", TextQuit, "Quit.", "終了します。"},
    {"QuitTitle", TextQuitTitle, "Confirmation of Quiting", "終了確認"},
    {"OpenMap", TextOpenMap, "Open map.", "マップデータを開きます。"},
    {"OpenDia", TextOpenDia, "Open dia.", "ダイヤデータを開きます。"},
    {"OpenTitle", TextOpenTitle, "Confirmation of Opening", "読み込み確認"},
    {"Susp", TextSusp, "Susp", "抑止"},
    {"Wait", TextWait, "Wait  ", "発車待"},
    {"Signal", TextSignal, "Signal", "信号待"},
    {"Route", TextRoute, "Route ", "進路待"},
    {"Elec", TextElec, "Elec  ", "電化違"},
    {"NoticeWait", TextNoticeWait, "Notice", "通知待"},
    {"InBell", TextInBell, "InBell", "発車音"},
    {"Close", TextClose, "Close ", "ドア閉"},
    {"Accel", TextAccel, "Accel ", "加速中"},
    {"Run", TextRun, "Run   ", "走行中"},
    {"Decel", TextDecel, "Decel ", "減速中"},
    {"Normal", TextNormal, "Normal", "運用中"},
    {"InSusp", TextInSusp, "InSusp", "抑止中"},
    {"Notice", TextNotice, "Notice", "通知中"},
    {"Manual", TextManual, "Manual", "手\u3000動"},
    {"Depart", TextDepart, "Depart", "発\u3000車"},
    {"DepartEarly", TextDepartEarly, "DepartEarly", "早発"},
    {"DepartLate", TextDepartLate, "DepartLate", "延発"},
    {"De", TextDe, "De", "発"},
    {"DeOperational", TextDeOperational, "De", "運"},
    {"Ar", TextAr, "Ar", "着"},
    {"OnTime", TextOnTime, "OnTime", "定時運転"},
    {"Delay", TextDelay, "Delay", "遅"},
    {"Early", TextEarly, "Early", "早"},
    {"Num", TextNum, "Num", "列番"},
    {"Posi", TextPosi, "Posi.", "位置"},
    {"Dia", TextDia, "Dia", "次駅"},
    {"Dist", TextDist, "Dist", "距離"},
    {"State", TextState, "State", "状態"},
    {"TurnState", TextTurnState, "State", "折返"},
};

class TextsTest : public ::testing::Test {
protected:
    // The flag is shared by the whole test program; it is saved and put back so that these tests
    // leave the language as they found it.
    void SetUp() override { saved_ = g_englishUi; }
    void TearDown() override { g_englishUi = saved_; }
    int saved_ = 0;
};

TEST_F(TextsTest, EveryTextFollowsTheLanguageFlag) {
    // Zero alone means Japanese. Negative and large values are tried as well, so a text that
    // tested for exactly 1 would fail here.
    for (int flag : {0, 1, -1, 2, 0x7fffffff}) {
        g_englishUi = flag;
        for (const Text& t : kTexts)
            EXPECT_STREQ(t.get(), flag ? t.english : t.japanese) << t.name << " flag " << flag;
    }
}

TEST_F(TextsTest, EnglishStateTextsPadToSixCharacters) {
    g_englishUi = 1;
    for (auto get : {TextWait, TextSignal, TextRoute, TextElec, TextNoticeWait, TextInBell, TextClose,
                     TextAccel, TextRun, TextDecel, TextNormal, TextInSusp, TextNotice, TextManual,
                     TextDepart})
        EXPECT_EQ(std::strlen(get()), 6u) << get();
    g_englishUi = 0;
    // The Japanese state texts are three full-width characters: the same six bytes.
    for (auto get : {TextWait, TextRun, TextManual, TextDepart}) {
        // strlen counts bytes: three characters of two bytes each make six. In UTF-8 the same text
        // would take nine, so this also holds the texts to the two-byte encoding that CharCount
        // expects.
        EXPECT_EQ(std::strlen(get()), 6u);
        EXPECT_EQ(plat::CharCount(get()), 3u);
    }
}

}  // namespace
