/*
 * Reads a registry string through the platform layer into a caller's char buffer, which is emptied
 * before the names are checked so that a failed read leaves "".
 */
#include "model/registry.h"

#include <string>

#include "platform/text/cp932.h"

int RegReadString(plat::RegistryRoot root, const char* subKey, const char* valueName, char* out,
                  int outSize) {
    if (!out || outSize <= 0) return 0;
    out[0] = '\0';
    if (!subKey || !valueName) return 0;
    std::string value;
    if (!plat::RegReadString(root, subKey, valueName, &value)) return 0;
    char buf[256];
    plat::CopyText(buf, sizeof buf, value);
    plat::CopyText(out, static_cast<std::size_t>(outSize), buf);
    return 1;
}
