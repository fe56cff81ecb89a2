/*
 * Checks the caption of the main window: the text WindowTitle::Compose builds from the run-state
 * globals and the callbacks in g_captionSources, and what then reaches the window through the
 * recorded window operations. The fixture saves those globals, Apply loads one CaptionState into
 * them and points the callbacks at the fixture's own copy, and TearDown puts the old values back.
 * The titles are chosen when a WindowTitle is constructed, so the language has to be set before
 * that.
 */
#include "services/window_title.h"

#include <cstring>

#include <gtest/gtest.h>

#include "app/app_fakes.h"
#include "app/app_strings.h"
#include "model/operation.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"

namespace {


// The state the caption reads, set per case and put back afterwards.
struct CaptionState {
    // The defaults give a Japanese caption before a start, unedited, with device 0, which shows as
    // ＡＴＣ. A case therefore sets only the fields it varies.
    int english = 0;
    int started = 0;
    int time = 0;
    int modified = 0;
    int device = 0;
    int modelShown = 0;
    int model = 0;
    int signalStop = 0;
    int delay = 0;
    std::string map = "池袋線";
    std::string dia = "平日ダイヤ";
};

class WindowTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedEnglish_ = g_englishUi;
        savedStarted_ = g_simStarted;
        savedTime_ = g_simTime;
        savedModified_ = g_dataModified;
        savedDevice_ = g_mapSetting.SafetyDevice;
        // The whole buffer is copied, not just the text up to its terminator, so TearDown can
        // restore it byte for byte.
        std::memcpy(savedMap_, g_mapName, sizeof savedMap_);
        savedSources_ = g_captionSources;
    }
    // Runs even when an ASSERT has ended the test body early, so the globals are put back then
    // too.
    void TearDown() override {
        g_englishUi = savedEnglish_;
        g_simStarted = savedStarted_;
        g_simTime = savedTime_;
        g_dataModified = savedModified_;
        g_mapSetting.SafetyDevice = savedDevice_;
        std::memcpy(g_mapName, savedMap_, sizeof savedMap_);
        g_captionSources = savedSources_;
        // Cleared rather than restored: a test may have pointed it at a WindowTitle on its own
        // stack, which no longer exists here.
        g_windowTitle = nullptr;
    }

    void Apply(const CaptionState& s) {
        // The callbacks below capture this and read state_ when they are called. They could not
        // refer to s, which may be a temporary that is gone by then.
        state_ = s;
        g_englishUi = s.english;
        g_simStarted = s.started;
        g_simTime = s.time;
        g_dataModified = s.modified;
        g_mapSetting.SafetyDevice = s.device;
        plat::CopyText(g_mapName, state_.map.c_str());
        // Hands out a pointer into state_.dia, which holds only until the next Apply replaces the
        // string.
        g_captionSources.diaName = [this] { return state_.dia.c_str(); };
        g_captionSources.passengerModel = [this] { return state_.model; };
        g_captionSources.passengerModelShown = [this] { return state_.modelShown; };
        g_captionSources.signalStopSeconds = [this] { return state_.signalStop; };
        g_captionSources.terminalDelaySeconds = [this] { return state_.delay; };
    }

    CaptionState state_;

private:
    int savedStarted_ = 0;
    int savedEnglish_, savedTime_, savedModified_, savedDevice_;
    char savedMap_[sizeof g_mapName];
    CaptionSources savedSources_;
};

TEST_F(WindowTitleTest, CaptionPartsInBothLanguages) {
    struct Case {
        const char* what;
        CaptionState s;
        // The rows with 0 and 1 expect no speed part; 8 gives 8倍速 in Japanese and 960 gives 960x
        // in English.
        int speed;
        // Null and an empty string both count as no key typed.
        const char* pointKey;
        const char* want;
    };
    // Starts from the defaults and lets f change them, so that a row names only what makes it
    // different.
    auto st = [](auto f) {
        CaptionState s;
        f(s);
        return s;
    };
    // The time leads only after a start, and its hours run on past midnight: 25 * 3600 + 61 gives
    // 25:01:01. A shown passenger model takes the place of the device. A signal stop or delay
    // total replaces the dia name, device and speed; 125 s of signal stop reads 2分05秒, but a delay
    // drops its seconds, so 179 s reads 2分. A typed point key replaces everything after the time.
    const Case cases[] = {
        {"before a start", st([](CaptionState&) {}), 1, "",
         "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  平日ダイヤ  保安装置：ＡＴＣ"},
        {"started at 5:00", st([](CaptionState& s) { s.started = 1, s.time = 5 * 3600; }), 1, "",
         " 5:00:00 / 「ヴェルモラ」  ＜池袋線＞  平日ダイヤ  保安装置：ＡＴＣ"},
        {"next day's hours", st([](CaptionState& s) { s.started = 1, s.time = 25 * 3600 + 61; }), 1,
         nullptr, "25:01:01 / 「ヴェルモラ」  ＜池袋線＞  平日ダイヤ  保安装置：ＡＴＣ"},
        {"edited, ATS, speed", st([](CaptionState& s) { s.modified = 1, s.device = 1; }), 8, "",
         "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  平日ダイヤ（更新）  保安装置：ＡＴＳ  8倍速"},
        {"digital ATC", st([](CaptionState& s) { s.device = 2; }), 0, "",
         "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  平日ダイヤ  保安装置：デジタルＡＴＣ"},
        {"unknown device", st([](CaptionState& s) { s.device = 3; }), 1, "",
         "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  平日ダイヤ"},
        {"route-search model shown", st([](CaptionState& s) { s.modelShown = 1, s.model = 1; }), 1,
         "", "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  平日ダイヤ  旅客行動：ダイクストラ"},
        {"conventional model shown", st([](CaptionState& s) { s.modelShown = 1, s.english = 1; }), 1,
         "", "Railway Traffic Control Simulator \"Velmora\"  <池袋線>  平日ダイヤ  旅客行動：従来"},
        {"model not shown", st([](CaptionState& s) { s.model = 1; }), 1, "",
         "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  平日ダイヤ  保安装置：ＡＴＣ"},
        {"signal stop 125 s",
         st([](CaptionState& s) { s.started = 1, s.time = 36000, s.modified = 1, s.signalStop = 125; }),
         4, "", "10:00:00 / 「ヴェルモラ」  ＜池袋線＞  機外停車：2分05秒"},
        {"delay 120 s", st([](CaptionState& s) { s.modified = 1, s.delay = 120; }), 16, "",
         "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  総遅延時分：2分"},
        {"delay in whole minutes", st([](CaptionState& s) { s.delay = 179; }), 1, "",
         "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  総遅延時分：2分"},
        {"both totals", st([](CaptionState& s) { s.signalStop = 59, s.delay = 3600; }), 1, "",
         "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞  機外停車：0分59秒  総遅延時分：60分"},
        {"point key", st([](CaptionState& s) { s.started = 1, s.time = 18000, s.signalStop = 9; }), 4,
         "12", " 5:00:00 / 入力ポイントキー：12"},
        {"point key before a start", st([](CaptionState& s) { s.english = 1; }), 1, "12",
         "入力ポイントキー：12"},
        {"English, digital ATC", st([](CaptionState& s) { s.english = 1, s.device = 2; }), 1, "",
         "Railway Traffic Control Simulator \"Velmora\"  <池袋線>  平日ダイヤ"},
        {"English edited, ATS, speed",
         st([](CaptionState& s) { s.english = 1, s.modified = 1, s.device = 1, s.started = 1,
                                  s.time = 3 * 3600; }),
         960, "", " 3:00:00 / \"Velmora\"  <池袋線>  平日ダイヤ(Edited)  <ATS>  960x"},
        {"English ATC", st([](CaptionState& s) { s.english = 2; }), 1, "",
         "Railway Traffic Control Simulator \"Velmora\"  <池袋線>  平日ダイヤ  <ATC>"},
        {"English delay", st([](CaptionState& s) { s.english = 1, s.delay = 60; }), 1, "",
         "Railway Traffic Control Simulator \"Velmora\"  <池袋線>  総遅延時分：1分"},
    };
    for (const Case& c : cases) {
        Apply(c.s);
        WindowTitle title(nullptr);  // the titles are taken in the language of the case
        EXPECT_EQ(title.Compose(c.speed, c.pointKey), c.want) << c.what;
    }
}

TEST_F(WindowTitleTest, UpdateSetsTheComposedCaptionOnTheMainWindow) {
    apptest::CallLog log;
    apptest::RecordingWindowOps ops(&log);
    // Only its address is used, as the window handle, so it needs no value.
    int mainWindow;
    Apply(CaptionState{});
    WindowTitle title(&mainWindow);
    title.Update(1, "");
    // A caption given directly goes to the window unchanged, and caption() then returns it.
    title.SetCaption("「a.kqb」を読み込んでいます。");
    ASSERT_EQ(ops.captions.size(), 2u);
    EXPECT_EQ(ops.captions[0], title.Compose(1, ""));
    EXPECT_EQ(ops.captions[1], "「a.kqb」を読み込んでいます。");
    EXPECT_EQ(title.caption(), "「a.kqb」を読み込んでいます。");
}

TEST_F(WindowTitleTest, ShowCommandBufferShowsTheTypedKey) {
    apptest::CallLog log;
    apptest::RecordingWindowOps ops(&log);
    ShowCommandBuffer();  // no caption yet: nothing
    EXPECT_TRUE(ops.captions.empty());
    int mainWindow;
    Apply(CaptionState{});
    std::string typed = "A3";
    // Captured by reference, so clearing typed below changes what the next ShowCommandBuffer
    // reads.
    g_captionSources.commandBuffer = [&typed] { return typed.c_str(); };
    WindowTitle title(&mainWindow);
    g_windowTitle = &title;
    ShowCommandBuffer();
    typed.clear();
    ShowCommandBuffer();
    ASSERT_EQ(ops.captions.size(), 2u);
    EXPECT_EQ(ops.captions[0], "入力ポイントキー：A3");
    // An empty buffer brings the full caption back, here the one for speed 1.
    EXPECT_EQ(ops.captions[1], title.Compose(1, ""));
}

TEST_F(WindowTitleTest, MissingSourcesReadAsNothing) {
    Apply(CaptionState{});
    // Drops the callbacks Apply has just set but keeps the other globals, so only the sources are
    // missing.
    g_captionSources = CaptionSources{};
    WindowTitle title(nullptr);
    // The dia part keeps its two blanks without a name.
    EXPECT_EQ(title.Compose(1, nullptr), "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞    保安装置：ＡＴＣ");
}

TEST_F(WindowTitleTest, LongPartsAreCutBetweenCharacters) {
    CaptionState s;
    s.dia.clear();
    // Two bytes each, 400 in all, which is more than a part holds. 0x5C is also the ASCII
    // backslash, so a scan by single bytes would take half a character for one.
    for (int i = 0; i < 200; ++i) s.dia += "表";  // trail byte 0x5C
    Apply(s);
    WindowTitle title(nullptr);
    std::string caption = title.Compose(1, "");
    std::string head = "鉄道運行管理シミュレータ「ヴェルモラ」  ＜池袋線＞";
    ASSERT_EQ(caption.compare(0, head.size(), head), 0);
    std::string dia = caption.substr(head.size());
    // Takes off the device part that follows, which leaves the cut dia part with its two leading
    // blanks.
    dia = dia.substr(0, dia.size() - std::strlen("  保安装置：ＡＴＣ"));
    // 2 + 126 * 2 = 254. A 127th character would end at byte 256, so the cut stays one byte under
    // the limit instead of splitting it.
    EXPECT_EQ(dia.size(), 254u);  // "  " and 126 whole characters of the 255 bytes a part holds
    EXPECT_TRUE(plat::IsValidCp932(caption));

    // Single-byte digits can fill a part exactly, so 255 of these 300 remain.
    std::string key(300, '1');
    std::string shown = title.Compose(1, key.c_str());
    EXPECT_EQ(shown, "入力ポイントキー：" + std::string(255, '1'));
}

TEST_F(WindowTitleTest, TitlesComeFromTheStringTableInTheStartLanguage) {
    g_englishUi = 0;
    // Both objects live side by side, each holding the titles of the language set just before it
    // was built.
    WindowTitle japanese(nullptr);
    g_englishUi = 1;
    WindowTitle english(nullptr);
    g_englishUi = 0;  // a later switch does not reload them
    EXPECT_EQ(japanese.GetProductTitle(), "鉄道運行管理シミュレータ「ヴェルモラ」");
    EXPECT_EQ(japanese.shortName(), "「ヴェルモラ」");
    EXPECT_EQ(english.GetProductTitle(), "Railway Traffic Control Simulator \"Velmora\"");
    EXPECT_EQ(english.shortName(), "\"Velmora\"");
    EXPECT_STREQ(AppStringText(kStringProductTitle, 0), "鉄道運行管理シミュレータ「ヴェルモラ」");
    // An id that is not in the table gives an empty text, not null.
    EXPECT_STREQ(AppStringText(99, 1), "");
}

}  // namespace
