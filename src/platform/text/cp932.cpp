/*
 * Converts CP932 text to and from UTF-8 and UTF-16 through iconv, and scans, compares, folds and
 * cuts CP932 bytes without splitting double-byte characters. The conversions share one loop over a
 * converter cached per thread; whether they pass a skip function decides if bad input is replaced
 * or fails the call. The scanning half needs no converter: it walks from the start of the text,
 * since only the bytes before it tell whether 0x5C is a backslash or a trail byte. Copying,
 * appending and formatting into buffers all end in the same cut, so one truncation rule holds for
 * them.
 */
#include "platform/text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plat {
namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Naming the byte order makes iconv read and write plain host-order units without a byte order
// mark, so char16_t text can be passed to it and copied back as raw bytes.
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

// kDirections stays last: its value is the number of real directions and sizes the converter
// array.
enum Direction { kCp932ToUtf8, kUtf8ToCp932, kCp932ToUtf16, kUtf16ToCp932, kDirections };

// One open iconv descriptor per direction. A failed open stays in the array as iconv_t(-1), which
// Run tests before use and the destructor skips. Copying is deleted because two owners would close
// the same descriptors.
struct Converters {
    iconv_t cd[kDirections];
    Converters() {
        cd[kCp932ToUtf8] = iconv_open("UTF-8", "CP932");
        cd[kUtf8ToCp932] = iconv_open("CP932", "UTF-8");
        cd[kCp932ToUtf16] = iconv_open(kUtf16, "CP932");
        cd[kUtf16ToCp932] = iconv_open("CP932", kUtf16);
    }
    ~Converters() {
        for (iconv_t c : cd)
            if (c != reinterpret_cast<iconv_t>(-1)) iconv_close(c);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
};

// A descriptor carries state between calls and must not be used by two threads at once, so each
// thread opens its own set on first use and closes it when the thread ends.
iconv_t Converter(Direction d) {
    thread_local Converters converters;
    return converters.cd[d];
}

// Bytes to skip at a position the converter refused, so that one bad character gives one
// replacement.
size_t SkipCp932(const unsigned char* p, size_t n) {
    // A well-formed pair without a mapping goes as a whole. A lead byte followed by anything else
    // loses only itself, so in 0x81 0x20 the space is still converted.
    if (n >= 2 && IsLeadByte(p[0]) &&
        ((p[1] >= 0x40 && p[1] <= 0x7E) || (p[1] >= 0x80 && p[1] <= 0xFC)))
        return 2;
    return 1;
}

// A broken sequence is skipped as far as its continuation bytes go: one replacement for it.
size_t SkipUtf8(const unsigned char* p, size_t n) {
    size_t len = 1;
    // Stray continuation bytes, 0xC0, 0xC1 and bytes from 0xF5 up cannot start a sequence and keep
    // length 1. For 0xE3 0x81 0x41 the length is 3, but the walk stops at 0x41 and returns 2, so
    // the 'A' survives.
    if (p[0] >= 0xC2 && p[0] <= 0xDF) len = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF) len = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4) len = 4;
    size_t i = 1;
    while (i < len && i < n && (p[i] & 0xC0) == 0x80) ++i;
    return i;
}

size_t SkipUtf16(const unsigned char* p, size_t n) {
    if (n < 2) return n;
    char16_t u;
    std::memcpy(&u, p, 2);
    // A complete surrogate pair is one character and gives one replacement; a lone surrogate takes
    // just its own 2 bytes. The units are copied out because p need not be aligned for char16_t.
    if (u >= 0xD800 && u <= 0xDBFF && n >= 4) {
        char16_t v;
        std::memcpy(&v, p + 2, 2);
        if (v >= 0xDC00 && v <= 0xDFFF) return 4;
    }
    return 2;
}

// Runs the converter over in. With a null skip function the first problem fails the whole
// conversion; otherwise each bad character is replaced and skipped.
bool Run(Direction d, const char* in, size_t n, std::string* out, const char* replacement,
         size_t replacementSize, size_t (*skip)(const unsigned char*, size_t)) {
    iconv_t cd = Converter(d);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // The descriptor outlives each run, so it is put back to its initial state before it sees new
    // input.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char buf[1024];
    while (n > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        // iconv advances ip and op and lowers n and ol itself, so whatever it converted before
        // stopping is kept even when it reports an error.
        size_t r = iconv(cd, &ip, &n, &op, &ol);
        out->append(buf, static_cast<size_t>(op - buf));
        if (r != static_cast<size_t>(-1)) continue;
        // A full buffer is no bad input: it has just been emptied into out, and the loop goes on
        // from ip. Other errors, such as an invalid or cut-off character, reach the skip below.
        if (errno == E2BIG) continue;
        if (!skip) return false;
        size_t k = skip(reinterpret_cast<const unsigned char*>(ip), n);
        // A step of 0 would loop forever and one beyond n would wrap the unsigned count, so either
        // drops the rest of the input.
        if (k == 0 || k > n) k = n;
        out->append(replacement, replacementSize);
        ip += k;
        n -= k;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// ASCII bytes are the same in CP932 and UTF-8, so callers copy such text, empty text included,
// without needing a converter.
bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

const char kUtf8Replacement[] = "\xEF\xBF\xBD";
// Held as a host-order unit to match kUtf16, so its two bytes can be appended as they are.
const char16_t kUtf16Replacement = 0xFFFD;

inline unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Compares n bytes of two texts that both hold at least n bytes, walking characters in step.
int CompareSpanNoCase(const unsigned char* a, const unsigned char* b, size_t n) {
    size_t i = 0;
    while (i < n) {
        unsigned char ca = a[i], cb = b[i];
        // Behind equal lead bytes the trail bytes are compared unfolded. Unequal lead bytes need
        // no branch of their own, as folding leaves them alone and they differ below. A lead byte
        // that ends the span is compared as a single byte.
        if (ca == cb && IsLeadByte(ca) && i + 1 < n) {
            if (a[i + 1] != b[i + 1]) return a[i + 1] < b[i + 1] ? -1 : 1;
            i += 2;
            continue;
        }
        unsigned char fa = FoldAscii(ca), fb = FoldAscii(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        ++i;
    }
    return 0;
}

}  // namespace

// ---- Conversion -------------------------------------------------------------------------

std::string Cp932ToUtf8(std::string_view s) {
    if (IsAscii(s)) return std::string(s);
    std::string out;
    // A double-byte character usually grows from 2 to 3 bytes. Half-width kana grow from 1 to 3,
    // so the string may still have to reallocate.
    out.reserve(s.size() * 3 / 2);
    // With a skip function Run fails only when the converter could not be opened; the result is
    // then empty.
    Run(kCp932ToUtf8, s.data(), s.size(), &out, kUtf8Replacement, 3, SkipCp932);
    return out;
}

std::string Utf8ToCp932(std::string_view s) {
    if (IsAscii(s)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    Run(kUtf8ToCp932, s.data(), s.size(), &out, "?", 1, SkipUtf8);
    return out;
}

std::u16string Cp932ToUtf16(std::string_view s) {
    std::string bytes;
    Run(kCp932ToUtf16, s.data(), s.size(), &bytes, reinterpret_cast<const char*>(&kUtf16Replacement),
        2, SkipCp932);
    // Run collects plain bytes; they are copied into storage that is properly aligned for
    // char16_t.
    std::u16string out(bytes.size() / 2, u'\0');
    if (!out.empty()) std::memcpy(&out[0], bytes.data(), out.size() * 2);
    return out;
}

std::string Utf16ToCp932(std::u16string_view s) {
    std::string out;
    Run(kUtf16ToCp932, reinterpret_cast<const char*>(s.data()), s.size() * 2, &out, "?", 1,
        SkipUtf16);
    return out;
}

bool Cp932ToUtf8Exact(std::string_view s, std::string* out) {
    if (IsAscii(s)) {
        *out = std::string(s);
        return true;
    }
    std::string r;
    // Run appends what it converted before it fails, so the text is gathered in r and handed over
    // only on success.
    if (!Run(kCp932ToUtf8, s.data(), s.size(), &r, nullptr, 0, nullptr)) return false;
    *out = std::move(r);
    return true;
}

bool Utf8ToCp932Exact(std::string_view s, std::string* out) {
    if (IsAscii(s)) {
        *out = std::string(s);
        return true;
    }
    std::string r, back;
    if (!Run(kUtf8ToCp932, s.data(), s.size(), &r, nullptr, 0, nullptr)) return false;
    // The CP932 bytes are converted back and must equal s byte for byte, which catches the
    // characters iconv accepts but changes.
    if (!Run(kCp932ToUtf8, r.data(), r.size(), &back, nullptr, 0, nullptr) || back != s)
        return false;
    *out = std::move(r);
    return true;
}

bool CanEncodeCp932(std::string_view utf8) {
    std::string unused;
    return Utf8ToCp932Exact(utf8, &unused);
}

bool IsValidCp932(std::string_view s) {
    std::string unused;
    return Cp932ToUtf8Exact(s, &unused);
}

// ---- Character-aware scanning -----------------------------------------------------------

size_t CharCount(const char* s) {
    size_t count = 0;
    for (size_t len; (len = CharLength(s)) != 0; s += len) ++count;
    return count;
}

const char* FindChar(const char* s, char c) {
    // A match must be a character of one byte, so the 0x5C in 0x95 0x5C (表) is stepped over
    // together with its lead byte. Unlike strchr, a search for '\0' gives null, as the loop ends
    // before comparing the terminator.
    for (size_t len; (len = CharLength(s)) != 0; s += len)
        if (len == 1 && *s == c) return s;
    return nullptr;
}

char* FindChar(char* s, char c) {
    return const_cast<char*>(FindChar(static_cast<const char*>(s), c));
}

// Walks forward through the whole text and keeps the latest match; from the end backwards, a trail
// byte could not be told from a character.
const char* FindLastChar(const char* s, char c) {
    const char* found = nullptr;
    for (size_t len; (len = CharLength(s)) != 0; s += len)
        if (len == 1 && *s == c) found = s;
    return found;
}

char* FindLastChar(char* s, char c) {
    return const_cast<char*>(FindLastChar(static_cast<const char*>(s), c));
}

namespace {
// Offset of the last character of s, or npos for an empty text.
size_t LastCharOffset(std::string_view s) {
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < s.size();) {
        last = i;
        i += (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    return last;
}
}  // namespace

bool EndsWithBackslash(std::string_view s) {
    size_t last = LastCharOffset(s);
    // For 0x95 0x5C the last character starts at 0, so last + 1 is 1 and not the size 2, and the
    // 0x5C is not taken for a backslash.
    return last != std::string_view::npos && last + 1 == s.size() && s[last] == '\\';
}

bool StripTrailingBackslash(char* s) {
    size_t n = std::strlen(s);
    if (!EndsWithBackslash(std::string_view(s, n))) return false;
    s[n - 1] = '\0';
    return true;
}

bool StripTrailingBackslash(std::string& s) {
    if (!EndsWithBackslash(s)) return false;
    s.pop_back();
    return true;
}

int CompareNoCase(const char* a, const char* b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0;;) {
        unsigned char ca = pa[i], cb = pb[i];
        // A lead byte right before the terminator is compared alone, so i cannot jump over the
        // end. Testing a is enough: if only b ends here, the trail bytes differ and the function
        // returns.
        if (ca == cb && IsLeadByte(ca) && pa[i + 1] != '\0') {
            if (pa[i + 1] != pb[i + 1]) return pa[i + 1] < pb[i + 1] ? -1 : 1;
            i += 2;
            continue;
        }
        unsigned char fa = FoldAscii(ca), fb = FoldAscii(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        if (ca == '\0') return 0;
        ++i;
    }
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n;) {
        unsigned char ca = pa[i], cb = pb[i];
        if (ca == cb && IsLeadByte(ca) && pa[i + 1] != '\0') {
            // The limit falls between lead and trail byte. Everything within n bytes was equal, so
            // the trail bytes do not count.
            if (i + 1 >= n) return 0;
            if (pa[i + 1] != pb[i + 1]) return pa[i + 1] < pb[i + 1] ? -1 : 1;
            i += 2;
            continue;
        }
        unsigned char fa = FoldAscii(ca), fb = FoldAscii(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        if (ca == '\0') return 0;
        ++i;
    }
    return 0;
}

size_t FindNoCase(std::string_view text, std::string_view needle) {
    if (needle.empty()) return 0;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* nd = reinterpret_cast<const unsigned char*>(needle.data());
    // Written as a sum because text.size() - needle.size() would wrap for a needle longer than the
    // text. Stepping by characters keeps "a" from matching inside ア (0x83 0x41).
    for (size_t i = 0; i + needle.size() <= text.size();) {
        if (CompareSpanNoCase(t + i, nd, needle.size()) == 0) return i;
        i += (IsLeadByte(t[i]) && i + 1 < text.size()) ? 2 : 1;
    }
    return std::string_view::npos;
}

void ToLowerAscii(std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Trail bytes can look like letters: folding the 0x41 of ア would turn it into ャ.
        if (IsLeadByte(c) && i + 1 < s.size()) {
            i += 2;
            continue;
        }
        s[i] = static_cast<char>(FoldAscii(c));
        ++i;
    }
}

void ToUpperAscii(std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (IsLeadByte(c) && i + 1 < s.size()) {
            i += 2;
            continue;
        }
        if (c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - ('a' - 'A'));
        ++i;
    }
}

// ---- Bounded copies ---------------------------------------------------------------------

size_t TruncateLength(std::string_view s, size_t maxBytes) {
    size_t i = 0;
    while (i < s.size()) {
        size_t len = (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
        // For 0x41 0x95 0x5C and a limit of 2, i is 1 when the pair would need 3 bytes, so the
        // result is 1.
        if (i + len > maxBytes) break;
        i += len;
    }
    return i;
}

size_t CopyText(char* dst, size_t dstSize, std::string_view src) {
    if (dstSize == 0) return 0;
    // One byte is kept for the terminator; the test above keeps dstSize - 1 from wrapping.
    size_t n = TruncateLength(src, dstSize - 1);
    // memmove lets src overlap dst. An empty view may have a null data pointer, so nothing is
    // copied for it.
    if (n) std::memmove(dst, src.data(), n);
    dst[n] = '\0';
    return n;
}

// With dstSize 3 and 0x41 0x95 0x5C the view holds all 3 bytes, so the pair is seen not to fit in
// 2 and only 0x41 is stored. A view of 2 bytes would make 0x95 look like a character of its own.
size_t CopyText(char* dst, size_t dstSize, const char* src) {
    if (!src) src = "";
    // Only as far as the buffer reaches: enough to tell whether the last character fits.
    return CopyText(dst, dstSize, std::string_view(src, strnlen(src, dstSize)));
}

size_t AppendText(char* dst, size_t dstSize, const char* src) {
    if (dstSize == 0) return 0;
    size_t cur = strnlen(dst, dstSize);
    // No terminator within the buffer: the present text is first cut to leave room for one.
    // Afterwards cur is below dstSize, so the copy has at least one byte to work with.
    if (cur == dstSize) {
        cur = TruncateLength(std::string_view(dst, dstSize), dstSize - 1);
        dst[cur] = '\0';
    }
    return cur + CopyText(dst + cur, dstSize - cur, src);
}

// Measures first, on a copy because vsnprintf uses up its va_list, then formats the full text
// aside. Formatting straight into dst would cut by bytes and could split a character. A format
// error leaves dst empty.
size_t FormatTextV(char* dst, size_t dstSize, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return dstSize ? CopyText(dst, dstSize, "") : 0;
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return CopyText(dst, dstSize, std::string_view(buf.data(), static_cast<size_t>(n)));
}

size_t FormatText(char* dst, size_t dstSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = FormatTextV(dst, dstSize, format, args);
    va_end(args);
    return n;
}

std::string Format(const char* format, ...) {
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // vsnprintf also writes a terminator, so the string is one byte longer for the call and
        // trimmed afterwards. An empty result or a format error skips this and returns "".
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

}  // namespace plat
