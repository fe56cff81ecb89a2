// Text files of the program's tables: CSV lines and their fields, line counts, appending.
//
// Paths are the program's own form: CP932 bytes with '\' separators. Texts are CP932.
#pragma once

#include <cstddef>
#include <cstdio>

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
