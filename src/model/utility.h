// Small shared helpers: CSV lines, line counts, the program's own ini reader, time-of-day texts,
// file and folder tests, shell open, a registry string, shell folders, random numbers and
// CP932 text helpers.
//
// Paths are the program's own form: CP932 bytes with '\' separators. Texts are CP932.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/sys/system.h"

// ---- text files ------------------------------------------------------------------------------

constexpr int kCsvLineSize = 4096;   // line buffer of ReadCsvLine: lines keep at most 4095 bytes
constexpr int kCsvMaxFields = 1024;  // fields SplitCsvLine stores
constexpr int kCsvFieldSize = 256;   // text of one field: at most 255 bytes

// Reads one line (up to '\n'; a CR before it is dropped) into line, NUL-terminated, and the
// number of commas in the stored text into *commas (when not null). Returns 1, or 0 at the end of
// the file: a last line without a newline is not delivered.
// A longer line keeps its first lineSize - 1 bytes (never half a character); the rest of it up
// to the newline is skipped, so the next call reads the next line.
int ReadCsvLine(FILE* f, char* line, int* commas, int lineSize = kCsvLineSize);
// How many bytes of a line [p, p + n) (without its newline; ended: a newline followed) ReadCsvLine
// keeps with room bytes of room. p must hold min(n, room + 1) bytes.
std::size_t CsvLineKept(const char* p, std::size_t n, bool ended, int room, bool* cut = nullptr);

// Splits a line at ',' (a field also ends at a newline or at the end of the text; a CR just before
// either is not part of the field). Field k gives texts[k], ints[k] (atoi) and doubles[k] (atof);
// any of the three arrays may be null. Returns 1.
// A field longer than 255 bytes keeps its first 255 (never half a character); fields past
// maxFields are ignored. Entries past the last field of the line are left as they were.
// Numbers out of the int range are clamped.
int SplitCsvLine(const char* line, int* ints, double* doubles, char texts[][kCsvFieldSize],
                 int maxFields = kCsvMaxFields);

// One field as SplitCsvLine takes it apart, for readers that take only the fields they need:
// the bytes a field of len bytes keeps (at most 255, whole characters), and the field's text
// [s, s + n) read as atoi (strtoll, clamped to int) and as atof (strtod) read it.
std::size_t CsvFieldLength(const char* p, std::size_t len);
int CsvFieldInt(const char* s, std::size_t n);
double CsvFieldDouble(const char* s, std::size_t n);

// Number of complete lines ('\n') of the file; 0 when it cannot be opened or closed.
int CountFileLines(const char* path);

// As CountFileLines; with an owner window a failure to open or close is shown in a message box.
// 0 when opening failed, otherwise the count (also after a close failure).
int CountFileLinesReporting(const char* path, void* owner);

// Appends the text to the file (created when missing) in text mode, so '\n' is written as CR LF.
// Null path: nothing.
void AppendTextToFile(const char* path, const char* text);

// ---- the program's own ini reader ------------------------------------------------------------
// Not the profile functions: names are compared byte for byte, spaces around '=' belong to the
// name or the value, there are no comments, the first matching key of the first matching section
// wins, and an empty value leaves the default.

// out = dflt, then the key's value when found (at most outSize - 1 bytes, whole characters).
// Returns the length of out, or 0 when the file cannot be opened or closed.
int ReadIniString(const char* section, const char* key, const char* dflt, char* out, int outSize,
                  const char* path);

// The key's value parsed as a decimal number; dflt when missing or not a number.
double ReadIniDouble(const char* section, const char* key, double dflt, const char* path);

// ---- time texts -------------------------------------------------------------------------------
// t is seconds from 0:00 of the operating day; hours are not reduced modulo 24 (the next day's
// hours show as 24, 25 ...); parts of a negative t are negative, as C division gives them.
// Each returns its own string, so several calls in one expression never overwrite each other.
// With printf-style formatting pass .c_str().

std::string FormatHours(int t, int zeroPad, int spacePad);  // "%02d", "%2d" or "%d"
std::string FormatHoursWide(int t);                         // "%2d"
std::string FormatMinutes(int t);                           // "%02d" of (t / 60) % 60
std::string FormatSeconds(int t);                           // "%02d" of t % 60
std::string FormatHms(int t, int colons, int zeroPad, int spacePad);
std::string FormatClock(int t, int colons);  // " 6:05:09": the clock of every window
std::string FormatHm(int t, int colons);     // " 6:30" / " 630"
std::string FormatMs(int t, int colons);     // "05:09"

// ---- files and folders ------------------------------------------------------------------------

// 1 when an entry matching the pattern ('*' and '?' in its last part; letters compared without
// case) is a file while wantFile is set, or a folder while wantDir is set.
int PathExists(const char* pattern, int wantFile, int wantDir);
int DirExists(const char* path);                          // one trailing '\' is ignored
int FileExists(const char* path);
int FileExistsIn(const char* folder, const char* name);   // folder followed by name

// Opens the document or folder with the desktop's handler. 1 when it was handed over.
int ShellOpenPath(const char* folder, const char* name);
int ShellOpenFile(const char* path);

// ---- registry string and shell folders -------------------------------------------------------
// The registry values and the user's folders come from the platform layer (platform/sys/system.h).

// out = "", then the value (at most 255 bytes, whole characters, and at most outSize - 1).
// 1 when the value was read, else 0.
int RegReadString(plat::RegistryRoot root, const char* subKey, const char* valueName, char* out,
                  int outSize = 256);

// Folders in the program's path form, without a trailing '\'. 1 on success, 0 when not known
// or when the path does not fit out (outSize bytes with the terminator).
int GetProgramFilesDir(char* out, int outSize = 260);
int GetMyDocumentsDir(char* out, int outSize = 260);
int GetDesktopDir(char* out, int outSize = 260);

// ---- random numbers ---------------------------------------------------------------------------
// One generator of this program, range 0..32767, seeded from the clock at the first draw unless
// model::SeedRandom was called. With g_useRandom 0 every helper returns its middle value.

extern int g_useRandom;  // 1 from the start; "/norand" toggles it

int RandomBelow(int n);                // 0..n-1; n / 2 without randomness
int RandomBetween(int a, int b, int c);  // between a and c, concentrated near b; b without randomness
int RandomSpread(int value, int percent);  // value spread by about +-percent

// ---- CP932 text helpers -----------------------------------------------------------------------

// Characters of the text; a lead byte just before the terminator counts as one.
int SjisCharCount(const char* s);

// Byte position of the first occurrence of needle in text, starting on a character boundary of
// text (a match that begins on a trail byte is not one); 0 for an empty needle; -1 when absent.
int FindSubstring(const char* text, const char* needle);

// Index in first..last-1 of the smallest a[i], the lowest one on ties; first when the range is
// empty or every value is the int maximum.
int IndexOfMin(int first, int last, const int* a);

namespace model {

// Random generator: seeds it (repeatable runs and tests) and draws one number 0..32767.
void SeedRandom(unsigned seed);
int RandomDraw();

}  // namespace model
