// Opening documents and folders with the desktop's handler.
//
// Paths are the program's own form: CP932 bytes with '\' separators. Texts are CP932.
#pragma once

// Opens the document or folder with the desktop's handler. 1 when it was handed over.
int ShellOpenPath(const char* folder, const char* name);
int ShellOpenFile(const char* path);
