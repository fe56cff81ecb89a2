// Whether files and folders exist.
//
// Paths are the program's own form: CP932 bytes with '\' separators. Texts are CP932.
#pragma once

// 1 when an entry matching the pattern ('*' and '?' in its last part; letters compared without
// case) is a file while wantFile is set, or a folder while wantDir is set.
int PathExists(const char* pattern, int wantFile, int wantDir);
int DirExists(const char* path);                          // one trailing '\' is ignored
int FileExists(const char* path);
int FileExistsIn(const char* folder, const char* name);   // folder followed by name
