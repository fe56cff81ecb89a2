// CP932 (Shift-JIS) text helpers. Every text inside the program is CP932 bytes; conversion to
// UTF-8 / UTF-16 happens only in src/platform.
//
// Scans that look for an ASCII byte which can also be a trail byte (0x40-0x7E: '\' in 表 ソ,
// letters in ア) must walk character by character; the helpers below do.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// First byte of a double-byte CP932 character.
inline bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Byte length of the character starting at s (0 at the terminator). A lead byte directly before
// the terminator counts as a character of one byte, so scans never step past the end.
inline size_t CharLength(const char* s) {
    if (*s == '\0') return 0;
    if (IsLeadByte(static_cast<unsigned char>(*s)) && s[1] != '\0') return 2;
    return 1;
}

// ---- Conversion -------------------------------------------------------------------------
// Invalid or unmapped CP932 bytes and a dangling lead byte become U+FFFD. Text that CP932 cannot
// hold becomes '?' (the lossy forms below, for display texts only).

std::string Cp932ToUtf8(std::string_view cp932);
std::u16string Cp932ToUtf16(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
std::string Utf16ToCp932(std::u16string_view utf16);

// Strict forms: false when a byte is invalid or a character does not come back unchanged after a
// round trip (the converter maps some characters one way only, e.g. U+00A5 to 0x5C, which would
// turn a name into a path separator). *out is left unchanged on failure.
bool Cp932ToUtf8Exact(std::string_view cp932, std::string* out);
bool Utf8ToCp932Exact(std::string_view utf8, std::string* out);

// Whether a UTF-8 text can be held in CP932 without change.
bool CanEncodeCp932(std::string_view utf8);

// Whether the bytes are well-formed CP932 (every lead byte has a mapped trail byte).
bool IsValidCp932(std::string_view cp932);

// ---- Character-aware scanning -----------------------------------------------------------

// Number of characters (a double-byte character counts once).
size_t CharCount(const char* s);

// First / last occurrence of a single-byte character, never matching a trail byte; null when
// absent (like _mbschr / _mbsrchr).
const char* FindChar(const char* s, char c);
char* FindChar(char* s, char c);
const char* FindLastChar(const char* s, char c);
char* FindLastChar(char* s, char c);
inline const char* FindLastBackslash(const char* s) { return FindLastChar(s, '\\'); }
inline char* FindLastBackslash(char* s) { return FindLastChar(s, '\\'); }

// Removes one trailing '\' that is a character of its own (not the trail byte of 表).
bool StripTrailingBackslash(char* s);
bool StripTrailingBackslash(std::string& s);
bool EndsWithBackslash(std::string_view s);

// ASCII case-insensitive comparison (<0, 0, >0). Only single-byte letters fold; trail bytes are
// compared as they are, so ア (0x83 0x41) never equals ャ (0x83 0x61).
int CompareNoCase(const char* a, const char* b);
// The same over at most n bytes.
int CompareNoCaseN(const char* a, const char* b, size_t n);
inline bool EqualNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }
// Case-insensitive search that only matches at character boundaries of text; npos when absent,
// 0 for an empty needle.
size_t FindNoCase(std::string_view text, std::string_view needle);

// ASCII case change of single-byte characters only.
void ToLowerAscii(std::string& s);
void ToUpperAscii(std::string& s);

// ---- Bounded copies ---------------------------------------------------------------------

// Longest prefix of s of at most maxBytes bytes that does not split a character.
size_t TruncateLength(std::string_view s, size_t maxBytes);

// Copies src into dst[dstSize], cut on a character boundary, always terminated (when dstSize > 0).
// A null src copies "". Returns the bytes copied.
size_t CopyText(char* dst, size_t dstSize, const char* src);
size_t CopyText(char* dst, size_t dstSize, std::string_view src);
template <size_t N>
size_t CopyText(char (&dst)[N], const char* src) { return CopyText(dst, N, src); }

// Appends src to the text already in dst[dstSize], with the same rules. Returns the new length.
size_t AppendText(char* dst, size_t dstSize, const char* src);

// snprintf into dst[dstSize], the result cut on a character boundary. Returns the bytes stored.
size_t FormatText(char* dst, size_t dstSize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
size_t FormatTextV(char* dst, size_t dstSize, const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
