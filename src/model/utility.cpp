/*
 * Gives the rest of the program its small tools for CP932 text, CSV and ini files, time texts,
 * paths, folders and random numbers. A CSV line is read, trimmed by CsvLineKept, split at its
 * commas and each field cut and parsed in place. Ini values are found by scanning the file byte by
 * byte on every call. Texts cut to a size here end on a whole character, because a two-byte
 * character's second byte can look like ASCII. The random helpers share one generator state and
 * the g_useRandom switch, which replaces draws by fixed middle values.
 */
#include "model/utility.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"

namespace {

// The cast matters where char is signed: bytes from 0x80 up would otherwise be passed on as
// negative numbers.
bool IsLead(char c) { return plat::IsLeadByte(static_cast<unsigned char>(c)); }

// A lead byte right before the terminator counts as one byte, so a caller stepping by this length
// cannot jump over the NUL.
int CharLen(const char* s) { return (IsLead(s[0]) && s[1]) ? 2 : 1; }

// Length of the prefix of s[0..len) that fits max bytes without splitting a character.
int CutLength(const char* s, int len, int max) {
    int n = 0;
    while (n < len) {
        // With max 3 and two two-byte characters, the first brings n to 2 and the second would
        // reach 4, so the result is 2.
        int step = (IsLead(s[n]) && n + 1 < len) ? 2 : 1;
        if (n + step > max) break;
        n += step;
    }
    return n;
}

// A null owner means no message at all. The path is put in place of the first %s by text
// replacement, so percent signs inside it are shown as they are.
void Report(void* owner, const char* format, const char* path) {
    if (!owner) return;
    std::string text = format;
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, plat::PathForDisplay(path ? path : ""));
    plat::MessageBox(owner, text.c_str(), "ファイル読み込みエラー", plat::MB_OK);
}

// A folder for the callers' buffers; refused rather than cut when it does not fit.
int FolderOut(bool ok, const std::string& folder, char* out, int outSize) {
    if (!out || outSize <= 0) return 0;
    out[0] = '\0';
    // The terminator needs a byte too: a folder of 10 bytes needs outSize 11. On refusal out is
    // left as an empty text.
    if (!ok || static_cast<int>(folder.size()) > outSize - 1) return 0;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return 1;
}

unsigned g_randState = 1;
bool g_randSeeded = false;

}  // namespace

namespace model {

// Setting the flag keeps RandomDraw from replacing this seed with the clock, so the same seed
// repeats the same sequence.
void SeedRandom(unsigned seed) {
    g_randState = seed;
    g_randSeeded = true;
}

int RandomDraw() {
    // Seeded once for both helpers: a second seed from the same clock second would restart
    // the sequence.
    if (!g_randSeeded) SeedRandom(static_cast<unsigned>(std::time(nullptr)));
    // Unsigned arithmetic wraps at 2^32, which the generator relies on. The draw takes the upper
    // bits and lies in 0 to 32767: state 1 becomes 1103527590, and dividing by 65536 gives 16838.
    g_randState = g_randState * 1103515245u + 12345u;
    return static_cast<int>((g_randState / 65536u) % 32768u);
}

}  // namespace model

// ---- text files ------------------------------------------------------------------------------

namespace {

// The blanks of the C locale's isspace, tested without asking the current locale; tab to CR covers
// codes 9 to 13.
bool IsCSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A field as a NUL-terminated text, for the C library's parsers (fields hold at most 255 bytes).
struct FieldText {
    // The copy is needed because a field ends at a length, not at a NUL, and the C parsers would
    // read on into the bytes after it.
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
    // For an empty or all-blank field this equals n; the callers then find no digits.
    return static_cast<long>(i);
}

// Indexed by the number of decimals. Powers of ten up to 1e22 are exact as doubles, so the table
// must not grow past that.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// Reads like strtoll followed by a clamp to int: blanks, a sign, then digits up to the first other
// byte. " -7x" gives -7, and a field without digits gives 0.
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
    // The unsigned subtraction turns bytes below '0' into huge values, so one comparison checks
    // both ends of the digit range.
    for (unsigned d; i < quick && (d = static_cast<unsigned char>(s[i]) - 48u) <= 9; ++i) v = v * 10 + d;
    // Reached with digits left only after 18 of them. One more still fits 64 bits, and from then
    // on the clamp keeps v small enough to multiply again.
    if (i == quick)
        for (unsigned d; i < n && (d = static_cast<unsigned char>(s[i]) - 48u) <= 9; ++i) {
            v = v * 10 + d;
            if (v > kLimit) v = kLimit + 1;
        }
    // 2147483648 does not fit an int, so the limit itself is answered with INT_MIN before any
    // negation.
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
                // Leading zeros are not significant: 0.005 has four digits, three decimals, one
                // significant digit and mantissa 5.
                if (significant > 0 || c != '0') ++significant;
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
                // Stops at the nineteenth significant digit, while the mantissa still fits 64
                // bits; the check below then sends the field to strtod.
                if (significant > 18) break;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        const bool letterFollows =
            i < n && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'));  // 1e5, 0x1p3
        // Up to 2^53 the mantissa converts to double exactly, so the division is the one rounding
        // step. "-12.50" gives mantissa 1250 and 2 decimals, hence 1250 / 100 = 12.5, then the
        // sign.
        if (digits > 0 && significant <= 18 && !letterFollows && mantissa <= (1ULL << 53) && decimals <= 22) {
            const double v = static_cast<double>(mantissa) / kPow10[decimals];
            return negative ? -v : v;
        }
    }
    // Also takes fields without digits, which yield 0 unless strtod knows the word, such as inf.
    return std::strtod(FieldText(s, n).text, nullptr);
}

std::size_t CsvLineKept(const char* p, std::size_t n, bool ended, int room, bool* cut) {
    // A CR before the newline is dropped; a line longer than room + 1 bytes is cut before it anyway.
    if (ended && n > 0 && n <= static_cast<std::size_t>(room) + 1 && p[n - 1] == '\r') --n;
    std::size_t k = n;
    // A line of exactly room bytes goes through the loop as well, which drops a lone lead byte at
    // its end. With room 4, a one-byte character followed by two two-byte ones keeps 3 bytes.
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
    // When the last byte was a comma the remaining length is 0 and memchr returns null, ending the
    // loop. Plain bytes can be searched because CP932 second bytes start at 0x40, above the
    // comma's 0x2C.
    for (const char* e = p + n; (p = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(e - p))));
         ++p)
        ++count;
    return count;
}

}  // namespace

// Returns 1 when a newline ended the line. Text at the end of the file without one is still stored
// and its commas counted, but the result is 0.
int ReadCsvLine(FILE* f, char* line, int* commas, int lineSize) {
    if (!f || !line || lineSize < 1) return 0;
    const std::size_t size = static_cast<std::size_t>(lineSize);
    std::size_t n = 0;
    bool ended = false;
    // The stream is locked once for the whole line, which is what allows the cheaper getc_unlocked
    // for each byte.
    flockfile(f);
    for (int c; (c = getc_unlocked(f)) != EOF;) {
        if (c == '\n') {
            ended = true;
            break;
        }
        if (n < size) line[n] = static_cast<char>(c);  // room for the kept part and a CR after it
        // Bytes that no longer fit are counted too, so that CsvLineKept sees the true length and
        // the next call starts on the next line.
        ++n;
    }
    funlockfile(f);
    const std::size_t kept = CsvLineKept(line, n, ended, lineSize - 1);
    line[kept] = '\0';
    if (commas) *commas = CountCommas(line, kept);
    return ended ? 1 : 0;
}

// A field of kCsvFieldSize bytes or more is cut to at most one byte less, leaving room for the NUL
// in SplitCsvLine's texts.
std::size_t CsvFieldLength(const char* p, std::size_t len) {
    return len < static_cast<std::size_t>(kCsvFieldSize) ? len
                                                         : static_cast<std::size_t>(CutLength(p, static_cast<int>(len), kCsvFieldSize - 1));
}

// Fills entry k of every array given with field k; a null array is skipped. Entries past the last
// field keep their values: "1,2" with maxFields 4 leaves entries 2 and 3 alone, so callers preset
// them.
int SplitCsvLine(const char* line, int* ints, double* doubles, char texts[][kCsvFieldSize],
                 int maxFields) {
    if (!line) return 1;
    const char* p = line;
    for (int k = 0; k < maxFields; ++k) {
        const char* e = p;
        while (*e && *e != ',' && *e != '\n') ++e;
        std::size_t len = static_cast<std::size_t>(e - p);
        // A CR is dropped only where the line ends; before a comma it belongs to the field.
        if (len > 0 && p[len - 1] == '\r' && *e != ',') --len;
        const std::size_t keep = CsvFieldLength(p, len);
        if (texts) {
            std::memcpy(texts[k], p, keep);
            texts[k][keep] = '\0';
        }
        if (ints) ints[k] = CsvFieldInt(p, keep);
        if (doubles) doubles[k] = CsvFieldDouble(p, keep);
        // Only a comma promises another field. An empty one, as in "1,,3", still takes its entry,
        // with 0 and an empty text.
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
        // p is moved onto each newline found and the loop steps past it. Newlines are counted, so
        // "a\nb" makes 1 line.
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
    // An unopened file, a failed close and a file without newlines all give 0.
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
    // Unlike CountFileLines, a failed close is reported but the count is still returned.
    if (!closed) Report(owner, "ファイル'%s'は閉じられませんでした。\n", path);
    return lines;
}

// Opens and closes the file on each call, so nothing stays buffered between calls; append mode
// creates a missing file. If it cannot be opened the text is dropped silently.
void AppendTextToFile(const char* path, const char* text) {
    if (!path) return;
    FILE* f = plat::FOpen(path, "a");
    if (!f) return;
    std::fprintf(f, "%s", text ? text : "");
    std::fclose(f);
}

// ---- ini reader ------------------------------------------------------------------------------

int ReadIniString(const char* section, const char* key, const char* dflt, char* out, int outSize,
                  const char* path) {
    if (!out || outSize <= 0) return 0;
    // The default goes in first, so out holds it on every later exit where no value byte was read,
    // including a missing file, for which 0 is returned.
    plat::CopyText(out, static_cast<std::size_t>(outSize), dflt);
    if (!section || !key || !path) return 0;
    FILE* f = plat::FOpen(path, "r");  // text mode: CR LF arrives as LF
    if (!f) return 0;

    const int room = outSize - 1;
    char token[256];
    int tokenLen = 0;
    bool tokenLong = false;
    // These flags describe the current line and are cleared at each newline; inWanted lasts from
    // one section header to the next.
    bool inHeader = false, started = false, skip = false, found = false, headerTrail = false;
    bool inWanted = false;
    int outLen = 0;
    bool valueTrail = false;
    auto append = [&](int c) {
        if (tokenLen < 255) {
            token[tokenLen++] = static_cast<char>(c);
        } else {
            // An overlong name matches nothing, rather than matching by its first 255 bytes.
            tokenLong = true;
        }
    };
    auto tokenIs = [&](const char* name) {
        return !tokenLong && std::strlen(name) == static_cast<std::size_t>(tokenLen) &&
               std::memcmp(token, name, static_cast<std::size_t>(tokenLen)) == 0;
    };

    int c;
    while ((c = std::getc(f)) != EOF) {
        if (c == '\n') {
            if (found) break;  // the value is complete
            tokenLen = 0;
            tokenLong = inHeader = started = skip = headerTrail = false;
            continue;
        }
        if (skip) continue;
        if (inHeader) {
            // The second byte of a two-byte character can be 0x5D, the code of ']', so it is taken
            // without being tested.
            if (headerTrail) {
                headerTrail = false;
                append(c);
            } else if (c == ']') {
                inWanted = tokenIs(section);
            } else {
                append(c);
                headerTrail = IsLead(static_cast<char>(c));
            }
            continue;
        }
        if (!started) {
            started = true;
            // Only a '[' in the first column opens a header. The previous section ends right here,
            // even if the closing bracket is missing.
            if (c == '[') {
                inHeader = true;
                inWanted = false;
            } else {
                append(c);
            }
            continue;
        }
        if (!inWanted) continue;
        if (found) {
            if (valueTrail) {
                valueTrail = false;  // room was kept with the lead byte
            } else if (IsLead(static_cast<char>(c))) {
                // Room for both bytes is checked at the lead byte. With room 4 and three bytes
                // written, a two-byte character is left out whole.
                if (outLen + 2 > room) break;
                valueTrail = true;
            } else if (outLen + 1 > room) {
                break;
            }
            // The first value byte overwrites the default; a key with nothing after its '=' leaves
            // the default in place.
            out[outLen++] = static_cast<char>(c);
            out[outLen] = '\0';
            if (outLen == room && !valueTrail) break;
            continue;
        }
        if (c == '=') {
            // The comparison is exact, with case and blanks: "key =1" does not match "key". No
            // lead-byte tracking is needed here, since '=' is below the CP932 second bytes.
            if (tokenIs(key)) {
                found = true;
            } else {
                skip = true;
            }
            continue;
        }
        append(c);
    }
    if (std::fclose(f) != 0) return 0;
    // The length of whatever out holds, so a key that was not found gives the default's length.
    return static_cast<int>(std::strlen(out));
}

double ReadIniDouble(const char* section, const char* key, double dflt, const char* path) {
    // The default goes through the text exactly (a fixed six decimals would round it).
    char def[64];
    std::snprintf(def, sizeof def, "%.17g", dflt);
    char out[256];
    ReadIniString(section, key, def, out, sizeof out, path);
    double v = 0;
    // A number at the start is enough ("12abc" gives 12); a text that starts with none gives dflt
    // unchanged.
    if (std::sscanf(out, "%lf", &v) == 1) return v;
    return dflt;
}

// ---- time texts -------------------------------------------------------------------------------

namespace {

std::string Printf2(const char* format, int v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

// t is in seconds, and zeroPad wins over spacePad: 18000 gives "05", " 5" or "5". Hours do not
// wrap at 24, so 90000 gives 25.
std::string FormatHours(int t, int zeroPad, int spacePad) {
    return Printf2(zeroPad ? "%02d" : spacePad ? "%2d" : "%d", t / 3600);
}

std::string FormatHoursWide(int t) { return FormatHours(t, 0, 1); }

std::string FormatMinutes(int t) { return Printf2("%02d", (t / 60) % 60); }

std::string FormatSeconds(int t) { return Printf2("%02d", t % 60); }

// 3725 with colons and zeroPad gives "01:02:05".
std::string FormatHms(int t, int colons, int zeroPad, int spacePad) {
    const char* sep = colons ? ":" : "";
    return FormatHours(t, zeroPad, spacePad) + sep + FormatMinutes(t) + sep + FormatSeconds(t);
}

std::string FormatClock(int t, int colons) { return FormatHms(t, colons, 0, 1); }

// Seconds are dropped, not rounded: 3599 with a colon gives " 0:59".
std::string FormatHm(int t, int colons) {
    return FormatHoursWide(t) + (colons ? ":" : "") + FormatMinutes(t);
}

// Whole hours are dropped: 3725 with a colon gives "02:05".
std::string FormatMs(int t, int colons) {
    return FormatMinutes(t) + (colons ? ":" : "") + FormatSeconds(t);
}

// ---- files and folders ------------------------------------------------------------------------

int PathExists(const char* pattern, int wantFile, int wantDir) {
    if (!pattern || !*pattern) return 0;
    return plat::PathExists(pattern, wantFile != 0, wantDir != 0) ? 1 : 0;
}

int DirExists(const char* path) {
    if (!path || !*path) return 0;
    // The whole path (a fixed 255-byte copy would test a cut one), less one '\' that is a
    // character of its own: the last byte of 表 or ソ is 0x5C too.
    std::string copy = path;
    plat::StripTrailingBackslash(copy);
    return PathExists(copy.c_str(), 0, 1);
}

int FileExists(const char* path) { return PathExists(path, 1, 0); }

int FileExistsIn(const char* folder, const char* name) {
    // The two are joined as they stand with no separator added, so folder must bring its own; null
    // counts as empty.
    std::string p = std::string(folder ? folder : "") + (name ? name : "");
    return FileExists(p.c_str());
}

int ShellOpenPath(const char* folder, const char* name) {
    std::string target = std::string("file:") + (folder ? folder : "") + (name ? name : "");
    return plat::ShellOpen(target.c_str()) ? 1 : 0;
}

int ShellOpenFile(const char* path) {
    std::string target = std::string("file:") + (path ? path : "");
    return plat::ShellOpen(target.c_str()) ? 1 : 0;
}

// ---- registry and shell folders --------------------------------------------------------------

int RegReadString(plat::RegistryRoot root, const char* subKey, const char* valueName, char* out,
                  int outSize) {
    if (!out || outSize <= 0) return 0;
    out[0] = '\0';
    if (!subKey || !valueName) return 0;
    std::string value;
    if (!plat::RegReadString(root, subKey, valueName, &value)) return 0;
    char buf[256];
    // Passing through this buffer limits the result to its size, even where out is larger.
    plat::CopyText(buf, sizeof buf, value);
    plat::CopyText(out, static_cast<std::size_t>(outSize), buf);
    return 1;
}

int GetProgramFilesDir(char* out, int outSize) {
    std::string folder;
    bool ok = plat::GetProgramFilesFolder(&folder);
    return FolderOut(ok, folder, out, outSize);
}

int GetMyDocumentsDir(char* out, int outSize) {
    std::string folder;
    bool ok = plat::GetDocumentsFolder(&folder);
    return FolderOut(ok, folder, out, outSize);
}

int GetDesktopDir(char* out, int outSize) {
    std::string folder;
    bool ok = plat::GetDesktopFolder(&folder);
    return FolderOut(ok, folder, out, outSize);
}

// ---- random numbers ---------------------------------------------------------------------------

int g_useRandom = 1;

// With randomness off the answer is the middle and no draw is used up. Otherwise it lies in 0 to n
// - 1 for positive n: n = 10 and a draw of 16838 give 5.
int RandomBelow(int n) {
    if (!g_useRandom) return n / 2;
    int r = model::RandomDraw();
    // The factor sits just below 1 / 32767, so even r = 32767 stays below n.
    return static_cast<int>(static_cast<double>(r) * n * 0.000030518509);
}

int RandomBetween(int a, int b, int c) {
    if (!g_useRandom) return b;
    int r1 = model::RandomDraw();
    float f = static_cast<float>(r1 * 0.000030518509);
    int r2 = model::RandomDraw();
    // The second draw picks the side: 16384 and up go towards c, lower ones towards a. The
    // differences are taken in 64 bits because two ints can lie further apart than an int holds.
    long long d = static_cast<int>(r2 * 0.000061037019) >= 1 ? static_cast<long long>(c) - b
                                                             : static_cast<long long>(a) - b;
    // Squaring f gathers results near b. With a = 0, b = 100, c = 300 and f = 0.5, the result is
    // 150 towards c or 75 towards a.
    return static_cast<int>(static_cast<double>(d) * f * f + b);
}

// Spreads value by percent to either side: 200 and 10 give base 180 and span 40, so 180 to 219.
// With randomness off RandomBelow adds 20, which gives 200 back.
int RandomSpread(int value, int percent) {
    long long v = value;
    long long base = v * (100 - percent) / 100;
    long long span = v * percent * 2 / 100;
    return static_cast<int>(base + RandomBelow(static_cast<int>(span)));
}

// ---- CP932 text helpers -----------------------------------------------------------------------

int SjisCharCount(const char* s) {
    if (!s) return 0;
    int n = 0;
    while (*s) {
        ++n;
        if (IsLead(*s)) {
            // A lead byte with nothing after it counts as one character; stepping two bytes would
            // pass the terminator.
            if (!s[1]) break;
            s += 2;
        } else {
            ++s;
        }
    }
    return n;
}

// The result is a byte offset, not a character count. A null argument or an empty needle gives 0,
// and no match gives -1.
int FindSubstring(const char* text, const char* needle) {
    if (!text || !needle || !*needle) return 0;
    std::size_t tl = std::strlen(text), nl = std::strlen(needle);
    if (nl > tl) return -1;
    // Moving by whole characters keeps a match from starting on a second byte, so a search for '\'
    // does not hit the 0x5C inside 表.
    for (std::size_t i = 0; i + nl <= tl; i += static_cast<std::size_t>(CharLen(text + i)))
        if (std::memcmp(text + i, needle, nl) == 0) return static_cast<int>(i);
    return -1;
}

// Looks at first up to but not including last. The strict comparison keeps the earliest of equal
// minima, and an empty range, or one holding only INT_MAX, gives first.
int IndexOfMin(int first, int last, const int* a) {
    int best = first;
    int min = INT_MAX;
    for (int i = first; i < last; ++i) {
        if (a[i] < min) {
            min = a[i];
            best = i;
        }
    }
    return best;
}
