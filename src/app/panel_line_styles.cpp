/*
 * Gives each panel item its default line style: name and colour come from a table read by
 * position, the pen fields from whether the item is one of the two highlights.
 */
#include "app/panel_line_styles.h"

namespace {

// Red sits in the low byte, so Rgb(128, 0, 0) is 0x000080. Nothing is masked: each part must be 0
// to 255.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r | (g << 8) | (b << 16));
}

struct Default {
    const char* name;
    std::uint32_t colour;
};

// The index is the item, so the order must follow PanelItem: entry 5 is kItemPointManual.
const Default kDefaults[kPanelLineStyleCount] = {
    {"ジャンプ文字", Rgb(255, 255, 255)},
    {"駅描画－文字色", Rgb(0, 0, 0)},
    {"駅描画－背景色", Rgb(128, 128, 128)},
    {"列番強調表示－乗車列車", Rgb(255, 255, 255)},
    {"列番強調表示－追従列車", Rgb(128, 128, 128)},
    {"ポイント－手動制御", Rgb(255, 255, 255)},
    {"ポイント－復位制御－定位", Rgb(0, 0, 255)},
    {"ポイント－復位制御－反位", Rgb(255, 0, 255)},
    {"ポイント－要求制御", Rgb(0, 255, 0)},
    {"ポイント－通知制御", Rgb(255, 255, 0)},
    {"ポイント－順序制御", Rgb(0, 128, 0)},
    {"ポイント－併用制御", Rgb(128, 0, 0)},
    {"発点てこ－選択－選択", Rgb(255, 0, 0)},
    {"発点てこ－選択－非選択", Rgb(255, 255, 255)},
    {"発点てこ－手動制御", Rgb(255, 0, 0)},
    {"発点てこ－復位制御－定位", Rgb(0, 0, 255)},
    {"発点てこ－復位制御－反位", Rgb(255, 0, 255)},
    {"発点てこ－要求制御", Rgb(0, 255, 0)},
    {"着点ボタン－選択－候補", Rgb(255, 255, 0)},
    {"着点ボタン－選択－候補外", Rgb(255, 255, 255)},
    {"着点ボタン－進路構成－あり", Rgb(0, 255, 255)},
    {"着点ボタン－進路構成－なし", Rgb(255, 255, 0)},
};

}  // namespace

void InitPanelLineStyles(LineStyle* styles) {
    for (int i = 0; i < kPanelLineStyleCount; ++i) {
        LineStyle& s = styles[i];
        // Clears the caller's entry first, so that fields not set below keep no old values.
        s = LineStyle{};
        s.id = i;
        const bool highlight = i == kItemBoardHighlight || i == kItemFollowHighlight;
        s.ForLine = highlight ? 1 : 0;
        s.nPenStyle = highlight ? 2 : 0;
        s.colour = kDefaults[i].colour;
        plat::CopyText(s.ItemName, kDefaults[i].name);
    }
}
