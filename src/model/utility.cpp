#include "model/utility.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"

namespace {

bool IsLead(char c) { return plat::IsLeadByte(static_cast<unsigned char>(c)); }

int CharLen(const char* s) { return (IsLead(s[0]) && s[1]) ? 2 : 1; }

// Length of the prefix of s[0..len) that fits max bytes without splitting a character.
int CutLength(const char* s, int len, int max) {
    int n = 0;
    while (n < len) {
        int step = (IsLead(s[n]) && n + 1 < len) ? 2 : 1;
        if (n + step > max) break;
        n += step;
    }
    return n;
}

int ClampedAtoi(const char* s) {
    long long v = std::strtoll(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

void Report(void* owner, const char* format, const char* path) {
    if (!owner) return;
    std::string text = format;
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    plat::MessageBox(owner, text.c_str(), "ファイル読み込みエラー", plat::MB_OK);
}

// A folder for the callers' buffers; refused rather than cut when it does not fit.
int FolderOut(bool ok, const std::string& folder, char* out, int outSize) {
    if (!out || outSize <= 0) return 0;
    out[0] = '\0';
    if (!ok || static_cast<int>(folder.size()) > outSize - 1) return 0;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return 1;
}

unsigned g_randState = 1;
bool g_randSeeded = false;

}  // namespace

namespace model {

void SeedRandom(unsigned seed) {
    g_randState = seed;
    g_randSeeded = true;
}

int RandomDraw() {
    // Seeded once for both helpers: a second seed from the same clock second would restart
    // the sequence.
    if (!g_randSeeded) SeedRandom(static_cast<unsigned>(std::time(nullptr)));
    g_randState = g_randState * 1103515245u + 12345u;
    return static_cast<int>((g_randState / 65536u) % 32768u);
}

}  // namespace model

// ---- text files ------------------------------------------------------------------------------

int ReadCsvLine(FILE* f, char* line, int* commas, int lineSize) {
    if (!f || !line || lineSize < 1) return 0;
    const int room = lineSize - 1;
    int n = 0, count = 0;
    bool full = false, trail = false, lastCr = false;
    for (;;) {
        int c = std::getc(f);
        if (c == EOF) {
            line[n] = '\0';
            if (commas) *commas = count;
            return 0;
        }
        if (c == '\n') {
            if (lastCr) --n;  // the CR of CR LF is always the last byte stored
            line[n] = '\0';
            if (commas) *commas = count;
            return 1;
        }
        lastCr = false;
        if (full) continue;
        if (trail) {
            trail = false;  // room for it was kept with its lead byte
        } else if (IsLead(static_cast<char>(c))) {
            if (n + 2 > room) {
                full = true;
                continue;
            }
            trail = true;
        } else if (n + 1 > room) {
            full = true;
            continue;
        }
        line[n++] = static_cast<char>(c);
        if (c == ',') ++count;
        if (c == '\r' && !trail) lastCr = true;
    }
}

int SplitCsvLine(const char* line, int* ints, double* doubles, char texts[][kCsvFieldSize],
                 int maxFields) {
    if (!line) return 1;
    const char* p = line;
    for (int k = 0; k < maxFields; ++k) {
        const char* e = p;
        while (*e && *e != ',' && *e != '\n') ++e;
        int len = static_cast<int>(e - p);
        if (len > 0 && p[len - 1] == '\r' && *e != ',') --len;
        int keep = CutLength(p, len, kCsvFieldSize - 1);
        char field[kCsvFieldSize];
        std::memcpy(field, p, static_cast<std::size_t>(keep));
        field[keep] = '\0';
        if (texts) std::memcpy(texts[k], field, static_cast<std::size_t>(keep) + 1);
        if (ints) ints[k] = ClampedAtoi(field);
        if (doubles) doubles[k] = std::strtod(field, nullptr);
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

// ---- ini reader ------------------------------------------------------------------------------

int ReadIniString(const char* section, const char* key, const char* dflt, char* out, int outSize,
                  const char* path) {
    if (!out || outSize <= 0) return 0;
    plat::CopyText(out, static_cast<std::size_t>(outSize), dflt);
    if (!section || !key || !path) return 0;
    FILE* f = plat::FOpen(path, "r");  // text mode: CR LF arrives as LF
    if (!f) return 0;

    const int room = outSize - 1;
    char token[256];
    int tokenLen = 0;
    bool tokenLong = false;
    bool inHeader = false, started = false, skip = false, found = false, headerTrail = false;
    bool inWanted = false;
    int outLen = 0;
    bool valueTrail = false;
    auto append = [&](int c) {
        if (tokenLen < 255) {
            token[tokenLen++] = static_cast<char>(c);
        } else {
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
                if (outLen + 2 > room) break;
                valueTrail = true;
            } else if (outLen + 1 > room) {
                break;
            }
            out[outLen++] = static_cast<char>(c);
            out[outLen] = '\0';
            if (outLen == room && !valueTrail) break;
            continue;
        }
        if (c == '=') {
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
    return static_cast<int>(std::strlen(out));
}

double ReadIniDouble(const char* section, const char* key, double dflt, const char* path) {
    // The default goes through the text exactly (a fixed six decimals would round it).
    char def[64];
    std::snprintf(def, sizeof def, "%.17g", dflt);
    char out[256];
    ReadIniString(section, key, def, out, sizeof out, path);
    double v = 0;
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

std::string FormatHours(int t, int zeroPad, int spacePad) {
    return Printf2(zeroPad ? "%02d" : spacePad ? "%2d" : "%d", t / 3600);
}

std::string FormatHoursWide(int t) { return FormatHours(t, 0, 1); }

std::string FormatMinutes(int t) { return Printf2("%02d", (t / 60) % 60); }

std::string FormatSeconds(int t) { return Printf2("%02d", t % 60); }

std::string FormatHms(int t, int colons, int zeroPad, int spacePad) {
    const char* sep = colons ? ":" : "";
    return FormatHours(t, zeroPad, spacePad) + sep + FormatMinutes(t) + sep + FormatSeconds(t);
}

std::string FormatClock(int t, int colons) { return FormatHms(t, colons, 0, 1); }

std::string FormatHm(int t, int colons) {
    return FormatHoursWide(t) + (colons ? ":" : "") + FormatMinutes(t);
}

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
    long long d = static_cast<int>(r2 * 0.000061037019) >= 1 ? static_cast<long long>(c) - b
                                                             : static_cast<long long>(a) - b;
    return static_cast<int>(static_cast<double>(d) * f * f + b);
}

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
            if (!s[1]) break;
            s += 2;
        } else {
            ++s;
        }
    }
    return n;
}

int FindSubstring(const char* text, const char* needle) {
    if (!text || !needle || !*needle) return 0;
    std::size_t tl = std::strlen(text), nl = std::strlen(needle);
    if (nl > tl) return -1;
    for (std::size_t i = 0; i + nl <= tl; i += static_cast<std::size_t>(CharLen(text + i)))
        if (std::memcmp(text + i, needle, nl) == 0) return static_cast<int>(i);
    return -1;
}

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
