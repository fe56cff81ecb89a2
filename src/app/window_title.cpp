/*
 * Builds the main window's caption from the simulation state and sets it. Update composes the text
 * and passes it to SetCaption, which keeps a copy and sends it to the window. Values owned
 * elsewhere are read through the callbacks in g_captionSources, and a callback that is not
 * installed counts as zero or empty text. Text being typed takes over the caption, leaving only
 * the clock beside it.
 */
#include "services/window_title.h"

#include "app/app_strings.h"
#include "services/window_ops.h"
#include "model/operation.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "model/time_texts.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"  // g_simTime
#include "sim/simulation_control.h"  // g_commandBuffer

CaptionSources g_captionSources;
// Null until a title object is set, so users of this pointer test it first.
WindowTitle* g_windowTitle = nullptr;

namespace {

constexpr std::size_t kPartSize = 255;

int Read(const std::function<int()>& f) { return f ? f() : 0; }

const char* ReadText(const std::function<const char*()>& f) {
    const char* s = f ? f() : nullptr;
    return s ? s : "";
}

// Each part holds at most 255 bytes, cut between characters.
std::string Part(std::string s) {
    s.resize(plat::TruncateLength(s, kPartSize));
    return s;
}

}  // namespace

// Both names are looked up once, so the interface language has to be set before this object is
// built.
WindowTitle::WindowTitle(void* mainWindow)
    : mainWindow_(mainWindow),
      productTitle_(AppStringText(kStringProductTitle, g_englishUi)),
      shortName_(AppStringText(kStringShortName, g_englishUi)) {}

void WindowTitle::SetCaption(const char* text) {
    caption_ = text ? text : "";
    SetWindowCaption(mainWindow_, caption_.c_str());
}

void WindowTitle::Update(int speedFactor, const char* pointKey) {
    std::string text = Compose(speedFactor, pointKey);
    SetCaption(text.c_str());
}

std::string WindowTitle::Compose(int speedFactor, const char* pointKey) const {
    const bool english = g_englishUi != 0;
    const bool started = g_simStarted != 0;
    std::string clock;
    if (started) clock = Part(FormatClock(g_simTime, 1) + " / ");
    // A non-empty key returns at once, so the title, map and status parts are hidden while
    // something is being typed.
    if (pointKey && *pointKey)
        return clock + "入力ポイントキー：" + Part(pointKey);

    std::string title = Part(started ? shortName_ : productTitle_);
    std::string dia = Part(std::string("  ") + ReadText(g_captionSources.diaName));
    std::string edited = g_dataModified ? (english ? "(Edited)" : "（更新）") : "";

    std::string device;
    // When the passenger model is to be shown, it takes the place of the safety device text.
    if (Read(g_captionSources.passengerModelShown)) {
        device = Read(g_captionSources.passengerModel) ? "  旅客行動：ダイクストラ" : "  旅客行動：従来";
    } else {
        switch (g_mapSetting.SafetyDevice) {
        case 0: device = english ? "  <ATC>" : "  保安装置：ＡＴＣ"; break;
        case 1: device = english ? "  <ATS>" : "  保安装置：ＡＴＳ"; break;
        case 2: device = english ? "" : "  保安装置：デジタルＡＴＣ"; break;
        default: break;
        }
    }
    std::string speed;
    // Normal speed is not mentioned; a factor of 4 gives "4x" in English.
    if (speedFactor > 1) speed = plat::Format(english ? "  %dx" : "  %d倍速", speedFactor);

    std::string signalStop, delay;
    // 125 seconds shows as 2分05秒. The general status parts are cleared to make room, but the map
    // name stays.
    const int s = Read(g_captionSources.signalStopSeconds);
    if (s > 0) {
        signalStop = plat::Format("  機外停車：%d分%02d秒", s / 60, s % 60);
        dia.clear(), edited.clear(), device.clear(), speed.clear();
    }
    // Whole minutes only: 125 seconds shows as 2分. The signal stop text is not cleared, so both
    // can appear together.
    const int d = Read(g_captionSources.terminalDelaySeconds);
    if (d > 0) {
        delay = plat::Format("  総遅延時分：%d分", d / 60);
        dia.clear(), edited.clear(), device.clear(), speed.clear();
    }

    std::string map = Part(g_mapName);
    return clock + title + (english ? "  <" : "  ＜") + map + (english ? ">" : "＞") + dia +
           edited + device + speed + signalStop + delay;
}

void ShowCommandBuffer() {
    // The typed text of the key handler, unless a reader of another text is installed.
    const char* typed = g_captionSources.commandBuffer ? ReadText(g_captionSources.commandBuffer) : g_commandBuffer;
    // The factor 1 keeps a speed text out of the caption when nothing is typed and the full title
    // is composed.
    if (g_windowTitle) g_windowTitle->Update(1, typed);
}
