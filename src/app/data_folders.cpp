/*
 * Holds the global path buffers and the layout of the data folder as one table of patterns.
 * Building and filling both walk that table in order, forming each path from the base folder or
 * from a slot finished earlier in the same walk. The predicates at the end sort slots into user
 * data, temp and shipped content, which decides how each is treated when the data folder changes.
 */
#include "app/data_folders.h"

#include <cstring>

#include "platform/text/cp932.h"

char g_programFolder[kFolderPathSize] = {};
char g_pathIniFile[kFolderPathSize] = {};
char g_languageIniFile[kFolderPathSize] = {};
char g_commandLine[kFolderPathSize] = {};
char g_newDataFolder[kFolderPathSize] = {};

// Each pattern must take exactly one string. Sound and Table end without a backslash because the
// patterns formed with them begin with one.
const DataFolderEntry kDataFolderEntries[kDataFolderCount] = {
    {kFolderSystemMap, "%s\\system_map\\", 0, "SystemMap"},
    {kFolderDataKqb, "%s\\dia_data\\", 0, "DataKqb"},
    {kFolderDataKqm, "%s\\map_data\\", 0, "DataKqm"},
    {kFolderDataKqw, "%s\\kqw_data\\", 0, "DataKqw"},
    {kFolderDataSeries, "%s\\series_data\\", 0, "DataSeries"},
    {kFolderDataLog, "%s\\log_data\\", 0, "DataLog"},
    {kFolderSystemTemp, "%s\\temp\\", 0, "SystemTemp"},
    {kFolderImage, "%s\\image\\", 0, "Image"},
    {kFolderImage16, "%s\\image16\\", 0, "Image16"},
    {kFolderSignalImage, "%s\\signal_image\\", 0, "SignalImage"},
    {kFolderCrewMsg, "%s\\crew_msg\\", 0, "CrewMsg"},
    {kFolderSound, "%s\\sound", 0, "Sound"},
    {kFolderSoundOpen, "%s\\open\\", kFolderSound, "SoundOpen"},
    {kFolderSoundClose, "%s\\close\\", kFolderSound, "SoundClose"},
    {kFolderSoundAtc, "%s\\atc\\", kFolderSound, "SoundAtc"},
    {kFolderSoundStation, "%s\\station\\", kFolderSound, "SoundStation"},
    {kFolderSoundPoint, "%s\\point\\", kFolderSound, "SoundPoint"},
    {kFolderSoundWarning, "%s\\warning\\", kFolderSound, "SoundWarning"},
    {kFolderExportHtml, "%s\\export_html", 0, "ExportHtml"},
    {kFolderExportWdia, "%s\\export_dia\\", 0, "ExportWdia"},
    {kFolderTable, "%s\\table", 0, "Table"},
    {kFolderAcceleration, "%s\\acceleration", kFolderTable, "Acceleration"},
    {kFolderCurveLimit, "%s\\curve_limit", kFolderTable, "CurveLimit"},
};

void BuildDataFolderTable(FolderTable& table, const char* baseFolder) {
    // The parameter is a reference to the array, so sizeof covers all slots rather than one
    // pointer.
    std::memset(table, 0, sizeof table);
    for (const DataFolderEntry& e : kDataFolderEntries) {
        // With base "D:\data", Sound becomes "D:\data\sound" and then SoundOpen
        // "D:\data\sound\open\".
        const char* base = e.baseSlot ? table[e.baseSlot] : baseFolder;
        plat::FormatText(table[e.slot], kFolderPathSize, e.pattern, base);
    }
}

void FillEmptyDataFolders(FolderTable& table, const char* dataFolder) {
    // The entries list a base slot before the slots formed with it.
    for (const DataFolderEntry& e : kDataFolderEntries) {
        if (table[e.slot][0]) continue;
        // A base slot the user has set is followed: with Sound at "E:\snd" and SoundOpen empty,
        // the result is "E:\snd\open\".
        const char* base = e.baseSlot ? table[e.baseSlot] : dataFolder;
        plat::FormatText(table[e.slot], kFolderPathSize, e.pattern, base);
    }
}

bool IsUserDataFolderIndex(int slot) {
    switch (slot) {
        case kFolderDataKqb:
        case kFolderDataKqm:
        case kFolderDataKqw:
        case kFolderDataLog:
        case kFolderExportWdia:
        case kFolderExportHtml:
            return true;
        default:
            return false;
    }
}

bool IsTempFolderIndex(int slot) { return slot == kFolderSystemTemp; }

bool IsShippedContentFolderIndex(int slot) {
    // The range shuts out the unused slots 0, 24 and 25, which the two predicates alone would let
    // through; slot 23 is user data in any case.
    return slot >= 1 && slot <= 22 && !IsUserDataFolderIndex(slot) && !IsTempFolderIndex(slot);
}
