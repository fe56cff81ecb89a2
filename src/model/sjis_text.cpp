/*
 * Counts and searches CP932 text by whole characters, because a trail byte can have the same value
 * as an ASCII character.
 */
#include "model/sjis_text.h"

#include <cstring>

#include "platform/text/cp932.h"

int SjisCharCount(const char* s) {
    return s ? static_cast<int>(plat::CharCount(s)) : 0;
}

int FindSubstring(const char* text, const char* needle) {
    // A null argument also gives 0, the same result as a match at the start.
    if (!text || !needle || !*needle) return 0;
    std::size_t tl = std::strlen(text), nl = std::strlen(needle);
    if (nl > tl) return -1;
    for (std::size_t i = 0; i + nl <= tl; i += plat::CharLength(text + i))
        if (std::memcmp(text + i, needle, nl) == 0) return static_cast<int>(i);
    return -1;
}
