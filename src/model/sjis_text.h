// CP932 text helpers.
#pragma once

// Characters of the text; a lead byte just before the terminator counts as one.
int SjisCharCount(const char* s);

// Byte position of the first occurrence of needle in text, starting on a character boundary of
// text (a match that begins on a trail byte is not one); 0 for an empty needle; -1 when absent.
int FindSubstring(const char* text, const char* needle);
