// Run logs: the units' run records written out as a readable text log or as a CSV log, one block
// of records per unit (units 1..count, each from its buffer start up to its write pointer).
//
// Files are replaced through a temporary file, so a failed write leaves the previous log whole.
// A file that cannot be opened, or whose writing or closing fails, is reported in a message box
// parented to owner (caption "ファイル書き込みエラー") and the write returns false.
#pragma once

#include <string>

// The log texts, lines ended by '\n' (the files get CR LF).
std::string FormatTextRunLog();
std::string FormatCsvRunLog();

bool WriteTextRunLog(const char* path, void* owner);
bool WriteCsvRunLog(const char* path, void* owner);

// "auto.log" in the log folder of the data-folder table; "" while that folder is not known.
std::string AutoRunLogPath();
// The text log rewritten as "auto.log" (the minute log of the tick). Not flushed to the disk on
// every write: it is replaced again a simulated minute later. False, with nothing shown, while
// the log folder is not known.
bool WriteAutoRunLog(void* owner);
