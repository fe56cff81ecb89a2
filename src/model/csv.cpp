#include "model/csv.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"

namespace {

bool IsLead(char c) { return plat::IsLeadByte(static_cast<unsigned char>(c)); }

void Report(void* owner, const char* format, const char* path) {
    if (!owner) return;
    std::string text = format;
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, plat::PathForDisplay(path ? path : ""));
    plat::MessageBox(owner, text.c_str(), "ファイル読み込みエラー", plat::MB_OK);
}

bool IsCSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A field as a NUL-terminated text, for the C library's parsers (fields hold at most 255 bytes).
struct FieldText {
    FieldText(const char* s, std::size_t n) {
        if (n > sizeof text - 1) n = sizeof text - 1;
        std::memcpy(text, s, n);
        text[n] = '\0';
    }
    char text[kCsvFieldSize];
};

// Where a number's digits start in a field, past the blanks strtoll and strtod skip; -1 when a
// byte outside ASCII comes first (the locale may count it as a blank: the C library decides).
long NumberStart(const char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n && IsCSpace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < n && static_cast<unsigned char>(s[i]) >= 0x80) return -1;
    return static_cast<long>(i);
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

int CsvFieldInt(const char* s, std::size_t n) {
    const long start = NumberStart(s, n);
    if (start < 0) {
        long long v = std::strtoll(FieldText(s, n).text, nullptr, 10);
        return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    }
    std::size_t i = static_cast<std::size_t>(start);
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Eighteen digits always fit; past 2^31 the value is clamped whatever follows, as strtoll's
    // own clamp and then the int's.
    constexpr unsigned long long kLimit = 2147483648ULL;
    unsigned long long v = 0;
    const std::size_t quick = n - i > 18 ? i + 18 : n;
    for (unsigned d; i < quick && (d = static_cast<unsigned char>(s[i]) - 48u) <= 9; ++i) v = v * 10 + d;
    if (i == quick)
        for (unsigned d; i < n && (d = static_cast<unsigned char>(s[i]) - 48u) <= 9; ++i) {
            v = v * 10 + d;
            if (v > kLimit) v = kLimit + 1;
        }
    if (negative) return v >= kLimit ? INT_MIN : -static_cast<int>(v);
    return v > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

double CsvFieldDouble(const char* s, std::size_t n) {
    // Plain decimals of up to 15 or so digits are exact in one division by a power of ten that is
    // exact itself, which is how strtod rounds them; every other form is left to strtod.
    const long start = NumberStart(s, n);
    if (start >= 0) {
        std::size_t i = static_cast<std::size_t>(start);
        bool negative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        unsigned long long mantissa = 0;
        int digits = 0, significant = 0, decimals = 0;
        bool point = false;
        for (; i < n; ++i) {
            const char c = s[i];
            if (c >= '0' && c <= '9') {
                ++digits;
                if (point) ++decimals;
                if (significant > 0 || c != '0') ++significant;
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
                if (significant > 18) break;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        const bool letterFollows =
            i < n && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'));  // 1e5, 0x1p3
        if (digits > 0 && significant <= 18 && !letterFollows && mantissa <= (1ULL << 53) && decimals <= 22) {
            const double v = static_cast<double>(mantissa) / kPow10[decimals];
            return negative ? -v : v;
        }
    }
    return std::strtod(FieldText(s, n).text, nullptr);
}

std::size_t CsvLineKept(const char* p, std::size_t n, bool ended, int room, bool* cut) {
    // A CR before the newline is dropped; a line longer than room + 1 bytes is cut before it anyway.
    if (ended && n > 0 && n <= static_cast<std::size_t>(room) + 1 && p[n - 1] == '\r') --n;
    std::size_t k = n;
    if (n >= static_cast<std::size_t>(room)) {
        // Whole characters only: a lead byte takes the byte after it along.
        k = 0;
        while (k < n) {
            const std::size_t step = IsLead(p[k]) ? 2 : 1;
            if (k + step > static_cast<std::size_t>(room)) break;
            k += step;
        }
    }
    if (cut) *cut = k < n;
    return k;
}

namespace {

int CountCommas(const char* p, std::size_t n) {
    int count = 0;
    for (const char* e = p + n; (p = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(e - p))));
         ++p)
        ++count;
    return count;
}

}  // namespace

int ReadCsvLine(FILE* f, char* line, int* commas, int lineSize) {
    if (!f || !line || lineSize < 1) return 0;
    const std::size_t size = static_cast<std::size_t>(lineSize);
    std::size_t n = 0;
    bool ended = false;
    flockfile(f);
    for (int c; (c = getc_unlocked(f)) != EOF;) {
        if (c == '\n') {
            ended = true;
            break;
        }
        if (n < size) line[n] = static_cast<char>(c);  // room for the kept part and a CR after it
        ++n;
    }
    funlockfile(f);
    const std::size_t kept = CsvLineKept(line, n, ended, lineSize - 1);
    line[kept] = '\0';
    if (commas) *commas = CountCommas(line, kept);
    return ended ? 1 : 0;
}

std::size_t CsvFieldLength(const char* p, std::size_t len) {
    return len < static_cast<std::size_t>(kCsvFieldSize) ? len : plat::TruncateLength(std::string_view(p, len), kCsvFieldSize - 1);
}

int SplitCsvLine(const char* line, int* ints, double* doubles, char texts[][kCsvFieldSize],
                 int maxFields) {
    if (!line) return 1;
    const char* p = line;
    for (int k = 0; k < maxFields; ++k) {
        const char* e = p;
        while (*e && *e != ',' && *e != '\n') ++e;
        std::size_t len = static_cast<std::size_t>(e - p);
        if (len > 0 && p[len - 1] == '\r' && *e != ',') --len;
        const std::size_t keep = CsvFieldLength(p, len);
        if (texts) {
            std::memcpy(texts[k], p, keep);
            texts[k][keep] = '\0';
        }
        if (ints) ints[k] = CsvFieldInt(p, keep);
        if (doubles) doubles[k] = CsvFieldDouble(p, keep);
        if (*e != ',') break;
        p = e + 1;
    }
    return 1;
}

namespace {

// Counts the lines of an open file; false when it cannot be opened. closed reports fclose.
bool CountLines(const char* path, int& lines, bool& closed) {
    lines = 0;
    closed = true;
    FILE* f = path ? plat::FOpen(path, "rb") : nullptr;
    if (!f) return false;
    char buf[16384];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        const char* end = buf + got;
        for (const char* p = buf; p < end; ++p) {
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!p) break;
            ++lines;
        }
    }
    closed = std::fclose(f) == 0;
    return true;
}

}  // namespace

int CountFileLines(const char* path) {
    int lines = 0;
    bool closed = true;
    if (!CountLines(path, lines, closed) || !closed) return 0;
    return lines;
}

int CountFileLinesReporting(const char* path, void* owner) {
    int lines = 0;
    bool closed = true;
    if (!CountLines(path, lines, closed)) {
        Report(owner, "読み込みファイル'%s'は開けませんでした。\n", path ? path : "");
        return 0;
    }
    if (!closed) Report(owner, "ファイル'%s'は閉じられませんでした。\n", path);
    return lines;
}

void AppendTextToFile(const char* path, const char* text) {
    if (!path) return;
    FILE* f = plat::FOpen(path, "a");
    if (!f) return;
    std::fprintf(f, "%s", text ? text : "");
    std::fclose(f);
}
