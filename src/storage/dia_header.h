// The header of a dia data file: the first section ("temp.kqd") of the sectioned text and, in the
// old multi-file form, the .kqd file itself. An ini text with the data version, the section file
// names, the start time, the dia and map settings, the track-panel windows, the passenger options
// and the record counts ([StructSize]).
//
// The window work around the header (opening track-panel windows, reading the tables, the rail
// check) belongs to the view manager; it plugs in through the hooks below, so the reader and the
// writer run without any window.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "model/kinds.h"
#include "model/settings.h"
#include "platform/sys/profile.h"

namespace storage {

constexpr int kDisplayWindowCount = 16;

// The record counts of the [StructSize] group, in the order they are written.
struct StructSizes {
    int Rail = 0;
    int PRail = 0;
    int Point = 0;
    int Target = 0;
    int Station = 0;
    int StationDraw = 0;
    int Row = 0;
    int Jump = 0;
    int Detail = 0;
    int RouteLever = 0;
    int RouteButton = 0;
    int AccidentBetween = 0;
    int AccidentRail = 0;
    int AccidentPoint = 0;
    int AccidentUnit = 0;
    int AccidentStation = 0;
    int Diagram = 0;
    int Train = 0;
    int Unit = 0;
};

// What the writer asks of the track-panel windows.
struct DisplayWindowWriter {
    std::function<bool(int window)> isOpen;                        // null: every group is closed
    std::function<void(std::FILE* file, int window)> writeViewState;  // null: no view keys
};
// The track-panel windows of the program's view manager (none without one).
DisplayWindowWriter ViewManagerDisplayWindows();

// Writes the header into the open dia text (the caller has written its section line). Sets
// g_dataVersion to the current version first. Texts holding a line break are cut before it, so a
// value can never start a section or group of its own.
void WriteDiaHeader(std::FILE* file, const StructSizes& counts, bool snapshot,
                    const DisplayWindowWriter& windows = {});

// Everything the reader takes from a header, before any of it is applied.
struct DiaHeaderData {
    int version = 0;
    int wdiaMode = 0;
    int startTime = 0;
    DiaSetting dia{};
    MapSetting map{};
    int mapCode = 0;
    char mapName[kSettingTextSize] = "";
    int mapPosCheck = 0;
    bool displayOpen[kDisplayWindowCount] = {};
    int passengerOff = 0, spGraph = 0, spHour = 0, spTrain = 0;
    // Section paths named for the file's version; the others keep their old path.
    bool sectionNamed[kSectionCount] = {};
    char sectionPaths[kSectionCount][kSettingTextSize] = {};
    // The sizes the tables are allocated with: [StructSize], the kind's fallback where a key is
    // missing. A value that is not a size is the table reader's to report: its message.
    StructSizes tableSizes;
    std::string tableSizesError;
};

// Reads the header at headerPath into *data. Every section name must be a plain file name that
// fits a path beside the header, every section the table reader reads for the file's version
// must be named, and the fixed table files of the oldest versions must be there. False with a
// message for the user in *error (nothing is applied then).
bool ParseDiaHeader(const char* headerPath, DiaHeaderData* data, std::string* error);
// The same on the header file as already read (headerPath names its folder).
bool ParseDiaHeader(const plat::ProfileFile& header, const char* headerPath, DiaHeaderData* data,
                    std::string* error);

// Stores the parsed values in the settings records and globals (g_dataVersion too).
void ApplyDiaHeader(const DiaHeaderData& data);

// The view manager's part of a load.
struct DiaHeaderHooks {
    void* parent = nullptr;  // owner of the boxes
    // Open or close track-panel window i; an opened window then reads its view keys from
    // (section "DisplayWindow%02d", header path).
    std::function<void(int window, bool open, const char* section, const char* headerPath)> displayWindow;
    std::function<int()> openDiaData;           // the Open command, for Retry
    std::function<int()> readTables;            // 1 when the table sections were read
    std::function<void()> requestFreeAll;       // Abort after a failed table read
    std::function<void()> loadWarningSettings;  // the warning sections of the settings ini
    std::function<int()> checkRailData;         // 1 when the rail check passed
    std::function<void(bool)> setTimerEnabled;  // timer processing on or off
};

// Reads the header whose path is g_sectionPaths[kSecHeader] and drives the rest of the load:
// newer-version question, values, windows, tables, warning settings, rail check. The file is read
// once. A header whose tables do not fit in memory (TablesFitInMemory) is refused before
// anything is applied or freed, so the data already loaded stays as it was.
// 1 success, 0 failure.
int ReadDiaHeader(const DiaHeaderHooks& hooks);

// [StructSize] lookup for the table reader.
enum class StructSizeStatus { Missing, Ok, Bad };
constexpr int kMaxStructSize = 262143;  // records a table may be sized to from a file
// The value of key in [StructSize] of the header: Missing (the caller's fallback applies), Ok, or
// Bad for a value that is not a whole number in 0..kMaxStructSize (message in *error).
StructSizeStatus LookupStructSize(const char* headerPath, const char* key, int* value,
                                  std::string* error = nullptr);
StructSizeStatus LookupStructSize(const plat::ProfileFile& header, const char* key, int* value,
                                  std::string* error = nullptr);

// Every [StructSize] size of the header at headerPath, with the fallbacks. While ReadDiaHeader
// reads that header (its table reader runs), the sizes it has read are given without reading the
// file again. False for a bad value (message in *error).
bool HeaderTableSizes(const char* headerPath, StructSizes* sizes, std::string* error);

// The size to allocate the table of kind k with: its [StructSize] value, or the kind's fallback
// when the key is missing. False for a bad value (message in *error) or a kind without a key.
bool StructSizeFor(const char* headerPath, model::Kind k, int* size, std::string* error = nullptr);

// The warning settings of the ten events WE_ACC_ON .. WE_REPEAT (entries 1..10) from the settings
// ini, keys type, delay and wav_file, with their fixed display names. W is the warning record
// (fields type, delay, wav_file[256], name[24]); entry 0 is not touched.
template <class W>
void ReadWarningSettings(W* table, const char* iniPath);

// Helpers of the template, and the texts it uses.
void ReadWarningSetting(int event, const char* iniPath, int* type, int* delay, char* wavFile,
                        unsigned wavSize, char* name, unsigned nameSize);

// The three keys of one event's section (0..10) written to the settings ini.
void WriteWarningSetting(int event, const char* iniPath, int type, int delay, const char* wavFile);

template <class W>
void ReadWarningSettings(W* table, const char* iniPath) {
    for (int e = 1; e <= 10; ++e)
        ReadWarningSetting(e, iniPath, &table[e].type, &table[e].delay, table[e].wav_file,
                           sizeof table[e].wav_file, table[e].name, sizeof table[e].name);
}

}  // namespace storage
