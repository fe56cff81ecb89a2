// The program's own ini reader.
//
// Paths are the program's own form: CP932 bytes with '\' separators. Texts are CP932.
#pragma once

// Not the profile functions: names are compared byte for byte, spaces around '=' belong to the
// name or the value, there are no comments, the first matching key of the first matching section
// wins, and an empty value leaves the default.

// out = dflt, then the key's value when found (at most outSize - 1 bytes, whole characters).
// Returns the length of out, or 0 when the file cannot be opened or closed.
int ReadIniString(const char* section, const char* key, const char* dflt, char* out, int outSize,
                  const char* path);

// The key's value parsed as a decimal number; dflt when missing or not a number.
double ReadIniDouble(const char* section, const char* key, double dflt, const char* path);
