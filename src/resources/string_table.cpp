/*
 * Holds the window titles and product names once per language and serves them in two ways.
 * StringText searches the rows directly and needs no registration, while Strings gives the whole
 * table to RegisterResources for the window layer. Both read the same static rows, so a changed
 * text reaches both.
 */
#include "resources/string_table.h"

#include <iterator>

#include "platform/ui/resource.h"
#include "platform/ui/ui_types.h"
#include "resources/resource_tables.h"
#include "resources/resource_ids.h"

// The header repeats the language ids as plain numbers to stay free of the window layer; these
// checks stop the build if the two sets ever differ, since callers' ids are compared with rows
// tagged by the layer's.
static_assert(res::kLanguageJapanese == plat::LANG_ID_JAPANESE);
static_assert(res::kLanguageEnglish == plat::LANG_ID_ENGLISH);

namespace res {

namespace {

constexpr unsigned JA = plat::LANG_ID_JAPANESE;
constexpr unsigned EN = plat::LANG_ID_ENGLISH;

// The English titles keep the spelling the program has always shown.
const plat::StringResource kStrings[] = {
    {IDS_MESSAGE_WINDOW, JA, "メッセージウインドウ"},
    {IDS_TIMETABLE_WINDOW, JA, "時刻表ウインドウ"},
    {IDS_DIAGRAM_WINDOW, JA, "ダイヤグラムウインドウ"},
    {IDS_DIA_EDIT_WINDOW, JA, "ダイヤ編集ウインドウ"},
    {IDS_BOARD_WINDOW, JA, "乗車ウインドウ"},
    {IDS_TRAIN_INFO_WINDOW, JA, "列車情報ウインドウ"},
    {IDS_STATUS_WINDOW, JA, "状態一覧ウインドウ"},
    {IDS_PASSENGER_EDIT_WINDOW, JA, "乗客数設定ウインドウ"},
    {IDS_PASSENGER_GRAPH_WINDOW, JA, "輸送断面ウインドウ"},
    {IDS_LOG_WINDOW, JA, "ログウインドウ"},
    {IDS_OPERATION_WINDOW, JA, "運行管理盤ウインドウ"},
    {IDS_PRODUCT_TITLE, JA, "鉄道運行管理シミュレータ「ヴェルモラ」"},
    {IDS_SHORT_NAME, JA, "「ヴェルモラ」"},

    {IDS_MESSAGE_WINDOW, EN, "Message Window"},
    {IDS_TIMETABLE_WINDOW, EN, "Timatable Window"},
    {IDS_DIAGRAM_WINDOW, EN, "Diagram Window"},
    {IDS_DIA_EDIT_WINDOW, EN, "Diaedit Window"},
    {IDS_BOARD_WINDOW, EN, "Board Window"},
    {IDS_TRAIN_INFO_WINDOW, EN, "Train Infomation Window"},
    {IDS_STATUS_WINDOW, EN, "Status Window"},
    {IDS_PASSENGER_EDIT_WINDOW, EN, "Passneger Edit Window"},
    {IDS_PASSENGER_GRAPH_WINDOW, EN, "Passenger Graph Window"},
    {IDS_LOG_WINDOW, EN, "Log Window"},
    {IDS_OPERATION_WINDOW, EN, "Operation Window"},
    {IDS_PRODUCT_TITLE, EN, "Railway Traffic Control Simulator \"Velmora\""},
    {IDS_SHORT_NAME, EN, "\"Velmora\""},
};

}  // namespace

const char* StringText(int id, unsigned language) {
    // Folds every id but 0x0409 into Japanese, so 0 or 0x0809 finds the Japanese row.
    const unsigned wanted = language == EN ? EN : JA;
    for (const plat::StringResource& s : kStrings)
        if (s.id == id && s.language == wanted) return s.text;
    // An empty string instead of null, so the result can be used as text without a check.
    return "";
}

StringTable Strings() { return {kStrings, std::size(kStrings)}; }

}  // namespace res
