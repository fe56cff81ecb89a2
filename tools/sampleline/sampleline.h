// The lines this project ships: the sample line the program starts on (in Japanese and English)
// and the large benchmark line. Both are built from a description of their stations and services
// straight into the record tables and saved with the project's own dia file writer.
#pragma once

#include <string>

namespace sampleline {

enum class Language { Japanese, English };

// What a build made, for the tool's report and the tests.
struct Summary {
    int stations = 0;       // passenger stations (the depot not counted)
    int rails = 0;
    int points = 0;
    int levers = 0;
    int buttons = 0;
    int diagrams = 0;
    int revenueTrips = 0;   // local and rapid runs
    int localTrips = 0;
    int rapidTrips = 0;
    int depotMoves = 0;     // runs to and from the depot
    int trainsets = 0;
    int localSets = 0;
    int rapidSets = 0;
    int velocityEntries = 0;  // running times stored
};

// The data folder the builders read from (program form, ending in '\'): the series information
// files (series_data), their tables (table\acceleration, table\curve_limit) and the crew texts
// (crew_msg). The folder table of the data model is pointed at it.
void UseDataFolder(const std::string& folder);

// Each frees whatever the tables held and fills them; "" on success, else what went wrong.
std::string BuildSampleLine(Language language, Summary* summary);
std::string BuildBenchmarkLine(Summary* summary);
// The benchmark line with another number of lines of the sample's track (the shipped file has
// kBenchmarkLines): twice as many make a line twice as large in every part.
constexpr int kBenchmarkLines = 4;
constexpr int kBenchmarkLinesMax = 64;
std::string BuildBenchmarkLine(int lines, Summary* summary);

// Frees every table a build filled.
void FreeLine();

// Writes the tables as a packed dia file (.kqb) through a sectioned text in tempFolder (both in
// program form; the folder ends in '\'). "" on success.
std::string SavePackedDiaFile(const std::string& path, const std::string& tempFolder);

// File names (CP932) in the folders they ship in.
const char* SampleFileName(Language language);  // in system_map
const char* BenchmarkFileName();                // in dia_data
std::string BenchmarkFileName(int lines);       // the shipped name for kBenchmarkLines

// The station table of the name translation ("target.csv" of the data folder): one row per
// station of the sample line, Japanese name first, then the English letter, short and full name.
std::string TargetTranslationTable();

}  // namespace sampleline
