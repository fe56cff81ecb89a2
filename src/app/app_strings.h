// The entries of the program's string table that the shell itself loads, in both languages
// (CP932). The resources register the same table with the window layer.
#pragma once

#include <cstddef>

constexpr int kStringProductTitle = 12;
constexpr int kStringShortName = 16;

struct AppString {
    int id;
    const char* japanese;
    const char* english;
};

extern const AppString kAppStrings[];
extern const std::size_t kAppStringCount;

// The text of entry id in the language (non-zero = English); "" when there is no such entry.
const char* AppStringText(int id, int english);
