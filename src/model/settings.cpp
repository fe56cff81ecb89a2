/*
 * Holds the settings globals with the values they have before a load, resets settings records to
 * the values for new data, and builds the section paths for a save. The two default functions
 * write only to the record they are handed, so a global changes only when the caller passes it.
 * Path building joins one folder with each name of a fixed table, and one index links SectionId,
 * file name and path.
 */
#include "model/settings.h"

#include <cstring>

// The first five numbers repeat those of DefaultDiaSetting, so a change to one belongs in the
// other.
DiaSetting g_diaSetting = {15, 45, 120, 0, 0, "", ""};

int g_dataVersion = 1110;
int g_startTime = 21600;
int g_mapCode = 1;
char g_mapName[kSettingTextSize] = "";
int g_mapPosCheck = 1;
int g_passengerOff = 0;
int g_spGraph = 1;
int g_spHour = 0;
int g_spTrain = 0;
int g_fontSizeMode = 0;
int g_displayScaleX = 4096;
int g_displayScaleY = 4096;
char g_oldMapFolder[kSettingTextSize] = "";
char g_sectionPaths[kSectionCount][kSettingTextSize] = {};

// The order must follow SectionId, for example entry 9 is kSecRow and "row.csv". A name left out
// would still compile but leave a null entry at the end, which strlen below cannot take.
const char* const kSectionFileNames[kSectionCount] = {
    "temp.kqd",         "rail.csv",         "p_rail.csv",       "point1.csv",
    "point2.csv",       "target.csv",       "station.csv",      "station_draw.csv",
    "platform.csv",     "row.csv",          "jump.csv",         "detail.csv",
    "signal_set.csv",   "signal.csv",       "series.csv",       "train.csv",
    "unit.csv",         "diagram.csv",      "d_event.csv",      "d_type.csv",
    "d_pattern.csv",    "d_mode.csv",       "velocity.csv",     "require_time.csv",
    "stop_time.csv",    "passenger.csv",    "route_lever.csv",  "route_button.csv",
    "accident_between.csv", "accident_rail.csv", "accident_point.csv", "accident_unit.csv",
    "accident_station.csv", "crew_msg.ini",  "sound.ini",        "stack.csv",
};

void DefaultMapSetting(MapSetting* s) {
    *s = MapSetting{};
    s->SignalVersion = 1126;
    s->SafetyDevice = 1;
    s->UseATC = 0;
    s->UseATS = 1;
    s->UseInterlocking = 0;
    s->UseArea = 0;
    s->ElectriType = 0;
    s->UseCharacteristic = 0;
    s->RightDown = 1;
    s->ViewDirec = 1;
    s->AreaOrder = 1;
    s->RouteWarningDist = 2000;
    s->RouteCheckDist = 400;
    s->BreakSpareDist = 10;
    s->LimitSpareDist = 50;
    s->StopSpareDist = 15;
    s->SignalFindDist = 600;
    s->MaxSpeed = 120;
    s->ReAccelSpeed = 5;
    s->GuidanceSpeed = 15;
    s->HandleATC = 280;
}

void DefaultDiaSetting(DiaSetting* s) {
    *s = DiaSetting{};
    // The assignment above has already emptied DiaTitle and dia_comment, so old texts do not
    // survive a reset.
    s->unit = 15;
    s->standard = 45;
    s->reverse = 120;
    s->base_target = 0;
    s->stop_time_velocity = 0;
}

bool SetSectionPathsForSave(const char* folder) {
    bool ok = true;
    std::size_t n = std::strlen(folder);
    for (int i = 0; i < kSectionCount; ++i) {
        std::size_t m = std::strlen(kSectionFileNames[i]);
        // Equality is refused too, because the terminator needs a byte: a folder of 247 bytes plus
        // "rail.csv" (8) makes 255 and fits, 248 does not. Names differ in length, so some entries
        // can be filled while others stay empty.
        if (n + m >= static_cast<std::size_t>(kSettingTextSize)) {
            g_sectionPaths[i][0] = '\0';
            ok = false;
            continue;
        }
        std::memcpy(g_sectionPaths[i], folder, n);
        // The extra byte copies the name's terminator, which ends the joined path.
        std::memcpy(g_sectionPaths[i] + n, kSectionFileNames[i], m + 1);
    }
    return ok;
}
