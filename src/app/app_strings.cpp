/*
 * Maps the english flag to a language constant for the string-table lookup.
 */
#include "app/app_strings.h"

#include "resources/string_table.h"

const char* AppStringText(int id, int english) {
    return res::StringText(id, english ? res::kLanguageEnglish : res::kLanguageJapanese);
}
