// The typed command that replaces the names of the loaded map and timetable by other-language
// names from five small CSV tables in the data folder, and the reader of those tables.
#pragma once

#include <vector>

namespace storage {

constexpr int kCsvTableCells = 4;
constexpr int kCsvTableCellSize = 256;

// One row of a translation table: cell 0 the name to replace, cells 1..3 the replacements.
struct CsvTableRow {
    char cells[kCsvTableCells][kCsvTableCellSize];
};

// Reads every line of a CSV file into a row: cell 0 = field 0, cells 1..columns = fields
// 1..columns (columns is held to 0..3; a field keeps at most 255 bytes, cut on a character
// boundary), the others empty. A last line without a newline is a row too. *rowCount (when not
// null) = the rows read. A file that cannot be opened gives no rows after an error box on window
// (caption "ファイル読み込みエラー"); a close failure shows its box and keeps the rows.
std::vector<CsvTableRow> ReadCsvTable(int* rowCount, const char* path, int columns, void* window);

// Train types, signal sets, signal images, rails, targets and stations get the names of the
// rows whose cell 0 equals their current name; rail names composed from station names and a
// suffix are composed again from the translated parts (rails go first, so they are matched
// against the untranslated station names); destination texts taken from a target follow it.
// A missing table shows its error box and counts as empty.
// dataFolder holds the five tables ("target.csv", "rail_suffix.csv", "d_type.csv",
// "signal_set.csv", "signal_bmp.csv"). Returns the number of names it changed.
int TranslateMapNames(void* window, const char* dataFolder);

}  // namespace storage
