// The machine's and the user's folders, in the program's buffers. The folders come from the
// platform layer (platform/sys/system.h).
#pragma once

// Folders in the program's path form, without a trailing '\'. 1 on success, 0 when not known
// or when the path does not fit out (outSize bytes with the terminator).
int GetProgramFilesDir(char* out, int outSize = 260);
int GetMyDocumentsDir(char* out, int outSize = 260);
int GetDesktopDir(char* out, int outSize = 260);
