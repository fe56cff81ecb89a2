// The program's string table (window titles and product names) in both languages, CP932.
// Free of the window layer, so the shell's display-free services can read it too.
#pragma once

namespace res {

// Language ids as the window layer numbers them (LANG_ID_JAPANESE, LANG_ID_ENGLISH).
constexpr unsigned kLanguageJapanese = 0x0411;
constexpr unsigned kLanguageEnglish = 0x0409;

// The text of string id: English for kLanguageEnglish, Japanese for any other language;
// "" when the table has no such id.
const char* StringText(int id, unsigned language);

}  // namespace res
