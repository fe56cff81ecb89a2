// A registry string, in the program's buffers. The values come from the platform layer
// (platform/sys/system.h).
#pragma once

#include "platform/sys/system.h"

// out = "", then the value (at most 255 bytes, whole characters, and at most outSize - 1).
// 1 when the value was read, else 0.
int RegReadString(plat::RegistryRoot root, const char* subKey, const char* valueName, char* out,
                  int outSize = 256);
