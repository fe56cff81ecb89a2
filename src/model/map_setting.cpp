/*
 * Defines the shared settings record and time flag, both starting zeroed.
 */
#include "model/map_setting.h"

MapSetting g_mapSetting{};
int g_wdiaMode = 0;
