/*
 * Defines the shared shell settings: Japanese texts, empty paths, normal panel mode.
 */
#include "services/shell_settings.h"

int g_englishUi = 0;
char g_folderTable[kFolderSlots][kFolderPathSize] = {};
char g_dataFolder[kFolderPathSize] = {};
int g_panelMode = 0;
