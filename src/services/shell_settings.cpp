#include "services/shell_settings.h"

int g_englishUi = 0;
char g_folderTable[kFolderSlots][kFolderPathSize] = {};
int g_panelMode = 0;
char g_settingsIniFile[kFolderPathSize] = "";
