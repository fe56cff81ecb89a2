#include "app/app_strings.h"

const AppString kAppStrings[] = {
    {kStringProductTitle, "鉄道運行管理シミュレータ「ヴェルモラ」",
     "Railway Traffic Control Simulator \"Velmora\""},
    {kStringShortName, "「ヴェルモラ」", "\"Velmora\""},
};

const std::size_t kAppStringCount = sizeof kAppStrings / sizeof kAppStrings[0];

const char* AppStringText(int id, int english) {
    for (const AppString& s : kAppStrings)
        if (s.id == id) return english ? s.english : s.japanese;
    return "";
}
